// The avatar's per-frame life on the generated sample set: the gesture queue played frame by frame,
// stop points, walking to waypoints, head motion in fixed steps, speech streams, and teleport effects
// with and without their models.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "Qflib/random.h"
#include "app/Client/avatar.h"
#include "app/Client/chat_edit_stream.h"
#include "app/Client/client_assetmgr.h"
#include "app/Client/tutorial_manager.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/personality.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/core/qf3d.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/mesh.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/hmorph.h"
#include "engine/models/htree.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

namespace {

constexpr uint32_t FRAME_MS = 50;

// The animation numbers the sample personalities give their tags.
constexpr int BREATHE = 1;
constexpr int TALK = 3;
constexpr int WAVE = 6;
constexpr int NOD = 7;
constexpr int WALK = 8;

// Opens the protected state that the tests set up directly.
class TestAvatar : public AvatarClass {
 public:
  using AvatarClass::AvatarClass;
  void Fix_Head_Targets(float yaw, float pitch) {
    HeadYawTarget = yaw;
    HeadPitchTarget = pitch;
    HeadMotionNextChange = 1 << 30;
  }
  void Set_Blend_Time(float seconds) { BlendTime = BlendLeft = seconds; }
};

// The number of the body animation a channel plays ("...ABANIMpp-nn"), or -1.
int Anim_Number(const AvatarClass& figure, int channel) {
  const HAnimClass* anim = figure.Peek_Anim(channel);
  if (anim == nullptr) return -1;
  const char* tail = std::strstr(anim->Get_Name(), "ABANIM");
  return tail != nullptr && std::strlen(tail) >= 11 ? std::atoi(tail + 9) : -1;
}

// An obstacle that every sweep hits at the same fraction and normal.
class Wall : public RenderObjClass {
 public:
  Wall(float fraction, const Vector3& normal) : Fraction(fraction), Normal(normal) {}
  void Render(RenderContextClass&) override {}
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override {
    ++Casts;
    LastMove = test.Move;
    if (Fraction >= 1.0f) return false;
    test.Result->Fraction = Fraction;
    test.Result->Normal = Normal;
    return true;
  }
  float Fraction;
  Vector3 Normal;
  Vector3 LastMove;
  int Casts = 0;
};

class AvatarMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SAMPLE.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Disk = std::make_unique<DiskFileFactoryClass>();
    Disk->Set_Sub_Directory(folder.c_str());
    Mix = std::make_unique<MixArchiveFactoryClass>("SAMPLE.MIX", Disk.get());
    PreviousFactory = TheFileFactory;
    TheFileFactory = Mix.get();
    HTreeClass::Install_Asset_Hooks();
    HAnimClass::Install_Asset_Hooks();
    MeshClass::Install_Asset_Hooks();
    HLODClass::Install_Asset_Hooks();
    Assets = std::make_unique<ZLTAssetManager>();
    Assets->Set_Load_On_Demand(true);
    AvatarDescClass::Release_Defaults_INI();
    Personalities = std::make_unique<PersonalityManagerClass>();
    ProgramRandom = RandomClass(7);
    Ready = true;
  }
  void TearDown() override {
    if (!Ready) return;
    TutorialManagerClass::Set_Instance(nullptr);
    Tutorials.reset();
    Personalities.reset();
    Assets.reset();
    HLODClass::Remove_Asset_Hooks();
    MeshClass::Remove_Asset_Hooks();
    HAnimClass::Remove_Asset_Hooks();
    HTreeClass::Remove_Asset_Hooks();
    AvatarDescClass::Release_Defaults_INI();
    TheFileFactory = PreviousFactory;
  }

  // The narrator, built and updating.
  std::unique_ptr<TestAvatar> Narrator() {
    auto figure = std::make_unique<TestAvatar>(AvatarDescClass(AVATAR_TYPE_NARRATOR, "narrator"), true, false, nullptr);
    figure->Enable_Update(AvatarClass::UPDATE_ON);
    return figure;
  }

  // One update as the next engine frame.
  void Frame(AvatarClass& figure, uint32_t ms = FRAME_MS) { figure.Update_Animation(++FrameId, ms); }

  ReportCapture Reports;
  std::unique_ptr<DiskFileFactoryClass> Disk;
  std::unique_ptr<MixArchiveFactoryClass> Mix;
  FileFactoryClass* PreviousFactory = nullptr;
  std::unique_ptr<ZLTAssetManager> Assets;
  std::unique_ptr<PersonalityManagerClass> Personalities;
  std::unique_ptr<TutorialManagerClass> Tutorials;
  uint32_t FrameId = 1000;
  bool Ready = false;
};

