/*
 * Checks the wire form of note, find-player, ship-name, sub-part and decal messages, and what a
 * session receives from them. Messages are filled in or given as raw payloads, written with
 * Wire_Bytes or Payload_Of, parsed with Read_Back, and then compared by field, text or bytes. Byte
 * order depends on the message: notes, player searches and sub parts put the high byte first,
 * decals and name plates the low byte. Several tests feed awkward input, such as names with no
 * closing zero, a partial last entry or an index out of range. Processing is checked through a
 * SocialSessionRecorder or by counting reports.
 */
#include "app/Packets/pknote_decal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Packets/pk_sub_parts.h"
#include "packet_bytes.h"
#include "social_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

// Fills the sender through Copy_Name_Field with the field's size, so the text is copied and the
// caller's pointer need only live for the duration of the call.
NoteEntry Make_Note(int32_t number, int32_t sent, const char* sender) {
  NoteEntry note;
  note.Number = number;
  note.SentTime = sent;
  Copy_Name_Field(note.Sender, ACCOUNT_NAME_FIELD, sender);
  return note;
}

// The payload is nothing but entries, so the reader has to work out their number from its length;
// an empty list is a payload of zero bytes and still parses.
TEST(NotePacketTest, ListsOfNotesHaveNoCount) {
  NoteListPacketClass empty;
  EXPECT_EQ(Payload_Of(empty).size(), 0u);
  std::unique_ptr<NoteListPacketClass> empty_back = Read_Back<NoteListPacketClass>(Wire_Bytes(empty));
  ASSERT_NE(empty_back, nullptr);
  EXPECT_TRUE(empty_back->Notes.empty());

  NoteListPacketClass list;
  // The temporary string lives until the end of the whole statement, long enough for Make_Note to
  // copy from its c_str().
  for (int i = 0; i < 26; ++i) list.Notes.push_back(Make_Note(i, 1700000000 + i, std::string(1, char('a' + i)).c_str()));
  const std::vector<uint8_t> wire = Wire_Bytes(list);
  // One entry is 4 + 4 + 65 = 73 bytes, and 26 * 73 = 1898. The 4 taken off is the header.
  ASSERT_EQ(wire.size() - 4, 1898u);
  // The second entry: number and time most significant byte first, then the padded sender.
  const std::vector<uint8_t> second(wire.begin() + 4 + 73, wire.begin() + 4 + 73 + 10);
  EXPECT_EQ(second, (std::vector<uint8_t>{0, 0, 0, 1, 0x65, 0x53, 0xF1, 0x01, 'b', 0}));
  std::unique_ptr<NoteListPacketClass> back = Read_Back<NoteListPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Notes.size(), 26u);
  EXPECT_EQ(back->Notes[25].Number, 25);
  EXPECT_STREQ(back->Notes[25].Sender, "z");
  EXPECT_EQ(Describe_Text_Of(*back), "NoteList:");

  // Bytes after the last whole entry are ignored.
  std::vector<uint8_t> payload(wire.begin() + 4, wire.begin() + 4 + 73);
  // 72 extra bytes are one short of a second entry, the largest remainder that must still yield
  // one note.
  payload.resize(73 + 72, 0xEE);
  back = Read_Back<NoteListPacketClass>(Message_Bytes(169, payload));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Notes.size(), 1u);
}

TEST(NotePacketTest, ContentCarriesItsText) {
  NoteContentPacketClass empty;
  // With no text the payload is SentTime 4, Sender 65 and the text's closing zero 1. Text adds its
  // own length, so the 17 characters below make 87.
  EXPECT_EQ(empty.Get_Payload_Size(), 70);
  EXPECT_EQ(Payload_Of(empty).size(), 70u);

  NoteContentPacketClass note;
  note.SentTime = 5;
  Copy_Name_Field(note.Sender, ACCOUNT_NAME_FIELD, "Ona");
  note.Text = "Meet at the gate.";
  const std::vector<uint8_t> wire = Wire_Bytes(note);
  ASSERT_EQ(wire.size() - 4, 70u + 17);
  EXPECT_EQ(wire.back(), 0);
  std::unique_ptr<NoteContentPacketClass> back = Read_Back<NoteContentPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Text, "Meet at the gate.");
  EXPECT_STREQ(back->Sender, "Ona");
  EXPECT_EQ(back->SentTime, 5);
  EXPECT_EQ(Describe_Text_Of(*back), "NoteContent:");
}

