/*
 * Shows a loading screen: a map model in the interface scene with texts, two markers and a line
 * between them. Prepare takes down any earlier screen, holds new sounds, builds the parts and sets
 * Active only once the map is in the scene. Render steps the caption and draws, while Clear,
 * Shutdown and the destructor take down a screen that is still active. The caption's dots and time
 * are shared by the whole process, and the route line comes from a hook that may be unset.
 */
#include "app/Client/views/loadingview.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Client/figures/avatar_assets.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/dbgmgr/program_clock.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/draw2d.h"
#include "platform/audio/sound_system.h"

namespace {

LoadingRouteLineHooks RouteLineHooks;

constexpr std::array ROUTE_LINE_SLOTS = {
    // The galaxy map's route line fills it.
    TESS_HOOK_MEMBER(LoadingRouteLineHooks, Get_Loading_Route_Line_Hooks(), Build, Client),
};
// A hook added to the struct but not to the list above stops the build here.
static_assert(Every_Member_Listed<LoadingRouteLineHooks>(ROUTE_LINE_SLOTS));

// The caption's state, shared by every loading view of the process.
int DotCount = 5;
uint32_t LastCaptionTime = 0;

constexpr int PREFERENCE_IDLE = 8;
constexpr int PREFERENCE_LOADING = 16;

void Set_Sound_Preference(int value) {
  plat::audio::Set_Preference(LoadingView::SOUND_PREFERENCE, value);
  // The sound system serves itself on its own thread; nothing more to do here.
}

bool Is_Empty(const char* name) { return name == nullptr || name[0] == '\0'; }
const char* Text_Of(const char* name) { return name != nullptr ? name : ""; }

// Nulls the caller's pointer as well, so releasing the same member again does nothing; the
// teardown paths overlap and rely on this.
void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

void Set_Text(RenderObjClass* model, const char* name, const char* text) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  FontSys* line = fonts != nullptr ? fonts->Get_Text(name, model) : nullptr;
  if (line == nullptr) return;
  line->Change_Text(text, 0);
}

}  // namespace

// Hands back the previous table so that a caller can restore it later.
LoadingRouteLineHooks Set_Loading_Route_Line_Hooks(const LoadingRouteLineHooks& hooks) {
  const LoadingRouteLineHooks old = RouteLineHooks;
  RouteLineHooks = hooks;
  return old;
}
const LoadingRouteLineHooks& Get_Loading_Route_Line_Hooks() { return RouteLineHooks; }
HookSlotTable Loading_View_Hook_Slots() { return ROUTE_LINE_SLOTS; }

LoadingView::LoadingView(void* ctask) : SessionLoadingView(ctask) { G_ASSERT(ctask); }

LoadingView::~LoadingView() {
  // Still shown at the end: the screen comes down first, so the text file's users stay balanced.
  if (Active) Take_Down();
  Release(RouteLine);
  Release(SourceMarker);
  Release(DestMarker);
  Release(Map);
}

bool LoadingView::Init() {
  const bool ok = UIViewClass::Init();
  if (SceneClass* scene = Get_Interface_Scene()) scene->Set_Fog_Enable(false);
  if (SceneClass* scene = Get_Top_Scene()) scene->Set_Fog_Enable(false);
  return ok;
}

void LoadingView::Shutdown() {
  // A screen still shown leaves the interface scene before the scene goes.
  if (Active) Take_Down();
  UIViewClass::Shutdown();
  Release_Objects();
}

void LoadingView::Release_Objects() {
  Release(Map);
  Release(DestMarker);
  Release(SourceMarker);
  Release(RouteLine);
}

// Objects leave the scene and the map's texts are removed while the pointers still hold; only then
// are the references dropped. The markers need no removal of their own, as they are only ever
// attached to the map's bones.
void LoadingView::Take_Down() {
  if (RouteLine != nullptr) RouteLine->Remove();
  if (Map != nullptr) {
    Map->Remove();
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Map);
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  Release_Objects();
  Active = false;
}

