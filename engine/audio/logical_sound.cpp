/*
 * Gives logical sounds and listeners their scene membership, notification timing and chunk
 * storage. Both join the scene of the current audio manager, and leave whichever scene they are in
 * under a temporary reference of their own. Saving writes the base data and then tagged values in
 * a second chunk; loading picks the values out by tag, so their order does not matter.
 */
#include "engine/audio/logical_sound.h"

#include "Qflib/chunkio.h"
#include "engine/audio/audio_chunks.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_persist.h"
#include "engine/audio/sound_scene.h"

namespace {

// These ids are part of the saved format: renumbering one would load old data into the wrong
// member. 4 is not used here.
enum : uint8_t {
  MC_RADIUS = 1,
  MC_SINGLE_SHOT = 2,
  MC_LOGICAL_TYPE = 3,
  MC_POSITION = 5,
  MC_SPARE = 6,
  MC_NOTIFY_DELAY = 7,
  MC_LAST_NOTIFY = 8,
};
// A separate numbering from the sounds' ids: 5 is the scale here but the position there.
enum : uint8_t { MC_LISTENER_TYPE_MASK = 2, MC_LISTENER_POSITION = 4, MC_LISTENER_SCALE = 5 };

SoundSceneClass* Manager_Scene() {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  return audio != nullptr ? audio->Get_Sound_Scene() : nullptr;
}

// Only a place is stored, so a rotation given to Set_Transform does not come back from
// Get_Transform.
Matrix3x4 At(const Vector3& position) {
  Matrix3x4 m;
  m.Set_Translation(position);
  return m;
}

}  // namespace

// ---- logical sounds ----

const PersistFactoryClass* LogicalSoundClass::Get_Factory() const { return &Logical_Sound_Factory(); }

Matrix3x4 LogicalSoundClass::Get_Transform() const { return At(Position); }

// The start argument is ignored. Without a manager or scene, or when already in a scene, the call
// does nothing.
void LogicalSoundClass::Add_To_Scene(bool) {
  SoundSceneClass* scene = Manager_Scene();
  if (scene == nullptr || Scene != nullptr) return;
  scene->Add_Logical_Sound(this, SingleShot);
}

void LogicalSoundClass::Remove_From_Scene() {
  Add_Ref();  // the scene may hold the last reference
  // SingleShot goes to the scene both on adding and on removal, so changing it in between makes
  // the two calls disagree.
  if (Scene != nullptr) Scene->Remove_Logical_Sound(this, SingleShot, true);
  Scene = nullptr;
  CullLink = nullptr;
  LastNotifyTime = 0;
  // This may be the last reference, so no member may be touched after it.
  Release_Ref();
}

bool LogicalSoundClass::Allow_Notify(uint32_t now) {
  // The delay must be exceeded, not just reached: with a last notification at 5000 and a delay of
  // 2000, 7000 is refused and 7001 allowed. A refusal leaves the stored time alone, so repeated
  // asking does not extend the wait.
  if (!SingleShot && LastNotifyTime + uint32_t(NotifyDelay) >= now) return false;
  LastNotifyTime = now;
  return true;
}

bool LogicalSoundClass::Save(ChunkWriterClass& writer) {
  using namespace audio_chunks;
  bool ok = writer.Begin_Chunk(CHUNKID_BASE) && SoundSceneObjClass::Save(writer);
  // End_Chunk stands first so that it runs even after a failure; with ok in front, the short
  // circuit would leave the chunk open. The writes below use the same order, so one failure does
  // not skip the rest.
  ok = writer.End_Chunk() && ok;
  if (!writer.Begin_Chunk(CHUNKID_VARIABLES)) return false;
  ok = Write_Float(writer, MC_RADIUS, DropOffRadius) && ok;
  ok = Write_Bool(writer, MC_SINGLE_SHOT, SingleShot) && ok;
  ok = Write_I32(writer, MC_LOGICAL_TYPE, LogicalType) && ok;
  ok = Write_Vector(writer, MC_POSITION, Position) && ok;
  ok = Write_I32(writer, MC_SPARE, SpareValue) && ok;
  ok = Write_I32(writer, MC_NOTIFY_DELAY, NotifyDelay) && ok;
  ok = Write_U32(writer, MC_LAST_NOTIFY, LastNotifyTime) && ok;
  return writer.End_Chunk() && ok;
}

// Values whose micro chunk is absent keep what the object already held, and unknown ids are passed
// over. The results of the reads are not looked at, so the return value is true in every case.
bool LogicalSoundClass::Load(ChunkReaderClass& reader) {
  using namespace audio_chunks;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          case MC_RADIUS:
            Read_Float(reader, DropOffRadius);
            break;
          case MC_SINGLE_SHOT:
            Read_Bool(reader, SingleShot);
            break;
          case MC_LOGICAL_TYPE:
            Read_I32(reader, LogicalType);
            break;
          case MC_POSITION:
            Read_Vector(reader, Position);
            break;
          case MC_SPARE:
            Read_I32(reader, SpareValue);
            break;
          case MC_NOTIFY_DELAY:
            Read_I32(reader, NotifyDelay);
            break;
          case MC_LAST_NOTIFY:
            Read_U32(reader, LastNotifyTime);
            break;
          default:
            break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return true;
}

// ---- logical listeners ----

float& LogicalListenerClass::Global_Scale() {
  // Handed out by reference, so callers change it by assignment. It multiplies each listener's own
  // scale: 0.5 here and 2.0 there give 1.0.
  static float scale = 1.0f;
  return scale;
}

const PersistFactoryClass* LogicalListenerClass::Get_Factory() const { return &Logical_Listener_Factory(); }

Matrix3x4 LogicalListenerClass::Get_Transform() const { return At(Position); }

void LogicalListenerClass::Add_To_Scene(bool) {
  SoundSceneClass* scene = Manager_Scene();
  if (scene == nullptr || Scene != nullptr) return;
  scene->Add_Logical_Listener(this);
}

void LogicalListenerClass::Remove_From_Scene() {
  Add_Ref();  // the scene may hold the last reference
  // Listeners have no notify time, so unlike a sound's removal only the scene links are reset.
  if (Scene != nullptr) Scene->Remove_Logical_Listener(this);
  Scene = nullptr;
  CullLink = nullptr;
  Release_Ref();
}

bool LogicalListenerClass::Save(ChunkWriterClass& writer) {
  using namespace audio_chunks;
  bool ok = writer.Begin_Chunk(CHUNKID_BASE) && SoundSceneObjClass::Save(writer);
  ok = writer.End_Chunk() && ok;
  if (!writer.Begin_Chunk(CHUNKID_VARIABLES)) return false;
  ok = Write_Float(writer, MC_LISTENER_SCALE, Scale) && ok;
  ok = Write_I32(writer, MC_LISTENER_TYPE_MASK, TypeMask) && ok;
  ok = Write_Vector(writer, MC_LISTENER_POSITION, Position) && ok;
  return writer.End_Chunk() && ok;
}

bool LogicalListenerClass::Load(ChunkReaderClass& reader) {
  using namespace audio_chunks;
  while (reader.Open_Chunk()) {
    // The base chunk fails this test and is closed unread.
    if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          case MC_LISTENER_SCALE:
            Read_Float(reader, Scale);
            break;
          case MC_LISTENER_TYPE_MASK:
            Read_I32(reader, TypeMask);
            break;
          case MC_LISTENER_POSITION:
            Read_Vector(reader, Position);
            break;
          default:
            break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return true;
}
