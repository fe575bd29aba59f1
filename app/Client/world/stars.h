#pragma once
// StarFieldClass: the stars of the sky, camera-facing points at an infinite distance. A sector's field
// is made of layers read from "stars.ini", each a point group with its own texture, sizes and count,
// generated from a five-dimensional Halton sequence so that a sector always shows the same sky.
//
//   [STAR%.4d\%d]  a sector's own layers (sector number, layer index), e.g. [STAR0102\0]
//                  when a sector has none, those of its group of a hundred (STAR1200\%d for 1234),
//   [Default\%d]   and when the group has none either, these.
//   Texture            texture of the points (empty: none)
//   TextureLog2Width   the texture is a grid of 2^n x 2^n frames, n 0..4 (others are reported and clamped)
//   Quads              points drawn as quads instead of triangles (false)
//   NumStars           number of stars (1000; negative ones are reported and become 0)
//   MinSize, MaxSize   size range (0, 1)
//   QMCOffset          index at which the layer's sequence starts (0)
//   PickRandomly       frames from the sequence (true), or the star index modulo the frame count
//   Hemisphere         only the upper half of the sky (false)
//
// The positions are turned into the camera frame without its translation, so the stars turn with the
// camera and never move with it. A budget caps the stars drawn in a frame; earlier layers come first.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/vector.h"
#include "engine/core/rendobj.h"

class INIClass;
class PointBatchClass;

struct StarLayer {
  StarLayer();
  ~StarLayer();
  StarLayer(const StarLayer&) = delete;
  StarLayer& operator=(const StarLayer&) = delete;

  // Builds the layer from its section; false when the section is not there.
  bool Load(const INIClass& ini, const char* section);
  void Render(RenderContextClass& context, int budget);

  std::unique_ptr<PointBatchClass> Points;
  SharedArrayClass<Vector3>* Positions = nullptr;
  SharedArrayClass<Vector3>* ViewPositions = nullptr;
  SharedArrayClass<float>* Sizes = nullptr;
  SharedArrayClass<uint8_t>* Orientations = nullptr;
  SharedArrayClass<uint8_t>* Frames = nullptr;
  int32_t NumStars = 0;
  bool Quads = false;
};

class StarFieldClass : public RenderObjClass {
 public:
  static constexpr uint32_t STAR_SHADER = 0x94037;
  static constexpr float SKY_RADIUS = 100.0f;
  // More stars than this in one layer are reported and cut.
  static constexpr int32_t MAX_LAYER_STARS = 1 << 20;

  explicit StarFieldClass(uint32_t star_budget);
  ~StarFieldClass() override;

  int Get_Num_Polys() const override { return TotalStars; }
  void Render(RenderContextClass& context) override;
  float Get_Cost() const override;

  // Rebuilds the layers from "stars.ini" (through the reading factory), or from settings already read.
  void Load_Sector(int sector);
  void Load_Sector(const INIClass& ini, int sector);
  int Get_Layer_Count() const { return int(Layers.size()); }
  const StarLayer* Peek_Layer(int index) const { return Layers[size_t(index)].get(); }
  int32_t Get_Total_Stars() const { return TotalStars; }
  uint32_t Get_Star_Budget() const { return StarBudget; }

 private:
  // Appends the layers of "<prefix>\0", "<prefix>\1", ... up to the first missing one; their number.
  int Load_Layers(const INIClass& ini, const char* prefix);

  std::vector<std::unique_ptr<StarLayer>> Layers;
  int32_t TotalStars = 0;
  uint32_t StarBudget;
};
