#pragma once
// SoundEffectDefinitionClass: the data definition from which a configured sound is created (file,
// volumes, radii, loops, randomisation and an optional logical sound). Class id 20480; its
// definition factory is named "Sound".
//
// Saved form: chunk 0x100 with the fields as micro-chunks (3 priority, 4 volume, 5 pan, 6 loop count,
// 7 drop-off radius, 8 max-volume radius, 9 type, 10 is 3D, 11 file name, 12 display text, 18 start
// offset, 19 pitch factor, 20 pitch randomizer, 21 volume randomizer, 22 exclusive channel, 13 logical
// type, 14 notify delay, 15 create logical sound, 16 logical drop-off radius, 17 colour), then chunk
// 0x200 holding the definition base's save.

#include <cstdint>

#include "Qflib/definition.h"
#include "Qflib/wwstring.h"
#include "engine/math/vector3.h"

class LogicalSoundClass;
class SoundEffectClass;

class SoundEffectDefinitionClass : public DefinitionClass {
 public:
  static constexpr uint32_t CLASS_ID = 20480;
  static constexpr uint32_t CHUNKID_VARIABLES = 0x100;
  static constexpr uint32_t CHUNKID_PARENT = 0x200;

  SoundEffectDefinitionClass() = default;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;
  uint32_t Get_Class_ID() const override { return CLASS_ID; }
  // The persistence side of Create_Sound (kind 2).
  PersistentObjectClass* Create() const override;

  // A new sound (one reference for the caller) or null. Kind 1 always makes a 2D sound; otherwise a
  // 3D definition makes a 3D sound of that kind (2 picked by the data, 4 emulated).
  virtual SoundEffectClass* Create_Sound(int kind) const;
  virtual void Initialize_From_Sound(SoundEffectClass* sound);
  // A new logical sound (one reference) when the definition asks for one, else null.
  virtual LogicalSoundClass* Create_Logical_Sound() const;

  const char* Get_Filename() const { return Filename.Peek_Buffer(); }
  void Set_Filename(const char* name) { Filename = name != nullptr ? name : ""; }
  const char* Get_Display_Text() const { return DisplayText.Peek_Buffer(); }
  void Set_Display_Text(const char* text) { DisplayText = text != nullptr ? text : ""; }

  float Priority = 0.5f;
  float Volume = 1.0f;
  float VolumeRandomizer = 0.0f;
  float Pan = 0.5f;
  int LoopCount = 1;
  int ExclusiveChannel = 0;
  float DropOffRadius = 40.0f;
  float MaxVolRadius = 20.0f;
  bool Is3D = true;
  int Type = 1;
  float StartOffset = 0.0f;
  float PitchFactor = 1.0f;
  float PitchRandomizer = 0.0f;
  int LogicalType = 0;
  float LogicalNotifyDelay = 2.0f;
  float LogicalDropOffRadius = -1.0f;
  bool CreateLogicalSound = false;
  Vector3 Colour{0.0f, 0.75f, 0.75f};

 private:
  StringClass Filename;
  StringClass DisplayText;
};

// The definition's display text, as the play callbacks want it (installed as the audio hook).
const char* Sound_Definition_Display_Text(const SoundEffectDefinitionClass* definition);
