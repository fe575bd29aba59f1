#pragma once
// What the cockpit asks of the windows and gadgets that other areas build around it: the loot and
// harvest windows (inventory windows), the rescue dialog (character screens), the shortcut bar and the
// mouse steering (the HUD around the cockpit). Each area fills its entries at the program's
// start-up (app/Client/client_hooks.cpp), and the start-up check reports any entry left empty.
//
// Windows come back with one reference for the cockpit, laid out and not active; the cockpit switches
// them through InterfaceClass (Set_View, Activate, Deactivate) and releases them with Release_Ref.

#include <cstdint>

#include "Qflib/hook_census.h"

class ClientObjectClass;
class CockpitInterface;
class CockpitMouseGadgetClass;
class IncapacitanceDetailsPacket;
class InterfaceClass;
class LayerClass;
class MainView;
class MFDResourceSource;
class SpaceClientClass;
struct InputEvent;

struct CockpitWindowHooks {
  // ---- the loot and harvest windows ----
  // A cargo window of the inventory type (2 a hulk's cargo, 4 a harvested object's), owned by the
  // cockpit: its close button calls CockpitInterface::Close_Child_Window with the window.
  InterfaceClass* (*Create_Cargo_Window)(CockpitInterface* owner, SpaceClientClass* client, int32_t inventory_type) = nullptr;

  // ---- the rescue dialog ----
  InterfaceClass* (*Create_Rescue_Dialog)(SpaceClientClass* client) = nullptr;
  // The details' texts and both answer lists put into the dialog (not activated).
  void (*Set_Rescue_Details)(InterfaceClass* dialog, const IncapacitanceDetailsPacket& details) = nullptr;
  // The answer the player chose and took the dialog down with: 0 request rescue, 1 the distress beacon,
  // -1 none. Taking it forgets it.
  int32_t (*Take_Rescue_Answer)(InterfaceClass* dialog) = nullptr;

  // ---- the shortcut bar ----
  // The bar on the main view and the cockpit's layer, sorted with the cockpit (sort parent), laid out;
  // the cockpit adds it to the view.
  InterfaceClass* (*Create_Shortcut_Bar)(MainView* view, const LayerClass& layer, InterfaceClass* sort_parent) = nullptr;

  // ---- the target display's resource list (inventory windows) ----
  // A reader of the target's "HarvestableResources" inventory (owned by the caller); null when the
  // target has no such member or it is of another type.
  MFDResourceSource* (*Create_Resource_Source)(SpaceClientClass* client, ClientObjectClass* target) = nullptr;
  // The player's level of the skill at that index (from the player's skill list); false when the list
  // is missing or not received yet.
  bool (*Get_Skill_Level)(SpaceClientClass* client, int32_t skill, int32_t* level) = nullptr;

  // ---- the mouse steering ----
  // The cockpit's full-screen mouse gadget passes every event to the steering: mouse steering, the
  // right-mouse throttle (CockpitMouseGadgetClass::Set_Right_Mouse_Throttle_Engaged) and the cursor.
  // True when the event was taken.
  bool (*Mouse_Steering_Event)(CockpitMouseGadgetClass* gadget, InputEvent& event, float x, float y,
                               uint32_t flags) = nullptr;
};
// Returns the table it replaces.
CockpitWindowHooks Set_Cockpit_Window_Hooks(const CockpitWindowHooks& hooks);
const CockpitWindowHooks& Get_Cockpit_Window_Hooks();
// Every entry is filled by the client's install.
HookSlotTable Cockpit_Window_Hook_Slots();
