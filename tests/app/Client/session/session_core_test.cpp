// The session base and the space client's life and frame, against a connection of the test's own that
// records what is sent and hands out scripted messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <typeinfo>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/session/client.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_table.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/world/eff_o.h"
#include "Qflib/ini.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pklifecycle.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/physics/px.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

// Messages in, messages out.
class ScriptConnection : public ConnectionClass {
 public:
  // Records the type of the built raw message, or -1 when none could be built. Debug messages are
  // also unpacked, so that tests can compare their values.
  bool Send_Packet(PacketClass* packet) override {
    std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
    Sent.push_back(raw != nullptr ? raw->Header.Type : -1);
    if (auto* debug = dynamic_cast<DebugPacketClass*>(packet)) Debug.push_back({debug->GameID, debug->Command, debug->UserData});
    return true;
  }
  // An empty entry of Incoming stands for a message the connection dropped.
  std::unique_ptr<PacketClass> Get_Packet() override {
    // A null result has two meanings, and this flag separates them: false for an empty queue, true
    // for a dropped message. It describes the latest call, so the caller has to ask before
    // fetching again.
    Dropped = false;
    if (Incoming.empty()) return nullptr;
    std::unique_ptr<PacketClass> packet = std::move(Incoming.front());
    Incoming.pop_front();
    Dropped = packet == nullptr;
    return packet;
  }
  bool Dropped_Message() override { return Dropped; }
  bool Is_Finished() override { return Finished; }
  // Fills in only the silent seconds; the six float outputs stay as the caller left them.
  bool Get_Link_Statistics(float*, float*, float*, float*, float*, float*, int32_t* count) override {
    if (count != nullptr) *count = SilentSeconds;
    return true;
  }

  struct DebugSent {
    int32_t GameID, Command, UserData;
  };
  std::vector<int> Sent;
  std::vector<DebugSent> Debug;
  std::deque<std::unique_ptr<PacketClass>> Incoming;
  bool Finished = false;
  int32_t SilentSeconds = 0;
  bool Dropped = false;
};

// A message whose handler answers from a script and counts its calls.
class WaitingPacket : public PacketClass {
 public:
  // waits is the number of calls that answer "not yet" before one succeeds.
  WaitingPacket(std::vector<int>* log, int id, int waits) : Log(log), Id(id), Waits(waits) {}
  bool Process_Packet(PacketSessionClass*) override {
    Log->push_back(Id);
    // The decrement comes after the comparison: with waits 2 the calls see 2, 1 and 0, so the
    // third returns true. The id is logged on each call, which makes repeats visible.
    return Waits-- <= 0;
  }
  std::vector<int>* Log;
  int Id;
  int Waits;
};

// The session with its start passed, as after the server's Start message.
class StartedSession : public SpaceClientClass {
 public:
  StartedSession() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  // Clears the flag directly, so a test can choose the frame in which the world begins to run.
  void Start_Now() { NotStarted = false; }
};

// Counts how often the process list runs it. Tests keep it as a local, so it must leave the list
// before it goes out of scope.
class CountingNode : public PxProcessNode {
 public:
  void Process() override { ++Count; }
  int Count = 0;
};

class SessionTest : public ::testing::Test {
 protected:
  // A hand-driven clock starting at 5000 makes frame times exact. It is a process-wide setting,
  // hence the switch back in TearDown.
  void SetUp() override { plat::Set_Manual_Clock(true, 5000); }
  void TearDown() override { plat::Set_Manual_Clock(false); }

  // The session on a connection of the test's own; the session owns it.
  ScriptConnection* Connect(ClientClass& session) {
    auto connection = std::make_unique<ScriptConnection>();
    // Taken before the move empties the unique_ptr. It is valid only as long as the session keeps
    // this connection.
    ScriptConnection* raw = connection.get();
    session.Install_Connection(std::move(connection));
    return raw;
  }
};

// ---- the tables ----

TEST(SessionTable, KeysOfOneBucketAreAllFoundAndOutliveTheirNeighbours) {
  SessionHashTable<int> table;
  int values[4] = {1, 2, 3, 4};
  const int32_t keys[4] = {5, 5 + 257, 5 + 514, -1};  // -1 is 4294967295 mod 257 = 1: another bucket
  // The table stores the addresses, so the values stay the test's own and later checks can compare
  // pointers.
  for (int i = 0; i < 4; ++i) table.Add(keys[i], &values[i]);
  EXPECT_EQ(table.Get_Count(), 4);
  // 5, 262 and 519 all leave 5 when divided by 257 and share a bucket; -1 has the second one.
  EXPECT_EQ(table.Get_Used_Buckets(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table.Find(keys[i]), &values[i]) << keys[i];
  // A new entry of a used bucket goes right after the bucket's first: list order 5, 5+514, 5+257, -1.
  const std::vector<int*> order = table.Values();
  EXPECT_EQ(order, (std::vector<int*>{&values[0], &values[2], &values[1], &values[3]}));

  // Removing the first entry of a bucket is the delicate case: the bucket's start has to pass to
  // the next entry, or 262 and 519 would no longer be found.
  EXPECT_EQ(table.Remove(5), &values[0]);
  EXPECT_EQ(table.Find(5), nullptr);
  EXPECT_EQ(table.Find(5 + 257), &values[1]);
  EXPECT_EQ(table.Find(5 + 514), &values[2]);
  EXPECT_EQ(table.Remove(5 + 514), &values[2]);
  EXPECT_EQ(table.Remove(5 + 257), &values[1]);
  // The shared bucket counts as unused once its last entry is gone, which leaves the one of -1.
  EXPECT_EQ(table.Get_Used_Buckets(), 1);
  // Removing an unknown key returns null and is not an error.
  EXPECT_EQ(table.Remove(77), nullptr);
}

TEST_F(SessionTest, NullItemStandsUnderMinusOneFromTheStart) {
  ClientClass session;
  // Nothing was added before this lookup, so the constructor itself must enter the item.
  ClientItemClass* item = session.Find_Item(-1);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->Get_Name(), "Null Item");
  EXPECT_EQ(item->Get_Template_ID(), -1);
  EXPECT_EQ(item->Get_Item_Type(), -1);
  EXPECT_EQ(item->Get_Game_Basset(), -1);
  EXPECT_EQ(item->Get_Max_Stack(), 1);
  EXPECT_EQ(item->Peek_Icon(), nullptr);
  EXPECT_EQ(item->Get_Icon_Texture(), nullptr);
  EXPECT_NE(item->Peek_Properties(), nullptr) << "a record of its own when none is given";
}

