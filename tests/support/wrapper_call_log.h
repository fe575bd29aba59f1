#pragma once
// The device layer's wrapper on the recording device, and helpers over the device's call log, for the
// tests of the device layer and of the libraries above it.

#include <string>
#include <vector>

#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"

namespace wrapper_log {

inline IDirect3D8* Create_Recording(UINT) { return plat::d3d8::Create_Recording_Direct3D8(); }

inline plat::d3d8::CallLog* Log() { return plat::d3d8::Get_Call_Log(DX8Wrapper::_Get_D3D_Device8()); }

// The logged calls of one name, as their readable texts.
inline std::vector<std::string> Calls(const char* name) {
  std::vector<std::string> out;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i)
    if (std::string(log->At(i).Name) == name) out.push_back(log->At(i).Text);
  return out;
}

// The names of all logged calls, in order.
inline std::vector<std::string> All_Calls() {
  std::vector<std::string> out;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i) out.push_back(log->At(i).Name);
  return out;
}

}  // namespace wrapper_log
