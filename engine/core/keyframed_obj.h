#pragma once
// What the sphere and ring objects share: a named object drawn from one of a set of shared meshes
// chosen by level of detail (level 0 draws nothing; level L the mesh L - 1, whose face count is the
// level's cost), with a centre offset and extent that place its bounding volumes, its own emissive
// material, a packed shader word, an optional texture, and a normalised animation time that runs
// while the object is shown: the visibility setters start it at 0 when they find the object shown
// and stop and rewind it when they find it hidden.

#include <cstdint>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/rendobj.h"
#include "engine/core/simple_draw.h"
#include "engine/math/aabox.h"
#include "engine/math/vector2.h"
#include "platform/kernel/byte_order.h"

class TextureClass;

class KeyframedObjClass : public RenderObjClass {
 public:
  static constexpr int NAME_SIZE = 32;

  ~KeyframedObjClass() override;

  const char* Get_Name() const override { return Name; }
  void Set_Name(const char* name) override;
  int Get_Num_Polys() const override { return LODLevel == 0 ? 0 : int(Level_Cost(LODLevel)); }
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& p) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;

  // Levels of detail: MaxLevel + 1 levels, values from the cost of each level.
  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Increment_LOD() override { Set_LOD_Level(LODLevel + 1); }
  void Decrement_LOD() override { Set_LOD_Level(LODLevel - 1); }
  float Get_Cost() const override { return float(Get_Num_Polys()); }
  float Get_Value() const override { return LODValues[size_t(LODLevel)]; }
  float Get_Value_If_Finer() const override { return LODValues[size_t(LODLevel + 1)]; }
  void Set_LOD_Level(int level) override { LODLevel = level < 0 ? 0 : level > MaxLevel ? MaxLevel : level; }
  int Get_LOD_Level() const override { return LODLevel; }
  int Get_LOD_Count() const override { return MaxLevel + 1; }
  void Set_LOD_Bias(float bias) override;
  int Fill_LOD_Tables(float screen_area, float* values, float* costs) override;

  void Set_Visible(bool on) override;
  void Set_Hidden(bool on) override;
  void Set_Hidden_By_Animation(bool on) override;
  void Set_Always_Visible(bool on) override;
  // Cached world box: centre = world position + centre offset, extent = extent.
  virtual void Update_Cached_Box();

  void Set_Texture(TextureClass* texture);
  TextureClass* Peek_Texture() const { return Texture; }
  void Set_Shader(uint32_t shader) { Shader = shader; }
  uint32_t Get_Shader() const { return Shader; }
  void Set_Flags(uint32_t flags) { Flags = flags; }
  void Set_Animation_Duration(float seconds) { Duration = seconds; }
  float Get_Animation_Time() const { return AnimTime; }
  bool Is_Animating() const { return Animating; }
  const Vector3& Get_Extent() const { return Extent; }
  const SimpleMaterialClass& Peek_Material() const { return *Material; }

  // The animation time after one frame on the engine clock (time 1 without a duration; the loop
  // takes 1 off a time above 1 once per step).
  static float Advance_Animation_Time(float time, float duration, bool loop);
  // The shader word with the texturing bit set exactly when textured.
  static uint32_t Shader_For_Texture(uint32_t shader, bool textured);
  // Blended, not alpha-tested shaders go through the sorting renderer while sorting is on.
  static bool Use_Sorting_Path(uint32_t shader);

 protected:
  // max_level: the finest level; animating: whether a new object animates before it is shown.
  KeyframedObjClass(int max_level, bool animating, bool lighting);
  KeyframedObjClass(const KeyframedObjClass& that);
  // Everything shared but the material, which each object keeps for itself.
  void Copy_Shared(const KeyframedObjClass& that);
  // Name, centre offset and extent of a definition, the cached box, and the texture by name
  // (through the asset manager).
  void Init_From(const char* name, const Vector3& center, const Vector3& extent, const char* texture);
  // The cost of a level: 1e-6 for level 0, the face count of its mesh otherwise.
  virtual float Level_Cost(int level) const = 0;
  void Compute_LOD_Values(float screen_size);
  void Visibility_Changed();
  // With depth sorting off and the static sort lists on, a shader with a sort level of its own
  // puts the object on the static sort list at that level (drawn later by the list): true then.
  bool Hand_To_Static_Sort_List();

  float AnimTime = 0;
  float Duration = 0;
  bool Animating;
  float LODBias = 1.0f;
  int MaxLevel;
  int LODLevel;
  std::vector<float> LODValues;  // MaxLevel + 2 values: FLT_MAX, one per level, -1
  char Name[NAME_SIZE] = {};
  Vector3 CenterOffset{0, 0, 0};
  Vector3 Extent{1, 1, 1};
  Vector3 CurColor{0.75f, 0.75f, 0.75f};
  float CurAlpha = 1.0f;
  uint32_t Flags = 0;
  SimpleMaterialClass* Material;
  uint32_t Shader = ShaderBits::PRESET_ALPHA_TEXTURED;
  TextureClass* Texture = nullptr;
  AlignedBoxClass CachedBox;
};

// Little-endian vectors of definition records.
inline Vector3 Get_Record_Vector3(const uint8_t* p) {
  return Vector3(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4), bytes::Get_LE_Float(p + 8));
}
inline Vector2 Get_Record_Vector2(const uint8_t* p) { return Vector2(bytes::Get_LE_Float(p), bytes::Get_LE_Float(p + 4)); }
inline void Put_Record_Vector3(uint8_t* p, const Vector3& v) {
  bytes::Put_LE_Float(p, v.x), bytes::Put_LE_Float(p + 4, v.y), bytes::Put_LE_Float(p + 8, v.z);
}
inline void Put_Record_Vector2(uint8_t* p, const Vector2& v) {
  bytes::Put_LE_Float(p, v.x), bytes::Put_LE_Float(p + 4, v.y);
}

void Report_Missing_Definition(const char* kind, uint32_t size);

// Reads the sub-chunks of a sphere or ring chunk into a prototype: 1 the definition (its whole
// Def.SIZE bytes), 2 to 5 the prototype's four channels; other sub-chunks are skipped. The prototype,
// or null with a report when the chunk holds no whole definition.
template <class Proto, class C2, class C3, class C4, class C5>
Proto* Read_Keyframed_Chunk(ChunkReaderClass& reader, const char* kind, C2 Proto::*c2, C3 Proto::*c3, C4 Proto::*c4,
                            C5 Proto::*c5) {
  auto* proto = new Proto;
  bool have_def = false;
  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case 1: {
        uint8_t raw[decltype(proto->Def)::SIZE];
        if (reader.Read(raw, sizeof raw) == sizeof raw) {
          proto->Def.Read(raw);
          have_def = true;
        }
        break;
      }
      case 2: (proto->*c2).Load(reader); break;
      case 3: (proto->*c3).Load(reader); break;
      case 4: (proto->*c4).Load(reader); break;
      case 5: (proto->*c5).Load(reader); break;
      default: break;
    }
    reader.Close_Chunk();
  }
  if (!have_def) {
    Report_Missing_Definition(kind, decltype(proto->Def)::SIZE);
    delete proto;
    return nullptr;
  }
  return proto;
}

