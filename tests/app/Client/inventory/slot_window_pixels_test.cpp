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
#include "app/Client/inventory/slot_info.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/interface_pixels.h"

namespace {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;

class PictureCargoWindow : public SlotDataInterface {
 public:
  explicit PictureCargoWindow(SpaceClientClass* client) : SlotDataInterface(client) {}
  SlotDataClass* Create_Slot_Data() override { return new InvDataClass(INV_CARGO, Get_Client()); }
  int32_t Get_Window_Kind() const override { return 0; }
};

// Four buttons 80 units square at x -150, -50, 50, 150 (pixels 130..210, 230..310, ...; rows 200..280),
// three of them holding cargo, in a cargo window of the view.
struct CargoScene {
  invtest::TestClient Client;
  ClientObjectClass* Ship = nullptr;
  ShipAuxData Server{101};
  RenderObjClass* Model = nullptr;
  PictureCargoWindow* Window = nullptr;
  ~CargoScene() {
    if (Window != nullptr) {
      Window->Set_View(nullptr, false);
      Window->Release_Ref();
    }
    if (Model != nullptr) {
      Model->Remove();
      Model->Release_Ref();
    }
  }
};

// An information window with content for every slot; notes the slots it was built for.
class CountingInfoWindow : public SlotInfoInterface {
 public:
  explicit CountingInfoWindow(SpaceClientClass* client) : SlotInfoInterface(client, "ITEM_EXAMINATION_MAIN") {}
  bool Build_Content() override {
    Shown.push_back(Current_Slot);
    return true;
  }
  std::vector<int32_t> Shown;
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
    pixels::Draw_Interface(View, Picture, SHOT_WIDTH, SHOT_HEIGHT, Now, "slot_window");
  }

  void Build(CargoScene& scene) {
    std::vector<Part> buttons;
    for (int i = 0; i < 4; ++i)
      buttons.push_back({"slot_0" + std::to_string(i), {-150.0f + 100.0f * i, 0, 0}, Make_Box({0, 0, 0}, {80, 80, 1})});
    Write_Glowing_Model("SLOTWIN", buttons, {255, 255, 255});
    Write_Glowing_Model("select01", {{"frame", {0, 0, 0}, Make_Box({0, 0, 0}, {96, 96, 1})}}, {0, 200, 0});
    scene.Client.Add_Template(invtest::Template(500));
    scene.Client.Set_Second_Object_ID(101);
    scene.Ship = new ClientObjectClass(scene.Client.Get_Object_Session(), 1, 101);
    scene.Client.Add_Object(scene.Ship);
    scene.Server.Attach_As_Root();
    std::vector<DeltaClass*> nodes;
    for (int s = 0; s < 3; ++s) {
      scene.Server.Inventory->Cargo->Get_Element(s)->ItemTemplateID->Value = 500;
      nodes.push_back(scene.Server.Inventory->Cargo->Get_Element(s)->ItemTemplateID);
    }
    ASSERT_TRUE(invtest::Send_Update(nodes, scene.Ship->Peek_Aux_Data()));
    scene.Model = Assets->Create_Render_Obj("SLOTWIN");
    ASSERT_NE(scene.Model, nullptr);
    scene.Model->Add(View.Get_Interface_Scene());
    scene.Window = new PictureCargoWindow(&scene.Client);
    scene.Window->Set_Flags(SlotDataInterface::SLOT_HIDE_EMPTY, false);
    scene.Window->Init();
    std::string pattern = "slot_%02d";
    if (RenderObjClass* probe = scene.Model->Get_Sub_Object_By_Name("slot_00")) probe->Release_Ref();
    else pattern = "SLOTWIN.slot_%02d";
    // The buttons are added before the window is shown, as a window's own set-up does, so that they
    // join the view's gadgets with it.
    ASSERT_TRUE(scene.Window->Add_Slot_Gadgets(scene.Model, pattern.c_str(), 4));
    {
      LocalInterfaceSort sort(&View, true);
      scene.Window->Set_View(&View, true);
    }
    scene.Window->Think();
    ASSERT_EQ(scene.Window->Peek_Slot_Data()->Get_Slot_Count(), 3);
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // A right press and release at a pixel of the screen, posted as the system posts them.
  void Right_Click(int x, int y) {
    plat::window::Post_Mouse_Move(x, y);
    plat::window::Post_Mouse_Button(2, true, x, y);
    plat::window::Post_Mouse_Button(2, false, x, y);
    Pump();
    InputEvent e;
    do {
      Process_View_Input(&View);
    } while (Input_Peek_Event(e));
  }

  UIViewClass View;
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
};

TEST_F(SlotWindowPixels, FilledButtonsAreLitTheEmptyOneDimAndTheSelectionFramed) {
  CargoScene scene;
  Build(scene);
  PictureCargoWindow* window = scene.Window;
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
}

// The player right-clicks the drawn buttons with the mouse: the messages are posted to the program's
// window and go through the view's input step to the slot gadgets.
TEST_F(SlotWindowPixels, APostedRightClickOpensTheSlotsInformationWindowAndTellsTheServer) {
  HWND hwnd = Start_Input_On_Hidden_Window();
  ASSERT_NE(hwnd, nullptr);
  plat::window::Set_Client_Size(SHOT_WIDTH, SHOT_HEIGHT);
  Pump();
  SlotWindowHooks hooks = Get_Slot_Window_Hooks();
  hooks.Create_Item_Info_Window = [](SpaceClientClass* client, InvDataClass*) -> SlotInfoInterface* {
    return new CountingInfoWindow(client);
  };
  const SlotWindowHooks previous = Set_Slot_Window_Hooks(hooks);
  {
    CargoScene scene;
    Build(scene);
    scene.Client.Record()->ClientSendUITriggers->Set(1);
    Draw();
    auto* info = static_cast<CountingInfoWindow*>(scene.Window->Peek_Info_Window());
    ASSERT_NE(info, nullptr);
    scene.Client.Sent.clear();

    Right_Click(270, 240);  // the second button
    EXPECT_EQ(info->Shown, std::vector<int32_t>{1});
    EXPECT_TRUE(info->Is_Active());
    EXPECT_EQ(info->Get_Current_Slot(), 1);
    ASSERT_EQ(scene.Client.Sent.size(), 1u);
    const std::vector<uint8_t>& bytes = scene.Client.Sent[0];
    EXPECT_EQ(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8, 14);  // UI trigger 14

    Right_Click(370, 240);  // another slot: the window moves to it
    EXPECT_EQ(info->Get_Current_Slot(), 2);
    EXPECT_TRUE(info->Is_Active());
    // The same slot again (away from the corner of the information window, which sits at the last
    // click): closed.
    Right_Click(390, 260);
    EXPECT_FALSE(info->Is_Active());
    Right_Click(470, 240);  // the button without a slot is disabled
    EXPECT_FALSE(info->Is_Active());
    EXPECT_EQ(info->Shown, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(scene.Client.Sent.size(), 3u);
  }
  Set_Slot_Window_Hooks(previous);
  GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
  Input_Shutdown();
  plat::window::Close_Main_Window();
}

}  // namespace
