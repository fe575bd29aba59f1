/*
 * Checks what effects have in common: timing, creation from ini sections, links to further
 * effects, and the handling of source and target objects. Most tests write an effect.ini, create
 * an effect by number and step the fake clock through Process, whose answer says whether the
 * effect or one of its links is still alive. Parsed definitions outlive a single creation, so the
 * fixture drops them around each test and whenever it writes new text. Reports are captured where
 * bad input is expected, because the text tells which check caught it. A final test replays the
 * fuzz corpus through the ini fuzz target.
 */
#include "app/Client/world/eff_o.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// The session as effects see it: the fake object table and clock.
class EffectTestClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return -1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }

  FakeClient Table;
};

struct EffectRun : ::testing::Test {
  TempFolder Folder;
  EffectTestClient Client;
  CameraClass* Camera = new CameraClass();

  // Definitions are shared by the whole process, so leftovers from another test would answer for
  // the same effect numbers.
  void SetUp() override { Reset_Effect_Definitions(); }
  void TearDown() override {
    Reset_Effect_Definitions();
    Camera->Release_Ref();
  }
  // Replaces the file and drops the parsed definitions. Without the reset, a test that had already
  // created an effect would go on with the old text.
  void Write(const std::string& text) {
    Folder.Write_Text("effect.ini", text);
    Reset_Effect_Definitions();
  }
  // The start time is the fake clock's current value, so a test that needs another start sets
  // Client.Table.Time first. A duration of 0 leaves the choice to the file, and a link of -1 means
  // that no chain shifts the start.
  EffectObjectClass* Make(int32_t number, uint32_t duration = 0, int32_t link = -1, bool force = false,
                          float speed_up = 1.0f) {
    return Create_Effect(number, 9, duration, Client.Table.Time, &Client, 1.0f, Vector3(0, 0, 0), speed_up, link,
                         force);
  }
  // Processes at each time in turn; the answers of Process.
  std::string Run(EffectObjectClass* effect, std::initializer_list<uint32_t> times) {
    // Gives one character for each time, so "10" means alive at the first and finished at the
    // second. It goes on calling Process after a 0, and the clock stays at the last time for
    // whatever the test checks next.
    std::string answers;
    for (uint32_t t : times) {
      Client.Table.Time = t;
      answers += effect->Process() ? '1' : '0';
    }
    return answers;
  }
};

}  // namespace

// Rounding goes up to a whole cycle, and zero becomes one full cycle. Near the top of the range it
// goes down instead: 0xFFFFFF00 is 4294967040, and the next multiple of 1000 would be 4294968000,
// beyond 2^32, so 4294967000 is expected. The endless value passes through unchanged.
TEST(EffectTiming, CyclesRoundUpAndTheClockWrapsSafely) {
  struct Case {
    uint32_t t, cycle, want;
  } cases[] = {
      {2500, 1000, 3000},
      {3000, 1000, 3000},
      {0, 1000, 1000},
      {0, 0, 0},
      {777, 0, 777},
      {INFINITE_DURATION, 1000, INFINITE_DURATION},
      // Near 2^32 the rounding keeps whole cycles below the endless value instead of wrapping.
      {0xFFFFFF00u, 1000, 4294967000u},
      {INFINITE_DURATION - 1u, 7, (0xFFFFFFFEu / 7u) * 7u},
  };
  for (const Case& c : cases) EXPECT_EQ(Round_To_Cycle(c.t, c.cycle), c.want) << c.t << " / " << c.cycle;

  EXPECT_TRUE(Effect_Time_Has_Come(100, 100));
  // The clock wraps to 0 after 2^32 ms, so 5 lies 21 ms after 0xFFFFFFF0. A plain comparison would
  // take it for far earlier.
  EXPECT_TRUE(Effect_Time_Has_Come(5, 0xFFFFFFF0u));  // across the wrap
  EXPECT_FALSE(Effect_Time_Has_Come(0xFFFFFFF0u, 5));
  EXPECT_FALSE(Effect_Time_Has_Come(99, 100));
}

