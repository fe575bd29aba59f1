/*
 * Turns a stored sound definition into configured sound objects, and converts definitions to and
 * from saved chunks. Create_Sound asks the audio system for a 2D or 3D sound and then copies the
 * settings onto it, drawing any random volume and pitch offsets at that moment;
 * Create_Logical_Sound builds the optional logical counterpart separately. Initialize_From_Sound
 * goes the other way and fills a definition from an existing sound. Save and Load share one set of
 * field ids, so a new field needs an id and a line in both.
 */
#include "engine/audio/sound_definition.h"

#include <cstring>

#include "Qflib/chunkio.h"
#include "engine/audio/audio_chunks.h"
#include "engine/audio/logical_sound.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_persist.h"
#include "engine/math/qfmath.h"

namespace {

// These numbers are written into saved data. Changing or reusing one would make existing saves
// lose that field or load it into another.
enum : uint8_t {
  MC_PRIORITY = 3,
  MC_VOLUME = 4,
  MC_PAN = 5,
  MC_LOOP_COUNT = 6,
  MC_DROP_OFF_RADIUS = 7,
  MC_MAX_VOL_RADIUS = 8,
  MC_TYPE = 9,
  MC_IS_3D = 10,
  MC_FILENAME = 11,
  MC_DISPLAY_TEXT = 12,
  MC_LOGICAL_TYPE = 13,
  MC_LOGICAL_DELAY = 14,
  MC_CREATE_LOGICAL = 15,
  MC_LOGICAL_RADIUS = 16,
  MC_COLOUR = 17,
  MC_START_OFFSET = 18,
  MC_PITCH_FACTOR = 19,
  MC_PITCH_RANDOMIZER = 20,
  MC_VOLUME_RANDOMIZER = 21,
  MC_EXCLUSIVE_CHANNEL = 22,
};

// r0 x (high - low) + low with r0 the math library's random value.
float Uniform(float low, float high) { return QFMath::Random_Float() * (high - low) + low; }

}  // namespace

const char* Sound_Definition_Display_Text(const SoundEffectDefinitionClass* definition) {
  return definition != nullptr ? definition->Get_Display_Text() : nullptr;
}

const PersistFactoryClass* SoundEffectDefinitionClass::Get_Factory() const { return &Sound_Definition_Factory(); }

PersistentObjectClass* SoundEffectDefinitionClass::Create() const { return Create_Sound(2); }

SoundEffectClass* SoundEffectDefinitionClass::Create_Sound(int kind) const {
  QFAudioClass* audio = QFAudioClass::Get_Instance();
  // Without an audio instance there is nothing to create the sound, so callers must be ready for
  // null.
  if (audio == nullptr) return nullptr;
  // A relative path keeps only its last part; a name with a drive is used whole.
  const char* name = Filename.Peek_Buffer();
  const char* slash = std::strrchr(name, '\\');
  // The length test comes before the look at name[1] and leaves names of one or two characters as
  // they are. With it, "sounds\a.wav" becomes "a.wav", while "c:\sounds\a.wav" stays whole because
  // its second character is a colon.
  if (slash != nullptr && std::strlen(name) > 2 && name[1] != ':') name = slash + 1;
  // A definition that is not marked 3D ignores kind, so even kind 4 gives a 2D sound here.
  SoundEffectClass* sound = Is3D && kind != 1 ? audio->Create_3D_Sound(name, kind) : audio->Create_Sound_Effect(name);
  if (sound == nullptr) return nullptr;
  sound->Set_Type(Type);
  sound->Set_Priority(Priority);
  sound->Set_Loop_Count(LoopCount);
  sound->Set_DropOff_Radius(DropOffRadius);
  sound->Set_Definition(const_cast<SoundEffectDefinitionClass*>(this));
  sound->Set_Start_Offset(StartOffset);
  sound->Set_Exclusive_Channel(ExclusiveChannel);
  // The offset is drawn once per created sound, so two sounds from one definition can differ. With
  // Volume 0.8, a randomizer of 0.1 and a random value of 0.25, the offset is 0.25 x 0.2 - 0.1 =
  // -0.05 and the volume 0.75. A randomizer of 0 draws no random number, and the sum is not
  // clamped here.
  const float volume = VolumeRandomizer != 0.0f ? Volume + Uniform(-VolumeRandomizer, VolumeRandomizer) : Volume;
  const float pitch = PitchRandomizer != 0.0f ? PitchFactor + Uniform(-PitchRandomizer, PitchRandomizer) : PitchFactor;
  sound->Set_Volume(volume);
  sound->Set_Pitch_Factor(pitch);
  // The max-volume radius is declared on Sound3DClass, so it is set only when the sound gives out
  // that interface.
  if (Sound3DClass* s3d = sound->As_Sound3D()) s3d->Set_Max_Vol_Radius(MaxVolRadius);
  return sound;
}

