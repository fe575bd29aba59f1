// The screen checks of the session runs (tests/support/screen_check.h) on small made-up screens: each
// kind of fault is found where it is, and a screen laid out as the game lays it out passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/screen_check.h"

namespace {

using screencheck::Part;
using screencheck::Window;

// Boxes in layout units: left, top, right, bottom.
probe::Box B(float l, float t, float r, float b) { return {l, t, r, b}; }

// A window made of panels, controls and texts; `ui` only tells windows from the HUD's back list.
Window Make(const std::string& name, std::vector<Part> panels, std::vector<Part> controls = {}, std::vector<Part> texts = {}) {
  static int tag = 0;
  Window w;
  w.Name = name;
  w.Ui = name == "the back list" ? nullptr : reinterpret_cast<const InterfaceClass*>(&++tag);
  w.Panels = std::move(panels);
  w.Controls = std::move(controls);
  w.Texts = std::move(texts);
  return w;
}

// A picture of the 800 x 600 screen: dark, brightening from top to bottom, so that it is not flat.
png::Image Picture() {
  png::Image image;
  image.Width = 800;
  image.Height = 600;
  image.Rgb.resize(size_t(800) * 600 * 3);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      for (int c = 0; c < 3; ++c) image.At(x, y)[c] = uint8_t(20 + y / 6);
  return image;
}

// Letters of `ink` on a ground of `ground` painted in a box (layout units): a vertical stroke every
// fifth pixel, three rows in five.
void Paint_Text(png::Image& image, const probe::Box& box, const uint8_t ground[3], const uint8_t ink[3]) {
  for (int y = int((240 - box.Top) * 1.25f); y < int((240 - box.Bottom) * 1.25f); ++y)
    for (int x = int((box.Left + 320) * 1.25f); x < int((box.Right + 320) * 1.25f); ++x) {
      const bool letter = x % 5 == 0 && (y % 5) < 3;
      uint8_t* p = image.At(x, y);
      for (int c = 0; c < 3; ++c) p[c] = letter ? ink[c] : ground[c];
    }
}

bool Has(const std::vector<std::string>& faults, const std::string& part) {
  for (const std::string& f : faults)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

TEST(ScreenCheck, WindowsSideBySideTextsInsideAndAPageInsideItsFullScreenWindowPass) {
  const Window character = Make("Character", {{B(-300, 230, 300, -230), "frame"}}, {{B(280, 220, 298, 202), "control exit"}});
  const Window page = Make("Page", {{B(-298, 190, 2, -210), "page"}}, {}, {{B(-200, 150, -100, 140), "text name"}});
  const Window trade = Make("Trade", {{B(-318, 182, 62, -82), "frame"}}, {{B(-200, -60, -110, -80), "control cancel"}});
  const Window cargo = Make("Cargo", {{B(129, 135, 315, -77), "frame"}}, {{B(140, 100, 180, 60), "control slot"}});
  std::vector<probe::DrawnText> texts(1);
  texts[0].Id = "NAME";
  texts[0].Extent = B(-200, 150, -100, 140);
  texts[0].Clip = B(-205, 152, -95, 138);
  png::Image picture = Picture();
  const uint8_t panel[3] = {26, 34, 52}, white[3] = {255, 255, 255};
  Paint_Text(picture, texts[0].Extent, panel, white);
  EXPECT_EQ(screencheck::Faults_Of({trade, cargo}, texts, picture), std::vector<std::string>{});
  // Shown last at the trade window's place, the equipment page lies over all of it.
  const Window trade_beside = Make("Trade", {{B(-318, 182, 62, -82), "frame"}}, {{B(-283, -58, -193, -78), "control cancel"}});
  const Window equipment = Make("Equipment", {{B(-318, 182, 118, -82), "frame"}}, {{B(-200, 100, -180, 80), "control w00"}});
  EXPECT_EQ(screencheck::Faults_Of({trade_beside, equipment, cargo}, {}, picture), std::vector<std::string>{});
  EXPECT_EQ(screencheck::Faults_Of({character, page}, texts, picture), std::vector<std::string>{});
}

TEST(ScreenCheck, EachKindOfFaultIsNamed) {
  const struct {
    const char* What;
    std::vector<Window> Windows;
    std::vector<probe::DrawnText> Texts;
    bool Magenta, Flat;
    const char* Fault;
  } cases[] = {
      // The cargo page in the middle of the terminal, over its rows.
      {"a window over another's control",
       {Make("Terminal", {{B(-290, 200, 290, -200), "frame"}}, {{B(20, 160, 260, 140), "control desc00"}}),
        Make("Cargo", {{B(-130, 150, 130, -150), "frame"}})},
       {}, false, false, "Cargo's frame"},
      // A page poking out of its full-screen window (the notch) is not one of its pages.
      {"something over a full-screen window",
       {Make("Character", {{B(-300, 230, 300, -230), "frame"}}), Make("Page", {{B(-315, 190, -5, -210), "new_frame"}})},
       {}, false, false, "is drawn over Character (full screen)"},
      // The equipment page half over the trade window that opened at the same place.
      {"a window half over another",
       {Make("Trade", {{B(-318, 182, 62, -82), "frame"}}, {{B(-283, -58, -193, -78), "control cancel"}}),
        Make("Equipment", {{B(-318, 182, 40, -70), "frame"}})},
       {}, false, false, "Equipment's frame"},
      {"a text outside its box", {}, {probe::DrawnText{"CANCEL", "Cancel", "", B(-40, 10, 40, -10), B(-30, 10, 30, -10)}}, false, false,
       "text CANCEL \"Cancel\""},
      {"the missing-texture pattern", {}, {}, true, false, "missing-texture pattern"},
      {"a flat screen", {}, {}, false, true, "one flat colour"},
  };
  for (const auto& c : cases) {
    png::Image picture = Picture();
    if (c.Flat) picture.Rgb.assign(picture.Rgb.size(), 30);
    if (c.Magenta)
      for (int y = 100; y < 120; ++y)
        for (int x = 100; x < 120; ++x) {
          uint8_t* p = picture.At(x, y);
          p[0] = 255, p[1] = 0, p[2] = 255;
        }
    const std::vector<std::string> faults = screencheck::Faults_Of(c.Windows, c.Texts, picture);
    EXPECT_TRUE(Has(faults, c.Fault)) << c.What << ": " << ::testing::PrintToString(faults);
  }
}

// The reticle drawn before the character window shows through it in the picture (a mark in front of the
// windows' plane) and is found; covered as it should be, it passes.
TEST(ScreenCheck, AMarkOfTheHudShowingThroughAWindowIsFoundInThePicture) {
  const Window marks = Make("the back list", {{B(-7, 7, 7, -7), "hud01a/hud01a.UL"}});
  const Window character = Make("Character", {{B(-300, 230, 300, -230), "frame"}});
  png::Image covered = Picture();
  EXPECT_FALSE(Has(screencheck::Faults_Of({marks, character}, {}, covered), "shows through"));
  png::Image through = covered;
  for (int y = 291; y < 309; ++y)
    for (int x = 391; x < 409; ++x) through.At(x, y)[0] = through.At(x, y)[1] = 230;
  EXPECT_TRUE(Has(screencheck::Faults_Of({marks, character}, {}, through), "the HUD's hud01a/hud01a.UL"));
}

// The chat menu and the target display stay in sight: a window over either is named, whichever is drawn
// first; a window beside them, a question box and a window that is the screen while open pass.
TEST(ScreenCheck, AWindowOverTheChatMenuOrTheTargetDisplayIsFound) {
  const Window chat = Make("ChatPanelInterface", {{B(-320, -85, 24, -240), "tsi05b.new_frame01"}, {B(-314, -85, -250, -99), "tsi05b.b00"},
                                                  {B(-42, -85, 22, -99), "tsi05b.b04"}});
  // The cockpit's frame round the screen touches the chat menu: the HUD's windows lie together.
  const Window cockpit = Make("CockpitInterface", {{B(-320, 232, -312, -232), "tsi01_gutter.gutter_l"}, {B(180, -82, 316, -228), "TSI08A.FRAME_SELECT"}});
  const struct {
    const char* What;
    Window Other;
    bool Drawn_First;
    const char* Fault;  // null: passes
  } cases[] = {
      {"a map down to the chat menu", Make("StarmapInterface", {{B(-210, 174, 210, -182), "tsi26a.back"}}), false, "lies over the chat menu"},
      {"a map down to the chat menu, drawn first", Make("StarmapInterface", {{B(-210, 174, 210, -182), "tsi26a.back"}}), true,
       "lies over the chat menu"},
      {"a page over the target display", Make("PDAEquipInterface", {{B(100, 60, 200, -100), "frame"}}), false, "lies over the target display"},
      {"a window above both", Make("GuildInterface", {{B(-220, 170, 220, -70), "frame"}}), false, nullptr},
      {"a question box", Make("DialogBoxClass", {{B(-100, 0, 100, -120), "frame"}}), false, nullptr},
      {"the whole screen", Make("CharacterInfoMenuInterface", {{B(-320, 240, 320, -240), "frame"}}), false, nullptr},
  };
  // A page of a window that is the whole screen lies over the places, which wait hidden under it.
  const Window whole = Make("CharacterInfoMenuInterface", {{B(-320, 240, 320, -240), "frame"}});
  const Window page = Make("AttribSkillsInterface", {{B(-298, 190, 2, -210), "TSI12B.new_frame"}});
  EXPECT_FALSE(Has(screencheck::Faults_Of({chat, cockpit, whole, page}, {}, Picture()), "lies over"));
  EXPECT_TRUE(Has(screencheck::Faults_Of({chat, cockpit, page}, {}, Picture()), "lies over the chat menu"));
  for (const auto& c : cases) {
    std::vector<Window> windows = {chat, cockpit};
    windows.insert(c.Drawn_First ? windows.begin() : windows.end(), c.Other);
    const std::vector<std::string> faults = screencheck::Faults_Of(windows, {}, Picture());
    if (c.Fault != nullptr) {
      EXPECT_TRUE(Has(faults, c.Fault)) << c.What << ": " << ::testing::PrintToString(faults);
      EXPECT_FALSE(Has(faults, "CockpitInterface's")) << c.What << ": " << ::testing::PrintToString(faults);
    } else {
      EXPECT_FALSE(Has(faults, "lies over")) << c.What << ": " << ::testing::PrintToString(faults);
    }
  }
}

// A text is read from the picture against what lies under it: blue letters on a red wall (1.03:1) and
// grey ones on a mid grey are found; white on the dark panel passes, and so does a faint text hidden
// under a window drawn later.
TEST(ScreenCheck, ATextThatBarelyStandsOutFromItsBackgroundIsFound) {
  // A text box of 60 x 12 layout units at (100, 100) .. (160, 88): 75 x 15 pixels.
  const probe::Box box = B(100, 100, 160, 88);
  auto picture_with = [&box](const uint8_t ground[3], const uint8_t ink[3]) {
    png::Image image = Picture();
    Paint_Text(image, box, ground, ink);
    return image;
  };
  const uint8_t red[3] = {200, 48, 44}, blue[3] = {84, 84, 252}, dark[3] = {26, 34, 52}, white[3] = {255, 255, 255};
  const uint8_t grey[3] = {128, 128, 128}, light_grey[3] = {170, 170, 170};
  const struct {
    const char* What;
    const uint8_t *Ground, *Ink;
    bool Fault;
  } cases[] = {{"blue on red", red, blue, true}, {"light grey on grey", grey, light_grey, true}, {"white on the dark panel", dark, white, false}};
  const Window tag = Make("StarbaseRoomInterface", {}, {}, {{box, "text NameText_SBASE \"Kessa Vorn\""}});
  for (const auto& c : cases) {
    const std::vector<std::string> faults = screencheck::Faults_Of({tag}, {}, picture_with(c.Ground, c.Ink));
    EXPECT_EQ(Has(faults, "text NameText_SBASE \"Kessa Vorn\""), c.Fault) << c.What << ": " << ::testing::PrintToString(faults);
  }
  // Drawn half transparent (the label of a button that cannot be pressed) it is meant to recede.
  Window dimmed = tag;
  dimmed.Texts[0].Alpha = 0.4f;
  EXPECT_FALSE(Has(screencheck::Faults_Of({dimmed}, {}, picture_with(red, blue)), "stands out")) << "a dimmed label";
  const Window over = Make("Cargo", {{B(90, 110, 200, 60), "frame"}});
  EXPECT_FALSE(Has(screencheck::Faults_Of({tag, over}, {}, picture_with(red, blue)), "stands out")) << "hidden under the cargo page";
  // The measure itself: black on white is 21:1, a colour on itself 1:1.
  const uint8_t black[3] = {0, 0, 0};
  EXPECT_NEAR(screencheck::Contrast(screencheck::Luminance(black), screencheck::Luminance(white)), 21.0, 0.01);
  EXPECT_NEAR(screencheck::Text_Contrast(picture_with(red, blue), box), 1.03, 0.02);
}

// The lines of a wrapped text go down the screen in their order. A note whose lines stack upwards
// (the account dialog's before its layout gave its lines downwards) reads bottom-up and is found; lines
// on one height, or above a line before them that is drawn while the one between is not, are found
// too; two copies of a text in two boxes, each in order, pass.
TEST(ScreenCheck, AWrappedTextWhoseLinesDoNotGoDownInOrderIsFound) {
  auto line = [](int n, float top, const probe::Box& clip, const char* text) {
    probe::DrawnText t{"WRAP_message_opt05a", text, "message", B(-100, top, 100, top - 10), clip};
    t.Line = n;
    return t;
  };
  const probe::Box box = B(-115, 80, 115, 10), other = B(-115, -20, 115, -90);
  const struct {
    const char* What;
    std::vector<probe::DrawnText> Texts;
    const char* Fault;  // null: none
  } cases[] = {
      {"downwards", {line(0, 70, box, "Please exit"), line(1, 58, box, "to reconfigure"), line(2, 46, box, "the game.")}, nullptr},
      {"upwards, drawn last line first",
       {line(2, 70, box, "the game."), line(1, 58, box, "to reconfigure"), line(0, 46, box, "Please exit")},
       "wrapped text WRAP_message_opt05a reads out of order: line 2 \"to reconfigure\""},
      {"all on one height", {line(0, 70, box, "Please exit"), line(1, 70, box, "to reconfigure")}, "line 2 \"to reconfigure\""},
      {"two copies in two boxes, each downwards",
       {line(0, 70, box, "A"), line(0, -30, other, "A"), line(1, 58, box, "B"), line(1, -42, other, "B")}, nullptr},
      {"above the line before it across one not drawn", {line(0, 70, box, "A"), line(2, 80, box, "C")}, "line 3 \"C\""},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> faults = probe::Lines_Out_Of_Order(c.Texts);
    if (c.Fault == nullptr) {
      EXPECT_TRUE(faults.empty()) << c.What << ": " << ::testing::PrintToString(faults);
    } else {
      EXPECT_TRUE(Has(faults, c.Fault)) << c.What << ": " << ::testing::PrintToString(faults);
      EXPECT_TRUE(Has(screencheck::Faults_Of({}, c.Texts, Picture()), c.Fault)) << c.What << ": the session runs' screens check it too";
    }
  }
  // The line comes from the text's key in its set: its StringID, "_" and the line from 0.
  const struct {
    const char *Key, *Id;
    int Line;
  } keys[] = {{"WRAP_A_0", "WRAP_A", 0}, {"WRAP_A_12", "WRAP_A", 12}, {"", "TITLE", -1}, {"WRAP_A", "WRAP_A", -1}, {"WRAP_A_x", "WRAP_A", -1}, {"WRAP_B_1", "WRAP_A", -1}};
  for (const auto& k : keys) {
    TextEntryClass entry;
    entry.LineKey = k.Key;
    entry.StringID = k.Id;
    EXPECT_EQ(probe::Wrapped_Line(entry), k.Line) << k.Key;
  }
}

// A text reads on its own: an icon drawn into its box (whatever the draw order says: the dragged item
// over the question box), another text written into it (an item's level and its stack count) and a
// face turning under it (a spinning swatch) are found; a label on its own button, even a shaded one, a
// text under the pointer's tooltip, a dimmed text and two texts parted by a window drawn between them
// pass.
TEST(ScreenCheck, ATextCoveredByAnotherDrawingIsFound) {
  const uint8_t navy[3] = {16, 24, 56}, white[3] = {255, 255, 255}, red[3] = {230, 80, 60};
  // Paints a rectangle of a colour (layout units); a shaded one darkens its blue downwards.
  const auto fill = [](png::Image& image, const probe::Box& b, const uint8_t colour[3], bool shaded = false) {
    for (int y = int((240 - b.Top) * 1.25f); y < int((240 - b.Bottom) * 1.25f); ++y)
      for (int x = int((b.Left + 320) * 1.25f); x < int((b.Right + 320) * 1.25f); ++x) {
        uint8_t* p = image.At(x, y);
        for (int c = 0; c < 3; ++c) p[c] = colour[c];
        if (shaded) p[2] = uint8_t(std::clamp(148 - (y - int((240 - b.Top) * 1.25f)) * 3, 0, 255));
      }
  };
  static int objects[4];
  const auto text = [](const char* what, probe::Box box, int level, int object) {
    Part t{box, what, 1.0f, level, &objects[object]};
    return t;
  };
  const probe::Box plate = B(-100, 100, 100, 40), line = B(-80, 76, 80, 62), icon = B(-16, 84, 16, 52);
  const Part fill_part{plate, "dw_frame/dw_frame.FILL", 1.0f, 3};
  const Part question = text("text DIALOG_INFO \"They cannot be recovered.\"", line, 1, 0);
  Window front = Make("the back list", {fill_part, {icon, "InvItem/InvItem.face", 1.0f, 6}}, {}, {question});
  front.Name = "the front list";
  front.Front = true;
  png::Image clear = Picture();
  fill(clear, plate, navy);
  Paint_Text(clear, line, navy, white);
  png::Image covered = clear;
  fill(covered, B(-16, 76, 16, 62), red);

  // The slot's picture with the level and the count written into each other, and then apart.
  const Part slot{B(150, 30, 186, -6), "TSI04A.C00", 1.0f, 6};
  const Window run_together = Make("PDACargoInterface", {slot}, {}, {text("text INVENTORY_LEVEL \"I\"", B(168, 12, 171, 0), 5, 1),
                                                                        text("text INVENTORY_COUNT \"20\"", B(168, 12, 181, 0), 5, 2)});
  const Window apart = Make("PDACargoInterface", {slot}, {}, {text("text INVENTORY_LEVEL \"I\"", B(157, 24, 160, 12), 5, 1),
                                                                 text("text INVENTORY_COUNT \"20\"", B(166, 6, 179, -6), 5, 2)});
  // Two texts of two windows, the later window's panel between them.
  const Window under = Make("CargoPage", {{B(-100, 100, 100, 40), "frame", 1.0f, 8}}, {}, {text("text Credits \"Credits: 0\"", line, 5, 1)});
  const Window over = Make("Equipment", {{B(-110, 110, 110, 30), "frame", 1.0f, 8}}, {}, {text("text Hull \"Hull\"", line, 5, 2)});
  // A label on a swatch that turns, and on a flat button.
  Part swatch{B(166, -19, 215, -44), "fe_avatar00.metal00", 1.0f, 6};
  swatch.Turned = true;
  const Window on_turned = Make("AvatarCreationInterface", {swatch}, {}, {text("text metals_fe_avatar00 \"Gold\"", B(176, -24, 204, -39), 3, 1)});
  Part button = swatch;
  button.Turned = false;
  const Window on_button = Make("AvatarCreationInterface", {button}, {}, {text("text hair_color_fe_avatar00 \"Hair\"", B(176, -24, 204, -39), 3, 1)});
  png::Image shaded_button = Picture();
  fill(shaded_button, swatch.Box, navy, true);
  Paint_Text(shaded_button, B(176, -24, 204, -39), navy, white);
  // A window's text with the tooltip of the front list over it.
  const Window chat = Make("ChatPanelInterface", {{plate, "tsi05b.new_frame01", 1.0f, 8}}, {}, {text("text Combobox_Default \"Options\"", line, 5, 1)});
  Window tooltip = Make("the back list", {{B(-20, 90, 120, 50), "dw_frame/dw_frame.FILL", 1.0f, 3}});
  tooltip.Name = "the front list";
  tooltip.Front = true;
  Window dimmed = front;
  dimmed.Texts[0].Alpha = 0.4f;

  const struct {
    const char* What;
    std::vector<Window> Windows;
    const png::Image* Shot;
    const char* Fault;  // null: passes
  } cases[] = {
      {"the dragged item's icon in the question's line", {front}, &covered, "is covered by another drawing"},
      {"the question's line on its fill alone", {front}, &clear, nullptr},
      {"a dimmed text", {dimmed}, &covered, nullptr},
      {"the level and the count written into each other", {run_together}, &clear, "runs into"},
      {"the level and the count apart", {apart}, &clear, nullptr},
      {"two windows' texts with the later window between them", {under, over}, &clear, nullptr},
      {"a label on a swatch that turns", {on_turned}, &shaded_button, "a face the screen turns"},
      {"a label on its own shaded button", {on_button}, &shaded_button, nullptr},
      {"a window's text under the tooltip", {chat, tooltip}, &covered, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> faults;
    screencheck::Add_Covered_Text_Faults(c.Windows, *c.Shot, [&faults](const std::string& f) { faults.push_back(f); });
    if (c.Fault != nullptr) {
      EXPECT_TRUE(Has(faults, c.Fault)) << c.What << ": " << ::testing::PrintToString(faults);
    } else {
      EXPECT_TRUE(faults.empty()) << c.What << ": " << ::testing::PrintToString(faults);
    }
  }
}

TEST(ScreenCheck, KnownFaultsAreSplitOffWithWhatIsWrong) {
  const std::string outside = "text SpeedDisplay \"000\" spans [..], outside its box [..]";
  const std::vector<screencheck::KnownFault> filed = {{"e2e_", "text SpeedDisplay ", "filed as outside its box"}};
  std::vector<std::string> unknown, known;
  screencheck::Split_Known("e2e_01_space", {outside, "the screen is one flat colour"}, unknown, known, filed);
  EXPECT_EQ(unknown, std::vector<std::string>{"the screen is one flat colour"});
  ASSERT_EQ(known.size(), 1u);
  EXPECT_NE(known[0].find("filed as outside its box"), std::string::npos);
  // The screen's name must match too.
  unknown.clear(), known.clear();
  screencheck::Split_Known("cockpit_space", {outside}, unknown, known, filed);
  EXPECT_EQ(unknown.size(), 1u);
  // The speed, the target display's lines and the star map's sector name are mended: each fails again.
  unknown.clear(), known.clear();
  screencheck::Split_Known("e2e_02_target",
                           {outside, "text MFD_INFO_VALUE_00 \"Far Kestrel\" spans [..], outside its box [..]",
                            "text SYSTEM_TSI26A \"-\" spans [..], outside its box [..]"},
                           unknown, known);
  EXPECT_EQ(unknown.size(), 3u);
  EXPECT_TRUE(known.empty());
}

}  // namespace
