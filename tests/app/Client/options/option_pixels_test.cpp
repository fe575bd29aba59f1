// The main options screen of the sample set drawn headless through the OpenGL device, as a player
// sees it: the frame with its title bar, the close box at the top right, and the six buttons in one
// column, each with its label text. TESS_PICTURES_DIR keeps the picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/web_pages.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/hud_client.h"
#include "app/Client/options/option_dialogs.h"
#include "app/Client/options/ui_petition.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_petition_stuck.h"
#include "app/Client/options/ui_light_editors.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/input/input.h"
#include "app/input/input_event.h"
#include "app/shared/combo_ffactory.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/options/option_fakes.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/interface_pixels.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int SHOT_WIDTH = 640;
constexpr int SHOT_HEIGHT = 480;

class OptionPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SESSION.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Files = std::make_unique<ComboFileFactoryClass>(folder.c_str());
    Previous = TheFileFactory;
    TheFileFactory = Files.get();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, SHOT_WIDTH, SHOT_HEIGHT, 32, 1), 0);
    // As the program's start-up sets the engine: objects with a sort level are drawn level by level,
    // so texts (one level above their model's parts) land over the panels and buttons. Without it
    // the texts draw at once and the meshes flush over them.
    PreviousSortLists = QF3D::Are_Static_Sort_Lists_Enabled();
    QF3D::Enable_Static_Sort_Lists(true);
    ASSERT_TRUE(View.Init());
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = SHOT_WIDTH;
      h = SHOT_HEIGHT;
    });
    Install_Dynamic_Mesh_Draw_Hooks();
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
    OptionsClass::Create_Instance();
  }
  void TearDown() override {
    if (Files != nullptr) {
      OptionsClass::Destroy_Instance();
      FontManagerClass::Set_Instance(nullptr);
      Fonts.reset();
      FontIniLoaderClass::Set_Instance(nullptr);
      Loader.reset();
      FontDatabaseClass::Set_Instance(nullptr);
      Database.reset();
      Remove_Dynamic_Mesh_Draw_Hooks();
      Set_Font_Display_Size_Hook(PreviousDisplay);
      View.Shutdown();
      QF3D::Enable_Static_Sort_Lists(PreviousSortLists);
      QF3D::Shutdown();
      TheFileFactory = Previous;
    }
    WorldTest::TearDown();
  }
  void Draw(const char* name) {
    pixels::Draw_Interface(View, Picture, SHOT_WIDTH, SHOT_HEIGHT, Now, name, 3);
  }
  // Pixels of a box (x, y, w, h in pixels) that differ from the colour by more than 40 on a channel.
  int Count_Off(int x0, int y0, int w, int h, pixels::Rgb colour) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const pixels::Rgb c = Picture.At(x, y);
        if (std::abs(c.r - colour.r) > 40 || std::abs(c.g - colour.g) > 40 || std::abs(c.b - colour.b) > 40) ++n;
      }
    return n;
  }

  std::unique_ptr<ComboFileFactoryClass> Files;
  FileFactoryClass* Previous = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  bool PreviousSortLists = false;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<FontManagerClass> Fonts;
  UIViewClass View;
  pixels::Frame Picture{SHOT_WIDTH, SHOT_HEIGHT};
};

