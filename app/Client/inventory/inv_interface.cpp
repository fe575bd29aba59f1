/*
 * Runs an inventory window: its kind selects the inventory type, the flags and the shortcut mask,
 * and slot events become selections, drags, item use or transactions. A press selects a slot and
 * may begin a drag; the release goes through Drop, which finds the target and starts the one
 * InvTransaction the window owns. While that runs, new presses are ignored and the drag is kept,
 * until Think sees the transaction idle again and ends it. The panel variant at the end differs
 * only in taking its slot buttons from a model supplied by its creator.
 */
#include "app/Client/inventory/inv_interface.h"

#include <array>
#include <cstdio>

#include "app/Client/interface/drop_target.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/inventory/inv_transaction.h"
#include "app/Client/inventory/shortcut_gadgets.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkchatstream.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"

namespace {

InvWindowHooks& Hooks() {
  // A local static is built on first use, so hooks can be installed during start-up whatever the
  // order in which static objects are constructed.
  static InvWindowHooks hooks;
  return hooks;
}

constexpr uint32_t ALL_TYPES = 0xFFFFFFFFu;

// The position in this table is the window kind, because Get_Kind_Info indexes it directly: kind 4
// is HARVEST_CARGO. Rows must therefore keep their order. A shortcut mask other than 0 also makes
// Init create the shortcut bar's UI, which here concerns the ship and PDA windows for cargo and
// equipment.
const InvInterface::KindInfo KINDS[InvInterface::NUM_WINDOW_KINDS] = {
    {"SHIP_CARGO", INV_CARGO, 0x0C, 0x2000},
    {"SHIP_EQUIP", INV_EQUIP, 0x0C, ALL_TYPES},
    {"HULK_CARGO", INV_HULK_CARGO, 0x0A, 0},
    {"HULK_EQUIP", INV_HULK_EQUIP, 0x0A, 0},
    {"HARVEST_CARGO", INV_HARVEST, 0x0A, 0},
    {"COMMOD_EXCHANGE_CARGO", INV_CARGO, 0x0D, 0},
    {"COMMOD_EXCHANGE_VENDOR", INV_VENDOR, 0x0D, 0},
    {"VENDOR_TRADE", INV_VENDOR, 0x0D, 0},
    {"SHIP_EQUIP_CARGO", INV_CARGO, 0x0D, 0},
    {"SHIP_EQUIP_EQUIP", INV_EQUIP, 0x0D, 0},
    {"PDA_CARGO", INV_CARGO, 0x04, 0x2000},
    {"PDA_EQUIP", INV_EQUIP, 0x0C, ALL_TYPES},
    {"MANUFACTURE_DISPLAY", INV_MANUFACTURE_COMPONENTS, 0x08, 0},
    {"MANUFACTURE_SLOT", INV_MANUFACTURE_TARGET, 0x0C, 0},
    {"PLAYER_TRADE_DISPLAY", INV_PLAYER_TRADE, 0x0C, 0},
    {"TARGET_TRADE_DISPLAY", INV_TARGET_TRADE, 0x08, 0},
    {"PLAYER_VAULT", INV_VAULT, 0x0C, 0},
    {"REWARD_SLOT", INV_REWARD, 0x08, 0},
};

// The gadget flag a shortcut bar raises when the player uses a shortcut.
constexpr uint32_t GADGET_ACTIVATE = 0x1000;

}  // namespace