TEST_F(EffectRun, StopCutsTheDurationAtTheNextCycleBoundary) {
  struct Case {
    uint32_t cycle, start, now, want;
  } cases[] = {
      {500, 1000, 2200, 1500},  // 1200 ms in: the end of the third cycle
      {500, 1000, 1000, 500},   // at the start: one cycle
      {500, 1000, 900, 500},    // before the start: one cycle
      {0, 1000, 900, 0},        // before the start without a cycle
      {0, 1000, 1333, 333},     // no cycle: now
  };
  for (const Case& c : cases) {
    // The effect lives on the stack, so each row starts from a fresh endless one and needs no
    // Destroy. In the rows with now = 900 the clock is before the start, where now - start would
    // wrap to a huge elapsed time; it has to count as 0.
    SFXEffectClass effect(&Client, 1, c.start, INFINITE_DURATION, c.cycle);
    Client.Table.Time = c.now;
    effect.Stop();
    EXPECT_EQ(effect.Get_Duration(), c.want) << c.cycle << " " << c.now;
    EXPECT_TRUE(effect.Get_Flag(EffectObjectClass::FLAG_STOPPING));
  }
}

TEST_F(EffectRun, CreateReadsDurationsFromCallerFileAndLinks) {
  Write(
      "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=INFINITE\n"
      "[EFFECT-2]\nEffectClass=soundeffect\nDuration=0\n"
      "[EFFECT-3]\nEffectClass=SoundEffect\nStartDelay=0.5\nDurationLinkedEffectUseNextLink=1\nDuration=1.0\n"
      "NextLinkID=4\n"
      "[EFFECT-4]\nEffectClass=SoundEffect\nDuration=2.0\n"
      "[EFFECT-5]\nEffectClass=SoundEffect\nStartDelay=-2\nDuration=1.5\nCycleTime=0.4\n"
      "[EFFECT-6]\nEffectClass=SoundEffect\nDurationLinkedEffectUseNextLink=Y\nDuration=1\nNextLinkID=7\n"
      "[EFFECT-7]\nEffectClass=SoundEffect\nDurationLinkedEffectUseNextLink=Y\nDuration=0.25\nNextLinkID=6\n"
      "[EFFECT-8]\nEffectClass=SoundEffect\nStartDelay=-0.5\nDurationLinkedEffectUseNextLink=1\nDuration=1\n"
      "NextLinkID=4\n");
  Client.Table.Time = 10000;
  // The link column names the first effect of a chain that runs before the created one. Delays and
  // durations along that chain move the start, and the effect at its end supplies the duration.
  // For link 3 the start is 10000 + 500 + 1000 = 11500 and the duration is the 2 s of effect 4.
  // For link 8 it is 10000 - 500 + 1000 = 10500. Effects 6 and 7 point at each other, so the walk
  // must stop on coming back: 10000 + 1000 + 250 = 11250, and 1000 ms rounds up to three cycles of
  // 400.
  struct Case {
    int32_t number;
    uint32_t duration;
    int32_t link;
    bool force;
    uint32_t want_start, want_duration;
    const char* report;
  } cases[] = {
      {1, 0, -1, false, 10000, INFINITE_DURATION, nullptr},
      {1, 3000, -1, false, 10000, 3000, nullptr},             // the caller's duration wins
      {1, 3000, -1, true, 10000, INFINITE_DURATION, nullptr},  // unless the file is forced
      {2, 0, -1, false, 10000, 1000, "Client & server duration are 0 for effect 2"},
      {5, 0, -1, false, 10000, 1600, nullptr},  // negative delay counts as 0; 1.5 s in 0.4 s cycles
      {5, 0, 3, false, 11500, 2000, nullptr},   // the chain 3 -> 4: 0.5 + 1.0 s later, 2 s long
      {5, 0, 8, false, 10500, 2000, nullptr},   // a negative delay is added as it stands in the chain
      {5, 0, 6, false, 11250, 1200, "Duration link of effect 5 comes back to effect 6"},
  };
  for (const Case& c : cases) {
    // A new capture for each row keeps the count of zero meaningful: a report from an earlier row
    // would otherwise fail a quiet one.
    ReportCapture reports;
    EffectObjectClass* effect = Make(c.number, c.duration, c.link, c.force);
    ASSERT_NE(effect, nullptr) << c.number;
    EXPECT_EQ(effect->Get_Start_Time(), c.want_start) << c.number << " link " << c.link;
    EXPECT_EQ(effect->Get_Duration(), c.want_duration) << c.number << " link " << c.link;
    if (c.report != nullptr) EXPECT_TRUE(reports.Contains(c.report)) << c.report;
    else EXPECT_EQ(reports.Count(), 0u) << c.number;
    effect->Destroy();
  }
  ReportCapture reports;
  EffectObjectClass* effect = Make(2, 0, -1, false, 1.0f);
  EXPECT_EQ(effect->Get_Duration(), 1000u);
  effect->Destroy();
  EXPECT_TRUE(reports.Contains("f_client_duration <= 0.0f"));
}

