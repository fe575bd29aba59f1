// The wrappers of a connection: the packet log (row forms, its private folder under the state folder
// and the fallback), the four-second averages with the statistics' other values set, the per-name
// statistics, and the local listener registry behind the factory.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/cmdline.h"
#include "Qflib/ini.h"
#include "app/Common/average.h"
#include "app/Common/connect.h"
#include "app/Common/dbgconn.h"
#include "app/Common/local_listener.h"
#include "app/Packets/pkversion.h"
#include "app/dbgmgr/program_clock.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "tests/support/stranger_user.h"
#include "tests/support/temp_dir.h"

namespace {

// An inner connection that takes everything and hands out queued messages.
class Inner : public ConnectionClass {
 public:
  bool Send_Raw_Packet(RawPacketClass*) override {
    ++RawSent;
    return true;
  }
  bool Send_Packet(PacketClass*) override {
    ++Sent;
    return true;
  }
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Queue.empty()) return nullptr;
    std::unique_ptr<PacketClass> next = std::move(Queue.front());
    Queue.pop_front();
    return next;
  }
  bool Get_Link_Statistics(float* a, float* b, float* c, float* d, float* e, float* f, int32_t* n) override {
    if (!Answers) return false;
    *a = 1;
    *b = 2;
    *c = 3;
    *d = 4;
    *e = 5;
    *f = 6;
    *n = 7;
    return true;
  }
  std::deque<std::unique_ptr<PacketClass>> Queue;
  int RawSent = 0;
  int Sent = 0;
  bool Answers = false;
};

// A message with a 20-byte payload whose Describe text starts with a name and a blank.
class ProbePacket : public PacketClass {
 public:
  explicit ProbePacket(int n) : N(n) {}
  int32_t Get_Payload_Size() override { return 20; }
  int32_t Describe(char* buffer, int32_t size) override { return Describe_Text(buffer, size, "Probe { N=%d }", N); }
  int N;
};

class ClockedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Set_Manual_Clock(true, 50000);
    Reset_Program_Clock();
    Get_Program_Time_Ms();
  }
  void TearDown() override { plat::Set_Manual_Clock(false); }
};

