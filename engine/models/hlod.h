#pragma once
// Hierarchical level-of-detail models.
//
// HLODDefClass is the stored form, read from the Q3D chunk 0x700: the model's name, its tree's name,
// per level (coarsest first) the render objects of the level with their pivots and the largest
// screen size the level may be drawn at, the aggregates (objects on pivots drawn whatever the level)
// and the bone placeholders (named pivots). It holds names only.
//
// Chunk 0x700: header 0x701 (40 bytes: u32 version, u32 level count, char name[16], char tree
// name[16]); then exactly that many level chunks 0x702; then 0x705 (aggregates, laid out as a level)
// and 0x706 (placeholders) in any order. A level holds an array header 0x703 (8 bytes: u32 count,
// float max screen size) followed by that many entries 0x704 (36 bytes: u32 pivot, char name[32]).
//
// HLODClass is the render object of every hierarchical model (class id 25): an animated hierarchy
// whose visible parts are other render objects bound to pivots, in levels of which exactly one is
// drawn. Each frame the scene's visibility pass registers a visible HLOD with the predictive LOD
// optimizer (predlod.h), which moves its level to fit the frame's polygon budget using the cost and
// value tables kept here. Every HLOD has at least one level (a definition without levels gives one
// empty level). Models that cannot be created, and models or placeholders on pivots the tree does
// not hold, are reported and left out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/refcount.h"
#include "Qflib/wwstring.h"
#include "engine/core/assetmgr.h"
#include "engine/math/matrix3x4.h"
#include "engine/models/animobj.h"

class ChunkReaderClass;
class HierarchyModelDefClass;
class PointListClass;

// A named placement (the transform in the owner's space or in world space, as the owner says).
struct PlaceholderClass {
  StringClass Name;
  Matrix3x4 Transform;
};

// Bone placeholders of an HLOD definition, shared with every HLOD built from it.
class BonePlaceholderListClass : public RefCountedClass {
 public:
  struct Record {
    uint32_t Pivot = 0;
    char Name[32] = {};
  };
  explicit BonePlaceholderListClass(int count) : Records(size_t(count)) {}
  int Count() const { return int(Records.size()); }
  const Record& Get(int index) const { return Records[size_t(index)]; }
  Record& Get(int index) { return Records[size_t(index)]; }

 private:
  std::vector<Record> Records;
};

class HLODDefClass {
 public:
  enum : uint32_t {
    CHUNK_HLOD = 0x700,
    CHUNK_HEADER = 0x701,
    CHUNK_LOD_ARRAY = 0x702,
    CHUNK_ARRAY_HEADER = 0x703,
    CHUNK_ARRAY_ENTRY = 0x704,
    CHUNK_AGGREGATE_ARRAY = 0x705,
    CHUNK_PLACEHOLDER_ARRAY = 0x706,
  };
  static constexpr uint32_t HEADER_SIZE = 40;
  static constexpr uint32_t ARRAY_HEADER_SIZE = 8;
  static constexpr uint32_t ENTRY_SIZE = 36;
  // The smallest chunk (header and record) a level and an entry take in a file.
  static constexpr uint32_t MIN_LEVEL_BYTES = 8;
  static constexpr uint32_t MIN_ENTRY_BYTES = 8 + ENTRY_SIZE;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  struct HLODDefModelArrayStruct {
    float MaxScreenSize = 3.4028235e38f;
    std::vector<std::string> ModelNames;
    std::vector<int> BoneIndices;
    int Model_Count() const { return int(ModelNames.size()); }
  };

  HLODDefClass() = default;
  HLODDefClass(const HLODDefClass&) = delete;
  HLODDefClass& operator=(const HLODDefClass&) = delete;
  ~HLODDefClass() { Free(); }

  void Free();
  // Reads the open 0x700 chunk: 0, or 2 when the header or a level chunk is missing or short, or the
  // header announces more levels than the chunk can hold. Short arrays keep what was read.
  int Load(ChunkReaderClass& reader);

  const char* Get_Name() const { return Name.c_str(); }
  const char* Get_Hierarchy_Name() const { return HierarchyName.c_str(); }
  int Get_Level_Count() const { return int(Levels.size()); }
  const HLODDefModelArrayStruct& Get_Level(int level) const { return Levels[size_t(level)]; }
  const HLODDefModelArrayStruct& Get_Aggregates() const { return Aggregates; }
  BonePlaceholderListClass* Peek_Placeholders() const { return Placeholders; }

