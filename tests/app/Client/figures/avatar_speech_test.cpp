// The avatar's speech on the generated sample set: speech records into a gesture queue played frame
// by frame, facial keys, tutorial lines, teleport effects with and without their models, and the
// head motion and waypoint walking that go with them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/random.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/figures/tutorial_manager.h"
#include "avatar_test_util.h"
#include "engine/core/qf3d.h"
#include "engine/models/hanim.h"
#include "engine/models/hmorph.h"
#include "tests/support/fuzz_seeds.h"

namespace {

constexpr uint32_t FRAME_MS = 50;

// The animation numbers the sample personalities give their tags.
constexpr int BREATHE = 1;
constexpr int TALK = 3;
constexpr int WAVE = 6;
constexpr int NOD = 7;

// Opens the protected state that the tests set up and read.
class TestAvatar : public AvatarClass {
 public:
  using AvatarClass::AvatarClass;
  // One update as a new engine frame (the engine's frame counter moves only when a frame is drawn).
  void Step(uint32_t ms) {
    QF3D::Sync(QF3D::Get_Sync_Time() + ms);
    LastFrameId = -1;
    Update_Animation();
  }
  void Fix_Head_Targets(float yaw, float pitch) {
    HeadYawTarget = yaw;
    HeadPitchTarget = pitch;
    HeadMotionNextChange = 1 << 30;
  }
  using AvatarClass::AnimFrame;
  using AvatarClass::AnimKind;
  using AvatarClass::BlendTime;
  using AvatarClass::FootstepCount;
  using AvatarClass::HeadMotionOn;
  using AvatarClass::HeadPitch;
  using AvatarClass::HeadYaw;
  using AvatarClass::MoveState;
  using AvatarClass::Play_Next_Gesture;
  using AvatarClass::SitState;
  using AvatarClass::StandStill;
};

// The number of the body animation a channel plays ("...ABANIMpp-nn"), or -1.
int Anim_Number(const AvatarClass& figure, int channel) {
  const HAnimClass* anim = figure.Peek_Body_Anim(channel);
  if (anim == nullptr) return -1;
  const char* tail = std::strstr(anim->Get_Name(), "ABANIM");
  return tail != nullptr && std::strlen(tail) >= 11 ? std::atoi(tail + 9) : -1;
}

class AvatarSpeech : public avatartest::SampleWorld {
 protected:
  void SetUp() override {
    SampleWorld::SetUp();
    if (!Ready) return;
    ProgramRandom = RandomClass(7);
    QF3D::Sync(100000);
    QF3D::Sync(100000);
  }
  void TearDown() override {
    if (Ready) TutorialManagerClass::Set_Instance(nullptr);
    Tutorials.reset();
    SampleWorld::TearDown();
  }

  // The narrator, built and updating.
  std::unique_ptr<TestAvatar> Narrator() {
    auto figure = std::make_unique<TestAvatar>(AvatarDescClass(AVATAR_TYPE_NARRATOR, "narrator"), true, false, nullptr);
    figure->Enable_Update(AvatarClass::UPDATE_ON);
    return figure;
  }

  static void Frame(TestAvatar& figure, uint32_t ms = FRAME_MS) { figure.Step(ms); }

  std::unique_ptr<TutorialManagerClass> Tutorials;
};

// A spoken line becomes a queue of gestures that the update plays one after the other: each new one
// blends in for half a second, the queue shrinks by one as each starts, and the figure returns to
// breathing when the queue is empty.
TEST_F(AvatarSpeech, GestureQueuePlaysFrameByFrame) {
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
  EXPECT_EQ(figure->AnimKind, 1);

  std::vector<int> started;  // the animation numbers in the order they came in
  bool blended = false;
  for (int i = 0; i < 400 && (figure->AnimKind != 0 || !figure->Get_Gesture_Queue().empty()); ++i) {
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
        EXPECT_FLOAT_EQ(figure->BlendTime, 0.5f);
      }
    }
  }
  EXPECT_TRUE(blended);
  EXPECT_EQ(started, (std::vector<int>{WAVE, NOD}));
  EXPECT_EQ(figure->AnimKind, 0);
  EXPECT_EQ(figure->Desc.mood_type, 2);
  EXPECT_EQ(figure->Peek_Body_Anim(1) ? Anim_Number(*figure, 1) : Anim_Number(*figure, 0), NOD);
  // The last gesture plays out, then the figure breathes again.
  for (int i = 0; i < 400 && !(figure->Peek_Body_Anim(1) == nullptr && Anim_Number(*figure, 0) == BREATHE); ++i) Frame(*figure);
  EXPECT_EQ(Anim_Number(*figure, 0), BREATHE);
}