TEST_F(AvatarMotionTest, NarratorStartsBreathing) {
  auto figure = Narrator();
  ASSERT_NE(figure->Peek_Body(), nullptr);
  ASSERT_NE(figure->Peek_Head(), nullptr);
  EXPECT_EQ(Anim_Number(*figure, 0), BREATHE);
  EXPECT_EQ(figure->Get_Anim_Kind(), 0);
  // A second update in the same engine frame changes nothing.
  Frame(*figure);
  const float frame = figure->Get_Anim_Frame(0);
  figure->Update_Animation(FrameId, FRAME_MS);
  EXPECT_EQ(figure->Get_Anim_Frame(0), frame);
  EXPECT_GT(frame, 0.0f);
}

// A spoken line becomes a queue of gestures that the update plays one after the other: each new one
// blends in for half a second, the queue shrinks by one as each starts, and the figure returns to
// breathing when the queue is empty.
TEST_F(AvatarMotionTest, GestureQueuePlaysFrameByFrame) {
  auto figure = Narrator();
  figure->Queue_Gesture(WAVE, "", -1);
  figure->Queue_Gesture(NOD, "", 2);
  figure->Play_Speech_Stream(nullptr, 0, false);  // nothing to play: the queue stays
  ASSERT_EQ(figure->Get_Gesture_Queue().size(), 2u);

  // The queue as played; a fresh stream replaces it.
  ChatEditStreamClass stream;
  stream.Append_Record(ChatEditStreamClass::GESTURE, WAVE, nullptr, 0);
  stream.Append_Record(ChatEditStreamClass::MOOD, 2, nullptr, 0);
  stream.Append_Record(ChatEditStreamClass::GESTURE, NOD, nullptr, 0);
  stream.Terminate();
  figure->Play_Speech_Stream(stream.Get_Data(), stream.Get_Size(), true);
  const std::vector<AvatarGestureRecord>& queue = figure->Get_Gesture_Queue();
  // The mood applies to the gesture after it.
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].Gesture, WAVE);
  EXPECT_EQ(queue[0].Mood, -1);
  EXPECT_EQ(queue[1].Gesture, NOD);
  EXPECT_EQ(queue[1].Mood, 2);
  EXPECT_EQ(figure->Get_Anim_Kind(), 1);

  std::vector<int> started;  // the animation numbers in the order they came in
  bool blended = false;
  for (int i = 0; i < 400 && (figure->Get_Anim_Kind() != 0 || !figure->Get_Gesture_Queue().empty()); ++i) {
    const size_t before = figure->Get_Gesture_Queue().size();
    Frame(*figure);
    const size_t after = figure->Get_Gesture_Queue().size();
    ASSERT_LE(after, before);
    ASSERT_LE(before - after, 1u) << "one gesture a frame at most";
    if (after < before) {
      // A new gesture starts blending in on the second channel over the one playing.
      const int blend = Anim_Number(*figure, 1);
      started.push_back(blend >= 0 ? blend : Anim_Number(*figure, 0));
      if (blend >= 0) {
        blended = true;
        EXPECT_FLOAT_EQ(figure->Get_Blend_Time(), 0.5f);
      }
    }
  }
  EXPECT_TRUE(blended);
  EXPECT_EQ(started, (std::vector<int>{WAVE, NOD}));
  EXPECT_EQ(figure->Get_Anim_Kind(), 0);
  EXPECT_EQ(figure->Desc.mood_type, 2);
  EXPECT_EQ(figure->Peek_Anim(1) ? Anim_Number(*figure, 1) : Anim_Number(*figure, 0), NOD);
  // The last gesture plays out, then the figure breathes again.
  for (int i = 0; i < 400 && !(figure->Peek_Anim(1) == nullptr && Anim_Number(*figure, 0) == BREATHE); ++i) Frame(*figure);
  EXPECT_EQ(Anim_Number(*figure, 0), BREATHE);
}

