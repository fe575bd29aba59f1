// The creator as a user sees it: one run through every screen and mode, each picture taken by the
// program's own screen-shot path, then looked at: no screen is one flat colour, every text drawn lies
// inside its box, the figures and ships lie inside their views, the poster pictures hold the figure
// on the left and the ship on the right, and every screen matches its reference picture in
// tests/data/creator_screens/ within the tolerance stated below.
//
// TESS_PICTURES_DIR=<folder> keeps the full-size pictures there as PNG files named by screen (and,
// for a screen that differs from its reference, the reference and the small picture beside it);
// TESS_PICTURES_UPDATE=1 writes the reference pictures anew (scripts/update_screen_pictures.sh);
// TESS_PICTURES_TEXTS=1 prints every text and view each picture drew, with their boxes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/Client/font_sys.h"
#include "e2e_fixture.h"
#include "engine/core/qf3d.h"
#include "screen_probe.h"
#include "tests/support/png_image.h"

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

class CreatorPictures : public CreatorEndToEnd {
 protected:
  struct Shot {
    std::string Name;
    std::string File;  // the screen shot as the program wrote it
    std::vector<std::string> Faults;  // what the probe found wrong at the moment of the shot
    probe::Box Figure;                // where the figure's view drew it (empty without one)
  };

  // Waits until `ready` holds, lets the screen come to rest for `rest` frames, then takes the
  // picture through the program's own screen-shot path and probes what is drawn. Textures load on the
  // loader's own thread in real time, and until one is in place its surface shows the engine's
  // stand-in (a check of magenta squares): a picture that shows the stand-in is taken again on the
  // next frame, and after 200 frames it is kept with a fault.
  void Picture(std::vector<Step>& s, const std::string& name, std::function<bool()> ready, int rest = 50) {
    Wait(s, name + ": ready", std::move(ready));
    for (int n = 0; n < rest; ++n) Wait(s, name + ": rest", nullptr);
    Wait(s, name + ": shot", [this, name, tries = 0]() mutable {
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
      shot.Faults = probe::Check_Frame(Probe, View());
      if (stand_in) shot.Faults.push_back("a texture never came: the engine's stand-in shows");
      shot.Figure = probe::Model_Bounds(View(), ShipPIPGadget::KIND_AVATAR);
      if (std::getenv("TESS_PICTURES_TEXTS") != nullptr) {
        for (const std::string& line : probe::Describe_Views(View())) std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
        for (const probe::DrawnText& t : Probe.Last_Frame())
          std::fprintf(stderr, "%s: %s \"%s\" %s in %s\n", name.c_str(), t.Id.c_str(), t.Text.c_str(), t.Extent.Text().c_str(), t.Clip.Text().c_str());
      }
      Shots.push_back(shot);
      return true;
    });
  }

  // Pixels of the stand-in's pure magenta.
  static int Stand_In_Pixels(const png::Image& image) {
    int count = 0;
    for (size_t i = 0; i + 2 < image.Rgb.size(); i += 3) count += image.Rgb[i] == 255 && image.Rgb[i + 1] == 0 && image.Rgb[i + 2] == 255;
    return count;
  }

  std::vector<Shot> Shots;
  probe::FrameProbe Probe;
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
  Picture(s, "11_ship_insignia", [&] { return ship()->Get_Mode() == Ship::MODE_INSIGNIA; });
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
  Picture(s, "18_end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; });
  Key(s, "end: exit", nullptr, VK_RETURN);
  Driver.Script = std::move(s);

  ReportCapture reports;
  Driver.Every_Frame = [this] { Probe.Next_Frame(); };
  Trace(reports);
  Before_Task = [&] { Probe.Install(); };
  ASSERT_TRUE(Run_Creator());
  Probe.Remove();
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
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

  // The poster picture: the figure in the left half and the ship in the right, each standing out
  // from the page behind it.
  ASSERT_TRUE(have_poster) << "the poster picture could not be decoded (djpeg)";
  const int w = poster_picture.Width, h = poster_picture.Height;
  // Below the heading, each half on its own: at least 0.4 % of its pixels differ from the page (the
  // colour at the picture's bottom left corner) by more than 48 in a channel.
  const uint8_t* page = poster_picture.At(4, h - 4);
  EXPECT_GT(png::Share_Off(poster_picture, 0, h / 8, w / 2 - 8, h, page, 48), 0.004) << "no figure on the left";
  EXPECT_GT(png::Share_Off(poster_picture, w / 2 + 8, h / 8, w, h, page, 48), 0.004) << "no ship on the right";
  // Neither lies across the middle into the other's half: the figure view's right edge and the
  // ship view's left edge meet at the middle, with the page between them.
  EXPECT_LT(png::Share_Off(poster_picture, w / 2 - 8, h / 8, w / 2 + 8, h, page, 48), 0.05) << "a picture crosses the middle";
}

}  // namespace