TEST_F(EffectRun, CreateSetsCommonKeysAndGoAwayRulesOfEndlessEffects) {
  Write(
      "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=INFINITE\nSFX=hum\nSFX2D=1\nTriggerSFXRadius=10\n"
      "TriggerSFXMinElapsedTime=0.5\nTriggerSFXMaxElapsedTime=2\nStartLinkID=4\nNextLinkID=5\nStartLinkDelay=0.25\n"
      "PassDurationToStartLink=T\nTrackSource=F\n"
      "[EFFECT-2]\nEffectClass=SoundEffect\nDuration=1\nGoAwayWhenSourceDoes=N\n");
  // Times in the file are seconds and come back as milliseconds, and the trigger radius comes back
  // squared, 10 as 100. The section has no GoAwayWhenSourceDoes key, so the flag checked below is
  // what an endless effect gets by default.
  EffectObjectClass* endless = Make(1);
  ASSERT_NE(endless, nullptr);
  EXPECT_STREQ(endless->Get_Sound_Name(), "hum");
  EXPECT_TRUE(endless->Get_Flag(EffectObjectClass::FLAG_SFX_2D));
  EXPECT_TRUE(endless->Get_Flag(EffectObjectClass::FLAG_TRIGGER_SFX));
  EXPECT_FLOAT_EQ(endless->Get_Trigger_Radius_Squared(), 100.0f);
  EXPECT_EQ(endless->Get_Trigger_Min_Interval(), 500u);
  EXPECT_EQ(endless->Get_Trigger_Max_Interval(), 2000u);
  EXPECT_EQ(endless->Get_Start_Link_ID(), 4);
  EXPECT_EQ(endless->Get_Next_Link_ID(), 5);
  EXPECT_EQ(endless->Get_Start_Link_Delay(), 250u);
  EXPECT_TRUE(endless->Get_Flag(EffectObjectClass::FLAG_PASS_DURATION_TO_START_LINK));
  EXPECT_FALSE(endless->Get_Flag(UnaryEffectClass::FLAG_TRACK_SOURCE));  // the key turns the default off
  EXPECT_TRUE(endless->Get_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES));
  endless->Destroy();

  EffectObjectClass* timed = Make(2);
  EXPECT_TRUE(timed->Get_Flag(UnaryEffectClass::FLAG_TRACK_SOURCE));  // the sound effect's default
  EXPECT_FALSE(timed->Get_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES));
  EXPECT_FALSE(timed->Get_Flag(EffectObjectClass::FLAG_TRIGGER_SFX));
  timed->Destroy();
}

