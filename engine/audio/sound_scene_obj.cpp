/*
 * Keeps sound scene objects findable by id, passes their events to a handler, makes them follow a
 * render object, and saves and reloads this shared state. The constructor takes an id from an
 * atomic counter and files the object in a locked, sorted registry; the destructor undoes the
 * handler link, the references and the filing. Handler and object point at each other, so a change
 * on one side has to reach the other. Loading runs in two steps: Load stores the attachment for
 * the pointer remap, and After_Load attaches once it is resolved.
 */
#include "engine/audio/sound_scene_obj.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/mutex.h"
#include "Qflib/saveload.h"
#include "base/report/debug_report.h"
#include "engine/audio/audio_chunks.h"
#include "engine/audio/audio_hooks.h"

namespace {

struct RegistryEntry {
  uint32_t ID;
  SoundSceneObjClass* Object;
};

struct IdRegistry {
  CriticalSectionClass Lock;
  std::vector<RegistryEntry> Entries;  // sorted by id
};

IdRegistry& Registry() {
  static IdRegistry* registry = new IdRegistry;  // lives to the end of the process
  return *registry;
}

std::atomic<uint32_t> NextID{SoundSceneObjClass::FIRST_ID};

// Finds the first entry whose id is not below the given one: the match, if there is one, or else
// the place where a new entry keeps the order. The caller must hold the registry lock.
std::vector<RegistryEntry>::iterator Lower(std::vector<RegistryEntry>& e, uint32_t id) {
  return std::lower_bound(e.begin(), e.end(), id, [](const RegistryEntry& a, uint32_t b) { return a.ID < b; });
}

void File_Object(SoundSceneObjClass* object, uint32_t id) {
  IdRegistry& r = Registry();
  CriticalSectionClass::LockClass lock(r.Lock);
  auto it = Lower(r.Entries, id);
  if (it != r.Entries.end() && it->ID == id) return;  // the id is taken: not filed twice
  r.Entries.insert(it, {id, object});
}

// Takes out the object's own entry under the id, never another object's.
void Unfile_Object(SoundSceneObjClass* object, uint32_t id) {
  IdRegistry& r = Registry();
  CriticalSectionClass::LockClass lock(r.Lock);
  auto it = Lower(r.Entries, id);
  if (it != r.Entries.end() && it->ID == id && it->Object == object) r.Entries.erase(it);
}

// The fixed turn from a camera's axes to a sound listener's.
const Matrix3x4 CAMERA_TO_LISTENER(0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0);
constexpr int CAMERA_CLASS_ID = 8;

}  // namespace

// ---- callbacks ----

SoundCallbackClass::~SoundCallbackClass() {
  // Each object forgets this handler.
  const std::vector<SoundSceneObjClass*> objects = std::move(Objects);
  // The list is emptied before the loop because Clear_Event_Handler calls back into Remove_Object,
  // which would otherwise erase from the vector being walked.
  Objects.clear();
  for (SoundSceneObjClass* object : objects) object->Clear_Event_Handler();
}

void SoundCallbackClass::Add_Object(SoundSceneObjClass* object) {
  if (object != nullptr && std::find(Objects.begin(), Objects.end(), object) == Objects.end()) Objects.push_back(object);
}

void SoundCallbackClass::Remove_Object(SoundSceneObjClass* object) {
  auto it = std::find(Objects.begin(), Objects.end(), object);
  if (it != Objects.end()) Objects.erase(it);
}

// ---- scene objects ----

SoundSceneObjClass::SoundSceneObjClass() : ID(NextID.fetch_add(1)) { File_Object(this, ID); }

SoundSceneObjClass::~SoundSceneObjClass() {
  // The handler holds only a bare pointer to this object, so it has to drop it before the object
  // is gone.
  if (Handler != nullptr) Handler->Remove_Object(this);
  Handler = nullptr;
  Hold_Attached(nullptr);
  if (UserObject != nullptr) UserObject->Release_Ref();
  UserObject = nullptr;
  Unfile_Object(this, ID);
}

void SoundSceneObjClass::Set_ID(uint32_t id) {
  // The old entry must go while ID still names it, because Unfile_Object searches by that id.
  Unfile_Object(this, ID);
  ID = id;
  File_Object(this, ID);
}

