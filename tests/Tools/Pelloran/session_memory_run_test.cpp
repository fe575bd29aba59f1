// The game session's memory over ten minutes of flight and chat, run headless on the manual clock
// (tests/support/session_run.h): the sector opened by the scripted server with the player's ship and
// ten other ships; then, for ten simulated minutes, the ships' motion four times a second, a ship's
// replicated data every ten seconds and a chat line to the player every five (every second in the
// first two minutes, which fill the chat history to its 100 lines), while the player flies
// on posted keys and types a chat line every minute. The server's messages of those minutes go from
// their bytes straight to the session's handlers, as the packet loop hands them on, so that nothing
// outside the client (the scripted server keeps what it sends and receives) grows with them. The
// program's allocator counts the live blocks and their bytes after the first two minutes and at the
// end: the client holds no more at the end than after two minutes, past the slack of its containers.
// The run is the same every time (manual clock, scripted input), so the figures are too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/fastalloc.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/chatint.h"
#include "app/Client/social/session_social_area.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/usermsg.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkpositional.h"
#include "app/shared/auxdata/object_trees.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "tests/support/session_run.h"

namespace sessionmemory {

constexpr int32_t FIRST_OTHER_SHIP = 300;
constexpr int OTHER_SHIPS = 10;
constexpr uint32_t FRAME_MS = 250;

struct MemoryFigures {
  long long Blocks = 0;
  long long Bytes = 0;
};
MemoryFigures Memory_Now() {
  FastAllocatorClass& allocator = FastAllocatorClass::Get_Instance();
  return {allocator.Get_Allocation_Count(), static_cast<long long>(allocator.Get_Used_Bytes())};
}

// Little-endian payload bytes.
struct Payload {
  std::vector<uint8_t> B;
  Payload& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Payload& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
};

class SessionMemoryRun : public sessiontest::SessionRun {
 protected:
  void Open_Sector() {
    sessionpeer::OpeningOptions o = sessionpeer::Own_Ship_Opening(Vector3(10, 20, 30));
    for (int i = 0; i < OTHER_SHIPS; ++i)
      o.Objects.push_back(sessionpeer::Sample_Ship(FIRST_OTHER_SHIP + i, 1, "Vex", Vector3(300.0f + 80.0f * float(i), 0, 0)));
    ASSERT_TRUE(Enter_Sector_With(o));
    Panel = As_Chat_Panel(Space_Client()->Peek_Chat_Panel());
    ASSERT_NE(Panel, nullptr);
  }
  // A message from its bytes to its handler.
  void Deliver(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr);
    packet->Process_Packet(Space_Client());
  }
  // The other ships circle at their own speeds.
  void Motion(uint32_t step) {
    const uint32_t now = Space_Client()->Peek_Current_Time();
    for (int i = 0; i < OTHER_SHIPS; ++i) {
      const float a = 0.025f * float(step) * (1.0f + 0.1f * float(i));
      Payload b;
      b.U32(uint32_t(FIRST_OTHER_SHIP + i)).U32(now);
      for (float f : {300.0f * std::cos(a) + 80.0f * float(i), 300.0f * std::sin(a), 0.0f, 0.0f, 0.0f, std::sin(a / 2), std::cos(a / 2)})
        b.F32(f);
      for (float f : {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) b.F32(f);
      for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) b.F32(f);
      b.U32(0).U32(100);
      Deliver(Message_Bytes(AdvancedPositionalUpdatePacketClass::TYPE, b.B));
    }
  }
  void Ship_Name(int32_t id, const std::string& name) {
    std::unique_ptr<AuxRecordNode> tree = Create_Aux_Data(1, uint32_t(id));
    dynamic_cast<ShipAuxData*>(tree.get())->Name->Set(name.c_str());
    AuxUpdateWriter writer;
    writer.Send(tree.get());
    const std::vector<uint8_t> update = writer.Tree(tree.get());
    Payload p;
    p.U32(uint32_t(id));
    p.B.push_back(uint8_t(update.size()));
    p.B.push_back(uint8_t(update.size() >> 8));
    p.B.insert(p.B.end(), update.begin(), update.end());
    Deliver(Message_Bytes(AuxDataPacketClass::TYPE, p.B));
  }
  void Chat_Line(int n) {
    ClientChatEventPacketClass chat;
    chat.EventType = 3;  // a line on a channel
    chat.PlayerName = "Vex";
    chat.ChannelName = "Sector_1";
    chat.Text = "position report " + std::to_string(n);
    Deliver(Wire_Bytes(chat));
  }
  // The player types a line and sends it with Enter (the server is not listening meanwhile; the
  // few bytes wait in the connection).
  void Type_Line(const std::string& text) {
    Space_Client()->Talk_To_Target(true);
    Simulate_Ms(Driver.StepMs);
    for (char c : text) {
      creatortest::Press(c == ' ' ? 0x20 : c - 'a' + 'A');
      Simulate_Ms(Driver.StepMs);
    }
    creatortest::Press(VK_RETURN);
    Simulate_Ms(Driver.StepMs);
  }
  // One simulated second: the motion every frame of 250 ms. In the first two minutes a busy channel
  // speaks every second, which fills the chat history to its 100 lines; then every five seconds.
  void Second(int second) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      Motion(uint32_t(second * 4 + quarter));
      Simulate_Ms(FRAME_MS);
    }
    if (second < 120 || second % 5 == 0) Chat_Line(second);
    if (second % 10 == 0) Ship_Name(FIRST_OTHER_SHIP + (second / 10) % OTHER_SHIPS, "Vex " + std::to_string(second));
    if (second % 60 == 30) Type_Line("on my way");
    // Flight: thrust for four seconds, a turn for one, and so on.
    if (second % 5 == 0) plat::window::Post_Key('W', true);
    if (second % 5 == 4) {
      plat::window::Post_Key('W', false);
      plat::window::Post_Key(second % 10 == 4 ? 'A' : 'D', true);
    }
    if (second % 5 == 0 && second > 0) {
      plat::window::Post_Key('A', false);
      plat::window::Post_Key('D', false);
    }
  }

  ChatPanelInterface* Panel = nullptr;
};

