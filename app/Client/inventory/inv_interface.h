#pragma once
// The slot window of one inventory: ship cargo or equipment, vault, a vendor's goods, a wreck's or a
// harvest's contents, a manufacturing slot, a trade offer or a mission reward. The window kind (0..17,
// table in inv_interface.cpp) fixes the inventory shown, how the mouse acts on its slots and which items
// may become shortcuts. InvPanelInterface is the same window over buttons that are sub-objects of another
// window's model.
//
// Mouse actions on a slot (each ends in one InvTransaction, which sends the request):
//   right release               the slot's information window (the base)
//   activation of a shortcut    use the item (message 89), unless the player is incapacitated
//   release on a loot window    take the whole stack, wherever the server puts it
//   press                       select (selectable windows) and begin a drag: ctrl/alt one item, shift or
//                               the right button the stack, plain: ask the quantity on drop
//   click (no drag)             a shortcut: use; cargo or vault while the NPC trade shows: sell one (ctrl)
//                               or the stack (shift); vendor: buy one (ctrl) or MaxStack (shift)
//   drop on a shortcut bar      a shortcut of the slot (windows with a shortcut mask)
//   drop on another inventory   move (the quantity asked unless one or the stack was chosen)
//   drop outside                destroy after "UI_TRANSACTION_DUMP_ITEM"; an own trade offer goes back to
//                               the cargo unasked; nothing from a vendor
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_interface.h"

class GadgetClass;
class InvTransaction;
class SlotDataGadget;

// What the inventory windows ask of the areas around them (the client's install fills both). Empty, as in
// tests, no trade window counts as showing and no gadget counts as the space view's or the cockpit's.
struct InvWindowHooks {
  // Whether the client's NPC talk window shows its trade window now.
  bool (*Is_NPC_Trade_Showing)(SpaceClientClass* client) = nullptr;
  // Whether the gadget belongs to the cockpit or is the space view's own (drops there go outside).
  bool (*Is_Outside_Drop_Gadget)(SpaceClientClass* client, GadgetClass* gadget) = nullptr;
};
InvWindowHooks Set_Inv_Window_Hooks(const InvWindowHooks& hooks);
const InvWindowHooks& Get_Inv_Window_Hooks();
HookSlotTable Inv_Window_Hook_Slots();

// Whether the player's ship reports itself incapacitated.
bool Is_Player_Incapacitated(SpaceClientClass* client);

class InvInterface : public SlotDataInterface {
 public:
  enum WindowKind : int32_t {
    SHIP_CARGO = 0,
    SHIP_EQUIP = 1,
    HULK_CARGO = 2,
    HULK_EQUIP = 3,
    HARVEST_CARGO = 4,
    COMMOD_EXCHANGE_CARGO = 5,
    COMMOD_EXCHANGE_VENDOR = 6,
    VENDOR_TRADE = 7,
    SHIP_EQUIP_CARGO = 8,
    SHIP_EQUIP_EQUIP = 9,
    PDA_CARGO = 10,
    PDA_EQUIP = 11,
    MANUFACTURE_DISPLAY = 12,
    MANUFACTURE_SLOT = 13,
    PLAYER_TRADE_DISPLAY = 14,
    TARGET_TRADE_DISPLAY = 15,
    PLAYER_VAULT = 16,
    REWARD_SLOT = 17,
    NUM_WINDOW_KINDS = 18
  };
  static constexpr const char* TEXT_FILE = "fc_inv.ini";
  static constexpr const char* INCAPACITATED_TEXT = "Cannot perform action while incapacitated.";
  // Item types 1, 6, 15, 16 and 17: what a shortcut can always activate.
  static constexpr uint32_t ACTIVATABLE_TYPES = 0x38042;

  InvInterface(SpaceClientClass* client, int32_t kind);

  void Init() override;
  void Deactivate() override;
  void Think() override;
  void Set_View(ViewClass* view, bool activate) override;
  SlotDataClass* Create_Slot_Data() override;
  InvInterface* As_Inv_Interface() override { return this; }
  int32_t Get_Window_Kind() const override { return Window_Kind; }
  bool On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags) override;
  bool Can_Make_Shortcut(int32_t slot, bool only_activatable) override;
  void Get_Button_Name(std::string& name, int32_t slot, int position) override;
  const char* Get_Shortcut_Name() override { return Window_Name; }

  // The vendor's selected item: MaxStack and name; the outputs untouched without one.
  void Get_Vendor_Selection(int32_t& count, std::string& name);
  bool Buy(bool all);
  bool Sell(bool all);
  // Items and slots of the template over the primary and the secondary array.
  void Count_Items(int32_t template_id, int32_t* num_items, int32_t* num_slots);

  int32_t Get_Inv_Type() const { return InvTypeValue; }
  uint32_t Get_Shortcut_Mask() const { return Shortcut_Mask; }
  const char* Get_Window_Name() const { return Window_Name; }
  InvTransaction* Peek_Transaction() const { return Transaction.get(); }
  InvDataClass* Peek_Inv_Data() const;

  // The table row of a kind: name, inventory, flags, shortcut mask; false outside 0..17.
  struct KindInfo {
    const char* Name;
    int32_t Inventory;
    uint8_t Flags;
    uint32_t Shortcut_Mask;
  };
  static bool Get_Kind_Info(int32_t kind, KindInfo& info);

 protected:
  ~InvInterface() override;

  void On_Slot_Press(SlotDataGadget* gadget, InputEvent* event, bool right);
  bool Drop(SlotDataGadget* gadget);
  bool Drop_On_Slot(int32_t from_slot, SlotDataGadget* target);
  bool Drop_Outside(int32_t from_slot, int mode);
  // Sends message 89 for the slot, or the chat line when the player is incapacitated.
  void Use_Item(int32_t slot);
  // The count a drop moves: one, or the secondary array's stack (ammunition) else the primary's.
  int32_t Drop_Count(int32_t slot, int mode);

  int32_t Window_Kind;
  int32_t InvTypeValue = INV_NONE;
  std::unique_ptr<InvTransaction> Transaction;
  uint32_t Shortcut_Mask = 0;
  const char* Window_Name = nullptr;
  bool IniLoaded = false;
};

class InvPanelInterface : public InvInterface {
 public:
  // The host model's sub-objects named by the pattern with 0 .. count - 1 become the slot buttons at Init.
  InvPanelInterface(SpaceClientClass* client, RenderObjClass* host, int count, const char* pattern, int32_t kind);
  void Init() override;
  size_t Get_Pending_Count() const { return Objects.size(); }

 protected:
  ~InvPanelInterface() override;

 private:
  std::vector<RenderObjClass*> Objects;
};
