#pragma once
// Models for the HUD window tests: a model named in the table is made with sub-objects of the given
// names (each a small render object of its own, found by name); any other known name is a plain model.

#include <map>
#include <string>
#include <vector>

#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace hudtest {

class PartObj : public RenderObjClass {
 public:
  explicit PartObj(std::string name) : Name(std::move(name)) {}
  void Render(RenderContextClass&) override {}
  const char* Get_Name() const override { return Name.c_str(); }
  std::string Name;
};

class PartsModel : public RenderObjClass {
 public:
  PartsModel(const std::string& name, const std::vector<std::string>& parts) : Name(name) {
    for (const std::string& part : parts) Parts[part] = new PartObj(part);
  }
  ~PartsModel() override {
    for (auto& [name, part] : Parts) part->Release_Ref();
  }
  void Render(RenderContextClass&) override {}
  const char* Get_Name() const override { return Name.c_str(); }
  RenderObjClass* Get_Sub_Object_By_Name(const char* name) const override {
    auto found = Parts.find(name != nullptr ? name : "");
    if (found == Parts.end()) return nullptr;
    found->second->Add_Ref();
    return found->second;
  }
  bool Remove_Sub_Object(RenderObjClass*) override { return true; }
  std::string Name;
  std::map<std::string, PartObj*> Parts;
};

class HudBarAssets : public QF3DAssetManager {
 public:
  RenderObjClass* Create_Render_Obj(const char* name) override {
    if (name == nullptr) return nullptr;
    auto found = Models.find(name);
    if (found != Models.end()) return new PartsModel(name, found->second);
    for (const std::string& plain : Plain)
      if (plain == name) return new PartObj(name);
    return nullptr;
  }
  std::map<std::string, std::vector<std::string>> Models;
  std::vector<std::string> Plain;
};

}  // namespace hudtest
