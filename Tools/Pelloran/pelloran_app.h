#pragma once
// The creator program's outer layer: the window procedure, the application object that brings every
// manager up in a fixed order, runs the kernel with the creator task and takes everything down again, the
// program's string table, and the fatal-error path (a thrown WideStringClass, shown in a message box
// captioned "Application Error").
//
// Start-up: the input layer on the main window (key repeat off) and the activation callback, the math
// tables, the display (the asset manager, the engine, 800 by 600 at 32 and then 16 bits, windowed with
// "-W"), the sound library, the font database, font manager, text sound player and screen-text loader,
// the personality and tutorial managers, the options, then the kernel with rendering on. Shut-down goes
// back in the reverse order; the web page chosen on the end screen is opened after everything is down.
// The entry starts the reports (standard error and the log) before the window and times each stage of the
// start and the end in the debug output.

#include <cstdint>
#include <memory>

#include "Qflib/widestring.h"
#include "Qflib/wwstring.h"
#include "platform/window/window.h"

class ComboFileFactoryClass;
class StageClockClass;
class CreatorTaskClass;
class FontDatabaseClass;
class FontIniLoaderClass;
class FontManagerClass;
class KernelClass;
class PersonalityManagerClass;
class TextSoundPlayer;
class TutorialManagerClass;
class ZLTAssetManager;

// The string table: 1 the no-display text, 2 the window class name, 3 the window title, 4 the fatal
// error caption. Any other id gives "[Resource <id> not found]".
StringClass Load_Resource_String(int id);
WideStringClass Load_Resource_Wide_String(int id);
// Throws the text of a string resource.
[[noreturn]] void Raise_Resource_Error(int id);
// Throws the system's text of an error number.
[[noreturn]] void Raise_System_Error(int error);
// Shows the text in a box with the caption (standard error without a display).
void Show_Fatal_Error(const WideStringClass& caption, const WideStringClass& text);

// The window procedure: the input layer's callbacks first; closing from the system menu, the menu key
// and the screen saver are ignored; destroying the window posts the quit message.
LRESULT Pelloran_Window_Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class PelloranApplication {
 public:
  static PelloranApplication& Instance();

  // The whole run on an existing main window: factories, Init, the creator task in the kernel until it
  // stops, Shutdown. A thrown WideStringClass is passed on after Shutdown.
  void Run(HWND window);

  // The parts of Run, for a caller that drives the kernel itself (tests).
  void Install_File_Factories();
  void Release_File_Factories();
  void Init(HWND window);
  bool Init_Display(int adapter);
  // Stops the kernel, shuts every task down (a task holding the focus yields to a stopping kernel) and
  // takes the managers down in the reverse order of Init.
  void Shutdown();

  // The timing of the start's and the exit's stages (stage_clock.h), kept by the entry: started with the
  // phase's name, each stage noted as it ends (nothing without a clock), stopped at the end.
  void Start_Stage_Clock(const char* phase);
  void Stop_Stage_Clock();
  void Note_Stage(const char* stage);

  KernelClass* Get_Kernel() const { return Kernel; }
  bool Is_Display_Up() const { return DisplayUp; }
  bool Is_Sound_Up() const { return SoundUp; }

  // The display-mode attempt (tests replace it to refuse every mode); answers true when the mode is set.
  using ModeSetter = bool (*)(int adapter, int width, int height, int bits, bool windowed);
  static ModeSetter Set_Mode_Setter(ModeSetter setter);
  // Optional, none by default: called by Run once the creator task has the focus, before the kernel
  // runs (tests add the task that drives the program there). Returns the hook before.
  using StartedHook = void (*)(KernelClass& kernel, CreatorTaskClass& task);
  static StartedHook Set_Started_Hook(StartedHook hook);

 private:
  PelloranApplication() = default;
  void Render_Empty_Frames();
  // The kernel's loop until it stops, noting the first frame drawn.
  void Run_Kernel();

  HWND Window = nullptr;
  bool SoundUp = false;
  bool MathUp = false;
  bool DisplayUp = false;
  bool EngineUp = false;
  bool HooksUp = false;
  bool InputUp = false;
  KernelClass* Kernel = nullptr;
  ZLTAssetManager* Assets = nullptr;
  std::unique_ptr<ComboFileFactoryClass> Factory;
  FontDatabaseClass* FontDatabase = nullptr;
  FontManagerClass* FontManager = nullptr;
  TextSoundPlayer* SoundPlayer = nullptr;
  FontIniLoaderClass* FontLoader = nullptr;
  PersonalityManagerClass* Personalities = nullptr;
  TutorialManagerClass* Tutorials = nullptr;
  bool OwnOptions = false;
  std::unique_ptr<StageClockClass> Clock;
};

// The entry point's work: parses the command line ("@" names a response file), makes the window, runs the
// application and, on a thrown text, shuts the window and shows the text. 1 after a normal run, 0 after a
// fatal error. The chosen web page is opened afterwards.
int Pelloran_Entry(const char* command_line);
// The process exit status of an entry result: 0 for a normal run, 1 for a fatal error.
int Exit_Status_Of_Entry(int entry_result);
// Whether the sound device's opening or closing was given up on and its thread still waits for the sound
// server: the process then ends without the libraries' exit handlers, which would wait for it again.
bool Sound_Device_Left_Waiting();
// Blanks the value of "-PASSWORD" in the process's argument vector, so other users listing processes do
// not see it; the parsed copy stays for the program.
void Hide_Password_Argument(int argc, char** argv);
