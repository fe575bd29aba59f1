// The creator as a user sees it: one run through every screen and mode, each picture taken by the
// program's own screen-shot path, then looked at: no screen is one flat colour, every text drawn lies
// inside its box, parts its words and reads on its own (no other text or drawing in its box, no face
// turning under it: tests/support/screen_check.h), the figures and ships lie inside their views, the question
// boxes hold their text and options on an even fill that fits them, the poster pictures hold the
// figure large on the left and the ship whole and lit on the right, and every screen matches its
// reference picture in tests/data/creator_screens/ within the tolerance stated below. A second walk asks
// the quit question over every screen that shows a 3D view and finds nothing of the screen through the
// box, with the device's kept frame and with every layer drawn in full.
//
// TESS_PICTURES_DIR=<folder> keeps the full-size pictures there as PNG files named by screen (and,
// for a screen that differs from its reference, the reference and the small picture beside it);
// TESS_PICTURES_UPDATE=1 writes the reference pictures anew (scripts/update_screen_pictures.sh);
// TESS_PICTURES_TEXTS=1 prints every text and view each picture drew, with their boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_sys.h"
#include "e2e_fixture.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "screen_probe.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_check.h"
#include "tests/support/text_ink.h"

namespace {

using e2e::CreatorEndToEnd;

// The reference pictures are 200 x 150. Mesa's software renderer draws the same frame the same way
// from run to run; what moves is the narrator's face and hands (the sound thread paces his speech)
// and a pixel here and there on an edge. A screen matches when the mean absolute difference per
// channel is at most 3 (of 255) and at most 3 % of the pixels differ by more than 48 in a channel.
constexpr int REFERENCE_WIDTH = 200, REFERENCE_HEIGHT = 150;
constexpr double MEAN_TOLERANCE = 3.0;
constexpr int PIXEL_THRESHOLD = 48;
constexpr double SHARE_TOLERANCE = 0.03;

std::string Reference_Folder() { return std::string(TESS_TEST_DATA) + "/creator_screens"; }

// Layout units (640 x 480, origin at the centre, y up) to the picture's pixels.
int Pixel_X(const png::Image& image, float x) { return int((x + 320.0f) * float(image.Width) / 640.0f); }
int Pixel_Y(const png::Image& image, float y) { return int((240.0f - y) * float(image.Height) / 480.0f); }

double Luminance(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The median colour of a run of pixels.
void Median(const png::Image& image, int left, int right, int top, int bottom, int out[3]) {
  for (int c = 0; c < 3; ++c) {
    std::vector<uint8_t> v;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) v.push_back(image.At(x, y)[c]);
    if (v.empty()) return;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    out[c] = v[v.size() / 2];
  }
}

// The gaps between the ink of a text as the picture shows it: columns of its box in which no pixel
// stands out from the background (by more than 60 in a channel), between the first and the last
// column that has ink. The background is the box's median colour, or a row's own where it is close
// to that (a button's face shades from top to bottom; a row through the letters' middles is mostly
// ink and keeps the box's).
std::vector<int> Ink_Gaps(const png::Image& image, const probe::Box& box) {
  const int left = std::max(0, Pixel_X(image, box.Left)), right = std::min(image.Width, Pixel_X(image, box.Right) + 1);
  const int top = std::max(0, Pixel_Y(image, box.Top)), bottom = std::min(image.Height, Pixel_Y(image, box.Bottom) + 1);
  if (right <= left || bottom <= top) return {};
  int whole[3] = {0, 0, 0};
  Median(image, left, right, top, bottom, whole);
  std::vector<bool> ink(size_t(right - left), false);
  for (int y = top; y < bottom; ++y) {
    int background[3] = {0, 0, 0};
    Median(image, left, right, y, y + 1, background);
    for (int c = 0; c < 3; ++c)
      if (std::abs(background[c] - whole[c]) > 40) std::copy(whole, whole + 3, background);
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(image.At(x, y)[c]) - background[c]) > 60) ink[size_t(x - left)] = true;
  }
  std::vector<int> gaps;
  int run = -1;
  for (bool column : ink) {
    if (column) {
      if (run > 0) gaps.push_back(run);
      run = 0;
    } else if (run >= 0) {
      ++run;
    }
  }
  return gaps;
}

// The number of runs of blanks between words.
int Word_Breaks(const std::string& text) {
  int breaks = 0;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] == ' ' && text[i - 1] != ' ') ++breaks;
  if (!text.empty() && text.back() == ' ') --breaks;
  return breaks;
}

// The rows of the selection room's picture, over the slots (between the name buttons at the left and
// the details panel at the right), that are black for more than half their width: where the camera
// sees out of the room instead of its walls, floor or ceiling. From `top` down to `bottom` (layout
// units).
int Black_Rows(const png::Image& room, float top, float bottom) {
  int dark_rows = 0;
  for (int y = Pixel_Y(room, top); y < Pixel_Y(room, bottom); ++y) {
    int dark = 0, all = 0;
    for (int x = Pixel_X(room, -80); x < Pixel_X(room, 80); ++x, ++all)
      dark += std::max({room.At(x, y)[0], room.At(x, y)[1], room.At(x, y)[2]}) < 12;
    dark_rows += 2 * dark > all;
  }
  return dark_rows;
}

