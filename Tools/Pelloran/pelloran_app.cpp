#include "Tools/Pelloran/pelloran_app.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/exit_page.h"
#include "Tools/Pelloran/program_reports.h"
#include "Tools/Pelloran/stage_clock.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/client_hooks.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/text_device_draw.h"
#include "app/Client/interface/text_sound_player.h"
#include "app/Client/figures/tutorial_manager.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/kernel/kernel.h"
#include "app/kernel/options.h"
#include "app/shared/combo_ffactory.h"
#include "app/shared/personality.h"
#include "engine/core/qf3d.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "platform/audio/sound_system.h"
#include "platform/d3d8/d3d8.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr const char* SEARCH_PATH =
    ".\\;.\\Data\\Client\\;.\\Data\\Client\\Art\\;.\\Data\\Client\\Avatar\\;.\\Data\\Client\\Ini\\;"
    ".\\Data\\Client\\Sound\\;.\\Data\\Common\\;.\\Data\\Assets\\Pelloran\\Art\\;.\\Data\\Assets\\Pelloran\\Ini\\;"
    ".\\Data\\Assets\\Pelloran\\Sound\\;";
constexpr const char* ARCHIVE_FOLDER = ".\\Data\\Mixfiles\\";
constexpr int DISPLAY_WIDTH = 800;
constexpr int DISPLAY_HEIGHT = 600;

const char* const STRINGS[] = {
    nullptr,
    "Cannot initialize any 3D display device. Please ensure that a 3D video driver is installed and that the "
    "display can show 800 by 600 pixels. ",
    "Tessival",
    "Tessival",
    "Application Error",
};

bool Set_Mode(int adapter, int width, int height, int bits, bool windowed) {
  return QF3D::Set_Device_Resolution(adapter, width, height, bits, windowed ? 1 : 0) == QF3D::QF3D_ERROR_OK;
}

PelloranApplication::ModeSetter& Mode_Setter() {
  static PelloranApplication::ModeSetter setter = &Set_Mode;
  return setter;
}

PelloranApplication::StartedHook g_started_hook = nullptr;

void Display_Size(int& width, int& height) {
  int bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(width, height, bits, windowed);
  if (width <= 0 || height <= 0) {
    width = DISPLAY_WIDTH;
    height = DISPLAY_HEIGHT;
  }
}

TextureClass* Ini_Texture(const char* name, unsigned mip_count, TextureFormat format, bool allow_compression) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Get_Texture(name, mip_count, format, allow_compression) : nullptr;
}

// Takes a program-wide instance down: clears the global, then deletes the object.
template <class T>
void Drop_Instance(T*& object) {
  if (object == nullptr) return;
  T::Set_Instance(nullptr);
  delete object;
  object = nullptr;
}

bool g_windowed = false;

// The files without which the creator cannot show its first screens or take a key: the font set-up
// and the default texts, the question boxes, the front screen's model and texts, the backdrop and the
// environment maps of the character view. Another program's archive (the game session's) holds some of
// the shared ones but none of the creator's own.
constexpr const char* CREATOR_DATA_FILES[] = {"fontsys.ini",  "fc_default.ini", "dialogbox.ini", "FE_Front.q3d",
                                              "FE_Front.ini", "COMP00A.q3d",    "envmaps.ini"};

// The creator's files that neither an archive of the archive folder nor a loose file holds.
std::vector<std::string> Missing_Creator_Data() {
  std::vector<std::string> missing;
  for (const char* name : CREATOR_DATA_FILES) {
    FileClass* file = TheFileFactory != nullptr ? TheFileFactory->Get_File(name) : nullptr;
    if (file == nullptr || !file->Is_Available()) missing.push_back(name);
    if (file != nullptr) TheFileFactory->Return_File(file);
  }
  return missing;
}

int32_t Activation_Callback(UINT, WPARAM wParam, LPARAM) {
  KernelClass* kernel = KernelClass::Get_Instance();
  if (g_windowed || kernel == nullptr) return -1;
  const bool active = wParam != 0;
  if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) plat::d3d8::Notify_Focus(device, active);
  kernel->Set_Rendering_Enabled(active);
  if (!active) {
    TextureLoader::Flush();
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Invalidate_Textures();
    DX8MeshRenderer::Invalidate();
  }
  return -1;
}

}  // namespace

// ---- resources and fatal errors ----

