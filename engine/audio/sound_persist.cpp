#include "engine/audio/sound_persist.h"

#include "Qflib/definition.h"
#include "engine/audio/logical_sound.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_definition.h"

namespace {

// The definition manager lists the kind under the name "Sound".
class SoundDefinitionFactoryClass : public DefinitionFactoryClass {
 public:
  DefinitionClass* Create() const override { return new SoundEffectDefinitionClass; }
  const char* Get_Name() const override { return "Sound"; }
  uint32_t Get_Class_ID() const override { return SoundEffectDefinitionClass::CLASS_ID; }
};

const SimplePersistFactoryClass<SoundEffectDefinitionClass, CHUNKID_SOUND_DEFINITION_FACTORY> DefinitionFactory;
const SimplePersistFactoryClass<SoundEffectClass, CHUNKID_SOUND_EFFECT_FACTORY> EffectFactory;
const SimplePersistFactoryClass<FilteredSound3DClass, CHUNKID_FILTERED_SOUND3D_FACTORY> FilteredFactory;
const SimplePersistFactoryClass<Sound3DClass, CHUNKID_SOUND3D_FACTORY> Sound3DFactory;
const SimplePersistFactoryClass<PseudoSound3DClass, CHUNKID_PSEUDO_SOUND3D_FACTORY> PseudoFactory;
const SimplePersistFactoryClass<LogicalSoundClass, CHUNKID_LOGICAL_SOUND_FACTORY> LogicalFactory;
const SimplePersistFactoryClass<LogicalListenerClass, CHUNKID_LOGICAL_LISTENER_FACTORY> ListenerFactory;
}  // namespace

// A function-local object: its registration writes into the previous head of the list, which
// another file's static object may be, so it must not run among the static initialisers.
void Register_Sound_Definition_Factory() { static const SoundDefinitionFactoryClass factory; }

const PersistFactoryClass& Sound_Definition_Factory() { return DefinitionFactory; }
const PersistFactoryClass& Sound_Effect_Factory() { return EffectFactory; }
const PersistFactoryClass& Filtered_Sound3D_Factory() { return FilteredFactory; }
const PersistFactoryClass& Sound3D_Factory() { return Sound3DFactory; }
const PersistFactoryClass& Pseudo_Sound3D_Factory() { return PseudoFactory; }
const PersistFactoryClass& Logical_Sound_Factory() { return LogicalFactory; }
const PersistFactoryClass& Logical_Listener_Factory() { return ListenerFactory; }
