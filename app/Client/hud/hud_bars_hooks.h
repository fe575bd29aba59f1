#pragma once
// The HUD windows around the cockpit behind the session's and the views' seams: the message line
// display, the talk windows (space and starbase), the targeting hot keys, the menu view, the bridge, the frame
// statistics, the interface test loader and the buff bar. Install fills the entries; Remove empties
// them (the window operations given back to the entries found before).
//
// Main thread only.

#include <cstdint>

#include "Qflib/hook_census.h"

class BridgeInterface;
class CockpitMouseSteeringClass;
class HotKeysInterface;
class HudSessionLink;
class LayerClass;
class LineDisplayClass;
class MenuViewClass;
class MouseSteeringContext;
class ShortcutBarInterface;
class ViewClass;
class SessionWindowClass;
class SpaceClientClass;
class TalkTreeInterface;

// The bridge's ambient sounds: a sound set with one channel per race (the start-up fills it from the
// screens' sound sets). Optional: without it the bridge is silent.
struct BridgeSoundHooks {
  // A new sound set (null when none can be made) and its end.
  void* (*Create)() = nullptr;
  void (*Destroy)(void* sounds) = nullptr;
  // The race's channel from the time on; an update at the time; a fade out; everything again at the time.
  void (*Start)(void* sounds, int race, uint32_t now) = nullptr;
  void (*Update)(void* sounds, uint32_t now) = nullptr;
  void (*Stop)(void* sounds) = nullptr;
  void (*Restart)(void* sounds, uint32_t now) = nullptr;
};
BridgeSoundHooks Set_Bridge_Sound_Hooks(const BridgeSoundHooks& hooks);
const BridgeSoundHooks& Get_Bridge_Sound_Hooks();
HookSlotTable Bridge_Sound_Hook_Slots();

void Install_Hud_Bar_Hooks();
void Remove_Hud_Bar_Hooks();

// The windows behind the session's opaque pointers (null for a window of another kind).
LineDisplayClass* As_Line_Display(SessionWindowClass* window);
TalkTreeInterface* As_Talk_Window(SessionWindowClass* window);
HotKeysInterface* As_Hot_Keys(SessionWindowClass* window);
BridgeInterface* As_Bridge(SessionWindowClass* window);
MenuViewClass* As_Menu_View(SessionWindowClass* window);

// The session's link of the HUD windows (made on first use), and the session behind a link (null for
// a link of no session).
HudSessionLink* Session_Hud_Link(SpaceClientClass* client);
SpaceClientClass* Client_Of_Hud_Link(HudSessionLink* link);

// The bridge's timed action: its sounds restart at the time (the session's sound debug key).
void Bridge_Timed_Action(SessionWindowClass* bridge, uint32_t now);

// For the cockpit, which builds these when it loads its layout: the shortcut window of the session in
// the cockpit's view and layer (one reference for the caller, laid out), and the mouse steering of the
// session for the cockpit's mouse gadget (owned by the caller; the context is the cockpit's).
ShortcutBarInterface* Create_Session_Shortcut_Bars(SpaceClientClass* client, ViewClass* view, const LayerClass& layer);
CockpitMouseSteeringClass* Create_Session_Mouse_Steering(SpaceClientClass* client, MouseSteeringContext* context,
                                                         bool throttle_right_mouse);