TEST_F(SessionTest, ItemWithoutIconEntryHasNoIconAndReplacesItsTemplate) {
  TempFolder folder;
  // Base asset 12 exists but names just a file and no icon, so the missing icon comes from the
  // entry and not from a missing section.
  folder.Write_Text("basset.ini", "[BASE-12]\nFILE=crate\n");
  ClientClass session;
  session.Add_Item(new ClientItemClass(40, 1, 2, nullptr, 7, 12, 3, 1, 100, 5, 0, 0, "Crate", "A crate", "Maker"));
  ClientItemClass* item = session.Find_Item(40);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Peek_Icon(), nullptr);
  EXPECT_EQ(item->Get_Icon_Texture(), nullptr);
  EXPECT_STREQ(item->Get_Manufacturer(), "Maker");
  // The same template id 40 again, now with base asset -1 and cost 200. The new item must take the
  // old one's place.
  session.Add_Item(new ClientItemClass(40, 1, 2, nullptr, 7, -1, 3, 1, 200, 5, 0, 0, "Crate", "", ""));
  EXPECT_EQ(session.Find_Item(40)->Get_Cost(), 200);
  // Two entries are the Null Item under -1 and the one item 40; a duplicate would make three.
  EXPECT_EQ(session.Peek_Item_Table().Get_Count(), 2);
}

TEST_F(SessionTest, EffectsEnteredTwiceLeaveTogether) {
  ClientClass session;
  auto* first = new SFXEffectClass(session.Get_Object_Session(), 9, 0, 1000, 0);
  // Shares id 9 with the first effect on purpose, so both stand under one key.
  auto* second = new SFXEffectClass(session.Get_Object_Session(), 9, 0, 1000, 0);
  SceneClass* scene = new SceneClass();
  session.Add_Effect(first, scene, nullptr);
  // An effect may be added with neither scene nor camera.
  session.Add_Effect(second, nullptr, nullptr);
  EXPECT_EQ(first->Peek_Scene(), scene);
  EXPECT_NE(session.Find_Effect(9), nullptr);
  // One call takes out both entries: afterwards 9 is not found, and a second removal returns null.
  EXPECT_NE(session.Remove_Effect(9), nullptr);
  EXPECT_EQ(session.Find_Effect(9), nullptr);
  EXPECT_EQ(session.Remove_Effect(9), nullptr);
  // Removal does not destroy, so the test ends both effects through its own pointers, and only
  // then gives up its reference to the scene.
  first->Destroy();
  second->Destroy();
  scene->Release_Ref();
}

// ---- debug switch and the player's ids ----

TEST_F(SessionTest, DebugCommandTogglesAndSendsOneMessagePerChange) {
  ClientClass session;
  ScriptConnection* connection = Connect(session);
  // Setting the id sends a message at once, so the connection has to be installed beforehand.
  session.Set_Player_ID(41);
  ASSERT_EQ(connection->Debug.size(), 1u);
  EXPECT_EQ(connection->Debug[0].GameID, 41);
  EXPECT_EQ(connection->Debug[0].Command, 33);
  EXPECT_EQ(connection->Debug[0].UserData, 0) << "no -SUPERCLIENT on the command line";

  // The rows run on one session and build on each other: the mode goes on, off, stays off twice,
  // then on and off again. "/debugger" shows that the command is matched by its beginning, while
  // "/deb" is too short and "debug" lacks the slash.
  struct Case {
    const char* Text;
    bool Handled;
    bool DebugAfter;
  } cases[] = {
      {"/debug", true, true},  {"/debugger", true, false}, {"/deb", false, false},
      {"debug", false, false}, {"/debug on", true, true},  {"/debug", true, false},
  };
  // Starts at 1 because of the message from Set_Player_ID. The count may grow by one per change of
  // mode and not otherwise.
  size_t sent = connection->Debug.size();
  for (const Case& c : cases) {
    const bool before = session.Get_Debug_Mode();
    EXPECT_EQ(session.Handle_Command(c.Text), c.Handled) << c.Text;
    EXPECT_EQ(session.Get_Debug_Mode(), c.DebugAfter) << c.Text;
    if (before != c.DebugAfter) {
      ASSERT_EQ(connection->Debug.size(), sent + 1) << c.Text;
      EXPECT_EQ(connection->Debug.back().Command, 30);
      EXPECT_EQ(connection->Debug.back().GameID, 41);
      // The message carries the new state, 1 for on and 0 for off.
      EXPECT_EQ(connection->Debug.back().UserData, c.DebugAfter ? 1 : 0);
      sent = connection->Debug.size();
    } else {
      EXPECT_EQ(connection->Debug.size(), sent) << c.Text;
    }
  }
  // The last row left the mode off, so this sets the value it already has.
  session.Set_Debug_Mode(false);
  EXPECT_EQ(connection->Debug.size(), sent) << "the same value sends nothing";
}

