// Emote playback: the seven motions at chosen instants, playback through the objects' frame step
// (queue order, the procedural state put on and taken off, numbers without an entry), the local
// player's camera requests, stopping and the data going with its object.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/emote_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/object_displays.h"
#include "app/shared/motion/postate.h"
#include "session_test_connection.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace emotetest {

constexpr float PI = 3.14159265f;

// Compares element by element, so a failure names the case, row and column. The tolerance of 2e-3
// absorbs the rounding of the sines and of the shortened PI.
void Expect_Near(const Matrix3x4& a, const Matrix3x4& b, const std::string& what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 2e-3f) << what << " row " << r << " column " << c;
}

// The rotation convention is that of column vectors, with the translation in the fourth column. A
// positive angle here turns y toward z, and in About_Z it turns x toward y.
Matrix3x4 About_X(float a) { return Matrix3x4(1, 0, 0, 0, 0, std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0); }
Matrix3x4 About_Z(float a) { return Matrix3x4(std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0); }

TEST(EmoteMotion, TheSevenMotionsAtTabledInstants) {
  const float R = 10.0f;
  struct Case {
    int32_t Number;
    float T;
    Matrix3x4 Expected;
  };
  // T is the fraction of the emote played. Emote 0 fits 0.25 * sin(4 * PI * T), which gives 0.25
  // at T = 0.125. Emote 1 is a circle centred R above the start: a quarter of the way round it is
  // at (R, 0, R) with the nose straight up. Emotes 3 and 4 reach a quarter turn at T = 0.25, but 5
  // and 6 reach it at 0.125, so those two turn twice as fast for their length. Numbers 7 and -3
  // have no motion and give the identity.
  const Case cases[] = {
      {0, 0.0f, Matrix3x4::Identity},
      {0, 0.125f, About_X(0.25f)},   // the first crest of the rocking
      {0, 0.375f, About_X(-0.25f)},  // and its trough: two periods in the emote
      {0, 0.625f, About_X(0.25f)},
      {1, 0.0f, Matrix3x4::Identity},
      {1, 0.25f, Matrix3x4(0, 0, -1, R, 0, 1, 0, 0, 1, 0, 0, R)},
      {1, 0.5f, Matrix3x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 2 * R)},  // 2R up, upside down
      {1, 1.0f, Matrix3x4::Identity},
      {2, 0.5f, Matrix3x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -2 * R)},  // 2R down
      {2, 0.25f, Matrix3x4(0, 0, 1, R, 0, 1, 0, 0, -1, 0, 0, -R)},
      {3, 0.25f, About_X(PI / 2)},
      {4, 0.25f, About_X(-PI / 2)},
      {5, 0.125f, About_Z(PI / 2)},
      {6, 0.125f, About_Z(-PI / 2)},
      {7, 0.5f, Matrix3x4::Identity},
      {-3, 0.5f, Matrix3x4::Identity},
  };
  for (const Case& c : cases)
    Expect_Near(Emote_Motion(c.Number, c.T, R), c.Expected, "emote " + std::to_string(c.Number) + " at " + std::to_string(c.T));
  // The rocking never leaves 0.25 radians.
  for (int i = 0; i <= 100; ++i) {
    // For a turn about x, [2][1] is the sine and [1][1] the cosine, so atan2 recovers the signed
    // angle. The extra 0.0001 in the limit is for rounding.
    const Matrix3x4 m = Emote_Motion(0, i / 100.0f, R);
    EXPECT_LE(std::fabs(std::atan2(m[2][1], m[1][1])), 0.2501f);
  }
  EXPECT_EQ(Emote_Duration_Ms(0), 2000u);
  EXPECT_EQ(Emote_Duration_Ms(1), 3000u);
  EXPECT_EQ(Emote_Duration_Ms(6), 1000u);
  EXPECT_EQ(Emote_Sound_Name(7), nullptr);
  EXPECT_EQ(Emote_Sound_Name(-1), nullptr);
  EXPECT_STREQ(Emote_Sound_Name(4), "roll.wav");
}

// A server-driven state standing still at a place.
class StillState : public PositionalStateClass {
 public:
  explicit StillState(const Vector3& p) { Transform.Set_Translation(p); }
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Transform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Matrix3x4 Transform = Matrix3x4::Identity;
};

// The camera manager the emotes talk to: its state, and the requests it was given.
class RecordingCamera : public sessiontest::NullCameraManager {
 public:
  void Add_Request(int request) override { Requests.push_back(request); }
  int32_t Get_State() const override { return State; }
  std::vector<int32_t> Requests;
  int32_t State = 1;
};

// Makes the camera manager pointer reachable, so that the fixture can put its recording one in
// place.
class EmoteTestClient : public SpaceClientClass {
 public:
  EmoteTestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CameraManager;
};

class EmotePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are shared beyond this fixture, so the earlier set is kept and put back in
    // TearDown.
    PreviousObjectHooks = Get_Client_Object_Hooks();
    Install_Emote_Hooks();
    Client = std::make_unique<EmoteTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(77);
    Client->CameraManager = &Camera;
    Client->Set_Current_Time(T0);
  }
  void TearDown() override {
    // The order matters: the camera is unhooked first, then the client destroys its objects while
    // the emote hooks are still installed, and the earlier hooks return last.
    Client->CameraManager = nullptr;
    Client.reset();
    Set_Client_Object_Hooks(PreviousObjectHooks);
  }
  // The optional out pointer stays a plain view of the state, which the object owns from here on.
  // Tests use it to move the object and to check that the very same state comes back after an
  // emote.
  ClientObjectClass* Add(int kind, int32_t id, StillState** state = nullptr) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    auto still = std::make_unique<StillState>(Vector3(100.0f, 50.0f, 20.0f));
    if (state != nullptr) *state = still.get();
    object->Set_Positional_State(std::move(still));
    object->Set_Radius(5.0f);
    Client->Add_Object(object);
    return object;
  }
  // Times are given relative to T0. The clock has to be set before the update, which reads it to
  // decide how far the emote has come.
  void Frame_At(ClientObjectClass* object, uint32_t ms) {
    Client->Set_Current_Time(T0 + ms);
    object->Per_Frame_Update();
  }

  static constexpr uint32_t T0 = 50000;
  RecordingCamera Camera;
  ClientObjectHooks PreviousObjectHooks;
  std::unique_ptr<EmoteTestClient> Client;
  std::vector<std::string> Sent;
};

TEST_F(EmotePlayback, ALoopRisesOverItsStartAndHandsTheServerStateBack) {
  StillState* own = nullptr;
  ClientObjectClass* ship = Add(0, 5, &own);
  // Queueing alone plays nothing; the first emote starts in the next frame step and the second
  // stays in the queue.
  Queue_Emote(*ship, 1);
  Queue_Emote(*ship, 3);
  EmoteDataClass* data = Get_Emote_Data(*ship);
  ASSERT_NE(data, nullptr);

  Frame_At(ship, 0);
  EXPECT_EQ(data->Get_Current_Emote(), 1);
  EXPECT_TRUE(data->Is_Looping());
  // The loop lights the ship's engines for the object displays; an unknown id lights nothing.
  ObjectDisplaySessionInterface* displays = Client->Peek_Object_Display_Side();
  EXPECT_TRUE(displays->Emote_Lights_Engines(5));
  EXPECT_FALSE(displays->Emote_Lights_Engines(6));
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_PROCEDURAL);
  // The procedural state wraps the server's state instead of replacing it, so the pointer kept by
  // the test is still valid during the loop.
  EXPECT_EQ(ship->Get_Positional_State().Get_Inner_State(), own);

  // 1500 of 3000 ms gives T = 0.5. The object's radius of 5 yields a loop radius of 10, so z is 20
  // + 20 = 40, while x is back at its start.
  Frame_At(ship, 1500);  // half way: 2R = 20 above the start, upside down
  const Matrix3x4 m = ship->Get_Transform(false);
  EXPECT_NEAR(m.Get_Translation().x, 100.0f, 1e-2f);
  EXPECT_NEAR(m.Get_Translation().z, 40.0f, 1e-2f);
  EXPECT_NEAR(m.Get_X_Vector().x, -1.0f, 1e-3f);

  // The server moves the ship meanwhile: the loop follows.
  own->Transform.Set_Translation(Vector3(0.0f, 0.0f, 0.0f));
  // The clock hasn't moved, so the change comes from the server state alone: 0 + 20 = 20. The
  // motion is applied on top of the live position and not on one saved at the start.
  Frame_At(ship, 1500);
  EXPECT_NEAR(ship->Get_Transform(false).Get_Translation().z, 20.0f, 1e-2f);

  Frame_At(ship, 3001);  // over: the ship's own state again, the roll waits one frame
  EXPECT_EQ(data->Get_Current_Emote(), EmoteDataClass::NO_EMOTE);
  EXPECT_EQ(&ship->Get_Positional_State(), own);
  EXPECT_EQ(data->Get_Queue_Length(), 1u);
  Frame_At(ship, 3002);
  EXPECT_EQ(data->Get_Current_Emote(), 3);
  EXPECT_FALSE(displays->Emote_Lights_Engines(5));  // a roll is flown with the engines as they are
  // The roll is timed from the frame that started it, not from the moment it was queued or the
  // loop ended.
  EXPECT_EQ(data->Get_Start_Time(), T0 + 3002);
  EXPECT_TRUE(Camera.Requests.empty());  // not the player's object
}

