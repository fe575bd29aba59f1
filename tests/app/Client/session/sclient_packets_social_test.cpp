// The space client's handlers of chat lines, message lines, notes, camera requests, guild messages,
// calls to arms, trades and the galaxy map, run against a session whose chat panel, line display,
// camera manager, galaxy map and HUD and social areas are recording stand-ins; the docking
// announcement plays on the session's own sound channels.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/Audio/footsteps.h"
#include "app/Audio/sound_library.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pkmessageline.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pknote_decal.h"
#include "app/Common/connect.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/bitset.h"
#include "app/shared/linear_buffer.h"
#include <cstring>
#include "app/kernel/options.h"
#include "engine/audio/sound_effect.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace socialpackets {

// The doubles share this log, so a test compares one sequence and sees the order of calls across
// windows as well as within one. It lasts for the whole process, so SetUp must empty it before
// each test.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// One panel serves as both ChatPanel and ChatWindow, so a line is logged whichever of the two a
// handler picks. The vector argument is not logged and so stays unchecked.
class SocialPanel : public sessiontest::NullChatPanel {
 public:
  void Add_Chat_Line(const char* text, const Vector3&) override { Log().push_back(std::string("chat ") + text); }
};

class SocialLines : public sessiontest::NullLineDisplay {
 public:
  void Queue_Message(const char* text, int32_t ms, const char* style) override {
    Log().push_back(std::string("queue ") + style + " " + std::to_string(ms) + " " + text);
  }
  void Push_Message(const char* text, int32_t ms, const char* style) override {
    Log().push_back(std::string("push ") + style + " " + std::to_string(ms) + " " + text);
  }
  void Set_Super_Line(const char* text) override { Log().push_back(std::string("super ") + text); }
  void Clear_Lines() override { Log().push_back("clear lines"); }
};

class SocialCamera : public sessiontest::NullCameraManager {
 public:
  void Add_Request(int request) override { Log().push_back("camera " + std::to_string(request)); }
};

// The group window's call to arms and the current view's trade window.
class SocialArea : public sessiontest::NullSocialArea {
 public:
  bool Group_CTA(SpaceClientClass*, int32_t op, int32_t id) override {
    Log().push_back("cta " + std::to_string(op) + " " + std::to_string(id));
    return true;
  }
  bool Has_Trade_Window(SpaceClientClass*, ClientViewClass*) override { return HasTrade; }
  void Trade_Window(SpaceClientClass* client, ClientViewClass* view, int32_t op, bool flag) override {
    // The view is compared with the client's own starbase view, so the entry shows which view the
    // handler passed on; a view other than that one is logged as "main".
    Log().push_back(std::string(view == client->Peek_Starbase_View() ? "starbase" : "main") + " trade " +
                    std::to_string(op) + (flag ? " 1" : " 0"));
  }
  bool HasTrade = false;
};

// The starbase room's interaction mode.
class SocialHud : public sessiontest::NullHudArea {
 public:
  void Set_Starbase_Interaction(SpaceClientClass*, int32_t mode) override {
    Log().push_back("interaction " + std::to_string(mode));
  }
};

class SocialTestClient : public SpaceClientClass {
 public:
  explicit SocialTestClient(const SessionAreas& areas = Absent_Session_Areas()) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::CameraManager;
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::ChatWindow;
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::MainView;
  using SpaceClientClass::StarbaseView;
  using SpaceClientClass::GalaxyMap;
  using SpaceClientClass::LineDisplay;
};

// Builds a packet of the type with no wire data read into it. A test then sets the fields it cares
// about, and the others keep what the constructor gave them.
template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class SessionSocialPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<SocialTestClient>(sessiontest::SessionAreasOf(nullptr, &Hud, &Social));
    Client->Set_Default_Chat_Colors();
    Client->ChatPanel = &Panel;
    Client->ChatWindow = &Panel;
    Client->LineDisplay = &Lines;
    Client->CameraManager = &Camera;
  }
  // The pointers are dropped before the client is destroyed, so its destructor can't reach a
  // double. The views and the map are locals of the test bodies and already gone here; a failed
  // ASSERT leaves a test before its own clean-up, and these assignments cover that case.
  void TearDown() override {
    Client->ChatPanel = nullptr;
    Client->ChatWindow = nullptr;
    Client->LineDisplay = nullptr;
    Client->CameraManager = nullptr;
    Client->MainView = nullptr;
    Client->StarbaseView = nullptr;
    Client->CurrentView = nullptr;
    Client->GalaxyMap = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
  }
  void Run(PacketClass& message) { EXPECT_TRUE(message.Process_Packet(Client.get())); }

  SocialPanel Panel;
  SocialLines Lines;
  SocialCamera Camera;
  SocialArea Social;
  SocialHud Hud;
  std::unique_ptr<SocialTestClient> Client;
};

