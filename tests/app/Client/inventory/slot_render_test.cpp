// Slot renderers, slot gadgets, the drag and the slot window base over a small cargo: the numbers and key
// texts the renderers write, the overlays and tooltip of an item slot, the cannot-use mark after an
// unforced evaluation, the dimmed disabled button, click against drag, paging by notches, the highlight's
// place, and the right click that opens the information window and tells the server.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/slot_render.h"
#include "app/Client/world/client_object.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

// ---- numbers and keys ----

TEST(SlotRenderText, RomanNumeralsAndTheirBounds) {
  struct Case {
    int Value;
    const char* Text;
    bool Reported;
  };
  const Case cases[] = {{0, " ", false}, {1, "I", false},  {4, "IV", false},  {9, "IX", false},  {14, "XIV", false},
                        {19, "XIX", false}, {20, "XX", false}, {21, "?", true}, {-1, "?", true}};
  for (const Case& c : cases) {
    ReportCapture reports;
    EXPECT_STREQ(Roman_Numeral(c.Value), c.Text) << c.Value;
    EXPECT_EQ(reports.Count() != 0, c.Reported) << c.Value;
  }
}

TEST(SlotRenderText, CreditsAreGroupedByThreeInSixtyFourBits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1000001, "1,000,001"},
      {1234567, "1,234,567"},
      {1000000000, "1,000,000,000"},
      {2147483648LL, "2,147,483,648"},  // beyond 32 bits: no longer negative
      {4294967295LL, "4,294,967,295"},
      {-1234, "-1,234"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(Format_Credits(amount), text) << amount;
}

