/*
 * Packs and unpacks the player's chat line and the four messages of the chat-channel protocol.
 * Each message is filled either by its sender or from a raw packet, and Build_Raw_Packet writes
 * the fields in the order in which the raw constructor reads them. Get_Payload_Size must count
 * exactly what is written, so the three change together. The chat line and the request hold plain
 * pointers that refer either to the caller's memory or to the message's own received blocks;
 * building and describing use those pointers without knowing which. The list, event and error
 * messages are passed to their session handlers through Hand_To.
 */
#include "app/Packets/pkclientchat.h"

#include <cstring>
#include <new>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

using pkfield::Hand_To;
using pkfield::Payload_Size;

namespace {

// A received block of size bytes with one zero byte after them; false (the packet failed) when the
// size is negative or the payload cannot hold it.
bool Read_Chat_Block(RawPacketClass& raw, int16_t size, std::unique_ptr<char[]>& block, const char* what) {
  // Checked before allocating, so a large size in a short payload reserves no memory.
  if (!pkfield::Check_Count(raw, size, 1, what)) return false;
  // An empty block counts as success but leaves the pointer null, which is how an empty received
  // text or target ends up as null.
  if (size == 0) return true;
  // The nothrow form gives null instead of an exception, so running out of memory becomes a failed
  // read like the others.
  block.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!block) {
    raw.Fail_Read("no memory for a chat text");
    return false;
  }
  // On a short read the block stays allocated, but the callers take its pointer only after a true
  // result.
  if (raw.Read(block.get(), size) != size) return false;
  block[size] = '\0';
  return true;
}

}  // namespace

// ---- 47 ----

ClientChatPacketClass::ClientChatPacketClass(int32_t game_id, const char* text, uint8_t type, const char* target)
    : GameID(game_id), Type(type) {
  // The empty literal lives as long as the program, so String can borrow it like a caller's text.
  // Size then becomes 1, for the zero alone.
  if (text == nullptr) {
    G_ASSERT(text);
    text = "";
  }
  String = text;
  Size = C_String_Size(text);
  // Without a target, Target stays null and TargetSize 0, and only a zero size goes on the wire.
  if (target != nullptr) {
    Target = target;
    TargetSize = C_String_Size(target);
  }
}

ClientChatPacketClass::ClientChatPacketClass(RawPacketClass& raw) {
  int16_t size = 0;
  if (!raw.Read_Long(GameID) || !raw.Read_Byte(Type) || !raw.Read_Short(size)) return;
  if (!Read_Chat_Block(raw, size, OwnedString, "chat text longer than the payload")) return;
  // Size and String are set once the whole block is in, so they describe the same bytes.
  Size = size;
  String = OwnedString.get();
  int16_t target_size = 0;
  // From here on a failure loses only the target; the text read before it remains in the message.
  if (!raw.Read_Short(target_size)) return;
  if (!Read_Chat_Block(raw, target_size, OwnedTarget, "chat target longer than the payload")) return;
  TargetSize = target_size;
  Target = OwnedTarget.get();
}

std::unique_ptr<RawPacketClass> ClientChatPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  // The fields are public, so a null pointer may stand beside a size that is not 0. Counting it as
  // 0 keeps the size field in step with the bytes that follow; Get_Payload_Size applies the same
  // rule.
  const int32_t size = String != nullptr ? Size : 0;
  const int32_t target_size = Target != nullptr ? TargetSize : 0;
  raw->Write_Long(GameID);
  raw->Write_Byte(Type);
  raw->Write_Short(static_cast<int16_t>(size));
  if (size > 0) raw->Write(String, size);
  raw->Write_Short(static_cast<int16_t>(target_size));
  if (target_size > 0) raw->Write(Target, target_size);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ClientChatPacketClass::Get_Payload_Size() {
  const int64_t size = String != nullptr ? Size : 0;
  const int64_t target_size = Target != nullptr ? TargetSize : 0;
  // The 9 is GameID (4), Type (1) and two size fields (2 each). Text Hi takes 3 bytes with its
  // zero and target Bob takes 4, so the payload is 16.
  return Payload_Size(9 + size + target_size);
}

