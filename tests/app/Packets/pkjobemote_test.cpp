/*
 * Checks the job board, emote, camera and incapacitance messages from bytes to object and back.
 * Payloads are assembled with small append helpers, framed with a type, read into a packet, and
 * compared again after rewriting; descriptions and session calls are checked on the same objects.
 * Job numbers travel least significant byte first, while the game IDs here travel most significant
 * first, sometimes beside a field of the other order. Some tests also call a reading constructor
 * on an empty payload, to show which values a packet holds when nothing could be read.
 */
#include "app/Packets/pkjobemote.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "interaction_session_recorder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace job_emote_test {

using namespace social_wire;

// Lays out one job as the list carries it: four numbers, least significant byte first, then three
// texts that each end in a zero byte. With empty texts that is 4 * 4 + 3 = 19 bytes.
std::vector<uint8_t> Job_Bytes(int32_t id, int32_t category, int32_t duration, int32_t number, const std::string& a,
                               const std::string& b, const std::string& c) {
  std::vector<uint8_t> job;
  Put_LE32(job, id);
  Put_LE32(job, category);
  Put_LE32(job, duration);
  Put_LE32(job, number);
  Put_Text(job, a);
  Put_Text(job, b);
  Put_Text(job, c);
  return job;
}

TEST(JobEmotePacketTest, JobListReadsAndWritesEveryJob) {
  // A job with three empty texts is 19 bytes.
  const std::vector<uint8_t> empty_job = Job_Bytes(7, 2, 1, 300, "", "", "");
  EXPECT_EQ(empty_job.size(), 19u);
  EXPECT_EQ(empty_job, (std::vector<uint8_t>{7, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0}));

  std::vector<uint8_t> payload;
  // The list opens with its job count, which must match the number of jobs appended after it.
  Put_LE32(payload, 2);
  Put_Bytes(payload, empty_job);
  // Negative numbers and texts of different lengths show that signs survive and that the reader
  // finds each text's end by itself.
  Put_Bytes(payload, Job_Bytes(-1, 0, 2, -5, "Escort", "Kaldri space", "3 jumps"));
  const std::vector<uint8_t> wire = Message_Bytes(JobListPacketClass::TYPE, payload);

  std::unique_ptr<JobListPacketClass> back = Read_Back<JobListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Jobs.size(), 2u);
  EXPECT_EQ(back->Jobs[0].JobID, 7);
  EXPECT_EQ(back->Jobs[0].Number, 300);
  EXPECT_EQ(back->Jobs[0].FirstText, "");
  EXPECT_EQ(back->Jobs[1].JobID, -1);
  EXPECT_EQ(back->Jobs[1].Duration, 2);
  EXPECT_EQ(back->Jobs[1].FirstText, "Escort");
  EXPECT_EQ(back->Jobs[1].SecondText, "Kaldri space");
  EXPECT_EQ(back->Jobs[1].ThirdText, "3 jumps");
  // Count, then 19 bytes for each job's numbers and text ends, then the characters of the second
  // job's texts: 6, 12 and 7.
  EXPECT_EQ(back->Get_Payload_Size(), 4 + 19 + 19 + 6 + 12 + 7);
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "JobList");

  // An empty board is the count alone.
  back = Read_Back<JobListPacketClass>(Message_Bytes(JobListPacketClass::TYPE, {0, 0, 0, 0}));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Jobs.empty());
  EXPECT_EQ(back->Get_Payload_Size(), 4);

  // The pointer now holds the empty list, so the session is still called, with zero jobs.
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"jobs 0"});
}