class FileLogTest : public ClockedTest {
 protected:
  void SetUp() override {
    ClockedTest::SetUp();
    const char* old = std::getenv("XDG_STATE_HOME");
    OldState = old != nullptr ? old : "";
    HadState = old != nullptr;
    setenv("XDG_STATE_HOME", Dir.P("state").c_str(), 1);
    Release_Network_INI();
    Forget_Network_Log_Folder();
  }
  void TearDown() override {
    if (HadState) {
      setenv("XDG_STATE_HOME", OldState.c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
    Release_Network_INI();
    Forget_Network_Log_Folder();
    ClockedTest::TearDown();
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempDir Dir{"netlog"};
  std::string OldState;
  bool HadState = false;
};

TEST_F(FileLogTest, RowsCarryTimeDirectionSerialSizeTextAndClock) {
  namespace fs = std::filesystem;
  auto inner = std::make_unique<Inner>();
  Inner* raw_inner = inner.get();
  std::string file;
  {
    FileLogConnectionClass log(std::move(inner), "GlobalServer_Client-127.0.0.1.6666");
    ASSERT_TRUE(log.Is_Logging());
    file = log.Get_File_Name();
    EXPECT_EQ(file, Dir.P("state") + "/tessival/glog000/GlobalServer_Client-127.0.0.1.6666-000.log");
    // A message received 3.25 s after the log was opened: 8 payload bytes, so 12 in all.
    plat::Advance_Manual_Clock(3250);
    auto message = std::make_unique<VersionRequestPacketClass>(1, 0);
    const uint32_t serial = message->Serial;
    raw_inner->Queue.push_back(std::move(message));
    std::unique_ptr<PacketClass> got = log.Get_Packet();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Connection, &log);
    char expected[256];
    std::snprintf(expected, sizeof expected, "00:03.250\tReceived\t%8u\t  12\tVersionRequest { Major=1 Minor=0 }\t time=%u",
                  serial, Get_Program_Time_Ms());
    EXPECT_STREQ(log.Get_Row_Text(), expected);

    plat::Advance_Manual_Clock(61000);
    ProbePacket probe(4);
    EXPECT_TRUE(log.Send_Packet(&probe));
    RawPacketClass raw(77, 6);
    std::strcpy(raw.Description, "raw text");
    EXPECT_TRUE(log.Send_Raw_Packet(&raw));
    EXPECT_EQ(raw_inner->Sent, 1);
    EXPECT_EQ(raw_inner->RawSent, 1);
    EXPECT_EQ(log.Get_Packet(), nullptr);
  }
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("00:03.250\tReceived\t", 0), 0u);
  EXPECT_EQ(lines[1].rfind("01:04.250\t    Sent\t", 0), 0u);
  EXPECT_NE(lines[1].find("\t  24\tProbe { N=4 }\t time="), std::string::npos);
  EXPECT_EQ(lines[2].rfind("01:04.250\t    Sent\t       0\t  10\traw text\t time=", 0), 0u);
  // Private: the folder for its owner, the file readable by its owner only.
  EXPECT_EQ(fs::status(fs::path(file).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The next log of the same name takes the next number; a name cannot climb out of the folder.
  FileLogConnectionClass second(std::make_unique<Inner>(), "GlobalServer_Client-127.0.0.1.6666");
  EXPECT_EQ(fs::path(second.Get_File_Name()).filename(), "GlobalServer_Client-127.0.0.1.6666-001.log");
  FileLogConnectionClass sneaky(std::make_unique<Inner>(), "../../etc\\x");
  EXPECT_EQ(fs::path(sneaky.Get_File_Name()).parent_path(), fs::path(file).parent_path());
  EXPECT_EQ(fs::path(sneaky.Get_File_Name()).filename(), ".._.._etc_x-000.log");
  FileLogConnectionClass unnamed(std::make_unique<Inner>(), nullptr);
  EXPECT_EQ(fs::path(unnamed.Get_File_Name()).filename(), "netlog-000.log");
}

TEST_F(FileLogTest, FolderFallsBackToTheOneAboveWhenAllThousandExist) {
  namespace fs = std::filesystem;
  const std::string base = Dir.P("logs/glog");
  Get_Network_INI().Put_String("Network", "LogPath", base.c_str());
  fs::create_directories(Dir.P("logs"));
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "glog%03d", i);
    fs::create_directory(Dir.P(std::string("logs/") + name));
  }
  EXPECT_EQ(Get_Network_Log_Folder(), Dir.P("logs"));
  // Chosen once per process: a free name later changes nothing until the choice is forgotten.
  fs::remove(Dir.P("logs/glog500"));
  EXPECT_EQ(Get_Network_Log_Folder(), Dir.P("logs"));
  Forget_Network_Log_Folder();
  EXPECT_EQ(Get_Network_Log_Folder(), Dir.P("logs/glog500"));

  // A folder that cannot be made leaves the connection without a log, and it still forwards.
  Release_Network_INI();
  Forget_Network_Log_Folder();
  Dir.Put("blocker", "a file where a folder should be");
  Get_Network_INI().Put_String("Network", "LogPath", Dir.P("blocker/sub/glog").c_str());
  auto inner = std::make_unique<Inner>();
  Inner* raw_inner = inner.get();
  FileLogConnectionClass log(std::move(inner), "x");
  EXPECT_FALSE(log.Is_Logging());
  ProbePacket probe(1);
  EXPECT_TRUE(log.Send_Packet(&probe));
  EXPECT_EQ(raw_inner->Sent, 1);
}

// A packet log is written only as a plain file of the user's own: a link, a FIFO or a file with a second
// name in its place (where "LogPath" leads into a folder others write, and all its numbered folders are
// taken) is left alone and what it leads to is kept; the connection goes on without a log.
TEST_F(FileLogTest, APacketLogIsNeverWrittenThroughALink) {
  namespace fs = std::filesystem;
  Get_Network_INI().Put_String("Network", "LogPath", Dir.P("shared/glog").c_str());
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "glog%03d", i);
    fs::create_directories(Dir.P(std::string("shared/") + name));
  }
  ASSERT_EQ(Get_Network_Log_Folder(), Dir.P("shared"));
  // Fills a name's numbers up to the last, which the log then takes.
  const auto fill = [&](const std::string& name) {
    for (int i = 0; i < 999; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "-%03d.log", i);
      Dir.Put("shared/" + name + number, "");
    }
    return Dir.P("shared/" + name + "-999.log");
  };
  const struct {
    const char* Name;
    std::function<void(const std::string& victim)> Plant;
  } cases[] = {
      {"dangling", [&](const std::string& victim) { fs::create_symlink(victim, Dir.P("shared/dangling-000.log")); }},
      {"link",
       [&](const std::string& victim) {
         Dir.Put("victim-link", "precious");
         fs::rename(Dir.P("victim-link"), victim);
         fs::create_symlink(victim, fill("link"));
       }},
      {"second-name",
       [&](const std::string& victim) {
         Dir.Put("victim-hard", "precious");
         fs::rename(Dir.P("victim-hard"), victim);
         fs::create_hard_link(victim, fill("second-name"));
       }},
      {"fifo", [&](const std::string&) { ASSERT_EQ(mkfifo(fill("fifo").c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string victim = Dir.P(std::string("victim-of-") + c.Name);
    c.Plant(victim);
    const bool had_victim = fs::exists(victim);
    ReportCapture reports;
    auto inner = std::make_unique<Inner>();
    Inner* raw_inner = inner.get();
    FileLogConnectionClass log(std::move(inner), c.Name);
    ProbePacket probe(1);
    EXPECT_TRUE(log.Send_Packet(&probe));
    EXPECT_EQ(raw_inner->Sent, 1);
    EXPECT_FALSE(log.Is_Logging()) << log.Get_File_Name();
    EXPECT_TRUE(reports.Contains("is not written")) << log.Get_File_Name();
    if (had_victim) {
      std::ifstream in(victim);
      const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, "precious");
    } else {
      EXPECT_FALSE(fs::exists(victim));
    }
  }
}

// The packet logs go to the user's own state folder only: the home from HOME or, without it, from the
// password database. A user with neither has no packet logs, said once; they never go to the program's
// folder or another that other users may share.
TEST_F(FileLogTest, PacketLogsOnlyInTheUsersOwnStateFolder) {
  const passwd* entry = getpwuid(geteuid());
  const std::string own = entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
                              ? std::string(entry->pw_dir) + "/.local/state/tessival/glog" : "";
  struct Case {
    const char* Home;  // nullptr: not set
    const char* State;
    std::string Path;          // for a user the password database knows
    std::string StrangerPath;  // for one it does not know
  };
  const Case cases[] = {
      {nullptr, nullptr, own, ""},
      {"relative", "relative", own, ""},
      {"/h", nullptr, "/h/.local/state/tessival/glog", "/h/.local/state/tessival/glog"},
      {nullptr, "/s", "/s/tessival/glog", "/s/tessival/glog"},
  };
  const auto enter = [](const Case& c) {
    if (c.Home != nullptr) setenv("HOME", c.Home, 1);
    else unsetenv("HOME");
    if (c.State != nullptr) setenv("XDG_STATE_HOME", c.State, 1);
    else unsetenv("XDG_STATE_HOME");
  };
  const auto trace = [](const Case& c) {
    return std::string("HOME=") + (c.Home ? c.Home : "(unset)") + " XDG_STATE_HOME=" + (c.State ? c.State : "(unset)");
  };
  if (!own.empty()) {
    const char* home = std::getenv("HOME");
    const std::string saved_home = home != nullptr ? home : "";
    for (const Case& c : cases) {
      SCOPED_TRACE(trace(c));
      enter(c);
      EXPECT_EQ(Get_Network_Log_Path(), c.Path);
    }
    if (home != nullptr) setenv("HOME", saved_home.c_str(), 1);
    else unsetenv("HOME");
  }

  const std::string said_file = Dir.P("said");
  const int status = Run_As_Stranger(said_file, [&] {
    // What the program reports goes to standard error, where the test reads it.
    const ReportCapture reports;
    int wrong = 0;
    for (const Case& c : cases) {
      enter(c);
      if (Get_Network_Log_Path() != c.StrangerPath) {
        std::fprintf(stderr, "with %s the packet logs go to \"%s\"\n", trace(c).c_str(), Get_Network_Log_Path().c_str());
        ++wrong;
      }
    }
    if (wrong != 0) return 1;
    enter(cases[0]);
    Forget_Network_Log_Folder();
    for (const char* name : {"first", "second"}) {
      auto inner = std::make_unique<Inner>();
      Inner* raw_inner = inner.get();
      FileLogConnectionClass log(std::move(inner), name);
      ProbePacket probe(1);
      if (log.Is_Logging() || !log.Send_Packet(&probe) || raw_inner->Sent != 1) {
        std::fprintf(stderr, "the packet log went to %s\n", log.Get_File_Name().c_str());
        return 2;
      }
    }
    Say_Captured_Reports();
    return 0;
  });
  if (status == STRANGER_UNAVAILABLE) GTEST_SKIP() << "the test cannot be a user the password database does not know";
  std::ifstream in(said_file);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << said;
  size_t told = 0;
  for (size_t at = said.find("packet logs are not written"); at != std::string::npos;
       at = said.find("packet logs are not written", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << said;
}

using AverageTest = ClockedTest;

TEST_F(AverageTest, FourSecondsOfTrafficThenSilence) {
  auto inner = std::make_unique<Inner>();
  AverageConnectionClass average(std::move(inner));
  float sent = -1, received = -1, f3 = -1, f4 = -1, f5 = -1, f6 = -1;
  int32_t seventh = -1;
  // Ten seconds with no traffic.
  plat::Advance_Manual_Clock(10000);
  ASSERT_TRUE(average.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh));
  EXPECT_EQ(sent, 0.0f);
  EXPECT_EQ(received, 0.0f);
  // The other values are set, not left as they were: the seventh reads as "heard just now".
  EXPECT_EQ(f3, 0.0f);
  EXPECT_EQ(f4, 0.0f);
  EXPECT_EQ(f5, 0.0f);
  EXPECT_EQ(f6, 0.0f);
  EXPECT_EQ(seventh, 0);

  // 1000 bytes in each of four seconds: a second's bytes show once it has ended, not while it runs.
  const float during[] = {0.0f, 250.0f, 500.0f, 750.0f};
  for (float want : during) {
    RawPacketClass raw(5, 996);  // 1000 bytes with the header
    average.Send_Raw_Packet(&raw);
    average.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh);
    EXPECT_EQ(sent, want);
    plat::Advance_Manual_Clock(1000);
  }
  average.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh);
  EXPECT_EQ(sent, 1000.0f);
  EXPECT_EQ(received, 0.0f);
  // Then silence fills the ring a second at a time.
  const float after[] = {750.0f, 500.0f, 250.0f, 0.0f, 0.0f};
  for (float want : after) {
    plat::Advance_Manual_Clock(1000);
    average.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh);
    EXPECT_EQ(sent, want);
  }

  // Received messages count with their header; an inner connection that answers stands.
  auto counted = std::make_unique<Inner>();
  Inner* raw_counted = counted.get();
  AverageConnectionClass other(std::move(counted));
  raw_counted->Queue.push_back(std::make_unique<VersionResponsePacketClass>(0));  // 8 bytes
  ASSERT_NE(other.Get_Packet(), nullptr);
  plat::Advance_Manual_Clock(2001);
  other.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh);
  EXPECT_EQ(received, 2.0f);  // 8 / 4
  raw_counted->Answers = true;
  ASSERT_TRUE(other.Get_Link_Statistics(&sent, &received, &f3, &f4, &f5, &f6, &seventh));
  EXPECT_EQ(sent, 1.0f);
  EXPECT_EQ(seventh, 7);
}