TEST_F(EmotePlayback, NumbersWithoutAnEntryEndAtOnceWithNothingPlayed) {
  StillState* own = nullptr;
  ClientObjectClass* ship = Add(0, 5, &own);
  // Each bad number uses up one frame and puts no procedural state on, so 5 starts in the fourth
  // frame.
  for (int32_t number : {7, -1, 1000, 5}) Queue_Emote(*ship, number);
  EmoteDataClass* data = Get_Emote_Data(*ship);
  for (int frame = 0; frame < 3; ++frame) {
    Frame_At(ship, frame);
    EXPECT_EQ(data->Get_Current_Emote(), EmoteDataClass::NO_EMOTE) << frame;
    EXPECT_EQ(&ship->Get_Positional_State(), own) << frame;
    EXPECT_EQ(data->Peek_Sound(), nullptr);
  }
  Frame_At(ship, 3);
  EXPECT_EQ(data->Get_Current_Emote(), 5);
}

TEST_F(EmotePlayback, ThePlayersEmotesTakeTheCameraAlong) {
  StillState* own = nullptr;
  // Id 77 is the one the fixture set as the player's, which is what makes this object's emotes
  // send camera requests.
  ClientObjectClass* player = Add(1, 77, &own);
  EmoteDataClass& data = Bind_Emote_Data(*player);
  data.Stop();  // the camera left its emote state: playback waits, the queue fills
  Queue_Emote(*player, 5);
  Camera.State = 4;
  // With the camera in state 4 the stopped data stays disabled, so the queued emote is neither
  // started nor lost.
  Frame_At(player, 0);
  EXPECT_FALSE(data.Is_Enabled());
  EXPECT_EQ(data.Get_Current_Emote(), EmoteDataClass::NO_EMOTE);
  EXPECT_TRUE(Camera.Requests.empty());

  Camera.State = 1;
  Frame_At(player, 10);
  EXPECT_TRUE(data.Is_Enabled());
  EXPECT_EQ(data.Get_Current_Emote(), 5);
  EXPECT_EQ(data.Peek_Sound(), nullptr);  // the player's ship plays its sound flat
  // The emote began at 10 ms, so this is 1001 ms into it and just past its end. The camera has
  // then received one request at the start, 20, and one at the end, 21.
  Frame_At(player, 1011);
  EXPECT_EQ(data.Get_Current_Emote(), EmoteDataClass::NO_EMOTE);
  EXPECT_EQ(Camera.Requests, (std::vector<int32_t>{20, 21}));
}

TEST_F(EmotePlayback, StopPutsTheServerStateBackAndKeepsTheQueue) {
  StillState* own = nullptr;
  ClientObjectClass* player = Add(1, 77, &own);
  Queue_Emote(*player, 1);
  Queue_Emote(*player, 2);
  Frame_At(player, 0);
  Frame_At(player, 700);
  EXPECT_EQ(player->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_PROCEDURAL);
  // The player's object is found through the client, so no object is passed. Emote 1 had already
  // left the queue when it started, which leaves emote 2 as the one entry still waiting.
  Stop_Local_Player_Emote(*Client);
  EmoteDataClass* data = Get_Emote_Data(*player);
  EXPECT_EQ(&player->Get_Positional_State(), own);
  EXPECT_EQ(data->Get_Current_Emote(), EmoteDataClass::NO_EMOTE);
  EXPECT_EQ(data->Get_Queue_Length(), 1u);
  // Camera state 3 doesn't enable playback again, so emote 2 stays queued and the server's state
  // stays in place.
  Camera.State = 3;
  Frame_At(player, 800);
  EXPECT_EQ(&player->Get_Positional_State(), own);
}

TEST_F(EmotePlayback, TheDataGoesWithItsObject) {
  ClientObjectClass* ship = Add(0, 9);
  Queue_Emote(*ship, 2);
  Frame_At(ship, 0);
  ASSERT_NE(Get_Emote_Data(*ship), nullptr);
  delete Client->Remove_Object(9);  // mid-emote: the wrapped state goes with the procedural one
  // A new object may be given the memory just freed, so it must come up without emote data and
  // step through a frame normally.
  ClientObjectClass* next = Add(0, 10);
  EXPECT_EQ(Get_Emote_Data(*next), nullptr);
  Frame_At(next, 10);
}

TEST_F(EmotePlayback, AForeignClientSideStateIsLeftAloneWithAReport) {
  ClientObjectClass* ship = Add(0, 5);
  // The object already carries a procedural state that no emote put there, and it has no inner
  // state to hand back.
  ship->Set_Positional_State(std::make_unique<ProceduralPositionalStateClass>(T0, Matrix3x4::Identity, nullptr));
  Queue_Emote(*ship, 0);
  ReportCapture reports;
  Frame_At(ship, 0);
  EXPECT_GE(reports.Count(), 1);
  EXPECT_EQ(Get_Emote_Data(*ship)->Get_Current_Emote(), 0);
  // The emote still runs its 2000 ms by the clock and ends, but the state it didn't install is not
  // removed.
  Frame_At(ship, 2001);
  EXPECT_EQ(Get_Emote_Data(*ship)->Get_Current_Emote(), EmoteDataClass::NO_EMOTE);
  EXPECT_EQ(ship->Get_Positional_State().Get_Type(), PositionalStateClass::CLIENT_SIDE_PROCEDURAL);
}

}  // namespace emotetest
