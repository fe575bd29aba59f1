#pragma once
// Small pieces the readers and objects of hierarchical models share: name fields, fixed-size
// records in chunks of their own, and the merge of bounding spheres.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/math/sphere.h"

namespace modelchunks {

// The text of a name field of the given size, up to its first zero (the whole field without one).
inline std::string Name_Field(const uint8_t* p, size_t size) {
  const void* end = std::memchr(p, 0, size);
  return std::string(reinterpret_cast<const char*>(p), end ? size_t(static_cast<const uint8_t*>(end) - p) : size);
}

// Opens the next chunk, reads a record of the size from it when it has the id, and closes it: whether
// all three went through.
inline bool Read_Record(ChunkReaderClass& reader, uint32_t id, void* out, uint32_t size) {
  if (!reader.Open_Chunk()) return false;
  const bool ok = reader.Cur_Chunk_ID() == id && reader.Read(out, size) == size;
  return reader.Close_Chunk() && ok;
}

// Widens a running sphere to take in another: the smallest sphere around both along the line of their
// centres; the larger radius when the centres meet.
inline void Merge_Sphere(SphereClass& running, const SphereClass& s) {
  const Vector3 delta = s.Center - running.Center;
  const float d = delta.Length();
  if (d == 0.0f) {
    running.Radius = std::max(running.Radius, s.Radius);
    return;
  }
  const float x = (d + running.Radius + s.Radius) / 2.0f;
  if (x < running.Radius) return;
  if (x >= s.Radius) {
    running.Center = running.Center + delta * ((x - running.Radius) / d);
    running.Radius = x;
  } else {
    running = s;
  }
}

}  // namespace modelchunks