TEST(JobEmotePacketTest, JobDescriptionDeleteAndReply) {
  // The payload is a four-byte job ID, one availability byte and two zero-ended texts. That makes
  // 7 bytes besides the characters: 4 + 1 and the two ending zeros.
  std::vector<uint8_t> payload;
  Put_LE32(payload, -1);
  payload.push_back(1);
  Put_Text(payload, "Salvage");
  Put_Text(payload, "Bring back 4 crates");
  const std::vector<uint8_t> wire = Message_Bytes(JobDescriptionPacketClass::TYPE, payload);
  std::unique_ptr<JobDescriptionPacketClass> description = Read_Back<JobDescriptionPacketClass>(wire);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->Get_Payload_Size(), 7 + 7 + 19);
  EXPECT_EQ(Wire_Bytes(*description), wire);
  // The describe line prints the ID as unsigned, so the -1 sent above shows as 4294967295.
  EXPECT_EQ(Describe_Of(*description),
            "JobDescription {JobID: 4294967295 StillAvail: yes Title: Salvage Description: Bring back 4 crates}");
  description->StillAvail = 2;  // only 1 means available
  EXPECT_EQ(Describe_Of(*description),
            "JobDescription {JobID: 4294967295 StillAvail: no Title: Salvage Description: Bring back 4 crates}");

  std::unique_ptr<JobDeletePacketClass> deletion =
      Read_Back<JobDeletePacketClass>(Message_Bytes(JobDeletePacketClass::TYPE, {0x10, 0x27, 0, 0}));
  ASSERT_NE(deletion, nullptr);
  // 0x10 0x27 is 0x2710 with the low byte first, which is 10000.
  EXPECT_EQ(deletion->JobID, 10000);
  EXPECT_EQ(Describe_Of(*deletion), "JobDelete {JobID: 10000}");

  // A reply is 12 bytes whatever its status.
  for (int32_t status : {0, 1, 2, 3}) {
    std::vector<uint8_t> reply;
    Put_LE32(reply, 42);
    Put_LE32(reply, status);
    // The seconds field is present for each status, which is why the size stays at 12; this test
    // fills it just for status 3.
    Put_LE32(reply, status == 3 ? 90 : 0);
    const std::vector<uint8_t> reply_wire = Message_Bytes(JobAcceptReplyPacketClass::TYPE, reply);
    std::unique_ptr<JobAcceptReplyPacketClass> back = Read_Back<JobAcceptReplyPacketClass>(reply_wire);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Get_Payload_Size(), 12);
    EXPECT_EQ(Wire_Bytes(*back), reply_wire);
    if (status == 3) {
      EXPECT_EQ(Describe_Of(*back), "JobAcceptReply {JobID: 42 AcceptStatus: 3 SecondsRemaining: 90}");
    }
  }

  // The recorder notes the title, so the changed StillAvail on the description does not affect the
  // expected call.
  InteractionSessionRecorder session;
  EXPECT_TRUE(description->Process_Packet(&session));
  EXPECT_TRUE(deletion->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"job Salvage", "job delete 10000"}));
}

TEST(JobEmotePacketTest, EmotesKeepEachFieldsByteOrder) {
  TriggerEmotePacketClass trigger(0x01020304, 3);
  const std::vector<uint8_t> wire = Wire_Bytes(trigger);
  // The header is the whole size, 12, then type 147, two bytes each with the low byte first. The
  // game ID follows most significant byte first, the emote least significant first, so swapping
  // either order would break this comparison.
  EXPECT_EQ(wire, (std::vector<uint8_t>{12, 0, 147, 0, 1, 2, 3, 4, 3, 0, 0, 0}));
  EXPECT_EQ(Describe_Of(trigger), "TriggerEmote {GameID=16909060 Emote=Right Roll}");
  std::unique_ptr<TriggerEmotePacketClass> back = Read_Back<TriggerEmotePacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GameID, 0x01020304);
  EXPECT_EQ(back->Emote, 3);

  // The notification shares the trigger's payload, so changing the low byte of the type from 147
  // to 148 is enough to make one.
  std::vector<uint8_t> notify_wire = wire;
  notify_wire[2] = 148;
  std::unique_ptr<NotifyEmotePacketClass> notify = Read_Back<NotifyEmotePacketClass>(notify_wire);
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->Get_Channel(), -1);
  EXPECT_EQ(Wire_Bytes(*notify), notify_wire);
  InteractionSessionRecorder session;
  EXPECT_TRUE(notify->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"emote 3"});

  // Names exist for 0 to 6. The values 7 and -1 lie just outside on either side and must give
  // "Unknown" rather than index past the names.
  const std::pair<int32_t, const char*> names[] = {{0, "Wave"},      {1, "Loop"},       {2, "Dive"},
                                                   {3, "Right Roll"}, {4, "Left Roll"},  {5, "Spin Right"},
                                                   {6, "Spin Left"},  {7, "Unknown"},    {-1, "Unknown"}};
  // The emote is changed in place on one packet; its game ID, 0x01020304 or 16909060 in decimal,
  // stays in each line.
  for (const auto& [emote, name] : names) {
    notify->Emote = emote;
    EXPECT_EQ(Describe_Of(*notify), std::string("NotifyEmote {GameID=16909060 Emote=") + name + "}");
  }
}

