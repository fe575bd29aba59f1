#pragma once
// Shared pieces of the in-game window tests: a render object with a box of a chosen size that counts how
// often it is moved, and one with named bones at chosen places.

#include <map>
#include <string>

#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix3x4.h"

namespace hudtest {

// A box of the given half extents around its position.
class BoxObj : public RenderObjClass {
 public:
  BoxObj(float ex, float ey, float ez = 0.0f) : Extent(ex, ey, ez) {}
  void Render(RenderContextClass&) override {}
  const char* Get_Name() const override { return "box"; }
  void Set_Position(const Vector3& position) override {
    ++Moves;
    RenderObjClass::Set_Position(position);
  }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass(Vector3(0, 0, 0), Extent); }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override {
    sphere = SphereClass(Vector3(0, 0, 0), Extent.x > Extent.y ? Extent.x : Extent.y);
  }
  int Get_Sort_Level() const override { return Level; }
  Vector3 Extent;
  int Moves = 0;
  int Level = 0;
};

// Bones by name (index 1 up; 0 is the object itself, as for a model without that bone).
class BonyObj : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Add_Bone(const std::string& name, float x, float y) {
    Matrix3x4 m;
    m.Set_Translation(Vector3(x, y, 0));
    Names[name] = int(Bones.size()) + 1;
    Bones[int(Bones.size()) + 1] = m;
  }
  int Get_Bone_Index(const char* name) const override {
    auto it = Names.find(name);
    return it == Names.end() ? 0 : it->second;
  }
  const Matrix3x4& Get_Bone_Transform(int index) override {
    auto it = Bones.find(index);
    return it == Bones.end() ? Get_Transform() : it->second;
  }
  const Matrix3x4& Get_Bone_Transform(const char* name) override { return Get_Bone_Transform(Get_Bone_Index(name)); }
  std::map<std::string, int> Names;
  std::map<int, Matrix3x4> Bones;
};

}  // namespace hudtest
