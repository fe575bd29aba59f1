// Fuzz entry for the session's message handlers: a run of messages into one live space client. The
// session lives for the whole run, started as after the server's Start message, on a connection that
// hands out what the input holds; frames run between the messages, as the packet loop meets them.
// An input is a run of records, a control byte and its bytes:
//   bit 7 clear  a message of a known type: the control byte's low bits and the next byte choose one
//                of the types the program knows, then a payload length (2) and the payload; the
//                header is made to match, so the message always reaches its reading constructor
//                and, when it reads, its handler
//   bit 7 set    bytes as they came off the wire: a length (2), then that many bytes, which the
//                connection frames as it does any stream (a header that lies, a message cut short)
// Every fourth record, and at the end, the session runs a frame. Properties: each frame answers a
// session result the task knows (0 to 5); a dropped message never stops the frame's loop before
// what follows it; the client objects stay within what the run's messages made.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_session (and what it brings). The
// tests build it with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Session_Messages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/packet_base/pk.h"
#include "base/report/debug_report.h"

namespace {

int Quiet_Session(int, const char*) { return 0; }

// The types the program knows, in order.
const std::vector<int16_t>& Known_Types() {
  static const std::vector<int16_t> types = [] {
    std::vector<int16_t> out;
    for (int t = -1; t <= 32767; ++t)
      if (Is_Known_Packet_Type(t)) out.push_back(static_cast<int16_t>(t));
    return out;
  }();
  return types;
}

// Hands out the messages framed in its bytes, as a stream connection does: a message of a type the
// factory does not take, or that does not read, is dropped and told apart from "nothing yet".
class FeedConnection : public ConnectionClass {
 public:
  bool Send_Packet(PacketClass*) override { return true; }
  bool Send_Raw_Packet(RawPacketClass*) override { return true; }
  std::unique_ptr<PacketClass> Get_Packet() override {
    Dropped = false;
    if (Bytes.size() < size_t(PACKET_HEADER_SIZE)) return nullptr;
    const int size = Bytes[0] | Bytes[1] << 8;
    if (size < PACKET_HEADER_SIZE) {
      Bytes.clear();  // the stream cannot be framed any more
      return nullptr;
    }
    if (Bytes.size() < size_t(size)) return nullptr;
    std::vector<uint8_t> message(Bytes.begin(), Bytes.begin() + size);
    Bytes.erase(Bytes.begin(), Bytes.begin() + size);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(message.data(), size);
    if (packet) packet->Connection = this;
    Dropped = packet == nullptr;
    return packet;
  }
  bool Dropped_Message() override { return Dropped; }
  bool Is_Finished() override { return false; }

  std::deque<uint8_t> Bytes;
  bool Dropped = false;
};

class FuzzSession : public SpaceClientClass {
 public:
  FuzzSession() : SpaceClientClass(nullptr, Absent_Session_Areas()) { NotStarted = false; }
};

struct Live {
  Live() {
    auto connection = std::make_unique<FeedConnection>();
    Feed = connection.get();
    Session.Install_Connection(std::move(connection));
  }
  FuzzSession Session;
  FeedConnection* Feed;
};

Live& The_Session() {
  static Live* live = new Live();  // lives to the end of the process, as the game's session does
  return *live;
}

void Frame(Live& live) {
  const int result = live.Session.Update(false);
  if (result < 0 || result > 5) std::abort();
  // The frame's loop took every whole message that was there, dropped ones and all.
  if (live.Feed->Bytes.size() >= size_t(PACKET_HEADER_SIZE)) {
    const size_t size = live.Feed->Bytes[0] | live.Feed->Bytes[1] << 8;
    if (size >= size_t(PACKET_HEADER_SIZE) && live.Feed->Bytes.size() >= size) std::abort();
  }
}

}  // namespace

int Tess_Fuzz_Session_Messages(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const DebugReportCallback previous = Set_Debug_Report_Callback(&Quiet_Session);
  Live& live = The_Session();
  // A connection that a message replaced (a lost-connection path) is put back.
  if (live.Session.Peek_Connection() == nullptr || live.Session.Peek_Connection()->Get_Inner() != live.Feed) {
    auto connection = std::make_unique<FeedConnection>();
    live.Feed = connection.get();
    live.Session.Install_Connection(std::move(connection));
  }
  live.Feed->Bytes.clear();
  const std::vector<int16_t>& types = Known_Types();
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  for (int records = 0; at < size && records < 128; ++records) {
    const uint8_t control = byte();
    const size_t length = size_t(byte()) << 8 | byte();
    if ((control & 0x80) == 0) {
      const int16_t type = types[(size_t(control) << 8 | byte()) % types.size()];
      const size_t payload = std::min<size_t>({length, size - std::min(at, size), 32767 - PACKET_HEADER_SIZE});
      const size_t total = payload + PACKET_HEADER_SIZE;
      live.Feed->Bytes.push_back(static_cast<uint8_t>(total));
      live.Feed->Bytes.push_back(static_cast<uint8_t>(total >> 8));
      live.Feed->Bytes.push_back(static_cast<uint8_t>(type));
      live.Feed->Bytes.push_back(static_cast<uint8_t>(type >> 8));
      live.Feed->Bytes.insert(live.Feed->Bytes.end(), data + at, data + at + payload);
      at += payload;
    } else {
      const size_t n = std::min(length, size - std::min(at, size));
      live.Feed->Bytes.insert(live.Feed->Bytes.end(), data + at, data + at + n);
      at += n;
    }
    if (records % 4 == 3) Frame(live);
  }
  Frame(live);
  // The world a run made is cleared now and then, as a hand-off clears it.
  if (live.Session.Peek_Object_List().Get_Count() > 256) live.Session.Clear_World();
  Set_Debug_Report_Callback(previous);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Session_Messages(data, size); }
#endif
