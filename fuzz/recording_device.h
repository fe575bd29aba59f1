#pragma once
// A recording device (resources in memory, nothing drawn) made once per process; its call log is
// emptied on every call, so that it does not grow from input to input.

#include "fuzz/fuzz_support.h"
#include "platform/d3d8/d3d8.h"

namespace fuzz {

inline IDirect3DDevice8* Recording_Device() {
  static IDirect3DDevice8* device = [] {
    IDirect3D8* d3d = plat::d3d8::Create_Recording_Direct3D8();
    FUZZ_CHECK(d3d != nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    IDirect3DDevice8* dev = nullptr;
    FUZZ_CHECK(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev) == D3D_OK);
    return dev;
  }();
  plat::d3d8::Get_Call_Log(device)->Clear();
  return device;
}

}  // namespace fuzz
