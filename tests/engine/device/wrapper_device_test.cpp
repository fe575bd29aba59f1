// The wrapper's device side on the recording device: start-up, adapters and modes, format choice,
// device creation with its fallback and hooks, loss and reset, presentation, gamma, shut-down.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_test_util.h"
#include "engine/device/dx8caps.h"
#include "platform/kernel/kernel.h"

using namespace devtest;

namespace {

// Namespace-scope counter that keeps its value between tests, so a test that reads it must set it
// to zero first.
int CreateCalls = 0;
// Counts the call before looking at the SDK number, so a wrong number would still show in
// CreateCalls while the caller gets null.
IDirect3D8* Counting_Create(UINT sdk) {
  ++CreateCalls;
  return sdk == D3D_SDK_VERSION ? plat::d3d8::Create_Recording_Direct3D8() : nullptr;
}
IDirect3D8* Null_Create(UINT) { return nullptr; }

// The recording factory with some answers changed: desktop format, depth formats, device creation.
class FakeD3D : public IDirect3D8 {
 public:
  // Inner is created with one reference, which this object owns and gives back when its own count
  // reaches zero.
  FakeD3D() : Inner(plat::d3d8::Create_Recording_Direct3D8()) {}
  ULONG AddRef() override { return ++Refs; }
  // The new count is copied to a local first because the object may be gone by the return; reading
  // Refs after `delete this` would touch freed memory.
  ULONG Release() override {
    const ULONG r = --Refs;
    if (r == 0) {
      Inner->Release();
      delete this;
    }
    return r;
  }
  UINT GetAdapterCount() override { return Inner->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER8* id) override {
    return Inner->GetAdapterIdentifier(a, f, id);
  }
  // An empty Modes list means the recording factory answers. Once a test fills Modes, its size is
  // the count for whatever adapter is asked, and EnumAdapterModes below switches on the same
  // condition so that count and entries agree.
  UINT GetAdapterModeCount(UINT a) override { return Modes.empty() ? Inner->GetAdapterModeCount(a) : UINT(Modes.size()); }
  HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* mode) override {
    if (Modes.empty()) return Inner->EnumAdapterModes(a, m, mode);
    if (m >= Modes.size()) return D3DERR_INVALIDCALL;
    *mode = Modes[m];
    return D3D_OK;
  }
  // The inner factory fills in the whole mode first and then only Format is replaced, so width,
  // height and refresh rate stay those of the recording adapter.
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
    HRESULT hr = Inner->GetAdapterDisplayMode(a, mode);
    if (Desktop != D3DFMT_UNKNOWN) mode->Format = Desktop;
    return hr;
  }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
    return Inner->CheckDeviceType(a, t, d, b, w);
  }
  // The order of the checks sets which flag wins. NoDepthFor32 refuses first, even for a format
  // that AllDepths would allow; AllDepths accepts D32 and D24S8 before OnlyD16 can refuse them;
  // everything else is left to the inner factory. Requests without the depth-stencil usage bit are
  // never altered.
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
    if ((u & D3DUSAGE_DEPTHSTENCIL) && NoDepthFor32 && (af == D3DFMT_X8R8G8B8 || af == D3DFMT_A8R8G8B8))
      return D3DERR_NOTAVAILABLE;
    if ((u & D3DUSAGE_DEPTHSTENCIL) && (f == D3DFMT_D32 || f == D3DFMT_D24S8) && AllDepths) return D3D_OK;
    if ((u & D3DUSAGE_DEPTHSTENCIL) && f != D3DFMT_D16 && OnlyD16) return D3DERR_NOTAVAILABLE;
    return Inner->CheckDeviceFormat(a, t, af, u, r, f);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m) override {
    return Inner->CheckDeviceMultiSampleType(a, t, f, w, m);
  }
  // Must agree with CheckDeviceFormat: a depth format passes the wrapper's choice only if both
  // questions are answered with success, so AllDepths has to act here as well.
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override {
    if (AllDepths && (df == D3DFMT_D32 || df == D3DFMT_D24S8)) return D3D_OK;
    return Inner->CheckDepthStencilMatch(a, t, af, rf, df);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS8* caps) override { return Inner->GetDeviceCaps(a, t, caps); }
  // The depth format is recorded before the forced failure is considered, so Attempts lists failed
  // and successful tries alike, in call order. Each forced failure uses up one count: with
  // FailCreate at 1 the first call fails and the second reaches the inner factory.
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                       IDirect3DDevice8** dev) override {
    Attempts.push_back(pp->AutoDepthStencilFormat);
    if (FailCreate > 0) {
      --FailCreate;
      return D3DERR_NOTAVAILABLE;
    }
    return Inner->CreateDevice(a, t, w, flags, pp, dev);
  }

  IDirect3D8* Inner;
  // Starts at 1 for the reference handed to the caller of Fake_Create.
  ULONG Refs = 1;
  // D3DFMT_UNKNOWN means that the inner factory's desktop format is passed on unchanged.
  D3DFORMAT Desktop = D3DFMT_UNKNOWN;
  bool NoDepthFor32 = false;
  bool AllDepths = false;
  bool OnlyD16 = false;
  // How many of the next CreateDevice calls fail. It runs down to zero, so a test with several
  // cases has to set it again for each one.
  int FailCreate = 0;
  std::vector<D3DDISPLAYMODE> Modes;
  std::vector<D3DFORMAT> Attempts;
};

