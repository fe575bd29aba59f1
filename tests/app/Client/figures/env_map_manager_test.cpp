#include "app/Client/figures/env_map_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/figures/client_assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/device/thumbnail.h"
#include "tests/app/Client/interface/recording_device.h"
#include "tests/support/loader_step.h"
#include "tests/support/report_capture.h"
#include "tests/support/state_wait.h"
#include "tests/support/temp_folder.h"

namespace {

// An image of width x height RGB pixels, each the value given by the function of (x, y).
std::vector<uint8_t> Image(int w, int h, uint8_t (*value)(int x, int y)) {
  std::vector<uint8_t> v(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) v[size_t((y * w + x) * 3 + c)] = uint8_t(value(x, y) + c);
  return v;
}

}  // namespace

TEST(EnvMapComposition, FullReflectionInTheLastQuadrantHalfInTheOtherTwelveTiles) {
  const int W = 4, H = 2;
  std::vector<uint8_t> base(size_t(2 * W * 2 * H * 3), 10);
  const std::vector<uint8_t> full = Image(W, H, [](int x, int y) { return uint8_t(1 + x + 10 * y); });
  const std::vector<uint8_t> half = Image(W / 2, H / 2, [](int x, int) { return uint8_t(100 + x); });
  EnvironmentMapManagerClass::Compose(base.data(), W, H, full.data(), half.data(), 1);

  auto at = [&](int x, int y, int c = 0) { return int(base[size_t((y * 2 * W + x) * 3 + c)]); };
  // Bottom-right quadrant: base + the full image, pixel for pixel.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(at(W + x, H + y), 10 + 1 + x + 10 * y) << x << "," << y;
  EXPECT_EQ(at(W + 1, H, 2), 10 + 2 + 2);
  // Tiles of 2 x 1 outside it: base + the half image.
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      if (tx >= 2 && ty >= 2) continue;
      EXPECT_EQ(at(tx * 2, ty), 110) << tx << "," << ty;
      EXPECT_EQ(at(tx * 2 + 1, ty), 111) << tx << "," << ty;
    }

  // Brighten doubles the reflection; sums saturate.
  std::vector<uint8_t> bright(size_t(2 * W * 2 * H * 3), 100);
  const std::vector<uint8_t> strong(size_t(W * H * 3), 200);
  const std::vector<uint8_t> weak(size_t(W / 2 * H / 2 * 3), 20);
  EnvironmentMapManagerClass::Compose(bright.data(), W, H, strong.data(), weak.data(), 2);
  EXPECT_EQ(bright[size_t((H * 2 * W + W) * 3)], 255);
  EXPECT_EQ(bright[0], 140);
}

TEST(EnvMapComposition, AxisFromText) {
  const std::pair<const char*, int> cases[] = {{"X", 0}, {"x-axis", 0}, {"y", 1}, {"Y", 1},
                                               {"Z", 2}, {"", 2},       {"w", 2}, {nullptr, 2}};
  for (const auto& [text, axis] : cases) EXPECT_EQ(EnvironmentMapManagerClass::Axis_From_Text(text), axis);
}

