// What a creator frame draws again: the frame's still beginning (the clear and the backdrop, and what
// stands still after them) is put back from the device's kept copy while it stands still, drawn again
// while it changes (the backdrop's colour blending to another race's), and the picture is the same as
// with everything drawn. While only the turning planet and the figures move, only the part of the
// screen around them is drawn again: the panels, buttons and texts beside it are put back. The frames in
// which a texture comes in are left out of that judgement, as many as the textures the screen asks for
// and no more: a screen that keeps loading a texture while it stands fails it.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "engine/core/assetmgr.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "tests/support/sanitizer_heap.h"
#include "tests/support/slow_texture_files.h"

namespace {

using e2e::CreatorEndToEnd;

// The picture of the backdrop the figure screens stand in front of.
constexpr const char* BACKDROP_PICTURE = "fe_backdrop.tga";

plat::d3d8::ReusedLayerCounts Frame_Counts() {
  return plat::d3d8::Get_Reused_Layer_Counts(DX8Wrapper::_Get_D3D_Device8(), CharacterViewClass::FRAME_LAYER);
}

std::vector<uint32_t> Read_Picture() {
  std::vector<uint32_t> pixels(size_t(e2e::CLIENT_WIDTH) * e2e::CLIENT_HEIGHT);
  EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), pixels.data(), e2e::CLIENT_WIDTH,
                                           e2e::CLIENT_HEIGHT));
  return pixels;
}

// The class screen standing: each frame's calls put back and drawn, whether a texture came in at the
// frame, and the picture files read meanwhile, at once or by the loader's thread (what the screen asked
// for).
struct StandingFrames {
  std::vector<plat::d3d8::ReusedLayerCounts> Counts;
  std::vector<bool> Loading;
  std::vector<std::string> Read;
  // The frames judged: those in which no texture comes in.
  size_t Standing = 0;
};

// A frame in which a texture comes in, and the two after it, may draw the backdrop and the whole frame:
// the texture is loaded while the frames go on, over more of them on a busy machine.
bool Coming_In(const std::vector<bool>& loading, size_t n) {
  return loading[n] || (n >= 1 && loading[n - 1]) || (n >= 2 && loading[n - 2]);
}

// What is wrong with the standing frames (empty when nothing). Standing, the frames put back at least the
// clear and the backdrop and draw what moves, in at most half of the screen: the panels and buttons on the
// right and at the bottom stay as they are. The frames in which a texture comes in are left out (on a busy
// machine a load spans many frames); of the others, a frame or two may still draw the backdrop, and the
// one after them copies the whole frame again. What is left out is bounded by what the screen asks for:
// each picture comes in once while it stands, so no picture file is read twice, and the stretches of
// frames in which textures come in are no more than the textures read (and one for a load on its way
// when the screen began to stand).
std::vector<std::string> Judge_Standing(const StandingFrames& f) {
  std::vector<std::string> faults;
  if (f.Standing < 60)
    faults.push_back("textures kept coming in through " + std::to_string(f.Counts.size()) + " idle frames");
  size_t backdrop_kept = 0, in_part = 0, stretches = 0;
  for (size_t n = 0; n < f.Counts.size(); ++n) {
    if (f.Counts[n].LastDrawn == 0) faults.push_back("frame " + std::to_string(n) + " drew nothing");
    if (f.Loading[n] && (n == 0 || !f.Loading[n - 1])) ++stretches;
    if (Coming_In(f.Loading, n)) continue;
    if (f.Counts[n].LastReused >= 2) ++backdrop_kept;
    if (f.Counts[n].LastPixels > 0 && f.Counts[n].LastPixels <= uint32_t(e2e::CLIENT_WIDTH * e2e::CLIENT_HEIGHT / 2))
      ++in_part;
  }
  if (backdrop_kept < 58) faults.push_back(std::to_string(backdrop_kept) + " standing frames kept the backdrop");
  if (in_part < 56) faults.push_back(std::to_string(in_part) + " standing frames were drawn in part");

  std::map<std::string, int> reads;
  std::set<std::string> textures;
  for (const std::string& file : f.Read) {
    ++reads[file];
    textures.insert(SlowTextureFiles::Key_Of(file.c_str()));
  }
  for (const auto& [file, count] : reads)
    if (count > 1) faults.push_back(file + " was read " + std::to_string(count) + " times while the screen stood");
  const size_t allowed = textures.size() + (!f.Loading.empty() && f.Loading[0] ? 1 : 0);
  if (stretches > allowed)
    faults.push_back("textures came in " + std::to_string(stretches) + " times while the screen stood, for " +
                     std::to_string(textures.size()) + " textures read");
  return faults;
}

// The program's files as the run reads them, the pictures asked for noted in `files`.
std::function<FileFactoryClass*(FileFactoryClass*)> Noted_Pictures(std::unique_ptr<SlowTextureFiles>& files) {
  return [&files](FileFactoryClass* program_files) {
    files = std::make_unique<SlowTextureFiles>(program_files);
    return files.get();
  };
}

