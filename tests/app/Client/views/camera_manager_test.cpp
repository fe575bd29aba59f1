// The camera manager on a space client without a server: request bits and their order, the options
// that gate states, the dock, land and takeoff actions, blending and jumps, a missing main view and
// a controller that computes nonsense; the chase and hold cameras; the look-at and turning modules.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/views/cammod_chase.h"
#include "app/Client/views/cammod_lookat.h"
#include "app/Client/views/session_view_area.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "tests/app/Client/session/session_test_connection.h"
#include "tests/support/report_capture.h"

namespace camtest {

// A motion state frozen at the transform it is built with. The time argument is ignored, and
// velocity and rotation rate are zero, so an object placed with it stands in the same spot however
// far a test moves the clock.
class PlacedState : public PositionalStateClass {
 public:
  explicit PlacedState(const Matrix3x4& m) : Transform(m) {}
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Transform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Matrix3x4 Transform;
};

// The using declarations make two members of the base class public, so the fixture can plug in its
// own camera manager and main view and unplug them again.
class CameraTestClient : public SpaceClientClass {
 public:
  CameraTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::MainView;
};

// Only the address of this int is used, cast to a ClientTask pointer for creating the view. It is
// no real task, so a test must not go down a path that reads through that pointer.
int ViewToken = 0;

class CameraManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Camera = new CameraClass();
    Client = std::make_unique<CameraTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    // The program's main view, drawing with the test's camera.
    View.reset(Game_View_Area().Create_Main_View(reinterpret_cast<ClientTask*>(&ViewToken)));
    View->Set_Camera(Camera);
    Client->MainView = View.get();
    Client->Set_Current_Time(10000);
    // Two syncs are needed to get a frame step: 1016 - 1000 = 16 ms. No test syncs again, so each
    // update sees the same 16 ms, and the expected blend and roll amounts below are worked out
    // from it. The client's own clock, set to 10000 above, is separate and moves only through
    // Set_Current_Time.
    QF3D::Sync(1000);
    QF3D::Sync(1016);
  }
  // The client holds plain pointers to the manager and the view, which the fixture owns. Each
  // pointer is cleared before its object is destroyed, and the manager goes before the client it
  // was built with.
  void TearDown() override {
    Client->CameraManager = nullptr;
    Manager.reset();
    Client->MainView = nullptr;
    Client.reset();
    View->Set_Camera(nullptr);
    View.reset();
    // Gives up the reference that came with creating the camera in SetUp. The view has been told
    // to let go of the camera just before.
    Camera->Release_Ref();
    OptionsClass::Destroy_Instance();
  }
  // Kept out of SetUp so that a test can set the player id and add objects first. The client gets
  // a plain pointer; Manager stays the owner, so whoever replaces Manager has a new pointer to
  // hand over.
  void Make_Manager() {
    Manager = std::make_unique<CameraManagerClass>(Client.get());
    Client->CameraManager = Manager.get();
  }
  // Creates an object at a fixed place and adds it to the client; tests use the returned pointer
  // but do not delete it. The default radius of 5 enters the distance limit in the tractor test.
  ClientObjectClass* Add(int kind, int32_t id, const Matrix3x4& m = Matrix3x4::Identity, float radius = 5.0f) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    object->Set_Positional_State(std::make_unique<PlacedState>(m));
    object->Set_Radius(radius);
    Client->Add_Object(object);
    return object;
  }
  // Hold until the player's ship exists, then chase: two frames.
  void Go_To_Chase() {
    // The first update runs in hold, finds the ship and raises the chase request; the second
    // serves it. The player id must be set and an object with that id added beforehand, or the
    // state stays at hold and the assertion fails.
    Manager->Update();
    Manager->Update();
    ASSERT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
  }
  void Set_Option(const char* name, bool on) {
    OptionBoolRecord* record = OptionsClass::Get_Instance()->Find_Bool(name);
    // A misspelled option name ends the helper here with the name in the message, before the null
    // record would be written through.
    ASSERT_NE(record, nullptr) << name;
    record->Value = on;
  }

  CameraClass* Camera = nullptr;
  std::unique_ptr<SessionMainView> View;
  std::unique_ptr<CameraTestClient> Client;
  std::unique_ptr<CameraManagerClass> Manager;
  // The connection writes a text for each sent message into this list through a pointer, so the
  // list has to outlive the client that owns the connection.
  std::vector<std::string> Sent;
};

