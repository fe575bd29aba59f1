/*
 * Carries one item move at a time from the player's request to a single packet, as a small state
 * machine. Start records the request and picks the first state, and Update then runs through as
 * many states as are already settled within one call. While a quantity or an answer is awaited,
 * Update returns early and has to be called again. The quantity gadget and the dialog box are set
 * up by Set_View, so a view must be set before Start accepts anything.
 */
#include "app/Client/inventory/inv_transaction.h"

#include <cstring>

#include "app/Client/figures/charview.h"
#include "app/Client/hud/gd_selct.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkitem.h"
#include "base/report/debug_report.h"

InvTransaction::InvTransaction(SpaceClientClass* client) : Client(client) {}

// Setting a null view cancels a pending request and destroys the gadget. If the view is already
// null this returns at once, and no gadget is left then, since one exists only along with a view.
InvTransaction::~InvTransaction() { Set_View(nullptr); }

// Takes the gadget out of the manager but keeps the object, so the next request can add it again.
void InvTransaction::Remove_Quantity_Gadget() {
  if (QuantityGadget == nullptr) return;
  QuantityGadget->Set_Enabled(false);
  // The gadget joins the manager only while a quantity is asked for.
  if (View != nullptr && View->Get_Gadget_Manager() != nullptr && (QuantityGadget->Get_State() & GADGET_STATE_IN_LIST))
    QuantityGadget->Remove_From_Manager(View->Get_Gadget_Manager());
}

void InvTransaction::Set_View(UIViewClass* view) {
  if (view == View) return;
  // Runs while View, QuantityGadget and DropQuery still belong to the old view: closing the
  // question and removing the gadget both need them.
  Cancel();
  if (QuantityGadget != nullptr) {
    Remove_Quantity_Gadget();
    Destroy_Gadget(QuantityGadget);
    QuantityGadget = nullptr;
  }
  DropQuery = nullptr;
  View = view;
  if (View == nullptr) return;
  QuantityGadget = new SelectionGadgetClass(View, 0);
  QuantityGadget->Set_First_Sort_Group(true);
  QuantityGadget->Set_Enabled(false);
  if (Client != nullptr) {
    ClientViewClass* dialog_view = Client->In_Starbase_View() ? static_cast<ClientViewClass*>(Client->Peek_Starbase_View())
                                                              : Client->Peek_Main_View();
    if (dialog_view != nullptr) DropQuery = dynamic_cast<DialogBoxClass*>(dialog_view->Get_Dialog_Box());
  }
}

