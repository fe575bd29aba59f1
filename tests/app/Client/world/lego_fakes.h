/*
 * Gives tests a model with a skeleton whose use can be read back afterwards. Index 0 stands for
 * the object itself and the named bones start at 1, so both the name lookup and the transform
 * lookup shift by one. Bone calls append text to one log in call order, while attachments also
 * land in a map from object to bone.
 */
#pragma once
// A render object with named bones that records bone control and attachments, for the lego tests.

#include <map>
#include <string>
#include <vector>

#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"

namespace legotest {

class BonedRObj : public RenderObjClass {
 public:
  // Bone i+1 is names[i], placed at the given x along the model.
  BonedRObj(std::vector<std::string> names, std::vector<float> xs) : Names(std::move(names)) {
    for (size_t i = 0; i < Names.size(); ++i) {
      Matrix3x4 m;
      m.Set_Translation(Vector3(i < xs.size() ? xs[i] : 0.0f, 0.0f, 0.0f));
      Bones.push_back(m);
    }
  }
  void Render(RenderContextClass&) override {}
  int Get_Num_Bones() const override { return int(Names.size()) + 1; }
  int Get_Bone_Index(const char* name) const override {
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == name) return int(i) + 1;
    // An unknown name gives 0, which the transform lookup turns into the object's own transform.
    return 0;
  }
  const Matrix3x4& Get_Bone_Transform(const char* name) override { return Get_Bone_Transform(Get_Bone_Index(name)); }
  const Matrix3x4& Get_Bone_Transform(int index) override {
    if (index < 1 || index > int(Bones.size())) return Get_Transform();
    return Bones[size_t(index) - 1];
  }
  void Take_Bone_Control(int index) override { Log.push_back("take " + std::to_string(index)); }
  void Release_Bone_Control(int index) override { Log.push_back("release " + std::to_string(index)); }
  void Set_Controlled_Bone_Transform(int index, const Matrix3x4&, bool) override {
    Log.push_back("set " + std::to_string(index));
  }
  bool Attach_To_Bone(RenderObjClass* object, int index) override {
    Log.push_back("attach " + std::to_string(index));
    // The key is a plain pointer and no reference is taken; hanging the same object again
    // overwrites its bone.
    Hung[object] = index;
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    Log.push_back("remove");
    Hung.erase(object);
    return true;
  }

  std::vector<std::string> Names;
  std::vector<Matrix3x4> Bones;
  std::vector<std::string> Log;
  std::map<RenderObjClass*, int> Hung;
};

}  // namespace legotest
