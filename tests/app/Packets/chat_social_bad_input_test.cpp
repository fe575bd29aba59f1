// Guild, group, chat, note, sub-part and decal messages received damaged: cut short, or with counts
// and sizes that are negative or larger than the payload. Each is dropped with a report; none reads
// past its payload or reserves what the payload cannot back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Packets/pk_sub_parts.h"
#include "app/Packets/pkchatproxy.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pkguild.h"
#include "app/Packets/pknote_decal.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// The samples are of many classes, so they are held by base pointer and the returned vector owns
// them. Lists and blocks that would be empty by default are given entries in several samples,
// because an empty one sends no entry that a cut could fall into. A message type added here must
// refuse every shortened payload; one whose last field simply runs to the payload's end belongs in
// MessagesThatEndWithThePayload.
std::vector<std::unique_ptr<PacketClass>> Social_Samples() {
  std::vector<std::unique_ptr<PacketClass>> all;
  auto founding = std::make_unique<GuildBeginCreationPacket>();
  // Two ids and a name put cuts between the ids, inside each of them and inside the text that
  // follows.
  founding->Founders = {1, 2};
  founding->GuildName = "g";
  all.push_back(std::move(founding));
  auto online = std::make_unique<GuildPlayerOnlinePacket>();
  online->PlayerName = "p";
  all.push_back(std::move(online));
  all.push_back(std::make_unique<GuildAdjustContribPacket>());
  all.push_back(std::make_unique<GuildStatusUpdatePacket>());
  all.push_back(std::make_unique<GuildLeaderAcceptClientPacket>(1, "g", true));
  all.push_back(std::make_unique<GuildLeaderAcceptSectorPacket>());
  all.push_back(std::make_unique<GuildRecruitConfirmGuildPacket>());
  all.push_back(std::make_unique<GuildRecruitConfirmSectorPacket>());
  all.push_back(std::make_unique<GuildRecruitAcceptClientPacket>(1, true));
  all.push_back(std::make_unique<GuildRecruitAcceptSectorPacket>());
  all.push_back(std::make_unique<GuildSimpleGuildSectorPacket>());
  all.push_back(std::make_unique<GuildSimpleSectorClientPacket>());
  all.push_back(std::make_unique<GuildSimpleClientSectorPacket>(2, 1, "x"));
  all.push_back(std::make_unique<GuildSimpleSectorGuildPacket>());
  all.push_back(std::make_unique<GuildMessageGuildPacket>());
  all.push_back(std::make_unique<GuildMessageSectorPacket>());
  all.push_back(std::make_unique<GuildGMRenameConfirmGuildPacket>());
  all.push_back(std::make_unique<GuildGMRenameConfirmSectorPacket>());
  all.push_back(std::make_unique<GuildGMRenameAcceptSectorPacket>());
  all.push_back(std::make_unique<GuildDeletePlayerPacket>());
  all.push_back(std::make_unique<GuildPlayerInfoDeletedPacket>());
  all.push_back(std::make_unique<ConfirmedActionOfferPacketClass>());
  all.push_back(std::make_unique<ConfirmedActionTimeoutPacketClass>());
  all.push_back(std::make_unique<ConfirmedActionResponsePacketClass>(1, 2, true));
  all.push_back(std::make_unique<CTARequestPacketClass>(1, 2, 3));
  all.push_back(std::make_unique<CTAResponsePacketClass>());
  all.push_back(std::make_unique<GroupServerLoginPacketClass>());
  all.push_back(std::make_unique<GroupServerRequestPacketClass>());
  all.push_back(std::make_unique<GroupServerResponsePacketClass>());
  auto create = std::make_unique<GroupServerCreatePacketClass>();
  // Both lists get a member, so the second list's entry is cut as well as the first's.
  create->FirstList = {{"a", 1, 2}};
  create->SecondList = {{"b", 3, 4}};
  all.push_back(std::move(create));
  all.push_back(std::make_unique<GroupServerUpdatePacketClass>());
  all.push_back(std::make_unique<ClientChatPacketClass>(1, "hi", 3, "Ona"));
  auto request = std::make_unique<ClientChatRequestPacketClass>(1, 2);
  request->Text = "t";
  all.push_back(std::move(request));
  auto list = std::make_unique<ClientChatListPacketClass>();
  list->Names = {"a"};
  list->Locations = {"b"};
  all.push_back(std::move(list));
  auto event = std::make_unique<ClientChatEventPacketClass>();
  // The attached block is sent after its own size, so with two bytes in it a cut can leave a size
  // that promises more than came.
  event->AttachedData = {1, 2};
  all.push_back(std::move(event));
  all.push_back(std::make_unique<ClientChatErrorPacketClass>());
  all.push_back(std::make_unique<ChatBasicRequestPacketClass>());
  auto login = std::make_unique<ChatProxyLoginPacketClass>();
  login->SecondNames = {"n"};
  all.push_back(std::move(login));
  auto proxy_request = std::make_unique<ChatProxyRequestPacketClass>();
  proxy_request->AttachedData = {1};
  all.push_back(std::move(proxy_request));
  all.push_back(std::make_unique<ChatProxyResponsePacketClass>());
  all.push_back(std::make_unique<ChatProxyResponseListPacketClass>());
  auto proxy_event = std::make_unique<ChatProxyEventPacketClass>();
  proxy_event->Names = {"n"};
  all.push_back(std::move(proxy_event));
  auto parts = std::make_unique<SubPartsPacket>();
  parts->SubParts = {{"~01", 1}};
  all.push_back(std::move(parts));
  all.push_back(std::make_unique<FindPlayerRequestPacketClass>());
  all.push_back(std::make_unique<FindPlayerResponsePacketClass>());
  auto decals = std::make_unique<DecalPacketClass>();
  // A single default decal is enough: its fields are what the cuts run through, whatever their
  // values.
  decals->Decals.resize(1);
  all.push_back(std::move(decals));
  all.push_back(std::make_unique<NameDecalPacketClass>());
  return all;
}

