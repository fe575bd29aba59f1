// Particle buffers: the render step, the hand-over of the evaluated arrays to the point group, the
// ribbon renderer or the line group, and the level of detail.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Qflib/profile.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/texture.h"
#include "engine/math/sphere.h"
#include "engine/mesh/line_batch.h"
#include "engine/models/predlod.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "engine/models/particles/point_batch.h"
#include "engine/models/particles/segline_renderer.h"

namespace {

// Draws the live particles of a buffer and decides how many of them are drawn. Render advances the
// simulation, evaluates the tracks and then takes one of three paths by RenderMode; each path
// picks slots against DecimationThreshold and passes ring-indexed or gathered arrays to its
// renderer. The level functions steer that same threshold, which runs opposite to the level: a
// smaller threshold means a finer level. Registration fills the Cost and Value tables from a
// smoothed screen area, and the getters read them at the current level.
constexpr float FLOAT_MAX = 3.4028235e38f;
// The smallest screen area at which each level may be drawn; no level is held back by it.
constexpr float LOD_MIN_SCREEN_AREA[ParticleBufferClass::MAX_LOD_LEVELS] = {
    FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX,
    FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, FLOAT_MAX};

// Scratch storage of the ribbon mode, kept for the program's lifetime and emptied by every call.
std::vector<Vector3>& Ribbon_Points() {
  static std::vector<Vector3> points;
  return points;
}
std::vector<Vector4>& Ribbon_Colors() {
  static std::vector<Vector4> colors;
  return colors;
}
std::vector<uint8_t>& Ribbon_Groups() {
  static std::vector<uint8_t> groups;
  return groups;
}

// Truncates toward zero and keeps the low eight bits, so 257.9 gives 1 and -1 gives 255. NaN gives
// 0, and the clamp comes before the cast because converting a float outside the integer range is
// undefined.
uint8_t Frame_Byte(float f) {
  if (!(f == f)) return 0;
  return uint8_t(uint32_t(int32_t(std::clamp(double(f), -2147483648.0, 2147483647.0))) & 0xFFu);
}

}  // namespace

ShaderClass ParticleBufferClass::Renderer_Shader() const {
  if (PointGroup) return ShaderClass(PointGroup->Get_Shader());
  if (LineGroup) return ShaderClass(LineGroup->Get_Shader());
  if (LineRenderer) return ShaderClass(LineRenderer->Shader);
  return ShaderClass::Preset_Opaque;
}

void ParticleBufferClass::Render(RenderContextClass& context) {
  ProfileScopeClass scope("ParticleBuffer::Render");
  if (!QF3D::Is_Sorting_Enabled()) {
    const int level = Renderer_Shader().Guess_Sort_Level();
    // A shader with a sort level is only queued here. The return comes before Update_Cycle, so
    // this call neither ages nor draws anything.
    if (QF3D::Are_Static_Sort_Lists_Enabled() && level != 0) {
      QF3D::Add_To_Static_Sort_List(this, unsigned(level));
      return;
    }
  }
  Update_Cycle();
  // At the coarsest of 17 levels the threshold is 16, above every decimation entry (0 to 15), so
  // no slot would be drawn and the evaluation is skipped.
  if (int(DecimationThreshold) < LODCount - 1) Evaluate_Properties();
  switch (RenderMode) {
    case 0:
    case 1:
      if (PointGroup) Render_Point_Group(context);
      break;
    case 2:
      if (LineRenderer) Render_Segmented_Lines(context);
      break;
    case 3:
    case 4:
      if (LineGroup) Render_Line_Group(context);
      break;
    default:
      break;
  }
}

unsigned ParticleBufferClass::Build_Visible_List(bool& all) {
  // Both conditions are needed: a full ring makes every slot live, and threshold 0 skips none.
  // Only then can the caller do without an index list; APT is left unwritten in that case.
  all = OldCount >= BufferSize && DecimationThreshold == 0;
  if (all) return OldCount;
  unsigned count = 0;
  unsigned i = Start;
  // The test uses the slot number and not the age, so a particle does not flicker as the ring's
  // start moves on. Threshold 4, for example, keeps 12 of every 16 slots.
  for (unsigned n = 0; n < OldCount; ++n, i = (i + 1) % BufferSize)
    if (PARTICLE_DECIMATION_ORDER[i & 15] >= DecimationThreshold) APT->Array[count++] = i;
  return count;
}

