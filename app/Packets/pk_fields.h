#pragma once
// Field forms the message classes share: unsigned 32-bit words (little-endian); vectors and quaternions
// as their floats in order (x, y, z[, w]), each single-precision little-endian; flags, name lists,
// attached blocks, payload sizes summed without overflow, and the hand-over of a received message to
// its session operation. A read that runs out of payload marks the raw packet failed and leaves the
// field as it was.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/packet_base/pk.h"
#include "base/report/debug_report.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

inline bool Read_Unsigned(RawPacketClass& raw, uint32_t& value) {
  int32_t word = 0;
  if (!raw.Read_Long(word)) return false;
  value = static_cast<uint32_t>(word);
  return true;
}

inline void Write_Unsigned(RawPacketClass& raw, uint32_t value) { raw.Write_Long(static_cast<int32_t>(value)); }

inline bool Read_Vector3(RawPacketClass& raw, Vector3& v) {
  return raw.Read_Float(v.x) && raw.Read_Float(v.y) && raw.Read_Float(v.z);
}

inline void Write_Vector3(RawPacketClass& raw, const Vector3& v) {
  raw.Write_Float(v.x);
  raw.Write_Float(v.y);
  raw.Write_Float(v.z);
}

inline bool Read_Quaternion(RawPacketClass& raw, Quaternion& q) {
  return raw.Read_Float(q.x) && raw.Read_Float(q.y) && raw.Read_Float(q.z) && raw.Read_Float(q.w);
}

inline void Write_Quaternion(RawPacketClass& raw, const Quaternion& q) {
  raw.Write_Float(q.x);
  raw.Write_Float(q.y);
  raw.Write_Float(q.z);
  raw.Write_Float(q.w);
}

constexpr int VECTOR3_WIRE_SIZE = 12;
constexpr int QUATERNION_WIRE_SIZE = 16;

// Zero-ended texts and sized blocks, checked against the payload: a text that runs to the payload's
// end without its zero, or a block whose size is negative or larger than the bytes left, marks the raw
// packet as failed (the factory then drops the message with a report).
// A C string into text. With no byte left the text stays empty and the packet fails; a text without
// its zero takes the rest of the payload (as the plain reader does) and the packet fails.
bool Read_Text_Field(RawPacketClass& raw, std::string& text);

// size bytes into block; false (block empty, packet failed) for a negative size or one beyond the
// payload.
bool Read_Block_Field(RawPacketClass& raw, int32_t size, std::vector<char>& block);
bool Read_Block_Field(RawPacketClass& raw, int32_t size, std::vector<uint8_t>& block);

// The number of characters of a block that print as text: up to its first zero, at most limit.
int Block_Text_Length(const std::vector<char>& block, int limit);

// The same over size bytes (none when bytes is null).
int Text_Length(const char* bytes, int size, int limit);

// A text block as describe lines show it: up to its first zero byte, at most size bytes and at most
// 127 characters.
std::string Text_Block_Preview(const char* block, int size);

// The block's bytes for printing with a length ("" for an empty block).
inline const char* Block_Text(const std::vector<char>& block) { return block.empty() ? "" : block.data(); }

// The next C string of the payload, leniently: a payload that ends before the text fails the read (the message
// is dropped); a text without its zero ends with the payload (the reader reports it).
inline bool Read_Lenient_Text_Field(RawPacketClass& raw, std::string& text, const char* what) {
  if (raw.Read_Failed()) return false;
  if (raw.Remaining() <= 0) {
    raw.Fail_Read(what);
    return false;
  }
  std::unique_ptr<char[]> block = raw.Read_String();
  if (!block) {
    raw.Fail_Read(what);
    return false;
  }
  text = block.get();
  return true;
}

// As Read_Lenient_Text_Field, but a payload that ends before the text gives an empty text.
inline void Read_Lenient_Text_Field_Or_Empty(RawPacketClass& raw, std::string& text) {
  text.clear();
  if (raw.Read_Failed() || raw.Remaining() <= 0) return;
  std::unique_ptr<char[]> block = raw.Read_String();
  if (block) text = block.get();
}

namespace pkfield {

// A message whose fields all have fixed widths reads them with one check of the payload:
//   Read_Fixed_Fields(raw, 48, [&](auto& f) { f.Long(GameID); f.Vector(Position); ... });
// The reader is FixedFields, plain loads from the checked bytes, when the payload holds the size
// bytes; otherwise CheckedFields, the checked primitives one by one, so that a short payload gives
// exactly what field by field reading gives (the fields it holds whole, then the failed packet).
class FixedFields {
 public:
  explicit FixedFields(const uint8_t* bytes) : At(bytes) {}
  void Long(int32_t& value) {
    value = static_cast<int32_t>(bytes::Get_LE32(At));
    At += 4;
  }
  void Unsigned(uint32_t& value) {
    value = bytes::Get_LE32(At);
    At += 4;
  }
  void Float(float& value) {
    value = bytes::Get_LE_Float(At);
    At += 4;
  }
  void Vector(Vector3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
  }
  void Quat(Quaternion& q) {
    Float(q.x);
    Float(q.y);
    Float(q.z);
    Float(q.w);
  }

