// The item examination window drawn headless through the OpenGL device: the window's frame round
// everything, the attributes panel in the left column and the specials panel in the right one, the
// item's name drawn in the title row with the item's icon at its left and the close icon at its right,
// and no options frame for an item without options. Closed, nothing shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/text_device_draw.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/ui_item_examination.h"
#include "app/Client/inventory/ui_item_examination_panels.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/object_trees.h"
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
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/interface/font_test_util.h"
#include "tests/support/interface_pixels.h"
#include "tests/support/inventory_fixtures.h"
#include "tests/support/pixel_pictures.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace item_examination_pixels_test {

// The device resolution, Display and Picture take their size from these two, while Px and Py hold
// half of it as 320 and 240 and fontsys.ini spells out 640 and 480, so a new size has to be
// changed in all of them.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// Installed as the font display size hook in SetUp, so the fonts see the same 640 by 480 that the
// [INIT-0] entry of the test's fontsys.ini names.
void Display(int& w, int& h) {
  w = WIDTH;
  h = HEIGHT;
}

// A flat frame: a filled rectangle from its origin (top-left, y up) whose size the frame hooks set.
class FlatFrame : public RenderObjClass {
 public:
  explicit FlatFrame(const Vector3& color) : Color(color) {}
  int Get_Sort_Level() const override { return Level; }
  void Set_Sort_Level(int level) override { Level = level; }
  void Render(RenderContextClass&) override {
    if (Is_Hidden()) return;
    // With the sort lists on, a frame with a level only queues itself here. Its triangles are
    // drawn by a later call that finds the lists off or the level 0, which lets the level and not
    // the call order decide what lies on top.
    if (QF3D::Are_Static_Sort_Lists_Enabled() && Level != 0) {
      QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(Level));
      return;
    }
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
    SimpleVertex v[4];
    // The origin is the top-left corner and y points up, so the height goes down as negative y: 64
    // by 32 spans (0, 0) to (64, -32).
    const float corners[4][2] = {{0, 0}, {W, 0}, {0, -H}, {W, -H}};
    for (int i = 0; i < 4; ++i) {
      v[i].Position = Vector3(corners[i][0], corners[i][1], 0);
      v[i].Normal = Vector3(0, 0, 1);
      v[i].Diffuse = Color_To_ARGB(Color, 1.0f);
    }
    // Two triangles cover the rectangle, and each is listed again with its winding reversed, so
    // the frame shows whichever side counts as the front. This is why four triangles are drawn
    // from four vertices.
    static const uint16_t both_sides[4][3] = {{0, 1, 2}, {2, 1, 3}, {0, 2, 1}, {2, 3, 1}};
    // The colour must reach the screen unshaded, because the tests compare pixels with it:
    // lighting is off, and the vertices and the material carry the same colour.
    Material.Lighting = false;
    Material.Emissive = Color;
    DX8Wrapper::Set_Material(&Material);
    DX8Wrapper::Set_Shader(ShaderBits::PRESET_ALPHA_UNTEXTURED & ~ShaderBits::CULL_BIT);
    // Unbinds whatever an earlier draw, such as a text, left on stage 0.
    DX8Wrapper::Set_Texture(0, nullptr);
    Draw_Simple_Triangles(v, 4, &both_sides[0][0], 4, false);
  }
  // Centre and half extents of the starting 64 by 32 rectangle, so x runs from 0 to 64 and y from
  // -32 to 0. The box is constant and does not follow W and H.
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(32, -16, 0), Vector3(32, 16, 0));
  }
  Vector3 Color;
  int Level = 0;
  // Starting size only; the Set_Frames and Make_Quad hooks in SetUp overwrite it.
  float W = 64, H = 32;
  SimpleMaterialClass Material;
};

// Lets the asset manager hand out a FlatFrame under a mesh name. The name is kept as a bare
// pointer, so it must outlive the prototype; SetUp passes string literals.
class FramePrototype : public PrototypeClass {
 public:
  FramePrototype(const char* name, const Vector3& color) : Name(name), Color(color) {}
  const char* Get_Name() const override { return Name; }
  RenderObjClass* Create() override { return new FlatFrame(Color); }
  const char* Name;
  Vector3 Color;
};

// A wanted colour, kept apart from the pixels::Rgb read out of the picture; Is compares the two.
struct Rgb {
  int r, g, b;
};

