/*
 * Animates and draws flat rings from one set of meshes that the ring objects share. The loader
 * turns a model chunk into a prototype, whose Create passes the definition and channels on to a
 * new ring object. A Render that draws first advances the channels, then takes the mesh for its
 * detail level, stretches it to its own radii and tiling, and submits freshly coloured vertices.
 * Since a mesh keeps the shape of the last ring that used it, radii and tiling have to be set
 * before its vertices are read.
 */
#include "engine/core/ringobj.h"

#include <cmath>
#include <cstring>

#include "engine/core/nullobj.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix4.h"
#include "platform/kernel/byte_order.h"

RingLoaderClass TheRingLoader;

namespace {

constexpr float PI = 3.14159265358979f;

// Mesh i serves level i + 1. Mesh 0 has 10 segments and two triangles for each, so level 1 costs
// 20; mesh 19 has 48 segments, so level 20 costs 96. Level 0 gets a tiny cost that is still above
// zero.
struct RingTables {
  RingMeshClass Meshes[RingRenderObjClass::MESH_COUNT];
  float Costs[RingRenderObjClass::LOD_COUNT];
  RingTables() {
    Costs[0] = 1e-6f;
    for (int i = 0; i < RingRenderObjClass::MESH_COUNT; ++i) {
      Meshes[i].Generate(10 + 2 * i);
      Costs[i + 1] = float(Meshes[i].Face_Count());
    }
  }
};

// Built on the first call, so use during static initialisation does not depend on the order of
// source files.
RingTables& Tables() {
  static RingTables tables;
  return tables;
}

}  // namespace

// ---------------------------------------------------------------- mesh

void RingMeshClass::Generate(int segments, int tiling) {
  // Makes segments + 1 pairs of vertices, the inner edge at even indices and the outer at odd
  // ones. The last pair lies where the first does but needs its own texture coordinate: 10
  // segments give 22 vertices, and with tiling 5 u runs from 0 to 5 without jumping back at the
  // seam.
  Segments = segments;
  Positions.clear(), Unit.clear(), Normals.clear(), UVs.clear(), Triangles.clear();
  for (int k = 0; k <= segments; ++k) {
    const float a = float(k) * 2.0f * PI / float(segments);
    // Angle 0 lies on +Y and the angle grows counterclockwise seen from +Z; the triangle winding
    // below depends on this direction.
    const Vector2 u(-std::sin(a), std::cos(a));
    for (int edge = 0; edge < 2; ++edge) {
      Unit.push_back(u);
      Positions.push_back(Vector3(u.x, u.y, 0));
      Normals.push_back(Vector3(0, 0, 1));
      UVs.push_back(Vector2(0, float(edge)));
    }
  }
  // Makes the stored tiling differ from the requested one, so that Set_Tiling does not return
  // early and leave every u at 0.
  Tiling = -1;
  Set_Tiling(tiling);
  // The positions just made are those of radii (1, 1). The cached radii must agree, or Set_Radii
  // could skip a rewrite that is needed.
  Inner = Outer = Vector2(1, 1);
  // Triangle k is (k, k + 1, k + 2) for even k and (k + 1, k, k + 2) for odd k: a strip's triangles
  // alternate in winding, and swapping two corners of every other one makes them all face +Z.
  for (int k = 0; k < 2 * segments; ++k) {
    if (k % 2 == 0)
      Triangles.insert(Triangles.end(), {uint16_t(k), uint16_t(k + 1), uint16_t(k + 2)});
    else
      Triangles.insert(Triangles.end(), {uint16_t(k + 1), uint16_t(k), uint16_t(k + 2)});
  }
}

void RingMeshClass::Set_Tiling(int tiling) {
  if (tiling == Tiling) return;
  Tiling = tiling;
  for (int k = 0; k <= Segments; ++k) {
    const float u = float(k) * float(tiling) / float(Segments);
    UVs[size_t(2 * k)].x = u;
    UVs[size_t(2 * k + 1)].x = u;
  }
}

