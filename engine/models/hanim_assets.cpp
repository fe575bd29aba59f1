// Animations in the asset manager's animation store: the loaders of chunks 0x200 (raw), 0x280
// (compressed) and 0x2c0 (morph), names and references.

#include "engine/core/assetsub.h"
#include "engine/models/hanim.h"
#include "engine/models/hcompress.h"
#include "engine/models/hmorph.h"

namespace {

// On success the reference that comes with new passes to the caller. Any result other than LOAD_OK
// drops that reference, so a half-loaded animation never leaves this function.
template <class Kind>
HAnimClass* Load_Kind(ChunkReaderClass& reader) {
  Kind* anim = new Kind;
  if (anim->Load(reader) != HAnimClass::LOAD_OK) {
    anim->Release_Ref();
    return nullptr;
  }
  return anim;
}

HAnimClass* Load_Anim(uint32_t chunk_id, ChunkReaderClass& reader) {
  switch (chunk_id) {
    case HRawAnimClass::CHUNK_ANIMATION:
      return Load_Kind<HRawAnimClass>(reader);
    case HCompressedAnimClass::CHUNK_ANIMATION:
      return Load_Kind<HCompressedAnimClass>(reader);
    case HMorphAnimClass::CHUNK_ANIMATION:
      return Load_Kind<HMorphAnimClass>(reader);
    default:
      return nullptr;
  }
}

// Takes null and answers null; the two functions below need a real animation.
const char* Anim_Name(const HAnimClass* anim) { return anim ? anim->Get_Name() : nullptr; }
void Anim_Add_Ref(HAnimClass* anim) { anim->Add_Ref(); }
void Anim_Release(HAnimClass* anim) { anim->Release_Ref(); }

}  // namespace

// Lets code that knows only AssetHooks load, name and count references on animations without
// knowing their classes.
void HAnimClass::Install_Asset_Hooks() {
  AssetHooks.Load_Anim = &Load_Anim;
  AssetHooks.Anim_Name = &Anim_Name;
  AssetHooks.Anim_Add_Ref = &Anim_Add_Ref;
  AssetHooks.Anim_Release = &Anim_Release;
}

// All four pointers are null afterwards, so a caller going through AssetHooks must not call them
// until they are installed again.
void HAnimClass::Remove_Asset_Hooks() {
  AssetHooks.Load_Anim = nullptr;
  AssetHooks.Anim_Name = nullptr;
  AssetHooks.Anim_Add_Ref = nullptr;
  AssetHooks.Anim_Release = nullptr;
}
