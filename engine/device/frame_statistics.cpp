/*
 * Adds up what is drawn during a frame in static counters. Begin_Statistics clears them, the
 * Record methods add to them, and End_Statistics copies the draw totals aside, so it has to run
 * before the next Begin. Both also pass the frame's start and end on to DX8Wrapper.
 */
#include "engine/device/frame_statistics.h"

#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"

unsigned FrameStatistics::DrawPolygons = 0;
unsigned FrameStatistics::DrawVertices = 0;
unsigned FrameStatistics::MeshPolygons = 0;
unsigned FrameStatistics::MeshVertices = 0;
unsigned FrameStatistics::MeshCount = 0;
unsigned FrameStatistics::SortedPolygons = 0;
unsigned FrameStatistics::SortedVertices = 0;
unsigned FrameStatistics::TextureBindings = 0;
unsigned FrameStatistics::TextureChanges = 0;
unsigned FrameStatistics::LastFramePolygons = 0;
unsigned FrameStatistics::LastFrameVertices = 0;
unsigned FrameStatistics::NPatchesLevel = 1;
const TextureBaseClass* FrameStatistics::LastTexture = nullptr;

void FrameStatistics::Begin_Statistics() {
  DrawPolygons = DrawVertices = 0;
  MeshPolygons = MeshVertices = MeshCount = 0;
  SortedPolygons = SortedVertices = 0;
  TextureBindings = TextureChanges = 0;
  // With no last texture, the first real texture of a frame counts as a change.
  LastTexture = nullptr;
  DX8Wrapper::Begin_Frame_Statistics();
}

void FrameStatistics::End_Statistics() {
  LastFramePolygons = DrawPolygons;
  LastFrameVertices = DrawVertices;
  DX8Wrapper::End_Frame_Statistics();
}

void FrameStatistics::Record_Draw_Statistics(unsigned polygons, unsigned vertices, uint32_t shader) {
  DrawVertices += vertices;
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  DrawPolygons += Counted_Polygons(polygons, shader, caps && caps->Support_NPatches());
}

unsigned FrameStatistics::Counted_Polygons(unsigned polygons, uint32_t shader, bool device_npatches) {
  constexpr uint32_t SHADER_NPATCHES = 0x20000;
  // Level 3 turns 100 polygons into 900; level 1 leaves the number as it is.
  return ((shader & SHADER_NPATCHES) && device_npatches) ? polygons * NPatchesLevel * NPatchesLevel : polygons;
}

void FrameStatistics::Record_Mesh_Statistics(unsigned polygons, unsigned vertices) {
  MeshPolygons += polygons;
  MeshVertices += vertices;
  ++MeshCount;
}

void FrameStatistics::Record_Sorting_Statistics(unsigned polygons, unsigned vertices) {
  SortedPolygons += polygons;
  SortedVertices += vertices;
}

void FrameStatistics::Record_Texture_Use(const TextureBaseClass* texture) {
  ++TextureBindings;
  // Only addresses are compared, so the texture is never read. Binding A, A, B, A counts four
  // bindings and three changes.
  if (texture != LastTexture) ++TextureChanges;
  LastTexture = texture;
}
