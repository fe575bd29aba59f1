/*
 * Builds ten shared sphere meshes once and draws every sphere object from them, stretched by its
 * own extent and scale. A loaded chunk becomes a prototype, whose Create makes an object and hands
 * it the definition's values and the keyframe channels. On each draw Render advances the
 * animation, brings the shared mesh's vertex colours up to date if alpha-vector shading is on,
 * sets transform and shader state, and copies the mesh into a triangle list. Because the meshes
 * are shared, their colours belong to whichever shaded sphere was drawn last.
 */
#include "engine/core/sphereobj.h"

#include <cmath>
#include <cstring>

#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "platform/kernel/byte_order.h"

SphereLoaderClass TheSphereLoader;

namespace {

constexpr float PI = 3.14159265358979f;

// Meshes and level costs side by side: level 0 has no mesh and a tiny non-zero cost, and level i +
// 1 uses mesh i with its face count as cost. Level 1 is the 7 by 7 mesh with 98 faces, level 10
// the 16 by 16 mesh with 512.
struct SphereTables {
  SphereMeshClass Meshes[SphereRenderObjClass::MESH_COUNT];
  float Costs[SphereRenderObjClass::LOD_COUNT];
  SphereTables() {
    Costs[0] = 1e-6f;
    for (int i = 0; i < SphereRenderObjClass::MESH_COUNT; ++i) {
      Meshes[i].Generate(1.0f, 7 + i, 7 + i);
      Costs[i + 1] = float(Meshes[i].Face_Count());
    }
  }
};

// The function-local static is built on the first call, so the tables do not depend on the order
// in which globals are initialised.
SphereTables& Tables() {
  static SphereTables tables;
  return tables;
}

}  // namespace

// ---------------------------------------------------------------- mesh

void SphereMeshClass::Generate(float radius, int slices, int stacks) {
  Slices = slices;
  Stacks = stacks;
  const int s = slices, t = stacks;
  // Vertex order is the top pole, then one ring after another from top to bottom, then the bottom
  // pole; the index arithmetic below relies on it. With 7 slices and 7 stacks that makes 1 + 7 * 8
  // + 1 = 58 vertices.
  Positions.clear(), Normals.clear(), UVs.clear(), Triangles.clear();
  Positions.push_back(Vector3(0, 0, radius));
  UVs.push_back(Vector2(0.5f, 0.0f));
  for (int i = 0; i < t; ++i) {
    // Dividing by t + 1 keeps the rings off the poles: with 7 stacks they lie at 1/8 to 7/8 of the
    // half turn, and the fourth is the equator.
    const float a = float(i + 1) / float(t + 1) * PI;
    // Each ring repeats its first position at j == s, so that U can reach 1 there instead of
    // jumping back to 0 within the last slice.
    for (int j = 0; j <= s; ++j) {
      const float b = float(j) / float(s) * 2.0f * PI;
      Positions.push_back(Vector3(radius * std::sin(a) * std::sin(b), -radius * std::sin(a) * std::cos(b),
                                  radius * std::cos(a)));
      UVs.push_back(Vector2(float(j) / float(s), float(i + 1) / float(t + 1)));
    }
  }
  Positions.push_back(Vector3(0, 0, -radius));
  UVs.push_back(Vector2(0.5f, 1.0f));
  // The sphere is centred on the origin, so a normal is the position scaled to length one; the
  // radius must not be zero.
  for (const Vector3& p : Positions) Normals.push_back(p * (1.0f / p.Length()));
  // The + 1 skips the top pole: with 7 slices, ring 1 starts at vertex 9.
  auto ring_vertex = [s](int i, int k) { return uint16_t(i * (s + 1) + k + 1); };
  for (int i = 0; i + 1 < t; ++i) {
    std::vector<uint16_t> e;
    // Lower and upper ring vertices alternate as in a triangle strip, and each step of two entries
    // gives the two triangles of one quad. The second triangle swaps its last two corners to keep
    // the same winding.
    for (int k = 0; k <= s; ++k) e.push_back(ring_vertex(i + 1, k)), e.push_back(ring_vertex(i, k));
    for (size_t k = 0; k + 2 < e.size(); k += 2) {
      Triangles.insert(Triangles.end(), {e[k], e[k + 1], e[k + 2]});
      Triangles.insert(Triangles.end(), {e[k + 1], e[k + 3], e[k + 2]});
    }
  }
  const uint16_t last = uint16_t(Positions.size() - 1);
  std::vector<uint16_t> top, bottom;
  // Each fan starts at its pole and goes on through the s + 1 vertices of the nearest ring. The
  // bottom fan counts down from the last vertex, which reverses its direction around the axis and
  // so lets both caps share one winding rule.
  for (int k = 0; k < s + 2; ++k) top.push_back(uint16_t(k)), bottom.push_back(uint16_t(last - k));
  for (const auto* f : {&top, &bottom})
    for (int k = 0; k < s; ++k) Triangles.insert(Triangles.end(), {(*f)[0], (*f)[size_t(k + 2)], (*f)[size_t(k + 1)]});
  Colors.assign(Positions.size(), Vector4(1, 1, 1, 1));
  // Forced, because the remembered settings may equal these defaults while the colours were just
  // reset to white.
  Set_Alpha_Vector(AlphaVectorClass(), false, false, true);
}

