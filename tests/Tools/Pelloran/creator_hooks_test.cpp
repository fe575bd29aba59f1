// The creator's start-up as the program runs it: every hook slot the program needs is filled, none is
// reported empty, the window has the style and size of its display mode (full screen: the display's
// own, the client area the program's picture), and the shut-down takes the client's hooks out again.
// A profiled frame of the running creator names its scopes.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Qflib/profile.h"

#include "app/Client/client_hooks.h"
#include "tests/support/creator_run.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/support/report_capture.h"
#include "tests/support/window_picture.h"

namespace {

using creatortest::CreatorRun;

std::vector<std::string> Names(const std::vector<const char*>& names) { return {names.begin(), names.end()}; }

void Collect_Scope_Names(const ProfileNodeClass* node, std::set<std::string>& names) {
  for (const ProfileNodeClass* child = node->Get_First_Child(); child != nullptr; child = child->Get_Next_Sibling()) {
    names.insert(child->Get_Name());
    Collect_Scope_Names(child, names);
  }
}

TEST_F(CreatorRun, StartUpFillsEveryRequiredHookSlotAndGivesTheWindowItsMode) {
  struct Case {
    const char* CommandLine;
    DWORD Style;
    bool Windowed;
  };
  const Case cases[] = {{"-W", 0x02CA0000, true}, {"", WS_POPUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CommandLine);
    ReportCapture reports;
    ASSERT_TRUE(Start_App(c.CommandLine));
    EXPECT_EQ(Names(Empty_Client_Hook_Slots(true)), std::vector<std::string>{}) << "left empty by the start-up";
    EXPECT_FALSE(reports.Contains("hook slot left empty")) << "the start-up's own check";

    HWND window = plat::window::Get_Main_Window();
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), c.Style);
    // The client area is the program's picture; full screen, the window covers the display in the
    // display's own mode and shows the picture scaled to it.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    int width = 0, height = 0;
    SDL_GetWindowSize(windowpicture::Sdl_Window(window), &width, &height);
    EXPECT_EQ(width, c.Windowed ? 800 : GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, c.Windowed ? 600 : GetSystemMetrics(SM_CYSCREEN));

    Stop_App();
    EXPECT_NE(Names(Empty_Client_Hook_Slots(false)), std::vector<std::string>{}) << "the shut-down removes them";
  }
}

}  // namespace

TEST_F(CreatorRun, AProfiledFrameNamesItsScopes) {
  ASSERT_TRUE(Start_App("-W"));
  KernelClass* kernel = PelloranApplication::Instance().Get_Kernel();
  auto* task = new CreatorTaskClass;
  kernel->Add_Task(task);
  if (kernel->Get_Focus_Task() != task) kernel->Set_Focus_Task(task);
  ProfilingEnabled = true;
  Profile_Reset();
  for (int frame = 0; frame < 5; ++frame) {
    plat::Advance_Manual_Clock(20);
    kernel->Pump_Messages();
    kernel->Run_One_Cycle();
  }
  ProfilingEnabled = false;
  std::set<std::string> names;
  ProfileIteratorClass* iterator = Profile_Get_Iterator();
  Collect_Scope_Names(iterator->Get_Parent(), names);
  Profile_Release_Iterator(iterator);
  for (const char* name : {"KernelClass::Run_One_Cycle", "Current_Task->Run()", "Current_Task->Render()",
                           "LoginTask::Run", "QF3D::Begin_Render", "QF3D::Render",
                           "Mesh::Render", "DX8MeshRenderer::Flush", "SortingRenderer::Flush", "QF3D::End_Render",
                           "DX8Device::Present()"})
    EXPECT_EQ(names.count(name), 1u) << name;
  Stop_App();
}
