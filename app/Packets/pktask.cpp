/*
 * Converts the task and sector messages, 5000 to 5011, between their fields and the wire form.
 * SectorInfo holds the shared record layout: the two hello messages send one record, whole or cut
 * after Param4, and the sector list sends a count and whole records. Command and echo messages
 * share one implementation per family, with the subclass supplying number and name through
 * Get_Type and Get_Name. Constructors and Build_Raw_Packet must keep the same field order and byte
 * order, and Get_Payload_Size must agree with what is written.
 */
#include "app/Packets/pktask.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/Packets/pkfields.h"
#include "base/report/debug_report.h"

// ---- SectorInfo ----

void SectorInfo::Set_Text(char (&field)[TEXT_SIZE], const char* text) {
  // At most 255 characters, so the text always ends within its field.
  Copy_Name_Field(field, TEXT_SIZE, text);
}

// Written field by field, so the wire form does not depend on how the compiler lays out the
// struct. Up to Param4 this is 4 + 4 + 2 + 256 + 256 + 2 + 4 = 528 bytes; Param5 and Param6 bring
// it to 536.
void SectorInfo::Write(RawPacketClass& raw, int length) const {
  raw.Write_Long(Param1);
  raw.Write_Long(Param2);
  raw.Write_Short(Param3);
  raw.Write(Text1, TEXT_SIZE);
  raw.Write(Text2, TEXT_SIZE);
  raw.Write_Short(0);  // padding
  raw.Write_Long(Param4);
  if (length < WIRE_SIZE) return;
  raw.Write_Long(Param5);
  raw.Write_Long(Param6);
}

bool SectorInfo::Read(RawPacketClass& raw, int length) {
  // One check up front covers the fixed-size reads below, which is why their results are not
  // tested one by one.
  if (raw.Remaining() < length) {
    raw.Fail_Read("payload ends inside a sector description");
    // Moving to the end leaves nothing of the broken payload for a later read to take as fields.
    raw.Payload.Seek(raw.Payload.Get_Size());
    return false;
  }
  // The texts go into local buffers first, so Text1 and Text2 change only after both are known to
  // be terminated. The number fields are read directly and may already be overwritten when Read
  // returns false.
  char text1[TEXT_SIZE];
  char text2[TEXT_SIZE];
  int16_t padding = 0;
  raw.Read_Long(Param1);
  raw.Read_Long(Param2);
  raw.Read_Short(Param3);
  raw.Read(text1, TEXT_SIZE);
  raw.Read(text2, TEXT_SIZE);
  raw.Read_Short(padding);
  raw.Read_Long(Param4);
  if (length >= WIRE_SIZE) {
    raw.Read_Long(Param5);
    raw.Read_Long(Param6);
  }
  // Without a zero inside the 256 bytes, using the field as a C string would run past its end.
  if (std::memchr(text1, 0, TEXT_SIZE) == nullptr || std::memchr(text2, 0, TEXT_SIZE) == nullptr) {
    raw.Fail_Read("sector description text without its terminating zero");
    return false;
  }
  std::memcpy(Text1, text1, TEXT_SIZE);
  std::memcpy(Text2, text2, TEXT_SIZE);
  return true;
}

// Compares member by member because the struct may contain padding with undefined content. The
// texts are compared over all 256 bytes, so two records that read the same still differ if the
// bytes after the terminating zero differ.
bool SectorInfo::operator==(const SectorInfo& other) const {
  return Param1 == other.Param1 && Param2 == other.Param2 && Param3 == other.Param3 &&
         std::memcmp(Text1, other.Text1, TEXT_SIZE) == 0 && std::memcmp(Text2, other.Text2, TEXT_SIZE) == 0 &&
         Param4 == other.Param4 && Param5 == other.Param5 && Param6 == other.Param6;
}

// ---- 5000, 5001 ----

std::unique_ptr<RawPacketClass> TaskHelloPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  // The length must match Get_Payload_Size, here 528; a receiver therefore keeps its own Param5
  // and Param6, which start at 0.
  Info.Write(*raw, SectorInfo::HELLO_SIZE);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t TaskHelloPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "Task Hello");
}