// The driver's wait that gathers the standing frames into `f`: sixty in which no texture comes in,
// within ten times as many, and the pictures read meanwhile. `each_frame` runs at each standing frame
// but the last, with its number.
std::function<bool()> Standing(StandingFrames& f, const std::unique_ptr<SlowTextureFiles>& files,
                               std::function<void(size_t)> each_frame = nullptr) {
  return [&f, &files, each_frame, slowed_before = size_t(0), at_once_before = size_t(0),
          at_once_seen = size_t(0)]() mutable {
    const size_t at_once = files->Read_At_Once().size();
    if (f.Counts.empty()) {
      slowed_before = files->Slowed().size();
      at_once_before = at_once_seen = at_once;
    }
    f.Counts.push_back(Frame_Counts());
    // A texture comes in at a frame in which one is on its way through the loader's thread, or in which
    // the program read one at once.
    f.Loading.push_back(TextureLoader::Get_Unfinished_Job_Count() > 0 || at_once > at_once_seen);
    at_once_seen = at_once;
    if (!Coming_In(f.Loading, f.Loading.size() - 1)) ++f.Standing;
    if (f.Standing >= 60 || f.Counts.size() >= 600) {
      const std::vector<std::string> slowed = files->Slowed(), read_at_once = files->Read_At_Once();
      f.Read.assign(slowed.begin() + std::ptrdiff_t(std::min(slowed_before, slowed.size())), slowed.end());
      f.Read.insert(f.Read.end(), read_at_once.begin() + std::ptrdiff_t(std::min(at_once_before, read_at_once.size())),
                    read_at_once.end());
      return true;
    }
    if (each_frame) each_frame(f.Counts.size() - 1);
    return false;
  };
}

TEST_F(CreatorEndToEnd, ClassScreenBackdropIsDrawnOnlyWhenItChanges) {
  // The calls of each frame put back and drawn, while the class screen stands and while its backdrop
  // blends.
  StandingFrames idle;
  std::unique_ptr<SlowTextureFiles> files;
  Wrap_Files = Noted_Pictures(files);
  std::vector<plat::d3d8::ReusedLayerCounts> blending;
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
  Wait(s, "idle", Standing(idle, files));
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

  EXPECT_EQ(Judge_Standing(idle), std::vector<std::string>{});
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

// The judgement catches a class screen that keeps loading a texture while it stands: the backdrop's
// picture is dropped every eight frames, and the screen's next use of it loads it again through the
// program's texture loader. The judgement names that picture's reloads, and no other picture's.
TEST_F(CreatorEndToEnd, ClassScreenThatReloadsATextureWhileItStandsIsFaulted) {
  StandingFrames idle;
  std::unique_ptr<SlowTextureFiles> files;
  Wrap_Files = Noted_Pictures(files);
  int dropped = 0;
  int frames = 0;
  std::vector<Step> s;
  To_Class_Screen(s);
  Wait(s, "class screen", [&] {
    auto* screen = Screen_As<ClassSelectInterface>();
    return Settled(3) && screen != nullptr && !screen->Is_Input_Deferred() && ++frames > 10;
  });
  Wait(s, "idle", Standing(idle, files, [&](size_t frame) {
         if (frame < 16 || frame % 8 != 0) return;
         TextureClass* backdrop = QF3DAssetManager::Get_Instance()->Get_Texture(BACKDROP_PICTURE);
         if (backdrop->Is_Initialized()) ++dropped;
         backdrop->Invalidate();
         backdrop->Release_Ref();
       }),
       [&] { Task->Quit(); });
  Driver.Budget = 2000;
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << Dump();
  ASSERT_GE(dropped, 5) << "the backdrop's picture was dropped while the screen stood";
  const std::vector<std::string> faults = Judge_Standing(idle);
  // The pictures the judgement names as read again while the screen stood.
  std::vector<std::string> read_again;
  for (const std::string& fault : faults)
    if (const size_t at = fault.find(" was read "); at != std::string::npos) read_again.push_back(fault.substr(0, at));
  const auto backdrop = [](const std::string& file) {
    const std::string key = SlowTextureFiles::Key_Of(file.c_str()), want = SlowTextureFiles::Key_Of(BACKDROP_PICTURE);
    return key.size() >= want.size() && key.compare(key.size() - want.size(), want.size(), want) == 0;
  };
  EXPECT_TRUE(std::any_of(read_again.begin(), read_again.end(), backdrop)) << "the backdrop's reloads are named";
  EXPECT_TRUE(std::all_of(read_again.begin(), read_again.end(), backdrop)) << "only the backdrop was read again";
  for (const std::string& fault : faults) std::printf("judged: %s\n", fault.c_str());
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