// Shades each vertex by the angle between its normal and the vector's direction, which is the X
// axis turned by the rotation. The absolute value treats both ends of that axis alike. With
// intensity 2, a normal whose dot product is 0.3 gives 0.6, hence 0.4 normally and 0.6 when
// inverse.
void SphereMeshClass::Set_Alpha_Vector(const AlphaVectorClass& v, bool inverse, bool additive, bool force) {
  // Skips the work when the mesh already holds these colours; since other spheres use the same
  // mesh, the settings are remembered per mesh, not per object.
  if (!force && v == ColorVector && inverse == ColorInverse && additive == ColorAdditive) return;
  ColorVector = v, ColorInverse = inverse, ColorAdditive = additive;
  ++Color_Computations;
  const Vector3 d = Matrix3x4(v.Rotation, Vector3(0, 0, 0)).Rotate_Vector(Vector3(1, 0, 0));
  for (size_t i = 0; i < Positions.size(); ++i) {
    float f = std::min(std::fabs(Vector3::Dot_Product(Normals[i], d)) * v.Intensity, 1.0f);
    if (!inverse) f = 1.0f - f;
    // Additive blending fades by darkening the colour, other blending by lowering alpha on white.
    Colors[i] = additive ? Vector4(f, f, f, 0) : Vector4(1, 1, 1, f);
  }
}

// ---------------------------------------------------------------- definition

void SphereDefinition::Read(const uint8_t* p) {
  Flags = bytes::Get_LE32(p + 4);
  Copy_Record_Name(Name, 32, p + 8, 32);
  Center = Get_Record_Vector3(p + 40);
  Extent = Get_Record_Vector3(p + 52);
  Duration = bytes::Get_LE_Float(p + 64);
  Color = Get_Record_Vector3(p + 68);
  Alpha = bytes::Get_LE_Float(p + 80);
  Scale = Get_Record_Vector3(p + 84);
  Vector.Rotation = Quaternion(bytes::Get_LE_Float(p + 96), bytes::Get_LE_Float(p + 100), bytes::Get_LE_Float(p + 104),
                               bytes::Get_LE_Float(p + 108));
  Vector.Intensity = bytes::Get_LE_Float(p + 112);
  Copy_Record_Name(Texture, 32, p + 116, 32);
  std::memcpy(Shader, p + 148, 16);
}

void SphereDefinition::Write(uint8_t* p) const {
  // Clears the whole record first, so the unused first word is written as zero.
  std::memset(p, 0, SIZE);
  bytes::Put_LE32(p + 4, Flags);
  std::memcpy(p + 8, Name, 32);
  Put_Record_Vector3(p + 40, Center);
  Put_Record_Vector3(p + 52, Extent);
  bytes::Put_LE_Float(p + 64, Duration);
  Put_Record_Vector3(p + 68, Color);
  bytes::Put_LE_Float(p + 80, Alpha);
  Put_Record_Vector3(p + 84, Scale);
  const float v[5] = {Vector.Rotation.x, Vector.Rotation.y, Vector.Rotation.z, Vector.Rotation.w, Vector.Intensity};
  for (int i = 0; i < 5; ++i) bytes::Put_LE_Float(p + 96 + 4 * i, v[i]);
  std::memcpy(p + 116, Texture, 32);
  std::memcpy(p + 148, Shader, 16);
}

// ---------------------------------------------------------------- object

SphereMeshClass& SphereRenderObjClass::Mesh(int index) { return Tables().Meshes[index]; }
// Valid levels are 0 to 10, one more than the mesh indices 0 to 9; neither accessor checks its
// argument.
float SphereRenderObjClass::Cost(int level) { return Tables().Costs[level]; }

