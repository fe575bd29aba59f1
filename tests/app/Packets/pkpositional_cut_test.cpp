// The positional updates read their fixed fields with one check of the payload: a whole payload (and
// one with bytes to spare) gives every field, a payload cut anywhere gives exactly what reading field
// by field gives (the fields before the cut, the others as an empty payload leaves them) and drops
// the message. Their objects are kept for reuse by the thread that frees them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "app/Packets/pkpositional.h"
#include "packet_bytes.h"
#include "payload_builder.h"
#include "tests/support/report_capture.h"

namespace {

struct FixedType {
  int16_t Type;
  int Words;  // 4-byte fields
};

const FixedType FIXED_TYPES[] = {
    {SimplePositionalUpdatePacketClass::TYPE, 12},   {AdvancedPositionalUpdatePacketClass::TYPE, 24},
    {PlanetPositionalUpdatePacketClass::TYPE, 12},   {ConstantPositionalUpdatePacketClass::TYPE, 8},
    {FormationPositionalUpdatePacketClass::TYPE, 5}, {ComponentPositionalUpdatePacketClass::TYPE, 16},
};

// Distinct words, each a small finite float.
std::vector<uint8_t> Word_Payload(int words) {
  PayloadBuilder b;
  for (int i = 0; i < words; ++i) b.F32(0.25f * static_cast<float>(i + 1));
  return b.Bytes;
}

// The payload the message writes back after reading `size` bytes of `payload` through a raw packet.
std::vector<uint8_t> Read_And_Rewrite(int16_t type, const std::vector<uint8_t>& payload, size_t size, bool* failed) {
  PacketHeaderStruct header;
  header.Type = type;
  header.Size = static_cast<uint16_t>(size + PACKET_HEADER_SIZE);
  ReportCapture reports;
  RawPacketClass raw(header, size > 0 ? payload.data() : nullptr, static_cast<int>(size));
  std::unique_ptr<PacketClass> packet;
  switch (type) {
    case SimplePositionalUpdatePacketClass::TYPE: packet = std::make_unique<SimplePositionalUpdatePacketClass>(raw); break;
    case AdvancedPositionalUpdatePacketClass::TYPE:
      packet = std::make_unique<AdvancedPositionalUpdatePacketClass>(raw);
      break;
    case PlanetPositionalUpdatePacketClass::TYPE: packet = std::make_unique<PlanetPositionalUpdatePacketClass>(raw); break;
    case ConstantPositionalUpdatePacketClass::TYPE:
      packet = std::make_unique<ConstantPositionalUpdatePacketClass>(raw);
      break;
    case FormationPositionalUpdatePacketClass::TYPE:
      packet = std::make_unique<FormationPositionalUpdatePacketClass>(raw);
      break;
    default: packet = std::make_unique<ComponentPositionalUpdatePacketClass>(raw); break;
  }
  *failed = raw.Read_Failed();
  const std::vector<uint8_t> wire = Wire_Bytes(*packet);
  return std::vector<uint8_t>(wire.begin() + PACKET_HEADER_SIZE, wire.end());
}

TEST(PositionalCutTest, EveryCutKeepsTheWholeFieldsBeforeItAndDropsTheMessage) {
  for (const FixedType& t : FIXED_TYPES) {
    SCOPED_TRACE(t.Type);
    const std::vector<uint8_t> payload = Word_Payload(t.Words);
    bool failed = false;
    const std::vector<uint8_t> empty = Read_And_Rewrite(t.Type, payload, 0, &failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(empty.size(), payload.size());
    EXPECT_EQ(Read_And_Rewrite(t.Type, payload, payload.size(), &failed), payload);
    EXPECT_FALSE(failed);
    for (size_t cut = 1; cut < payload.size(); ++cut) {
      SCOPED_TRACE(cut);
      std::vector<uint8_t> expected(payload.begin(), payload.begin() + static_cast<long>(cut / 4 * 4));
      expected.insert(expected.end(), empty.begin() + static_cast<long>(cut / 4 * 4), empty.end());
      EXPECT_EQ(Read_And_Rewrite(t.Type, payload, cut, &failed), expected);
      EXPECT_TRUE(failed);
      ReportCapture reports;
      const std::vector<uint8_t> bytes =
          Message_Bytes(t.Type, std::vector<uint8_t>(payload.begin(), payload.begin() + static_cast<long>(cut)));
      EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
      EXPECT_GE(reports.Count(), 1u);
    }
    // Bytes past the fields are left unread; the message stands.
    std::vector<uint8_t> longer = payload;
    longer.insert(longer.end(), {0xEE, 0xEE, 0xEE});
    const std::vector<uint8_t> bytes = Message_Bytes(t.Type, longer);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Wire_Bytes(*packet), Message_Bytes(t.Type, payload));
  }
}

// Messages made on one thread and freed on another, in numbers past what a thread keeps: each stays
// whole while it lives, and what the freeing thread kept goes back when it ends.
TEST(PositionalCutTest, MessagesMadeOnOneThreadAndFreedOnAnother) {
  const std::vector<uint8_t> bytes =
      Message_Bytes(AdvancedPositionalUpdatePacketClass::TYPE, Word_Payload(24));
  std::vector<std::unique_ptr<PacketClass>> made;
  std::thread maker([&] {
    for (int i = 0; i < 1000; ++i) made.push_back(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())));
  });
  maker.join();
  for (const auto& p : made) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Wire_Bytes(*p), bytes);
  }
  std::thread freer([&] { made.clear(); });
  freer.join();
  // Made again here, alive together: every object its own.
  std::vector<std::unique_ptr<PacketClass>> again;
  for (int i = 0; i < 600; ++i) again.push_back(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())));
  for (size_t i = 0; i < again.size(); ++i) {
    auto* p = dynamic_cast<AdvancedPositionalUpdatePacketClass*>(again[i].get());
    ASSERT_NE(p, nullptr);
    p->MovementID = static_cast<uint32_t>(i);
  }
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(dynamic_cast<AdvancedPositionalUpdatePacketClass*>(again[i].get())->MovementID, i);
  }
}

}  // namespace