TEST_F(SessionTest, GuildQueriesWithoutShip) {
  ClientClass session;
  ReportCapture reports;
  EXPECT_FALSE(session.Has_Guild_Rank());
  // Checked before the other queries, because the capture gathers reports and those below do
  // report the absent ship.
  EXPECT_EQ(reports.Count(), 0u) << "the rank query is silent";
  EXPECT_EQ(session.Get_Guild_Rank(), 0);
  EXPECT_EQ(session.Get_Guild_Name(), nullptr);
  EXPECT_FALSE(session.Guild_Changed());
  EXPECT_TRUE(reports.Has("!ship"));
}

TEST_F(SessionTest, ProximityIdsCountDownFromMinusOne) {
  ClientClass session;
  // Each call uses up an id, so this is not a plain getter.
  EXPECT_EQ(session.Next_Proximity_ID(), -1);
  EXPECT_EQ(session.Next_Proximity_ID(), -2);
  EXPECT_EQ(session.Next_Proximity_ID(), -3);
}

// ---- the drift filter ----

TEST_F(SessionTest, DriftFilterMovesTheClockOnlyForLongAndLargeDrift) {
  // The rows bracket both limits. An age of 50 ms is not enough even after 200 samples, while 60
  // ms is; yet 60 ms over 64 samples is too short. A negative age stands for an update ahead of
  // session time and must work alike.
  struct Case {
    int Age;
    int Samples;
    bool Moves;
  } cases[] = {{50, 200, false}, {60, 64, false}, {60, 200, true}, {-70, 200, true}, {5, 1000, false}};
  for (const Case& c : cases) {
    // A new session for each row, so that no average or sample count carries over.
    ClientClass session;
    session.Set_Current_Time(100000);
    session.Set_Clock_Correction(1000);
    int64_t correction_before = 1000;
    bool moved = false;
    // Stops at the first move, because the checks below look at the count and average just after
    // they were reset.
    for (int i = 0; i < c.Samples && !moved; ++i) {
      // Server time of an update that is c.Age ms old in session time.
      session.Add_Drift_Sample(int64_t(100000 - c.Age) + session.Get_Clock_Correction());
      moved = session.Get_Clock_Correction() != correction_before;
    }
    EXPECT_EQ(moved, c.Moves) << c.Age << " ms over " << c.Samples;
    if (moved) {
      EXPECT_EQ(session.Get_Drift_Sample_Count(), 0);
      EXPECT_EQ(session.Get_Drift_Average(), 0.0f);
      // The correction moved by the mean age, toward a smaller age.
      const int64_t step = correction_before - session.Get_Clock_Correction();
      // The step must have the sign of the age. Client time is server time less the correction, so
      // at an age of 60 the correction falls below 1000, client times rise and the age shrinks; at
      // -70 it grows.
      EXPECT_GT(step * c.Age, 0) << c.Age;
    }
  }
}

TEST_F(SessionTest, ServerTimesBeyondTheSignedRangeAreClampedAndReported) {
  ClientClass session;
  ReportCapture reports;
  // 2 to the power 40 doesn't fit a signed 32-bit time, so the result stops at the largest value
  // and a report is made.
  EXPECT_EQ(session.Server_To_Client_Time(int64_t(1) << 40), uint32_t(INT32_MAX));
  EXPECT_TRUE(reports.Contains("Time > INT_MAX"));
  session.Set_Clock_Correction(500);
  // The correction is subtracted: 1500 - 500 = 1000.
  EXPECT_EQ(session.Server_To_Client_Time(1500), 1000u);
}

// ---- the frame ----

TEST_F(SessionTest, ConnectionEndingBeforeTheStartReturnsToLoginWithoutAMessage) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  // While the connection lives, a session that has not started just stays.
  EXPECT_EQ(session.Update(false), SpaceClientClass::RESULT_STAY);
  connection->Finished = true;
  ReportCapture reports;
  EXPECT_EQ(session.Update(false), SpaceClientClass::RESULT_LOGIN);
  // Nothing had begun that could be lost, so no message may be left waiting for the player.
  EXPECT_FALSE(session.Is_Lost_Connection_Pending());
}

TEST_F(SessionTest, ConnectionLostAfterTheStartKeepsTheSessionOnTheNullConnection) {
  StartedSession session;
  session.Start_Now();
  // The session replaces this connection during the next Update, so the pointer is not used after
  // that.
  ScriptConnection* connection = Connect(session);
  connection->Finished = true;
  ReportCapture reports;
  // Without a view to ask the player, the message counts as read at the end of the frame.
  EXPECT_EQ(session.Update(false), SpaceClientClass::RESULT_LOGIN);
  EXPECT_TRUE(reports.Contains("lost connection"));
  ASSERT_NE(session.Peek_Connection(), nullptr);
  EXPECT_FALSE(session.Peek_Connection()->Is_Finished()) << "the null connection stands in";
  EXPECT_EQ(session.Update(false), SpaceClientClass::RESULT_STAY);
}

