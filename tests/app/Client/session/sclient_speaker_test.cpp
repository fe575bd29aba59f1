// The speaker mark of chat lines and the test effects played on the player's ship: cluster timing,
// the announcement, effects that cannot be made, and indexes outside the list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/delta_template.h"
#include "session_test_connection.h"

namespace speakertest {

struct SpeakerLog {
  std::vector<std::string> Chat;
  std::vector<SessionTestEffect> Effects;
  std::vector<std::string> Marks;
  int Made = 0;
};
SpeakerLog& Log() {
  static SpeakerLog log;
  return log;
}
int PanelToken = 0;
int EffectTokens[8];
bool MakeEffects = true;

class SpeakerTestClient : public SpaceClientClass {
 public:
  SpeakerTestClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
};

class SpeakerAndTestEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = SpeakerLog{};
    MakeEffects = true;
    SessionSocialHooks social;
    social.Add_Chat_Line = [](SessionWindowClass*, const char* text, const Vector3&) { Log().Chat.push_back(text); };
    PreviousSocial = Set_Session_Social_Hooks(social);
    SessionWorldHooks world;
    world.Create_Test_Effect = [](SpaceClientClass*, const SessionTestEffect& request) -> EffectObjectClass* {
      Log().Effects.push_back(request);
      if (!MakeEffects) return nullptr;
      return reinterpret_cast<EffectObjectClass*>(&EffectTokens[Log().Made++ % 8]);
    };
    world.Get_Effect_ID = [](EffectObjectClass* e) {
      return static_cast<int32_t>(reinterpret_cast<int*>(e) - EffectTokens) + 1000;
    };
    world.Set_Effect_Scene = [](EffectObjectClass*, SceneClass*) {};
    world.Set_Effect_Camera = [](EffectObjectClass*, CameraClass*) {};
    world.Release_Effect = [](EffectObjectClass*) {};
    PreviousWorld = Set_Session_World_Hooks(world);
    SessionCharacterHooks character;
    character.Mark_Starbase_Speaker = [](ClientViewClass*, const char* name, const Vector3&) {
      Log().Marks.push_back(name);
    };
    PreviousCharacter = Set_Session_Character_Hooks(character);
    Client = std::make_unique<SpeakerTestClient>();
    Client->Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&Sent));
    Client->Set_Player_ID(77);
    Client->ChatPanel = Client->ChatWindow = reinterpret_cast<SessionWindowClass*>(&PanelToken);
    Client->Set_Current_Time(Now);
    Saved = Get_Test_Effects();
    Get_Test_Effects().clear();
  }
  void TearDown() override {
    Get_Test_Effects() = Saved;
    Client->ChatPanel = Client->ChatWindow = nullptr;
    Client.reset();
    Set_Session_Social_Hooks(PreviousSocial);
    Set_Session_World_Hooks(PreviousWorld);
    Set_Session_Character_Hooks(PreviousCharacter);
  }
  ClientObjectClass* Add(int kind, int32_t id, const char* name) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    if (auto* text = Find_Delta<DeltaStringClass>(object->Peek_Aux_Data(), "Name")) text->Set(name);
    Client->Add_Object(object);
    return object;
  }
  bool Chat_Has(const std::string& text) const {
    for (const std::string& line : Log().Chat)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  static constexpr uint32_t Now = 90000;
  SessionSocialHooks PreviousSocial;
  SessionWorldHooks PreviousWorld;
  SessionCharacterHooks PreviousCharacter;
  std::unique_ptr<SpeakerTestClient> Client;
  std::vector<std::string> Sent;
  std::vector<TestEffectRecord> Saved;
};

TEST_F(SpeakerAndTestEffects, TheSpeakersShipIsMarkedInTheChatTypesColour) {
  ClientObjectClass* speaker = Add(0, 5, "Orla");
  ClientObjectClass* other = Add(0, 6, "Bren");
  Client->Set_Chat_Color(3, Vector3(0.5f, 0.25f, 1.0f));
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
  entry.Name = "Flash";
  entry.Cluster = 1;
  entry.PlayerTarget = true;
  Get_Test_Effects().push_back(entry);

  ASSERT_TRUE(Client->Play_Test_Effect(0));
  ASSERT_EQ(Log().Effects.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const SessionTestEffect& e = Log().Effects[k];
    EXPECT_EQ(e.StartTime, Now + 500u * k - 100u) << k;
    EXPECT_EQ(e.DescriptorID, 443);
    EXPECT_EQ(e.Ship, ship);
    EXPECT_FLOAT_EQ(e.Point.x, ship->Get_Transform(false).Get_Translation().x + 50.0f);
    EXPECT_FALSE(e.PlayerTarget);
  }
  EXPECT_EQ(Client->Peek_Effect_Table().Get_Head() != nullptr, true);
  EXPECT_TRUE(Chat_Has("Playing effect #443: Sparks (cluster of 3)."));

  Log().Chat.clear();
  MakeEffects = false;  // an effect that cannot be made is skipped; the line still comes
  ASSERT_TRUE(Client->Play_Test_Effect(1));
  EXPECT_TRUE(Chat_Has("Playing effect #443: Flash."));
  EXPECT_TRUE(Log().Effects.back().PlayerTarget);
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
  EXPECT_NE(press('F').find("One"), std::string::npos);
  EXPECT_NE(press('F').find("Three"), std::string::npos);
}

TEST_F(SpeakerAndTestEffects, AnIndexOutsideTheListPlaysNothing) {
  Add(1, 77, "Me");
  Get_Test_Effects().push_back(TestEffectRecord{});
  for (int32_t index : {-1, 1, 40}) {
    EXPECT_FALSE(Client->Play_Test_Effect(index)) << index;
  }
  EXPECT_TRUE(Log().Effects.empty());
  EXPECT_TRUE(Chat_Has("No test effect #1 (1 loaded)."));
}

}  // namespace speakertest