// The relative luminance of a pixel (sRGB channels made linear, weighted as the eye weighs them).
double Relative_Luminance(const uint8_t* p) {
  double linear[3];
  for (int c = 0; c < 3; ++c) {
    const double v = p[c] / 255.0;
    linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

// How well a text stands out from what is behind it: the contrast ratio (lighter + 0.05) / (darker +
// 0.05) between the background (the median luminance of the text's box, which is mostly background)
// and its ink (the pixel of the box farthest from that, leaving out the farthest 3 % as edge noise).
double Text_Contrast(const png::Image& image, const probe::Box& box) {
  const int left = std::max(0, Pixel_X(image, box.Left)), right = std::min(image.Width, Pixel_X(image, box.Right) + 1);
  const int top = std::max(0, Pixel_Y(image, box.Top)), bottom = std::min(image.Height, Pixel_Y(image, box.Bottom) + 1);
  std::vector<double> l;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) l.push_back(Relative_Luminance(image.At(x, y)));
  if (l.empty()) return 0;
  std::vector<double> sorted = l;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const double background = sorted[sorted.size() / 2];
  std::vector<double> away;
  for (double v : l) away.push_back(v - background);
  std::sort(away.begin(), away.end(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
  const double ink = background + away[std::min(away.size() - 1, away.size() * 3 / 100)];
  return (std::max(ink, background) + 0.05) / (std::min(ink, background) + 0.05);
}

class CreatorPictures : public CreatorEndToEnd {
 protected:
  struct Shot {
    std::string Name;
    std::string File;  // the screen shot as the program wrote it
    std::vector<std::string> Faults;  // what the probe found wrong at the moment of the shot
    probe::Box Figure;                // where the figure's view drew it (empty without one)
    probe::Box Ship;                  // where the ship's view drew it (empty without one)
    std::vector<probe::DrawnText> Texts;  // every text drawn in the frame of the shot
    std::vector<screencheck::Window> Windows;  // the screen's windows with what each drew, back to front
  };

  // Waits until `ready` holds, lets the screen come to rest for `rest` frames, then takes the
  // picture through the program's own screen-shot path and probes what is drawn. Until a texture is in
  // place its surface shows its thumbnail (or, without one, the engine's stand-in, a check of magenta
  // squares): the picture waits until every texture the screen asked for is in (the loader keeps step
  // with the frames: tests/support/loader_step.h), and one that shows the stand-in is taken again on
  // the next frame; after 200 such frames it is kept with a fault. The clock stands while it waits, so
  // that what moves on the screen stands where it stood.
  void Picture(std::vector<Step>& s, const std::string& name, std::function<bool()> ready, int rest = 50) {
    Wait(s, name + ": ready", std::move(ready));
    for (int n = 0; n < rest; ++n) Wait(s, name + ": rest", nullptr);
    Wait(s, name + ": shot", [this, name, tries = 0, waited = false, step = uint32_t(0)]() mutable {
      if (!waited) step = Driver.StepMs;
      waited = true;
      Driver.StepMs = 0;
      if (!loaderstep::Textures_In()) return false;
      const std::string base = "shot_" + name + "_";
      QF3D::Make_Screen_Shot(base.c_str(), 1.0f, 0);
      Shot shot;
      shot.Name = name;
      for (const std::string& file : e2e::Files_In(Folder.Get_Path())) {
        if (file.rfind(base, 0) == 0) shot.File = Folder.File(file);
      }
      png::Image image;
      const bool stand_in = !shot.File.empty() && png::Read_Targa(shot.File, image) && Stand_In_Pixels(image) > 300;
      if (stand_in && ++tries < 200) {
        std::remove(shot.File.c_str());
        return false;
      }
      Driver.StepMs = step;
      shot.Faults = probe::Check_Frame(Probe, View());
      if (stand_in) shot.Faults.push_back("a texture never came: the engine's stand-in shows");
      shot.Figure = probe::Model_Bounds(View(), ShipPIPGadget::KIND_AVATAR);
      shot.Ship = probe::Model_Bounds(View(), ShipPIPGadget::KIND_SHIP);
      shot.Texts = Probe.Last_Frame();
      shot.Windows = screencheck::Windows_Of(View(), shot.Texts);
      if (std::getenv("TESS_PICTURES_TEXTS") != nullptr) {
        for (const std::string& line : probe::Describe_Views(View())) std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
        for (const probe::DrawnText& t : Probe.Last_Frame())
          std::fprintf(stderr, "%s: %s \"%s\" %s in %s\n", name.c_str(), t.Id.c_str(), t.Text.c_str(), t.Extent.Text().c_str(), t.Clip.Text().c_str());
      }
      Shots.push_back(shot);
      return true;
    });
  }

  // Runs the script with the frame probe installed, every frame probed, the reports traced.
  void Run_Probed(ReportCapture& reports) {
    Driver.Every_Frame = [this] { Probe.Next_Frame(); };
    Trace(reports);
    Before_Task = [this] {
      Probe.Install();
      if (Every_Layer_Drawn) plat::d3d8::Enable_Layer_Reuse(DX8Wrapper::_Get_D3D_Device8(), false);
    };
    ASSERT_TRUE(Run_Creator());
    Probe.Remove();
    ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  }

  // Pixels of the stand-in's pure magenta.
  static int Stand_In_Pixels(const png::Image& image) {
    int count = 0;
    for (size_t i = 0; i + 2 < image.Rgb.size(); i += 3) count += image.Rgb[i] == 255 && image.Rgb[i + 1] == 0 && image.Rgb[i + 2] == 255;
    return count;
  }

  void Quit_Box_Over_Every_Screen();

  std::vector<Shot> Shots;
  probe::FrameProbe Probe;
  // The device draws every layer of every frame in full instead of putting back what it kept of the
  // last frame.
  bool Every_Layer_Drawn = false;
};

TEST_F(CreatorPictures, EveryScreenAsAUserSeesIt) {
  Enable_Character_Files();
  using Ship = ShipCustomizeInterface;
  std::vector<Step> s;
  auto ship = [&] { return Screen_As<CreatorShipCustomizeInterface>(); };
  auto poster = [&] { return Screen_As<PosterInterface>(); };
  auto selection = [&] { return Screen_As<EditAvatarSelectionInterface>(); };

  Picture(s, "01_front", [&] { return Settled(14); }, 100);
  Click(s, "front: next", nullptr, FrontInterface::COMMAND_NEXT);
  // Until the narrator stands ready to greet, the two buttons are off and their labels dimmed.
  std::map<std::string, float> welcome_alpha;
  Wait(s, "introduction: welcome pending",
       [&] {
         auto* intro = Screen_As<IntroductionInterface>();
         return Settled(1) && intro != nullptr && intro->Is_Busy(IntroductionInterface::BUSY_WELCOME);
       },
       nullptr);
  Wait(s, "introduction: drawn while pending", nullptr, [&] {
    for (const probe::DrawnText& t : Probe.Last_Frame()) welcome_alpha[t.Id] = t.Alpha;
  });
  Picture(s, "02_introduction_narrator_talking", [&] { return Settled(1); }, 150);
  Picture(s, "03_introduction", [&] {
    auto* intro = Screen_As<IntroductionInterface>();
    return Settled(1) && intro != nullptr && !intro->Is_Busy();
  });
  Click(s, "introduction: next", nullptr, IntroductionInterface::COMMAND_NEXT);
  Picture(s, "04_class", [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    return Settled(3) && screen != nullptr && !screen->Is_Blocked();
  }, 100);
  Click(s, "class: confirm", nullptr, ClassSelectInterface::COMMAND_CONFIRM);
  Picture(s, "05_appearance", [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; }, 80);
  Click(s, "appearance: head tab", nullptr, AvatarCreationInterface::COMMAND_HEAD);
  Picture(s, "06_appearance_head", nullptr);
  Click(s, "appearance: body tab", nullptr, AvatarCreationInterface::COMMAND_BODY);
  Picture(s, "07_appearance_body", nullptr);
  Click(s, "appearance: gender", nullptr, AvatarCreationInterface::COMMAND_GENDER);
  Picture(s, "08_appearance_gender_switched", nullptr, 80);
  Click(s, "appearance: confirm", nullptr, AvatarCreationInterface::COMMAND_CONFIRM);
  Picture(s, "09_ship_hull", [&] { return Settled(6) && ship() != nullptr && !ship()->Is_Disabled(); });
  Click(s, "ship: paint tab", nullptr, Ship::COMMAND_PAINT_TAB);
  Picture(s, "10_ship_paint", [&] { return ship()->Get_Mode() == Ship::MODE_PAINT; });
  Click(s, "ship: insignia tab", nullptr, Ship::COMMAND_INSIGNIA_TAB);
  Click(s, "ship: first insignia", [&] { return ship()->Get_Mode() == Ship::MODE_INSIGNIA; }, Ship::COMMAND_DECAL0 + 1);
  Picture(s, "11_ship_insignia", nullptr);
  Click(s, "ship: name tab", nullptr, Ship::COMMAND_NAME_TAB);
  Click(s, "ship: name", [&] { return ship()->Get_Mode() == Ship::MODE_NAME; }, Ship::COMMAND_NAME);
  Type(s, e2e::SHIP_NAME);
  Picture(s, "12_ship_name", nullptr);
  Click(s, "ship: confirm", nullptr, Ship::COMMAND_CONFIRM);
  Click(s, "poster: heading", [&] { return Settled(13) && poster() != nullptr; }, PosterInterface::COMMAND_EDIT_HEADING);
  Type(s, e2e::HEADING);
  Key(s, "poster: heading done", nullptr, VK_RETURN);
  Picture(s, "13_poster", [&] { return !poster()->Is_Editing_Heading(); });
  std::string picture;
  Click(s, "poster: picture", nullptr, PosterInterface::COMMAND_PICTURE);
  Click(s, "poster: next",
        [&] {
          if (poster()->Get_Last_Picture().empty() || poster()->Is_Picture_Requested() || !poster()->Are_Buttons_On()) return false;
          picture = poster()->Get_Last_Picture();
          return true;
        },
        PosterInterface::COMMAND_NEXT);
  // The camera's flights into the room and out of it, judged as they go: every fifth frame's picture,
  // taken through the program's own screen shot, with its rows of black (kept in TESS_PICTURES_DIR,
  // named by the time since the flight began).
  std::vector<std::pair<std::string, int>> flight_frames;
  const auto judge_flight = [&](const char* way, int frame) {
    if (frame % 5 != 0) return;
    char name[64];
    std::snprintf(name, sizeof name, "14_selection_%s_%04ums", way, unsigned(frame) * Driver.StepMs);
    flight_frames.emplace_back(name, Black_Rows(Take_Screen_Shot(name, name), 180, -170));
  };
  Wait(s, "selection: the fly-in", [&, frame = 0]() mutable {
    if (!Settled(2) || selection() == nullptr) return false;
    if (!selection()->Is_Flying_In()) return true;
    judge_flight("fly_in", frame++);
    return false;
  });
  Picture(s, "14_selection", [&] { return Settled(2) && selection() != nullptr && !selection()->Is_Flying_In(); });
  Click(s, "selection: the slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Picture(s, "15_selection_chosen", [&] { return selection()->Is_Active_Avatar() && !selection()->Is_Walking_In(); });
  Click(s, "selection: delete", nullptr, AvatarSelectionInterface::COMMAND_DELETE);
  Picture(s, "16_delete_box", [&] { return Box_Open(); }, 20);
  Key(s, "delete box: no", nullptr, VK_ESCAPE);
  Key(s, "selection: quit box", [&] { return !Box_Open() && !selection()->Is_Blocked(); }, VK_ESCAPE);
  Picture(s, "17_quit_box", [&] { return Box_Open(); }, 20);
  Key(s, "quit box: no", nullptr, VK_ESCAPE);
  Click(s, "selection: back", [&] { return !Box_Open(); }, AvatarSelectionInterface::COMMAND_CANCEL);
  Click(s, "selection: back again", [&] { return !selection()->Is_Active_Avatar() && !selection()->Is_Walking_Back(); },
        AvatarSelectionInterface::COMMAND_CANCEL);
  Wait(s, "selection: the fly-out", [&, frame = 0]() mutable {
    if (!Settled(2) || selection() == nullptr || !selection()->Is_Leaving()) return true;
    judge_flight("fly_out", frame++);
    return false;
  });
  Picture(s, "18_end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; });
  Key(s, "end: exit", nullptr, VK_RETURN);
  Driver.Script = std::move(s);

  ReportCapture reports;
  ASSERT_NO_FATAL_FAILURE(Run_Probed(reports));
  EXPECT_EQ(Final_State, 17);

  for (const char* label : {"BUTTON_QUIT", "BUTTON_NEXT"}) {
    ASSERT_TRUE(welcome_alpha.count(label)) << label << " is drawn while the narrator comes";
    EXPECT_NEAR(welcome_alpha[label], 0.33f, 0.02f) << label;
  }

  // The editor's whole-figure views keep the figure's size: the body tab and the other gender stand
  // as tall as the figure first shown (within the shapes' spread of height).
  std::map<std::string, float> heights;
  for (const Shot& shot : Shots) heights[shot.Name] = shot.Figure.Top - shot.Figure.Bottom;
  ASSERT_GT(heights["05_appearance"], 100.0f) << "the editor shows its figure head to feet";
  for (const char* name : {"07_appearance_body", "08_appearance_gender_switched"}) {
    EXPECT_NEAR(heights[name] / heights["05_appearance"], 1.0f, 0.15f) << name;
  }

  // The poster picture, as the program wrote it, joins the walk.
  png::Image poster_picture;
  ASSERT_FALSE(picture.empty());
  const bool have_poster = png::Read_Jpeg(picture, poster_picture);

  const char* keep = std::getenv("TESS_PICTURES_DIR");
  const bool update = std::getenv("TESS_PICTURES_UPDATE") != nullptr;
  if (keep != nullptr) std::filesystem::create_directories(keep);
  if (update) std::filesystem::create_directories(Reference_Folder());
  std::vector<std::pair<std::string, png::Image>> pictures;
  for (const Shot& shot : Shots) {
    SCOPED_TRACE(shot.Name);
    png::Image image;
    ASSERT_TRUE(png::Read_Targa(shot.File, image)) << "no screen shot " << shot.File;
    EXPECT_EQ(image.Width, e2e::CLIENT_WIDTH);
    EXPECT_EQ(image.Height, e2e::CLIENT_HEIGHT);
    for (const std::string& fault : shot.Faults) ADD_FAILURE() << fault;
    // Every text reads on its own: clear of other texts and of what is drawn into its box.
    screencheck::Add_Covered_Text_Faults(shot.Windows, image, [&shot](const std::string& fault) { ADD_FAILURE() << shot.Name << ": " << fault; });
    pictures.emplace_back(shot.Name, std::move(image));
  }
  if (have_poster) pictures.emplace_back("19_poster_picture", poster_picture);

  for (const auto& [name, image] : pictures) {
    SCOPED_TRACE(name);
    if (keep != nullptr) {
      EXPECT_TRUE(png::Write(std::string(keep) + "/" + name + ".png", image));
    }
    // Not one flat colour: the picture's luminance spreads.
    EXPECT_GT(png::Spread(image, 0, 0, image.Width, image.Height), 8.0) << "a flat screen";
    const png::Image small = png::Scaled(image, REFERENCE_WIDTH, REFERENCE_HEIGHT);
    const std::string reference_file = Reference_Folder() + "/" + name + ".png";
    if (update) {
      EXPECT_TRUE(png::Write(reference_file, small));
      continue;
    }
    png::Image reference;
    if (!png::Read(reference_file, reference)) {
      ADD_FAILURE() << "no reference picture " << reference_file << " (scripts/update_screen_pictures.sh writes it)";
      continue;
    }
    const png::Difference d = png::Compare(small, reference, PIXEL_THRESHOLD);
    if (keep != nullptr) std::fprintf(stderr, "%s: mean difference %.3f, share %.4f\n", name.c_str(), d.Mean, d.Share);
    EXPECT_LE(d.Mean, MEAN_TOLERANCE) << "differs from " << reference_file;
    EXPECT_LE(d.Share, SHARE_TOLERANCE) << "differs from " << reference_file;
    if (keep != nullptr && (d.Mean > MEAN_TOLERANCE || d.Share > SHARE_TOLERANCE)) {
      png::Write(std::string(keep) + "/" + name + "_reference.png", reference);
      png::Write(std::string(keep) + "/" + name + "_small.png", small);
    }
  }

  std::map<std::string, const png::Image*> by_name;
  for (const auto& [name, image] : pictures) by_name[name] = &image;

  // The selection's exit button reads the word of the screen's state, and its letters show on the button:
  // "Quit" with nothing selected, "Previous" with a character forward.
  for (const auto& [name, word] : std::vector<std::pair<std::string, std::string>>{{"14_selection", "Quit"}, {"15_selection_chosen", "Previous"}}) {
    const Shot* shot = nullptr;
    for (const Shot& s : Shots) if (s.Name == name) shot = &s;
    ASSERT_NE(shot, nullptr) << name;
    const probe::DrawnText* exit = nullptr;
    for (const probe::DrawnText& t : shot->Texts) if (t.Id == "fe12_exit") exit = &t;
    ASSERT_NE(exit, nullptr) << name << ": the exit button's word is drawn";
    EXPECT_EQ(exit->Text, word) << name;
    EXPECT_GE(textink::Letter_Pixels(*by_name[name], *exit), textink::MIN_NAME_PIXELS) << name << ": the letters of \"" << exit->Text << "\" in " << exit->Extent.Text();
  }

  // Words stand apart as in printed text: in every plain text drawn whole and opaque, each break
  // between words is a gap of at least 3 pixels and at least three times the mean gap between
  // letters. (The set's texts part their words by 3.4 to 7 times; with a blank one pixel wide, as
  // narrow as the bearings' gaps, nine texts in ten fall under three times, but most stay over twice.)
  int words_checked = 0;
  for (const Shot& shot : Shots) {
    const png::Image& image = *by_name[shot.Name];
    for (const probe::DrawnText& t : shot.Texts) {
      const int breaks = Word_Breaks(t.Text);
      if (breaks == 0 || t.Alpha < 0.95f || !t.Extent.Inside(t.Clip, 1.0f) || !t.Extent.Inside(probe::Box{-320, 240, 320, -240}, 0.0f)) continue;
      std::vector<int> gaps = Ink_Gaps(image, t.Extent);
      if (int(gaps.size()) <= breaks) continue;  // letters run together at this size: nothing to tell apart
      std::sort(gaps.begin(), gaps.end(), std::greater<int>());
      double letters = 0;
      for (size_t i = size_t(breaks); i < gaps.size(); ++i) letters += gaps[i];
      letters /= double(gaps.size() - size_t(breaks));
      const int narrowest_break = gaps[size_t(breaks - 1)];
      EXPECT_GE(narrowest_break, 3) << shot.Name << ": \"" << t.Text << "\" runs its words together";
      EXPECT_GE(narrowest_break, 3.0 * letters) << shot.Name << ": \"" << t.Text << "\" parts its words less than three times as wide as its letters ("
                                                << narrowest_break << " against " << letters << ")";
      ++words_checked;
    }
  }
  EXPECT_GT(words_checked, 10) << "texts of several words were looked at";

  // The question boxes: their text and options lie on the box's fill, one even colour around every
  // line that hides the screen behind it; the fill reaches as far right of the text as left of it and
  // ends a border below the options. The screen behind is the chosen slot's picture, taken on the same
  // screen just before the boxes open.
  const png::Image& behind = *by_name["15_selection_chosen"];
  for (const char* name : {"16_delete_box", "17_quit_box"}) {
    SCOPED_TRACE(name);
    const Shot* shot = nullptr;
    for (const Shot& s : Shots) if (s.Name == name) shot = &s;
    ASSERT_NE(shot, nullptr);
    const png::Image& image = *by_name[name];
    const probe::DrawnText* info = nullptr;
    float options_bottom = 1e9f;
    for (const probe::DrawnText& t : shot->Texts) {
      const bool option = t.Id.rfind("OPTION_INFO_", 0) == 0;
      if (t.Id != "DIALOG_INFO" && !option) continue;
      if (t.Id == "DIALOG_INFO") info = &t;
      if (option) options_bottom = std::min(options_bottom, t.Extent.Bottom);
      // A ring of 3 pixels round the line, outside its ink.
      const int l = Pixel_X(image, t.Extent.Left), r = Pixel_X(image, t.Extent.Right), tp = Pixel_Y(image, t.Extent.Top),
                b = Pixel_Y(image, t.Extent.Bottom);
      double spread = 0;
      for (const auto& [x0, y0, x1, y1] : {std::tuple{l - 3, tp - 3, r + 3, tp - 1}, std::tuple{l - 3, b + 1, r + 3, b + 3},
                                            std::tuple{l - 3, tp, l - 1, b}, std::tuple{r + 1, tp, r + 3, b}})
        spread = std::max(spread, png::Spread(image, x0, y0, x1, y1));
      EXPECT_LT(spread, 6.0) << "\"" << t.Text << "\" does not lie on an even fill";
      int ring = 0, hidden = 0;
      for (int y = std::max(0, tp - 3); y <= std::min(image.Height - 1, b + 3); ++y)
        for (int x = std::max(0, l - 3); x <= std::min(image.Width - 1, r + 3); ++x) {
          if (y >= tp && y <= b && x >= l && x <= r) continue;
          ++ring;
          const uint8_t* p = image.At(x, y);
          const uint8_t* q = behind.At(x, y);
          hidden += std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2])) > 6;
        }
      EXPECT_GT(hidden, 0.9 * ring) << "\"" << t.Text << "\" shows the screen behind the box round it (" << hidden << " of " << ring << " pixels hidden)";
    }
    ASSERT_NE(info, nullptr) << "the box shows its question";
    ASSERT_LT(options_bottom, 1e8f) << "the box shows its options";
    const int row = (Pixel_Y(image, info->Extent.Top) + Pixel_Y(image, info->Extent.Bottom)) / 2;
    const int text_left = Pixel_X(image, info->Extent.Left), text_right = Pixel_X(image, info->Extent.Right);
    // The fill is one flat colour (its picture lit by a full emissive colour), told from the screen
    // behind it by a few steps of a channel.
    const uint8_t* fill = image.At(text_left - 3, row);
    const auto off_fill = [&](int x, int y) {
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(image.At(x, y)[c]) - int(fill[c])) > 3) return true;
      return false;
    };
    int fill_left = text_left - 3, fill_right = text_right + 3;
    while (fill_left > 0 && !off_fill(fill_left - 1, row)) --fill_left;
    while (fill_right < image.Width - 1 && !off_fill(fill_right + 1, row)) ++fill_right;
    EXPECT_NEAR(text_left - fill_left, fill_right - text_right, 10) << "the fill spans " << fill_left << ".." << fill_right << " round the text at "
                                                                   << text_left << ".." << text_right;
    int fill_bottom = row;
    while (fill_bottom < image.Height - 1 && !off_fill(fill_left + 5, fill_bottom + 1)) ++fill_bottom;
    EXPECT_LE(fill_bottom - Pixel_Y(image, options_bottom), 30) << "the fill reaches " << fill_bottom << " below options ending at "
                                                               << Pixel_Y(image, options_bottom);
  }

  // The selection room closes round its figures: over the slots, between the banner and the back
  // wall, the camera sees the room's ceiling, not a band of black; and so it does all the way along
  // the fly-in and the fly-out, from under the banner down to the buttons.
  EXPECT_EQ(Black_Rows(*by_name["14_selection"], 180, 60), 0) << "rows of black over the selection room";
  for (const char* way : {"fly_in", "fly_out"}) {
    int judged = 0;
    for (const auto& [name, rows] : flight_frames) {
      if (name.find(way) == std::string::npos) continue;
      ++judged;
      EXPECT_EQ(rows, 0) << name << ": rows of black in the selection room";
    }
    EXPECT_GE(judged, 10) << way << ": frames judged";
  }

  // The poster: the figure large in the left part of the screen, the ship whole and lit beside it.
  {
    const Shot* shot = nullptr;
    for (const Shot& s : Shots) if (s.Name == "13_poster") shot = &s;
    ASSERT_NE(shot, nullptr);
    ASSERT_FALSE(shot->Figure.Empty());
    ASSERT_FALSE(shot->Ship.Empty());
    EXPECT_GE(shot->Figure.Top - shot->Figure.Bottom, 0.4f * 480.0f) << "the figure stands " << shot->Figure.Text();
    EXPECT_LT(shot->Figure.Right, shot->Ship.Left) << "the figure " << shot->Figure.Text() << " and the ship " << shot->Ship.Text() << " overlap";
    EXPECT_TRUE(shot->Ship.Inside(probe::Box{-320, 195, 320, -240}, 0.0f)) << "the ship " << shot->Ship.Text() << " is cut or under the heading";
    EXPECT_GT(0.5f * (shot->Ship.Left + shot->Ship.Right), 40.0f) << "the ship " << shot->Ship.Text() << " stands in the right half";
    // Lit: what of the ship stands out from the page is bright on the whole.
    const png::Image& image = *by_name["13_poster"];
    const uint8_t* page = image.At(4, image.Height - 4);
    double sum = 0;
    int count = 0;
    for (int y = Pixel_Y(image, shot->Ship.Top); y < Pixel_Y(image, shot->Ship.Bottom); ++y)
      for (int x = Pixel_X(image, shot->Ship.Left); x < Pixel_X(image, shot->Ship.Right); ++x) {
        const uint8_t* p = image.At(x, y);
        if (std::abs(int(p[0]) - int(page[0])) + std::abs(int(p[1]) - int(page[1])) + std::abs(int(p[2]) - int(page[2])) <= 48) continue;
        sum += Luminance(p);
        ++count;
      }
    ASSERT_GT(count, 0);
    EXPECT_GT(sum / count, 100.0) << "the ship is dark";
  }

  // The poster picture as saved: the figure on the left, the ship on the right, each standing out
  // from the page behind it, the figure as tall as the poster shows it.
  ASSERT_TRUE(have_poster) << "the poster picture could not be decoded (djpeg)";
  const int w = poster_picture.Width, h = poster_picture.Height;
  // Below the heading, each half on its own: at least 0.4 % of its pixels differ from the page (the
  // colour at the picture's bottom left corner) by more than 48 in a channel.
  const uint8_t* page = poster_picture.At(4, h - 4);
  EXPECT_GT(png::Share_Off(poster_picture, 0, h / 8, w / 2 - 8, h, page, 48), 0.004) << "no figure on the left";
  EXPECT_GT(png::Share_Off(poster_picture, w / 2 + 8, h / 8, w, h, page, 48), 0.004) << "no ship on the right";
  // The rows of the left third in which the figure (or its shadow) stands out.
  int first = -1, last = -1;
  for (int y = h / 8; y < h; ++y)
    if (png::Share_Off(poster_picture, 0, y, w / 3, y + 1, page, 48) > 0.01) {
      if (first < 0) first = y;
      last = y;
    }
  EXPECT_GE(last - first, int(0.4 * h)) << "the figure stands from row " << first << " to " << last;
}

