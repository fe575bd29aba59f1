#include "engine/core/sphereobj.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "app/dbgmgr/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "platform/kernel/byte_order.h"

SphereLoaderClass TheSphereLoader;

namespace {

constexpr float PI = 3.14159265358979f;

Vector3 Get_V3(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}
void Put_V3(uint8_t* p, const Vector3& v) {
  bytes::Put_LE_Float(p, v.x), bytes::Put_LE_Float(p + 4, v.y), bytes::Put_LE_Float(p + 8, v.z);
}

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

SphereTables& Tables() {
  static SphereTables tables;
  return tables;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

float Advance_Animation_Time(float time, float duration, bool loop) {
  if (duration > 0.0f) {
    time += float(QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time()) * 0.001f / duration;
  } else {
    time = 1.0f;
  }
  if (loop && time > 1.0f) time -= 1.0f;
  return time;
}

uint32_t Shader_For_Texture(uint32_t shader, bool textured) {
  return textured ? (shader | ShaderBits::TEXTURING_BIT) : (shader & ~ShaderBits::TEXTURING_BIT);
}

bool Use_Sorting_Path(uint32_t shader) {
  return QF3D::Is_Sorting_Enabled() && ShaderBits::Dst_Blend(shader) != ShaderBits::DST_BLEND_ZERO &&
         (shader & ShaderBits::ALPHA_TEST_BIT) == 0;
}

// ---------------------------------------------------------------- mesh

void SphereMeshClass::Generate(float radius, int slices, int stacks) {
  Slices = slices;
  Stacks = stacks;
  const int s = slices, t = stacks;
  Positions.clear(), Normals.clear(), UVs.clear(), Triangles.clear();
  Positions.push_back(Vector3(0, 0, radius));
  UVs.push_back(Vector2(0.5f, 0.0f));
  for (int i = 0; i < t; ++i) {
    const float a = float(i + 1) / float(t + 1) * PI;
    for (int j = 0; j <= s; ++j) {
      const float b = float(j) / float(s) * 2.0f * PI;
      Positions.push_back(Vector3(radius * std::sin(a) * std::sin(b), -radius * std::sin(a) * std::cos(b),
                                  radius * std::cos(a)));
      UVs.push_back(Vector2(float(j) / float(s), float(i + 1) / float(t + 1)));
    }
  }
  Positions.push_back(Vector3(0, 0, -radius));
  UVs.push_back(Vector2(0.5f, 1.0f));
  for (const Vector3& p : Positions) Normals.push_back(p * (1.0f / p.Length()));
  auto ring_vertex = [s](int i, int k) { return uint16_t(i * (s + 1) + k + 1); };
  for (int i = 0; i + 1 < t; ++i) {
    std::vector<uint16_t> e;
    for (int k = 0; k <= s; ++k) e.push_back(ring_vertex(i + 1, k)), e.push_back(ring_vertex(i, k));
    for (size_t k = 0; k + 2 < e.size(); k += 2) {
      Triangles.insert(Triangles.end(), {e[k], e[k + 1], e[k + 2]});
      Triangles.insert(Triangles.end(), {e[k + 1], e[k + 3], e[k + 2]});
    }
  }
  const uint16_t last = uint16_t(Positions.size() - 1);
  std::vector<uint16_t> top, bottom;
  for (int k = 0; k < s + 2; ++k) top.push_back(uint16_t(k)), bottom.push_back(uint16_t(last - k));
  for (const auto* f : {&top, &bottom})
    for (int k = 0; k < s; ++k) Triangles.insert(Triangles.end(), {(*f)[0], (*f)[size_t(k + 2)], (*f)[size_t(k + 1)]});
  Colors.assign(Positions.size(), Vector4(1, 1, 1, 1));
  Set_Alpha_Vector(AlphaVectorClass(), false, false, true);
}

void SphereMeshClass::Set_Alpha_Vector(const AlphaVectorClass& v, bool inverse, bool additive, bool force) {
  if (!force && v == ColorVector && inverse == ColorInverse && additive == ColorAdditive) return;
  ColorVector = v, ColorInverse = inverse, ColorAdditive = additive;
  ++Color_Computations;
  const Vector3 d = Matrix3x4(v.Rotation, Vector3(0, 0, 0)).Rotate_Vector(Vector3(1, 0, 0));
  for (size_t i = 0; i < Positions.size(); ++i) {
    float f = std::min(std::fabs(Vector3::Dot_Product(Normals[i], d)) * v.Intensity, 1.0f);
    if (!inverse) f = 1.0f - f;
    Colors[i] = additive ? Vector4(f, f, f, 0) : Vector4(1, 1, 1, f);
  }
}

// ---------------------------------------------------------------- definition

void SphereDefinition::Read(const uint8_t* p) {
  Flags = bytes::Get_LE32(p + 4);
  Copy_Record_Name(Name, 32, p + 8, 32);
  Center = Get_V3(p + 40);
  Extent = Get_V3(p + 52);
  Duration = bytes::Get_LE_Float(p + 64);
  Color = Get_V3(p + 68);
  Alpha = bytes::Get_LE_Float(p + 80);
  Scale = Get_V3(p + 84);
  Vector.Rotation = Quaternion(bytes::Get_LE_Float(p + 96), bytes::Get_LE_Float(p + 100), bytes::Get_LE_Float(p + 104),
                               bytes::Get_LE_Float(p + 108));
  Vector.Intensity = bytes::Get_LE_Float(p + 112);
  Copy_Record_Name(Texture, 32, p + 116, 32);
  std::memcpy(Shader, p + 148, 16);
}

void SphereDefinition::Write(uint8_t* p) const {
  std::memset(p, 0, SIZE);
  bytes::Put_LE32(p + 4, Flags);
  std::memcpy(p + 8, Name, 32);
  Put_V3(p + 40, Center);
  Put_V3(p + 52, Extent);
  bytes::Put_LE_Float(p + 64, Duration);
  Put_V3(p + 68, Color);
  bytes::Put_LE_Float(p + 80, Alpha);
  Put_V3(p + 84, Scale);
  const float v[5] = {Vector.Rotation.x, Vector.Rotation.y, Vector.Rotation.z, Vector.Rotation.w, Vector.Intensity};
  for (int i = 0; i < 5; ++i) bytes::Put_LE_Float(p + 96 + 4 * i, v[i]);
  std::memcpy(p + 116, Texture, 32);
  std::memcpy(p + 148, Shader, 16);
}

// ---------------------------------------------------------------- object

SphereMeshClass& SphereRenderObjClass::Mesh(int index) { return Tables().Meshes[index]; }
float SphereRenderObjClass::Cost(int level) { return Tables().Costs[level]; }

void SphereRenderObjClass::Init_Common() {
  Tables();
  Material = new SimpleMaterialClass;
  Material->Emissive = Vector3(1, 1, 1);
  Material->Opacity = 0.25f;
  Material->Lighting = true;
}

SphereRenderObjClass::SphereRenderObjClass() {
  Init_Common();
  Update_Cached_Box();
  Compute_LOD_Values(1.0f);
}

SphereRenderObjClass::SphereRenderObjClass(const SphereDefinition& def) {
  Init_Common();
  std::memcpy(Name, def.Name, sizeof Name);
  Name[sizeof Name - 1] = 0;
  CenterOffset = def.Center;
  Extent = def.Extent;
  Update_Cached_Box();
  if (def.Texture[0] != 0) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    Texture = assets ? assets->Get_Texture(def.Texture, 0, TF_UNKNOWN, true) : new TextureClass(def.Texture);
  }
  Compute_LOD_Values(1.0f);
}

SphereRenderObjClass::SphereRenderObjClass(const SphereRenderObjClass& that) : RenderObjClass(that) {
  Init_Common();
  *this = that;
}

SphereRenderObjClass& SphereRenderObjClass::operator=(const SphereRenderObjClass& that) {
  if (this == &that) return *this;
  RenderObjClass::operator=(that);
  std::memcpy(Name, that.Name, sizeof Name);
  CurColor = that.CurColor, CurAlpha = that.CurAlpha, CurScale = that.CurScale, CurVector = that.CurVector;
  Flags = that.Flags, Shader = that.Shader, CachedBox = that.CachedBox;
  AnimTime = that.AnimTime, Duration = that.Duration;
  CenterOffset = that.CenterOffset, Extent = that.Extent;
  ColorChannel = that.ColorChannel, AlphaChannel = that.AlphaChannel;
  ScaleChannel = that.ScaleChannel, VectorChannel = that.VectorChannel;
  LODBias = that.LODBias, LODLevel = that.LODLevel;
  std::memcpy(LODValues, that.LODValues, sizeof LODValues);
  Set_Texture(that.Texture);
  return *this;
}

SphereRenderObjClass::~SphereRenderObjClass() {
  if (Material) Material->Release_Ref();
  if (Texture) Texture->Release_Ref();
}

void SphereRenderObjClass::Set_Name(const char* name) {
  const char* n = name ? name : "";
  Copy_Record_Name(Name, int(sizeof Name), reinterpret_cast<const uint8_t*>(n), int(std::strlen(n)));
}

void SphereRenderObjClass::Set_Texture(TextureClass* texture) {
  if (texture) texture->Add_Ref();
  if (Texture) Texture->Release_Ref();
  Texture = texture;
}

int SphereRenderObjClass::Get_Num_Polys() const { return LODLevel == 0 ? 0 : Mesh(LODLevel - 1).Face_Count(); }

void SphereRenderObjClass::Compute_LOD_Values(float screen_size) {
  LODValues[0] = FLT_MAX;
  for (int l = 1; l <= MESH_COUNT; ++l) {
    const float c = Cost(l);
    LODValues[l] = screen_size * LODBias * (1.0f - 0.5f / (c * c)) / c;
  }
  LODValues[LOD_COUNT] = -1.0f;
}

void SphereRenderObjClass::Set_LOD_Bias(float bias) {
  LODBias = bias > 0.0f ? bias : 0.0f;
  Compute_LOD_Values(1.0f);
}

void SphereRenderObjClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (!Is_Shown() || camera == nullptr) return;
  Compute_LOD_Values(Get_Screen_Size(*camera));
}

