// The bridge: the chair turns with the model's animations and refuses a new turn while one plays, the
// shake moves the camera by four times its offset and makes the pilot flinch, look input is limited and
// returns by 0.85 a frame, gestures of a higher class are never cut, and the pilot's lean stays in 0..1.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Client/hud/bridge_int.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "hud_bar_assets.h"

namespace {

// Stands in for the pilot, the sounds and the ship. Most of its state sits in the fixture and is
// reached through pointers, so a test can set inputs and read records directly; the pointers must
// be set before the bridge gets the link.
class FakeBridgeLink : public BridgeLink {
 public:
  bool Build_Pilot(int, int, const AvatarDescClass*) override { return true; }
  void Drop_Pilot() override {}
  void Attach_Pilot(UIMeshClass&, const char* bone) override { Attached = bone; }
  void Detach_Pilot() override { Attached.clear(); }
  // A gesture started here has no length: Has_Gesture stays true until the test clears the flag.
  void Play_Gesture(const char* name, float, int) override {
    Gestures->push_back(name);
    *Playing = true;
  }
  void Set_Gesture_Value(float value, int) override { Values->push_back(value); }
  bool Has_Gesture() override { return *Playing; }
  void Update_Pilot_Animation() override {}
  bool Has_Player_Ship() override { return true; }
  // The test sets both rates through the fixture's Rates; they are zero unless a test changes
  // them.
  void Get_Turn_Rates(float& second, float& third) override {
    second = Rates->first;
    third = Rates->second;
  }
  void Start_Sounds(int) override { ++*SoundStarts; }
  void Stop_Sounds() override {}
  void Update_Sounds() override {}
  void Restart_Sounds(int) override {}
  // The lowest value is returned each time, so a random choice comes out the same on every run.
  int Random_Range(int low, int) override { return low; }
  // Kept in the link itself, so it may be read through the fixture's Link only while the bridge is
  // alive.
  std::string Attached;
  std::vector<std::string>* Gestures = nullptr;
  std::vector<float>* Values = nullptr;
  bool* Playing = nullptr;
  std::pair<float, float>* Rates = nullptr;
  int* SoundStarts = nullptr;
};

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model and its bones are registered before the bridge is made, so that its camera places
    // and the pilot's chair can be found by name.
    Assets.Models["t_i_bridge"] = {"cam_main", "cam_left", "cam_right", "cam_front", "main_chair"};
    auto* link = new FakeBridgeLink;
    link->Gestures = &Gestures;
    link->Values = &Values;
    link->Playing = &Playing;
    link->Rates = &Rates;
    link->SoundStarts = &SoundStarts;
    Link = link;
    Subject = std::make_unique<BridgeInterface>(link);
    Subject->Set_Pilot(0, 1);
    Scene = new SceneClass;
    Camera = new CameraClass;
  }
  void TearDown() override {
    // The bridge goes first, while the scene and the fixture members its link points to still
    // exist. The scene and the camera are reference counted, so the test gives up its references
    // instead of deleting them.
    Subject.reset();
    Scene->Release_Ref();
    Camera->Release_Ref();
  }
  // Takes the place of the mesh's own animation events, so a test decides when a turn starts and
  // ends without playing any animation.
  void Notify(int code) {
    Subject->On_Mesh_Event(Subject->Get_Mesh(), UIMeshNotification{nullptr, code, -1});
  }

  hudtest::HudBarAssets Assets;
  FakeBridgeLink* Link = nullptr;
  std::unique_ptr<BridgeInterface> Subject;
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  std::vector<std::string> Gestures;
  std::vector<float> Values;
  bool Playing = false;
  std::pair<float, float> Rates{0.0f, 0.0f};
  int SoundStarts = 0;
};

