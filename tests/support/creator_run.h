#pragma once
// The creator run in-process on the generated sample set: the application's start-up on a hidden window,
// the creator task in the kernel, and a driver task after it that keeps the texture loader in step with
// the frames, advances the manual clock once a cycle, waits for conditions and posts keys as the window
// would make them. A read-only probe looks at the task, the view and the current screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/task.h"
#include "Tools/Pelloran/avatar_view.h"
#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/exit_page.h"
#include "Tools/Pelloran/pelloran_app.h"
#include "Tools/Pelloran/program_reports.h"
#include "base/report/debug_report.h"
#include "app/kernel/kernel.h"
#include "engine/core/qf3d.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "tests/support/loader_step.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_reports.h"
#include "tests/support/sound_device_threads.h"
#include "tests/support/temp_folder.h"

namespace creatortest {

// One step of a script: wait until the condition holds, then act once.
struct Step {
  std::string What;
  std::function<bool()> Ready;
  std::function<void()> Act;
};

class DriverTask : public TaskClass {
 public:
  uint32_t StepMs = 20;
  int Budget = 600;  // frames a single step may wait
  int32_t Interval = 0;  // between two runs (0: every cycle)
  std::vector<Step> Script;
  size_t Next = 0;
  int Waited = 0;
  int Frames = 0;
  std::string TimedOutAt;
  std::function<void()> Every_Frame;
  // A fixture's own step of every frame, before the test's (which a test sets freely).
  std::function<void()> Fixture_Frame;
  // The texture loader keeps step with the frames (tests/support/loader_step.h): each cycle first
  // waits, the clock standing, until the loader's thread has read what the frames asked for, so that
  // every machine hands each picture over at the same frame. Each cycle counts as a frame for the
  // run's pacer (a test's slowed files).
  bool LoaderInStep = true;

  int32_t Get_Interval() override { return Interval; }
  void Run() override {
    if (loaderstep::Pacer* pacer = loaderstep::Current_Pacer()) pacer->Frame_Begins();
    if (LoaderInStep) {
      if (!loaderstep::Wait_Until_Settled()) {
        ADD_FAILURE() << "the texture loader's thread read nothing for two minutes";
        LoaderInStep = false;
      }
    }
    plat::Advance_Manual_Clock(StepMs);
    ++Frames;
    if (Fixture_Frame) Fixture_Frame();
    if (Every_Frame) Every_Frame();
    if (Next >= Script.size()) return;
    Step& step = Script[Next];
    if (step.Ready && !step.Ready()) {
      if (++Waited > Budget) {
        TimedOutAt = step.What;
        Get_Kernel()->Set_Quit();
      }
      return;
    }
    Waited = 0;
    ++Next;
    if (step.Act) step.Act();
  }
};

// Runs its step when it goes out of scope, on every way out: a return, or a failure thrown out of the
// kernel's loop by a step (tests/support/fatal_failure_ends_test.cpp). Dismiss leaves it out. A fatal
// failure inside the step while another is on its way is recorded, not thrown (the listener's rule);
// on a plain return it is thrown as anywhere else, hence the destructor may throw.
class ScopeStop {
 public:
  explicit ScopeStop(std::function<void()> step) : Step(std::move(step)) {}
  ~ScopeStop() noexcept(false) {
    if (auto step = std::exchange(Step, nullptr)) step();
  }
  void Dismiss() { Step = nullptr; }
  ScopeStop(const ScopeStop&) = delete;
  ScopeStop& operator=(const ScopeStop&) = delete;