const char* ClientChatPacketClass::Type_Name(int type) {
  // The order follows the values of ClientChatType. A new scope needs its name at the same
  // position here and a higher limit in the test below.
  static const char* const names[] = {"To_Target", "To_Group", "To_Guild", "To_Local_Area", "To_Entire_Sector"};
  return type >= 0 && type < 5 ? names[type] : "Unknown";
}

int32_t ClientChatPacketClass::Describe(char* buffer, int32_t size) {
  // The text is shown up to its first zero, and never past its own bytes.
  int shown = 0;
  if (String != nullptr) {
    // Size 200 is cut to 127. For Hi with Size 3 the limit is 3 and strnlen stops at 2, before the
    // zero. A negative Size shows nothing.
    const int limit = Size < DESCRIBED_TEXT ? Size : DESCRIBED_TEXT;
    shown = static_cast<int>(strnlen(String, static_cast<size_t>(limit > 0 ? limit : 0)));
  }
  return Describe_Text(buffer, size, "%s {GameID=%d Type=%s String=%.*s Size=%hd Target=%s}", "Client_Chat", GameID,
                       Type_Name(Type), shown, String != nullptr ? String : "", static_cast<short>(Size),
                       Target != nullptr ? Target : "(null)");
}

// ---- 149 ----

ClientChatRequestPacketClass::ClientChatRequestPacketClass(RawPacketClass& raw) {
  // These reads are not checked one by one; the single Read_Failed test behind them decides
  // whether the attached block is read at all.
  raw.Read_Long(PlayerID);
  raw.Read_Long(Type);
  raw.Read_Short_String(&PlayerName);
  raw.Read_Short_String(&ChannelName);
  raw.Read_Short_String(&Text);
  if (raw.Read_Failed() || !pkfield::Read_Block(raw, OwnedBlock)) return;
  // An empty block is stored as null, the same form Set_Attached_Block uses for no block.
  AttachedData = OwnedBlock.empty() ? nullptr : OwnedBlock.data();
  AttachedSize = static_cast<int32_t>(OwnedBlock.size());
}

void ClientChatRequestPacketClass::Set_Attached_Block(const uint8_t* data, int32_t size) {
  // A null pointer or a size below 1 removes any earlier attachment. Both fields are cleared
  // together, so the pointer is null exactly when the size is 0.
  if (data == nullptr || size <= 0) {
    AttachedData = nullptr;
    AttachedSize = 0;
    return;
  }
  AttachedData = data;
  AttachedSize = size;
}

std::unique_ptr<RawPacketClass> ClientChatRequestPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(PlayerID);
  raw->Write_Long(Type);
  raw->Write_Short_String(PlayerName);
  raw->Write_Short_String(ChannelName);
  raw->Write_Short_String(Text);
  // The block goes last, after the strings, where the raw constructor looks for it.
  pkfield::Write_Block(*raw, AttachedData, AttachedSize);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t ClientChatRequestPacketClass::Get_Payload_Size() {
  // The 12 is PlayerID, Type and the block's size field, 4 bytes each. The first string size is
  // widened to 64 bits, which makes the rest of the sum 64-bit too.
  return Payload_Size(12 + int64_t(Short_String_Size(PlayerName)) + Short_String_Size(ChannelName) +
                      Short_String_Size(Text) + (AttachedData != nullptr ? AttachedSize : 0));
}

int32_t ClientChatRequestPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ClientChatRequestPacketClass");
}

// ---- 150 ----

ClientChatListPacketClass::ClientChatListPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(ListType) || !raw.Read_Short_String(&ChannelName)) return;
  // Locations follow Names on the wire, so they are read only if Names came through.
  if (pkfield::Read_Name_List(raw, Names)) pkfield::Read_Name_List(raw, Locations);
}