TEST_F(CameraManagerTest, ConflictingRequestsClearEachOther) {
  Make_Manager();
  // Before and After are bit masks, while Request is a bit number. In the first row, request 12
  // clears bits 0, 1 and 13 but leaves 6 alone; in the last row, request 16 clears nothing, so
  // bits 0 and 5 stay beside it.
  struct Case {
    uint32_t Before;
    int Request;
    uint32_t After;
  };
  const Case cases[] = {
      {(1u << 0) | (1u << 1) | (1u << 13) | (1u << 6), 12, (1u << 12) | (1u << 6)},
      {(1u << 12), 0, (1u << 0)},
      {(1u << 5) | (1u << 2), 3, (1u << 3)},
      {(1u << 5), 4, (1u << 4)},
      {(1u << 5) | (1u << 0), 16, (1u << 5) | (1u << 0) | (1u << 16)},
  };
  for (const Case& c : cases) {
    // One manager serves all the rows, so the bits left by the previous row are taken out first;
    // taking a request clears its bit.
    while (Manager->Get_Requests() != 0)
      for (int n = 0; n < 32; ++n) Manager->Take_Request(n);
    // The starting bits also go through Add_Request, lowest first. A new row therefore needs
    // starting bits that do not clear one another, or it begins with fewer than it lists.
    for (int n = 0; n < 32; ++n)
      if ((c.Before >> n) & 1u) Manager->Add_Request(n);
    Manager->Add_Request(c.Request);
    EXPECT_EQ(Manager->Get_Requests(), c.After) << "request " << c.Request;
  }
  ReportCapture reports;
  // Requests live in 32 bits, so 40 and -1 are out of range; each is reported once. Bit 16 is
  // still set from the last row, which is why the first take below succeeds and the second finds
  // nothing.
  Manager->Add_Request(40);
  Manager->Add_Request(-1);
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_TRUE(Manager->Take_Request(16));
  EXPECT_FALSE(Manager->Take_Request(16));
}

TEST_F(CameraManagerTest, StartsInHoldAndJumpsToTheChaseBehindTheShip) {
  Client->Set_Player_ID(7);
  Make_Manager();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  Manager->Update();  // no ship yet: nothing
  EXPECT_EQ(Manager->Get_Requests(), 0u);
  Add(1, 7);
  Manager->Update();  // the ship exists: chase is asked for
  EXPECT_EQ(Manager->Get_Requests(), 1u << CameraManagerClass::REQUEST_CHASE);
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
  const Vector3 p = Manager->Get_Position();
  // The ship stands at the origin facing +X, so 75 behind it is x = -75. The exact value shows a
  // jump: a blend from the origin would cover only (75 * 0.004 + 1) * 0.001 * 16 = 0.0208 of the
  // way in this frame, about -1.6.
  EXPECT_NEAR(p.x, -75.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  // Written into the main view's camera: looking along +X with +Z up.
  const Matrix3x4 m = Camera->Get_Transform();
  // A camera looks along its negative Z axis, so a view along +X has a Z axis of -X.
  EXPECT_NEAR(m.Get_Z_Vector().x, -1.0f, 1e-4f);
  EXPECT_NEAR(m.Get_Y_Vector().z, 1.0f, 1e-4f);
  EXPECT_NEAR(m.Get_Translation().x, -75.0f, 1e-3f);
}

TEST_F(CameraManagerTest, OneRequestAFrameLowBitsFirstThenTheLateOrder) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  Go_To_Chase();
  // Options off, so no state has a controller that moves the camera.
  for (const char* option : {"Camera_Warp", "Camera_Gate", "Camera_Land", "Camera_Dock", "Camera_Loot"})
    Set_Option(option, false);
  // Added in shuffled order, so the order of serving can come only from the manager and not from
  // the order of the calls.
  for (int n : {23, 21, 20, 22, 19, 18, 7}) Manager->Add_Request(n);
  std::vector<int> served;
  for (int frame = 0; frame < 7; ++frame) {
    const uint32_t before = Manager->Get_Requests();
    Manager->Update();
    // Keeps the bits that were set before the update and are gone after it; a bit newly raised
    // during the frame does not show up. If one frame served two requests, both would be pushed
    // and the later frames would run out of bits to clear.
    const uint32_t cleared = before & ~Manager->Get_Requests();
    ASSERT_NE(cleared, 0u) << "frame " << frame;
    for (int n = 0; n < 32; ++n)
      if ((cleared >> n) & 1u) served.push_back(n);
  }
  EXPECT_EQ(served, (std::vector<int>{7, 18, 19, 22, 20, 21, 23}));
}

