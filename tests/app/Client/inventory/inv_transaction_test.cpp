// Inventory transactions as the server receives them: the one Inventory message (type 37, six 32-bit
// fields in network order) a move, a loot, a split and a destruction send, and the requests that send
// nothing (cancelled counts, invalid starts, a busy transaction, a destruction nobody can confirm).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/hud/gd_selct.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_transaction.h"
#include "Qflib/ini.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkitem.h"
#include "app/input/input_event.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

struct InventoryRequest {
  int16_t Type;
  int32_t ID, FromInv, FromSlot, ToInv, ToSlot, Num;
  bool operator==(const InventoryRequest&) const = default;
};

int32_t Net_Long(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

// The message as the peer reads it off the wire: header, then the 24-byte body.
InventoryRequest Decode(const std::vector<uint8_t>& bytes) {
  InventoryRequest r{};
  EXPECT_EQ(bytes.size(), size_t(PACKET_HEADER_SIZE) + 24);
  if (bytes.size() != size_t(PACKET_HEADER_SIZE) + 24) return r;
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
  r.Type = dynamic_cast<InventoryPacketClass*>(packet.get()) != nullptr ? InventoryPacketClass::TYPE : int16_t(-1);
  const uint8_t* body = bytes.data() + PACKET_HEADER_SIZE;
  r.ID = Net_Long(body);
  r.FromInv = Net_Long(body + 4);
  r.FromSlot = Net_Long(body + 8);
  r.ToInv = Net_Long(body + 12);
  r.ToSlot = Net_Long(body + 16);
  r.Num = Net_Long(body + 20);
  return r;
}

class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    View = std::make_unique<ClientViewClass>(nullptr);
    Transaction.Set_View(View.get());
  }
  void TearDown() override { Transaction.Set_View(nullptr); }

  invtest::TestClient Client;
  std::unique_ptr<ClientViewClass> View;
  InvTransaction Transaction{&Client};
};

TEST_F(Transactions, KnownCountsSendOneMessageAtOnce) {
  // One item to the vault, a whole stack looted (the server chooses), the target's item dumped to cargo.
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 3, 1, false, INV_VAULT, -1));
  ASSERT_TRUE(Transaction.Start(INV_HULK_CARGO, 2, InvTransaction::MAX_ITEMS, true, INV_NONE, -1));
  ASSERT_TRUE(Transaction.Start(INV_MANUFACTURE_TARGET, 0, 1, false, INV_DUMP, -1));
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_IDLE);
  ASSERT_EQ(Client.Sent.size(), 3u);
  EXPECT_EQ(Decode(Client.Sent[0]), (InventoryRequest{37, 77, 1, 3, 3, -1, 1}));
  EXPECT_EQ(Decode(Client.Sent[1]), (InventoryRequest{37, 77, 6, 2, 0, -1, -1}));
  EXPECT_EQ(Decode(Client.Sent[2]), (InventoryRequest{37, 77, 12, 0, 1, -1, 1}));
}

