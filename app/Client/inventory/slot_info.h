#pragma once
// The two companions of every slot window.
//
// SlotInfoInterface: the pop-up that describes one slot (the item examination and skill information
// windows derive from it). At most one is active at a time: opening one closes the other. Show_Slot
// toggles: the same slot again closes the window; another slot moves it there. Placed beside the pointer
// on the side that faces the middle of the screen, or in the middle.
//
// SlotDataShortcutInterface: ties a slot window to the HUD's shortcut bars. Shortcut gadgets are made
// from the window's slots (a kind-1 renderer set to the slot) or from their saved key texts, and on every
// change of the slot data a slot that has newly become usable as a shortcut gets one on the default bar,
// once: a shortcut the player removed does not come back while its slot stays accepted, and the first
// synchronisation of a set whose shortcuts were saved before adds none.
//
// Main thread only.

#include <cstdint>
#include <set>
#include <string>

#include "app/Client/interface/dynawin_interface.h"
#include "app/Client/inventory/shortcut_gadgets.h"

class SlotDataClass;
class SlotDataInterface;
class SpaceClientClass;
class ViewClass;
struct SlotDataEventDataChange;

class SlotInfoInterface : public DynamicWindowInterface {
 public:
  static constexpr int WINDOW_TYPE = 8;

  SlotInfoInterface(SpaceClientClass* client, const char* window_name);

  // The set-up a derived window runs once after construction.
  virtual void Init() {}
  void Activate() override;
  void Deactivate() override;

  virtual SlotInfoInterface* As_Skill_Info() { return nullptr; }
  virtual SlotDataClass* Get_Slot_Data() { return nullptr; }
  // Fills the window for Current_Slot; false when there is nothing to show.
  virtual bool Build_Content() { return false; }

  // Opens (or, for the slot already shown, closes) the window; false when it stays closed.
  bool Show_Slot(ViewClass* view, int32_t slot, bool activate, bool centre);

  int32_t Get_Current_Slot() const { return Current_Slot; }
  SpaceClientClass* Get_Client() const { return Client; }
  static SlotInfoInterface* Peek_Active() { return _ActiveInterface; }

 protected:
  ~SlotInfoInterface() override;

  SpaceClientClass* Client;
  int32_t Current_Slot = 0;

 private:
  static SlotInfoInterface* _ActiveInterface;
};

// The information window for the slot data (one reference for the caller): the item examination window
// for inventory data, the skill information window for skill data (SlotWindowHooks); null otherwise.
SlotInfoInterface* Create_Slot_Info_Window(SpaceClientClass* client, SlotDataClass* slot_data);

class SlotDataShortcutInterface : public ShortcutGadgetInterface {
 public:
  SlotDataShortcutInterface(SlotDataInterface* window, const char* name, SpaceClientClass* client);
  ~SlotDataShortcutInterface() override;

  void Attach(ShortcutBarSet* bars) override;
  SlotDataGadget* Create_Gadget(int32_t slot) override;
  bool Get_Key(SlotDataGadget* gadget, std::string& key) override;
  SlotDataGadget* Create_Gadget_From_Key(const char* key) override;
  int Get_Default_Bar() override;

  void On_Slot_Data_Change(SlotDataEventDataChange* event, SlotDataClass* slot_data);
  // Restores, adds the shortcuts of newly usable slots and refreshes the gadgets.
  void Synchronise(SlotDataClass* slot_data);

  const std::set<int32_t>& Get_Accepted_Slots() const { return Accepted; }
  SlotDataInterface* Peek_Window() const { return SlotIFace; }

 private:
  // A gadget over a new kind-1 renderer, placed by a layer of the window's view; the renderer is set up
  // by the caller's step (a slot, or a key read).
  SlotDataGadget* Make_Gadget(int32_t slot, const char* key);

  SlotDataInterface* SlotIFace;
  SlotDataClass* Connected = nullptr;
  bool Synced = false;
  std::set<int32_t> Accepted;
};
