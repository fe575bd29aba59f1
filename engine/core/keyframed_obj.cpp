/*
 * Keeps the state that keyframed objects have in common: level-of-detail values, cached world box,
 * texture reference and animation clock. Derived classes supply Level_Cost, from which the value
 * table is built, and that table must exist before a level's value is read. Moving the object
 * refreshes the box, and the visibility setters all end in one check that starts or stops the
 * animation.
 */
#include "engine/core/keyframed_obj.h"

#include <cfloat>
#include <cstring>

#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/nullobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/texture.h"

// Level_Cost is pure virtual and cannot be called from here, so LODValues stays empty until
// Compute_LOD_Values runs; Get_Value indexes it without a check.
KeyframedObjClass::KeyframedObjClass(int max_level, bool animating, bool lighting)
    : Animating(animating), MaxLevel(max_level), LODLevel(max_level), Material(new SimpleMaterialClass) {
  Material->Emissive = Vector3(1, 1, 1);
  Material->Opacity = 0.25f;
  Material->Lighting = lighting;
  Update_Cached_Box();
}

KeyframedObjClass::KeyframedObjClass(const KeyframedObjClass& that)
    : RenderObjClass(that),
      Animating(that.Animating),
      MaxLevel(that.MaxLevel),
      LODLevel(that.LODLevel),
      Material(new SimpleMaterialClass(*that.Material)) {
  Copy_Shared(that);
}

KeyframedObjClass::~KeyframedObjClass() {
  Material->Release_Ref();
  if (Texture) Texture->Release_Ref();
}

// Leaves Animating, MaxLevel and Material to the caller. LODLevel and LODValues are copied as they
// are, so both objects need the same MaxLevel.
void KeyframedObjClass::Copy_Shared(const KeyframedObjClass& that) {
  if (this == &that) return;
  std::memcpy(Name, that.Name, sizeof Name);
  CurColor = that.CurColor, CurAlpha = that.CurAlpha;
  Flags = that.Flags, Shader = that.Shader, CachedBox = that.CachedBox;
  AnimTime = that.AnimTime, Duration = that.Duration;
  CenterOffset = that.CenterOffset, Extent = that.Extent;
  LODBias = that.LODBias, LODLevel = that.LODLevel;
  LODValues = that.LODValues;
  Set_Texture(that.Texture);
}

void KeyframedObjClass::Init_From(const char* name, const Vector3& center, const Vector3& extent,
                                  const char* texture) {
  Set_Name(name);
  CenterOffset = center;
  Extent = extent;
  Update_Cached_Box();
  if (texture && texture[0] != 0) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    // The old texture is released first, then the new pointer is stored directly with the
    // reference it comes with; Set_Texture would add a second one. A null or empty name skips all
    // this and keeps the current texture.
    Set_Texture(nullptr);
    Texture = assets ? assets->Get_Texture(texture, 0, TF_UNKNOWN, true) : new TextureClass(texture);
  }
  Compute_LOD_Values(1.0f);
}

void KeyframedObjClass::Set_Name(const char* name) {
  const char* n = name ? name : "";
  Copy_Record_Name(Name, NAME_SIZE, reinterpret_cast<const uint8_t*>(n), int(strnlen(n, NAME_SIZE)));
}

void KeyframedObjClass::Set_Texture(TextureClass* texture) {
  // Adding before releasing keeps the texture alive when the same one is set again.
  if (texture) texture->Add_Ref();
  if (Texture) Texture->Release_Ref();
  Texture = texture;
}

void KeyframedObjClass::Compute_LOD_Values(float screen_size) {
  LODValues.assign(size_t(MaxLevel + 2), 0.0f);
  Fill_LOD_Tables(screen_size, LODValues.data(), nullptr);
}

// Between the two end marks a level's value falls as its cost grows: with area and bias 1, cost
// 100 gives (1 - 0.5 / 10000) / 100 = 0.0099995. The -1 past the last level is what
// Get_Value_If_Finer reads at MaxLevel. The values array needs MaxLevel + 2 entries, costs only
// MaxLevel + 1.
int KeyframedObjClass::Fill_LOD_Tables(float screen_area, float* values, float* costs) {
  values[0] = FLT_MAX;
  for (int l = 1; l <= MaxLevel; ++l) {
    const float c = Level_Cost(l);
    values[l] = screen_area * LODBias * (1.0f - 0.5f / (c * c)) / c;
  }
  values[MaxLevel + 1] = -1.0f;
  if (costs)
    for (int l = 0; l <= MaxLevel; ++l) costs[l] = Level_Cost(l);
  return MaxLevel + 1;
}

