#pragma once
// SerializableClass: the records that write themselves into a LinearBuffer and read themselves back
// (the character records, the character label, records carried by messages).
//
// Records are written field by field in a fixed byte order, never as a memory image. The helpers
// below put and take one field each. A Get_ helper changes its field only when all the field's bytes
// were there, so a buffer that ends early leaves the fields not yet reached unchanged; it answers
// whether the field was read whole.

#include <cstdint>

#include "app/shared/linear_buffer.h"
#include "platform/kernel/byte_order.h"

class SerializableClass {
 public:
  virtual ~SerializableClass() = default;
  // Appends the record's bytes; true when all were written.
  virtual bool Write(LinearBuffer& buffer) = 0;
  // Reads the record's bytes from the buffer's position; true when all were there.
  virtual bool Read(LinearBuffer& buffer) = 0;
  // The record's size on the wire, in bytes.
  virtual int Get_Size() const = 0;
};

namespace RecordWire {

inline bool Put_Bytes(LinearBuffer& b, const void* data, int count) { return b.Write(data, count) == count; }

inline bool Put_U8(LinearBuffer& b, uint8_t v) { return Put_Bytes(b, &v, 1); }

inline bool Put_U32_LE(LinearBuffer& b, uint32_t v) {
  uint8_t field[4];
  bytes::Put_LE32(field, v);
  return Put_Bytes(b, field, 4);
}
inline bool Put_U32_BE(LinearBuffer& b, uint32_t v) {
  uint8_t field[4];
  bytes::Put_BE32(field, v);
  return Put_Bytes(b, field, 4);
}
inline bool Put_I32_LE(LinearBuffer& b, int32_t v) { return Put_U32_LE(b, static_cast<uint32_t>(v)); }
inline bool Put_I32_BE(LinearBuffer& b, int32_t v) { return Put_U32_BE(b, static_cast<uint32_t>(v)); }
inline bool Put_F32_LE(LinearBuffer& b, float v) {
  uint8_t field[4];
  bytes::Put_LE_Float(field, v);
  return Put_Bytes(b, field, 4);
}
inline bool Put_I8(LinearBuffer& b, int8_t v) { return Put_U8(b, static_cast<uint8_t>(v)); }

inline bool Get_Bytes(LinearBuffer& b, void* data, int count) { return b.Read(data, count) == count; }

inline bool Get_U8(LinearBuffer& b, uint8_t& v) {
  uint8_t byte = 0;
  if (!Get_Bytes(b, &byte, 1)) return false;
  v = byte;
  return true;
}
inline bool Get_I8(LinearBuffer& b, int8_t& v) {
  uint8_t byte = 0;
  if (!Get_U8(b, byte)) return false;
  v = static_cast<int8_t>(byte);
  return true;
}
inline bool Get_U32_LE(LinearBuffer& b, uint32_t& v) {
  uint8_t field[4];
  if (!Get_Bytes(b, field, 4)) return false;
  v = bytes::Get_LE32(field);
  return true;
}
inline bool Get_U32_BE(LinearBuffer& b, uint32_t& v) {
  uint8_t field[4];
  if (!Get_Bytes(b, field, 4)) return false;
  v = bytes::Get_BE32(field);
  return true;
}
inline bool Get_I32_LE(LinearBuffer& b, int32_t& v) {
  uint32_t u = 0;
  if (!Get_U32_LE(b, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}
inline bool Get_I32_BE(LinearBuffer& b, int32_t& v) {
  uint32_t u = 0;
  if (!Get_U32_BE(b, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}
inline bool Get_F32_LE(LinearBuffer& b, float& v) {
  uint8_t field[4];
  if (!Get_Bytes(b, field, 4)) return false;
  v = bytes::Get_LE_Float(field);
  return true;
}

}  // namespace RecordWire
