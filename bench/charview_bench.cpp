// The character view at 800 x 600 through the 3D device on the software rasteriser (run headless with
// SDL_VIDEODRIVER=offscreen):
// - BM_CharView_Build: building the view with its eighteen class figures, then shutting it down.
// - BM_CharView_Frame: one rendered frame with the narrator, the two class figures on the turning
//   platform, a backdrop and an interface of 40 panels. The figure to read is the counter
//   share_of_16ms: the part of a 16 ms frame that the view's frame takes. The frames run on the
//   manual clock (16 ms each), on which the device's present waits for no display, and are finished
//   (glFinish) inside their timing.
// Figures are stand-ins of 2,000 lit triangles each, made through the view's figure services (the
// avatar model plugs in there), so the figures measure the view's own work and the drawing of its
// scenes, not the avatar model's.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr int kW = 800, kH = 600;

// A grid of quads (2 x cells x cells triangles) of side `size`, facing +z, in one colour.
DynamicMeshClass* Grid(int cells, float size, const Vector4& color, bool lit) {
  auto* mesh = new DynamicMeshClass(cells * cells * 2 + 8, (cells + 1) * (cells + 1) * 2 + 8);
  VertexMaterialClass* material = nullptr;
  if (lit) {
    material = new VertexMaterialClass;
    material->Set_Lighting(true);
    material->Set_Diffuse(color.x, color.y, color.z);
  } else {
    material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  }
  mesh->Set_Vertex_Material(material);
  if (material != nullptr) material->Release_Ref();
  mesh->Set_Shader(ShaderClass::Preset_Opaque_Untextured);
  mesh->Set_Color(color);
  const float step = size / float(cells);
  for (int row = 0; row < cells; ++row) {
    mesh->Begin_Tri_Strip();
    for (int col = 0; col <= cells; ++col) {
      const float x = -size / 2 + float(col) * step;
      const float z = 2.0f * std::sin(float(col + row));
      // Upper vertex first: counter-clockwise seen from +z.
      mesh->Location(x, -size / 2 + float(row + 1) * step, z);
      mesh->End_Vertex();
      mesh->Location(x, -size / 2 + float(row) * step, z);
      mesh->End_Vertex();
    }
    mesh->End_Tri_Strip();
  }
  return mesh;
}

// A stage of named bones that draws what hangs on them.
class Stage : public RenderObjClass {
 public:
  Stage() {
    Bones["platform"] = Vector3(0, 0, 0);
    Bones["NARRATOR"] = Vector3(-150, -20, 0);
    Bones["male"] = Vector3(-60, 0, 0);
    Bones["female"] = Vector3(60, 0, 0);
    Bones["CAMERA"] = Vector3(0, 0, 300);
  }
  ~Stage() override {
    for (auto& hung : Hung) {
      hung.Object->Set_Container(nullptr);
      hung.Object->Release_Ref();
    }
  }
  void Render(RenderContextClass& context) override {
    for (auto& hung : Hung)
      if (hung.Object->Is_Shown()) hung.Object->Render(context);
  }
  int Get_Bone_Index(const char* name) const override {
    int i = 1;
    for (auto& [bone, at] : Bones) {
      if (bone == name) return i;
      ++i;
    }
    return 0;
  }
  const Matrix3x4& Get_Bone_Transform(const char* name) override {
    auto it = Bones.find(name);
    Scratch = Matrix3x4::Identity;
    if (it != Bones.end()) Scratch.Set_Translation(it->second);
    return Scratch;
  }
  bool Attach_To_Bone(RenderObjClass* object, const char* bone) override {
    object->Add_Ref();
    object->Set_Container(this);
    object->Set_Transform(Get_Bone_Transform(bone));
    Hung.push_back({object});
    return true;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    for (size_t i = 0; i < Hung.size(); ++i)
      if (Hung[i].Object == object) {
        object->Set_Container(nullptr);
        object->Release_Ref();
        Hung.erase(Hung.begin() + long(i));
        return true;
      }
    return false;
  }
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = SphereClass(Vector3(0, 0, 0), 400); }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(0, 0, 0), Vector3(300, 300, 300));
  }

 private:
  struct Entry {
    RenderObjClass* Object;
  };
  std::map<std::string, Vector3> Bones;
  std::vector<Entry> Hung;
  Matrix3x4 Scratch;
};

