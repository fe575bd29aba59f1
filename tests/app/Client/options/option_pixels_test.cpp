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
#include "app/Client/options/option_dialogs.h"
#include "app/Client/options/ui_option_control_keys.h"
#include "app/Client/options/ui_option_menus.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/shared/combo_ffactory.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/options/option_fakes.h"
#include "tests/app/Client/world/rs_fixtures.h"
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

  // The window: 220 by 250 layout units about the centre (pixels 210..430 across, 115..365 down), a
  // title bar of 22 units along its top, the close box at its top right, and the six buttons of 160 by
  // 26 units in one column from y 70 down in steps of 34 (pixel rows 170, 204, ... 340).
  const pixels::Rgb frame{31, 36, 55}, title{52, 62, 97}, clear{0, 0, 0};
  EXPECT_EQ(Count_Off(215, 145, 20, 210, frame), 0) << "the frame's left margin";
  // The title bar either side of its centred title.
  EXPECT_EQ(Count_Off(215, 118, 70, 16, title), 0) << "the title bar, left of the title";
  EXPECT_EQ(Count_Off(355, 118, 45, 16, title), 0) << "the title bar, right of the title";
  // The gold title over the bar, and each label in white over its button: the texts are drawn after
  // (over) the panels and buttons they hang on.
  const pixels::Rgb gold{255, 200, 60}, white{255, 255, 255};
  EXPECT_GT(60 * 16 - Count_Off(290, 118, 60, 16, gold), 20) << "the title text";
  EXPECT_EQ(Count_Off(0, 0, 200, 480, clear), 0) << "left of the window";
  EXPECT_EQ(Count_Off(440, 0, 200, 480, clear), 0) << "right of the window";
  EXPECT_GT(Count_Off(409, 119, 14, 14, title), 50) << "the close box stands out of the title bar";
  for (int row = 0; row < 6; ++row) {
    const int y = 170 + 34 * row;
    EXPECT_GT(Count_Off(250, y - 8, 140, 16, frame), 140 * 16 * 9 / 10) << "button " << row;
    EXPECT_GT(140 * 16 - Count_Off(250, y - 8, 140, 16, white), 60) << "the label of button " << row;
    EXPECT_EQ(140 * 3 - Count_Off(250, y + 14, 140, 3, white), 0) << "no label under button " << row;
    EXPECT_EQ(Count_Off(250, y + 14, 140, 3, frame), 0) << "the gap under button " << row;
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

}  // namespace