int SphereRenderObjClass::Fill_LOD_Tables(float screen_area, float* values, float* costs) {
  values[0] = FLT_MAX;
  for (int l = 1; l <= MESH_COUNT; ++l) {
    const float c = Cost(l);
    values[l] = screen_area * LODBias * (1.0f - 0.5f / (c * c)) / c;
  }
  values[LOD_COUNT] = -1.0f;
  for (int l = 0; l < LOD_COUNT; ++l) costs[l] = Cost(l);
  return LOD_COUNT;
}

void SphereRenderObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  sphere = SphereClass(CenterOffset, Extent.Length());
}

void SphereRenderObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass(CenterOffset, Extent);
}

void SphereRenderObjClass::Update_Cached_Box() {
  CachedBox = AlignedBoxClass(Get_Transform().Get_Translation() + CenterOffset, Extent);
}

void SphereRenderObjClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  Update_Cached_Box();
}

void SphereRenderObjClass::Set_Position(const Vector3& p) {
  RenderObjClass::Set_Position(p);
  Update_Cached_Box();
}

void SphereRenderObjClass::Refresh_Cached_Bounds() const {
  const Vector3 e(CurScale.x * Extent.x, CurScale.y * Extent.y, CurScale.z * Extent.z);
  const Vector3 c = Get_Transform().Get_Translation() + CenterOffset;
  CachedBoundingBox = AlignedBoxClass(c, e);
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
  ScaleChannel.Scale_Values(Vector3(x, y, z));
}