// Each edge is compared and rewritten separately, so animating one leaves the other's vertices
// alone. Positions come from the stored unit directions, not from the current positions, so
// rounding does not build up and an edge shrunk to radius 0 can grow again.
void RingMeshClass::Set_Radii(const Vector2& inner, const Vector2& outer) {
  if (inner.x != Inner.x || inner.y != Inner.y) {
    Inner = inner;
    ++Vertex_Rewrites;
    for (int k = 0; k <= Segments; ++k) {
      const Vector2& u = Unit[size_t(2 * k)];
      Positions[size_t(2 * k)] = Vector3(u.x * inner.x, u.y * inner.y, 0);
    }
  }
  if (outer.x != Outer.x || outer.y != Outer.y) {
    Outer = outer;
    ++Vertex_Rewrites;
    for (int k = 0; k <= Segments; ++k) {
      const Vector2& u = Unit[size_t(2 * k + 1)];
      Positions[size_t(2 * k + 1)] = Vector3(u.x * outer.x, u.y * outer.y, 0);
    }
  }
}

// ---------------------------------------------------------------- definition

void RingDefinition::Read(const uint8_t* p) {
  // The caller must supply SIZE readable bytes: the last field starts at 164 and ends at 168.
  Flags = bytes::Get_LE32(p + 4);
  Copy_Record_Name(Name, 32, p + 8, 32);
  Center = Get_Record_Vector3(p + 40);
  Extent = Get_Record_Vector3(p + 52);
  Duration = bytes::Get_LE_Float(p + 64);
  Color = Get_Record_Vector3(p + 68);
  Alpha = bytes::Get_LE_Float(p + 80);
  InnerScale = Get_Record_Vector2(p + 84);
  OuterScale = Get_Record_Vector2(p + 92);
  InnerRadius = Get_Record_Vector2(p + 100);
  OuterRadius = Get_Record_Vector2(p + 108);
  Copy_Record_Name(Texture, 32, p + 116, 32);
  std::memcpy(Shader, p + 148, 16);
  Tiling = int(bytes::Get_LE32(p + 164));
}

void RingDefinition::Write(uint8_t* p) const {
  // Clearing first gives the word at offset 0, which no field below fills, a fixed value.
  std::memset(p, 0, SIZE);
  bytes::Put_LE32(p + 4, Flags);
  std::memcpy(p + 8, Name, 32);
  Put_Record_Vector3(p + 40, Center);
  Put_Record_Vector3(p + 52, Extent);
  bytes::Put_LE_Float(p + 64, Duration);
  Put_Record_Vector3(p + 68, Color);
  bytes::Put_LE_Float(p + 80, Alpha);
  Put_Record_Vector2(p + 84, InnerScale);
  Put_Record_Vector2(p + 92, OuterScale);
  Put_Record_Vector2(p + 100, InnerRadius);
  Put_Record_Vector2(p + 108, OuterRadius);
  std::memcpy(p + 116, Texture, 32);
  std::memcpy(p + 148, Shader, 16);
  bytes::Put_LE32(p + 164, uint32_t(Tiling));
}

// ---------------------------------------------------------------- object

RingMeshClass& RingRenderObjClass::Mesh(int index) { return Tables().Meshes[index]; }
float RingRenderObjClass::Cost(int level) { return Tables().Costs[level]; }

RingRenderObjClass::RingRenderObjClass() : KeyframedObjClass(MESH_COUNT, false, false) {
  Tables();
  Compute_LOD_Values(1.0f);
}

RingRenderObjClass::RingRenderObjClass(const RingDefinition& def) : KeyframedObjClass(MESH_COUNT, false, false) {
  Tables();
  // Passes on only the name, centre, extent and texture. Create applies the rest through setters,
  // so a ring built directly from a definition keeps this class's default radii, scales and
  // tiling.
  Init_From(def.Name, def.Center, def.Extent, def.Texture);
}

