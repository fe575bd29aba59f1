/*
 * Converts the chat messages between the servers to and from their wire form and describes each by
 * its class name. The local helpers handle fixed runs of texts, while the pkfield functions handle
 * name lists and attached blocks, which carry their own counts. Nothing on the wire marks where a
 * field starts, so constructor and build method must agree exactly on order and byte order. The
 * size methods add the fixed bytes to the measured strings, lists and blocks, and must follow a
 * change to either.
 */
#include "app/Packets/pkchatproxy.h"

#include "app/Packets/pk_fields.h"

using pkfield::Payload_Size;

namespace {

// Stops at the first text that cannot be read; the texts before it stay filled in. No count is
// read, so the caller's count must equal the one given to Write_Texts.
bool Read_Texts(RawPacketClass& raw, std::string* texts, int count) {
  for (int i = 0; i < count; ++i)
    if (!raw.Read_Short_String(&texts[i])) return false;
  return true;
}

// Writes no count in front, so empty texts must be written too, to keep the later ones in their
// places.
void Write_Texts(RawPacketClass& raw, const std::string* texts, int count) {
  for (int i = 0; i < count; ++i) raw.Write_Short_String(texts[i]);
}

// Sums the wire size of the same texts that Write_Texts writes, in 64 bits so that long texts do
// not overflow before Payload_Size gets the total.
int64_t Texts_Size(const std::string* texts, int count) {
  int64_t size = 0;
  for (int i = 0; i < count; ++i) size += Short_String_Size(texts[i]);
  return size;
}

}  // namespace

// ---- 154 ----

ChatProxyLoginPacketClass::ChatProxyLoginPacketClass(RawPacketClass& raw) {
  raw.Read_Long(LoginValue);
  raw.Read_Short_String(&LoginName);
  // The _Net calls use the opposite byte order to Read_Long above. Mixing them up keeps the
  // message length but changes the value: a 1 would arrive as 16777216.
  raw.Read_Long_Net(LoginCode);
  raw.Read_Int64_Net(FirstID);
  raw.Read_Int64_Net(SecondID);
  // The five reads above go untested, so Read_Failed checks them together before a list count is
  // read. The second list starts where the first ends, so it is read only when the first
  // succeeded.
  if (!raw.Read_Failed() && pkfield::Read_Name_List(raw, FirstNames)) pkfield::Read_Name_List(raw, SecondNames);
}

std::unique_ptr<RawPacketClass> ChatProxyLoginPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(LoginValue);
  raw->Write_Short_String(LoginName);
  raw->Write_Long_Net(LoginCode);
  raw->Write_Int64_Net(FirstID);
  raw->Write_Int64_Net(SecondID);
  pkfield::Write_Name_List(*raw, FirstNames);
  pkfield::Write_Name_List(*raw, SecondNames);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatProxyLoginPacketClass::Get_Payload_Size() {
  // The 24 covers two 4-byte numbers and two 8-byte ids; the 4-byte count in front of each list is
  // part of Name_List_Size. The int64_t cast makes the whole sum run in 64 bits.
  return Payload_Size(24 + int64_t(Short_String_Size(LoginName)) + pkfield::Name_List_Size(FirstNames) +
                      pkfield::Name_List_Size(SecondNames));
}

int32_t ChatProxyLoginPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatProxyLoginPacketClass");
}

// ---- 155 ----

ChatProxyRequestPacketClass::ChatProxyRequestPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(RequestValue) || !raw.Read_Long(RequestType) || !Read_Texts(raw, Texts, TEXT_COUNT)) return;
  // The names must be read in full before the block, whose size field directly follows the last
  // name.
  if (pkfield::Read_Name_List(raw, Names)) pkfield::Read_Block(raw, AttachedData);
}

