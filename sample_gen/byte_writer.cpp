#include "sample_gen/byte_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/kernel/byte_order.h"

void ByteWriter::U16(uint16_t v) {
  uint8_t b[2];
  bytes::Put_LE16(b, v);
  Raw(b, 2);
}

void ByteWriter::U32(uint32_t v) {
  uint8_t b[4];
  bytes::Put_LE32(b, v);
  Raw(b, 4);
}

void ByteWriter::F32(float v) {
  uint8_t b[4];
  bytes::Put_LE_Float(b, v);
  Raw(b, 4);
}

void ByteWriter::Fixed_Name(std::string_view text, size_t width) {
  if (width == 0) return;
  const size_t n = std::min(text.size(), width - 1);
  Raw(text.data(), n);
  Zeros(width - n);
}

void ByteWriter::Z_String(std::string_view text) {
  Raw(text.data(), text.size());
  U8(0);
}

void ByteWriter::Raw(const void* data, size_t count) {
  // Grown and copied rather than inserted from a range: g++ 12 at -O3 takes the range insert of a
  // few bytes for an overflow of the vector's fresh block and stops a Release build.
  // Bytes of this writer itself are found again after the block may have moved.
  if (count == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t at = Data.size();
  const bool own = at != 0 && std::less_equal<>()(Data.data(), p) && std::less<>()(p, Data.data() + at);
  const size_t own_offset = own ? size_t(p - Data.data()) : 0;
  Data.resize(at + count);
  std::memcpy(Data.data() + at, own ? Data.data() + own_offset : p, count);
}

void ByteWriter::Patch_U32(size_t offset, uint32_t v) {
  if (offset + 4 <= Data.size()) bytes::Put_LE32(Data.data() + offset, v);
}
