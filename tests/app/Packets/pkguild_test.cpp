/*
 * Checks the guild packets in three ways: exact payload bytes for chosen classes, a table that
 * sends many classes through write, read and describe, and delivery to a session. Expected
 * payloads are joined field by field from small byte lists. Byte order belongs to the single
 * field, so one packet can mix high-byte-first and low-byte-first numbers. Texts carry a two-byte
 * length, low byte first, and no terminating zero, while account names fill a fixed 65-byte field.
 * Four packet classes lead to session calls, and the last test also checks that two others are
 * dropped with a report.
 */
#include "app/Packets/pkguild.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packet_bytes.h"
#include "social_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

// Joins the parts in the order given, so an expected payload can be written with one braced list
// per field and a mismatch is easier to place.
std::vector<uint8_t> Guild_Bytes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Writes the length low byte first and then the bare characters: "Star" becomes 4, 0, 'S', 't',
// 'a', 'r'. The length has 16 bits, so a text must stay below 65536 characters to be described
// correctly.
std::vector<uint8_t> Guild_Text(const std::string& text) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(text.size() & 0xFF), static_cast<uint8_t>(text.size() >> 8)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(GuildPacketTest, FoundingCarriesItsFoundersInOrder) {
  GuildBeginCreationPacket none;
  none.Leader = 0x0102030405060708LL;
  none.GuildName = "Vanguard";
  // 14 is the fixed part: 8 bytes for Leader, 4 for the number of founders and 2 for the name
  // length. The 8 letters of "Vanguard" are added to it.
  EXPECT_EQ(none.Get_Payload_Size(), 14 + 8);
  EXPECT_EQ(Payload_Of(none),
            Guild_Bytes({{4, 3, 2, 1, 8, 7, 6, 5}, {0, 0, 0, 0}, Guild_Text("Vanguard")}));
  // The leader's hexadecimal value prints as one decimal number, which confirms that its two
  // halves were not swapped in memory. Founders are described by their count alone.
  EXPECT_EQ(Describe_Text_Of(none), "GuildBeginCreation {Leader=72623859790382856 Founders[0] GuildName=Vanguard}");

  GuildBeginCreationPacket three;
  three.Leader = -1;
  // The three values test different halves of a 64-bit number: 7 fits in the low half, -2 fills
  // the high half with 0xFF, and 1LL << 40 leaves the low half zero and puts 256 in the high one.
  three.Founders = {7, -2, 1LL << 40};
  three.GuildName = "";
  const std::vector<uint8_t> wire = Wire_Bytes(three);
  // The count 3 goes high byte first, unlike the halves of each founder. In {0, 1, 0, 0, 0, 0, 0,
  // 0} the high half 256 comes first, low byte first.
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 4, wire.end()),
            Guild_Bytes({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                         {0, 0, 0, 3},
                         {0, 0, 0, 0, 7, 0, 0, 0},
                         {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF},
                         {0, 1, 0, 0, 0, 0, 0, 0},
                         {0, 0}}));
  std::unique_ptr<GuildBeginCreationPacket> back = Read_Back<GuildBeginCreationPacket>(wire);
  ASSERT_NE(back, nullptr);
  // Vector comparison also checks the order, so founders must be read back in the sequence in
  // which they were written.
  EXPECT_EQ(back->Founders, three.Founders);
  EXPECT_EQ(back->Leader, -1);
  EXPECT_EQ(Describe_Text_Of(*back), "GuildBeginCreation {Leader=-1 Founders[3] GuildName=}");
}

