/*
 * Pins the layout of the avatar list, its galaxy entries, and the create and delete character
 * messages. Byte order differs by field, so expected bytes are spelled out or assembled from
 * separately written records instead of relying on a round trip alone, which would miss an error
 * made the same way in reading and writing. The list tests also damage the galaxy count in a good
 * message and push the list past its largest size.
 */
#include "app/Packets/pkavatarlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Builds an entry for the tests; the master address stays 0 unless the caller gives one.
GalaxyEntryClass Galaxy(const char* name, uint16_t id, int32_t available, int32_t players, uint32_t master = 0) {
  GalaxyEntryClass entry;
  entry.Set_Name(name);
  entry.GalaxyID = id;
  entry.Available = available;
  entry.PlayerCount = players;
  entry.MasterAddress = master;
  return entry;
}

TEST(GalaxyEntryTest, SeventyEightBytesLittleEndian) {
  // Name, the available flag and the player count, the 16-bit galaxy id, the master server's address.
  GalaxyEntryClass entry = Galaxy("Drift", 0x0A0B, 1, 300, 0xC0A80107);
  // The entry is 64 + 4 + 4 + 2 + 4 = 78 bytes.
  const std::vector<uint8_t> bytes = Written_Bytes(entry, 16);
  std::vector<uint8_t> expected = {'D', 'r', 'i', 'f', 't'};
  expected.resize(64, 0);
  // Numbers go low byte first: 300 is 0x012C and travels as 2C 01 00 00, and the address
  // 0xC0A80107 as 07 01 A8 C0.
  for (uint8_t b : {1, 0, 0, 0, 0x2C, 0x01, 0, 0, 0x0B, 0x0A, 0x07, 0x01, 0xA8, 0xC0}) expected.push_back(b);
  EXPECT_EQ(bytes, expected);

  // A name of all 64 bytes still ends in memory.
  std::vector<uint8_t> full = bytes;
  // With no zero left in the 64 bytes, the reader has to end the name itself. Getting all 64
  // letters back shows that the ending zero does not replace the last one.
  std::fill(full.begin(), full.begin() + 64, 'g');
  LinearBuffer in(full.data(), static_cast<int>(full.size()), 16, false);
  GalaxyEntryClass back;
  ASSERT_TRUE(back.Read(in));
  EXPECT_EQ(std::string(back.Get_Name()), std::string(64, 'g'));
  EXPECT_EQ(back.Available, 1);
  EXPECT_EQ(back.PlayerCount, 300);
  EXPECT_EQ(back.GalaxyID, 0x0A0B);
  EXPECT_EQ(back.MasterAddress, 0xC0A80107u);
}