// Holds no reference of its own. Tests touch it only between Init, which creates the object
// through Fake_Create, and Shutdown.
FakeD3D* Fake = nullptr;
IDirect3D8* Fake_Create(UINT) {
  Fake = new FakeD3D();
  return Fake;
}

// Names of the hooks in the order they ran, filled by the HOOK lambdas and compared as a whole
// list.
std::vector<std::string> Order;

class WrapperDevice : public ::testing::Test {
 protected:
  // Hooks and Order are global, so each test starts from empty ones whatever ran before it.
  void SetUp() override {
    DX8Hooks = DX8DeviceHooks{};
    Order.clear();
  }
  // Shutdown comes first, while the hooks and the factory function of the test are still
  // installed. Only then are the defaults put back and the Fake pointer dropped, so that no later
  // test can reach an object from this one.
  void TearDown() override {
    DX8Wrapper::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    DX8Hooks = DX8DeviceHooks{};
    Fake = nullptr;
  }
};

}  // namespace

// Follows Init through its two forms: with true as second argument it succeeds without asking the
// factory function and leaves the wrapper uninitialised; with false it calls that function exactly
// once. A later Shutdown undoes it and empties the adapter list.
TEST_F(WrapperDevice, InitLoadsTheFactoryUnlessLite) {
  CreateCalls = 0;
  DX8Wrapper::Set_Direct3D_Create_Function(&Counting_Create);
  EXPECT_TRUE(DX8Wrapper::Init(nullptr, true));
  EXPECT_EQ(CreateCalls, 0);
  EXPECT_FALSE(DX8Wrapper::Is_Initted());
  EXPECT_TRUE(DX8Wrapper::Init(nullptr, false));
  EXPECT_EQ(CreateCalls, 1);
  EXPECT_TRUE(DX8Wrapper::Is_Initted());
  EXPECT_EQ(DX8Wrapper::Get_Main_Thread_ID(), std::this_thread::get_id());
  DX8Wrapper::Shutdown();
  EXPECT_FALSE(DX8Wrapper::Is_Initted());
  EXPECT_TRUE(DX8Wrapper::Get_Render_Device_List().empty());

  // A factory function that returns null and a missing factory function both have to end as a
  // failed Init, not as a crash.
  DX8Wrapper::Set_Direct3D_Create_Function(&Null_Create);
  EXPECT_FALSE(DX8Wrapper::Init(nullptr));
  DX8Wrapper::Set_Direct3D_Create_Function(nullptr);
  EXPECT_FALSE(DX8Wrapper::Init(nullptr));
}

