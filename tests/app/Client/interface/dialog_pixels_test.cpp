// A dialog drawn headless through the OpenGL device: its frame sized to its contents, the option
// frames inside it and the header text on top.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/text_device_draw.h"
#include "app/Client/interface/tooltip.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/core/simple_draw.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix4.h"
#include "engine/math/qfmath.h"
#include "font_test_util.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The device resolution, the display hook, the read-back vector and the ResWidth and ResHeight in
// fontsys.ini all use 800 by 600. Changing the size also means changing the 1.25 factor in Px and
// Py.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

void Display(int& w, int& h) {
  w = WIDTH;
  h = HEIGHT;
}

// A flat frame: a filled rectangle from its origin (top-left, y up) whose size the frame hooks set.
class FlatFrame : public RenderObjClass {
 public:
  explicit FlatFrame(const Vector3& color) : Color(color) {}
  // Drawn by level like every interface mesh: higher levels first.
  int Get_Sort_Level() const override { return Level; }
  void Set_Sort_Level(int level) override { Level = level; }
  // With static sort lists on and a non-zero level, the call only queues the frame and returns.
  // The triangles are drawn by a call made with the lists off, or at level 0.
  void Render(RenderContextClass&) override {
    if (Is_Hidden()) return;
    if (QF3D::Are_Static_Sort_Lists_Enabled() && Level != 0) {
      QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(Level));
      return;
    }
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
    SimpleVertex v[4];
    // The rectangle hangs down from its origin: at 64 by 32 the corners are (0,0), (64,0), (0,-32)
    // and (64,-32).
    const float corners[4][2] = {{0, 0}, {W, 0}, {0, -H}, {W, -H}};
    for (int i = 0; i < 4; ++i) {
      v[i].Position = Vector3(corners[i][0], corners[i][1], 0);
      v[i].Normal = Vector3(0, 0, 1);
      v[i].Diffuse = Color_To_ARGB(Color, 1.0f);
    }
    // Two triangles cover the rectangle, and each is listed in both windings. With the cull bit
    // cleared below as well, the frame shows whichever way it faces the camera.
    static const uint16_t both_sides[4][3] = {{0, 1, 2}, {2, 1, 3}, {0, 2, 1}, {2, 3, 1}};
    // With lighting off the colour is not shaded, which the colour checks need: they allow a
    // difference of 3 per channel.
    Material.Lighting = false;
    Material.Emissive = Color;
    DX8Wrapper::Set_Material(&Material);
    DX8Wrapper::Set_Shader(ShaderBits::PRESET_ALPHA_UNTEXTURED & ~ShaderBits::CULL_BIT);
    DX8Wrapper::Set_Texture(0, nullptr);
    Draw_Simple_Triangles(v, 4, &both_sides[0][0], 4, false);
  }
  // The rest pose of the model: 64 by 32 with the origin at the top-left corner.
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    // Centre (32,-16) with half sizes (32,16) spans x 0 to 64 and y -32 to 0. The box stays at
    // these numbers even after the frame hook has changed W and H.
    box = AlignedBoxClass(Vector3(32, -16, 0), Vector3(32, 16, 0));
  }
  Vector3 Color;
  int Level = 0;
  // Overwritten by the Set_Frames hook; until then they match the rest box above.
  float W = 64, H = 32;
  SimpleMaterialClass Material;
};

class FramePrototype : public PrototypeClass {
 public:
  FramePrototype(const char* name, const Vector3& color) : Name(name), Color(color) {}
  const char* Get_Name() const override { return Name; }
  RenderObjClass* Create() override { return new FlatFrame(Color); }
  // Held as a bare pointer, so the string must outlive the prototype; the fixture passes literals.
  const char* Name;
  Vector3 Color;
};

// The frame hooks: the animations' frames are widths and heights above the style's minimum.
struct FrameState {
  int MinX, MinY;
};

struct Rgb {
  int r, g, b;
};

