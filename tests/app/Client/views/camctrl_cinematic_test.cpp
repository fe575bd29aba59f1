// The cinematic cameras on a space client without a server or main view: the docking, landing and
// takeoff paths and their hand-back at Stop, the done-requests, the warp phases, the stargate switch,
// the tractor stages and the emote and rescue placements; deadlines across the clock's wrap.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/views/camera_manager.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/qfmath.h"
#include "tests/app/Client/session/session_test_connection.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace cinetest {

// Gives the same transform at any time. The velocity is only reported and never moves the
// position, which lets the warp test set speed and place separately. Finding this type on the ship
// after Stop shows that its own state was handed back and the sequence's path is gone.
class PlacedState : public PositionalStateClass {
 public:
  explicit PlacedState(const Matrix3x4& m, const Vector3& v = {0, 0, 0}) : Transform(m), Velocity(v) {}
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Transform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return Velocity; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Matrix3x4 Transform;
  Vector3 Velocity;
};

// A station model with one named bone.
class StationModel : public RenderObjClass {
 public:
  explicit StationModel(std::string name) : Name(std::move(name)) {}
  void Render(RenderContextClass&) override {}
  const char* Get_Name() const override { return Name.c_str(); }
  // Only "dockpoint" has a place of its own; any other bone name gives the model's transform. The
  // result is a reference to a member, so it changes when a test moves Bone.
  const Matrix3x4& Get_Bone_Transform(const char* bone) override {
    return std::string(bone) == "dockpoint" ? Bone : Get_Transform();
  }
  std::string Name;
  Matrix3x4 Bone;
};

// Brings CameraManager into public reach, so the fixture can hook its own manager into the client.
class TestClient : public SpaceClientClass {
 public:
  TestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
};

Matrix3x4 At(float x, float y, float z) {
  Matrix3x4 m = Matrix3x4::Identity;
  m.Set_Translation(Vector3(x, y, z));
  return m;
}

// Measures to the endless line through a and b, not to the stretch between them, by taking away
// the part of p - a that runs along the line. For p (4, 3, 0) and a line along X from the origin,
// 4 is taken off and 3 is left. The two points must differ, or the division is by zero.
float Distance_To_Line(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 d = (b - a) * (1.0f / (b - a).Length());
  const Vector3 ap = p - a;
  return (ap - d * Vector3::Dot_Product(ap, d)).Length();
}

class CinematicTest : public ::testing::Test {
 protected:
  // The factory hook has to be in place before the manager is built, because the manager gets its
  // controllers through it. The clock starts at 10000, so a test that does not set the time itself
  // counts its deadlines from there.
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    OptionsClass::Create_Instance(ClientRenderSettings{});
    CameraControllerFactoryHooks factory;
    factory.Create_Controller = &Create_Cinematic_Camera_Controller;
    PreviousFactory = Set_Camera_Controller_Factory_Hooks(factory);
    Client = std::make_unique<TestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(7);
    // The ship carries the same ID as the player set above; the controllers find the player's ship
    // by it.
    Ship = Add(1, 7, At(0, 0, 0));
    Client->Set_Current_Time(10000);
    Manager = std::make_unique<CameraManagerClass>(Client.get());
    Client->CameraManager = Manager.get();
    // Reseeded last, so that nothing drawn while the manager was built shifts the numbers. The
    // rescue test predicts its draws from this same seed.
    CameraTwister = TwisterRandomClass(SHARED_TWISTER_SEED);
  }
  // The client's raw pointer is cleared before the manager goes, and the manager goes before the
  // client it was built with. The hooks are put back so that the next test starts without this
  // one's.
  void TearDown() override {
    Client->CameraManager = nullptr;
    Manager.reset();
    Client.reset();
    Set_Camera_Controller_Factory_Hooks(PreviousFactory);
    Set_Cinematic_Camera_Hooks(CinematicCameraHooks{});
    OptionsClass::Destroy_Instance();
  }
  // Places an object at a fixed transform and hands it to the client. The returned pointer is for
  // use while the client lives.
  ClientObjectClass* Add(int kind, int32_t id, const Matrix3x4& m, float radius = 5.0f,
                         const Vector3& velocity = {0, 0, 0}) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    object->Set_Positional_State(std::make_unique<PlacedState>(m, velocity));
    object->Set_Radius(radius);
    Client->Add_Object(object);
    return object;
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns one. On a wrong type the test is marked as failed and null comes back.
  template <class T>
  T* Controller(int state) {
    auto* controller = dynamic_cast<T*>(Manager->Peek_Controller(state));
    EXPECT_NE(controller, nullptr);
    return controller;
  }
  void Set_Time(uint32_t t) { Client->Set_Current_Time(t); }
  // One controller frame; gives the blend mode.
  int Frame(CameraControllerClass* controller) {
    // Position, rotation and blend start from the same values each time, so nothing carries over
    // between frames. A controller that leaves the blend alone gives 2.
    Vector3 p(0, 0, 0);
    Quaternion q(0, 0, 0, 1);
    int blend = 2;
    int look = -1;
    controller->Update(p, q, blend, look);
    LastPosition = p;
    return blend;
  }
  // Looks at the request bit without taking it, so the same request can be checked again until
  // Clear_Requests.
  bool Requested(int n) const { return (Manager->Get_Requests() >> n) & 1u; }
  void Clear_Requests() {
    for (int n = 0; n < 32; ++n) Manager->Take_Request(n);
  }

  CameraControllerFactoryHooks PreviousFactory;
  TempFolder Folder;
  std::unique_ptr<TestClient> Client;
  std::unique_ptr<CameraManagerClass> Manager;
  ClientObjectClass* Ship = nullptr;
  std::vector<std::string> Sent;
  Vector3 LastPosition;
};

