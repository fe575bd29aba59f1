// What a creator frame draws again: the frame's still beginning (the clear and the backdrop, and what
// stands still after them) is put back from the device's kept copy while it stands still, drawn again
// while it changes (the backdrop's colour blending to another race's), and the picture is the same as
// with everything drawn. While only the turning planet and the figures move, only the part of the
// screen around them is drawn again: the panels, buttons and texts beside it are put back.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "tests/support/sanitizer_heap.h"

namespace {

using e2e::CreatorEndToEnd;

plat::d3d8::ReusedLayerCounts Frame_Counts() {
  return plat::d3d8::Get_Reused_Layer_Counts(DX8Wrapper::_Get_D3D_Device8(), CharacterViewClass::FRAME_LAYER);
}

std::vector<uint32_t> Read_Picture() {
  std::vector<uint32_t> pixels(size_t(e2e::CLIENT_WIDTH) * e2e::CLIENT_HEIGHT);
  EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), pixels.data(), e2e::CLIENT_WIDTH,
                                           e2e::CLIENT_HEIGHT));
  return pixels;
}

TEST_F(CreatorEndToEnd, ClassScreenBackdropIsDrawnOnlyWhenItChanges) {
  // The calls of each frame put back and drawn, while the class screen stands and while its backdrop
  // blends.
  std::vector<plat::d3d8::ReusedLayerCounts> idle, blending;
  std::vector<bool> loading;  // whether a texture was on its way in at each idle frame
  plat::d3d8::ReusedLayerCounts kept, drawn;
  std::vector<uint32_t> kept_picture, drawn_picture;
  auto on_class = [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    return Settled(3) && screen != nullptr && !screen->Is_Input_Deferred();
  };
  int frames = 0;
  std::vector<Step> s;
  To_Class_Screen(s);
  Wait(s, "class screen", [&] { return on_class() && ++frames > 10; });
  // Sixty standing frames without a texture coming in (below), within ten times as many.
  auto coming_in = [&](size_t n) { return loading[n] || (n >= 1 && loading[n - 1]) || (n >= 2 && loading[n - 2]); };
  size_t standing = 0;
  Wait(s, "idle", [&] {
    idle.push_back(Frame_Counts());
    loading.push_back(TextureLoader::Get_Unfinished_Job_Count() > 0);
    if (!coming_in(idle.size() - 1)) ++standing;
    return standing >= 60 || idle.size() >= 600;
  });
  // The same frame twice, time standing still: once put back, once drawn in full.
  Wait(s, "time stands", nullptr, [&] { Driver.StepMs = 0; });
  Wait(s, "still frame", nullptr, nullptr);
  Wait(s, "kept picture", nullptr, [&] {
    kept_picture = Read_Picture();
    kept = Frame_Counts();
    plat::d3d8::Enable_Layer_Reuse(DX8Wrapper::_Get_D3D_Device8(), false);
  });
  Wait(s, "drawn picture", nullptr, [&] {
    drawn_picture = Read_Picture();
    drawn = Frame_Counts();
    plat::d3d8::Enable_Layer_Reuse(DX8Wrapper::_Get_D3D_Device8(), true);
    Driver.StepMs = 20;
  });
  // A Kaldri class: the backdrop's colour moves to the race's, a little every frame.
  Click(s, "class: a Kaldri class", on_class, ClassSelectInterface::COMMAND_FIRST_CLASS + 3);
  Wait(s, "blending", [&] {
    blending.push_back(Frame_Counts());
    return blending.size() >= 20;
  });
  Wait(s, "kept again", [&] { return Frame_Counts().LastReused >= 2; }, [&] { Task->Quit(); });
  Driver.Budget = 2000;
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();

  // Standing, the frames put back at least the clear and the backdrop and draw what moves, in at most
  // half of the screen: the panels and buttons on the right and at the bottom stay as they are. A frame
  // in which a texture comes in (a figure's face texture, asked for while the screen stands) and the two
  // after it may draw the backdrop and the whole frame, and are not judged: the texture is loaded while
  // the frames go on, over more of them on a busy machine. Of the others, a frame or two may still draw
  // the backdrop, and the one after them copies the whole frame again.
  ASSERT_EQ(standing, 60u) << "textures kept coming in through " << idle.size() << " idle frames";
  size_t backdrop_kept = 0, in_part = 0;
  for (size_t n = 0; n < idle.size(); ++n) {
    EXPECT_GT(idle[n].LastDrawn, 0u) << "frame " << n;
    if (coming_in(n)) continue;
    if (idle[n].LastReused >= 2) ++backdrop_kept;
    if (idle[n].LastPixels > 0 && idle[n].LastPixels <= uint32_t(e2e::CLIENT_WIDTH * e2e::CLIENT_HEIGHT / 2)) ++in_part;
  }
  EXPECT_GE(backdrop_kept, 58u);
  EXPECT_GE(in_part, 56u);
  // The still frame is made with the kept beginning and drawn again only in part (a few of its calls
  // still differ from the frame before's), put back elsewhere from the copy that the frames before it,
  // drawn in part as well, left; that picture is the one drawn in full.
  EXPECT_GE(kept.LastReused, 2u) << "the first picture was made with the kept beginning";
  EXPECT_LT(kept.LastPixels, uint32_t(e2e::CLIENT_WIDTH * e2e::CLIENT_HEIGHT / 2)) << "and drawn only in part";
  EXPECT_EQ(drawn.LastReused, 0u) << "the second was drawn in full";
  ASSERT_EQ(kept_picture.size(), drawn_picture.size());
  EXPECT_TRUE(kept_picture == drawn_picture);
  // Blending, the backdrop is drawn every frame, and all after it.
  ASSERT_EQ(blending.size(), 20u);
  for (size_t n = 0; n < blending.size(); ++n) EXPECT_EQ(blending[n].LastReused, 0u) << "frame " << n;
}

// The pages the process (every thread, the GL driver's too) has faulted in so far.
long Page_Faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

TEST_F(CreatorEndToEnd, IdleClassFramesWorkInMemoryTheProcessKeeps) {
  // The class screen's frames take and free a few megabytes of driver memory each; standing, a frame
  // finds that memory where the last one left it instead of faulting it in anew.
  if (testheap::UNDER_SANITIZER_HEAP)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine and ignores the C library's "
                    "heap settings: the C library's heap is measured in the other builds";
  constexpr int FRAMES = 60;
  auto on_class = [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    return Settled(3) && screen != nullptr && !screen->Is_Input_Deferred();
  };
  int frames = 0;
  long start = 0, end = 0;
  std::vector<Step> s;
  To_Class_Screen(s);
  Wait(s, "class screen", [&] { return on_class() && ++frames > 30; }, [&] { start = Page_Faults(); });
  frames = 0;
  Wait(s, "idle", [&] { return ++frames >= FRAMES; }, [&] {
    end = Page_Faults();
    Task->Quit();
  });
  Driver.Budget = 2000;
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  const double per_frame = double(end - start) / FRAMES;
  std::printf("class screen: %.1f pages faulted in per idle frame\n", per_frame);
  // A frame's driver memory is some 1.5 MB (hundreds of pages); a few pages a frame is what anything
  // else may touch for the first time.
  EXPECT_LT(per_frame, 32.0);
}

}  // namespace
