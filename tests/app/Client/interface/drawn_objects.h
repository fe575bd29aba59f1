#pragma once
// Render objects that log their drawing, and a level pass that draws a sort list without the engine.

#include <string>
#include <vector>

#include "app/Client/interface/interface_sort_list.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/mesh/matinfo.h"

inline std::vector<std::string>& Drawn() {
  static std::vector<std::string> drawn;
  return drawn;
}

class Named : public RenderObjClass {
 public:
  explicit Named(std::string name) : Name(std::move(name)) {}
  void Render(RenderContextClass&) override { Drawn().push_back(Name); }
  std::string Name;
};

// A model that counts as a mesh (it has material info), so that its clone can be highlighted.
class MeshLikeModel : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  RenderObjClass* Clone() const override { return new MeshLikeModel; }
  ~MeshLikeModel() override { Info->Release_Ref(); }
  MaterialInfoClass* Get_Material_Info() override {
    Info->Add_Ref();
    return Info;
  }
  MaterialInfoClass* Info = new MaterialInfoClass();
};

inline void Test_Pass(InterfaceRenderListClass* list, SceneClass*, CameraClass* camera) {
  RenderContextClass context(*camera);
  list->Render_And_Clear(context);
}
