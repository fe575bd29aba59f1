// The screen-edge radar drawn headless through the OpenGL device, as a player sees it after one radar
// frame: an object ahead and right of centre with its icon on the ring beyond it, the target with its
// four reticle corners and its icon, and an object behind the camera with its icon on the left border.
// TESS_PICTURES_DIR keeps the picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/gutter_radar.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/target_reticle.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/views/session_view_area.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/vector2.h"
#include "platform/d3d8/d3d8.h"
#include "radar_fixture.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/interface_pixels.h"
#include "tests/support/report_capture.h"

namespace {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;
constexpr int32_t PLAYER_ID = 77;

// Every standing alike: yellow when plain, magenta as the target, cyan under the mouse.
const char* const PICTURE_COLORS =
    "[Neutral]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Attacking]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Group]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Player]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[KOS]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Shun]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Friendly]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n"
    "[Adore]\nTarget1=1,0,1\nMouse1=0,1,1\nNotTarget1=1,1,0\nJumpStart1=1,1,0\n";

class PictureClient : public SpaceClientClass {
 public:
  PictureClient() : SpaceClientClass(nullptr, Program_Session_Areas()) {}
  using SpaceClientClass::MainView;
  using SpaceClientClass::PlayerData;
  using SpaceClientClass::SoftwareMouse;
};

PictureClient* ViewClient = nullptr;

class GutterPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, SHOT_WIDTH, SHOT_HEIGHT, 32, 1), 0);
    ASSERT_TRUE(View.Init());
    Folder.Write_Text("gutter_color.ini", PICTURE_COLORS);
    Load_Relationship_Colors(Folder.File("gutter_color.ini").c_str());

    Client = std::make_unique<PictureClient>();
    Client->Set_Player_ID(PLAYER_ID);
    Client->PlayerData = std::make_unique<PlayerRecordClass>();
    Client->PlayerData->Attach_As_Root();
    // The session's main view (the program's), its world camera at the origin looking down -z, 90 degrees
    // across. The view finds its session through its task, which this session has not: it is given.
    PreviousViewHooks = Get_Client_View_Hooks();
    ClientViewHooks view_hooks = PreviousViewHooks;
    view_hooks.Get_Client = [](void*) -> void* { return ViewClient; };
    Set_Client_View_Hooks(view_hooks);
    ViewClient = Client.get();
    Main.reset(Client->Get_Areas().Views->Create_Main_View(reinterpret_cast<ClientTask*>(&TaskToken)));
    Camera = new CameraClass();
    Camera->Set_Transform(Matrix3x4::Identity);
    Camera->Set_View_Plane(Vector2(-1.0f, -0.75f), Vector2(1.0f, 0.75f));
    Main->Set_Camera(Camera);
    Client->MainView = Main.get();
    Mouse = std::make_unique<SoftwareMouseClass>();
    Client->SoftwareMouse = Mouse.get();
  }
  void TearDown() override {
    Client->MainView = nullptr;
    Client->SoftwareMouse = nullptr;
    Main->Set_Camera(nullptr);
    Main.reset();
    Client.reset();
    Mouse.reset();
    ViewClient = nullptr;
    Set_Client_View_Hooks(PreviousViewHooks);
    Camera->Release_Ref();
    Clear_Relationship_Colors();
    View.Shutdown();
    QF3D::Shutdown();
    WorldTest::TearDown();
  }
  // A model whose parts glow in their material's colour whatever the light, each on a pivot of its name.
  void Write_Glowing_Model(const std::string& name, const std::vector<std::pair<std::string, Q3DMesh>>& parts) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    for (const auto& [part_name, part_mesh] : parts) {
      Q3DMesh mesh = part_mesh;
      mesh.Name = part_name;
      mesh.Container = name;
      Q3DVertexMaterial glow;
      glow.Name = "glow";
      glow.Diffuse = {0, 0, 0};
      glow.Ambient = {0, 0, 0};
      glow.Emissive = {255, 255, 255};
      mesh.Materials = {glow};
      model.Add_Part(mesh);
    }
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
    Load_Model(name);
  }
  ClientObjectClass* Add(int kind, int32_t id, const Vector3& place) {
    auto* object = new ClientObjectClass(Client->Get_Object_Session(), kind, id);
    object->Set_Positional_State(std::make_unique<radartest::StillState>(place));
    object->Set_Radius(1.0f);
    Client->Add_Object(object);
    return object;
  }
  void Draw() {
    pixels::Draw_Interface(View, Picture, SHOT_WIDTH, SHOT_HEIGHT, Now, "gutter_radar");
  }

  UIViewClass View;
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
  std::unique_ptr<PictureClient> Client;
  int TaskToken = 0;
  std::unique_ptr<SessionMainView> Main;
  CameraClass* Camera = nullptr;
  std::unique_ptr<SoftwareMouseClass> Mouse;
  ClientViewHooks PreviousViewHooks;
};