 private:
  const uint8_t* At;
};

class CheckedFields {
 public:
  explicit CheckedFields(RawPacketClass& raw) : Raw(raw) {}
  void Long(int32_t& value) { Raw.Read_Long(value); }
  void Unsigned(uint32_t& value) { Read_Unsigned(Raw, value); }
  void Float(float& value) { Raw.Read_Float(value); }
  void Vector(Vector3& v) { Read_Vector3(Raw, v); }
  void Quat(Quaternion& q) { Read_Quaternion(Raw, q); }

 private:
  RawPacketClass& Raw;
};

template <class Read>
inline void Read_Fixed_Fields(RawPacketClass& raw, int size, Read&& read) {
  if (const uint8_t* bytes = raw.Take_Fields(size)) {
    FixedFields fields(bytes);
    read(fields);
  } else {
    CheckedFields fields(raw);
    read(fields);
  }
}

inline const char* Bool_Text(bool value) { return value ? "true" : "false"; }

// A payload size summed in 64 bits; anything above the largest message becomes a size that
// Build_Raw_Packet refuses.
inline int32_t Payload_Size(int64_t size) {
  return size > MAX_PACKET_SIZE || size < 0 ? MAX_PACKET_SIZE : static_cast<int32_t>(size);
}

// A one-byte flag: any non-zero byte reads as true.
inline bool Read_Flag(RawPacketClass& raw, bool& flag) {
  uint8_t byte = 0;
  if (!raw.Read_Byte(byte)) return false;
  flag = byte != 0;
  return true;
}

inline int Write_Flag(RawPacketClass& raw, bool flag) { return raw.Write_Byte(flag ? 1 : 0); }

// A count that announces entries of at least min_entry_size bytes each: refused (the packet failed)
// when negative or when the rest of the payload cannot hold that many.
inline bool Check_Count(RawPacketClass& raw, int64_t count, int min_entry_size, const char* what) {
  if (count < 0) {
    raw.Fail_Read(what);
    return false;
  }
  if (count * min_entry_size > raw.Remaining()) {
    raw.Fail_Read(what);
    raw.Payload.Seek(raw.Payload.Get_Size());
    return false;
  }
  return true;
}

// A name list: int32 LE count, then that many string16.
inline bool Read_Name_List(RawPacketClass& raw, std::vector<std::string>& names) {
  int32_t count = 0;
  if (!raw.Read_Long(count)) return false;
  if (!Check_Count(raw, count, 2, "name list count larger than the payload")) return false;
  names.clear();
  names.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    if (!raw.Read_Short_String(&name)) return false;
    names.push_back(std::move(name));
  }
  return true;
}

inline void Write_Name_List(RawPacketClass& raw, const std::vector<std::string>& names) {
  raw.Write_Long(static_cast<int32_t>(names.size()));
  for (const std::string& name : names) raw.Write_Short_String(name);
}

inline int64_t Name_List_Size(const std::vector<std::string>& names) {
  int64_t size = 4;
  for (const std::string& name : names) size += Short_String_Size(name);
  return size;
}

// An attached block: int32 LE size, then that many bytes; a size of 0 leaves the block empty.
inline bool Read_Block(RawPacketClass& raw, std::vector<uint8_t>& block) {
  int32_t size = 0;
  if (!raw.Read_Long(size)) return false;
  if (!Check_Count(raw, size, 1, "attached block larger than the payload")) return false;
  block.assign(static_cast<size_t>(size), 0);
  return size == 0 || raw.Read(block.data(), size) == size;
}

inline void Write_Block(RawPacketClass& raw, const uint8_t* data, int32_t size) {
  raw.Write_Long(data != nullptr ? size : 0);
  if (data != nullptr && size > 0) raw.Write(data, size);
}

// Hands a received message to the session's operation for it, or reports a missing session; the
// message is consumed either way.
template <class Message>
bool Hand_To(PacketSessionClass* session, const Message& message,
             void (PacketSessionClass::*operation)(const Message&)) {
  if (session == nullptr) {
    G_ASSERT(session);
    return true;
  }
  (session->*operation)(message);
  return true;
}

}  // namespace pkfield