// The results are those of Now - Deadline read as a signed 32-bit number and passed when above
// zero. 5 - 0xFFFFFFF0 wraps to 21 and has passed, while the reverse is -21 and has not. The
// deadline itself does not count as passed, and 0x7FFFFFFF is the greatest distance that still
// does.
TEST(CinematicTime, DeadlinesHoldAcrossTheClocksWrap) {
  struct Case {
    uint32_t Now;
    uint32_t Deadline;
    bool Passed;
  };
  const Case cases[] = {
      {1001, 1000, true},           {1000, 1000, false},        {999, 1000, false},
      {5, 0xFFFFFFF0u, true},       {0xFFFFFFF0u, 5, false},     {0x7FFFFFFFu, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Time_Passed(c.Now, c.Deadline), c.Passed) << c.Now << " " << c.Deadline;
}

TEST_F(CinematicTest, TheFactoryFillsStatesTwoToEleven) {
  for (int state = CameraManagerClass::STATE_WARP; state < CameraManagerClass::STATE_LAST_CONTROLLER; ++state) {
    if (state == CameraManagerClass::STATE_TAKEOFF) continue;  // by its own clock
    // Before anything is started, only the two landings and the docking override the engines.
    // Takeoff is skipped because its answer depends on the time, which its own test covers.
    EXPECT_EQ(Manager->Peek_Controller(state)->Is_Engine_Override(),
              state == CameraManagerClass::STATE_LAND || state == CameraManagerClass::STATE_DOCK ||
                  state == CameraManagerClass::STATE_PLANET_LAND)
        << state;
  }
  EXPECT_NE(dynamic_cast<WarpCameraControllerClass*>(Manager->Peek_Controller(CameraManagerClass::STATE_WARP)), nullptr);
  EXPECT_NE(dynamic_cast<RescueCameraControllerClass*>(Manager->Peek_Controller(CameraManagerClass::STATE_RESCUE)),
            nullptr);
}

// ---- docking ----

class DockTest : public CinematicTest {
 protected:
  // Puts station 400 at x = 1000 with its bone 100 above it and makes it the dock target. The
  // model's name chooses the section of dock.ini, whatever its case.
  void Station(const std::string& model_name) {
    Target = Add(10, 400, At(1000, 0, 0), 50.0f);
    Model = new StationModel(model_name);
    Model->Bone = At(1000, 0, 100);
    Target->Set_Render_Obj(Model, -1, 1.0f);
    Model->Release_Ref();  // the station holds it from here
    Client->Camera_Target(CameraManagerClass::TARGET_DOCK) = 400;
  }
  ClientObjectClass* Target = nullptr;
  StationModel* Model = nullptr;
};

// The approach point is the bone plus (SX, SY, SZ), so (1000, 0, 100) and SZ=500 give a path from
// z = 600 down to 100. Duration is written in seconds and kept in milliseconds: 4.0 allows frames
// up to 4000 and ends the sequence at 4001.
TEST_F(DockTest, DockingFliesTheBonePathAndHoldsForTheDuration) {
  Folder.Write_Text("dock.ini", "[STATION_A]\nBone=dockpoint\nSX=0\nSY=0\nSZ=500\nDuration=4.0\nSpeed=0.5\n"
                                "Angle=90\nRadius=1.5\nEnterLead=200\n");
  Station("station_a");
  Set_Time(0xFFFFF000u);  // the sequence runs across the clock's wrap
  auto* dock = Controller<DockCameraControllerClass>(CameraManagerClass::STATE_DOCK);
  // The flag gives the direction and has to be set before Start: 0 docks, 1 undocks.
  dock->Set_Flag(0);
  dock->Start();
  ASSERT_TRUE(dock->Prepared);
  EXPECT_EQ(Ship->Engine_Flicker_Countdown(), 3);
  // From the approach point (500 above the bone) down into the bone.
  auto* path = dynamic_cast<LinearPathPositionalStateClass*>(&Ship->Get_Positional_State());
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR((path->Start - Vector3(1000, 0, 600)).Length(), 0.0f, 1e-3f);
  EXPECT_NEAR((path->End - Vector3(1000, 0, 100)).Length(), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(path->Speed, 0.5f);
  // The camera stands 112.5 from the path, EnterLead along it.
  EXPECT_NEAR(Distance_To_Line(dock->Module->Eye, path->Start, path->End), 112.5f, 0.05f);
  // EnterLead counts from the start of the path towards the bone, so 200 down from 600 puts the
  // eye at 400.
  EXPECT_NEAR(dock->Module->Eye.z, 600.0f - 200.0f, 0.05f);

  for (uint32_t e : {0u, 1000u, 4000u}) {
    Set_Time(0xFFFFF000u + e);
    EXPECT_EQ(Frame(dock), 2);
    EXPECT_FALSE(Requested(CameraManagerClass::REQUEST_DOCK_DONE)) << e;
  }
  Set_Time(0xFFFFF000u + 4001u);
  Frame(dock);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_DOCK_DONE));
  // Stop puts the ship's earlier state back and clears the flags, so a following Start needs its
  // flag set again.
  dock->Stop();
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
  EXPECT_EQ(dock->Get_Flags(), 0u);
}