StringClass Load_Resource_String(int id) {
  if (id >= 1 && id < int(sizeof(STRINGS) / sizeof(STRINGS[0]))) return StringClass(STRINGS[id]);
  char text[48];
  std::snprintf(text, sizeof(text), "[Resource %d not found]", id);
  return StringClass(text);
}

WideStringClass Load_Resource_Wide_String(int id) {
  return WideStringClass(Load_Resource_String(id).Peek_Buffer());
}

void Raise_Resource_Error(int id) { throw Load_Resource_Wide_String(id); }

void Raise_System_Error(int error) { throw WideStringClass(std::strerror(error)); }

void Show_Fatal_Error(const WideStringClass& caption, const WideStringClass& text) {
  StringClass caption8;
  StringClass text8;
  caption.Convert_To(caption8);
  text.Convert_To(text8);
  int shown = 0;
  while (ShowCursor(TRUE) < 0) ++shown;
  ++shown;
  MessageBoxA(nullptr, text8.Peek_Buffer(), caption8.Peek_Buffer(), MB_OK | MB_ICONERROR);
  while (shown-- > 0) ShowCursor(FALSE);
}

LRESULT Pelloran_Window_Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t result = Input_Call_Callbacks(message, wParam, lParam);
  if (result != -1) return result;
  constexpr UINT WM_SYSCOMMAND = 0x0112;
  constexpr WPARAM SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_SCREENSAVE = 0xF140;
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND: {
      const WPARAM command = wParam & 0xFFF0;
      if (command == SC_CLOSE || command == SC_KEYMENU || command == SC_SCREENSAVE) return 0;
      break;
    }
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- the application object ----

PelloranApplication& PelloranApplication::Instance() {
  static PelloranApplication application;
  return application;
}

PelloranApplication::ModeSetter PelloranApplication::Set_Mode_Setter(ModeSetter setter) {
  ModeSetter previous = Mode_Setter();
  Mode_Setter() = setter != nullptr ? setter : &Set_Mode;
  return previous;
}

PelloranApplication::StartedHook PelloranApplication::Set_Started_Hook(StartedHook hook) {
  StartedHook previous = g_started_hook;
  g_started_hook = hook;
  return previous;
}

void PelloranApplication::Install_File_Factories() {
  Factory = std::make_unique<ComboFileFactoryClass>(ARCHIVE_FOLDER);
  if (TheDiskFileFactory != nullptr) TheDiskFileFactory->Set_Sub_Directory(SEARCH_PATH);
  TheFileFactory = Factory.get();
}

void PelloranApplication::Release_File_Factories() {
  if (TheFileFactory == Factory.get()) TheFileFactory = TheDiskFileFactory;
  Factory.reset();
}

void PelloranApplication::Run(HWND window) {
  Install_File_Factories();
  try {
    // Without its data the program would open a black window that takes no key.
    const std::vector<std::string> missing = Missing_Creator_Data();
    if (!missing.empty()) {
      char folder[1024] = ".";
      if (getcwd(folder, sizeof(folder)) == nullptr) std::strcpy(folder, ".");
      std::string names;
      for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
      const int archives = Factory != nullptr ? Factory->Archive_Count() : 0;
      const std::string where = archives == 0 ? "Data/Mixfiles holds no archive"
                                              : "the archives in Data/Mixfiles are not the creator's: they lack " + names;
      const std::string text = std::string("The program's data was not found in ") + folder + ": " + where +
                               ". Start Pelloran in the folder that holds its Data folder (scripts/run.sh does "
                               "this for the sample data).";
      throw WideStringClass(text.c_str());
    }
    Init(window);
    auto* task = new CreatorTaskClass;
    Kernel->Add_Task(task);
    if (Kernel->Get_Focus_Task() != task) Kernel->Set_Focus_Task(task);
    Note_Stage("the front screen's data");
    if (g_started_hook != nullptr) g_started_hook(*Kernel, *task);
    Run_Kernel();
    if (Clock != nullptr) Start_Stage_Clock("exit");
    Shutdown();
  } catch (const WideStringClass& text) {
    // The box may be gone unread (or never shown on a desktop without one): the text is also said
    // where the reports go, standard error and the log.
    StringClass text8;
    text.Convert_To(text8);
    Debug_Error("Creator", "error", TESS_SOURCE_NAME, __LINE__, "%s: %s", Load_Resource_String(4).Peek_Buffer(),
                text8.Peek_Buffer());
    Shutdown();
    Release_File_Factories();
    throw;
  }
  Release_File_Factories();
}

