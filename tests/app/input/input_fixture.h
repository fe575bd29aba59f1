#pragma once
// A hidden main window whose procedure hands every message to the input layer, and a pump.

#include <gtest/gtest.h>

#include <vector>

#include "app/input/input.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"

inline LRESULT Input_Test_Window_Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t result = Input_Call_Callbacks(message, wParam, lParam);
  return result != -1 ? result : DefWindowProcA(hwnd, message, wParam, lParam);
}

// A hidden window with the procedure above and the input layer started on it; null when the
// window cannot be made. Messages SDL made while the window appeared are dropped.
inline HWND Start_Input_On_Hidden_Window() {
  plat::window::WindowConfig config;
  config.Windowed = true;
  config.Hidden = true;
  const HWND window = plat::window::Create_Main_Window(config, &Input_Test_Window_Procedure);
  if (window == nullptr) return nullptr;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  plat::window::Clear_Key_State();
  Input_Init(window);
  return window;
}

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 1000);
    Window = Start_Input_On_Hidden_Window();
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    Input_Shutdown();
    plat::window::Close_Main_Window();
    plat::Set_Manual_Clock(false);
  }

  // Dispatches every waiting message; true when the quit message came.
  bool Pump() {
    bool quit = false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return quit;
  }

  // Every queued input event, taken.
  std::vector<InputEvent> Events() {
    std::vector<InputEvent> out;
    InputEvent e;
    while (Input_Peek_Event(e)) {
      Input_Get_Event(e);
      out.push_back(e);
    }
    return out;
  }

  HWND Window = nullptr;
};