// The same two points as for docking, but from the bone up to the approach point. ExitLead counts
// from the bone, so 300 above 100 gives an eye height of 400.
TEST_F(DockTest, UndockingSwapsTheEndsAndAMissingSectionEndsAtOnce) {
  Folder.Write_Text("dock.ini", "[STATION_A]\nBone=dockpoint\nSZ=500\nExitLead=300\n");
  Station("Station_A");
  auto* dock = Controller<DockCameraControllerClass>(CameraManagerClass::STATE_DOCK);
  dock->Set_Flag(1);
  dock->Start();
  auto* path = dynamic_cast<LinearPathPositionalStateClass*>(&Ship->Get_Positional_State());
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR((path->Start - Vector3(1000, 0, 100)).Length(), 0.0f, 1e-3f);
  EXPECT_NEAR((path->End - Vector3(1000, 0, 600)).Length(), 0.0f, 1e-3f);
  EXPECT_NEAR(dock->Module->Eye.z, 400.0f, 0.05f);
  dock->Stop();

  // A model without a section: the ship is held at the station and the sequence ends in its first frame.
  Model->Name = std::string(150, 'q');
  dock->Set_Flag(0);
  dock->Start();
  EXPECT_FALSE(dock->Prepared);
  // The clock has not moved since Start, so the request comes from the failed preparation and not
  // from a deadline.
  Frame(dock);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_DOCK_DONE));
  dock->Stop();
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
}