TEST(GuildPacketTest, ClientAnswersAreByteExact) {
  GuildLeaderAcceptClientPacket leader(0x01020304, "Star", true);
  // PlayerID goes high byte first, the name's length low byte first, and the flag takes one byte
  // at the end.
  EXPECT_EQ(Payload_Of(leader), Guild_Bytes({{1, 2, 3, 4}, Guild_Text("Star"), {1}}));
  EXPECT_EQ(Describe_Text_Of(leader), "GuildLeaderAcceptClient {PlayerID=16909060 GuildName=Star Accept=true}");

  GuildRecruitAcceptClientPacket recruit(-2, false);
  EXPECT_EQ(Payload_Of(recruit), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE, 0}));
  EXPECT_EQ(Describe_Text_Of(recruit), "GuildRecruitAcceptClient {PlayerID=-2 Accept=false}");

  // A rename is confirmed with Type 13 and an empty parameter: two bytes of length and nothing after.
  GuildSimpleClientSectorPacket rename(GUILD_ACTION_GM_RENAME, 5, nullptr);
  // Type goes low byte first and PlayerID high byte first, side by side in one packet. The null
  // parameter is written just like an empty text.
  EXPECT_EQ(Payload_Of(rename), (std::vector<uint8_t>{13, 0, 0, 0, 0, 0, 0, 5, 0, 0}));
  EXPECT_EQ(Describe_Text_Of(rename), "GuildSimpleClientSectorPacket {Type=13 PlayerID=5 OptionalParam=}");

  GuildSimpleClientSectorPacket promote(GUILD_ACTION_PROMOTE, 5, "Kestrel");
  // Reading the packet back shows that both number orders are undone correctly and that a
  // parameter with content survives.
  std::unique_ptr<GuildSimpleClientSectorPacket> back = Read_Back<GuildSimpleClientSectorPacket>(Wire_Bytes(promote));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Type, 2);
  EXPECT_EQ(back->PlayerID, 5);
  EXPECT_EQ(back->OptionalParam, "Kestrel");
}

