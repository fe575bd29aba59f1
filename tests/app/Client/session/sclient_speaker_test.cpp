// The speaker mark of chat lines and the test effects played on the player's ship: the effects of
// "effect.ini" in the session's effect table, cluster timing, the announcement, effects that cannot be
// made, and indexes outside the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/delta_template.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "session_test_connection.h"
#include "tests/support/session_area_doubles.h"
#include "tests/support/temp_folder.h"

namespace speakertest {

struct SpeakerLog {
  std::vector<std::string> Chat;
  std::vector<std::string> Marks;
};
// A function-local static, so the log outlives a single test and has to be reset in SetUp.
SpeakerLog& Log() {
  static SpeakerLog log;
  return log;
}

class SpeakerChatPanel : public sessiontest::NullChatPanel {
 public:
  // The colour is ignored here. ChatPanel and ChatWindow both point at one such panel, so the
  // tests search for a text and don't count lines.
  void Add_Chat_Line(const char* text, const Vector3&) override { Log().Chat.push_back(text); }
};

// The starbase rooms' speaker marks.
class SpeakerHud : public sessiontest::NullHudArea {
 public:
  // Adds " blue" only when the z component is exactly 1.0, so one string proves both the name and
  // the colour passed on.
  void Mark_Starbase_Speaker(SpaceClientClass*, const char* name, const Vector3& colour) override {
    Log().Marks.push_back(std::string(name) + (colour.z == 1.0f ? " blue" : ""));
  }
};

// The main view's scene and camera, which the effects are registered with.
class SpeakerMainView : public sessiontest::NullMainView {
 public:
  SceneClass* Peek_Scene() override { return Scene; }
  CameraClass* Peek_Camera() override { return Camera; }
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
};

// The using lines give these members public access, which lets the fixture set and clear them
// directly.
class SpeakerTestClient : public SpaceClientClass {
 public:
  explicit SpeakerTestClient(const SessionAreas& areas) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::MainView;
  using SpaceClientClass::StarbaseView;
};

// Effect 443 runs between two ends (a beam), 10 sits on one object; 444 is not defined.
constexpr const char* SPEAKER_EFFECTS =
    "[EFFECT-443]\nEffectClass=LineEffect\nDuration=3\nBaseAssetID=7\n"
    "[EFFECT-10]\nEffectClass=SoundEffect\nDuration=1\n";

class SpeakerAndTestEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = SpeakerLog{};
    Folder.Write_Text("effect.ini", SPEAKER_EFFECTS);
    Folder.Write_Text("basset.ini", "[BASE-7]\nWidth=0.5\n");
    // Drops what an earlier test in the process may have loaded, so that 443, 10 and BASE-7 come
    // from the files just written. TearDown repeats both calls for the tests that follow.
    Reset_Effect_Definitions();
    Forget_Base_Asset_Files();
    Main.Scene = Scene;
    Main.Camera = Camera;
    Client = std::make_unique<SpeakerTestClient>(sessiontest::SessionAreasOf(nullptr, &Hud));
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    // The tests give the player's ship this same id, which ties the effects to that ship.
    Client->Set_Player_ID(77);
    Client->ChatPanel = &Panel;
    Client->ChatWindow = &Panel;
    Client->MainView = &Main;
    Client->Set_Current_Time(Now);
    // The effect list is shared by the whole process. It is saved and emptied so that index 0 is
    // the first entry a test adds, and TearDown puts it back.
    Saved = Get_Test_Effects();
    Get_Test_Effects().clear();
  }
  void TearDown() override {
    Get_Test_Effects() = Saved;
    // The session releases its effects when it shuts down; these tests do not shut it down.
    const std::vector<EffectObjectClass*> effects = Client->Peek_Effect_Table().Values();
    // Works from a copied list because removal changes the table. All effects leave the table
    // before the first is destroyed, so it holds no destroyed effect in between.
    for (EffectObjectClass* effect : effects) Client->Remove_Effect(effect->Get_Instance_ID());
    for (EffectObjectClass* effect : effects) effect->Destroy();
    // These point at fixture members or at a test's local view, not at heap objects the client
    // could delete, so they are cleared before it goes.
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->MainView = nullptr;
    Client->CurrentView = nullptr;
    Client->StarbaseView = nullptr;
    Client.reset();
    Scene->Release_Ref();
    Camera->Release_Ref();
    Reset_Effect_Definitions();
    Forget_Base_Asset_Files();
  }
  // The effects of the session's table, by start time.
  std::vector<EffectObjectClass*> Effects() const {
    std::vector<EffectObjectClass*> effects = Client->Peek_Effect_Table().Values();
    // The table's order is not the order of creation; sorting by start time makes element k the
    // k-th copy of a cluster. Equal times keep the table's order.
    std::stable_sort(effects.begin(), effects.end(), [](EffectObjectClass* a, EffectObjectClass* b) {
      return a->Get_Start_Time() < b->Get_Start_Time();
    });
    return effects;
  }
  ClientObjectClass* Add(int kind, int32_t id, const char* name) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    // An object whose aux data has no "Name" string simply stays unnamed.
    if (auto* text = Find_Delta<DeltaStringClass>(object->Peek_Aux_Data(), "Name")) text->Set(name);
    Client->Add_Object(object);
    return object;
  }
  bool Chat_Has(const std::string& text) const {
    for (const std::string& line : Log().Chat)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Large enough that an effect's Advance can be taken off without the unsigned time wrapping
  // below zero.
  static constexpr uint32_t Now = 90000;
  TempFolder Folder;
  SpeakerChatPanel Panel;
  SpeakerHud Hud;
  SpeakerMainView Main;
  SceneClass* Scene = new SceneClass();
  CameraClass* Camera = new CameraClass();
  std::unique_ptr<SpeakerTestClient> Client;
  std::vector<std::string> Sent;
  std::vector<TestEffectRecord> Saved;
};