 private:
  bool Read_Header(ChunkReaderClass& reader);
  bool Read_Model_Array(HLODDefModelArrayStruct& target, ChunkReaderClass& reader);
  bool Read_Placeholders(ChunkReaderClass& reader);

  std::string Name;
  std::string HierarchyName;
  uint32_t HeaderLevelCount = 0;
  std::vector<HLODDefModelArrayStruct> Levels;
  HLODDefModelArrayStruct Aggregates;
  BonePlaceholderListClass* Placeholders = nullptr;
};

class HLODClass : public AnimatedHierarchyClass {
 public:
  // Flag bit: the aggregates are drawn at the HLOD's own level.
  static constexpr uint32_t AGGREGATES_FOLLOW_LOD = 0x10000;
  static constexpr float NO_SIZE_LIMIT = 3.4028235e38f;

  explicit HLODClass(const HLODDefClass& def);
  explicit HLODClass(const HierarchyModelDefClass& def);
  // Object i of the list fills level i (the list runs coarsest first); the caller keeps its
  // references. Null entries give empty levels.
  HLODClass(const char* name, RenderObjClass* const* objects, int count);
  HLODClass(const HLODClass& source);
  HLODClass& operator=(const HLODClass&) = delete;
  ~HLODClass() override;

  // Fills the asset manager's entries of hierarchy models (0x300) and adds the loaders of HLODs
  // (0x700), distance LODs (0x400), collections (0x420) and aggregates (0x600) to every asset manager
  // made from then on.
  static void Install_Asset_Hooks();
  static void Remove_Asset_Hooks();

  RenderObjClass* Clone() const override { return new HLODClass(*this); }
  int Class_ID() const override { return CLASSID_HLOD; }
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;

  int Get_Num_Sub_Objects() const override;
  RenderObjClass* Get_Sub_Object(int index) const override;
  bool Add_Sub_Object(RenderObjClass* object) override { return Attach_To_Bone(object, 0); }
  bool Remove_Sub_Object(RenderObjClass* object) override;
  int Get_Num_Sub_Objects_On_Bone(int bone_index) const override;
  RenderObjClass* Get_Bone_Sub_Object(int index, int bone_index) const override;
  int Get_Sub_Object_Bone(RenderObjClass* object) const override;
  using AnimatedHierarchyClass::Attach_To_Bone;
  bool Attach_To_Bone(RenderObjClass* object, int bone_index) override;
  void Refresh_Sub_Object_Transforms() override;

