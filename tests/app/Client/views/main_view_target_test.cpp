// The server's target for the player kept in step with the cockpit's target display, the radar and the
// speaker picture of the session's chat panel (the program's own panel).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/views/main_view_target.h"
#include "app/shared/auxdata/delta_template.h"
#include "tests/support/report_capture.h"
#include "view_test_client.h"

namespace {

using viewtest::Set_Changed_Value;
using viewtest::ViewTestClient;

// The hooks append here in the order they are called, so a test can compare both the calls and
// their sequence.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// These three are the hooks' answers. They live at file scope because the hook lambdas capture
// nothing.
ClientObjectClass* Shown = nullptr;
bool HasDisplay = true;
bool HasTargeting = true;

std::string Id_Of(ClientObjectClass* object) { return object != nullptr ? std::to_string(object->Get_Game_ID()) : "none"; }

MainViewTargetHooks Recording_Hooks() {
  MainViewTargetHooks h;
  // This query leaves no entry in the log, so an empty log means that nothing was changed, not
  // that nothing was asked.
  h.Get_Shown_Target = [](ClientViewClass*, ClientObjectClass** shown) {
    *shown = Shown;
    return HasDisplay;
  };
  // The strings are joined into a std::string and must not be null; a missing threat has to arrive
  // as an empty string.
  h.Show_Target = [](ClientViewClass*, ClientObjectClass* object, const char* threat, const char* sound, int32_t level) {
    Calls().push_back("show " + Id_Of(object) + " '" + threat + "' '" + sound + "' " + std::to_string(level));
  };
  h.Set_Radar_Target = [](ClientViewClass*, ClientObjectClass* object) { Calls().push_back("radar " + Id_Of(object)); };
  // The call is logged even when the answer is false, so the log alone does not tell whether
  // targeting was there.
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
    HasTargeting = true;
    // The setter hands back the hooks it replaces; TearDown needs them to leave the program as it
    // was.
    Previous = Set_Main_View_Target_Hooks(Recording_Hooks());
    Client.Set_Player_ID(77);
    Panel = Program_Session_Areas().Social->Create_Chat_Panel(&Client);
    ASSERT_NE(Panel, nullptr);
    Client.ChatPanel = Panel;
    Player = Client.Enter(1, 77);
    Client.Enter(1, 302);  // another player, who speaks before the tests' targets
  }
  void TearDown() override {
    // The client lets go of the panel before it is released, so it keeps no pointer to it. The
    // null check matters when SetUp stopped at its assertion, since TearDown still runs then.
    Client.ChatPanel = nullptr;
    if (Panel != nullptr) Panel->Release_From_Session();
    Set_Main_View_Target_Hooks(Previous);
  }
  // A null string or a negative level leaves that value unset on the player's object, which is how
  // a test leaves threat data out.
  void Server_Target(int32_t id, const char* threat = "Hostile", const char* sound = "alarm", int32_t level = 3) {
    Set_Changed_Value<IntLeaf>(*Player, "TargetGameID", id);
    if (threat != nullptr) Set_Changed_Value<DeltaStringClass>(*Player, "TargetThreat", threat);
    if (sound != nullptr) Set_Changed_Value<DeltaStringClass>(*Player, "TargetThreatSound", sound);
    if (level >= 0) Set_Changed_Value<IntLeaf>(*Player, "TargetThreatLevel", level);
  }
  void Sync() { Main_View_Sync_Target(&View, &Client); }

  // The player whose picture the panel shows (0: none).
  int32_t Speaker() { return Panel->Get_Speaker_ID(); }

  MainViewTargetHooks Previous;
  ViewTestClient Client;
  SessionChatPanel* Panel = nullptr;
  // The view is only passed through to the hooks, and the recording ones ignore it.
  ClientViewClass View{nullptr};
  ClientObjectClass* Player = nullptr;
};

using Strings = std::vector<std::string>;

// A target that is no player takes the speaker's picture away.
TEST_F(MainViewTarget, ANewTargetGoesToTheRadarAndTheDisplayWithItsThreat) {
  Client.Enter(0, 300);
  // A speaker is put up first, so the 0 at the end proves that the picture was removed and not
  // just never shown.
  Panel->Show_Speaker(302, false);
  ASSERT_EQ(Speaker(), 302);
  Server_Target(300);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"targeting handled", "radar 300", "show 300 'Hostile' 'alarm' 3"}));
  EXPECT_EQ(Speaker(), 0);
}

// The recording display never updates Shown, so the second sync still finds no target on display
// and repeats all three calls. That makes it a check that a repeated sync does not drop the
// speaker.
TEST_F(MainViewTarget, APlayerTargetBecomesTheSpeaker) {
  Client.Enter(1, 301);
  Panel->Show_Speaker(302, false);
  Server_Target(301);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"targeting handled", "radar 301", "show 301 'Hostile' 'alarm' 3"}));
  EXPECT_EQ(Speaker(), 301);
  // Again with the same target: it stays the speaker.
  Calls().clear();
  Sync();
  EXPECT_EQ(Calls(), (Strings{"targeting handled", "radar 301", "show 301 'Hostile' 'alarm' 3"}));
  EXPECT_EQ(Speaker(), 301);
}

// Id 999 is never entered. The player's object does carry 'Hostile', 'alarm' and 3, yet the
// display gets empty strings and -1, because threat data without its object is not passed on.
TEST_F(MainViewTarget, ATargetNotYetInTheTableClearsEverything) {
  Panel->Show_Speaker(302, false);
  Server_Target(999);
  Sync();
  EXPECT_EQ(Calls(), (Strings{"targeting handled", "radar none", "show none '' '' -1"}));
  EXPECT_EQ(Speaker(), 0);
}

// A session without a chat panel: the target still reaches the radar and the display.
TEST_F(MainViewTarget, WithoutAChatPanelTheTargetStillReachesRadarAndDisplay) {
  Client.ChatPanel = nullptr;
  // The three ids stand for a player, an object that is no player and one that is not in the
  // table, which are the cases that treat the speaker differently when there is a panel.
  for (int32_t id : {301, 300, 999}) {
    if (id != 999) Client.Enter(id == 301 ? 1 : 0, id);
    Calls().clear();
    Server_Target(id);
    Sync();
    // This has to be an assertion, because the next line indexes the log and would read past its
    // end if calls were missing.
    ASSERT_EQ(Calls().size(), 3u) << id;
    EXPECT_EQ(Calls()[1], "radar " + (id == 999 ? std::string("none") : std::to_string(id)));
  }
}

TEST_F(MainViewTarget, NothingHappensWhenTheDisplayShowsTheTargetOrThereIsNoDisplayOrNoTarget) {
  ClientObjectClass* npc = Client.Enter(0, 300);
  Panel->Show_Speaker(302, false);
  Sync();  // no target value yet
  EXPECT_TRUE(Calls().empty());
  Server_Target(300);
  Shown = npc;
  Sync();
  EXPECT_TRUE(Calls().empty());
  // Shown is cleared again so that only the absent display can stop this sync.
  Shown = nullptr;
  HasDisplay = false;
  Sync();
  EXPECT_TRUE(Calls().empty());
  Main_View_Sync_Target(&View, nullptr);
  Main_View_Sync_Target(nullptr, &Client);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Speaker(), 302) << "the speaker's picture stays";
}

// Neither the missing values nor the failed targeting stops the sync: each is reported, and the
// display call still comes last, with empty strings and level -1.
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
