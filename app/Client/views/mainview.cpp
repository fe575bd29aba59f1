// The main view: what it builds and releases, the sector and mode changes, the objects of the world
// scene, the backdrop and the in-flight windows. Rendering is mainview_render.cpp, the frame update
// mainview_update.cpp, the graphics options mainview_options.cpp.

#include "app/Client/views/mainview.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "Qflib/profile.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/main_view_pick.h"
#include "app/Client/views/main_view_target.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/land_decoration.h"
#include "app/Client/world/stars.h"
#include "app/Client/world/zltdazzle.h"
#include "app/Client/world/zltscene.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/dx8renderer.h"

// What the orbital manager asks of its view: the orbital scene and the sector.
class MainView::OrbitalView : public ViewInterface {
 public:
  explicit OrbitalView(MainView& view) : View(view) {}
  SceneClass* Get_Orbital_Scene() override { return View.OrbitalScene; }
  int Get_Sector() override { return View.Sector; }

 private:
  MainView& View;
};

namespace {

LightClass* New_Black_Directional_Light() {
  auto* light = new LightClass(LightClass::DIRECTIONAL);
  light->Set_Ambient(Vector3(0, 0, 0));
  light->Set_Diffuse(Vector3(0, 0, 0));
  light->Set_Specular(Vector3(0, 0, 0));
  return light;
}

template <class T>
void Release(T*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

void Activate(InterfaceClass* ui, bool on) {
  if (ui == nullptr) return;
  if (on && !ui->Is_Active()) ui->Activate();
  if (!on && ui->Is_Active()) ui->Deactivate();
}

}  // namespace

MainView::MainView(void* task) : SessionMainView(task), Windows(new MainViewWindows) {
  if (task == nullptr) G_Assert_Failed("ctask", TESS_SOURCE_NAME, __LINE__);
  Client = static_cast<SpaceClientClass*>(Get_Client());
  CameraEffects = new CameraEffectsClass(this, Client);
}

MainView::~MainView() {
  // A view deleted without its shut-down still lets go of what it holds.
  if (Initialised) Shutdown();
  delete CameraEffects;
  Release(BackdropLight);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    Release(BridgeLights[i]);
    Release(SectorLights[i]);
  }
  Release(StarField);
  delete Windows;
}

SceneClass* MainView::Get_World_Scene() { return WorldScene; }

const MainViewWindows& MainView::Peek_Windows() const { return *Windows; }

SplineDatabase* MainView::Get_Spline_Database() { return Client != nullptr ? Client->Peek_Spline_Database() : nullptr; }

BaseAssetClientInterface* MainView::Get_Base_Asset_Client() {
  return Client != nullptr ? Client->Get_Object_Session() : nullptr;
}

int32_t MainView::Mode() const { return Client != nullptr ? Client->Get_Client_Type() : MODE_SPACE; }

bool MainView::Init() {
  // 1. The view base; no fog in the interface scene.
  ClientViewClass::Init();
  if (Get_Interface_Scene() != nullptr) Get_Interface_Scene()->Set_Fog_Enable(false);
  // 2. The scenes.
  BackdropScene = new SceneClass;
  StarScene = new SceneClass;
  WorldScene = new ZLTSceneClass;
  ExtraScene = new SceneClass;
  OrbitalScene = new SceneClass;
  BridgeScene = new SceneClass;
  // 3. The dazzles and the sun glare.
  DazzleLayer = new DazzleLayerClass;
  SunDazzle = new ZLTDazzleClass(this);
  DazzleRenderObjClass::Install_Visibility_Handler(SunDazzle);
  // 4. The radar and the screen-edge radar.
  const MainViewWindowHooks& hooks = Get_Main_View_Window_Hooks();
  if (hooks.Create_Radar != nullptr) Windows->Radar = hooks.Create_Radar(Client);
  if (hooks.Create_Gutter_Radar != nullptr) Windows->GutterRadar = hooks.Create_Gutter_Radar(Get_Interface_Scene(), Client);
  // 5. No fog in the far scenes until the frame update turns it on.
  BackdropScene->Set_Fog_Enable(false);
  StarScene->Set_Fog_Enable(false);
  WorldScene->Set_Fog_Enable(false);
  ExtraScene->Set_Fog_Enable(false);
  // 6. The orbital bodies.
  Orbitals = new OrbitalManager(this, new OrbitalView(*this));
  // 7. The sector lights and their bridge copies.
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    SectorLights[i] = New_Black_Directional_Light();
    BridgeLights[i] = New_Black_Directional_Light();
    BridgeScene->Add_Render_Object(BridgeLights[i]);
  }
  // 8. The backdrop's light (in no scene yet).
  BackdropLight = New_Black_Directional_Light();
  // 9. The profiler.
  Profile_Reset();
  Profile.Init();
  // 10. The stars.
  StarField = new StarFieldClass(Client != nullptr ? uint32_t(Client->StarBudget) : 2000u);
  StarScene->Add_Render_Object(StarField);
  // 11. The graphics options, applied once whatever they say.
  Read_Graphics_Options();
  GraphicsChanged = DefaultChanged = true;
  Apply_Graphics_Options();
  Initialised = true;
  // The session makes the view and calls Init alone: the windows follow here.
  Create_Interface();
  return true;
}

