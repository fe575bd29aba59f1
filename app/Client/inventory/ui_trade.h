#pragma once
// The starbase vendor's trade screen ("ce02a"): five vendor rows paged by a slider, six category tabs (the
// six lowest item types the vendor carries), buy one, buy a stack (asked), sell one or sell all from the
// selection of the PDA's cargo page (opened beside the screen in trade mode), a compare filter (only items
// the player owns in cargo, equipment or vault) and a sort toggle (by name or by price, the option
// "Trade_Sort_By_Name"). Alt+B buys, Alt+S sells.
//
// Confirmations use the view's dialog box, type "BUY_CONFIRMATION"; only its first option proceeds.
//   buy one             at once
//   buy a stack         "Confirm purchase of %d %s for %s credits?"
//   sell one or stack   at once, or for "Goods" sold below what they cost a loss warning
//   sell all            "Are you sure you want to sell the whole stack for %s credits?", then maybe the
//                       loss warning as a second question
// While any dialog of the view shows, the screen's commands do nothing. The screen closes itself once the
// last PDA page is closed. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/Client/inventory/inv_interface.h"

class DialogBoxClass;
class GadgetInvSlider;
class PDAPageHost;
class ProxyGadgetClass;
class SubObjectButtonClass;
class TextureClass;

// The confirmation texts (credits grouped by three, totals in 64 bits).
std::string Purchase_Confirmation_Text(int32_t max_stack, const std::string& name, float price);
std::string Sell_All_Confirmation_Text(int32_t stack, float price);
// The loss warning for selling an item of the type at the price when it cost ave_cost; "" for none.
std::string Loss_Warning_Text(int32_t item_type, float price, int32_t ave_cost);
// The tab label of an item type ("Devices" .. "Counter"); "" outside 0..18.
const char* Item_Type_Name(int32_t item_type);

class VendorTradeInterface : public InvInterface {
 public:
  enum : int32_t { NO_CATEGORY = -2, COMPARE_CATEGORY = -3 };
  enum : int32_t {
    PENDING_NONE = 0,
    PENDING_BUY_STACK = 1,
    PENDING_SELL_ONE = 2,
    PENDING_SELL_STACK = 3,
    PENDING_SELL_ALL = 4
  };
  enum Button : int {
    BUTTON_CATEGORY0 = 0,
    BUTTON_BUY = 6,
    BUTTON_BUY_STACK = 7,
    BUTTON_SELL = 8,
    BUTTON_SELL_ALL = 9,
    BUTTON_COMPARE = 10,
    BUTTON_SORT = 11,
    BUTTON_EXIT = 12,
    NUM_BUTTONS = 13
  };
  enum : uint32_t {
    COMMAND_BACKGROUND = 5,
    COMMAND_CATEGORY0 = 6,
    COMMAND_BUY = 12,
    COMMAND_BUY_STACK = 13,
    COMMAND_SELL = 14,
    COMMAND_SELL_ALL = 15,
    COMMAND_COMPARE = 16,
    COMMAND_SORT = 17,
    COMMAND_EXIT = 18,
    COMMAND_HIGHLIGHT0 = 20,
    COMMAND_SLIDER = 25
  };
  static constexpr int ROWS = 5;
  static constexpr int TABS = 6;
  static constexpr int32_t GOODS_TYPE = 14;
  static constexpr const char* MODEL = "ce02a";
  static constexpr const char* TEXT_FILE = "fa_ce02a.ini";
  static constexpr const char* DIALOG = "BUY_CONFIRMATION";
  static constexpr const char* SORT_OPTION = "Trade_Sort_By_Name";

  // The talk window makes the screen; the PDA holds the cargo page it sells from.
  VendorTradeInterface(SpaceClientClass* client, PDAPageHost* pda);

  void Init() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Refresh_Slot_Gadgets() override;
  void Update_Highlight() override;
  void On_Slots_Rebuilt() override;
  void On_Contents_Changed() override;

  void Select_Category(int32_t tab);
  void Show_Category_Tabs();
  void Sort_Items();
  void Compare();
  // The player's cargo, equipment and vault, made once for the life of the screen.
  void Build_Compare_Inventories();
  void Show_Credits(bool force);
  void Check_Confirmation();
  void Confirm_Buy_Stack();
  void Confirm_Sell_All();
  void Sell(bool whole_stack);
  bool Has_Valid_Selection();

  // The dialog box asked (tests; the view's own otherwise).
  void Set_Dialog(DialogBoxClass* dialog) { Dialog = dialog; }
  DialogBoxClass* Peek_Dialog() const;

  int32_t Get_Current_Category() const { return Current_Category; }
  int32_t Get_Category_Count() const { return Category_Count; }
  int32_t Get_Category_Type(int tab) const { return Category_Types[size_t(tab)]; }
  int32_t Get_Pending_Action() const { return Pending_Action; }
  int32_t Get_Selected_Row() const { return Selected_Row; }
  int64_t Get_Shown_Money() const { return Shown_Money; }
  const std::string& Get_Credits_Text() const { return CreditsText; }
  const std::vector<int32_t>& Get_Sorted_Slots() const { return Sorted_Slots; }
  SubObjectButtonClass* Peek_Button(int index) const { return Buttons[size_t(index)]; }
  ProxyGadgetClass* Peek_Row_Highlight(int row) const { return Row_Highlights[size_t(row)]; }
  TextureClass* Peek_Row_Texture(int row) const { return RowTextures[size_t(row)]; }
  TextureClass* Peek_Standard_Texture() const { return StandardBttnTexture; }
  TextureClass* Peek_Selected_Texture() const { return SelectedBttnTexture; }
  const std::string& Get_Last_Dialog_Text() const { return LastDialogText; }
  RenderObjClass* Peek_Model() const { return InterfaceMesh; }

 protected:
  ~VendorTradeInterface() override;

 private:
  void Read_Categories(bool rebuilt);
  void Set_Vendor_Filter(uint32_t mask, const std::unordered_set<int32_t>* templates);
  void Set_Row_Texture(int row, TextureClass* texture);
  void Set_Sort_Label();
  void Show_Dialog(const std::string& text);
  bool Dialog_Showing() const;

  RenderObjClass* InterfaceMesh = nullptr;
  std::vector<SubObjectButtonClass*> Buttons;
  std::vector<ProxyGadgetClass*> Row_Highlights;
  std::vector<TextureClass*> RowTextures;  // what each highlight shows now
  uint32_t Seen_Mask = 0;
  int32_t Category_Types[TABS] = {};
  int32_t Category_Count = 0;
  int32_t Current_Category = NO_CATEGORY;
  int64_t Shown_Money = -1;
  std::vector<RefPtr<InvDataClass>> Compare_Inventories;
  GadgetInvSlider* Slider = nullptr;
  PDAPageHost* PDA;
  TextureClass* StandardBttnTexture = nullptr;
  TextureClass* SelectedBttnTexture = nullptr;
  int32_t Selected_Row = -1;
  int32_t Pending_Action = PENDING_NONE;
  int32_t Refresh_Countdown = 0;
  std::vector<int32_t> Sorted_Slots;
  DialogBoxClass* Dialog = nullptr;
  std::string CreditsText;
  std::string LastDialogText;
  bool IniLoaded = false;
};
