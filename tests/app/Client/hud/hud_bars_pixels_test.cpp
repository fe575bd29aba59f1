// The HUD windows around the cockpit as a player sees them, drawn headless from the sample set: the
// space talk window with the speaker's lines and two answers, the message line under the middle of the
// screen, the buff bar with two icons, and the two shortcut bars. TESS_PICTURES_DIR keeps the pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Client/hud/ui_buff.h"
#include "app/Client/hud/ui_line_display.h"
#include "app/Client/hud/ui_scut.h"
#include "app/Client/hud/ui_talkt_space.h"
#include "app/Client/interface/dynamesh_draw.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/shared/combo_ffactory.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "hud_link_fake.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/interface_pixels.h"

namespace {

// Count_Off adds 320 and 240, half of these two sizes, to turn layout coordinates into pixels, so
// a new picture size needs those numbers changed as well.
constexpr int BARS_SHOT_WIDTH = 640;
constexpr int BARS_SHOT_HEIGHT = 480;

// Read_Missions answers true with changed at false and leaves the list alone, so in these pictures
// no mission news mixes with the lines that the test queues itself.
class PictureLineLink : public LineDisplayLink {
 public:
  bool Is_Line_View(ViewClass* view) override { return view != nullptr; }
  void Play_Sound(const char*) override {}
  bool Read_Missions(bool& changed, std::vector<LineDisplayMission>&) override {
    changed = false;
    return true;
  }
};

// The change is reported on the first read only, while the elements are filled in again on each
// read. Two of the 15 places are in use, 2 and 3, and their names have to match the rows that the
// test adds to BuffTable.
class PictureBuffLink : public BuffBarLink {
 public:
  bool Read_Buffs(bool& changed, std::vector<BuffElement>& elements) override {
    changed = First;
    First = false;
    elements.resize(15);
    elements[2] = BuffElement{true, "Shielded", 500000};
    elements[3] = BuffElement{true, "Slowed", 500000};
    return true;
  }
  uint32_t Get_Client_Time() override { return 1000; }
  void Play_Sound(const char*) override {}
  // Icons come from the same asset manager that the test fills, so bf_shield.q3d and bf_slow.q3d
  // have to be loaded before the bar asks for its icons.
  RenderObjClass* Create_Icon(const char* model) override { return QF3DAssetManager::Get_Instance()->Create_Render_Obj(model); }
  bool Is_Tool_Tip_Shown() override { return false; }
  void Show_Tool_Tip_Now() override {}
  bool First = true;
};

// A drag state of -1 and no gadget under the mouse keep the bars at rest, so a picture depends on
// nothing but the layout and the buttons made by the test's hook.
class PictureBarLink : public ShortcutBarLink {
 public:
  bool Is_Incapacitated() override { return false; }
  void Add_Chat_Message(int32_t, const char*) override {}
  void Play_Sound(const char*) override {}
  void Dispatch_Event(GadgetClass*, InputEvent&, float, float, uint32_t) override {}
  bool Is_Alt_Down() override { return false; }
  int Get_Drag_State() override { return -1; }
  GadgetClass* Get_Gadget_Under_Mouse() override { return nullptr; }
};

// SetUp puts the sample set's file factory, the headless device, the view and the three font
// objects in place, and TearDown takes them down in reverse. Each test then makes one window,
// hangs it on View, draws it into Picture and counts pixels there. Global settings that SetUp
// replaces are kept in the Previous members and put back.
class HudBarPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    // GTEST_SKIP returns from SetUp at once, and TearDown still runs after it. Files is null at
    // that point, which is how TearDown knows that there is nothing of its own to undo.
    if (!std::filesystem::exists(folder + "SESSION.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    Files = std::make_unique<ComboFileFactoryClass>(folder.c_str());
    Previous = TheFileFactory;
    TheFileFactory = Files.get();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, BARS_SHOT_WIDTH, BARS_SHOT_HEIGHT, 32, 1), 0);
    // As the program's start-up sets the engine: texts land over the panels they hang on.
    PreviousSortLists = QF3D::Are_Static_Sort_Lists_Enabled();
    QF3D::Enable_Static_Sort_Lists(true);
    ASSERT_TRUE(View.Init());
    PreviousDisplay = Set_Font_Display_Size_Hook([](int& w, int& h) {
      w = BARS_SHOT_WIDTH;
      h = BARS_SHOT_HEIGHT;
    });
    Install_Dynamic_Mesh_Draw_Hooks();
    // The loader holds on to the database it is given, so the database is made first and destroyed
    // after it. TearDown clears each Set_Instance pointer before it frees the object, so no global
    // points to a freed one.
    Database = std::make_unique<FontDatabaseClass>();
    FontDatabaseClass::Set_Instance(Database.get());
    Loader = std::make_unique<FontIniLoaderClass>(*Database);
    FontIniLoaderClass::Set_Instance(Loader.get());
    Fonts = std::make_unique<FontManagerClass>();
    FontManagerClass::Set_Instance(Fonts.get());
  }
  void TearDown() override {
    if (Files != nullptr) {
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
      // Files is not reset here and goes with the fixture itself, so the global has to let go of
      // it now. The other objects are gone by this point, and the engine is shut down while the
      // file factory is still in place.
      TheFileFactory = Previous;
    }
    WorldTest::TearDown();
  }
  // Each call draws over Picture, so the counts below refer to the latest Draw. A count needed for
  // comparison has to be taken before the next one.
  void Draw(const char* name) { pixels::Draw_Interface(View, Picture, BARS_SHOT_WIDTH, BARS_SHOT_HEIGHT, Now, name, 3); }
  // Pixels of a box (layout centre and size; y up) that differ from the colour by more than 40.
  int Count_Off(float cx, float cy, float w, float h, pixels::Rgb colour) const {
    int n = 0;
    // Layout y runs up and pixel rows run down, hence the minus before cy. A box centred on (0,
    // -161) of 400 by 20 starts at x 320 - 200 = 120 and y 240 + 161 - 10 = 391, and so covers
    // rows 391 to 410.
    const int x0 = int(320 + cx - w / 2), y0 = int(240 - cy - h / 2);
    for (int y = y0; y < y0 + int(h); ++y)
      for (int x = x0; x < x0 + int(w); ++x) {
        const pixels::Rgb c = Picture.At(x, y);
        // One channel that is more than 40 away is enough, and the differences are not summed. For
        // white this means that a pixel counts as near when red, green and blue are all 215 or
        // more, which takes in the brighter edge pixels of smoothed letters.
        if (std::abs(c.r - colour.r) > 40 || std::abs(c.g - colour.g) > 40 || std::abs(c.b - colour.b) > 40) ++n;
      }
    return n;
  }
  int Count_Near(float cx, float cy, float w, float h, pixels::Rgb colour) const {
    // The area uses the same int(w) and int(h) as the loops in Count_Off, so near and off pixels
    // add up to the whole box even for fractional sizes such as those of the popup.
    return int(w) * int(h) - Count_Off(cx, cy, w, h, colour);
  }

  std::unique_ptr<ComboFileFactoryClass> Files;
  FileFactoryClass* Previous = nullptr;
  FontDisplaySizeType PreviousDisplay = nullptr;
  bool PreviousSortLists = false;
  std::unique_ptr<FontDatabaseClass> Database;
  std::unique_ptr<FontIniLoaderClass> Loader;
  std::unique_ptr<FontManagerClass> Fonts;
  UIViewClass View;
  pixels::Frame Picture{BARS_SHOT_WIDTH, BARS_SHOT_HEIGHT};
  // The talk window gets the address of this member, so the link has to outlive it. The tests
  // release their window in the body, well before the fixture is destroyed.
  hudtest::FakeHudLink Link;
};

