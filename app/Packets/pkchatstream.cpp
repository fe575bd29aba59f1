/*
 * Converts avatar descriptions, chat edit streams and item uses between message objects and raw
 * packets. The constructors that take a raw packet read the fields in wire order and stop at the
 * first read that fails, so the fields behind it keep their defaults. Build_Raw_Packet writes the
 * same fields in the same order, and the payload sizes add up the same parts, so a change to one
 * needs a change to the others. Types 91 and 92 are handed to the session by Process_Packet. The
 * chat messages turn their record bytes into plain text before describing themselves.
 */
#include "app/Packets/pkchatstream.h"

#include <cstring>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "app/shared/chat_stream_text.h"
#include "base/report/debug_report.h"

namespace {

constexpr int CHAT_TEXT_SIZE = 512;  // the describe texts show at most 511 characters of a chat line

}  // namespace

void Get_Chat_Stream_Text(const uint8_t* bytes, int count, char* out, int size) {
  // With no room for the ending zero, nothing is written at all.
  if (out == nullptr || size < 1) return;
  // The describe methods pass an uninitialised array, so it must be an empty text before anything
  // is appended to it.
  out[0] = '\0';
  Append_Chat_Stream_Text(bytes, count, out, size);
}

// ---- 92 ----

AvatarDescPacketClass::AvatarDescPacketClass(RawPacketClass& raw) {
  if (raw.Read_Long(GameID)) raw.Read_Sub_Object(&AvatarDesc);
}

std::unique_ptr<RawPacketClass> AvatarDescPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Sub_Object(AvatarDesc);
  return Finish_Raw_Packet(std::move(raw));
}

bool AvatarDescPacketClass::Process_Packet(PacketSessionClass* session) {
  // A missing session is reported, yet the result is true just as after a delivery, so the caller
  // cannot tell the two apart by it.
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Avatar_Desc(*this);
  return true;
}

int32_t AvatarDescPacketClass::Describe(char* buffer, int32_t size) {
  // The name field need not hold a zero in a description made in memory.
  const int name_length = static_cast<int>(strnlen(AvatarDesc.avatar_first_name, AVATAR_NAME_LENGTH));
  return Describe_Text(buffer, size, "%s {GameID=%d AvatarName=%.*s}", "Avatar Description", GameID, name_length,
                       AvatarDesc.avatar_first_name);
}

// ---- 91 ----

MessageChatstreamPacketClass::MessageChatstreamPacketClass(RawPacketClass& raw) {
  // The wire field has two bytes while ChatSize has four, hence the 16-bit local.
  int16_t chat_size = 0;
  if (!raw.Read_Short(chat_size) || !raw.Read_Byte(Color) || !raw.Read_Long(ShipID)) return;
  ChatSize = chat_size;
  // When the block cannot be read the size returns to 0, so ChatSize does not count bytes that
  // never arrived; Color and ShipID keep what was read.
  if (!Read_Block_Field(raw, ChatSize, ChatString)) ChatSize = 0;
}

std::unique_ptr<RawPacketClass> MessageChatstreamPacketClass::Build_Raw_Packet() {
  // ChatSize is both the size field and the length copied from ChatString, so the two must agree.
  // A ChatSize of 10 with 4 bytes in the vector would read 6 bytes past its end; such a message is
  // reported and not built.
  if (REPORT_IF(ChatSize < 0 || ChatSize != static_cast<int32_t>(ChatString.size()))) return nullptr;
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short(static_cast<int16_t>(ChatSize));
  raw->Write_Byte(Color);
  raw->Write_Long(ShipID);
  if (ChatSize > 0) raw->Write(ChatString.data(), ChatSize);
  return Finish_Raw_Packet(std::move(raw));
}

bool MessageChatstreamPacketClass::Process_Packet(PacketSessionClass* session) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  session->On_Message_Chatstream(*this);
  return true;
}

// The 7 is size (2), Color (1) and ShipID (4), so 20 chat bytes give 27. The sum is made in 64
// bits so that it cannot overflow before Payload_Size gets it.
int32_t MessageChatstreamPacketClass::Get_Payload_Size() { return pkfield::Payload_Size(static_cast<int64_t>(ChatSize) + 7); }

int32_t MessageChatstreamPacketClass::Describe(char* buffer, int32_t size) {
  char text[CHAT_TEXT_SIZE];
  Get_Chat_Stream_Text(ChatString.data(), static_cast<int>(ChatString.size()), text, sizeof text);
  return Describe_Text(buffer, size, "%s {Chatsize=%hd ChatString=%s ShipID=%d Color=%d}", "Message_String",
                       static_cast<short>(ChatSize), text, ShipID, Color);
}

