// Fuzz entry for the pictures of the 3D view's bitmap fonts: the input is a font picture file
// ("font.tga"), loaded through the reading factory by the surface loader, measured as a strip or a
// grid and packed into the font texture. Every glyph's rectangle must lie inside the packed texture,
// and a font use over it must give widths that are not negative at any scale. Nothing may crash or
// read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_device, on the recording device.
// The tests compile this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Font3D_Picture with the
// device layer already started.

#include <cstddef>
#include <cstdint>

#include "engine/device/dx8wrapper.h"
#include "engine/device/font3d.h"
#include "engine/device/surface.h"
#include "fuzz/fuzz_support.h"
#include "platform/d3d8/d3d8.h"

namespace {

IDirect3D8* Create_Recording(UINT) { return plat::d3d8::Create_Recording_Direct3D8(); }

// The device layer on the recording device, started once for the process when nobody started it.
void Start_Device() {
  if (DX8Wrapper::_Get_D3D_Device8() != nullptr) return;
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  FUZZ_CHECK(DX8Wrapper::Init(nullptr));
  FUZZ_CHECK(DX8Wrapper::Set_Device_Resolution(0, 64, 64, 32, 1));
}

bool Inside_Unit(float low, float size) {
  constexpr float slack = 1.0f / 65536.0f;
  return low >= 0.0f && size >= 0.0f && low + size <= 1.0f + slack;
}

}  // namespace

extern "C" int Tess_Fuzz_Font3D_Picture(const uint8_t* data, size_t size) {
  Start_Device();
  plat::d3d8::Get_Call_Log(DX8Wrapper::_Get_D3D_Device8())->Clear();
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("font.tga"), data, size));
  fuzz::ScratchFiles files;

  auto* font = new Font3DDataClass("font.tga");
  const unsigned side = font->Get_Packed_Size();
  FUZZ_CHECK(side == 0 || (side >= 128 && side <= 2048 && (side & (side - 1)) == 0));
  if (side != 0) {
    FUZZ_CHECK(font->Peek_Texture() != nullptr);
    for (int c = 0; c < 256; ++c) {
      const auto code = uint8_t(c);
      FUZZ_CHECK(Inside_Unit(font->Char_U_Offset(code), font->Char_U_Width(code)));
      FUZZ_CHECK(Inside_Unit(font->Char_V_Offset(code), font->Char_V_Height()));
    }
  }
  auto* use = new Font3DInstanceClass(font);
  for (float scale : {0.5f, 1.0f, 3.0f}) {
    use->Set_Scale(scale);
    for (int c = 0; c < 256; ++c) FUZZ_CHECK(use->Char_Width(uint16_t(c)) >= 0.0f);
    float u0, v0, u1, v1;
    use->Char_UV(uint16_t('A'), u0, v0, u1, v1);
    FUZZ_CHECK(u0 <= u1 && v0 <= v1);
  }
  use->Release_Ref();
  font->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Font3D_Picture(data, size); }
#endif