TEST_F(DockTest, WithoutADirectionOrATargetTheSequenceStillEnds) {
  // The length and the speed are both unusable here, and the path must still come out finite.
  // EnterLead, ExitLead and the offsets are left to their defaults.
  Folder.Write_Text("dock.ini", "[STATION_A]\nBone=dockpoint\nDuration=-3\nSpeed=nan\n");
  Station("station_a");
  auto* dock = Controller<DockCameraControllerClass>(CameraManagerClass::STATE_DOCK);
  {
    ReportCapture reports;
    // Without a flag the direction is reported as 0, yet a path is still made. The sequence then
    // ends as an undocking, as the request below shows.
    dock->Start();  // neither docking nor undocking
    EXPECT_TRUE(reports.Has("0")) << (reports.Count() ? reports.Texts().front() : std::string("none"));
  }
  auto* path = dynamic_cast<LinearPathPositionalStateClass*>(&Ship->Get_Positional_State());
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(std::isfinite(path->Speed));
  EXPECT_EQ(dock->Duration, 0.0f);  // a negative length counts as none
  // With a duration of 0 the deadline is the start time, 10000, so one millisecond later is the
  // first moment that counts as passed.
  Set_Time(10001);
  Frame(dock);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_UNDOCK_DONE));
  dock->Stop();
  // Wipes the undocking request, so what is seen below can only come from the second start.
  Clear_Requests();

  // The dock target is gone: the docking done-request at once, no path.
  Client->Camera_Target(CameraManagerClass::TARGET_DOCK) = 999;
  ReportCapture reports;
  dock->Set_Flag(0);
  dock->Start();
  EXPECT_TRUE(reports.Has("!target"));
  // Start itself makes the request here; no frame has been run since.
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_DOCK_DONE));
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
}

// ---- landing ----

TEST_F(CinematicTest, LandingCurvesPastTheTargetForFourSecondsAndHandsTheShipBack) {
  // The target's radius of 200 gives a start at 200 / 2 + 100 = 200 from its centre. The ship
  // waits at x = 1000, so the curve starts at (200, 0, 0), on that same side.
  Add(10, 500, At(0, 0, 0), 200.0f);
  Ship->Set_Positional_State(std::make_unique<PlacedState>(At(1000, 0, 0)));
  Client->Camera_Target(CameraManagerClass::TARGET_LAND) = 500;
  auto* land = Controller<LandCameraControllerClass>(CameraManagerClass::STATE_LAND);
  ReportCapture reports;  // no effect definitions here
  land->Start();
  auto* curve = dynamic_cast<CurvePositionalStateClass*>(&Ship->Get_Positional_State());
  ASSERT_NE(curve, nullptr);
  // Starts 100 further out than half the radius on the ship's side.
  const Vector3 start = curve->Get_Position(10000);
  EXPECT_NEAR((start - Vector3(200, 0, 0)).Length(), 0.0f, 0.01f);
  EXPECT_EQ(curve->EndTime - curve->StartTime, 4000u);
  // Only the size of the rate is checked, so the camera may turn either way.
  EXPECT_FLOAT_EQ(std::fabs(land->Module->Rate), 0.00002f);
  // The curve ends at 14000, but the request is due only once that time has passed, so 4000 ms is
  // still too early and 14001 is the first frame to give it.
  for (uint32_t e : {0u, 4000u}) {
    Set_Time(10000 + e);
    Frame(land);
    EXPECT_FALSE(Requested(CameraManagerClass::REQUEST_LAND_DONE));
  }
  Set_Time(14001);
  Frame(land);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_LAND_DONE));
  land->Stop();
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
}

// No land target is set, so Start reports it and leaves the ship in its own state. The clock still
// runs, and the 4000 ms end the sequence as usual; otherwise the client would stay in this camera.
TEST_F(CinematicTest, PlanetLandingWithoutALandEndsByTime) {
  auto* land = Controller<PlanetLandCameraControllerClass>(CameraManagerClass::STATE_PLANET_LAND);
  ReportCapture reports;
  land->Start();
  EXPECT_TRUE(reports.Has("!land"));
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
  Set_Time(14001);
  Frame(land);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_PLANET_LAND_DONE));
  land->Stop();
}

// ---- takeoff ----

