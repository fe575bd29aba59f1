#pragma once
// The HUD's shortcut bars as the slot windows' shortcut sets use them. SlotShortcutBars places, finds and
// removes slot gadgets on one bar window and is the owner that takes a shortcut gadget off its bar when
// the gadget goes; it is kept with the bar window (its companion) and, once the window has gone, stays an
// empty, inactive set for the shortcut sets that still hold it.
//
// The bars' proxy buttons are the slot windows' proxy gadgets: Install_Slot_Shortcut_Bar_Hooks fills the
// bars' button hooks with them (the program's start-up calls it).
//
// Main thread only.

#include "app/Client/hud/ui_scut.h"
#include "app/Client/inventory/shortcut_gadgets.h"
#include "app/Client/inventory/slot_gadget.h"

class SlotShortcutBars final : public ShortcutBarSet, public ShortcutOwnerInterface, public ShortcutBarCompanion {
 public:
  // The set of the bar window (made and kept with it on first use; null without a window). No reference
  // is added for the caller.
  static SlotShortcutBars* Of(ShortcutBarInterface* bars, SpaceClientClass* client);

  bool Is_Active() const override;
  SpaceClientClass* Get_Client() const override { return Client; }
  bool Add_Gadget_At(SlotDataGadget* gadget, int bar, int group, int button) override;
  bool Add_Gadget_On_Bar(SlotDataGadget* gadget, int bar) override;
  bool Add_Gadget(SlotDataGadget* gadget) override;
  bool Find_Gadget(SlotDataGadget* gadget, int* bar, int* group, int* button) const override;
  void Remove_Gadget(SlotDataGadget* gadget) override;
  // A shortcut gadget that goes takes itself off the bars.
  void Remove_Gadget(SlotDataShortcutGadget* gadget) override;
  void Window_Gone() override;

  ShortcutBarInterface* Peek_Window() const { return Bars; }

 private:
  SlotShortcutBars(ShortcutBarInterface* bars, SpaceClientClass* client) : Bars(bars), Client(client) {}
  ~SlotShortcutBars() override = default;
  // A gadget placed: a shortcut gadget learns that these bars own it.
  bool Placed(SlotDataGadget* gadget, bool placed);

  ShortcutBarInterface* Bars;
  SpaceClientClass* Client;
};

void Install_Slot_Shortcut_Bar_Hooks();
void Remove_Slot_Shortcut_Bar_Hooks();