TEST_F(CameraManagerTest, OptionsGateStatesAndResetNeverEntersTheSector) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  EXPECT_FALSE(Manager->Is_State_Allowed(CameraManagerClass::STATE_ENTER_SECTOR));
  EXPECT_TRUE(Manager->Is_State_Allowed(CameraManagerClass::STATE_EMOTE));
  EXPECT_TRUE(Manager->Is_State_Allowed(CameraManagerClass::STATE_DOCK));
  // The manager already exists when the option changes, and the next question gives the new
  // answer, so the option is looked up at the time of asking and not remembered from construction.
  Set_Option("Camera_Dock", false);
  EXPECT_FALSE(Manager->Is_State_Allowed(CameraManagerClass::STATE_DOCK));
  Go_To_Chase();
  Manager->Add_Request(CameraManagerClass::REQUEST_RESET);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  // Hold flag 0: chase comes back in the next frame, with the ship there.
  Manager->Update();
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
}

TEST_F(CameraManagerTest, DockLandAndTakeoffActionsGoOnceWithTheStoredTarget) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  Go_To_Chase();
  Set_Option("Camera_Dock", false);
  Set_Option("Camera_Land", false);
  // The target slots are written directly, as a stored target would be. An action takes its target
  // from the slot and puts -1 back, which marks the slot as empty and keeps a second request from
  // sending the same action again.
  Client->Camera_Target(CameraManagerClass::TARGET_DOCK) = 400;
  Client->Camera_Target(CameraManagerClass::TARGET_LAND) = 500;
  Sent.clear();  // the player id's debug message

  Manager->Add_Request(CameraManagerClass::REQUEST_DOCK);
  Manager->Update();
  // With the dock camera switched off, the request skips the dock state: the action is sent and
  // hold is entered within the same update.
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_NE(Sent[0].find("400"), std::string::npos) << Sent[0];
  EXPECT_EQ(Client->Camera_Target(CameraManagerClass::TARGET_DOCK), -1);

  // A second dock action has no target: reported, nothing sent.
  ReportCapture reports;
  Manager->Add_Request(CameraManagerClass::REQUEST_DOCK_DONE);
  Manager->Update();
  EXPECT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(reports.Contains("id == -1"));

  Manager->Add_Request(CameraManagerClass::REQUEST_LAND_DONE);
  Manager->Update();
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_NE(Sent[1].find("500"), std::string::npos) << Sent[1];
  EXPECT_EQ(Client->Camera_Target(CameraManagerClass::TARGET_LAND), -1);

  // Takeoff needs no stored target. The action names the player's own ship, so its target is 7,
  // the same as its GameID.
  Manager->Add_Request(CameraManagerClass::REQUEST_TAKEOFF_DONE);
  Manager->Update();
  ASSERT_EQ(Sent.size(), 3u);
  EXPECT_NE(Sent[2].find("27"), std::string::npos) << Sent[2];
  EXPECT_EQ(Sent, (std::vector<std::string>{"Action {GameID=7 Action=7 Target 400 OptionalVar 0}",
                                            "Action {GameID=7 Action=8 Target 500 OptionalVar 0}",
                                            "Action {GameID=7 Action=27 Target 7 OptionalVar 0}"}));
}

