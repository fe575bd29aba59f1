// The corpus of the session messages' fuzz entry (a sector's opening, objects made, moved and removed,
// chat, and bad messages among them: cut, of no known type, with a header that lies), and the entry run
// over every seed, every cut of it and every byte of it changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Packets/pkclientchat.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"

int Tess_Fuzz_Session_Messages(const uint8_t* data, size_t size);

namespace {

// A record of bytes as they came off the wire.
Bytes Wire_Record(const Bytes& bytes) {
  Bytes r = {0x80, static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size())};
  r.insert(r.end(), bytes.begin(), bytes.end());
  return r;
}

Bytes Le32(int32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

Bytes Session_Join(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A creation: game id, scale 1.0, base asset, object kind, no colour shift.
Bytes Create_Bytes(int32_t id, int16_t asset, int8_t kind) {
  Bytes payload = Session_Join({Le32(id), {0, 0, 0x80, 0x3F}, {static_cast<uint8_t>(asset), static_cast<uint8_t>(asset >> 8)},
                                {static_cast<uint8_t>(kind)}, Bytes(12, 0)});
  return Message_Bytes(CreatePacketClass::TYPE, payload);
}

std::map<std::string, Bytes> Make_Session_Seeds() {
  ClientChatEventPacketClass chat;
  chat.EventType = 3;
  chat.PlayerName = "Vex";
  chat.ChannelName = "Sector_1";
  chat.Text = "still here";
  const Bytes line = Wire_Bytes(chat);
  const Bytes start = Message_Bytes(StartPacketClass::TYPE, Le32(100));
  Bytes moved = Message_Bytes(SimplePositionalUpdatePacketClass::TYPE, Session_Join({Le32(500), Bytes(44, 0)}));
  Bytes cut = Create_Bytes(7, 1, 0);
  cut.resize(10);
  cut[0] = 10;  // a creation with two bytes of its payload
  std::map<std::string, Bytes> seeds;
  seeds["opening"] = Session_Join({Wire_Record(start), Wire_Record(Create_Bytes(100, 1, 1)), Wire_Record(Create_Bytes(500, 1, 0)),
                                   Wire_Record(moved), Wire_Record(line), Wire_Record(Message_Bytes(RemovePacketClass::TYPE, Le32(500)))});
  seeds["bad_among_good"] = Session_Join({Wire_Record(cut), Wire_Record(Message_Bytes(4321, Le32(1))), Wire_Record(line),
                                          Wire_Record(Message_Bytes(-3, {})), Wire_Record({200, 0, 31, 0, 1, 2}), Wire_Record(line)});
  // Known types by their index, with short payloads: what a server's every message type looks like cut.
  Bytes every;
  for (int i = 0; i < 240; ++i) {
    const Bytes record = {static_cast<uint8_t>(0), 0, 3, static_cast<uint8_t>(i), 0x11, 0x22, 0x33};
    every.insert(every.end(), record.begin(), record.end());
  }
  seeds["every_type_cut"] = every;
  return seeds;
}

const std::filesystem::path Session_Corpus() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "session_messages";
}

TEST(SessionMessagesFuzzTest, SeedsAreWhatTheWritersWrite) {
  fuzzseeds::Expect_Seeds_Match(Session_Corpus(), Make_Session_Seeds());
}

TEST(SessionMessagesFuzzTest, EntryTakesEverySeedCutAndChange) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Session_Corpus(), [](const uint8_t* data, size_t size) {
    EXPECT_EQ(Tess_Fuzz_Session_Messages(data, size), 0);
  }, 5);
}

}  // namespace