TEST_F(WrapperDevice, AdapterListHoldsEachModeOnce) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  const auto& list = DX8Wrapper::Get_Render_Device_List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(DX8Wrapper::Get_Render_Device_Names().size(), 1u);
  const auto& res = list[0].ResArray;
  // Counts exact matches of width, height and bit depth. Comparing with 1 catches both a missing
  // mode and a repeated one, which a plain search would not.
  auto has = [&res](int w, int h, int b) {
    return std::count(res.begin(), res.end(), RenderDeviceDescClass::ResolutionDescClass{w, h, b});
  };
  EXPECT_EQ(has(800, 600, 32), 1);
  EXPECT_EQ(has(800, 600, 16), 1);
  // Looks up each entry in its own list: a duplicate would be counted twice and fail, without the
  // test having to know the full mode list.
  for (const auto& r : res) EXPECT_EQ(has(r.Width, r.Height, r.BitDepth), 1);
  EXPECT_STREQ(list[0].DeviceName, "Tessival recording device");
  EXPECT_EQ(std::string(list[0].DriverVersion).find('.') != std::string::npos, true);
}

TEST_F(WrapperDevice, OpensThe800x600DisplayOnTheFirstAdapterThatTakesIt) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  // The display start-up: each adapter, 32 bits then 16, windowed as with "-W".
  bool opened = false;
  // The outer condition is checked only between adapters, so the inner `if` is needed too: without
  // it, success at 32 bits would be followed by another mode change to 16 bits on the same
  // adapter.
  for (size_t a = 0; a < DX8Wrapper::Get_Render_Device_List().size() && !opened; ++a)
    for (int bits : {32, 16})
      if (!opened) opened = DX8Wrapper::Set_Device_Resolution(int(a), 800, 600, bits, 1);
  ASSERT_TRUE(opened);
  int w, h, b;
  bool windowed;
  DX8Wrapper::Get_Device_Resolution(w, h, b, windowed);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(b, 32);
  EXPECT_TRUE(windowed);
  const D3DPRESENT_PARAMETERS& pp = DX8Wrapper::Get_Present_Parameters();
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);  // D32 is not offered; D24S8 is next
  EXPECT_TRUE(pp.EnableAutoDepthStencil);
  // Vertex processing flags chosen from the caps of the recording device.
  EXPECT_EQ(DX8Wrapper::Get_Behavior_Flags(), D3DCREATE_MIXED_VERTEXPROCESSING);
  ASSERT_NE(DX8Wrapper::Get_Current_Caps(), nullptr);
  EXPECT_EQ(DX8Wrapper::Get_Current_Caps()->Get_Vendor(), DX8CapsClass::VENDOR_UNKNOWN);

  // Full screen at 16 bits finds the 16-bit mode.
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(-1, 800, 600, 16, 0));
  // R5G6B5 has 5 + 6 + 5 = 16 bits. The mode comes from the adapter's list here, whereas the
  // windowed case above took the desktop format.
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferFormat, D3DFMT_R5G6B5);
  // Full screen uses two back buffers and flipping, against one back buffer and discarding in a
  // window.
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferCount, 2u);
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().SwapEffect, D3DSWAPEFFECT_FLIP);
}

TEST_F(WrapperDevice, KeepsEverythingWhenAskedWithMinusOne) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  // No mode has been set before this call, so -1 falls back on the wrapper's starting values:
  // adapter 0 and 800x600 at 32 bits.
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(-1, -1, -1, -1, -1, false));
  EXPECT_EQ(DX8Wrapper::Get_Current_Adapter(), 0);
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferWidth, 800u);
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferHeight, 600u);
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferFormat, D3DFMT_X8R8G8B8);
}

// In a window the back buffer follows the desktop format, so the 32 bits asked for do not decide
// the outcome. X1R5G5B5 is turned down before any device is tried; the other two reach
// CreateDevice and are reported as 16 bits.
TEST_F(WrapperDevice, WindowedDesktopFormats) {
  struct Case {
    D3DFORMAT desktop;
    bool ok;
    int bits;
  } cases[] = {{D3DFMT_X1R5G5B5, false, 0}, {D3DFMT_A1R5G5B5, true, 16}, {D3DFMT_A4R4G4B4, true, 16}};
  for (const Case& c : cases) {
    DX8Wrapper::Set_Direct3D_Create_Function(&Fake_Create);
    ASSERT_TRUE(DX8Wrapper::Init(nullptr));
    // Can be set only after Init, because the fake does not exist until Init has called
    // Fake_Create.
    Fake->Desktop = c.desktop;
    const bool made = DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1);
    if (!c.ok) {
      EXPECT_FALSE(made);
      EXPECT_TRUE(Fake->Attempts.empty());  // no device was tried
    } else {
      // The accepted formats are judged by whether CreateDevice was reached and by the depth
      // reported, not by the value in `made`.
      EXPECT_FALSE(Fake->Attempts.empty()) << c.desktop;
      int w, h, b;
      bool windowed;
      DX8Wrapper::Get_Device_Resolution(w, h, b, windowed);
      EXPECT_EQ(b, c.bits);
    }
    // Shutting down in each round makes the next Init build a new fake, with an empty Attempts
    // list and default flags.
    DX8Wrapper::Shutdown();
  }
}

