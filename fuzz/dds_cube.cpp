// DDS cube files: read through the file-reader hook into a cube texture of the recording device,
// every face level then locked and read whole.

#include <vector>

#include "fuzz/recording_device.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/pixel_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice8* dev = fuzz::Recording_Device();
  plat::d3dx8::Set_File_Reader([data, size](const char* name, std::vector<uint8_t>& bytes) {
    if (std::string(name) != "cube.dds") return false;
    bytes.assign(data, data + size);
    return true;
  });

  IDirect3DCubeTexture8* cube = nullptr;
  const HRESULT hr = D3DXCreateCubeTextureFromFileA(dev, "cube.dds", &cube);
  FUZZ_CHECK((hr == D3D_OK) == (cube != nullptr));
  if (cube == nullptr) return 0;

  uint64_t sum = 0;
  for (DWORD level = 0; level < cube->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc{};
    FUZZ_CHECK(cube->GetLevelDesc(level, &desc) == D3D_OK);
    const size_t row = plat::d3dx8::Row_Bytes(desc.Format, desc.Width);
    const UINT rows = plat::d3dx8::Row_Count(desc.Format, desc.Height);
    for (DWORD face = 0; face < 6; ++face) {
      D3DLOCKED_RECT locked{};
      FUZZ_CHECK(cube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK);
      const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
      for (UINT r = 0; r < rows; ++r)
        for (size_t i = 0; i < row; ++i) sum += bits[size_t(r) * size_t(locked.Pitch) + i];
      cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
    }
  }
  D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT);
  cube->Release();
  return sum == 1 ? 1 : 0;  // keeps the sum from being optimised away
}
