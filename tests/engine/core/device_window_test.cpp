// The window steps of a mode change, as the engine core installs them: the style and size the device
// gives the program's window in windowed and full-screen modes, and the desktop gamma ramp taken when
// no device can set the gamma itself.

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "platform/window/window.h"

namespace {

constexpr DWORD WINDOWED_STYLE = 0x02CA0000;  // clip children, caption, system menu, minimise box

LRESULT Quiet_Procedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

class DeviceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::Ensure_Math();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    plat::window::WindowConfig config;
    config.Windowed = true;
    config.Hidden = true;
    config.Width = 320;
    config.Height = 200;
    Window = plat::window::Create_Main_Window(config, &Quiet_Procedure);
    ASSERT_NE(Window, nullptr);
    QF3D::Install_Hooks();
  }
  void TearDown() override {
    QF3D::Remove_Hooks();
    plat::window::Close_Main_Window();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  RECT Client() const {
    RECT r{};
    GetClientRect(Window, &r);
    return r;
  }
  HWND Window = nullptr;
};

}  // namespace

TEST_F(DeviceWindow, ModesGiveTheWindowItsStyleAndSize) {
  DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);
  ASSERT_EQ(QF3D::Init(Window), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE)), WS_CAPTION | WS_SYSMENU) << "as created";

  // Windowed: the framed style, and a client area of the mode's size.
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 640, 480, 32, 1), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE)), WINDOWED_STYLE);
  EXPECT_EQ(Client().right, 640);
  EXPECT_EQ(Client().bottom, 480);

  // Full screen: a bare window over the whole primary screen.
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 0), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE)), WS_POPUP);
  EXPECT_EQ(Client().right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Client().bottom, GetSystemMetrics(SM_CYSCREEN));

  // Back to windowed: the style comes back and the window is sized again.
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 800, 600, 32, 1), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE)), WINDOWED_STYLE);
  EXPECT_EQ(Client().right, 800);
  EXPECT_EQ(Client().bottom, 600);

  // A child window keeps its style and is sized only when asked.
  SetWindowLongA(Window, GWL_STYLE, static_cast<LONG>(WS_CHILD));
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 640, 480, 32, 1, false), 0);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE)), WS_CHILD);
  EXPECT_EQ(Client().right, 800);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 640, 480, 32, 1, true), 0);
  EXPECT_EQ(Client().right, 640);
  EXPECT_EQ(Client().bottom, 480);

  QF3D::Shutdown();
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
}

TEST_F(DeviceWindow, WithoutADeviceTheGammaRampGoesToTheDesktop) {
  WORD seen[3][256];
  ASSERT_FALSE(plat::window::Last_Desktop_Gamma_Ramp(seen));
  DX8Wrapper::Set_Gamma(2.0f, 0.1f, 1.2f, true, false);
  ASSERT_TRUE(plat::window::Last_Desktop_Gamma_Ramp(seen));
  D3DGAMMARAMP want;
  DX8Wrapper::Build_Gamma_Ramp(2.0f, 0.1f, 1.2f, false, want);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(seen[0][i], want.red[i]) << i;
    EXPECT_EQ(seen[1][i], want.green[i]) << i;
    EXPECT_EQ(seen[2][i], want.blue[i]) << i;
  }
  EXPECT_GT(seen[0][200], seen[0][100]);

  // Without the program's window there is no desktop context: nothing happens.
  plat::window::Close_Main_Window();
  DX8Wrapper::Set_Gamma(1.0f, 0.0f, 1.0f, true, false);
  EXPECT_FALSE(plat::window::Last_Desktop_Gamma_Ramp(seen));
}