// Returns the hooks that were in place, so that a caller can put them back later.
InvWindowHooks Set_Inv_Window_Hooks(const InvWindowHooks& hooks) {
  InvWindowHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

const InvWindowHooks& Get_Inv_Window_Hooks() { return Hooks(); }

HookSlotTable Inv_Window_Hook_Slots() {
  // The NPC talk window and the cockpit are other areas'; the client's install fills both.
  static constexpr std::array SLOTS = {
      TESS_HOOK_MEMBER(InvWindowHooks, Get_Inv_Window_Hooks(), Is_NPC_Trade_Showing, Client),
      TESS_HOOK_MEMBER(InvWindowHooks, Get_Inv_Window_Hooks(), Is_Outside_Drop_Gadget, Client),
  };
  static_assert(Every_Member_Listed<InvWindowHooks>(SLOTS));
  return SLOTS;
}

// A missing client, ship, tree or flag counts as not incapacitated, so incomplete data does not
// block the player's actions.
bool Is_Player_Incapacitated(SpaceClientClass* client) {
  if (client == nullptr) return false;
  ClientObjectClass* ship = client->Find_Object(client->Get_Second_Object_ID());
  if (ship == nullptr || ship->Peek_Aux_Data() == nullptr) return false;
  BoolLeaf* flag = Find_Delta<BoolLeaf>(ship->Peek_Aux_Data(), "IsIncapacitated");
  return flag != nullptr && flag->Get();
}

bool InvInterface::Get_Kind_Info(int32_t kind, KindInfo& info) {
  // For a kind outside the table the caller's info is left untouched.
  if (kind < 0 || kind >= NUM_WINDOW_KINDS) return false;
  info = KINDS[kind];
  return true;
}

InvInterface::InvInterface(SpaceClientClass* client, int32_t kind) : SlotDataInterface(client), Window_Kind(kind) {}

InvInterface::~InvInterface() {
  if (Transaction) {
    // The transaction lets go of the view before it is destroyed.
    Transaction->Set_View(nullptr);
    Transaction.reset();
  }
  // Balances the load in Init, and only if that load took place. The loader is fetched again
  // because it may no longer exist by now.
  if (IniLoaded)
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

// The order matters. The kind's row has to set the inventory type before slot data is created,
// since Create_Slot_Data passes that type on to choose the arrays. The transaction is made last,
// so a Set_View before Init finds none and is reported.
void InvInterface::Init() {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    IniLoaded = true;
  }
  KindInfo info{};
  if (Get_Kind_Info(Window_Kind, info)) {
    Window_Name = info.Name;
    InvTypeValue = info.Inventory;
    // The low eight flags are cleared first, so that the window ends up with exactly the row's
    // flags among them and keeps none from earlier.
    Set_Flags(0xFF, false);
    Set_Flags(info.Flags, true);
    Shortcut_Mask = info.Shortcut_Mask;
  }
  if (InvTypeValue == INV_NONE) G_Assert_Failed("InvType != INV_NONE", TESS_SOURCE_NAME, __LINE__);
  SlotDataInterface::Init();
  if (Shortcut_Mask != 0) Create_Shortcut_UI();
  Transaction = std::make_unique<InvTransaction>(Get_Client());
}

SlotDataClass* InvInterface::Create_Slot_Data() { return new InvDataClass(InvTypeValue, Get_Client()); }

InvDataClass* InvInterface::Peek_Inv_Data() const { return SlotData ? SlotData->As_Inv_Data() : nullptr; }

void InvInterface::Set_View(ViewClass* view, bool activate) {
  SlotDataInterface::Set_View(view, activate);
  if (!Transaction) {
    Fail_If_Reported("!InvTransaction", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // A view that is not a UIViewClass becomes null here, and the transaction is then left without
  // one.
  Transaction->Set_View(dynamic_cast<UIViewClass*>(view));
}

void InvInterface::Deactivate() {
  if (Transaction) Transaction->Cancel();
  SlotDataInterface::Deactivate();
}

void InvInterface::Think() {
  SlotDataInterface::Think();
  if (Transaction && Transaction->Get_State() != InvTransaction::TRANSACTION_IDLE) {
    Transaction->Update();
    // Drop leaves the drag alive while its transaction is running; this is where that drag ends,
    // on the frame in which the transaction becomes idle.
    if (Transaction->Get_State() == InvTransaction::TRANSACTION_IDLE && Drag) Drag->End();
  }
}

// The name is built from the slot and not from its position, for example SHIP_CARGO_3, so it stays
// the same when a filter shifts the list.
void InvInterface::Get_Button_Name(std::string& name, int32_t slot, int /*position*/) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%d", static_cast<int>(slot));
  name = std::string(Window_Name != nullptr ? Window_Name : "Unknown") + suffix;
}

bool InvInterface::Can_Make_Shortcut(int32_t slot, bool only_activatable) {
  InvDataClass* data = Peek_Inv_Data();
  const ClientItemClass* item = data != nullptr ? data->Get_Inventory_Peek().Peek_Item_Template(slot, false) : nullptr;
  if (item == nullptr) return false;
  const int32_t type = item->Get_Item_Type();
  // The type becomes one bit: type 13 gives 0x2000, which the SHIP_CARGO mask contains, while type
  // 5 gives 0x20 and is refused there. A type without a bit, such as -1, passes the mask test at
  // the end.
  const uint32_t bit = type == -1 ? 0u : (type >= 0 && type < 32 ? 1u << type : 0u);
  if (only_activatable && (bit & ACTIVATABLE_TYPES) == 0 && (item->Get_Effect_Usage() & 0x5) == 0) return false;
  return (bit & Shortcut_Mask) == bit;
}

// Gives the name and the full stack size of the selected goods, the same count that Buy uses for a
// whole stack. With no selection or no template both outputs keep the caller's values.
void InvInterface::Get_Vendor_Selection(int32_t& count, std::string& name) {
  G_ASSERT(InvTypeValue == INV_VENDOR);
  if (Selected_Slot == InvDataClass::NO_SLOT) {
    Fail_If_Reported("slot == InvDataClass::NO_SLOT", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvDataClass* data = Peek_Inv_Data();
  const ClientItemClass* item = data != nullptr ? data->Get_Inventory_Peek().Peek_Item_Template(Selected_Slot, false) : nullptr;
  if (item == nullptr) return;
  count = item->Get_Max_Stack();
  name = item->Get_Name();
}

bool InvInterface::Buy(bool all) {
  G_ASSERT(InvTypeValue == INV_VENDOR);
  if (Selected_Slot == InvDataClass::NO_SLOT) {
    Fail_If_Reported("slot == InvDataClass::NO_SLOT", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  int32_t count = 1;
  // A whole purchase is the template's largest stack, not the amount in the vendor's slot. Without
  // a template it falls back to a single item.
  if (all) {
    InvDataClass* data = Peek_Inv_Data();
    const ClientItemClass* item =
        data != nullptr ? data->Get_Inventory_Peek().Peek_Item_Template(Selected_Slot, false) : nullptr;
    count = item != nullptr ? item->Get_Max_Stack() : 1;
  }
  return Transaction && Transaction->Start(InvTypeValue, Selected_Slot, count, true, INV_CARGO, -1);
}

bool InvInterface::Sell(bool all) {
  if (Selected_Slot == InvDataClass::NO_SLOT) {
    Fail_If_Reported("slot == InvDataClass::NO_SLOT", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  int32_t count = 1;
  if (all) {
    InvDataClass* data = Peek_Inv_Data();
    // Selling everything means the amount actually in the slot, unlike Buy, which goes by the
    // template's stack size.
    count = data != nullptr ? data->Get_Inventory_Peek().Get_Stack_Count(Selected_Slot) : 0;
  }
  return Transaction && Transaction->Start(InvTypeValue, Selected_Slot, count, true, INV_VENDOR, -1);
}

void InvInterface::Count_Items(int32_t template_id, int32_t* num_items, int32_t* num_slots) {
  if (num_items == nullptr) {
    Fail_If_Reported("!num_items", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (num_slots == nullptr) {
    Fail_If_Reported("!num_slots", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  *num_items = 0;
  *num_slots = 0;
  InvDataClass* data = Peek_Inv_Data();
  if (data == nullptr) return;
  // Ammunition slots are counted along with the item slots. Two slots holding 40 and 25 of the
  // template give 65 items in 2 slots.
  for (InvDataPeek* peek : {&data->Get_Inventory_Peek(), &data->Get_Ammo_Peek()}) {
    const int32_t count = peek->Get_Slot_Count();
    for (int32_t slot = 0; slot < count; ++slot) {
      if (peek->Get_Item_Template_ID(slot) != template_id) continue;
      *num_items += peek->Get_Stack_Count(slot);
      *num_slots += 1;
    }
  }
}

// Only sends the request, or a chat line when the player is incapacitated. The window's own data
// is not changed here.
void InvInterface::Use_Item(int32_t slot) {
  SpaceClientClass* client = Get_Client();
  if (client == nullptr) return;
  if (Is_Player_Incapacitated(client)) {
    client->Add_Chat_Message(11, INCAPACITATED_TEXT);
    return;
  }
  UseInventoryItemPacketClass packet(client->Get_Player_ID(), static_cast<uint8_t>(InvTypeValue),
                                     static_cast<uint8_t>(slot));
  client->Send_Packet(&packet);
}

// The tests run in a fixed order: a right-button release outside a drag, a shortcut's activation,
// a loot window, and then ordinary selecting and dragging. An earlier case keeps the later ones
// from seeing the event.
bool InvInterface::On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags) {
  if (gadget == nullptr || event == nullptr) return false;
  const int32_t slot = gadget->Get_Slot();
  const bool release = (event->Flags & INPUT_FLAG_RELEASE) != 0;
  const bool right = (flags & GADGET_RIGHT_GROUP) != 0;

  if (right && release && (!Drag || Drag->Get_State() != DragMouseClass::STATE_DRAGGING)) {
    // The right press may have begun a drag that did not get as far as dragging. It is ended here
    // before the base class handles the click.
    if (Drag) Drag->End();
    return SlotDataInterface::On_Slot_Gadget_Event(gadget, event, flags);
  }
  if ((flags & GADGET_ACTIVATE) != 0) {
    if (gadget->As_SlotDataShortcutGadget() == nullptr) {
      Fail_If_Reported("!gadget->As_SlotDataShortcutGadget()", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    // The same check as a click on the shortcut: nothing is used while incapacitated.
    if (release) Use_Item(slot);
    return true;
  }
  if ((Flags & SLOT_LOOT) != 0) {
    // In a loot window a release takes the slot's contents without any drag, and only while no
    // other transaction is running. Presses are consumed without effect.
    if (release && slot >= 0 && Transaction && Transaction->Get_State() == InvTransaction::TRANSACTION_IDLE)
      Transaction->Start(InvTypeValue, slot, InvTransaction::MAX_ITEMS, true, INV_NONE, -1);
    return true;
  }
  if (release) {
    SoftwareMouseClass* mouse = Get_Client() != nullptr ? Get_Client()->Peek_Software_Mouse() : nullptr;
    // A release can also belong to a drag begun in another window. When there is a mouse object,
    // its picture must be this window's own drag before Drop may act on it.
    const bool our_drag = Drag && (mouse == nullptr || mouse->Peek_Drag_Picture() == Drag.get()) &&
                          Drag->Get_State() != DragMouseClass::STATE_INACTIVE;
    if ((Flags & SLOT_DRAGGABLE) != 0 && Transaction && Transaction->Get_State() == InvTransaction::TRANSACTION_IDLE &&
        our_drag) {
      // Drop returns false while its transaction is still running. The drag is then kept, and
      // Think ends it.
      if (Drop(gadget)) Drag->End();
    }
  } else {
    On_Slot_Press(gadget, event, right);
  }
  return false;
}

void InvInterface::On_Slot_Press(SlotDataGadget* gadget, InputEvent* event, bool right) {
  // A press does nothing while a transaction is pending or anything is being dragged, so that the
  // slot and mode of the move in progress are not replaced.
  if (Transaction && Transaction->Get_State() != InvTransaction::TRANSACTION_IDLE) return;
  SoftwareMouseClass* mouse = Get_Client() != nullptr ? Get_Client()->Peek_Software_Mouse() : nullptr;
  if (mouse != nullptr && mouse->Peek_Drag_Picture() != nullptr) return;
  if (Drag && Drag->Get_State() != DragMouseClass::STATE_INACTIVE) return;
  const int32_t slot = gadget->Get_Slot();
  if ((Flags & SLOT_SELECTABLE) != 0) {
    InvDataClass* data = Peek_Inv_Data();
    const int32_t id = data != nullptr ? data->Get_Inventory_Peek().Get_Item_Template_ID(slot) : -2;
    // In a selectable window an empty or absent slot stops here, so it neither changes the
    // selection nor begins a drag.
    if (id == -1 || id == -2) return;
    Selected_Slot = slot;
    Update_Highlight();
    Play_Slot_Sound("TextClick03.wav");
  }
  if ((Flags & SLOT_DRAGGABLE) != 0 && Drag) {
    // Control or Alt takes one item; the right button or Shift takes all. Control is tested first,
    // so Control with Shift still means one. A plain left press leaves the amount to be asked for.
    int mode = DragSlotData::DRAG_ASK;
    if ((event->Flags & (INPUT_FLAG_CONTROL | INPUT_FLAG_ALT)) != 0) mode = DragSlotData::DRAG_ONE;
    else if (right || (event->Flags & INPUT_FLAG_SHIFT) != 0) mode = DragSlotData::DRAG_ALL;
    Drag->Begin(slot, mode);
  }
}

// Resolves a release into a click or a drop. True tells the caller to end the drag now, false that
// a transaction has taken over and the drag must wait for it. Drag has to exist, which the caller
// has checked.
bool InvInterface::Drop(SlotDataGadget* gadget) {
  SpaceClientClass* client = Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  const int32_t from_slot = Drag->Get_Slot();
  const int mode = Drag->Get_Mode();
  if (from_slot == InvDataClass::NO_SLOT) {
    Fail_If_Reported("from_slot == InvDataClass::NO_SLOT", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  if (!Drag->Release()) {
    // A click, not a drag.
    if (gadget != nullptr && gadget->As_SlotDataShortcutGadget() != nullptr) Use_Item(from_slot);
    // With no hook installed the trade window counts as closed, and a click then sells nothing.
    const bool trade = Hooks().Is_NPC_Trade_Showing != nullptr && Hooks().Is_NPC_Trade_Showing(client);
    if ((InvTypeValue == INV_CARGO || InvTypeValue == INV_VAULT) && trade && Transaction) {
      // During a trade a click with a modifier or the right button sells straight away. A plain
      // click has the mode DRAG_ASK, matches neither branch and only selects.
      if (mode == DragSlotData::DRAG_ONE) {
        Transaction->Start(InvTypeValue, from_slot, 1, true, INV_VENDOR, 0);
      } else if (mode == DragSlotData::DRAG_ALL) {
        InvDataClass* data = Peek_Inv_Data();
        const int32_t stack = data != nullptr ? data->Get_Inventory_Peek().Get_Stack_Count(from_slot) : 0;
        Transaction->Start(InvTypeValue, from_slot, stack, true, INV_VENDOR, 0);
      }
    } else if (InvTypeValue == INV_VENDOR) {
      if (mode == DragSlotData::DRAG_ONE) Buy(false);
      else if (mode == DragSlotData::DRAG_ALL) Buy(true);
    }
    return true;
  }
  ViewClass* view = Get_View();
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  GadgetClass* target = Get_Drop_Target_Under_Mouse(manager);
  // Shortcut buttons are tested before item slots and before the shortcut-gadget check below, so
  // that a shortcut can be dropped onto another shortcut button.
  if (auto* button = dynamic_cast<ShortcutBarButton*>(target)) {
    if (ShortcutUI) ShortcutUI->Add_Shortcut(from_slot, button);
    return true;
  }
  if ((gadget != nullptr && gadget->As_SlotDataShortcutGadget() != nullptr) || target == nullptr) return true;
  if (auto* slot_gadget = dynamic_cast<SlotDataGadget*>(target)) {
    SlotDataClass* data = slot_gadget->Get_Slot_Data();
    if (data != nullptr && data->As_Inv_Data() != nullptr) {
      // A slot that does not notify its owner takes no drops: the drag ends and nothing is moved.
      if (!slot_gadget->Get_Notify_Owner()) return true;
      Drop_On_Slot(from_slot, slot_gadget);
      return !Transaction || Transaction->Get_State() == InvTransaction::TRANSACTION_IDLE;
    }
  }
  if (Hooks().Is_Outside_Drop_Gadget != nullptr && Hooks().Is_Outside_Drop_Gadget(client, target)) {
    Drop_Outside(from_slot, mode);
    return !Transaction || Transaction->Get_State() == InvTransaction::TRANSACTION_IDLE;
  }
  return true;
}

int32_t InvInterface::Drop_Count(int32_t slot, int mode) {
  if (mode == DragSlotData::DRAG_ONE) return 1;
  InvDataClass* data = Peek_Inv_Data();
  if (data == nullptr) return 0;
  // Loaded ammunition comes before the item itself: a slot with a stack of 1 and 200 rounds gives
  // 200. The count is the same for DRAG_ASK and DRAG_ALL; the difference is passed to the
  // transaction separately, as a flag.
  const int32_t ammo = data->Get_Ammo_Peek().Get_Slot_Count() > slot ? data->Get_Ammo_Peek().Get_Stack_Count(slot) : 0;
  return ammo != 0 ? ammo : data->Get_Inventory_Peek().Get_Stack_Count(slot);
}

bool InvInterface::Drop_On_Slot(int32_t from_slot, SlotDataGadget* target) {
  InvDataClass* data = Peek_Inv_Data();
  const int32_t id = data != nullptr ? data->Get_Inventory_Peek().Get_Item_Template_ID(from_slot) : -2;
  if (id == -1 || id == -2) return false;
  const int mode = Drag ? Drag->Get_Mode() : DragSlotData::DRAG_ASK;
  const int32_t count = Drop_Count(from_slot, mode);
  SlotDataClass* target_data = target != nullptr ? target->Get_Slot_Data() : nullptr;
  // The destination type comes from the target gadget's own data, so the same path serves a move
  // within this window and one into another inventory window.
  InvDataClass* to = target_data != nullptr ? target_data->As_Inv_Data() : nullptr;
  if (to == nullptr) {
    Fail_If_Reported("!to", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The selection is dropped before the transaction starts and is not restored if the start fails,
  // so no highlight stays on a slot whose item may be leaving.
  Selected_Slot = InvDataClass::NO_SLOT;
  Update_Highlight();
  return Transaction && Transaction->Start(InvTypeValue, from_slot, count, mode == DragSlotData::DRAG_ALL,
                                           to->Get_Inv_Type(), target->Get_Slot());
}

bool InvInterface::Drop_Outside(int32_t from_slot, int mode) {
  // Goods still belonging to the vendor cannot be thrown away. Elsewhere the item goes to the dump
  // type, except that one from the player's own trade goes back to cargo.
  if (InvTypeValue == INV_VENDOR) return false;
  const int32_t count = Drop_Count(from_slot, mode);
  if (count == 0) return false;
  return Transaction &&
         Transaction->Start(InvTypeValue, from_slot, count, mode == DragSlotData::DRAG_ALL,
                            InvTypeValue == INV_PLAYER_TRADE ? INV_CARGO : INV_DUMP, -1);
}

// ---- panel ----

InvPanelInterface::InvPanelInterface(SpaceClientClass* client, RenderObjClass* host, int count, const char* pattern,
                                     int32_t kind)
    : InvInterface(client, kind) {
  // Collects the model's parts by number from 0 on, and builds no gadgets yet. A part that is not
  // found is reported and skipped, so the panel may end up with fewer slots than asked for.
  // Objects holds a reference to each part found.
  for (int i = 0; i < count && host != nullptr && pattern != nullptr; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, i);
    RenderObjClass* object = host->Get_Sub_Object_By_Name(name);
    if (object == nullptr) {
      Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    Objects.push_back(object);
  }
}

InvPanelInterface::~InvPanelInterface() {
  // Only matters if Init did not run, as Init gives these references back itself and empties the
  // list.
  for (RenderObjClass* object : Objects) object->Release_Ref();
  Objects.clear();
}

void InvPanelInterface::Init() {
  InvInterface::Init();
  for (RenderObjClass* object : Objects) {
    // The part is made unique before the gadget is built on it, so that changes made for this slot
    // do not show on other models sharing the same data.
    Make_Render_Obj_Unique(object, false);
    Add_Slot_Gadget(object, -2);
    object->Release_Ref();
  }
  // Emptied because the references are already released; otherwise the destructor would release
  // them a second time.
  Objects.clear();
}