// ---- 90 ----

ChatstreamPacketClass::ChatstreamPacketClass(int32_t game_id, const uint8_t* chat_bytes, int chat_size, uint8_t type,
                                             const char* target_name)
    : GameID(game_id), Type(type), ChatSize(chat_size), ChatString(chat_bytes), TargetName(target_name) {
  // Bad arguments leave a message with empty chat, while GameID, Type and the target stay as
  // given. A null pointer with size 0 is allowed.
  if (chat_size < 0 || (chat_bytes == nullptr && chat_size > 0)) {
    FAIL_IF(chat_size < 0 || (chat_bytes == nullptr && chat_size > 0));
    ChatSize = 0;
    ChatString = nullptr;
  }
}

ChatstreamPacketClass::ChatstreamPacketClass(RawPacketClass& raw) {
  int16_t chat_size = 0;
  if (!raw.Read_Long(GameID) || !raw.Read_Byte(Type) || !raw.Read_Short(chat_size)) return;
  if (!Read_Block_Field(raw, chat_size, OwnedChat)) return;
  // Set only after the block has been read, so size and pointer stay 0 and null together on
  // failure.
  ChatSize = chat_size;
  // Points into OwnedChat, which must not be resized or refilled afterwards.
  ChatString = OwnedChat.data();
  int16_t target_size = 0;
  // Size 0 means no target and leaves TargetName null. The chat already read is kept, also when
  // this read fails.
  if (!raw.Read_Short(target_size) || target_size == 0) return;
  std::vector<uint8_t> target;
  if (!Read_Block_Field(raw, target_size, target)) return;
  // The name ends at its zero; a block without one is taken whole, and the name then gains its zero.
  const void* zero = std::memchr(target.data(), 0, target.size());
  if (zero == nullptr) DEBUG_WARN("packet", "chat target name of %d bytes without its zero", target_size);
  // A 6-byte block holding Bob, a zero and two more bytes gives length 3, so the bytes behind the
  // zero are dropped.
  const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - target.data()) : target.size();
  OwnedTarget.assign(reinterpret_cast<const char*>(target.data()), length);
  TargetName = OwnedTarget.c_str();
}

int32_t ChatstreamPacketClass::Get_Target_Size() const {
  if (TargetName == nullptr) return 0;
  // Bob gives 4. An empty name still gives 1, which keeps it distinct from a null name, written as
  // size 0.
  return pkfield::Payload_Size(static_cast<int64_t>(std::strlen(TargetName)) + 1);
}

std::unique_ptr<RawPacketClass> ChatstreamPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // Taken once, so the size field and the number of bytes copied agree; the copy includes the
  // name's zero.
  const int32_t target_size = Get_Target_Size();
  raw->Write_Long(GameID);
  raw->Write_Byte(Type);
  raw->Write_Short(static_cast<int16_t>(ChatSize));
  if (ChatSize > 0) raw->Write(ChatString, ChatSize);
  raw->Write_Short(static_cast<int16_t>(target_size));
  if (target_size > 0) raw->Write(TargetName, target_size);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ChatstreamPacketClass::Get_Payload_Size() {
  // The 9 is GameID (4), Type (1) and two size fields (2 each): 10 chat bytes with target Bob give
  // 10 + 4 + 9 = 23.
  return pkfield::Payload_Size(static_cast<int64_t>(ChatSize) + Get_Target_Size() + 9);
}

int32_t ChatstreamPacketClass::Describe(char* buffer, int32_t size) {
  char text[CHAT_TEXT_SIZE];
  Get_Chat_Stream_Text(ChatString, ChatSize, text, sizeof text);
  return Describe_Text(buffer, size, "%s {GameID=%d Type=%d ChatSize=%d ChatString=%s TargetName=%s}", "Chatstream",
                       GameID, Type, ChatSize, text, TargetName ? TargetName : "(null)");
}

// ---- 89 ----

UseInventoryItemPacketClass::UseInventoryItemPacketClass(RawPacketClass& raw) {
  // Each read is tried only if the one before it succeeded.
  if (raw.Read_Long(GameID) && raw.Read_Byte(Inventory)) raw.Read_Byte(Slot);
}

std::unique_ptr<RawPacketClass> UseInventoryItemPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // These three writes make 4 + 1 + 1 bytes, the fixed 6 that Get_Payload_Size returns.
  raw->Write_Long(GameID);
  raw->Write_Byte(Inventory);
  raw->Write_Byte(Slot);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t UseInventoryItemPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Inventory=%d Slot=%d}", "Use inventory item", GameID, Inventory,
                       Slot);
}