TEST_F(EffectRun, BadDefinitionsAreReportedAndGiveNoEffect) {
  Write(
      "[EFFECT-1]\nEffectClass=SparkleEffect\nDuration=1\n"
      "[EFFECT-2]\nDuration=1\n"
      "[EFFECT-3]\nEffectClass=RObjEffect\nDuration=1\nBaseAssetID=5\n");
  // A base asset that names no model gives no render object.
  Folder.Write_Text("basset.ini", "[BASE-5]\nComment=nothing\n");
  // Base assets are kept between calls too, so they are dropped for the new basset.ini to be read,
  // and once more after the loop.
  Forget_Base_Asset_Files();
  struct Case {
    int32_t number;
    const char* report;
  } cases[] = {
      {1, "Failed to create effect 1"},
      {2, "Missing or invalid effect entry 2"},
      {99, "Missing or invalid effect entry 99"},
      {3, "!robj"},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    EXPECT_EQ(Make(c.number), nullptr) << c.number;
    EXPECT_TRUE(reports.Contains(c.report)) << c.report;
  }
  Forget_Base_Asset_Files();
  ReportCapture reports;
  // Effect 99 has no section and would give nullptr anyway, so it is the report that proves the
  // speed-up of 0 was caught.
  EffectObjectClass* effect = Create_Effect(99, 0, 0, 0, &Client, 1.0f, Vector3(0, 0, 0), 0.0f, -1, false);
  EXPECT_EQ(effect, nullptr);
  EXPECT_TRUE(reports.Contains("speedup <= 0.0f"));
}

TEST_F(EffectRun, MissingFileIsLookedForAgainOnTheNextCall) {
  ReportCapture reports;
  EXPECT_EQ(Make(1), nullptr);
  // Written through Folder and not through Write, which would reset the definitions and hide the
  // point: a failed load must not be remembered.
  Folder.Write_Text("effect.ini", "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=1\n");
  EffectObjectClass* effect = Make(1);
  ASSERT_NE(effect, nullptr);
  effect->Destroy();
}

