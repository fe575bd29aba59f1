#pragma once
// Render objects that log their drawing, and a level pass that draws a sort list without the engine.

#include <string>
#include <vector>

#include "app/Client/interface/interface_sort_list.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"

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

inline void Test_Pass(InterfaceRenderListClass* list, SceneClass*, CameraClass* camera) {
  RenderContextClass context(*camera);
  list->Render_And_Clear(context);
}