void PelloranApplication::Run_Kernel() {
  // The kernel's loop, with the first frame's time noted for the start's timing.
  const uint32_t frames_before = QF3D::Get_Frame_Count();
  bool first_frame = Clock == nullptr;
  Kernel->Run([&] {
    if (!first_frame && QF3D::Get_Frame_Count() != frames_before) {
      first_frame = true;
      Note_Stage("the first frame");
    }
  });
}

void PelloranApplication::Start_Stage_Clock(const char* phase) { Clock = std::make_unique<StageClockClass>(phase); }

void PelloranApplication::Stop_Stage_Clock() { Clock.reset(); }

void PelloranApplication::Note_Stage(const char* stage) {
  if (Clock != nullptr) Clock->Stage_Done(stage);
}

void PelloranApplication::Render_Empty_Frames() {
  for (int n = 0; n < 3; ++n) {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
    QF3D::End_Render(true);
  }
}

bool PelloranApplication::Init_Display(int adapter) {
  // The engine's libraries are plugged together before the asset manager and the device exist.
  Install_Client_Engine_Hooks();
  HooksUp = true;
  Assets = new ZLTAssetManager;
  // Models are made on demand, and the meshes they load take part in the fog of the scenes that fog.
  Assets->Set_Load_On_Demand(true);
  Assets->Set_Mesh_Load_Option(true);
  Assets->Register_Prototype_Loader(&TheSphereLoader);
  Assets->Register_Prototype_Loader(&TheRingLoader);
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  if (QF3D::Init(Window) != QF3D::QF3D_ERROR_OK) return false;
  EngineUp = true;
  QF3D::Enable_Static_Sort_Lists(true);
  QF3D::Enable_Sort_Levels_From_Blend_Modes_On_Load(true);
  QF3D::Enable_Overbright_Modify_On_Load(false);
  QF3D::Enable_Background_Texture_Loading(false);
  QF3D::Enable_Sorting(false);
  QF3D::Set_NPatch_Level(4);

  CommandLineClass command_line;
  g_windowed = command_line.Find("-W") != nullptr;
  const int first = adapter < 0 ? 0 : adapter;
  const int last = adapter < 0 ? 0 : adapter;
  for (int n = first; n <= last; ++n)
    for (int bits : {32, 16})
      if (Mode_Setter()(n, DISPLAY_WIDTH, DISPLAY_HEIGHT, bits, g_windowed)) {
        // The device is set up: from here the 2D renderers put texel centres on pixel centres.
        QF3D::Set_Screen_Bias(true);
        Render_Empty_Frames();
        DisplayUp = true;
        return true;
      }
  return false;
}

void PelloranApplication::Init(HWND window) {
  Window = window;
  // Frames would otherwise give the GL driver's working memory back and fault it in again each time.
  plat::Keep_Freed_Heap();
  Input_Init(window);
  InputUp = true;
  Input_Set_Key_Repeat(false);
  Input_Register_Callback(WM_ACTIVATEAPP, &Activation_Callback);
  if (!QFMath::Is_Initialized()) QFMath::Init();
  MathUp = true;
  if (!Init_Display(-1)) Raise_Resource_Error(1);
  Note_Stage("the 3D device");
  SoundLibraryClass::Init();
  SoundUp = true;
  Note_Stage("the sound");

  Set_Font_Display_Size_Hook(&Display_Size);
  Set_Ini_Texture_Getter(&Ini_Texture);
  // Texts draw through the device unless the engine hooks installed a draw of their own.
  if (FontSys::DrawHookType installed = FontSys::Set_Draw_Hook(&Draw_Text_With_Device)) FontSys::Set_Draw_Hook(installed);
  FontDatabase = new FontDatabaseClass;
  FontDatabaseClass::Set_Instance(FontDatabase);
  FontManager = new FontManagerClass;
  FontManagerClass::Set_Instance(FontManager);
  SoundPlayer = new TextSoundPlayer;
  TextSoundPlayer::Set_Instance(SoundPlayer);
  FontLoader = new FontIniLoaderClass(*FontDatabase);
  FontIniLoaderClass::Set_Instance(FontLoader);
  Personalities = new PersonalityManagerClass;
  Tutorials = new TutorialManagerClass;
  TutorialManagerClass::Set_Instance(Tutorials);
  // The options the interface reads (tooltips among them); nothing else makes them in this program.
  if (OptionsClass::Get_Instance() == nullptr) {
    OptionsClass::Create_Instance();
    OwnOptions = true;
  }

  Install_Local_Character_File_Hooks();
  Kernel = new KernelClass;
  Kernel->Start();
  Kernel->Set_Rendering_Enabled(true);
  // Every slot the program needs is filled by now; one left empty is reported by name.
  Check_Client_Hook_Slots(true);
}