TEST_F(SpeakerAndTestEffects, TheSpeakersShipIsMarkedInTheChatTypesColour) {
  ClientObjectClass* speaker = Add(0, 5, "Orla");
  ClientObjectClass* other = Add(0, 6, "Bren");
  Client->Set_Chat_Color(3, Vector3(0.5f, 0.25f, 1.0f));
  // An unknown, an empty and a null name must all leave both ships unmarked.
  Client->Highlight_Speaker("Nobody", 3);
  Client->Highlight_Speaker("", 3);
  Client->Highlight_Speaker(nullptr, 3);
  EXPECT_EQ(speaker->Get_Speech_Highlight(), 0.0f);
  EXPECT_EQ(other->Get_Speech_Highlight(), 0.0f);

  Client->Highlight_Speaker("Orla", 3);
  EXPECT_EQ(speaker->Get_Speech_Highlight(), 2.0f);
  EXPECT_EQ(speaker->Get_Speech_Highlight_Colour().z, 1.0f);
  EXPECT_EQ(other->Get_Speech_Highlight(), 0.0f);
  EXPECT_TRUE(Log().Marks.empty());

  // In the starbase view the room marks the speaker's figure instead.
  speaker->Set_Speech_Highlight(Vector3(0.0f, 0.0f, 0.0f));
  sessiontest::NullStarbaseView starbase;
  // Both pointers are needed to put the session in the starbase view. The view is a local that
  // ends with the test body; TearDown clears the pointers before the client is destroyed.
  Client->StarbaseView = &starbase;
  Client->CurrentView = &starbase;
  Client->Highlight_Speaker("Orla", 3);
  EXPECT_EQ(Log().Marks, std::vector<std::string>{"Orla blue"});
}

