#pragma once
// Decals: a decal generator is a projector that stamps its material into the meshes it touches (the
// meshes cut the decal polygons themselves and add themselves to the generator); decal systems hand
// generators out, give every decal a 32-bit id and remember which meshes carry which decal, so that
// decals can be taken off again.
//
// Use: Begin_Decal, set the generator's transform, projection and material, ask each candidate
// object to Create_Decal with it, End_Decal. Lists hold no references on the meshes; a mesh that
// goes away leaves every list by itself (and its decal code reports Mesh_Removed).

#include <cstdint>

#include "Qflib/multilist.h"
#include "engine/device/projector.h"

class DecalSystemBaseClass;
class MaterialPassClass;
class RenderObjClass;

class DecalGeneratorClass : public ProjectorClass {
 public:
  DecalGeneratorClass(uint32_t id, DecalSystemBaseClass* system);
  ~DecalGeneratorClass() override;

  uint32_t Get_Decal_ID() const { return DecalID; }
  DecalSystemBaseClass* Peek_Decal_System() const { return System; }

  // Prepares the mapper for one mesh: mesh space to projector clip space, sized by the width of the
  // material's stage-0 texture (64 texels when it has none). While texturing is switched off the
  // mapper keeps its previous matrix.
  void Set_Mesh_Transform(const Matrix3x4& mesh_transform);
  // The projective texture coordinate of a mesh-space point (after Set_Mesh_Transform).
  void Transform_Point(const Vector3& point, Vector3& out) const { Mapper->Transform_Point(point, out); }

  // A mesh that took the decal; the same mesh is listed once.
  void Add_Mesh(RenderObjClass* mesh);
  const MultiLinkListClass& Get_Mesh_List() const { return MeshList; }

  MaterialPassClass* Get_Material() const { return Material; }
  void Set_Min_Facing(float value) { MinFacing = value; }
  float Get_Min_Facing() const { return MinFacing; }
  void Apply_To_Translucent_Meshes(bool on) { ApplyToTranslucentMeshes = on; }
  bool Is_Applied_To_Translucent_Meshes() const { return ApplyToTranslucentMeshes; }

 private:
  DecalSystemBaseClass* System;
  uint32_t DecalID;
  float MinFacing = 0.0f;
  bool ApplyToTranslucentMeshes = false;
  MaterialPassClass* Material;
  MultiLinkListClass MeshList;
};

// Hands out generators with ids from one program-wide counter and keeps no records.
class DecalSystemBaseClass {
 public:
  DecalSystemBaseClass() = default;
  virtual ~DecalSystemBaseClass() = default;
  DecalSystemBaseClass(const DecalSystemBaseClass&) = delete;
  DecalSystemBaseClass& operator=(const DecalSystemBaseClass&) = delete;

  virtual DecalGeneratorClass* Begin_Decal();
  // Takes the generator back and deletes it.
  virtual void End_Decal(DecalGeneratorClass* generator);
  // A mesh's decal record went away (the mesh code passes the mesh that carried it).
  virtual void Mesh_Removed(uint32_t /*decal_id*/, RenderObjClass* /*mesh*/) {}
  virtual uint32_t Next_Decal_Id();

 private:
  static inline uint32_t DecalIdCounter = 0;
};

// A table of decal slots in rows: a decal id is (row << 16) | index, and each slot holds the last
// decal stamped into it (starting a decal in an occupied slot takes the old one off its meshes).
// Client decal managers choose the current row and index before each Begin_Decal.
class DecalSystemClass : public DecalSystemBaseClass {
 public:
  DecalSystemClass(int row_count, const int* entry_counts);
  ~DecalSystemClass() override;

  DecalGeneratorClass* Begin_Decal() override;
  void End_Decal(DecalGeneratorClass* generator) override;
  void Mesh_Removed(uint32_t decal_id, RenderObjClass* mesh) override;
  uint32_t Next_Decal_Id() override { return (CurrentRow << 16) | (CurrentIndex & 0xFFFF); }

  void Set_Current_Slot(uint32_t row, uint32_t index) {
    CurrentRow = row;
    CurrentIndex = index;
  }
  void Remove_Decal(uint32_t row, uint32_t index);
  void Remove_Decal_Row(uint32_t row);
  // The meshes that carry the decal of a slot (null for a table without slots).
  const MultiLinkListClass* Peek_Slot(uint32_t decal_id) const;

 protected:
  uint32_t CurrentRow = 0;
  uint32_t CurrentIndex = 0;

 private:
  struct RowStruct {
    MultiLinkListClass* Entries = nullptr;
    int Count = 0;
  };
  // The slot of an id, row and index clamped to the last row and the last entry of that row.
  MultiLinkListClass* Slot(uint32_t decal_id) const;
  // Delete_Decal (id) on every mesh of the slot, which is left empty.
  static void Clear_Slot(MultiLinkListClass& slot, uint32_t decal_id);

  RowStruct* Rows = nullptr;
  int RowCount = 0;
};
