#pragma once
// Per-frame drawing statistics: cleared when a frame begins, the polygon and vertex totals kept
// when it ends, so views can show the previous frame's figures.

#include <cstdint>

class TextureBaseClass;

class FrameStatistics {
 public:
  FrameStatistics() = delete;

  static void Begin_Statistics();
  static void End_Statistics();
  // Polygons count N-patch level squared times when the shader word has the N-patch bit (0x20000)
  // and the device supports N-patches.
  static void Record_Draw_Statistics(unsigned polygons, unsigned vertices, uint32_t shader);
  // The polygons a draw counts for, with or without device N-patch support.
  static unsigned Counted_Polygons(unsigned polygons, uint32_t shader, bool device_npatches);
  static void Record_Mesh_Statistics(unsigned polygons, unsigned vertices);
  static void Record_Sorting_Statistics(unsigned polygons, unsigned vertices);
  static void Record_Texture_Use(const TextureBaseClass* texture);

  // The frame class's N-patch level (1 = off), kept here only: QF3D's setting reads and writes it.
  static void Set_NPatches_Level(unsigned level) { NPatchesLevel = level; }
  static unsigned Get_NPatches_Level() { return NPatchesLevel; }

  static unsigned Get_Draw_Polygons() { return DrawPolygons; }
  static unsigned Get_Draw_Vertices() { return DrawVertices; }
  static unsigned Get_Mesh_Polygons() { return MeshPolygons; }
  static unsigned Get_Mesh_Vertices() { return MeshVertices; }
  static unsigned Get_Mesh_Count() { return MeshCount; }
  static unsigned Get_Sorted_Polygons() { return SortedPolygons; }
  static unsigned Get_Sorted_Vertices() { return SortedVertices; }
  static unsigned Get_Texture_Bindings() { return TextureBindings; }
  static unsigned Get_Texture_Changes() { return TextureChanges; }
  static unsigned Get_Last_Frame_Polygons() { return LastFramePolygons; }
  static unsigned Get_Last_Frame_Vertices() { return LastFrameVertices; }

 private:
  static unsigned DrawPolygons, DrawVertices, MeshPolygons, MeshVertices, MeshCount, SortedPolygons,
      SortedVertices, TextureBindings, TextureChanges, LastFramePolygons, LastFrameVertices, NPatchesLevel;
  static const TextureBaseClass* LastTexture;
};