TEST_F(SessionTest, HandlerThatWaitsHoldsItsPacketAndEveryLaterOne) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  std::vector<int> log;
  // Packet 1 finishes at once, 2 asks to wait twice, and 3 would finish at once but stands behind
  // 2. The order of messages matters more than how ready they are.
  connection->Incoming.push_back(std::make_unique<WaitingPacket>(&log, 1, 0));
  connection->Incoming.push_back(std::make_unique<WaitingPacket>(&log, 2, 2));
  connection->Incoming.push_back(std::make_unique<WaitingPacket>(&log, 3, 0));
  session.Update(false);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  // A held packet is tried once per frame. Retrying it within the frame would put more than one
  // further 2 in the log.
  session.Update(false);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
  session.Update(false);
  // The third try succeeds, and packet 3 follows in the same frame.
  EXPECT_EQ(log, (std::vector<int>{1, 2, 2, 2, 3}));
  session.Update(false);
  // A handled packet must not come up again, so an extra frame adds nothing.
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(SessionTest, DroppedMessagesDoNotEndTheFramesLoop) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  std::vector<int> log;
  // A trickle of bad messages among good ones, as a frame finds them: all good ones are handled in
  // that frame.
  for (int id = 1; id <= 3; ++id) {
    // Each empty entry makes Get_Packet return null with Dropped set. A loop that took null for
    // the end of the queue would stop at the very first one.
    for (int bad = 0; bad < 20; ++bad) connection->Incoming.push_back(nullptr);
    connection->Incoming.push_back(std::make_unique<WaitingPacket>(&log, id, 0));
  }
  // A bad message at the very end has to be taken too, before the queue counts as empty.
  connection->Incoming.push_back(nullptr);
  session.Update(false);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(connection->Incoming.empty());
}

TEST_F(SessionTest, ConnectionProblemShowsFromSixteenSilentSeconds) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  // 15 seconds hide the notice and 16 show it. The later fall from 30 to 15 checks that it goes
  // away at the same limit and does not linger.
  const int32_t silences[] = {0, 15, 16, 30, 15, 2};
  const bool shown[] = {false, false, true, true, false, false};
  for (size_t i = 0; i < std::size(silences); ++i) {
    connection->SilentSeconds = silences[i];
    session.Update(false);
    EXPECT_EQ(session.Is_Connection_Problem_Shown(), shown[i]) << silences[i];
  }
}

TEST_F(SessionTest, ProcessListRunsOnceAFrameAfterTheStart) {
  StartedSession session;
  Connect(session);
  CountingNode node;
  // The list links to the local node and does not own it.
  session.Peek_Px_Process_List()->Add(&node);
  session.Update(false);
  EXPECT_EQ(node.Count, 0) << "before the start the world does not run";
  session.Start_Now();
  session.Update(false);
  session.Update(false);
  // Two frames since the start give two runs; the earlier frame added none.
  EXPECT_EQ(node.Count, 2);
  // node was declared after session and is destroyed first, so the list must let go of it here.
  session.Peek_Px_Process_List()->Remove(&node);
}

TEST_F(SessionTest, FrameTakesTheProgramClockAndFlipsParity) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  Connect(session);
  // This frame sets the starting time; without it the elapsed time below would not be just the 40
  // ms added by hand.
  session.Update(false);
  const uint32_t parity = session.Get_Frame_Parity();
  plat::Advance_Manual_Clock(40);
  session.Update(false);
  EXPECT_EQ(session.Peek_Current_Time(), Get_Program_Time_Ms());
  EXPECT_EQ(session.Get_Frame_Elapsed_Ms(), 40u);
  EXPECT_NE(session.Get_Frame_Parity(), parity);
}

TEST_F(SessionTest, LogoffSendsEachRequestAndTheConfirmationSetsTheResult) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  // The second request does not wait for an answer to the first. Both are sent, and the later kind
  // is the one remembered.
  session.Log_Off(SpaceClientClass::LOGOFF_LOGIN);
  session.Log_Off(SpaceClientClass::LOGOFF_DESKTOP);
  EXPECT_EQ(std::count(connection->Sent.begin(), connection->Sent.end(), LogoffRequestPacketClass::TYPE), 2);
  EXPECT_EQ(session.Get_Logoff_Kind(), SpaceClientClass::LOGOFF_DESKTOP);

  // The kind and the result use different numbers: 1 gives 3, 2 gives 1 and 3 gives 2. Kind 0
  // stands for a confirmation nobody asked for and 7 for an unknown kind; both give result 0 and a
  // report.
  struct Case {
    int32_t Kind;
    int32_t Result;
    bool Reported;
  } cases[] = {{1, 3, false}, {2, 1, false}, {3, 2, false}, {0, 0, true}, {7, 0, true}};
  for (const Case& c : cases) {
    SpaceClientClass other(nullptr, Absent_Session_Areas());
    Connect(other);
    if (c.Kind != 0) other.Log_Off(c.Kind);
    // Capturing starts after the request, so the count covers the confirmation alone.
    ReportCapture reports;
    other.Confirm_Logoff();
    EXPECT_EQ(other.Get_Result(), c.Result) << c.Kind;
    EXPECT_EQ(reports.Count() > 0, c.Reported) << c.Kind;
  }
}

TEST_F(SessionTest, ClientTypeSettlesForThreeFramesAndSelectsItsView) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  Connect(session);
  // The starting state, checked first because the change below must move the secondary type into
  // the previous one.
  EXPECT_EQ(session.Get_Client_Type(), SpaceClientClass::CLIENT_TYPE_SECONDARY);
  EXPECT_EQ(session.Get_Previous_Client_Type(), SpaceClientClass::CLIENT_TYPE_MOVIE);
  EXPECT_EQ(session.Get_Settle_Count(), 3);
  // A known type also picks the current view, marks the view as changed and starts the settling at
  // 3.
  session.Set_Client_Type(SpaceClientClass::CLIENT_TYPE_SPACE);
  EXPECT_EQ(session.Get_Previous_Client_Type(), SpaceClientClass::CLIENT_TYPE_SECONDARY);
  EXPECT_EQ(session.Peek_Current_View(), session.Peek_Main_View());
  EXPECT_TRUE(session.Is_View_Changed());
  EXPECT_EQ(session.Get_Settle_Count(), 3);
  // The value is stored as it stands, so code that reads the type back can meet one that has no
  // view.
  session.Set_Client_Type(9);
  EXPECT_EQ(session.Get_Client_Type(), 9) << "an unknown type is kept without a view change";
}

