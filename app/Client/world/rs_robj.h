#pragma once
// The render states that decide what a track shows: a render-object state holds a model that becomes
// the track's wrapped object when the state is activated, and may end after a duration; a bone state
// hangs its model on a bone path of the wrapped object; a link state is a switchable pointer inside a
// chain; a message state sends a number to the track each time it is activated.
//
// Sharing of a render-object state's model between the tracks over one list, by the prototype's flags:
//   neither RS_PRECACHED nor RS_INSTANCE_DATA: the prototype creates its object on first demand; an
//     instance takes it and makes its own copy on its first Peek_Render_Object;
//   RS_PRECACHED: the prototype creates its object when the file is read; instances copy it at once;
//   RS_INSTANCE_DATA: every instance shows the prototype's object itself.
// At run time RS_DATA_PRESENT says that RenderObj has been obtained and RS_PRECACHED that it is the
// state's own.

#include <cstdint>
#include <string>

#include "app/Client/world/rs.h"

class RenderStateRObjClass : public RenderStateClass {
 public:
  RenderStateRObjClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, const char* name, int next_id,
                       float duration);
  ~RenderStateRObjClass() override;

  RenderStateClass* Clone(RenderStateListClass* list) override;
  void Free_Data() override;
  bool Load_Data() override;
  int Activate(RenderStateTrackClass* track) override;
  void Deactivate(RenderStateTrackClass* track) override;
  RenderObjClass* Peek_Render_Object() override;
  void Set_User_Data(void* value, bool recursive) override;
  void Update(RenderStateTrackClass* track, float seconds) override;
  void Set_Instance_Params(float scale, const Vector3& hsv_shift) override;

  const char* Get_Render_Obj_Name() const { return HasName ? RenderObjName.c_str() : nullptr; }
  float Get_Duration() const { return Duration; }
  float Get_Elapsed() const { return Elapsed; }
  int Get_Next_ID() const { return NextID; }
  // The object held (no reference added), without obtaining or copying it.
  RenderObjClass* Peek_Held_Object() const { return RenderObj; }

 protected:
  // The copy for an instance list.
  RenderStateRObjClass(RenderStateListClass* list, RenderStateRObjClass& prototype);
  // Creates the prototype's object from the asset manager (loading SourceFile when needed).
  void Create_Object();
  void Check_Consistency() const;

  std::string RenderObjName;
  bool HasName = false;
  RenderObjClass* RenderObj = nullptr;
  float Duration = 0.0f;
  float Elapsed = 0.0f;
  int NextID = -1;
  RenderStateClass* NextState = nullptr;
};

class RenderStateBoneClass : public RenderStateRObjClass {
 public:
  RenderStateBoneClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, const char* name, int next_id,
                       float duration, const char* bone_path, int message);

  RenderStateClass* Clone(RenderStateListClass* list) override;
  int Activate(RenderStateTrackClass* track) override;
  void Deactivate(RenderStateTrackClass* track) override;
  void Primary_Changed(RenderStateTrackClass* track) override;

  const char* Get_Bone_Path() const { return HasBonePath ? BonePath.c_str() : nullptr; }
  int Get_Message() const { return Message; }

 private:
  RenderStateBoneClass(RenderStateListClass* list, RenderStateBoneClass& prototype);

  std::string BonePath;
  bool HasBonePath = false;
  int Message = 0;
};

class RenderStateLinkClass : public RenderStateClass {
 public:
  RenderStateLinkClass(RenderStateListClass* list, int id, int link_id, uint32_t flags)
      : RenderStateClass(list, id, link_id, flags) {}

  RenderStateClass* Clone(RenderStateListClass* list) override;
  // Re-aims the link at another state id, switching the single old and new targets to match.
  void Restart(RenderStateTrackClass* track, int new_link_id) override;
  int Activate(RenderStateTrackClass* track) override;
  RenderObjClass* Peek_Render_Object() override;

 private:
  RenderStateLinkClass(RenderStateListClass* list, const RenderStateLinkClass& prototype)
      : RenderStateClass(list, prototype) {}
};

class RenderStateMessageClass : public RenderStateClass {
 public:
  RenderStateMessageClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, int message)
      : RenderStateClass(list, id, link_id, flags), Message(message) {}

  RenderStateClass* Clone(RenderStateListClass* list) override;
  // Sends the message; the state never joins the active states.
  int Activate(RenderStateTrackClass* track) override;

  int Get_Message() const { return Message; }

 protected:
  RenderStateMessageClass(RenderStateListClass* list, const RenderStateMessageClass& prototype)
      : RenderStateClass(list, prototype), Message(prototype.Message) {}

  int Message;
};