// Two places share one animation, played backwards for one of the directions: to 1 from 0 plays
// m.m-ml forwards, to 0 from 1 plays it in reverse. Staying in place gives an empty name.
TEST(BridgeTables, TurnAnimationsByTargetAndCurrentPlace) {
  const struct {
    int To, From;
    const char* Name;
    bool Reverse;
  } cases[] = {
      {1, 0, "m.m-ml", false}, {0, 1, "m.m-ml", true}, {2, 1, "m.m-rl", true}, {1, 2, "m.m-rl", false},
      {3, 1, "m.m-lf", false}, {1, 3, "m.m-lf", true}, {2, 3, "m.m-rf", true},  {0, 0, "", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched fails
    // the check.
    bool reverse = !c.Reverse;
    EXPECT_EQ(BridgeInterface::Turn_Animation("m", c.To, c.From, &reverse), c.Name) << c.To << c.From;
    if (c.Name[0] != '\0') {
      EXPECT_EQ(reverse, c.Reverse) << c.To << c.From;
    }
  }
  EXPECT_STREQ(BridgeInterface::Model_Name(1), "o_i_bridge");
  EXPECT_STREQ(BridgeInterface::Model_Name(2), "k_i_bridge");
  // 7 has no model of its own here and gets the t_i_bridge model.
  EXPECT_STREQ(BridgeInterface::Model_Name(7), "t_i_bridge");
}

TEST_F(Bridge, AChairTurnRefusesAnotherUntilItEnds) {
  Subject->Set_Scene(Scene);
  EXPECT_EQ(Link->Attached, "main_chair");
  EXPECT_EQ(SoundStarts, 1);
  EXPECT_TRUE(Subject->Set_Chair_State(BridgeInterface::CHAIR_LEFT));
  Notify(UIMeshAnimClass::CODE_STARTED);
  // During the turn the camera follows the bone of the place being left; the new bone comes into
  // use only with the finished event.
  EXPECT_TRUE(Subject->Is_Camera_Following());
  EXPECT_EQ(Subject->Get_Camera_Bone(), "cam_main");
  // A refused turn must leave the target alone, otherwise the finished event would put the chair
  // in a place whose animation was not played.
  EXPECT_FALSE(Subject->Set_Chair_State(BridgeInterface::CHAIR_FRONT));
  EXPECT_EQ(Subject->Get_Target_State(), BridgeInterface::CHAIR_LEFT);
  Notify(UIMeshAnimClass::CODE_FINISHED);
  EXPECT_EQ(Subject->Get_Current_State(), BridgeInterface::CHAIR_LEFT);
  EXPECT_EQ(Subject->Get_Camera_Bone(), "cam_left");
  // Turning to the place the chair is already in is refused too.
  EXPECT_FALSE(Subject->Set_Chair_State(BridgeInterface::CHAIR_LEFT));
  EXPECT_TRUE(Subject->Set_Chair_State(BridgeInterface::CHAIR_FRONT));
  // Out of the scene a turn is at once.
  Subject->Set_Scene(nullptr);
  // The turn to the front was accepted but never finished. Without a scene it no longer blocks,
  // and the current place changes with no event at all.
  EXPECT_TRUE(Subject->Set_Chair_State(BridgeInterface::CHAIR_RIGHT));
  EXPECT_EQ(Subject->Get_Current_State(), BridgeInterface::CHAIR_RIGHT);
  EXPECT_EQ(Subject->Get_Camera_Bone(), "cam_right");
}

TEST_F(Bridge, TheShakeMovesByFourTimesItsOffsetAndMakesThePilotFlinch) {
  Subject->Shake(Vector3(1, 1, 0));  // not shown: nothing
  EXPECT_EQ(Subject->Get_Shake_Offset(), Vector3(0, 0, 0));
  Subject->Set_Scene(Scene);
  // The third component is dropped. A shake along it alone leaves no offset, so the pilot does not
  // flinch either.
  Subject->Shake(Vector3(0, 0, 3));
  EXPECT_EQ(Subject->Get_Shake_Offset(), Vector3(0, 0, 0));
  EXPECT_TRUE(Gestures.empty());
  Subject->Shake(Vector3(0.5f, -0.25f, 1));
  // 4 * 0.5 = 2 and 4 * -0.25 = -1, while the third component stays 0 although 1 was passed.
  EXPECT_EQ(Subject->Get_Shake_Offset(), Vector3(2.0f, -1.0f, 0.0f));
  EXPECT_EQ(Gestures, std::vector<std::string>{"get_hit1"});
  Subject->Update_Camera(Camera);
  // The camera bone here is the model's own transform; the offset moves along the bone's axes.
  const Vector3 moved = Subject->Get_Camera_Matrix().Get_Translation();
  const Vector3 expected = BridgeInterface::Base_Transform().Rotate_Vector(Vector3(2.0f, -1.0f, 0.0f));
  EXPECT_NEAR(moved.x, expected.x, 1e-5f);
  EXPECT_NEAR(moved.y, expected.y, 1e-5f);
  EXPECT_NEAR(moved.z, expected.z, 1e-5f);
  // Turning the offset into the bone's axes keeps its length: sqrt(2 * 2 + 1 * 1) = sqrt(5).
  EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), std::sqrt(5.0f), 1e-5f);
}

