#pragma once
// Starts the creator in an 800 x 600 window the way the program starts it, with its creator task added
// and given the focus and one kernel cycle run (the first frame drawn); stops it again. Used by the
// creator's benchmarks; run from the sample set's folder.

#include "Qflib/cmdline.h"
#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/pelloran_app.h"
#include "app/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/support/sound_device_threads.h"

namespace creator_bench {

// The creator task, running in the application's kernel. The window is hidden, or shown as the
// program's is (each present then copies the frame into it as well).
inline CreatorTaskClass* Start_Creator(bool shown = false) {
  Parse_Command_Line("-W", "@");
  plat::window::WindowConfig config;
  config.Windowed = true;
  config.Hidden = !shown;
  HWND window = plat::window::Create_Main_Window(config, &Pelloran_Window_Procedure);
  PelloranApplication& app = PelloranApplication::Instance();
  app.Install_File_Factories();
  app.Init(window);
  KernelClass* kernel = app.Get_Kernel();
  auto* task = new CreatorTaskClass;
  kernel->Add_Task(task);
  if (kernel->Get_Focus_Task() != task) kernel->Set_Focus_Task(task);
  kernel->Pump_Messages();
  kernel->Run_One_Cycle();
  return task;
}

inline void Stop_Creator() {
  PelloranApplication& app = PelloranApplication::Instance();
  app.Shutdown();
  app.Release_File_Factories();
  plat::window::Close_Main_Window();
  Free_Command_Line();
  soundtest::Wait_For_Device_Threads();  // a device thread left running would outlive the creator
}

}  // namespace creator_bench
