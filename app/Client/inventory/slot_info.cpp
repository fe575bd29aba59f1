/*
 * Describes one slot in a pop-up window and turns the slots of a slot window into shortcut
 * gadgets. Show_Slot drops the old view, fills and places the window and only then hands over the
 * new view, while Activate and Deactivate track the open window in a static pointer that the
 * instances share. On the shortcut side the constructor connects to the window's slot data, which
 * must exist by then. Attach and later change signals lead to Synchronise, and gadgets made from a
 * slot or from a key both pass through Make_Gadget.
 */
#include "app/Client/inventory/slot_info.h"

#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/slot_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_render.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"

// ---- the information window ----

SlotInfoInterface* SlotInfoInterface::_ActiveInterface = nullptr;

SlotInfoInterface::SlotInfoInterface(SpaceClientClass* client, const char* window_name)
    : DynamicWindowInterface(0, window_name, WINDOW_TYPE), Client(client) {}

// A window still active at this point is reported but closed all the same. The static pointer is
// cleared if it still names this object, so that no later Activate calls Deactivate through a dead
// window.
SlotInfoInterface::~SlotInfoInterface() {
  if (Is_Active()) {
    Fail_If_Reported("Is_Active()", TESS_SOURCE_NAME, __LINE__);
    SlotInfoInterface::Deactivate();
  }
  if (_ActiveInterface == this) _ActiveInterface = nullptr;
}

void SlotInfoInterface::Activate() {
  if (Is_Active()) return;
  // The old window has to close before the pointer moves on: its Deactivate expects to find itself
  // in _ActiveInterface and reports when it does not.
  if (_ActiveInterface != nullptr) {
    if (_ActiveInterface == this) Fail_If_Reported("_ActiveInterface != this", TESS_SOURCE_NAME, __LINE__);
    else _ActiveInterface->Deactivate();
  }
  _ActiveInterface = this;
  DynamicWindowInterface::Activate();
}

void SlotInfoInterface::Deactivate() {
  if (!Is_Active()) return;
  if (_ActiveInterface != this) Fail_If_Reported("this == _ActiveInterface", TESS_SOURCE_NAME, __LINE__);
  else _ActiveInterface = nullptr;
  DynamicWindowInterface::Deactivate();
}

bool SlotInfoInterface::Show_Slot(ViewClass* view, int32_t slot, bool activate, bool centre) {
  if (Is_Active()) {
    if (Current_Slot == slot) {
      Set_View(nullptr, false);
      return false;
    }
    // An open window moves to the new slot and stays open, even when the caller passed activate as
    // false.
    activate = true;
  }
  Set_View(nullptr, false);
  // Set before Build_Content, which works from Current_Slot. A slot of -1 stands for none and
  // leaves the window without a view.
  Current_Slot = slot;
  if (slot == -1) return false;
  if (!Build_Content()) return false;
  // The window takes the size of its new content (as activation gives it) before it is placed.
  DynamicWindowClass* window = Peek_Main_Window();
  if (window != nullptr) window->Resize(window->Get_Min_Size());
  Set_Window_Position(Vector2(0.0f, 0.0f));
  Vector2 centre_at(0.0f, 0.0f);
  if (!centre) {
    const Vector2 size = window != nullptr ? window->Get_Size() : Vector2(0.0f, 0.0f);
    const float half_width = size.x * 0.5f;
    const float half_height = size.y * 0.5f;
    float mx = 0.5f, my = 0.5f;
    Input_Get_Mouse_Position(mx, my);
    // Turns the pointer's 0 to 1 fractions into a 640 by 480 plane with the origin in the middle
    // and y upwards, then puts a window corner at the pointer. For fractions 0.75 and 0.25 the
    // pointer is at (160, 120), and a window of 200 by 100 gets its centre at (60, 70).
    const float x = mx * 640.0f - 320.0f;
    const float y = 240.0f - my * 480.0f;
    centre_at.x = x >= 0.0f ? x - half_width : x + half_width;
    centre_at.y = y >= 0.0f ? y - half_height : y + half_height;
  }
  Set_Window_Position(centre_at);
  Set_View(view, activate);
  return true;
}

