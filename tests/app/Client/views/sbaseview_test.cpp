// The starbase view: the camera's frames and glides, the view models, rooms through the room table,
// facilities, sounds and the frame rate.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Qflib/fastalloc.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/kernel/options.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"
#include "tests/support/report_capture.h"

namespace {

// Drives a starbase view through its public calls, surrounded by test doubles: models that draw
// nothing, an asset manager that makes listed names only, and windows that log their activation.
// The fixture installs its room hook before the view is built and puts the earlier hooks back once
// the view is gone. Tests then step the view with Think, Advance_Frame or Update_Frame_Rate and
// check its state. Where order matters, they compare a recorded list with the expected one: the
// activation log that the windows share, or the calls that reached the sound hooks.
class ViewTestModel : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Add_Bone(const std::string& name, const Matrix3x4& m) {
    const int index = int(Bones.size()) + 1;
    Names[name] = index;
    Bones[index] = m;
  }
  int Get_Bone_Index(const char* name) const override {
    auto it = Names.find(name);
    return it == Names.end() ? 0 : it->second;
  }
  // An unknown bone name gives index 0. Add_Bone numbers from 1, so 0 has no entry here and the
  // model's own transform is returned instead.
  const Matrix3x4& Get_Bone_Transform(int index) override {
    auto it = Bones.find(index);
    return it == Bones.end() ? Get_Transform() : it->second;
  }
  std::map<std::string, int> Names;
  std::map<int, Matrix3x4> Bones;
};

// Makes only the models it is told of, and notes every name asked for.
class ViewTestAssets : public QF3DAssetManager {
 public:
  // The name is noted before the lookup, so refused names are in the list too. The null for an
  // unlisted name is what drives the fallback and failure cases below.
  RenderObjClass* Create_Render_Obj(const char* name) override {
    Asked.emplace_back(name);
    for (const std::string& known : Known)
      if (known == name) return new ViewTestModel();
    return nullptr;
  }
  std::vector<std::string> Known;
  std::vector<std::string> Asked;
};

// A window that only notes its activation.
class NoteWindow : public InterfaceClass {
 public:
  explicit NoteWindow(ViewClass* view) : InterfaceClass(view) {}
  // The note is taken before the base class acts, and a repeated call is noted again, so the log
  // shows calls and not changes of state.
  void Activate() override {
    Order.push_back(Name + "+");
    InterfaceClass::Activate();
  }
  void Deactivate() override {
    Order.push_back(Name + "-");
    InterfaceClass::Deactivate();
  }
  std::string Name;
  // Shared by all the windows, so that one window's closing can be ordered against another's
  // opening. It outlives the windows, which is why SetUp has to clear it.
  static std::vector<std::string> Order;
};
std::vector<std::string> NoteWindow::Order;

// A turn and a shift together, with three different offsets, so that a swapped axis or a lost
// translation shows in a comparison.
Matrix3x4 Rotated_Frame() {
  Matrix3x4 m;
  m.Rotate_Z(0.5f);
  m.Set_Translation(Vector3(3, 4, 5));
  return m;
}

bool Same(const Matrix3x4& a, const Matrix3x4& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::abs(a[r][c] - b[r][c]) > 1e-5f) return false;
  return true;
}

class StarbaseView : public ::testing::Test {
 protected:
  void SetUp() override {
    NoteWindow::Order.clear();
    StarbaseRoomHooks rooms;
    // The window's name joins the room number and the model name, as in "room3:tbar01", so one log
    // entry proves both which room was opened and which model was chosen for it.
    rooms.Create_Room_Window = [](StarbaseViewClass* view, const LayerClass&, int32_t room, const char* name) -> InterfaceClass* {
      auto* window = new NoteWindow(view);
      window->Name = std::string("room") + std::to_string(room) + ":" + name;
      return window;
    };
    PreviousRooms = Set_Starbase_Room_Hooks(rooms);
    View = new StarbaseViewClass(nullptr, 7);
    View->Init();
  }
  // The hooks go back after the view is deleted, so its rooms are closed under the hooks that made
  // them. A test that deletes View must leave another initialised one in its place, since this
  // shuts down and deletes whatever View points to.
  void TearDown() override {
    View->Shutdown();
    delete View;
    Set_Starbase_Room_Hooks(PreviousRooms);
  }
  // Describes rooms 0 to 3, and the lounge's variant is told by flags on room 3 alone: flag 6 for
  // variant 2, flag 7 for variant 3, neither for variant 1. A second call hands the view a new
  // description.
  void Give_Room_Info(int variant_of_lounge) {
    auto info = std::make_unique<StarbaseInfoClass>();
    for (uint32_t key : {0u, 1u, 2u, 3u}) {
      auto room = std::make_unique<StarbaseRoomClass>();
      room->RoomType = key;
      if (key == 3 && variant_of_lounge == 2) room->Flags[6] = true;
      if (key == 3 && variant_of_lounge == 3) room->Flags[7] = true;
      info->Rooms[key] = std::move(room);
    }
    View->Set_Room_Info(std::move(info));
  }
  ViewTestAssets Assets;
  StarbaseRoomHooks PreviousRooms;
  StarbaseViewClass* View = nullptr;
};

