#pragma once
// HeightMapClass: the terrain of a planet as a square grid of 16-bit height samples read from a plain
// text ("P2") grey map, and the answers to every question about the ground: the height and normal
// under a world point, a sample's world position, ray and swept-box tests against the terrain's
// triangles.
//
// Sample (i, j) sits at index i + w * j. Every sample access masks both indices with w - 1, so the
// terrain repeats outside its square whether or not it wraps (only the ray test treats the outside of
// a non-wrapping map as empty). Sample (i, j) lies at world x = (i - HalfWidth) * CellSizeX,
// y = (j - HalfWidth) * CellSizeY, z = sample * HeightScale: the map is centred on the origin.
//
// Each cell (ix, iy) is split along V00-V11 into triangle A = (V00, V11, V01), where the fraction in y
// exceeds the fraction in x, and triangle B = (V00, V10, V11). Normals point up.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"

struct RayCastTestClass;
struct AlignedBoxSweepTestClass;
struct OrientedBoxSweepTestClass;
struct OrientedBoxClass;
class INIClass;

class HeightMapClass {
 public:
  // Largest width a height image may declare; larger ones are refused before anything is allocated.
  static constexpr int MAX_WIDTH = 8192;

  HeightMapClass() = default;
  HeightMapClass(const HeightMapClass&) = delete;
  HeightMapClass& operator=(const HeightMapClass&) = delete;

  // Reads the HEIGHTMAP section of the land file and its image, reduced to at most size_limit samples
  // a side. None (with a report) when the file, the image or its numbers are unusable.
  static HeightMapClass* Load(const char* ini_name, int size_limit);
  // The same from a land file already in memory.
  static HeightMapClass* Load(const INIClass& ini, int size_limit);
  // Reads the image (through the reading file factory), flips and reduces it. False on a missing file,
  // a first word without "P2", a width that differs from the height or is not a power of two, too few
  // samples, or samples that are all 0.
  bool Load_PGM(const char* file_name, bool flip, int size_limit);
  // The same from the bytes of an image file.
  bool Load_PGM_From_Memory(const uint8_t* data, size_t size, bool flip, int size_limit);
  // Sets the size fields from w and the scales from the HSCALE and VSCALE values.
  void Set_Scales(float hscale, float vscale);

  float Get_Height(float x, float y) const;
  Vector3 Get_Normal(float x, float y) const;
  // The surface point at map fractions u, v (0..1 across the map, 0.5 at the centre).
  Vector3 Get_Point(float u, float v) const;
  float Get_Sample_Height(int i, int j) const { return float(Get_Sample(i, j)) * HeightScale; }
  void Set_Sample_Height(float height, int i, int j);
  uint8_t Get_Sample_Low_Byte(int i, int j) const { return uint8_t(Get_Sample(i, j) & 0xFF); }
  uint16_t Get_Sample(int i, int j) const { return Samples[Sample_Index(i, j)]; }
  void Set_Sample(int i, int j, uint16_t value) { Samples[Sample_Index(i, j)] = value; }
  int Sample_Index(int i, int j) const { return ((j & WidthMask) << LogWidth) + (i & WidthMask); }
  void World_To_Grid(float x, float y, float& gx, float& gy) const;
  Vector3 Get_Sample_Point(int i, int j) const;

  bool Cast_Ray(RayCastTestClass& test) const;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) const;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) const;
  // Appends the six vertices of the two triangles of every cell under the box: V00, V11, V01, V00, V10, V11.
  void Collect_Triangles(const OrientedBoxClass& box, std::vector<Vector3>& triangles) const;

  // The two triangles of cell (ix, iy) in world space; indices are not masked for the positions, so a
  // wrapping terrain continues across its seam.
  void Get_Cell_Triangles(int ix, int iy, Vector3 a[3], Vector3 b[3]) const;

  uint16_t* Samples = nullptr;          // w * w samples, on a 64-byte boundary inside Block
  std::unique_ptr<uint8_t[]> Block;     // the allocation that holds Samples
  uint16_t MaxSample = 0;               // largest sample of the file (before any reduction)
  float CellSizeX = 1.0f;               // HSCALE / w
  float CellSizeY = 1.0f;
  float HeightScale = 1.0f;             // VSCALE / MaxSample
  bool Wrapping = false;
  int LogWidth = 0;
  int Width = 0;
  int SampleCount = 0;
  int WidthMask = 0;
  int SampleCountMask = 0;
  int HalfWidth = 0;
  char FileName[100] = {};              // HEIGHT_MAP
};