TEST_F(Transactions, InvalidStartsAreReportedAndSendNothing) {
  struct Case {
    int32_t FromInv, FromSlot, Num;
    bool All;
    const char* Report;
  };
  const Case cases[] = {{INV_CARGO, 0, 0, false, "num == 0"},
                        {INV_CARGO, 0, InvTransaction::MAX_ITEMS, false, "!all && (num == MAX_ITEMS)"},
                        {INV_NONE, 0, 1, false, "from_inv == INV_NONE"},
                        {INV_CARGO, -1, 1, false, "from_slot < 0"}};
  for (const Case& c : cases) {
    ReportCapture reports;
    EXPECT_FALSE(Transaction.Start(c.FromInv, c.FromSlot, c.Num, c.All, INV_VAULT, -1)) << c.Report;
    EXPECT_TRUE(reports.Has(c.Report)) << c.Report;
  }
  InvTransaction without_view(&Client);
  EXPECT_FALSE(without_view.Start(INV_CARGO, 0, 1, false, INV_VAULT, -1));
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(Transactions, AnOpenCountWaitsAndACancelledOneSendsNothing) {
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 4, 5, false, INV_VAULT, -1));
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_QUANTITY);
  SelectionGadgetClass* quantity = Transaction.Peek_Quantity_Gadget();
  ASSERT_NE(quantity, nullptr);
  EXPECT_TRUE(quantity->Is_Enabled());
  EXPECT_EQ(quantity->Get_Maximum(), 5);
  // A second start while busy is refused; the first goes on.
  EXPECT_FALSE(Transaction.Start(INV_CARGO, 1, 1, false, INV_VAULT, -1));
  Transaction.Update();
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_QUANTITY);

  // Escape closes the count with 0.
  InputEvent escape{27, 0, 0.5f, 0.5f, 0};
  quantity->Fire_Event(escape, 0.5f, 0.5f, GADGET_KEY);
  InputEvent escape_up{27, INPUT_FLAG_RELEASE, 0.5f, 0.5f, 0};  // the gadget stamps its id on the event
  quantity->Fire_Event(escape_up, 0.5f, 0.5f, GADGET_KEY);
  Transaction.Update();
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_IDLE);
  EXPECT_FALSE(quantity->Is_Enabled());

  // The window goes away while a count is open: nothing is sent either.
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 4, 5, false, INV_VAULT, -1));
  Transaction.Cancel();
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_IDLE);
  EXPECT_TRUE(Client.Sent.empty());
}

// A window moved between views (the PDA's pages follow the session's view) takes its count gadget out of
// the old view's gadgets only when a count had put it there.
TEST(TransactionViews, MovingToAnotherViewLeavesTheOldViewsGadgetsClean) {
  invtest::TestClient client;
  UIViewClass first(nullptr), second(nullptr);
  ASSERT_TRUE(first.Init());
  ASSERT_TRUE(second.Init());
  {
    ReportCapture reports;
    InvTransaction transaction(&client);
    transaction.Set_View(&first);
    transaction.Set_View(&second);  // no count was asked on the first view
    ASSERT_TRUE(transaction.Start(INV_CARGO, 4, 5, false, INV_VAULT, -1));
    SelectionGadgetClass* quantity = transaction.Peek_Quantity_Gadget();
    ASSERT_NE(quantity, nullptr);
    const std::vector<GadgetClass*> shown = second.Get_Gadget_Manager()->Gadgets();
    EXPECT_NE(std::find(shown.begin(), shown.end(), quantity), shown.end()) << "the open count is among the view's gadgets";
    transaction.Set_View(&first);  // the open count is cancelled and its gadget leaves the second view
    EXPECT_TRUE(second.Get_Gadget_Manager()->Gadgets().empty());
    transaction.Set_View(nullptr);
    for (const std::string& r : reports.Texts()) EXPECT_EQ(r.find("list->size()"), std::string::npos) << r;
  }
  first.Shutdown();
  second.Shutdown();
}

TEST_F(Transactions, ADestructionNobodyCanConfirmIsNotSent) {
  ReportCapture reports;
  ASSERT_EQ(Transaction.Peek_Drop_Query(), nullptr);
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 0, 1, false, INV_DUMP, -1));
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_IDLE);
  EXPECT_TRUE(reports.Has("!DropQuery"));
  EXPECT_TRUE(Client.Sent.empty());
}

}  // namespace

// ---- the destruction question in the view's own dialog box, answered by posted keys ----

