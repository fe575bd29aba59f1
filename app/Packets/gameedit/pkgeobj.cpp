/*
 * Reads, builds and describes the editor's object messages. Two of the classes are general: they
 * ask Get_Type() and the text getters for what differs between messages, while the others use
 * their own TYPE. Fields are read in the order they are written, and a block goes out with its
 * vector's length, so changing the vector is enough before sending.
 */
#include "app/Packets/gameedit/pkgeobj.h"

#include "app/Packets/pkfields.h"

// ---- messages without fields ----

std::unique_ptr<RawPacketClass> GameEditorEmptyPacketClass::Build_Raw_Packet() {
  return Finish_Raw_Packet(Begin_Raw_Packet(Get_Type()));
}

int32_t GameEditorEmptyPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s", Get_Describe_Text());
}

// ---- block messages ----

GameEditorBlockPacketClass::GameEditorBlockPacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(DataSize)) return;
  // Zeroing the size on failure keeps DataSize from announcing bytes that were not read.
  if (!Read_Block_Field(raw, DataSize, Data)) DataSize = 0;
}

std::unique_ptr<RawPacketClass> GameEditorBlockPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(Get_Type());
  if (!raw) return nullptr;
  raw->Write_Long(static_cast<int32_t>(Data.size()));
  if (!Data.empty()) raw->Write(Data.data(), static_cast<int>(Data.size()));
  return Finish_Raw_Packet(std::move(raw));
}

// The 4 is the length number before the block: an empty block still takes 4 bytes, and one of 6
// takes 10.
int32_t GameEditorBlockPacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(Data.size()) + 4); }

int32_t GameEditorBlockPacketClass::Describe(char* buffer, int32_t size) {
  // The block need not end with a zero: it prints up to its first zero or its end.
  const int length = Block_Text_Length(Data, static_cast<int>(Data.size()));
  const char* label = Get_Block_Label();
  // Without a label the text stands alone in the braces: a block "abc" prints as {abc}, and with
  // the label Key as {Key=abc}. The precision in %.*s bounds the read, so no ending zero is
  // needed.
  if (label == nullptr) return Describe_Text(buffer, size, "%s {%.*s}", Get_Name(), length, Block_Text(Data));
  return Describe_Text(buffer, size, "%s {%s=%.*s}", Get_Name(), label, length, Block_Text(Data));
}

// ---- 30000 ----

GameEditorLoginPacketClass::GameEditorLoginPacketClass(RawPacketClass& raw) {
  int32_t version = 0;
  // If the number is absent, the version keeps its initial value. The cast keeps all 32 bits, so
  // -1 on the wire becomes 4294967295, which Describe prints with %u.
  if (raw.Read_Long(version)) EditorProtocolVersion = static_cast<uint32_t>(version);
}

std::unique_ptr<RawPacketClass> GameEditorLoginPacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(static_cast<int32_t>(EditorProtocolVersion));
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorLoginPacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {EditorProtocolVersion=%u}", "GameEditorLogin", EditorProtocolVersion);
}

// ---- 30009 ----

std::unique_ptr<RawPacketClass> GameEditorDeletePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorDeletePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d}", "GameEditorDelete", GameID);
}

// ---- 30010 ----

GameEditorMovePacketClass::GameEditorMovePacketClass(RawPacketClass& raw) {
  if (raw.Read_Long(GameID)) raw.Read(Transform.data(), GAME_EDITOR_TRANSFORM_SIZE);
}

std::unique_ptr<RawPacketClass> GameEditorMovePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write(Transform.data(), GAME_EDITOR_TRANSFORM_SIZE);
  return Finish_Raw_Packet(std::move(raw));
}

int32_t GameEditorMovePacketClass::Describe(char* buffer, int32_t size) {
  return Describe_Text(buffer, size, "%s {GameID=%d}", "GameEditorMove", GameID);
}

// ---- 30021 ----

GameEditorClonePacketClass::GameEditorClonePacketClass(RawPacketClass& raw) {
  if (!raw.Read_Long(GameID)) return;
  // A short transform ends the read here; otherwise the name's length would be taken from the
  // wrong place in the payload.
  if (raw.Read(Transform.data(), GAME_EDITOR_TRANSFORM_SIZE) != GAME_EDITOR_TRANSFORM_SIZE) return;
  if (!raw.Read_Long(NewNameSize)) return;
  // Keeps NewNameSize in step with NewName when the block is refused.
  if (!Read_Block_Field(raw, NewNameSize, NewName)) NewNameSize = 0;
}

std::unique_ptr<RawPacketClass> GameEditorClonePacketClass::Build_Raw_Packet() {
  std::unique_ptr<RawPacketClass> raw = Begin_Raw_Packet(TYPE);
  if (!raw) return nullptr;
  raw->Write_Long(GameID);
  raw->Write(Transform.data(), GAME_EDITOR_TRANSFORM_SIZE);
  raw->Write_Long(static_cast<int32_t>(NewName.size()));
  if (!NewName.empty()) raw->Write(NewName.data(), static_cast<int>(NewName.size()));
  return Finish_Raw_Packet(std::move(raw));
}

// GameID and the name's length take 8 of the 56 bytes, which leaves 48 for the transform. A
// 10-byte name gives 66.
int32_t GameEditorClonePacketClass::Get_Payload_Size() { return Payload_Size_Of(int64_t(NewName.size()) + 56); }

int32_t GameEditorClonePacketClass::Describe(char* buffer, int32_t size) {
  // The name is bounded by its computed length, as in the block messages; the transform is not
  // printed.
  return Describe_Text(buffer, size, "%s {GameID=%d, NewName=%.*s}", "GameEditorClone", GameID,
                       Block_Text_Length(NewName, static_cast<int>(NewName.size())), Block_Text(NewName));
}
