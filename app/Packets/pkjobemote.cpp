/*
 * Encodes and decodes the messages for the job board, emotes, camera control and incapacitated
 * players. Decoding stops at the first field that cannot be read and leaves the later members at
 * their defaults. Build_Raw_Packet writes the same fields in the same order, and Get_Payload_Size
 * must count exactly those bytes, so the three change together. Messages meant for the client go
 * through Process_Packet to one session handler each. Texts end with a zero byte and carry no
 * length, so a field after a text can only be found by reading that text first.
 */
#include "app/Packets/pkjobemote.h"

#include <cstdint>
#include <iterator>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

namespace {

// The bytes a text takes in the payload, with its closing zero: "Wave" takes 5 and an empty text
// 1. The result is 64-bit so that sums of long texts do not overflow.
int64_t Text_Size(const std::string& text) { return static_cast<int64_t>(text.size()) + 1; }

}  // namespace

// ---- 133 ----

JobListPacketClass::JobListPacketClass(RawPacketClass& raw) {
  int32_t count = 0;
  if (!raw.Read_Long(count)) return;
  // A negative count has to be refused before the next check, which it would pass, and before the
  // cast to size_t, which would make it huge.
  if (count < 0) {
    raw.Fail_Read("negative job count");
    return;
  }
  // Each job takes at least its four numbers and three zeros.
  if (count > raw.Remaining() / JobEntryClass::FIXED_SIZE) {
    raw.Fail_Read("job count beyond the payload");
    return;
  }
  // Jobs has its full length before any job is read. If a read fails halfway, the jobs after it
  // are still there with default values, so Jobs.size() does not tell how many were decoded.
  Jobs.resize(static_cast<size_t>(count));
  for (JobEntryClass& job : Jobs) {
    if (!raw.Read_Long(job.JobID) || !raw.Read_Long(job.Category) || !raw.Read_Long(job.Duration) ||
        !raw.Read_Long(job.Number))
      return;
    if (!Read_Lenient_Text_Field(raw, job.FirstText, "payload ends before a job's text") ||
        !Read_Lenient_Text_Field(raw, job.SecondText, "payload ends before a job's text") ||
        !Read_Lenient_Text_Field(raw, job.ThirdText, "payload ends before a job's text"))
      return;
  }
}

std::unique_ptr<RawPacketClass> JobListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(static_cast<int32_t>(Jobs.size()));
  for (const JobEntryClass& job : Jobs) {
    raw->Write_Long(job.JobID);
    raw->Write_Long(job.Category);
    raw->Write_Long(job.Duration);
    raw->Write_Long(job.Number);
    raw->Write_String(job.FirstText.c_str());
    raw->Write_String(job.SecondText.c_str());
    raw->Write_String(job.ThirdText.c_str());
  }
  return Finish_Raw_Packet(std::move(raw));
}

bool JobListPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Job_List(*this);
  return true;
}

int32_t JobListPacketClass::Get_Payload_Size() {
  int64_t size = 4;
  for (const JobEntryClass& job : Jobs) {
    // The 16 covers the four numbers. One job with the texts "A", "" and "BC" gives 4 + 16 + 2 + 1
    // + 3 = 26 bytes.
    size += 16 + Text_Size(job.FirstText) + Text_Size(job.SecondText) + Text_Size(job.ThirdText);
    // Once the sum is past the limit, further jobs cannot make the message fit, so the rest need
    // not be counted.
    if (size > MAX_PACKET_SIZE) break;
  }
  return pkfield::Payload_Size(size);
}

int32_t JobListPacketClass::Describe(char* buffer, int32_t size) { return Describe_Text(buffer, size, "%s", "JobList"); }

// ---- 134 ----

JobDescriptionPacketClass::JobDescriptionPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(JobID) || !raw.Read_Byte(StillAvail)) return;
  if (!Read_Lenient_Text_Field(raw, Title, "payload ends before the job's title")) return;
  // Nothing is read after this text, so the result is not needed here; the same holds for the last
  // read of the other constructors.
  Read_Lenient_Text_Field(raw, Description, "payload ends before the job's description");
}

std::unique_ptr<RawPacketClass> JobDescriptionPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(JobID);
  raw->Write_Byte(StillAvail);
  raw->Write_String(Title.c_str());
  raw->Write_String(Description.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool JobDescriptionPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Job_Description(*this);
  return true;
}

int32_t JobDescriptionPacketClass::Get_Payload_Size() {
  // The 5 is JobID (4) and StillAvail (1), so two empty texts give the smallest size, 7.
  return pkfield::Payload_Size(5 + Text_Size(Title) + Text_Size(Description));
}

