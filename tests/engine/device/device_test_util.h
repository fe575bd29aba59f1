#pragma once
// A wrapper on the recording device for the device-layer tests, and helpers over its call log.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/device/dx8hooks.h"
#include "tests/support/wrapper_call_log.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"

namespace devtest {

using wrapper_log::All_Calls;
using wrapper_log::Calls;
using wrapper_log::Create_Recording;
using wrapper_log::Log;

// The texture transform of a stage as the device holds it, back in engine layout.
inline Matrix4 Device_Texture_Matrix(unsigned stage) {
  D3DMATRIX d{};
  DX8Wrapper::_Get_D3D_Device8()->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &d);
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = d.m[c][r];
  return m;
}

// One indexed draw of the call log (DrawIndexedPrimitive's arguments).
struct IndexedDraw {
  unsigned MinIndex, VertexCount, StartIndex, PolygonCount;
  bool operator==(const IndexedDraw&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const IndexedDraw& d) {
  return os << "{min " << d.MinIndex << ", vertices " << d.VertexCount << ", start " << d.StartIndex << ", polygons "
            << d.PolygonCount << "}";
}

// The indexed draws logged so far, oldest first.
inline std::vector<IndexedDraw> Indexed_Draws() {
  std::vector<IndexedDraw> out;
  plat::d3d8::CallLog* log = Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    const plat::d3d8::CallRecord& r = log->At(i);
    if (std::string(r.Name) == "DrawIndexedPrimitive") out.push_back({r.Args[1], r.Args[2], r.Args[3], r.Args[4]});
  }
  return out;
}

// The draws with start indices counted from the first draw's (the shared index range moves on).
inline std::vector<IndexedDraw> Relative(std::vector<IndexedDraw> draws) {
  if (draws.empty()) return draws;
  const unsigned first = draws.front().StartIndex;
  for (IndexedDraw& d : draws) d.StartIndex -= first;
  return draws;
}

// The wrapper initialised on the recording device, with the 800x600 window open.
class RecordingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
    Log()->Clear();
  }
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
  }
};

}  // namespace devtest