void MainView::Create_Interface() {
  INIClass settings("settings.ini");
  if (!settings.Is_Loaded()) G_Assert_Failed("settings_ini.Is_Loaded()", TESS_SOURCE_NAME, __LINE__);
  const MainViewWindowHooks& hooks = Get_Main_View_Window_Hooks();
  const LayerClass layer(Get_Interface_Scene(), Get_Interface_Camera(), false, false);
  // 1. The frame statistics: the view's list keeps it.
  if (hooks.Create_Frame_Stats != nullptr) {
    if (InterfaceClass* stats = hooks.Create_Frame_Stats(this, Get_Top_Scene(), Get_Top_Camera())) {
      stats->Set_View(this, true);
      stats->Release_Ref();
    }
  }
  // 2-4. The interface test loader (not activated), the cockpit and the buff bar, in the view's list.
  if (hooks.Create_UI_Test != nullptr && (Windows->UITest = hooks.Create_UI_Test(this, layer)) != nullptr)
    Windows->UITest->Set_View(this, false);
  if (hooks.Create_Cockpit != nullptr && (Windows->Cockpit = hooks.Create_Cockpit(this, layer)) != nullptr)
    Windows->Cockpit->Set_View(this, false);
  if (hooks.Create_Buff_Display != nullptr && (Windows->BuffDisplay = hooks.Create_Buff_Display(this, layer)) != nullptr)
    Windows->BuffDisplay->Set_View(this, false);
  // 5-6. The group and trade windows belong to this view, shown when the HUD says so.
  if (hooks.Create_Group_Window != nullptr && (Windows->GroupWindow = hooks.Create_Group_Window(Client)) != nullptr)
    Windows->GroupWindow->Set_View(this, false);
  if (hooks.Create_Trade_Window != nullptr && (Windows->TradeWindow = hooks.Create_Trade_Window(Client)) != nullptr)
    Windows->TradeWindow->Set_View(this, false);
  // 7. The backdrop.
  Background = new BackgroundInterface(this, this, BackdropScene);
  Background->Init();
  Background->Set_View(this, true);
  // 8. The debris fields of "settings.ini".
  DebrisInterface = new DebrisFieldInterface(this, WorldScene, settings);
  DebrisInterface->Set_View(this, true);
}

void MainView::Release_Windows() {
  Release(Windows->UITest);
  Release(Windows->Cockpit);
  Release(Windows->BuffDisplay);
  Release(Windows->GroupWindow);
  Release(Windows->TradeWindow);
}

