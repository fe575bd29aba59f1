#pragma once
// ProjectedDecalManagerClass: the table of projected decal kinds (damage marks) read from an INI file,
// and the aiming and dressing of a decal generator for one decal of one object. The caller then has
// the object's render object create the decal with the generator.
//
// File: sections "Decal000", "Decal001", ... read from 0 up to the first missing one; section k is
// kind k with "BaseSize" (above 0), "Texture" (at most 254 characters) and "Lighting". Bad entries are
// reported and kept; sections after a gap are reported and not read.
//
// The generator looks back at the object from twice its bounding radius along the request's
// direction. Its side axes are (-uy, ux, 0) and (-ux·uz, -uy·uz, ux²+uy²), which shrink as the
// direction tilts toward the z axis; a direction along z itself takes the unit axes x and (0, ±1, 0).

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

class DecalGeneratorClass;
class RenderObjClass;
class TextureClass;

struct ProjectedDecalAsset {
  ProjectedDecalAsset() = default;
  ProjectedDecalAsset(const ProjectedDecalAsset& other);
  ProjectedDecalAsset& operator=(const ProjectedDecalAsset& other);
  ~ProjectedDecalAsset();

  float BaseSize = 0.0f;
  TextureClass* Texture = nullptr;  // one reference
  bool Lighting = false;
};

struct ProjDecalStruct {
  Vector3 Direction{0.0f, 0.0f, 1.0f};  // unit, from the object's centre toward the decal's side
  int32_t ProjDecalAssetID = 0;
  float Scale = 1.0f;
};

class ProjectedDecalManagerClass {
 public:
  static constexpr uint32_t LIT_SHADER = 0x984B3;
  static constexpr uint32_t UNLIT_SHADER = 0x980B3;
  static constexpr int MAX_TEXTURE_NAME = 254;

  // Replaces the table with the kinds of the file.
  void Load(const char* ini_name);
  // Aims and dresses the generator for the request on the object; a request outside the table, a
  // missing generator or object, an unusable direction, or a size that is not above 0 is reported and leaves the generator as it was.
  void Setup_Generator(DecalGeneratorClass* generator, const ProjDecalStruct& proj_decal, RenderObjClass* object) const;

  int Kind_Count() const { return int(ProjectedDecalAssetTable.size()); }
  const ProjectedDecalAsset& Peek_Kind(int index) const { return ProjectedDecalAssetTable.at(size_t(index)); }

 private:
  std::vector<ProjectedDecalAsset> ProjectedDecalAssetTable;
};