void KeyframedObjClass::Set_LOD_Bias(float bias) {
  // Negative and NaN biases both become 0, since neither compares greater than 0.
  LODBias = bias > 0.0f ? bias : 0.0f;
  Compute_LOD_Values(1.0f);
}

void KeyframedObjClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (!Is_Shown() || camera == nullptr) return;
  Compute_LOD_Values(Get_Screen_Size(*camera));
}

void KeyframedObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  sphere = SphereClass(CenterOffset, Extent.Length());
}

void KeyframedObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass(CenterOffset, Extent);
}

void KeyframedObjClass::Update_Cached_Box() {
  // Only the translation is used, so rotating the object does not change the box.
  CachedBox = AlignedBoxClass(Get_Transform().Get_Translation() + CenterOffset, Extent);
}

void KeyframedObjClass::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  Update_Cached_Box();
}

void KeyframedObjClass::Set_Position(const Vector3& p) {
  RenderObjClass::Set_Position(p);
  Update_Cached_Box();
}

void KeyframedObjClass::Visibility_Changed() {
  // Runs after the base setter, so Is_Shown is already current. Only a change rewinds the time;
  // showing an object that is already animating lets it run on.
  if (Is_Shown() != Animating) {
    Animating = Is_Shown();
    AnimTime = 0;
  }
}

void KeyframedObjClass::Set_Visible(bool on) {
  RenderObjClass::Set_Visible(on);
  Visibility_Changed();
}
void KeyframedObjClass::Set_Hidden(bool on) {
  RenderObjClass::Set_Hidden(on);
  Visibility_Changed();
}
void KeyframedObjClass::Set_Hidden_By_Animation(bool on) {
  RenderObjClass::Set_Hidden_By_Animation(on);
  Visibility_Changed();
}
void KeyframedObjClass::Set_Always_Visible(bool on) {
  RenderObjClass::Set_Always_Visible(on);
  Visibility_Changed();
}

void KeyframedObjClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  if (context.Kind != SpecialRenderContextClass::VIS_RENDER || context.Server == nullptr) return;
  if (VisRasterizer.Set_Model_Transform) {
    Matrix3x4 m;
    // The rasterizer gets the position alone, not the object's rotation.
    m.Set_Translation(Get_Transform().Get_Translation());
    VisRasterizer.Set_Model_Transform(context.Server, m);
  }
}

bool KeyframedObjClass::Hand_To_Static_Sort_List() {
  if (QF3D::Is_Sorting_Enabled() || !QF3D::Are_Static_Sort_Lists_Enabled() || Guess_Shader_Sort_Level == nullptr) return false;
  const int level = Guess_Shader_Sort_Level(Shader);
  if (level == 0) return false;
  QF3D::Add_To_Static_Sort_List(this, unsigned(level));
  return true;
}

// Time is a fraction of the duration, while the sync clock counts milliseconds: a 50 ms frame over
// 2 seconds adds 0.025, so 0.99 becomes 1.015, or 0.015 when looping. Without looping it keeps
// growing past 1. A time of exactly 1 does not wrap, so a looping object without a duration stays
// at 1.
float KeyframedObjClass::Advance_Animation_Time(float time, float duration, bool loop) {
  if (duration > 0.0f) {
    time += float(QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time()) * 0.001f / duration;
  } else {
    time = 1.0f;
  }
  if (loop && time > 1.0f) time -= 1.0f;
  return time;
}

uint32_t KeyframedObjClass::Shader_For_Texture(uint32_t shader, bool textured) {
  return textured ? (shader | ShaderBits::TEXTURING_BIT) : (shader & ~ShaderBits::TEXTURING_BIT);
}

// A zero destination blend means nothing behind shows through, so such shaders need no depth
// order.
bool KeyframedObjClass::Use_Sorting_Path(uint32_t shader) {
  return QF3D::Is_Sorting_Enabled() && ShaderBits::Dst_Blend(shader) != ShaderBits::DST_BLEND_ZERO &&
         (shader & ShaderBits::ALPHA_TEST_BIT) == 0;
}

void Report_Missing_Definition(const char* kind, uint32_t size) {
  DEBUG_WARN("assets", "%s chunk without a whole %u-byte definition", kind, size);
}
