/*
 * Runs interfaces against a test view, from posted window messages to the command an interface
 * receives. Clicks and keys become input events, the view's dispatcher finds the interface
 * registered for the event's code, and Screen logs its name and the command. The tests follow what
 * activation puts into the view and takes out again: gadgets, render objects, keys and signal
 * connections. Screens are reference counted, and those attached to a view are detached before
 * that view goes, or emptied out by its Shutdown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/signal_map.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Draws nothing; the tests only ask which scene it is in.
class Box : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
};

using TestView = UITestView;

// Writes each command to a log shared by the screens of a test, as "name:command", so one list
// shows both who received it and in what order.
class Screen : public InterfaceClass {
 public:
  explicit Screen(ViewClass* view, std::vector<std::string>* log, std::string name)
      : InterfaceClass(view), Log(log), Name(std::move(name)) {}
  bool Handle_Command(uint32_t command) override {
    Log->push_back(Name + ":" + std::to_string(command));
    return true;
  }
  // Adds the length of the name, so the result of a broadcast tells which screens took part.
  int On_Broadcast(int value) override { return value + static_cast<int>(Name.size()); }
  // Without a manager no key is added, so in a view without key bindings a screen has just the
  // keys its test gives it.
  void Add_Control_Keys(ControlKeysManager* manager) override {
    if (manager != nullptr) Add_Key(CurrentBinding, 77);
  }
  void Remove_Control_Keys(ControlKeysManager* manager) override {
    if (manager != nullptr) Remove_Key(CurrentBinding);
  }
  // Static and changeable, so a test can alter the binding under an active screen, as saving new
  // keys would.
  static InputEvent CurrentBinding;
  std::vector<std::string>* Log;
  std::string Name;
};
InputEvent Screen::CurrentBinding;

// Interfaces are reference counted, so the pointer gives up a reference where the default deleter
// would destroy the object outright.
struct Release {
  void operator()(InterfaceClass* ui) const { ui->Release_Ref(); }
};
using ScreenPtr = std::unique_ptr<Screen, Release>;

class InterfaceTest : public InputFixture {
 protected:
  // The client area has the size the gadgets are laid out for, so click positions can be read
  // directly against their rectangles.
  void SetUp() override {
    InputFixture::SetUp();
    plat::window::Set_Client_Size(640, 480);
  }
  // The view goes while the input layer is still up. Topmost is static and would otherwise carry a
  // gadget pointer into the next test.
  void TearDown() override {
    View.reset();
    GadgetClass::Topmost() = nullptr;
    InputFixture::TearDown();
  }
  ScreenPtr Make(const char* name) { return ScreenPtr(new Screen(View.get(), &Log, name)); }
  // Shift is held from before the press is posted until the queue is drained, so it covers both
  // the making of the events and their handling.
  void Click(int x, int y, bool shift = false) {
    if (shift) plat::window::Set_Key_State(VK_SHIFT, true);
    plat::window::Post_Mouse_Button(1, true, x, y);
    plat::window::Post_Mouse_Button(1, false, x, y);
    Pump();
    // The peeked event only tells that something is waiting; Process_View_Input reads the queue
    // itself, and has to take the event off for the loop to end.
    InputEvent e;
    while (Input_Peek_Event(e)) Process_View_Input(View.get());
    if (shift) plat::window::Set_Key_State(VK_SHIFT, false);
  }
  static InputEvent Key(uint16_t code, uint16_t flags = 0) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    return e;
  }

  std::unique_ptr<TestView> View = std::make_unique<TestView>();
  std::vector<std::string> Log;
};

TEST_F(InterfaceTest, PostedClickEndsInTheCommandOfTheRightInterface) {
  // The two gadgets split the client at x = 320, so 500 falls to the right screen and 100 to the
  // left.
  ScreenPtr left = Make("left"), right = Make("right");
  left->Add_Gadget(new RectGadgetClass(0, 0, 320, 480, 0xFFFF), 11);
  right->Add_Gadget(new RectGadgetClass(320, 0, 320, 480, 0xFFFF), 21);
  left->Set_View(View.get(), true);
  right->Set_View(View.get(), true);
  Click(500, 100);
  Click(100, 100);
  Click(100, 100, true);  // with shift held: not the plain command
  EXPECT_EQ(Log, (std::vector<std::string>{"right:21", "left:11"}));
  // The view belongs to the fixture and outlives these local screens, so they leave it before
  // their references go.
  left->Set_View(nullptr, false);
  right->Set_View(nullptr, false);
}

TEST_F(InterfaceTest, ActivationSwitchesGadgetsObjectsAndKeysTogether) {
  ScreenPtr ui = Make("ui");
  auto* plain = new RectGadgetClass(0, 0, 640, 240, 0xFFFF);
  auto* silent = new RectGadgetClass(0, 240, 640, 240, 0xFFFF);
  auto* hidden = new RectGadgetClass(0, 0, 640, 480, 0xFFFF);
  // Command 0 means no command: the gadget lies in the view, but no key is registered for its
  // code.
  ui->Add_Gadget(plain, 5);
  ui->Add_Gadget(silent, 0);
  // Added switched off, so activating the screen leaves it out although it has a command.
  ui->Add_Gadget(hidden, 6, false);
  auto* box = new Box;
  ui->Add_Render_Object(box);
  ui->Add_Key(Key('K'), 9);
  // Attaches without activating: the box is in no scene yet.
  ui->Set_View(View.get(), false);
  EXPECT_FALSE(ui->Is_Active());
  EXPECT_EQ(box->Peek_Scene(), nullptr);

  ui->Activate();
  EXPECT_EQ(View->Manager.Gadgets(), (std::vector<GadgetClass*>{silent, plain})) << "last added lies in front";
  EXPECT_EQ(box->Peek_Scene(), View->Scene);
  EXPECT_EQ(View->Get_Input_Dispatcher()->Get_Stack_Depth(Key(plain->Get_Code())), 1);
  EXPECT_EQ(View->Get_Input_Dispatcher()->Get_Stack_Depth(Key(silent->Get_Code())), 0) << "command 0";
  EXPECT_EQ(View->Get_Input_Dispatcher()->Get_Stack_Depth(Key(hidden->Get_Code())), 0);
  {
    ReportCapture reports;
    // A second activation is reported once and leaves the stack depth at 1.
    ui->Activate();
    EXPECT_EQ(reports.Count(), 1u);
  }
  EXPECT_EQ(View->Get_Input_Dispatcher()->Get_Stack_Depth(Key('K')), 1) << "twice registers nothing twice";
  EXPECT_TRUE(View->Get_Input_Dispatcher()->Dispatch(Key('K')));
  EXPECT_FALSE(View->Get_Input_Dispatcher()->Dispatch(Key('K', INPUT_FLAG_SHIFT)));

  // Takes out gadgets and render objects only, so the click below reaches nothing while K still
  // works.
  ui->Partial_Deactivate();
  Click(100, 100);
  EXPECT_EQ(box->Peek_Scene(), nullptr);
  EXPECT_TRUE(View->Get_Input_Dispatcher()->Dispatch(Key('K'))) << "keys stay";
  ui->Partial_Reactivate();
  EXPECT_EQ(box->Peek_Scene(), View->Scene);
  Click(100, 100);
  // The two 9s are the K presses before and during the partial deactivation; the 5 is the click
  // after it, at y = 100 on the upper gadget. Shift+K and the earlier click left nothing.
  EXPECT_EQ(Log, (std::vector<std::string>{"ui:9", "ui:9", "ui:5"}));

  ui->Deactivate();
  ui->Deactivate();
  EXPECT_TRUE(View->Manager.Gadgets().empty());
  EXPECT_EQ(box->Peek_Scene(), nullptr);
  EXPECT_FALSE(View->Get_Input_Dispatcher()->Dispatch(Key('K')));
  ui->Set_View(nullptr, false);
  // The test still holds the reference it created the box with, while the gadgets were handed over
  // to the screen.
  box->Release_Ref();
}

TEST_F(InterfaceTest, MovingToAnotherViewLeavesItActiveThereOnly) {
  ScreenPtr ui = Make("ui");
  auto* g = new RectGadgetClass(0, 0, 640, 480, 0xFFFF);
  ui->Add_Gadget(g, 3);
  ui->Set_View(View.get(), true);
  TestView other;
  ui->Set_View(&other, true);
  EXPECT_TRUE(ui->Is_Active());
  EXPECT_TRUE(View->Manager.Gadgets().empty());
  EXPECT_EQ(other.Manager.Gadgets(), (std::vector<GadgetClass*>{g}));
  EXPECT_TRUE(View->Get_Interfaces().empty());
  EXPECT_TRUE(other.Get_Input_Dispatcher()->Dispatch(Key(g->Get_Code())));
  // The other view is declared after the screen and so destroyed before it; the screen has to
  // leave first.
  ui->Set_View(nullptr, false);
}

// A view whose interfaces belong to one player's client, whose control keys they take up.
class KeyedInterfaceView : public TestView {
 public:
  // Only the address matters, as the key under which the ControlKeysManager instance is found.
  void* Get_Key_Context() override { return &Client; }
  int Client = 0;
};

TEST_F(InterfaceTest, SavedKeyBindingsAreTakenUpWhileActive) {
  TempFolder folder;
  folder.Write_Text("control_keys.ini", "[Screenshot]\nText=Take a screenshot\nContext=General\nPSW_1=F12\n");
  ReportCapture reports;
  KeyedInterfaceView view;
  // Added under the same address that Get_Key_Context returns, and before the screen is activated,
  // so that activation finds a manager.
  ASSERT_TRUE(ControlKeysManager::Add_Instance(&view.Client));
  ControlKeysManager* keys = ControlKeysManager::Find_Instance(&view.Client);
  SignalMap* keys_map = ControlKeysManager::Get_Signal_Map();
  Screen::CurrentBinding = Key('A');
  ScreenPtr ui(new Screen(&view, &Log, "ui"));
  ui->Set_View(&view, true);
  EXPECT_TRUE(view.Get_Input_Dispatcher()->Dispatch(Key('A')));
  Screen::CurrentBinding = Key('B', INPUT_FLAG_CONTROL);
  KeysSavedEvent saved{keys};
  // Sends the event with the binding already changed; the active screen answers by taking up
  // Control+B without being reactivated.
  keys_map->Emit<ControlKeysManager>(keys, &saved);
  EXPECT_TRUE(view.Get_Input_Dispatcher()->Dispatch(Key('B', INPUT_FLAG_CONTROL)));
  EXPECT_EQ(Log, (std::vector<std::string>{"ui:77", "ui:77"}));
  ui->Set_View(nullptr, false);
  EXPECT_EQ(keys_map->Sender_Count(), 0u) << "deactivation disconnects";
  ui.reset();
  ControlKeysManager::Shutdown();
}

// At namespace scope because the hook below captures nothing.
std::vector<InterfaceClass*> OnTop;

TEST_F(InterfaceTest, PressBringsTheInterfaceOnTop) {
  InterfaceSortHooks hooks;
  hooks.Add_Interface = [](SceneClass*, InterfaceClass* ui) { OnTop.push_back(ui); };
  Set_Interface_Sort_Hooks(hooks);
  ScreenPtr back = Make("back"), front = Make("front");
  back->Add_Gadget(new RectGadgetClass(0, 0, 640, 480, 0xFFFF), 1);
  front->Add_Gadget(new RectGadgetClass(0, 0, 320, 480, 0xFFFF), 2);
  back->Set_View(View.get(), true);
  front->Set_View(View.get(), true);
  // Forgets whatever attaching the screens reported, so that only presses count.
  OnTop.clear();
  Click(500, 100);
  Click(500, 100);
  // x = 500 lies outside the front gadget, so the press goes to the back screen and raises it. The
  // second press finds it in front and calls no hook.
  EXPECT_EQ(OnTop, (std::vector<InterfaceClass*>{back.get()}));
  Click(100, 100);
  EXPECT_EQ(OnTop, (std::vector<InterfaceClass*>{back.get()})) << "back now covers front and is in front already";
  EXPECT_EQ(Log, (std::vector<std::string>{"back:1", "back:1", "back:1"}));
  // The hooks are global and are put back before the screens leave, so later tests do not write to
  // OnTop.
  Set_Interface_Sort_Hooks(InterfaceSortHooks{});
  back->Set_View(nullptr, false);
  front->Set_View(nullptr, false);
}

TEST_F(InterfaceTest, ViewListHoldsReferencesAndShutdownEmptiesIt) {
  ReportCapture reports;
  Screen* a = new Screen(nullptr, &Log, "a");
  Screen* bb = new Screen(nullptr, &Log, "bb");
  Screen* ccc = new Screen(nullptr, &Log, "ccc");
  View->Add_Interface(a);
  // Each addition counts: after two, one removal still leaves the screen in the list.
  View->Add_Interface(a);
  EXPECT_TRUE(View->Remove_Interface(a));
  EXPECT_EQ(View->Get_Interfaces().size(), 1u);
  EXPECT_TRUE(View->Remove_Interface(a));
  a->Set_View(View.get(), true);
  bb->Set_View(View.get(), true);
  ccc->Set_View(View.get(), false);
  // 10 + 1 for "a" + 2 for "bb"; "ccc" is attached but not active and is not asked.
  EXPECT_EQ(View->Broadcast(10), 13);
  for (Screen* s : {a, bb, ccc}) s->Release_Ref();  // the view's references keep them
  View->Shutdown();
  EXPECT_TRUE(View->Get_Interfaces().empty());
  EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(InterfaceTest, EventOfADestroyedGadgetReachesNobody) {
  ScreenPtr ui = Make("ui");
  auto* g = new RectGadgetClass(0, 0, 640, 480, 0xFFFF);
  ui->Add_Gadget(g, 4);
  ui->Set_View(View.get(), true);
  // The code is copied first, as the gadget may not be read once it has been removed.
  InputEvent stale = Key(g->Get_Code());
  ui->Remove_Gadget(g);
  EXPECT_FALSE(View->Get_Input_Dispatcher()->Dispatch(stale));
  EXPECT_TRUE(Log.empty());
  ui->Set_View(nullptr, false);
}

}  // namespace