TEST_F(WrapperDevice, ThirtyTwoBitDesktopWithoutDepthFallsBackTo16Bits) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Fake_Create);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  // Each depth format is now refused for both 32-bit adapter formats, which leaves the wrapper no
  // usable 32-bit combination and makes it go over to R5G6B5.
  Fake->NoDepthFor32 = true;
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferFormat, D3DFMT_R5G6B5);
  int w, h, b;
  bool windowed;
  DX8Wrapper::Get_Device_Resolution(w, h, b, windowed);
  EXPECT_EQ(b, 16);
}

TEST_F(WrapperDevice, CreationFailureWithDeepDepthOn16BitsIsRetriedOnceWithD16) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Fake_Create);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  Fake->AllDepths = true;  // D24S8 passes the checks at 16 bits
  // Exactly one failure: the first try is refused by the fake and the retry gets through to the
  // inner factory, so the whole call succeeds.
  Fake->FailCreate = 1;
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 16, 0));
  ASSERT_EQ(Fake->Attempts.size(), 2u);
  EXPECT_NE(Fake->Attempts[0], D3DFMT_D16);
  EXPECT_EQ(Fake->Attempts[1], D3DFMT_D16);

  // Failing with D16 already: no second attempt.
  Fake->Attempts.clear();
  // Both flags change together, since AllDepths is looked at before OnlyD16 and would still let
  // D24S8 through.
  Fake->AllDepths = false;
  Fake->OnlyD16 = true;
  // Two failures are prepared so that an unwanted retry would fail as well. The false result alone
  // therefore proves little; the single entry in Attempts shows that no retry took place.
  Fake->FailCreate = 2;
  EXPECT_FALSE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 16, 0));
  EXPECT_EQ(Fake->Attempts.size(), 1u);
}

TEST_F(WrapperDevice, FullScreenModeLookup) {
  DX8Wrapper::Set_Direct3D_Create_Function(&Fake_Create);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  // 800x600 listed only as X1R5G5B5: that format is used.
  Fake->Modes = {{800, 600, 60, D3DFMT_X1R5G5B5}, {640, 480, 60, D3DFMT_R5G6B5}};
  // The failure is deliberate: the present parameters are filled in before CreateDevice, so they
  // can be read although no device was made.
  Fake->FailCreate = 1;
  EXPECT_FALSE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 16, 0));
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferFormat, D3DFMT_X1R5G5B5);
  // No matching mode at all: the desktop format stays and the depth format becomes D16.
  Fake->Modes = {{640, 480, 60, D3DFMT_R5G6B5}};
  // The first case has used up its failure, so the counter is set again.
  Fake->FailCreate = 1;
  Fake->Attempts.clear();
  EXPECT_FALSE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 16, 0));
  // 16 bits were asked for, but with no 800x600 entry in the list the 32-bit desktop format is
  // what remains.
  EXPECT_EQ(DX8Wrapper::Get_Present_Parameters().BackBufferFormat, D3DFMT_X8R8G8B8);
  // D16 is already the fallback format, so the failure is not followed by another try.
  ASSERT_EQ(Fake->Attempts.size(), 1u);
  EXPECT_EQ(Fake->Attempts[0], D3DFMT_D16);
}