TEST_F(OptionPixels, MainOptionsShowTheFrameTheCloseBoxAndSixLabelledButtons) {
  ASSERT_TRUE(Assets->Load_3D_Assets("opt01a.q3d"));
  auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
  auto services = std::make_shared<FakeOptionServices>();
  auto* main = dynamic_cast<OptionMainInterface*>(Make_Option_Dialog(panel, services, CHAT_DIALOG_MAIN_OPTIONS, 0, nullptr));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->Peek_Mesh(), nullptr);
  main->Set_View(&View, true);
  ASSERT_TRUE(main->Is_Active());
  // Each button carries its label text from the screen-text file.
  const char* const labels[][2] = {{"Camera_opt01a", "Camera"},       {"Control_opt01a", "Controls"},
                                   {"Interface_opt01a", "Interface"}, {"Graphics_opt01a", "Graphics"},
                                   {"Sound_opt01a", "Sound"},         {"Credits_opt01a", "Credits"}};
  for (const auto& label : labels) {
    FontSys* text = Fonts->Get_Text(label[0], main->Peek_Mesh());
    ASSERT_NE(text, nullptr) << label[0];
    EXPECT_STREQ(text->Get_Text(), label[1]);
  }
  Draw("option_main");

  // The window: 220 by 250 layout units about (-208, 50), at the left of the row of windows (pixels
  // 2..222 across, 65..315 down), a title bar of 22 units along its top, the close box at its top right,
  // and the six buttons of 160 by 26 units in one column from 70 units above its centre down in steps
  // of 34 (pixel rows 120, 154, ... 290).
  constexpr int X = -208, Y = -50;  // pixels from the screen's centre to the window's
  const pixels::Rgb frame{31, 36, 55}, title{52, 62, 97}, clear{0, 0, 0};
  EXPECT_EQ(Count_Off(215 + X, 145 + Y, 20, 210, frame), 0) << "the frame's left margin";
  // The title bar either side of its centred title.
  EXPECT_EQ(Count_Off(215 + X, 118 + Y, 70, 16, title), 0) << "the title bar, left of the title";
  EXPECT_EQ(Count_Off(355 + X, 118 + Y, 45, 16, title), 0) << "the title bar, right of the title";
  // The gold title over the bar, and each label in white over its button: the texts are drawn after
  // (over) the panels and buttons they hang on.
  const pixels::Rgb gold{255, 200, 60}, white{255, 255, 255};
  EXPECT_GT(60 * 16 - Count_Off(290 + X, 118 + Y, 60, 16, gold), 20) << "the title text";
  EXPECT_EQ(Count_Off(440 + X, 0, 640 - 440 - X, 480, clear), 0) << "right of the window";
  EXPECT_EQ(Count_Off(0, 375 + Y, 440 + X, 480 - 375 - Y, clear), 0) << "under the window";
  EXPECT_GT(Count_Off(409 + X, 119 + Y, 14, 14, title), 50) << "the close box stands out of the title bar";
  for (int row = 0; row < 6; ++row) {
    const int y = 170 + Y + 34 * row;
    EXPECT_GT(Count_Off(250 + X, y - 8, 140, 16, frame), 140 * 16 * 9 / 10) << "button " << row;
    EXPECT_GT(140 * 16 - Count_Off(250 + X, y - 8, 140, 16, white), 60) << "the label of button " << row;
    EXPECT_EQ(140 * 3 - Count_Off(250 + X, y + 14, 140, 3, white), 0) << "no label under button " << row;
    EXPECT_EQ(Count_Off(250 + X, y + 14, 140, 3, frame), 0) << "the gap under button " << row;
  }

  main->Set_View(nullptr, false);
  main->Release_Ref();
  panel->Release_Ref();
}

// The browser frame of the sample set: the page is asked for on the fifth frame after the layout, over
// the frame's page box, with the page table's own address, and closed with the window.
struct PageCall {
  std::string Identifier, Address;
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
std::vector<PageCall> PageCalls;
std::vector<std::string> ClosedPages;

TEST_F(OptionPixels, BrowserAsksForItsPageOnTheFifthFrameOverThePageBox) {
  ASSERT_TRUE(Assets->Load_3D_Assets("JWEB01.q3d"));
  const WebBrowserComponentHooks previous = WebBrowserPagesClass::Get_Component_Hooks();
  WebBrowserComponentHooks hooks;
  hooks.Open_Page = [](const char* id, const char* address, int left, int top, int width, int height, int, int, IDispatch*) {
    PageCalls.push_back({id, address, left, top, width, height});
  };
  hooks.Send_String = [](const char* id) { ClosedPages.push_back(id); };
  WebBrowserPagesClass::Set_Component_Hooks(hooks);
  PageCalls.clear();
  ClosedPages.clear();

  auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
  auto services = std::make_shared<FakeOptionServices>();
  auto* browser = dynamic_cast<PopupBrowserInterface*>(Make_Option_Dialog(panel, services, CHAT_DIALOG_BROWSER, 5, "Credits"));
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(browser->Peek_Mesh(), nullptr);
  browser->Set_View(&View, true);
  ASSERT_TRUE(browser->Is_Active());
  EXPECT_FALSE(services->CursorShown);
  FontSys* title = Fonts->Get_Text("TITLE_JWEB01", browser->Peek_Mesh());
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Get_Text(), "Credits");
  for (int frame = 1; frame <= 4; ++frame) {
    browser->Update();
    EXPECT_TRUE(PageCalls.empty()) << "frame " << frame;
  }
  browser->Update();
  ASSERT_EQ(PageCalls.size(), 1u);
  EXPECT_EQ(PageCalls[0].Address, WebBrowserPagesClass::Get_Default_Address(5));
  // The page box: 500 by 360 layout units centred 10 units below the screen's centre, on 640 by 480.
  EXPECT_NEAR(PageCalls[0].Width, 500, 2);
  EXPECT_NEAR(PageCalls[0].Height, 360, 2);
  EXPECT_NEAR(PageCalls[0].Left, 70, 2);
  EXPECT_NEAR(PageCalls[0].Top, 70, 2);
  for (int frame = 0; frame < 10; ++frame) browser->Update();
  EXPECT_EQ(PageCalls.size(), 1u) << "asked for once";