// Text through the phrase parser: a known phrase brings its gesture, the rest talks; a figure that
// walks or turns does not speak.
TEST_F(AvatarSpeech, SayTextQueuesPhraseGesturesAndIsIgnoredWhileMoving) {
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
TEST_F(AvatarSpeech, SpeechStreamSkipsUnknownAndCutRecords) {
  auto figure = Narrator();
  ChatEditStreamClass stream;
  stream.Append_Record(9, 44, "xyz", 3);  // unknown type, skipped
  stream.Append_Record(ChatEditStreamClass::TEXT, TALK, "hi there", 8);
  stream.Append_Record(ChatEditStreamClass::GESTURE, 0, nullptr, 0);  // gesture 0: ignored
  stream.Append_Record(3, 200, nullptr, 0);                            // a mood the personality lacks
  stream.Append_Record(ChatEditStreamClass::MOOD, 0xF0, nullptr, 0);   // and a negative one
  stream.Append_Record(ChatEditStreamClass::GESTURE, NOD, nullptr, 0);
  std::vector<uint8_t> bytes(stream.Get_Data(), stream.Get_Data() + stream.Get_Size());
  figure->Desc.mood_type = 1;
  Reports.Clear();
  figure->Play_Speech_Stream(bytes.data(), int(bytes.size()), false);
  ASSERT_EQ(figure->Get_Gesture_Queue().size(), 2u);
  EXPECT_EQ(figure->Get_Gesture_Queue()[0].Gesture, TALK);
  EXPECT_EQ(figure->Get_Gesture_Queue()[0].Text, "hi there");
  EXPECT_EQ(figure->Get_Gesture_Queue()[1].Gesture, NOD);
  EXPECT_EQ(figure->Get_Gesture_Queue()[1].Mood, -1);
  EXPECT_EQ(figure->Desc.mood_type, 1);
  EXPECT_TRUE(Reports.Contains("Ignored the unknown mood 200"));
  EXPECT_TRUE(Reports.Contains("Ignored the unknown mood -16"));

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
TEST_F(AvatarSpeech, MissingGestureAnimationIsReportedAndSkipped) {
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
  EXPECT_TRUE(figure->Get_Gesture_Queue().empty());
  for (int i = 0; i < 400 && figure->AnimKind != 0; ++i) Frame(*figure);
  EXPECT_EQ(figure->AnimKind, 0);
}

// Walking to a waypoint straight ahead, and to one off to the left (the figure turns towards it
// first), ends within three units of it with the walk stopped and the waypoint dropped.
TEST_F(AvatarSpeech, WalksToWaypoints) {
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
      walked = walked || figure->MoveState == 1;
      footsteps = std::max(footsteps, figure->FootstepCount);
    }
    ASSERT_LT(i, 1200) << "never arrived";
    EXPECT_TRUE(walked);
    EXPECT_GT(footsteps, 0);
    const Vector3 at = figure->Get_Motion_Transform().Get_Translation();
    EXPECT_LT((at - target).Length(), 3.5f);
    EXPECT_EQ(figure->Get_Move_Flags() & 0x0F, 0);
    EXPECT_EQ(figure->MoveState, 2);
  }
}

// The head follows its targets in whole 0.05-second steps: the same time in different frame sizes
// gives the same head, a frame shorter than a step leaves it, and a long frame counts as one second.
TEST_F(AvatarSpeech, HeadMotionMovesInFixedSteps) {
  const auto yaw_after = [](int steps) { return 10.0f * (1.0f - std::pow(0.95f, float(steps))); };
  auto a = Narrator();
  auto b = Narrator();
  a->Fix_Head_Targets(10.0f, -4.0f);
  b->Fix_Head_Targets(10.0f, -4.0f);
  Frame(*a, 40);
  EXPECT_EQ(a->HeadYaw, 0.0f);
  Frame(*a, 60);  // 0.1 s in all: two steps
  EXPECT_NEAR(a->HeadYaw, yaw_after(2), 1e-4f);
  EXPECT_NEAR(a->HeadPitch, -4.0f * (1.0f - std::pow(0.95f, 2.0f)), 1e-4f);
  Frame(*a, 100);
  for (int i = 0; i < 4; ++i) Frame(*b, 50);
  EXPECT_NEAR(a->HeadYaw, b->HeadYaw, 1e-4f);
  EXPECT_NEAR(a->HeadYaw, yaw_after(4), 1e-4f);

  auto c = Narrator();
  c->Fix_Head_Targets(10.0f, 0.0f);
  Frame(*c, 3000);
  EXPECT_NEAR(c->HeadYaw, yaw_after(20), 1e-3f);

  auto still = Narrator();
  still->Fix_Head_Targets(10.0f, 0.0f);
  still->HeadMotionOn = false;
  Frame(*still, 500);
  EXPECT_EQ(still->HeadYaw, 0.0f);
}