SoundSceneObjClass* SoundSceneObjClass::Find_By_ID(uint32_t id) {
  IdRegistry& r = Registry();
  CriticalSectionClass::LockClass lock(r.Lock);
  auto it = Lower(r.Entries, id);
  return it != r.Entries.end() && it->ID == id ? it->Object : nullptr;
}

uint32_t SoundSceneObjClass::Peek_Next_ID() { return NextID.load(); }

void SoundSceneObjClass::Raise_Next_ID(uint32_t id) {
  // Here id + 1 would wrap to 0, so the counter stays as it is.
  if (id == UINT32_MAX) return;
  uint32_t current = NextID.load();
  // A failed exchange reloads current, so the loop ends with the counter moved either here or far
  // enough by another thread. With the counter at 1000000002, id 1000000005 moves it to
  // 1000000006, while id 1000000001 leaves it alone.
  while (current < id + 1 && !NextID.compare_exchange_weak(current, id + 1)) {
  }
}

// ---- saved form ----

namespace {
enum : uint8_t { MC_ATTACHED = 1, MC_BONE = 2, MC_USER_VALUE = 3, MC_USER_OBJECT = 4, MC_ID = 5 };
}

bool SoundSceneObjClass::Save(ChunkWriterClass& writer) {
  bool ok = writer.Begin_Chunk(CHUNKID_BASE_HEADER) && writer.End_Chunk();
  ok = ok && writer.Begin_Chunk(CHUNKID_BASE_VARIABLES);
  if (!ok) return false;
  using namespace audio_chunks;
  // Each write stands to the left of && so that it runs even after an earlier one failed, and
  // End_Chunk closes the chunk in either case.
  ok = Write_U32(writer, MC_ATTACHED, SaveLoadSystemClass::Get_Object_ID(AttachedObject)) && ok;
  ok = Write_I32(writer, MC_BONE, AttachedBone) && ok;
  ok = Write_I32(writer, MC_USER_VALUE, UserValue) && ok;
  ok = Write_U32(writer, MC_USER_OBJECT, SaveLoadSystemClass::Get_Object_ID(UserObject)) && ok;
  ok = Write_U32(writer, MC_ID, ID) && ok;
  return writer.End_Chunk() && ok;
}

bool SoundSceneObjClass::Load(ChunkReaderClass& reader) {
  bool ok = true;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_BASE_VARIABLES) ok = Load_Base_Variables(reader) && ok;
    reader.Close_Chunk();
  }
  return ok;
}

bool SoundSceneObjClass::Load_Base_Variables(ChunkReaderClass& reader) {
  uint32_t attached = 0;
  uint32_t id = 0;
  uint32_t user_object = 0;
  // Defaults for micro-chunks the data lacks: no bone, and the user value the object already has.
  int32_t bone = -1;
  int32_t value = UserValue;
  while (reader.Open_Micro_Chunk()) {
    switch (reader.Cur_Micro_Chunk_ID()) {
      case MC_ATTACHED:
        audio_chunks::Read_U32(reader, attached);
        break;
      case MC_BONE:
        audio_chunks::Read_I32(reader, bone);
        break;
      case MC_USER_VALUE:
        audio_chunks::Read_I32(reader, value);
        break;
      case MC_USER_OBJECT:
        audio_chunks::Read_U32(reader, user_object);
        break;
      case MC_ID:
        audio_chunks::Read_U32(reader, id);
        break;
      default:
        break;
    }
    reader.Close_Micro_Chunk();
  }
  UserValue = value;
  // The user object belongs to the sound's owner, which gives it again after loading: its saved id
  // is read past and never turned into a pointer.
  (void)user_object;
  // Zero means no id was read, and the object keeps the one from its constructor.
  if (id != 0) {
    Set_ID(id);
    Raise_Next_ID(id);
  }
  LoadedBone = bone;
  LoadedAttachment = nullptr;
  if (attached != 0) {
    // Until the remap this holds a saved id in pointer form and must not be dereferenced. The
    // remap is given the member's address, so the object has to stay in place until the load is
    // over.
    LoadedAttachment = SaveLoadSystemClass::Saved_ID_To_Pointer<RenderObjClass>(attached);
    SaveLoadSystemClass::Request_Pointer_Remap(&LoadedAttachment);
  }
  return true;
}

