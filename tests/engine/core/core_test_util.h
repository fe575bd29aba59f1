/*
 * Gives the engine-core tests an object with preset answers and a fixture that runs the engine
 * without drawing to a real screen. The object keeps its settings and counters in public fields: a
 * test sets the former, lets engine code call the virtual methods, then reads the latter. The
 * fixture starts the engine on a device that logs its calls, and tests read that log afterwards.
 * Hooks and the device factory are global, so the fixture resets them both before and after a
 * test.
 */
#pragma once
// Shared pieces of the engine-core tests: a render object whose answers the test sets, and the
// engine started on the recording device.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/wrapper_call_log.h"

namespace coretest {

// A render object with a name, sub-objects, a local bounding sphere and a ray answer set by the test;
// it counts its renders and bound refreshes.
class TestObj : public RenderObjClass {
 public:
  explicit TestObj(const char* name = "obj") : Name(name) {}
  ~TestObj() override {
    // Each entry of Subs owns one reference, taken in Add_Sub_Object and given back here or in
    // Remove_Sub_Object.
    for (RenderObjClass* sub : Subs) sub->Release_Ref();
  }

  RenderObjClass* Clone() const override { return new TestObj(*this); }
  const char* Get_Name() const override { return Name.c_str(); }
  void Set_Name(const char* name) override { Name = name; }
  void Render(RenderContextClass& /*context*/) override { ++Renders; }
  void On_Frame_Update() override { ++Updates; }

  int Get_Num_Sub_Objects() const override { return int(Subs.size()); }
  RenderObjClass* Get_Sub_Object(int index) const override {
    if (index < 0 || index >= int(Subs.size())) return nullptr;
    // The caller receives its own reference and has to release it.
    Subs[size_t(index)]->Add_Ref();
    return Subs[size_t(index)];
  }
  bool Add_Sub_Object(RenderObjClass* obj) override {
    obj->Add_Ref();
    obj->Set_Container(this);
    Subs.push_back(obj);
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* obj) override {
    for (size_t i = 0; i < Subs.size(); ++i) {
      if (Subs[i] != obj) continue;
      Subs.erase(Subs.begin() + long(i));
      // The container is cleared before the release, because the release may destroy the object.
      obj->Set_Container(nullptr);
      obj->Release_Ref();
      return true;
    }
    return false;
  }
  void Refresh_Sub_Object_Transforms() override { ++SubTransformRefreshes; }

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override {
    // The counter is mutable so that a const query can still be counted, which shows whether a
    // bound was cached.
    ++LocalBoundQueries;
    sphere = SphereClass({0, 0, 0}, Radius);
  }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass({0, 0, 0}, {Radius, Radius, Radius});
  }
  bool Cast_Ray(RayCastTestClass& test) override {
    if (!Blocks || (test.CollisionType & uint32_t(Get_Collision_Type())) == 0) return false;
    // Only a nearer hit counts. A result at 1.0 drops to 0.5 and returns true; a second object
    // then finds 0.5 already there and returns false.
    if (test.Result->Fraction > 0.5f) {
      test.Result->Fraction = 0.5f;
      test.Result->Normal = Vector3(0, 0, 1);
      test.CollidedObject = this;
      return true;
    }
    return false;
  }
  const HTreeClass* Get_HTree() const override { return Tree; }

  std::string Name;
  std::vector<RenderObjClass*> Subs;
  float Radius = 1.0f;
  bool Blocks = false;
  const HTreeClass* Tree = nullptr;
  int Renders = 0;
  int Updates = 0;
  int SubTransformRefreshes = 0;
  mutable int LocalBoundQueries = 0;
};

using wrapper_log::Calls;
using wrapper_log::Create_Recording;
using wrapper_log::Log;

// Pixels of a read-back frame of the pixel tests (FRAME_WIDTH wide, 0x00RRGGBB each).
constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;
struct Rgb {
  int r, g, b;
};
inline Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
  // Rows follow each other from y = 0, so pixel (2, 1) is entry 802. x and y must lie inside the
  // frame.
  const uint32_t p = px[size_t(y) * FRAME_WIDTH + size_t(x)];
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}
inline void Expect_Color(const Rgb& got, const Rgb& want, const char* what, int tolerance = 3) {
  // The tolerance is inclusive and applies per channel: 203 passes for a wanted 200, 204 does not.
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " red " << got.r;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " green " << got.g;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " blue " << got.b;
}

inline void Ensure_Math() {
  if (!QFMath::Is_Initialized()) QFMath::Init();
}

// The engine started on the recording device with an 800x600 mode set.
class RecordingEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    Ensure_Math();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    // The factory has to be in place before Init, or the engine would start on the real Direct3D.
    DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 1), 0);
    // Clearing comes last, so a test sees its own calls and not those of the start-up.
    Log()->Clear();
  }
  void TearDown() override {
    QF3D::Shutdown();
    // The real factory goes back only after Shutdown has finished with the recording device.
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
};

}  // namespace coretest