SphereRenderObjClass::SphereRenderObjClass() : KeyframedObjClass(MESH_COUNT, true, true) {
  Tables();
  Compute_LOD_Values(1.0f);
}

SphereRenderObjClass::SphereRenderObjClass(const SphereDefinition& def) : KeyframedObjClass(MESH_COUNT, true, true) {
  // Builds the shared meshes at construction, so that the first draw does not have to.
  Tables();
  // Only name, centre, extent and texture are taken from the definition here;
  // SpherePrototypeClass::Create sets the rest.
  Init_From(def.Name, def.Center, def.Extent, def.Texture);
}

SphereRenderObjClass::SphereRenderObjClass(const SphereRenderObjClass& that)
    : KeyframedObjClass(that),
      ColorChannel(that.ColorChannel),
      AlphaChannel(that.AlphaChannel),
      ScaleChannel(that.ScaleChannel),
      VectorChannel(that.VectorChannel),
      CurScale(that.CurScale),
      CurVector(that.CurVector) {}

SphereRenderObjClass& SphereRenderObjClass::operator=(const SphereRenderObjClass& that) {
  if (this == &that) return *this;
  RenderObjClass::operator=(that);
  Copy_Shared(that);
  CurScale = that.CurScale, CurVector = that.CurVector;
  ColorChannel = that.ColorChannel, AlphaChannel = that.AlphaChannel;
  ScaleChannel = that.ScaleChannel, VectorChannel = that.VectorChannel;
  return *this;
}

void SphereRenderObjClass::Refresh_Cached_Bounds() const {
  const Vector3 e(CurScale.x * Extent.x, CurScale.y * Extent.y, CurScale.z * Extent.z);
  const Vector3 c = Get_Transform().Get_Translation() + CenterOffset;
  CachedBoundingBox = AlignedBoxClass(c, e);
  // The radius is the box's half diagonal, so the sphere encloses the box: extents 1, 2 and 2 give
  // 3.
  CachedBoundingSphere = SphereClass(c, e.Length());
  const_cast<SphereRenderObjClass*>(this)->Bits |= BOUNDING_VOLUMES_VALID;
}

void SphereRenderObjClass::Scale(float factor) {
  if (factor == 1.0f) return;
  Scale(factor, factor, factor);
}

void SphereRenderObjClass::Scale(float x, float y, float z) {
  if (x == 1.0f && y == 1.0f && z == 1.0f) return;
  CurScale = Vector3(CurScale.x * x, CurScale.y * y, CurScale.z * z);
  // The keys are scaled too, because Animate replaces CurScale with the channel's value and would
  // otherwise undo the scaling.
  ScaleChannel.Scale_Values(Vector3(x, y, z));
}

void SphereRenderObjClass::Animate() {
  if (!Animating) return;
  // Without any keys the animation time stands still as well.
  if (ColorChannel.Get_Key_Count() == 0 && AlphaChannel.Get_Key_Count() == 0 && ScaleChannel.Get_Key_Count() == 0 &&
      VectorChannel.Get_Key_Count() == 0)
    return;
  AnimTime = Advance_Animation_Time(AnimTime, Duration, (Flags & USE_ANIMATION_LOOP) != 0);
  // A channel without keys leaves the current value as it was last set.
  if (ColorChannel.Get_Key_Count()) CurColor = ColorChannel.Evaluate(AnimTime);
  if (AlphaChannel.Get_Key_Count()) CurAlpha = AlphaChannel.Evaluate(AnimTime);
  if (ScaleChannel.Get_Key_Count()) {
    CurScale = ScaleChannel.Evaluate(AnimTime);
    // The bounds depend on CurScale, so they are worked out again whenever the channel changes it.
    Refresh_Cached_Bounds();
  }
  if (VectorChannel.Get_Key_Count()) CurVector = VectorChannel.Evaluate(AnimTime);
}