// Text through the phrase parser: a known phrase brings its gesture, the rest talks; a figure that
// walks or turns does not speak.
TEST_F(AvatarMotionTest, SayTextQueuesPhraseGesturesAndIsIgnoredWhileMoving) {
  auto figure = Narrator();
  figure->Say_Text("hello", true, false);
  ASSERT_FALSE(figure->Get_Gesture_Queue().empty());
  EXPECT_EQ(figure->Get_Gesture_Queue().front().Gesture, WAVE);
  EXPECT_GT(figure->Get_Speech_Stream().Get_Size(), 0);

  figure->Say_Text("and then some more words to say", true, false);
  ASSERT_FALSE(figure->Get_Gesture_Queue().empty());
  EXPECT_EQ(figure->Get_Gesture_Queue().front().Gesture, TALK);
  EXPECT_EQ(figure->Get_Gesture_Queue().front().Text.rfind("and then", 0), 0u);

  const size_t queued = figure->Get_Gesture_Queue().size();
  figure->Turn_Left(1.0f);
  figure->Say_Text("hello", true, false);
  EXPECT_EQ(figure->Get_Gesture_Queue().size(), queued);
}

// Records from elsewhere: unknown types are skipped by their length, a record that runs past the end
// ends the walk, and nothing is read outside the given bytes.
TEST_F(AvatarMotionTest, SpeechStreamSkipsUnknownAndCutRecords) {
  auto figure = Narrator();
  ChatEditStreamClass stream;
  stream.Append_Record(9, 44, "xyz", 3);  // unknown type, skipped
  stream.Append_Record(ChatEditStreamClass::TEXT, TALK, "hi there", 8);
  stream.Append_Record(ChatEditStreamClass::GESTURE, 0, nullptr, 0);  // gesture 0: ignored
  stream.Append_Record(ChatEditStreamClass::GESTURE, NOD, nullptr, 0);
  std::vector<uint8_t> bytes(stream.Get_Data(), stream.Get_Data() + stream.Get_Size());
  figure->Play_Speech_Stream(bytes.data(), int(bytes.size()), false);
  ASSERT_EQ(figure->Get_Gesture_Queue().size(), 2u);
  EXPECT_EQ(figure->Get_Gesture_Queue()[0].Gesture, TALK);
  EXPECT_EQ(figure->Get_Gesture_Queue()[0].Text, "hi there");
  EXPECT_EQ(figure->Get_Gesture_Queue()[1].Gesture, NOD);

  // The same bytes cut inside the text record: only the whole records before it count.
  figure->Play_Speech_Stream(bytes.data(), 4 + 4 + 4, false);
  EXPECT_TRUE(figure->Get_Gesture_Queue().empty());
  // A length field claiming more than there is.
  std::vector<uint8_t> lying = {ChatEditStreamClass::GESTURE, WAVE, 0xFF, 0xFF, 1, 2};
  figure->Play_Speech_Stream(lying.data(), int(lying.size()), false);
  EXPECT_TRUE(figure->Get_Gesture_Queue().empty());
}

