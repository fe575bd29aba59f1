/*
 * Builds and runs the window that describes the item in one inventory slot. The constructor lays
 * out the title, the close icon and two columns of panels; the item's properties arrive later,
 * when Build_Content sends them through a router into those panels. Activate and Deactivate switch
 * State, and Deactivate also empties the panels so that the next build does not add to old rows.
 * Gadget ids double as command numbers, so the close icon and Escape both end in Handle_Command.
 */
#include "app/Client/inventory/ui_item_examination.h"

#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_item_source.h"
#include "app/Client/inventory/ui_item_examination_panels.h"
#include "app/Client/inventory/ui_item_examination_title.h"
#include "app/Client/item/item_property_builder.h"
#include "app/Client/session/client_item.h"
#include "app/input/input_event.h"
#include "base/report/debug_report.h"

ItemExaminationInterface::ItemExaminationInterface(SpaceClientClass* client, InvDataClass* slot_data)
    : SlotInfoInterface(client, "ITEM_EXAMINATION_MAIN"), SlotData(slot_data) {
  Set_Auto_Close(false);
  Set_Close_On_Click(false);
  // Must come before the panels are made, because their headings look up text entries as they are
  // constructed. It also precedes the early return below, so the destructor's Release_Ini has a
  // matching load even for a half-built window.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);

  auto left = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  auto right = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  GadgetClass* main_gadget = Get_Window_Gadget();
  // The move handle's sort order is taken from this gadget at the end. Returning here leaves the
  // title and panel pointers null, which is why later code tests them before use.
  if (main_gadget == nullptr) {
    Fail_If_Reported("!main_gadget", TESS_SOURCE_NAME, __LINE__);
    return;
  }

  Title = RefPtr<ItemExaminationTitle>::Adopt(new ItemExaminationTitle());
  Add_Element(RefPtr<DynamicWindowBase>(Title.Peek()), 0);

  CloseButton = Create_Icon_Window("if_x.tga", Vector2(16.0f, 16.0f), DWF_ALIGN_TOP | DWF_ALIGN_RIGHT);
  if (!CloseButton) {
    G_Assert_Failed("CloseButton", TESS_SOURCE_NAME, __LINE__);
  } else {
    // The gadget is a raw pointer released through Destroy_Gadgets, and it refers to CloseButton
    // without owning it. The destructor therefore destroys gadgets before it drops the icon.
    CloseGadget = new DynamicElementGadget(CloseButton.Peek());
    CloseGadget->Set_Tool_Tip_Text("Close this window");
    CloseGadget->Set_State_Bits(GADGET_STATE_QUICK_TOOLTIP, true);
    Add_Gadget(CloseGadget, static_cast<int>(COMMAND_CLOSE), -2);
    CloseGadget->Set_Sort_Order(-1000);
    CloseGadget->Set_Reports_Position(true);
    Add_Element(RefPtr<DynamicWindowBase>(CloseButton.Peek()), 0);
  }

  Attributes = RefPtr<ItemExaminationAttributes>::Adopt(new ItemExaminationAttributes(this));
  left->Set_Element(RefPtr<DynamicWindowBase>(Attributes.Peek()), 0);
  Description = RefPtr<ItemExaminationDescription>::Adopt(new ItemExaminationDescription());
  left->Set_Element(RefPtr<DynamicWindowBase>(Description.Peek()), 1);
  Specials = RefPtr<ItemExaminationSpecials>::Adopt(new ItemExaminationSpecials(this));
  right->Set_Element(RefPtr<DynamicWindowBase>(Specials.Peek()), 0);
  Options = RefPtr<ItemExaminationOptions>::Adopt(new ItemExaminationOptions(this));
  right->Set_Element(RefPtr<DynamicWindowBase>(Options.Peek()), 1);
  Add_Element(RefPtr<DynamicWindowBase>(left.Peek()), 1);
  Add_Element(RefPtr<DynamicWindowBase>(right.Peek()), 1);

  MoveHandle = Create_Move_Window(this);
  if (MoveHandle != nullptr) {
    Add_Gadget(MoveHandle, static_cast<int>(COMMAND_MOVE), -2);
    MoveHandle->Set_Sort_Order(main_gadget->Get_Sort_Order() - 1);
  }
}

ItemExaminationInterface::~ItemExaminationInterface() {
  // Deactivating first empties the panels, whose rows take their tooltip gadgets out of this
  // window. That has to happen while the window's gadget collection is still intact.
  if (State == UI_OPEN) Deactivate();
  Clear(true);
  Destroy_Gadgets();
  CloseGadget = nullptr;
  MoveHandle = nullptr;
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  Description = nullptr;
  Options = nullptr;
  Specials = nullptr;
  Attributes = nullptr;
  CloseButton = nullptr;
  Title = nullptr;
  SlotData = nullptr;
}

void ItemExaminationInterface::Init() {
  InputEvent escape;
  escape.Code = 27;
  Add_Key(escape, COMMAND_CLOSE);
  SlotInfoInterface::Init();
}

void ItemExaminationInterface::Activate() {
  if (State != UI_CLOSED) return;
  State = UI_OPEN;
  SlotInfoInterface::Activate();
}

void ItemExaminationInterface::Deactivate() {
  if (State != UI_OPEN) return;
  // Set before the base class runs, so a nested Deactivate returns at the guard instead of closing
  // twice.
  State = UI_CLOSED;
  SlotInfoInterface::Deactivate();
  Clear_Panels();
}

void ItemExaminationInterface::Clear_Panels() {
  if (Title) Title->Clear();
  if (Attributes) Attributes->Clear();
  if (Specials) Specials->Clear();
  if (Options) Options->Clear();
  if (Description) Description->Clear();
}

bool ItemExaminationInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_CLOSE) {
    Deactivate();
    return true;
  }
  return DynamicWindowInterface::Handle_Command(command);
}

SlotDataClass* ItemExaminationInterface::Get_Slot_Data() { return SlotData.Peek(); }

bool ItemExaminationInterface::Build_Content() {
  // Show appends to whatever the lists already hold, so building over a displayed item would mix
  // its rows with the new ones.
  if (State != UI_CLOSED) {
    Fail_If_Reported("State != UI_CLOSED", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!SlotData) return false;
  const ClientItemClass* item = SlotData->Get_Inventory_Peek().Peek_Item_Template(Current_Slot, false);
  // Ids -1 and -2 count as no item. Like the other refusals, this one returns before a panel has
  // been touched.
  if (item == nullptr || item->Get_Template_ID() == -1 || item->Get_Template_ID() == -2) return false;
  SpaceClientClass* client = Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!client", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Declared ahead of the builder, which gets a bare pointer to it; locals are destroyed in
  // reverse order, so the source outlives the builder.
  auto source = RefPtr<InvDataItemSource>::Adopt(new InvDataItemSource(SlotData.Peek()));
  ClientItemPropertyBuilder builder(client, item, source.Peek(), Current_Slot);
  ItemExaminationPropertyRouter router(Title.Peek(), Attributes.Peek(), Specials.Peek(), Options.Peek(),
                                       Description.Peek());
  builder.Build(router);
  // The three lists have only collected properties so far and make their rows now. Title and
  // description were filled directly during the build and need no such step.
  if (Attributes) Attributes->Show();
  if (Specials) Specials->Show();
  if (Options) Options->Show();
  return true;
}

SlotInfoInterface* Create_Item_Examination_Window(SpaceClientClass* client, InvDataClass* data) {
  if (data == nullptr) return nullptr;
  return new ItemExaminationInterface(client, data);
}
