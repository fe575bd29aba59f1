// Received relationship, cockpit, manufacturing, sound, damage, item and trade messages that are cut
// short, carry counts or lengths their payload cannot back, or values the client must not act on:
// each is dropped with a report, without reading past the payload or allocating from the count.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pksound_skill.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Serialises a default-constructed ItemInfoClass and copies the bytes out of the buffer before it
// is destroyed. Using the class's own writer means the record follows its encoding; the first byte
// is the field count that a later test overwrites.
std::vector<uint8_t> Empty_Item_Info() {
  ItemInfoClass info;
  LinearBuffer out(0, 16);
  info.Write(out);
  return std::vector<uint8_t>(out.Get_Buffer(), out.Get_Buffer() + out.Get_Size());
}

// The item base payload with the given property record bytes and texts section.
std::vector<uint8_t> Item_Base_Payload(const std::vector<uint8_t>& record, const std::vector<uint8_t>& texts) {
  // The record starts at payload offset 16, after this block of zeros.
  std::vector<uint8_t> payload(16, 0);
  payload.insert(payload.end(), record.begin(), record.end());
  // Appends 22 zero bytes whatever the record's length, so the texts start at 16 + record size +
  // 22. Both sizes must match the fixed fields that the item base message reads around its record,
  // or the texts would be read from the wrong place.
  payload.resize(payload.size() + 22, 0);
  payload.insert(payload.end(), texts.begin(), texts.end());
  return payload;
}