TEST_F(CinematicTest, TakeoffRisesTurnsAndLeaves) {
  // Takeoff moves the ship only when it has a model; the next test shows what is left of the
  // sequence without one.
  auto* ship_model = new StationModel("ship");
  Ship->Set_Render_Obj(ship_model, -1, 1.0f);
  ship_model->Release_Ref();
  auto* takeoff = Controller<TakeoffCameraControllerClass>(CameraManagerClass::STATE_TAKEOFF);
  ReportCapture reports;
  takeoff->Start();
  // The hover height is drawn at random, so the test checks its range and measures the later
  // positions against the value drawn.
  const float hover = takeoff->Hover.z - takeoff->StartPos.z;
  EXPECT_GE(hover, 100.0f);
  EXPECT_LT(hover, 600.0f);
  // Escape lies 5000 from Hover, so this division gives a unit vector. The arc sine of its z is
  // then the pitch, and the factor 0.017453292 turns radians into degrees. The bounds leave 0.01
  // for rounding.
  const Vector3 d = (takeoff->Escape - takeoff->Hover) * (1.0f / 5000.0f);
  const float pitch = std::asin(d.z) / 0.017453292f;
  EXPECT_GE(pitch, 29.99f);
  EXPECT_LE(pitch, 60.01f);
  float yaw = std::atan2(d.y, d.x) / 0.017453292f;
  // atan2 gives -180..180. Negative angles are moved up by a full turn, so that the excluded first
  // 45 degrees can be tested with a single comparison.
  if (yaw < 0) yaw += 360.0f;
  EXPECT_GE(yaw, 44.99f);  // never in the first 45 degrees to the ship's left
  ASSERT_EQ(Ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_PROCEDURAL);

  // Halfway through the 2000 ms rise the ship is at half the hover height, so the rise is even. It
  // starts at z = 0, which is why the height can be compared directly.
  Set_Time(11000);
  Frame(takeoff);
  EXPECT_NEAR(Ship->Get_Position().z, hover / 2.0f, 0.01f);
  EXPECT_FALSE(takeoff->Is_Engine_Override());
  Set_Time(12000);
  EXPECT_FALSE(takeoff->Is_Engine_Override());
  EXPECT_EQ(Frame(takeoff), 2);
  EXPECT_TRUE(takeoff->Launched);
  EXPECT_NEAR((Ship->Get_Position() - takeoff->Hover).Length(), 0.0f, 0.01f);
  // No frame runs between the change of time and the question, so the override follows the clock
  // and not the last update. At 12000 it is still off, one millisecond later it is on.
  Set_Time(12001);
  EXPECT_TRUE(takeoff->Is_Engine_Override());
  Set_Time(14999);
  Frame(takeoff);
  EXPECT_FALSE(Requested(CameraManagerClass::REQUEST_TAKEOFF_DONE));
  // The flight covers 5000 in 3000 ms. At an even pace the last millisecond is about 1.67, well
  // inside the 5 allowed.
  EXPECT_LT((Ship->Get_Position() - takeoff->Escape).Length(), 5.0f);
  // Unlike the docking and landing sequences, takeoff makes its request at the end time itself,
  // 5000 ms after the start, and not one millisecond later.
  Set_Time(15000);
  Frame(takeoff);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_TAKEOFF_DONE));
  takeoff->Stop();
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
}

// The missing model is reported and the ship keeps its own state throughout, but the request still
// arrives at the same 5000 ms.
TEST_F(CinematicTest, TakeoffWithoutAModelOnlyRunsItsTime) {
  auto* takeoff = Controller<TakeoffCameraControllerClass>(CameraManagerClass::STATE_TAKEOFF);
  ReportCapture reports;
  takeoff->Start();
  EXPECT_TRUE(reports.Has("!ship_ro"));
  Set_Time(11000);
  Frame(takeoff);
  EXPECT_NE(dynamic_cast<PlacedState*>(&Ship->Get_Positional_State()), nullptr);
  Set_Time(15000);
  Frame(takeoff);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_TAKEOFF_DONE));
  takeoff->Stop();
}

// ---- warp ----

int32_t RouteWaypoint = -1;
// The hook's lambda captures nothing, so its answers come from these two variables, and the test
// can change them between frames.
bool RouteLast = false;