namespace {

std::vector<uint8_t> Targa(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = uint8_t(w);
  t[13] = uint8_t(w >> 8);
  t[14] = uint8_t(h);
  t[15] = uint8_t(h >> 8);
  t[16] = 24;
  t[17] = 0x20;
  for (int i = 0; i < w * h; ++i) {
    t.push_back(b);
    t.push_back(g);
    t.push_back(r);
  }
  return t;
}

// The colour of a pixel of the texture's level 0, in bytes; -1s when it holds no picture.
std::vector<int> Pixel(TextureClass* t, int x, int y) {
  SurfaceClass* s = t->Get_Surface_Level(0);
  if (s == nullptr) return {-1, -1, -1};
  Vector3 c;
  s->Get_Pixel(c, x, y);
  s->Release_Ref();
  return {int(c.x * 255.0f + 0.5f), int(c.y * 255.0f + 0.5f), int(c.z * 255.0f + 0.5f)};
}

class EnvMaps : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    ThumbnailManagerClass::Set_Folder((Folder.Get_Path() + "/").c_str());
    TextureClass::Install_Hooks();
    TextureClass::Set_Background_Loading(false);
    TextureClass::Enable_Thumbnails(false);
    RecordingDeviceTest::SetUp();
  }
  void TearDown() override {
    RecordingDeviceTest::TearDown();
    TextureClass::Remove_Hooks();
    TextureClass::Set_Background_Loading(true);
    TextureClass::Enable_Thumbnails(true);
  }
  // Within the step of a 5-bit channel: the device may keep the texture in a 16-bit form.
  static bool Near(const std::vector<int>& got, const std::vector<int>& want) {
    for (size_t i = 0; i < 3; ++i)
      if (got[i] < want[i] || got[i] > want[i] + 7) return false;
    return true;
  }
  TempFolder Folder;
  ZLTAssetManager Assets;
};

}  // namespace

TEST_F(EnvMaps, BackgroundsComposeIntoTheTexturesInUseAndMismatchedBasesAreSkipped) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  Folder.Write_Bytes("dawn.tga", Targa(4, 2, 200, 200, 200));
  Folder.Write_Bytes("base_a.tga", Targa(8, 4, 64, 64, 64));
  Folder.Write_Bytes("base_b.tga", Targa(16, 4, 64, 64, 64));
  Folder.Write_Text("envmaps.ini",
                    "[PROCTEX-00]\nBaseTexture=base_a.tga\n[PROCTEX-01]\nBaseTexture=base_b.tga\n"
                    "[PROCTEX-02]\nBaseTexture=" + std::string(256, 'n') + ".tga\n"
                    "[PROCTEX-03]\nBaseTexture=base_a.tga\n"
                    "[BACK-DEFAULT]\nTexture=sky.tga\n[BACK-3]\nAxis=y\n[BACK-4]\nTexture=dawn.tga\nAxis=X\n"
                    "[BACK-5]\nTexture=nowhere.tga\n");
  TextureClass* in_use = Assets.Get_Texture("base_a.tga");

  EnvironmentMapManagerClass env;
  ReportCapture reports;
  env.Init("envmaps.ini");
  EXPECT_EQ(env.Base_Count(), 3) << "the over-long name is left out";
  EXPECT_TRUE(reports.Contains("longer than 255"));

  reports.Clear();
  env.Get_Env_Map(3, false);  // no texture of its own: the default reflection
  EXPECT_EQ(env.Get_Axis(), 1);
  EXPECT_EQ(env.Last_Composed_Count(), 2);
  EXPECT_TRUE(reports.Contains("reflection_desc.Width * 2 != base_desc.Width"));
  EXPECT_TRUE(Near(Pixel(in_use, 6, 3), {96, 128, 192}));
  EXPECT_TRUE(Near(Pixel(in_use, 0, 0), {96, 128, 192}));

  // Recomposed from the kept base images: reflections never pile up; brighten saturates.
  env.Get_Env_Map(4, true);
  EXPECT_EQ(env.Get_Axis(), 0);
  EXPECT_EQ(Pixel(in_use, 6, 3), (std::vector<int>{255, 255, 255}));
  env.Get_Env_Map(7, false);
  EXPECT_EQ(env.Get_Axis(), 2);
  EXPECT_TRUE(Near(Pixel(in_use, 2, 1), {96, 128, 192}));

  // A missing reflection image is the placeholder, whose size fits no base: reported, images kept.
  reports.Clear();
  env.Get_Env_Map(5, false);
  EXPECT_EQ(env.Last_Composed_Count(), 0);
  EXPECT_GT(reports.Count(), 0u);
  EXPECT_TRUE(Near(Pixel(in_use, 2, 1), {96, 128, 192}));
  in_use->Release_Ref();

  reports.Clear();
  env.Init("");
  EXPECT_TRUE(reports.Has("!env_map_ini_filename || !env_map_ini_filename[0]"));
}

