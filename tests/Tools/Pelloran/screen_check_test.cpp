// The screen checks of the session runs (tests/support/screen_check.h) on small made-up screens: each
// kind of fault is found where it is, and a screen laid out as the game lays it out passes.

#include <gtest/gtest.h>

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
  EXPECT_EQ(screencheck::Faults_Of({trade, cargo}, texts, Picture()), std::vector<std::string>{});
  EXPECT_EQ(screencheck::Faults_Of({character, page}, texts, Picture()), std::vector<std::string>{});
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
