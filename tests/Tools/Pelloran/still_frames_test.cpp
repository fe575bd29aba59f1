// A screen that stands still is not drawn again, through the program's own loop: the kernel, the creator
// task and its view on the manual clock. A still screen draws (almost) no frames while its cycles go
// on; a screen that animates (figures, the narrator, the countdown) draws every cycle; input wakes a
// still screen in the very next cycle, whose picture shows the change; a still screen whose window is
// covered and uncovered shows its picture again at once, still without drawing. A screen is drawn while a texture
// it shows comes in (its thumbnail is replaced when the file is read): a screen is judged from the first
// cycle in which every texture it asked for is in, and a texture that comes in while it is judged counts
// against it.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "e2e_fixture.h"
#include "app/Client/interface/software_mouse.h"
#include "engine/core/qf3d.h"
#include "engine/device/textureloader.h"
#include "tests/support/png_image.h"
#include "tests/support/slow_texture_files.h"
#include "tests/support/window_picture.h"

namespace {

using e2e::CreatorEndToEnd;

// Frames drawn and cycles left still over a stretch of cycles.
struct Span {
  uint32_t Drawn = 0;
  uint32_t Still = 0;
  int Cycles = 0;
};

class StillFrames : public CreatorEndToEnd {
 protected:
  // Once `ready` holds and `rest` more cycles have passed, counts `cycles` cycles into `span`.
  // `at_start` and `at_end` run with the first and the last counted cycle.
  void Count(std::vector<Step>& s, const std::string& what, std::function<bool()> ready, Span& span, int rest = 150,
             int cycles = 150, std::function<void()> at_start = nullptr, std::function<void()> at_end = nullptr) {
    auto start = std::make_shared<std::pair<uint32_t, uint32_t>>();
    Wait(s, what, std::move(ready));
    for (int n = 0; n < rest; ++n) Wait(s, what + ": rest", nullptr);
    Wait(s, what + ": textures in", [] { return loaderstep::Textures_In(); });
    Wait(s, what + ": start", nullptr, [this, start, at_start] {
      *start = {QF3D::Get_Frame_Count(), Task->Get_Still_Frames()};
      if (at_start) at_start();
    });
    for (int n = 0; n < cycles - 1; ++n) Wait(s, what + ": cycle", nullptr);
    Wait(s, what + ": end", nullptr, [this, start, &span, cycles, at_end] {
      span.Drawn = QF3D::Get_Frame_Count() - start->first;
      span.Still = Task->Get_Still_Frames() - start->second;
      span.Cycles = cycles;
      if (at_end) at_end();
    });
  }

  // The front screen, the introduction, the class choice and the end screen counted, with every picture
  // the loader's thread reads coming in `frames_per_picture` frames after it was asked for.
  void Still_And_Animating_Screens(unsigned frames_per_picture);

  // The front screen standing still: its title faded in, its cycles gone on a while, every texture in.
  void Front_Stands_Still(std::vector<Step>& s) {
    Wait(s, "front", [this] { return Settled(14) && Clickable(FrontInterface::COMMAND_NEXT); });
    for (int n = 0; n < 150; ++n) Wait(s, "front: rest", nullptr);
    Wait(s, "front: textures in", [] { return loaderstep::Textures_In(); });
  }

  // The picture on the screen now (the last frame presented).
  png::Image Shot(const std::string& name) { return Take_Screen_Shot("still_" + name, "still_" + name); }
};

int Pixels_Differing(const png::Image& a, const png::Image& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Rgb.size() != b.Rgb.size()) return -1;
  int count = 0;
  for (size_t n = 0; n + 2 < a.Rgb.size(); n += 3)
    if (a.Rgb[n] != b.Rgb[n] || a.Rgb[n + 1] != b.Rgb[n + 1] || a.Rgb[n + 2] != b.Rgb[n + 2]) ++count;
  return count;
}