namespace {

constexpr const char* DIALOGS =
    "[UI_TRANSACTION_DUMP_ITEM]\nHeader0=Destroy the items?\nOption0=No\nKey0=Esc\nOption1=Yes\nKey1=Return\n"
    "[OK]\nHeader0=Notice\nOption0=OK\nKey0=Return\n";

class DumpQuestion : public Transactions {
 protected:
  void SetUp() override {
    Transactions::SetUp();
    Folder.Write_Text("dialogbox.ini", DIALOGS);
    DialogBoxClass::Set_Dialog_File(nullptr);
    Hwnd = Start_Input_On_Hidden_Window();
    ASSERT_NE(Hwnd, nullptr);
    plat::window::Set_Client_Size(640, 480);
    Pump();
    Dialog = new DialogBoxClass(&DialogView, LayerClass(DialogView.Get_Interface_Scene(), nullptr));
    Transaction.Set_Drop_Query(Dialog);
  }
  void TearDown() override {
    Transaction.Set_View(nullptr);
    Dialog->Deactivate();
    Dialog->Release_Ref();
    DialogBoxClass::Set_Dialog_File(nullptr);
    Input_Shutdown();
    plat::window::Close_Main_Window();
    Transactions::TearDown();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // The player presses the key; the view runs its input step for each event, then the window its frame.
  void Press(int vk) {
    plat::window::Post_Key(vk, true);
    plat::window::Post_Key(vk, false);
    Pump();
    for (int i = 0; i < 4; ++i) Process_View_Input(&DialogView);
    Transaction.Update();
  }
  bool Asking() const {
    return Dialog->Is_Active() && std::string(Dialog->Get_Type_Name()) == InvTransaction::DUMP_DIALOG;
  }

  TempFolder Folder;
  HWND Hwnd = nullptr;
  UITestView DialogView;
  DialogBoxClass* Dialog = nullptr;
};

TEST_F(DumpQuestion, OnlyYesDestroys) {
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 2, 1, false, INV_DUMP, -1));
  ASSERT_TRUE(Asking());
  Transaction.Update();  // a frame without an answer
  EXPECT_TRUE(Client.Sent.empty());

  Press(27);  // Esc: "No"
  EXPECT_FALSE(Asking());
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_IDLE);
  EXPECT_TRUE(Client.Sent.empty());

  ASSERT_TRUE(Transaction.Start(INV_CARGO, 2, 1, false, INV_DUMP, -1));
  ASSERT_TRUE(Asking());
  Press(13);  // Return: "Yes"
  EXPECT_FALSE(Asking());
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Decode(Client.Sent[0]), (InventoryRequest{37, 77, 1, 2, 11, -1, 1}));
}

TEST_F(DumpQuestion, ABusyDialogBoxQueuesTheQuestionAndLeavingClosesIt) {
  ASSERT_EQ(Dialog->Show("OK", false, nullptr, 0, false, false), 0);
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 4, InvTransaction::MAX_ITEMS, true, INV_DUMP, -1));
  EXPECT_EQ(Transaction.Get_State(), InvTransaction::TRANSACTION_CONFIRM);  // waiting, not dropped
  EXPECT_EQ(Dialog->Get_Queue_Length(), 1);
  EXPECT_EQ(Dialog->Take_Result(nullptr), 0u);
  // The other question is answered and closed: ours comes up, and "Yes" destroys the stack.
  Press(13);
  Dialog->Take_Result("OK");
  Dialog->Close("OK");
  Transaction.Update();
  ASSERT_TRUE(Asking());
  EXPECT_TRUE(Client.Sent.empty());
  Press(13);
  ASSERT_EQ(Client.Sent.size(), 1u);
  EXPECT_EQ(Decode(Client.Sent[0]), (InventoryRequest{37, 77, 1, 4, 11, -1, -1}));

  // The window goes while the question is open: it closes, and nothing is sent.
  ASSERT_TRUE(Transaction.Start(INV_CARGO, 4, 1, false, INV_DUMP, -1));
  ASSERT_TRUE(Asking());
  Transaction.Cancel();
  EXPECT_FALSE(Dialog->Is_Active());
  EXPECT_EQ(Client.Sent.size(), 1u);
}

}  // namespace
