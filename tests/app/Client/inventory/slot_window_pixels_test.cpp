// A slot window drawn headless through the OpenGL device, as a player sees it: four slot buttons of a
// window model, three of them holding cargo (drawn at full light), the fourth without a slot (dimmed to
// 0.35), and the selection highlight behind the selected button. TESS_PICTURES_DIR keeps the picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/pixel_pictures.h"

namespace {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;

class PictureCargoWindow : public SlotDataInterface {
 public:
  explicit PictureCargoWindow(SpaceClientClass* client) : SlotDataInterface(client) {}
  SlotDataClass* Create_Slot_Data() override { return new InvDataClass(INV_CARGO, Get_Client()); }
  int32_t Get_Window_Kind() const override { return 0; }
};

class SlotWindowPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, SHOT_WIDTH, SHOT_HEIGHT, 32, 1), 0);
    ASSERT_TRUE(View.Init());
  }
  void TearDown() override {
    View.Shutdown();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  // A model of parts that glow in their material's colour, whatever the light; each part hangs on a
  // pivot of its name at its place, as the buttons of a window model do.
  struct Part {
    std::string Name;
    Vec3 Place;
    Q3DMesh Mesh;
  };
  void Write_Glowing_Model(const std::string& name, const std::vector<Part>& parts, Q3DColor colour) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    for (const Part& part : parts) model.Tree.Add(part.Name, 0, part.Place);
    for (const Part& part : parts) {
      const std::string& part_name = part.Name;
      Q3DMesh mesh = part.Mesh;
      mesh.Name = part_name;
      mesh.Container = name;
      Q3DVertexMaterial glow;
      glow.Name = "glow";
      glow.Diffuse = {0, 0, 0};
      glow.Ambient = {0, 0, 0};
      glow.Emissive = colour;
      mesh.Materials = {glow};
      model.Add_Part(mesh);
    }
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  void Draw() {
    for (int frame = 0; frame < 2; ++frame) {
      QF3D::Sync(Now += 16);
      ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
      View.Get_Interface_Scene()->Visibility_Check(View.Get_Interface_Camera());
      As_Interface_Scene(View.Get_Interface_Scene())->Render_With_PIP(View.Get_Interface_Camera());
      if (frame == 1) {
        ASSERT_TRUE(Picture.Read());
      }
      QF3D::End_Render(true);
    }
    pixels::Keep_Picture(Picture, SHOT_WIDTH, SHOT_HEIGHT, "slot_window");
  }

  UIViewClass View;
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
};

TEST_F(SlotWindowPixels, FilledButtonsAreLitTheEmptyOneDimAndTheSelectionFramed) {
  // Four buttons 80 units square at x -150, -50, 50, 150 (pixels 130..210, 230..310, ...; rows 200..280).
  std::vector<Part> buttons;
  for (int i = 0; i < 4; ++i) buttons.push_back({"slot_0" + std::to_string(i), {-150.0f + 100.0f * i, 0, 0}, Make_Box({0, 0, 0}, {80, 80, 1})});
  Write_Glowing_Model("SLOTWIN", buttons, {255, 255, 255});
  Write_Glowing_Model("select01", {{"frame", {0, 0, 0}, Make_Box({0, 0, 0}, {96, 96, 1})}}, {0, 200, 0});

  invtest::TestClient client;
  client.Add_Template(invtest::Template(500));
  client.Set_Second_Object_ID(101);
  auto* ship = new ClientObjectClass(client.Get_Object_Session(), 1, 101);
  client.Add_Object(ship);
  ShipAuxData server(101);
  server.Attach_As_Root();
  std::vector<DeltaClass*> nodes;
  for (int s = 0; s < 3; ++s) {
    server.Inventory->Cargo->Get_Element(s)->ItemTemplateID->Value = 500;
    nodes.push_back(server.Inventory->Cargo->Get_Element(s)->ItemTemplateID);
  }
  ASSERT_TRUE(invtest::Send_Update(nodes, ship->Peek_Aux_Data()));

  RenderObjClass* model = Assets->Create_Render_Obj("SLOTWIN");
  ASSERT_NE(model, nullptr);
  model->Add(View.Get_Interface_Scene());
  auto* window = new PictureCargoWindow(&client);
  window->Set_Flags(SlotDataInterface::SLOT_HIDE_EMPTY, false);
  window->Init();
  {
    LocalInterfaceSort sort(&View, true);
    window->Set_View(&View, true);
  }
  std::string pattern = "slot_%02d";
  if (RenderObjClass* probe = model->Get_Sub_Object_By_Name("slot_00")) probe->Release_Ref();
  else pattern = "SLOTWIN.slot_%02d";
  ASSERT_TRUE(window->Add_Slot_Gadgets(model, pattern.c_str(), 4));
  window->Think();
  ASSERT_EQ(window->Peek_Slot_Data()->Get_Slot_Count(), 3);
  window->Set_Selected_Slot(1);
  window->Update_Highlight();
  ASSERT_NE(window->Peek_Highlight(), nullptr);
  EXPECT_FLOAT_EQ(window->Peek_Highlight()->Get_Transform().Get_Translation().z, -1.0f);
  Draw();

  const pixels::Rgb lit{255, 255, 255}, dim{89, 89, 89}, frame{0, 200, 0}, clear{0, 0, 0};
  for (int x : {170, 270, 370}) pixels::Expect(Picture.At(x, 240), lit, ("filled button at " + std::to_string(x)).c_str());
  pixels::Expect(Picture.At(470, 240), dim, "the button without a slot");
  // The highlight shows round the selected (second) button only.
  pixels::Expect(Picture.At(270, 196), frame, "above the selected button");
  pixels::Expect(Picture.At(170, 196), clear, "above the first button");
  pixels::Expect(Picture.At(320, 400), clear, "below the window");

  window->Set_View(nullptr, false);
  window->Release_Ref();
  model->Remove();
  model->Release_Ref();
}

}  // namespace