// ctime_r works in the local time zone, so the expected date fits whatever zone the test runs in.
// Its text ends with a newline, which the chat lines lack, hence the pop_back.
std::string Calendar(int32_t t) {
  const time_t when = t;
  char text[64] = {};
  ctime_r(&when, text);
  std::string s(text);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST_F(SessionSocialPackets, ChatStringsAndMessageLinesReachTheirWindows) {
  MessageStringPacketClass text(2, "the gate is open");
  Run(text);
  auto queue = Make<QueueMessageLinePacketClass>();
  queue->String = "docking";
  queue->Ephemeral_Type = "MessageLine";
  queue->TimeMS = 3000;
  Run(*queue);
  // TimeMS is left as constructed, which is why the expected push line shows 0.
  auto push = Make<PushMessageLinePacketClass>();
  push->String = "now";
  push->Ephemeral_Type = "QuickLine";
  Run(*push);
  auto super = Make<SuperLinePacketClass>();
  super->String = "SECTOR ALERT";
  Run(*super);
  auto clear = Make<ClearMessageLinePacketClass>();
  Run(*clear);
  auto rescue = Make<IncapacitanceRescueConfirmationPacket>();
  // The percent sign checks that the text reaches the chat unformatted: used as a printf format,
  // "% r" would be taken for a conversion.
  rescue->Message = "100% rescued";
  Run(*rescue);
  EXPECT_EQ(Log(), (std::vector<std::string>{"chat the gate is open", "queue MessageLine 3000 docking",
                                             "push QuickLine 0 now", "super SECTOR ALERT", "clear lines",
                                             "chat 100% rescued"}));

  // Without a line display the lines go nowhere.
  Log().clear();
  Client->LineDisplay = nullptr;
  Run(*queue);
  Run(*push);
  Run(*super);
  Run(*clear);
  EXPECT_TRUE(Log().empty());
}

// Numbers are padded to a width of three, so 3 gets two spaces in front and 120 fills the field.
// The usage hint comes once, after the last note.
TEST_F(SessionSocialPackets, NotesAreListedAndReadLineByLineWithoutLosingText) {
  NoteListPacketClass list;
  NoteEntry first;
  first.Number = 3;
  first.SentTime = 1700000000;
  std::snprintf(first.Sender, sizeof(first.Sender), "quartermaster");
  NoteEntry long_one = first;
  long_one.Number = 120;
  // Fills the sender array up to its last byte, so a line built in too short a buffer would lose
  // the end of the name or the date behind it.
  std::memset(long_one.Sender, 'w', sizeof(long_one.Sender) - 1);  // the longest sender there is
  list.Notes = {first, long_one};
  Run(list);
  const std::string long_sender(sizeof(long_one.Sender) - 1, 'w');
  EXPECT_EQ(Log(), (std::vector<std::string>{"chat   3 : quartermaster : " + Calendar(1700000000),
                                             "chat 120 : " + long_sender + " : " + Calendar(1700000000),
                                             "chat Usage: /mail read X or /mail delete X"}));

  Log().clear();
  auto content = Make<NoteContentPacketClass>();
  content->SentTime = 1700000000;
  std::snprintf(content->Sender, sizeof(content->Sender), "quartermaster");
  // Mixes CR LF, an empty line, a bare LF and a trailing CR. Three chat lines must come of it: the
  // empty line is dropped and no CR stays behind "bring ore".
  content->Text = "Cargo waits.\r\n\r\nBay 4\nbring ore\r";
  Run(*content);
  EXPECT_EQ(Log(), (std::vector<std::string>{"chat From: quartermaster", "chat Sent: " + Calendar(1700000000),
                                             "chat Cargo waits.", "chat Bay 4", "chat bring ore"}));
}

// Each row gives the message, the slot that takes the packet's GameID and the request that must
// follow. Message 3, for example, stores 55 in slot 2 and asks request 15; messages 0 and 5 share
// slot 0, while 9 stores and asks nothing.
TEST_F(SessionSocialPackets, CameraMessagesAskTheirRequestsAndKeepTheirTargets) {
  struct Case {
    int32_t Message;
    int32_t Slot;  // -1: no target kept
    std::vector<std::string> Log;
  };
  const Case cases[] = {
      {0, 0, {"camera 12"}}, {1, 1, {"camera 13"}}, {2, -1, {"camera 0"}}, {3, 2, {"camera 15"}},
      {4, 4, {"camera 6"}},  {5, 0, {"camera 10"}}, {6, -1, {"camera 23"}},
      {9, -1, {}},
  };
  auto camera = Make<CameraControlPacketClass>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    Log().clear();
    for (int i = 0; i < SpaceClientClass::CAMERA_TARGET_COUNT; ++i) Client->Camera_Target(i) = 0;
    camera->Message = c.Message;
    camera->GameID = 55;
    Run(*camera);
    EXPECT_EQ(Log(), c.Log);
    // Looks at the whole range of slots, so a write to a wrong one fails too. With Slot -1 no
    // index matches and each slot must still be 0.
    for (int i = 0; i < SpaceClientClass::CAMERA_TARGET_COUNT; ++i) EXPECT_EQ(Client->Camera_Target(i), i == c.Slot ? 55 : 0) << i;
  }
  // Message 7 clears the third target before asking its request.
  Client->Camera_Target(2) = 9;
  // GameID is still 55 from the table, so a 0 in the slot afterwards shows that it was cleared and
  // did not take the packet's id.
  camera->Message = 7;
  Log().clear();
  Run(*camera);
  EXPECT_EQ(Client->Camera_Target(2), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"camera 16"});
}

