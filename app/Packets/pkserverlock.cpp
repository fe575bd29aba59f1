/*
 * Builds and reads the messages numbered 200 to 210, which fall into four families. In the first
 * three, a shared constructor and a shared Write function handle the leading fields, and the
 * concrete classes add their trailing values; the container pair shares its whole layout. Reading
 * stops at the first field that fails, and a derived constructor asks Read_Failed before it goes
 * on, since a base constructor has no result to return. Each size function must add up to exactly
 * what the matching Build_Raw_Packet writes.
 */
#include "app/Packets/pkserverlock.h"

#include "app/Packets/pkfields.h"

// ---- 200, 201 ----

GPSRequestPacketClass::GPSRequestPacketClass(RawPacketClass& raw) {
  // The || chain stops at the first text that cannot be read, so the later texts and Param1 keep
  // their initial values.
  if (!Read_Text_Field(raw, Text1) || !Read_Text_Field(raw, Text2) || !Read_Text_Field(raw, Text3) ||
      !Read_Text_Field(raw, Text4))
    return;
  raw.Read_Long_Net(Param1);
}

// Used by request and response alike, so a change here alters both messages and must be matched in
// the constructor and in GPS_Fields_Size.
void GPSRequestPacketClass::Write_GPS_Fields(RawPacketClass& raw) {
  raw.Write_String(Text1.c_str());
  raw.Write_String(Text2.c_str());
  raw.Write_String(Text3.c_str());
  raw.Write_String(Text4.c_str());
  raw.Write_Long_Net(Param1);
}

int64_t GPSRequestPacketClass::GPS_Fields_Size() const {
  // The 8 is one ending zero for each of the four texts plus 4 bytes for Param1: texts of 2, 0, 1
  // and 0 characters give 3 + 8 = 11. The sum is made in 64 bits so that long texts cannot
  // overflow it. A text must not contain a zero, because Write_String gets only a C string and
  // would stop there while size() counts on.
  return int64_t(Text1.size()) + int64_t(Text2.size()) + int64_t(Text3.size()) + int64_t(Text4.size()) + 8;
}

std::unique_ptr<RawPacketClass> GPSRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_GPS_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GPSRequestPacketClass::Get_Payload_Size() { return Payload_Size_Of(GPS_Fields_Size()); }

int32_t GPSRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GPSRequest");
}

GPSResponsePacketClass::GPSResponsePacketClass(RawPacketClass& raw) : GPSRequestPacketClass(raw) {
  // Param2 follows directly after Param1, so it is read only when the shared part arrived whole.
  if (!raw.Read_Failed()) raw.Read_Long_Net(Param2);
}

std::unique_ptr<RawPacketClass> GPSResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  // TYPE is a static constant and not virtual, so the response needs this override to send its own
  // number.
  if (!raw) return nullptr;
  Write_GPS_Fields(*raw);
  raw->Write_Long_Net(Param2);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GPSResponsePacketClass::Get_Payload_Size() { return Payload_Size_Of(GPS_Fields_Size() + 4); }

int32_t GPSResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GPSResponse");
}

// ---- 202 to 205 ----

DirLockPacketClass::DirLockPacketClass(RawPacketClass& raw) {
  // Here Param1 comes before the text, unlike in the GPS messages.
  if (!raw.Read_Long_Net(Param1) || !Read_Text_Field(raw, Text1) || !raw.Read_Int64_Net(FirstID)) return;
  // Extra has no length on the wire: as many bytes are read as it already holds, and
  // Write_Lock_Fields sends the same number. Both ends must agree on its size.
  raw.Read(Extra.data(), static_cast<int>(Extra.size()));
}

void DirLockPacketClass::Write_Lock_Fields(RawPacketClass& raw) {
  raw.Write_Long_Net(Param1);
  raw.Write_String(Text1.c_str());
  raw.Write_Int64_Net(FirstID);
  raw.Write(Extra.data(), static_cast<int>(Extra.size()));
}

// Adds nothing to the shared lock fields; only TYPE tells a request from a release.
std::unique_ptr<RawPacketClass> DirLockRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t DirLockRequestPacketClass::Get_Payload_Size() { return Payload_Size_Of(Lock_Fields_Size()); }

int32_t DirLockRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "DirLockRequest");
}

DirLockResponseGlobalPacketClass::DirLockResponseGlobalPacketClass(RawPacketClass& raw) : DirLockPacketClass(raw) {
  // Param3 is tried only after Param2 has been read, so a payload that ends between them leaves
  // Param3 untouched.
  if (!raw.Read_Failed() && raw.Read_Long_Net(Param2)) raw.Read_Long_Net(Param3);
}

std::unique_ptr<RawPacketClass> DirLockResponseGlobalPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  raw->Write_Long_Net(Param2);
  raw->Write_Long_Net(Param3);
  return Finish_Raw_Packet(std::move(raw));
}