std::unique_ptr<RawPacketClass> ChatProxyRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(RequestValue);
  raw->Write_Long(RequestType);
  Write_Texts(*raw, Texts, TEXT_COUNT);
  pkfield::Write_Name_List(*raw, Names);
  // Written even when there is no data, because the reader expects the size field; an empty vector
  // gives a size of 0.
  pkfield::Write_Block(*raw, AttachedData.data(), static_cast<int32_t>(AttachedData.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatProxyRequestPacketClass::Get_Payload_Size() {
  // The 12 is RequestValue, RequestType and the size field of the block, 4 bytes each. The block's
  // bytes are added separately, so 10 attached bytes count as 14 together with their size.
  return Payload_Size(12 + Texts_Size(Texts, TEXT_COUNT) + pkfield::Name_List_Size(Names) +
                      int64_t(AttachedData.size()));
}

int32_t ChatProxyRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatProxyRequestPacketClass");
}

// ---- 156 ----

ChatProxyResponsePacketClass::ChatProxyResponsePacketClass(RawPacketClass& raw) {
  // With two fixed numbers and nothing of variable length, the payload size stays at 8; a further
  // field would have to raise it.
  raw.Read_Long(ResponseValue);
  raw.Read_Long(ResponseCode);
}

std::unique_ptr<RawPacketClass> ChatProxyResponsePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(ResponseValue);
  raw->Write_Long(ResponseCode);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatProxyResponsePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatProxyResponsePacketClass");
}

// ---- 157 ----

ChatProxyResponseListPacketClass::ChatProxyResponseListPacketClass(RawPacketClass& raw) {
  // A failure here skips both lists, and ListType keeps its default of -1 if a text before it
  // cannot be read.
  if (!raw.Read_Short_String(&FirstText) || !raw.Read_Short_String(&SecondText) || !raw.Read_Long(ListType)) return;
  if (pkfield::Read_Name_List(raw, FirstNames)) pkfield::Read_Name_List(raw, SecondNames);
}

std::unique_ptr<RawPacketClass> ChatProxyResponseListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short_String(FirstText);
  raw->Write_Short_String(SecondText);
  raw->Write_Long(ListType);
  pkfield::Write_Name_List(*raw, FirstNames);
  pkfield::Write_Name_List(*raw, SecondNames);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatProxyResponseListPacketClass::Get_Payload_Size() {
  // Only ListType makes up the fixed 4; the counts of the two lists come with Name_List_Size.
  return Payload_Size(4 + int64_t(Short_String_Size(FirstText)) + Short_String_Size(SecondText) +
                      pkfield::Name_List_Size(FirstNames) + pkfield::Name_List_Size(SecondNames));
}

int32_t ChatProxyResponseListPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatProxyResponseListPacketClass");
}

// ---- 158 ----

ChatProxyEventPacketClass::ChatProxyEventPacketClass(RawPacketClass& raw) {
  // The name list leads here, whereas the request message puts its numbers and texts first. The ||
  // chain reads from left to right, so its order is the wire order.
  if (!pkfield::Read_Name_List(raw, Names) || !raw.Read_Long(EventType) || !Read_Texts(raw, Texts, TEXT_COUNT)) return;
  pkfield::Read_Block(raw, AttachedData);
}

std::unique_ptr<RawPacketClass> ChatProxyEventPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  pkfield::Write_Name_List(*raw, Names);
  raw->Write_Long(EventType);
  Write_Texts(*raw, Texts, TEXT_COUNT);
  pkfield::Write_Block(*raw, AttachedData.data(), static_cast<int32_t>(AttachedData.size()));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatProxyEventPacketClass::Get_Payload_Size() {
  // The 8 is EventType plus the size field of the block, which is sent even for an empty block.
  return Payload_Size(8 + pkfield::Name_List_Size(Names) + Texts_Size(Texts, TEXT_COUNT) +
                      int64_t(AttachedData.size()));
}

int32_t ChatProxyEventPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatProxyEventPacketClass");
}

// ---- 153 ----

ChatBasicRequestPacketClass::ChatBasicRequestPacketClass(RawPacketClass& raw) {
  // A failed read does not stop the ones after it here, unlike in the event message.
  raw.Read_Long(RequestType);
  raw.Read_Short_String(&FirstText);
  raw.Read_Short_String(&SecondText);
}

std::unique_ptr<RawPacketClass> ChatBasicRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(RequestType);
  raw->Write_Short_String(FirstText);
  raw->Write_Short_String(SecondText);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatBasicRequestPacketClass::Get_Payload_Size() {
  return Payload_Size(4 + int64_t(Short_String_Size(FirstText)) + Short_String_Size(SecondText));
}

int32_t ChatBasicRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ChatBasicRequestPacketClass");
}