// Replaces meshes, glyph images and icons with flat colours, so that a pixel's colour alone tells
// which part of the window drew it. The hooks it sets are global to the process, so TearDown has
// to put back each one for the tests that follow.
class ExaminationPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    // Clears hooks that an earlier test may have left before the engine starts with them.
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    QF3D::Enable_Static_Sort_Lists(true);
    // Each of these three setters returns the hook it replaces, which TearDown needs to restore
    // it.
    PreviousDisplay = Set_Font_Display_Size_Hook(&Display);
    PreviousLoader = Set_Font_Image_Loader(&White_Strip_Glyphs);
    PreviousDraw = FontSys::Set_Draw_Hook(&Draw_Text_With_Device);
    // No a.tga is written to the folder; the glyph image comes from the loader hook set above.
    Folder.Write_Text("fontsys.ini", "[INIT-0]\nResWidth=640\nResHeight=480\nFont0=a.tga\nFontID0=space6\n");
    Folder.Write_Text("fontcode.ini", "[COLOR-0]\nColorID=WHITE\nRGB=255,255,255\n");
    std::string texts;
    int n = 0;
    // Each id becomes a numbered section, from STR-0 for TITLE_IEI00 to STR-15. All share one font
    // and the colour WHITE, so white pixels in the picture mean text.
    for (const char* id : {"TITLE_IEI00", "SUBTITLE_TECH_LEVEL_IEI00", "SUBTITLE_DAMAGE_TYPE_IEI00", "SUBTITLE_TYPE_IEI00",
                           "ATTRIBUTES_IEI00", "SPECIALS_IEI00", "OPTIONS_IEI00", "DETAILS00_IEI00", "ATTRIBUTE00_IEI00",
                           "ATTRIBUTE00_VAR_IEI00", "ATT00_UNIT_IEI00", "OPTION00_IEI00", "SPECIALS00_IEI00",
                           "SPECIALS00_IEI00_BOLD", "SPECIALS00_IEI00_UNUSABLE", "SPECIALS00_IEI00_BOLD_UNUSABLE"})
      texts += "[STR-" + std::to_string(n++) + "]\nStringID=" + id + "\nString0=-\nFontType=space6\nColor=WHITE\n";
    Folder.Write_Text("FA_IEI00.INI", texts);
    // Each section names its own MeshFile, and these names must match the prototypes registered
    // below, since that is what gives each panel its own colour.
    Folder.Write_Text("dynawin.ini",
                      "[ITEM_EXAMINATION_MAIN]\nMinX=40\nMinY=20\nMaxX=600\nMaxY=440\nBorderX=8\nBorderY=8\n"
                      "MeshFile=GREENFRAME\nAnimX=x\nAnimY=y\n"
                      "[ITEM_EXAMINATION_ATTRIBUTES]\nUse=ITEM_EXAMINATION_MAIN\nBorderX=4\nBorderY=4\nMeshFile=REDFRAME\n"
                      "[ITEM_EXAMINATION_SPECIALS]\nUse=ITEM_EXAMINATION_MAIN\nBorderX=4\nBorderY=4\nMeshFile=BLUEFRAME\n"
                      "[ITEM_EXAMINATION_OPTIONS]\nUse=ITEM_EXAMINATION_MAIN\nBorderX=4\nBorderY=4\nMeshFile=YELLOWFRAME\n"
                      "[ITEM_EXAMINATION_DESCRIPTION]\nUse=ITEM_EXAMINATION_MAIN\nBorderX=4\nBorderY=4\nMeshFile=GREYFRAME\n"
                      "[TOOLTIPS]\n");
    // Drops styles read by an earlier test, so that the dynawin.ini just written is the one used.
    Set_Dynamic_Window_File(nullptr);
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    Loader = new FontIniLoaderClass(*Database);
    FontIniLoaderClass::Set_Instance(Loader);
    Assets = new QF3DAssetManager;
    Assets->Add_Prototype(new FramePrototype("GREENFRAME", Vector3(0, 1, 0)));
    Assets->Add_Prototype(new FramePrototype("REDFRAME", Vector3(1, 0, 0)));
    Assets->Add_Prototype(new FramePrototype("BLUEFRAME", Vector3(0, 0, 1)));
    Assets->Add_Prototype(new FramePrototype("YELLOWFRAME", Vector3(1, 1, 0)));
    Assets->Add_Prototype(new FramePrototype("GREYFRAME", Vector3(0.5f, 0.5f, 0.5f)));
    DynaWinFrameHooks hooks;
    // The frame needs no animation state, so a dummy int stands in for it; Destroy frees it again.
    hooks.Create = [](RenderObjClass*, const char*, const char*) -> void* { return new int(0); };
    // The two frame numbers serve as the size beyond the minimum: fx 60 and fy 30 give a frame of
    // 100 by 50. The cast holds because every mesh named in dynawin.ini is a FlatFrame.
    hooks.Set_Frames = [](void*, RenderObjClass* frame, float fx, float, float fy) {
      auto* flat = static_cast<FlatFrame*>(frame);
      flat->W = 40 + fx;  // every style has the minimum 40 by 20
      flat->H = 20 + fy;
    };
    hooks.Destroy = [](void* state) { delete static_cast<int*>(state); };
    Set_DynaWin_Frame_Hooks(hooks);
    // Icons (the close icon, the item's icon) as cyan squares of their size.
    DynaWinQuadHooks quads;
    // Ignores the texture, so no icon files are needed. No frame style is cyan, which keeps icons
    // distinct.
    quads.Make_Quad = [](TextureClass*, float w, float h) -> RenderObjClass* {
      auto* quad = new FlatFrame(Vector3(0, 1, 1));
      quad->W = w;
      quad->H = h;
      return quad;
    };
    Set_DynaWin_Quad_Hooks(quads);
    View = new UIViewClass(nullptr, 2);
    ASSERT_TRUE(View->Init());
    // The client's second object ID, the ship and the Server tree must all carry 101, so that an
    // update made from Server fits this ship.
    Client.Set_Second_Object_ID(101);
    Ship = new ClientObjectClass(Client.Get_Object_Session(), 1, 101);
    Client.Add_Object(Ship);
    Server.Attach_As_Root();
  }
  void TearDown() override {
    // The view goes first, while the device, the hooks and the assets it may use still exist.
    View->Shutdown();
    delete View;
    Set_DynaWin_Frame_Hooks(DynaWinFrameHooks{});
    Set_DynaWin_Quad_Hooks(DynaWinQuadHooks{});
    delete Assets;
    // The global instance is cleared before its object is deleted, so it never dangles. The loader
    // goes before the database because it was built on a reference to it.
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
  // Each call draws into the same Picture, so pixel checks speak of the latest Draw only.
  void Draw(const char* name) {
    ASSERT_NE(As_Interface_Scene(View->Get_Interface_Scene()), nullptr);
    pixels::Draw_Interface(*View, Picture, WIDTH, HEIGHT, Now, name);
  }
  // Allows 3 steps per channel for rounding: (0, 252, 0) still counts as green, (0, 251, 0) does
  // not.
  static bool Is(const pixels::Rgb& c, const Rgb& want) {
    return std::abs(c.r - want.r) <= 3 && std::abs(c.g - want.g) <= 3 && std::abs(c.b - want.b) <= 3;
  }
  // Interface units to screen pixels.
  static int Px(float x) { return int(x + 320.0f); }
  // Interface units start at the screen's centre with y up, pixels at the top left with y down:
  // the point (-100, 50) is pixel (220, 190).
  static int Py(float y) { return int(240.0f - y); }
  // Scans the whole picture, so a count of 0 means the colour shows nowhere.
  int Count(const Rgb& colour) const {
    int n = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) n += Is(Picture.At(x, y), colour) ? 1 : 0;
    return n;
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
  invtest::TestClient Client;
  ClientObjectClass* Ship = nullptr;
  ShipAuxData Server{101};
  pixels::Frame Picture{WIDTH, HEIGHT};
};