class Proto : public PrototypeClass {
 public:
  Proto(const char* name, RenderObjClass* (*make)()) : Name(name), Make(make) {}
  const char* Get_Name() const override { return Name; }
  RenderObjClass* Create() override { return Make(); }

 private:
  const char* Name;
  RenderObjClass* (*Make)();
};

class Figures : public CharacterFigureServices {
 public:
  RenderObjClass* Create(const AvatarDescClass& desc, bool, bool, EnvironmentMapManagerClass*) override {
    return Grid(32, 40.0f, desc.gender == 0 ? Vector4(0.8f, 0.3f, 0.2f, 1) : Vector4(0.2f, 0.6f, 0.8f, 1), true);
  }
};

struct Device {
  Device() {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    ShaderClass::Install_Hooks();
    VertexMaterialClass::Install_Hooks();
    SortingRenderer::Install_Hooks();
    DX8MeshRenderer::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    Ready = QF3D::Init(nullptr) == 0 && QF3D::Set_Device_Resolution(0, kW, kH, 32, 1) == 0;
    QF3D::Enable_Sorting(true);
    Assets = new QF3DAssetManager;
    Assets->Add_Prototype(new Proto("FE_STAGE", []() -> RenderObjClass* { return new Stage; }));
    Assets->Add_Prototype(new Proto("FE_BACK", []() -> RenderObjClass* {
      return Grid(4, 2000.0f, Vector4(0.1f, 0.1f, 0.2f, 1), false);
    }));
    Assets->Add_Prototype(new Proto("FE_PANELS", []() -> RenderObjClass* {
      return Grid(20, 400.0f, Vector4(0.3f, 0.3f, 0.3f, 1), false);  // 800 triangles of panels
    }));
  }
  ~Device() {
    delete Assets;
    QF3D::Shutdown();
    DX8MeshRenderer::Remove_Hooks();
    SortingRenderer::Remove_Hooks();
    VertexMaterialClass::Remove_Hooks();
    ShaderClass::Remove_Hooks();
  }
  bool Ready = false;
  QF3DAssetManager* Assets = nullptr;
  Figures Stand_Ins;
};

void BM_CharView_Build(benchmark::State& state) {
  Device device;
  if (!device.Ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  for (auto _ : state) {
    auto* view = new CharacterViewClass(nullptr, 3, device.Stand_Ins);
    benchmark::DoNotOptimize(view->Peek_Class_Avatar(2, 2, 1));
    delete view;
  }
}
BENCHMARK(BM_CharView_Build)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CharView_Frame(benchmark::State& state) {
  Device device;
  if (!device.Ready) {
    state.SkipWithError("no 3D device");
    return;
  }
  auto* view = new CharacterViewClass(nullptr, 3, device.Stand_Ins);
  view->Set_View_RObj(3, "FE_BACK");
  view->Set_View_RObj(4, "FE_STAGE");
  view->Set_View_RObj(1, "FE_STAGE");
  view->Set_View_RObj(0, "FE_PANELS");
  view->Set_Main_Lights(0);
  view->Create_Narrator();
  view->Show_Class_Avatars(1, 1);
  view->Set_Backdrop_Color(2, false);
  uint32_t now = 1000;
  plat::Set_Manual_Clock(true, now);
  auto frame = [&] {
    plat::Advance_Manual_Clock(16);
    QF3D::Sync(now += 16);
    view->Render(true);
    glFinish();
  };
  for (int i = 0; i < 5; ++i) frame();
  for (auto _ : state) frame();
  plat::Set_Manual_Clock(false);
  state.counters["share_of_16ms"] =
      benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  delete view;
}
// Wall time: the software rasteriser draws on threads of its own.
BENCHMARK(BM_CharView_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
