#pragma once
// Reading and writing fixed-width integers and floats in a byte order of our choice.
//
// Files, archives and records are little-endian; the network records are big-endian. Every reader and
// writer of outside bytes goes through these, field by field, never through a cast of a structure.

#include <cstdint>
#include <cstring>

namespace bytes {

inline uint16_t Get_LE16(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Get_LE32(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t Get_LE64(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return uint64_t(Get_LE32(p)) | (uint64_t(Get_LE32(p + 4)) << 32);
}

inline uint16_t Get_BE16(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Get_BE32(const void* src) {
  const auto* p = static_cast<const uint8_t*>(src);
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void Put_LE16(void* dst, uint16_t v) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put_LE32(void* dst, uint32_t v) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void Put_LE64(void* dst, uint64_t v) {
  auto* p = static_cast<uint8_t*>(dst);
  Put_LE32(p, static_cast<uint32_t>(v));
  Put_LE32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline void Put_BE16(void* dst, uint16_t v) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void Put_BE32(void* dst, uint32_t v) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// IEEE single-precision values travel as their 32-bit pattern.
inline float Get_LE_Float(const void* src) {
  const uint32_t u = Get_LE32(src);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline void Put_LE_Float(void* dst, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  Put_LE32(dst, u);
}

inline float Get_BE_Float(const void* src) {
  const uint32_t u = Get_BE32(src);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline void Put_BE_Float(void* dst, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  Put_BE32(dst, u);
}

}  // namespace bytes