// Merges the separate colour and opacity arrays into one RGBA array, each component held to 0 to
// 1. With neither array Diffuse is dropped, which tells the callers to use their single colour.
void ParticleBufferClass::Combine_Diffuse() {
  if (!Color && !Alpha) {
    Diffuse = nullptr;
    return;
  }
  if (!Diffuse) {
    Diffuse = RefPtr<SharedArrayClass<Vector4>>::Adopt(new SharedArrayClass<Vector4>(int(BufferSize)));
  }
  Vector4* out = Diffuse->Array;
  // Covers the whole ring and not only the visible slots, because the index list addresses this
  // array by ring slot.
  for (unsigned i = 0; i < BufferSize; ++i) {
    const Vector3 c = Color ? Color->Array[i] : Vector3(1.0f, 1.0f, 1.0f);
    const float a = Alpha ? Alpha->Array[i] : 1.0f;
    out[i] = Vector4(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f),
                     std::clamp(a, 0.0f, 1.0f));
  }
}

void ParticleBufferClass::Render_Point_Group(RenderContextClass& context) {
  bool all = false;
  const unsigned count = Build_Visible_List(all);
  // A property without a per-particle array is constant, and its value is the first entry of its
  // key table. Values must therefore hold an entry even for a constant track.
  if (!Color) PointGroup->Set_Point_Color(ColorKeys.Values[0]);
  if (!Alpha) PointGroup->Set_Point_Alpha(AlphaKeys.Values[0]);
  if (!Size) PointGroup->Set_Point_Size(SizeKeys.Values[0]);
  if (!Orientation) PointGroup->Set_Point_Orientation(0);
  if (!Frame) PointGroup->Set_Point_Frame(Frame_Byte(FrameKeys.Values[0]));
  Combine_Diffuse();
  PointGroup->Set_Arrays(Position.Peek(), Diffuse.Peek(), all ? nullptr : APT.Peek(), Size.Peek(),
                         Orientation.Peek(), Frame.Peek(), int(count), 0.0f, 0.0f, 0.0f, 0.0f);
  Update_Bounding_Box();
  PointGroup->Render(&context);
}

// Gathers the drawn particles from oldest to newest into three parallel arrays, then cuts them
// wherever the group changes. Decimated particles are left out, so their neighbours are joined
// directly.
void ParticleBufferClass::Render_Segmented_Lines(RenderContextClass& context) {
  std::vector<Vector3>& points = Ribbon_Points();
  std::vector<Vector4>& colors = Ribbon_Colors();
  std::vector<uint8_t>& groups = Ribbon_Groups();
  points.clear();
  colors.clear();
  groups.clear();
  Combine_Diffuse();
  const Vector3& c0 = ColorKeys.Values[0];
  const Vector4 single(c0.x, c0.y, c0.z, AlphaKeys.Values[0]);
  unsigned i = Start;
  for (unsigned n = 0; n < OldCount; ++n, i = (i + 1) % BufferSize) {
    if (PARTICLE_DECIMATION_ORDER[i & 15] < DecimationThreshold) continue;
    points.push_back(Position->Array[i]);
    colors.push_back(Diffuse ? Diffuse->Array[i] : single);
    groups.push_back(GroupID->Array[i]);
  }
  // The live trail reaches up to the emitter.
  const uint8_t last_group = groups.empty() ? 0 : groups.back();
  // Only a trail of the current run is extended to the emitter; one left from an earlier run must
  // not be. The added point takes the newest particle's colour.
  if (Emitter && !Emitter->Is_Idle() && last_group == CurrentGroupID) {
    points.push_back(Emitter->Get_Transform().Get_Translation());
    colors.push_back(colors.empty() ? single : colors.back());
    groups.push_back(CurrentGroupID);
  }
  if (points.empty()) return;
  SphereClass sphere;
  Get_Local_Bounding_Sphere(sphere);
  size_t first = 0;
  // Each pass takes one stretch of equal groups, and a stretch of a single point is skipped
  // because it has no segment. Groups 3, 3, 3, 4, 5, 5 give a ribbon of three points and one of
  // two.
  while (first < points.size()) {
    size_t end = first + 1;
    while (end < points.size() && groups[end] == groups[first]) ++end;
    if (end - first >= 2)
      LineRenderer->Render(context, Get_Transform(), unsigned(end - first), &points[first], sphere, &colors[first]);
    first = end;
  }
}