TEST_F(StarbaseView, CameraTakesTurnedFramesAndGlidesAfterThreeFrames) {
  const Matrix3x4 frame = Rotated_Frame();
  const Matrix3x4 turned = StarbaseViewClass::Camera_Frame(frame);
  // The columns are the frame's -y, z and -x, with the position kept. A camera looking down its
  // own -z therefore looks along the frame's +x, with the frame's z up.
  for (int r = 0; r < 3; ++r) {
    EXPECT_FLOAT_EQ(turned[r][0], -frame[r][1]);
    EXPECT_FLOAT_EQ(turned[r][1], frame[r][2]);
    EXPECT_FLOAT_EQ(turned[r][2], -frame[r][0]);
    EXPECT_FLOAT_EQ(turned[r][3], frame[r][3]);
  }
  View->Set_Camera_Transform(frame);
  EXPECT_TRUE(Same(View->Peek_Room_Camera()->Get_Transform(), turned));

  // A glide of 0 seconds leaves the camera where it is.
  Matrix3x4 target;
  target.Set_Translation(Vector3(100, 0, 0));
  View->Set_Camera_Target(target, 0, true);
  // Six frames go well past the three-frame delay, so a glide that merely started late would be
  // caught.
  for (int i = 0; i < 6; ++i) View->Advance_Frame(100);
  EXPECT_TRUE(Same(View->Peek_Room_Camera()->Get_Transform(), turned));

  // A two-second glide starts three frames after the request, eases, and ends on the target.
  View->Set_Camera_Target(target, 2, true);
  // These three frames last 1500 ms, yet none of it counts towards the two seconds: the glide's
  // clock starts with the next frame.
  for (int i = 0; i < 3; ++i) {
    View->Advance_Frame(500);
    EXPECT_TRUE(Same(View->Peek_Room_Camera()->Get_Transform(), turned)) << i;
  }
  View->Advance_Frame(500);  // a quarter of the way: eased, so less than a quarter of the distance
  // The glide runs from x 3 to x 100, a distance of 97. After 500 of 2000 ms an even motion would
  // be at 27.25, so an eased start must lie between 3 and that.
  const float x = View->Peek_Room_Camera()->Get_Transform().Get_Translation().x;
  EXPECT_GT(x, 3.0f);
  EXPECT_LT(x, 3.0f + 0.25f * 97.0f);
  EXPECT_TRUE(View->Is_Camera_Moving());
  // Together with the first step this makes 2500 ms of a 2000 ms glide, so the camera must stop on
  // the target and not run past it.
  for (int i = 0; i < 4; ++i) View->Advance_Frame(500);
  EXPECT_FALSE(View->Is_Camera_Moving());
  EXPECT_TRUE(View->Has_Camera_Moved());
  EXPECT_TRUE(Same(View->Peek_Room_Camera()->Get_Transform(), StarbaseViewClass::Camera_Frame(target)));
}