SlotInfoInterface* Create_Slot_Info_Window(SpaceClientClass* client, SlotDataClass* slot_data) {
  const SlotWindowHooks& hooks = Get_Slot_Window_Hooks();
  // A missing hook gives null quietly; only null data, or data that is neither inventory nor skill
  // data, reaches the report below.
  if (slot_data != nullptr && slot_data->As_Inv_Data() != nullptr)
    return hooks.Create_Item_Info_Window != nullptr ? hooks.Create_Item_Info_Window(client, slot_data->As_Inv_Data()) : nullptr;
  if (slot_data != nullptr && slot_data->As_Skill_Data() != nullptr)
    return hooks.Create_Skill_Info_Window != nullptr ? hooks.Create_Skill_Info_Window(client, slot_data->As_Skill_Data()) : nullptr;
  Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
  return nullptr;
}

// ---- the shortcut set ----

SlotDataShortcutInterface::SlotDataShortcutInterface(SlotDataInterface* window, const char* name, SpaceClientClass* client)
    : ShortcutGadgetInterface(name, client), SlotIFace(window) {
  // Both early returns leave Connected null, which tells the destructor that there is nothing to
  // disconnect.
  if (SlotIFace == nullptr) {
    Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Connected = SlotIFace->Peek_Slot_Data();
  if (Connected == nullptr) {
    Fail_If_Reported("!slotdata", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Get_Slot_Data_Signal_Map().Connect<SlotDataClass, SlotDataShortcutInterface, SlotDataEventDataChange>(
      Connected, this, &SlotDataShortcutInterface::On_Slot_Data_Change);
}

SlotDataShortcutInterface::~SlotDataShortcutInterface() {
  if (Connected != nullptr) {
    if (SlotIFace == nullptr || SlotIFace->Peek_Slot_Data() != Connected) Fail_If_Reported("!slotdata", TESS_SOURCE_NAME, __LINE__);
    Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, SlotDataShortcutInterface, SlotDataEventDataChange>(
        Connected, this, &SlotDataShortcutInterface::On_Slot_Data_Change);
    Connected = nullptr;
  }
  Accepted.clear();
}

void SlotDataShortcutInterface::Attach(ShortcutBarSet* bars) {
  // The base attaches first because Synchronise does nothing while the state is STATE_NONE.
  ShortcutGadgetInterface::Attach(bars);
  SlotDataClass* data = SlotIFace != nullptr ? SlotIFace->Peek_Slot_Data() : nullptr;
  if (data == nullptr) {
    Fail_If_Reported("!slotdata", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Synchronise(data);
}

void SlotDataShortcutInterface::On_Slot_Data_Change(SlotDataEventDataChange* /*event*/, SlotDataClass* slot_data) {
  Synchronise(slot_data);
}

SlotDataGadget* SlotDataShortcutInterface::Make_Gadget(int32_t slot, const char* key) {
  if (SlotIFace == nullptr) {
    Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // A key skips this test, since its slot is not known until Read_Key has run. The slot path
  // passes false for only_activatable, where Synchronise passes true.
  if (key == nullptr && !SlotIFace->Can_Make_Shortcut(slot, false)) return nullptr;
  ViewClass* view = SlotIFace->Get_View();
  if (view == nullptr) {
    Fail_If_Reported("!view", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  SlotDataRender* render = Create_Slot_Render(SlotDataRender::KIND_SHORTCUT, SlotIFace, nullptr);
  if (render == nullptr) {
    Fail_If_Reported("!slot_render", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (key != nullptr) {
    if (render->Read_Key(key) == nullptr) {
      render->Release_Ref();
      return nullptr;
    }
  } else {
    render->Set_Slot(slot);
  }
  SlotDataGadget* gadget = nullptr;
  {
    const LayerClass layer(view->Get_Interface_Scene(), view->Get_Interface_Camera());
    gadget = new SlotDataShortcutGadget(SlotIFace, render, layer);
  }
  render->Release_Ref();
  return gadget;
}

SlotDataGadget* SlotDataShortcutInterface::Create_Gadget(int32_t slot) { return Make_Gadget(slot, nullptr); }

SlotDataGadget* SlotDataShortcutInterface::Create_Gadget_From_Key(const char* key) {
  if (SlotIFace == nullptr) {
    Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (key == nullptr) {
    Fail_If_Reported("!key", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return Make_Gadget(-1, key);
}

bool SlotDataShortcutInterface::Get_Key(SlotDataGadget* gadget, std::string& key) {
  if (gadget == nullptr) {
    Fail_If_Reported("!sdata_gadg", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  SlotDataRender* render = gadget->Peek_Slot_Render();
  if (render == nullptr) {
    Fail_If_Reported("!srend", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The text written here is what Make_Gadget later feeds to Read_Key, so the two renderer methods
  // have to agree on its form.
  render->Write_Key(key);
  return true;
}

int SlotDataShortcutInterface::Get_Default_Bar() {
  if (SlotIFace == nullptr) {
    Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
    return 0;
  }
  return SlotIFace->As_Skill_Interface() != nullptr ? 1 : 0;
}

void SlotDataShortcutInterface::Synchronise(SlotDataClass* slot_data) {
  if (SlotIFace == nullptr) {
    Fail_If_Reported("!SlotIFace", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (slot_data == nullptr) {
    Fail_If_Reported("!slotdata", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // These returns come before Synced is set, so a call in STATE_NONE or with data that is still
  // empty does not use up the first synchronisation.
  if (Get_State() == STATE_NONE || slot_data->Peek_Aux_Data() == nullptr || slot_data->Get_Slot_Count() == 0) return;
  // Synced is read before it is set: the first pass looks for new slots only when no shortcut was
  // created before, and later passes do so regardless.
  const bool diff = Synced || !Was_Shortcut_Created();
  Synced = true;
  if (Get_State() == STATE_NOT_RESTORED && !Restore_Gadgets()) Fail_If_Reported("restored", TESS_SOURCE_NAME, __LINE__);

  std::set<int32_t> usable;
  for (int position = 0; position < slot_data->Get_Slot_Count(); ++position) {
    const int32_t slot = slot_data->Get_Slot_Entry(position);
    if (SlotIFace->Can_Make_Shortcut(slot, true)) usable.insert(slot);
  }
  if (diff) {
    // With Accepted {3, 5} and usable {3, 5, 8}, only 8 is added, unless a gadget with a shortcut
    // owner already shows it. A slot that drops out of usable and comes back counts as new again.
    std::set<int32_t> added;
    for (int32_t slot : usable)
      if (Accepted.count(slot) == 0) added.insert(slot);
    for (SlotDataGadget* gadget : Get_Gadgets()) {
      if (added.empty()) break;
      if (gadget == nullptr) {
        Fail_If_Reported("!sdata_gadg", TESS_SOURCE_NAME, __LINE__);
        continue;
      }
      if (gadget->As_SlotDataShortcutGadget() == nullptr) {
        Fail_If_Reported("!scut_gadg", TESS_SOURCE_NAME, __LINE__);
        continue;
      }
      if (gadget->Has_Shortcut_Owner()) added.erase(gadget->Get_Slot());
    }
    for (int32_t slot : added) Add_Shortcut(slot);
  }
  // Replaced even when diff is false, so the slots found on a first pass over saved shortcuts
  // count as known from then on.
  Accepted = std::move(usable);
  for (SlotDataGadget* gadget : Get_Gadgets()) {
    if (gadget == nullptr) Fail_If_Reported("!sdata_gadg", TESS_SOURCE_NAME, __LINE__);
    else gadget->Refresh(false);
  }
}