// A pixel's distance from a point, for checks that allow for rasterisation.
std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

TEST_F(GutterPixels, IconsOnTheRingAndTheBorderAndTheTargetsReticle) {
  // The icon: 12 units square; the reticle: a 6-unit square at each corner.
  Write_Glowing_Model(GutterDataClass::ICON_NAME, {{"ICON", Make_Box({0, 0, 0}, {12, 12, 1})}});
  Write_Glowing_Model(TargetReticleClass::MODEL_NAME, {{"UL", Make_Box({0, 0, 0}, {6, 6, 1})},
                                                      {"UR", Make_Box({0, 0, 0}, {6, 6, 1})},
                                                      {"BR", Make_Box({0, 0, 0}, {6, 6, 1})},
                                                      {"BL", Make_Box({0, 0, 0}, {6, 6, 1})}});
  Add(1, PLAYER_ID, {0, 0, 0});
  ClientObjectClass* ahead = Add(0, 10, {5, 0, -10});     // screen (0.75, 0.5)
  ClientObjectClass* target = Add(0, 11, {-3, 2, -10});   // screen (0.35, 0.3667)
  ClientObjectClass* behind = Add(0, 12, {-1, 0, 10});    // behind: the left border
  (void)ahead;
  (void)behind;

  RadarSystemClass radar(Client.get());
  auto gutter = std::make_unique<GutterRadarClass>(Client.get(), View.Get_Interface_Scene());
  radar.Set_Target(target);
  {
    LocalInterfaceSort sort(&View, true);
    radar.Update(gutter.get(), nullptr, nullptr);
  }
  EXPECT_EQ(radar.Get_Shown_Count(), 3);
  // The target's icon sorts 2 below the others, its labels one further.
  GutterDataClass* target_icon = DataBinder::Get_Gutter_Data(target, false);
  GutterDataClass* plain_icon = DataBinder::Get_Gutter_Data(ahead, false);
  ASSERT_TRUE(target_icon && plain_icon);
  EXPECT_EQ(Get_First_Sort_Level(target_icon->Get_Icon_RObj()), target_icon->Get_Base_Sort_Level() - 2);
  EXPECT_EQ(Get_First_Sort_Level(plain_icon->Get_Icon_RObj()), plain_icon->Get_Base_Sort_Level());
  Draw();

  const pixels::Rgb yellow{255, 255, 0}, magenta{255, 0, 255}, clear{0, 0, 0};
  // The object ahead: its centre (480, 240) stays clear; its icon sits on the ring beyond it, away from the
  // screen's centre: x = (0.75 + 0.05 - 0.0177) * 640 = 500.7.
  pixels::Expect(Picture.At(480, 240), clear, "the object ahead itself");
  pixels::Expect(Picture.At(501, 240), yellow, "the icon beyond the object ahead");
  pixels::Expect(Picture.At(510, 240), clear, "right of that icon");
  // Behind the camera: on the left border, x = 0.009375 * 640 = 6.
  pixels::Expect(Picture.At(6, 240), yellow, "the icon of the object behind");
  pixels::Expect(Picture.At(20, 240), clear, "inside the left border");
  // The target at (224, 176): its corners 26 across and 20 up and down from its centre, in its colour.
  for (auto [x, y] : {std::pair{198, 156}, std::pair{250, 156}, std::pair{250, 196}, std::pair{198, 196}})
    pixels::Expect(Picture.At(x, y), magenta, ("reticle corner " + At(x, y)).c_str());
  pixels::Expect(Picture.At(224, 156), clear, "between the top corners");
  // Its icon on the ring towards the upper left, away from the screen's centre.
  const float dx = 0.35f - 0.5f, dy = 0.36667f - 0.5f;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float ring = 0.05f - GutterDataClass::ICON_RADIUS;
  const int ix = int((0.35f + dx / length * ring) * 640.0f), iy = int((0.36667f + dy / length * ring) * 480.0f);
  pixels::Expect(Picture.At(ix, iy), magenta, ("the target's icon " + At(ix, iy)).c_str());

  gutter.reset();
}

}  // namespace