TEST(AvatarListPacketTest, NoGalaxiesGivesTheFixedPayload) {
  AvatarListPacketClass list;
  const std::vector<uint8_t> wire = Wire_Bytes(list);
  ASSERT_EQ(wire.size(), 4u + 1864u);
  // The length in the header counts the header too: 1864 + 4 = 1868, low byte first.
  EXPECT_EQ(wire[0] | wire[1] << 8, 1868);
  EXPECT_EQ(wire[2], 107);
  // The payload closes with the 4-byte galaxy count, here 0, so the fixed slot records before it
  // take 1860 bytes.
  EXPECT_EQ(std::vector<uint8_t>(wire.end() - 4, wire.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::unique_ptr<AvatarListPacketClass> back = Read_Back<AvatarListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Galaxies.empty());
}

TEST(AvatarListPacketTest, SlotsAndGalaxiesRoundTrip) {
  AvatarListPacketClass list;
  // Each slot gets its own values, so slots written or read in the wrong order would show.
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot) {
    list.Characters[slot].slot = slot;
    list.Characters[slot].avatar_id = 1000 + slot;
    list.AvatarDescs[slot].hair_num = static_cast<int8_t>(slot + 1);
  }
  list.Galaxies.push_back(Galaxy("One", 1, 1, 10, 0x7F000001));
  list.Galaxies.push_back(Galaxy("Two", 2, 0, 20));
  const std::vector<uint8_t> wire = Wire_Bytes(list);
  // Two entries of 78 bytes add 156 to the fixed payload.
  ASSERT_EQ(wire.size(), 4u + 1864u + 156u);

  // Slot order: each slot's info, then its description; then the count and the entries.
  std::vector<uint8_t> expected;
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot) {
    const std::vector<uint8_t> info = Written_Bytes(list.Characters[slot], 1024);
    const std::vector<uint8_t> desc = Written_Bytes(list.AvatarDescs[slot], 1024);
    expected.insert(expected.end(), info.begin(), info.end());
    expected.insert(expected.end(), desc.begin(), desc.end());
  }
  // The count goes high byte first, unlike the numbers inside the entries that follow it.
  for (uint8_t b : {0, 0, 0, 2}) expected.push_back(b);
  for (GalaxyEntryClass& g : list.Galaxies) {
    const std::vector<uint8_t> entry = Written_Bytes(g, 1024);
    expected.insert(expected.end(), entry.begin(), entry.end());
  }
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 4, wire.end()), expected);

  std::unique_ptr<AvatarListPacketClass> back = Read_Back<AvatarListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  for (int slot = 0; slot < CHARACTER_SLOT_COUNT; ++slot) {
    EXPECT_EQ(back->Characters[slot].slot, slot);
    EXPECT_EQ(back->Characters[slot].avatar_id, 1000 + slot);
    EXPECT_EQ(back->AvatarDescs[slot].hair_num, slot + 1);
  }
  ASSERT_EQ(back->Galaxies.size(), 2u);
  EXPECT_STREQ(back->Galaxies.front().Get_Name(), "One");
  EXPECT_EQ(back->Galaxies.back().PlayerCount, 20);
  EXPECT_EQ(back->Galaxies.back().Available, 0);
  EXPECT_EQ(back->Galaxies.front().MasterAddress, 0x7F000001u);
  EXPECT_EQ(back->Galaxies.back().MasterAddress, 0u);

  SessionRecorder session;
  // The message read back, not the one built here, is handed to the session, so the call it
  // records rests on the parsed galaxies.
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"list 2"});
}