RingRenderObjClass::RingRenderObjClass(const RingRenderObjClass& that)
    : KeyframedObjClass(that),
      ColorChannel(that.ColorChannel),
      AlphaChannel(that.AlphaChannel),
      InnerScaleChannel(that.InnerScaleChannel),
      OuterScaleChannel(that.OuterScaleChannel),
      InnerRadius(that.InnerRadius),
      OuterRadius(that.OuterRadius),
      Tiling(that.Tiling),
      CurInner(that.CurInner),
      CurOuter(that.CurOuter) {}

RingRenderObjClass& RingRenderObjClass::operator=(const RingRenderObjClass& that) {
  if (this == &that) return *this;
  RenderObjClass::operator=(that);
  Copy_Shared(that);
  CurInner = that.CurInner, CurOuter = that.CurOuter;
  InnerRadius = that.InnerRadius, OuterRadius = that.OuterRadius, Tiling = that.Tiling;
  ColorChannel = that.ColorChannel, AlphaChannel = that.AlphaChannel;
  InnerScaleChannel = that.InnerScaleChannel, OuterScaleChannel = that.OuterScaleChannel;
  return *this;
}

// Leaves the extent alone; Set_Extent_From_Radius has to follow when the bounds should match the
// new radii.
void RingRenderObjClass::Set_Radii(const Vector2& inner, const Vector2& outer) {
  InnerRadius = inner;
  OuterRadius = outer;
}

void RingRenderObjClass::Scale(float factor) {
  if (factor == 1.0f) return;
  Scale(factor, factor, 1.0f);
}

// Both the current scales and the channel keys are multiplied. Animate replaces a current scale
// with its channel's value when there are keys, so scaling only the current one would be lost,
// while a channel without keys leaves the current scale in force. A flat ring has no use for z.
void RingRenderObjClass::Scale(float x, float y, float /*z*/) {
  if (x == 1.0f && y == 1.0f) return;
  const Vector2 f(x, y);
  CurInner = Vector2(CurInner.x * x, CurInner.y * y);
  CurOuter = Vector2(CurOuter.x * x, CurOuter.y * y);
  InnerScaleChannel.Scale_Values(f);
  OuterScaleChannel.Scale_Values(f);
}

// With no keys in any channel, neither the time nor the extent changes. Otherwise a channel
// without keys keeps its current value, and the extent follows the outer edge: radius 2 at scale
// 1.5 gives 3.
void RingRenderObjClass::Animate() {
  if (!Animating) return;
  if (ColorChannel.Get_Key_Count() == 0 && AlphaChannel.Get_Key_Count() == 0 &&
      InnerScaleChannel.Get_Key_Count() == 0 && OuterScaleChannel.Get_Key_Count() == 0)
    return;
  AnimTime = Advance_Animation_Time(AnimTime, Duration, (Flags & USE_ANIMATION_LOOP) != 0);
  if (ColorChannel.Get_Key_Count()) CurColor = ColorChannel.Evaluate(AnimTime);
  if (AlphaChannel.Get_Key_Count()) CurAlpha = AlphaChannel.Evaluate(AnimTime);
  if (InnerScaleChannel.Get_Key_Count()) CurInner = InnerScaleChannel.Evaluate(AnimTime);
  if (OuterScaleChannel.Get_Key_Count()) CurOuter = OuterScaleChannel.Evaluate(AnimTime);
  Extent = Vector3(OuterRadius.x * CurOuter.x, OuterRadius.y * CurOuter.y, 0);
  Refresh_Cached_Bounds();
}

