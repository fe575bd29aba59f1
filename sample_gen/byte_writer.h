#pragma once
// A growing block of little-endian bytes: the payloads of chunks, archive records, image headers and
// sound headers are put together field by field here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using ByteVector = std::vector<uint8_t>;

class ByteWriter {
 public:
  void U8(uint8_t v) { Data.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  // The text in a field of `width` bytes: cut to width - 1 characters, zero-padded.
  void Fixed_Name(std::string_view text, size_t width);
  // The text and its terminating zero.
  void Z_String(std::string_view text);
  void Raw(const void* data, size_t count);
  void Raw(const ByteVector& data) { Raw(data.data(), data.size()); }
  void Zeros(size_t count) { Data.insert(Data.end(), count, 0); }

  size_t Size() const { return Data.size(); }
  // Overwrites four bytes already written.
  void Patch_U32(size_t offset, uint32_t v);

  ByteVector Data;
};