std::unique_ptr<RawPacketClass> SectorHelloPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  Info.Write(*raw, SectorInfo::WIRE_SIZE);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t SectorHelloPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "Sector Hello");
}

// ---- 5002 to 5004 ----

TaskCommandPacketClass::TaskCommandPacketClass(RawPacketClass& raw) {
  // Type is a payload field, not the message number; that comes from Get_Type().
  if (raw.Read_Long(Type)) raw.Read_Long(Num);
}

std::unique_ptr<RawPacketClass> TaskCommandPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(Type);
  raw->Write_Long(Num);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t TaskCommandPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Type=%d Num=%d}", Get_Name(), Type, Num);
}

// ---- 5005, 5006 ----

TaskEchoPacketClass::TaskEchoPacketClass(RawPacketClass& raw) {
  // Ip and port are read as signed numbers and cast back, which keeps their bits: port 50000
  // arrives as -15536 and becomes 50000 again. They are stored only once all three header fields
  // have been read.
  int32_t ip = 0;
  int16_t port = 0;
  if (!raw.Read_Long(ip) || !raw.Read_Short(port) || !raw.Read_Short(Size)) return;
  Ip = static_cast<uint32_t>(ip);
  Port = static_cast<uint16_t>(port);
  // Size is reset when the block cannot be read, so it does not promise bytes that Data lacks.
  if (!Read_Block_Field(raw, Size, Data)) Size = 0;
}

std::unique_ptr<RawPacketClass> TaskEchoPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(static_cast<int32_t>(Ip));
  raw->Write_Short(static_cast<int16_t>(Port));
  // The size sent is that of Data, not the Size member, so a changed block travels with its own
  // length.
  raw->Write_Short(static_cast<int16_t>(Data.size()));
  if (!Data.empty()) raw->Write(Data.data(), static_cast<int>(Data.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t TaskEchoPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {Ip=%x Port=%hx}", Get_Name(), Ip, Port);
}

// ---- 5009 ----

PlayerStatusPacketClass::PlayerStatusPacketClass(RawPacketClass& raw) {
  std::unique_ptr<char[]> name;
  std::unique_ptr<char[]> account;
  // The text is copied only after a successful read; the pointer starts as null, and a std::string
  // must not be assigned from null.
  if (!raw.Read_Counted_String(&name)) return;
  Name = name.get();
  uint8_t id[8];
  if (raw.Read(id, 8) != 8) return;
  uint64_t object_id = 0;
  // Assembles the id from its highest byte down, whatever the host's byte order: bytes 1, 2 and
  // six zeros give 2 * 256 + 1 = 513. The unsigned type keeps the shifts well defined for negative
  // ids.
  for (int i = 7; i >= 0; --i) object_id = object_id << 8 | id[i];
  CharacterObjectID = static_cast<int64_t>(object_id);
  if (!raw.Read_Counted_String(&account)) return;
  Account = account.get();
  int32_t ip = 0;
  int16_t port = 0;
  // Byte order is mixed in this message: AccountID and Sector use the _Net calls, while their
  // neighbours do not. Swapping one call for the other would garble the value without any read
  // failing.
  if (!raw.Read_Int64_Net(AccountID) || !raw.Read_Long(ip) || !raw.Read_Short(port)) return;
  Ip = static_cast<uint32_t>(ip);
  Port = static_cast<uint16_t>(port);
  if (!raw.Read_Long_Net(Sector) || !raw.Read_Long(Status)) return;
  raw.Read(Extra.data(), static_cast<int>(Extra.size()));
}

std::unique_ptr<RawPacketClass> PlayerStatusPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Counted_String(Name.c_str());
  uint8_t id[8];
  const uint64_t object_id = static_cast<uint64_t>(CharacterObjectID);
  // Mirrors the constructor's loop, lowest byte first: 513 is sent as 1, 2 and six zeros.
  for (int i = 0; i < 8; ++i) id[i] = static_cast<uint8_t>(object_id >> (8 * i));
  raw->Write(id, 8);
  raw->Write_Counted_String(Account.c_str());
  raw->Write_Int64_Net(AccountID);
  raw->Write_Long(static_cast<int32_t>(Ip));
  raw->Write_Short(static_cast<int16_t>(Port));
  raw->Write_Long_Net(Sector);
  raw->Write_Long(Status);
  raw->Write(Extra.data(), static_cast<int>(Extra.size()));
  return Finish_Raw_Packet(std::move(raw));
}