// The 8 is Param2 and Param3, 4 bytes each.
int32_t DirLockResponseGlobalPacketClass::Get_Payload_Size() { return Payload_Size_Of(Lock_Fields_Size() + 8); }

int32_t DirLockResponseGlobalPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "DirLockResponseGlobal");
}

DirLockResponseSectorPacketClass::DirLockResponseSectorPacketClass(RawPacketClass& raw) : DirLockPacketClass(raw) {
  // The sector response carries one value after the shared fields, where the global response
  // carries two.
  if (!raw.Read_Failed()) raw.Read_Long_Net(Param2);
}

std::unique_ptr<RawPacketClass> DirLockResponseSectorPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  raw->Write_Long_Net(Param2);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t DirLockResponseSectorPacketClass::Get_Payload_Size() { return Payload_Size_Of(Lock_Fields_Size() + 4); }

int32_t DirLockResponseSectorPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "DirLockResponseSector");
}

std::unique_ptr<RawPacketClass> DirLockReleasePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t DirLockReleasePacketClass::Get_Payload_Size() { return Payload_Size_Of(Lock_Fields_Size()); }

int32_t DirLockReleasePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "DirLockRelease");
}

// ---- 206 to 208 ----

GlobalLockPacketClass::GlobalLockPacketClass(RawPacketClass& raw) {
  // FirstID leads here, the reverse of the DirLock messages, where Param1 comes first. The shared
  // part is 8 + 4 = 12 bytes.
  if (raw.Read_Int64_Net(FirstID)) raw.Read_Long_Net(Param1);
}

void GlobalLockPacketClass::Write_Lock_Fields(RawPacketClass& raw) {
  raw.Write_Int64_Net(FirstID);
  raw.Write_Long_Net(Param1);
}

// Request and response have the same layout, the shared 12 bytes and then Param2, 16 in all; the
// type number alone separates them.
GlobalLockRequestPacketClass::GlobalLockRequestPacketClass(RawPacketClass& raw) : GlobalLockPacketClass(raw) {
  if (!raw.Read_Failed()) raw.Read_Long_Net(Param2);
}

std::unique_ptr<RawPacketClass> GlobalLockRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  raw->Write_Long_Net(Param2);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalLockRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GlobalLockRequest");
}

GlobalLockResponsePacketClass::GlobalLockResponsePacketClass(RawPacketClass& raw) : GlobalLockPacketClass(raw) {
  if (!raw.Read_Failed()) raw.Read_Long_Net(Param2);
}

std::unique_ptr<RawPacketClass> GlobalLockResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  Write_Lock_Fields(*raw);
  raw->Write_Long_Net(Param2);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalLockResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GlobalLockResponse");
}

std::unique_ptr<RawPacketClass> GlobalLockReleasePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // A release ends after the shared 12 bytes and has no Param2.
  Write_Lock_Fields(*raw);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalLockReleasePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GlobalLockRelease");
}

// ---- 209, 210 ----

GlobalContainerRequestPacketClass::GlobalContainerRequestPacketClass(RawPacketClass& raw) {
  // DataSize has to be read last, as it tells how many bytes of block follow.
  if (!raw.Read_Int64_Net(FirstID) || !Read_Text_Field(raw, Text1) || !raw.Read_Int64_Net(SecondID) ||
      !raw.Read_Long_Net(Param1) || !raw.Read_Long_Net(DataSize))
    return;
  // When the block cannot be read, DataSize is set back to 0 so that it does not announce bytes
  // that never arrived.
  if (!Read_Block_Field(raw, DataSize, Data)) DataSize = 0;
}

std::unique_ptr<RawPacketClass> GlobalContainerRequestPacketClass::Build_Raw_Packet() {
  // Get_Type instead of TYPE lets the response use this same function with its own number.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Int64_Net(FirstID);
  raw->Write_String(Text1.c_str());
  raw->Write_Int64_Net(SecondID);
  raw->Write_Long_Net(Param1);
  // The count comes from Data itself and not from DataSize, so a sender that fills Data need not
  // keep DataSize in step.
  raw->Write_Long_Net(static_cast<int32_t>(Data.size()));
  // An empty block is sent as a count of 0 with nothing after it.
  if (!Data.empty()) raw->Write(Data.data(), static_cast<int>(Data.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GlobalContainerRequestPacketClass::Get_Payload_Size() {
  // The 25 is FirstID 8, the text's ending zero 1, SecondID 8, Param1 4 and the count 4. A text of
  // 3 characters with 10 bytes of data gives 38.
  return Payload_Size_Of(int64_t(Text1.size()) + int64_t(Data.size()) + 25);
}

int32_t GlobalContainerRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GlobalContainerRequest");
}

// Overridden only so that the response prints its own name; the contents are not shown, as in the
// other messages here.
int32_t GlobalContainerResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "GlobalContainerResponse");
}