  void Set_Animation(HAnimComboClass* combo) override;
  void Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1, float percentage) override;
  void Set_Animation(HAnimClass* anim, float frame, int play_mode) override;
  void Set_Animation() override;

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;

  const SphereClass& Get_Bounding_Sphere() const override;
  const AlignedBoxClass& Get_Bounding_Box() const override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Refresh_Local_Bounds() override;

  void Register_With_LOD_Optimizer(CameraClass* camera) override;
  void Compute_LOD_Factors() override;
  void Increment_LOD() override;
  void Decrement_LOD() override;
  float Get_Cost() const override { return Costs[size_t(CurrentLevel)]; }
  float Get_Value() const override { return Values[size_t(CurrentLevel)]; }
  float Get_Value_If_Finer() const override { return Values[size_t(CurrentLevel) + 1]; }
  void Set_LOD_Level(int level) override;
  int Get_LOD_Level() const override { return CurrentLevel; }
  int Get_LOD_Count() const override { return Get_Lod_Count(); }
  void Set_LOD_Bias(float bias) override;
  // values needs room for the level count plus one, costs for the level count.
  int Fill_LOD_Tables(float screen_area, float* values, float* costs) override;
  RenderObjClass* Get_Current_LOD() override;

  int Get_Num_Points() const override;
  void Get_Point(int index, Vector3& point) const override;
  void Scale(float factor) override;
  void Scale(float /*x*/, float /*y*/, float /*z*/) override {}
  void Set_Hidden(bool on) override;

  void Set_Max_Screen_Size(int level, float size);
  float Get_Max_Screen_Size(int level) const;
  int Get_Lod_Count() const { return int(Levels.size()); }
  int Get_Lod_Model_Count(int level) const;
  RenderObjClass* Peek_Lod_Model(int level, int index) const;
  RenderObjClass* Get_Lod_Model(int level, int index) const;
  int Get_Lod_Model_Bone(int level, int index) const;
  int Get_Aggregate_Count() const { return int(AggregateList.Models.size()); }
  RenderObjClass* Peek_Aggregate(int index) const;
  RenderObjClass* Get_Aggregate(int index) const;
  int Get_Aggregate_Bone(int index) const;
  // Adds a model to a level at a pivot; false (nothing changed) for a level or pivot out of range.
  bool Add_Lod_Model(int level, RenderObjClass* model, int bone_index);
  bool Has_Null_Level() const;
  void Set_Null_Level(bool include);
  int Get_Placeholder_Count() const;
  // Placeholder n in world space (the tree in its bind pose under the HLOD's transform). False, an
  // empty name and the identity without placeholders, for an index out of range, or for a
  // placeholder on a pivot the tree does not hold.
  bool Get_Placeholder(int index, PlaceholderClass& out);

  void Set_Aggregates_Follow_LOD(bool on) { Set_Bit(AGGREGATES_FOLLOW_LOD, on); }
  bool Get_Aggregates_Follow_LOD() const { return (Bits & AGGREGATES_FOLLOW_LOD) != 0; }
  int Get_Box_Model_Index() const { return BoxModelIndex; }
  float Get_LOD_Bias() const { return LODBias; }
  // The level's factors as Compute_LOD_Factors left them: base cost, area cost, value factor.
  float Get_Base_Cost(int level) const { return Levels[size_t(level)].BaseCost; }
  float Get_Value_Factor(int level) const { return Levels[size_t(level)].ValueFactor; }

 private:
  struct HLODModelEntry {
    RenderObjClass* Model = nullptr;
    int Pivot = 0;
  };
  struct HLODLevelClass {
    std::vector<HLODModelEntry> Models;
    float MaxScreenSize = NO_SIZE_LIMIT;
    float BaseCost = 0.0f;
    float AreaCost = 0.0f;
    float ValueFactor = 0.0f;
  };

  void Init_Levels(int count);
  void Finish();
  void Free();
  bool Valid_Pivot(int pivot) const;
  const Matrix3x4& Pivot_Transform(int pivot) const;
  // Creates the model by name and appends it to the level; a name no prototype answers, or a pivot
  // outside the tree, is reported and skipped.
  void Add_Named_Model(HLODLevelClass& level, const char* name, int pivot);
  void Take_Model(HLODLevelClass& level, RenderObjClass* model, int pivot);
  void Switch_Level(int level);
  void Invalidate_Pose();
  template <class F>
  void For_Each_Entry(F f) const {
    for (const HLODLevelClass& level : Levels)
      for (const HLODModelEntry& e : level.Models) f(e);
    for (const HLODModelEntry& e : AggregateList.Models) f(e);
  }
  template <class F>
  bool Any_Finest_Or_Aggregate(F f);

  int CurrentLevel = 0;
  std::vector<HLODLevelClass> Levels;
  int BoxModelIndex = -1;
  std::vector<float> Costs;
  std::vector<float> Values;
  HLODLevelClass AggregateList;
  PointListClass* Points = nullptr;
  BonePlaceholderListClass* Placeholders = nullptr;
  float LODBias = 1.0f;
  SphereClass LocalSphere{{0, 0, 0}, 0.0f};
  AlignedBoxClass LocalBox{{0, 0, 0}, {0, 0, 0}};
};

// Guards the making of models out of other models by name: a model that names itself (directly or
// through others), nesting deeper than MAX_DEPTH, or more than MAX_PARTS models made under one outer
// model, is refused with a report instead of recursing or running without end. Main thread only.
class ModelBuildGuard {
 public:
  static constexpr int MAX_DEPTH = 16;
  static constexpr int MAX_PARTS = 20000;
  explicit ModelBuildGuard(const char* name);
  ~ModelBuildGuard();
  ModelBuildGuard(const ModelBuildGuard&) = delete;
  ModelBuildGuard& operator=(const ModelBuildGuard&) = delete;
  bool Refused() const { return Refuse; }

 private:
  bool Refuse = false;
};

class HLODPrototypeClass : public PrototypeClass {
 public:
  explicit HLODPrototypeClass(HLODDefClass* def) : Def(def) {}  // takes ownership
  const char* Get_Name() const override { return Def->Get_Name(); }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_HLOD; }
  RenderObjClass* Create() override;
  const HLODDefClass& Get_Definition() const { return *Def; }

 private:
  std::unique_ptr<HLODDefClass> Def;
};

class HLODLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return HLODDefClass::CHUNK_HLOD; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern HLODLoaderClass TheHLODLoader;