TEST_F(SpeakerAndTestEffects, AClusterStartsItsCopiesApartAndSaysHowMany) {
  ClientObjectClass* ship = Add(1, 77, "Me");
  TestEffectRecord entry;
  entry.Name = "Sparks";
  entry.DescriptorID = 443;
  entry.Duration = 3000;
  entry.Distance = 50.0f;
  entry.Cluster = 3;
  entry.ClusterDelay = 500;
  entry.Advance = 100;
  entry.Knob = "gun0";
  Get_Test_Effects().push_back(entry);
  // push_back stored a copy, so the same record is changed for the next entry and keeps its 443,
  // distance and times.
  entry.Name = "Flash";
  entry.Cluster = 1;
  entry.PlayerTarget = true;
  Get_Test_Effects().push_back(entry);

  entry.Name = "Dud";
  entry.DescriptorID = 444;
  Get_Test_Effects().push_back(entry);

  // The ship stands in its default pose, so 50 units ahead shows up as 50 more on x.
  const float ahead = ship->Get_Transform(false).Get_Translation().x + 50.0f;
  ASSERT_TRUE(Client->Play_Test_Effect(0));
  std::vector<EffectObjectClass*> made = Effects();
  ASSERT_EQ(made.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EffectObjectClass* effect = made[size_t(k)];
    // With a delay of 500 and an advance of 100 the copies start at 89900, 90400 and 90900.
    EXPECT_EQ(effect->Get_Start_Time(), Now + 500u * k - 100u);
    EXPECT_EQ(effect->Get_Duration(), 3000u);
    EXPECT_EQ(effect->Peek_Scene(), Scene);
    EXPECT_EQ(effect->Peek_Camera(), Camera);
    // From the ship to the point ahead of it.
    BinaryEffectClass* beam = effect->As_Binary();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->Peek_Source_Object(), ship);
    EXPECT_EQ(beam->Peek_Target_Object(), nullptr);
    EXPECT_FLOAT_EQ(beam->Get_Target_Point().x, ahead);
  }
  EXPECT_TRUE(Chat_Has("Playing effect #443: Sparks (cluster of 3)."));

  // Aimed at the player: from the point to the ship.
  Log().Chat.clear();
  ASSERT_TRUE(Client->Play_Test_Effect(1));
  EXPECT_TRUE(Chat_Has("Playing effect #443: Flash."));
  // The single effect starts at 89900 by the same sum, level with the first copy, so sorting can't
  // tell them apart. It is found as the one pointer that was not there before.
  const std::vector<EffectObjectClass*> cluster = made;
  made = Effects();
  ASSERT_EQ(made.size(), 4u);
  BinaryEffectClass* back = nullptr;
  for (EffectObjectClass* effect : made)
    if (std::find(cluster.begin(), cluster.end(), effect) == cluster.end()) back = effect->As_Binary();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Peek_Target_Object(), ship);
  EXPECT_FLOAT_EQ(back->Get_Source_Point().x, ahead);

  // An effect that cannot be made is skipped; the line still comes.
  Log().Chat.clear();
  ASSERT_TRUE(Client->Play_Test_Effect(2));
  EXPECT_TRUE(Chat_Has("Playing effect #444: Dud."));
  EXPECT_EQ(Effects().size(), 4u);
}

TEST_F(SpeakerAndTestEffects, ShiftGPlaysTheCurrentEntryAndMovesOnShiftFStepsBackAndPlays) {
  Add(1, 77, "Me");
  for (const char* name : {"One", "Two", "Three"}) {
    TestEffectRecord entry;
    entry.Name = name;
    entry.DescriptorID = 10;
    Get_Test_Effects().push_back(entry);
  }
  Client->Set_Debug_Mode(true);
  // Clears the chat first, so the returned line belongs to this key press; an empty string means
  // that nothing was said.
  auto press = [this](uint16_t key) {
    Log().Chat.clear();
    InputEvent event;
    event.Code = key;
    event.Flags = INPUT_FLAG_SHIFT;
    EXPECT_TRUE(Client->Debug_Keys(event));
    return Log().Chat.empty() ? std::string() : Log().Chat.back();
  };
  // G plays 0, 1, 2 and wraps to 0; F steps back from the next one (wrapping to the last) and plays it.
  EXPECT_NE(press('G').find("One"), std::string::npos);
  EXPECT_NE(press('G').find("Two"), std::string::npos);
  EXPECT_NE(press('G').find("Three"), std::string::npos);
  EXPECT_NE(press('G').find("One"), std::string::npos);
  // After four G presses the next entry is 1. F steps to 0 and plays "One" without moving on, so
  // the second F wraps from 0 to 2, "Three".
  EXPECT_NE(press('F').find("One"), std::string::npos);
  EXPECT_NE(press('F').find("Three"), std::string::npos);
}

TEST_F(SpeakerAndTestEffects, AnIndexOutsideTheListPlaysNothing) {
  Add(1, 77, "Me");
  Get_Test_Effects().push_back(TestEffectRecord{});
  // With one entry only index 0 is valid: -1 lies below the list, 1 equals its size, and 40 is far
  // past it.
  for (int32_t index : {-1, 1, 40}) {
    EXPECT_FALSE(Client->Play_Test_Effect(index)) << index;
  }
  EXPECT_TRUE(Effects().empty());
  EXPECT_TRUE(Chat_Has("No test effect #1 (1 loaded)."));
}

}  // namespace speakertest
