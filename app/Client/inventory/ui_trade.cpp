/*
 * Runs the trade screen between a vendor and the player. Vendor items pass a filter, by category
 * or by owned templates, then Sort_Items orders their slots into Sorted_Slots and
 * Refresh_Slot_Gadgets shows the stretch that starts at First_Position. Sales work on the
 * selection in the PDA's cargo page, which Activate opens and Deactivate closes. Think refreshes
 * the credits, reads the dialog's answer, renews the filter and sets the buttons. A question to
 * the player leaves its follow-up in Pending_Action, which Check_Confirmation carries out. Init
 * builds the gadgets and has to run before the screen is activated.
 */
#include "app/Client/inventory/ui_trade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/inventory/inv_renders.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_paging.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/inventory/ui_pda_inventory.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/input/input_event.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/device/texture.h"

namespace {

// Indexed by button number, with the category tabs first. Each name is the model part, the stem of
// a label such as buy_ce02a and, through its position, the command COMMAND_CATEGORY0 + i, so the
// order cannot be changed on its own.
const char* const BUTTON_NAMES[VendorTradeInterface::NUM_BUTTONS] = {
    "category00", "category01", "category02", "category03", "category04", "category05", "buy",
    "buy_stack",  "sell",       "sellall",    "compare",    "sort",       "exit"};

// Indexed by item type, which is also the bit number in the vendor's category mask: Goods is type
// 14 and bit 14.
const char* const ITEM_TYPE_NAMES[] = {"Devices", "Weapon",     "Shields",   "Sensors",    "Resources",
                                       "Ejection", "Turrets",   "Engines",   "Reactors",   "Controller",
                                       "Robots",  "Ammo",       "Equipable", "Activatable", "Goods",
                                       "Beam",    "Missile",    "Projectile", "Counter"};
constexpr int NUM_ITEM_TYPES = 19;

bool Sort_By_Name() {
  OptionsClass* options = OptionsClass::Get_Instance();
  return options != nullptr && options->Get_Bool(VendorTradeInterface::SORT_OPTION);
}

FontSys* Text_Of(RenderObjClass* model, const char* name) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  return fonts != nullptr && model != nullptr ? fonts->Get_Text(name, model) : nullptr;
}

}  // namespace

const char* Item_Type_Name(int32_t item_type) {
  return item_type >= 0 && item_type < NUM_ITEM_TYPES ? ITEM_TYPE_NAMES[item_type] : "";
}

// The price is cut to whole credits before multiplying, so 10 items at 2.9 are quoted as 20. The
// product is formed in 64 bits: 100 items at 50,000,000 give 5,000,000,000, which 32 bits could
// not hold. A very long name is cut by the buffer.
std::string Purchase_Confirmation_Text(int32_t max_stack, const std::string& name, float price) {
  const int64_t total = static_cast<int64_t>(max_stack) * static_cast<int64_t>(static_cast<int32_t>(price));
  char text[512];
  std::snprintf(text, sizeof text, "Confirm purchase of %d %s for %s credits?", static_cast<int>(max_stack), name.c_str(),
                Format_Credits(total).c_str());
  return text;
}

// Unlike in the purchase text, the fraction of the price is kept and only the total is rounded to
// the nearest credit: 10 items at 2.9 give 29.
std::string Sell_All_Confirmation_Text(int32_t stack, float price) {
  const int64_t total = static_cast<int64_t>(static_cast<double>(stack) * static_cast<double>(price) + 0.5);
  return "Are you sure you want to sell the whole stack for " + Format_Credits(total) + " credits?";
}

// Decides whether a sale needs a question; an empty string means it does not. The price loses its
// fraction and the half is an integer division. With an average cost of 101 the half is 50: a
// price of 49.9 counts as 49 and gives the strong warning, 50 to 100 give the mild one, and 101
// gives none.
std::string Loss_Warning_Text(int32_t item_type, float price, int32_t ave_cost) {
  const int32_t p = static_cast<int32_t>(price);
  if (item_type != VendorTradeInterface::GOODS_TYPE || p >= ave_cost) return std::string();
  if (p < ave_cost / 2) return "You will take significant losses on this sale. Do you wish to proceed?";
  return "You will take a loss on this sale. Do you wish to proceed?";
}

