/*
 * Checks the task and sector messages byte by byte, in both directions. The usual path is to build
 * a packet or lay out its bytes by hand, read them back into an object, and compare fields,
 * rebuilt bytes and the Describe text. Sample_Sector supplies the records, so the offsets fixed by
 * the layout test also underlie the sizes in the list test. On the wire a message is a four-byte
 * header, total length then type, both 16-bit little-endian, followed by the payload.
 */
#include "app/Packets/pktask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace task_test {

using namespace gnbytes;

// The seed changes only Param1 and Text1, so records made with different seeds can be told apart
// after a round trip. The bytes within Param1 and within Param3 differ, which makes a wrong byte
// order visible.
SectorInfo Sample_Sector(int seed) {
  SectorInfo info;
  info.Param1 = 0x01020304 + seed;
  info.Param2 = -2;
  info.Param3 = 0x0506;
  info.Set_Text1(("Sector " + std::to_string(seed)).c_str());
  info.Set_Text2("Drift");
  info.Param4 = 44;
  info.Param5 = 55;
  info.Param6 = 66;
  return info;
}

TEST(TaskPacketTest, SectorInfoLayout) {
  SectorHelloPacketClass hello(Sample_Sector(0));
  const std::vector<uint8_t> wire = Wire_Bytes(hello);
  // The payload is 4 + 4 + 2 bytes for Param1 to Param3, two text fields of 256, 2 bytes of
  // padding and three 4-byte numbers: 536. With the header that is 540, or 0x021C, hence 1C 02;
  // the next two bytes, 0x1389, are type 5001.
  ASSERT_EQ(wire.size(), 4u + 536u);
  EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + 4), (std::vector<uint8_t>{0x1C, 0x02, 0x89, 0x13}));
  const std::vector<uint8_t> p = Payload_Of(wire);
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 10),
            (std::vector<uint8_t>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 6, 5}));
  // Text1 starts after the ten bytes of numbers and Text2 at 10 + 256 = 266. Reading them as C
  // strings depends on a zero inside the field, which for the eight characters of "Sector 0" is at
  // p[18].
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[10])), "Sector 0");
  EXPECT_EQ(p[10 + 8], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[266])), "Drift");
  EXPECT_EQ(p[522], 0);  // padding
  EXPECT_EQ(p[523], 0);
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 524, p.end()),
            (std::vector<uint8_t>{44, 0, 0, 0, 55, 0, 0, 0, 66, 0, 0, 0}));
  std::unique_ptr<SectorHelloPacketClass> back = Read_Back<SectorHelloPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Info, Sample_Sector(0));
  EXPECT_EQ(Describe_Of(*back), "Sector Hello");

  // Padding bytes that arrive set are written as zero again.
  std::vector<uint8_t> dirty = wire;
  // Offsets 522 and 523 count from the start of the payload, so 4 is added to pass the header.
  dirty[4 + 522] = 0xAA;
  dirty[4 + 523] = 0xBB;
  EXPECT_EQ(Rebuilt(dirty), wire);

  // The task's greeting carries the first 528 bytes: Param5 and Param6 stay behind.
  TaskHelloPacketClass task_hello(Sample_Sector(0));
  // Param4 fills bytes 524 to 527, so 528 is the first length that includes it whole. The receiver
  // gets 44 there and leaves Param5 at its initial 0.
  const std::vector<uint8_t> task_wire = Wire_Bytes(task_hello);
  ASSERT_EQ(task_wire.size(), 4u + 528u);
  EXPECT_EQ(std::vector<uint8_t>(task_wire.begin() + 4, task_wire.end()), std::vector<uint8_t>(p.begin(), p.begin() + 528));
  std::unique_ptr<TaskHelloPacketClass> task_back = Read_Back<TaskHelloPacketClass>(task_wire);
  ASSERT_NE(task_back, nullptr);
  EXPECT_EQ(task_back->Info.Param4, 44);
  EXPECT_EQ(task_back->Info.Param5, 0);
  EXPECT_EQ(Describe_Of(*task_back), "Task Hello");
}

TEST(TaskPacketTest, SectorTextsAlwaysEndInTheirField) {
  SectorInfo info;
  EXPECT_EQ(info.Param1, 0);
  EXPECT_STREQ(info.Text1, "");
  // The field has 256 bytes and the last must stay zero, so 300 characters are cut to 255.
  info.Set_Text1(std::string(300, 't').c_str());
  EXPECT_EQ(std::string(info.Text1), std::string(255, 't'));
  SectorInfo copy = info;
  EXPECT_EQ(copy, info);
  EXPECT_EQ(std::string(copy.Text1), std::string(255, 't'));
}