TEST_F(SessionMemoryRun, TenMinutesOfFlightAndChatLeaveTheClientsMemoryWhereItWas) {
  // The test counts the program's allocator; a build without it (the sanitizers') has nothing to count.
  const MemoryFigures probe = Memory_Now();
  if (probe.Blocks == 0) GTEST_SKIP() << "the program's allocator is not in this build";
  Open_Sector();
  // Frames of 250 ms: the flight and chat do not depend on the frame rate, and ten minutes take 2,400.
  Driver.StepMs = FRAME_MS;
  for (int second = 0; second < 120; ++second) Second(second);
  const MemoryFigures warm = Memory_Now();
  for (int second = 120; second < 360; ++second) Second(second);
  const MemoryFigures middle = Memory_Now();
  for (int second = 360; second < 600; ++second) Second(second);
  const MemoryFigures end = Memory_Now();
  std::printf("client memory at minute 6: %+lld blocks, %+lld bytes since minute 2\n", middle.Blocks - warm.Blocks,
              middle.Bytes - warm.Bytes);
  ASSERT_NE(Space_Client(), nullptr) << "the session ran to the end";
  const long long blocks = end.Blocks - warm.Blocks, bytes = end.Bytes - warm.Bytes;
  std::printf("client memory from minute 2 to minute 10: %+lld blocks, %+lld bytes (of %lld blocks, %lld bytes)\n",
              blocks, bytes, warm.Blocks, warm.Bytes);
  RecordProperty("growth_blocks", std::to_string(blocks));
  RecordProperty("growth_bytes", std::to_string(bytes));
  // The lines arrived: the history is full and ends with the last of them.
  UserMessageListClass* history = Panel->Peek_Chat_Display()->Peek_History();
  ASSERT_EQ(history->Count(), history->Get_Max_Lines());
  std::string lines;
  for (int i = 0; i < history->Count(); ++i) lines += history->Get_Line(i)->Text + "|";
  EXPECT_NE(lines.find("position report 595"), std::string::npos) << lines;
  // And the player flew: the server, reading again, finds the turns and the typed lines.
  Sector->Expect_Passing_Others(TurnPacketClass::TYPE).Expect_Passing_Others(ClientChatPacketClass::TYPE);
  EXPECT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  // Slack for a container that reaches its working size late (a vector's next capacity): fewer
  // blocks than the chat lines of those eight minutes (96), so that a block kept per line, per name
  // update (48) or per typed line (8) shows.
  EXPECT_LE(blocks, 16);
  EXPECT_LE(bytes, 4096);
}

}  // namespace sessionmemory
