// Program text: assembled into tokens, and the tokens of a text that assembled handed to the
// recording device as a vertex or pixel program.

#include <cstring>

#include "fuzz/recording_device.h"
#include "platform/d3dx8/d3dx8.h"

// Holds the assembler to its contract: a failed run leaves no compiled buffer, and a good one
// yields whole 32-bit tokens closed by the end token. The first token then picks which kind of
// shader the device is asked to create.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPD3DXBUFFER constants = nullptr, compiled = nullptr, errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(data, UINT(size), 0, &constants, &compiled, &errors);
  FUZZ_CHECK(constants == nullptr);
  if (errors != nullptr) {
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    const DWORD length = errors->GetBufferSize();
    FUZZ_CHECK(length == 0 || std::memchr(text, 0, length) != nullptr);
    errors->Release();
  }
  if (hr != D3D_OK) {
    FUZZ_CHECK(compiled == nullptr);
    return 0;
  }
  FUZZ_CHECK(compiled != nullptr);
  const DWORD bytes = compiled->GetBufferSize();
  // The smallest program is two tokens, version and end: with 8 bytes, the last index below is 8 /
  // 4 - 1 = 1.
  FUZZ_CHECK(bytes >= 8 && bytes % 4 == 0);
  const DWORD* tokens = static_cast<const DWORD*>(compiled->GetBufferPointer());
  FUZZ_CHECK(tokens[bytes / 4 - 1] == 0x0000FFFFu);  // the end token

  IDirect3DDevice8* dev = fuzz::Recording_Device();
  DWORD handle = 0;
  // Vertex programs carry 0xFFFE in the version token's high word, as in 0xFFFE0101 for vs.1.1.
  if ((tokens[0] & 0xFFFF0000u) == 0xFFFE0000u) {
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    if (dev->CreateVertexShader(declaration, tokens, &handle, 0) == D3D_OK) dev->DeleteVertexShader(handle);
  } else if (dev->CreatePixelShader(tokens, &handle) == D3D_OK) {
    dev->DeletePixelShader(handle);
  }
  compiled->Release();
  return 0;
}