TEST_F(SessionSocialPackets, GuildMessagesCallsToArmsAndTradePartners) {
  GuildMessageSectorPacket guild;
  guild.MessageType = 1;
  guild.OtherName = "Vex";
  guild.GuildName = "Iron Wake";
  Run(guild);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_NE(Log()[0].find("Vex"), std::string::npos);

  Social.HasTrade = true;

  ReportCapture reports;
  CTAResponsePacketClass cta;
  cta.AvatarID = 61;
  cta.RequestType = 15;
  Run(cta);
  // The flag is set although no window could be told, so it does not depend on the main view.
  EXPECT_TRUE(Client->Get_CTA_Flag());
  EXPECT_TRUE(reports.Has("!mainview")) << "no main view: the flag is kept, the window reported";
  sessiontest::NullMainView main_view;
  Client->MainView = &main_view;
  Log().clear();
  Run(cta);
  cta.RequestType = 13;
  Run(cta);
  EXPECT_TRUE(Client->Get_CTA_Flag());
  cta.RequestType = 14;
  Run(cta);
  EXPECT_FALSE(Client->Get_CTA_Flag());
  cta.RequestType = 17;
  Run(cta);
  cta.RequestType = 99;
  Run(cta);
  EXPECT_TRUE(reports.Has("false"));
  // Since the log was cleared, types 15, 13, 14, 17 and 99 have run, but just three calls reached
  // the window, with ops 1, 0 and 2. Type 99 is reported instead.
  EXPECT_EQ(Log(), (std::vector<std::string>{"cta 1 61", "cta 0 61", "cta 2 61"}));

  // In space the main view's trade window serves and no starbase interface is told.
  Log().clear();
  Client->Set_Avatar_Description(4242, AvatarDescClass());  // a player the session knows
  auto trade = Make<TradePacketClass>();
  trade->PartnerID = 4242;
  trade->Type = 0;
  Run(*trade);
  EXPECT_EQ(Client->Get_Trade_Partner_ID(), 4242);
  trade->Type = 3;
  Run(*trade);
  trade->Type = 6;
  Run(*trade);
  EXPECT_EQ(Client->Get_Trade_Partner_ID(), 4242);
  // In the starbase view its own trade window serves and its interface follows.
  sessiontest::NullStarbaseView starbase;
  Client->StarbaseView = &starbase;
  Client->CurrentView = &starbase;
  trade->Type = 2;
  Run(*trade);
  EXPECT_EQ(Client->Get_Trade_Partner_ID(), 0);
  // The window's op is not simply the packet's type: type 6 arrives as op 4 with the flag off,
  // whereas 0, 3 and 2 keep their number with the flag on. Type 2 also puts the partner back to 0.
  EXPECT_EQ(Log(), (std::vector<std::string>{"main trade 0 1", "main trade 3 1", "main trade 4 0", "starbase trade 2 1",
                                             "interaction 0"}));
  Client->StarbaseView = nullptr;
  Client->CurrentView = nullptr;
  Client->MainView = nullptr;
  // Without the view nothing happens.
  trade->Type = 0;
  Run(*trade);
  // Type 0 stored 4242 earlier; here the id stays 0, so the handler gives up without storing the
  // partner.
  EXPECT_EQ(Client->Get_Trade_Partner_ID(), 0);
}