TEST_F(StarbaseView, ViewModelsAndTheTerminalScene) {
  Assets.Known = {"FE_COMP1", "tbar01"};
  EXPECT_EQ(View->Peek_Drawn_Scene(), static_cast<SceneClass*>(View->Get_Room_Scene()));
  View->Show_Terminal_Model();
  // Slot 2 holds the terminal's model while it is shown, and another scene than the room's is
  // drawn. Hiding must undo both, or the room would stay out of sight.
  ASSERT_NE(View->Peek_View_RObj(2), nullptr);
  EXPECT_NE(View->Peek_Drawn_Scene(), static_cast<SceneClass*>(View->Get_Room_Scene()));
  View->Hide_Terminal_Model();
  EXPECT_EQ(View->Peek_View_RObj(2), nullptr);
  EXPECT_EQ(View->Peek_Drawn_Scene(), static_cast<SceneClass*>(View->Get_Room_Scene()));

  ReportCapture reports;
  // A name the asset manager cannot make leaves the slot empty, and the report names the slot.
  EXPECT_FALSE(View->Set_View_RObj(0, "no_such_model"));
  EXPECT_EQ(View->Peek_View_RObj(0), nullptr);
  EXPECT_TRUE(reports.Contains("ViewRObjs[0]"));
}

TEST_F(StarbaseView, RoomModelNamesFallBackToTheBaseName) {
  struct Case {
    int Variant;
    std::vector<std::string> Known;
    const char* Expected;
  };
  const Case cases[] = {
      {1, {"tbar01"}, "tbar01"},
      {2, {"tbar012"}, "tbar012"},
      {3, {"tbar013"}, "tbar013"},
      {3, {"tbar01"}, "tbar01"},  // no model of the variant: the base name
  };
  // The variant's number is put after the base name: variant 3 asks for "tbar013", and falls back
  // to "tbar01" when that model cannot be made.
  for (const Case& c : cases) {
    Assets.Known = c.Known;
    Give_Room_Info(c.Variant);
    EXPECT_EQ(View->Get_Room_Model_Name(StarbaseViewClass::ROOM_LOUNGE), c.Expected) << c.Variant;
  }
  // The last case leaves variant 3 set and "tbar01" as the one known model, yet these names come
  // back whole: they depend neither on the lounge's variant nor on what the asset manager can
  // make.
  EXPECT_EQ(View->Get_Room_Model_Name(StarbaseViewClass::ROOM_HANGAR), "tsd01a");
  EXPECT_EQ(View->Get_Room_Model_Name(StarbaseViewClass::ROOM_MAIN_DECK), "tbar01_h");
  EXPECT_EQ(View->Get_Room_Model_Name(StarbaseViewClass::ROOM_BAZAAR), "tbar01_v");
}

TEST_F(StarbaseView, ActivationOpensTheHangarAndRoomsSwitchInOrder) {
  // Without the starbase description no room opens.
  View->Set_Active(true);
  View->Think();
  EXPECT_EQ(View->Get_Current_Room(), StarbaseViewClass::ROOM_NONE);

  // The view was activated before it had a description. The hangar still opens at the next Think,
  // so the activation is not lost by coming first.
  Give_Room_Info(1);
  View->Think();
  EXPECT_EQ(View->Get_Current_Room(), StarbaseViewClass::ROOM_HANGAR);
  View->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  View->Think();
  View->Request_Room(StarbaseViewClass::ROOM_LOUNGE);  // the current room: nothing happens
  View->Think();
  View->Request_Room(StarbaseViewClass::ROOM_HANGAR);  // built once, activated again
  View->Think();
  // Deactivating closes the room at once, with no Think in between.
  View->Set_Active(false);
  EXPECT_EQ(View->Get_Current_Room(), StarbaseViewClass::ROOM_NONE);
  EXPECT_EQ(View->Peek_Room_Window(), nullptr);
  // The old room closes before the new one opens, the repeated lounge request leaves no entry, and
  // the last closing comes from the deactivation.
  const std::vector<std::string> expected = {"room0:tsd01a+", "room0:tsd01a-", "room3:tbar01+",
                                             "room3:tbar01-", "room0:tsd01a+", "room0:tsd01a-"};
  EXPECT_EQ(NoteWindow::Order, expected);
}