TEST(TaskPacketTest, TaskCommandsAreByteExact) {
  TaskStartPacketClass start(2, 7);
  EXPECT_EQ(Wire_Bytes(start), (std::vector<uint8_t>{0x0C, 0x00, 0x8A, 0x13, 2, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(Describe_Of(start), "Task Start {Type=2 Num=7}");
  TaskStopPacketClass stop(1, 2);
  TaskRequestPacketClass request(3, 4);
  struct Case {
    PacketClass* packet;
    int16_t type;
    const char* describe;
  };
  const Case cases[] = {{&stop, 5003, "Task Stop {Type=1 Num=2}"}, {&request, 5004, "Task Request {Type=3 Num=4}"}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> wire = Wire_Bytes(*c.packet);
    // The shift binds tighter than the or, so this joins the low byte and the high byte: 0x8B and
    // 0x13 give 5003.
    EXPECT_EQ(wire[2] | wire[3] << 8, c.type);
    EXPECT_EQ(Rebuilt(wire), wire);
    // Read_Any is not told which class to expect, so the Describe text is what proves that the
    // type number led to the right one.
    std::unique_ptr<PacketClass> back = Read_Any(wire);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Describe_Of(*back), c.describe);
  }
}

TEST(TaskPacketTest, SectorListAndItsRequest) {
  SectorListPacketClass empty;
  EXPECT_EQ(Wire_Bytes(empty), (std::vector<uint8_t>{0x08, 0x00, 0x92, 0x13, 0, 0, 0, 0}));
  RequestSectorListPacketClass request;
  EXPECT_EQ(Wire_Bytes(request), (std::vector<uint8_t>{0x04, 0x00, 0x93, 0x13}));
  EXPECT_EQ(Describe_Of(request), "Request Sector List");

  SectorListPacketClass two;
  two.Sectors = {Sample_Sector(1), Sample_Sector(2)};
  // A 4-byte count and two records of 536 bytes: 4 + 1072 = 1076, and 1080 with the header.
  EXPECT_EQ(two.Get_Payload_Size(), 1076);
  const std::vector<uint8_t> wire = Wire_Bytes(two);
  ASSERT_EQ(wire.size(), 1080u);
  std::unique_ptr<SectorListPacketClass> back = Read_Back<SectorListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Sectors, two.Sectors);
  EXPECT_EQ(Describe_Of(*back), "SectorList");

  // 61 records fit the largest message; 62 are not built.
  SectorListPacketClass full;
  // At the limit the payload is 4 + 61 * 536 = 32700 bytes; one more record would make it 33236.
  full.Sectors.assign(SectorListPacketClass::MAX_RECORDS, Sample_Sector(3));
  EXPECT_EQ(SectorListPacketClass::MAX_RECORDS, 61);
  std::unique_ptr<SectorListPacketClass> full_back = Read_Back<SectorListPacketClass>(Wire_Bytes(full));
  ASSERT_NE(full_back, nullptr);
  EXPECT_EQ(full_back->Sectors.size(), 61u);
  full.Sectors.push_back(Sample_Sector(4));
  // The capture must exist before the build that fails, or the report would be missed.
  ReportCapture reports;
  EXPECT_EQ(full.Build_Raw_Packet(), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

TEST(TaskPacketTest, PingPongAndPlayerStatus) {
  // Four bytes of address, two of port and a 16-bit size of 0, eight in all. Address and port are
  // little-endian: 90 1F reads as 0x1f90.
  const std::vector<uint8_t> empty_ping = Message_Bytes(5005, {1, 0, 0, 0x7F, 0x90, 0x1F, 0, 0});
  std::unique_ptr<TaskPingPacketClass> ping = Read_Back<TaskPingPacketClass>(empty_ping);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->Get_Payload_Size(), 8);
  EXPECT_EQ(Describe_Of(*ping), "Task Ping {Ip=7f000001 Port=1f90}");
  // The data is counted by its size field, so the zero between 'a' and 'b' is kept as data and
  // does not end it.
  const std::vector<uint8_t> pong_bytes = Message_Bytes(5006, {1, 0, 0, 0x7F, 0x90, 0x1F, 3, 0, 'a', 0, 'b'});
  std::unique_ptr<TaskPongPacketClass> pong = Read_Back<TaskPongPacketClass>(pong_bytes);
  ASSERT_NE(pong, nullptr);
  EXPECT_EQ(pong->Size, 3);
  EXPECT_EQ(pong->Data, (std::vector<char>{'a', 0, 'b'}));
  EXPECT_EQ(Wire_Bytes(*pong), pong_bytes);
  EXPECT_EQ(Describe_Of(*pong), "Task Pong {Ip=7f000001 Port=1f90}");

  // This message mixes byte orders, so the payload is laid out field by field. The number before a
  // text is its length with the closing zero: 3 for "Al", 2 for "b".
  std::vector<uint8_t> payload;
  Put32(payload, 3);
  Put_Text(payload, "Al");
  Put32(payload, 0x05060708);  // the object id, little-endian
  Put32(payload, 0x01020304);
  Put32(payload, 2);
  Put_Text(payload, "b");
  // The account id goes in network order, unlike the object id above, whose low half comes first.
  Put_Net64(payload, -5);
  Put32(payload, 0x0100007F);
  Put16(payload, 0x1F90);
  Put_BE32(payload, 12);
  Put32(payload, 1);
  for (uint8_t i = 1; i <= 8; ++i) payload.push_back(i);
  // The fixed fields take 46 bytes and the two texts 3 + 2, which gives 51.
  ASSERT_EQ(payload.size(), 51u);
  const std::vector<uint8_t> bytes = Message_Bytes(5009, payload);
  std::unique_ptr<PlayerStatusPacketClass> status = Read_Back<PlayerStatusPacketClass>(bytes);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->Name, "Al");
  EXPECT_EQ(status->Account, "b");
  EXPECT_EQ(status->CharacterObjectID, 0x0102030405060708LL);
  EXPECT_EQ(status->AccountID, -5);
  EXPECT_EQ(status->Sector, 12);
  EXPECT_EQ(status->Extra[7], 8);
  EXPECT_EQ(status->Get_Payload_Size(), 51);
  EXPECT_EQ(Wire_Bytes(*status), bytes);
  EXPECT_EQ(Describe_Of(*status), "PlayerStatus { Name=Al CharacterObjectID=72623859790382856 Account=b AccountID=-5 "
                                  "Ip=100007f Port=1f90 Sector=12 Status=1 }");
  // Servers' messages reach the client only by mistake: reported and consumed.
  ReportCapture reports;
  PacketSessionClass session;
  EXPECT_TRUE(status->Process_Packet(&session));
  EXPECT_TRUE(pong->Process_Packet(&session));
  EXPECT_EQ(reports.Count(), 2u);
}

}  // namespace task_test