TEST(GuildPacketTest, NumbersKeepTheirOwnByteOrders) {
  GuildAdjustContribPacket contrib;
  contrib.PlayerID = 1;
  contrib.Contrib = 0x01020304;
  contrib.Amount = 1.0f;
  // The 64-bit PlayerID sends its zero high half first, and Contrib goes low byte first. Amount is
  // the bit pattern of 1.0f, 0x3F800000, also low byte first.
  EXPECT_EQ(Payload_Of(contrib),
            (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1, 0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(Describe_Text_Of(contrib), "GuildAdjustContrib {PlayerID=1 Contrib=16909060 Amount=1}");

  // The account name fills its 65 bytes with 64 characters and the zero; shorter names are padded.
  GuildDeletePlayerPacket deleted;
  deleted.PlayerID = 3;
  deleted.Slot = 2;
  const std::string name64(64, 'q');
  // Exactly 64 characters is the longest name that fits the 65-byte field together with its zero,
  // so this tests the upper limit.
  Copy_Name_Field(deleted.AccountName, ACCOUNT_NAME_FIELD, name64.c_str());
  deleted.AccountID = -5;
  std::vector<uint8_t> name_field(name64.begin(), name64.end());
  name_field.push_back(0);
  // Slot goes high byte first, between two 64-bit numbers that use the split order. For -5 the low
  // half is 0xFFFFFFFB, hence 0xFB as its first byte.
  EXPECT_EQ(Payload_Of(deleted), Guild_Bytes({{0, 0, 0, 0, 3, 0, 0, 0},
                                              {0, 0, 0, 2},
                                              name_field,
                                              {0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF}}));
  GuildPlayerInfoDeletedPacket info;
  Copy_Name_Field(info.AccountName, ACCOUNT_NAME_FIELD, "ab");
  const std::vector<uint8_t> info_payload = Payload_Of(info);
  // 85 is 8 bytes of PlayerID, 4 of Slot, 65 of name and 8 of AccountID. The size is asserted
  // because the checks below index into the payload.
  ASSERT_EQ(info_payload.size(), 85u);
  EXPECT_EQ(info_payload[12], 'a');
  // The name field covers offsets 12 to 76. With "ab" at 12 and 13, the remaining 63 bytes must be
  // zero so that no stale memory is sent.
  EXPECT_EQ(std::vector<uint8_t>(info_payload.begin() + 14, info_payload.begin() + 77), std::vector<uint8_t>(63, 0));
  EXPECT_EQ(Describe_Text_Of(info), "GuildPlayerInfoDeleted { PlayerID=0 Slot=0 AccountName=ab AccountID=0 }");
}

// Every class reads back what it wrote, under its own type, and describes itself as given.
TEST(GuildPacketTest, EveryTypeRoundTripsAndDescribesItself) {
  // The maker is a function so that one array can cover many packet classes: each lambda returns a
  // pointer to its own class, which converts to a PacketClass pointer. The packet is created only
  // when the loop reaches its row.
  struct Case {
    std::function<std::unique_ptr<PacketClass>()> make;
    int16_t type;
    std::string describe;
  };
  // Fields that a row doesn't set show the defaults in the description, such as Accept=false for
  // type 188 and an empty OptionalParam for type 192. Type 184 uses a negative PlayerID to cover
  // the sign.
  const Case cases[] = {
      {[] {
         auto p = std::make_unique<GuildPlayerOnlinePacket>();
         p->PlayerID = 9;
         p->PlayerName = "Ona";
         p->AccountID = 10;
         return p;
       },
       179, "GuildPlayerOnline { PlayerID=9 PlayerName=Ona AccountID=10 }"},
      {[] {
         auto p = std::make_unique<GuildStatusUpdatePacket>();
         p->PlayerID = 9;
         p->NewRank = 3;
         p->NewGuildName = "Drift";
         return p;
       },
       181, "GuildStatusUpdate {PlayerID=9 NewRank=3 NewGuildName='Drift'}"},
      {[] {
         auto p = std::make_unique<GuildLeaderAcceptSectorPacket>();
         p->PlayerID = -9;
         p->GuildName = "Drift";
         p->Accept = true;
         return p;
       },
       184, "GuildLeaderAcceptSector {PlayerID=-9 GuildName=Drift Accept=true}"},
      {[] {
         auto p = std::make_unique<GuildRecruitConfirmGuildPacket>();
         p->PlayerID = 1;
         p->InviterName = "Ona";
         p->GuildName = "Drift";
         return p;
       },
       185, "GuildRecruitConfirmGuild {PlayerID=1 InviterName=Ona GuildName=Drift}"},
      {[] {
         auto p = std::make_unique<GuildRecruitConfirmSectorPacket>();
         p->InviterName = "Ona";
         p->GuildName = "Drift";
         return p;
       },
       186, "GuildRecruitConfirmSector {InviterName=Ona GuildName=Drift}"},
      {[] {
         auto p = std::make_unique<GuildRecruitAcceptSectorPacket>();
         p->PlayerID = 2;
         p->InviterName = "Ona";
         p->GuildName = "Drift";
         return p;
       },
       188, "GuildRecruitAcceptSector {PlayerID=2 InviterName=Ona GuildName=Drift Accept=false}"},
      {[] {
         auto p = std::make_unique<GuildSimpleGuildSectorPacket>();
         p->Type = 6;
         p->PlayerID = 4;
         p->OptionalParam = "Ona";
         return p;
       },
       189, "GuildSimpleGuildSectorPacket {Type=6 PlayerID=4 OptionalParam=Ona}"},
      {[] {
         auto p = std::make_unique<GuildSimpleSectorClientPacket>();
         p->Type = 1;
         p->OptionalParam = "Ona";
         return p;
       },
       190, "GuildSimpleSectorClientPacket {Type=1 OptionalParam=Ona}"},
      {[] {
         auto p = std::make_unique<GuildSimpleSectorGuildPacket>();
         p->Type = 8;
         p->PlayerID = 4;
         return p;
       },
       192, "GuildSimpleSectorGuildPacket {Type=8 PlayerID=4 OptionalParam=}"},
      {[] {
         auto p = std::make_unique<GuildMessageGuildPacket>();
         p->PlayerID = 4;
         p->MessageType = 12;
         p->OtherName = "Ona";
         p->GuildName = "Drift";
         return p;
       },
       193, "GuildMessageGuild {PlayerID=4 MessageType=12 OtherName=Ona GuildName=Drift}"},
      {[] {
         auto p = std::make_unique<GuildMessageSectorPacket>();
         p->MessageType = 12;
         p->OtherName = "Ona";
         p->GuildName = "Drift";
         return p;
       },
       194, "GuildMessageSector {MessageType=12 OtherName=Ona GuildName=Drift}"},
      {[] {
         auto p = std::make_unique<GuildGMRenameConfirmGuildPacket>();
         p->PlayerID = 4;
         p->OldGuildName = "Old";
         p->NewGuildName = "New";
         return p;
       },
       195, "GuildGMRenameConfirmGuild {PlayerID=4 OldGuildName=Old NewGuildName=New}"},
      {[] {
         auto p = std::make_unique<GuildGMRenameConfirmSectorPacket>();
         p->OldGuildName = "Old";
         p->NewGuildName = "New";
         return p;
       },
       196, "GuildGMRenameConfirmSector {OldGuildName=Old NewGuildName=New}"},
      {[] {
         auto p = std::make_unique<GuildGMRenameAcceptSectorPacket>();
         p->PlayerID = 4;
         p->OldGuildName = "Old";
         p->NewGuildName = "New";
         return p;
       },
       197, "GuildGMRenameAcceptSector {PlayerID=4 OldGuildName=Old NewGuildName=New}"},
      {[] {
         auto p = std::make_unique<GuildDeletePlayerPacket>();
         p->PlayerID = 4;
         p->Slot = 1;
         // AccountName is a fixed field, not a string, so it is filled through the copy helper
         // with the field's size.
         Copy_Name_Field(p->AccountName, ACCOUNT_NAME_FIELD, "acct");
         p->AccountID = 77;
         return p;
       },
       198, "GuildDeletePlayer { PlayerID=4 Slot=1 AccountName=acct AccountID=77 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<PacketClass> sent = c.make();
    const std::vector<uint8_t> wire = Wire_Bytes(*sent);
    // Stops before the header bytes are indexed if the packet came out too short.
    ASSERT_GE(wire.size(), 4u);
    // Puts the type together from its low and high byte. The shift binds tighter than the bitwise
    // or, so no inner brackets are needed.
    EXPECT_EQ(wire[2] | wire[3] << 8, c.type);
    EXPECT_EQ(static_cast<int>(wire.size()) - 4, sent->Get_Payload_Size());
    EXPECT_EQ(Describe_Text_Of(*sent), c.describe);
    // The packet is recreated from bytes alone, so the type in the header has to select the class.
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(wire.data(), static_cast<int>(wire.size()));
    ASSERT_NE(back, nullptr);
    // Writing the copy again catches lost fields that the description doesn't print; the
    // description check below confirms the class and the shown values.
    EXPECT_EQ(Wire_Bytes(*back), wire);
    EXPECT_EQ(Describe_Text_Of(*back), c.describe);
  }
}

TEST(GuildPacketTest, AnyNonZeroFlagByteReadsAsTrue) {
  std::unique_ptr<GuildRecruitAcceptClientPacket> back =
      Read_Back<GuildRecruitAcceptClientPacket>(Message_Bytes(187, {0, 0, 0, 1, 2}));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Accept);
  EXPECT_EQ(Describe_Text_Of(*back), "GuildRecruitAcceptClient {PlayerID=1 Accept=true}");
  EXPECT_EQ(Payload_Of(*back), (std::vector<uint8_t>{0, 0, 0, 1, 1}));  // written back as 1
}

TEST(GuildPacketTest, TheClientHandlesItsFourQuestionsAndDropsTheRest) {
  GuildRecruitConfirmSectorPacket recruit;
  recruit.InviterName = "Ona";
  GuildSimpleSectorClientPacket question;
  question.Type = 7;
  GuildMessageSectorPacket message;
  GuildGMRenameConfirmSectorPacket rename;
  SocialSessionRecorder session;
  for (PacketClass* p : std::vector<PacketClass*>{&recruit, &question, &message, &rename}) {
    // The temporary byte vector lives until the end of this full expression, so its pointer is
    // valid for the call but not afterwards. The 4 adds the header to the payload size.
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(Wire_Bytes(*p).data(), p->Get_Payload_Size() + 4);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Process_Packet(&session));
  }
  // The recorder keeps calls in order, so this compares the sequence of delivery as well as the
  // handler chosen for each packet. Unset fields show that default values also survive the trip.
  EXPECT_EQ(session.Calls, (std::vector<std::string>{
                               "recruit GuildRecruitConfirmSector {InviterName=Ona GuildName=}",
                               "question GuildSimpleSectorClientPacket {Type=7 OptionalParam=}",
                               "guild message GuildMessageSector {MessageType=0 OtherName= GuildName=}",
                               "rename GuildGMRenameConfirmSector {OldGuildName= NewGuildName=}",
                           }));

  GuildLeaderAcceptClientPacket answer(1, "x", false);
  GuildPlayerInfoDeletedPacket deleted;
  for (PacketClass* p : std::vector<PacketClass*>{&answer, &deleted}) {
    // A new capture for each packet makes the count of 1 apply to that packet alone.
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
  // The same session is used for the dropped packets, so a count still at four proves that neither
  // reached a handler.
  EXPECT_EQ(session.Calls.size(), 4u);
}

}  // namespace