TEST_F(HudBarPixels, TheTalkWindowShowsTheSpeechAndTheAnswers) {
  ASSERT_TRUE(Assets->Load_3D_Assets("TLI00A.q3d"));
  auto* talk = new SpaceTalkInterface(&Link);
  talk->Load_Layout();
  talk->Set_View(&View, false);
  talk->Receive_Talk_Tree("Welcome aboard, pilot.\nThe station is yours to explore.", "",
                          {{1, "Tell me about the station."}, {2, "Goodbye."}});
  ASSERT_TRUE(talk->Is_Active());
  ASSERT_NE(talk->Peek_NPC_Line(0), nullptr);
  EXPECT_STREQ(talk->Peek_NPC_Line(0)->Get_Text(), "Welcome aboard, pilot.");
  EXPECT_STREQ(talk->Peek_NPC_Line(1)->Get_Text(), "The station is yours to explore.");
  ASSERT_NE(talk->Peek_Answer_Text(0), nullptr);
  EXPECT_STREQ(talk->Peek_Answer_Text(0)->Get_Text(), "Tell me about the station.");
  EXPECT_STREQ(talk->Peek_Answer_Text(1)->Get_Text(), "Goodbye.");
  Draw("hud_talk_window");

  const pixels::Rgb frame{24, 40, 48}, line{14, 22, 30}, picture{6, 10, 14};
  // The frame's margin at the left, the speaker's picture, the empty third speech line.
  EXPECT_EQ(Count_Off(-230, 0, 10, 200, frame), 0) << "the frame";
  EXPECT_EQ(Count_Off(-170, 60, 100, 100, picture), 0) << "the picture";
  // Speech lines lie 19 apart, at y 105, 86 and 67, so this box is the third. The answers lie 21
  // apart from y -40 down, which puts the fourth at -40 - 3 * 21 = -103.
  EXPECT_EQ(Count_Off(40, 105 - 19 * 2, 360, 12, line), 0) << "the third speech line is empty";
  // The first two speech lines and the two answers carry white text; the unused answers do not.
  EXPECT_GT(Count_Near(40, 105, 360, 14, {255, 255, 255}), 20) << "first speech line";
  EXPECT_GT(Count_Near(40, 86, 360, 14, {255, 255, 255}), 20) << "second speech line";
  EXPECT_GT(Count_Near(20, -40, 400, 14, {255, 255, 255}), 20) << "first answer";
  EXPECT_GT(Count_Near(20, -61, 400, 14, {255, 255, 255}), 10) << "second answer";
  EXPECT_EQ(Count_Near(20, -103, 400, 14, {255, 255, 255}), 0) << "no fourth answer";
  // The window is taken off the view before its reference is dropped, because View belongs to the
  // fixture and lives on until TearDown shuts it down. The other tests end in the same order.
  talk->Set_View(nullptr, false);
  talk->Release_Ref();
}