  EXPECT_TRUE(browser->Handle_Command(1));
  EXPECT_EQ(ClosedPages.size(), 1u);
  EXPECT_TRUE(services->CursorShown);
  browser->Set_View(nullptr, false);
  browser->Release_Ref();
  panel->Release_Ref();
  WebBrowserPagesClass::Set_Component_Hooks(previous);
}

// The control keys screen of the sample set: key buttons are hidden while disabled, so a line past the
// end of the list shows no buttons, and a fixed key shows its text alone where its buttons are hidden.
int KeyOwner;

TEST_F(OptionPixels, ControlKeysHideDisabledKeyButtonsAndShowAFixedKeyAlone) {
  ASSERT_TRUE(Assets->Load_3D_Assets("tsi31a.q3d"));
  ControlKeysManager::Shutdown();
  ControlKeysManager::Set_Player_Id_Hook([](void*) -> uint64_t { return 5; });
  {
    TempFolder keys;  // the key definitions come from a file of their own
    keys.Write_Text("control_keys.ini",
                    "[Fire]\nText=Fire\nContext=Activation\nPSW_1=F1\n[Cycle]\nText=Cycle\nContext=Activation\nPSW_1=F2\n"
                    "[Chat]\nText=Open chat\nContext=Chat\nKEY=Enter\n");
    ASSERT_TRUE(ControlKeysManager::Add_Instance(&KeyOwner));
  }
  auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
  auto services = std::make_shared<FakeOptionServices>();
  services->Keys = ControlKeysManager::Find_Instance(&KeyOwner);
  auto* screen = dynamic_cast<OptionControlKeysInterface*>(Make_Option_Dialog(panel, services, CHAT_DIALOG_CONTROL_KEYS, 1, nullptr));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->Peek_Mesh(), nullptr);
  screen->Set_View(&View, true);
  const auto part_hidden = [screen](const char* name) {
    RenderObjClass* part = screen->Peek_Mesh()->Get_Sub_Object_By_Name((std::string("tsi31a.") + name).c_str());
    EXPECT_NE(part, nullptr) << name;
    const bool hidden = part == nullptr || part->Is_Hidden();
    if (part != nullptr) part->Release_Ref();
    return hidden;
  };
  const auto text_of = [this, screen](const char* id) -> FontSys* { return Fonts->Get_Text(id, screen->Peek_Mesh()); };

  screen->Handle_Command(7);  // Activation: Fire and Cycle, then nine empty lines
  EXPECT_FALSE(part_hidden("Prime_Key00"));
  EXPECT_FALSE(part_hidden("Alt_Key01"));
  for (const char* name : {"Prime_Key02", "Alt_Key02", "Prime_Key10", "Alt_Key10"}) EXPECT_TRUE(part_hidden(name)) << name;
  ASSERT_NE(text_of("PRIME_KEY00_tsi31a"), nullptr);
  EXPECT_STREQ(text_of("PRIME_KEY00_tsi31a")->Get_Text(), "F1");
  EXPECT_TRUE(text_of("PRIME_KEY00_tsi31a")->Is_Shown_Flag());
  EXPECT_FALSE(text_of("PRIME_KEY02_tsi31a")->Is_Shown_Flag());
  Draw("option_control_keys");
  // Line 2 (pixel rows about 135 to 155) shows the bare frame where its key buttons would be; line 0
  // shows its buttons. The key buttons span pixels 285 to 435 and 450 to 600 across.
  const pixels::Rgb frame{31, 36, 55};
  EXPECT_EQ(Count_Off(290, 137, 300, 16, frame), 0) << "no buttons on an empty line";
  EXPECT_GT(Count_Off(290, 88, 140, 14, frame), 140 * 14 / 2) << "the buttons of line 0";

  screen->Handle_Command(8);  // Chat: one fixed key
  EXPECT_TRUE(part_hidden("Prime_Key00"));
  EXPECT_TRUE(part_hidden("Alt_Key00"));
  EXPECT_STREQ(text_of("PRIME_KEY00_tsi31a")->Get_Text(), "Enter");
  EXPECT_TRUE(text_of("PRIME_KEY00_tsi31a")->Is_Shown_Flag());
  EXPECT_FALSE(text_of("PRIME_KEY01_tsi31a")->Is_Shown_Flag());
  screen->Handle_Command(7);  // back: the buttons show again
  EXPECT_FALSE(part_hidden("Prime_Key00"));
  EXPECT_FALSE(part_hidden("Alt_Key00"));

  screen->Set_View(nullptr, false);
  screen->Release_Ref();
  panel->Release_Ref();
  ControlKeysManager::Shutdown();
  ControlKeysManager::Set_Player_Id_Hook(nullptr);
}


