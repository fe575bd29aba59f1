// Fuzz entry for the ribbon renderer's settings record (the line properties of a particle emitter)
// and the ribbon geometry it drives: the first 64 bytes are the record (zero-filled when shorter),
// the rest gives the ribbon's width and up to 129 camera-space points. Whatever the record holds,
// the settings stay within their bounds and a chunk's vertices and triangles stay within the
// renderer's fixed limits, every index naming a vertex of the chunk.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_SegLine_Props.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/models/particles/segline_renderer.h"
#include "platform/kernel/byte_order.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int Tess_Fuzz_SegLine_Props(const uint8_t* data, size_t size) {
  uint8_t raw[Q3DLinePropertiesStruct::SIZE] = {};
  std::copy(data, data + std::min(size, sizeof raw), raw);
  SegmentedLineRendererClass renderer;
  renderer.Init(Q3DLinePropertiesStruct::Read(raw));
  if (renderer.Get_Subdivision_Level() > SegmentedLineRendererClass::MAX_SUBDIVISION_LEVEL) Broken();
  if (!(renderer.TextureTileFactor >= 0.0f && renderer.TextureTileFactor <= 16.0f)) Broken();
  if (renderer.Get_Texture_Mapping_Mode() > SegmentedLineRendererClass::TEXTURE_MAP_TILED) Broken();

  size_t at = sizeof raw;
  auto next_float = [&](float& f) {
    if (at + 4 > size) return false;
    f = bytes::Get_LE_Float(data + at);
    at += 4;
    return true;
  };
  if (!next_float(renderer.Width)) return 0;
  std::vector<Vector3> points;
  Vector3 p;
  while (points.size() < renderer.Chunk_Size() && next_float(p.x) && next_float(p.y) && next_float(p.z))
    points.push_back(p);

  SegmentedLineRendererClass::ChunkGeometry geometry;
  renderer.Build_Chunk(points.data(), unsigned(points.size()), 0, nullptr, geometry);
  const size_t vertices = geometry.Vertices.size();
  if (vertices > 2 * 129 || geometry.Indices.size() % 3 != 0 || geometry.Indices.size() > 3 * 256) Broken();
  for (uint16_t i : geometry.Indices)
    if (i >= vertices) Broken();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Tess_Fuzz_SegLine_Props(data, size);
}
#endif
