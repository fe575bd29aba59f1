#pragma once
// Chunk files in memory: a file over a byte vector, and the little-endian pieces the chunk
// readers and writers are tested with.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Qflib/wwfile.h"

using Bytes = std::vector<unsigned char>;

// A file in memory. ReadLimit makes reads deliver at most that many bytes in total from then on,
// and WriteLimit writes, as a file that fails part way would; -1 is no limit.
class MemoryFile : public FileClass {
 public:
  MemoryFile() = default;
  explicit MemoryFile(Bytes data) : Data(std::move(data)) {}
  MemoryFile(const unsigned char* data, size_t size) : Data(data, data + size) {}

  bool Is_Open() const override { return true; }
  int Read(void* buffer, int count) override {
    int n = std::max(0, std::min(count, int(Data.size()) - Pos));
    if (ReadLimit >= 0) {
      n = std::min(n, ReadLimit);
      ReadLimit -= n;
    }
    if (n > 0) std::memcpy(buffer, Data.data() + Pos, size_t(n));
    Pos += n;
    return n;
  }
  int Write(const void* buffer, int count) override {
    if (WriteLimit >= 0 && count > WriteLimit) count = WriteLimit;
    if (count <= 0) return 0;
    if (Pos + count > int(Data.size())) Data.resize(size_t(Pos + count));
    std::memcpy(Data.data() + Pos, buffer, size_t(count));
    Pos += count;
    if (WriteLimit >= 0) WriteLimit -= count;
    return count;
  }
  int Seek(int offset, int origin) override {
    const int base = origin == SEEK_FROM_START ? 0 : origin == SEEK_FROM_CURRENT ? Pos : int(Data.size());
    Pos = std::clamp(base + offset, 0, int(Data.size()));
    return Pos;
  }
  int Size() override { return int(Data.size()); }

  Bytes Data;
  int Pos = 0;
  int ReadLimit = -1;
  int WriteLimit = -1;
};

inline void Le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline Bytes Le32(uint32_t v) {
  Bytes b;
  Le32(b, v);
  return b;
}

// A float as the four little-endian bytes of its bit pattern.
inline void LeFloat(Bytes& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Le32(out, v);
}
// The floats one after another, four little-endian bytes each.
inline Bytes Floats(std::initializer_list<float> values) {
  Bytes out;
  for (float f : values) LeFloat(out, f);
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A chunk with a raw payload; holds_chunks sets bit 31 of the size word.
inline Bytes Chunk(uint32_t id, const Bytes& payload, bool holds_chunks = false) {
  return Cat({Le32(id), Le32(uint32_t(payload.size()) | (holds_chunks ? 0x80000000u : 0u)), payload});
}

// A micro chunk inside a chunk: a one-byte id, a one-byte size and the payload.
inline Bytes Micro_Chunk(uint8_t id, const Bytes& payload) {
  return Cat({Bytes{id, static_cast<unsigned char>(payload.size())}, payload});
}