void PelloranApplication::Shutdown() {
  if (Kernel != nullptr) {
    // The program ends: the kernel stops, so that a task holding the focus until then (the login task
    // outside its hand-overs) yields it and every task is shut down and deleted. A refused shut-down
    // would leave them all, with their connections and views, to the destroyed kernel.
    Kernel->Set_Quit();
    Kernel->Shutdown_All_Tasks();
    delete Kernel;
    Kernel = nullptr;
    Note_Stage("the tasks");
  }
  if (OwnOptions) {
    OptionsClass::Destroy_Instance();
    OwnOptions = false;
  }
  Drop_Instance<TutorialManagerClass>(Tutorials);
  delete Personalities;
  Personalities = nullptr;
  Drop_Instance<FontIniLoaderClass>(FontLoader);
  Drop_Instance<TextSoundPlayer>(SoundPlayer);
  Drop_Instance<FontManagerClass>(FontManager);
  Drop_Instance<FontDatabaseClass>(FontDatabase);
  if (SoundUp) {
    SoundLibraryClass::Shutdown();
    SoundUp = false;
    Note_Stage("the sound");
  }
  if (DisplayUp) {
    Render_Empty_Frames();
    // The device goes down with the engine: a program started again in this process sets it up anew.
    QF3D::Set_Screen_Bias(false);
    DisplayUp = false;
  }
  if (EngineUp) {
    QF3D::Shutdown();
    EngineUp = false;
    Note_Stage("the 3D device");
  }
  if (Assets != nullptr) {
    Assets->Free_Assets();
    delete Assets;
    Assets = nullptr;
  }
  if (HooksUp) {
    Remove_Client_Engine_Hooks();
    HooksUp = false;
  }
  MathUp = false;
  if (InputUp) {
    Input_Unregister_Callback(WM_ACTIVATEAPP, &Activation_Callback);
    Input_Shutdown();
    InputUp = false;
  }
}

// ---- the entry ----

int Exit_Status_Of_Entry(int entry_result) { return entry_result == 1 ? 0 : 1; }

bool Sound_Device_Left_Waiting() { return plat::audio::Device_Threads_Waiting() > 0; }

void Hide_Password_Argument(int argc, char** argv) {
  for (int n = 1; n < argc; ++n) {
    char* argument = argv[n];
    if (argument == nullptr || strncasecmp(argument, "-PASSWORD", 9) != 0) continue;
    if (argument[9] != '\0') {
      for (char* c = argument + 9; *c != '\0'; ++c) *c = '*';
    } else if (n + 1 < argc && argv[n + 1] != nullptr) {
      for (char* c = argv[n + 1]; *c != '\0'; ++c) *c = '*';
    }
  }
}

int Pelloran_Entry(const char* command_line) {
  Parse_Command_Line(command_line, "@");
  // Reports go where the user looks: standard error and the log (debug output only when asked for).
  Start_Program_Reports(Debug_Output_Wanted(), Default_Report_Log_Path());
  PelloranApplication& application = PelloranApplication::Instance();
  application.Start_Stage_Clock("start");
  int result = 1;
  HWND window = nullptr;
  try {
    plat::window::WindowConfig config;
    config.Windowed = CommandLineClass().Find("-W") != nullptr;
    StringClass title = Load_Resource_String(3);
    config.Title = title.Peek_Buffer();
    window = plat::window::Create_Main_Window(config, &Pelloran_Window_Procedure);
    if (window == nullptr) Raise_System_Error(ENODEV);
    application.Note_Stage("the window");
    application.Run(window);
  } catch (const WideStringClass& text) {
    if (window != nullptr) DestroyWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    Show_Fatal_Error(Load_Resource_Wide_String(4), text);
    result = 0;
  }
  Free_Command_Line();
  if (result == 1 && Launch_Exit_Page(Get_Exit_Page())) application.Note_Stage("the web page");
  plat::window::Close_Main_Window();
  application.Note_Stage("the window");
  application.Stop_Stage_Clock();
  Stop_Program_Reports();
  return result;
}
