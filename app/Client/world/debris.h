#pragma once
// DebrisFieldClass: small particles (dust, ice, rocks) filling the space around the camera, for a
// sense of speed. No particle is kept: every frame a lattice of cells of edge Spacing is laid over
// the part of space the camera sees between MinDist and MaxDist, each cell holds one particle at a
// place fixed by the cell (a jitter picked by an integer hash of the cell), and each particle fades
// in past MinDist and out towards MaxDist. Because a particle is a function of its cell, the
// particles stay put in the world while the camera moves through them. Offset drifts the lattice;
// line fields stretch each particle into a streak along the last drift step.
//
// Primitives: 0 point triangles, 1 point quads, 2 line tetrahedra, 3 line prisms. The debris
// interface makes the fields and tunes their settings in place. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "Qflib/vector.h"
#include "engine/core/rendobj.h"
#include "engine/math/vector4.h"

class LineBatchClass;
class PointBatchClass;
class TextureClass;

class DebrisFieldClass : public RenderObjClass {
 public:
  static constexpr int CLASS_ID = 0x10006;
  static constexpr uint32_t MAX_PARTICLES = 10000;
  static constexpr int FADE_TABLE_SIZE = 512;
  // Lattice cells looked at in one frame at most: a lattice far finer than its distances would
  // otherwise take a very long time to walk.
  static constexpr uint64_t MAX_CELLS_WALKED = 64ull * MAX_PARTICLES;
  static constexpr uint32_t ADDITIVE_SHADER = 0x94033;
  static constexpr uint32_t BLEND_SHADERS[3] = {0x980B3, 0xD401B, 0xD80BB};
  static constexpr uint32_t DEFAULT_BLEND_SHADER = 0x8441B;
  enum PrimitiveType : uint32_t { POINT_TRIANGLES = 0, POINT_QUADS = 1, LINE_TETRAHEDRA = 2, LINE_PRISMS = 3 };

  // The jitter of each cell in cell units, and the byte permutation that gives each particle its
  // texture frame and rotation.
  static const std::array<Vector3, 8>& Jitter_Table();
  static const std::array<uint8_t, 256>& Permutation_Table();

  DebrisFieldClass(float spacing, float size, float min_dist, float max_dist, float red, float green, float blue,
                   float alpha, bool additive, TextureClass* texture, float fade_in, float fade_out, uint32_t primitive,
                   unsigned frame_log2, float blur_time);
  ~DebrisFieldClass() override;

  RenderObjClass* Clone() const override;
  int Class_ID() const override { return CLASS_ID; }
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;

  void Update_Shader();
  bool Uses_Color_Fade() const { return Additive || BlendMode != 0; }
  void Set_Offset(const Vector3& offset);

  uint32_t Get_Count() const { return Count; }
  const SharedArrayClass<Vector3>* Peek_Positions() const { return Positions; }
  const SharedArrayClass<Vector4>* Peek_Colors() const { return Colors; }
  const SharedArrayClass<uint8_t>* Peek_Frames() const { return Frames; }
  const SharedArrayClass<Vector3>* Peek_Tails() const { return Tails; }
  const SharedArrayClass<Vector4>* Peek_Tail_Colors() const { return TailColors; }
  const SharedArrayClass<float>* Peek_Line_Us() const { return LineUs; }
  PointBatchClass* Peek_Points() const { return Points.get(); }
  LineBatchClass* Peek_Lines() const { return Lines.get(); }
  const std::array<float, FADE_TABLE_SIZE>& Get_Fade_Table() const { return FadeTable; }

  // Settings, changed in place by the debris interface.
  float Spacing;
  float Size;
  float MinDist;
  float MaxDist;
  float Red, Green, Blue, Alpha;
  float FadeIn;
  float FadeOut;
  uint32_t MaxParticles = MAX_PARTICLES;
  bool Additive;
  int32_t BlendMode = 2;
  float Opacity = 1.0f;
  Vector3 Delta;
  float BlurTime;
  Vector3 Offset;
  uint32_t Primitive;

 private:
  struct CloneTag {};
  DebrisFieldClass(const DebrisFieldClass& src, CloneTag);
  void Build_Fade_Table();

  std::unique_ptr<PointBatchClass> Points;
  std::unique_ptr<LineBatchClass> Lines;
  SharedArrayClass<Vector3>* Positions = nullptr;
  SharedArrayClass<Vector4>* Colors = nullptr;
  uint32_t Count = 0;
  SharedArrayClass<uint8_t>* Frames = nullptr;
  SharedArrayClass<Vector3>* Tails = nullptr;
  SharedArrayClass<Vector4>* TailColors = nullptr;
  SharedArrayClass<float>* LineUs = nullptr;
  std::array<float, FADE_TABLE_SIZE> FadeTable{};
};