// Sets up device, fonts, window styles and view for one test. Everything global that SetUp
// replaces is put back in TearDown, because other tests in the same process use the same hooks and
// singletons.
class DialogPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    // Makes FlatFrame queue itself by level, so that the option frames and the dialog's frame are
    // drawn in level order.
    QF3D::Enable_Static_Sort_Lists(true);
    PreviousDisplay = Set_Font_Display_Size_Hook(&Display);
    PreviousLoader = Set_Font_Image_Loader(&White_Strip_Glyphs);
    PreviousDraw = FontSys::Set_Draw_Hook(&Draw_Text_With_Device);
    Folder.Write_Text("fontsys.ini", "[INIT-0]\nResWidth=800\nResHeight=600\nFont0=a.tga\nFontID0=space6\n");
    Folder.Write_Text("fontcode.ini", "[COLOR-0]\nColorID=WHITE\nRGB=255,255,255\n");
    // One header and two options, so the font file below needs DIALOG_INFO, OPTION_INFO_0 and
    // OPTION_INFO_1.
    Folder.Write_Text("dialogbox.ini", "[YES_NO]\nHeader0=Sure?\nOption0=Yes\nKey0=Return\nOption1=No\nKey1=Esc\n");
    Folder.Write_Text("fc_dialogbox.ini",
                      "[STR-0]\nStringID=DIALOG_INFO\nString0=D\nFontType=space6\nColor=WHITE\n"
                      "[STR-1]\nStringID=OPTION_INFO_0\nString0=O\nFontType=space6\nColor=WHITE\n"
                      "[STR-2]\nStringID=OPTION_INFO_1\nString0=O\nFontType=space6\nColor=WHITE\n");
    // The option style takes over the dialog style through Use and replaces its borders and mesh.
    // It keeps the minimum of 40 by 20, which lets the frame hook below use one pair of numbers
    // for both.
    Folder.Write_Text("dynawin.ini",
                      "[DIALOG_BOX_WINDOW]\nMinX=40\nMinY=20\nMaxX=600\nMaxY=440\nBorderX=10\nBorderY=10\n"
                      "MeshFile=GREENFRAME\nAnimX=x\nAnimY=y\n"
                      "[DIALOG_BOX_INFO]\nBorderX=2\nBorderY=2\n"
                      "[DIALOG_BOX_OPTION]\nUse=DIALOG_BOX_WINDOW\nBorderX=6\nBorderY=4\nMeshFile=REDFRAME\n"
                      "[TOOLTIPS]\n");
    Set_Dynamic_Window_File(nullptr);
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    // The loader is built on the database, so it is created after it and deleted before it.
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Assets = new QF3DAssetManager;
    // The names must equal the MeshFile entries in dynawin.ini. Green marks the dialog's frame and
    // red the option frames, so a pixel's colour tells which one covers it.
    Assets->Add_Prototype(new FramePrototype("GREENFRAME", Vector3(0, 1, 0)));
    Assets->Add_Prototype(new FramePrototype("REDFRAME", Vector3(1, 0, 0)));
    DynaWinFrameHooks hooks;
    // The returned int carries no data; it is a non-null state that Destroy can free.
    hooks.Create = [](RenderObjClass*, const char*, const char*) -> void* { return new int(0); };
    // Adding the minimum back gives the full size: fx of 60 makes W 100. The unchecked cast holds
    // because both prototypes create a FlatFrame.
    hooks.Set_Frames = [](void*, RenderObjClass* frame, float fx, float, float fy) {
      auto* flat = static_cast<FlatFrame*>(frame);
      flat->W = 40 + fx;  // both styles have the minimum 40 by 20
      flat->H = 20 + fy;
    };
    hooks.Destroy = [](void* state) { delete static_cast<int*>(state); };
    Set_DynaWin_Frame_Hooks(hooks);
    View = new UIViewClass(nullptr, 2);
    ASSERT_TRUE(View->Init());
  }
  // Undoes SetUp with the view first, while the hooks, assets, loader and database its windows
  // were built with still exist.
  void TearDown() override {
    View->Shutdown();
    delete View;
    Set_DynaWin_Frame_Hooks(DynaWinFrameHooks{});
    delete Assets;
    FontIniLoaderClass::Set_Instance(nullptr);
    delete Loader;
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    Set_Dynamic_Window_File(nullptr);
    FontSys::Set_Draw_Hook(PreviousDraw);
    Set_Font_Image_Loader(PreviousLoader);
    Set_Font_Display_Size_Hook(PreviousDisplay);
    QF3D::Enable_Static_Sort_Lists(false);
    QF3D::Shutdown();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  // Renders one frame of the interface scene onto a black clear and copies it into Pixels, so At
  // shows the state as of the latest call.
  void Draw() {
    QF3D::Sync(Now += 16);
    QF3D::Sync(Now += 16);
    InterfaceSceneClass* scene = As_Interface_Scene(View->Get_Interface_Scene());
    ASSERT_NE(scene, nullptr);
    QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
    scene->Visibility_Check(View->Get_Interface_Camera());
    scene->Render_With_PIP(View->Get_Interface_Camera());
    // Read between Begin_Render and End_Render, before the finished frame is handed on.
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), Pixels.data(), WIDTH, HEIGHT));
    QF3D::End_Render(true);
  }
  // Rows are stored one after another, so (2,1) is element 802. Red is in bits 16 to 23, green in
  // 8 to 15 and blue in 0 to 7. Coordinates are not range-checked.
  Rgb At(int x, int y) const {
    const uint32_t p = Pixels[size_t(y) * WIDTH + size_t(x)];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  // Interface units to screen pixels (800 by 600: 1.25 pixels a unit).
  static int Px(float x) { return int((x + 320.0f) * 1.25f); }
  // The y axis flips: 240 gives row 0, 0 gives row 300. The cast drops the fraction, so probes
  // near an edge are moved a few pixels to one side of it.
  static int Py(float y) { return int((240.0f - y) * 1.25f); }
  static bool Is(const Rgb& c, const Rgb& want) {
    return std::abs(c.r - want.r) <= 3 && std::abs(c.g - want.g) <= 3 && std::abs(c.b - want.b) <= 3;
  }

  uint32_t Now = 0;
  TempFolder Folder;
  ReportCapture Reports;
  FontDatabaseClass* Database = nullptr;
  FontIniLoaderClass* Loader = nullptr;
  QF3DAssetManager* Assets = nullptr;
  UIViewClass* View = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  FontImageLoaderType PreviousLoader = nullptr;
  FontSys::DrawHookType PreviousDraw = nullptr;
  // Sized up front because the read-back writes through the raw data pointer.
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t(WIDTH) * HEIGHT);
};