LogicalSoundClass* SoundEffectDefinitionClass::Create_Logical_Sound() const {
  if (!CreateLogicalSound) return nullptr;
  auto* logical = new LogicalSoundClass;
  logical->Set_Logical_Type(LogicalType);
  logical->Set_Notify_Delay(LogicalNotifyDelay);
  // A loop count of 0 makes a logical sound that is not single shot; any other count makes a
  // single-shot one.
  logical->Set_Single_Shot(LoopCount != 0);
  // A negative logical radius means "use the audible one": the defaults of -1 and 40 give 40. A
  // radius of 0 is a real value and is kept.
  logical->Set_DropOff_Radius(LogicalDropOffRadius >= 0.0f ? LogicalDropOffRadius : DropOffRadius);
  return logical;
}

// The logical fields, pan and display text have no source in the sound, so they are reset before
// the null test; a null sound therefore still resets them and leaves the rest alone. The
// randomizers and the colour keep their values in either case.
void SoundEffectDefinitionClass::Initialize_From_Sound(SoundEffectClass* sound) {
  LogicalDropOffRadius = -1.0f;
  LogicalNotifyDelay = 2.0f;
  LogicalType = 0;
  CreateLogicalSound = false;
  Pan = 0.5f;
  DisplayText = "";
  if (sound == nullptr) return;
  const char* name = sound->Get_Filename();
  // Create_Sound scans this string directly, so a sound without a name is stored as empty text.
  Filename = name != nullptr ? name : "";
  DropOffRadius = sound->Get_DropOff_Radius();
  Priority = sound->Get_Priority();
  Is3D = sound->As_Sound3D() != nullptr;
  Type = sound->Get_Type();
  LoopCount = sound->Get_Loop_Count();
  Volume = sound->Get_Volume();
  StartOffset = sound->Get_Start_Offset();
  PitchFactor = sound->Get_Pitch_Factor();
  ExclusiveChannel = sound->Get_Exclusive_Channel();
  // For a sound without the 3D interface the definition keeps the radius it already had.
  if (Sound3DClass* s3d = sound->As_Sound3D()) MaxVolRadius = s3d->Get_Max_Vol_Radius();
}