TEST_F(HudBarPixels, ALongAnswerShowsWholeInThePopupOverIt) {
  ASSERT_TRUE(Assets->Load_3D_Assets("TLI00A.q3d"));
  for (const char* frame : {"dw_frame", "dw_frame-x32", "dw_frame-y16"})
    ASSERT_TRUE(Assets->Load_3D_Assets((std::string(frame) + ".q3d").c_str())) << frame;
  auto* talk = new SpaceTalkInterface(&Link);
  talk->Load_Layout();
  talk->Set_View(&View, false);
  // Joined with a space the two parts make one answer of 107 characters, too long for its row. The
  // assertion on Is_Shortened guards this: an answer that fitted would give the popup nothing to
  // add.
  const std::string first = "I have flown the outer lanes for many years and seen every kind of trouble";
  const std::string second = "so tell me plainly what you need";
  talk->Receive_Talk_Tree("What brings you here?", "", {{1, "Goodbye."}, {2, first + " " + second}});
  ASSERT_TRUE(talk->Is_Shortened(1));
  // The probe names the answer row under the mouse, with -1 for none, so no mouse is needed. The
  // popup appears or goes in the Think that follows, not in this call.
  talk->Set_Hovered_Answer_Probe(1);
  talk->Think();
  ASSERT_TRUE(talk->Is_Popup_Shown());
  ASSERT_GE(talk->Get_Popup_Rows().size(), 2u);
  DynamicWindowClass* popup = talk->Peek_Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Get_Row_Count(), static_cast<int>(talk->Get_Popup_Rows().size()));
  Draw("hud_talk_popup");

  // The popup sits over the second answer (centre (20, -61)), two lines of white letters on its fill.
  const DynamicWindowBox box = popup->Get_Bounding_Box();
  EXPECT_NEAR(box.Center.x, 20.0f, 2.0f);
  EXPECT_NEAR(box.Center.y, -61.0f, 2.0f);
  EXPECT_GE(box.Extent.y * 2.0f, 24.0f) << "two rows high";
  const pixels::Rgb white{255, 255, 255};
  const float top = box.Center.y + box.Extent.y;
  // With two rows each is Extent.y high, so their centres lie 0.5 and 1.5 times that below the
  // top. For a centre at -61 and an extent of 12 the top is -49 and the rows are centred at -55
  // and -67, each counted over a height of 10. The 8 and 2 taken off keep the count away from the
  // popup's edges.
  EXPECT_GT(Count_Near(box.Center.x, top - box.Extent.y * 0.5f, box.Extent.x * 2.0f - 8.0f, box.Extent.y - 2.0f, white), 20)
      << "the first row";
  EXPECT_GT(Count_Near(box.Center.x, top - box.Extent.y * 1.5f, box.Extent.x * 2.0f - 8.0f, box.Extent.y - 2.0f, white), 10)
      << "the second row";
  // This count has to come before the next Draw, which overwrites Picture. It covers the same box
  // as letters_left, so the two can be compared directly.
  const int letters_shown = Count_Near(box.Center.x, box.Center.y, box.Extent.x * 2.0f, box.Extent.y * 2.0f, white);
  // Moving off the answer takes the popup away.
  talk->Set_Hovered_Answer_Probe(-1);
  talk->Think();
  EXPECT_FALSE(talk->Is_Popup_Shown());
  Draw("hud_talk_popup_gone");
  // Without the popup only the answer's own shortened line is left there: far fewer letters.
  const int letters_left = Count_Near(box.Center.x, box.Center.y, box.Extent.x * 2.0f, box.Extent.y * 2.0f, white);
  EXPECT_GT(letters_left, 20) << "the shortened answer";
  EXPECT_GT(letters_shown, letters_left + 100) << "the popup's second row is gone";
  talk->Set_View(nullptr, false);
  talk->Release_Ref();
}