TEST(JobEmotePacketTest, CameraControlIsBigEndianAndStartsUnread) {
  // Message comes before the game ID, and FF FF FF FE must be read as the signed value -2.
  const std::vector<uint8_t> wire = Message_Bytes(CameraControlPacketClass::TYPE, {0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFE});
  std::unique_ptr<CameraControlPacketClass> back = Read_Back<CameraControlPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Message, 5);
  EXPECT_EQ(back->GameID, -2);
  EXPECT_EQ(back->Get_Type(), 132);
  EXPECT_EQ(back->Get_Channel(), -1);
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "CameraControl { Message=5 GameID=-2}");
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"camera 5"});

  // The reading constructor over nothing keeps the unread values (the factory drops such a message).
  PacketHeaderStruct header;
  // Building the raw packet by hand bypasses the factory, so the object can be looked at although
  // its read failed.
  header.Type = CameraControlPacketClass::TYPE;
  ReportCapture reports;
  RawPacketClass empty(header, nullptr, 0);
  CameraControlPacketClass unread(empty);
  EXPECT_EQ(unread.Message, -1);
  EXPECT_EQ(unread.GameID, 0);
  EXPECT_TRUE(empty.Read_Failed());
}

TEST(JobEmotePacketTest, IncapacitanceRequestsAreByteExact) {
  // The three packets live until the end of the test because the case table points at them without
  // owning them.
  IncapacitanceDetailsRequestPacket details(0x0A0B0C0D);
  IncapacitanceDistressBeaconPacket beacon(-2, false);
  RequestRescuePacket rescue(77);
  // Pairs a packet, seen through its base class, with the bytes and the text it must produce.
  struct Case {
    PacketClass* Packet;
    std::vector<uint8_t> Wire;
    const char* Text;
  };
  // The sizes include the four header bytes: 4 + 4 = 8 for a game ID alone, and 9 for the beacon,
  // whose last byte is the On flag.
  const Case cases[] = {
      {&details, {8, 0, 127, 0, 0x0A, 0x0B, 0x0C, 0x0D}, "Incapacitance Details Request {GameID=168496141}"},
      {&beacon, {9, 0, 128, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0}, "Incapacitance Distress Beacon {GameID=-2, On=false}"},
      {&rescue, {8, 0, 129, 0, 0, 0, 0, 77}, "Request Rescue {GameID=77}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::vector<uint8_t> wire = Wire_Bytes(*c.Packet);
    EXPECT_EQ(wire, c.Wire);
    EXPECT_EQ(Describe_Of(*c.Packet), c.Text);
    // The read goes through the base class, so the type in the header alone decides what is
    // created. The matching text then shows that the right kind came back.
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Wire_Bytes(*back), wire);
    EXPECT_EQ(Describe_Of(*back), c.Text);
    // The client never receives its own requests.
    ReportCapture reports;
    EXPECT_TRUE(back->Process_Packet(nullptr));
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
  // Switched after the loop, since the table expects the beacon to be off.
  beacon.On = true;
  EXPECT_EQ(Describe_Of(beacon), "Incapacitance Distress Beacon {GameID=-2, On=true}");

  // A beacon read from an empty payload keeps its unread values: on, no ship; the factory drops it.
  PacketHeaderStruct header;
  header.Type = IncapacitanceDistressBeaconPacket::TYPE;
  ReportCapture reports;
  RawPacketClass empty(header, nullptr, 0);
  IncapacitanceDistressBeaconPacket unread(empty);
  EXPECT_TRUE(unread.On);
  EXPECT_EQ(unread.GameID, -1);
  // A bare header has a valid type but no fields. The factory returns null for it, whereas the
  // constructor above still left an object with its starting values.
  const std::vector<uint8_t> bare = Message_Bytes(IncapacitanceDistressBeaconPacket::TYPE, {});
  EXPECT_EQ(Packet_From_Bytes(bare.data(), static_cast<int>(bare.size())), nullptr);
}

TEST(JobEmotePacketTest, IncapacitanceDetailsCarryTheAvatarAndTexts) {
  AvatarDescClass avatar;
  avatar.Set_First_Name("Vessa", false);
  avatar.hair_num = 3;
  // The order on the wire is name, avatar record, caption, then six lines. The name therefore
  // appears twice: once as a text of its own and once inside the avatar.
  std::vector<uint8_t> payload;
  Put_Text(payload, "Vessa");
  Put_Bytes(payload, Written_Bytes(avatar, 1024));
  Put_Text(payload, "Adrift");
  for (const char* line : {"Hull 0%", "", "Engines out", "Sector 9", "Near a gate", ""}) Put_Text(payload, line);
  const std::vector<uint8_t> wire = Message_Bytes(IncapacitanceDetailsPacket::TYPE, payload);

  std::unique_ptr<IncapacitanceDetailsPacket> back = Read_Back<IncapacitanceDetailsPacket>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Name, "Vessa");
  EXPECT_STREQ(back->Avatar.avatar_first_name, "Vessa");
  EXPECT_EQ(back->Avatar.hair_num, 3);
  EXPECT_EQ(back->Caption, "Adrift");
  // The empty second line still takes its place, so "Engines out" stays at index 2 instead of
  // moving up.
  EXPECT_EQ(back->Lines[2], "Engines out");
  EXPECT_EQ(back->Lines[5], "");
  // 239 is the avatar record. The other terms are the texts with their ending zeros: 6 for
  // "Vessa", 7 for "Adrift", then the six lines, where an empty one counts 1.
  EXPECT_EQ(back->Get_Payload_Size(), 239 + 6 + 7 + 8 + 1 + 12 + 9 + 12 + 1);
  EXPECT_EQ(Wire_Bytes(*back), wire);
  EXPECT_EQ(Describe_Of(*back), "Incapacitance Details");

  std::vector<uint8_t> confirmation;
  Put_Text(confirmation, "You have been towed");
  const std::vector<uint8_t> confirmation_wire = Message_Bytes(IncapacitanceRescueConfirmationPacket::TYPE, confirmation);
  std::unique_ptr<IncapacitanceRescueConfirmationPacket> rescued =
      Read_Back<IncapacitanceRescueConfirmationPacket>(confirmation_wire);
  ASSERT_NE(rescued, nullptr);
  // 19 characters and the ending zero.
  EXPECT_EQ(rescued->Get_Payload_Size(), 20);
  EXPECT_EQ(Wire_Bytes(*rescued), confirmation_wire);
  EXPECT_EQ(Describe_Of(*rescued), "Incapacitance Rescue Confirmation");

  // One recorder takes both messages, so the expected list also fixes the order of the calls.
  InteractionSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_TRUE(rescued->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"details Vessa", "rescued You have been towed"}));
}

}  // namespace job_emote_test