bool SoundEffectDefinitionClass::Save(ChunkWriterClass& writer) {
  using namespace audio_chunks;
  if (!writer.Begin_Chunk(CHUNKID_VARIABLES)) return false;
  bool ok = Write_Float(writer, MC_PRIORITY, Priority);
  // The write stands to the left of "&& ok" so that it still runs after an earlier failure;
  // swapping the operands would skip the remaining fields. The same holds for End_Chunk, which has
  // to close what Begin_Chunk opened.
  ok = Write_Float(writer, MC_VOLUME, Volume) && ok;
  ok = Write_Float(writer, MC_PAN, Pan) && ok;
  ok = Write_I32(writer, MC_LOOP_COUNT, LoopCount) && ok;
  ok = Write_Float(writer, MC_DROP_OFF_RADIUS, DropOffRadius) && ok;
  ok = Write_Float(writer, MC_MAX_VOL_RADIUS, MaxVolRadius) && ok;
  ok = Write_I32(writer, MC_TYPE, Type) && ok;
  ok = Write_Bool(writer, MC_IS_3D, Is3D) && ok;
  ok = Write_Text(writer, MC_FILENAME, Filename.Peek_Buffer()) && ok;
  ok = Write_Text(writer, MC_DISPLAY_TEXT, DisplayText.Peek_Buffer()) && ok;
  ok = Write_Float(writer, MC_START_OFFSET, StartOffset) && ok;
  ok = Write_Float(writer, MC_PITCH_FACTOR, PitchFactor) && ok;
  ok = Write_Float(writer, MC_PITCH_RANDOMIZER, PitchRandomizer) && ok;
  ok = Write_Float(writer, MC_VOLUME_RANDOMIZER, VolumeRandomizer) && ok;
  ok = Write_I32(writer, MC_EXCLUSIVE_CHANNEL, ExclusiveChannel) && ok;
  ok = Write_I32(writer, MC_LOGICAL_TYPE, LogicalType) && ok;
  ok = Write_Float(writer, MC_LOGICAL_DELAY, LogicalNotifyDelay) && ok;
  ok = Write_Bool(writer, MC_CREATE_LOGICAL, CreateLogicalSound) && ok;
  ok = Write_Float(writer, MC_LOGICAL_RADIUS, LogicalDropOffRadius) && ok;
  ok = Write_Vector(writer, MC_COLOUR, Colour) && ok;
  ok = writer.End_Chunk() && ok;
  if (!writer.Begin_Chunk(CHUNKID_PARENT)) return false;
  ok = DefinitionClass::Save(writer) && ok;
  return writer.End_Chunk() && ok;
}

bool SoundEffectDefinitionClass::Load(ChunkReaderClass& reader) {
  using namespace audio_chunks;
  bool ok = true;
  // Chunks are picked by id, so their order does not matter here. A field missing from the data
  // keeps the value it had before the call, which for a new object is its default.
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_PARENT) {
      ok = DefinitionClass::Load(reader) && ok;
    } else if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          case MC_PRIORITY: Read_Float(reader, Priority); break;
          case MC_VOLUME: Read_Float(reader, Volume); break;
          case MC_PAN: Read_Float(reader, Pan); break;
          case MC_LOOP_COUNT: Read_I32(reader, LoopCount); break;
          case MC_DROP_OFF_RADIUS: Read_Float(reader, DropOffRadius); break;
          case MC_MAX_VOL_RADIUS: Read_Float(reader, MaxVolRadius); break;
          case MC_TYPE: Read_I32(reader, Type); break;
          case MC_IS_3D: Read_Bool(reader, Is3D); break;
          case MC_FILENAME: Read_Text(reader, Filename); break;
          case MC_DISPLAY_TEXT: Read_Text(reader, DisplayText); break;
          case MC_START_OFFSET: Read_Float(reader, StartOffset); break;
          case MC_PITCH_FACTOR: Read_Float(reader, PitchFactor); break;
          case MC_PITCH_RANDOMIZER: Read_Float(reader, PitchRandomizer); break;
          case MC_VOLUME_RANDOMIZER: Read_Float(reader, VolumeRandomizer); break;
          case MC_EXCLUSIVE_CHANNEL: Read_I32(reader, ExclusiveChannel); break;
          case MC_LOGICAL_TYPE: Read_I32(reader, LogicalType); break;
          case MC_LOGICAL_DELAY: Read_Float(reader, LogicalNotifyDelay); break;
          case MC_CREATE_LOGICAL: Read_Bool(reader, CreateLogicalSound); break;
          case MC_LOGICAL_RADIUS: Read_Float(reader, LogicalDropOffRadius); break;
          case MC_COLOUR: Read_Vector(reader, Colour); break;
          default: break;
        }
        // Runs for unknown ids as well, so the reader can step past fields this code does not
        // know.
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return ok;
}
