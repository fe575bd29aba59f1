// The QA scripts in a scratch working directory with a driven clock: command matching, waits, loops,
// retries, item lists, the messages sent, the log's name and lines, and every way a script stops.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Client/movies/qa/qa_automation.h"
#include "app/Common/connect.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkitem.h"
#include "platform/kernel/kernel.h"

namespace {

time_t g_now = 1000000;
time_t Test_Now() { return g_now; }
bool Test_Local(time_t, struct tm* out) {
  *out = {};
  out->tm_mon = 2; out->tm_mday = 7; out->tm_hour = 9; out->tm_min = 5; out->tm_sec = 3; out->tm_year = 126;
  return true;
}

struct RecordingConnection : ConnectionClass {
  bool Send_Packet(PacketClass* packet) override {
    if (auto* chat = dynamic_cast<ClientChatPacketClass*>(packet)) {
      Sent.push_back("chat " + std::to_string(chat->Type) + " " + std::string(chat->String ? chat->String : ""));
    } else if (auto* inv = dynamic_cast<InventoryPacketClass*>(packet)) {
      Sent.push_back("inv " + std::to_string(inv->ID) + " " + std::to_string(inv->FromInv) + ":" +
                     std::to_string(inv->FromSlot) + " " + std::to_string(inv->ToInv) + ":" +
                     std::to_string(inv->ToSlot) + " x" + std::to_string(inv->Num));
    }
    return true;
  }
  std::vector<std::string> Sent;
};

class QAScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Old = std::filesystem::current_path();
    Dir = std::filesystem::temp_directory_path() /
          ("qa_test_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::filesystem::current_path(Dir);
    g_now = 1000000;
  }
  void TearDown() override {
    std::filesystem::current_path(Old);
    std::filesystem::remove_all(Dir);
  }
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Log(bool analyze = false) {
    return Read(analyze ? "QA_AnalyzeLog03_07_09_05_03 .txt" : "QA_ManufactureLog03_07_09_05_03 .txt");
  }
  // One frame a second later.
  void Frame() { ++g_now; QA.Next_Command(); }

  std::filesystem::path Old, Dir;
  QAAutomationClass QA{QAAutomationClass::Clock{&Test_Now, &Test_Local}};
  RecordingConnection Connection;
};

TEST_F(QAScript, LogNameKeepsTheBlankBeforeItsExtensionAndScriptWraps) {
  Write("Manufacture_Automation_Script.txt", "// comment\nslashcommand /one\n\nSlashCommand /two\nItemSlashCommand /make");
  QA.Toggle_Manufacture(77, &Connection);
  ASSERT_TRUE(QA.Is_Manufacture_Running());
  EXPECT_TRUE(std::filesystem::exists("QA_ManufactureLog03_07_09_05_03 .txt"));
  EXPECT_EQ(QA.Get_Line_Count(), 3);
  QA.Next_Command();  // the clock is not past the start time yet
  EXPECT_TRUE(Connection.Sent.empty());
  for (int i = 0; i < 4; ++i) Frame();
  // Lower case matches; the last line keeps its last character although it has no line end.
  EXPECT_EQ(Connection.Sent, (std::vector<std::string>{"chat 4 /one", "chat 4 /two", "chat 4 /make ", "chat 4 /one"}));
  EXPECT_NE(Log().find("Running Script Command file: Manufacture_Automation_Script.txt"), std::string::npos);
  EXPECT_NE(Log().find("SlashCommand /two\n"), std::string::npos);
}

TEST_F(QAScript, WaitsLoopsAndRequests) {
  Write("Manufacture_Automation_Script.txt",
        "LoopBegin\nSelectRecipe\nWaitSeconds 0\nManufacture\nWaitSeconds 3\nLoopBackToBegin\n");
  QA.Toggle_Manufacture(1, &Connection);
  Frame();  // LoopBegin: loop line = 1
  Frame();
  EXPECT_TRUE(QA.ManufactureRefresh);
  Frame();  // WaitSeconds 0
  QA.Next_Command();  // same second: nothing
  EXPECT_FALSE(QA.ManufactureGo);
  Frame();
  EXPECT_TRUE(QA.ManufactureGo);
  Frame();  // WaitSeconds 3
  for (int i = 0; i < 3; ++i) Frame();  // one second short of the wait
  EXPECT_EQ(QA.Get_Current_Line(), 5);
  Frame();  // LoopBackToBegin
  EXPECT_EQ(QA.Get_Current_Line(), 1);
}