// ---- start-up files and shared tables ----

TEST_F(SessionTest, ColoursStopAtTheFirstMissingSection) {
  TempFolder folder;
  // Color01 is left out. Sections are read by rising number, so the gap ends the list at one
  // colour and Color02 is not reached.
  folder.Write_Text("colors.ini", "[Color00]\nRGB=0.5,0.25,1\n[Color02]\nRGB=1,0,0\n");
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  session.Load_Colors();
  ASSERT_EQ(session.Get_Colors().size(), 1u);
  EXPECT_FLOAT_EQ(session.Get_Colors()[0].y, 0.25f);
}

TEST_F(SessionTest, PlayerCameraFileStartsAsACopyOfTheSharedOne) {
  TempFolder folder;
  // Mode02 is left out, so only modes 00 and 01 count although Mode03 exists.
  folder.Write_Text("spacecam.ini", "[Mode00]\nFOV=60\n[Mode01]\nHeading=90\nDistance=12\n[Mode03]\nHeading=5\n");
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  // The ticket's first word goes into the file name, so it has to be set before the camera modes
  // are loaded.
  session.Get_Ticket().FirstWord = 7;
  EXPECT_EQ(session.Get_Camera_File_Name(), "cam7.ini");
  session.Load_Camera_Modes();
  EXPECT_EQ(session.Get_Camera_Mode_Count(), 2u);
  INIClass copy;
  // Loading the modes must have written this file, since the test made just spacecam.ini.
  ASSERT_TRUE(copy.Load_File(folder.File("cam7.ini").c_str()));
  EXPECT_EQ(copy.Get_Int("Mode01", "Heading", 0), 90);

  // The current mode goes back in degrees.
  session.Set_Camera_Mode(1);
  // Headings are held in radians in memory and in degrees in the file: 0.5 radians is written as
  // about 28.648.
  session.Current_Camera_Mode()->Heading = 0.5f;
  EXPECT_TRUE(session.Save_Camera_Mode());
  INIClass saved;
  ASSERT_TRUE(saved.Load_File(folder.File("cam7.ini").c_str()));
  EXPECT_NEAR(saved.Get_Float("Mode01", "Heading", 0.0f), 28.6479f, 0.001f);
  // A value that was not changed has to survive the save.
  EXPECT_FLOAT_EQ(saved.Get_Float("Mode01", "Distance", 0.0f), 12.0f);
}

TEST_F(SessionTest, TestEffectTimesBelowZeroAreReportedAndTakenAsZero) {
  TempFolder folder;
  // Times in the file are seconds and are stored in milliseconds, so 0.25 becomes 250. The two
  // negative times become 0, and with no distance given the default of 1000 applies.
  folder.Write_Text("fx.ini", "[Spark]\nduration=-1\ndescid=443\nadvance=0.25\ncluster_delay=-2\nplayertarget=yes\n");
  // The list is shared by the process and loading appends to it, so the test measures growth and
  // reads the last entry.
  const size_t before = Get_Test_Effects().size();
  ReportCapture reports;
  ASSERT_TRUE(Load_Test_Effects("fx.ini"));
  ASSERT_EQ(Get_Test_Effects().size(), before + 1);
  const TestEffectRecord& effect = Get_Test_Effects().back();
  EXPECT_EQ(effect.Duration, 0);
  EXPECT_EQ(effect.DescriptorID, 443);
  EXPECT_EQ(effect.Advance, 250);
  EXPECT_EQ(effect.ClusterDelay, 0);
  EXPECT_TRUE(effect.PlayerTarget);
  EXPECT_FLOAT_EQ(effect.Distance, 1000.0f);
  EXPECT_TRUE(reports.Contains("f_duration < 0.0f"));
  EXPECT_TRUE(reports.Contains("f_cluster_delay < 0.0f"));
  // A missing file is answered with false.
  EXPECT_FALSE(Load_Test_Effects("missing.ini"));
}

TEST_F(SessionTest, SharedTablesLoadForTheFirstSessionAndGoWithTheLast) {
  TempFolder folder;
  folder.Write_Text("cskill_t.ini", "[All Skills]\n0=Piloting\n1=Trading\n[Piloting]\nName=Piloting\n[Trading]\nName=Trading\n");
  SpaceClientClass first(nullptr, Absent_Session_Areas());
  SpaceClientClass second(nullptr, Absent_Session_Areas());
  // The counts below are absolute, so no earlier session may still hold the tables.
  ASSERT_EQ(SpaceClientClass::Get_Shared_Table_Users(), 0);
  // The result is the number of users after the call: 1 and 2 while loading, then 1 and 0 while
  // releasing.
  EXPECT_EQ(first.Load_Ini_Tables(), 1);
  const unsigned skills = SkillNamesDatabase::Max_Skill();
  EXPECT_GT(skills, 0u);
  // The cursor table keeps a count of its own, which rises once for the shared load and not once
  // per session.
  EXPECT_EQ(Get_Mouse_Cursor_Table_Users(), 1);
  EXPECT_EQ(second.Load_Ini_Tables(), 2);
  EXPECT_EQ(Get_Mouse_Cursor_Table_Users(), 1) << "loaded once for both";
  EXPECT_EQ(first.Release_Shared_Managers(), 1);
  EXPECT_EQ(SkillNamesDatabase::Max_Skill(), skills) << "still in use";
  EXPECT_EQ(second.Release_Shared_Managers(), 0);
  // When the last user leaves, the tables are emptied, not merely marked as unused.
  EXPECT_EQ(SkillNamesDatabase::Max_Skill(), 0u);
  EXPECT_EQ(Get_Mouse_Cursor_Table_Users(), 0);
  // The next session loads them again.
  EXPECT_EQ(first.Load_Ini_Tables(), 1);
  EXPECT_EQ(SkillNamesDatabase::Max_Skill(), skills);
  EXPECT_EQ(first.Release_Shared_Managers(), 0);
}

