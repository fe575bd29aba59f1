#pragma once
// The HUD windows around the cockpit: the session's message line display, space talk window, targeting
// hot keys, menu view and bridge (made for the session's HUD area), and the views' frame statistics,
// interface test loader, buff bar and starbase conversation (Install fills the views' entries; Remove
// empties them).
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
class SpaceClientClass;
class TalkTreeInterface;

// The bridge's ambient sounds: a sound set with one channel per race (the start-up fills it from the
// screens' sound sets).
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

// The session's windows, each laid out for the session and not active.
LineDisplayClass* Create_Session_Line_Display(SpaceClientClass* client);
TalkTreeInterface* Create_Session_Talk_Window(SpaceClientClass* client);
HotKeysInterface* Create_Session_Hot_Keys(SpaceClientClass* client);
BridgeInterface* Create_Session_Bridge(SpaceClientClass* client);
MenuViewClass* Create_Session_Menu_View(SpaceClientClass* client);
// The session's starbase conversation window while one is open (it then takes the talk trees).
TalkTreeInterface* Session_Conversation(SpaceClientClass* client);

// The session's link of the HUD windows (made on first use), and the session behind a link (null for
// a link of no session).
HudSessionLink* Session_Hud_Link(SpaceClientClass* client);
SpaceClientClass* Client_Of_Hud_Link(HudSessionLink* link);

// For the cockpit, which builds these when it loads its layout: the shortcut window of the session in
// the cockpit's view and layer (one reference for the caller, laid out), and the mouse steering of the
// session for the cockpit's mouse gadget (owned by the caller; the context is the cockpit's).
ShortcutBarInterface* Create_Session_Shortcut_Bars(SpaceClientClass* client, ViewClass* view, const LayerClass& layer);
CockpitMouseSteeringClass* Create_Session_Mouse_Steering(SpaceClientClass* client, MouseSteeringContext* context,
                                                         bool throttle_right_mouse);