// The quit question over every screen that shows a 3D view stands in front of all of it: nothing of
// the figures, the narrator, the planet, the room or the ships shows through the box. The box is the
// same on every screen (the same text, options and frame, centred, the mouse far from it), so inside
// its frame each picture of it must be the same picture; the box's own, pixel by pixel, is what most of
// them show (the median of all). Two classes are asked over, a Terran and a Kaldri one.
void CreatorPictures::Quit_Box_Over_Every_Screen() {
  Enable_Character_Files();
  {
    e2e::StoredCharacter stored;
    ASSERT_TRUE(stored.Read(std::string(TESS_SAMPLE_DIR) + "/characters/Avatar1.dat"));
    std::filesystem::create_directories(Character_Folder());
    std::ofstream(Avatar_File(0), std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.Bytes.data()), std::streamsize(stored.Bytes.size()));
  }
  std::vector<Step> s;
  auto classes = [&] { return Screen_As<ClassSelectInterface>(); };
  DynamicWindowBox box{};
  // Escape once the screen is idle (the mouse moved to the window's corner first, away from the box),
  // the picture, then "No".
  auto ask = [&](const std::string& name, int state, uint32_t live_command, std::function<bool()> idle = nullptr) {
    Wait(s, name + ": idle",
         [this, state, live_command, idle] { return Settled(state) && Clickable(live_command) && (!idle || idle()); },
         [] { plat::window::Post_Mouse_Move(2, 2); });
    Key(s, name + ": quit", nullptr, VK_ESCAPE);
    Picture(s, "quit_over_" + name, [&] {
      if (!Box_Open()) return false;
      box = static_cast<DialogBoxClass*>(View()->Get_Dialog_Box())->Peek_Dialog_Window()->Get_Bounding_Box();
      return true;
    }, 30);
    Key(s, name + ": no", nullptr, VK_ESCAPE);
    Wait(s, name + ": back", [this, state, live_command] { return !Box_Open() && Settled(state) && Clickable(live_command); });
  };
  ask("front", 14, FrontInterface::COMMAND_NEXT);
  Key(s, "front", nullptr, VK_RETURN);
  ask("introduction", 1, IntroductionInterface::COMMAND_NEXT, [&] {
    auto* intro = Screen_As<IntroductionInterface>();
    return intro != nullptr && !intro->Is_Busy();
  });
  Key(s, "introduction", nullptr, VK_RETURN);
  ask("selection", 2, AvatarSelectionInterface::COMMAND_FIRST_NAME + 1, [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    return selection != nullptr && !selection->Is_Flying_In();
  });
  Click(s, "an empty slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME + 1);
  ask("class", 3, ClassSelectInterface::COMMAND_CONFIRM,
      [&] { return classes() != nullptr && classes()->Get_Turn_Left() <= 0.0f; });
  // The Kaldri explorer's button (class 3).
  Click(s, "class: Kaldri explorer", nullptr, ClassSelectInterface::COMMAND_FIRST_CLASS + 3);
  ask("class_kaldri", 3, ClassSelectInterface::COMMAND_CONFIRM,
      [&] { return classes() != nullptr && classes()->Get_Class() == 3 && classes()->Get_Turn_Left() <= 0.0f; });
  Key(s, "class", nullptr, VK_RETURN);
  ask("appearance", 4, AvatarCreationInterface::COMMAND_CONFIRM);
  Key(s, "appearance", nullptr, VK_RETURN);
  ask("ship", 6, ShipCustomizeInterface::COMMAND_CONFIRM);
  Key(s, "ship", nullptr, VK_RETURN);
  ask("poster", 13, PosterInterface::COMMAND_NEXT);
  Wait(s, "done", nullptr, [this] { Task->Quit(); });
  Driver.Script = std::move(s);

  ReportCapture reports;
  ASSERT_NO_FATAL_FAILURE(Run_Probed(reports));
  ASSERT_EQ(Shots.size(), 8u);

  // (What the frame probe says of the screens' own controls and views is for the walk of every screen to
  // judge: the box's options are no controls of the screen behind it.)
  const char* keep = std::getenv("TESS_PICTURES_DIR");
  const std::string prefix = Every_Layer_Drawn ? "drawn_in_full_" : "";
  std::vector<png::Image> images;
  for (const Shot& shot : Shots) {
    png::Image image;
    ASSERT_TRUE(png::Read_Targa(shot.File, image)) << shot.File;
    if (keep != nullptr) png::Write(std::string(keep) + "/" + prefix + shot.Name + ".png", image);
    images.push_back(std::move(image));
  }
  // The box's frame in pixels, 3 pixels in from its edge (the frame's outer pixels blend with what is
  // behind them).
  ASSERT_GT(box.Extent.x, 50.0f);
  const png::Image& first = images.front();
  const int left = Pixel_X(first, box.Center.x - box.Extent.x) + 3, right = Pixel_X(first, box.Center.x + box.Extent.x) - 3;
  const int top = Pixel_Y(first, box.Center.y + box.Extent.y) + 3, bottom = Pixel_Y(first, box.Center.y - box.Extent.y) - 3;
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);
  png::Image own;
  own.Resize(right - left, bottom - top);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> v;
        for (const png::Image& image : images) v.push_back(image.At(x, y)[c]);
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        own.At(x - left, y - top)[c] = v[v.size() / 2];
      }
  if (keep != nullptr) png::Write(std::string(keep) + "/" + prefix + "quit_box_own.png", own);
  for (size_t n = 0; n < images.size(); ++n) {
    const png::Image& image = images[n];
    int through = 0;
    int x0 = right, x1 = left, y0 = bottom, y1 = top;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint8_t* p = image.At(x, y);
        const uint8_t* q = own.At(x - left, y - top);
        if (std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2])) <= 12) continue;
        ++through;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    EXPECT_EQ(through, 0) << Shots[n].Name << ": " << through << " pixels of the screen show through the box (pixels x " << x0
                          << ".." << x1 << ", y " << y0 << ".." << y1 << " of the box at x " << left << ".." << right << ", y "
                          << top << ".." << bottom << ")";
  }
}

