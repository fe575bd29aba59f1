/*
 * Binds a window's buttons to its slot data and keeps them in step while the window is opened,
 * paged and moved between views. Init makes the slot data and what depends on it, so it must run
 * before a shortcut set is created. Change signals reach On_Slot_Data_Change, which either redraws
 * the gadgets or hands the slots out anew; paging moves First_Position and refills the buttons the
 * same way, through Set_Gadget_Slot. The hooks are shared by all windows and lead to sounds,
 * information windows and shortcut bars.
 */
#include "app/Client/inventory/slot_interface.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/Client/figures/charview.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/slot_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/session/sclient.h"
#include "app/input/input.h"
#include "app/input/input_event.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

// ---- hooks ----

namespace {
SlotWindowHooks WindowHooks;
}

SlotWindowHooks Set_Slot_Window_Hooks(const SlotWindowHooks& hooks) {
  SlotWindowHooks previous = WindowHooks;
  WindowHooks = hooks;
  return previous;
}
const SlotWindowHooks& Get_Slot_Window_Hooks() { return WindowHooks; }

HookSlotTable Slot_Window_Hook_Slots() {
  // The information windows are the item examination and skill information windows and the shortcut
  // bars the HUD's; the client's install fills them all.
  static constexpr std::array SLOTS = {
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Create_Item_Info_Window, Client),
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Create_Skill_Info_Window, Client),
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Peek_Shortcut_Bars, Client),
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Play_Sound, Client),
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Play_Held_Sound, Client),
      TESS_HOOK_MEMBER(SlotWindowHooks, Get_Slot_Window_Hooks(), Stop_Held_Sound, Client),
  };
  // The build stops here when a member of SlotWindowHooks is not in the list above, so a new hook
  // has to be entered there too.
  static_assert(Every_Member_Listed<SlotWindowHooks>(SLOTS));
  return SLOTS;
}

void Play_Slot_Sound(const char* name) {
  if (WindowHooks.Play_Sound != nullptr && name != nullptr) WindowHooks.Play_Sound(name);
}

// Null comes back for an empty hook and for a null name alike, and Stop_Held_Slot_Sound ignores
// null, so a caller can pass the result on without a test.
void* Play_Held_Slot_Sound(const char* name) {
  return WindowHooks.Play_Held_Sound != nullptr && name != nullptr ? WindowHooks.Play_Held_Sound(name) : nullptr;
}

void Stop_Held_Slot_Sound(void* sound) {
  if (WindowHooks.Stop_Held_Sound != nullptr && sound != nullptr) WindowHooks.Stop_Held_Sound(sound);
}

// ---- the window ----

SlotDataInterface::SlotDataInterface(SpaceClientClass* client) : Client(client) {}

SlotDataInterface::~SlotDataInterface() {
  // The order matters: leaving the view detaches the shortcut set, and the set must go while
  // SlotData is still held, because its destructor asks this window for that data.
  if (Get_View() != nullptr) SlotDataInterface::Set_View(nullptr, false);
  ShortcutUI.reset();
  if (Info_Window != nullptr) {
    Info_Window->Set_View(nullptr, false);
    Info_Window->Release_Ref();
    Info_Window = nullptr;
  }
  Drag.reset();
  Destroy_Slot_Gadgets();
  if (Connected && SlotData)
    Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, SlotDataInterface, SlotDataEventDataChange>(
        SlotData.Peek(), this, &SlotDataInterface::On_Slot_Data_Change);
  if (SelectedHilight != nullptr) {
    if (SelectedHilight->Peek_Scene() != nullptr) SelectedHilight->Remove();
    SelectedHilight->Release_Ref();
  }
}

