#pragma once
// Little-endian fields of the saved curves, read and written one at a time through the chunk reader
// and writer (which keep every read inside the open chunk).

#include <bit>
#include <cstdint>

#include "Qflib/chunkio.h"
#include "engine/math/vector3.h"

namespace CurveIO {

inline bool Write_U32(ChunkWriterClass& csave, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return csave.Write(b, 4) == 4;
}
inline bool Write_Float(ChunkWriterClass& csave, float f) { return Write_U32(csave, std::bit_cast<uint32_t>(f)); }
inline bool Write_Vector(ChunkWriterClass& csave, const Vector3& v) {
  return Write_Float(csave, v.x) && Write_Float(csave, v.y) && Write_Float(csave, v.z);
}

inline bool Read_U32(ChunkReaderClass& cload, uint32_t& v) {
  uint8_t b[4];
  if (cload.Read(b, 4) != 4) return false;
  v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
      (static_cast<uint32_t>(b[3]) << 24);
  return true;
}
inline bool Read_Float(ChunkReaderClass& cload, float& f) {
  uint32_t v;
  if (!Read_U32(cload, v)) return false;
  f = std::bit_cast<float>(v);
  return true;
}
inline bool Read_Vector(ChunkReaderClass& cload, Vector3& v) {
  return Read_Float(cload, v.x) && Read_Float(cload, v.y) && Read_Float(cload, v.z);
}

// Records of `record_size` bytes that the open chunk holds whole.
inline uint32_t Records_In_Chunk(const ChunkReaderClass& cload, uint32_t record_size) {
  return cload.Cur_Chunk_Length() / record_size;
}

}  // namespace CurveIO