void MainView::Shutdown() {
  if (!Initialised) {
    ClientViewClass::Shutdown();
    return;
  }
  Initialised = false;
  // The view base first (its interfaces leave the view).
  ClientViewClass::Shutdown();
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    if (BridgeLights[i] != nullptr) {
      if (BridgeScene != nullptr) BridgeScene->Remove_Render_Object(BridgeLights[i]);
      Release(BridgeLights[i]);
    }
  }
  DazzleRenderObjClass::Install_Visibility_Handler(nullptr);
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(nullptr);
  Release_Windows();
  Activate(Background, false);
  Release(Background);
  Activate(DebrisInterface, false);
  Release(DebrisInterface);
  delete DazzleLayer;
  DazzleLayer = nullptr;
  const MainViewWindowHooks& hooks = Get_Main_View_Window_Hooks();
  if (Windows->Radar != nullptr && hooks.Delete_Radar != nullptr) hooks.Delete_Radar(Windows->Radar);
  if (Windows->GutterRadar != nullptr && hooks.Delete_Gutter_Radar != nullptr) hooks.Delete_Gutter_Radar(Windows->GutterRadar);
  Windows->Radar = Windows->GutterRadar = nullptr;
  Release(Camera);
  // The sector lights and the backdrop light leave their scenes before the scenes go.
  for (LightClass* light : SectorLights)
    if (light != nullptr && light->Peek_Scene() != nullptr) light->Remove();
  if (BackdropLight != nullptr && BackdropLight->Peek_Scene() != nullptr) BackdropLight->Remove();
  if (StarField != nullptr && StarField->Peek_Scene() != nullptr) StarField->Remove();
  if (Land != nullptr) Forget_Height_Map();
  if (Land != nullptr && Land->Peek_Scene() != nullptr) Land->Remove();
  // The orbital bodies leave the orbital scene with the manager.
  delete Orbitals;
  Orbitals = nullptr;
  Release(BackdropScene);
  Release(StarScene);
  Release(WorldScene);
  Release(ExtraScene);
  Release(OrbitalScene);
  Release(BridgeScene);
  Release(Land);
  delete SunDazzle;
  SunDazzle = nullptr;
  Profile.Shutdown();
}

void MainView::Think() {
  // The server's target reaches the cockpit, radar and speaker picture before the interfaces think.
  Sync_Target();
  Update_Radar();
  ClientViewClass::Think();
  // The camera effects move the main camera last.
  CameraEffects->Update();
  CameraShaken = Camera != nullptr && CameraEffects->Is_Applied();
  if (CameraShaken) {
    ShakenTransform = Camera->Get_Transform();
    UnshakenTransform = ShakenTransform;
    const Vector3& offset = CameraEffects->Get_Offset();
    Vector3 at = ShakenTransform.Get_Translation();
    at.x -= offset.x;
    at.y -= offset.y;
    UnshakenTransform.Set_Translation(at);
  }
}

void MainView::Place_Camera() {
  // The camera manager places the camera afresh each frame; when nothing moved it since the shake, the
  // shake's offset is taken back here so that offsets never add up.
  if (CameraShaken && Camera != nullptr && Camera->Get_Transform() == ShakenTransform)
    Camera->Set_Transform(UnshakenTransform);
  CameraShaken = false;
}

ClientObjectClass* MainView::Pick_Object(float x, float y, bool skip_exact) {
  return Main_View_Pick_Object(x, y, skip_exact, Camera, WorldScene, Client, &Picker);
}

CameraClass* MainView::Set_Camera(CameraClass* camera) {
  if (camera != nullptr) camera->Add_Ref();
  Release(Camera);
  Camera = camera;
  return Camera;
}

InterfaceClass* MainView::Get_Cockpit() const { return Windows->Cockpit; }

InterfaceClass* MainView::Get_Cockpit_Value() const {
  const MainViewWindowHooks& hooks = Get_Main_View_Window_Hooks();
  InterfaceClass* cockpit = Get_Cockpit();
  return cockpit != nullptr && hooks.Peek_Cockpit_Shortcut_Bar != nullptr ? hooks.Peek_Cockpit_Shortcut_Bar(cockpit)
                                                                          : nullptr;
}

void MainView::Sync_Target() { Main_View_Sync_Target(this, Client); }

ClientObjectClass* MainView::Get_Target() {
  const MainViewTargetHooks& hooks = Get_Main_View_Target_Hooks();
  ClientObjectClass* shown = nullptr;
  if (hooks.Get_Shown_Target == nullptr || !hooks.Get_Shown_Target(this, &shown)) return nullptr;
  return shown;
}

// ---- objects ----

void MainView::Add_Object(ClientObjectClass* object) {
  if (Report_If(object == nullptr, "object", TESS_SOURCE_NAME, __LINE__)) return;
  RenderObjClass* robj = object->Peek_Render_Obj();
  if (robj == nullptr) return;
  robj->Set_User_Data(object);
  const int kind = object->Get_Object_Kind();
  if (kind != KIND_OUTSIDE_WORLD_A && kind != KIND_OUTSIDE_WORLD_B && WorldScene != nullptr)
    WorldScene->Add_Render_Object(robj);
  robj->Set_Transform(Matrix3x4::Identity);
}

