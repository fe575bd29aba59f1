#pragma once
// One request to move items between inventories, from the moment the player starts it to the moment the
// request goes to the server: it asks how many items when the count is open, asks before items are
// destroyed, and then sends one Inventory message (type 37: ID, FromInv, FromSlot, ToInv, ToSlot, Num,
// each 32 bits in network order). The client changes no inventory itself; the server's answer comes back
// as replicated data.
//
//   idle --Start--> quantity (count open) or confirm (count known)
//   quantity --finished with 0--> idle;  --finished with n--> confirm
//   confirm --not a destruction, or from the manufacturing target--> send
//   confirm --destruction--> the question "UI_TRANSACTION_DUMP_ITEM" (queued while another one shows);
//            its second option (yes, answer 2) --> send, any other --> idle
//   send --> one message, idle
// Cancel and Set_View return any state to idle and close what is open. Num MAX_ITEMS (-1) asks for the
// whole stack; ToInv 0 lets the server choose, 11 destroys. Main thread only.

#include <cstdint>

class DialogBoxClass;
class SelectionGadgetClass;
class SpaceClientClass;
class UIViewClass;

class InvTransaction {
 public:
  enum : int32_t { TRANSACTION_IDLE = 0, TRANSACTION_QUANTITY = 1, TRANSACTION_CONFIRM = 2, TRANSACTION_SEND = 3 };
  static constexpr int32_t MAX_ITEMS = -1;
  static constexpr const char* DUMP_DIALOG = "UI_TRANSACTION_DUMP_ITEM";
  // The destruction question's answers: its first option keeps the items ("No"), its second destroys
  // them ("Yes").
  static constexpr uint32_t USER_SELECT_NO = 1;
  static constexpr uint32_t USER_SELECT_YES = 2;

  explicit InvTransaction(SpaceClientClass* client);
  ~InvTransaction();
  InvTransaction(const InvTransaction&) = delete;
  InvTransaction& operator=(const InvTransaction&) = delete;

  void Set_View(UIViewClass* view);
  bool Start(int32_t from_inv, int32_t from_slot, int32_t num, bool all, int32_t to_inv, int32_t to_slot);
  void Update();
  void Cancel();

  int32_t Get_State() const { return State; }
  SelectionGadgetClass* Peek_Quantity_Gadget() const { return QuantityGadget; }
  DialogBoxClass* Peek_Drop_Query() const { return DropQuery; }
  // The dialog box asked (tests; the session's views give it otherwise).
  void Set_Drop_Query(DialogBoxClass* dialog) { DropQuery = dialog; }
  int32_t Get_Num() const { return Num; }
  int32_t Get_To_Inv() const { return To_Inv; }

 private:
  bool Dump_Question_Current() const;
  void Remove_Quantity_Gadget();

  SpaceClientClass* Client;
  int32_t State = TRANSACTION_IDLE;
  UIViewClass* View = nullptr;
  SelectionGadgetClass* QuantityGadget = nullptr;
  DialogBoxClass* DropQuery = nullptr;
  int32_t Num = 0;
  int32_t From_Inv = 0;
  int32_t From_Slot = -1;
  int32_t To_Inv = 0;
  int32_t To_Slot = -1;
  bool DumpAsked = false;
};
