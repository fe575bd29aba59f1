/*
 * Converts between slots and slider notches, and passes pointer input from one gadget on to
 * another. On the slider side, the window's layout gives slots per notch, the slot count gives the
 * range, and each move hands the rounded position back to the window. Set_Range has to run before
 * the range can follow the slot count, since both notch numbers start at zero. On the proxy side,
 * Target decides the route: with one set, events and render object queries go to it, otherwise the
 * button answers itself. The left sticky gadget is state shared by all gadgets, so a proxy that
 * changes it keeps the former one to put back.
 */
#include "app/Client/inventory/slot_paging.h"

#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/slot_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

// ---- the slider ----

GadgetInvSlider::GadgetInvSlider(SlotDataInterface* window, RenderObjClass* model, bool horizontal, int slider_number)
    : GadgetSlider(false), Inventory(window) {
  if (model != nullptr) Setup(model, horizontal, slider_number);
  if (Inventory == nullptr) {
    Fail_If_Reported("!Inventory", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotData = Inventory->Peek_Slot_Data();
  if (SlotData == nullptr) {
    Fail_If_Reported("!SlotData", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // This reference keeps the slot data alive for as long as the signal map connects it to this
  // slider. On the early returns above SlotData stays null, and the destructor relies on that.
  SlotData->Add_Ref();
  Get_Slot_Data_Signal_Map().Connect<SlotDataClass, GadgetInvSlider, SlotDataEventDataChange>(SlotData, this,
                                                                                              &GadgetInvSlider::On_Slot_Data_Change);
}

GadgetInvSlider::~GadgetInvSlider() {
  if (SlotData == nullptr) return;
  // Disconnecting comes before the release, because Release_Ref may drop the last reference and
  // the connection is looked up by this pointer.
  Get_Slot_Data_Signal_Map().Disconnect<SlotDataClass, GadgetInvSlider, SlotDataEventDataChange>(SlotData, this,
                                                                                                 &GadgetInvSlider::On_Slot_Data_Change);
  SlotData->Release_Ref();
}

void GadgetInvSlider::Set_Range(int rows, int columns) {
  if (Inventory == nullptr) {
    Fail_If_Reported("!Inventory", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!Has_Parts()) {
    Fail_If_Reported("!Is_Attached()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // With 4 rows and 6 columns, a horizontal slider gets 4 slots per notch and 6 visible notches; a
  // vertical one gets 6 and 4.
  SlotsPerNotch = Is_Horizontal() ? rows : columns;
  VisibleNotches = Is_Horizontal() ? columns : rows;
  // Forced, since a new layout changes the notches even when the slot count is the same as before.
  Update_Range(true);
}

void GadgetInvSlider::Update_Range(bool force) {
  if (!Has_Parts()) {
    Fail_If_Reported("!Is_Attached()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Inventory == nullptr) {
    Fail_If_Reported("!Inventory", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (SlotsPerNotch <= 0) {
    Fail_If_Reported("SlotsPerNotch <= 0", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (VisibleNotches <= 0) {
    Fail_If_Reported("VisibleNotches <= 0", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotDataClass* data = Inventory->Peek_Slot_Data();
  const int count = data != nullptr ? data->Get_Slot_Count() : 0;
  if (!force && count == LastCount) return;
  LastCount = count;
  // Rounds up so that a partly filled last notch can be reached: at 4 slots per notch, 10 slots
  // give (4 + 10 - 1) / 4 = 3 notches, 8 give 2 and 0 give 0.
  const int notches = (SlotsPerNotch + count - 1) / SlotsPerNotch;
  GadgetSlider::Set_Range(static_cast<float>(notches), static_cast<float>(VisibleNotches), true);
}

bool GadgetInvSlider::Hit_Test(float x, float y) {
  // Tests the conditions of Update_Range beforehand, so that a pointer passing over a slider not
  // yet set up raises no reports.
  if (SlotsPerNotch > 0 && VisibleNotches > 0 && Has_Parts() && Inventory != nullptr) Update_Range(false);
  return GadgetSlider::Hit_Test(x, y);
}

void GadgetInvSlider::Set_Value(float value, bool force) {
  GadgetSlider::Set_Value(value, force);
  // The value is read back from the base class, so the window follows what the slider really
  // holds. Adding a half picks the nearest notch: 2.4 goes to 2 and 2.5 to 3.
  if (SlotsPerNotch != 0 && Inventory != nullptr)
    Inventory->Set_Notch(static_cast<uint32_t>(static_cast<int>(Get_Value() + 0.5f)), static_cast<uint32_t>(SlotsPerNotch));
}

void GadgetInvSlider::On_Slot_Data_Change(SlotDataEventDataChange* event, SlotDataClass* /*slot_data*/) {
  if (event == nullptr) {
    Fail_If_Reported("!event", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Going through Set_Value rewinds the window to notch 0 along with the slider; other kinds of
  // change leave the position alone.
  if (event->Kind == SlotDataEventDataChange::CHANGE_SLOTS) Set_Value(0.0f, false);
}

// ---- the proxy gadgets ----

ProxyGadgetClass::ProxyGadgetClass(RenderObjClass* object, const Matrix3x4& transform, uint32_t event_mask)
    : SubObjectButtonClass(object, event_mask, 3), Own_Event_Mask(event_mask) {
  if (object != nullptr) object->Set_Transform(transform);
}

bool ProxyGadgetClass::Hit_Test(float x, float y) {
  // The qualified call passes by this class's override, which would answer with the target's
  // object instead of the button's own.
  RenderObjClass* own = RenderObjGadgetClass::Get_Render_Object();
  if (Target == nullptr && (own == nullptr || own->Is_Hidden())) return false;
  const bool hit = RenderObjGadgetClass::Hit_Test(x, y);
  // Written on a miss as well, so the target loses the bit once the pointer is elsewhere.
  if (Target != nullptr) Target->Set_State_Bits(GADGET_STATE_UNDER_MOUSE, hit);
  return hit;
}

bool ProxyGadgetClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (Target != nullptr) return Target->Fire_Event(event, x, y, flags);
  return SubObjectButtonClass::Fire_Event(event, x, y, flags);
}

RenderObjClass* ProxyGadgetClass::Get_Render_Object() {
  if (Target != nullptr) return Target->Get_Render_Object();
  return SubObjectButtonClass::Get_Render_Object();
}

GadgetClass* ProxyGadgetClass::Save_Sticky(bool on) {
  if (StickySaved) Fail_If_Reported("!StickySave", TESS_SOURCE_NAME, __LINE__);
  // The saved gadget may itself be null, so StickySaved and not the pointer tells whether there is
  // something to restore.
  StickySave = GadgetClass::Left_Sticky();
  StickySaved = true;
  GadgetClass::Left_Sticky() = on ? (Target != nullptr ? Target : this) : nullptr;
  return GadgetClass::Left_Sticky();
}

void ProxyGadgetClass::Restore_Sticky() {
  if (!StickySaved) return;
  GadgetClass::Left_Sticky() = StickySave;
  StickySave = nullptr;
  StickySaved = false;
}

ProxyModelGadgetClass::~ProxyModelGadgetClass() { Drop_Model(); }

void ProxyModelGadgetClass::Drop_Model() {
  if (Target_Model == nullptr) return;
  if (Target_Model->Peek_Scene() != nullptr) Target_Model->Remove();
  Target_Model->Release_Ref();
  Target_Model = nullptr;
}

void ProxyModelGadgetClass::Set_Target(GadgetClass* target) {
  Drop_Model();
  // Back to the button's own mask first, so that a null target leaves a plain button and not the
  // mask of the former target.
  Set_Event_Mask(Own_Event_Mask);
  ProxyGadgetClass::Set_Target(target);
  if (target == nullptr) return;
  RenderObjClass* model = target->Get_Render_Object();
  while (model != nullptr && model->Get_Container() != nullptr) model = model->Get_Container();
  if (model != nullptr) {
    model->Add_Ref();
    Target_Model = model;
    // Target is already set here, so the unqualified getter would return the target's object and
    // the model would not move to this button's place.
    if (RenderObjClass* own = RenderObjGadgetClass::Get_Render_Object()) model->Set_Transform(own->Get_Transform());
    if (Target_Model->Peek_Scene() == nullptr && Get_Layer().Peek_Scene() != nullptr) Get_Layer().Peek_Scene()->Add_Render_Object(Target_Model);
  }
  Set_Event_Mask(target->Get_Event_Mask());
}

ShortcutBarProxyGadget::ShortcutBarProxyGadget(RenderObjClass* object, const Matrix3x4& transform, ShortcutBarProxyOwner* bar,
                                               int button_index)
    : ProxyGadgetClass(object, transform, EVENT_MASK), Bar(bar), Button_Index(button_index) {}

bool ShortcutBarProxyGadget::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  const bool used = ProxyGadgetClass::Fire_Event(event, x, y, flags);
  if (used && Bar != nullptr) {
    // The bar hears only of events that were used, and a press takes precedence if both flags are
    // set.
    if ((flags & GADGET_LEFT_PRESS) != 0) Bar->Set_Active_Shortcut(this);
    else if ((flags & GADGET_LEFT_RELEASE) != 0) Bar->Clear_Active_Shortcut();
  }
  return used;
}

bool ShortcutBarProxyGadget::Place_Shortcut(GadgetClass* gadget) {
  return Bar != nullptr && Bar->Place_Shortcut(gadget, Button_Index);
}

void ShortcutBarProxyGadget::Notify_Target() {
  // The cast gives null for no target and for a target of another type, and both are passed over.
  if (auto* shortcut = dynamic_cast<SlotDataGadget*>(Target)) shortcut->Copy_Tool_Tip_To(this);
}