bool InvTransaction::Start(int32_t from_inv, int32_t from_slot, int32_t num, bool all, int32_t to_inv, int32_t to_slot) {
  if (View == nullptr) return false;
  if (num == 0) {
    Fail_If_Reported("num == 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // MAX_ITEMS is accepted only together with all; otherwise -1 would go on to the quantity gadget
  // as its maximum.
  if (!all && num == MAX_ITEMS) {
    Fail_If_Reported("!all && (num == MAX_ITEMS)", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (from_inv == INV_NONE) {
    Fail_If_Reported("from_inv == INV_NONE", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (from_slot < 0) {
    Fail_If_Reported("from_slot < 0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // A request in progress is kept: a second Start is refused before any field is overwritten.
  if (State != TRANSACTION_IDLE) return false;
  From_Slot = from_slot;
  To_Inv = to_inv;
  From_Inv = from_inv;
  To_Slot = to_slot;
  Num = num;
  DumpAsked = false;
  // One item or a whole stack leaves nothing to ask. With num 1, or -1 and all set, the state is
  // confirm at once; with num 20 and all false, the gadget opens with a maximum of 20.
  if (num == 1 || all) {
    State = TRANSACTION_CONFIRM;
  } else {
    State = TRANSACTION_QUANTITY;
    if (QuantityGadget != nullptr) {
      LocalInterfaceSort guard(View, true);
      QuantityGadget->Set_Maximum(num);
      if (View->Get_Gadget_Manager() != nullptr) QuantityGadget->Add_To_Manager(View->Get_Gadget_Manager(), 0);
      QuantityGadget->Set_Enabled(true);
    }
  }
  // Runs the first step now, so a move that needs no answer is sent before Start returns. True
  // means the request was accepted, not that it was sent.
  Update();
  return true;
}

bool InvTransaction::Dump_Question_Current() const {
  return DropQuery != nullptr && DropQuery->Is_Active() && std::strcmp(DropQuery->Get_Type_Name(), DUMP_DIALOG) == 0;
}

void InvTransaction::Update() {
  if (View == nullptr) {
    Fail_If_Reported("!View", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (State == TRANSACTION_QUANTITY) {
    if (QuantityGadget == nullptr) {
      State = TRANSACTION_IDLE;
      return;
    }
    // Copied on every call, so Get_Num follows the player's choice before it is final.
    Num = QuantityGadget->Get_Value();
    if (!QuantityGadget->Is_Done()) return;
    Remove_Quantity_Gadget();
    if (Num == 0) {
      State = TRANSACTION_IDLE;
      return;
    }
    State = TRANSACTION_CONFIRM;
  }
  if (State == TRANSACTION_CONFIRM) {
    if (DumpAsked && Dump_Question_Current()) {
      const uint32_t choice = DropQuery->Take_Result(DUMP_DIALOG);
      // 0 means no answer yet: the state stays at confirm and the next Update looks again.
      if (choice == 0) return;
      DropQuery->Close(DUMP_DIALOG);
      DumpAsked = false;
      // Only the "Yes" option destroys: every other answer keeps the items.
      if (choice != USER_SELECT_YES) {
        if (choice != USER_SELECT_NO) G_Assert_Failed("choice == USER_SELECT_NO", TESS_SOURCE_NAME, __LINE__);
        State = TRANSACTION_IDLE;
        return;
      }
      State = TRANSACTION_SEND;
    } else if (DumpAsked) {
      return;  // our question waits in the dialog box's queue behind another one
    } else if (To_Inv == INV_DUMP) {
      // Destroying from the manufacturing target becomes a move to the cargo, which loses nothing
      // and so needs no question.
      if (From_Inv == INV_MANUFACTURE_TARGET) {
        To_Inv = INV_CARGO;
        State = TRANSACTION_SEND;
      } else {
        if (DropQuery == nullptr) {
          Fail_If_Reported("!DropQuery", TESS_SOURCE_NAME, __LINE__);
          State = TRANSACTION_IDLE;
          return;
        }
        // Has to be read before Show, because a result of 0 counts as a refusal only if the box
        // was already busy.
        const bool busy = DropQuery->Is_Active();
        const int shown = DropQuery->Show(DUMP_DIALOG, true, nullptr, 0, false, false);
        if (busy && shown == 0) {
          // The box refused to queue it: say so instead of dropping the request unseen.
          Fail_If_Reported("dump question refused", TESS_SOURCE_NAME, __LINE__);
          if (Client != nullptr) Client->Add_Chat_Message(11, "The items were not destroyed: another question is open.");
          State = TRANSACTION_IDLE;
          return;
        }
        DumpAsked = true;
        return;
      }
    } else {
      State = TRANSACTION_SEND;
    }
  }
  if (State == TRANSACTION_SEND) {
    if (Client != nullptr) {
      InventoryPacketClass packet(Client->Get_Player_ID(), From_Inv, From_Slot, To_Inv, To_Slot, Num);
      Client->Send_Packet(&packet);
    }
    State = TRANSACTION_IDLE;
  }
}

// Closes the question only while it is the one on display, so another dialog in the same box stays
// open.
void InvTransaction::Cancel() {
  if (State == TRANSACTION_QUANTITY) {
    if (QuantityGadget == nullptr) Fail_If_Reported("!QuantityGadget", TESS_SOURCE_NAME, __LINE__);
    else Remove_Quantity_Gadget();
  } else if (State == TRANSACTION_CONFIRM) {
    if (DropQuery == nullptr) Fail_If_Reported("!DropQuery", TESS_SOURCE_NAME, __LINE__);
    else if (Dump_Question_Current()) DropQuery->Close(DUMP_DIALOG);
  }
  DumpAsked = false;
  State = TRANSACTION_IDLE;
}
