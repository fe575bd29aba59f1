/*
 * Appends each value to one byte vector and returns the builder, so a payload is a chain of calls
 * in wire order. Numbers are split by shifting, which keeps the result independent of the host's
 * byte order.
 */
#pragma once
// Payload bytes written by hand, field by field, little-endian: golden forms of received messages.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PayloadBuilder {
  PayloadBuilder& U8(uint8_t v) {
    Bytes.push_back(v);
    return *this;
  }
  PayloadBuilder& I16(int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    return U8(static_cast<uint8_t>(u)).U8(static_cast<uint8_t>(u >> 8));
  }
  PayloadBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  PayloadBuilder& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  PayloadBuilder& F32(float f) {
    uint32_t u;
    // Copies the bit pattern, not the value: 1.0f becomes 0x3F800000 and is written 00 00 80 3F.
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  PayloadBuilder& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  PayloadBuilder& Quat(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
  // The text and its zero.
  PayloadBuilder& Str(const std::string& text) {
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return U8(0);
  }
  // A string16: the length, then the bytes.
  PayloadBuilder& Str16(const std::string& text) {
    // Keeps only the low 16 bits of the length, so the text must not exceed 65535 bytes.
    I16(static_cast<int16_t>(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  PayloadBuilder& Raw(const std::vector<uint8_t>& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }

  std::vector<uint8_t> Bytes;
};
