/*
 * Joins the slot gadgets and the bar window in both directions. Placing, finding and removing go
 * through SlotShortcutBars, which passes them to the window as long as there is one and makes
 * itself the owner of the shortcut gadgets that were placed. The bars call back through a table of
 * hooks, whose functions see plain gadgets and act on those that turn out to be proxies. Once
 * Window_Gone has run, placing and finding answer false, and removal still ends the ownership.
 */
#include "app/Client/inventory/slot_shortcut_bars.h"

#include "app/Client/inventory/slot_paging.h"
#include "engine/core/rendobj.h"

namespace {

// A proxy button of a bar: shows the shortcut of its place, and tells the bar when a drag of it starts
// and when a gadget is dropped on it.
class BarProxyButton final : public ShortcutBarProxyGadget, private ShortcutBarProxyOwner {
 public:
  // The button is its own owner: it hands itself to the proxy base, so the base's calls arrive in
  // the private overrides below.
  BarProxyButton(RenderObjClass* part, const LayerClass& layer, ShortcutBarClass* bar, int button)
      : ShortcutBarProxyGadget(part, part->Get_Transform(), this, button), Bar(bar) {
    Set_Layer(layer);
  }

 private:
  // The gadget passed in is ignored; the bar is told of the proxy's present target, and of nothing
  // when that is not a slot gadget.
  void Set_Active_Shortcut(GadgetClass*) override {
    if (auto* shortcut = dynamic_cast<SlotDataGadget*>(Peek_Target())) Bar->Set_Active_Shortcut(shortcut);
  }
  void Clear_Active_Shortcut() override { Bar->Clear_Active_Shortcut(); }
  // The place is taken in the group the bar shows at the moment; a gadget that is not a slot
  // gadget is refused with false.
  bool Place_Shortcut(GadgetClass* gadget, int button_index) override {
    auto* shortcut = dynamic_cast<SlotDataGadget*>(gadget);
    return shortcut != nullptr && Bar->Set_Shortcut(shortcut, button_index, ShortcutBarClass::CURRENT_GROUP, false);
  }

  ShortcutBarClass* Bar;
};

}  // namespace

// The client counts only when the set is made; later calls for the same window return the kept set
// with its first client.
SlotShortcutBars* SlotShortcutBars::Of(ShortcutBarInterface* bars, SpaceClientClass* client) {
  if (bars == nullptr) return nullptr;
  if (auto* kept = dynamic_cast<SlotShortcutBars*>(bars->Peek_Companion())) return kept;
  auto* set = new SlotShortcutBars(bars, client);  // the window's reference, given back in Window_Gone
  bars->Set_Companion(set);
  return set;
}

// Bars is cleared first because giving back the reference may destroy this object; nothing may
// touch a member after it.
void SlotShortcutBars::Window_Gone() {
  Bars = nullptr;
  Release_Ref();
}

bool SlotShortcutBars::Is_Active() const { return Bars != nullptr && Bars->Is_Active(); }

// Passes the window's answer on. A refused gadget keeps its owner state, and one that already has
// an owner keeps that owner.
bool SlotShortcutBars::Placed(SlotDataGadget* gadget, bool placed) {
  if (!placed) return false;
  if (SlotDataShortcutGadget* shortcut = gadget->As_SlotDataShortcutGadget(); shortcut != nullptr && !shortcut->Has_Shortcut_Owner())
    shortcut->Set_Shortcut_Owner(this);
  return true;
}

bool SlotShortcutBars::Add_Gadget_At(SlotDataGadget* gadget, int bar, int group, int button) {
  return Bars != nullptr && gadget != nullptr && Placed(gadget, Bars->Set_Shortcut_At(gadget, bar, group, button));
}

bool SlotShortcutBars::Add_Gadget_On_Bar(SlotDataGadget* gadget, int bar) {
  return Bars != nullptr && gadget != nullptr && Placed(gadget, Bars->Add_To_Bar(gadget, bar));
}

bool SlotShortcutBars::Add_Gadget(SlotDataGadget* gadget) {
  return Bars != nullptr && gadget != nullptr && Placed(gadget, Bars->Place_Shortcut(gadget));
}

bool SlotShortcutBars::Find_Gadget(SlotDataGadget* gadget, int* bar, int* group, int* button) const {
  return Bars != nullptr && gadget != nullptr && Bars->Find_Shortcut(gadget, bar, group, button);
}

// The ownership ends even when the window has gone, so the gadget does not go on pointing at this
// set; another owner's gadget is left with its owner.
void SlotShortcutBars::Remove_Gadget(SlotDataGadget* gadget) {
  if (gadget == nullptr) return;
  if (Bars != nullptr) Bars->Remove_Shortcut(gadget);
  if (SlotDataShortcutGadget* shortcut = gadget->As_SlotDataShortcutGadget();
      shortcut != nullptr && shortcut->Peek_Shortcut_Owner() == this)
    shortcut->Clear_Shortcut_Owner();
}

// The cast selects the other overload; without it this method would call itself without end.
void SlotShortcutBars::Remove_Gadget(SlotDataShortcutGadget* gadget) { Remove_Gadget(static_cast<SlotDataGadget*>(gadget)); }

void Install_Slot_Shortcut_Bar_Hooks() {
  ShortcutBarButtonHooks hooks;
  hooks.Create_Button = [](RenderObjClass* part, const LayerClass& layer, ShortcutBarClass* bar, int button) -> GadgetClass* {
    if (part == nullptr || bar == nullptr) return nullptr;
    return new BarProxyButton(part, layer, bar, button);
  };
  // The target is set before the button is notified, so the notification finds the new one. A null
  // shortcut empties the button.
  hooks.Show_Shortcut = [](GadgetClass* button, ShortcutBarGadget* shortcut) {
    auto* proxy = dynamic_cast<ProxyGadgetClass*>(button);
    if (proxy == nullptr) return;
    GadgetClass* target = shortcut != nullptr ? shortcut->As_Gadget() : nullptr;
    proxy->Set_Target(target);
    if (auto* bar_button = dynamic_cast<ShortcutBarProxyGadget*>(proxy)) bar_button->Notify_Target();
  };
  hooks.Notify_Button = [](GadgetClass* button) {
    if (auto* bar_button = dynamic_cast<ShortcutBarProxyGadget*>(button)) bar_button->Notify_Target();
  };
  hooks.Save_Sticky = [](GadgetClass* button, bool on) {
    if (auto* proxy = dynamic_cast<ProxyGadgetClass*>(button)) proxy->Save_Sticky(on);
  };
  hooks.Restore_Sticky = [](GadgetClass* button) {
    if (auto* proxy = dynamic_cast<ProxyGadgetClass*>(button)) proxy->Restore_Sticky();
  };
  // A proxy stands for its target, so it is unwrapped one level first; an empty proxy gives null,
  // since a dynamic_cast of null is null.
  hooks.As_Shortcut = [](GadgetClass* gadget) -> ShortcutBarGadget* {
    if (auto* proxy = dynamic_cast<ProxyGadgetClass*>(gadget)) gadget = proxy->Peek_Target();
    return dynamic_cast<SlotDataGadget*>(gadget);
  };
  Set_Shortcut_Bar_Button_Hooks(hooks);
}

void Remove_Slot_Shortcut_Bar_Hooks() { Set_Shortcut_Bar_Button_Hooks(ShortcutBarButtonHooks{}); }