// The palette of the sample light editors is a gradient of its own: red rises across (4 x column + 2), green
// down (4 x row + 2, rows from the top), blue 128, 64 texels a side. A point (u, v) reads column
// floor(u x 64) and row floor((1 - v) x 64).
Vector3 Sample_Palette(float u, float v) {
  const int column = int(u * 64.0f), row = int((1.0f - v) * 64.0f);
  return Vector3(float(4 * std::min(column, 63) + 2) / 255.0f, float(4 * std::min(row, 63) + 2) / 255.0f, 128.0f / 255.0f);
}

// The palette sits 128 layout units a side about (80, 40): pixels 336..464 across and 136..264 down.
constexpr float PALETTE_LEFT = 16.0f, PALETTE_BOTTOM = -24.0f, PALETTE_SIDE = 128.0f;

// The input layer on a hidden window, for the pointer.
struct PointerWindow {
  PointerWindow() : Window(Start_Input_On_Hidden_Window()) {}
  ~PointerWindow() {
    GadgetClass::Left_Sticky() = GadgetClass::Right_Sticky() = nullptr;
    Input_Shutdown();
    plat::window::Close_Main_Window();
  }
  // The pointer to (x, y), fractions of the window.
  void Move(float x, float y) {
    RECT client{};
    GetClientRect(Window, &client);
    Input_Set_Mouse_Position(x, y);
    PostMessageA(Window, WM_MOUSEMOVE, 0, MAKELPARAM(int(x * float(client.right)), int(y * float(client.bottom))));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  HWND Window;
};

// Presses (0x01), holds (0x02) or releases (0x04) the palette with the pointer at its point (u, v).
void Touch_Palette(PointerWindow& pointer, GadgetClass* palette, float u, float v, uint32_t flags) {
  const float x = PALETTE_LEFT + u * PALETTE_SIDE, y = PALETTE_BOTTOM + v * PALETTE_SIDE;
  pointer.Move((x + 320.0f) / 640.0f, (240.0f - y) / 480.0f);
  InputEvent event;
  palette->Fire_Event(event, (x + 320.0f) / 640.0f, (240.0f - y) / 480.0f, flags);
}

Vector3 Marker_Position(const ColorPaletteControl& palette) { return palette.Marker->Get_Transform().Get_Translation(); }

// The sector editor of the sample set: the five light buttons, the palette with its marker at the
// selected light's point, the slider tracks; dragging over the palette gives the light the colour under
// the pointer, held in the palette while the pointer leaves it, and a release ends the drag.
TEST_F(OptionPixels, SectorLightEditorPaletteDragPicksTheColourUnderThePointer) {
  ASSERT_TRUE(Assets->Load_3D_Assets("light01a.q3d"));
  PointerWindow pointer;
  ASSERT_NE(pointer.Window, nullptr);
  auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
  auto services = std::make_shared<FakeOptionServices>();
  auto* editor = new SectorLightEditorInterface(panel, services, [] { return static_cast<OrbitalManager*>(nullptr); });
  editor->Load_Layout();
  ASSERT_NE(editor->Peek_Mesh(), nullptr);
  const ColorPaletteControl& palette = editor->Get_Palette();
  ASSERT_NE(palette.Gadget, nullptr);
  ASSERT_NE(palette.Marker, nullptr);
  EXPECT_EQ(editor->Peek_Gadget_Of(14), palette.Gadget);
  editor->Set_View(&View, true);
  ASSERT_TRUE(editor->Is_Active());
  ASSERT_EQ(editor->Get_Selected(), 0);
  // Selecting light 0 put the marker on its point (the palette's centre) and gave it that colour.
  EXPECT_NEAR(Marker_Position(palette).x, 80.0f, 0.5f);
  EXPECT_NEAR(Marker_Position(palette).y, 40.0f, 0.5f);
  const Vector3 centre = Sample_Palette(0.5f, 0.5f);
  EXPECT_NEAR(editor->Get_Color(0).x, centre.x, 0.01f);
  EXPECT_NEAR(editor->Get_Color(0).y, centre.y, 0.01f);

  Touch_Palette(pointer, palette.Gadget, 0.25f, 0.25f, 0x01);
  editor->Think();
  const Vector3 picked = Sample_Palette(0.25f, 0.25f);  // red 66, green 194
  EXPECT_NEAR(editor->Get_Color(0).x, picked.x, 0.01f);
  EXPECT_NEAR(editor->Get_Color(0).y, picked.y, 0.01f);
  EXPECT_NEAR(editor->Get_Color(0).z, picked.z, 0.01f);
  EXPECT_NEAR(editor->Get_Palette_Point(0).x, 0.25f, 0.01f);
  EXPECT_NEAR(editor->Get_Palette_Point(0).y, 0.25f, 0.01f);
  EXPECT_NEAR(Marker_Position(palette).x, 48.0f, 0.5f);
  EXPECT_NEAR(Marker_Position(palette).y, 8.0f, 0.5f);
  Draw("light_sector_editor");

  // The pointer well past the palette's right edge while held: the pick stays on the edge.
  Touch_Palette(pointer, palette.Gadget, 1.6f, 0.25f, 0x02);
  editor->Think();
  EXPECT_NEAR(editor->Get_Palette_Point(0).x, 1.0f, 0.001f);
  EXPECT_NEAR(editor->Get_Color(0).x, Sample_Palette(1.0f, 0.25f).x, 0.03f);
  // Released: the drag ends, and a later pointer move over the palette picks nothing.
  Touch_Palette(pointer, palette.Gadget, 1.0f, 0.25f, 0x04);
  editor->Think();
  pointer.Move(0.6f, 0.4f);
  editor->Think();
  EXPECT_NEAR(editor->Get_Palette_Point(0).x, 1.0f, 0.001f);
  // Selecting the next light moves the marker to that light's own point (the centre by default).
  EXPECT_TRUE(editor->Handle_Command(4));
  EXPECT_NEAR(Marker_Position(palette).x, 80.0f, 0.5f);

  // The picture: the palette's gradient (blue 128 throughout, red growing to the right, green down), the
  // white marker of 8 units at the light's point (pixels 364..372 across, 228..236 down, before light 1
  // was selected), the first light button and the slider tracks darker than the window's body.
  const pixels::Rgb left = Picture.At(345, 200), right = Picture.At(455, 200);
  EXPECT_NEAR(left.b, 128, 30);
  EXPECT_NEAR(right.b, 128, 30);
  EXPECT_GT(right.r - left.r, 120) << "red grows across the palette";
  const pixels::Rgb top = Picture.At(345, 145), bottom = Picture.At(345, 255);
  EXPECT_GT(bottom.g - top.g, 120) << "green grows down the palette";
  EXPECT_EQ(Count_Off(366, 230, 4, 4, {255, 255, 255}), 0) << "the marker";
  const pixels::Rgb frame{31, 36, 55}, inset{12, 16, 28};
  EXPECT_GT(Count_Off(165, 130, 140, 4, frame), 140 * 4 / 2) << "the first light button";
  for (int track = 0; track < 4; ++track) EXPECT_EQ(Count_Off(180, 289 + 20 * track, 280, 2, inset), 0) << "track " << track;

  editor->Set_View(nullptr, false);
  editor->Release_Ref();
  panel->Release_Ref();
}

// The starbase editor of the sample set: in ambient mode the value texts are blank and a drag gives the
// room's ambient colour; without a room it has no lights to pick for.
TEST_F(OptionPixels, StarbaseLightEditorAmbientModePicksTheAmbientColour) {
  ASSERT_TRUE(Assets->Load_3D_Assets("light02a.q3d"));
  PointerWindow pointer;
  ASSERT_NE(pointer.Window, nullptr);
  auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
  auto services = std::make_shared<FakeOptionServices>();
  auto* editor = new StarbaseLightEditorInterface(panel, services, [] { return static_cast<StarbaseRoomLightsClass*>(nullptr); });
  editor->Load_Layout();
  ASSERT_NE(editor->Peek_Mesh(), nullptr);
  const ColorPaletteControl& palette = editor->Get_Palette();
  ASSERT_NE(palette.Gadget, nullptr);
  EXPECT_EQ(editor->Peek_Gadget_Of(13), palette.Gadget);
  editor->Set_View(&View, true);
  ASSERT_TRUE(editor->Is_Active());
  FontSys* title = Fonts->Get_Text("GO_light02a", editor->Peek_Mesh());
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Get_Text(), "Light 00");
  Draw("light_starbase_editor");
  // The title in white over its dark box, and the four value texts over theirs (pixels 160..230 across,
  // from row 282 down in steps of 20).
  const pixels::Rgb white{255, 255, 255}, inset{12, 16, 28};
  EXPECT_GT(150 * 16 - Count_Off(160, 132, 150, 16, white), 20) << "the title";
  EXPECT_GT(Count_Off(160, 132, 150, 16, inset), 20) << "the title's box";
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Count_Off(161, 283 + 20 * row, 4, 14, inset), 0) << "the box of value " << row;
    EXPECT_GT(70 * 14 - Count_Off(161, 283 + 20 * row, 68, 14, white), 10) << "value " << row;
  }

  // A drag in light mode without lights changes nothing.
  Touch_Palette(pointer, palette.Gadget, 0.25f, 0.25f, 0x01);
  editor->Think();
  EXPECT_NEAR(editor->Get_Ambient().x, 0.0f, 0.001f);
  Touch_Palette(pointer, palette.Gadget, 0.25f, 0.25f, 0x04);
  editor->Think();

  EXPECT_TRUE(editor->Handle_Command(6));
  EXPECT_EQ(editor->Get_Mode(), StarbaseLightEditorInterface::AMBIENT_MODE);
  EXPECT_STREQ(title->Get_Text(), "Ambient Light");
  for (const char* id : {"near_light02a", "far_light02a", "Int_light02a", "Fill_light02a"}) {
    FontSys* text = Fonts->Get_Text(id, editor->Peek_Mesh());
    ASSERT_NE(text, nullptr) << id;
    EXPECT_STREQ(text->Get_Text(), " ") << id;
  }
  // The marker stands on the ambient point, the palette's centre while the lighting table has none.
  EXPECT_NEAR(Marker_Position(palette).x, PALETTE_LEFT + 64.0f, 0.5f);
  EXPECT_NEAR(Marker_Position(palette).y, PALETTE_BOTTOM + 64.0f, 0.5f);
  Touch_Palette(pointer, palette.Gadget, 0.75f, 0.5f, 0x01);
  editor->Think();
  const Vector3 picked = Sample_Palette(0.75f, 0.5f);
  EXPECT_NEAR(editor->Get_Ambient().x, picked.x, 0.01f);
  EXPECT_NEAR(editor->Get_Ambient().y, picked.y, 0.01f);
  EXPECT_NEAR(Marker_Position(palette).x, PALETTE_LEFT + 96.0f, 0.5f);
  Touch_Palette(pointer, palette.Gadget, 0.75f, 0.5f, 0x04);
  editor->Think();

  editor->Set_View(nullptr, false);
  editor->Release_Ref();
  panel->Release_Ref();
}


