// The space client's construction, initialisation and shutdown, its shared tables and the INI files it
// reads at start ("colors.ini", the camera modes, "testeffects.ini").

#include "app/Client/session/sclient.h"
#include "app/Client/world/nebula_influence.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Audio/footsteps.h"
#include "app/Audio/music_manager.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/decal.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/proj_decal_manager.h"
#include "app/Client/world/rs.h"
#include "app/input/input_dispatcher.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/physics/px.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/draw2d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/font3d.h"

namespace {

// Save_Camera_Mode multiplies the angles, held in radians, by this before writing them: 0.5 is
// stored as about 28.65.
constexpr float RADIANS_TO_DEGREES = 180.0f / 3.14159265358979f;

// Without an audio object this does nothing, so a session can be built with no sound.
void Hold_New_Sounds(bool hold) {
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Set_New_Sounds_Paused(hold);
}

}  // namespace

// ---- test effects and text helpers ----

std::vector<TestEffectRecord>& Get_Test_Effects() {
  // Built on the first call. The reference stays good, but a pointer to one record does not
  // survive a later load, since push_back may move the records.
  static std::vector<TestEffectRecord> effects;
  return effects;
}

bool Load_Test_Effects(const char* file_name) {
  INIClass ini;
  if (file_name == nullptr || !ini.Load_File(file_name)) return false;
  // The cast drops the fraction of a millisecond: 1.5 becomes 1500 and 0.0004 becomes 0.
  auto seconds_to_ms = [](float seconds) { return static_cast<int32_t>(seconds * 1000.0f); };
  for (INISectionClass* entry = ini.First_Section(); entry != nullptr; entry = entry->Next_Section()) {
    const char* section = entry->Get_Name();
    TestEffectRecord record;
    record.Name = section;
    float f_duration = ini.Get_Float(section, "duration", 0.0f);
    if (f_duration < 0.0f) {
      FAIL_IF(f_duration < 0.0f);
      f_duration = 0.0f;
    }
    record.Duration = seconds_to_ms(f_duration);
    record.DescriptorID = ini.Get_Int(section, "descid", 0);
    record.Distance = ini.Get_Float(section, "distance", 1000.0f);
    char knob[256] = {};
    ini.Get_String(section, "knob", "", knob, sizeof knob);
    record.Knob = knob;
    record.Cluster = ini.Get_Int(section, "cluster", 1);
    float f_cluster_delay = ini.Get_Float(section, "cluster_delay", 0.0f);
    if (f_cluster_delay < 0.0f) {
      FAIL_IF(f_cluster_delay < 0.0f);
      f_cluster_delay = 0.0f;
    }
    record.ClusterDelay = seconds_to_ms(f_cluster_delay);
    record.PlayerTarget = ini.Get_Bool(section, "playertarget", false);
    record.Scale = ini.Get_Float(section, "scale", 1.0f);
    record.HSVShift = ini.Get_Vector3(section, "hsv_shift", Vector3(0.0f, 0.0f, 0.0f));
    record.Speedup = ini.Get_Float(section, "speedup", 1.0f);
    float f_advance = ini.Get_Float(section, "advance", 0.0f);
    if (f_advance < 0.0f) {
      FAIL_IF(f_advance < 0.0f);
      f_advance = 0.0f;
    }
    record.Advance = seconds_to_ms(f_advance);
    // Nothing clears the list first, so loading the same file twice lists its effects twice.
    Get_Test_Effects().push_back(std::move(record));
  }
  return true;
}