// A 65-byte name field without a zero is used only within its 65 bytes.
TEST(NotePacketTest, NameFieldsWithoutAZeroStayInTheirBytes) {
  std::vector<uint8_t> payload = {0, 0, 0, 9};
  payload.insert(payload.end(), 65, 'N');
  payload.insert(payload.end(), {0, 0, 0, 2});
  std::unique_ptr<FindPlayerRequestPacketClass> back = Read_Back<FindPlayerRequestPacketClass>(Message_Bytes(167, payload));
  ASSERT_NE(back, nullptr);
  // Building a string from the field stops at exactly 65, so the object must keep a zero behind
  // the 65 received bytes.
  EXPECT_EQ(std::string(back->PlayerName), std::string(65, 'N'));
  EXPECT_TRUE(back->Flag);  // any non-zero value reads as set
  EXPECT_EQ(Describe_Text_Of(*back), "FindPlayerRequest");
  std::vector<uint8_t> rewritten = payload;
  // The flag came in as 2 but is held as a plain true, so writing it back gives 1. Every other
  // byte survives the round trip.
  rewritten.back() = 1;
  EXPECT_EQ(Payload_Of(*back), rewritten);
}

TEST(FindPlayerPacketTest, RequestAndResponseSizes) {
  FindPlayerRequestPacketClass request;
  request.Requester = 3;
  Copy_Name_Field(request.PlayerName, ACCOUNT_NAME_FIELD, "Ona");
  FindPlayerResponsePacketClass response;
  response.Requester = 3;
  response.Flag = true;
  response.Answer = -7;
  EXPECT_EQ(Payload_Of(request).size(), 73u);
  const std::vector<uint8_t> response_payload = Payload_Of(response);
  ASSERT_EQ(response_payload.size(), 77u);
  // The response is the 73-byte request layout plus a four-byte answer. The flag also takes four
  // bytes, and -7 is 0xFFFFFFF9, high byte first.
  EXPECT_EQ(std::vector<uint8_t>(response_payload.end() - 8, response_payload.end()),
            (std::vector<uint8_t>{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF9}));
  std::unique_ptr<FindPlayerResponsePacketClass> back = Read_Back<FindPlayerResponsePacketClass>(Wire_Bytes(response));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Answer, -7);
  EXPECT_EQ(Describe_Text_Of(*back), "FindPlayerResponse");

  ShipNameValidatePacketClass name;
  // The name is sent with its closing zero and no length, so an empty one is a single zero byte
  // and "Kestrel" takes 7 + 1 = 8.
  EXPECT_EQ(Payload_Of(name), std::vector<uint8_t>{0});
  name.Name = "Kestrel";
  EXPECT_EQ(name.Get_Payload_Size(), 8);
  std::unique_ptr<ShipNameValidatePacketClass> name_back = Read_Back<ShipNameValidatePacketClass>(Wire_Bytes(name));
  ASSERT_NE(name_back, nullptr);
  EXPECT_EQ(Describe_Text_Of(*name_back), "ShipName_Validate {Name=Kestrel}");

  SocialSessionRecorder session;
  for (PacketClass* p : std::vector<PacketClass*>{&request, &response, &name}) {
    // A new capture for each pass keeps the counts separate: every one of the three messages must
    // return true and leave exactly one report.
    ReportCapture reports;
    EXPECT_TRUE(p->Process_Packet(&session));
    EXPECT_EQ(reports.Count(), 1u);
  }
}

TEST(SubPartsPacketTest, EntriesAndTheSharedEmptyEntry) {
  SubPartsPacket none;
  EXPECT_EQ(none.GameID, -1);
  none.GameID = 4;
  EXPECT_EQ(Payload_Of(none), (std::vector<uint8_t>{0, 0, 0, 4, 0, 0, 0, 0}));
  {
    ReportCapture reports;
    // The packet has no entries, so index 0 is already out of range. Get_Entry reports it and
    // returns an empty entry instead of failing, and -1 gives the very same object, which is why
    // callers cannot use the address to tell bad indexes apart.
    const SubPartEntry& entry = none.Get_Entry(0);
    EXPECT_EQ(entry.Identifier, "");
    EXPECT_EQ(entry.Value, 0);
    EXPECT_TRUE(reports.Has("index >= SubParts.size()"));
    EXPECT_EQ(&none.Get_Entry(-1), &entry);
  }

  SubPartsPacket parts;
  parts.GameID = 0x01020304;
  parts.SubParts = {{"~01", 0x0A0B}, {"", -1}};
  // GameID and count take 8, "~01" with its zero and value 4 + 4, and the empty identifier 1 + 4,
  // for a total of 21. Entries vary in length, so they can only be found by walking from the
  // first.
  EXPECT_EQ(parts.Get_Payload_Size(), 8 + 8 + 5);
  EXPECT_EQ(Payload_Of(parts), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 2, '~', '0', '1', 0, 0, 0, 0x0A, 0x0B, 0,
                                                      0xFF, 0xFF, 0xFF, 0xFF}));
  std::unique_ptr<SubPartsPacket> back = Read_Back<SubPartsPacket>(Wire_Bytes(parts));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Get_Channel(), -1);
  ASSERT_EQ(back->Get_Count(), 2);
  EXPECT_EQ(back->Get_Entry(0).Identifier, "~01");
  EXPECT_EQ(back->Get_Entry(1).Value, -1);
  ReportCapture reports;
  // With two entries the last valid index is 1; 2 is the first that reports and falls back to the
  // empty entry.
  EXPECT_EQ(back->Get_Entry(2).Identifier, "");
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_EQ(Describe_Text_Of(*back), "Sub Parts {GameID=16909060 Count=2}");
}

