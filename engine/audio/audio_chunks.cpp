/*
 * Turns single values into micro-chunks of saved sound data and back. Writers encode into a stack
 * buffer and pass it to Write_Micro, which opens, fills and closes the micro-chunk. Readers work
 * on the micro-chunk the caller has already opened, and leave closing it to the caller; those of
 * fixed size go through Read_Exact. They decode from a local buffer and assign the result only
 * once the whole read has succeeded. No state is kept here between calls: the position lives in
 * the reader or writer.
 */
#include "engine/audio/audio_chunks.h"

#include <cmath>
#include <cstring>

#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace audio_chunks {

// Only opens the chunk; the caller has to end it after writing its micro-chunks.
bool Begin(ChunkWriterClass& writer, uint32_t id) { return writer.Begin_Chunk(id); }

bool Write_Micro(ChunkWriterClass& writer, uint8_t id, const void* data, uint32_t size) {
  if (!writer.Begin_Micro_Chunk(id)) return false;
  const bool wrote = writer.Write(data, size) == size;
  // End_Micro_Chunk stands first so that it runs even after a short write; the other way round, &&
  // would skip it and leave the micro-chunk open.
  return writer.End_Micro_Chunk() && wrote;
}

bool Write_U32(ChunkWriterClass& writer, uint8_t id, uint32_t value) {
  unsigned char b[4];
  bytes::Put_LE32(b, value);
  return Write_Micro(writer, id, b, 4);
}

bool Write_Float(ChunkWriterClass& writer, uint8_t id, float value) {
  unsigned char b[4];
  bytes::Put_LE_Float(b, value);
  return Write_Micro(writer, id, b, 4);
}

bool Write_Bool(ChunkWriterClass& writer, uint8_t id, bool value) {
  const unsigned char b = value ? 1 : 0;
  return Write_Micro(writer, id, &b, 1);
}

bool Write_Vector(ChunkWriterClass& writer, uint8_t id, const Vector3& v) {
  unsigned char b[12];
  bytes::Put_LE_Float(b, v.x);
  bytes::Put_LE_Float(b + 4, v.y);
  bytes::Put_LE_Float(b + 8, v.z);
  return Write_Micro(writer, id, b, 12);
}

// Stores three rows of four floats, row by row, 16 bytes to a row: m[1].z lands at byte 1 * 16 + 8
// = 24. Read_Matrix relies on the same layout.
bool Write_Matrix(ChunkWriterClass& writer, uint8_t id, const Matrix3x4& m) {
  unsigned char b[48];
  for (int r = 0; r < 3; ++r) {
    bytes::Put_LE_Float(b + r * 16, m[r].x);
    bytes::Put_LE_Float(b + r * 16 + 4, m[r].y);
    bytes::Put_LE_Float(b + r * 16 + 8, m[r].z);
    bytes::Put_LE_Float(b + r * 16 + 12, m[r].w);
  }
  return Write_Micro(writer, id, b, 48);
}

// A null text is saved like an empty one, as a single zero byte; "abc" takes 4 bytes. The cut
// leaves one byte of the buffer free for the closing zero.
bool Write_Text(ChunkWriterClass& writer, uint8_t id, const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  if (REPORT_IF(length > ChunkWriterClass::MAX_MICRO_CHUNK_SIZE - 1)) length = ChunkWriterClass::MAX_MICRO_CHUNK_SIZE - 1;
  unsigned char b[ChunkWriterClass::MAX_MICRO_CHUNK_SIZE];
  std::memcpy(b, text, length);
  b[length] = 0;
  return Write_Micro(writer, id, b, static_cast<uint32_t>(length + 1));
}

namespace {

// Compares the stored length with the wanted size before reading, so out never receives more than
// size bytes. A short read may still have filled part of out, which is why callers pass a local
// buffer rather than the field itself.
bool Read_Exact(ChunkReaderClass& reader, void* out, uint32_t size) {
  const uint32_t length = reader.Cur_Micro_Chunk_Length();
  if (length != size) {
    DEBUG_WARN("sound", "saved sound: micro-chunk %u holds %u bytes where %u belong; skipped", reader.Cur_Micro_Chunk_ID(),
               length, size);
    return false;
  }
  if (reader.Read(out, size) != size) {
    DEBUG_WARN("sound", "saved sound: micro-chunk %u is cut short", reader.Cur_Micro_Chunk_ID());
    return false;
  }
  return true;
}

}  // namespace

bool Read_U32(ChunkReaderClass& reader, uint32_t& value) {
  unsigned char b[4];
  if (!Read_Exact(reader, b, 4)) return false;
  value = bytes::Get_LE32(b);
  return true;
}

// Goes through the unsigned form, mirroring Write_I32: -1 is stored as 0xFFFFFFFF and comes back
// as -1.
bool Read_I32(ChunkReaderClass& reader, int32_t& value) {
  uint32_t u = 0;
  if (!Read_U32(reader, u)) return false;
  value = static_cast<int32_t>(u);
  return true;
}

bool Read_Float(ChunkReaderClass& reader, float& value) {
  unsigned char b[4];
  if (!Read_Exact(reader, b, 4)) return false;
  value = bytes::Get_LE_Float(b);
  return true;
}

bool Read_Bool(ChunkReaderClass& reader, bool& value) {
  unsigned char b = 0;
  if (!Read_Exact(reader, &b, 1)) return false;
  // Write_Bool stores 0 or 1, but any other nonzero byte also reads as true.
  value = b != 0;
  return true;
}

bool Read_Vector(ChunkReaderClass& reader, Vector3& value) {
  unsigned char b[12];
  if (!Read_Exact(reader, b, 12)) return false;
  value = Vector3(bytes::Get_LE_Float(b), bytes::Get_LE_Float(b + 4), bytes::Get_LE_Float(b + 8));
  return true;
}

bool Read_Matrix(ChunkReaderClass& reader, Matrix3x4& value) {
  unsigned char b[48];
  if (!Read_Exact(reader, b, 48)) return false;
  for (int r = 0; r < 3; ++r) {
    value[r].x = bytes::Get_LE_Float(b + r * 16);
    value[r].y = bytes::Get_LE_Float(b + r * 16 + 4);
    value[r].z = bytes::Get_LE_Float(b + r * 16 + 8);
    value[r].w = bytes::Get_LE_Float(b + r * 16 + 12);
  }
  return true;
}

bool Read_Text(ChunkReaderClass& reader, StringClass& value) {
  const uint32_t length = reader.Cur_Micro_Chunk_Length();
  char b[ChunkReaderClass::MAX_CHUNK_DEPTH];
  // Length 0 is refused because Write_Text stores at least the closing zero. The length tests come
  // before the read, so a refused length puts nothing into b.
  if (length == 0 || length > sizeof(b) - 1 || reader.Read(b, length) != length) {
    DEBUG_WARN("sound", "saved sound: text micro-chunk %u of %u bytes could not be read", reader.Cur_Micro_Chunk_ID(), length);
    return false;
  }
  b[length] = 0;  // a text without its zero still ends inside the buffer
  value = b;
  return true;
}

}  // namespace audio_chunks
