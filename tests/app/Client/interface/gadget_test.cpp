/*
 * Exercises single gadgets without an input queue: each test builds rectangles, feeds events
 * straight into Process_Input or calls a setter, and checks the state bits, the event's code and
 * the captured reports. The fixture replaces the frame time source, so timing depends on a
 * variable and not on real time. The sticky slots and the last fired gadget are static and shared
 * by all gadgets, so they are emptied after every test. Gadgets are held by owners that go through
 * Destroy_Gadget. Two tests also join a gadget to a list manager, and two listen on the global
 * signal map.
 */
#include "app/Client/interface/gadget.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/signal_map.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "tests/app/Client/interface/drawn_objects.h"
#include "tests/support/report_capture.h"

namespace {

// The length of the current frame and not a running clock, so the double click test stores here
// the gap before each press.
uint32_t FrameMs = 0;
uint32_t Test_Frame_Time() { return FrameMs; }

class GadgetTest : public ::testing::Test {
 protected:
  void SetUp() override { Set_Gadget_Frame_Time_Source(&Test_Frame_Time); }
  // The slots and the last fired gadget outlive a test. Without this, a later test would start
  // with a capture held by a gadget that is gone.
  void TearDown() override {
    Set_Gadget_Frame_Time_Source(nullptr);
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Clear_Last_Fired();
  }
};

// Gadgets end through Destroy_Gadget and not a bare delete, because that call also tells listeners
// and takes the gadget out of its manager.
struct GadgetDeleter {
  void operator()(GadgetClass* g) const { Destroy_Gadget(g); }
};
template <class T>
using Owned = std::unique_ptr<T, GadgetDeleter>;

Owned<RectGadgetClass> Rect(int x, int y, int w, int h, uint32_t mask = 0xFFFFFFFF) {
  return Owned<RectGadgetClass>(new RectGadgetClass(x, y, w, h, mask));
}

InputEvent Press() {
  InputEvent e;
  e.Code = 1;
  return e;
}

TEST_F(GadgetTest, FiringWritesTheLowSixteenBitsOfTheId) {
  auto g = Rect(0, 0, 10, 10);
  EXPECT_GE(g->Get_ID(), FIRST_GADGET_ID);
  EXPECT_LE(g->Get_ID(), LAST_GADGET_ID);
  InputEvent e = Press();
  EXPECT_TRUE(g->Process_Input(e, 0, 0, GADGET_LEFT_PRESS));
  EXPECT_EQ(e.Code, static_cast<uint16_t>(g->Get_ID()));
  EXPECT_EQ(GadgetClass::Last_Fired(), g.get());
  // The second gadget takes keys only. A press outside its mask must leave the event's code at 1,
  // so that another gadget can still take it.
  InputEvent refused = Press();
  auto deaf = Rect(0, 0, 10, 10, GADGET_KEY);
  EXPECT_FALSE(deaf->Process_Input(refused, 0, 0, GADGET_LEFT_PRESS));
  EXPECT_EQ(refused.Code, 1);
}

TEST_F(GadgetTest, IdsNeverWrapIntoKeyCodesOrLiveGadgets) {
  // Held through the whole loop, so that numbering which starts over has a used id to step around.
  auto live = Rect(0, 0, 1, 1);
  std::set<uint32_t> seen;
  // More gadgets over a run than there are codes.
  for (int i = 0; i < 70000; ++i) {
    // Ids have to fit the 16 bits of an event's code. 70000 gadgets are more than the 65536 values
    // there, so ids must be reused within the loop, yet stay above the key codes.
    GadgetClass* g = new RectGadgetClass(0, 0, 1, 1, 0);
    ASSERT_GE(g->Get_ID(), FIRST_GADGET_ID) << i;
    ASSERT_LE(g->Get_ID(), LAST_GADGET_ID) << i;
    ASSERT_NE(g->Get_ID(), live->Get_ID()) << i;
    Destroy_Gadget(g);
  }
}

TEST_F(GadgetTest, DoubleClickWithinHalfASecondOfFrameTime) {
  struct Case {
    uint32_t Mask;
    std::vector<uint32_t> GapsMs;  // frame time before each press after the first
    std::vector<bool> Double;      // after each press
  };
  // Each case gives one gap fewer than presses. With gaps {100, 100} the second press comes 100 ms
  // after the first and completes a pair; the third is just as close but has no open pair to
  // complete. In the last case the mask has neither flag of the press, so even a gap of 100 ms
  // counts for nothing.
  const Case cases[] = {
      {0xFFFFFFFF, {400}, {false, true}},
      {0xFFFFFFFF, {600}, {false, false}},
      {0xFFFFFFFF, {100, 100}, {false, true, false}},  // a third press starts a new pair
      {0xFFFFFFFF, {100, 100, 100}, {false, true, false, true}},
      {GADGET_LEFT_RELEASE | GADGET_KEY, {100}, {false, false}},
  };
  for (const Case& c : cases) {
    auto g = Rect(0, 0, 10, 10, c.Mask);
    for (size_t i = 0; i < c.Double.size(); ++i) {
      // The first press has no gap before it, so it gets a frame time of 0.
      FrameMs = i == 0 ? 0 : c.GapsMs[i - 1];
      InputEvent e = Press();
      g->Process_Input(e, 0, 0, GADGET_LEFT_PRESS | GADGET_LEFT_DOWN);
      EXPECT_EQ(g->Is_Double_Clicked(), c.Double[i]) << "press " << i << " gap " << FrameMs;
    }
  }
}

TEST_F(GadgetTest, RectangleHitIncludesItsEdges) {
  auto full = Rect(0, 0, 640, 480);
  EXPECT_TRUE(full->Hit_Test(1.0f, 1.0f));
  EXPECT_TRUE(full->Hit_Test(0.0f, 0.0f));
  // Without size, the rectangle shrinks to the point 320/640, 240/480, which is 0.5, 0.5. It is
  // hit there only because the edges count as inside.
  auto dot = Rect(320, 240, 0, 0);
  EXPECT_TRUE(dot->Hit_Test(0.5f, 0.5f));
  EXPECT_FALSE(dot->Hit_Test(0.51f, 0.5f));
  float centre[3], extent[3];
  // Layout units become fractions of 640 x 480. The centre is (64 + 32) / 640 = 0.15 and (48 + 48)
  // / 480 = 0.2; the extents are half sizes, 32 / 640 = 0.05 and 48 / 480 = 0.1.
  auto r = Rect(64, 48, 64, 96);
  r->Get_Bounding_Box(centre, extent);
  EXPECT_FLOAT_EQ(centre[0], 0.15f);
  EXPECT_FLOAT_EQ(centre[1], 0.2f);
  EXPECT_FLOAT_EQ(extent[0], 0.05f);
  EXPECT_FLOAT_EQ(extent[1], 0.1f);
}

TEST_F(GadgetTest, SortGroupsAreChosenBeforeJoiningAndNeverBoth) {
  ReportCapture reports;
  GadgetListManager manager;
  auto g = Rect(0, 0, 1, 1);
  g->Set_First_Sort_Group(true);
  // The first choice stands: asking for the other group is reported and its bit stays clear.
  g->Set_Last_Sort_Group(true);
  EXPECT_TRUE(reports.Contains("FIRST_SORT_GROUP"));
  EXPECT_EQ(g->Get_State() & GADGET_STATE_LAST_SORT_GROUP, 0u);
  auto h = Rect(0, 0, 1, 1);
  // Once the gadget is listed its sort group is fixed, so the later request is reported and
  // changes nothing.
  h->Add_To_Manager(&manager, 7);
  h->Set_First_Sort_Group(true);
  EXPECT_TRUE(reports.Contains("IN_LIST"));
  EXPECT_EQ(h->Get_State() & GADGET_STATE_FIRST_SORT_GROUP, 0u);
  h->Remove_From_Manager(&manager);
}

// The number grows only while the same base is named again in a row. "Other" in between starts the
// count over, so the third "Button" becomes Button_0 again and names need not be unique. A long
// base is cut to 31 characters before its number is added.
TEST_F(GadgetTest, NamesCountPerBase) {
  auto a = Rect(0, 0, 1, 1), b = Rect(0, 0, 1, 1), c = Rect(0, 0, 1, 1), d = Rect(0, 0, 1, 1), e = Rect(0, 0, 1, 1);
  a->Set_Name("Button");
  b->Set_Name("Button");
  c->Set_Name("Other");
  d->Set_Name("Button");
  e->Set_Name("A_name_that_is_much_longer_than_thirty_one_characters");
  EXPECT_STREQ(a->Get_Name(), "Button_0");
  EXPECT_STREQ(b->Get_Name(), "Button_1");
  EXPECT_STREQ(c->Get_Name(), "Other_0");
  EXPECT_STREQ(d->Get_Name(), "Button_0");
  EXPECT_STREQ(e->Get_Name(), "A_name_that_is_much_longer_than_0");
}

// Texts in the database carry format marks, and only a mark whose kind fits the argument at hand
// is filled in. Others stay as plain text and are reported, while "%%" still turns into one
// percent sign.
TEST_F(GadgetTest, ToolTipValuesAreNeverFormatsOfTheirOwn) {
  const std::string text =
      "[Main]\nCount=%d ships\nName=Pilot %s\nStray=Cost %s and %n and 100%%\nEmpty=\nWide=%99999d\n";
  auto ini = std::make_unique<INIClass>();
  BufferSourceClass source(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(ini->Load(source));
  Set_Tool_Tip_Database(std::move(ini));

  struct Case {
    const char* Key;
    std::vector<ToolTipArg> Args;
    const char* Expected;
    bool Reported;
  };
  const Case cases[] = {
      {"Count", {7LL}, "7 ships", false},
      {"Name", {"Vel"}, "Pilot Vel", false},
      {"Name", {7LL}, "Pilot %s", true},          // wrong kind: kept as text
      {"Stray", {}, "Cost %s and %n and 100%", true},  // no arguments at all
      {"Missing", {}, "ToolTip [Main]:Missing not found!", false},
      {"Wide", {5LL}, nullptr, false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a report from one case can't count for the next.
    ReportCapture reports;
    auto g = Rect(0, 0, 1, 1);
    // Cleared first, so that the check at the end of the loop proves this call set the bit.
    g->Set_State_Bits(GADGET_STATE_TOOLTIP_CHANGED, false);
    g->Set_Tool_Tip("Main", c.Key, c.Args);
    ASSERT_NE(g->Get_Tool_Tip(), nullptr) << c.Key;
    if (c.Expected != nullptr) {
      EXPECT_STREQ(g->Get_Tool_Tip(), c.Expected) << c.Key;
    } else {
      // A width of 99999 would ask for far more text than the tip holds; only the bound of 1023
      // characters is checked.
      EXPECT_LE(std::string(g->Get_Tool_Tip()).size(), 1023u);
    }
    EXPECT_EQ(reports.Count() > 0, c.Reported) << c.Key;
    EXPECT_NE(g->Get_State() & GADGET_STATE_TOOLTIP_CHANGED, 0u);
  }
  auto g = Rect(0, 0, 1, 1);
  g->Set_Tool_Tip("Main", "Count", {3LL});
  g->Set_State_Bits(GADGET_STATE_TOOLTIP_CHANGED, false);
  g->Set_Tool_Tip("Main", "Count", {3LL});
  EXPECT_EQ(g->Get_State() & GADGET_STATE_TOOLTIP_CHANGED, 0u) << "same text: no change";
  g->Set_Tool_Tip(nullptr, nullptr);
  EXPECT_EQ(g->Get_Tool_Tip(), nullptr);
  // The database is global, so it is taken away before the next test.
  Set_Tool_Tip_Database(nullptr);
}

// Set_Sticky takes no slot: the button of the press handled just before decides between left and
// right. Hence each capture here follows a Process_Input call.
TEST_F(GadgetTest, StickySlotsAndTheirMisuse) {
  ReportCapture reports;
  auto a = Rect(0, 0, 1, 1), b = Rect(0, 0, 1, 1);
  InputEvent e = Press();
  a->Process_Input(e, 0, 0, GADGET_LEFT_PRESS);
  EXPECT_TRUE(a->Set_Sticky());
  EXPECT_EQ(GadgetClass::Left_Sticky(), a.get());
  b->Process_Input(e, 0, 0, GADGET_LEFT_PRESS);
  // A taken slot is not handed over. The attempt is reported, fails, and also costs the first
  // gadget its capture, which is why it has to press again below.
  EXPECT_FALSE(b->Set_Sticky());
  EXPECT_TRUE(reports.Contains("*sticky == NULL"));
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr) << "the slot is emptied";

  a->Process_Input(e, 0, 0, GADGET_LEFT_PRESS);
  ASSERT_TRUE(a->Set_Sticky());
  // Releasing a capture that another gadget holds is reported and leaves the holder in place.
  b->Release_Sticky();
  EXPECT_TRUE(reports.Contains("*sticky == this"));
  EXPECT_EQ(GadgetClass::Left_Sticky(), a.get());
  a->Set_Enabled(false);
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr) << "disabling frees the capture";

  b->Process_Input(e, 0, 0, GADGET_RIGHT_PRESS);  // mask takes everything
  ASSERT_TRUE(b->Set_Sticky());
  EXPECT_EQ(GadgetClass::Right_Sticky(), b.get());
  b.reset();
  EXPECT_EQ(GadgetClass::Right_Sticky(), nullptr) << "a destroyed gadget holds no capture";
}

// Keeps only the address it was told, so the list can be compared after the gadget is gone.
struct DestroyListener {
  std::vector<GadgetClass*> Heard;
  void On_Destroy(GadgetClass** held, GadgetClass*) { Heard.push_back(*held); }
};

TEST_F(GadgetTest, DestroyTellsListenersAndLeavesTheManager) {
  ReportCapture reports;
  GadgetListManager manager;
  DestroyListener listener;
  GadgetClass* g = new RectGadgetClass(0, 0, 1, 1, 0xFFFFFFFF);
  Get_Signal_Map().Connect<GadgetClass>(g, &listener, &DestroyListener::On_Destroy);
  g->Add_To_Manager(&manager, 1);
  Destroy_Gadget(g);
  EXPECT_EQ(listener.Heard, (std::vector<GadgetClass*>{g}));
  EXPECT_TRUE(manager.Gadgets().empty());
  // The listener is a local, so its connection is removed before it goes out of scope.
  Get_Signal_Map().Disconnect<GadgetClass>(g, &listener, &DestroyListener::On_Destroy);
  Destroy_Gadget(nullptr);
  EXPECT_TRUE(reports.Contains("!gadget"));
}

// A full-screen gadget whose model sits in a scene.
class FlashGadget : public RectGadgetClass {
 public:
  FlashGadget() : RectGadgetClass(0, 0, 640, 480, 0xFFFFFFFF), Object(new MeshLikeModel), Scene(new SceneClass) {
    Scene->Add_Render_Object(Object);
  }
  // The model leaves the scene first; only then are the references this gadget holds on both given
  // up.
  ~FlashGadget() override {
    Object->Remove();
    Object->Release_Ref();
    Scene->Release_Ref();
  }
  RenderObjClass* Get_Render_Object() override { return Object; }
  // Counts what the scene lists: 1 is the model alone, 2 means a flash overlay has joined it.
  int Objects_In_Scene() const {
    int n = 0;
    for (MultiListIteratorClass it(Scene->Peek_Render_List()); !it.Is_Done(); it.Next()) ++n;
    return n;
  }
  RenderObjClass* Object;
  SceneClass* Scene;
};

// Counts starts and ends alike, so one complete flash adds 2.
struct FlashListener {
  int Count = 0;
  void On_Flash(FlashingGadgetEvent*, GadgetClass*) { ++Count; }
};

TEST_F(GadgetTest, FlashOverlayComesAndGoesWithEvents) {
  FlashListener listener;
  // No sender is named, so the flash events of a gadget created later are heard too.
  Get_Signal_Map().Connect<GadgetClass>(nullptr, &listener, &FlashListener::On_Flash);
  Owned<FlashGadget> g(new FlashGadget);
  g->Set_State_Bits(GADGET_STATE_UNDER_MOUSE | GADGET_STATE_HOT, true);
  g->Start_Flashing();
  EXPECT_TRUE(g->Has_Flash());
  EXPECT_EQ(g->Objects_In_Scene(), 2) << "the clone joins the model's scene";
  EXPECT_EQ(g->Get_Flash_Level(), 1.0f) << "full level while hot";
  g->Start_Flashing();
  EXPECT_EQ(listener.Count, 1) << "the same object flashes once";
  g->Set_State_Bits(GADGET_STATE_HOT, false);
  g->Update_Flash();
  EXPECT_FALSE(g->Has_Flash()) << "leaving drops the overlay";
  EXPECT_EQ(g->Objects_In_Scene(), 1);
  EXPECT_EQ(listener.Count, 2);

  g->Set_State_Bits(GADGET_STATE_KEEP_FLASHING | GADGET_STATE_HOT, true);
  g->Start_Flashing();
  g->Set_State_Bits(GADGET_STATE_HOT, false);
  // With the keep flag set, losing the hot state no longer ends the flash; only disabling the
  // gadget does, which brings the count from 3 to 4.
  g->Update_Flash();
  EXPECT_TRUE(g->Has_Flash()) << "keep flashing";
  g->Set_Enabled(false);
  EXPECT_FALSE(g->Has_Flash());
  EXPECT_EQ(listener.Count, 4);

  g->Set_State_Bits(GADGET_STATE_NO_FLASH, true);
  g->Start_Flashing();
  EXPECT_FALSE(g->Has_Flash());
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, &listener, &FlashListener::On_Flash);
}

}  // namespace