// The session as the pictures see it: its current view is the test's view.
struct ViewHudClient : HudClientInterface {
  explicit ViewHudClient(UIViewClass* view) : View(view) {}
  bool Has_Current_View() override { return true; }
  UIViewClass* Get_PIP_View() override { return View; }
  SoftwareMouseClass* Get_Software_Mouse() override { return nullptr; }
  AvatarClass* Find_Avatar(int32_t) override { return nullptr; }
  ClientObjectInterface* Find_Object(int32_t) override { return nullptr; }
  bool Has_Aux_Data() override { return false; }
  bool Get_PIP_Avatar_ID(int32_t&) override { return false; }
  int Get_Poly_Budget() override { return 8000; }
  UIViewClass* View;
};

// The petition window of the sample set shows the support avatar (race 2, its fixed first name) in a
// picture on its "Avatar" frame, bound to the session that the dialog services name, while it is
// active; without a session the picture stays empty and the window works on.
TEST_F(OptionPixels, PetitionWindowShowsTheSupportAvatarWhileActive) {
  ASSERT_TRUE(Assets->Load_3D_Assets("hsi01a.q3d"));
  ViewHudClient session(&View);
  for (bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "bound to the session" : "without a session");
    auto* panel = new ChatPanelInterface(nullptr, new FakeChatLink);
    auto services = std::make_shared<FakeOptionServices>();
    services->Hud = bound ? &session : nullptr;
    auto* petition = dynamic_cast<PetitionInterface*>(Make_Option_Dialog(panel, services, CHAT_DIALOG_PETITION, 0, nullptr));
    ASSERT_NE(petition, nullptr);
    ASSERT_NE(petition->Peek_Mesh(), nullptr);
    ASSERT_NE(petition->Peek_Avatar(), nullptr);
    ASSERT_NE(petition->Peek_Picture(), nullptr);
    EXPECT_EQ(petition->Peek_Avatar()->Desc.race, PetitionAvatarInterface::SUPPORT_RACE);
    EXPECT_STREQ(petition->Peek_Avatar()->Desc.Get_Full_Name().Peek_Buffer(), PetitionAvatarInterface::SUPPORT_FIRST_NAME);
    AvatarPIPClass* picture = petition->Peek_Picture();
    petition->Set_View(&View, true);
    ASSERT_TRUE(petition->Is_Active());
    if (bound) {
      EXPECT_EQ(picture->Peek_View(), &View);
      EXPECT_EQ(picture->Peek_Avatar(), petition->Peek_Avatar());
      EXPECT_NE(picture->Peek_Scene(), nullptr);
      petition->Think();
      EXPECT_EQ(picture->Peek_Avatar(), petition->Peek_Avatar()) << "shown every frame";
      Draw("petition_support_avatar");
      // The picture's frame on the right of the buttons (80 by 110 units about (-138, 105): pixels
      // 142..222 across, 80..190 down); the figure itself is drawn inside it by the picture's own scene.
      EXPECT_EQ(Count_Off(144, 82, 76, 3, {12, 16, 28}), 0) << "the avatar's frame";
    } else {
      EXPECT_EQ(picture->Peek_View(), nullptr);
      EXPECT_EQ(picture->Peek_Avatar(), nullptr);
    }
    petition->Deactivate();
    EXPECT_EQ(picture->Peek_Avatar(), nullptr) << "cleared when the window goes";
    petition->Set_View(nullptr, false);
    petition->Release_Ref();
    panel->Release_Ref();
  }
}

}  // namespace
