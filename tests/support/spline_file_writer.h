/*
 * Builds everything by appending to a byte vector, lowest byte first whatever the host's byte
 * order. Spline_Chunk gathers a payload before Chunk wraps it, because the size in front must be
 * known first. File puts a header chunk and a string table chunk ahead of the splines' chunks, in
 * the order given. Nothing is validated, so a test can also describe odd splines.
 */
#pragma once
// Writes spline files ("splines.wsd") and spline message payloads byte by byte, for the golden files
// of the spline database's tests and the seeds of its fuzz entry.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/crc.h"

namespace splinefile {

using Bytes = std::vector<unsigned char>;

struct Key {
  float Value = 0;
  float Time = 0;
  uint32_t Extra = 0;
  float In = 0;
  float Out = 0;
};

struct Spline {
  uint32_t Type = 3;
  std::string Name;
  bool Described = false;  // a 0x811 chunk
  std::string Description;  // empty: none
  uint32_t Flag = 0;
  uint32_t Words[4] = {0, 0, 0, 0};
  bool Looping = false;
  std::vector<Key> Keys;
  std::string FirstRef, SecondRef;  // type 2
};

inline void U8(Bytes& b, uint8_t v) { b.push_back(v); }
inline void U16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the float's bits unchanged, so a NaN or negative zero keeps its pattern.
inline void F32(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  U32(b, v);
}
// A length-prefixed text with its terminating zero; an empty text is written as length 0.
inline void Text(Bytes& b, const std::string& s) {
  if (s.empty()) {
    U32(b, 0);
    return;
  }
  U32(b, uint32_t(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
// The size counts the payload alone, not the eight bytes of id and size: a 16-byte payload takes
// 24 bytes.
inline void Chunk(Bytes& b, uint32_t id, const Bytes& payload) {
  U32(b, id);
  U32(b, uint32_t(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
}

inline Bytes Spline_Chunk(const Spline& s) {
  Bytes p;
  U32(p, s.Type);
  // Counts the terminating zero, so an empty name gives length 1 and one zero byte, unlike Text.
  U32(p, uint32_t(s.Name.size() + 1));
  U32(p, s.Flag);
  for (uint32_t w : s.Words) U32(p, w);
  U32(p, 0);
  U32(p, 0);
  p.insert(p.end(), s.Name.begin(), s.Name.end());
  p.push_back(0);
  if (s.Described) Text(p, s.Description);
  // For any other type, Looping and Keys are silently left out.
  if (s.Type == 2 || s.Type == 3 || s.Type == 4) {
    U8(p, s.Looping ? 1 : 0);
    U32(p, uint32_t(s.Keys.size()));
    for (const Key& k : s.Keys) {
      F32(p, k.Value);
      F32(p, k.Time);
      U32(p, k.Extra);
      // A type 3 key takes 12 bytes, a type 2 or 4 key 20.
      if (s.Type != 3) {
        F32(p, k.In);
        F32(p, k.Out);
      }
    }
  }
  if (s.Type == 2) {
    // A described spline stores its references as fixed four-byte checksums, otherwise as texts.
    if (s.Described) {
      U32(p, CRC_String(s.FirstRef.c_str()));
      U32(p, CRC_String(s.SecondRef.c_str()));
    } else {
      Text(p, s.FirstRef);
      Text(p, s.SecondRef);
    }
  }
  Bytes b;
  Chunk(b, s.Described ? 0x811 : 0x810, p);
  return b;
}

inline Bytes File(const std::vector<Spline>& splines, const std::vector<std::string>& strings = {},
                  uint32_t version = 0x100) {
  Bytes b, header, table;
  U32(header, version);
  U32(header, uint32_t(splines.size()));
  U32(header, 0);
  U32(header, 0);
  Chunk(b, 0x800, header);
  U32(table, uint32_t(strings.size()));
  for (const std::string& s : strings) Text(table, s);
  Chunk(b, 0x808, table);
  for (const Spline& s : splines) {
    const Bytes c = Spline_Chunk(s);
    b.insert(b.end(), c.begin(), c.end());
  }
  return b;
}

}  // namespace splinefile