TEST_F(StarbaseView, FacilitiesOpenAndCloseAndTheTradeWindowGivesWay) {
  // Static, so that the hook's lambda can set it without a capture.
  static NoteWindow* trade = nullptr;
  StarbaseFacilityHooks facilities;
  facilities.Create_Job_Board = [](StarbaseViewClass* view, void*) -> InterfaceClass* {
    auto* w = new NoteWindow(view);
    w->Name = "jobs";
    return w;
  };
  facilities.Create_Trade_Window = [](StarbaseViewClass* view, void*) -> InterfaceClass* {
    trade = new NoteWindow(view);
    trade->Name = "trade";
    return trade;
  };
  const StarbaseFacilityHooks previous = Set_Starbase_Facility_Hooks(facilities);
  // The trade window is made along with the view, before anything asks for it. The fixture's view
  // was built before these hooks were set, so it has to be replaced.
  View->Shutdown();
  delete View;
  View = new StarbaseViewClass(nullptr, 7);
  View->Init();
  ASSERT_EQ(View->Peek_Trade_Window(), trade);
  trade->Activate();

  ReportCapture reports;
  View->Open_Facility(StarbaseViewClass::FACILITY_REFINERY, 0);  // no refinery screen yet: reported, nothing open
  EXPECT_FALSE(View->Is_Facility_Open());
  View->Open_Facility(42, 0);
  EXPECT_FALSE(View->Is_Facility_Open());

  View->Open_Facility(StarbaseViewClass::FACILITY_JOB_BOARD, 0);
  EXPECT_TRUE(View->Is_Facility_Open());
  EXPECT_TRUE(View->Any_Facility_Active());
  EXPECT_TRUE(View->Any_Window_Active());
  View->Think();  // the trade window gives way to the facility
  EXPECT_FALSE(trade->Is_Active());
  // The facility counts as closed straight after the request, while its type is checked after the
  // Think that follows.
  View->Request_Reset();
  EXPECT_FALSE(View->Is_Facility_Open());
  View->Think();
  EXPECT_EQ(View->Get_Facility_Type(), -1);
  EXPECT_FALSE(View->Any_Window_Active());
  // "jobs+" stands before "trade-" because opening a facility does not itself close the trade
  // window; the next Think does.
  const std::vector<std::string> expected = {"trade+", "jobs+", "trade-", "jobs-"};
  EXPECT_EQ(NoteWindow::Order, expected);
  Set_Starbase_Facility_Hooks(previous);
}

TEST_F(StarbaseView, RoomSoundsGoToTheStarbaseSoundSet) {
  static std::vector<std::string> calls;
  // The list is static for the lambdas' sake and would keep its entries if the test ran twice in
  // one process.
  calls.clear();
  StarbaseSoundHooks sounds;
  sounds.Create = [](int32_t argument) {
    calls.push_back("create " + std::to_string(argument));
    // Merely a non-null handle: the hooks here ignore it, and it must not be used as a real sound
    // set.
    return reinterpret_cast<StarbaseSoundClass*>(&calls);
  };
  sounds.Delete = [](StarbaseSoundClass*) { calls.push_back("delete"); };
  sounds.Load_Room = [](StarbaseSoundClass*, int32_t room, const char* section) {
    calls.push_back("room " + std::to_string(room) + " " + (section != nullptr ? section : "(default)"));
  };
  sounds.Add_Tracked_Sounds = [](StarbaseSoundClass*, int32_t room, RenderObjClass* object, const char* section) {
    calls.push_back("tracked " + std::to_string(room) + (object != nullptr ? " model " : " none ") +
                    (section != nullptr ? section : "(default)"));
  };
  const StarbaseSoundHooks previous = Set_Starbase_Sound_Hooks(sounds);
  {
    // The inner block ends the view's life before the comparison, so that "delete" is in the list.
    StarbaseViewClass view(nullptr, 12);
    ViewTestModel model;
    view.Load_Room_Sounds(3, &model, "tbar01");
    view.Load_Tracked_Sounds(3, &model, "tbar01");
    view.Load_Tracked_Sounds(3, nullptr, "tbar01");
    view.Load_Room_Sounds(1, nullptr, nullptr);
  }
  // Loading a room's sounds makes two calls, the room's and the tracked ones, while loading
  // tracked sounds makes one. The sound set is created once, with the view's number 12, and a null
  // section reaches the hooks as null.
  const std::vector<std::string> expected = {"create 12",           "room 3 tbar01",
                                             "tracked 3 model tbar01", "tracked 3 model tbar01",
                                             "tracked 3 none tbar01",  "room 1 (default)",
                                             "tracked 1 none (default)", "delete"};
  EXPECT_EQ(calls, expected);
  Set_Starbase_Sound_Hooks(previous);
}