void RingRenderObjClass::Render(RenderContextClass& context) {
  // The order matters: a ring that is hidden or at level 0 is never offered to the static sort
  // list. Such a ring also returns before Animate, so its animation time stands still.
  if (LODLevel == 0 || !Is_Shown() || Hand_To_Static_Sort_List()) return;
  Animate();
  RingMeshClass& mesh = Mesh(LODLevel - 1);
  mesh.Set_Radii(Vector2(InnerRadius.x * CurInner.x, InnerRadius.y * CurInner.y),
                 Vector2(OuterRadius.x * CurOuter.x, OuterRadius.y * CurOuter.y));
  const bool textured = Texture != nullptr;
  if (textured) mesh.Set_Tiling(Tiling);

  Matrix3x4 world = Get_Transform();
  if (Flags & USE_CAMERA_ALIGN) {
    // The target is the ring's own position moved along the camera's Z axis, so aligned rings take
    // their direction from the camera's orientation and not from where they stand in the view.
    const Vector3 eye = world.Get_Translation();
    world.Camera_Look_At(eye, eye + context.Camera.Get_Transform().Get_Z_Vector(), 0.0f);
  }
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(world));

  // With a destination factor of one, alpha does not fade the background, so opacity is multiplied
  // into the colour and vertex alpha is set to 1. Colour 0.8 at opacity 0.5 becomes 0.4.
  const bool additive = ShaderBits::Dst_Blend(Shader) == ShaderBits::DST_BLEND_ONE;
  const uint32_t color = additive ? Color_To_ARGB(CurColor * CurAlpha, 1.0f) : Color_To_ARGB(CurColor, CurAlpha);
  const uint32_t shader = Shader_For_Texture(Shader, textured);
  DX8Wrapper::Set_Shader(shader);
  DX8Wrapper::Set_Texture(0, Texture);
  DX8Wrapper::Set_Material(Material);
  // Colour belongs to the object and not to the shared mesh, so the vertices are put together anew
  // for each draw.
  std::vector<SimpleVertex> v(size_t(mesh.Vertex_Count()));
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].Position = mesh.Positions[i];
    v[i].Normal = mesh.Normals[i];
    v[i].Diffuse = color;
    if (textured) v[i].U = mesh.UVs[i].x, v[i].V = mesh.UVs[i].y;
  }
  Draw_Simple_Triangles(v.data(), int(v.size()), mesh.Triangles.data(), mesh.Face_Count(), Use_Sorting_Path(shader));
}

// ---------------------------------------------------------------- prototype and loader

RenderObjClass* RingPrototypeClass::Create() {
  RingRenderObjClass* r = new RingRenderObjClass(Def);
  // Without a converter for the stored shader record, the ring falls back to the textured alpha
  // preset.
  uint32_t shader = Convert_Q3D_Shader_Record ? Convert_Q3D_Shader_Record(Def.Shader) : ShaderBits::PRESET_ALPHA_TEXTURED;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets && assets->Get_Mesh_Load_Option()) {
    if (Enable_Shader_Fog) shader = Enable_Shader_Fog(shader, "RingPrototypeClass");
    shader &= ~ShaderBits::CULL_BIT;
  }
  r->Set_Shader(shader);
  r->Set_Current_Color(Def.Color);
  r->Set_Current_Scales(Def.InnerScale, Def.OuterScale);
  r->Set_Current_Alpha(Def.Alpha);
  r->Set_Flags(Def.Flags);
  r->Set_Animation_Duration(Def.Duration);
  r->Set_Radii(Def.InnerRadius, Def.OuterRadius);
  r->Set_Tiling(Def.Tiling);
  r->ColorChannel = ColorChannel;
  r->AlphaChannel = AlphaChannel;
  r->InnerScaleChannel = InnerScaleChannel;
  r->OuterScaleChannel = OuterScaleChannel;
  // Must come after Set_Radii, whose outer radius it reads. It replaces the extent that the
  // constructor took from the definition.
  r->Set_Extent_From_Radius();
  return r;
}

PrototypeClass* RingLoaderClass::Load(ChunkReaderClass& reader) const {
  // The member pointers say where each channel goes; their order is colour, alpha, inner scale,
  // outer scale, as in the chunk.
  return Read_Keyframed_Chunk(reader, "ring", &RingPrototypeClass::ColorChannel, &RingPrototypeClass::AlphaChannel, &RingPrototypeClass::InnerScaleChannel, &RingPrototypeClass::OuterScaleChannel);
}