TEST(DecalPacketTest, DecalsAndNamePlate) {
  DecalPacketClass none;
  none.GameID = 2;
  EXPECT_EQ(Payload_Of(none), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0}));

  DecalPacketClass decals;
  decals.GameID = 2;
  ShipDecalSlot slot;
  slot.slot_id = 1;
  slot.decal = -3;
  slot.weights[3] = 0.5f;
  decals.Decals = {slot, ShipDecalSlot()};
  // The channel stays local to the object: the 54 payload bytes below are fully used by GameID,
  // the count and the slots.
  decals.Channel = 12;
  EXPECT_EQ(decals.Get_Channel(), 12);
  const std::vector<uint8_t> wire = Wire_Bytes(decals);
  // 6 is GameID 4 plus a two-byte count, and a slot is 4 + 4 + four weights of 4 = 24, twice. The
  // first 30 bytes checked next are thus the fixed part and one slot, whose untouched weights show
  // the default 1.0.
  ASSERT_EQ(wire.size() - 4, 6u + 48);
  EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 4, wire.begin() + 4 + 30),
            (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 0, 0,
                                  0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F}));
  std::unique_ptr<DecalPacketClass> back = Read_Back<DecalPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Decals.size(), 2u);
  EXPECT_EQ(back->Decals[0].decal, -3);
  // The value of a slot nobody filled in. It has seven hex digits, so it is not the largest 32-bit
  // integer, and it is sent like any other decal.
  EXPECT_EQ(back->Decals[1].decal, 0x7FFFFFF);
  EXPECT_EQ(back->Decals[0].weights[3], 0.5f);
  EXPECT_EQ(Describe_Text_Of(*back), "Decal {GameID=2 NumDecals=2}");

  NameDecalPacketClass plate;
  plate.GameID = 2;
  const std::string name32(32, 'K');
  Copy_Name_Field(plate.Name, NameDecalPacketClass::NAME_FIELD, name32.c_str());
  EXPECT_EQ(std::string(plate.Name), std::string(31, 'K'));  // the field holds 31 characters and the zero
  plate.RGB[0] = 1.0f;
  plate.RGB[2] = 0.25f;
  const std::vector<uint8_t> plate_wire = Wire_Bytes(plate);
  ASSERT_EQ(plate_wire.size() - 4, 48u);
  // Skips the header 4 and GameID 4 to reach the last of the 32 name bytes. The remaining 12 of
  // the 48 are the three colours.
  EXPECT_EQ(plate_wire[4 + 4 + 31], 0);
  std::unique_ptr<NameDecalPacketClass> plate_back = Read_Back<NameDecalPacketClass>(plate_wire);
  ASSERT_NE(plate_back, nullptr);
  EXPECT_EQ(Describe_Text_Of(*plate_back),
            "NameDecal {GameID=2 Name=" + std::string(31, 'K') + " RGB=1.000000 0.000000 0.250000}");

  SocialSessionRecorder session;
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_TRUE(plate_back->Process_Packet(&session));
  EXPECT_EQ(session.Calls.size(), 2u);
  EXPECT_EQ(session.Calls[0], "decals Decal {GameID=2 NumDecals=2}");
}

// A received name plate of 32 characters without a zero is shown within its 32 bytes.
TEST(DecalPacketTest, NamePlateWithoutAZeroStaysInItsBytes) {
  std::vector<uint8_t> payload = {2, 0, 0, 0};
  payload.insert(payload.end(), 32, 'Z');
  payload.resize(48, 0);
  std::unique_ptr<NameDecalPacketClass> back = Read_Back<NameDecalPacketClass>(Message_Bytes(164, payload));
  ASSERT_NE(back, nullptr);
  // Here the name arrives from the wire, so all 32 characters are kept and written back unchanged,
  // while Copy_Name_Field above cut the same length to 31.
  EXPECT_EQ(std::string(back->Name), std::string(32, 'Z'));
  EXPECT_EQ(Payload_Of(*back), payload);
}

TEST(NotePacketTest, NotesAndPartsReachTheSession) {
  NoteListPacketClass list;
  NoteContentPacketClass content;
  SubPartsPacket parts;
  SocialSessionRecorder session;
  // All three are freshly constructed, so even empty messages must reach their handlers. The
  // strings show them in order, with the sub parts still carrying the default GameID of -1.
  for (PacketClass* p : std::vector<PacketClass*>{&list, &content, &parts}) EXPECT_TRUE(p->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"notes NoteList:", "note NoteContent:",
                                                     "sub parts Sub Parts {GameID=-1 Count=0}"}));
}

}  // namespace
