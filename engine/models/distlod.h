#pragma once
// Distance level-of-detail models: whole models of one object, each drawn within a band of camera
// distances, as read from the Q3D chunk 0x400 (header 0x401: u32 version, char name[16], u32 level
// count of which the low 16 bits count; then one 0x402 per level, finest first: char model name[32],
// float near distance, float far distance).
//
// The prototype does not hand out the distance LOD itself: Create turns its models into an HLOD
// (coarsest level first) whose level the LOD optimizer picks by screen size. DistanceLODClass (class
// id 2) is nonetheless a complete render object that steps one level per frame by a cheap estimate
// of the camera's distance. A level whose model cannot be made is reported and left out.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/models/animobj.h"

class ChunkReaderClass;

class DistanceLODDefClass {
 public:
  enum : uint32_t { CHUNK_DISTLOD = 0x400, CHUNK_HEADER = 0x401, CHUNK_LEVEL = 0x402 };
  static constexpr uint32_t HEADER_SIZE = 24;
  static constexpr uint32_t LEVEL_SIZE = 40;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  struct Level {
    std::string ModelName;
    float NearDistance = 0.0f;
    float FarDistance = 0.0f;
  };

  // 0, or 2 when the header or a level is missing or short.
  int Load(ChunkReaderClass& reader);
  const char* Get_Name() const { return Name.c_str(); }
  int Get_Level_Count() const { return int(Levels.size()); }
  const Level& Get_Level(int index) const { return Levels[size_t(index)]; }

 private:
  std::string Name;
  std::vector<Level> Levels;
};

class DistanceLODClass : public CompositeRenderObjClass {
 public:
  explicit DistanceLODClass(const DistanceLODDefClass& def);
  DistanceLODClass(const DistanceLODClass& source);
  DistanceLODClass& operator=(const DistanceLODClass&) = delete;
  ~DistanceLODClass() override;

  RenderObjClass* Clone() const override { return new DistanceLODClass(*this); }
  int Class_ID() const override { return CLASSID_DISTLOD; }
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;

  int Get_Num_Sub_Objects() const override { return int(Levels.size()); }
  RenderObjClass* Get_Sub_Object(int index) const override;
  using CompositeRenderObjClass::Attach_To_Bone;
  bool Attach_To_Bone(RenderObjClass* object, int bone_index) override;

  void Set_Animation(HAnimComboClass* combo) override;
  void Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1, float percentage) override;
  void Set_Animation(HAnimClass* anim, float frame, int play_mode) override;
  void Set_Animation() override;
  HAnimClass* Peek_Animation() const override;
  int Get_Num_Bones() const override;
  const char* Get_Bone_Name(int bone_index) const override;
  int Get_Bone_Index(const char* bone_name) const override;
  const Matrix3x4& Get_Bone_Transform(const char* bone_name) override;
  const Matrix3x4& Get_Bone_Transform(int bone_index) override;
  void Take_Bone_Control(int bone_index) override;
  void Release_Bone_Control(int bone_index) override;
  bool Is_Bone_Controlled(int bone_index) const override;
  void Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) override;

  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;

  int Get_Num_Points() const override;
  void Get_Point(int index, Vector3& point) const override;
  void Scale(float x, float y, float z) override;
  void Scale(float factor) override;

  int Get_Current_Level() const { return CurrentLevel; }
  float Get_Near_Distance(int level) const { return Levels[size_t(level)].NearDistance; }
  float Get_Far_Distance(int level) const { return Levels[size_t(level)].FarDistance; }
  void Set_Near_Distance(int level, float d) { Levels[size_t(level)].NearDistance = d; }
  void Set_Far_Distance(int level, float d) { Levels[size_t(level)].FarDistance = d; }

 private:
  struct Level {
    RenderObjClass* Model = nullptr;
    float NearDistance = 0.0f;
    float FarDistance = 0.0f;
  };
  RenderObjClass* Finest() const { return Levels.empty() ? nullptr : Levels.front().Model; }
  RenderObjClass* Current() const { return Levels.empty() ? nullptr : Levels[size_t(CurrentLevel)].Model; }
  void Update_Level(const Vector3& camera);
  template <class F>
  void For_Each_Model(F f) const {
    for (const Level& l : Levels)
      if (l.Model) f(l.Model);
  }

  int CurrentLevel = 0;
  std::vector<Level> Levels;
};

class DistanceLODPrototypeClass : public PrototypeClass {
 public:
  explicit DistanceLODPrototypeClass(DistanceLODDefClass* def) : Def(def) {}  // takes ownership
  const char* Get_Name() const override { return Def->Get_Name(); }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_DISTLOD; }
  // An HLOD of the definition's models, coarsest level first.
  RenderObjClass* Create() override;

 private:
  std::unique_ptr<DistanceLODDefClass> Def;
};

class DistanceLODLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return DistanceLODDefClass::CHUNK_DISTLOD; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern DistanceLODLoaderClass TheDistanceLODLoader;