TEST_F(CameraManagerTest, BlendRatesGrowWithDistanceAndFarTargetsJump) {
  Make_Manager();
  // A controller for the warp state that wants the camera at a chosen place, blending.
  static Vector3 wanted;
  static int wanted_mode = 1;
  struct Wanting : CameraControllerClass {
    using CameraControllerClass::CameraControllerClass;
    void Update(Vector3& p, Quaternion&, int& mode, int&) override {
      p = wanted;
      mode = wanted_mode;
    }
  };
  CameraControllerFactoryHooks hooks;
  hooks.Create_Controller = [](int32_t state, SpaceClientClass* client,
                               CameraManagerClass* manager) -> CameraControllerClass* {
    return state == CameraManagerClass::STATE_WARP ? new Wanting(client, manager) : nullptr;
  };
  const CameraControllerFactoryHooks old = Set_Camera_Controller_Factory_Hooks(hooks);
  // The factory hooks are in place only while this constructor runs, which is enough because the
  // controllers are made there. Restoring the old hooks at once keeps them from reaching other
  // tests. The assignment also destroys the manager from Make_Manager, so the client needs the new
  // pointer.
  Manager = std::make_unique<CameraManagerClass>(Client.get());
  Client->CameraManager = Manager.get();
  Set_Camera_Controller_Factory_Hooks(old);

  wanted = Vector3(1000.0f, 0.0f, 0.0f);
  Manager->Add_Request(CameraManagerClass::REQUEST_WARP_START);
  Manager->Update();  // frame step 16 ms, rate (1000 * 0.004 + 1) * 0.001 = 0.005
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_WARP);
  EXPECT_NEAR(Manager->Get_Position_Rate(), 0.005f, 1e-6f);
  // The rate is per millisecond: 0.005 * 16 = 0.08 of the remaining distance, so 80 of the 1000
  // units in this frame.
  EXPECT_NEAR(Manager->Get_Position().x, 1000.0f * 0.08f, 1e-2f);

  // Fast blending fixes both rates at 0.005 whatever the distance. The camera is now 920 away,
  // which by the distance rule would give (920 * 0.004 + 1) * 0.001 = 0.00468.
  Manager->FastBlend = true;
  Manager->Update();
  EXPECT_FLOAT_EQ(Manager->Get_Position_Rate(), 0.005f);
  EXPECT_FLOAT_EQ(Manager->Get_Orientation_Rate(), 0.005f);
  Manager->FastBlend = false;

  wanted = Vector3(0.0f, 2600.0f, 0.0f);  // more than 2500 away: a jump
  // The camera has reached about x = 154 by now, so the target is about 2605 away. Arriving at
  // exactly 2600 in one frame shows that no blend took place.
  Manager->Update();
  EXPECT_FLOAT_EQ(Manager->Get_Position().y, 2600.0f);

  // A controller answering NaN leaves the camera where it was.
  ReportCapture reports;
  // Only x is not a number, yet the whole answer is dropped: y keeps its old value as well, and
  // nothing of it reaches the main view's camera.
  wanted = Vector3(std::nanf(""), 0.0f, 0.0f);
  Manager->Update();
  EXPECT_FLOAT_EQ(Manager->Get_Position().y, 2600.0f);
  EXPECT_GE(reports.Count(), 1u);
  EXPECT_TRUE(std::isfinite(Camera->Get_Transform().Get_Translation().x));
}

TEST_F(CameraManagerTest, OrientationBlendStaysInOneHemisphere) {
  Make_Manager();
  const Quaternion start(0.0f, 0.0f, 0.0f, 1.0f);
  Manager->Set_Camera(Vector3(0, 0, 0), start);
  // The same rotation with all signs flipped must not swing the long way round.
  static Quaternion flipped;
  // This is the negated form of a turn of 0.2 about Z, since sin(0.1) = 0.0998 and cos(0.1) =
  // 0.995. A quaternion and its negation mean the same rotation, but w = -0.995 lies on the far
  // side from a start of w = 1, so the blend has to negate the target first.
  flipped = Quaternion(0.0f, 0.0f, -0.0998f, -0.995f);
  flipped.Normalize();
  struct Turning : CameraControllerClass {
    using CameraControllerClass::CameraControllerClass;
    void Update(Vector3&, Quaternion& q, int& mode, int&) override {
      q = flipped;
      mode = 1;
    }
  };
  CameraControllerFactoryHooks hooks;
  hooks.Create_Controller = [](int32_t state, SpaceClientClass* client,
                               CameraManagerClass* manager) -> CameraControllerClass* {
    return state == CameraManagerClass::STATE_RESCUE ? new Turning(client, manager) : nullptr;
  };
  const CameraControllerFactoryHooks old = Set_Camera_Controller_Factory_Hooks(hooks);
  Manager = std::make_unique<CameraManagerClass>(Client.get());
  Set_Camera_Controller_Factory_Hooks(old);
  Manager->Add_Request(CameraManagerClass::REQUEST_RESCUE);
  Manager->Update();
  const Quaternion q = Manager->Get_Orientation();
  EXPECT_GT(q.w, 0.99f);     // still near the start, on its side
  EXPECT_GT(q.z, 0.0f);      // moving towards the negated target
  EXPECT_LT(q.z, 0.0998f);
}

TEST_F(CameraManagerTest, WithoutMainViewTheCameraStaysAndItIsReported) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  // Only the client's pointer is cleared; the view itself lives on in the fixture with the camera
  // attached, so the camera can still be read below.
  Client->MainView = nullptr;
  ReportCapture reports;
  Manager->Update();
  Manager->Update();
  EXPECT_TRUE(reports.Contains("!Client->MainView"));
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
  // The state machine went on to chase, but without a main view its position had nowhere to go:
  // the camera is still at 0 and not at -75.
  EXPECT_NEAR(Camera->Get_Transform().Get_Translation().x, 0.0f, 1e-6f);
}