TEST(PacketStatsTest, CountsPerNameKeepingTheBlankBeforeTheBrace) {
  ReportCapture reports;
  Clear_Packet_Stats();
  auto inner = std::make_unique<Inner>();
  Inner* raw_inner = inner.get();
  DebugConnectionClass stats(std::move(inner));
  ProbePacket a(1), b(2);
  stats.Send_Packet(&a);
  stats.Send_Packet(&b);
  const PacketStats* probe = Find_Packet_Stats("Probe ");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->BytesSent, 48u);
  EXPECT_EQ(probe->MessagesSent, 2u);
  EXPECT_EQ(probe->MessagesReceived, 0u);
  EXPECT_EQ(Find_Packet_Stats("Probe"), nullptr);

  raw_inner->Queue.push_back(std::make_unique<VersionResponsePacketClass>(0));
  std::unique_ptr<PacketClass> got = stats.Get_Packet();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Connection, &stats);
  const PacketStats* response = Find_Packet_Stats("VersionResponse ");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->BytesReceived, 8u);
  EXPECT_EQ(response->MessagesReceived, 1u);

  RawPacketClass raw(9, 0);
  EXPECT_TRUE(stats.Send_Raw_Packet(&raw));  // reported, forwarded, not counted
  EXPECT_TRUE(reports.Has("0"));
  EXPECT_EQ(raw_inner->RawSent, 1);

  reports.Clear();
  DebugConnectionClass empty(nullptr);
  EXPECT_EQ(reports.Count(), 2u);  // the wrapper's report and its own
  Clear_Packet_Stats();
}

