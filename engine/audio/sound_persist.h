#pragma once
// The persistence factories of the audio classes and their chunk ids. Each saves an object as chunk
// 0x100100 (the object's save id) and chunk 0x100101 (the object's own save), and registers the old
// id for the new object on loading. A listener saves as a 3D sound and loads back as one.
//
//   0x30000 sound definition   0x30001 2D sound       0x30002 filtered emulated 3D sound
//   0x30003 3D sound            0x30004 emulated 3D    0x30007 logical sound   0x30008 logical listener

#include <cstdint>

#include "Qflib/persist.h"

enum : uint32_t {
  CHUNKID_SOUND_DEFINITION_FACTORY = 0x30000,
  CHUNKID_SOUND_EFFECT_FACTORY = 0x30001,
  CHUNKID_FILTERED_SOUND3D_FACTORY = 0x30002,
  CHUNKID_SOUND3D_FACTORY = 0x30003,
  CHUNKID_PSEUDO_SOUND3D_FACTORY = 0x30004,
  CHUNKID_LOGICAL_SOUND_FACTORY = 0x30007,
  CHUNKID_LOGICAL_LISTENER_FACTORY = 0x30008,
};

const PersistFactoryClass& Sound_Definition_Factory();
const PersistFactoryClass& Sound_Effect_Factory();
const PersistFactoryClass& Filtered_Sound3D_Factory();
const PersistFactoryClass& Sound3D_Factory();
const PersistFactoryClass& Pseudo_Sound3D_Factory();
const PersistFactoryClass& Logical_Sound_Factory();
const PersistFactoryClass& Logical_Listener_Factory();

// Enters the definition factory named "Sound" (class id 20480) for the definition manager, once; the
// audio manager does this when it is built.
void Register_Sound_Definition_Factory();