// The numbers and Extra take 38 of the 48 fixed bytes; the other 10 go with the two counted texts.
int32_t PlayerStatusPacketClass::Get_Payload_Size() {
  // A text travels up to its first zero.
  return Payload_Size_Of(int64_t(std::strlen(Name.c_str())) + int64_t(std::strlen(Account.c_str())) + 48);
}

int32_t PlayerStatusPacketClass::Describe(char* buffer, int32_t size) {
  // The longest 64-bit number has 20 characters with its sign, so 24 bytes hold it and the zero.
  // The ids are formatted here with PRId64 and passed on as plain text.
  char object_id[24];
  char account_id[24];
  std::snprintf(object_id, sizeof object_id, "%" PRId64, CharacterObjectID);
  std::snprintf(account_id, sizeof account_id, "%" PRId64, AccountID);
  return Describe_Text(buffer, size,
                       "%s { Name=%s CharacterObjectID=%s Account=%s AccountID=%s Ip=%x Port=%hx Sector=%d "
                       "Status=%d }",
                       "PlayerStatus", Name.c_str(), object_id, Account.c_str(), account_id, Ip, Port, Sector,
                       Status);
}

// ---- 5010 ----

SectorListPacketClass::SectorListPacketClass(RawPacketClass& raw) {
  int32_t count = 0;
  if (!raw.Read_Long(count)) return;
  // Checked before the resize, so a bogus count cannot cause a huge allocation. Dividing the
  // remaining bytes avoids the overflow that count * 536 could produce: 1072 bytes left allow 2
  // records, and a count of 3 is refused.
  if (count < 0 || count > raw.Remaining() / SectorInfo::WIRE_SIZE) {
    raw.Fail_Read("sector count beyond the payload");
    raw.Payload.Seek(raw.Payload.Get_Size());
    return;
  }
  Sectors.resize(static_cast<size_t>(count));
  for (SectorInfo& info : Sectors) {
    if (!info.Read(raw, SectorInfo::WIRE_SIZE)) {
      // One bad record empties the whole list, so it holds either every announced sector or none.
      Sectors.clear();
      return;
    }
  }
}

std::unique_ptr<RawPacketClass> SectorListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(static_cast<int32_t>(Sectors.size()));
  for (const SectorInfo& info : Sectors) info.Write(*raw, SectorInfo::WIRE_SIZE);
  return Finish_Raw_Packet(std::move(raw));
}

// An empty list takes 4 bytes for its count, two sectors take 2 * 536 + 4 = 1076. The product is
// formed in 64 bits so that it cannot overflow.
int32_t SectorListPacketClass::Get_Payload_Size() {
  return Payload_Size_Of(int64_t(Sectors.size()) * SectorInfo::WIRE_SIZE + 4);
}

int32_t SectorListPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "SectorList");
}

// ---- 5011 ----

std::unique_ptr<RawPacketClass> RequestSectorListPacketClass::Build_Raw_Packet() {
  // The message has no payload, so nothing is written between begin and finish.
  return Finish_Raw_Packet(Begin_Raw_Packet(Get_Type()));
}

int32_t RequestSectorListPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "Request Sector List");
}

// The 8 bytes are Ip, Port and Size (4 + 2 + 2); a block of 20 bytes makes 28. Like
// Build_Raw_Packet, this goes by Data, not by the Size member.
int32_t TaskEchoPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Data.size()) + 8); }
