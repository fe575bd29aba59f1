// The character view drawn headless through the OpenGL device: the two class figures on the stage of
// the front scene, seen by the front camera, over the black the view clears to. The figures are stand-in
// models (flat quads in the colour of their gender) made through the view's figure services.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/Client/figures/charview.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/figures/charview_util.h"
#include "tests/engine/mesh/mesh_pixels_fixture.h"

namespace {

using charviewtest::CharViewAssets;
using charviewtest::StageModel;

// A stage that draws what hangs on its bones.
class DrawnStage : public StageModel {
 public:
  void Render(RenderContextClass& context) override {
    for (auto& [bone, objects] : Attached)
      for (RenderObjClass* object : objects)
        if (!object->Is_Hidden()) object->Render(context);
  }

};

// A flat square of side 60 around the figure's origin in one colour, unlit.
RenderObjClass* Flat_Figure(const Vector4& color) {
  auto* mesh = new DynamicMeshClass(8, 16);
  VertexMaterialClass* unlit = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  mesh->Set_Vertex_Material(unlit);
  if (unlit) unlit->Release_Ref();
  mesh->Set_Shader(ShaderClass::Preset_Opaque_Untextured);
  mesh->Set_Color(color);
  mesh->Begin_Tri_Strip();
  const float xs[4] = {-30, 30, -30, 30}, ys[4] = {-30, -30, 30, 30};
  for (int k = 0; k < 4; ++k) {
    mesh->Location(xs[k], ys[k], 0.0f);
    mesh->End_Vertex();
  }
  mesh->End_Tri_Strip();
  return mesh;
}

class CharViewPixels : public meshtest::PixelScene {
 protected:
  // The view presents its frame: the picture is read from the display.
  bool Read_Presented() {
    IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(&mode);
    IDirect3DSurface8* front = nullptr;
    if (device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front) != D3D_OK) return false;
    bool read = false;
    D3DLOCKED_RECT lr;
    if (device->GetFrontBuffer(front) == D3D_OK && front->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      Shown.assign(size_t(WIDTH) * HEIGHT, 0);
      for (int y = 0; y < HEIGHT && y < int(mode.Height); ++y)
        for (int x = 0; x < WIDTH && x < int(mode.Width); ++x)
          Shown[size_t(y) * WIDTH + size_t(x)] =
              static_cast<const uint32_t*>(static_cast<const void*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch)))[x];
      front->UnlockRect();
      read = true;
    }
    front->Release();
    return read;
  }
  pixels::Rgb Shown_At(int x, int y) const {
    const uint32_t p = Shown[size_t(y) * WIDTH + size_t(x)];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  std::vector<uint32_t> Shown;
};

TEST_F(CharViewPixels, ClassFiguresStandOnTheFrontStage) {
  CharViewAssets assets;
  assets.Figures.Make = [](const AvatarDescClass& desc) {
    return Flat_Figure(desc.gender == 0 ? Vector4(1, 0, 0, 1) : Vector4(0, 1, 0, 1));
  };
  assets.Add_Model("FE_STAGE", [] {
    auto* stage = new DrawnStage;
    stage->Add_Bone("platform", Vector3(0, 0, 0));
    stage->Add_Bone("male", Vector3(-50, 0, 0));
    stage->Add_Bone("female", Vector3(50, 0, 0));
    return stage;
  });
  auto* view = new CharacterViewClass(nullptr, 3, assets.Figures);
  view->Set_View_RObj(4, "FE_STAGE");
  view->Show_Class_Avatars(0, 0);
  CharViewAssets::Frame(20);
  view->Render(true);
  ASSERT_TRUE(Read_Presented());
  // 50 units off centre at 640 units with a 45-degree field: 75 pixels of 400.
  pixels::Expect(Shown_At(WIDTH / 2 - 75, HEIGHT / 2), {255, 0, 0}, "male figure");
  pixels::Expect(Shown_At(WIDTH / 2 + 75, HEIGHT / 2), {0, 255, 0}, "female figure");
  pixels::Expect(Shown_At(WIDTH / 2, HEIGHT / 2), {0, 0, 0}, "between them");
  pixels::Expect(Shown_At(5, 5), {0, 0, 0}, "corner");
  pixels::Expect(Shown_At(WIDTH / 2 - 75, HEIGHT / 2 - 60), {0, 0, 0}, "above the figure");
  delete view;
}

}  // namespace