TEST_F(CinematicTest, WarpRunsItsPhasesAcrossTheWrap) {
  CinematicCameraHooks hooks;
  hooks.Get_Route_Waypoint = [](SpaceClientClass*, bool* last) {
    *last = RouteLast;
    return RouteWaypoint;
  };
  Set_Cinematic_Camera_Hooks(hooks);
  // The velocity of 1 is per millisecond, so a distance to the waypoint is also the flight time in
  // milliseconds.
  Ship->Set_Positional_State(std::make_unique<PlacedState>(At(0, 0, 0), Vector3(1, 0, 0)));
  Add(12, 600, At(100000, 0, 0), 10.0f);
  RouteWaypoint = 600;
  RouteLast = false;
  // The clock wraps 3001 ms after the start, inside phase 1, so the later deadlines are compared
  // on its far side.
  const uint32_t t0 = 0xFFFFFFFFu - 3000u;
  Set_Time(t0);
  auto* warp = Controller<WarpCameraControllerClass>(CameraManagerClass::STATE_WARP);
  warp->Start();
  EXPECT_EQ(Frame(warp), 1);
  Set_Time(t0 + 2000);
  Frame(warp);
  EXPECT_EQ(warp->Phase, 0);
  Set_Time(t0 + 2001);
  Frame(warp);
  EXPECT_EQ(warp->Phase, 1);  // without the in-warp flag, after 2000 ms
  // Phase 1 was entered at 2001 and lasts 6000 ms, so 8002 is the first frame past it. Each phase
  // counts from the frame that entered it, which is why the times below are sums.
  Set_Time(t0 + 2001 + 6001);
  EXPECT_EQ(Frame(warp), 2);
  EXPECT_EQ(warp->Phase, 2);
  // Far from the waypoint: cruise on; closer than 2000 ms of flight: the waypoint cut.
  Set_Time(t0 + 8002 + 5001);
  Frame(warp);
  EXPECT_EQ(warp->Phase, 2);
  // Only the place changes, not the time: 1500 is left, which is under the 2000 ms limit, so the
  // very next frame cuts to the waypoint.
  Ship->Set_Positional_State(std::make_unique<PlacedState>(At(98500, 0, 0), Vector3(1, 0, 0)));
  Frame(warp);
  EXPECT_EQ(warp->Phase, 3);
  // The last waypoint: arrival, then 2000 ms after the exit flag.
  Set_Time(t0 + 13003 + 4001);
  Frame(warp);
  EXPECT_EQ(warp->Phase, 2);
  // With the last waypoint ahead, the same nearness leads from phase 2 to the arrival in phase 4
  // and not to another waypoint cut in phase 3.
  RouteLast = true;
  Set_Time(t0 + 17004 + 5001);
  Frame(warp);
  EXPECT_EQ(warp->Phase, 4);
  // The arrival has no time limit of its own: 18 seconds into it there is still no request,
  // because the exit flag has not been set.
  Set_Time(t0 + 40000);
  Frame(warp);
  EXPECT_FALSE(Requested(CameraManagerClass::REQUEST_WARP_DONE));
  warp->Set_Flag(1);
  // This frame notices the flag and starts the 2000 ms wait at 40000. Without it the wait would
  // begin only with the next frame, at 42000.
  Frame(warp);
  Set_Time(t0 + 42000);
  Frame(warp);
  EXPECT_FALSE(Requested(CameraManagerClass::REQUEST_WARP_DONE));
  Set_Time(t0 + 42001);
  Frame(warp);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_WARP_DONE));
  warp->Stop();
}

TEST_F(CinematicTest, WarpExitDuringDepartureEndsAtOnce) {
  auto* warp = Controller<WarpCameraControllerClass>(CameraManagerClass::STATE_WARP);
  warp->Start();
  // Set while the warp is still in phase 0. The first frame makes the request without any wait and
  // clears the flags itself, before Stop is called.
  warp->Set_Flag(1);
  Frame(warp);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_WARP_DONE));
  EXPECT_EQ(warp->Get_Flags(), 0u);
  warp->Stop();
}

