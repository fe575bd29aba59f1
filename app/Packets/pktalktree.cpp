/*
 * Turns talk tree messages 80 to 82 into raw packets and back. Each constructor reads its fields
 * in wire order and stops at the first number it cannot read; Build_Raw_Packet writes the same
 * fields in the same order, so both must change together, along with Get_Payload_Size. Messages 80
 * and 82 are handed on to the session by their Process_Packet.
 */
#include "app/Packets/pktalktree.h"

#include "app/Packets/packet_session.h"
#include "app/Packets/pktext.h"
#include "base/report/debug_report.h"

// ---- 80 ----

TalkTreePacketClass::TalkTreePacketClass(RawPacketClass& raw) {
  Read_Text_Field_Or_Empty(raw, NPCSay);
  Read_Text_Field_Or_Empty(raw, NPCSoundFileName);
  uint8_t count = 0;
  if (!raw.Read_Byte(count)) return;
  // The cast gives the byte its sign: 200 becomes -56, and the loop below does not run.
  NumResponses = static_cast<int8_t>(count);
  // At most 127 responses; each needs its 4-byte value, so a count the payload cannot hold ends in a
  // failed read.
  for (int i = 0; i < NumResponses; ++i) {
    // Filled locally and appended only once its value has been read, so a payload that breaks off
    // leaves no half-read entry. NumResponses can then be larger than Responses.size().
    TalkTreeResponseClass response;
    if (!raw.Read_Long(response.Value)) return;
    Read_Text_Field_Or_Empty(raw, response.Text);
    Responses.push_back(std::move(response));
  }
}

std::unique_ptr<RawPacketClass> TalkTreePacketClass::Build_Raw_Packet() {
  // The count travels as a signed byte.
  if (REPORT_IF(Responses.size() > static_cast<size_t>(MAX_RESPONSES))) return nullptr;
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_String(NPCSay.c_str());
  raw->Write_String(NPCSoundFileName.c_str());
  // The count comes from the vector, not from NumResponses, which only records what was received.
  raw->Write_Byte(static_cast<uint8_t>(Responses.size()));
  for (const TalkTreeResponseClass& response : Responses) {
    raw->Write_Long(response.Value);
    raw->Write_String(response.Text.c_str());
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool TalkTreePacketClass::Process_Packet(PacketSessionClass* session) {
  // The early return keeps the handler from being called through a null session.
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Talk_Tree(*this);
  return true;
}

int32_t TalkTreePacketClass::Get_Payload_Size() {
  // The 3 covers the two texts' terminating zeros and the count byte; the 5 per response covers
  // its value and zero. "Hi", no sound and one response "Yes" give 2 + 0 + 3 + 3 + 5 = 13.
  int64_t size = static_cast<int64_t>(NPCSay.size()) + static_cast<int64_t>(NPCSoundFileName.size()) + 3;
  for (const TalkTreeResponseClass& response : Responses) size += static_cast<int64_t>(response.Text.size()) + 5;
  // Summed in 64 bits and capped before narrowing, so long texts cannot wrap to a small or
  // negative size.
  return size > MAX_PACKET_SIZE ? MAX_PACKET_SIZE : static_cast<int32_t>(size);
}

int32_t TalkTreePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {NumResponses=%d NPCSay=%s NPCSoundFileName%s}", "TalkTreePacket",
                       NumResponses, NPCSay.c_str(), NPCSoundFileName.c_str());
}

// ---- 82 ----

TalkTreeActionPacketClass::TalkTreeActionPacketClass(RawPacketClass& raw) { raw.Read_Long(Action); }

std::unique_ptr<RawPacketClass> TalkTreeActionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Action);
  return Finish_Raw_Packet(std::move(raw));
}

bool TalkTreeActionPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Talk_Tree_Action(*this);
  return true;
}

int32_t TalkTreeActionPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Action=%d}", "TalkTreeActionPacket", Action);
}

// ---- 81 ----

SelectTalkTreePacketClass::SelectTalkTreePacketClass(RawPacketClass& raw) {
  // Selection follows PlayerID on the wire, so it is read only if that read succeeds and otherwise
  // stays 0.
  if (raw.Read_Long(PlayerID)) raw.Read_Byte(Selection);
}

std::unique_ptr<RawPacketClass> SelectTalkTreePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Byte(Selection);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t SelectTalkTreePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {PlayerID=%d Selection=%d}", "SELECT_TALK_TREE", PlayerID, Selection);
}
