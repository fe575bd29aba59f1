#pragma once
// Bytes as lower-case hexadecimal text, for comparing digests and key streams with published values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string Hex(const uint8_t* data, size_t count) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof(two), "%02x", data[i]);
    text += two;
  }
  return text;
}