namespace {

uint32_t g_env_map_clock_ms = 1000;
uint32_t Env_Map_Clock() { return g_env_map_clock_ms; }

}  // namespace

// A composed environment map lives only in its texture: its file holds the plain base grid. Left
// unused for longer than a file texture's inactivation time, the texture stays as it was composed
// instead of being dropped and read again from its file (a figure's clothes would show the bare grid).
TEST_F(EnvMaps, AComposedMapOutlastsTheInactivitySweep) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  Folder.Write_Bytes("base_a.tga", Targa(8, 4, 64, 64, 64));
  Folder.Write_Text("envmaps.ini", "[PROCTEX-00]\nBaseTexture=base_a.tga\n[BACK-DEFAULT]\nTexture=sky.tga\n");
  TextureClass::Set_Clock(&Env_Map_Clock);
  TextureClass* in_use = Assets.Get_Texture("base_a.tga");
  TextureClass* plain = Assets.Get_Texture("sky.tga");
  EnvironmentMapManagerClass env;
  env.Init("envmaps.ini");
  env.Get_Env_Map(0, false);
  ASSERT_EQ(env.Last_Composed_Count(), 1);
  ASSERT_TRUE(Near(Pixel(in_use, 6, 3), {96, 128, 192}));

  // The sweep as the frames run it, long after the textures' last use.
  TextureClass::Set_Background_Loading(true);
  g_env_map_clock_ms += 10 * TextureClass::FILE_INACTIVATION_MS;
  TextureClass::Drop_Stale_Textures(0);
  TextureClass::Set_Background_Loading(false);
  EXPECT_FALSE(plain->Is_Initialized()) << "a texture read from its file is dropped as before";
  EXPECT_TRUE(in_use->Is_Initialized()) << "the composed map was dropped";
  if (in_use->Is_Initialized()) {
    EXPECT_TRUE(Near(Pixel(in_use, 6, 3), {96, 128, 192}));
  }
  TextureClass::Set_Clock(nullptr);
  plain->Release_Ref();
  in_use->Release_Ref();
}

namespace {

std::string Colour_Text(const std::vector<int>& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
}

// A colour of bytes shifted as a recoloured texture's picture is: hue in degrees, saturation and value.
std::vector<int> Recoloured(const std::vector<int>& c, const Vector3& shift) {
  Vector3 colour(float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f);
  Shift_Color_HSV(colour, shift);
  return {int(colour.x * 255.0f), int(colour.y * 255.0f), int(colour.z * 255.0f)};
}

// Each channel within 8 of the wanted one either way: the device may keep a texture in a 16-bit form,
// and a recoloured picture is cut to whole bytes.
bool Close_To(const std::vector<int>& got, const std::vector<int>& want) {
  for (size_t i = 0; i < 3; ++i)
    if (got[i] < want[i] - 8 || got[i] > want[i] + 8) return false;
  return true;
}

}  // namespace