class LoopConnection : public ConnectionClass {};

class LoopListener : public LocalListenerClass {
 public:
  std::unique_ptr<ConnectionClass> Create_Connection() override {
    ++Made;
    return std::make_unique<LoopConnection>();
  }
  int Made = 0;
};

TEST(LocalListenerTest, RegistryAndTheFactory) {
  LoopListener listener, other;
  EXPECT_FALSE(Has_Local_Listener(6700));
  EXPECT_EQ(Connect_Local(6700), nullptr);
  EXPECT_TRUE(Register_Local_Listener(6700, &listener));
  EXPECT_FALSE(Register_Local_Listener(6700, &other));
  EXPECT_FALSE(Register_Local_Listener(70000, &other));
  EXPECT_FALSE(Register_Local_Listener(6701, nullptr));
  EXPECT_TRUE(Has_Local_Listener(6700));
  EXPECT_FALSE(Has_Local_Listener(6700 + 65536));
  EXPECT_NE(Connect_Local(6700), nullptr);
  EXPECT_EQ(listener.Made, 1);

  // The factory takes it for a local address when no protocol is named.
  ConnectionFactoryHooks hooks;
  hooks.Has_Local_Listener = &Has_Local_Listener;
  hooks.Connect_Local = &Connect_Local;
  const ConnectionFactoryHooks previous = Set_Connection_Factory_Hooks(hooks);
  Parse_Command_Line("prog", "@");
  std::unique_ptr<ConnectionClass> connection = Create_Connection("localhost", 6700, true, false, "MasterServer", true);
  EXPECT_NE(dynamic_cast<LoopConnection*>(connection.get()), nullptr);
  EXPECT_EQ(listener.Made, 2);
  Free_Command_Line();
  Set_Connection_Factory_Hooks(previous);

  Unregister_Local_Listener(6700, &other);  // not its listener: stays
  EXPECT_TRUE(Has_Local_Listener(6700));
  Unregister_Local_Listener(6700, &listener);
  EXPECT_FALSE(Has_Local_Listener(6700));
}

}  // namespace
