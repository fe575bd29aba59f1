#pragma once
// The bytes a record writes to a linear buffer, and little-endian fields read back from them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/shared/linear_buffer.h"

// Everything the record's Write puts into a fresh buffer that grows by grow_step bytes.
template <class Record>
std::vector<uint8_t> Written_Bytes(Record& record, int grow_step) {
  LinearBuffer buffer(0, grow_step);
  EXPECT_TRUE(record.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

inline uint32_t U32_At(const std::vector<uint8_t>& b, size_t offset) {
  return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
         static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

inline float F32_At(const std::vector<uint8_t>& b, size_t offset) {
  const uint32_t u = U32_At(b, offset);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
