// The decal settings ("decal_textures.ini", "secret_decal_textures.ini", "decal_swatches.ini"): the
// input is written as all three files and read by the decal material manager; then every decal
// number around the lists is asked for. Lists never hold more entries than their file has sections,
// and a refused number leaves the material as it was.

#include <cstdint>

#include "Qflib/ffactory.h"
#include "app/Client/figures/decal.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    return f;
  }();
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = files;
  for (const char* name : {"d_tex.ini", "d_secret.ini", "d_swatch.ini"})
    FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File(name), data, size));
  {
    DecalMaterialManagerClass decals;
    decals.Init("d_tex.ini", "d_swatch.ini", "d_secret.ini");
    FUZZ_CHECK(decals.Texture_Count() <= 10000 && decals.Swatch_Count() <= 100);
    const float tint[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    for (int i = -decals.Swatch_Count() - 2; i <= decals.Texture_Count() + 1; ++i) {
      MaterialDescClass out(decals.No_Decal_Template());
      decals.Get_Decal_Material(i, tint, &out);
      const bool valid = i >= -decals.Swatch_Count() && i < decals.Texture_Count();
      if (!valid) FUZZ_CHECK(out.Get_Shader(0).Get_Bits() == DecalMaterialManagerClass::NO_DECAL_SHADER);
    }
    for (int k = 0; k <= decals.Secret_Count(); ++k) {
      MaterialDescClass out;
      decals.Get_Decal_Material(DecalMaterialManagerClass::SECRET_DECALS + k, tint, &out);
    }
  }
  TheFileFactory = previous;
  return 0;
}