// ---- the galaxy map ----

struct MapLog {
  int32_t Slots = 4;
  std::vector<std::string> Calls;
  std::vector<std::vector<char>> Answers;
};
// Lasts for the process like Log(), but SetUp does not empty it: a test that uses the map has to
// reset it itself.
MapLog& Map() {
  static MapLog log;
  return log;
}

// Keeps the data of every galaxy-map message the session sends.
class MapAnswerConnection : public ConnectionClass {
 public:
  // Copies the data, so an answer can be read after its packet is gone. Other packets are dropped,
  // and true tells the session that the send worked.
  bool Send_Packet(PacketClass* packet) override {
    if (auto* map = dynamic_cast<GalaxyMapPacketClass*>(packet)) Map().Answers.push_back(map->Data);
    return true;
  }
  bool Is_Connected() override { return true; }
};

// The words are copied in host byte order, and Size is taken from the data so that the two agree:
// two words give 8. The check for empty words avoids a memcpy from a null pointer.
std::unique_ptr<GalaxyMapPacketClass> Map_Message(int32_t type, const std::vector<int32_t>& words) {
  RawPacketClass raw(GalaxyMapPacketClass::TYPE, 0);
  auto message = std::make_unique<GalaxyMapPacketClass>(raw);
  message->Type = type;
  message->Data.resize(words.size() * 4);
  if (!words.empty()) std::memcpy(message->Data.data(), words.data(), message->Data.size());
  message->Size = int32_t(message->Data.size());
  return message;
}

// The galaxy map: its slots, which of them hold objects (1 and 3), and what it is told.
class SocialGalaxyMap : public sessiontest::NullGalaxyMap {
 public:
  int32_t Slot_Count() override { return Map().Slots; }
  void Grow(int32_t n) override {
    Map().Calls.push_back("grow " + std::to_string(n));
    Map().Slots = n;
  }
  bool Holds(int32_t slot) override { return slot == 1 || slot == 3; }
  void Remove_Object(int32_t id) override { Map().Calls.push_back("remove " + std::to_string(id)); }
  void Set_Bits(const BitSet& bits) override { Map().Calls.push_back("bits " + std::to_string(bits.Get_Num_Bits())); }
  void Add(int32_t type, LinearBuffer& buffer) override {
    Map().Calls.push_back("add " + std::to_string(type) + " " + std::to_string(buffer.Get_Remaining()));
  }
};