TEST(EffectHSV, ThreeNumbersOrNothing) {
  struct Case {
    const char* text;
    Vector3 want;
  } cases[] = {
      {"0.1,0.2,0.3", {0.1f, 0.2f, 0.3f}},
      {" -1, 2.5, +3", {-1.0f, 2.5f, 3.0f}},
      {"0.5,0.25", {0, 0, 0}},  // a partly read text changes nothing
      {"abc", {0, 0, 0}},
      {"", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vector3 got = Parse_Effect_HSV(c.text);
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.text;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << c.text;
    EXPECT_FLOAT_EQ(got.z, c.want.z) << c.text;
  }
}

TEST_F(EffectRun, ProcessStartsRunsAndEndsWithItsLinks) {
  Write(
      "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=1\nStartLinkID=2\nStartLinkDelay=0.1\nNextLinkID=3\n"
      "[EFFECT-2]\nEffectClass=SoundEffect\nDuration=2\n"
      "[EFFECT-3]\nEffectClass=SoundEffect\nDuration=0.5\n");
  FakeObject* ship = Client.Table.Add(42);
  ship->Place = Translation(5, 6, 7);
  Client.Table.Time = 1000;
  EffectObjectClass* effect = Make(1);
  ASSERT_NE(effect, nullptr);
  {
    ReportCapture reports;
    // Without a camera the effect reports, stays in state 0 and still answers true, so its owner
    // keeps it and it can start once a camera is set.
    EXPECT_TRUE(effect->Process());
    EXPECT_TRUE(reports.Contains("ERROR: !Camera"));
    EXPECT_EQ(effect->Get_State(), 0u);
  }
  effect->Set_Camera(Camera);
  effect->As_Unary()->Set_Source_Object_ID(42);
  EXPECT_EQ(Run(effect, {1000}), "1");
  EXPECT_EQ(effect->Get_State(), 1u);
  EffectObjectClass* start_link = effect->Peek_Start_Linked_Effect();
  ASSERT_NE(start_link, nullptr);
  // The link's start is the parent's start plus the 0.1 s delay, 1000 + 100. The instance id is 0
  // and not the 9 that Make gives the parent, while camera and source object are handed on.
  EXPECT_EQ(start_link->Get_Start_Time(), 1100u);
  EXPECT_EQ(start_link->Get_Duration(), 2000u);
  EXPECT_EQ(start_link->Get_Instance_ID(), 0);
  EXPECT_EQ(start_link->Peek_Camera(), Camera);
  EXPECT_EQ(start_link->As_Unary()->Peek_Source_Object(), ship);

  // The parent ends at 2000 and creates its next link; the start link runs on until 3100.
  EXPECT_EQ(Run(effect, {1100, 1999, 2000}), "111");
  EXPECT_EQ(effect->Get_State(), 2u);
  ASSERT_NE(effect->Peek_Next_Linked_Effect(), nullptr);
  EXPECT_EQ(effect->Peek_Next_Linked_Effect()->As_Unary()->Peek_Source_Object(), ship);
  // In state 2 the parent answers true just for its links. The next link runs from 2000 to 2500
  // and is gone by 3099, and the start link lasts from 1100 for 2000 ms, which is why 3100 gives
  // the first 0.
  EXPECT_EQ(Run(effect, {2500, 3099}), "11");
  EXPECT_EQ(effect->Peek_Next_Linked_Effect(), nullptr);  // 2000 + 500: done
  EXPECT_EQ(Run(effect, {3100}), "0");
  effect->Destroy();
}

TEST_F(EffectRun, ADestroyedSourceEndsAnEndlessEffectAtItsCycleEnd) {
  Write("[EFFECT-1]\nEffectClass=SoundEffect\nDuration=INFINITE\nCycleTime=0.5\n");
  FakeObject* ship = Client.Table.Add(42);
  EffectObjectClass* effect = Make(1);
  effect->Set_Camera(Camera);
  effect->As_Unary()->Set_Source_Object_ID(42);
  EXPECT_EQ(Run(effect, {0, 1200}), "11");
  // Stands for the object's destruction: those watching it are told. At 1200 ms with a cycle of
  // 500 the endless duration is cut to 1500, the end of the third cycle, and the effect plays on
  // without a source until then.
  ship->Drop_Watchers();
  EXPECT_EQ(effect->Get_Duration(), 1500u);
  EXPECT_EQ(effect->As_Unary()->Peek_Source_Object(), nullptr);
  EXPECT_EQ(Run(effect, {1499, 1500}), "10");
  effect->Destroy();
}

TEST_F(EffectRun, AMissingObjectFinishesTheEffectWithoutItsNextLink) {
  Write(
      "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=1\nNextLinkID=2\n"
      "[EFFECT-2]\nEffectClass=SoundEffect\nDuration=1\n");
  EffectObjectClass* effect = Make(1);
  effect->Set_Camera(Camera);
  ReportCapture reports;
  // The lookup happens inside this call, so the effect is in state 2 before it was ever processed.
  // It never ran, so its next link is not created either.
  effect->As_Unary()->Set_Source_Object_ID(404);
  EXPECT_TRUE(reports.Contains("Set_Source_Object_ID couldn't find the object!"));
  EXPECT_EQ(effect->Get_State(), 2u);
  EXPECT_EQ(Run(effect, {0}), "0");
  EXPECT_EQ(effect->Peek_Next_Linked_Effect(), nullptr);
  effect->Destroy();
}

TEST_F(EffectRun, BinaryTargetOffsetAndClipping) {
  FakeObject* source = Client.Table.Add(1);
  FakeObject* target = Client.Table.Add(2);
  target->Place = Translation(100, 0, 0);
  target->ScaleValue = 10.0f;
  BinaryEffectClass effect(&Client, 5, 0, 1000, 0);
  effect.Set_Camera(Camera);
  effect.Set_Source_Object_ID(1);
  effect.Set_Target_Object_ID(2);

  // Distance 0: the local point turned with the target.
  Matrix3x4 turned;
  turned.Rotate_Z(1.5707964f);
  turned.Set_Translation(Vector3(100, 0, 0));
  target->Place = turned;
  // A quarter turn about z carries the local point (3, 0, 0) to (0, 3, 0), so the offset is
  // expected in world axes.
  effect.Set_Target_Offset(0, 0, Vector3(3, 0, 0));
  EXPECT_NEAR(effect.Get_Target_Offset().x, 0.0f, 1e-4f);
  EXPECT_NEAR(effect.Get_Target_Offset().y, 3.0f, 1e-4f);

  // Beside the target by a negative distance: 1.25 times past it, offset sideways by 5.
  target->Place = Translation(100, 0, 0);
  // The point 5 beside the target is pushed out along the line from the source by 1.25: x becomes
  // 125 and the sideways part 5 * 1.25 = 6.25. The test takes the length of y and z together, so
  // it doesn't depend on which side is chosen.
  effect.Set_Target_Offset(0, -5, Vector3(0, 0, 0));
  const Vector3 aim = effect.Get_Target_Offset() + Vector3(100, 0, 0);
  EXPECT_NEAR(aim.x, 125.0f, 1e-3f);
  EXPECT_NEAR(Vector3(0, aim.y, aim.z).Length(), 6.25f, 1e-3f);

  // Clipping stops the target point on the target's sphere.
  effect.Set_Target_Offset(0, 0, Vector3(0, 0, 0));
  // The target's scale of 10 serves as its sphere's radius, so the point stops at 100 - 10 = 90.
  effect.Set_Flag(BinaryEffectClass::FLAG_TRACK_TARGET | BinaryEffectClass::FLAG_CLIP_TO_TARGET, true);
  EXPECT_TRUE(effect.Process());
  EXPECT_NEAR(effect.Get_Target_Point().x, 90.0f, 1e-3f);
  (void)source;
}

TEST_F(EffectRun, AVeryLongEffectRunsPastItsFirstFrames) {
  Write("[EFFECT-1]\nEffectClass=SoundEffect\nDuration=3000000\n");  // 34 days
  EffectObjectClass* effect = Make(1);
  effect->Set_Camera(Camera);
  EXPECT_EQ(effect->Get_Duration(), 3000000000u);
  // The duration is more than 2^31 ms. A signed comparison of the clock with the end time would
  // misread it: 0 - 3000000000 wraps to 1294967296, which looks like an end long past, and the
  // effect would die on its first frame.
  EXPECT_EQ(Run(effect, {0, 16, 0x7FFFFFFFu, 2999999999u, 3000000000u}), "11110");
  effect->Destroy();
}

TEST_F(EffectRun, AnEffectThatLinksToItselfEndsItsChain) {
  Write(
      "[EFFECT-1]\nEffectClass=SoundEffect\nDuration=1\nStartLinkID=1\n"
      "[EFFECT-2]\nEffectClass=SoundEffect\nDuration=0.1\nNextLinkID=2\n");
  ReportCapture reports;
  EffectObjectClass* starts = Make(1);
  starts->Set_Camera(Camera);
  EXPECT_EQ(Run(starts, {0}), "1");
  int depth = 0;
  // The start link has no delay of its own, so a single Process builds the whole chain: the first
  // effect and MAX_LINK_DEPTH links below it. Without that limit the call would not come to an
  // end.
  for (EffectObjectClass* e = starts; e != nullptr; e = e->Peek_Start_Linked_Effect()) ++depth;
  EXPECT_EQ(depth, int(EffectObjectClass::MAX_LINK_DEPTH) + 1);
  EXPECT_TRUE(reports.Contains("go deeper than 32 effects"));
  starts->Destroy();

  EffectObjectClass* follows = Make(2);
  follows->Set_Camera(Camera);
  std::string answers;
  // The first effect and 32 next links of 100 ms each last about 3300 ms, so 4000 leaves room. A
  // chain without a limit would still answer 1 at the last step.
  for (uint32_t t = 0; t <= 4000; t += 50) {
    Client.Table.Time = t;
    answers = follows->Process() ? "1" : "0";
    if (answers == "0") break;
  }
  EXPECT_EQ(answers, "0");  // the next links end after 32 of them
  follows->Destroy();
}

extern "C" int Tess_Fuzz_Effect_Ini(const uint8_t* data, size_t size);

TEST(EffectIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "effect_ini";
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Effect_Ini(b.data(), b.size()), 0);
    // Cuts at every 17th byte, from the empty input on, stop the text in the middle of sections,
    // keys and values.
    for (size_t cut = 0; cut < b.size(); cut += 17) EXPECT_EQ(Tess_Fuzz_Effect_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Effect_Ini(flipped.data(), flipped.size()), 0);
  }
  // Guards against an empty corpus folder, with which the loop would check nothing and the test
  // would still pass.
  EXPECT_GT(seeds, 0);
}