int32_t JobDescriptionPacketClass::Describe(char* buffer, int32_t size) {
  // StillAvail is kept and sent as the byte that was read, but only the value 1 prints as "yes"; 0
  // and 2 both print as "no". The cast prints a JobID of -1 as 4294967295.
  return Describe_Text(buffer, size, "%s {JobID: %u StillAvail: %s Title: %s Description: %s}", "JobDescription",
                       static_cast<unsigned>(JobID), StillAvail == 1 ? "yes" : "no", Title.c_str(),
                       Description.c_str());
}

// ---- 135 ----

JobDeletePacketClass::JobDeletePacketClass(RawPacketClass& raw) { raw.Read_Long(JobID); }

std::unique_ptr<RawPacketClass> JobDeletePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(JobID);
  return Finish_Raw_Packet(std::move(raw));
}

bool JobDeletePacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Job_Delete(*this);
  return true;
}

int32_t JobDeletePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {JobID: %u}", "JobDelete", static_cast<unsigned>(JobID));
}

// ---- 136 ----

JobAcceptReplyPacketClass::JobAcceptReplyPacketClass(RawPacketClass& raw) {
  // The seconds are read into a signed local because Read_Long takes one. The cast keeps the bits,
  // and Build_Raw_Packet reverses it, so values above 2147483647 survive the round trip.
  // SecondsRemaining stays 0 if any of the three reads fails.
  int32_t seconds = 0;
  if (!raw.Read_Long(JobID) || !raw.Read_Long(AcceptStatus) || !raw.Read_Long(seconds)) return;
  SecondsRemaining = static_cast<uint32_t>(seconds);
}

std::unique_ptr<RawPacketClass> JobAcceptReplyPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(JobID);
  raw->Write_Long(AcceptStatus);
  raw->Write_Long(static_cast<int32_t>(SecondsRemaining));
  return Finish_Raw_Packet(std::move(raw));
}

bool JobAcceptReplyPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Job_Accept_Reply(*this);
  return true;
}

int32_t JobAcceptReplyPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {JobID: %u AcceptStatus: %d SecondsRemaining: %u}", "JobAcceptReply",
                       static_cast<unsigned>(JobID), AcceptStatus, SecondsRemaining);
}

// ---- 147, 148 ----

const char* Get_Emote_Name(int32_t emote) {
  static constexpr const char* NAMES[] = {"Wave", "Loop", "Dive", "Right Roll", "Left Roll", "Spin Right", "Spin Left"};
  // The number comes from the message unchecked, so both ends are tested before it is used as an
  // index: 6 gives "Spin Left", while 7 and -1 give "Unknown". The cast keeps the comparison
  // signed. The order of NAMES is the emote numbering, so a new name belongs at the end.
  if (emote < 0 || emote >= static_cast<int32_t>(std::size(NAMES))) return "Unknown";
  return NAMES[emote];
}

TriggerEmotePacketClass::TriggerEmotePacketClass(RawPacketClass& raw) {
  // The two numbers differ in byte order: GameID 1 with emote 3 is 00 00 00 01 03 00 00 00. If the
  // second read fails, Emote stays 0, which Describe prints as "Wave".
  if (raw.Read_Long_Net(GameID)) raw.Read_Long(Emote);
}

std::unique_ptr<RawPacketClass> TriggerEmotePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  raw->Write_Long(Emote);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t TriggerEmotePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Emote=%s}", "TriggerEmote", GameID, Get_Emote_Name(Emote));
}

NotifyEmotePacketClass::NotifyEmotePacketClass(RawPacketClass& raw) {
  // Same layout and byte orders as TriggerEmotePacketClass, so a change to one usually concerns
  // the other.
  if (raw.Read_Long_Net(GameID)) raw.Read_Long(Emote);
}

std::unique_ptr<RawPacketClass> NotifyEmotePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  raw->Write_Long(Emote);
  return Finish_Raw_Packet(std::move(raw));
}

bool NotifyEmotePacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  // The emote number is passed on without a range check, so the handler may receive values outside
  // 0 to 6.
  session->On_Notify_Emote(*this);
  return true;
}

int32_t NotifyEmotePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Emote=%s}", "NotifyEmote", GameID, Get_Emote_Name(Emote));
}

// ---- 132 ----

CameraControlPacketClass::CameraControlPacketClass(RawPacketClass& raw) {
  // Both numbers are big-endian here, unlike the emote messages. Message keeps its starting value
  // of -1 if it cannot be read.
  if (raw.Read_Long_Net(Message)) raw.Read_Long_Net(GameID);
}