// Gives the index of the map bone named after the system, with spaces turned into underscores:
// "Alpha Prime" looks for "Alpha_Prime". 0 stands for no bone, and Prepare tests for it before
// attaching.
int LoadingView::Find_System_Bone(RenderObjClass* model, const char* system) {
  if (model == nullptr || Is_Empty(system)) return 0;
  const size_t length = std::strlen(system);
  // A name past the room of a system name is no system of the map.
  if (length > MAX_SYSTEM_NAME) {
    DEBUG_WARN("Loading view", "system name of %zu characters is not looked up", length);
    return 0;
  }
  char bone[MAX_SYSTEM_NAME + 1];
  // Copies the terminator too; a name of exactly MAX_SYSTEM_NAME characters fills the buffer.
  std::memcpy(bone, system, length + 1);
  for (char* c = bone; *c != '\0'; ++c)
    if (*c == ' ') *c = '_';
  return model->Get_Bone_Index(bone);
}

void LoadingView::Prepare(const char* source_sector, const char* source_system, const char* destination,
                          const char* destination_system) {
  const char* s = Text_Of(source_sector);
  const char* ss = Text_Of(source_system);
  const char* d = Text_Of(destination);
  const char* ds = Text_Of(destination_system);

  // Comes before the new build, because the members still point at the old screen's objects and
  // Take_Down needs them to clear the scene.
  if (Active) Take_Down();

  Set_Sound_Preference(PREFERENCE_IDLE);
  if (QFAudioClass* audio = QFAudioClass::Get_Instance()) audio->Set_New_Sounds_Paused(true);
  Set_Sound_Preference(PREFERENCE_LOADING);

  InterfaceSceneClass* ui_scene = As_Interface_Scene(Get_Interface_Scene());
  // This object lives until Prepare returns, so it spans the additions to the scene below.
  LocalInterfaceSort sort(ui_scene, false);

  // With no names at all there is no route to show: the two text meshes are hidden and neither
  // markers nor line are made.
  Plain = Is_Empty(s) && Is_Empty(ss) && Is_Empty(d) && Is_Empty(ds);
  Release_Objects();

  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets != nullptr) {
    assets->Set_Load_On_Demand(true);
    // The map is no figure: whatever turned the avatar setting on before, its meshes load without it.
    avatar_assets::Set_Avatar_Asset_Switch(false);
    Map = assets->Create_Render_Obj(MAP_MODEL);
  }
  // Without the map there is nothing to show: the view stays down (the caller still waits for the
  // sector, and new sounds stay held as for any preparation).
  if (Map == nullptr) {
    DEBUG_WARN("Loading view", "model \"%s\" cannot be made; no loading screen", MAP_MODEL);
    return;
  }

  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini("fc_map_load00.INI");
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  // The map's texts are registered before Set_Text and the caption lookup ask for them by name.
  if (fonts != nullptr) fonts->Add_Render_Object_Texts(Map);

  if (Plain) {
    for (const char* name : {"text00", "text01"}) {
      if (RenderObjClass* sub = Map->Get_Sub_Object_By_Name(name)) {
        sub->Set_Hidden(true);
        // The lookup hands over a reference, which has to be dropped again after use.
        sub->Release_Ref();
      }
    }
  } else {
    // assets needs no check here, since Map could only be made through it.
    DestMarker = assets->Create_Render_Obj(DEST_MARKER);
    SourceMarker = assets->Create_Render_Obj(SOURCE_MARKER);

    const int dest_bone = Find_System_Bone(Map, ds);
    if (dest_bone != 0 && DestMarker != nullptr) Map->Attach_To_Bone(DestMarker, dest_bone);
    const int source_bone = Find_System_Bone(Map, ss);
    // When both names lead to the same bone, only the destination marker is attached, and the line
    // below is left out because it would have no length.
    if (source_bone != 0 && source_bone != dest_bone && SourceMarker != nullptr)
      Map->Attach_To_Bone(SourceMarker, source_bone);

    Set_Text(Map, SOURCE_TEXT, Source_Text(s, ss).c_str());
    Set_Text(Map, DEST_TEXT, Destination_Text(d, ds).c_str());

    if (fonts != nullptr) {
      if (FontSys* caption = fonts->Get_Text(CAPTION_TEXT, Map)) caption->Set_Sort_Level(1);
    }

    if (dest_bone != 0 && source_bone != 0 && dest_bone != source_bone && RouteLineHooks.Build != nullptr) {
      INIClass ini;
      ini.Load_File(LINE_FILE);
      const Vector3 red(1.0f, 0.0f, 0.0f);
      RouteLine = RouteLineHooks.Build(ini, LINE_SECTION, red, SourceMarker, DestMarker);
      // The line is added to the scene by itself and not attached to the map, which is why
      // Take_Down removes it separately.
      if (RouteLine != nullptr && ui_scene != nullptr) ui_scene->Add_Render_Object(RouteLine);
    }
  }

  if (ui_scene != nullptr) ui_scene->Add_Render_Object(Map);
  // Set last, so the early return above leaves Active false and a later Clear has no screen to
  // take down.
  Active = true;
}