 private:
  std::function<void()> Step;
};

// Posts a key press and release (main keyboard; no modifier).
inline void Press(int vk) {
  plat::window::Post_Key(vk, true);
  plat::window::Post_Key(vk, false);
}

class CreatorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every report of the run is watched from here on (Expect_Report).
    RunWatch.Start();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    PreviousDir = cwd;
    // The working folder: a temporary one that sees the sample set's data, so that what the program
    // writes (screen shots) lands there; beside it, the data the program finds from its working folder
    // in "..\data\" (the thumbnail store), as it finds it from the sample set's folder.
    ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", Folder.File("Data").c_str()), 0) << "the sample set is made by the build";
    ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/../data", Folder.Beside("data").c_str()), 0);
    ASSERT_EQ(chdir(Folder.Get_Path().c_str()), 0);
    PreviousStore = plat::Get_Registry_Store_Path();
    plat::Set_Registry_Store_Path(Folder.File("registry.ini"));
    Set_Exit_Page("");
    plat::Set_Manual_Clock(true, 1000);
  }
  void TearDown() override {
    // A test that failed while the program was up (its own Stop_App never came) takes it down here,
    // before the folder, the clock and the registry go back.
    Stop_App();
    plat::Set_Manual_Clock(false);
    plat::Set_Registry_Store_Path(PreviousStore);
    Set_Exit_Page("");
    EXPECT_EQ(chdir(PreviousDir.c_str()), 0);
    RunWatch.Stop();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string suite = test != nullptr ? test->test_suite_name() : "";
    for (const std::string& report : RunWatch.Unexpected(runreports::For_Suite(ExpectedReports, suite)))
      ADD_FAILURE() << "the run reported " << report;
  }

  // A G_ASSERT or FAIL_IF report the run makes without a fault of the program, named by a piece of its
  // text or its place ("<file> <line>"), with the reason. Any other such report of the run, from its
  // set-up to its tear-down, fails it.
  void Expect_Report(const std::string& part, const std::string& reason) { ExpectedReports.push_back({part, reason}); }
  // The same for several pieces with one reason.
  void Expect_Reports(std::initializer_list<const char*> parts, const std::string& reason) {
    for (const char* part : parts) Expect_Report(part, reason);
  }

  // The creator key with the character folder in the temporary folder ("" leaves the key out).
  void Enable_Character_Files() {
    Folder.Write_Text("registry.ini",
                      "[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"
                      "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
                      "\"Common AppData\"=\"" + Folder.Get_Path() + "\"\n");
  }
  virtual std::string Character_Folder() const { return Folder.Get_Path() + "/Quillfen Studios/Zeltrane/Tessival/"; }

  // Brings the application up as its Run does, on a hidden window (a shown one with Shown_Window).
  // False when start-up failed.
  bool Start_App(const char* command_line = "-W") {
    Parse_Command_Line(command_line, "@");
    plat::window::WindowConfig config;
    config.Windowed = CommandLineClass().Find("-W") != nullptr;  // as the program makes its window
    config.Hidden = !Shown_Window;
    HWND window = plat::window::Create_Main_Window(config, &Pelloran_Window_Procedure);
    if (window == nullptr) {
      Free_Command_Line();
      ADD_FAILURE() << "no window";
      return false;
    }
    AppUp = true;
    // A start that fails, by a return or a thrown failure (one of the test's file factories, say),
    // takes down what it brought up.
    ScopeStop failed([this] { Stop_App(); });
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    plat::window::Clear_Key_State();
    PelloranApplication& app = PelloranApplication::Instance();
    app.Install_File_Factories();
    if (Wrap_Files) {
      ProgramFiles = TheFileFactory;
      TheFileFactory = Wrap_Files(ProgramFiles);
    }
    try {
      app.Init(window);
    } catch (const WideStringClass& text) {
      StringClass text8;
      text.Convert_To(text8);
      ADD_FAILURE() << "start-up failed: " << text8.Peek_Buffer();
      return false;
    }
    failed.Dismiss();
    return true;
  }
  // Takes down what Start_App (or the program's entry in Run_Program) brought up: the driver leaves
  // the kernel, the application shuts down, the file factories, the window and the command line go,
  // and the counts of reports left out are told. Nothing when nothing is up, so that every way out of a
  // run may call it.
  void Stop_App() {
    if (!AppUp) return;
    AppUp = false;
    PelloranApplication& app = PelloranApplication::Instance();
    KernelClass* kernel = app.Get_Kernel();
    if (kernel != nullptr && kernel->Contains_Task(&Driver)) kernel->Remove_Task(&Driver);
    app.Shutdown();
    if (ProgramFiles != nullptr) {
      TheFileFactory = ProgramFiles;
      ProgramFiles = nullptr;
    }
    app.Release_File_Factories();
    plat::window::Close_Main_Window();
    Free_Command_Line();
    Expect_Sound_Device_Threads_Done();
    // As the program does before its reports close: what the report layer left out so far is told, to
    // the callback the run's reports go to, before any check of them.
    Debug_Report_Tell_Left_Out();
  }
  // After the program's sound has stopped: no thread that opens or closes its device is left running.
  static void Expect_Sound_Device_Threads_Done() {
    EXPECT_TRUE(soundtest::Wait_For_Device_Threads()) << "a thread opening or closing the sound device still runs";
  }

  // Starts the application, adds the creator task and the driver after it, runs the kernel until it
  // stops and takes everything down. False when start-up failed.
  bool Run_Creator(const char* command_line = "-W") {
    if (!Start_App(command_line)) return false;
    // However the run ends (a failure thrown out of a step ends it inside the kernel's loop), the
    // program stops; the kernel deletes the creator task at its shut-down.
    ScopeStop stop([this] {
      Stop_App();
      Task = nullptr;
    });
    if (Before_Task) Before_Task();
    Task = Figures != nullptr ? new CreatorTaskClass(*Figures) : new CreatorTaskClass;
    KernelClass* kernel = PelloranApplication::Instance().Get_Kernel();
    kernel->Add_Task(Task);
    if (kernel->Get_Focus_Task() != Task) kernel->Set_Focus_Task(Task);
    kernel->Add_Task(&Driver);
    kernel->Run();
    Final_State = Task->Get_State();
    return true;
  }

  // The whole program through its entry (window, start-up, the creator task, shut-down and what the
  // program does after it), with the driver added to its kernel once the creator task runs. The reports
  // keep going to the callback installed before the run (the program installs its own at start-up).
  // False when the entry ended in a fatal error.
  bool Run_Program(const char* command_line = "-W") {
    Running() = this;
    ReportsTo = Set_Debug_Report_Callback(nullptr);
    Set_Debug_Report_Callback(ReportsTo);
    const PelloranApplication::StartedHook previous =
        PelloranApplication::Set_Started_Hook([](KernelClass& kernel, CreatorTaskClass& task) {
          CreatorRun* run = Running();
          Set_Debug_Report_Callback(run->ReportsTo);
          run->Task = &task;
          if (run->Before_Task) run->Before_Task();
          auto every = run->Driver.Every_Frame;
          run->Driver.Every_Frame = [run, every] {
            if (every) every();
            if (run->Task != nullptr) run->Final_State = run->Task->Get_State();
          };
          kernel.Add_Task(&run->Driver);
        });
    ScopeStop restore([this, previous] {
      PelloranApplication::Set_Started_Hook(previous);
      Set_Debug_Report_Callback(ReportsTo);
      Task = nullptr;  // the kernel deleted it at shut-down
      Running() = nullptr;
    });
    // A failure thrown out of a step leaves the entry from inside its kernel's loop, past the program's
    // own shut-down: the run takes the program down as Stop_App does, and ends the entry's stage clock
    // and reports.
    AppUp = true;
    ScopeStop thrown_out([this] {
      Stop_App();
      PelloranApplication::Instance().Stop_Stage_Clock();
      Stop_Program_Reports();
    });
    Entry_Result = Pelloran_Entry(command_line);
    thrown_out.Dismiss();
    AppUp = false;  // the entry took it down
    Expect_Sound_Device_Threads_Done();
    return Entry_Result == 1;
  }
  static CreatorRun*& Running() {
    static CreatorRun* run = nullptr;
    return run;
  }

  // The program's own screen shot of the frame as it stands, read back (the file it wrote goes); kept
  // in TESS_PICTURES_DIR as <keep_as>.png when that is set and `keep_as` is not empty.
  png::Image Take_Screen_Shot(const std::string& name, const std::string& keep_as) {
    const std::string base = "shot_" + name + "_";
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path()))
      if (entry.path().filename().string().rfind(base, 0) == 0) std::filesystem::remove(entry.path());
    QF3D::Make_Screen_Shot(base.c_str(), 1.0f, 0);
    png::Image shot;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path())) {
      if (entry.path().filename().string().rfind(base, 0) != 0) continue;
      png::Read_Targa(entry.path().string(), shot);
      std::filesystem::remove(entry.path());
    }
    EXPECT_GT(shot.Width, 0) << name << ": no screen shot";
    if (const char* dir = std::getenv("TESS_PICTURES_DIR"); dir != nullptr && shot.Width > 0 && !keep_as.empty()) {
      std::filesystem::create_directories(dir);
      png::Write(std::string(dir) + "/" + keep_as + ".png", shot);
    }
    return shot;
  }

  // ---- probe ----
  AvatarViewClass* View() const { return Task != nullptr ? Task->Peek_Avatar_View() : nullptr; }
  template <class Screen>
  Screen* Screen_As() const {
    return View() != nullptr ? dynamic_cast<Screen*>(View()->Peek_Interface()) : nullptr;
  }
  // The state is S, the change is done and the view shows mode S.
  bool Settled(int state) const {
    return Task != nullptr && Task->Get_State() == state && !Task->Is_State_Changed() && View() != nullptr &&
           View()->Get_Mode() == state;
  }
  bool Box_Open() const {
    InterfaceClass* box = View() != nullptr ? View()->Get_Dialog_Box() : nullptr;
    return box != nullptr && box->Is_Active();
  }

  TempFolder Folder{"run"};
  DriverTask Driver;
  // Set before Start_App or Run_Creator: the run's window is shown, as the program's is (each present
  // then copies the frame into the window as well).
  bool Shown_Window = false;
  // Runs after start-up, before the creator task is made (extra assets, services).
  std::function<void()> Before_Task;
  // Set before Start_App or Run_Creator: given the program's reading file factory once it is installed
  // (before the device and its texture loader start), returns the factory the run reads through (one
  // of the test's, over the program's); the program's comes back after the shut-down.
  std::function<FileFactoryClass*(FileFactoryClass* program_files)> Wrap_Files;
  FileFactoryClass* ProgramFiles = nullptr;
  // The program is up (from Start_App, or inside Run_Program) until Stop_App takes it down.
  bool AppUp = false;
  // The figures of the creator's views in Run_Creator (the avatars when null).
  CharacterFigureServices* Figures = nullptr;
  CreatorTaskClass* Task = nullptr;
  int Final_State = -1;
  int Entry_Result = -1;
  DebugReportCallback ReportsTo = nullptr;
  runreports::Watch RunWatch;
  std::vector<runreports::Expected> ExpectedReports = runreports::Sound_Run_Reports();
  std::string PreviousDir;
  std::string PreviousStore;
};

}  // namespace creatortest
