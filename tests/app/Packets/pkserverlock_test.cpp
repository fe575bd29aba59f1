/*
 * Checks messages 200 to 210, which carry position, directory lock, global lock and container
 * requests and their answers. Payloads are put together by small helpers, wrapped in a message
 * header, read into packets and written out again, and the bytes must match. One table covers the
 * size, display name and dispatch of the types, while two further tests pin down the exact byte
 * layout and the values of single fields. Dispatch goes to the plain base session, where a message
 * ends in a report instead of an action.
 */
#include "app/Packets/pkserverlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace serverlock_test {

using namespace gnbytes;

// The expected bytes are written out in full to fix the mixed byte order. The header is
// little-endian: 0x0010 is the total of 16 bytes, 0x00D0 is type 208. The 64-bit ID goes out high
// half first, but with the bytes inside each half reversed, so 01020304 05060708 travels as 4 3 2
// 1 8 7 6 5. The 32-bit value after it is big-endian.
TEST(ServerLockPacketTest, GlobalLockReleaseIsByteExact) {
  std::vector<uint8_t> payload;
  Put_Net64(payload, 0x0102030405060708LL);
  Put_BE32(payload, 9);
  const std::vector<uint8_t> bytes = Message_Bytes(208, payload);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x10, 0x00, 0xD0, 0x00, 4, 3, 2, 1, 8, 7, 6, 5, 0, 0, 0, 9}));
  std::unique_ptr<GlobalLockReleasePacketClass> release = Read_Back<GlobalLockReleasePacketClass>(bytes);
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->FirstID, 0x0102030405060708LL);
  EXPECT_EQ(release->Param1, 9);
  EXPECT_EQ(Wire_Bytes(*release), bytes);
}

// Each type with its smallest form (empty texts, no data) and with content: the payload size, the
// rebuilt bytes and the display name.
TEST(ServerLockPacketTest, EveryMessageRoundTripsWithItsSize) {
  // Four texts and one word, with a second word in the response. A text takes one byte more than
  // its length, so empty texts give 4 + 4 = 8 bytes and "ab" gives 12 + 4 = 16.
  auto gps = [](bool response, const std::string& text) {
    std::vector<uint8_t> p;
    for (int i = 0; i < 4; ++i) Put_Text(p, text);
    Put_BE32(p, 1);
    if (response) Put_BE32(p, 2);
    return p;
  };
  // The fixed part is 4 + 1 + 8 + 8 = 21 bytes with an empty text. The types differ in the words
  // that follow: none for 202 and 205, two for 203, one for 204.
  auto dir_lock = [](const std::string& text, int extra_words) {
    std::vector<uint8_t> p;
    Put_BE32(p, 3);
    Put_Text(p, text);
    Put_Net64(p, 77);
    for (uint8_t i = 0; i < 8; ++i) p.push_back(static_cast<uint8_t>(0xA0 + i));
    for (int i = 0; i < extra_words; ++i) Put_BE32(p, static_cast<uint32_t>(10 + i));
    return p;
  };
  auto global_lock = [](int words) {
    std::vector<uint8_t> p;
    Put_Net64(p, -1);
    for (int i = 0; i < words; ++i) Put_BE32(p, static_cast<uint32_t>(i));
    return p;
  };
  // The data block follows its own length, so unlike the texts it may contain zero bytes.
  auto container = [](const std::string& text, const std::string& data) {
    std::vector<uint8_t> p;
    Put_Net64(p, 1);
    Put_Text(p, text);
    Put_Net64(p, 2);
    Put_BE32(p, 3);
    Put_BE32(p, static_cast<uint32_t>(data.size()));
    Put_Bytes(p, data);
    return p;
  };
  struct Case {
    int16_t type;
    std::vector<uint8_t> payload;
    int size;
    const char* name;
  };
  // Sizes are written as plain numbers, to check the helpers as well as the packets. The container
  // data of three bytes is given with an explicit length because it starts with a zero byte, which
  // would otherwise end the string at once.
  const Case cases[] = {
      {200, gps(false, ""), 8, "GPSRequest"},
      {200, gps(false, "ab"), 16, "GPSRequest"},
      {201, gps(true, ""), 12, "GPSResponse"},
      {202, dir_lock("", 0), 21, "DirLockRequest"},
      {202, dir_lock("path", 0), 25, "DirLockRequest"},
      {203, dir_lock("", 2), 29, "DirLockResponseGlobal"},
      {204, dir_lock("", 1), 25, "DirLockResponseSector"},
      {205, dir_lock("x", 0), 22, "DirLockRelease"},
      {206, global_lock(2), 16, "GlobalLockRequest"},
      {207, global_lock(2), 16, "GlobalLockResponse"},
      {208, global_lock(1), 12, "GlobalLockRelease"},
      {209, container("", ""), 25, "GlobalContainerRequest"},
      {209, container("box", std::string("\0\1\2", 3)), 31, "GlobalContainerRequest"},
      {210, container("", "data"), 29, "GlobalContainerResponse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.size));
    ASSERT_EQ(static_cast<int>(c.payload.size()), c.size);
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, c.payload);
    std::unique_ptr<PacketClass> packet = Read_Any(bytes);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Get_Payload_Size(), c.size);
    EXPECT_EQ(Wire_Bytes(*packet), bytes);
    EXPECT_EQ(Describe_Of(*packet), c.name);
    // Created only after reading and rebuilding, so the single report expected below comes from
    // the dispatch.
    ReportCapture reports;
    PacketSessionClass session;
    EXPECT_TRUE(packet->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
}

// Uses different values per field, which the repeated texts in the table above cannot do. The
// empty third text must still take its place on the wire, or the fourth would not read as "four".
TEST(ServerLockPacketTest, FieldsReadBack) {
  std::vector<uint8_t> p;
  Put_Text(p, "one");
  Put_Text(p, "two");
  Put_Text(p, "");
  Put_Text(p, "four");
  Put_BE32(p, 0x11223344);
  // All bits set must read back as -1, which shows that the field is signed.
  Put_BE32(p, 0xFFFFFFFF);
  std::unique_ptr<GPSResponsePacketClass> gps = Read_Back<GPSResponsePacketClass>(Message_Bytes(201, p));
  ASSERT_NE(gps, nullptr);
  EXPECT_EQ(gps->Text1, "one");
  EXPECT_EQ(gps->Text4, "four");
  EXPECT_EQ(gps->Param1, 0x11223344);
  EXPECT_EQ(gps->Param2, -1);

  std::vector<uint8_t> c;
  Put_Net64(c, 0x7000000000000001LL);
  Put_Text(c, "cargo");
  Put_Net64(c, -2);
  Put_BE32(c, 5);
  Put_BE32(c, 2);
  Put_Bytes(c, "zz");
  std::unique_ptr<GlobalContainerResponsePacketClass> response =
      Read_Back<GlobalContainerResponsePacketClass>(Message_Bytes(210, c));
  ASSERT_NE(response, nullptr);
  // Requests and responses of the container share one layout, so the type number is what tells
  // them apart.
  EXPECT_EQ(response->Get_Type(), 210);
  EXPECT_EQ(response->FirstID, 0x7000000000000001LL);
  EXPECT_EQ(response->Text1, "cargo");
  EXPECT_EQ(response->SecondID, -2);
  EXPECT_EQ(response->DataSize, 2);
  EXPECT_EQ(response->Data, (std::vector<char>{'z', 'z'}));
}

}  // namespace serverlock_test