TEST_F(WrapperDevice, DevicePartsAreMadeAndReleasedInOrder) {
// `#name` turns the member name into the recorded string, so hook and text cannot drift apart. The
// lambda captures nothing, as Order is at namespace scope.
#define HOOK(name) DX8Hooks.name = [] { Order.push_back(#name); }
  HOOK(Create_Missing_Texture);
  HOOK(Init_Texture_Filters);
  HOOK(Mesh_Renderer_Init);
  HOOK(Shader_Renderer_Init);
  HOOK(Box_Material_Init);
  HOOK(Vertex_Material_Init_Presets);
  HOOK(Point_Group_Init_Shared_Tables);
  HOOK(Shatter_System_Init);
  HOOK(Texture_Loader_Start);
  HOOK(Texture_Loader_Stop);
  HOOK(Sorting_Renderer_Deinit);
  HOOK(Shatter_System_Shutdown);
  HOOK(Point_Group_Free_Shared_Tables);
  HOOK(Vertex_Material_Shutdown_Presets);
  HOOK(Box_Material_Release);
  HOOK(Shader_Renderer_Shutdown);
  HOOK(Mesh_Renderer_Shutdown);
  HOOK(Release_Missing_Texture);
#undef HOOK
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr));
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 32, 1));
  const std::vector<std::string> made = {"Create_Missing_Texture",       "Init_Texture_Filters",
                                         "Mesh_Renderer_Init",           "Shader_Renderer_Init",
                                         "Box_Material_Init",            "Vertex_Material_Init_Presets",
                                         "Point_Group_Init_Shared_Tables", "Shatter_System_Init",
                                         "Texture_Loader_Start"};
  EXPECT_EQ(Order, made);
  // Mostly the mirror image of `made`: the loader, started last, stops first, and the missing
  // texture, made first, goes last. Init_Texture_Filters has no counterpart here, and
  // Sorting_Renderer_Deinit has none there.
  const std::vector<std::string> released = {
      "Texture_Loader_Stop",          "Sorting_Renderer_Deinit",          "Shatter_System_Shutdown",
      "Point_Group_Free_Shared_Tables", "Vertex_Material_Shutdown_Presets", "Box_Material_Release",
      "Shader_Renderer_Shutdown",     "Mesh_Renderer_Shutdown",           "Release_Missing_Texture"};
  // A second mode change releases the first device's parts before it makes the new ones.
  Order.clear();
  ASSERT_TRUE(DX8Wrapper::Set_Device_Resolution(0, 800, 600, 16, 0));
  // The expected sequence is the nine releases followed by the nine creations, 18 names in all;
  // any mixing of the two groups fails the comparison.
  std::vector<std::string> both = released;
  both.insert(both.end(), made.begin(), made.end());
  EXPECT_EQ(Order, both);
  Order.clear();
  DX8Wrapper::Shutdown();
  EXPECT_EQ(Order, released);
  EXPECT_EQ(DX8Wrapper::_Get_D3D_Device8(), nullptr);
  EXPECT_EQ(DX8Wrapper::Get_Current_Caps(), nullptr);
}

TEST_F(RecordingDevice, GlobalStatesAreSentAtCreationThroughTheCaches) {
  // Set_Device_Resolution sent them; sending them again costs nothing.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_LINEAR));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_COLORVERTEX), DWORD(TRUE));
  // Stage states are passed as DWORDs, so a float travels as its bit pattern: 0x3F800000 is 1.0f.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_BUMPENVMAT00), 0x3F800000u);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZBIAS, 0);
  // Both values equal what the caches hold since creation. A creation path that went around the
  // caches would make these calls show up in the log.
  EXPECT_EQ(Log()->Count(), 0u);
}