TEST_F(HudBarPixels, TheMessageLineShowsUnderTheMiddleOfTheScreen) {
  auto* line = new LineDisplayClass(new PictureLineLink);
  line->Load_Layout();
  line->Set_View(&View, true);
  line->Queue_Line("Welcome to the Aldaran sector.", 5000, "MessageLine");
  // The clock moves on by one frame of 16 ms before Think, which then takes the waiting line from
  // the queue and makes it current.
  QF3D::Sync(Now += 16);
  line->Think();
  ASSERT_NE(line->Peek_Current(), nullptr);
  Draw("hud_message_line");
  // White text around layout y -161 (pixel row 401), centred; nothing in the upper half of the screen.
  EXPECT_GT(Count_Near(0, -161, 400, 20, {255, 255, 255}), 40);
  // The box covers rows 20 to 219 and columns 20 to 619, which is nearly all of the upper half.
  EXPECT_EQ(Count_Near(0, 120, 600, 200, {255, 255, 255}), 0);
  // Paged back through the history the line shows its number in the alternate font.
  line->Clear_Lines();
  line->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  QF3D::Sync(Now += 16);
  line->Think();
  FontSys* style = line->Peek_Style_Text("MessageLine");
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(style->Get_Text(), "(1) Welcome to the Aldaran sector.");
  Draw("hud_message_line_history");
  EXPECT_GT(Count_Near(0, -161, 400, 20, {255, 255, 255}), 20);
  line->Set_View(nullptr, false);
  line->Release_Ref();
}

