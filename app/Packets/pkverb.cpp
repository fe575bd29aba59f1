/*
 * Reads and builds the verb messages, which carry sets of verbs behind a count. Ids and counts
 * travel big-endian while the verbs themselves are little-endian, so each field needs its matching
 * read and write call. The list and update messages share the two set helpers, and their payload
 * sizes follow from the current set sizes. Received lists and updates go on to the session, which
 * gets the whole message.
 */
#include "app/Packets/pkverb.h"

#include <string>

#include "app/shared/game_def_text.h"
#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

namespace {

// A count (int32 BE) and that many verbs (int32 LE) into the set.
bool Read_Verb_Set(RawPacketClass& raw, std::set<int32_t>& verbs) {
  int32_t count = 0;
  if (!raw.Read_Long_Net(count)) return false;
  if (count <= 0) return true;
  // Dividing the remaining bytes avoids the overflow that count * 4 could have: 10 bytes left
  // allow 2 verbs, and a count of 1073741824 is refused before the loop starts.
  if (count > raw.Remaining() / 4) {
    raw.Fail_Read("verb count beyond the payload");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t verb = 0;
    // Verbs inserted before a failed read stay in the set; the false result is what marks it as
    // incomplete.
    if (!raw.Read_Long(verb)) return false;
    // A repeated verb is absorbed, so the set can end smaller than count, and a rebuilt message is
    // then shorter than the one received.
    verbs.insert(verb);
  }
  return true;
}

void Write_Verb_Set(RawPacketClass& raw, const std::set<int32_t>& verbs) {
  raw.Write_Long_Net(static_cast<int32_t>(verbs.size()));
  for (int32_t verb : verbs) raw.Write_Long(verb);
}

constexpr size_t DESCRIBE_TEXT_LIMIT = 4096;

// The text of each verb, in ascending order, each followed by a space.
std::string Verb_Texts(const std::set<int32_t>& verbs) {
  std::string texts;
  for (int32_t verb : verbs) {
    // Tested before each append, so the text may pass the limit by one entry but no more.
    if (texts.size() > DESCRIBE_TEXT_LIMIT) break;  // the describe text is cut far before this
    char text[128];
    Get_Game_Action_Text(text, sizeof text, static_cast<uint32_t>(verb));
    texts += text;
    texts += ' ';
  }
  return texts;
}

}  // namespace

// ---- 86 ----

VerbRequestPacketClass::VerbRequestPacketClass(RawPacketClass& raw) {
  // Each read runs only if the one before it succeeded; fields not reached keep their 0.
  if (raw.Read_Long_Net(SubjectID) && raw.Read_Long_Net(ObjectID)) raw.Read_Long(Action);
}

std::unique_ptr<RawPacketClass> VerbRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(SubjectID);
  raw->Write_Long_Net(ObjectID);
  raw->Write_Long(Action);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t VerbRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s { SubjectID=%d ObjectID=%d Action=%d}", "VerbRequest", SubjectID, ObjectID,
                       Action);
}

// ---- 87 ----

VerbListPacketClass::VerbListPacketClass(RawPacketClass& raw) {
  if (raw.Read_Long_Net(GameID)) Read_Verb_Set(raw, Verbs);
}

std::unique_ptr<RawPacketClass> VerbListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  Write_Verb_Set(*raw, Verbs);
  return Finish_Raw_Packet(std::move(raw));
}

bool VerbListPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Verb_List(*this);
  return true;
}

// Three verbs give 4 * 3 + 8 = 20 bytes. The sum is made in 64 bits before the helper turns it
// into the 32-bit size.
int32_t VerbListPacketClass::Get_Payload_Size() { return pkfield::Payload_Size(4 * static_cast<int64_t>(Verbs.size()) + 8); }

int32_t VerbListPacketClass::Describe(char* buffer, int32_t size) {
  // The temporary string lives until the whole call ends, so its c_str stays valid while the text
  // is formatted.
  return Describe_Text(buffer, size, "%s { GameID=%d Verbs=%s }", "VerbList", GameID, Verb_Texts(Verbs).c_str());
}

// ---- 88 ----

VerbUpdatePacketClass::VerbUpdatePacketClass(RawPacketClass& raw) {
  // Drops must be read first: both sets have the same form, so the reverse order would swap them
  // unnoticed.
  if (raw.Read_Long_Net(GameID) && Read_Verb_Set(raw, Drops)) Read_Verb_Set(raw, Adds);
}

std::unique_ptr<RawPacketClass> VerbUpdatePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  Write_Verb_Set(*raw, Drops);
  Write_Verb_Set(*raw, Adds);
  return Finish_Raw_Packet(std::move(raw));
}

bool VerbUpdatePacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Verb_Update(*this);
  return true;
}

// Two drops and one add give 4 * 3 + 12 = 24 bytes; with both sets empty, the id and two zero
// counts still take 12.
int32_t VerbUpdatePacketClass::Get_Payload_Size() {
  return pkfield::Payload_Size(4 * (static_cast<int64_t>(Drops.size()) + static_cast<int64_t>(Adds.size())) + 12);
}

int32_t VerbUpdatePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s { GameID=%d Drops=%s Adds=%s }", "VerbUpdate", GameID,
                       Verb_Texts(Drops).c_str(), Verb_Texts(Adds).c_str());
}