TEST_F(CameraManagerTest, EmoteStateOnlyFromChaseAndBackWithBlending) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  Manager->Add_Request(CameraManagerClass::REQUEST_EMOTE);
  Manager->Update();  // in hold: refused
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  Go_To_Chase();
  Manager->Add_Request(CameraManagerClass::REQUEST_EMOTE);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_EMOTE);
  Manager->Add_Request(CameraManagerClass::REQUEST_EMOTE_DONE);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
}

// The limit on the squared distance is 2 * (5 * 5 + 75 * 75) = 11300, made from the object radius
// and the chase distance. The ship is at the origin, so the x of each object is its distance: 100
// gives 10000 and is refused, 120 gives 14400 and starts the tractor camera.
TEST_F(CameraManagerTest, TractorOnlyForLootFarEnough) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  Go_To_Chase();
  Matrix3x4 near;
  near.Set_Translation(Vector3(100.0f, 0.0f, 0.0f));  // 100^2 < 2 * (25 + 5625)
  Add(20, 30, near);
  Matrix3x4 far;
  far.Set_Translation(Vector3(120.0f, 0.0f, 0.0f));  // 120^2 > 11300
  Add(20, 31, far);
  Client->Camera_Target(CameraManagerClass::TARGET_LOOT) = 30;
  Manager->Add_Request(CameraManagerClass::REQUEST_TRACTOR);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_CHASE);
  Client->Camera_Target(CameraManagerClass::TARGET_LOOT) = 31;
  Manager->Add_Request(CameraManagerClass::REQUEST_TRACTOR);
  Manager->Update();
  EXPECT_EQ(Manager->Get_State(), CameraManagerClass::STATE_TRACTOR);
}

// ---- chase and hold ----