void SphereRenderObjClass::Visibility_Changed() {
  if (Is_Shown() && !Animating) {
    Animating = true;
    AnimTime = 0;
  } else if (!Is_Shown() && Animating) {
    Animating = false;
    AnimTime = 0;
  }
}

void SphereRenderObjClass::Set_Visible(bool on) {
  RenderObjClass::Set_Visible(on);
  Visibility_Changed();
}
void SphereRenderObjClass::Set_Hidden(bool on) {
  RenderObjClass::Set_Hidden(on);
  Visibility_Changed();
}
void SphereRenderObjClass::Set_Hidden_By_Animation(bool on) {
  RenderObjClass::Set_Hidden_By_Animation(on);
  Visibility_Changed();
}
void SphereRenderObjClass::Set_Always_Visible(bool on) {
  RenderObjClass::Set_Always_Visible(on);
  Visibility_Changed();
}

void SphereRenderObjClass::Animate() {
  if (!Animating) return;
  if (ColorChannel.Get_Key_Count() == 0 && AlphaChannel.Get_Key_Count() == 0 && ScaleChannel.Get_Key_Count() == 0 &&
      VectorChannel.Get_Key_Count() == 0)
    return;
  AnimTime = Advance_Animation_Time(AnimTime, Duration, (Flags & USE_ANIMATION_LOOP) != 0);
  if (ColorChannel.Get_Key_Count()) CurColor = ColorChannel.Evaluate(AnimTime);
  if (AlphaChannel.Get_Key_Count()) CurAlpha = AlphaChannel.Evaluate(AnimTime);
  if (ScaleChannel.Get_Key_Count()) {
    CurScale = ScaleChannel.Evaluate(AnimTime);
    Refresh_Cached_Bounds();
  }
  if (VectorChannel.Get_Key_Count()) CurVector = VectorChannel.Evaluate(AnimTime);
}