// A composed environment map is made in memory; its file holds the bare grid. Every invalidation the
// programs make leaves it as it was composed: the full-screen creator's on a focus loss (the asset
// manager's), the game's on a change of the texture detail or the texture flush, and a device reset's
// (every texture's), where its next use would read the grid from the file into the figures' clothes.
// A texture read from its file is invalidated as before.
TEST_F(EnvMaps, AComposedMapOutlastsEveryInvalidation) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  Folder.Write_Bytes("base_a.tga", Targa(8, 4, 64, 64, 64));
  Folder.Write_Text("envmaps.ini", "[PROCTEX-00]\nBaseTexture=base_a.tga\n[BACK-DEFAULT]\nTexture=sky.tga\n");
  TextureClass* in_use = Assets.Get_Texture("base_a.tga");
  TextureClass* plain = Assets.Get_Texture("sky.tga");
  EnvironmentMapManagerClass env;
  env.Init("envmaps.ini");
  struct Way {
    const char* What;
    std::function<void()> Invalidate;
  };
  const Way ways[] = {
      {"the asset manager's invalidation", [&] { Assets.Invalidate_Textures(); }},
      {"a change of the texture detail",
       [] { QF3D::Set_Texture_Reduction(QF3D::Get_Texture_Reduction() == 0 ? 1 : 0); }},
      {"every texture's invalidation", [] { TextureClass::Invalidate_All(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    env.Get_Env_Map(0, false);
    ASSERT_EQ(env.Last_Composed_Count(), 1);
    if (!plain->Is_Initialized()) plain->Init();
    ASSERT_TRUE(plain->Is_Initialized());
    way.Invalidate();
    EXPECT_FALSE(plain->Is_Initialized()) << "a texture read from its file is invalidated";
    EXPECT_TRUE(in_use->Is_Initialized()) << "the composed map was invalidated";
    if (!in_use->Is_Initialized()) in_use->Init();  // its next use
    const std::vector<int> got = Pixel(in_use, 6, 3);
    EXPECT_TRUE(Near(got, {96, 128, 192})) << "the map shows " << Colour_Text(got);
  }
  QF3D::Set_Texture_Reduction(0);
  plain->Release_Ref();
  in_use->Release_Ref();
}

// The maps follow the backdrop at every texture detail. A change of the detail has the reflection read
// at the new one, so the base images, read at the detail of the manager's start, are read again at the
// new one too: each stays twice the reflection's size, and every composition takes every base. Walked
// through the details and back, at the sizes of the sample's pictures (a 64-texel reflection, 128-texel
// bases), the map measures the base at each detail and shows the base plus the reflection.
TEST_F(EnvMaps, TheMapsFollowTheBackdropAtEveryTextureDetail) {
  Folder.Write_Bytes("sky.tga", Targa(64, 64, 32, 64, 128));
  Folder.Write_Bytes("base_a.tga", Targa(128, 128, 64, 64, 64));
  Folder.Write_Bytes("base_b.tga", Targa(128, 128, 10, 20, 30));
  Folder.Write_Text("envmaps.ini",
                    "[PROCTEX-00]\nBaseTexture=base_a.tga\n[PROCTEX-01]\nBaseTexture=base_b.tga\n"
                    "[BACK-DEFAULT]\nTexture=sky.tga\n");
  TextureClass* in_use = Assets.Get_Texture("base_a.tga");
  EnvironmentMapManagerClass env;
  env.Init("envmaps.ini");
  ReportCapture reports;
  for (const int detail : {0, 1, 2, 3, 0}) {
    SCOPED_TRACE("texture detail " + std::to_string(detail));
    QF3D::Set_Texture_Reduction(detail);
    env.Get_Env_Map(0, false);
    EXPECT_EQ(env.Last_Composed_Count(), 2);
    const int side = 128 >> detail;
    ASSERT_TRUE(in_use->Is_Initialized());
    EXPECT_EQ(in_use->Get_Width(), side);
    EXPECT_EQ(in_use->Get_Height(), side);
    const std::vector<int> got = Pixel(in_use, side * 3 / 4, side * 3 / 4);
    EXPECT_TRUE(Near(got, {96, 128, 192})) << "the map shows " << Colour_Text(got);
  }
  EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Texts().front() : std::string());
  QF3D::Set_Texture_Reduction(0);
  in_use->Release_Ref();
}

// A composed map that no model holds when the unused assets are let go (a change of view mode, say)
// stays filed as it was composed: the models made afterwards take the composed picture, not the grid
// of its file. A texture of a file that nothing holds is let go as before.
TEST_F(EnvMaps, AComposedMapNoModelHoldsOutlastsTheReleaseOfUnusedAssets) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  Folder.Write_Bytes("base_a.tga", Targa(8, 4, 64, 64, 64));
  Folder.Write_Text("envmaps.ini", "[PROCTEX-00]\nBaseTexture=base_a.tga\n[BACK-DEFAULT]\nTexture=sky.tga\n");
  EnvironmentMapManagerClass env;
  env.Init("envmaps.ini");
  env.Get_Env_Map(0, false);
  ASSERT_EQ(env.Last_Composed_Count(), 1);
  const int filed = Assets.Num_Textures();
  Assets.Free_Unused_Assets();
  EXPECT_EQ(Assets.Num_Textures(), 1) << "of " << filed << " textures filed, the unused ones of files are let go";
  TextureClass* later = Assets.Get_Texture("base_a.tga");  // a model made after the release
  if (!later->Is_Initialized()) later->Init();
  const std::vector<int> got = Pixel(later, 6, 3);
  EXPECT_TRUE(Near(got, {96, 128, 192})) << "the map shows (" << got[0] << "," << got[1] << "," << got[2] << ")";
  later->Release_Ref();
}