void MainView::Remove_Object(ClientObjectClass* object) {
  if (Report_If(object == nullptr, "object", TESS_SOURCE_NAME, __LINE__)) return;
  RenderObjClass* robj = object->Peek_Render_Obj();
  if (robj == nullptr) return;
  const int kind = object->Get_Object_Kind();
  if (kind != KIND_OUTSIDE_WORLD_A && kind != KIND_OUTSIDE_WORLD_B && robj->Peek_Scene() != nullptr) robj->Remove();
}

// ---- the sector ----

void MainView::Load_Sector(int sector) {
  Sector = sector;
  if (StarField != nullptr) StarField->Load_Sector(sector);
  if (Orbitals == nullptr) return;
  Orbitals->Remove_All();
  char name[32];
  std::snprintf(name, sizeof name, "orbital%04d.ini", sector);
  INIClass ini(name);
  if (ini.Is_Loaded()) Orbitals->Load_Sector(ini);
}

void MainView::Load_Land(int sector) {
  if (Report_If(Land != nullptr, "Land!=NULL", TESS_SOURCE_NAME, __LINE__)) return;
  char name[32];
  std::snprintf(name, sizeof name, "land%04d.ini", sector);
  if (Report_If(Client == nullptr, "!sclient", TESS_SOURCE_NAME, __LINE__)) return;
  Land = LandClass::Create(name, Client->Is_Overbright_On());
  if (Report_If(Land == nullptr, "NULL==Land", TESS_SOURCE_NAME, __LINE__)) return;
  if (WorldScene != nullptr) WorldScene->Add_Render_Object(Land);
  // The session's objects keep their ground clearance over this land's heights.
  Client->Set_Height_Map(Land->Peek_Height_Map());
  INIClass ini(name);
  SeaFogNear = ini.Get_Float("GENERAL", "SEAFOGNEAR", 100.0f);
  SeaFogFar = ini.Get_Float("GENERAL", "SEAFOGFAR", 3000.0f);
  SeaColor = Vector3(ini.Get_Float("GENERAL", "SEACOLORR", 1.0f), ini.Get_Float("GENERAL", "SEACOLORG", 1.0f),
                     ini.Get_Float("GENERAL", "SEACOLORB", 1.0f));
  std::vector<std::string> names;
  std::vector<DecorationRecord> records;
  std::snprintf(name, sizeof name, "land%04d.dcb", sector);
  Land->Load_Decorations(names, records, name);
  if (!names.empty() && !records.empty())
    Land->Build_Decorations(names, records);
  else
    Land->Generate_Decorations(sector);
}

void MainView::Forget_Height_Map() {
  if (Client != nullptr && Land != nullptr && Client->Peek_Height_Map() == Land->Peek_Height_Map())
    Client->Set_Height_Map(nullptr);
}

void MainView::Load_Gas_Giant(int sector) {
  char name[32];
  std::snprintf(name, sizeof name, "gas%04d.ini", sector);
  INIClass ini(name);
  Wind = Vector3(ini.Get_Float("GENERAL", "WINDX", 0.0f) * 3600.0f, ini.Get_Float("GENERAL", "WINDY", 0.0f) * 3600.0f,
                 ini.Get_Float("GENERAL", "WINDZ", 0.0f) * 3600.0f);
}

void MainView::Remove_Land() {
  if (Land == nullptr) return;
  Forget_Height_Map();
  if (Land->Peek_Scene() != nullptr) Land->Remove();
  Release(Land);
}