TEST_F(HudBarPixels, TheBuffBarShowsItsIconsOnTheFrame) {
  ASSERT_TRUE(Assets->Load_3D_Assets("TSI02A.q3d"));
  ASSERT_TRUE(Assets->Load_3D_Assets("bf_shield.q3d"));
  ASSERT_TRUE(Assets->Load_3D_Assets("bf_slow.q3d"));
  // The table is shared by the whole program, so it is emptied before the test fills it and again
  // at the end, to keep these two rows out of other tests.
  BuffTable::Clear();
  BuffTable::Add({"Shielded", "bf_shield", "Shield Boost", "Shields take half damage.", true});
  BuffTable::Add({"Slowed", "bf_slow", "Slowed", "Engines at half power.", false});
  auto* bar = new BuffInterface(&View, LayerClass(View.Get_Interface_Scene(), View.Get_Interface_Camera(), false, false),
                                new PictureBuffLink);
  bar->Set_View(&View, true);
  // This Think makes the first Read_Buffs call, the one that reports a change, and the slots
  // checked below are filled from it.
  bar->Think();
  ASSERT_NE(bar->Peek_Slot(2), nullptr);
  ASSERT_NE(bar->Peek_Slot(3), nullptr);
  EXPECT_TRUE(bar->Is_Frame_Shown());
  Draw("hud_buff_bar");
  const pixels::Rgb frame{24, 40, 48}, green{60, 200, 90}, red{210, 70, 50};
  // Places 2 and 3 sit at x -110 and -88 on the strip at y 200.
  EXPECT_GT(Count_Near(-110, 200, 12, 12, green), 100) << "the shield icon";
  EXPECT_GT(Count_Near(-88, 200, 12, 12, red), 100) << "the slow icon";
  EXPECT_EQ(Count_Off(80, 200, 60, 16, frame), 0) << "the empty part of the strip";
  bar->Set_View(nullptr, false);
  bar->Release_Ref();
  BuffTable::Clear();
}

TEST_F(HudBarPixels, TheShortcutWindowShowsTwoBarsOfThreeButtons) {
  ASSERT_TRUE(Assets->Load_3D_Assets("tsi01a_short.q3d"));
  ShortcutBarButtonHooks hooks;
  hooks.Create_Button = [](RenderObjClass* part, const LayerClass& layer, ShortcutBarClass*, int) -> GadgetClass* {
    return new SubObjectButtonClass(part, layer, 0x55, 4);
  };
  // The hook goes in before the window is made, so that the window's buttons come from it. It is
  // global, so the earlier hooks are kept and put back after the window has been released.
  const ShortcutBarButtonHooks previous = Set_Shortcut_Bar_Button_Hooks(hooks);
  auto* window = new ShortcutBarInterface(&View, LayerClass(View.Get_Interface_Scene(), View.Get_Interface_Camera(), false, false),
                                          new PictureBarLink);
  window->Load_Layout();
  window->Set_View(&View, true);
  ASSERT_NE(window->Peek_Bar(1)->Peek_Button(2), nullptr);
  Draw("hud_shortcut_bars");
  const pixels::Rgb frame{24, 40, 48};
  // Each bar's strip shows between its buttons; the buttons differ from it. The bars lie at the bottom
  // between the chat panel (which ends at x 20) and the scanner (which starts at x 180): nothing of
  // them shows outside x 24 to 176.
  for (int bar = 0; bar < 2; ++bar) {
    // The two bars are centred at y -160 and -200.
    const float y = -160 - 40.0f * bar;
    EXPECT_EQ(Count_Off(30, y, 6, 20, frame), 0) << "bar " << bar << " left of its buttons";
    // The buttons are centred at x 52, 88 and 124. Each box has 400 pixels, so at least half of
    // them have to differ from the strip.
    for (int i = 0; i < 3; ++i) EXPECT_GT(Count_Off(52 + 36.0f * i, y, 20, 20, frame), 200) << bar << " button " << i;
    // With no shortcut in either bank the bank button is off and not shown.
    EXPECT_EQ(Count_Off(154, y, 16, 24, frame), 0) << "bar " << bar << " bank button";
  }
  const pixels::Rgb black{0, 0, 0};
  // The box spans x -320 to 20 and y -220 to -140, enough to take in both bars. A pixel in the
  // strip's colour would count here, since its blue of 48 is more than 40 away from black.
  EXPECT_EQ(Count_Off(-150, -180, 340, 80, black), 0) << "nothing under the chat panel's place";
  EXPECT_EQ(Count_Off(248, -180, 136, 80, black), 0) << "nothing under the scanner's place";
  window->Set_View(nullptr, false);
  window->Release_Ref();
  Set_Shortcut_Bar_Button_Hooks(previous);
}

}  // namespace