TEST_F(QAScript, ItemsRetriesAndTheEndOfTheList) {
  Write("items.txt", "Blaster\r\nShield\n");
  Write("Manufacture_Automation_Script.txt",
        "FailureRetries 2\nGetNextItemFromFile items.txt\nRetryBegin\nItemSlashCommand /make\n");
  QA.Toggle_Manufacture(5, &Connection);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_STREQ(QA.Get_Current_Item(), "Blaster");
  // Two retries for this item, then none.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QA.Retry_On_Failure();
    EXPECT_EQ(QA.Get_Current_Line(), 3);
    Frame();
  }
  QA.Retry_On_Failure();  // no retry left: the script goes on where it is
  EXPECT_EQ(QA.Get_Current_Line(), 0);
  EXPECT_EQ(QA.Get_Retry_Count(), 2);
  Frame();  // FailureRetries
  Frame();  // next item resets the count
  EXPECT_STREQ(QA.Get_Current_Item(), "Shield");
  EXPECT_EQ(QA.Get_Retry_Count(), 0);
  Frame(); Frame(); Frame();
  Frame();  // the list ends: the script stops
  EXPECT_FALSE(QA.Is_Manufacture_Running());
  const std::string log = Log();
  EXPECT_NE(log.find(" ----- Failure Retry : 1\n"), std::string::npos);
  EXPECT_EQ(log.find(" ----- Failure Retry : 2\n"), std::string::npos);
  EXPECT_NE(log.find("Stop_Manufacture : Close File 03-07 09:05:03 \n"), std::string::npos);
  EXPECT_EQ(Connection.Sent.back(), "chat 4 /make Shield");
}

TEST_F(QAScript, AnalyzeCommandsAndStarMarksWithVerboseOff) {
  Write("Analyze_Automation_Script.txt",
        "VerboseOff\nMoveInventoryToAnalyze\nAnalyze\nStoreAnalyzedInventory\nStarStarWaitSeconds 0\nCloseStarStar\nDestroyCargo\n");
  QA.Toggle_Analyze(9, &Connection);
  for (int i = 0; i < 7; ++i) Frame();
  EXPECT_TRUE(QA.AnalyzeGo);
  EXPECT_TRUE(QA.AnalyzeReturnItem);
  ASSERT_EQ(Connection.Sent.size(), 9u);
  EXPECT_EQ(Connection.Sent[0], "inv 9 1:0 12:0 x1");
  EXPECT_EQ(Connection.Sent[1], "inv 9 1:0 11:0 x99");
  EXPECT_EQ(Connection.Sent[8], "inv 9 1:7 11:0 x99");
  QA.Log_Game_Result("Success");
  QA.Toggle_Analyze(9, &Connection);
  const std::string log = Log(true);
  EXPECT_NE(log.find("\n****\n"), std::string::npos);
  EXPECT_EQ(log.find("Analyze\n"), std::string::npos);  // no echo with verbose off
  EXPECT_NE(log.find(" >>>>>> GAME_RESULT : Success\n"), std::string::npos);
  EXPECT_NE(log.find("\n\nStop_Analyze : User Toggled Stop Analyze "), std::string::npos);
}