void SphereRenderObjClass::Render(RenderContextClass& context) {
  if (LODLevel == 0 || !Is_Shown()) return;
  Animate();
  const Vector3 s(CurScale.x * Extent.x, CurScale.y * Extent.y, CurScale.z * Extent.z);
  const bool additive = ShaderBits::Dst_Blend(Shader) == ShaderBits::DST_BLEND_ONE;
  if (additive) {
    Material->Emissive = CurColor * CurAlpha;
  } else {
    Material->Opacity = CurAlpha;
    Material->Emissive = CurColor;
  }
  SphereMeshClass& mesh = Mesh(LODLevel - 1);
  const bool shaded = (Flags & USE_ALPHA_VECTOR) != 0;
  if (shaded) mesh.Set_Alpha_Vector(CurVector, (Flags & USE_INVERSE_ALPHA) != 0, additive, false);

  Matrix3x4 m = Get_Transform();
  for (int r = 0; r < 3; ++r) m[r].x *= s.x, m[r].y *= s.y, m[r].z *= s.z;
  Matrix4 previous_view;
  const bool aligned = (Flags & USE_CAMERA_ALIGN) != 0;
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
  if (aligned) DX8Wrapper::Set_Transform(D3DTS_VIEW, previous_view);
  (void)context;
}

void SphereRenderObjClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  if (context.Kind != SpecialRenderContextClass::VIS_RENDER || context.Server == nullptr) return;
  if (VisRasterizer.Set_Model_Transform) {
    Matrix3x4 m;
    m.Set_Translation(Get_Transform().Get_Translation());
    VisRasterizer.Set_Model_Transform(context.Server, m);
  }
}

// ---------------------------------------------------------------- prototype and loader

RenderObjClass* SpherePrototypeClass::Create() {
  SphereRenderObjClass* s = new SphereRenderObjClass(Def);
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
  auto* proto = new SpherePrototypeClass;
  bool have_def = false;
  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case 1: {
        uint8_t raw[SphereDefinition::SIZE];
        if (reader.Read(raw, sizeof raw) == sizeof raw) {
          proto->Def.Read(raw);
          have_def = true;
        }
        break;
      }
      case 2: proto->ColorChannel.Load(reader); break;
      case 3: proto->AlphaChannel.Load(reader); break;
      case 4: proto->ScaleChannel.Load(reader); break;
      case 5: proto->VectorChannel.Load(reader); break;
      default: break;
    }
    reader.Close_Chunk();
  }
  if (!have_def) {
    DEBUG_WARN("assets", "sphere chunk without a whole %u-byte definition", SphereDefinition::SIZE);
    delete proto;
    return nullptr;
  }
  return proto;
}