// Without a texture, the tail gets the colour that fades out under the blend: black adds nothing
// in the additive modes, white leaves the background alone when it is multiplied by the source
// colour, and alpha 0 vanishes in ordinary blending. A texture takes precedence over the blend
// tests.
int ParticleBufferClass::Choose_Tail_Color_Mode() const {
  if (!LineGroup) return 2;
  if (LineGroup->Peek_Texture()) return 2;
  const ShaderClass shader(LineGroup->Get_Shader());
  const uint32_t src = shader.Get_Src_Blend(), dst = shader.Get_Dest_Blend();
  if (dst == ShaderClass::DSTBLEND_SRC_COLOR) return 1;
  if (src == ShaderClass::SRCBLEND_ONE &&
      (dst == ShaderClass::DSTBLEND_ONE || dst == ShaderClass::DSTBLEND_ONE_MINUS_SRC_COLOR))
    return 0;
  if (src == ShaderClass::SRCBLEND_SRC_ALPHA && dst == ShaderClass::DSTBLEND_ONE_MINUS_SRC_ALPHA) return 3;
  return shader.Get_Alpha_Test() ? 3 : 2;
}

void ParticleBufferClass::Render_Line_Group(RenderContextClass& context) {
  bool all = false;
  const unsigned count = Build_Visible_List(all);
  const Vector3& c0 = ColorKeys.Values[0];
  const float a0 = AlphaKeys.Values[0];
  if (!Color) LineGroup->Set_Default_Color(c0.x, c0.y, c0.z);
  if (!Alpha) LineGroup->Set_Default_Alpha(a0);
  if (!Size) LineGroup->Set_Line_Size(SizeKeys.Values[0]);
  // The line modes use the frame track as the texture's U coordinate.
  if (!UCoord) LineGroup->Set_Default_U(FrameKeys.Values[0]);
  Combine_Diffuse();

  // Sent only when no tail array exists. Case 0 relies on this initial black.
  Vector4 tail_default(0.0f, 0.0f, 0.0f, 0.0f);
  switch (Choose_Tail_Color_Mode()) {
    case 0:
      TailDiffuse = nullptr;
      break;
    case 1:
      TailDiffuse = nullptr;
      tail_default = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
      break;
    case 2:
      if (Diffuse) {
        if (!TailDiffuse) TailDiffuse = RefPtr<SharedArrayClass<Vector4>>::Adopt(new SharedArrayClass<Vector4>(int(BufferSize)));
        // Copied on every render, since Combine_Diffuse has just rewritten the head colours.
        std::copy(Diffuse->Array, Diffuse->Array + BufferSize, TailDiffuse->Array);
      } else {
        TailDiffuse = nullptr;
        tail_default = Vector4(c0.x, c0.y, c0.z, a0);
      }
      break;
    default:
      if (Diffuse) {
        if (!TailDiffuse) TailDiffuse = RefPtr<SharedArrayClass<Vector4>>::Adopt(new SharedArrayClass<Vector4>(int(BufferSize)));
        for (unsigned i = 0; i < BufferSize; ++i) {
          const Vector4& d = Diffuse->Array[i];
          TailDiffuse->Array[i] = Vector4(d.x, d.y, d.z, 0.0f);
        }
      } else {
        TailDiffuse = nullptr;
        tail_default = Vector4(c0.x, c0.y, c0.z, 0.0f);
      }
      break;
  }
  if (!TailDiffuse) LineGroup->Set_Default_Tail_Color(tail_default.x, tail_default.y, tail_default.z, tail_default.w);
  LineGroup->Set_Arrays(Position.Peek(), TailPosition.Peek(), Diffuse.Peek(), TailDiffuse.Peek(),
                        all ? nullptr : APT.Peek(), Size.Peek(), UCoord.Peek(), int(count));
  Update_Bounding_Box();
  LineGroup->Render(&context);
}

// ---------------------------------------------------------------------------------------------
// Texture.

TextureClass* ParticleBufferClass::Peek_Texture() const {
  if (PointGroup) return PointGroup->Peek_Texture();
  if (LineGroup) return LineGroup->Peek_Texture();
  if (LineRenderer) return LineRenderer->Peek_Texture();
  return nullptr;
}

TextureClass* ParticleBufferClass::Get_Texture() const {
  TextureClass* texture = Peek_Texture();
  if (texture) texture->Add_Ref();
  return texture;
}

void ParticleBufferClass::Set_Texture(TextureClass* texture) {
  if (PointGroup) {
    PointGroup->Set_Texture(texture);
  } else if (LineGroup) {
    LineGroup->Set_Texture(texture);
  } else if (LineRenderer) {
    LineRenderer->Set_Texture(texture);
  }
}

// ---------------------------------------------------------------------------------------------
// Level of detail.

void ParticleBufferClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  // Smooths the buffer's screen area, refills the level tables from it and enters the buffer with
  // the optimizer. Hidden buffers are left out.
  if (!Is_Shown()) return;
  if (camera == nullptr) {
    RenderObjClass::Register_With_LOD_Optimizer(camera);
    return;
  }
  const Vector3 eye = camera->Get_Transform().Get_Translation();
  Vector2 vp_min, vp_max, plane_min, plane_max;
  camera->Get_Viewport(vp_min, vp_max);
  camera->Get_View_Plane(plane_min, plane_max);
  const float pw = plane_max.x - plane_min.x, ph = plane_max.y - plane_min.y;
  // Viewport size per unit of view plane. A plane without extent gives 0 and so avoids a division
  // by zero.
  const float sx = pw != 0.0f ? (vp_max.x - vp_min.x) / pw : 0.0f;
  const float sy = ph != 0.0f ? (vp_max.y - vp_min.y) / ph : 0.0f;

  const SphereClass& sphere = Get_Bounding_Sphere();
  const float d = (sphere.Center - eye).Length();
  const float r = d != 0.0f ? sphere.Radius / d : 0.0f;
  const float s = d != 0.0f ? MaxSize / d : 0.0f;
  // The new estimate is the smaller of the bounding sphere's area and the summed area of N
  // particles of the largest size. It counts for a tenth against the previous result, so a steady
  // estimate of 1 starting from 0 gives 0.1, then 0.19.
  const float area =
      std::min(r * r, float(BufferSize) * s * s) * sx * sy * 3.14159265f * 0.1f + ProjectedArea * 0.9f;
  ProjectedArea = area;
  const int lowest = Fill_LOD_Tables(area, Value, Cost);
  if (Get_LOD_Level() < lowest) Set_LOD_Level(lowest);
  PredictiveLODOptimizerClass::Add_Object(this);
}

// Cost grows linearly with the level, and unit is a sixteenth of the polygons of a full buffer. In
// mode 1 with 64 slots unit is 8, so level 16 costs 128, two polygons per particle. The values
// array needs LODCount + 1 entries.
int ParticleBufferClass::Fill_LOD_Tables(float screen_area, float* values, float* costs) {
  const float n = float(BufferSize);
  float unit = 0.0f;
  switch (RenderMode) {
    case 0: unit = n * 0.0625f; break;
    case 1: unit = n * 0.125f; break;
    case 2: unit = (2.0f * n - 1.0f) * 0.0625f; break;
    case 3: unit = n * 0.25f; break;
    case 4: unit = n * 0.5f; break;
    default: break;
  }
  for (int i = 0; i < LODCount; ++i) {
    const float c = unit * float(i);
    // Never zero, because the values below are divided by the cost.
    costs[i] = c != 0.0f ? c : 0.000001f;
  }
  int lowest = 0;
  for (int i = 0; i < LODCount; ++i) {
    // With all limits at FLOAT_MAX no finite area passes this test, so lowest stays 0.
    if (LOD_MIN_SCREEN_AREA[i] < screen_area) {
      values[i] = FLOAT_MAX;
      lowest = i + 1;
    }
  }
  if (lowest >= LODCount) lowest = LODCount - 1;
  values[lowest] = FLOAT_MAX;
  for (int j = lowest + 1; j < LODCount; ++j) {
    const float c = costs[j];
    // The factor nears 1 as the cost rises, so the value falls roughly with the inverse of the
    // cost. For area 0.1 and bias 1, cost 8 gives about 0.0124 and cost 16 about 0.0062.
    const float f = c > 0.0001f ? 1.0f - 0.5f / (c * c) : 0.0f;
    values[j] = f * LODBias * screen_area / c;
  }
  // End mark that Get_Value_If_Finer reads when the buffer is already at its finest level.
  values[LODCount] = -1.0f;
  return lowest;
}

void ParticleBufferClass::Increment_LOD() {
  if (DecimationThreshold > 0) --DecimationThreshold;
}

void ParticleBufferClass::Decrement_LOD() {
  if (int(DecimationThreshold) < LODCount - 1) ++DecimationThreshold;
}

float ParticleBufferClass::Get_Cost() const { return Cost[LODCount - 1 - int(DecimationThreshold)]; }
float ParticleBufferClass::Get_Value() const { return Value[LODCount - 1 - int(DecimationThreshold)]; }
float ParticleBufferClass::Get_Value_If_Finer() const { return Value[LODCount - int(DecimationThreshold)]; }

void ParticleBufferClass::Set_LOD_Level(int level) {
  level = std::clamp(level, 0, LODCount - 1);
  // Level 16 becomes threshold 0 and level 0 becomes threshold 16; levels outside the range are
  // clamped first.
  DecimationThreshold = unsigned(LODCount - 1 - level);
}