// Kept apart from the constructor because Create_Slot_Data is virtual, and a derived version can
// be reached only after construction. If it returns null, the window has no information window and
// no signal connection, but drag and highlight are still set up.
void SlotDataInterface::Init() {
  if (SlotData) {
    Fail_If_Reported("!SlotData", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotData = RefPtr<SlotDataClass>::Adopt(Create_Slot_Data());
  if (SlotDataRender* picture = Create_Slot_Render(SlotDataRender::KIND_DRAG, this, nullptr)) {
    Drag = std::make_unique<DragSlotData>(Client, picture);
    picture->Release_Ref();
  }
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) SelectedHilight = assets->Create_Render_Obj("select01");
  if (SelectedHilight == nullptr) Fail_If_Reported("SelectedHilight", TESS_SOURCE_NAME, __LINE__);
  if (SlotData) {
    Info_Window = Create_Slot_Info_Window(Client, SlotData.Peek());
    if (Info_Window != nullptr) Info_Window->Init();
  }
  if (SlotData) {
    Get_Slot_Data_Signal_Map().Connect<SlotDataClass, SlotDataInterface, SlotDataEventDataChange>(
        SlotData.Peek(), this, &SlotDataInterface::On_Slot_Data_Change);
    Connected = true;
  }
}

void SlotDataInterface::On_Slot_Data_Change(SlotDataEventDataChange* event, SlotDataClass* slot_data) {
  if (event == nullptr) {
    Fail_If_Reported("!event", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (SlotData.Peek() != slot_data) {
    Fail_If_Reported("SlotData != slot_data", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (event->Kind == SlotDataEventDataChange::CHANGE_CONTENTS) On_Contents_Changed();
  else if (event->Kind == SlotDataEventDataChange::CHANGE_SLOTS) On_Slots_Rebuilt();
}

void SlotDataInterface::Activate() {
  InterfaceClass::Activate();
  if (As_Skill_Interface() == nullptr && SlotData) SlotData->Refresh();
}

// Needs Init to have run, since the set's constructor connects to the slot data. Set_View attaches
// the set only when the view changes, so one made after the view was given stays detached until
// the next change.
void SlotDataInterface::Create_Shortcut_UI() {
  if (ShortcutUI) {
    Fail_If_Reported("ShortcutUI", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Is_Active()) Fail_If_Reported("!Is_Active()", TESS_SOURCE_NAME, __LINE__);
  ShortcutUI = std::make_unique<SlotDataShortcutInterface>(this, Get_Shortcut_Name(), Client);
}

void SlotDataInterface::Add_Background_Gadget(RenderObjClass* object, uint32_t command) {
  if (object == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Add_Gadget(new UIBackGadgetClass(object), command, true, false);
}

// The selection is cleared before Update_Highlight, which then only takes the highlight out of its
// scene; a reopened window starts with no slot selected.
void SlotDataInterface::Deactivate() {
  if (Info_Window != nullptr) Info_Window->Deactivate();
  if (Drag) Drag->End();
  Selected_Slot = -1;
  Update_Highlight();
  InterfaceClass::Deactivate();
}

void SlotDataInterface::Think() {
  if (SlotData) SlotData->Update();
}

// Updating goes on while the window is closed, which matters to the shortcut set: it listens to
// the same slot data.
void SlotDataInterface::Think_Inactive() {
  if (SlotData) SlotData->Update();
}

bool SlotDataInterface::Handle_Command(uint32_t) { return true; }

void SlotDataInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) {
    InterfaceClass::Set_View(view, activate);
    return;
  }
  // Detaching comes before the base switches the view and attaching after it, because the shortcut
  // set's Make_Gadget takes scene and camera from the window's current view.
  if (ShortcutUI && ShortcutUI->Peek_Bars() != nullptr) ShortcutUI->Detach();
  InterfaceClass::Set_View(view, activate);
  if (Info_Window != nullptr) Info_Window->Set_View(nullptr, false);
  if (ShortcutUI && view != nullptr && Client != nullptr && view == Client->Peek_Main_View()) {
    ShortcutBarSet* bars = WindowHooks.Peek_Shortcut_Bars != nullptr ? WindowHooks.Peek_Shortcut_Bars(view) : nullptr;
    if (bars != nullptr) ShortcutUI->Attach(bars);
  }
  if (view != nullptr && SlotData) SlotData->Refresh();
}

bool SlotDataInterface::On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags) {
  if ((flags & GADGET_RIGHT_GROUP) == 0 || event == nullptr || (event->Flags & INPUT_FLAG_RELEASE) == 0) return false;
  if (gadget == nullptr || !Can_Show_Info(gadget)) return false;
  if (Info_Window == nullptr) {
    Fail_If_Reported("!Info_Window", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The result is not used: the trigger is sent and true returned also when this call closes the
  // window or finds nothing to show.
  Info_Window->Show_Slot(Get_View(), gadget->Get_Slot(), true, false);
  if (Client != nullptr) Client->Send_UI_Trigger(14);
  return true;
}

SlotDataGadget* SlotDataInterface::Add_Slot_Gadget(RenderObjClass* object, int32_t slot) {
  if (object == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  SlotDataRender* render = Create_Slot_Render(SlotDataRender::KIND_GADGET, this, object);
  if (render == nullptr) {
    Fail_If_Reported("!slot_render", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // Taken before the push, so it is the new gadget's index, and the command is one higher: the
  // third button gets position 2, command 3 and, with slot left at -2, the data's entry 2. A slot
  // of -1 asks for an empty button.
  const int position = static_cast<int>(Slot_Gadgets.size());
  auto* gadget = new SlotDataGadget(this, render);
  render->Release_Ref();
  Slot_Gadgets.push_back(gadget);
  gadget->Set_Sort_Order(Gadget_Sort_Order);
  Add_Gadget(gadget, static_cast<uint32_t>(position + 1), true, true);
  // Must follow the push and come before Set_Gadget_Slot, which empties a button at or past
  // VisibleButtons.
  VisibleButtons = static_cast<int>(Slot_Gadgets.size());
  First_Position = 0;
  const int32_t shown = slot != -2 ? slot : (SlotData ? SlotData->Get_Slot_Entry(position) : -1);
  Set_Gadget_Slot(shown, position);
  return gadget;
}

bool SlotDataInterface::Add_Slot_Gadgets(RenderObjClass* model, const char* pattern, int count) {
  if (model == nullptr || pattern == nullptr) {
    Fail_If_Reported("!bttn", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    char name[64];
    // The pattern takes one int: "b%02d" with count 3 looks for b00, b01 and b02. A missing button
    // ends the call but leaves the earlier ones in place.
    std::snprintf(name, sizeof(name), pattern, i);
    RenderObjClass* button = model->Get_Sub_Object_By_Name(name);
    if (button == nullptr) {
      Fail_If_Reported("!bttn", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    Make_Render_Obj_Unique(button, false);
    Add_Slot_Gadget(button);
    button->Release_Ref();
  }
  return true;
}

// The position is the button's index in the window, not the place in the slot data. A button past
// VisibleButtons or given -1 is disabled and loses its slot, but is hidden only under
// SLOT_HIDE_EMPTY.
void SlotDataInterface::Set_Gadget_Slot(int32_t slot, int position) {
  if (position < 0 || position >= static_cast<int>(Slot_Gadgets.size()) || Slot_Gadgets[size_t(position)] == nullptr) {
    Fail_If_Reported("!gadget", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotDataGadget* gadget = Slot_Gadgets[size_t(position)];
  if (position >= VisibleButtons || slot == -1) {
    gadget->Set_Enabled(false);
    if ((Flags & SLOT_HIDE_EMPTY) != 0) gadget->Set_Hidden(true);
    gadget->Set_Slot(-1);
  } else {
    gadget->Set_Enabled(true);
    gadget->Set_Hidden(false);
    gadget->Set_Slot(slot);
  }
  std::string name;
  Get_Button_Name(name, slot, position);
  gadget->Set_Name(name.c_str());
}

void SlotDataInterface::Refresh_Slot_Gadgets() {
  for (size_t i = 0; i < Slot_Gadgets.size(); ++i) {
    // With First_Position 8, button 3 shows entry 11. Past the end of the data the entry has to be
    // -1 for the button to be emptied.
    const int32_t slot = SlotData ? SlotData->Get_Slot_Entry(static_cast<int>(i) + First_Position) : -1;
    Set_Gadget_Slot(slot, static_cast<int>(i));
  }
  Update_Highlight();
}

void SlotDataInterface::Update_Slot_Gadgets(bool force) {
  for (SlotDataGadget* gadget : Slot_Gadgets) {
    if (gadget == nullptr) Fail_If_Reported("!gadget", TESS_SOURCE_NAME, __LINE__);
    else gadget->Refresh(force);
  }
}

void SlotDataInterface::Destroy_Slot_Gadgets() {
  for (SlotDataGadget* gadget : Slot_Gadgets) {
    if (gadget == nullptr) continue;
    Remove_Gadget(gadget);
    Destroy_Gadget(gadget);
  }
  // VisibleButtons keeps its old value here, which is why Update_Highlight also checks against the
  // size of Slot_Gadgets.
  Slot_Gadgets.clear();
}

void SlotDataInterface::Update_Highlight() {
  if (SelectedHilight == nullptr) return;
  // Removed first, so that each early return below leaves the highlight out of the scene.
  if (SelectedHilight->Peek_Scene() != nullptr) SelectedHilight->Remove();
  if (Selected_Slot == -1 || !SlotData) return;
  // Turns the slot's place in the data into a button index: place 10 with First_Position 8 is
  // button 2, while place 7 gives -1 and is off the page.
  const int q = SlotData->Get_Slot_Position(Selected_Slot) - First_Position;
  if (SlotData->Get_Slot_Position(Selected_Slot) < 0 || q < 0 || q >= VisibleButtons ||
      q >= static_cast<int>(Slot_Gadgets.size()))
    return;
  SceneClass* scene = Get_Scene();
  if (scene == nullptr) return;
  LocalInterfaceSort guard(this);
  Matrix3x4 transform = Slot_Gadgets[size_t(q)]->Get_Transform();
  Vector3 position = transform.Get_Translation();
  position.z = HIGHLIGHT_Z;
  transform.Set_Translation(position);
  SelectedHilight->Add(scene);
  SelectedHilight->Set_Transform(transform);
  SelectedHilight->Set_Hidden(false);
}

void SlotDataInterface::On_Slots_Rebuilt() {
  // The old offset counted places in the earlier slot list, so it is dropped before the refill.
  First_Position = 0;
  Refresh_Slot_Gadgets();
}

void SlotDataInterface::On_Contents_Changed() { Update_Slot_Gadgets(false); }

void SlotDataInterface::Enable_Slot_Events(bool on) {
  Set_Flags(SLOT_DRAGGABLE, on);
  for (SlotDataGadget* gadget : Slot_Gadgets)
    if (gadget != nullptr) gadget->Set_Notify_Owner(on);
}

bool SlotDataInterface::Scroll_Notches(uint32_t notches, uint32_t notch_size) {
  if (notch_size == 0) {
    Fail_If_Reported("notch_size == 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const uint32_t visible_buttons = static_cast<uint32_t>(VisibleButtons);
  if (visible_buttons % notch_size != 0) {
    Fail_If_Reported("(VisibleButtons % notch_size) != 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const uint32_t visible = visible_buttons / notch_size;
  const uint32_t count = SlotData ? static_cast<uint32_t>(SlotData->Get_Slot_Count()) : 0u;
  const uint32_t first = static_cast<uint32_t>(First_Position);
  // Keeps the unsigned subtraction below from wrapping when First_Position lies past the end of
  // the data.
  if (count + notch_size <= first + 1) return false;  // nothing from here on
  // Counts the notches from First_Position on, a partly filled one included. With 22 slots,
  // notches of 4, 12 buttons and First_Position 4 this is 21 / 4 = 5; 3 are visible, so at most 2
  // can be scrolled and First_Position ends at 12.
  const uint32_t total = (count + notch_size - first - 1) / notch_size;
  if (total <= visible) return false;
  const uint32_t n = std::min(notches, total - visible);
  if (n == 0) return false;
  First_Position = static_cast<int>(first + n * notch_size);
  Refresh_Slot_Gadgets();
  return true;
}

bool SlotDataInterface::Set_Notch(uint32_t notch, uint32_t notch_size) {
  if (notch_size == 0) {
    Fail_If_Reported("notch_size == 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const uint32_t visible_buttons = static_cast<uint32_t>(VisibleButtons);
  if (visible_buttons % notch_size != 0) {
    Fail_If_Reported("(VisibleButtons % notch_size) != 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Compared in 64 bits because notch times notch_size can exceed 32 bits.
  if (static_cast<uint64_t>(First_Position) == uint64_t(notch) * notch_size) return false;
  const uint32_t visible = visible_buttons / notch_size;
  const uint32_t count = SlotData ? static_cast<uint32_t>(SlotData->Get_Slot_Count()) : 0u;
  const uint32_t total = (count + notch_size - 1) / notch_size;
  if (total <= visible) {
    First_Position = 0;
    return false;
  }
  // The notch is capped before the multiplication, so a huge request cannot overflow it. With 22
  // slots, notches of 4 and 12 buttons there are 6 notches, 3 of them visible, so asking for notch
  // 9 gives notch 3 and First_Position 12.
  First_Position = static_cast<int>(std::min(notch, total - visible) * notch_size);
  Refresh_Slot_Gadgets();
  return true;
}