// Taking the mouse text out of the interface scene at shutdown leaves no reference on the scene behind: a
// scene kept alive by a lost reference is never freed, with all it still holds.
TEST_F(StarbaseView, ShutdownLeavesNoReferenceOnItsScenes) {
  auto* view = new StarbaseViewClass(nullptr, 8);
  view->Init();
  SceneClass* interface_scene = view->Get_Interface_Scene();
  SceneClass* room_scene = view->Get_Room_Scene();
  ASSERT_NE(interface_scene, nullptr);
  ASSERT_NE(room_scene, nullptr);
  // The test's own references keep both scenes alive after the view is deleted, so their counts
  // can still be read. A count above 1 would be a reference the view failed to give back.
  interface_scene->Add_Ref();
  room_scene->Add_Ref();
  view->Shutdown();
  delete view;
  EXPECT_EQ(interface_scene->Num_Refs(), 1);
  EXPECT_EQ(room_scene->Num_Refs(), 1);
  interface_scene->Release_Ref();
  room_scene->Release_Ref();
}

TEST_F(StarbaseView, TheOverlayShowsTheFrameRateOrTheMemoryReportByMode) {
  // Frames of 25 ms make 1000 / 25 = 40 per second; 200 equal ones let the shown rate settle.
  for (int i = 0; i < 200; ++i) View->Update_Frame_Rate(25);
  EXPECT_EQ(View->Overlay_Text(1), "Frame Rate =   40\n");
  const std::string memory = View->Overlay_Text(4);
  for (const char* line : {"Total: ", "\nCount: ", "\nMallocs: ", "\nFrame: ", "\nTextures: ", "\nVBs: ", "\nIBs: "})
    EXPECT_NE(memory.find(line), std::string::npos) << line;
  // One line per block size that holds memory: none when the program's allocator does not serve operator new
  // (the sanitizer builds).
  const bool blocks_in_use = FastAllocatorClass::Get_Instance().Get_Used_Bytes() > 0;
  EXPECT_EQ(memory.find("-byte blocks : ") != std::string::npos, blocks_in_use);
  // A search from the end limited to position 0 matches at the very start or not at all, so this
  // checks that the report begins with its total.
  EXPECT_EQ(memory.rfind("Total: ", 0), 0u);
  for (int mode : {0, 2, 3, 5}) EXPECT_EQ(View->Overlay_Text(mode), "") << mode;
}

// The room's polygon budget is the one the main view takes from the same space detail option, also at
// the top of the slider (39999: the main view truncates 39999.9993); with the default graphics it is
// the machine's (10000 without a session).
TEST_F(StarbaseView, ThePolygonBudgetIsTheMainViewsForEveryDetail) {
  OptionsClass* options = OptionsClass::Create_Instance(ClientRenderSettings{});
  options->Find_Bool("Graphics_Default")->Value = false;
  for (float detail : {0.0f, 50.0f, 62.5f, 99.99f, 100.0f}) {
    GraphicsOptionValues values;
    values.SpacePoly = detail;
    options->Find_Float("Graphics_Space_Poly")->Value = detail;
    // The expected value comes from the main view's own function, so a budget rounded differently
    // by even one polygon fails. Detail 0 gives 8000 and 50 gives 23999.
    EXPECT_EQ(View->Get_Poly_Budget(), Compute_Graphics_Settings(values).PolyBudget) << detail;
  }
  EXPECT_EQ(View->Get_Poly_Budget(), 39999);
  options->Find_Bool("Graphics_Default")->Value = true;
  EXPECT_EQ(View->Get_Poly_Budget(), 10000);
  // The options are one shared instance, so they are removed to keep these settings from reaching
  // later tests.
  OptionsClass::Destroy_Instance();
}

TEST_F(StarbaseView, FrameRateIgnoresFramesOfNoLength) {
  for (int i = 0; i < 200; ++i) View->Update_Frame_Rate(20);
  EXPECT_NEAR(View->Get_Frame_Rate(), 50.0f, 0.01f);
  // A rate taken from 0 ms would be a division by zero, and an infinite value would spoil any
  // average it entered. The frame must leave the settled 1000 / 20 = 50 as it was.
  View->Update_Frame_Rate(0);
  EXPECT_NEAR(View->Get_Frame_Rate(), 50.0f, 0.01f);
  EXPECT_TRUE(std::isfinite(View->Get_Frame_Rate()));
}

}  // namespace