TEST_F(CreatorPictures, QuitBoxHidesEveryScreen) { Quit_Box_Over_Every_Screen(); }

// The same with every layer drawn in full: the frame as drawn, not what the device kept of the last.
TEST_F(CreatorPictures, QuitBoxHidesEveryScreenDrawnInFull) {
  Every_Layer_Drawn = true;
  Quit_Box_Over_Every_Screen();
}

// Every text reads against what is behind it on the screens of a Kaldri character, whose backdrop is
// green: the contrast ratio of its ink to its background is at least 3 (the rows' grey titles on the
// ship screen, straight on the backdrop, stood at 2.7). Texts drawn dimmed, for buttons that are off,
// are left out.
TEST_F(CreatorPictures, TextsReadOnTheGreenBackdrop) {
  using Ship = ShipCustomizeInterface;
  using Editor = AvatarCreationInterface;
  std::vector<Step> s;
  auto classes = [&] { return Screen_As<ClassSelectInterface>(); };
  auto ship = [&] { return Screen_As<CreatorShipCustomizeInterface>(); };
  To_Class_Screen(s);
  // The Kaldri explorer's button (class 3).
  Click(s, "class: sentinel", [&] { return Settled(3) && classes() != nullptr && classes()->Get_Turn_Left() <= 0.0f; }, 9);
  Picture(s, "class", [&] { return classes()->Get_Class() == 3 && classes()->Get_Turn_Left() <= 0.0f; }, 80);
  Click(s, "class: confirm", nullptr, ClassSelectInterface::COMMAND_CONFIRM);
  Click(s, "appearance: head tab", [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; }, Editor::COMMAND_HEAD);
  Picture(s, "appearance_head", nullptr);
  Click(s, "appearance: body tab", nullptr, Editor::COMMAND_BODY);
  Picture(s, "appearance_body", nullptr);
  Click(s, "appearance: confirm", nullptr, Editor::COMMAND_CONFIRM);
  Picture(s, "ship_hull", [&] { return Settled(6) && ship() != nullptr && !ship()->Is_Disabled(); });
  Click(s, "ship: paint tab", nullptr, Ship::COMMAND_PAINT_TAB);
  Picture(s, "ship_paint", [&] { return ship()->Get_Mode() == Ship::MODE_PAINT; });
  int race = -1;
  Wait(s, "done", nullptr, [&] {
    race = View()->Get_Edit_Desc().race;
    Driver.Get_Kernel()->Set_Quit();
  });
  Driver.Script = std::move(s);

  ReportCapture reports;
  ASSERT_NO_FATAL_FAILURE(Run_Probed(reports));
  ASSERT_EQ(Shots.size(), 5u);
  EXPECT_EQ(race, 2) << "a Kaldri character";

  const char* keep = std::getenv("TESS_PICTURES_DIR");
  int looked_at = 0;
  for (const Shot& shot : Shots) {
    png::Image image;
    ASSERT_TRUE(png::Read_Targa(shot.File, image)) << shot.File;
    if (keep != nullptr) png::Write(std::string(keep) + "/green_" + shot.Name + ".png", image);
    for (const probe::DrawnText& t : shot.Texts) {
      if (t.Alpha < 0.95f || t.Text.find_first_not_of(' ') == std::string::npos || !t.Extent.Inside(t.Clip, 1.0f) ||
          !t.Extent.Inside(probe::Box{-320, 240, 320, -240}, 0.0f))
        continue;
      ++looked_at;
      const double contrast = Text_Contrast(image, t.Extent);
      EXPECT_GE(contrast, 3.0) << shot.Name << ": \"" << t.Text << "\" (" << t.Id << ") at " << t.Extent.Text();
    }
  }
  EXPECT_GT(looked_at, 40) << "the screens' texts were looked at";
}

}  // namespace