// One well-formed message of every type of this family.
std::vector<std::vector<uint8_t>> Family_Samples() {
  // The messages built here are serialised by their own classes; the ones further down are spelled
  // out as payload bytes. Add a sample for a new type here and the cut test covers it at every
  // length.
  MissionForfeitPacketClass forfeit(1, 2);
  MissionDismissPacketClass dismiss(1, 2);
  ManufactureCategoryRequestPacketClass category_request(1, 1);
  ManufactureCategoryPacketClass category(1, 2);
  ManufactureSetItemPacketClass set_item(1, 2);
  RefinerySetItemPacketClass refinery(1, 2);
  ManufactureActionPacketClass action(1, 1);
  PetitionStuckPacketClass petition(1, 2, "subject", "complaint", "list");
  UITriggerPacketClass trigger(1, 2);
  SkillPacketClass skill(1, 2, 3);
  AbilityPacketClass ability(1, 2, 3);
  ItemStatesPacketClass state(5, 2, 7, 3, 1);
  InventoryPacketClass move(1, 2, 0, 3, 4, 1);
  std::vector<std::vector<uint8_t>> samples;
  // The pointers refer to the locals above, and Wire_Bytes turns each into bytes inside the loop,
  // so no pointer leaves this function.
  for (PacketClass* p : std::vector<PacketClass*>{&forfeit, &dismiss, &category_request, &category, &set_item,
                                                  &refinery, &action, &petition, &trigger, &skill, &ability, &state,
                                                  &move}) {
    samples.push_back(Wire_Bytes(*p));
  }
  samples.push_back(Message_Bytes(117, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));
  samples.push_back(Message_Bytes(119, {0, 0, 0, 1}));
  // Byte order is mixed within one message: object id 1 is big-endian, reaction 2 is
  // little-endian, and a single flag byte ends it.
  samples.push_back(Message_Bytes(123, {0, 0, 0, 1, 2, 0, 0, 0, 1}));
  // A big-endian count of 1, then one eight-byte entry: object 9, reaction 3.
  samples.push_back(Message_Bytes(124, {0, 0, 0, 1, 0, 0, 0, 9, 3, 0, 0, 0}));
  samples.push_back(Message_Bytes(125, {1, 0, 0, 0, 1, 0, 0, 0, 9}));
  samples.push_back(Message_Bytes(97, {0, 0, 0, 0, 0, 0, 0, 0}));
  samples.push_back(Message_Bytes(85, {1, 0, 0, 0, 2, 0, 0, 0}));
  samples.push_back(Message_Bytes(126, {0, 0, 0, 1}));
  // The name length 2 counts 'a' and its zero. Channel 1 follows as a little-endian word, then one
  // last byte, which makes 4 + 2 + 4 + 1 = 11 bytes.
  samples.push_back(Message_Bytes(101, {2, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 0}));
  samples.push_back(Message_Bytes(102, {0, 0, 0, 0, 1, 0, 0, 0}));
  samples.push_back(Message_Bytes(100, {1, 1, 0, 0, 0}));
  samples.push_back(Message_Bytes(95, {0, 0, 0x80, 0x3F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  samples.push_back(Message_Bytes(36, std::vector<uint8_t>(24, 0)));
  // The three texts each carry a 16-bit little-endian length and no terminating zero: "n", "x" and
  // "y".
  samples.push_back(Message_Bytes(35, Item_Base_Payload(Empty_Item_Info(), {1, 0, 'n', 1, 0, 'x', 1, 0, 'y'})));
  samples.push_back(Message_Bytes(30, {1, 0, 0, 0, 0}));
  return samples;
}

// Tries every proper prefix of every sample: a 12-byte payload is cut to 0 through 11 bytes, and
// each cut must give no message and at least one report.
TEST(ItemSoundBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::vector<uint8_t>& wire : Family_Samples()) {
    // A sample with nothing after its four header bytes would skip the cut loop and pass without
    // testing anything.
    ASSERT_GT(wire.size(), 4u);
    // The type sits little-endian in header bytes 2 and 3, after the 16-bit size.
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    {
      // The uncut sample has to read and write back unchanged first. A sample that was malformed
      // from the start would be dropped at every cut, and the loop below would prove nothing.
      std::unique_ptr<PacketClass> whole = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
      ASSERT_NE(whole, nullptr) << "type " << type;
      EXPECT_EQ(Wire_Bytes(*whole), wire) << "type " << type;
    }
    const std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      // A fresh capture for each cut, so a report from an earlier length cannot satisfy the check.
      ReportCapture reports;
      // The message is built anew around the shortened payload. Cutting the wire bytes instead
      // would leave the full length in the header, and the message would be refused for its header
      // alone.
      const std::vector<uint8_t> bytes = Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + cut));
      EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr)
          << "type " << type << " cut to " << cut << " bytes";
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

TEST(ItemSoundBadInputTest, UntrustworthyCountsLengthsAndChannelsAreRefused) {
  std::vector<uint8_t> bad_record = Empty_Item_Info();
  // The first byte of the record is its field count, so the reader is sent looking for 200 fields.
  bad_record[0] = 200;  // 200 fields announced, none there
  std::vector<uint8_t> bad_field = {1, 40, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // field number 40
  struct Case {
    const char* name;
    int16_t type;
    std::vector<uint8_t> payload;
    const char* report;
  };
  // Each row breaks one rule and names a fragment of the report it must cause. For example, a
  // reaction count of 2 needs 4 + 2 * 8 = 20 bytes where 12 are given, and a sound name length of
  // 6 has only 5 bytes behind it.
  const Case cases[] = {
      {"reaction count of 2^32 - 1", 124, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0}, "list count"},
      {"reaction count one past the entries", 124, {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}, "list count"},
      {"negative reaction count", 124, {0x80, 0, 0, 0}, "list count"},
      {"attacker count of 2^31", 125, {1, 0x80, 0, 0, 0, 0, 0, 0, 1}, "list count"},
      {"attacker count one past the ids", 125, {1, 0, 0, 0, 2, 0, 0, 0, 1}, "list count"},
      {"negative sound name length", 101, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0}, "negative length"},
      {"sound name of 2 GB", 101, {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 1, 0, 0, 0, 0}, "longer than the payload"},
      {"sound name without its zero", 101, {2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 0}, "terminating zero"},
      {"sound name longer than what follows", 101, {6, 0, 0, 0, 'a', 0, 1, 0, 0}, "longer than the payload"},
      {"sound channel -1", 101, {2, 0, 0, 0, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}, "channel below 0"},
      {"stop on channel -1", 102, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "channel below 0"},
      {"stop and clear on channel -5", 102, {1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}, "channel below 0"},
      {"petition subject without its zero", 122, {1, 0, 0, 0, 2, 0, 0, 0, 's', 'u', 'b'}, "terminating zero"},
      {"petition without a player list", 122, {1, 0, 0, 0, 2, 0, 0, 0, 's', 0, 'c', 0}, "terminating zero"},
      {"item record that announces 200 missing fields", 35, Item_Base_Payload(bad_record, {0, 0, 0, 0, 0, 0}),
       "property record"},
      {"item record with field number 40", 35, Item_Base_Payload(bad_field, {0, 0, 0, 0, 0, 0}), "property record"},
      {"item name longer than the payload", 35, Item_Base_Payload(Empty_Item_Info(), {0xFF, 0xFF, 'n', 0, 0, 0, 0}),
       "short string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, c.payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    // Matching the fragment shows that the message failed for the reason its row is about, not for
    // some other fault in the bytes.
    EXPECT_TRUE(reports.Contains(c.report));
    EXPECT_TRUE(reports.Contains("dropped"));
  }
}

// Values the message carries as they are: the session decides what to do with them.
TEST(ItemSoundBadInputTest, OddButWellFormedValuesAreKept) {
  struct Case {
    const char* name;
    int16_t type;
    std::vector<uint8_t> payload;
  };
  // These rows mark where refusal stops. Channel -1 is refused for sound commands 0 and 1 but
  // carried for 2 and 9. The name of length 4 covers 'a', 0, 'b', 0, so its last byte is a zero as
  // required although another comes earlier.
  const Case cases[] = {
      {"all-channel stop with channel -1", 102, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"unknown sound command on channel -1", 102, {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"sound channel 16, left to the handler", 101, {0, 0, 0, 0, 16, 0, 0, 0, 0}},
      {"sound name with a zero inside", 101, {4, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 1}},
      {"reaction 7", 123, {0, 0, 0, 1, 7, 0, 0, 0, 0}},
      {"trade action 200", 30, {1, 0, 0, 0, 200}},
      {"open interface type 3", 97, {0, 0, 0, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, c.payload);
    std::unique_ptr<PacketClass> message = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(message, nullptr);
    // Equal bytes show that no value was clamped on the way through and that the inner zero did
    // not shorten the name or its length.
    EXPECT_EQ(Wire_Bytes(*message), bytes);
  }
}

}  // namespace