TEST_F(Bridge, AHitDuringALossOfControlPlaysNoGesture) {
  Subject->Set_Scene(Scene);
  Subject->Lose_Control();
  Subject->Shake(Vector3(1, 0, 0));
  // The list still holds one entry, so the hit neither replaced the running gesture nor queued
  // behind it.
  EXPECT_EQ(Gestures, std::vector<std::string>{"lose_control"});
  EXPECT_EQ(Subject->Get_Gesture_Kind(), BridgeInterface::GESTURE_LOSE_CONTROL);
  // Once the gesture has played out the pilot is idle and flinches again.
  Playing = false;
  // The fake does not end a gesture by itself, so its flag is cleared above; a camera update then
  // runs before the next hit.
  Subject->Update_Camera(Camera);
  Subject->Shake(Vector3(1, 0, 0));
  EXPECT_EQ(Gestures.back(), "get_hit1");
}

TEST_F(Bridge, LookInputIsLimitedAndReturnsByAFactorAFrame) {
  Subject->Set_Scene(Scene);
  Subject->Set_Tilt(1.0f);
  Subject->Set_Heading(-1.0f);
  // Tilt is limited to 0.4 and heading to 0.25 on the negative side, however large the input.
  EXPECT_FLOAT_EQ(Subject->Get_Tilt(), 0.4f);
  EXPECT_FLOAT_EQ(Subject->Get_Heading(), -0.25f);
  Subject->Update_Camera(Camera);  // held this frame
  EXPECT_FLOAT_EQ(Subject->Get_Tilt(), 0.4f);
  // The first update after input keeps the values, the next one scales them: 0.4 becomes 0.34 and
  // -0.25 becomes -0.2125.
  Subject->Update_Camera(Camera);
  EXPECT_FLOAT_EQ(Subject->Get_Tilt(), 0.4f * 0.85f);
  EXPECT_FLOAT_EQ(Subject->Get_Heading(), -0.25f * 0.85f);
  // In another chair place look input is ignored.
  Subject->Set_Scene(nullptr);
  // Out of the scene the turn takes effect at once, so the tilt set next meets a chair that is no
  // longer in the main place and stays at 0.34.
  Subject->Set_Chair_State(BridgeInterface::CHAIR_RIGHT);
  Subject->Set_Tilt(-0.1f);
  EXPECT_FLOAT_EQ(Subject->Get_Tilt(), 0.4f * 0.85f);
}

TEST_F(Bridge, TheLeanStaysBetweenZeroAndOne) {
  Subject->Set_Scene(Scene);
  // The pairs go from a slight turn to strong rates and then to the opposite sign. The last pair
  // must stay last, as the final check expects the lean to end at 0.
  for (const auto& rates : {std::pair<float, float>{0.0f, 0.02f}, {2.0f, 5.0f}, {-3.0f, 0.001f}}) {
    Rates = rates;
    for (int i = 0; i < 30; ++i) {
      // Set again before each update, so the bridge sees a gesture still playing in all 30 frames.
      Playing = true;
      Subject->Update_Camera(Camera);
      EXPECT_GE(Subject->Get_Last_Lean(), 0.0f);
      EXPECT_LE(Subject->Get_Last_Lean(), 1.0f);
    }
  }
  EXPECT_NE(std::find(Gestures.begin(), Gestures.end(), "left_turn_small"), Gestures.end());
  EXPECT_FLOAT_EQ(Subject->Get_Last_Lean(), 0.0f);  // rolled hard the other way: clamped at 0
}

}  // namespace