// Each cycle is either drawn or left still. The front screen, once its title has faded in, stands
// still: its cycles go on but draw nothing. The introduction (the narrator) and the class choice (the
// figures on the turning platform) draw every cycle. The end screen draws each change of its countdown
// in the cycle that makes it, and stands still between two changes.
void StillFrames::Still_And_Animating_Screens(unsigned frames_per_picture) {
  std::unique_ptr<SlowTextureFiles> files;
  Wrap_Files = [&files, frames_per_picture](FileFactoryClass* program_files) {
    files = std::make_unique<SlowTextureFiles>(program_files);
    files->Pace(frames_per_picture);
    return files.get();
  };
  Span front, introduction, class_choice, end;
  std::vector<Step> s;
  Count(s, "front", [&] { return Settled(14); }, front);
  Key(s, "front: next", nullptr, VK_RETURN);
  auto intro_live = [&] {
    auto* intro = Screen_As<IntroductionInterface>();
    return Settled(1) && intro != nullptr && !intro->Is_Busy();
  };
  Count(s, "introduction", intro_live, introduction);
  Key(s, "introduction: next", nullptr, VK_RETURN);
  Count(s, "class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; }, class_choice);
  Key(s, "class: quit", nullptr, VK_ESCAPE);
  Key(s, "quit: yes", [&] { return Box_Open(); }, VK_RETURN);
  // Over the counted cycles of the end screen: the seconds shown, and whether each change was drawn.
  bool counting = false;
  int seconds = -1, changes = 0, changes_drawn = 0;
  uint32_t frames = 0;
  float elapsed_start = 0.0f, elapsed_end = 0.0f;
  Count(s, "end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; }, end, 60, 150,
        [&] {
          counting = true;
          elapsed_start = Screen_As<EndInterface>()->Get_Elapsed();
        },
        [&] {
          counting = false;
          elapsed_end = Screen_As<EndInterface>()->Get_Elapsed();
        });
  Driver.Every_Frame = [&] {
    auto* screen = Screen_As<EndInterface>();
    if (screen == nullptr) return;
    const int now = EndInterface::Seconds_Left(screen->Get_Elapsed());
    if (counting && now != seconds) {
      ++changes;
      if (QF3D::Get_Frame_Count() != frames) ++changes_drawn;
    }
    seconds = now;
    frames = QF3D::Get_Frame_Count();
  };
  Key(s, "end: leave", nullptr, VK_RETURN);
  // Slowed, the class screen's figures take their textures in over a few thousand cycles.
  Driver.Budget = 4000;
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "");

  struct Row {
    const char* Name;
    const Span& Got;
    bool Still;
  };
  for (const Row& row : {Row{"front", front, true}, Row{"introduction", introduction, false},
                         Row{"class", class_choice, false}}) {
    SCOPED_TRACE(row.Name);
    ASSERT_GT(row.Got.Cycles, 0);
    EXPECT_EQ(row.Got.Drawn + row.Got.Still, uint32_t(row.Got.Cycles)) << "every cycle renders or stands still";
    if (row.Still) {
      EXPECT_LE(row.Got.Drawn, 2u);
    } else {
      EXPECT_EQ(row.Got.Still, 0u);
      EXPECT_EQ(row.Got.Drawn, uint32_t(row.Got.Cycles));
    }
  }
  // 150 steps of 20 ms from the first to the last counted cycle: the countdown keeps its pace, and its
  // two or three changes are each drawn at once; between them the screen stands still (a change draws
  // its own frame and the few its text takes to come to rest, not fifty a second).
  EXPECT_NEAR(elapsed_end - elapsed_start, 150 * 0.02f, 0.001f);
  EXPECT_GE(changes, 2);
  EXPECT_EQ(changes_drawn, changes);
  EXPECT_EQ(end.Drawn + end.Still, uint32_t(end.Cycles)) << "every cycle renders or stands still";
  EXPECT_LE(end.Drawn, uint32_t(changes) * 6);
  EXPECT_GE(end.Still, uint32_t(end.Cycles) * 3 / 4);
}

TEST_F(StillFrames, StillScreensDrawNothingAnimatingScreensKeepTheirFrames) { Still_And_Animating_Screens(0); }

// On a busy machine the screens' textures come in over many cycles (here every picture comes in fifteen
// cycles after it was asked for, 300 ms of the run's clock): each screen is judged once they are in,
// alike.
TEST_F(StillFrames, StillScreensWhoseTexturesComeInSlowlyAreJudgedAlike) { Still_And_Animating_Screens(15); }

