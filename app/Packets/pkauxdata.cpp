/*
 * Reads, builds, describes and dispatches a group action, a coloured text line and two kinds of
 * aux data. The reading constructors take the fields in the order in which Build_Raw_Packet writes
 * them, and Process_Packet passes the message to its own handler on the session. Size is held
 * apart from the bytes it counts, so code that changes one must change the other before building.
 * The player variable message shares the aux data class's reading, building and describing, and
 * replaces its type, name and handler.
 */
#include "app/Packets/pkauxdata.h"

#include <cstring>
#include <string>

#include "app/Packets/packet_session.h"
#include "app/Packets/pk_fields.h"
#include "base/report/debug_report.h"

// ---- Group action ----

GroupPacketClass::GroupPacketClass(RawPacketClass& raw) {
  // The chain stops at the first failed read, so the text is read only once its Size is known.
  if (raw.Read_Short(Size) && raw.Read_Byte(Type)) Read_Block_Field(raw, Size, String);
}

std::unique_ptr<RawPacketClass> GroupPacketClass::Build_Raw_Packet() {
  // The Write below takes Size bytes from String, so a Size of 5 over 4 held bytes would read past
  // the vector.
  if (Size < 0 || static_cast<size_t>(Size) != String.size()) {
    DEBUG_WARN("packet", "group action announces %d text bytes but holds %zu; not built", Size, String.size());
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short(Size);
  raw->Write_Byte(Type);
  if (Size > 0) raw->Write(String.data(), Size);
  return Finish_Raw_Packet(std::move(raw));
}

bool GroupPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Group_Action(*this);
  return true;
}

int32_t GroupPacketClass::Describe(char* buffer, int32_t size) {
  // The length goes along because String has no closing zero.
  const std::string text = Text_Block_Preview(String.data(), static_cast<int>(String.size()));
  return Describe_Text(buffer, size, "%s {String=%s Size=%hd Type=%d}", "Group_Action", text.c_str(), Size, Type);
}

// ---- Message string ----

MessageStringPacketClass::MessageStringPacketClass(uint8_t color, const char* text) : Color(color) {
  String = text != nullptr ? text : "";
  // The closing zero counts too: "Hi" gives a Size of 3.
  const size_t length = std::strlen(String) + 1;
  // The 3 bytes are Size (2) and Color (1), which share the payload with the text.
  if (length > static_cast<size_t>(MAX_PACKET_PAYLOAD - 3)) {
    DEBUG_WARN("packet", "message line of %zu bytes is too long for one message", length);
    Size = -1;
    return;
  }
  Size = static_cast<int16_t>(length);
}

// String stays null until the whole block has been read; it then points into Block and lives no
// longer than this message.
MessageStringPacketClass::MessageStringPacketClass(RawPacketClass& raw) : OwnsString(true) {
  if (!raw.Read_Short(Size) || !raw.Read_Byte(Color)) return;
  std::vector<char> block;
  if (!Read_Block_Field(raw, Size, block)) return;
  // One byte more than the wire gives, so the text always ends.
  Block = std::make_unique<char[]>(block.size() + 1);
  // An empty vector may return a null data(), which memcpy must not be given even for 0 bytes.
  if (!block.empty()) std::memcpy(Block.get(), block.data(), block.size());
  Block[block.size()] = '\0';
  String = Block.get();
}

std::unique_ptr<RawPacketClass> MessageStringPacketClass::Build_Raw_Packet() {
  // Catches the -1 left by a text that was too long, and a read that stopped after Size, where
  // String is still null. A Size of 0 passes without a text.
  if (Size < 0 || (Size > 0 && String == nullptr)) {
    DEBUG_WARN("packet", "message line without a text of %d bytes; not built", Size);
    return nullptr;
  }
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Short(Size);
  raw->Write_Byte(Color);
  if (Size > 0) raw->Write(String, Size);
  return Finish_Raw_Packet(std::move(raw));
}

bool MessageStringPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Message_String(*this);
  return true;
}

int32_t MessageStringPacketClass::Describe(char* buffer, int32_t size) {
  const std::string text = Text_Block_Preview(String, Size);
  return Describe_Text(buffer, size, "%s {String=%s Size=%hd Color=%d}", "Message_String", text.c_str(), Size, Color);
}

// ---- Aux data ----

AuxDataPacketClass::AuxDataPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(GameID) || !raw.Read_Short(Size)) return;
  // Tested before resize, where a negative Size cast to size_t would ask for an enormous buffer.
  // After this refusal or the next one Data stays empty while Size keeps the bad number, so
  // Build_Raw_Packet refuses the message as well.
  if (Size < 0) {
    raw.Fail_Read("negative aux data size");
    return;
  }
  if (Size > raw.Remaining()) {
    raw.Fail_Read("aux data longer than the payload");
    return;
  }
  Data.resize(static_cast<size_t>(Size));
  if (Size > 0) raw.Read(Data.data(), Size);
}

std::unique_ptr<RawPacketClass> AuxDataPacketClass::Build_Raw_Packet() {
  if (Size < 0 || static_cast<size_t>(Size) != Data.size()) {
    DEBUG_WARN("packet", "aux data announces %d bytes but holds %zu; not built", Size, Data.size());
    return nullptr;
  }
  // Get_Type is virtual, so this one body writes 26 for plain aux data and 27 for player
  // variables; TYPE would give 26 for both.
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write_Short(Size);
  if (Size > 0) raw->Write(Data.data(), Size);
  return Finish_Raw_Packet(std::move(raw));
}

bool AuxDataPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Aux_Data(*this);
  return true;
}

uint32_t AuxDataPacketClass::Get_Flags() const {
  uint32_t flags = 0;
  // Data of 01 02 gives 0x00000201. The cast precedes the shift because a uint8_t is otherwise
  // promoted to a signed int, where 0x80 shifted by 24 does not fit.
  for (size_t i = 0; i < 4 && i < Data.size(); ++i) flags |= static_cast<uint32_t>(Data[i]) << (8 * i);
  return flags;
}

int32_t AuxDataPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d Size=%d Flags=%x}", Get_Name(), GameID, Size, Get_Flags());
}

// Needed although the payload is the same, since the inherited method would call On_Aux_Data.
bool AuxDataPlayerVarPacketClass::Process_Packet(PacketSessionClass* instance) {
  if (instance == nullptr) {
    FAIL_IF(!instance);
    return true;
  }
  instance->On_Aux_Data_Player_Var(*this);
  return true;
}