std::unique_ptr<RawPacketClass> ClientChatListPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(ListType);
  raw->Write_Short_String(ChannelName);
  pkfield::Write_Name_List(*raw, Names);
  pkfield::Write_Name_List(*raw, Locations);
  return Finish_Raw_Packet(std::move(raw));
}

bool ClientChatListPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Chat_List);
}

int32_t ClientChatListPacketClass::Get_Payload_Size() {
  // The 4 is ListType alone; the count in front of each list has to come from Name_List_Size.
  return Payload_Size(4 + int64_t(Short_String_Size(ChannelName)) + pkfield::Name_List_Size(Names) +
                      pkfield::Name_List_Size(Locations));
}

int32_t ClientChatListPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ClientChatListPacketClass");
}

// ---- 151 ----

ClientChatEventPacketClass::ClientChatEventPacketClass(RawPacketClass& raw) {
  raw.Read_Long(EventType);
  raw.Read_Long(SecondCode);
  raw.Read_Short_String(&PlayerName);
  raw.Read_Short_String(&OtherName);
  raw.Read_Short_String(&ChannelName);
  raw.Read_Short_String(&Text);
  raw.Read_Short_String(&ExtraText);
  // The block goes straight into the public vector, so unlike the request this message has no
  // borrowed pointer to keep valid.
  if (!raw.Read_Failed()) pkfield::Read_Block(raw, AttachedData);
}

std::unique_ptr<RawPacketClass> ClientChatEventPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(EventType);
  raw->Write_Long(SecondCode);
  raw->Write_Short_String(PlayerName);
  raw->Write_Short_String(OtherName);
  raw->Write_Short_String(ChannelName);
  raw->Write_Short_String(Text);
  raw->Write_Short_String(ExtraText);
  // An empty vector may give a null data pointer; the size passed with it is then 0.
  pkfield::Write_Block(*raw, AttachedData.data(), static_cast<int32_t>(AttachedData.size()));
  return Finish_Raw_Packet(std::move(raw));
}

bool ClientChatEventPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Chat_Event);
}

int32_t ClientChatEventPacketClass::Get_Payload_Size() {
  // The 12 is EventType, SecondCode and the block's size field, 4 bytes each.
  return Payload_Size(12 + int64_t(Short_String_Size(PlayerName)) + Short_String_Size(OtherName) +
                      Short_String_Size(ChannelName) + Short_String_Size(Text) + Short_String_Size(ExtraText) +
                      int64_t(AttachedData.size()));
}

int32_t ClientChatEventPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ClientChatEventPacketClass");
}

// ---- 152 ----

ClientChatErrorPacketClass::ClientChatErrorPacketClass(RawPacketClass& raw) {
  // Error starts as 1 and 0 means success, so a message whose Error was never filled in does not
  // pass for a success.
  raw.Read_Long(Error);
  raw.Read_Long(Type);
  raw.Read_Short_String(&PlayerName);
  raw.Read_Short_String(&ChannelName);
  // Nothing follows the last string, so no Read_Failed test is needed here.
  raw.Read_Short_String(&Text);
}

std::unique_ptr<RawPacketClass> ClientChatErrorPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(Error);
  raw->Write_Long(Type);
  raw->Write_Short_String(PlayerName);
  raw->Write_Short_String(ChannelName);
  raw->Write_Short_String(Text);
  return Finish_Raw_Packet(std::move(raw));
}

bool ClientChatErrorPacketClass::Process_Packet(PacketSessionClass* instance) {
  return Hand_To(instance, *this, &PacketSessionClass::On_Chat_Error);
}

int32_t ClientChatErrorPacketClass::Get_Payload_Size() {
  // Only Error and Type are fixed, 4 bytes each; without an attached block there is no block size
  // to count.
  return Payload_Size(8 + int64_t(Short_String_Size(PlayerName)) + Short_String_Size(ChannelName) +
                      Short_String_Size(Text));
}

int32_t ClientChatErrorPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", "ClientChatErrorPacketClass");
}