TEST_F(ExaminationPixels, FrameColumnsTitleAndNoOptionsFrame) {
  Client.Add_Template(invtest::Template(500).Texts("Laser", "A bright beam.", "Tessa Works"));
  ItemRecord* item = Server.Inventory->Cargo->Get_Element(0);
  item->ItemTemplateID->Value = 500;
  item->StackCount->Value = 1;
  // Until this call the values stand only in the Server tree. It must come before cargo->Update(),
  // which reads the client's side.
  ASSERT_TRUE(invtest::Send_Update({item->ItemTemplateID, item->StackCount}, Ship->Peek_Aux_Data()));
  // Adopt takes over the reference that new created. The window gets a bare pointer to this data,
  // so cargo has to live until the window is released at the end of the test.
  RefPtr<InvDataClass> cargo = RefPtr<InvDataClass>::Adopt(new InvDataClass(INV_CARGO, &Client));
  cargo->Update();
  auto* exam = static_cast<ItemExaminationInterface*>(Create_Item_Examination_Window(&Client, cargo.Peek()));
  exam->Init();
  ASSERT_TRUE(exam->Show_Slot(View, 0, true, true));
  ASSERT_TRUE(exam->Is_Active());
  Draw("item_examination_flat");

  const Rgb green{0, 255, 0}, red{255, 0, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, white{255, 255, 255}, black{0, 0, 0};
  DynamicWindowClass* window = exam->Peek_Main_Window();
  ASSERT_NE(window, nullptr);
  const DynamicWindowBox box = window->Get_Bounding_Box();
  // The window's frame fills its box, and nothing shows beyond it.
  EXPECT_TRUE(Is(Picture.At(Px(box.Center.x - box.Extent.x) + 2, Py(box.Center.y + box.Extent.y) + 2), green));
  // Three pixels outside the left and right edges at mid height, where only the black background
  // may show.
  EXPECT_TRUE(Is(Picture.At(Px(box.Center.x - box.Extent.x) - 3, Py(box.Center.y)), black));
  EXPECT_TRUE(Is(Picture.At(Px(box.Center.x + box.Extent.x) + 3, Py(box.Center.y)), black));
  // The attributes panel on the left, the specials on the right.
  const DynamicWindowBox attributes = exam->Peek_Attributes()->Get_Bounding_Box();
  const DynamicWindowBox specials = exam->Peek_Specials()->Get_Bounding_Box();
  EXPECT_LT(attributes.Center.x, specials.Center.x);
  // Two pixels in from the panel's top-left corner lies inside its 4 unit border, where no text
  // can cover the frame's colour.
  EXPECT_TRUE(Is(Picture.At(Px(attributes.Center.x - attributes.Extent.x) + 2, Py(attributes.Center.y + attributes.Extent.y) + 2), red));
  EXPECT_TRUE(Is(Picture.At(Px(specials.Center.x - specials.Extent.x) + 2, Py(specials.Center.y + specials.Extent.y) + 2), blue));
  EXPECT_GT(Count(red), 100);
  EXPECT_GT(Count(blue), 100);
  // The close icon in the title row's right half, the item's icon at its left.
  const Rgb cyan{0, 255, 255};
  ASSERT_NE(exam->Peek_Close_Gadget(), nullptr);
  int close_cyan = 0;
  // The title row runs from the window's top edge down to the top of the attributes panel. Only
  // the right half is scanned, so the item's icon at the left is not counted.
  for (int y = Py(box.Center.y + box.Extent.y); y < Py(attributes.Center.y + attributes.Extent.y); ++y)
    for (int x = Px(box.Center.x + box.Extent.x / 2); x < Px(box.Center.x + box.Extent.x); ++x)
      close_cyan += Is(Picture.At(x, y), cyan) ? 1 : 0;
  // At least 248 of the icon's 256 pixels must be cyan.
  EXPECT_GE(close_cyan, 16 * 16 - 8);  // the 16 by 16 close icon
  // 16 right and 20 down from the window's corner is 8 and 12 past its 8 unit border, inside the
  // item's icon.
  EXPECT_TRUE(Is(Picture.At(Px(box.Center.x - box.Extent.x) + 16, Py(box.Center.y + box.Extent.y) + 20), cyan));
  // No option: no options frame anywhere.
  EXPECT_EQ(Count(yellow), 0);
  // The texts (the name among them) are drawn white above the panels.
  int title_white = 0;
  // The same rows over the full width; they end above the panels, so panel headings cannot pass
  // for the name.
  for (int y = Py(box.Center.y + box.Extent.y); y < Py(attributes.Center.y + attributes.Extent.y); ++y)
    for (int x = Px(box.Center.x - box.Extent.x); x < Px(box.Center.x + box.Extent.x); ++x)
      title_white += Is(Picture.At(x, y), white) ? 1 : 0;
  EXPECT_GT(title_white, 20);

  // Closed, nothing is drawn.
  exam->Handle_Command(ItemExaminationInterface::COMMAND_CLOSE);
  // Redraws, since Picture still holds the open window. The green frame lies behind all the rest,
  // so its absence is what gets checked.
  Draw("item_examination_closed");
  EXPECT_EQ(Count(green), 0);
  // The window leaves the view and is released here, while the view, the cargo data and the frame
  // hooks still exist; TearDown removes the view and the hooks.
  exam->Set_View(nullptr, false);
  exam->Release_Ref();
}

}  // namespace item_examination_pixels_test