TEST_F(SessionSocialPackets, TheGalaxyMapFollowsItsLayoutWithinABound) {
  Map() = MapLog{};
  SocialGalaxyMap map;
  Client->Install_Connection(std::make_unique<MapAnswerConnection>());

  ReportCapture reports;
  // No map is set yet, so this message is reported and never reaches the double. That is why "add
  // 5 8" stands once in the calls below although type 5 is sent twice.
  Run(*Map_Message(5, {1, 2}));
  EXPECT_TRUE(reports.Has("!map"));
  Client->GalaxyMap = &map;

  // A sector before any layout is reported, added, and leaves the version at 1.
  Run(*Map_Message(5, {1, 2}));
  EXPECT_TRUE(reports.Has("Version"));
  EXPECT_EQ(Client->Get_Galaxy_Map_Version(), 1);

  // The layout grows the slots and answers which it holds: value, byte count, bits 1 and 3.
  Run(*Map_Message(3, {77, 10}));
  ASSERT_EQ(Map().Answers.size(), 1u);
  const std::vector<char>& answer = Map().Answers[0];
  // Two words of 4 bytes, then one bit per slot: 10 slots round up to 2 bytes, which makes 10
  // bytes in all. Slots 1 and 3 give 2 + 8 = 0x0A in the first bit byte; slots 8 and 9 are empty,
  // so the second is 0.
  ASSERT_EQ(answer.size(), 10u);
  int32_t words[2];
  std::memcpy(words, answer.data(), 8);
  EXPECT_EQ(words[0], 77);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(uint8_t(answer[8]), 0x0A);
  EXPECT_EQ(answer[9], 0);
  EXPECT_EQ(Client->Get_Galaxy_Map_Version(), 1);

  // One message can remove several objects, one per word. The single word of the next message
  // becomes a set of 32 bits, and type 8 both sets the version to its word, 4, and hands those 4
  // bytes to the map.
  Run(*Map_Message(1, {300, 301}));
  Run(*Map_Message(2, {-1}));
  Run(*Map_Message(8, {4}));
  EXPECT_EQ(Client->Get_Galaxy_Map_Version(), 4);
  reports.Clear();
  Run(*Map_Message(9, {4}));
  EXPECT_TRUE(reports.Has("false"));
  EXPECT_EQ(Client->Get_Galaxy_Map_Version(), 4);
  EXPECT_EQ(Map().Calls, (std::vector<std::string>{"add 5 8", "grow 10", "remove 300", "remove 301", "bits 32", "add 8 4"}));

  // A capacity without bound is refused and kept to what one answer can describe.
  Map().Calls.clear();
  // Taken as given, this count would need 256 MiB of slot bits. The map grows to
  // MAX_GALAXY_MAP_SLOTS instead, and the answer, with 8 more bytes, must still fit a packet
  // payload.
  Run(*Map_Message(3, {78, 0x7FFFFFFF}));
  EXPECT_EQ(Map().Calls, std::vector<std::string>{"grow " + std::to_string(SpaceClientClass::MAX_GALAXY_MAP_SLOTS)});
  ASSERT_EQ(Map().Answers.size(), 2u);
  EXPECT_LE(Map().Answers[1].size() + 8, size_t(MAX_PACKET_PAYLOAD));
  Client->GalaxyMap = nullptr;
}

// ---- the docking announcement on the session's sound channels ----

class SessionDockingSound : public AudioTest {
 protected:
  // The tone and sounds.ini must be on disk before the sound library is initialised, and writing
  // them needs what AudioTest::SetUp prepares.
  void SetUp() override {
    AudioTest::SetUp();
    Tone_File("docking.wav", 300);
    Folder.Write_Text("sounds.ini", "[Docking_Init]\nSoundFilename=docking.wav\n");
    SoundLibraryClass::Init();
    OptionsClass::Create_Instance(ClientRenderSettings{});
  }
  void TearDown() override {
    Client.reset();  // its channels first
    SoundLibraryClass::Shutdown();
    OptionsClass::Destroy_Instance();
    AudioTest::TearDown();
  }
  // Built together with the fixture, so its constructor runs before SetUp creates the options and
  // the sound library.
  std::unique_ptr<SocialTestClient> Client = std::make_unique<SocialTestClient>();
};

TEST_F(SessionDockingSound, DockingPlaysItsAnnouncementOnChannelTwo) {
  SoundManagerClass* channels = Client->Peek_Channel_Sounds();
  ASSERT_NE(channels, nullptr);
  auto camera = Make<CameraControlPacketClass>();
  camera->Message = 4;
  camera->GameID = 55;
  EXPECT_TRUE(camera->Process_Packet(Client.get()));
  // The channels are all silent after message 4, so a sound found further down comes from message
  // 5.
  for (int c = 0; c < SoundManagerClass::NUM_CHANNELS; ++c) EXPECT_EQ(channels->Peek_Channel(c), nullptr) << c;

  camera->Message = 5;
  EXPECT_TRUE(camera->Process_Packet(Client.get()));
  SoundEffectClass* docking = channels->Peek_Channel(2);
  ASSERT_NE(docking, nullptr);
  EXPECT_NE(std::string(docking->Get_Filename()).find("docking.wav"), std::string::npos) << docking->Get_Filename();
  EXPECT_TRUE(docking->Is_Playing());
  for (int c = 0; c < SoundManagerClass::NUM_CHANNELS; ++c) {
    if (c != 2) {
      EXPECT_EQ(channels->Peek_Channel(c), nullptr) << c;
    }
  }
}

}  // namespace socialpackets