void SphereRenderObjClass::Render(RenderContextClass& context) {
  // Level 0 has no mesh. An object handed to a static sort list returns before Animate, so this
  // call does not advance its animation.
  if (LODLevel == 0 || !Is_Shown() || Hand_To_Static_Sort_List()) return;
  Animate();
  const Vector3 s(CurScale.x * Extent.x, CurScale.y * Extent.y, CurScale.z * Extent.z);
  const bool additive = ShaderBits::Dst_Blend(Shader) == ShaderBits::DST_BLEND_ONE;
  if (additive) {
    // For a destination factor of one, opacity is folded into the colour: 0.8 at opacity 0.5
    // becomes 0.4.
    Material->Emissive = CurColor * CurAlpha;
  } else {
    Material->Opacity = CurAlpha;
    Material->Emissive = CurColor;
  }
  SphereMeshClass& mesh = Mesh(LODLevel - 1);
  const bool shaded = (Flags & USE_ALPHA_VECTOR) != 0;
  // Has to run for each shaded draw, since another sphere may have left its own colours in the
  // shared mesh.
  if (shaded) mesh.Set_Alpha_Vector(CurVector, (Flags & USE_INVERSE_ALPHA) != 0, additive, false);

  Matrix3x4 m = Get_Transform();
  // Scales the matrix columns, which stretches the unit sphere along its own axes before rotation;
  // the translation is untouched.
  for (int r = 0; r < 3; ++r) m[r].x *= s.x, m[r].y *= s.y, m[r].z *= s.z;
  Matrix4 previous_view;
  const bool aligned = (Flags & USE_CAMERA_ALIGN) != 0;
  // A camera-aligned sphere keeps only its position from the view: its centre is moved into view
  // space and the matrix, still with the object's own rotation, serves as the view itself. The
  // sphere thus keeps the same orientation towards the camera however the camera turns.
  if (aligned) {
    DX8Wrapper::Get_Transform(D3DTS_VIEW, previous_view);
    const Vector3 p = Get_Transform().Get_Translation();
    const Vector4 v = previous_view * Vector4(p.x, p.y, p.z, 1.0f);
    m.Set_Translation(Vector3(v.x, v.y, v.z));
    DX8Wrapper::Set_World_Identity();
    DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4(m));
  } else {
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(m));
  }

  const bool textured = Texture != nullptr;
  const uint32_t shader = Shader_For_Texture(Shader, textured);
  DX8Wrapper::Set_Shader(shader);
  DX8Wrapper::Set_Texture(0, Texture);
  DX8Wrapper::Set_Material(Material);
  std::vector<SimpleVertex> v(size_t(mesh.Vertex_Count()));
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].Position = mesh.Positions[i];
    v[i].Normal = mesh.Normals[i];
    const Vector4& c = mesh.Colors[i];
    v[i].Diffuse = shaded ? Color_To_ARGB(Vector3(c.x, c.y, c.z), c.w) : 0xFFFFFFFFu;
    if (textured) v[i].U = mesh.UVs[i].x, v[i].V = mesh.UVs[i].y;
  }
  Draw_Simple_Triangles(v.data(), int(v.size()), mesh.Triangles.data(), mesh.Face_Count(), Use_Sorting_Path(shader));
  // The view was replaced only for this sphere; left in place, it would misplace whatever is drawn
  // next.
  if (aligned) DX8Wrapper::Set_Transform(D3DTS_VIEW, previous_view);
  (void)context;
}

// ---------------------------------------------------------------- prototype and loader

RenderObjClass* SpherePrototypeClass::Create() {
  SphereRenderObjClass* s = new SphereRenderObjClass(Def);
  // Without the shader hook, the textured alpha preset stands in for the record's shader.
  uint32_t shader = Convert_Q3D_Shader_Record ? Convert_Q3D_Shader_Record(Def.Shader) : ShaderBits::PRESET_ALPHA_TEXTURED;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets && assets->Get_Mesh_Load_Option() && Enable_Shader_Fog) shader = Enable_Shader_Fog(shader, "SpherePrototypeClass");
  s->Set_Shader(shader);
  s->Set_Current_Color(Def.Color);
  s->Set_Current_Scale(Def.Scale);
  s->Set_Current_Alpha_Vector(Def.Vector);
  s->Set_Current_Alpha(Def.Alpha);
  s->Set_Animation_Duration(Def.Duration);
  s->Set_Flags(Def.Flags);
  s->ColorChannel = ColorChannel;
  s->AlphaChannel = AlphaChannel;
  s->ScaleChannel = ScaleChannel;
  s->VectorChannel = VectorChannel;
  return s;
}

PrototypeClass* SphereLoaderClass::Load(ChunkReaderClass& reader) const {
  // The channel members are passed in the order of sub-chunks 2 to 5: colour, alpha, scale, alpha
  // vector.
  return Read_Keyframed_Chunk(reader, "sphere", &SpherePrototypeClass::ColorChannel, &SpherePrototypeClass::AlphaChannel, &SpherePrototypeClass::ScaleChannel, &SpherePrototypeClass::VectorChannel);
}
