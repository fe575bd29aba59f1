#pragma once
// Effects that act on their source object's own render object: AttachEffectClass hangs a copy of an
// asset on every bone whose name begins with a prefix (in the object and all its sub-objects) and
// takes them off when it stops; RenderStateEffectClass tells the object's render-state track to
// activate, deactivate, fade out or fade in one state when it starts.

#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/world/eff_o.h"

class RenderObjClass;

class AttachEffectClass : public UnaryEffectClass {
 public:
  static constexpr uint32_t FLAG_HIDE_AS_OTHER_OBJECTS = 1u << 8;
  static constexpr uint32_t FLAG_RESET_MAPPERS = 1u << 9;

  // A null prefix matches every bone, as an empty one does.
  AttachEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                    uint32_t cycle_time, RenderObjClass* asset, const char* prefix);
  ~AttachEffectClass() override;

  const std::vector<RefPtr<RenderObjClass>>& Get_Attached() const { return Attached; }

 protected:
  void On_Start() override;
  void On_Stop() override;
  // False when the walk ended on a missing object.
  bool Attach_To(RenderObjClass* robj);

  std::vector<RefPtr<RenderObjClass>> Attached;
  RefPtr<RenderObjClass> Asset;
  std::string Prefix;
};

class RenderStateEffectClass : public UnaryEffectClass {
 public:
  static constexpr uint32_t FLAG_FORCE_REACTIVATE = 1u << 8;
  enum ActionType : int32_t { ACTION_ACTIVATE = 0, ACTION_DEACTIVATE = 1, ACTION_LINGER = 2, ACTION_RAMP = 3 };
  // The names of the key ActionType, by action, ending in null.
  static const char* const ACTION_NAMES[5];

  RenderStateEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                         uint32_t duration, uint32_t cycle_time, int32_t render_state_id, int32_t action_type,
                         uint32_t action_ms);

  int32_t Get_Render_State_ID() const { return RenderStateID; }
  int32_t Get_Action_Type() const { return Action; }
  float Get_Action_Time() const { return ActionTime; }

 protected:
  void On_Start() override;

  int32_t RenderStateID;
  int32_t Action;
  float ActionTime;
};