TEST_F(QAScript, FailuresStopWithTheirReasons) {
  // No script file.
  QA.Toggle_Analyze(1, &Connection);
  EXPECT_FALSE(QA.Is_Analyze_Running());
  EXPECT_NE(Log(true).find("ERROR : Cannot open Automation scripts file : Analyze_Automation_Script.txt\n"
                           "\n\nStop_Analyze : Error: Cannot Open Auotmation Scripts"),
            std::string::npos);
  // A missing item list.
  Write("Manufacture_Automation_Script.txt", "GetNextItemFromFile nothing.txt\n");
  QA.Toggle_Manufacture(1, &Connection);
  Frame();
  EXPECT_FALSE(QA.Is_Manufacture_Running());
  EXPECT_NE(Log().find("Error : Cannot Open item list file nothing.txt\nStop_Manufacture : Close File"),
            std::string::npos);
  // No connection: the error line, nothing sent, the script goes on.
  Write("Analyze_Automation_Script.txt", "SlashCommand /x\n");
  QA.Toggle_Analyze(1, nullptr);
  Frame();
  EXPECT_TRUE(QA.Is_Analyze_Running());
  EXPECT_NE(Log(true).find("Error: Lost Connection Channel : Unable to send packets\n"), std::string::npos);
  // Starting the other kind stops this one.
  QA.Toggle_Manufacture(1, &Connection);
  EXPECT_FALSE(QA.Is_Analyze_Running());
  EXPECT_TRUE(QA.Is_Manufacture_Running());
  QA.Stop_Manufacture("User Deactivated Manufacture Panel");
  EXPECT_FALSE(QA.Is_Manufacture_Running());
  EXPECT_NE(Log().find("Stop_Manufacture : User Deactivated Manufacture Panel"), std::string::npos);
}

TEST_F(QAScript, OverlongLinesAndOverlongScriptsAreReportedAndCut) {
  std::string script = "SlashCommand /" + std::string(300, 'x') + "\n";
  for (int i = 0; i < 300; ++i) script += "SlashCommand /" + std::to_string(i) + "\n";
  Write("Manufacture_Automation_Script.txt", script);
  QA.Toggle_Manufacture(1, &Connection);
  EXPECT_EQ(QA.Get_Line_Count(), 256);
  Frame();
  EXPECT_EQ(Connection.Sent, std::vector<std::string>{"chat 4 /0"});
  const std::string log = Log();
  EXPECT_NE(log.find("ERROR : Script line 1 longer than 255 characters skipped"), std::string::npos);
  EXPECT_NE(log.find("ERROR : Script longer than 256 lines"), std::string::npos);
}

}  // namespace

// With the program's own clock, a script's wait is measured on a clock that a correction of the system's
// calendar does not step: stepped back two minutes or on by an hour in the middle of a wait of 3 s, the
// script goes on once, and only once, the 3 s have passed.
TEST_F(QAScript, AWaitWithTheProgramsClockOutlastsNoStepOfTheCalendar) {
  Write("Manufacture_Automation_Script.txt", "WaitSeconds 3\nSlashCommand /after\nWaitSeconds 1000\n");
  struct Case {
    const char* What;
    int64_t StepMs;
  };
  for (const Case& c : {Case{"stepped back two minutes", -120000}, Case{"stepped on by an hour", 3600000}}) {
    SCOPED_TRACE(c.What);
    plat::Set_Manual_Clock(true, 50000);
    QAAutomationClass qa;  // the program's clock
    RecordingConnection connection;
    qa.Toggle_Manufacture(1, &connection);
    plat::Advance_Manual_Clock(1000);
    qa.Next_Command();  // WaitSeconds 3, from second 1 on
    ASSERT_EQ(qa.Get_Current_Line(), 1);
    plat::Step_Calendar_Clock(c.StepMs);
    int seconds = 1;
    while (connection.Sent.empty() && seconds < 10) {
      plat::Advance_Manual_Clock(1000);
      ++seconds;
      qa.Next_Command();
    }
    EXPECT_EQ(seconds, 5) << "the script went on at second " << seconds << ", not once second 4 had passed";
    EXPECT_EQ(connection.Sent, std::vector<std::string>{"chat 4 /after"});
    plat::Step_Calendar_Clock(-c.StepMs);
    qa.Toggle_Manufacture(1, &connection);
    plat::Set_Manual_Clock(false);
  }
}