TEST(SlotRenderText, KeyElementsReadAndWrite) {
  std::string key;
  Append_Key_Element(key, "7");
  EXPECT_EQ(key, "<7/>");
  Append_Key_Element(key, "");
  EXPECT_EQ(key, "<7/></>");

  struct Case {
    const char* Text;
    bool Read;
    int32_t Number;
    const char* Rest;
  };
  const Case cases[] = {
      {"<7/>more", true, 7, "more"},      {"<-1/>", true, -1, ""},          {"</><x/>", true, 0, "<x/>"},
      {"<12abc/>", true, 12, ""},         {"<99999999999/>", true, INT32_MAX, ""},
      {"<7", false, 0, nullptr},          {"7/>", false, 0, nullptr},     {"", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    std::string content;
    const char* rest = Read_Key_Element(c.Text, &content);
    ASSERT_EQ(rest != nullptr, c.Read) << c.Text;
    if (!c.Read) continue;
    EXPECT_EQ(Key_Number(content), c.Number) << c.Text;
    EXPECT_STREQ(rest, c.Rest) << c.Text;
  }
  ReportCapture reports;
  EXPECT_EQ(Read_Key_Element("7/>", nullptr), nullptr);
  EXPECT_TRUE(reports.Has("*serial_string != '<'"));
}

using namespace slottest;

TEST_F(SlotWindows, ItemSlotsShowCountLevelAndTooltip) {
  Client.Add_Template(invtest::Template(500).Tech(0).Texts("Ore", "", ""));
  Client.Add_Template(invtest::Template(501).Tech(3).Category(14).Texts("Blaster", "", ""));
  Send_Cargo({500, 501, -1}, {1, 2, 0});
  CargoWindow* window = Open(3);
  ASSERT_EQ(window->Get_Slot_Gadgets().size(), 3u);
  InvRender* ore = Render_At(0);
  InvRender* blaster = Render_At(1);
  ASSERT_NE(ore, nullptr);
  ore->Refresh(true);
  blaster->Refresh(true);
  // A stack of 1 shows no count and level 0 no numeral; a stack of 2 shows "2", level 3 "III".
  EXPECT_FALSE(Model->Holds(ore->Peek_Count_Text()));
  EXPECT_FALSE(Model->Holds(ore->Peek_Level_Text()));
  EXPECT_TRUE(Model->Holds(blaster->Peek_Count_Text()));
  EXPECT_STREQ(blaster->Peek_Count_Text()->Get_Text(), "2");
  EXPECT_TRUE(Model->Holds(blaster->Peek_Level_Text()));
  EXPECT_STREQ(blaster->Peek_Level_Text()->Get_Text(), "III");

  ItemRecord* item = Server.Inventory->Cargo->Get_Element(1);
  item->Structure->Value = -1.0f;
  item->Quality->Value = 0.5f;
  item->Price->Value = 3000000000.0f;  // beyond 32 bits, and longer than 31 signs with its label
  item->AveCost->Value = 1234567;
  ASSERT_TRUE(invtest::Send_Update({item->Structure, item->Quality, item->Price, item->AveCost}, Ship->Peek_Aux_Data()));
  std::string text;
  EXPECT_STREQ(blaster->Get_Tool_Tip(&text), "NORMAL_SLOT");
  EXPECT_EQ(text, "Blaster\nQuality 50%\nPrice 3,000,000,000\nAvg. Cost 1,234,567\n");
  // An empty cargo slot has no mount: the mount rule names it.
  EXPECT_STREQ(Render_At(2)->Get_Tool_Tip(&text), "NORMAL_SLOT");
  EXPECT_EQ(text, "Empty Slot\n");
}

TEST_F(SlotWindows, AnUnforcedEvaluationShowsItsAnswer) {
  auto info = RefPtr<ItemInfoClass>::Adopt(new ItemInfoClass());
  info->Set_Int(4, 5);  // combat level 5 needed
  Client.Add_Template(invtest::Template(600).Info(info.Peek()));
  Client.Record()->RPGInfo->CombatLevel->Set(4);
  Client.Set_Current_Time(10000);
  Send_Cargo({600}, {1});
  CargoWindow* window = Open(1);
  InvRender* render = Render_At(0);
  render->Refresh(true);
  EXPECT_FALSE(render->Is_Usable());
  EXPECT_TRUE(Model->Holds(render->Peek_Cannot_Use()));

  // The player reaches the level; within the check window an unforced refresh takes the mark away.
  Client.Record()->RPGInfo->CombatLevel->Set(5);
  Client.Set_Current_Time(11000);
  render->Refresh(false);
  EXPECT_TRUE(render->Is_Usable());
  EXPECT_FALSE(Model->Holds(render->Peek_Cannot_Use()));
  EXPECT_EQ(render->Get_Next_Check_Time(), 11000u + InvRender::CHECK_WINDOW_MS);
  (void)window;
}

TEST_F(SlotWindows, DisabledButtonsDimAndIgnoreTheMouse) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo({500}, {1});
  CargoWindow* window = Open(2);
  SlotDataGadget* empty = window->Get_Slot_Gadgets()[1];  // no slot: disabled
  EXPECT_FALSE(empty->Is_Enabled());
  const Vector3 dim = empty->Get_Highlight_Color();
  EXPECT_FLOAT_EQ(dim.x, 0.35f);
  EXPECT_FLOAT_EQ(dim.z, 0.35f);
  InputEvent press{1, 0, 0.5f, 0.5f, 0};
  EXPECT_FALSE(empty->Fire_Event(press, 0.5f, 0.5f, GADGET_LEFT_PRESS));
  EXPECT_EQ(empty->Get_Slot(), -1);
  EXPECT_TRUE(window->Get_Slot_Gadgets()[0]->Is_Enabled());
}

TEST_F(SlotWindows, AClickIsNoDropAndADragPlaysOnce) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo({500}, {1});
  CargoWindow* window = Open(1);
  DragSlotData* drag = window->Peek_Drag();
  ASSERT_NE(drag, nullptr);
  drag->Begin(0, DragSlotData::DRAG_ONE);
  drag->Move(0.01f, 0.01f);  // 0.0002 squared: below the threshold
  EXPECT_EQ(drag->Get_State(), DragMouseClass::STATE_PRESSED);
  EXPECT_FALSE(drag->Release());
  EXPECT_EQ(drag->Get_State(), DragMouseClass::STATE_INACTIVE);
  EXPECT_TRUE(Sounds.empty());

  SceneClass scene;
  drag->Set_Scene(&scene);
  drag->Begin(0, DragSlotData::DRAG_ALL);
  EXPECT_EQ(drag->Get_Slot(), 0);
  drag->Move(0.2f, 0.2f);
  drag->Move(0.3f, 0.25f);
  EXPECT_EQ(Sounds, std::vector<std::string>{"SR_ziprollover02.wav"});
  EXPECT_TRUE(drag->Peek_Slot_Render()->Is_Added_To_Scene());
  const Vector3 at = drag->Peek_Slot_Render()->Peek_Container()->Get_Position();
  EXPECT_FLOAT_EQ(at.x, 0.3f * 640.0f - 320.0f);
  EXPECT_FLOAT_EQ(at.y, 240.0f - 0.25f * 480.0f);
  EXPECT_FLOAT_EQ(at.z, 1.0f) << "in front of the windows, towards the interface camera";
  EXPECT_TRUE(drag->Release());
  EXPECT_EQ(Sounds.back(), "TextClick02.wav");
  EXPECT_TRUE(drag->End());
  EXPECT_FALSE(drag->Peek_Slot_Render()->Is_Added_To_Scene());
  EXPECT_EQ(drag->Get_Slot(), -1);
}