// An appearing effect hides the figure at once and shows it half a second before its end; a vanishing
// one hides it at its switch and keeps it hidden.
TEST_F(AvatarSpeech, TeleportEffectsShowAndHideTheFigure) {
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
TEST_F(AvatarSpeech, MissingTeleportModelEndsWithTheFigureShown) {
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
TEST_F(AvatarSpeech, MouthEndsAfterItsShapes) {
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

TEST_F(AvatarSpeech, TutorialLinesAreSpokenWithTheirSounds) {
  Tutorials = std::make_unique<TutorialManagerClass>();
  TutorialManagerClass::Set_Instance(Tutorials.get());
  const std::vector<TutorialManagerClass::LineClass>* lines = Tutorials->Find_Step("WelcomePelloran");
  if (lines == nullptr || lines->empty()) GTEST_SKIP() << "no tutorial in the sample set";
  auto figure = Narrator();
  const auto spoken = [&]() {
    char text[1024] = "";
    figure->Get_Speech_Stream().Append_Text_To(text, sizeof text);
    return std::string(text);
  };
  figure->Start_Tutorial("WelcomePelloran");
  Frame(*figure);
  const std::string first = spoken();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(figure->AnimKind, 1);
  // Started again, it begins again with its first line.
  Frame(*figure);
  figure->Start_Tutorial("WelcomePelloran");
  Frame(*figure);
  EXPECT_EQ(spoken(), first);
  // Both lines are spoken, then the tutorial reports itself finished, once.
  bool finished = false;
  std::string last = first;
  for (int i = 0; i < 1000 && !finished; ++i) {
    Frame(*figure);
    finished = figure->Is_Tutorial_Finished("WelcomePelloran");
    if (!spoken().empty()) last = spoken();
  }
  EXPECT_TRUE(finished);
  EXPECT_NE(last, first);
  EXPECT_FALSE(figure->Is_Tutorial_Finished("WelcomePelloran"));
  figure->Stop_Tutorial();
  EXPECT_EQ(figure->AnimKind, 0);
}

// The speech records of a chat message, with every cut and with bytes changed: whatever arrives, the
// queue holds no more gestures than there are records, and playing them neither crashes nor hangs.
TEST_F(AvatarSpeech, SpeechStreamSeedsAndVariants) {
  auto figure = Narrator();
  figure->StandStill = true;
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

// A named gesture: played once it ends and the figure breathes again; held (mode 2) it stays at the
// share of its length that the value gives, follows a new value, and a negative value lets it go. A name
// the personality lacks is reported and plays nothing.
TEST_F(AvatarSpeech, ANamedGestureIsPlayedOnceOrHeldAtItsValue) {
  auto figure = Narrator();
  figure->StandStill = true;
  for (int i = 0; i < 40; ++i) Frame(*figure);
  EXPECT_FALSE(figure->Has_Gesture());

  ASSERT_TRUE(figure->Play_Gesture("wave", 1.0f, 0));
  EXPECT_TRUE(figure->Has_Gesture());
  EXPECT_TRUE(Anim_Number(*figure, 0) == WAVE || Anim_Number(*figure, 1) == WAVE);
  for (int i = 0; i < 200 && figure->Has_Gesture(); ++i) Frame(*figure);
  EXPECT_FALSE(figure->Has_Gesture()) << "a gesture played once ends";
  for (int i = 0; i < 20; ++i) Frame(*figure);
  EXPECT_NE(Anim_Number(*figure, 0), WAVE) << "back to the idle animations";

  ASSERT_TRUE(figure->Play_Gesture("wave", 0.5f, 2));
  for (int i = 0; i < 200; ++i) Frame(*figure);
  ASSERT_TRUE(figure->Has_Gesture()) << "a held gesture stays";
  ASSERT_EQ(Anim_Number(*figure, 0), WAVE);
  const float last = float(figure->Peek_Body_Anim(0)->Get_Frame_Count() - 1);
  EXPECT_NEAR(figure->AnimFrame[0], 0.5f * last, 0.5f);
  figure->Set_Gesture_Value(0.0f, 2);
  for (int i = 0; i < 200; ++i) Frame(*figure);
  EXPECT_NEAR(figure->AnimFrame[0], 0.0f, 0.5f) << "it follows the new value";
  EXPECT_TRUE(figure->Has_Gesture());
  figure->Set_Gesture_Value(-1.0f, 0);
  EXPECT_FALSE(figure->Has_Gesture());
  for (int i = 0; i < 40; ++i) Frame(*figure);
  EXPECT_NE(Anim_Number(*figure, 0), WAVE) << "let go, the figure breathes again";

  EXPECT_FALSE(figure->Play_Gesture("no_such_gesture", 1.0f, 0));
  EXPECT_FALSE(figure->Has_Gesture());
}

}  // namespace