TEST(SessionText, SplitWordsAndTrim) {
  // N is the greatest number of pieces, and the last piece takes the rest unsplit, as in "hello
  // there". Leading and repeated separators are skipped, but the rest keeps its tail: "  a  b  "
  // with 2 gives "a" and "b  ". Fewer words give fewer pieces, and 0 gives none.
  struct Case {
    const char* Text;
    int N;
    std::vector<std::string> Pieces;
  } cases[] = {
      {"/tell bob hello there", 3, {"/tell", "bob", "hello there"}},
      {"  a  b  ", 2, {"a", "b  "}},
      {"one", 3, {"one"}},
      {"whole text", 1, {"whole text"}},
      {"anything", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    Split_Words(c.Text, " ", c.N, &out);
    EXPECT_EQ(out, c.Pieces) << c.Text << " / " << c.N;
  }
  std::string trimmed;
  // Tabs and line ends are cut like blanks at both ends, while the blank inside stays.
  Trim_Copy("  \t padded text \n", &trimmed);
  EXPECT_EQ(trimmed, "padded text");
}

// The start-up check names the areas a program lacks.
TEST(SessionAreas, TheAbsentAreasAreNamed) {
  // The order is part of the check, since the vectors are compared element by element.
  const std::vector<std::string> all = {"views and cameras", "HUD and cockpit", "chat and social windows",
                                        "scripted movies", "sector sound", "developer tools"};
  // Copies the names into strings, so that the comparison goes by text and not by pointer.
  auto names = [](const SessionAreas& areas) {
    std::vector<std::string> out;
    for (const char* name : Absent_Areas_Among(areas)) out.push_back(name);
    return out;
  };
  EXPECT_EQ(names(Absent_Session_Areas()), all);
  sessiontest::NullHudArea hud;
  sessiontest::NullSoundArea sound;
  // Null stands for an area that is absent. With the HUD and sound given, four of the six names
  // remain.
  EXPECT_EQ(names(sessiontest::SessionAreasOf(nullptr, &hud, nullptr, nullptr, &sound)),
            (std::vector<std::string>{"views and cameras", "chat and social windows", "scripted movies",
                                      "developer tools"}));
}

}  // namespace

// Declared outside the unnamed namespace, which would give it internal linkage and keep it from
// linking to the real function.
extern "C" int Tess_Fuzz_Session_Files(const uint8_t* data, size_t size);

