// The server's target for the player kept in step with the cockpit's target display, the radar and the
// chat panel's speaker picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/views/main_view_target.h"
#include "app/shared/auxdata/delta_template.h"
#include "tests/support/report_capture.h"
#include "view_test_client.h"

namespace {

using viewtest::Set_Changed_Value;
using viewtest::ViewTestClient;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
ClientObjectClass* Shown = nullptr;
bool HasDisplay = true;
int32_t SpeakerID = 0;
bool HasTargeting = true;

std::string Id_Of(ClientObjectClass* object) { return object != nullptr ? std::to_string(object->Get_Game_ID()) : "none"; }

MainViewTargetHooks Recording_Hooks() {
  MainViewTargetHooks h;
  h.Get_Shown_Target = [](ClientViewClass*, ClientObjectClass** shown) {
    *shown = Shown;
    return HasDisplay;
  };
  h.Show_Target = [](ClientViewClass*, ClientObjectClass* object, const char* threat, const char* sound, int32_t level) {
    Calls().push_back("show " + Id_Of(object) + " '" + threat + "' '" + sound + "' " + std::to_string(level));
  };
  h.Set_Radar_Target = [](ClientViewClass*, ClientObjectClass* object) { Calls().push_back("radar " + Id_Of(object)); };
  h.Get_Speaker_ID = [](SessionWindowClass*) { return SpeakerID; };
  h.Show_Speaker = [](SessionWindowClass*, int32_t id) { Calls().push_back("speaker " + std::to_string(id)); };
  h.Hide_Speaker = [](SessionWindowClass*) { Calls().push_back("speaker hidden"); };
  h.Clear_Targeting_Pending = [](SpaceClientClass*) {
    Calls().push_back("targeting handled");
    return HasTargeting;
  };
  return h;
}

class MainViewTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    Shown = nullptr;
    HasDisplay = true;
    SpeakerID = 0;
    HasTargeting = true;
    Previous = Set_Main_View_Target_Hooks(Recording_Hooks());
    Client.Set_Player_ID(77);
    Client.ChatPanel = reinterpret_cast<SessionWindowClass*>(&PanelToken);
    Player = Client.Enter(1, 77);
  }
  void TearDown() override { Set_Main_View_Target_Hooks(Previous); }
  void Server_Target(int32_t id, const char* threat = "Hostile", const char* sound = "alarm", int32_t level = 3) {
    Set_Changed_Value<IntLeaf>(*Player, "TargetGameID", id);
    if (threat != nullptr) Set_Changed_Value<DeltaStringClass>(*Player, "TargetThreat", threat);
    if (sound != nullptr) Set_Changed_Value<DeltaStringClass>(*Player, "TargetThreatSound", sound);
    if (level >= 0) Set_Changed_Value<IntLeaf>(*Player, "TargetThreatLevel", level);
  }
  void Sync() { Main_View_Sync_Target(&View, &Client); }

  MainViewTargetHooks Previous;
  int PanelToken = 0;
  ViewTestClient Client;
  ClientViewClass View{nullptr};
  ClientObjectClass* Player = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(MainViewTarget, ANewTargetGoesToTheRadarAndTheDisplayWithItsThreat) {
  Client.Enter(0, 300);
  Server_Target(300);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"speaker hidden", "targeting handled", "radar 300", "show 300 'Hostile' 'alarm' 3"}));
}

TEST_F(MainViewTarget, APlayerTargetBecomesTheSpeakerUnlessAlreadyShown) {
  Client.Enter(1, 301);
  Server_Target(301);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"speaker 301", "targeting handled", "radar 301", "show 301 'Hostile' 'alarm' 3"}));
  Calls().clear();
  SpeakerID = 301;
  Sync();
  EXPECT_EQ(Calls(), (Strings{"targeting handled", "radar 301", "show 301 'Hostile' 'alarm' 3"}));
}

TEST_F(MainViewTarget, ATargetNotYetInTheTableClearsEverything) {
  Server_Target(999);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"speaker hidden", "targeting handled", "radar none", "show none '' '' -1"}));
}

TEST_F(MainViewTarget, NothingHappensWhenTheDisplayShowsTheTargetOrThereIsNoDisplayOrNoTarget) {
  ClientObjectClass* npc = Client.Enter(0, 300);
  Sync();  // no target value yet
  EXPECT_TRUE(Calls().empty());
  Server_Target(300);
  Shown = npc;
  Sync();
  EXPECT_TRUE(Calls().empty());
  Shown = nullptr;
  HasDisplay = false;
  Sync();
  EXPECT_TRUE(Calls().empty());
  Main_View_Sync_Target(&View, nullptr);
  Main_View_Sync_Target(nullptr, &Client);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MainViewTarget, MissingThreatValuesAndTargetingAreReportedAndCountAsEmpty) {
  ReportCapture reports;
  Client.Enter(0, 300);
  HasTargeting = false;
  Server_Target(300, nullptr, nullptr, -1);
  Sync();
  EXPECT_TRUE(reports.Has("threat_data_assessment"));
  EXPECT_TRUE(reports.Has("threat_data_sound"));
  EXPECT_TRUE(reports.Has("threat_mob_level"));
  EXPECT_TRUE(reports.Has("targeting"));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back(), "show 300 '' '' -1");
}

}  // namespace