void MainView::Change_Mode(int32_t old_mode, int32_t new_mode) {
  auto world_mode = [](int32_t m) { return m == MODE_SPACE || m == MODE_PLANET || m == MODE_GAS_GIANT; };
  // 1. Caches of meshes, managed resources and sounds.
  DX8MeshRenderer::Invalidate();
  DX8Wrapper::Resource_Manager_Discard_Bytes(0);
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Flush_Cache();
  // 2. The world scene emptied between two world modes (the debris field kept out of it meanwhile).
  if (world_mode(old_mode) && world_mode(new_mode) && WorldScene != nullptr) {
    const bool debris = DebrisInterface != nullptr && DebrisInterface->Is_Active();
    if (debris) DebrisInterface->Deactivate();
    WorldScene->Remove_All_Render_Objects();
    if (debris) DebrisInterface->Activate();
  }
  // 3. Unreferenced assets.
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Free_Unused_Assets();
  if (old_mode == new_mode) return;
  if (Client != nullptr && Client->Get_Client_Type() != new_mode)
    G_Assert_Failed("Get_Client()->Get_Mode() == newmode", TESS_SOURCE_NAME, __LINE__);
  // 4. Leaving the old mode.
  if (old_mode == MODE_SPACE || old_mode == MODE_GAS_GIANT) {
    Activate(Windows->Cockpit, false);
    Activate(DebrisInterface, false);
  } else if (old_mode == MODE_PLANET) {
    Activate(Windows->Cockpit, false);
    if (Camera != nullptr) Camera->Set_Depth_Range(0.0f, 1.0f);
  }
  // 5. Entering the new one.
  if (new_mode == MODE_SPACE || new_mode == MODE_GAS_GIANT) {
    Activate(Windows->Cockpit, true);
    Activate(DebrisInterface, true);
  } else if (new_mode == MODE_PLANET) {
    Activate(Windows->Cockpit, true);
    Activate(DebrisInterface, false);
    if (Land != nullptr && WorldScene != nullptr && Land->Peek_Scene() == nullptr) WorldScene->Add_Render_Object(Land);
  }
}

void MainView::Set_Backdrop(int32_t base_asset) {
  if (base_asset < 0) {
    switch (Mode()) {
      case MODE_SPACE: base_asset = SPACE_BACKDROP; break;
      case MODE_PLANET: base_asset = PLANET_BACKDROP; break;
      case MODE_GAS_GIANT: base_asset = GAS_GIANT_BACKDROP; break;
      default: break;
    }
  }
  RenderObjClass* backdrop = Create_Asset_Render_Obj(base_asset, Get_Base_Asset_Client(), 1.0f, Vector3(0, 0, 0));
  if (Background != nullptr) Background->Set_Backdrop(backdrop);
  if (backdrop != nullptr) backdrop->Release_Ref();
}

void MainView::Refresh_Layer() {
  Set_Backdrop_Override(nullptr);
  if (WorldScene != nullptr) WorldScene->Set_Fog_Enable(false);
}

void MainView::Set_Backdrop_Override(RenderObjClass* object) {
  if (Background != nullptr) Background->Set_Override(object);
}

void MainView::Set_Debris_Mode(int32_t index) {
  if (DebrisInterface != nullptr) DebrisInterface->Select_Field(index < 0 ? 0u : unsigned(index));
}

void MainView::Set_Debris_Opacity(float opacity) {
  if (DebrisInterface != nullptr) DebrisInterface->Set_Opacity(opacity);
}

// ---- the window sets ----

void MainView::Show_HUD() {
  Activate(Windows->Cockpit, true);
  Activate(Windows->BuffDisplay, true);
  Activate(Windows->GroupWindow, true);
  Activate(Windows->UITest, false);
}

void MainView::Hide_HUD() {
  Activate(Windows->Cockpit, false);
  Activate(Windows->BuffDisplay, false);
  Activate(Windows->GroupWindow, false);
  Activate(Windows->UITest, false);
}

void MainView::Show_UI_Test() {
  Activate(Windows->Cockpit, false);
  Activate(Windows->BuffDisplay, false);
  Activate(Windows->GroupWindow, false);
  Activate(Windows->TradeWindow, false);
  if (CommandLineClass().Find("-UITEST") != nullptr) Activate(Windows->UITest, true);
}

void MainView::Update_Radar() {
  const MainViewWindowHooks& hooks = Get_Main_View_Window_Hooks();
  if (hooks.Update_Radar == nullptr || Windows->Radar == nullptr) return;
  // The radar's icons, labels and reticles mark things in space: they sort under every window of the view,
  // so that the windows (the PDA's pages among them) cover them.
  LocalInterfaceSort sort(Get_Interface_Scene(), false);
  hooks.Update_Radar(Windows->Radar, Windows->GutterRadar, WorldScene);
}