std::unique_ptr<RawPacketClass> CameraControlPacketClass::Build_Raw_Packet() {
  // The type comes from the virtual Get_Type and not from TYPE, so a derived class with the same
  // two fields can reuse this builder under its own number.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long_Net(Message);
  raw->Write_Long_Net(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

bool CameraControlPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Camera_Control(*this);
  return true;
}

int32_t CameraControlPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s { Message=%d GameID=%d}", "CameraControl", Message, GameID);
}

// ---- 127, 128, 129 ----

IncapacitanceDetailsRequestPacket::IncapacitanceDetailsRequestPacket(RawPacketClass& raw) { raw.Read_Long_Net(GameID); }

std::unique_ptr<RawPacketClass> IncapacitanceDetailsRequestPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t IncapacitanceDetailsRequestPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Incapacitance Details Request {GameID=%d}", GameID);
}

IncapacitanceDistressBeaconPacket::IncapacitanceDistressBeaconPacket(RawPacketClass& raw) {
  // On changes only if both reads succeed; otherwise it keeps its default of true. Any byte but 0
  // counts as on, and Build_Raw_Packet writes 1 for it, so a byte of 2 goes back out as 1.
  uint8_t on = 1;
  if (raw.Read_Long_Net(GameID) && raw.Read_Byte(on)) On = on != 0;
}

std::unique_ptr<RawPacketClass> IncapacitanceDistressBeaconPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  raw->Write_Byte(On ? 1 : 0);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t IncapacitanceDistressBeaconPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Incapacitance Distress Beacon {GameID=%d, On=%s}", GameID, On ? "true" : "false");
}

// The payload is the same as that of type 127, a single big-endian GameID; only the type number
// tells the two requests apart.
RequestRescuePacket::RequestRescuePacket(RawPacketClass& raw) { raw.Read_Long_Net(GameID); }

std::unique_ptr<RawPacketClass> RequestRescuePacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long_Net(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t RequestRescuePacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Request Rescue {GameID=%d}", GameID);
}

// ---- 130 ----

IncapacitanceDetailsPacket::IncapacitanceDetailsPacket(RawPacketClass& raw) {
  if (!Read_Lenient_Text_Field(raw, Name, "payload ends before the player's name")) return;
  // The avatar description lies between two texts and has no zero of its own; its fixed size of
  // 239 bytes decides where the caption starts.
  if (!raw.Read_Sub_Object(&Avatar)) return;
  if (!Read_Lenient_Text_Field(raw, Caption, "payload ends before the caption")) return;
  // The payload holds no line count, so LINE_COUNT is part of the message format: changing it
  // would make the two ends disagree on the length. An unused line still takes its zero byte.
  for (std::string& line : Lines) {
    if (!Read_Lenient_Text_Field(raw, line, "payload ends before a details line")) return;
  }
}

std::unique_ptr<RawPacketClass> IncapacitanceDetailsPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_String(Name.c_str());
  raw->Write_Sub_Object(Avatar);
  raw->Write_String(Caption.c_str());
  for (const std::string& line : Lines) raw->Write_String(line.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool IncapacitanceDetailsPacket::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Incapacitance_Details(*this);
  return true;
}

int32_t IncapacitanceDetailsPacket::Get_Payload_Size() {
  // With every text empty the size is 239 for the avatar, 2 for name and caption and 6 for the
  // lines, 247 in all.
  int64_t size = Avatar.Get_Size() + Text_Size(Name) + Text_Size(Caption);
  for (const std::string& line : Lines) size += Text_Size(line);
  return pkfield::Payload_Size(size);
}

int32_t IncapacitanceDetailsPacket::Describe(char* buffer, int32_t size) {
  // Only the title is printed, without the player's name or the lines.
  return Describe_Text(buffer, size, "Incapacitance Details");
}

// ---- 131 ----

IncapacitanceRescueConfirmationPacket::IncapacitanceRescueConfirmationPacket(RawPacketClass& raw) {
  Read_Lenient_Text_Field(raw, Message, "payload ends before the confirmation text");
}

std::unique_ptr<RawPacketClass> IncapacitanceRescueConfirmationPacket::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_String(Message.c_str());
  return Finish_Raw_Packet(std::move(raw));
}

bool IncapacitanceRescueConfirmationPacket::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Rescue_Confirmation(*this);
  return true;
}

// An empty message still takes one byte, its closing zero.
int32_t IncapacitanceRescueConfirmationPacket::Get_Payload_Size() { return pkfield::Payload_Size(Text_Size(Message)); }

int32_t IncapacitanceRescueConfirmationPacket::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "Incapacitance Rescue Confirmation");
}