// A gesture whose animation does not exist is reported and passed over; the queue still drains and
// the figure goes back to breathing.
TEST_F(AvatarMotionTest, MissingGestureAnimationIsReportedAndSkipped) {
  auto figure = Narrator();
  ChatEditStreamClass stream;
  stream.Append_Record(ChatEditStreamClass::GESTURE, 99, nullptr, 0);
  stream.Append_Record(ChatEditStreamClass::GESTURE, WAVE, nullptr, 0);
  stream.Terminate();
  figure->Play_Speech_Stream(stream.Get_Data(), stream.Get_Size(), true);
  Reports.Clear();
  Frame(*figure);
  EXPECT_TRUE(Reports.Contains("Cannot Find Gesture Animation file AMDEFAULTSKEL.ABANIM00-99"));
  for (int i = 0; i < 400 && !figure->Get_Gesture_Queue().empty(); ++i) Frame(*figure);
  EXPECT_TRUE(figure->Get_Gesture_Queue().empty()) << figure->Get_Anim_Kind() << " " << Anim_Number(*figure, 0) << " "
                                                   << figure->Get_Anim_Frame(0) << " " << figure->Is_Anim_Done(0) << " "
                                                   << Anim_Number(*figure, 1);
  for (int i = 0; i < 400 && figure->Get_Anim_Kind() != 0; ++i) Frame(*figure);
  EXPECT_EQ(figure->Get_Anim_Kind(), 0);
}