// A figure recoloured by a shift (an object the server sends with one, made through the client's
// recolouring) whose clothes or hull carry a composed map gets a recoloured copy of the map's texture.
// The copy shows the composed picture recoloured, not its file's grid: made before the map was
// composed or after, composed again for another background, and after an invalidation.
TEST_F(EnvMaps, RecolouredCopiesOfAComposedMapShowItRecoloured) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  Folder.Write_Bytes("dusk.tga", Targa(4, 2, 120, 40, 20));
  Folder.Write_Bytes("base_a.tga", Targa(8, 4, 64, 64, 64));
  Folder.Write_Text("envmaps.ini",
                    "[PROCTEX-00]\nBaseTexture=base_a.tga\n[BACK-DEFAULT]\nTexture=sky.tga\n"
                    "[BACK-1]\nTexture=dusk.tga\n");
  const Vector3 early_shift(120, 0, 0), late_shift(-60, 0, -0.1f);
  TextureClass* in_use = Assets.Get_Texture("base_a.tga");
  TextureClass* early = Assets.Get_Texture("base_a.tga", early_shift);  // made before the map is composed
  EnvironmentMapManagerClass env;
  env.Init("envmaps.ini");
  env.Get_Env_Map(0, false);
  ASSERT_EQ(env.Last_Composed_Count(), 1);
  TextureClass* late = Assets.Get_Texture("base_a.tga", late_shift);
  ASSERT_NE(early, in_use);
  ASSERT_NE(late, in_use);

  auto expect_shows = [&](const std::vector<int>& composed, const char* when) {
    SCOPED_TRACE(when);
    for (TextureClass* t : {in_use, early, late})
      if (!t->Is_Initialized()) t->Init();  // its next use
    EXPECT_TRUE(Close_To(Pixel(in_use, 6, 3), composed)) << "the map shows " << Colour_Text(Pixel(in_use, 6, 3));
    for (auto [copy, shift] : {std::pair{early, early_shift}, std::pair{late, late_shift}}) {
      const std::vector<int> got = Pixel(copy, 6, 3), want = Recoloured(composed, shift);
      EXPECT_TRUE(Close_To(got, want)) << "the copy recoloured by hue " << shift.x << " shows " << Colour_Text(got)
                                       << " for " << Colour_Text(want);
    }
  };
  expect_shows({96, 128, 192}, "composed");
  Assets.Invalidate_Textures();
  TextureClass::Invalidate_All();
  expect_shows({96, 128, 192}, "invalidated");
  env.Get_Env_Map(1, false);
  expect_shows({184, 104, 84}, "composed for another background");
  for (TextureClass* t : {in_use, early, late}) t->Release_Ref();
}