// Every cut of every sample's payload is dropped with a report. (The note list, the note text and
// the ship name end where the payload ends, so their cuts are tested below instead.)
TEST(SocialBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::unique_ptr<PacketClass>& sample : Social_Samples()) {
    const std::vector<uint8_t> wire = Wire_Bytes(*sample);
    ASSERT_GE(wire.size(), 4u);
    // Header bytes 2 and 3 hold the type, low byte first: A6 00 gives 166. It is taken from the
    // wire because the samples are known here just by their base class.
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    SCOPED_TRACE(type);
    const std::vector<uint8_t> payload(wire.begin() + 4, wire.end());
    // Proves the sample is readable when whole, so that a null below can be put down to the cut.
    EXPECT_NE(Packet_From_Bytes(wire.data(), static_cast<int>(wire.size())), nullptr);
    // The cut runs from an empty payload to one byte short of the whole. A sample without payload
    // would pass through with no cut tried.
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      // A new capture for each cut keeps a report from an earlier cut from satisfying the count
      // for this one.
      ReportCapture reports;
      const std::vector<uint8_t> bytes = Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + cut));
      EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr) << "cut to " << cut;
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

// These messages have no end mark or count that a cut could contradict, so a shorter payload can
// still be a valid message. The test fixes where the line lies between keeping what came and
// dropping the message.
TEST(SocialBadInputTest, MessagesThatEndWithThePayload) {
  // Notes: only whole entries are read; a cut note is left out.
  NoteListPacketClass notes;
  notes.Notes.resize(2);
  const std::vector<uint8_t> wire = Wire_Bytes(notes);
  // Taking one byte off the end spoils the second note alone. The first is still whole, so the
  // message is read and holds one note.
  std::unique_ptr<NoteListPacketClass> cut =
      Read_Back<NoteListPacketClass>(Message_Bytes(169, std::vector<uint8_t>(wire.begin() + 4, wire.end() - 1)));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Notes.size(), 1u);

  // A note cut inside its fixed fields is dropped; one cut inside its text keeps what came.
  NoteContentPacketClass content;
  content.Text = "abc";
  const std::vector<uint8_t> content_wire = Wire_Bytes(content);
  const std::vector<uint8_t> content_payload(content_wire.begin() + 4, content_wire.end());
  for (size_t at = 0; at < content_payload.size(); ++at) {
    ReportCapture reports;
    std::unique_ptr<NoteContentPacketClass> read =
        Read_Back<NoteContentPacketClass>(Message_Bytes(170, std::vector<uint8_t>(content_payload.begin(), content_payload.begin() + at)));
    // The fixed fields take 69 bytes and the text starts right after them. At 68 the message is
    // dropped; at 69 it is read with an empty text; at 71 the text is "ab". The subtraction below
    // cannot wrap, since it is reached only from 69 upward.
    if (at < 69) {
      EXPECT_EQ(read, nullptr) << at;
    } else {
      ASSERT_NE(read, nullptr) << at;
      EXPECT_EQ(read->Text, std::string("abc").substr(0, at - 69));
    }
  }

  // A ship name needs at least its zero.
  ReportCapture reports;
  // An empty payload lacks even the ending zero of an empty name, so it is refused and reported,
  // unlike the cut note text above.
  EXPECT_EQ(Read_Back<ShipNameValidatePacketClass>(Message_Bytes(165, {})), nullptr);
  EXPECT_GE(reports.Count(), 1u);
}

