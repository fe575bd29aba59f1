#pragma once
// Collections: a flat group of render objects that move together with one transform, without a
// tree, plus named placements (placeholders) and an optional point list, as read from the Q3D chunk
// 0x420. CollectionClass (class id 23) creates its members by name from the asset manager; a name
// no prototype answers is reported and left out.
//
// Chunk 0x420: header 0x421 first (32 bytes: u32 version, char name[16], u32 object count, 8 unused
// bytes); then in any order and number 0x422 (one object name, the whole chunk with its terminating
// zero), 0x423 (a placeholder: u32 unused, 12 floats - the three axis columns and the translation -,
// u32 name length n, then n bytes of name) and 0x440 (points, hmdldef.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/models/animobj.h"
#include "engine/models/hlod.h"

class ChunkReaderClass;
class PointListClass;

class CollectionDefClass {
 public:
  enum : uint32_t { CHUNK_COLLECTION = 0x420, CHUNK_HEADER = 0x421, CHUNK_OBJECT_NAME = 0x422,
                    CHUNK_PLACEHOLDER = 0x423, CHUNK_POINTS = 0x440 };
  static constexpr uint32_t HEADER_SIZE = 32;
  static constexpr uint32_t PLACEHOLDER_SIZE = 56;
  enum { LOAD_OK = 0, LOAD_ERROR = 2 };

  CollectionDefClass() = default;
  CollectionDefClass(const CollectionDefClass&) = delete;
  CollectionDefClass& operator=(const CollectionDefClass&) = delete;
  ~CollectionDefClass();

  // 0, or 2 when the first sub-chunk is not a readable header. A name without its terminating zero
  // or a placeholder shorter than its record and name is reported and left out.
  int Load(ChunkReaderClass& reader);

  const char* Get_Name() const { return Name.c_str(); }
  int Get_Object_Count() const { return int(ObjectNames.size()); }
  const char* Get_Object_Name(int index) const { return ObjectNames[size_t(index)].c_str(); }
  int Get_Placeholder_Count() const { return int(PlaceholderList.size()); }
  const PlaceholderClass& Get_Placeholder(int index) const { return PlaceholderList[size_t(index)]; }
  PointListClass* Peek_Points() const { return Points; }

 private:
  void Free();
  bool Read_Placeholder(ChunkReaderClass& reader);

  std::string Name;
  std::vector<std::string> ObjectNames;
  PointListClass* Points = nullptr;
  std::vector<PlaceholderClass> PlaceholderList;
};

class CollectionClass : public CompositeRenderObjClass {
 public:
  CollectionClass();
  explicit CollectionClass(const CollectionDefClass& def);
  CollectionClass(const CollectionClass& source);
  CollectionClass& operator=(const CollectionClass&) = delete;
  ~CollectionClass() override;

  RenderObjClass* Clone() const override { return new CollectionClass(*this); }
  int Class_ID() const override { return CLASSID_COLLECTION; }
  int Get_Num_Polys() const override;
  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;

  int Get_Num_Sub_Objects() const override { return int(SubObjects.size()); }
  RenderObjClass* Get_Sub_Object(int index) const override;
  bool Add_Sub_Object(RenderObjClass* object) override;
  bool Remove_Sub_Object(RenderObjClass* object) override;
  void Refresh_Sub_Object_Transforms() override;

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = LocalSphere; }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = LocalBox; }
  void Refresh_Local_Bounds() override;

  void Get_Point(int index, Vector3& point) const override;
  void Scale(float x, float y, float z) override;
  void Scale(float factor) override;

  int Get_Placeholder_Count() const { return int(PlaceholderList.size()); }
  // A copy of placeholder n (in the collection's own space); false, out untouched, out of range.
  bool Get_Placeholder(int index, PlaceholderClass& out) const;
  int Get_Point_Count() const;

 private:
  void Take(RenderObjClass* object);

  std::vector<PlaceholderClass> PlaceholderList;
  std::vector<RenderObjClass*> SubObjects;
  PointListClass* Points = nullptr;
  SphereClass LocalSphere{{0, 0, 0}, 0.0f};
  AlignedBoxClass LocalBox{{0, 0, 0}, {0, 0, 0}};
};

class CollectionPrototypeClass : public PrototypeClass {
 public:
  explicit CollectionPrototypeClass(CollectionDefClass* def) : Def(def) {}  // takes ownership
  const char* Get_Name() const override { return Def->Get_Name(); }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_COLLECTION; }
  RenderObjClass* Create() override;

 private:
  std::unique_ptr<CollectionDefClass> Def;
};

class CollectionLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return CollectionDefClass::CHUNK_COLLECTION; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern CollectionLoaderClass TheCollectionLoader;
