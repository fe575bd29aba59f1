#pragma once
// Micro-chunk helpers shared by the saved forms of the audio classes. Every field is little-endian
// through bytes::; a reader takes a micro-chunk only when its length is exactly the field's size
// (a text may be 1..255 bytes and must end in a zero), and otherwise reports it and leaves the field
// as it was, so damaged data never reaches past a field or leaves a half-written value.

#include <cstdint>

#include "Qflib/chunkio.h"
#include "Qflib/wwstring.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

namespace audio_chunks {

bool Write_Micro(ChunkWriterClass& writer, uint8_t id, const void* data, uint32_t size);
bool Write_U32(ChunkWriterClass& writer, uint8_t id, uint32_t value);
inline bool Write_I32(ChunkWriterClass& writer, uint8_t id, int32_t value) {
  return Write_U32(writer, id, static_cast<uint32_t>(value));
}
bool Write_Float(ChunkWriterClass& writer, uint8_t id, float value);
bool Write_Bool(ChunkWriterClass& writer, uint8_t id, bool value);
bool Write_Vector(ChunkWriterClass& writer, uint8_t id, const Vector3& value);
bool Write_Matrix(ChunkWriterClass& writer, uint8_t id, const Matrix3x4& value);
// The text with its terminating zero; texts longer than 254 characters are cut (reported).
bool Write_Text(ChunkWriterClass& writer, uint8_t id, const char* text);
bool Begin(ChunkWriterClass& writer, uint32_t id);

// The open micro-chunk read as one field; false (reported, field unchanged) when it does not fit.
bool Read_U32(ChunkReaderClass& reader, uint32_t& value);
bool Read_I32(ChunkReaderClass& reader, int32_t& value);
bool Read_Float(ChunkReaderClass& reader, float& value);
bool Read_Bool(ChunkReaderClass& reader, bool& value);
bool Read_Vector(ChunkReaderClass& reader, Vector3& value);
bool Read_Matrix(ChunkReaderClass& reader, Matrix3x4& value);
bool Read_Text(ChunkReaderClass& reader, StringClass& value);

}  // namespace audio_chunks