TEST_F(RecordingDevice, PresentsFramesAndSurvivesLossAndReset) {
  // With the manual clock the 200 ms wait moves the clock without real time passing, so the
  // difference below can be compared exactly.
  plat::Set_Manual_Clock(true, 1000);
  IDirect3DDevice8* dev = DX8Wrapper::_Get_D3D_Device8();
  DX8Wrapper::Begin_Scene();
  DX8Wrapper::End_Scene(true);
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());
  EXPECT_EQ(Calls("Present").size(), 1u);

  // Lost: the present fails, the flag is set and the frame waits 200 ms.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Lost);
  const uint32_t before = plat::timeGetTime();
  DX8Wrapper::Begin_Scene();
  DX8Wrapper::End_Scene(true);
  EXPECT_TRUE(DX8Wrapper::Is_Device_Lost());
  EXPECT_EQ(plat::timeGetTime() - before, 200u);
  EXPECT_FALSE(DX8Wrapper::Reset_Device());  // still lost, not resettable
  EXPECT_TRUE(Calls("Reset").empty());

  // Resettable: the next frame end resets and clears the flag.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  // Cleared so that the counts below cover only the frame end that performs the reset.
  Log()->Clear();
  DX8Wrapper::End_Scene(true);
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());
  EXPECT_EQ(Calls("Reset").size(), 1u);
  // After the reset the caches hold the marker and the global states went out again.
  EXPECT_EQ(DX8Wrapper::Get_DX8_Render_State(D3DRS_LIGHTING), DX8Wrapper::CACHE_MARKER);
  EXPECT_FALSE(Calls("SetRenderState").empty());
  Log()->Clear();
  // FALSE is the value set before the loss, yet it has to go out again. If the cache had kept its
  // old entry, the call would be dropped and the device would stay at its reset default.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  EXPECT_EQ(Calls("SetRenderState").size(), 1u);

  // The reset device is back at identity matrices with its lights off: the pending world and the
  // enabled light are sent again although they equal what was sent before the reset.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Operational);
  Matrix4 moved;
  moved[0].w = 4.0f;
  DX8LightDescClass light;
  DX8Wrapper::Set_Transform(D3DTS_WORLD, moved);
  DX8Wrapper::Set_Light(0, &light);
  DX8Wrapper::Apply_Render_State_Changes();
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  DX8Wrapper::End_Scene(true);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, moved);
  DX8Wrapper::Set_Light(0, &light);
  Log()->Clear();
  DX8Wrapper::Apply_Render_State_Changes();
  // Exactly one, as only the world matrix is pending. The wrapper's copies of what the device
  // holds must go back to their starting values on reset, or the equal matrix would be skipped.
  EXPECT_EQ(Calls("SetTransform").size(), 1u);
  EXPECT_EQ(Calls("LightEnable"), std::vector<std::string>{"LightEnable(0, 1)"});

  // Reset_Device on a device that is not lost: nothing to do.
  EXPECT_TRUE(DX8Wrapper::Reset_Device());
  // Lost then resettable through Reset_Device.
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Lost);
  // Ending a frame on the lost device is what sets the wrapper's lost flag. Reset_Device goes by
  // that flag and would otherwise report success with nothing to do.
  DX8Wrapper::End_Scene(true);
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  EXPECT_TRUE(DX8Wrapper::Reset_Device());
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());
  // The clock setting is global, so the real clock is put back for the tests that follow.
  plat::Set_Manual_Clock(false);
}

TEST_F(RecordingDevice, GammaRampIsClampedAndSent) {
  D3DGAMMARAMP a, b;
  DX8Wrapper::Build_Gamma_Ramp(10.0f, 0.0f, 1.0f, true, a);
  DX8Wrapper::Build_Gamma_Ramp(6.0f, 0.0f, 1.0f, true, b);
  // A ramp is three arrays of 256 WORDs without padding, so memcmp compares exactly the table
  // values. Equal tables for 10 and 6 show that the first argument is limited.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  DX8Wrapper::Build_Gamma_Ramp(1.0f, 0.0f, 0.1f, false, a);
  DX8Wrapper::Build_Gamma_Ramp(1.0f, 0.0f, 0.5f, false, b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  DX8Wrapper::Build_Gamma_Ramp(1.0f, 0.5f, 2.0f, false, a);
  // The last entry works out above 1 (nearly 2.0 scaled, plus 0.5) and must stop at 65535 instead
  // of wrapping around in the WORD.
  EXPECT_EQ(a.red[255], 65535);
  EXPECT_EQ(a.green[0], WORD(0.5f * 65535.0f));
  DX8Wrapper::Build_Gamma_Ramp(1.0f, 0.0f, 1.0f, false, a);
  // Entry 128 stands for 128/256 = 0.5, giving 32767.5, cut to 32767. Dividing by 255 would give
  // 32896 and fail.
  EXPECT_EQ(a.blue[128], WORD(0.5f * 65535.0f));
  DX8Wrapper::Set_Gamma(1.0f, 0.0f, 1.0f, true, false);
  ASSERT_EQ(Calls("SetGammaRamp").size(), 1u);
  EXPECT_EQ(Log()->At(0).Args[0], D3DSGR_CALIBRATE);
}