TEST_F(DialogPixelsTest, FrameAroundHeaderAndOptions) {
  auto* dialog = static_cast<DialogBoxClass*>(View->Get_Dialog_Box());
  ASSERT_NE(dialog, nullptr);
  dialog->Show("YES_NO", false, nullptr, 0, false, false);
  ASSERT_TRUE(dialog->Is_Active());
  DynamicWindowClass* window = dialog->Peek_Dialog_Window();
  ASSERT_TRUE(window->Has_Frame_Model());
  Draw();  // the texts take their start mark
  Draw();

  const Vector2 size = window->Get_Size();
  const Vector2 centre = window->Get_Center();
  EXPECT_FLOAT_EQ(centre.x, 0);
  EXPECT_FLOAT_EQ(centre.y, 0);
  // The frame's width must equal the window's, rounded to the nearest whole unit.
  EXPECT_EQ(window->Get_Frame_Width(), int(size.x + 0.5f));
  // These hold because the centre was just checked to be (0,0); the right edge is -left and the
  // bottom edge -top.
  const float left = -size.x * 0.5f, top = size.y * 0.5f;
  const Rgb green{0, 255, 0}, red{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255};
  // The frame fills the window's box and nothing beyond it.
  EXPECT_TRUE(Is(At(Px(left) + 2, Py(top) + 2), green));
  EXPECT_TRUE(Is(At(Px(-left) - 3, Py(-top) - 3), green));
  // Three pixels outside the frame the clear colour must show, here at the left, then at the right
  // and above.
  EXPECT_TRUE(Is(At(Px(left) - 3, Py(0)), black));
  EXPECT_TRUE(Is(At(Px(-left) + 3, Py(0)), black));
  EXPECT_TRUE(Is(At(Px(0), Py(top) - 3), black));
  // The two option frames sit in the lower row, side by side, inside the border.
  DynamicWindowClass* yes = dialog->Peek_Option_Window(0);
  DynamicWindowClass* no = dialog->Peek_Option_Window(1);
  const Vector2 yes_centre(yes->Get_Bounding_Box().Center.x, yes->Get_Bounding_Box().Center.y);
  const Vector2 no_centre(no->Get_Bounding_Box().Center.x, no->Get_Bounding_Box().Center.y);
  EXPECT_LT(yes_centre.x, no_centre.x);
  // Interface y points up, so a negative centre lies in the lower half.
  EXPECT_LT(yes_centre.y, 0);
  const Vector2 yes_size = yes->Get_Size();
  // Two pixels in from the top-left corner of the Yes frame, away from the label in its middle.
  EXPECT_TRUE(Is(At(Px(yes_centre.x - yes_size.x * 0.5f) + 2, Py(yes_centre.y + yes_size.y * 0.5f) + 2), red));
  // Screen rows grow downwards, so subtracting 2 moves up from the lower edge into the No frame.
  EXPECT_TRUE(Is(At(Px(no_centre.x), Py(no_centre.y - no->Get_Size().y * 0.5f) - 2), red));
  // Between the border and the option frames the dialog's frame shows.
  EXPECT_TRUE(Is(At(Px(left) + 5, Py(yes_centre.y)), green));
  // The header's text is drawn white in the upper row.
  int white_pixels = 0;
  // Scans from 10 units below the dialog's top down to the top of the Yes frame. The option labels
  // are white too but lie lower, so they can't add to the count.
  for (int y = Py(top - 10); y < Py(yes_centre.y + yes_size.y * 0.5f); ++y)
    for (int x = Px(left); x < Px(-left); ++x) white_pixels += Is(At(x, y), white) ? 1 : 0;
  EXPECT_GT(white_pixels, 100);
  // Closed, nothing is drawn.
  dialog->Close("YES_NO");
  // A new frame is needed because Pixels still holds the open dialog.
  Draw();
  EXPECT_TRUE(Is(At(Px(0), Py(0)), black));
}

}  // namespace