// The galaxy count is trusted only as far as the payload holds entries.
TEST(AvatarListPacketTest, GalaxyCountsAreChecked) {
  AvatarListPacketClass list;
  list.Galaxies.push_back(Galaxy("One", 1, 1, 0, 0));
  const std::vector<uint8_t> wire = Wire_Bytes(list);
  // The count lies after the 4-byte header and the 1860 bytes of slot records.
  const size_t count_at = 4 + 1860;
  struct Case {
    const char* name;
    std::vector<uint8_t> count;
    bool kept;
    size_t galaxies;
  };
  // The payload holds one entry of 78 bytes in every case; only the count in front of it changes.
  // Zero and -1 give an empty list and the entry's bytes are left over. A count of 2 would need
  // 156 bytes, so the whole message is refused. For 2^31 - 1 the product with 78 does not fit in
  // 32 bits, so a check that multiplied in that width could wrap and let it through.
  const Case cases[] = {
      {"count -1 reads as none", {0xFF, 0xFF, 0xFF, 0xFF}, true, 0},
      {"count 0 reads as none", {0, 0, 0, 0}, true, 0},
      {"count 1", {0, 0, 0, 1}, true, 1},
      {"count 2, one entry present", {0, 0, 0, 2}, false, 0},
      {"count 2^31 - 1", {0x7F, 0xFF, 0xFF, 0xFF}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    std::vector<uint8_t> bytes = wire;
    // Overwrites the four count bytes in place, leaving the header length and the entry as they
    // were.
    std::copy(c.count.begin(), c.count.end(), bytes.begin() + count_at);
    std::unique_ptr<AvatarListPacketClass> back = Read_Back<AvatarListPacketClass>(bytes);
    EXPECT_EQ(back != nullptr, c.kept);
    if (back) {
      EXPECT_EQ(back->Galaxies.size(), c.galaxies);
    } else {
      // A refused message must leave a report as well as a null result.
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

TEST(AvatarListPacketTest, AtMost396GalaxiesFit) {
  AvatarListPacketClass list;
  // 396 entries take 30888 bytes; with the fixed 1864 and the header that is 32756. One more entry
  // makes 32834, beyond 32767, the largest signed 16-bit number.
  for (int i = 0; i < 396; ++i) list.Galaxies.push_back(Galaxy("g", i, 1, 0, 0));
  const std::vector<uint8_t> wire = Wire_Bytes(list);
  EXPECT_EQ(wire.size(), 4u + 1864u + 396u * 78u);
  std::unique_ptr<AvatarListPacketClass> back = Read_Back<AvatarListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Galaxies.size(), 396u);

  ReportCapture reports;
  list.Galaxies.push_back(Galaxy("g", 396, 1, 0, 0));
  // The entry that no longer fits makes the build fail as a whole; the list is not cut to 396.
  EXPECT_EQ(list.Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

TEST(CharacterPacketTest, CreateCharacterIs517Bytes) {
  CreateCharacterPacketClass create;
  create.GalaxyID = 3;
  create.CharacterSlot = 1;
  create.SkipTutorial = 1;
  // The longest name that fits: 64 letters plus the zero in a field of 65 bytes.
  Copy_Name_Field(create.AccountName, ACCOUNT_NAME_FIELD, std::string(64, 'a').c_str());
  create.AccountID = 0x0000000500000006LL;
  create.AvatarDesc.gender = 1;
  const std::vector<uint8_t> wire = Wire_Bytes(create);
  ASSERT_EQ(wire.size(), 4u + 517u);
  EXPECT_EQ(wire[2], 68);
  // Galaxy, slot and tutorial flag each take four bytes, high byte first.
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 4, wire.begin() + 16),
            (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(wire[16 + 64], 0);  // 64 characters and the zero fill the field
  // The 64-bit account id goes as two halves, the high one first, each low byte first:
  // 0x0000000500000006 becomes 05 00 00 00 06 00 00 00. It starts at 4 + 12 + 65 = 81.
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 81, wire.begin() + 89), (std::vector<uint8_t>{5, 0, 0, 0, 6, 0, 0, 0}));

  std::unique_ptr<CreateCharacterPacketClass> back = Read_Back<CreateCharacterPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->AccountID, 0x0000000500000006LL);
  EXPECT_EQ(back->AvatarDesc.gender, 1);
  EXPECT_EQ(std::string(back->AccountName), std::string(64, 'a'));
  EXPECT_EQ(back->ServerValue1, 0);
  EXPECT_EQ(back->ServerValue2, 0);
  EXPECT_EQ(back->ServerValue3, 0);
  ReportCapture reports;
  // Both handlers must do without a session here. They return true, and the two calls together
  // leave two reports.
  EXPECT_TRUE(back->Process_Packet(nullptr));
  EXPECT_TRUE(back->Process_Server_Request(nullptr));
  EXPECT_EQ(reports.Count(), 2u);
}

TEST(CharacterPacketTest, DeleteCharacterIs85Bytes) {
  DeleteCharacterPacketClass deletion;
  deletion.PlayerID = 0x0102030405060708LL;
  deletion.CharacterSlot = 4;
  Copy_Name_Field(deletion.AccountName, ACCOUNT_NAME_FIELD, "acct");
  deletion.AccountID = 9;
  const std::vector<uint8_t> wire = Wire_Bytes(deletion);
  // The length 89 is 4 of header and 85 of payload: 8 for the player id, 4 for the slot, 65 for
  // the name and 8 for the account id. The player id has its high half first, each half low byte
  // first, while the slot goes high byte first.
  std::vector<uint8_t> expected = {89, 0, 69, 0, 4, 3, 2, 1, 8, 7, 6, 5, 0, 0, 0, 4, 'a', 'c', 'c', 't'};
  // Pads the name field with zeros to its full 65 bytes, so that the account id follows at its
  // fixed place.
  expected.resize(4 + 12 + 65, 0);
  for (uint8_t b : {0, 0, 0, 0, 9, 0, 0, 0}) expected.push_back(b);
  EXPECT_EQ(wire, expected);
  std::unique_ptr<DeleteCharacterPacketClass> back = Read_Back<DeleteCharacterPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PlayerID, 0x0102030405060708LL);
  EXPECT_STREQ(back->AccountName, "acct");
  EXPECT_EQ(back->AccountID, 9);
  char text[32];
  back->Describe(text, sizeof text);
  EXPECT_STREQ(text, "Delete Character");
}

}  // namespace
