#pragma once
// A main view over a session of its own, on the recording device or the OpenGL device: the engine
// hooks installed, a temporary folder for the files the view reads, a session that has started in the
// mode the test asks for, and a camera.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/wrapper_call_log.h"

namespace mainviewtest {

// A session of the program's areas that has started (its frames draw the world) in a mode of the test's
// choosing.
class TestSession : public SpaceClientClass {
 public:
  TestSession() : SpaceClientClass(nullptr, Program_Session_Areas()) { NotStarted = false; }
  void Set_Started(bool started) { NotStarted = !started; }
  void Set_Mode(int32_t mode) { ClientType = mode; }
  void Set_Bridge(SessionBridge* bridge) { Bridge = bridge; }
};

inline TestSession* Current_Session = nullptr;

class MainViewTest : public rstest::WorldTest {
 protected:
  // opengl: the OpenGL device (headless pixels) instead of the recording one.
  void Start(bool opengl, int width = 320, int height = 240) {
    DX8Wrapper::Set_Direct3D_Create_Function(opengl ? &Direct3DCreate8 : &wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, width, height, 32, 1), 0);
    Session = std::make_unique<TestSession>();
    Current_Session = Session.get();
    ClientViewHooks hooks;
    hooks.Get_Client = [](void*) -> void* { return Current_Session; };
    Set_Client_View_Hooks(hooks);
    View = new MainView(&TaskStandIn);
    View->Init();
    Camera = new CameraClass;
    Camera->Set_Clip_Planes(1.0f, 5000.0f);
    View->Set_Camera(Camera);
  }
  void TearDown() override {
    if (View != nullptr) {
      View->Shutdown();
      delete View;
    }
    if (Camera != nullptr) Camera->Release_Ref();
    Set_Client_View_Hooks(ClientViewHooks{});
    Session.reset();
    Current_Session = nullptr;
    if (QF3D::Is_Initted()) QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    WorldTest::TearDown();
  }

  int TaskStandIn = 0;
  std::unique_ptr<TestSession> Session;
  MainView* View = nullptr;
  CameraClass* Camera = nullptr;
};

}  // namespace mainviewtest
