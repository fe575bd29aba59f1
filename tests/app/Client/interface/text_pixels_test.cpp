// Text objects drawn headless through the OpenGL device: where the text lands for each
// justification, its colour from the colour record, and the alpha of the alpha factor blended over
// the background; drawn straight through the device and as a dynamic mesh.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Client/interface/font_database.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/text_device_draw.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "font_test_util.h"
#include "platform/d3d8/d3d8.h"
#include "platform/kernel/kernel.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The display hook and the device resolution take these values, while the fontsys.ini text in
// SetUp repeats them as literals. Change both together, or a unit of text is no longer one pixel
// and the expected positions shift.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

void Display(int& w, int& h) {
  w = WIDTH;
  h = HEIGHT;
}

struct Rgb {
  int r, g, b;
};

// The parameter is the draw hook to install, so each test body runs once per way of drawing, and
// both ways must give the same pixels within the tolerance of Expect.
class TextPixelsTest : public ::testing::TestWithParam<FontSys::DrawHookType> {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    // Both hook tables are global. They are reset here and again in TearDown, so hooks set by one
    // test do not carry over into the next.
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    PreviousDisplay = Set_Font_Display_Size_Hook(&Display);
    PreviousLoader = Set_Font_Image_Loader(&White_Strip_Glyphs);
    PreviousDraw = FontSys::Set_Draw_Hook(GetParam());
    Folder.Write_Text("fontsys.ini", "[INIT-0]\nResWidth=800\nResHeight=600\nFont0=a.tga\nFontID0=space6\n");
    Folder.Write_Text("fontcode.ini",
                      "[COLOR-0]\nColorID=RED\nRGB=255,0,0\n[COLOR-1]\nColorID=GREENISH\nRGB=0,200,100\n");
    Database = new FontDatabaseClass;
    FontDatabaseClass::Set_Instance(Database);
    Camera = new CameraClass;
    Context = new RenderContextClass(*Camera);
  }
  void TearDown() override {
    // The context was built on *Camera, so it goes before the camera's reference is dropped.
    delete Context;
    Camera->Release_Ref();
    // Cleared before the delete, so the global instance does not point at a destroyed database.
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
    FontSys::Set_Draw_Hook(PreviousDraw);
    Remove_Dynamic_Mesh_Draw_Hooks();
    Set_Font_Image_Loader(PreviousLoader);
    Set_Font_Display_Size_Hook(PreviousDisplay);
    QF3D::Shutdown();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }

  // Draws the text (two updates: the start mark, then a frame) over a blue background and reads
  // the frame back.
  void Draw(FontSys& text) {
    // Now belongs to the fixture and only grows, by 32 ms per Draw, so a test that draws several
    // times sees one continuous clock.
    QF3D::Sync(Now += 16);
    text.Update_Text(true);
    QF3D::Sync(Now += 16);
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    text.Render(*Context);
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), Pixels.data(), WIDTH, HEIGHT));
    QF3D::End_Render(true);
  }
  Rgb At(int x, int y) const {
    // Row 0 is the top and red sits in bits 16 to 23. The point (405, 305) is index 305 * 800 +
    // 405 = 244405. The range is not checked, so callers must stay inside the screen.
    const uint32_t p = Pixels[size_t(y) * WIDTH + size_t(x)];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  static void Expect(const Rgb& got, const Rgb& want, const char* what) {
    // Three levels of slack per channel absorb rounding in the blend, where half of 255 may come
    // out as 127 or 128.
    EXPECT_LE(std::abs(got.r - want.r), 3) << what << " red " << got.r;
    EXPECT_LE(std::abs(got.g - want.g), 3) << what << " green " << got.g;
    EXPECT_LE(std::abs(got.b - want.b), 3) << what << " blue " << got.b;
  }
  static TextEntryClass Entry(int vertical, int horizontal, const char* color) {
    TextEntryClass e;
    e.String = "ABCD";  // 40 x 16 pixels, one pixel of text to one of the screen at 800 x 600
    e.Color = color;
    e.Justify[0] = vertical;
    e.Justify[1] = horizontal;
    return e;
  }

  uint32_t Now = 0;
  TempFolder Folder;
  ReportCapture Reports;
  FontDatabaseClass* Database = nullptr;
  CameraClass* Camera = nullptr;
  RenderContextClass* Context = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  FontImageLoaderType PreviousLoader = nullptr;
  FontSys::DrawHookType PreviousDraw = nullptr;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t(WIDTH) * HEIGHT);
};

TEST_P(TextPixelsTest, JustificationPlacesTheTextAroundItsAnchor) {
  // The anchor is the screen centre (400, 300); rows count down from the top.
  struct Case {
    int Vertical, Horizontal;
    int Left, Top;  // the text's top-left pixel
  };
  // The text is 40 x 16. Right justification ends it at the anchor, 400 - 40 = 360, and bottom
  // justification gives 300 - 16 = 284. A justification of 0 centres it: 400 - 20 = 380 and 300 -
  // 8 = 292.
  const Case cases[] = {
      {FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_LEFT, 400, 300},
      {FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_RIGHT, 360, 300},
      {FontSys::JUSTIFY_BOTTOM, FontSys::JUSTIFY_LEFT, 400, 284},
      {0, 0, 380, 292},
  };
  for (const Case& c : cases) {
    FontSys* text = new FontSys(Entry(c.Vertical, c.Horizontal, "RED"), nullptr, nullptr);
    Draw(*text);
    // Two probes just inside opposite corners and four just outside the edges pin the 40 x 16
    // block to within a few pixels without depending on the exact edge pixels.
    Expect(At(c.Left + 3, c.Top + 3), {255, 0, 0}, "inside, near the top left");
    Expect(At(c.Left + 36, c.Top + 12), {255, 0, 0}, "inside, near the bottom right");
    Expect(At(c.Left - 3, c.Top + 8), {0, 0, 255}, "left of the text");
    Expect(At(c.Left + 43, c.Top + 8), {0, 0, 255}, "right of the text");
    Expect(At(c.Left + 5, c.Top - 3), {0, 0, 255}, "above the text");
    Expect(At(c.Left + 5, c.Top + 19), {0, 0, 255}, "below the text");
    text->Release_Ref();
  }
}

TEST_P(TextPixelsTest, ColourAndAlphaFactorBlendOverTheBackground) {
  FontSys* text = new FontSys(Entry(FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_LEFT, "GREENISH"), nullptr, nullptr);
  Draw(*text);
  Expect(At(405, 305), {0, 200, 100}, "the colour record");
  text->Set_Alpha_Factor(0.5f);
  Draw(*text);
  // Half of (0, 200, 100) over half of the blue background.
  Expect(At(405, 305), {0, 100, 50 + 127}, "half alpha");
  // Hiding wins over the alpha factor of 0.5 still set, so only the blue clear colour is left at
  // the probe.
  text->Set_Hidden(true);
  Draw(*text);
  Expect(At(405, 305), {0, 0, 255}, "hidden");
  text->Release_Ref();
}

INSTANTIATE_TEST_SUITE_P(DrawHooks, TextPixelsTest,
                         ::testing::Values(&Draw_Text_With_Device, &Draw_Text_With_Dynamic_Mesh),
                         [](const ::testing::TestParamInfo<FontSys::DrawHookType>& info) {
                           // gtest needs a distinct name for each parameter. Any hook other than
                           // the device one is named DynamicMesh here, so a third value in the
                           // list needs a name of its own.
                           return std::string(info.param == &Draw_Text_With_Device ? "Device" : "DynamicMesh");
                         });

}  // namespace
