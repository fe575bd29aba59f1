#pragma once
// The base of every object that can stand in the sound scene: a unique id, a reference count, an
// optional event handler, an optional attachment to a render object or one of its bones, user data
// and the link to the scene's cull systems.
//
// Ids come from a process-wide counter that starts at 1000000000. Every live object is filed in a
// registry sorted by id (with a lock of its own); an id already filed by another object is not filed
// twice, and an object only ever takes its own entry out, so moving onto another object's id leaves
// the mover unfiled without disturbing the other.

#include <cstdint>
#include <vector>

#include "Qflib/persist.h"
#include "Qflib/refcount.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class RenderObjClass;
class SoundSceneClass;
class SoundSceneObjClass;
class Sound3DClass;
class PseudoSound3DClass;
class FilteredSound3DClass;
class SoundListenerClass;
class SoundEffectClass;

// Receives the events of the objects that name it as their handler.
class SoundCallbackClass {
 public:
  SoundCallbackClass() = default;
  // Objects still pointing here lose their handler.
  virtual ~SoundCallbackClass();
  SoundCallbackClass(const SoundCallbackClass&) = delete;
  SoundCallbackClass& operator=(const SoundCallbackClass&) = delete;

  virtual void On_Sound_Started(SoundSceneObjClass* /*sound*/) {}
  virtual void On_Sound_Ended(SoundSceneObjClass* /*sound*/) {}
  virtual void On_Logical_Sound_Heard(SoundSceneObjClass* /*listener*/, SoundSceneObjClass* /*sound*/) {}

  // The objects that point here, each once.
  void Add_Object(SoundSceneObjClass* object);
  void Remove_Object(SoundSceneObjClass* object);
  int Object_Count() const { return static_cast<int>(Objects.size()); }

 private:
  std::vector<SoundSceneObjClass*> Objects;
};

// Saved form: chunk 0x327045A (empty) and chunk 0x3270459 with the micro-chunks 1 attached object,
// 2 attached bone, 3 user value, 4 user object, 5 id. Objects are named by their save ids
// (SaveLoadSystemClass::Get_Object_ID), never by addresses. On loading, a non-zero id is taken and the
// id counter moves past it; the attachment is resolved after the load; the user object is not
// restored (its owner gives it again), so a loaded object never holds a stale pointer.
class SoundSceneObjClass : public RefCountedClass, public PersistentObjectClass {
 public:
  static constexpr uint32_t CHUNKID_BASE_HEADER = 0x327045A;
  static constexpr uint32_t CHUNKID_BASE_VARIABLES = 0x3270459;
  static constexpr uint32_t FIRST_ID = 1000000000u;
  // Event types, also the bits of the event mask.
  static constexpr int EVENT_STARTED = 1;
  static constexpr int EVENT_ENDED = 2;
  static constexpr int EVENT_HEARD = 4;

  SoundSceneObjClass();
  ~SoundSceneObjClass() override;
  SoundSceneObjClass(const SoundSceneObjClass&) = delete;
  SoundSceneObjClass& operator=(const SoundSceneObjClass&) = delete;

  virtual Sound3DClass* As_Sound3D() { return nullptr; }
  virtual PseudoSound3DClass* As_PseudoSound3D() { return nullptr; }
  virtual FilteredSound3DClass* As_FilteredSound3D() { return nullptr; }
  virtual SoundListenerClass* As_Listener() { return nullptr; }
  virtual SoundEffectClass* As_SoundEffect() { return nullptr; }
  virtual uint32_t Get_ID() const { return ID; }
  virtual void Set_ID(uint32_t id);
  virtual bool On_Frame_Update(uint32_t milliseconds);
  virtual void On_Event(int type, SoundSceneObjClass* a = nullptr, SoundSceneObjClass* b = nullptr);
  virtual void Set_Event_Handler(int mask, SoundCallbackClass* handler);
  virtual void Clear_Event_Handler();
  virtual void Set_Position(const Vector3&) {}
  virtual Vector3 Get_Position() const { return Vector3(0, 0, 0); }
  virtual void Set_Listener_Transform(const Matrix3x4&) {}
  virtual void Set_Transform(const Matrix3x4&) {}
  virtual Matrix3x4 Get_Transform() const { return Matrix3x4(); }
  virtual void Set_Culled(bool) {}
  virtual bool Is_Culled() const { return false; }
  virtual void Set_User_Data(RefCountedClass* object, int value);
  virtual int Get_User_Data() const { return UserValue; }
  virtual RefCountedClass* Get_User_Object() const { return UserObject; }
  virtual void Attach_To_Object(RenderObjClass* object, const char* bone_name);
  virtual void Attach_To_Object(RenderObjClass* object, int bone);
  virtual RenderObjClass* Get_Attached_Object() const { return AttachedObject; }
  virtual int Get_Attached_Bone() const { return AttachedBone; }
  virtual void Apply_Attached_Transform();
  virtual void Add_To_Scene(bool /*start*/) {}
  virtual void Remove_From_Scene() {}
  virtual bool Is_In_Scene() const { return Scene != nullptr; }
  virtual void Set_DropOff_Radius(float) {}
  virtual float Get_DropOff_Radius() const { return 0.0f; }
  virtual void* Get_Cull_Link() const { return CullLink; }
  virtual void Set_Cull_Link(void* link) { CullLink = link; }

  // The base's two chunks, and the reading of its variables chunk (the open chunk).
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;
  void After_Load() override;
  bool Load_Base_Variables(ChunkReaderClass& reader);

  // Set by the sound scene as the object enters and leaves it.
  void Set_Scene(SoundSceneClass* scene) { Scene = scene; }
  SoundSceneClass* Peek_Scene() const { return Scene; }

  SoundCallbackClass* Get_Event_Handler() const { return Handler; }
  int Get_Event_Mask() const { return EventMask; }

  // The live object filed under the id, or null.
  static SoundSceneObjClass* Find_By_ID(uint32_t id);
  // The id the next object will take.
  static uint32_t Peek_Next_ID();
  // Moves the id counter to at least id + 1.
  static void Raise_Next_ID(uint32_t id);

 protected:
  SoundSceneClass* Scene = nullptr;
  void* CullLink = nullptr;
  SoundCallbackClass* Handler = nullptr;
  int EventMask = 0;
  uint32_t ID;
  RenderObjClass* AttachedObject = nullptr;  // one reference, through the render-object hooks
  int AttachedBone = -1;
  int UserValue = 0;
  RefCountedClass* UserObject = nullptr;      // one reference
  RenderObjClass* LoadedAttachment = nullptr;  // the saved id until the load resolves it
  int LoadedBone = -1;

 private:
  friend class SoundCallbackClass;
  void Hold_Attached(RenderObjClass* object);
};