// On a still front screen a key is drawn in the very next cycle: Escape asks whether to quit, and the
// next picture shows the question; without input the picture stays as it was.
TEST_F(StillFrames, InputWakesAStillScreenAtOnce) {
  png::Image still, later, moved;
  uint32_t frames_before = 0, frames_still = 0, frames_after = 0;
  std::vector<Step> s;
  Front_Stands_Still(s);
  Wait(s, "front: still", nullptr, [&] {
    still = Shot("front_still");
    frames_before = QF3D::Get_Frame_Count();
  });
  for (int n = 0; n < 50; ++n) Wait(s, "front: still on", nullptr);
  Wait(s, "front: move", nullptr, [&] {
    later = Shot("front_later");
    frames_still = QF3D::Get_Frame_Count();
    creatortest::Press(VK_ESCAPE);
  });
  // The next cycle takes the key and draws.
  Wait(s, "front: moved", nullptr, [&] {
    frames_after = QF3D::Get_Frame_Count();
    moved = Shot("front_moved");
  });
  Wait(s, "done", nullptr, [&] { Task->Quit(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "");

  ASSERT_GT(still.Width, 0);
  EXPECT_EQ(frames_still, frames_before) << "50 cycles without input draw nothing";
  EXPECT_EQ(Pixels_Differing(still, later), 0) << "the still picture stays on the screen";
  EXPECT_EQ(frames_after, frames_still + 1) << "the key is drawn in the next cycle";
  EXPECT_GT(Pixels_Differing(later, moved), 100) << "the question shows";
}

// The front screen standing still in a shown window, covered by another window that leaves its picture
// in the window's drawable (a desktop without a compositor keeps none), then uncovered: the desktop's
// event comes through SDL's queue, and in the next cycle the window shows the front screen again, the
// same to the pixel, without a frame drawn. A message box drawn over the still screen shows itself
// again when its window is uncovered, and once it is answered the window shows the front screen.
TEST_F(StillFrames, AnUncoveredStillScreenShowsItsPictureAgainWithoutDrawing) {
  Shown_Window = true;
  plat::window::Set_Message_Box_Hook(nullptr);  // the box drawn in the window (the fixture restores it)
  SDL_Window* window = nullptr;
  png::Image shot;
  std::vector<uint32_t> before, covered, uncovered, box_first, box_again, after_box;
  uint32_t frames_before = 0, frames_uncovered = 0, frames_after_box = 0;
  RECT pointer{};  // where the pointer the program draws covers the screen (the screen shot leaves it out)
  int turns = 0;
  std::vector<Step> s;
  Front_Stands_Still(s);
  Wait(s, "front: covered", nullptr, [&] {
    window = windowpicture::Sdl_Window(plat::window::Get_Main_Window());
    shot = Shot("front_before_cover");
    before = windowpicture::Shown(window);
    const SoftwareMouseClass* mouse = Task->Peek_Software_Mouse();
    const int left = int((mouse->Get_X() + mouse->Get_Hot_X_Offset()) * e2e::CLIENT_WIDTH);
    const int top = int((mouse->Get_Y() + mouse->Get_Hot_Y_Offset()) * e2e::CLIENT_HEIGHT);
    pointer = RECT{left - 1, top - 1, left + 33, top + 33};
    frames_before = QF3D::Get_Frame_Count();
    windowpicture::Cover(window, 0xFF00FF);
    covered = windowpicture::Shown(window);
    EXPECT_TRUE(windowpicture::Push_Window_Event(window, SDL_WINDOWEVENT_EXPOSED));
  });
  Wait(s, "front: uncovered", nullptr, [&] {
    uncovered = windowpicture::Shown(window);
    frames_uncovered = QF3D::Get_Frame_Count();
  });
  Wait(s, "front: box", nullptr, [&] {
    const auto previous = plat::window::Set_Drawn_Box_Turn_Hook([&](const plat::window::DrawnBoxPlace&) {
      ++turns;
      if (turns == 1) {
        box_first = windowpicture::Shown(window);
        windowpicture::Cover(window, 0xFF00FF);
        EXPECT_TRUE(windowpicture::Push_Window_Event(window, SDL_WINDOWEVENT_EXPOSED));
      } else if (turns == 2) {
        box_again = windowpicture::Shown(window);
        creatortest::Press(VK_RETURN);
      } else if (turns == 20) {
        ADD_FAILURE() << "the box did not take its answer";
        plat::window::Post_Close();
      }
    });
    MessageBoxA(plat::window::Get_Main_Window(), "A box over the front screen.", "Tessival", MB_OK);
    plat::window::Set_Drawn_Box_Turn_Hook(previous);
  });
  Wait(s, "front: after the box", nullptr, [&] {
    after_box = windowpicture::Shown(window);
    frames_after_box = QF3D::Get_Frame_Count();
    Task->Quit();
  });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "");

  // The window showed the program's picture: its own screen shot of the front screen.
  ASSERT_EQ(before.size(), size_t(e2e::CLIENT_WIDTH) * e2e::CLIENT_HEIGHT);
  ASSERT_EQ(shot.Width, e2e::CLIENT_WIDTH);
  int off_shot = 0, under_pointer = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const uint8_t* p = shot.Rgb.data() + i * 3;
    const bool differs = (before[i] & 0xFFFFFF) != (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    const LONG x = LONG(i % e2e::CLIENT_WIDTH), y = LONG(i / e2e::CLIENT_WIDTH);
    const bool at_pointer = x >= pointer.left && x < pointer.right && y >= pointer.top && y < pointer.bottom;
    (at_pointer ? under_pointer : off_shot) += differs;
  }
  EXPECT_EQ(off_shot, 0) << "the window shows the front screen";
  EXPECT_GT(under_pointer, 100) << "and the pointer over it";
  ASSERT_EQ(covered.size(), before.size());
  EXPECT_EQ(covered[0] & 0xFFFFFF, 0xFF00FFu) << "the cover lay in the window";

  EXPECT_EQ(windowpicture::Pixels_Differing(uncovered, before), 0) << "uncovered, the front screen as before";
  EXPECT_EQ(frames_uncovered, frames_before) << "the still screen drew no frame for it";

  EXPECT_EQ(turns, 2);
  ASSERT_EQ(box_first.size(), before.size());
  EXPECT_GT(windowpicture::Pixels_Differing(box_first, before), 1000) << "the box over the screen";
  EXPECT_EQ(windowpicture::Pixels_Differing(box_again, box_first), 0) << "uncovered, the box as it came up";
  EXPECT_EQ(windowpicture::Pixels_Differing(after_box, before), 0) << "answered, the front screen as before";
  EXPECT_EQ(frames_after_box, frames_before) << "still no frame drawn";
}

// In full screen the focus lost to another window stops the drawing (the device is lost) and its return
// draws nothing on a still screen either (the device waits for its reset until a frame is drawn): the
// window covered and uncovered while the focus is away, and restored when it comes back, shows the
// front screen each time, without a frame drawn.
TEST_F(StillFrames, AStillFullScreenShowsItsPictureAgainWhileTheFocusIsAwayAndWhenItReturns) {
  Shown_Window = true;
  SDL_Window* window = nullptr;
  std::vector<uint32_t> before, away, back;
  uint32_t frames_before = 0, frames_away = 0, frames_back = 0;
  SDL_DisplayMode display{};
  auto cover_then = [&](SDL_WindowEventID event) {
    windowpicture::Cover(window, 0xFF00FF);
    ASSERT_EQ(windowpicture::Shown(window)[0] & 0xFFFFFF, 0xFF00FFu) << "the cover lay in the window";
    EXPECT_TRUE(windowpicture::Push_Window_Event(window, event));
  };
  std::vector<Step> s;
  Front_Stands_Still(s);
  Wait(s, "front: focus away", nullptr, [&] {
    window = windowpicture::Sdl_Window(plat::window::Get_Main_Window());
    SDL_GetDesktopDisplayMode(0, &display);
    before = windowpicture::Shown(window);
    frames_before = QF3D::Get_Frame_Count();
    plat::window::Post_Focus(false);
  });
  Wait(s, "away: covered", [&] { return Task->Get_Interval() != 0; }, [&] { cover_then(SDL_WINDOWEVENT_EXPOSED); });
  Wait(s, "away: uncovered", nullptr, [&] {
    away = windowpicture::Shown(window);
    frames_away = QF3D::Get_Frame_Count();
    plat::window::Post_Focus(true);
    cover_then(SDL_WINDOWEVENT_RESTORED);
  });
  Wait(s, "back", [&] { return Task->Get_Interval() == 0; }, [&] {
    back = windowpicture::Shown(window);
    frames_back = QF3D::Get_Frame_Count();
    Task->Quit();
  });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator(""));
  ASSERT_EQ(Driver.TimedOutAt, "");
  ASSERT_EQ(before.size(), size_t(display.w) * size_t(display.h)) << "full screen, the window covers the display in its own mode";
  EXPECT_EQ(windowpicture::Pixels_Differing(away, before), 0) << "uncovered while the focus is away";
  EXPECT_EQ(windowpicture::Pixels_Differing(back, before), 0) << "restored when the focus returns";
  EXPECT_EQ(frames_away, frames_before);
  EXPECT_EQ(frames_back, frames_before);
}

}  // namespace
