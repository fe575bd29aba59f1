#pragma once
// The in-flight windows of the main view and what the view asks of them. The windows live in the HUD
// and social areas, built above the views, so the view reaches them through this table, which their
// areas fill at the program's start-up. An entry left empty (a test's view) means the view runs without
// that window (no radar, no cockpit ...), and the view's own work (scenes, sector, passes, lighting) is
// the same.

#include <cstdint>

#include "Qflib/hook_census.h"

class CameraClass;
class ClientObjectClass;
class InterfaceClass;
class LayerClass;
class MainView;
struct Matrix3x4;
class SceneClass;
class SpaceClientClass;

struct MainViewWindowHooks {
  // The windows, built for the view (each with one reference for the view; released through
  // InterfaceClass::Release_Ref). The layer is a render layer of the view's interface scene and camera.
  InterfaceClass* (*Create_Frame_Stats)(MainView* view, SceneClass* scene, CameraClass* camera) = nullptr;
  InterfaceClass* (*Create_UI_Test)(MainView* view, const LayerClass& layer) = nullptr;
  InterfaceClass* (*Create_Cockpit)(MainView* view, const LayerClass& layer) = nullptr;
  InterfaceClass* (*Create_Buff_Display)(MainView* view, const LayerClass& layer) = nullptr;
  InterfaceClass* (*Create_Group_Window)(SpaceClientClass* client) = nullptr;
  InterfaceClass* (*Create_Trade_Window)(SpaceClientClass* client) = nullptr;

  // The cockpit: its per-frame update and the clearing of its waiting mark (false when it has nothing to
  // clear); its target display is reached through the target hooks.
  void (*Update_Cockpit)(InterfaceClass* cockpit) = nullptr;
  bool (*Clear_Cockpit_Waiting)(InterfaceClass* cockpit) = nullptr;
  // The shortcut bar window the cockpit holds (null when it holds none).
  InterfaceClass* (*Peek_Cockpit_Shortcut_Bar)(InterfaceClass* cockpit) = nullptr;

  // The radar system and the screen-edge radar: made for the session (the gutter on the interface
  // scene), deleted by the view, and updated with the world scene.
  void* (*Create_Radar)(SpaceClientClass* client) = nullptr;
  void* (*Create_Gutter_Radar)(SceneClass* interface_scene, SpaceClientClass* client) = nullptr;
  void (*Delete_Radar)(void* radar) = nullptr;
  void (*Delete_Gutter_Radar)(void* gutter) = nullptr;
  void (*Update_Radar)(void* radar, void* gutter, SceneClass* world) = nullptr;

  // Lays the bridge out for the session's camera mode.
  void (*Bridge_Layout)(SpaceClientClass* client) = nullptr;
};
MainViewWindowHooks Set_Main_View_Window_Hooks(const MainViewWindowHooks& hooks);
const MainViewWindowHooks& Get_Main_View_Window_Hooks();
// The table's slots for the start-up check: the client's install fills them all.
HookSlotTable Main_View_Window_Hook_Slots();

// The windows one main view holds (each a reference, or null).
struct MainViewWindows {
  InterfaceClass* UITest = nullptr;
  InterfaceClass* Cockpit = nullptr;
  InterfaceClass* BuffDisplay = nullptr;
  InterfaceClass* GroupWindow = nullptr;
  InterfaceClass* TradeWindow = nullptr;
  void* Radar = nullptr;
  void* GutterRadar = nullptr;
};
