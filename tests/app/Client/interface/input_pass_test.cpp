/*
 * Runs whole input passes: events are queued, Process_Interface_Input walks the manager's gadgets
 * from front to back, and the returned event carries the code of the gadget that took it or its
 * own code if nobody did. Probes log the flags that reach them and can run an action during their
 * own event, which is how captures and destruction in mid-walk are set up. The fixture owns the
 * manager and the probes and clears the static capture and topmost pointers afterwards. The last
 * test goes the full way from posted window messages to a command.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/drop_target.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/signal_map.h"
#include "app/input/input_dispatcher.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"

namespace {

// A rectangle that logs what reached it and may act during its own event.
class Probe : public RectGadgetClass {
 public:
  Probe(std::string name, int x, int y, int w, int h, uint32_t mask = 0xFFFFFFFF)
      : RectGadgetClass(x, y, w, h, mask), Label(std::move(name)) {}
  // Flags are logged before the mask is applied, so Seen also shows events the gadget declined.
  bool Process_Input(InputEvent& event, float x, float y, uint32_t flags) override {
    Seen.push_back(flags);
    const bool fired = RectGadgetClass::Process_Input(event, x, y, flags);
    if (During) {
      // The action moves into a local first because it may destroy this probe. A callable still
      // stored in the member would be destroyed while running, and after the call only the local
      // result is used.
      auto during = std::move(During);
      during();
    }
    return fired;
  }
  std::string Label;
  std::vector<uint32_t> Seen;
  std::function<void()> During;
};

struct GroupListener {
  std::vector<GadgetGroup> Fronted;
  void On_Front(GadgetGroupToFrontEvent* e, void*) { Fronted.push_back(e->Group); }
};

class InputPassTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    // Matches the layout size, so a gadget of 640 x 480 covers the whole window and event
    // positions are simple fractions of it.
    plat::window::Set_Client_Size(640, 480);
  }
  // Probes leave the manager before they are destroyed, but only if still listed, as some tests
  // take them out or don't add them through Add.
  void TearDown() override {
    for (Probe* p : Probes) {
      if (p->Get_State() & GADGET_STATE_IN_LIST) p->Remove_From_Manager(&Manager);
      Destroy_Gadget(p);
    }
    Probes.clear();
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    GadgetClass::Topmost() = nullptr;
    InputFixture::TearDown();
  }
  // The sort order is set before the probe joins the list. Ownership goes to Probes, so the
  // returned pointer is borrowed.
  Probe* Add(std::string name, GadgetGroup group, int order, int x, int y, int w, int h,
             uint32_t mask = 0xFFFFFFFF) {
    auto* p = new Probe(std::move(name), x, y, w, h, mask);
    p->Set_Sort_Order(order);
    p->Add_To_Manager(&Manager, group);
    Probes.push_back(p);
    return p;
  }
  // For probes a test destroys itself; otherwise TearDown would destroy them a second time.
  void Forget(Probe* p) { Probes.erase(std::remove(Probes.begin(), Probes.end(), p), Probes.end()); }
  // Positions are fractions of the window, from 0 to 1, and not pixels.
  static void Queue(uint16_t code, uint16_t flags, float x, float y) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    e.X = x;
    e.Y = y;
    Input_Get_Queue()->Add_Event(e);
  }
  // The cast holds because these tests add nothing but probes to this manager.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (GadgetClass* g : Manager.Gadgets()) names.push_back(static_cast<Probe*>(g)->Label);
    return names;
  }

  GadgetListManager Manager;
  std::vector<Probe*> Probes;
};

// A group that joins later stands in front of earlier ones. Within a group the lower sort order
// comes first, and equal orders keep the order in which they joined. The first and last sort
// groups frame all this, so "last" stays at the end although its group 2 is in front.
TEST_F(InputPassTest, GadgetsAreOrderedBySortGroupGroupAndSortOrder) {
  Add("five", 1, 5, 0, 0, 1, 1);
  Add("three", 1, 3, 0, 0, 1, 1);
  Add("three-later", 1, 3, 0, 0, 1, 1);
  auto* last = new Probe("last", 0, 0, 1, 1);
  last->Set_Last_Sort_Group(true);
  last->Add_To_Manager(&Manager, 2);
  Probes.push_back(last);
  Add("other-group", 2, 0, 0, 0, 1, 1);
  auto* first = new Probe("first", 0, 0, 1, 1);
  first->Set_First_Sort_Group(true);
  first->Add_To_Manager(&Manager, 1);
  Probes.push_back(first);
  EXPECT_EQ(Order(), (std::vector<std::string>{"first", "other-group", "three", "three-later", "five", "last"}));
  EXPECT_TRUE(Manager.Bring_Group_To_Front(1));
  // Returns false when nothing has to move, as here with the group already in front.
  EXPECT_FALSE(Manager.Bring_Group_To_Front(1));
  EXPECT_FALSE(Manager.Bring_Group_To_Front(99)) << "a group never seen is empty";
  EXPECT_EQ(Order(), (std::vector<std::string>{"first", "three", "three-later", "five", "other-group", "last"}));
  EXPECT_EQ(Manager.Find_Gadget_By_Name(nullptr), nullptr);
}

TEST_F(InputPassTest, PressBringsItsGroupToTheFrontOnce) {
  GroupListener listener;
  // The group number itself, turned into a pointer, stands for the sender. It is only a key and
  // points to nothing.
  Get_Signal_Map().Connect<void>(reinterpret_cast<const void*>(GadgetGroup{1}), &listener, &GroupListener::On_Front);
  Probe* back = Add("back", 1, 0, 0, 0, 320, 480);
  Add("front", 2, 0, 320, 0, 320, 480);
  ASSERT_EQ(Order(), (std::vector<std::string>{"front", "back"}));
  for (int i = 0; i < 2; ++i) {
    // 0.25 of 640 is pixel 160, inside the left half that belongs to "back". The second press
    // finds the group already in front, so the listener hears one event for two presses.
    Queue(1, 0, 0.25f, 0.5f);
    InputEvent e = Process_Interface_Input(&Manager);
    EXPECT_EQ(e.Code, back->Get_Code());
  }
  EXPECT_EQ(listener.Fronted, (std::vector<GadgetGroup>{1}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"back", "front"}));
  Get_Signal_Map().Disconnect<void>(reinterpret_cast<const void*>(GadgetGroup{1}), &listener, &GroupListener::On_Front);
}

// Hovering and clicking are decided separately. The disabled cover is still topmost, but being hot
// and taking the press pass to the enabled gadget beneath it.
TEST_F(InputPassTest, DisabledGadgetHidesHoverButNotTheClick) {
  Probe* cover = Add("cover", 1, 0, 0, 0, 640, 480);
  Probe* under = Add("under", 1, 1, 0, 0, 640, 480);
  cover->Set_Enabled(false);
  Queue(1, 0, 0.5f, 0.5f);
  InputEvent e = Process_Interface_Input(&Manager);
  EXPECT_EQ(e.Code, under->Get_Code());
  EXPECT_EQ(cover->Get_State() & (GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST | GADGET_STATE_HOT),
            GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST);
  EXPECT_EQ(under->Get_State() & (GADGET_STATE_UNDER_MOUSE | GADGET_STATE_TOPMOST | GADGET_STATE_HOT),
            GADGET_STATE_UNDER_MOUSE | GADGET_STATE_HOT);
  // Asked for the topmost gadget, the search returns the disabled cover; asked for an enabled one,
  // it returns the gadget below.
  EXPECT_EQ(Manager.Find_Gadget_Under_Mouse(false, true), cover);
  EXPECT_EQ(Manager.Find_Gadget_Under_Mouse(true, false), under);
}

TEST_F(InputPassTest, KeysGoToTheFrontmostGadgetThatTakesKeys) {
  Add("mouse-only", 1, 0, 0, 0, 640, 480, GADGET_LEFT_PRESS);
  Probe* keys = Add("keys", 1, 1, 0, 0, 10, 10, GADGET_KEY);
  // The mouse is far from the 10 x 10 corner gadget, which shows that a key goes by mask and order
  // and not by position.
  Queue('A', 0, 0.9f, 0.9f);
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, keys->Get_Code());
  keys->Set_Enabled(false);
  Queue('A', 0, 0.9f, 0.9f);
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, 'A') << "nobody takes it: the key stays";
}

TEST_F(InputPassTest, ModifierKeysAloneAreNoEvent) {
  Probe* all = Add("all", 1, 0, 0, 0, 640, 480);
  // These are the Windows codes of Shift and Ctrl. Both events are used up by a single pass, which
  // leaves the queue empty and passes on just the state of the mouse buttons.
  Queue(0x10, 0, 0.5f, 0.5f);
  Queue(0x11, INPUT_FLAG_RELEASE, 0.5f, 0.5f);
  InputEvent e = Process_Interface_Input(&Manager);
  EXPECT_EQ(e.Code, all->Get_Code()) << "state bits alone still reach a gadget that takes them";
  ASSERT_EQ(all->Seen.size(), 1u);
  EXPECT_EQ(all->Seen[0], GADGET_LEFT_UP | GADGET_RIGHT_UP);
  InputEvent left;
  EXPECT_FALSE(Input_Peek_Event(left));
}

TEST_F(InputPassTest, CaptureTakesTheButtonsWhereverTheMouseIs) {
  Probe* knob = Add("knob", 1, 0, 0, 0, 64, 48);
  Probe* rest = Add("rest", 1, 1, 0, 0, 640, 480);
  // The capture is taken during the press, because Set_Sticky picks its slot by the event being
  // handled.
  knob->During = [knob] { knob->Set_Sticky(); };
  Queue(1, 0, 0.05f, 0.05f);
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, knob->Get_Code());
  ASSERT_EQ(GadgetClass::Left_Sticky(), knob);
  Queue(2, 0, 0.9f, 0.9f);  // a right click far away still goes to the left capture
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, knob->Get_Code());
  EXPECT_EQ(rest->Get_State() & GADGET_STATE_HOT, 0u) << "nothing is hot during a capture";
  EXPECT_EQ(GadgetClass::Topmost(), nullptr);
  Queue(257, 0, 0.9f, 0.9f);
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, rest->Get_Code()) << "the wheel goes through the walk";
  // The captured gadget gets the release first and frees itself; the same event then continues
  // through the ordinary walk and ends at "rest".
  knob->During = [knob] { knob->Release_Sticky(); };
  Queue(1, INPUT_FLAG_RELEASE, 0.9f, 0.9f);
  EXPECT_EQ(Process_Interface_Input(&Manager).Code, rest->Get_Code()) << "a freed capture leaves the walk to decide";
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
}

// A drag holds the mouse with the pressed gadget's capture, so the walk marks nothing topmost: a drop
// still finds the first enabled gadget under the mouse, and outside a capture the topmost one.
TEST_F(InputPassTest, DropTargetIsFoundDuringACapture) {
  Probe* knob = Add("knob", 1, 0, 0, 0, 64, 48);
  // The rectangle covers 0.5 to 0.6 in both directions, so the mouse at 0.55 is over it. It shares
  // that place with "slot" but sorts in front of it.
  Probe* off = Add("off", 1, 1, 320, 240, 64, 48);
  Probe* slot = Add("slot", 1, 2, 320, 240, 64, 48);
  Probe* back = Add("back", 1, 3, 0, 0, 640, 480);
  off->Set_Enabled(false);
  knob->During = [knob] { knob->Set_Sticky(); };
  Queue(1, 0, 0.05f, 0.05f);
  Process_Interface_Input(&Manager);
  ASSERT_EQ(GadgetClass::Left_Sticky(), knob);
  // An event with code 0 only carries a new mouse position.
  Queue(0, 0, 0.55f, 0.55f);  // the mouse moves over the slot with the button held
  Process_Interface_Input(&Manager);
  EXPECT_EQ(GadgetClass::Get_Gadget_Under_Mouse(&Manager, true, true), nullptr) << "no gadget is topmost";
  EXPECT_EQ(Get_Drop_Target_Under_Mouse(&Manager), slot) << "the disabled one above it is passed";
  Queue(0, 0, 0.9f, 0.9f);
  Process_Interface_Input(&Manager);
  EXPECT_EQ(Get_Drop_Target_Under_Mouse(&Manager), back);
  knob->Release_Sticky();
  off->Set_Enabled(true);
  Queue(0, 0, 0.55f, 0.55f);
  Process_Interface_Input(&Manager);
  EXPECT_EQ(Get_Drop_Target_Under_Mouse(&Manager), off) << "without a capture: the topmost";
  EXPECT_EQ(Get_Drop_Target_Under_Mouse(nullptr), nullptr);
}

TEST_F(InputPassTest, GadgetsLeavingDuringTheWalkAreNotVisited) {
  ReportCapture reports;
  Probe* first = Add("first", 1, 0, 0, 0, 640, 480, GADGET_LEFT_RELEASE);
  Probe* second = Add("second", 1, 1, 0, 0, 640, 480);
  Probe* third = Add("third", 1, 2, 0, 0, 640, 480);
  // The pass has to go on after both the gadget being handled and the one due next are gone. Both
  // are forgotten first, so that TearDown leaves them alone.
  second->During = [this, second, third] {
    Forget(second);
    Forget(third);
    Destroy_Gadget(third);   // another gadget of the walk
    Destroy_Gadget(second);  // itself, during its own event
  };
  Queue(1, 0, 0.5f, 0.5f);
  InputEvent e = Process_Interface_Input(&Manager);
  // The press counts as taken although its taker no longer exists.
  EXPECT_GE(e.Code, FIRST_GADGET_ID);
  EXPECT_EQ(Order(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(Manager.Find_Gadget_Under_Mouse(false, true), first);
  Queue(1, 0, 0.5f, 0.5f);
  Process_Interface_Input(&Manager);
  // One visit per pass: "first" declines presses by its mask but is still asked each time.
  EXPECT_EQ(first->Seen.size(), 2u);
}

// What a command receiver registered for a gadget's code hears.
class Commands : public CommandReceiverClass {
 public:
  bool Execute(uint32_t value) override {
    Values.push_back(value);
    return true;
  }
  std::vector<uint32_t> Values;
};

TEST_F(InputPassTest, PostedClickReachesTheCommandOfItsGadget) {
  Probe* left = Add("left", 1, 0, 0, 0, 320, 480, GADGET_LEFT_PRESS);
  Probe* right = Add("right", 2, 0, 320, 0, 320, 480, GADGET_LEFT_PRESS);
  InputDispatcherClass dispatcher;
  auto* commands = new Commands;  // the test's reference; the dispatcher adds its own per key
  InputEvent key;
  key.Code = left->Get_Code();
  dispatcher.Register(key, commands, left->Get_ID(), 1);
  key.Code = right->Get_Code();
  dispatcher.Register(key, commands, right->Get_ID(), 1);

  // Posted positions are pixels: x 500 lies in the right half and x 20 in the left.
  plat::window::Post_Mouse_Button(1, true, 500, 100);
  plat::window::Post_Mouse_Button(1, false, 500, 100);
  plat::window::Post_Mouse_Button(1, true, 20, 400);
  Pump();
  // Three events give two commands, because neither gadget's mask includes the release.
  for (int i = 0; i < 3; ++i) dispatcher.Dispatch(Process_Interface_Input(&Manager));
  EXPECT_EQ(commands->Values, (std::vector<uint32_t>{right->Get_ID(), left->Get_ID()}));
  // The key still holds the right gadget's code from the registration above, so that entry goes
  // first.
  dispatcher.Unregister(key, 1);
  key.Code = left->Get_Code();
  dispatcher.Unregister(key, 1);
  commands->Release_Ref();
}

}  // namespace