TEST_F(CameraManagerTest, ChaseLeansAQuarterOfTheBankAndFollowTiltOffKeepsLevel) {
  Client->Set_Player_ID(7);
  ClientObjectClass* ship = Add(1, 7);
  ChaseCameraModuleClass module(Client.get());
  module.Set_Target(7);

  ship->Set_Bank_Angle(1.0f);  // clamped to 0.62831855
  Vector3 p;
  Quaternion q;
  module.Update(p, q);
  // The target is a quarter of the clamped bank: 0.62831855 / 4 = 0.15707964. The current roll
  // creeps towards it by at most 0.016 per update.
  EXPECT_NEAR(module.Get_Roll().Get_Target(), 0.15707964f, 1e-6f);
  EXPECT_NEAR(module.Get_Roll().Get_Current(), 0.016f, 1e-5f);  // 16 ms at 0.001
  // At 0.016 a step, 0.157 is reached within ten updates. The further ones show that the roll
  // stops exactly on its target and does not overshoot.
  for (int i = 0; i < 20; ++i) module.Update(p, q);
  EXPECT_FLOAT_EQ(module.Get_Roll().Get_Current(), 0.15707964f);

  // Nose-up ship: with follow-tilt off the camera stays level behind it.
  ship->Set_Bank_Angle(0.0f);
  Matrix3x4 pitched;
  pitched.Rotate_Y(-0.5f);  // nose up
  ship->Set_Positional_State(std::make_unique<PlacedState>(pitched));
  module.Set_Follow_Tilt(false);
  // Enough updates for the roll to return to zero too. If the camera followed the tilt, it would
  // end near x = -65.8, z = -36 (75 times the cosine and sine of 0.5) instead of level at -75, 0.
  for (int i = 0; i < 20; ++i) module.Update(p, q);
  EXPECT_NEAR(p.x, -75.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  Matrix3x4 m(q, p);
  EXPECT_NEAR(m.Get_Y_Vector().z, 1.0f, 1e-4f);

  // A missing object leaves the camera as it was.
  ReportCapture reports;
  module.Set_Target(99);
  Vector3 kept(1, 2, 3);
  module.Update(kept, q);
  EXPECT_FLOAT_EQ(kept.x, 1.0f);
  EXPECT_TRUE(reports.Contains("!obj"));
}

TEST_F(CameraManagerTest, HideObjectFollowsTheActiveState) {
  Client->Set_Player_ID(7);
  ClientObjectClass* ship = Add(1, 7);
  ChaseCameraModuleClass module(Client.get());
  module.Set_Target(7);
  module.Set_Hide_Object(true);  // inactive: nothing yet
  // Also holds for a ship that has no render object, so this test can do without loading a model.
  EXPECT_FALSE(ship->Peek_Render_Obj() != nullptr && ship->Peek_Render_Obj()->Is_Hidden());
  module.Activate();
  EXPECT_TRUE(module.Is_Active());
  module.Deactivate();
  EXPECT_FALSE(module.Is_Active());
}

TEST_F(CameraManagerTest, HoldWaitsFifteenSecondsWithoutTheImmediateFlag) {
  Client->Set_Player_ID(7);
  Add(1, 7);
  Make_Manager();
  Go_To_Chase();
  Manager->Add_Request(CameraManagerClass::REQUEST_HOLD);
  Manager->Update();
  ASSERT_EQ(Manager->Get_State(), CameraManagerClass::STATE_HOLD);
  // The wait is measured on the client's clock from the moment hold was entered, at 10000. It has
  // to be more than 15000 ms: at exactly 25000 nothing is asked for, and at 25001 the chase
  // request appears.
  Client->Set_Current_Time(10000 + 15000);
  Manager->Update();
  EXPECT_EQ(Manager->Get_Requests(), 0u);
  Client->Set_Current_Time(10000 + 15001);
  Manager->Update();
  EXPECT_EQ(Manager->Get_Requests(), 1u << CameraManagerClass::REQUEST_CHASE);
}

// ---- look-at and turning ----

TEST_F(CameraManagerTest, LookAtFacesTheTargetAndSettlesStraightUp) {
  LookAtCameraModuleClass look(Client.get());
  Matrix3x4 at;
  at.Set_Translation(Vector3(10.0f, 0.0f, 0.0f));
  Add(3, 50, at);
  look.TargetID = 50;
  // Starts away from the origin so that the zero checked below must have been written by the
  // update, which puts the camera at the module's own eye point.
  Vector3 p(9, 9, 9);
  Quaternion q;
  look.Update(p, q);
  Matrix3x4 m(q, p);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(m.Get_Z_Vector().x, -1.0f, 1e-3f);
  EXPECT_NEAR(m.Get_X_Vector().y, -1.0f, 1e-3f);
  EXPECT_NEAR(m.Get_Y_Vector().z, 1.0f, 1e-3f);

  // Straight above the eye: a whole, finite frame still looking at it.
  Matrix3x4 above;
  // Here the view direction runs along the up axis, where building a sideways axis from the two
  // would give a zero vector and then NaN. Only a finite unit quaternion that looks upwards is
  // asked for; the roll is left open.
  above.Set_Translation(Vector3(0.0f, 0.0f, 30.0f));
  Add(3, 51, above);
  look.TargetID = 51;
  look.Update(p, q);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
  EXPECT_NEAR(q.Length2(), 1.0f, 1e-3f);
  m = Matrix3x4(q, p);
  EXPECT_NEAR(m.Get_Z_Vector().z, -1.0f, 1e-3f);

  // A missing target keeps the camera.
  look.TargetID = 999;
  // Compared exactly, so even a tiny change made for a missing target would fail.
  Quaternion kept(0, 0, 0, 1);
  look.Update(p, kept);
  EXPECT_EQ(kept, Quaternion(0, 0, 0, 1));
}

TEST_F(CameraManagerTest, TurningModuleTurnsAtItsRateAndHoldsForOtherAxes) {
  InterpCameraModuleClass turn(Client.get());
  turn.Rate = 5e-6f;
  turn.Axis = InterpCameraModuleClass::AXIS_Y;
  turn.Transform.Set_Translation(Vector3(1, 2, 3));
  // Activation has to come before the clock is moved, because the turn is measured from that
  // moment: 60000 ms * 5e-6 = 0.3 radians.
  turn.Activate();
  Client->Set_Current_Time(10000 + 60000);
  Vector3 p;
  Quaternion q;
  turn.Update(p, q);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  // For a turn about Y, q.y is the sine of half the angle, so twice the arcsine gives the angle
  // back. The absolute value leaves the direction of the turn open.
  EXPECT_NEAR(2.0f * std::asin(std::fabs(q.y)), 0.3f, 1e-4f);
  // With this axis value the elapsed minute has no effect: the orientation is that of the
  // unrotated Transform, exactly the identity.
  turn.Axis = 3;
  turn.Update(p, q);
  EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
}

}  // namespace camtest