// The vectors get their full size here with null entries, so indexing by button or row is valid
// even when Init has built nothing.
VendorTradeInterface::VendorTradeInterface(SpaceClientClass* client, PDAPageHost* pda)
    : InvInterface(client, VENDOR_TRADE), Buttons(NUM_BUTTONS, nullptr), Row_Highlights(ROWS, nullptr),
      RowTextures(ROWS, nullptr), PDA(pda) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    IniLoaded = true;
  }
  G_ASSERT(PDA != nullptr);
}

// Each resource is checked on its own, because Init may have stopped early. The texts are removed
// while the mesh still exists, as the mesh is the key they are found by.
VendorTradeInterface::~VendorTradeInterface() {
  if (Slider != nullptr) {
    Remove_Gadget(Slider);
    Destroy_Gadget(Slider);
    Slider = nullptr;
  }
  // The message lines about this trade go with the screen.
  if (SpaceClientClass* client = Get_Client())
    if (SessionLineDisplay* lines = client->Peek_Line_Display()) lines->Clear_Lines();
  Sorted_Slots.clear();
  if (StandardBttnTexture != nullptr) StandardBttnTexture->Release_Ref();
  if (SelectedBttnTexture != nullptr) SelectedBttnTexture->Release_Ref();
  Compare_Inventories.clear();
  if (InterfaceMesh != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(InterfaceMesh);
    Remove_Render_Object(InterfaceMesh);
    InterfaceMesh->Release_Ref();
    InterfaceMesh = nullptr;
  }
  if (IniLoaded)
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

// Builds the gadgets from the model's named parts. A missing mesh or failed slot rows end it with
// InterfaceMesh null; a single missing part is reported and skipped, which leaves its vector entry
// null for later code to test.
void VendorTradeInterface::Init() {
  InvInterface::Init();
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  InterfaceMesh = assets != nullptr ? assets->Create_Render_Obj(MODEL) : nullptr;
  if (InterfaceMesh == nullptr) {
    Fail_If_Reported("!InterfaceMesh", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(InterfaceMesh);
  Add_Render_Object(InterfaceMesh);
  if (!Add_Slot_Gadgets(InterfaceMesh, "ce02a.W%02d", ROWS) || Slot_Gadgets.empty()) {
    // Undoes the steps above and nulls the pointer, so the destructor does not release the mesh a
    // second time.
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(InterfaceMesh);
    Remove_Render_Object(InterfaceMesh);
    InterfaceMesh->Release_Ref();
    InterfaceMesh = nullptr;
    return;
  }
  const int order = Slot_Gadgets[0]->Get_Sort_Order();
  for (int row = 0; row < ROWS && row < static_cast<int>(Slot_Gadgets.size()); ++row) {
    SlotDataGadget* gadget = Slot_Gadgets[size_t(row)];
    SlotDataRender* render = gadget != nullptr ? gadget->Peek_Slot_Render() : nullptr;
    auto* trade = render != nullptr ? static_cast<InvTradeRender*>(render->As_Inv_Trade_Render()) : nullptr;
    if (trade == nullptr) Fail_If_Reported(gadget == nullptr ? "!bttn" : render == nullptr ? "!sd_render" : "!trade_render", TESS_SOURCE_NAME, __LINE__);
    else trade->Bind_Row_Texts(InterfaceMesh, row, MODEL);
    char name[32];
    std::snprintf(name, sizeof name, "HIGHLIGHT%02d", row);
    RenderObjClass* object = InterfaceMesh->Get_Sub_Object_By_Name(name);
    if (object == nullptr) {
      Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // Made unique first, because Set_Row_Texture later changes the texture of one row and the
    // others must keep theirs.
    Make_Render_Obj_Unique(object, false);
    auto* highlight = new ProxyGadgetClass(object, object->Get_Transform(), 0x55);
    if (row == 0) {
      // The screen keeps its own reference (released in the destructor); the row only lends its texture.
      StandardBttnTexture = Get_Render_Obj_Texture(object, 0);
      if (StandardBttnTexture != nullptr) StandardBttnTexture->Add_Ref();
    }
    object->Release_Ref();
    // The highlight acts for the slot gadget of its row and sorts one below it. Its own command is
    // not expected in Handle_Command, which asserts on it.
    highlight->Set_Target(gadget);
    if (gadget != nullptr) highlight->Set_Sort_Order(gadget->Get_Sort_Order() - 1);
    Add_Gadget(highlight, COMMAND_HIGHLIGHT0 + static_cast<uint32_t>(row));
    Row_Highlights[size_t(row)] = highlight;
  }
  G_ASSERT(StandardBttnTexture != nullptr);
  SelectedBttnTexture = assets->Get_Texture("I_blank_SEL.tga");
  G_ASSERT(SelectedBttnTexture != nullptr);
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  for (int i = 0; i < NUM_BUTTONS; ++i) {
    RenderObjClass* part = InterfaceMesh->Get_Sub_Object_By_Name(BUTTON_NAMES[i]);
    if (part == nullptr) {
      Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    Make_Render_Obj_Unique(part, false);
    auto* button = new SubObjectButtonClass(part, 0x55, 4);
    part->Release_Ref();
    button->Set_Sort_Order(order);
    Add_Gadget(button, COMMAND_CATEGORY0 + static_cast<uint32_t>(i));
    Buttons[size_t(i)] = button;
    if (i != BUTTON_EXIT) {
      char label_name[48];
      std::snprintf(label_name, sizeof label_name, "%s_ce02a", BUTTON_NAMES[i]);
      FontSys* label = fonts != nullptr ? fonts->Get_Text(label_name, InterfaceMesh) : nullptr;
      if (label != nullptr) button->Set_Overlay(label);
    }
  }
  Add_Background_Gadget(InterfaceMesh, COMMAND_BACKGROUND);
  Slider = new GadgetInvSlider(this, InterfaceMesh, false, 0);
  Slider->Set_Range(5, 1);
  Slider->Set_Sort_Order(order);
  Add_Gadget(Slider, COMMAND_SLIDER, true, true);
  // Alt+S sells and Alt+B buys. The keys bypass the buttons, so Handle_Command checks that the
  // matching button is enabled.
  InputEvent sell;
  sell.Code = 83;
  sell.Flags = INPUT_FLAG_ALT;
  Add_Key(sell, COMMAND_SELL);
  InputEvent buy;
  buy.Code = 66;
  buy.Flags = INPUT_FLAG_ALT;
  Add_Key(buy, COMMAND_BUY);
  if (Buttons[BUTTON_COMPARE] != nullptr) Buttons[BUTTON_COMPARE]->Set_Tool_Tip("UI_TRADE", "COMPARE");
  if (RenderObjClass* tutorial = InterfaceMesh->Get_Sub_Object_By_Name("tutorial")) {
    tutorial->Set_Hidden(true);
    tutorial->Release_Ref();
  }
  Set_Sort_Label();
}

// The label names the order a click would bring, not the one in force: while sorted by name it
// reads "Price sort".
void VendorTradeInterface::Set_Sort_Label() {
  SubObjectButtonClass* sort = Buttons[BUTTON_SORT];
  if (sort == nullptr) return;
  const bool by_name = Sort_By_Name();
  if (FontSys* label = Text_Of(InterfaceMesh, "sort_ce02a")) label->Change_Text(by_name ? "Price sort" : "Name sort", 0);
  sort->Set_Tool_Tip("UI_TRADE", by_name ? "SORT_PRICE" : "SORT_NAME");
}

// Prefers the screen's own dialog and falls back to the view's box. The casts give null for a null
// or differently typed view, so callers test the result.
DialogBoxClass* VendorTradeInterface::Peek_Dialog() const {
  if (Dialog != nullptr) return Dialog;
  auto* view = dynamic_cast<UIViewClass*>(Get_View());
  return view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
}

bool VendorTradeInterface::Dialog_Showing() const {
  DialogBoxClass* dialog = Peek_Dialog();
  return dialog != nullptr && dialog->Is_Active();
}

void VendorTradeInterface::Show_Dialog(const std::string& text) {
  // Kept in a member so that the characters passed to the dialog outlive the argument.
  LastDialogText = text;
  if (DialogBoxClass* dialog = Peek_Dialog()) dialog->Show(DIALOG, false, LastDialogText.c_str(), 320, false, false);
}

// The cargo page is put into trade mode before it opens. The base activation precedes
// Select_Category, because Refresh_Slot_Gadgets does nothing while the screen is inactive.
void VendorTradeInterface::Activate() {
  if (PDA == nullptr) {
    Fail_If_Reported("!PDA", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  LocalInterfaceSort sort(this);
  Set_Cargo_Page_Trade_Mode(PDA->Get_Cargo_Page(), true);
  PDA->Open_PDA_Page(PDAPageHost::PAGE_CARGO);
  SlotDataInterface::Activate();
  Show_Credits(true);
  Select_Category(0);
  // Makes Think renew the filter on the next three updates even if the cargo does not change.
  Refresh_Countdown = 3;
}

void VendorTradeInterface::Deactivate() {
  Current_Category = NO_CATEGORY;
  DialogBoxClass* dialog = Peek_Dialog();
  // The box can belong to the view and may be showing another question, so it is closed only if it
  // was opened under this screen's type name.
  if (dialog != nullptr && dialog->Is_Active() && std::string(dialog->Get_Type_Name()) == DIALOG) dialog->Close(DIALOG);
  Pending_Action = PENDING_NONE;
  if (PDA != nullptr) {
    Set_Cargo_Page_Trade_Mode(PDA->Get_Cargo_Page(), false);
    PDA->Close_PDA_Page(PDAPageHost::PAGE_CARGO);
  }
  Sorted_Slots.clear();
  InvInterface::Deactivate();
}

void VendorTradeInterface::Set_Vendor_Filter(uint32_t mask, const std::unordered_set<int32_t>* templates) {
  if (InvDataClass* data = Peek_Inv_Data()) data->Set_Filter(mask, templates);
}

void VendorTradeInterface::Think() {
  Show_Credits(false);
  Check_Confirmation();
  PDACargoInterface* cargo = PDA != nullptr ? PDA->Get_Cargo_Page() : nullptr;
  bool can_sell = false, can_sell_all = false;
  if (cargo != nullptr && cargo->Get_Selected_Slot() >= 0) {
    InvDataClass* data = cargo->Peek_Inv_Data();
    const int32_t count = data != nullptr ? data->Get_Inventory_Peek().Get_Stack_Count(cargo->Get_Selected_Slot()) : 0;
    // The selected stack is gone, for instance after its last piece was sold, so the selection is
    // dropped and both sell buttons go off.
    if (count < 1) {
      cargo->Set_Selected_Slot(-1);
      cargo->Update_Highlight();
    }
    can_sell = count >= 1;
    can_sell_all = count > 1;
  }
  InvDataClass* cargo_data = cargo != nullptr ? cargo->Peek_Inv_Data() : nullptr;
  if (Refresh_Countdown > 0 || (cargo_data != nullptr && cargo_data->Has_Changed())) {
    // Renewing the filter can send the list back to its start, so the slider position is saved
    // here and restored afterwards.
    const float position = Slider != nullptr ? Slider->Get_Value() : 0.0f;
    if (Current_Category == COMPARE_CATEGORY) {
      Compare();
    } else {
      // A tab becomes the single bit of its item type, so a tab holding type 4 gives 16. An index
      // outside the tabs gives 0.
      const uint32_t mask = Current_Category >= 0 && Current_Category < TABS
                                ? 1u << Category_Types[Current_Category]
                                : 0u;
      Set_Vendor_Filter(mask, nullptr);
    }
    if (Slider != nullptr) Slider->Set_Value(position, false);
    if (Refresh_Countdown > 0) --Refresh_Countdown;
  }
  if (Buttons[BUTTON_SELL] != nullptr) Buttons[BUTTON_SELL]->Set_Enabled(can_sell);
  if (Buttons[BUTTON_SELL_ALL] != nullptr) Buttons[BUTTON_SELL_ALL]->Set_Enabled(can_sell_all);
  InvDataClass* vendor = Peek_Inv_Data();
  const ClientItemClass* item =
      vendor != nullptr && Selected_Slot >= 0 ? vendor->Get_Inventory_Peek().Peek_Item_Template(Selected_Slot, false) : nullptr;
  const bool buy = item != nullptr, buy_stack = item != nullptr && item->Get_Max_Stack() > 1;
  if (Buttons[BUTTON_BUY] != nullptr && Buttons[BUTTON_BUY]->Is_Enabled() != buy) Buttons[BUTTON_BUY]->Set_Enabled(buy);
  if (Buttons[BUTTON_BUY_STACK] != nullptr && Buttons[BUTTON_BUY_STACK]->Is_Enabled() != buy_stack)
    Buttons[BUTTON_BUY_STACK]->Set_Enabled(buy_stack);
  // Once no PDA page is left open the trade ends too, and the base Think is skipped for the closed
  // screen.
  if (PDA != nullptr && !PDA->Is_Any_PDA_Page_Open()) {
    Deactivate();
    return;
  }
  InvInterface::Think();
}

bool VendorTradeInterface::Handle_Command(uint32_t command) {
  // An open dialog swallows every command, shortcuts included; its answer is read by
  // Check_Confirmation.
  if (Dialog_Showing()) return true;
  auto enabled = [this](int button) { return Buttons[size_t(button)] != nullptr && Buttons[size_t(button)]->Is_Enabled(); };
  switch (command) {
    case COMMAND_BACKGROUND:
    case COMMAND_SLIDER:
      return true;
    case COMMAND_BUY:
      if (enabled(BUTTON_BUY)) {
        Play_Slot_Sound("Roll_Select02b.wav");
        Buy(false);
      }
      return true;
    case COMMAND_BUY_STACK:
      if (enabled(BUTTON_BUY_STACK)) {
        Play_Slot_Sound("Roll_Select02b.wav");
        Confirm_Buy_Stack();
      }
      return true;
    case COMMAND_SELL:
      if (enabled(BUTTON_SELL)) {
        Play_Slot_Sound("Roll_Select02b.wav");
        Sell(false);
      }
      return true;
    case COMMAND_SELL_ALL:
      if (enabled(BUTTON_SELL_ALL)) {
        Play_Slot_Sound("Roll_Select02b.wav");
        Confirm_Sell_All();
      }
      return true;
    case COMMAND_COMPARE:
      Play_Slot_Sound("fontclick.wav");
      Compare();
      return true;
    case COMMAND_SORT:
      Play_Slot_Sound("fontclick.wav");
      if (OptionsClass* options = OptionsClass::Get_Instance())
        if (OptionBoolRecord* record = options->Find_Bool(SORT_OPTION)) record->Value = !record->Value;
      Set_Sort_Label();
      if (Current_Category == COMPARE_CATEGORY) {
        // Compare drops the selection only on entering its mode. The mode is already set here, so
        // the selection has to be cleared by hand before the new order is built.
        Selected_Slot = -1;
        Update_Highlight();
        Selected_Row = -1;
        Compare();
      } else {
        Select_Category(Current_Category);
      }
      return true;
    case COMMAND_EXIT:
      Play_Slot_Sound("Roll_Select02b.wav");
      Deactivate();
      return true;
    default:
      break;
  }
  if (command >= COMMAND_CATEGORY0 && command < COMMAND_CATEGORY0 + TABS) {
    Select_Category(static_cast<int32_t>(command - COMMAND_CATEGORY0));
    Play_Slot_Sound("fontclick.wav");
    return true;
  }
  if (command >= COMMAND_HIGHLIGHT0 && command < COMMAND_HIGHLIGHT0 + ROWS) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  return InvInterface::Handle_Command(command);
}

// Rebuilds the tabs when the set of item types on offer changes. Set bits are taken in rising
// order until the tabs are full: mask 18 has bits 1 and 4, so the first two tabs become Weapon and
// Resources and Category_Count is 2. Whether or not the mask changed, the list returns to its
// first position.
void VendorTradeInterface::Read_Categories(bool rebuilt) {
  InvDataClass* data = Peek_Inv_Data();
  const uint32_t mask = data != nullptr ? data->Get_Seen_Categories() : 0u;
  if (mask != Seen_Mask) {
    // Stored before Select_Category below, so that a rebuild set off by its filter finds the mask
    // unchanged and does not select again.
    Seen_Mask = mask;
    for (int32_t& type : Category_Types) type = 0;
    Category_Count = 0;
    for (int bit = 0; bit < NUM_ITEM_TYPES && Category_Count < TABS; ++bit)
      if ((mask & (1u << bit)) != 0) Category_Types[Category_Count++] = bit;
    Show_Category_Tabs();
    if (rebuilt && Category_Count > 0) Select_Category(Current_Category == NO_CATEGORY ? 0 : Current_Category);
  }
  First_Position = 0;
  Refresh_Slot_Gadgets();
}

// Only a slot rebuild may choose a tab; a plain contents change redraws the tabs and leaves the
// category alone.
void VendorTradeInterface::On_Slots_Rebuilt() { Read_Categories(true); }
void VendorTradeInterface::On_Contents_Changed() { Read_Categories(false); }

// A tab beyond the last category is clamped, so 5 with three categories selects 2. With no
// categories at all the filter is left as it is. The selection is cleared each time, as a slot
// picked under the old filter may no longer be listed.
void VendorTradeInterface::Select_Category(int32_t tab) {
  if (Category_Count < 1) {
    Current_Category = NO_CATEGORY;
  } else if (tab == NO_CATEGORY) {
    Set_Vendor_Filter(0, nullptr);
    Current_Category = NO_CATEGORY;
  } else {
    Current_Category = std::clamp(tab, 0, Category_Count - 1);
    Set_Vendor_Filter(1u << Category_Types[Current_Category], nullptr);
  }
  Show_Category_Tabs();
  Selected_Slot = -1;
  // Runs while Selected_Row still names the old row, because that is how Update_Highlight finds
  // the texture to put back.
  Update_Highlight();
  Selected_Row = -1;
  Sort_Items();
}

void VendorTradeInterface::Show_Category_Tabs() {
  for (int tab = 0; tab < TABS; ++tab) {
    SubObjectButtonClass* button = Buttons[size_t(tab)];
    if (button == nullptr) {
      Fail_If_Reported("!bttn", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    const bool current = tab == Current_Category;
    button->Set_Enabled(current || tab < Category_Count);
    char name[32];
    std::snprintf(name, sizeof name, "%s_ce02a", BUTTON_NAMES[tab]);
    FontSys* label = Text_Of(InterfaceMesh, name);
    if (label == nullptr) {
      Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // With no category chosen all tabs use the alternate font, otherwise just the current one.
    label->Use_Alt_Font(current || Current_Category == NO_CATEGORY ? 1 : 0);
    label->Change_Text(Item_Type_Name(Category_Types[tab]), 0);
  }
}

void VendorTradeInterface::Build_Compare_Inventories() {
  if (!Compare_Inventories.empty()) return;
  for (int32_t type : {INV_CARGO, INV_EQUIP, INV_VAULT})
    Compare_Inventories.push_back(RefPtr<InvDataClass>::Adopt(new InvDataClass(type, Get_Client())));
}

// Collects the template IDs found in cargo, equipment and vault and hands them to the vendor
// filter with all 32 category bits set, so that no category narrows the result. Think calls this
// again when the cargo changes; the selection is then kept, because the mode is already set.
void VendorTradeInterface::Compare() {
  if (Current_Category != COMPARE_CATEGORY) {
    Selected_Slot = -1;
    Update_Highlight();
    Selected_Row = -1;
  }
  Current_Category = COMPARE_CATEGORY;
  Show_Category_Tabs();
  Build_Compare_Inventories();
  std::unordered_set<int32_t> owned(100);
  for (const RefPtr<InvDataClass>& inventory : Compare_Inventories) {
    inventory->Refresh();
    for (int position = 0; position < inventory->Get_Slot_Count(); ++position) {
      const int32_t slot = inventory->Get_Slot_Entry(position);
      // The same slot number is looked up in the inventory and in the ammo, and a slot past the
      // end of either is skipped.
      for (InvDataPeek* peek : {&inventory->Get_Inventory_Peek(), &inventory->Get_Ammo_Peek()}) {
        if (peek->Get_Slot_Count() <= slot) continue;
        const int32_t id = peek->Get_Item_Template_ID(slot);
        if (id != -1 && id != -2) owned.insert(id);
      }
    }
  }
  Set_Vendor_Filter(0xFFFFFFFFu, &owned);
  Sort_Items();
}

// An insertion sort: each slot goes before the first one that is strictly greater, so equal slots
// keep their inventory order. Prices are compared without their fraction, so slots priced 5.6, 9
// and 5.2 come out as 5.6, 5.2 and 9. Names compare by character code, which puts capitals before
// small letters. Without vendor data the previous order stays.
void VendorTradeInterface::Sort_Items() {
  InvDataClass* data = Peek_Inv_Data();
  if (Slot_Gadgets.empty() || Slot_Gadgets[0] == nullptr) {
    Fail_If_Reported("!button", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (data == nullptr) return;
  Sorted_Slots.clear();
  const bool by_name = Sort_By_Name();
  InvDataPeek& peek = data->Get_Inventory_Peek();
  auto name_of = [&peek](int32_t slot) {
    const ClientItemClass* item = peek.Peek_Item_Template(slot, false);
    return std::string(item != nullptr ? item->Get_Name() : "");
  };
  for (int position = 0; position < data->Get_Slot_Count(); ++position) {
    const int32_t slot = data->Get_Slot_Entry(position);
    auto at = Sorted_Slots.end();
    if (by_name) {
      const std::string name = name_of(slot);
      for (auto it = Sorted_Slots.begin(); it != Sorted_Slots.end(); ++it)
        if (name_of(*it) > name) {
          at = it;
          break;
        }
    } else {
      const int32_t price = static_cast<int32_t>(peek.Get_Price(slot));
      for (auto it = Sorted_Slots.begin(); it != Sorted_Slots.end(); ++it)
        if (static_cast<int32_t>(peek.Get_Price(*it)) > price) {
          at = it;
          break;
        }
    }
    Sorted_Slots.insert(at, slot);
  }
  Refresh_Slot_Gadgets();
}

// With First_Position at 4, row 0 shows the fifth sorted slot. Rows past the end get slot -1.
void VendorTradeInterface::Refresh_Slot_Gadgets() {
  if (!Is_Active()) return;
  for (int row = 0; row < static_cast<int>(Slot_Gadgets.size()); ++row) {
    const size_t position = static_cast<size_t>(First_Position + row);
    Set_Gadget_Slot(position < Sorted_Slots.size() ? Sorted_Slots[position] : -1, row);
  }
  Update_Highlight();
}

// Rows outside the screen are ignored, which lets Update_Highlight pass -1 or the row of an item
// scrolled out of view.
void VendorTradeInterface::Set_Row_Texture(int row, TextureClass* texture) {
  if (row < 0 || row >= ROWS || Row_Highlights[size_t(row)] == nullptr) return;
  RenderObjClass* object = Row_Highlights[size_t(row)]->SubObjectButtonClass::Get_Render_Object();
  if (object != nullptr && texture != nullptr) Set_Render_Obj_Texture(object, texture, 0);
  RowTextures[size_t(row)] = texture;
}

// Restores the old row's texture before looking for the new one, so the highlight moves and does
// not spread. With First_Position 5 an item at position 7 lights row 2; with First_Position 9 it
// gives -2 and no row is lit.
void VendorTradeInterface::Update_Highlight() {
  Set_Row_Texture(Selected_Row, StandardBttnTexture);
  Selected_Row = -1;
  if (Selected_Slot >= 0) {
    // A selection that is not listed (filtered away) highlights no row.
    for (size_t i = 0; i < Sorted_Slots.size(); ++i)
      if (Sorted_Slots[i] == Selected_Slot) {
        Selected_Row = static_cast<int32_t>(i) - First_Position;
        break;
      }
  }
  Set_Row_Texture(Selected_Row, SelectedBttnTexture);
}

// Redraws only when the amount changes or when forced. -1 marks an unknown amount; as the money is
// unsigned no real value equals it, so the next valid reading is drawn.
void VendorTradeInterface::Show_Credits(bool force) {
  SpaceClientClass* client = Get_Client();
  PlayerRecordClass* record = client != nullptr ? client->Peek_Player_Record() : nullptr;
  UnsignedLeaf* money = record != nullptr ? Find_Delta<UnsignedLeaf>(record, "Money") : nullptr;
  if (money == nullptr || !money->Is_Valid()) {
    Shown_Money = -1;
    return;
  }
  const int64_t value = money->Get();
  if (value == Shown_Money && !force) return;
  Shown_Money = value;
  CreditsText = Format_Credits(value);
  if (FontSys* text = Text_Of(InterfaceMesh, "credits00_ce02a")) text->Change_Text(CreditsText.c_str(), 0);
  else if (InterfaceMesh != nullptr) Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
}

// The selected item has to be on a visible row, otherwise no question is asked. Nothing is bought
// here: Pending_Action makes Check_Confirmation call Buy(true) once the player agrees.
void VendorTradeInterface::Confirm_Buy_Stack() {
  if (Selected_Row < 0 || Selected_Row >= ROWS || Selected_Row >= static_cast<int32_t>(Slot_Gadgets.size())) {
    Fail_If_Reported("!bttn", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SlotDataGadget* gadget = Slot_Gadgets[size_t(Selected_Row)];
  SlotDataRender* render = gadget != nullptr ? gadget->Peek_Slot_Render() : nullptr;
  if (render == nullptr || render->As_Inv_Trade_Render() == nullptr) {
    Fail_If_Reported(render == nullptr ? "!sd_render" : "!trade_render", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvDataClass* data = Peek_Inv_Data();
  const float price = data != nullptr ? data->Get_Inventory_Peek().Get_Price(Selected_Slot) : 0.0f;
  int32_t max_stack = 0;
  std::string name;
  Get_Vendor_Selection(max_stack, name);
  Show_Dialog(Purchase_Confirmation_Text(max_stack, name, price));
  Pending_Action = PENDING_BUY_STACK;
}

// The first of up to two questions: after a yes, Sell(true) may still ask about a loss. If the
// cargo page is closed, stack and price stay 0 and the text quotes 0 credits.
void VendorTradeInterface::Confirm_Sell_All() {
  Pending_Action = PENDING_SELL_ALL;
  PDACargoInterface* cargo = PDA != nullptr ? PDA->Get_Cargo_Page() : nullptr;
  int32_t stack = 0;
  float price = 0.0f;
  if (cargo != nullptr && PDA->Is_PDA_Page_Open(PDAPageHost::PAGE_CARGO) && cargo->Peek_Inv_Data() != nullptr) {
    InvDataPeek& peek = cargo->Peek_Inv_Data()->Get_Inventory_Peek();
    stack = peek.Get_Stack_Count(cargo->Get_Selected_Slot());
    price = peek.Get_Price(cargo->Get_Selected_Slot());
  }
  Show_Dialog(Sell_All_Confirmation_Text(stack, price));
}

// A sale at a loss is not made here but parked in Pending_Action behind a warning.
// Check_Confirmation then calls the cargo page directly, so the warning does not come twice.
void VendorTradeInterface::Sell(bool whole_stack) {
  if (!Has_Valid_Selection()) return;
  PDACargoInterface* cargo = PDA->Get_Cargo_Page();
  const int32_t slot = cargo->Get_Selected_Slot();
  InvDataPeek& peek = cargo->Peek_Inv_Data()->Get_Inventory_Peek();
  const ClientItemClass* item = peek.Peek_Item_Template(slot, false);
  const std::string warning = Loss_Warning_Text(item != nullptr ? item->Get_Item_Type() : -1, peek.Get_Price(slot), peek.Get_Ave_Cost(slot));
  if (!warning.empty()) {
    Pending_Action = whole_stack ? PENDING_SELL_STACK : PENDING_SELL_ONE;
    Show_Dialog(warning);
    return;
  }
  cargo->Sell(whole_stack);
}

// A pending stack purchase concerns the vendor's selection, so the cargo is not consulted for it.
// Any other action needs an open cargo page and a selected slot that still holds an item.
bool VendorTradeInterface::Has_Valid_Selection() {
  if (Pending_Action == PENDING_BUY_STACK) return true;
  PDACargoInterface* cargo = PDA != nullptr ? PDA->Get_Cargo_Page() : nullptr;
  if (cargo == nullptr || !PDA->Is_PDA_Page_Open(PDAPageHost::PAGE_CARGO) || cargo->Get_Selected_Slot() < 0) return false;
  InvDataClass* data = cargo->Peek_Inv_Data();
  return data != nullptr && data->Get_Inventory_Peek().Peek_Item_Template(cargo->Get_Selected_Slot(), false) != nullptr;
}

void VendorTradeInterface::Check_Confirmation() {
  DialogBoxClass* dialog = Peek_Dialog();
  if (dialog == nullptr || !dialog->Is_Active()) return;
  if (!Has_Valid_Selection()) {
    dialog->Close(DIALOG);
    Pending_Action = PENDING_NONE;
    return;
  }
  const uint32_t result = dialog->Take_Result(DIALOG);
  // 0 means no answer yet and leaves the dialog open. 1 is agreement; any other result closes the
  // dialog without acting.
  if (result == 0) return;
  if (result == 1) {
    PDACargoInterface* cargo = PDA != nullptr ? PDA->Get_Cargo_Page() : nullptr;
    switch (Pending_Action) {
      case PENDING_BUY_STACK:
        Buy(true);
        break;
      case PENDING_SELL_ONE:
        if (cargo != nullptr) cargo->Sell(false);
        break;
      case PENDING_SELL_STACK:
        if (cargo != nullptr) cargo->Sell(true);
        break;
      case PENDING_SELL_ALL:
        // Closed and cleared before Sell, which may open the loss warning in this same box and set
        // a new Pending_Action. Running on to the common ending below would close that warning and
        // forget its action.
        dialog->Close(DIALOG);
        Pending_Action = PENDING_NONE;
        Sell(true);
        return;
      default:
        break;
    }
  }
  dialog->Close(DIALOG);
  Pending_Action = PENDING_NONE;
}