void LoadingView::Clear() {
  if (Active) Take_Down();
  // Runs even without a screen, since Prepare changes the preference before it knows whether the
  // map can be made. The hold on new sounds is not lifted here.
  Set_Sound_Preference(PREFERENCE_IDLE);
}

void LoadingView::Render(bool clear) {
  // One reading of the clock serves both the engine's frame time and the caption. The caption
  // changes before the base class draws, so new dots appear in the same frame.
  const uint32_t t = Get_Program_Time_Ms();
  QF3D::Sync(t);
  std::string text;
  if (Advance_Caption(t, &text)) {
    FontManagerClass* fonts = FontManagerClass::Get_Instance();
    FontSys* caption = fonts != nullptr && Map != nullptr ? fonts->Get_Text(CAPTION_TEXT, Map) : nullptr;
    if (caption != nullptr) caption->Change_Text(text.c_str(), 0);
  }
  UIViewClass::Render(clear);
  // The cast is unchecked: a view with a client must belong to a SpaceClientClass.
  auto* client = static_cast<SpaceClientClass*>(Get_Client());
  if (client != nullptr) {
    if (Draw2DTextClass* overlay = client->Peek_Text_Renderer()) overlay->Reset();
  }
}

std::string LoadingView::Source_Text(const char* sector, const char* system) {
  char text[1024] = "";
  // The system name only helps decide whether there is a line; the line itself names the sector.
  // Text too long for the buffer is cut short.
  if (!Is_Empty(sector) || !Is_Empty(system)) std::snprintf(text, sizeof text, "Now leaving %s", Text_Of(sector));
  return text;
}

std::string LoadingView::Destination_Text(const char* name, const char* system) {
  char text[1024] = "";
  // A system name marks a flight into a sector, "Entering Alpha (Beta)"; a name alone marks a
  // docking, "Docking with Alpha". With neither, the text is empty.
  if (!Is_Empty(system)) std::snprintf(text, sizeof text, "Entering %s (%s)", Text_Of(name), system);
  else if (!Is_Empty(name)) std::snprintf(text, sizeof text, "Docking with %s", name);
  return text;
}

bool LoadingView::Advance_Caption(uint32_t now, std::string* text) {
  // More than 1000 ms must have passed: after a step at 5000 the next comes at 6001 or later. A
  // long gap still gives a single step, and the unsigned difference holds when the clock wraps.
  if (now - LastCaptionTime <= 1000u) return false;
  // The count starts at 5, so the first step wraps to one dot; it then runs 2, 3, 4, 5 and back to
  // 1.
  if (++DotCount > 5) DotCount = 1;
  if (text != nullptr) *text = "Loading" + std::string(size_t(DotCount), '.');
  LastCaptionTime = now;
  return true;
}

int LoadingView::Get_Dot_Count() { return DotCount; }

void LoadingView::Reset_Caption_For_Test() {
  // The same values as at program start, so the next step shows one dot and is due once the clock
  // passes 1000 ms.
  DotCount = 5;
  LastCaptionTime = 0;
}