namespace {

// The environment maps as the game has them: the texture loader's thread running and textures
// loading in the background.
class EnvMapsLoaderThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ThumbnailManagerClass::Set_Folder((Folder.Get_Path() + "/").c_str());
    ASSERT_NO_FATAL_FAILURE(Start_Recording_Device());
    TextureClass::Install_Hooks();
    TextureClass::Set_Background_Loading(true);
    TextureClass::Enable_Thumbnails(true);
    TextureLoader::Start();
  }
  void TearDown() override {
    TextureLoader::Stop();
    TextureClass::Remove_Hooks();
    Stop_Recording_Device();
  }
  TempFolder Folder;
  ZLTAssetManager Assets;
};

}  // namespace

// A map's base texture drawn before the map is first composed (in the game, a model carrying the map
// drawn before the session's first composition) has its file's load under way. When that load lands
// after the composition, however it lands, the map and its recoloured copy keep the composed picture:
// the file holds only the bare grid, and a texture made in memory is never loaded again.
TEST_F(EnvMapsLoaderThread, ALoadUnderWayDoesNotLandOverTheComposedMap) {
  Folder.Write_Bytes("sky.tga", Targa(4, 2, 32, 64, 128));
  const Vector3 shift(120, 0, 0);
  struct Way {
    const char* What;
    std::function<void()> Land;
  };
  const Way ways[] = {
      {"the loader's flush", [] { TextureLoader::Flush(); }},
      {"the asset manager's invalidation", [&] { Assets.Invalidate_Textures(); }},
      {"a change of the texture detail",
       [] { QF3D::Set_Texture_Reduction(QF3D::Get_Texture_Reduction() == 0 ? 1 : 0); }},
      {"the next frame",
       [] {
         // The frame's service hands over what the thread has read: every load, once it has read them all.
         ASSERT_TRUE(statewait::Wait_Until(loaderstep::All_Read));
         TextureLoader::Update();
       }},
  };
  int case_number = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    const std::string base = "base_" + std::to_string(case_number) + ".tga";
    const std::string ini = "envmaps_" + std::to_string(case_number++) + ".ini";
    Folder.Write_Bytes(base, Targa(8, 4, 64, 64, 64));
    Folder.Write_Text(ini, "[PROCTEX-00]\nBaseTexture=" + base + "\n[BACK-DEFAULT]\nTexture=sky.tga\n");
    TextureClass* map = Assets.Get_Texture(base.c_str());
    TextureClass* copy = Assets.Get_Texture(base.c_str(), shift);
    ASSERT_NE(copy, map);
    for (TextureClass* t : {map, copy}) t->Apply(0);  // drawn: its load is under way
    ASSERT_TRUE(map->BackgroundJob != nullptr && copy->BackgroundJob != nullptr);

    EnvironmentMapManagerClass env;
    env.Init(ini.c_str());
    env.Get_Env_Map(0, false);
    ASSERT_EQ(env.Last_Composed_Count(), 1);
    way.Land();
    ASSERT_TRUE(statewait::Wait_Until([] { return TextureLoader::Get_Unfinished_Job_Count() == 0; }))
        << "the loads landed";

    const std::vector<int> composed = {96, 128, 192};
    const std::vector<int> got_map = Pixel(map, 6, 3), got_copy = Pixel(copy, 6, 3);
    EXPECT_TRUE(Close_To(got_map, composed)) << "the map shows " << Colour_Text(got_map);
    EXPECT_TRUE(Close_To(got_copy, Recoloured(composed, shift)))
        << "the recoloured copy shows " << Colour_Text(got_copy) << " for " << Colour_Text(Recoloured(composed, shift));
    EXPECT_TRUE(map->Is_In_Memory() && copy->Is_In_Memory());
    map->Release_Ref();
    copy->Release_Ref();
  }
  QF3D::Set_Texture_Reduction(0);
}