namespace {

// The fuzz entry over its seed and every cut of it.
TEST(SessionFilesFuzz, SeedAndItsCutsLoadSafely) {
  // Opened in binary mode, so that no line-end translation changes the seed's bytes.
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/session_files/seed_0", std::ios::binary);
  // The extra brackets around the first iterator keep this from being read as a function
  // declaration.
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened also ends up as an empty string; without this check the loop
  // would test nothing but empty input.
  ASSERT_FALSE(seed.empty());
  ReportCapture quiet;
  // Steps of 7 include the empty input but reach the full length only when the size is a multiple
  // of 7, so the whole seed is run separately below.
  for (size_t cut = 0; cut <= seed.size(); cut += 7)
    EXPECT_EQ(Tess_Fuzz_Session_Files(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
  EXPECT_EQ(Tess_Fuzz_Session_Files(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), 0);
}

}  // namespace

namespace {

// ---- Init and Shutdown in order, against recording areas ----

std::vector<std::string>& Calls() {
  // One list for all recording classes, because the test is about the order between them. It lives
  // as long as the program.
  static std::vector<std::string> calls;
  return calls;
}

// A window of the areas that records its opening and its release.
template <typename Base>
class CoreWindow : public Base {
 public:
  // These windows are members of their area, so a release is recorded and deletes nothing.
  explicit CoreWindow(const char* name) : Name(name) {}
  void Open_For_Session() override { Calls().push_back("activate " + Name); }
  void Release_From_Session() override { Calls().push_back("release " + Name); }
  std::string Name;
};

// The views, camera manager and verb manager belong to the session, which deletes them.
class CoreMainView : public sessiontest::NullMainView {
 public:
  // Recorded in the destructor, since the deletion by the session is itself one of the expected
  // steps.
  ~CoreMainView() override { Calls().push_back("delete main"); }
  // Tells a real camera from a null one. Neither expected list has "main camera none", so taking
  // the camera away during Init or Shutdown would fail the test.
  CameraClass* Set_Camera(CameraClass* camera) override {
    Calls().push_back(camera != nullptr ? "main camera" : "main camera none");
    return camera;
  }
  void Bridge_Layout() override { Calls().push_back("bridge layout"); }
};
class CoreLoadingView : public sessiontest::NullLoadingView {
 public:
  ~CoreLoadingView() override { Calls().push_back("delete loading"); }
};
class CoreCameras : public sessiontest::NullCameraManager {
 public:
  ~CoreCameras() override { Calls().push_back("delete cameras"); }
  // Connecting and disconnecting come through one call with a flag, recorded as two names so that
  // each has its own place in the order.
  void Connect_Module_Signal(SpaceClientClass*, bool on) override {
    Calls().push_back(on ? "connect signal" : "disconnect signal");
  }
};
class CoreVerbs : public sessiontest::NullVerbs {
 public:
  ~CoreVerbs() override { Calls().push_back("delete verbs"); }
};

// Makes its objects with new because the session deletes them; the address of a member would not
// do here.
class CoreViewArea : public sessiontest::NullViewArea {
 public:
  SessionMainView* Create_Main_View(ClientTask*) override {
    Calls().push_back("create main");
    return new CoreMainView;
  }
  SessionLoadingView* Create_Loading_View(ClientTask*) override {
    Calls().push_back("create loading");
    return new CoreLoadingView;
  }
  SessionCameraManager* Create_Camera_Manager(SpaceClientClass*) override {
    Calls().push_back("create cameras");
    return new CoreCameras;
  }
};

// Hands out addresses of its own members, so the area must outlive the session. The verb manager
// is the exception: the session deletes it, so it is made with new.
class CoreHudArea : public sessiontest::NullHudArea {
 public:
  SessionLineDisplay* Create_Line_Display(SpaceClientClass*) override { return Made("line", &Line); }
  SessionGalaxyMap* Create_Galaxy_Map(SpaceClientClass*) override { return Made("galaxy", &Galaxy); }
  SessionWindow* Create_Cockpit_Object(SpaceClientClass*) override { return Made("cockpitobject", &CockpitObject); }
  SessionWindow* Create_Cockpit_Window(SpaceClientClass*) override { return Made("cockpit", &Cockpit); }
  SessionBridge* Create_Bridge(SpaceClientClass*) override { return Made("bridge", &Bridge); }
  SessionWindow* Create_Hot_Keys(SpaceClientClass*) override { return Made("hotkeys", &HotKeys); }
  SessionTalkWindow* Create_Talk_Window(SpaceClientClass*) override { return Made("talk", &Talk); }
  SessionWindow* Create_Menu_View(SpaceClientClass*) override { return Made("menu", &Menu); }
  SessionVerbs* Create_Verb_Manager(SpaceClientClass*) override {
    Calls().push_back("create verbs");
    return new CoreVerbs;
  }
  void Load_Gutter_Colors(const char* file) override { Calls().push_back(std::string("gutter colours ") + file); }
  void Release_Gutter_Colors() override { Calls().push_back("gutter colours released"); }

  CoreWindow<sessiontest::NullLineDisplay> Line{"line"};
  CoreWindow<sessiontest::NullGalaxyMap> Galaxy{"galaxy"};
  CoreWindow<sessiontest::NullWindow> CockpitObject{"cockpitobject"};
  CoreWindow<sessiontest::NullWindow> Cockpit{"cockpit"};
  CoreWindow<sessiontest::NullBridge> Bridge{"bridge"};
  CoreWindow<sessiontest::NullWindow> HotKeys{"hotkeys"};
  CoreWindow<sessiontest::NullTalkWindow> Talk{"talk"};
  CoreWindow<sessiontest::NullWindow> Menu{"menu"};

 private:
  // Keeps the window's own type, so one helper serves all the Create calls that return a member,
  // whatever interface they return.
  template <typename Window>
  static Window* Made(const char* name, Window* window) {
    Calls().push_back(std::string("create ") + name);
    return window;
  }
};

class CoreSocialArea : public sessiontest::NullSocialArea {
 public:
  SessionChatPanel* Create_Chat_Panel(SpaceClientClass*) override {
    Calls().push_back("create chat");
    return &Chat;
  }
  CoreWindow<sessiontest::NullChatPanel> Chat{"chat"};
};

// The three areas a session builds its views and windows with.
class RecordingAreas {
 public:
  // Empties the shared list, so that records of an earlier test do not come before the first call.
  RecordingAreas() { Calls().clear(); }
  // The result points into this object, which therefore has to live longer than the session built
  // from it.
  SessionAreas Areas() { return sessiontest::SessionAreasOf(&Views, &Hud, &Social); }

  CoreViewArea Views;
  CoreHudArea Hud;
  CoreSocialArea Social;
};

TEST_F(SessionTest, InitAndShutdownBuildAndReleaseInOrder) {
  TempFolder folder;
  RecordingAreas areas;
  {
    // The inner scope ends the session while areas still exists.
    SpaceClientClass session(nullptr, areas.Areas());
    session.Init();
    // Chat, line, cockpit and talk are opened right after they are made; the other windows are
    // created but stay closed. The main view has to exist before it gets its camera, and the
    // camera manager before its signal is connected.
    const std::vector<std::string> init = {
        "create verbs",   "gutter colours gutter_color.ini", "create chat",    "activate chat",
        "create line",    "activate line",  "create galaxy",  "create cockpitobject", "create cockpit",
        "activate cockpit", "create bridge", "create hotkeys", "create menu",   "create main",
        "create loading", "create talk",    "activate talk",  "main camera",
        "create cameras", "connect signal", "bridge layout"};
    EXPECT_EQ(Calls(), init);
    // The secondary space view is current, a plain game view.
    ASSERT_NE(session.Peek_Secondary_View(), nullptr);
    EXPECT_EQ(session.Peek_Current_View(), session.Peek_Secondary_View());
    // Compares the exact type; an object of a derived class would fail here.
    EXPECT_EQ(typeid(*session.Peek_Secondary_View()), typeid(ClientViewClass));
    EXPECT_NE(session.Peek_Player_Record(), nullptr);
    // Until something else is chosen, chat lines go to the panel itself.
    EXPECT_EQ(session.Peek_Chat_Window(), session.Peek_Chat_Panel());
    EXPECT_EQ(session.Get_Settle_Count(), 3);
    EXPECT_EQ(SpaceClientClass::Get_Shared_Table_Users(), 1);

    // Starts a new record, so that the list below holds the steps of Shutdown alone.
    Calls().clear();
    session.Shutdown();
    // This is not simply Init backwards. The signal is disconnected before its camera manager is
    // deleted, and the verb manager, made first, goes last. Windows that were not opened are
    // released as well.
    const std::vector<std::string> shutdown = {
        "release talk",   "disconnect signal", "delete cameras",  "release line",    "release cockpit",
        "release galaxy", "release cockpitobject", "release bridge", "release hotkeys", "release chat",
        "release menu",      "delete main",     "delete loading",  "gutter colours released",
        "delete verbs"};
    EXPECT_EQ(Calls(), shutdown);
    EXPECT_EQ(SpaceClientClass::Get_Shared_Table_Users(), 0);
    // The pointer must be null after the deletion, because the session object lives on until the
    // scope ends.
    EXPECT_EQ(session.Peek_Main_View(), nullptr);
    EXPECT_EQ(session.Peek_Render_State_Table(), nullptr);
  }
}

// A program without the areas: the session starts and ends with nothing of theirs to show.
TEST_F(SessionTest, WithTheAbsentAreasASessionStartsAndEndsWithNothingToShow) {
  TempFolder folder;
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  session.Init();
  // Code using the views and windows must be ready for null: Init succeeds without any of them.
  EXPECT_EQ(session.Peek_Main_View(), nullptr);
  EXPECT_EQ(session.Peek_Loading_View(), nullptr);
  EXPECT_EQ(session.Peek_Chat_Panel(), nullptr);
  EXPECT_EQ(session.Peek_Line_Display(), nullptr);
  EXPECT_EQ(session.Peek_Bridge(), nullptr);
  EXPECT_EQ(session.Peek_Camera_Manager(), nullptr);
  EXPECT_EQ(session.Peek_Verb_Manager(), nullptr);
  // The secondary view is built by the session itself, so there is a current view even without a
  // view area.
  EXPECT_EQ(session.Peek_Current_View(), session.Peek_Secondary_View());
  EXPECT_NE(session.Peek_Channel_Sounds(), nullptr);
  // A frame, a drawing and the shutdown must all get by without the areas.
  session.Update(false);
  session.Render();
  EXPECT_EQ(session.Shutdown(), 1);
  EXPECT_EQ(SpaceClientClass::Get_Shared_Table_Users(), 0);
}

}  // namespace

namespace {

// Counts down in Render, not in Update, so frames that draw nothing do not use up the settling.
TEST_F(SessionTest, SettleFramesCountDownOnlyOnceTheSessionDraws) {
  StartedSession session;
  Connect(session);
  session.Render();
  EXPECT_EQ(session.Get_Settle_Count(), 3) << "before the start nothing is drawn";
  session.Start_Now();
  // Three drawings take the count from 3 to 2, 1 and 0.
  for (int expected = 2; expected >= 0; --expected) {
    session.Render();
    EXPECT_EQ(session.Get_Settle_Count(), expected);
  }
  // One more drawing checks that the count stops at 0 and does not go below.
  session.Render();
  EXPECT_EQ(session.Get_Settle_Count(), 0);
  session.Set_Client_Type(SpaceClientClass::CLIENT_TYPE_SPACE);
  EXPECT_EQ(session.Get_Settle_Count(), 3) << "a view change settles again";
}

}  // namespace

namespace {

// A message whose handler puts another connection in place.
class ReconnectPacket : public PacketClass {
 public:
  explicit ReconnectPacket(int* calls) : Calls(calls) {}
  bool Process_Packet(PacketSessionClass* instance) override {
    ++*Calls;
    // Destroys the old connection and its queue while the session's packet loop is still running.
    // This packet was already moved out of the queue, so it outlives the call. The cast holds
    // because the tests pass a SpaceClientClass.
    static_cast<ClientClass*>(instance)->Install_Connection(nullptr);
    return true;
  }
  int* Calls;
};

TEST_F(SessionTest, HandlerThatReplacesTheConnectionEndsThePacketLoopSafely) {
  SpaceClientClass session(nullptr, Absent_Session_Areas());
  ScriptConnection* connection = Connect(session);
  int calls = 0;
  std::vector<int> log;
  connection->Incoming.push_back(std::make_unique<ReconnectPacket>(&calls));
  // Still waits in the old queue when the first handler runs; it must go with that queue and not
  // be handled.
  connection->Incoming.push_back(std::make_unique<WaitingPacket>(&log, 1, 0));
  session.Update(false);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.empty()) << "the old connection's later messages went with it";
  // Having been given a null connection does not count as a lost one, so the session goes on.
  EXPECT_EQ(session.Update(false), SpaceClientClass::RESULT_STAY);
}

}  // namespace

namespace {

TEST_F(SessionTest, ASessionRegistersItsControlKeysForItsLife) {
  TempFolder folder;
  // Declared before the session, so the areas it points to are destroyed after it.
  RecordingAreas areas;
  SpaceClientClass session(nullptr, areas.Areas());
  session.Init();
  // The lookup goes by the session's address, so each session has its own registration, made by
  // the end of Init.
  EXPECT_NE(ControlKeysManager::Find_Instance(&session), nullptr);
  session.Shutdown();
  // The session object still exists here, so the removal has to be done by Shutdown and not by the
  // destructor.
  EXPECT_EQ(ControlKeysManager::Find_Instance(&session), nullptr);
}

}  // namespace