// The switch needs two things at once: more than 7000 ms since the start and a ship near the gate.
// The frames below give first only the time, then only the nearness, then both.
TEST_F(CinematicTest, StargateSwitchesOnlyAfterSevenSecondsInside) {
  Add(11, 700, At(0, 0, 0), 200.0f);
  Client->Camera_Target(CameraManagerClass::TARGET_STARGATE) = 700;
  Ship->Set_Positional_State(std::make_unique<PlacedState>(At(2000, 0, 0)));
  auto* gate = Controller<StargateCameraControllerClass>(CameraManagerClass::STATE_STARGATE);
  gate->Start();
  // The eye lies 112.5 from a point 225 ahead of the ship towards the gate. Only that distance is
  // checked, so the eye may stand on any side of the point.
  EXPECT_NEAR((gate->Module->Eye - Vector3(2000 - 225, 0, 0)).Length(), 112.5f, 0.05f);
  Set_Time(18000);
  Frame(gate);
  EXPECT_EQ(gate->Phase, 0);  // late enough but far away
  Ship->Set_Positional_State(std::make_unique<PlacedState>(At(100, 0, 0)));
  // The clock is set back on purpose. Exactly 7000 ms is not yet past, and the earlier frame at
  // 18000 has left nothing behind that would switch the phase now.
  Set_Time(17000);
  Frame(gate);
  EXPECT_EQ(gate->Phase, 0);  // near but too early
  Set_Time(17001);
  Frame(gate);
  EXPECT_EQ(gate->Phase, 1);
  EXPECT_NEAR(gate->Module->Eye.x, 375.0f, 0.05f);
  gate->Stop();
}

// ---- tractor, emote, rescue ----

TEST_F(CinematicTest, TractorTurnsToTheShipWhenTheLootArrivesOrEndsAfterFifteenSeconds) {
  ClientObjectClass* loot = Add(20, 800, At(1000, 0, 0), 5.0f);
  Client->Camera_Target(CameraManagerClass::TARGET_LOOT) = 800;
  // Starts just before the wrap, so that the deadline of stage 2 falls after it.
  Set_Time(0xFFFFFFFFu - 500u);
  auto* tractor = Controller<TractorCameraControllerClass>(CameraManagerClass::STATE_TRACTOR);
  tractor->Start();
  EXPECT_NEAR((tractor->Module->Eye - Vector3(-225, 0, 0)).Length(), 225.0f, 0.05f);
  EXPECT_EQ(Frame(tractor), 1);
  EXPECT_EQ(tractor->Stage, 1);
  // Brings the loot within 50 of the ship. The next frame takes it as arrived, turns the camera to
  // the ship, and starts a last stretch of 1000 ms.
  loot->Set_Positional_State(std::make_unique<PlacedState>(At(50, 0, 0)));
  Frame(tractor);
  ASSERT_EQ(tractor->Stage, 2);
  EXPECT_EQ(tractor->Module->TargetID, 7);
  Set_Time(0xFFFFFFFFu + 500u);  // EndTime lies just beyond the wrap
  Frame(tractor);
  EXPECT_EQ(tractor->Stage, 2);
  Set_Time(0xFFFFFFFFu + 501u);
  Frame(tractor);
  EXPECT_EQ(tractor->Stage, 3);
  EXPECT_TRUE(Requested(CameraManagerClass::REQUEST_TRACTOR_DONE));
  // Ending clears the loot target, so the second run below has to set it again before Start.
  EXPECT_EQ(Client->Camera_Target(CameraManagerClass::TARGET_LOOT), 0);
  tractor->Stop();
  Clear_Requests();

  // At 5000 the loot never arrives, so the sequence goes from stage 1 straight to 3 when the 15000
  // ms are past.
  loot->Set_Positional_State(std::make_unique<PlacedState>(At(5000, 0, 0)));
  Client->Camera_Target(CameraManagerClass::TARGET_LOOT) = 800;
  Set_Time(20000);
  tractor->Start();
  Set_Time(35000);
  Frame(tractor);
  EXPECT_EQ(tractor->Stage, 1);
  Set_Time(35001);
  Frame(tractor);
  EXPECT_EQ(tractor->Stage, 3);
  tractor->Stop();
}