// Stop points: 0x01 stops at a frame and finishes the animation there; 0x03 stops without finishing;
// a fraction of the last frame without 0x01.
TEST_F(AvatarMotionTest, StopPointsEndTheAnimationWhereAsked) {
  struct Case {
    float Stop;
    int Mode;
    float Frame;
    bool Done;
  } cases[] = {{12.0f, 0x01, 12.0f, true}, {12.0f, 0x03, 12.0f, false}, {0.5f, 0x00, 14.5f, true}, {500.0f, 0x01, 29.0f, true}};
  const PersonalityClass* personality = Personalities->Get_Personality(0);
  ASSERT_NE(personality, nullptr);
  int wave_index = -1;
  for (size_t i = 0; i < personality->Get_Anims().size(); ++i)
    if (personality->Get_Anims()[i].Tag == "wave") wave_index = int(i);
  ASSERT_GE(wave_index, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop " << c.Stop << " mode " << c.Mode);
    auto figure = Narrator();
    figure->Set_Stand_Still(true);
    figure->Play_Personality_Anim(wave_index, c.Stop, c.Mode);  // the wave: 30 frames
    EXPECT_TRUE(figure->Has_Anim_Stop());
    bool reached = false;
    for (int i = 0; i < 200 && !reached; ++i) {
      Frame(*figure);
      reached = Anim_Number(*figure, 0) == WAVE && figure->Get_Anim_Frame(0) == c.Frame;
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(figure->Is_Anim_Done(0), c.Done);
    if (!c.Done) {
      for (int i = 0; i < 40; ++i) Frame(*figure);
      EXPECT_EQ(Anim_Number(*figure, 0), WAVE);
      EXPECT_EQ(figure->Get_Anim_Frame(0), c.Frame);
    }
  }
  auto figure = Narrator();
  Reports.Clear();
  figure->Play_Personality_Anim(10000, 0.0f, 0);
  EXPECT_TRUE(Reports.Has("!anim"));
}

// Walking to a waypoint straight ahead, and to one off to the left (the figure turns towards it
// first), ends within three units of it with the walk stopped and the waypoint dropped.
TEST_F(AvatarMotionTest, WalksToWaypoints) {
  for (const Vector3 target : {Vector3(25.0f, 0.0f, 0.0f), Vector3(0.0f, 20.0f, 0.0f), Vector3(-12.0f, -12.0f, 0.0f)}) {
    SCOPED_TRACE(testing::Message() << "to " << target.x << ", " << target.y);
    auto figure = Narrator();
    Matrix3x4 point = Matrix3x4::Identity;
    point.Rotate_Z(std::atan2(target.y, target.x));
    point.Set_Translation(target);
    figure->Set_Waypoint(point);
    bool walked = false;
    int footsteps = 0;
    int i = 0;
    for (; i < 1200 && (figure->Get_Waypoint_Count() > 0 || figure->Get_Speed() != 0.0f); ++i) {
      Frame(*figure);
      walked = walked || figure->Get_Move_State() == 1;
      footsteps = std::max(footsteps, figure->Get_Footstep_Count());
    }
    ASSERT_LT(i, 1200) << "never arrived";
    EXPECT_TRUE(walked);
    EXPECT_GT(footsteps, 0);
    const Vector3 at = figure->Get_Motion_Transform().Get_Translation();
    EXPECT_LT((at - target).Length(), 3.5f);
    EXPECT_EQ(figure->Get_Move_Flags() & 0x0F, 0);
    EXPECT_EQ(figure->Get_Move_State(), 2);
  }
}

TEST_F(AvatarMotionTest, WaypointListKeepsTheLatestFour) {
  auto figure = Narrator();
  for (int i = 0; i < 5; ++i) {
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(Vector3(float(i * 10 + 10), 0.0f, 0.0f));
    figure->Add_Waypoint(m);
  }
  EXPECT_EQ(figure->Get_Waypoint_Count(), 4);
  Matrix3x4 near = Matrix3x4::Identity;
  near.Set_Translation(Vector3(2.0f, 0.0f, 0.0f));
  figure->Set_Waypoint(near);  // two units ahead, already facing along it: dropped at once
  Frame(*figure);
  EXPECT_EQ(figure->Get_Waypoint_Count(), 0);
  EXPECT_EQ(figure->Get_Move_Flags(), 0);
}

// Speed builds at 30 a second to 10 once the walk animation runs; a frame of three seconds counts as
// one and turns nothing; forward while seated does not walk.
TEST_F(AvatarMotionTest, WalkingSpeedAndLongFrames) {
  auto figure = Narrator();
  figure->Move_Forward(true);
  Frame(*figure);  // starts the walk animation
  EXPECT_EQ(figure->Get_Move_State(), 1);
  EXPECT_EQ(Anim_Number(*figure, figure->Peek_Anim(1) ? 1 : 0), WALK);
  for (int i = 0; i < 6; ++i) Frame(*figure);
  EXPECT_NEAR(figure->Get_Speed(), 9.0f, 0.01f);
  Frame(*figure, 100);
  EXPECT_FLOAT_EQ(figure->Get_Speed(), 10.0f);

  auto turner = Narrator();
  turner->Turn_Left(1.0f);
  const Matrix3x4 before = turner->Get_Motion_Transform();
  Frame(*turner, 3000);
  EXPECT_EQ(turner->Get_Motion_Transform(), before);
  Frame(*turner, 100);
  EXPECT_NE(turner->Get_Motion_Transform(), before);

  auto sitter = Narrator();
  ChatEditStreamClass sit;
  sit.Append_Record(4, 0, nullptr, 0);
  sit.Terminate();
  sitter->Play_Speech_Stream(sit.Get_Data(), sit.Get_Size(), true);
  EXPECT_EQ(sitter->Get_Sit_State(), 1);
  Frame(*sitter);
  EXPECT_EQ(sitter->Get_Sit_State(), 3);
  sitter->Move_Forward(true);
  for (int i = 0; i < 10; ++i) Frame(*sitter);
  EXPECT_EQ(sitter->Get_Speed(), 0.0f);
  EXPECT_EQ(sitter->Get_Motion_Transform().Get_Translation(), Vector3(0.0f, 0.0f, 0.0f));
}

// The head follows its targets in whole 0.05-second steps: the same time in different frame sizes
// gives the same head, a frame shorter than a step leaves it, and a long frame counts as one second.
TEST_F(AvatarMotionTest, HeadMotionMovesInFixedSteps) {
  const auto yaw_after = [](int steps) { return 10.0f * (1.0f - std::pow(0.95f, float(steps))); };
  auto a = Narrator();
  auto b = Narrator();
  a->Fix_Head_Targets(10.0f, -4.0f);
  b->Fix_Head_Targets(10.0f, -4.0f);
  Frame(*a, 40);
  EXPECT_EQ(a->Get_Head_Yaw(), 0.0f);
  Frame(*a, 60);  // 0.1 s in all: two steps
  EXPECT_NEAR(a->Get_Head_Yaw(), yaw_after(2), 1e-4f);
  EXPECT_NEAR(a->Get_Head_Pitch(), -4.0f * (1.0f - std::pow(0.95f, 2.0f)), 1e-4f);
  Frame(*a, 100);
  for (int i = 0; i < 4; ++i) Frame(*b, 50);
  EXPECT_NEAR(a->Get_Head_Yaw(), b->Get_Head_Yaw(), 1e-4f);
  EXPECT_NEAR(a->Get_Head_Yaw(), yaw_after(4), 1e-4f);

  auto c = Narrator();
  c->Fix_Head_Targets(10.0f, 0.0f);
  Frame(*c, 3000);
  EXPECT_NEAR(c->Get_Head_Yaw(), yaw_after(20), 1e-3f);

  auto still = Narrator();
  still->Fix_Head_Targets(10.0f, 0.0f);
  still->Set_Head_Motion(false);
  Frame(*still, 500);
  EXPECT_EQ(still->Get_Head_Yaw(), 0.0f);
}

// An appearing effect hides the figure at once and shows it half a second before its end; a vanishing
// one hides it at its switch and keeps it hidden.
TEST_F(AvatarMotionTest, TeleportEffectsShowAndHideTheFigure) {
  auto figure = Narrator();
  figure->Start_Teleport_Effect(2);
  ASSERT_EQ(figure->Get_Teleport_State(), 2);
  ASSERT_NE(figure->Peek_Teleport_Effect(), nullptr);
  EXPECT_TRUE(figure->Is_Hidden());
  EXPECT_FALSE(figure->Peek_Teleport_Effect()->Is_Hidden());
  Frame(*figure, 400);
  EXPECT_TRUE(figure->Is_Hidden());
  Frame(*figure, 200);
  EXPECT_FALSE(figure->Is_Hidden());
  Frame(*figure, 500);
  EXPECT_EQ(figure->Get_Teleport_State(), 0);
  EXPECT_EQ(figure->Peek_Teleport_Effect(), nullptr);
  EXPECT_FALSE(figure->Is_Hidden());

  figure->Start_Teleport_Effect(1);
  Frame(*figure, 2000);
  EXPECT_FALSE(figure->Is_Hidden());
  Frame(*figure, 600);
  EXPECT_TRUE(figure->Is_Hidden());
  Frame(*figure, 1000);
  EXPECT_EQ(figure->Get_Teleport_State(), 0);
  EXPECT_TRUE(figure->Is_Hidden());
}

// Without the effect's model the effect ends at once with a report, and the figure is shown, also
// when the state was set directly (which hides an appearing figure until its switch).
TEST_F(AvatarMotionTest, MissingTeleportModelEndsWithTheFigureShown) {
  auto figure = Narrator();
  DiskFileFactoryClass empty;
  empty.Set_Sub_Directory((std::filesystem::temp_directory_path() / "no-such-folder-for-teleports/").string().c_str());
  TheFileFactory = &empty;
  Reports.Clear();
  for (int state : {2, 4, 1}) {
    SCOPED_TRACE(state);
    figure->Start_Teleport_Effect(state);
    EXPECT_TRUE(Reports.Contains("Cannot find the teleport model"));
    EXPECT_EQ(figure->Get_Teleport_State(), 0);
    EXPECT_EQ(figure->Peek_Teleport_Effect(), nullptr);
    EXPECT_FALSE(figure->Is_Hidden());
  }
  figure->Set_Teleport_State(4);
  EXPECT_TRUE(figure->Is_Hidden());
  Frame(*figure);
  EXPECT_EQ(figure->Get_Teleport_State(), 0);
  EXPECT_FALSE(figure->Is_Hidden());
  figure->Set_Teleport_State(7);
  EXPECT_EQ(figure->Get_Teleport_State(), 0);
  TheFileFactory = Mix.get();
}

// A figure's facial keys: a spoken text closes the mouth after its shapes, and the brows come from
// the gesture's key file when it has one.
TEST_F(AvatarMotionTest, MouthEndsAfterItsShapes) {
  auto figure = Narrator();
  ASSERT_NE(figure->Peek_Head_Anim(), nullptr);
  figure->Queue_Gesture(TALK, "hello there", -1);
  figure->Play_Next_Gesture();
  // Three frames a shape; the closing key two shapes after the last.
  EXPECT_GT(figure->Get_Mouth_End(), 3 * 2);
  EXPECT_EQ(figure->Get_Mouth_End() % 3, 0);
  EXPECT_GT(figure->Peek_Head_Anim()->Get_Frame_Count(), 0);
  figure->Queue_Gesture(WAVE, "", 3);
  figure->Play_Next_Gesture();
  EXPECT_EQ(figure->Get_Mouth_End(), -1);
  EXPECT_EQ(figure->Desc.mood_type, 3);
  EXPECT_EQ(figure->Get_Brow_Pose(), 3 * 5);  // the file's last key: the mood's open brows
}

TEST_F(AvatarMotionTest, TutorialLinesAreSpokenWithTheirSounds) {
  Tutorials = std::make_unique<TutorialManagerClass>();
  TutorialManagerClass::Set_Instance(Tutorials.get());
  const std::vector<TutorialManagerClass::LineClass>* lines = Tutorials->Find_Step("WelcomePelloran");
  if (lines == nullptr || lines->empty()) GTEST_SKIP() << "no tutorial in the sample set";
  auto figure = Narrator();
  figure->Start_Tutorial("WelcomePelloran");
  Frame(*figure);
  EXPECT_EQ(figure->Get_Anim_Kind() == 1 || !figure->Get_Gesture_Queue().empty() || figure->Peek_Anim(1) != nullptr, true);
  figure->Stop_Tutorial();
  EXPECT_FALSE(figure->Is_Tutorial_Finished("WelcomePelloran"));
}

// A move into an obstacle is cut back to where the sweep hit it, and slides along it when it came in
// at an angle; no obstacle or no move changes nothing.
TEST_F(AvatarMotionTest, CollideMoveSlidesAlongObstacles) {
  struct Case {
    float Heading;  // radians about Z
    float Fraction;
    Vector3 Normal;
    bool Hit;
  } cases[] = {{0.0f, 0.5f, {-1, 0, 0}, true}, {0.785398f, 0.0f, {-1, 0, 0}, true}, {0.0f, 1.0f, {-1, 0, 0}, false},
               {0.0f, 0.25f, {-0.6f, 0, 0.8f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.Heading << " fraction " << c.Fraction);
    auto figure = Narrator();
    Matrix3x4 start = Matrix3x4::Identity;
    start.Rotate_Z(c.Heading);
    figure->Set_Transform(start);
    figure->Move_Forward(true);
    for (int i = 0; i < 10; ++i) Frame(*figure);
    Matrix3x4 before;
    figure->Get_Previous_Transform(&before);
    const Vector3 from = before.Get_Translation();
    const Vector3 move = figure->Get_Motion_Transform().Get_Translation() - from;
    ASSERT_GT(move.Length(), 0.1f);
    Wall wall(c.Fraction, c.Normal);
    EXPECT_EQ(figure->Collide_Move(&wall), c.Hit);
    EXPECT_EQ(wall.Casts, 1);
    EXPECT_LT((wall.LastMove - move).Length(), 1e-5f);
    Vector3 n(c.Normal.x, c.Normal.y, 0.0f);
    n.Normalize();
    const Vector3 expected =
        c.Hit ? move + n * ((c.Fraction - 1.0f) * Vector3::Dot_Product(move, n) + 0.001f) : move;
    const Vector3 moved = figure->Get_Motion_Transform().Get_Translation() - from;
    EXPECT_LT((moved - expected).Length(), 1e-4f);
    if (c.Hit) {
      EXPECT_LT(Vector3::Dot_Product(moved, n), 0.0011f);  // never through the wall
    }
  }
  auto figure = Narrator();
  Wall wall(0.0f, {-1, 0, 0});
  EXPECT_FALSE(figure->Collide_Move(&wall));  // no move yet
  EXPECT_FALSE(figure->Collide_Move(nullptr));
  EXPECT_EQ(wall.Casts, 0);
}

// The cameras follow the figure: the face camera stands in front of it looking back at it, the orbit
// camera behind and above, and the conversation camera looks between two figures.
TEST_F(AvatarMotionTest, CamerasFollowTheFigure) {
  auto figure = Narrator();
  Matrix3x4 place = Matrix3x4::Identity;
  place.Rotate_Z(0.5f);
  place.Set_Translation(Vector3(4.0f, -3.0f, 0.0f));
  figure->Set_Transform(place);
  const Vector3 forward = place.Get_X_Vector();

  Matrix3x4 face;
  figure->Get_Face_Camera(&face, true);
  EXPECT_LT((face.Get_X_Vector() - place.Get_Y_Vector()).Length(), 1e-4f);
  EXPECT_LT((face.Get_Y_Vector() - place.Get_Z_Vector()).Length(), 1e-4f);
  EXPECT_LT((face.Get_Z_Vector() - forward).Length(), 1e-4f);
  const Vector3 offset = face.Get_Translation() - place.Get_Translation();
  EXPECT_NEAR(Vector3::Dot_Product(offset, forward), 3.5f, 1e-3f);
  Matrix3x4 far_face;
  figure->Get_Face_Camera(&far_face, false);
  EXPECT_NEAR(Vector3::Dot_Product(far_face.Get_Translation() - place.Get_Translation(), forward), 5.0f, 1e-3f);
  EXPECT_NEAR(face.Get_Translation().z - far_face.Get_Translation().z, 0.5f, 1e-3f);
  Reports.Clear();
  figure->Get_Face_Camera(nullptr, true);
  EXPECT_TRUE(Reports.Has("out == nullptr"));

  Matrix3x4 orbit;
  figure->Get_Camera_Transform(&orbit);
  const Vector3 back = orbit.Get_Translation() - place.Get_Translation();
  EXPECT_LT(Vector3::Dot_Product(back, forward), -10.0f);
  EXPECT_GT(back.z, 2.0f);
  EXPECT_TRUE(orbit.Is_Orthonormal());

  Matrix3x4 eye;
  figure->Get_Eye_Transform(&eye);
  EXPECT_TRUE(eye.Is_Orthonormal());
  EXPECT_NEAR(Vector3::Dot_Product(eye.Get_Translation() - place.Get_Translation(), forward), 0.5f, 0.05f);

  auto other = Narrator();
  Matrix3x4 there = Matrix3x4::Identity;
  there.Set_Translation(Vector3(14.0f, -3.0f, 0.0f));
  other->Set_Transform(there);
  Matrix3x4 talk;
  figure->Get_Conversation_Camera(&talk, other.get());
  EXPECT_TRUE(talk.Is_Orthonormal());
  EXPECT_NEAR(talk.Get_Translation().z, 8.5f, 0.5f);
  // It looks from its place towards the point between the two, a little lower.
  const Vector3 to_middle = Vector3(9.0f, -3.0f, 7.0f) - talk.Get_Translation();
  EXPECT_GT(Vector3::Dot_Product(talk.Get_X_Vector(), to_middle * (1.0f / to_middle.Length())), 0.95f);
}

// The speech records of a chat message, with every cut and with bytes changed: whatever arrives, the
// queue holds no more gestures than there are records, and playing them neither crashes nor hangs.
TEST_F(AvatarMotionTest, SpeechStreamSeedsAndVariants) {
  auto figure = Narrator();
  figure->Set_Stand_Still(true);
  const uint8_t end[4] = {ChatEditStreamClass::END, 0, 0, 0};
  fuzzseeds::Run_Seeds_And_Variants(std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "avatar_speech",
                                    [&](const uint8_t* data, size_t size) {
                                      figure->Play_Speech_Stream(end, sizeof end, true);  // empties the queue
                                      ASSERT_TRUE(figure->Get_Gesture_Queue().empty());
                                      figure->Play_Speech_Stream(data, int(size), true);
                                      ASSERT_LE(figure->Get_Gesture_Queue().size(), size / 4 + 1);
                                      for (int i = 0; i < 4; ++i) Frame(*figure);
                                    });
}

}  // namespace