void SoundSceneObjClass::After_Load() {
  RenderObjClass* object = LoadedAttachment;
  LoadedAttachment = nullptr;
  if (object != nullptr) Attach_To_Object(object, LoadedBone);
}

bool SoundSceneObjClass::On_Frame_Update(uint32_t) {
  Apply_Attached_Transform();
  return true;
}

void SoundSceneObjClass::On_Event(int type, SoundSceneObjClass* a, SoundSceneObjClass* b) {
  // The type doubles as a mask bit: with a mask of 5, types 1 and 4 pass and type 2 stops here.
  if (Handler == nullptr || (EventMask & type) == 0) return;
  switch (type) {
    case EVENT_STARTED:
      Handler->On_Sound_Started(this);
      break;
    case EVENT_ENDED:
      Handler->On_Sound_Ended(this);
      break;
    case EVENT_HEARD:
      Handler->On_Logical_Sound_Heard(a, b);
      break;
    default:
      break;
  }
}

void SoundSceneObjClass::Set_Event_Handler(int mask, SoundCallbackClass* handler) {
  if (Handler != nullptr) Handler->Remove_Object(this);
  EventMask = mask;
  Handler = handler;
  if (Handler != nullptr) Handler->Add_Object(this);
}

// Also leaves the handler's list, so that a handler never keeps an object that is gone.
void SoundSceneObjClass::Clear_Event_Handler() {
  if (Handler != nullptr) Handler->Remove_Object(this);
  EventMask = 0;
  Handler = nullptr;
}

void SoundSceneObjClass::Set_User_Data(RefCountedClass* object, int value) {
  // Adding before releasing keeps the object alive when the same one is set again and this holds
  // its last reference.
  if (object != nullptr) object->Add_Ref();
  if (UserObject != nullptr) UserObject->Release_Ref();
  UserObject = object;
  UserValue = value;
}

void SoundSceneObjClass::Hold_Attached(RenderObjClass* object) {
  if (object == AttachedObject) return;
  const SoundRenderObjHooks& hooks = Get_Sound_Render_Obj_Hooks();
  if (object != nullptr && hooks.Add_Ref != nullptr) hooks.Add_Ref(object);
  if (AttachedObject != nullptr && hooks.Release_Ref != nullptr) hooks.Release_Ref(AttachedObject);
  AttachedObject = object;
}

void SoundSceneObjClass::Attach_To_Object(RenderObjClass* object, const char* bone_name) {
  int bone = -1;
  // Without a bone name the index stays -1, which stands for the object as a whole.
  if (object != nullptr && bone_name != nullptr && Have_Sound_Render_Obj_Hooks())
    bone = Get_Sound_Render_Obj_Hooks().Get_Bone_Index(object, bone_name);
  Attach_To_Object(object, bone);
}

void SoundSceneObjClass::Attach_To_Object(RenderObjClass* object, int bone) {
  if (object != nullptr && !Have_Sound_Render_Obj_Hooks()) {
    DEBUG_WARN("sound", "no render objects yet: the sound is not attached");
    return;
  }
  // Repeating the current attachment changes nothing. A new bone on the same object goes on, and
  // Hold_Attached then leaves the references alone.
  if (object == AttachedObject && bone == AttachedBone) return;
  Hold_Attached(object);
  AttachedBone = bone;
  Apply_Attached_Transform();
}

void SoundSceneObjClass::Apply_Attached_Transform() {
  if (AttachedObject == nullptr || !Have_Sound_Render_Obj_Hooks()) return;
  const SoundRenderObjHooks& hooks = Get_Sound_Render_Obj_Hooks();
  Matrix3x4 transform;
  if (AttachedBone != -1) {
    transform = hooks.Get_Bone_Transform(AttachedObject, AttachedBone);
  } else {
    transform = hooks.Get_Refreshed_Transform(AttachedObject);
    // Only an attachment to the camera as a whole gets the turn; a bone's transform is used as it
    // comes.
    if (hooks.Class_ID(AttachedObject) == CAMERA_CLASS_ID) transform = transform * CAMERA_TO_LISTENER;
  }
  Set_Transform(transform);
}