// The ship stands at the origin. A camera nearer than 300 is moved out along its own direction, so
// (100, 0, 0) becomes (300, 0, 0), and one further away stays. A camera exactly on the ship has no
// direction to be moved along and is left where it is.
TEST_F(CinematicTest, EmotePushesTheCameraOutToThreeHundred) {
  auto* emote = Controller<EmoteCameraControllerClass>(CameraManagerClass::STATE_EMOTE);
  struct Case {
    Vector3 Camera;
    Vector3 Eye;
  };
  const Case cases[] = {
      {{100, 0, 0}, {300, 0, 0}},
      {{1000, 0, 0}, {1000, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Has to come before Start, which takes the eye from the manager's current camera.
    Manager->Set_Camera(c.Camera, Quaternion(0, 0, 0, 1));
    emote->Start();
    EXPECT_NEAR((emote->Module->Eye - c.Eye).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(Frame(emote), 1);
    emote->Stop();
  }
}

TEST_F(CinematicTest, RescueStandsBesideTheShipAndDrawsSideRateAxis) {
  auto* rescue = Controller<RescueCameraControllerClass>(CameraManagerClass::STATE_RESCUE);
  // A second generator with the seed used in SetUp gives the same numbers as the controller will
  // draw. This holds only while Start draws side, rate and axis in this order and with these
  // ranges; another draw before or between them breaks the test.
  TwisterRandomClass twin(SHARED_TWISTER_SEED);
  const int side = twin.Get_Range(0, 1);
  const int rate = twin.Get_Range(0, 1);
  const int axis = twin.Get_Range(0, 2);
  rescue->Start();
  const Vector3 eye = rescue->Module->Transform.Get_Translation();
  EXPECT_NEAR(eye.x, 37.5f, 1e-3f);
  EXPECT_NEAR(eye.y, side == 1 ? -131.25f : 131.25f, 1e-3f);
  EXPECT_FLOAT_EQ(rescue->Module->Rate, rate == 1 ? 0.000005f : -0.000005f);
  EXPECT_EQ(rescue->Module->Axis, axis);
  EXPECT_EQ(Frame(rescue), 1);
  rescue->Stop();
}

}  // namespace cinetest

namespace cinetest {

TEST(CameraPathFiles, BadValuesFallBackAndNamesAreCut) {
  TempFolder folder;
  const std::string bone(150, 'b');
  // The section has 99 letters and the model's name below 120, so it is found only if the name is
  // cut and put in upper case first. The bone's name of 150 is cut to the same length.
  folder.Write_Text("dock.ini", "[" + std::string(99, 'S') + "]\nDuration=-2\nSpeed=nan\nAngle=45\nBone=" + bone +
                                    "\nSubObject=ring\n[PLAIN]\nSubObject=ring\nSpeed=-1\n");
  // Both sections are present with different heights, so the result shows which one was read. The
  // up vector of zero length and the speed that is no number test the fallbacks.
  folder.Write_Text("landingpattern.ini", "[Default]\nSZ=10\n[-1]\nUX=0\nUY=0\nUZ=0\nSZ=7000\nSpeedDown=nan\n");
  ReportCapture reports;
  INIClass dock("dock.ini");
  // The section is the model's name cut to 99 characters and upper-cased.
  const DockPathSettings odd = Read_Dock_Settings(dock, std::string(120, 's').c_str());
  EXPECT_EQ(odd.Duration, 0.0f);
  // A speed that is no number falls back to the default 0.4, while the negative one in the other
  // section becomes 0.
  EXPECT_FLOAT_EQ(odd.Speed, 0.4f);
  // The file gives the angle in degrees and the settings hold radians, so 45 becomes about 0.785.
  EXPECT_NEAR(odd.AngleRange, 0.7853982f, 1e-6f);
  EXPECT_EQ(odd.Bone, std::string(99, 'b'));
  EXPECT_EQ(odd.SubObject, "ring");
  const DockPathSettings plain = Read_Dock_Settings(dock, "plain");
  EXPECT_TRUE(plain.SubObject.empty());  // read only with a bone
  EXPECT_EQ(plain.Speed, 0.0f);
  // A section that does not exist gives the defaults. The length is already in milliseconds here,
  // 4000 standing for the 4.0 that a file would say.
  const DockPathSettings missing = Read_Dock_Settings(dock, "nowhere");
  EXPECT_FLOAT_EQ(missing.Duration, 4000.0f);
  EXPECT_FLOAT_EQ(missing.EnterLead, 1000.0f);

  INIClass landing("landingpattern.ini");
  const LandingPattern pattern = Read_Landing_Pattern(landing);
  EXPECT_FLOAT_EQ(pattern.Start.z, 7000.0f);  // "-1" before "Default"
  // An up vector of (0, 0, 0) has no direction, so straight up along Z takes its place.
  EXPECT_FLOAT_EQ(pattern.Up.z, 1.0f);
  EXPECT_FLOAT_EQ(pattern.SpeedDown, 100.0f);
}

}  // namespace cinetest