TEST_F(SlotWindows, PagingByNotches) {
  Client.Add_Template(invtest::Template(500));
  Send_Cargo(std::vector<int32_t>(7, 500));
  CargoWindow* window = Open(8);
  EXPECT_FALSE(window->Scroll_Notches(1, 4));  // 7 slots fit on 8 buttons
  EXPECT_EQ(window->Get_First_Position(), 0);

  Send_Cargo(std::vector<int32_t>(12, 500));
  window->Think();
  EXPECT_TRUE(window->Scroll_Notches(1, 4));
  EXPECT_EQ(window->Get_First_Position(), 4);
  EXPECT_EQ(window->Get_Slot_Gadgets()[0]->Get_Slot(), 4);
  EXPECT_EQ(window->Get_Slot_Gadgets()[7]->Get_Slot(), 11);
  EXPECT_FALSE(window->Scroll_Notches(1, 4));
  {
    ReportCapture reports;
    EXPECT_FALSE(window->Set_Notch(1, 3));
    EXPECT_TRUE(reports.Has("(VisibleButtons % notch_size) != 0"));
    EXPECT_EQ(window->Get_First_Position(), 4);
  }
  EXPECT_TRUE(window->Set_Notch(0, 4));
  EXPECT_EQ(window->Get_First_Position(), 0);
  // A rebuilt list pages back to the top.
  EXPECT_TRUE(window->Scroll_Notches(1, 4));
  Send_Cargo(std::vector<int32_t>(13, 500));
  window->Think();
  EXPECT_EQ(window->Get_First_Position(), 0);
}

TEST_F(SlotWindows, ARightReleaseOpensTheInformationWindowAndTellsTheServer) {
  Client.Add_Template(invtest::Template(500));
  Client.Record()->ClientSendUITriggers->Set(1);
  Send_Cargo({500, 500}, {1, 1});
  CargoWindow* window = Open(2);
  SlotDataGadget* gadget = window->Get_Slot_Gadgets()[1];
  Client.Sent.clear();
  InputEvent press{2, 0, 0.7f, 0.2f, 0};
  EXPECT_TRUE(gadget->Fire_Event(press, 0.7f, 0.2f, GADGET_RIGHT_PRESS));
  EXPECT_TRUE(InfoCalls.empty());
  InputEvent release{2, INPUT_FLAG_RELEASE, 0.7f, 0.2f, 0};
  EXPECT_TRUE(gadget->Fire_Event(release, 0.7f, 0.2f, GADGET_RIGHT_RELEASE));
  ASSERT_EQ(InfoCalls.size(), 1u);
  EXPECT_EQ(InfoCalls[0], 1);
  ASSERT_EQ(Client.Sent.size(), 1u);
  // UITrigger {player id 77, action 14} after the header.
  const std::vector<uint8_t>& bytes = Client.Sent[0];
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8, 14);

  // A window that refuses information opens nothing.
  window->ShowInfo = false;
  Client.Sent.clear();
  EXPECT_TRUE(gadget->Fire_Event(press, 0.7f, 0.2f, GADGET_RIGHT_PRESS));
  EXPECT_TRUE(gadget->Fire_Event(release, 0.7f, 0.2f, GADGET_RIGHT_RELEASE));
  EXPECT_EQ(InfoCalls.size(), 1u);
  EXPECT_TRUE(Client.Sent.empty());
}

}  // namespace