// Unlike the cuts, these payloads are written by hand with one count, size or ending that does not
// agree with the bytes after it. The reader has to compare such a number with what is left before
// it reserves memory or moves on.
TEST(SocialBadInputTest, CountsAndSizesBeyondThePayloadAreRefused) {
  struct Case {
    const char* name;
    int16_t type;
    std::vector<uint8_t> payload;
  };
  // Eight zero bytes, used both as the leading id fields of a message and, in the third founders
  // case, as one founder's id.
  const std::vector<uint8_t> no_ids(8, 0);
  // The first part is taken by value and grown, so no_ids stays unchanged from case to case and
  // calls can be nested to join three or more parts.
  auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Byte order differs by message. Founders and sub-parts counts are big-endian, so 80 00 00 00
  // has the top bit set; multiplied by an eight-byte id in 32 bits it would wrap to 0 and seem to
  // fit. Chat sizes are little-endian: FF FF is -1 and FF 7F is 32767. The near misses matter as
  // much as the huge values: a target size of 3 stands before two bytes, a block size of 2 before
  // one, and two decals are announced with the 24 bytes of one.
  const Case cases[] = {
      {"founders: all ones", 182, with(no_ids, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
      {"founders: top bit", 182, with(no_ids, {0x80, 0, 0, 0, 0, 0})},
      {"founders: one more than sent", 182, with(no_ids, with({0, 0, 0, 2}, with(no_ids, {0, 0})))},
      {"guild name longer than the payload", 186, {5, 0, 'a', 'b', 0, 0}},
      {"group members: 255 announced", 162, with(no_ids, {255, 0, 0})},
      {"group members: second list", 162, with(no_ids, {0, 1, 0})},
      {"chat text size negative", 47, {1, 0, 0, 0, 3, 0xFF, 0xFF, 0, 0}},
      {"chat text size past the end", 47, {1, 0, 0, 0, 3, 4, 0, 'h', 'i', 0, 0, 0}},
      {"chat text size the largest", 47, {1, 0, 0, 0, 3, 0xFF, 0x7F, 'h', 0, 0}},
      {"chat target size negative", 47, {1, 0, 0, 0, 3, 1, 0, 0, 0x00, 0x80}},
      {"chat target size past the end", 47, {1, 0, 0, 0, 3, 1, 0, 0, 3, 0, 'B', 'o'}},
      {"chat request block negative", 149, {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"chat request block huge", 149, {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
      {"chat request block one past the end", 149, {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1}},
      {"chat list count negative", 150, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"chat list count huge", 150, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}},
      {"chat list second count past the end", 150, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
      {"chat event block negative", 151, with(std::vector<uint8_t>(18, 0), {0xFE, 0xFF, 0xFF, 0xFF})},
      {"proxy login list count negative", 154, with(std::vector<uint8_t>(26, 0), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
      {"proxy request block past the end", 155, with(std::vector<uint8_t>(22, 0), {9, 0, 0, 0, 1, 2})},
      {"proxy response list count huge", 157, with(std::vector<uint8_t>(8, 0), {0, 0, 0, 0x7F, 0, 0, 0, 0})},
      {"proxy event names huge", 158, {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}},
      {"sub-parts: all ones", 166, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"sub-parts: three announced, one sent", 166, {0, 0, 0, 1, 0, 0, 0, 3, 'a', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"sub-part identifier without its zero", 166, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 'b', 'c', 'd', 'e'}},
      {"decals: negative count", 15, {1, 0, 0, 0, 0xFF, 0xFF}},
      {"decals: largest count", 15, {1, 0, 0, 0, 0xFF, 0x7F}},
      {"decals: two announced, one sent", 15, with({1, 0, 0, 0, 2, 0}, std::vector<uint8_t>(24, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened inside the loop so that each case has to produce its own report.
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(c.type, c.payload);
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

// What cannot be said in the message's own fields is not built.
TEST(SocialBadInputTest, MessagesTooLargeForTheWireAreNotBuilt) {
  // The text size travels as a signed 16-bit field, as the negative chat sizes above show, so
  // 40000 is beyond its largest value, 32767.
  const std::string huge(40000, 'x');
  ClientChatPacketClass line(1, huge.c_str(), 3, nullptr);
  GuildBeginCreationPacket founding;
  // The founder count has 32 bits and could hold 5000. It is the ids that are too much: eight
  // bytes each make 40000 bytes for one message.
  founding.Founders.resize(5000);
  DecalPacketClass decals;
  // Here the count itself cannot be sent: it is a signed 16-bit field and ends at 32767.
  decals.Decals.resize(40000);
  ClientChatRequestPacketClass request(1, 1);
  std::vector<uint8_t> block(33000, 1);
  // The block's size field has 32 bits, so 33000 fits there, but the message around the block
  // would be larger than 32767 bytes.
  request.Set_Attached_Block(block.data(), static_cast<int32_t>(block.size()));
  for (PacketClass* p : std::vector<PacketClass*>{&line, &founding, &decals, &request}) {
    ReportCapture reports;
    // Refusing means returning null and reporting. A size cut down to its field would instead give
    // a message whose numbers disagree with its bytes, the very kind the tests above expect a
    // reader to drop.
    EXPECT_EQ(p->Build_Raw_Packet(), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

}  // namespace