// The output is cleared before the text is read, so the text must not point into that same string.
// A null text leaves the output empty.
void Trim_Copy(const char* text, std::string* out) {
  if (out == nullptr) return;
  out->clear();
  if (text == nullptr) return;
  // The casts to unsigned char in both loops are needed because std::isspace is undefined for
  // negative char values, such as accented letters where char is signed.
  const char* start = text;
  while (*start != '\0' && std::isspace(static_cast<unsigned char>(*start))) ++start;
  // For text that is all white space, start already stands on the terminator. The end then equals
  // start, the backward walk stops at once and the result is empty.
  const char* end = start + std::strlen(start);
  while (end > start && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  out->assign(start, end);
}

// Takes words off the front and leaves the remainder uncut: "a b c d" with a blank as delimiter
// and n = 3 gives "a", "b" and "c d". Delimiters inside or after the last piece stay in it. A null
// delimiter string means a blank.
void Split_Words(const char* text, const char* delimiters, int n, std::vector<std::string>* out) {
  if (out == nullptr) return;
  out->clear();
  if (text == nullptr || n <= 0) return;
  if (delimiters == nullptr) delimiters = " ";
  const char* at = text;
  for (int piece = 0; piece < n - 1; ++piece) {
    // A run of delimiters is skipped as one, so no empty word comes out. Text that ends early
    // gives fewer than n pieces.
    at += std::strspn(at, delimiters);
    if (*at == '\0') return;
    const size_t length = std::strcspn(at, delimiters);
    out->emplace_back(at, length);
    at += length;
  }
  // The loop above does not run for n = 1. Returning here keeps leading delimiters, which the
  // general path below would strip, and gives one empty piece for an empty text.
  if (n == 1) {
    out->emplace_back(text);
    return;
  }
  // The rest of the text after the last word taken.
  at += std::strspn(at, delimiters);
  if (*at != '\0') out->emplace_back(at);
}

// ---- construction ----

SpaceClientClass::SpaceClientClass(ClientTask* owner, const SessionAreas& areas) : Areas(areas), Owner(owner) {
  // These managers are owned through raw pointers. They exist from construction on, while Init
  // only fills them from their files. Both Shutdown and the destructor delete them.
  EnvMapManager = new EnvironmentMapManagerClass;
  DecalManager = new DecalMaterialManagerClass;
  ProjectedDecalManager = new ProjectedDecalManagerClass;
  ChannelSounds = std::make_unique<SoundManagerClass>();
  // Sounds started before the session has settled wait (Render lets them go).
  Hold_New_Sounds(true);
}

// Runs safely after Shutdown, which sets each pointer it has freed to null, so the deletes here
// find nothing left to do. The character models and the listener camera are given up here and not
// in the body of Shutdown.
SpaceClientClass::~SpaceClientClass() {
  // A session destroyed without Shutdown still gives back the sound set of its sector or starbase.
  delete SectorSound;
  SectorSound = nullptr;
  delete DecalManager;
  DecalManager = nullptr;
  delete EnvMapManager;
  EnvMapManager = nullptr;
  delete ProjectedDecalManager;
  ProjectedDecalManager = nullptr;
  for (auto& entry : Avatars) {
    if (entry.second == nullptr) continue;
    // The model is taken out while this reference still keeps it alive; the reference is dropped
    // only afterwards.
    entry.second->Remove();
    entry.second->Release_Ref();
  }
  Avatars.clear();
  if (DebugFont != nullptr) {
    DebugFont->Release_Ref();
    DebugFont = nullptr;
  }
  if (ListenerCamera != nullptr) {
    ListenerCamera->Release_Ref();
    ListenerCamera = nullptr;
  }
}

// ---- INI files of the session ----

void SpaceClientClass::Load_Colors() {
  INIClass ini;
  // Cleared before the file is tried, so an unreadable file leaves no colours and not the old
  // ones.
  Colors.clear();
  if (!ini.Load_File("colors.ini")) return;
  for (int i = 0;; ++i) {
    char section[16];
    std::snprintf(section, sizeof section, "Color%02d", i);
    // The first gap ends the table: with Color00, Color01 and Color03 only two colours are loaded.
    // The index of a colour is therefore its section number.
    if (ini.Find_Section(section) == nullptr) break;
    // Makes room in growing steps. Starting from no capacity, and if reserve grants just what is
    // asked, it holds 10 at i = 0, 30 at i = 10 and 70 at i = 30.
    if (static_cast<size_t>(i) >= Colors.capacity()) Colors.reserve(Colors.capacity() + static_cast<size_t>(i) + 10);
    Colors.push_back(ini.Get_Vector3(section, "RGB", Vector3(1.0f, 1.0f, 1.0f)));
  }
}

std::string SpaceClientClass::Get_Camera_File_Name() const {
  char name[32];
  // The number gives each player a separate file: 1234 yields "cam1234.ini".
  std::snprintf(name, sizeof name, "cam%d.ini", static_cast<int>(Ticket.FirstWord));
  return name;
}

void SpaceClientClass::Load_Camera_Modes() {
  const std::string file_name = Get_Camera_File_Name();
  INIClass ini;
  if (!ini.Load_File(file_name.c_str())) {
    // The player's own copy starts as the shared one.
    ini.Clear();
    // If the shared file cannot be read either, nothing is saved, and the loop below finds no
    // section and adds no mode.
    if (ini.Load_File("spacecam.ini")) ini.Save(file_name.c_str());
  }
  // Sections are taken in order without gaps because Save_Camera_Mode builds the section name from
  // the mode's index. Skipping a missing number here would make later modes save into the wrong
  // section.
  for (int i = 0;; ++i) {
    char section[16];
    std::snprintf(section, sizeof section, "Mode%02d", i);
    if (ini.Find_Section(section) == nullptr) break;
    Add_Camera_Mode(ini, section);
  }
}

bool SpaceClientClass::Save_Camera_Mode() {
  const std::string file_name = Get_Camera_File_Name();
  INIClass ini;
  // The file is read first so that its other sections and keys survive the rewrite. A failed load
  // needs no check of its own: the section is then not found and the method answers false without
  // writing.
  ini.Load_File(file_name.c_str());
  char section[16];
  std::snprintf(section, sizeof section, "Mode%02d", CameraMode);
  const CameraModeStruct* mode = Current_Camera_Mode();
  if (mode == nullptr || ini.Find_Section(section) == nullptr) return false;
  ini.Put_Float(section, "Heading", mode->Heading * RADIANS_TO_DEGREES);
  ini.Put_Float(section, "Tilt", mode->Tilt * RADIANS_TO_DEGREES);
  ini.Put_Float(section, "FOV", mode->FOV * RADIANS_TO_DEGREES);
  ini.Put_Float(section, "ElevationOffset", mode->ElevationOffset * RADIANS_TO_DEGREES);
  // A length and not an angle, so it is written without conversion.
  ini.Put_Float(section, "Distance", mode->Distance);
  return ini.Save(file_name.c_str()) > 0;
}

// The change time is stamped and the bridge updated even when there is no current mode or no
// camera manager; only the chase settings need both. The last argument of Set_Chase is true for
// mode 0 alone.
void SpaceClientClass::Apply_Camera_Mode() {
  CameraModeChangeTime = CurrentTime;
  if (const CameraModeStruct* mode = Current_Camera_Mode()) {
    if (CameraManager != nullptr)
      CameraManager->Set_Chase(mode->Heading, mode->Distance, mode->Tilt, mode->ElevationOffset, mode->FOV,
                               CameraMode == 0);
  }
  Update_Bridge();
}

// ---- Init ----

int SpaceClientClass::Init() {
  VerbManager = Areas.Hud->Create_Verb_Manager(this);
  // Puts the session's process list on top of the stack for the set-up that follows. The Pop near
  // the end of Init pairs with it, so a return added in between must pop first.
  PxProcessStack::Push(ProcessList.get());

  Load_Camera_Modes();
  Load_Chat_Colors();

  RenderStateTable->Load("rs.ini");
  DecalManager->Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  ProjectedDecalManager->Load("proj_dec.ini");

  Dispatcher = new InputDispatcherClass;
  Load_Colors();
  Load_Ini_Tables();
  ControlKeysManager::Add_Instance(this);

  SoftwareMouse = new SoftwareMouseClass;
  SoftwareMouse->Set_Cursor(2);

  // The areas may answer null for a window or view, so each result is checked before it is used.
  ChatPanel = Areas.Social->Create_Chat_Panel(this);
  if (ChatPanel != nullptr) ChatPanel->Open_For_Session();
  ChatWindow = ChatPanel;

  LineDisplay = Areas.Hud->Create_Line_Display(this);
  if (LineDisplay != nullptr) LineDisplay->Open_For_Session();
  GalaxyMap = Areas.Hud->Create_Galaxy_Map(this);
  CockpitObject = Areas.Hud->Create_Cockpit_Object(this);
  CockpitWindow = Areas.Hud->Create_Cockpit_Window(this);
  if (CockpitWindow != nullptr) CockpitWindow->Open_For_Session();
  Bridge = Areas.Hud->Create_Bridge(this);
  HotKeysWindow = Areas.Hud->Create_Hot_Keys(this);
  MenuView = Areas.Hud->Create_Menu_View(this);

  MainView = Areas.Views->Create_Main_View(Owner);
  if (MainView != nullptr) MainView->Init();
  LoadingView = Areas.Views->Create_Loading_View(Owner);
  if (LoadingView != nullptr) LoadingView->Init();

  EnvMapManager->Init("envmaps.ini");

  // The secondary space view is a plain game view.
  // A game view's owner is the game task (ClientViewHooks::Get_Client asks it for its client).
  SecondaryView = new ClientViewClass(Owner);
  SecondaryView->Init();
  // Agrees with ClientType, which starts as CLIENT_TYPE_SECONDARY.
  Set_Current_View(SecondaryView);

  TalkWindow = Areas.Hud->Create_Talk_Window(this);
  if (TalkWindow != nullptr) {
    TalkWindow->Open_For_Session();
    TalkWindow->Attach_To_View(MainView);
  }
  ChatWindow = ChatPanel;

  auto* camera = new CameraClass;
  camera->Set_Clip_Planes(6.0f, 600000.0f);
  if (MainView != nullptr) MainView->Set_Camera(camera);
  // Gives up the reference from creation; from here on the camera lives only as long as the main
  // view holds it.
  camera->Release_Ref();

  CameraManager = Areas.Views->Create_Camera_Manager(this);
  if (CameraManager != nullptr) CameraManager->Connect_Module_Signal(this, true);
  // Has to follow both Load_Camera_Modes and the creation of the camera manager. Any earlier, the
  // settings would have no manager to go to.
  Apply_Camera_Mode();

  MusicManager = new MusicManagerClass;

  PlayerData = std::make_unique<PlayerRecordClass>();
  PlayerData->Attach_As_Root();
  ShipData = std::make_unique<ShipRecordClass>(static_cast<uint32_t>(PlayerID));
  ShipData->Attach_As_Root();

  CockpitMode = 0;
  if (MainView != nullptr) {
    if (BridgeMode)
      MainView->Bridge_Layout();
    else
      MainView->Show_Cockpit_Windows(true);
  }

  PxProcessStack::Pop();
  // Restarts the count at the end of the set-up, so the settle frames are counted from here.
  SettleCount = SETTLE_FRAMES;

  DebugFont = new Font3DInstanceClass("font_med10.tga");
  TextRenderer = std::make_unique<Draw2DTextClass>(DebugFont);
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
  // The range equals the device resolution, so one text unit is one pixel: at 1024 by 768 it runs
  // from 0, 0 to 1024, 768.
  TextRenderer->Set_Coordinate_Range(Rect2D{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
  TextRenderer->Enable_Alpha(true);
  return 1;
}

// ---- Shutdown ----

int SpaceClientClass::Shutdown() {
  // Released on its own and first, while the main view that Init attached it to still exists.
  if (TalkWindow != nullptr) {
    TalkWindow->Release_From_Session();
    TalkWindow = nullptr;
  }
  ChatWindow = ChatPanel;
  PxProcessStack::Push(ProcessList.get());
  // No view may be current once the views are deleted below. The change runs under the session's
  // own process list, as in Init.
  Set_Current_View(nullptr);
  PxProcessStack::Pop();

  // Two black frames.
  {
    auto* scene = new SceneClass;
    auto* camera = new CameraClass;
    for (int i = 0; i < 2; ++i) {
      QF3D::Begin_Render(true, true, Vector3(0.0f, 0.0f, 0.0f));
      QF3D::Render(scene, camera);
      QF3D::End_Render(true);
    }
    camera->Release_Ref();
    scene->Release_Ref();
  }

  if (MusicManager != nullptr) {
    MusicManager->Stop_All();
    delete MusicManager;
    MusicManager = nullptr;
  }
  if (SectorSound != nullptr) {
    delete SectorSound;
    SectorSound = nullptr;
  }

  if (CameraManager != nullptr) {
    // Undoes the connection made in Init before the manager is deleted.
    CameraManager->Connect_Module_Signal(this, false);
    delete CameraManager;
    CameraManager = nullptr;
  }

  // Goes in three passes: every view is shut down, then the windows are released, then the views
  // are deleted. The view objects thus still exist while the windows let go of the session.
  ClientViewClass* views[] = {MainView, SecondaryView, StarbaseView, MovieView, ScriptedMovieView, LoadingView};
  for (ClientViewClass* view : views)
    if (view != nullptr) view->Shutdown();
  SessionWindow* windows[] = {LineDisplay, CockpitWindow, GalaxyMap, CockpitObject,
                               Bridge,      HotKeysWindow, ChatPanel, MenuView};
  for (SessionWindow* window : windows)
    if (window != nullptr) window->Release_From_Session();
  // The windows are released above and not deleted here, so only the pointers are cleared.
  // ChatWindow is cleared without a release of its own.
  LineDisplay = nullptr;
  CockpitWindow = CockpitObject = HotKeysWindow = MenuView = nullptr;
  GalaxyMap = nullptr;
  Bridge = nullptr;
  ChatPanel = nullptr;
  ChatWindow = nullptr;
  delete MainView;
  delete SecondaryView;
  delete StarbaseView;
  delete MovieView;
  delete ScriptedMovieView;
  delete LoadingView;
  MainView = nullptr;
  SecondaryView = nullptr;
  StarbaseView = nullptr;
  MovieView = ScriptedMovieView = nullptr;
  LoadingView = nullptr;
  delete SoftwareMouse;
  SoftwareMouse = nullptr;

  // The table's contents are released before the table itself is deleted.
  if (RenderStateTable != nullptr) RenderStateTable->Release_All();
  Delete_Render_State_Table();
  delete DecalManager;
  DecalManager = nullptr;
  delete EnvMapManager;
  EnvMapManager = nullptr;
  delete ProjectedDecalManager;
  ProjectedDecalManager = nullptr;

  // Pairs with Load_Ini_Tables in Init; the tables are counted per session, so each Init needs
  // exactly one release.
  Release_Shared_Managers();

  delete Dispatcher;
  Dispatcher = nullptr;
  // A later session made at the same address registers afresh, with its own player's keys.
  ControlKeysManager::Remove_Instance(this);
  SecondaryConnection.reset();
  PlayerData.reset();
  for (EffectObjectClass* effect : EffectTable.Values()) {
    // The entry leaves the table before its effect is destroyed, so the table never holds a
    // pointer to a destroyed effect.
    EffectTable.Remove_Value(effect->Get_Instance_ID(), effect);
    effect->Destroy();
  }
  EffectTable.Remove_All();
  delete VerbManager;
  VerbManager = nullptr;
  ShipData.reset();

  QF3D::End_Movie_Capture();
  // The text renderer was built on the debug font, so it goes before the font's reference is
  // released.
  TextRenderer.reset();
  if (DebugFont != nullptr) {
    DebugFont->Release_Ref();
    DebugFont = nullptr;
  }
  return 1;
}

// Takes ownership. A connection held before is destroyed by the assignment, and passing null just
// drops it.
void SpaceClientClass::Set_Secondary_Connection(std::unique_ptr<ConnectionClass> connection) {
  SecondaryConnection = std::move(connection);
}
