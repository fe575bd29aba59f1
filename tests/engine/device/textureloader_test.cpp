// The texture loader with its real thread (the suites carry "Thread" in their names, so the test
// command also runs them under ThreadSanitizer).

#include "engine/device/textureloader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "Qflib/thread.h"
#include "engine/device/missing_texture.h"
#include "engine/device/pixelconv.h"
#include "engine/device/texture.h"
#include "tests/support/slow_texture_files.h"
#include "tests/support/targa_file.h"
#include "texture_test_util.h"

namespace {

using textest::Data;
using textest::Slurp;

class LoaderThreadTest : public textest::TextureDevice {
 protected:
  // Level 0 of a texture as intermediate texels, top row first.
  std::vector<uint32_t> Level0(TextureClass* t) {
    IDirect3DTexture8* d3d = t->Peek_D3D_Texture();
    D3DSURFACE_DESC desc{};
    d3d->GetLevelDesc(0, &desc);
    Format = D3DFormat_To_Texture_Format(desc.Format);
    const int bpp = Texture_Format_Bytes_Per_Pixel(Format);
    EXPECT_GT(bpp, 0);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(d3d->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
    for (unsigned y = 0; y < desc.Height; ++y)
      for (unsigned x = 0; x < desc.Width; ++x)
        out[size_t(y) * desc.Width + x] = Decode_Texel(
            static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * size_t(bpp), Format,
            nullptr, 0);
    d3d->UnlockRect(0);
    return out;
  }
  // A texel as it reads back from the texture's format.
  uint32_t Stored(uint32_t texel) const {
    uint8_t bytes[4] = {};
    Encode_Texel(bytes, Format, texel);
    return Decode_Texel(bytes, Format, nullptr, 0);
  }
  TextureFormat Format = TF_UNKNOWN;

  // A 16 x 8 32-bit Targa of known texels: value (x, y) = 0xFF000000 | y << 16 | x << 4.
  std::string Write_Targa(const char* name, int width = 16, int height = 8) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &pixels[(size_t(height - 1 - y) * width + x) * 4];  // bottom row first
        p[0] = 0xFF;                 // alpha (memory order reversed: alpha, red, green, blue)
        p[1] = uint8_t(y);
        p[2] = uint8_t(x << 4);
        p[3] = 0;
      }
    EXPECT_TRUE(targafile::Save_True_Colour(P(name), width, height, 32, std::move(pixels)));
    return P(name);
  }
};

uint32_t Expected(unsigned x, unsigned y) { return 0xFF000000u | (y << 16) | ((x << 4) << 8); }

TEST_F(LoaderThreadTest, ForegroundLoadFillsEveryLevelAtOnce) {
  const std::string name = Write_Targa("a.tga");
  auto* t = new TextureClass("a.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  TextureLoader::Request_Foreground_Loading(t);
  ASSERT_TRUE(t->Is_Initialized());
  EXPECT_EQ(t->Get_Width(), 16);
  EXPECT_EQ(t->Get_Height(), 8);
  EXPECT_FALSE(t->Is_Missing_Texture());
  const std::vector<uint32_t> level0 = Level0(t);
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 16; ++x) ASSERT_EQ(level0[y * 16 + x], Stored(Expected(x, y))) << x << "," << y;
  EXPECT_EQ(t->Peek_D3D_Texture()->GetLevelCount(), 5u);
  EXPECT_EQ(t->BackgroundJob, nullptr);
  EXPECT_EQ(t->Num_Refs(), 1);
  t->Release_Ref();
}

TEST_F(LoaderThreadTest, BackgroundLoadShowsThumbnailThenArrivesAfterFlush) {
  const std::string name = Write_Targa("b.tga");
  auto* t = new TextureClass("b.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  t->Init();
  // No thumbnail record: the placeholder until the picture arrives.
  EXPECT_FALSE(t->Is_Initialized());
  EXPECT_TRUE(t->Is_Missing_Texture());
  EXPECT_NE(t->BackgroundJob, nullptr);
  EXPECT_EQ(t->Num_Refs(), 2);  // the job's
  TextureLoader::Flush();
  EXPECT_TRUE(t->Is_Initialized());
  EXPECT_FALSE(t->Is_Missing_Texture());
  const std::vector<uint32_t> level0 = Level0(t);
  EXPECT_EQ(level0[3 * 16 + 5], Stored(Expected(5, 3)));
  EXPECT_EQ(TextureLoader::Get_Background_Queue_Count(), 0u);
  EXPECT_EQ(TextureLoader::Get_Finished_Queue_Count(), 0u);
  EXPECT_EQ(t->Num_Refs(), 1);
  t->Release_Ref();
}

// A request from another thread makes no device call: the job waits for the device thread.
TEST_F(LoaderThreadTest, RequestFromAnotherThreadWaitsForTheDeviceThread) {
  const std::string name = Write_Targa("c.tga");
  auto* t = new TextureClass("c.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  devtest::Log()->Clear();
  std::thread other([t] { TextureLoader::Request_Background_Loading(t); });
  other.join();
  EXPECT_EQ(devtest::Log()->Count(), 0u);
  EXPECT_EQ(TextureLoader::Get_Finished_Queue_Count(), 1u);
  EXPECT_EQ(t->BackgroundJob->JobState, TextureJobClass::STATE_NEW);
  TextureLoader::Update();  // prepares it and hands it to the loader thread
  EXPECT_FALSE(t->Is_Initialized());
  TextureLoader::Flush();
  EXPECT_TRUE(t->Is_Initialized());
  const std::vector<uint32_t> level0 = Level0(t);
  EXPECT_EQ(level0[0], Stored(Expected(0, 0)));
  t->Release_Ref();
}

TEST_F(LoaderThreadTest, ForegroundRequestFromAnotherThreadIsCompletedAtTheNextService) {
  const std::string name = Write_Targa("d.tga");
  auto* t = new TextureClass("d.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  std::thread other([t] { TextureLoader::Request_Foreground_Loading(t); });
  other.join();
  EXPECT_FALSE(t->Is_Initialized());
  Texture_Loader_Service_Frame_Start();
  EXPECT_TRUE(t->Is_Initialized());
  t->Release_Ref();
}

// With the loader stopped (no device yet, or released) another thread's requests queue nothing: no
// service would ever take such a job, and it would hold its texture for the rest of the process. The
// texture stays as it was and loads when it is asked for again with the loader running.
TEST_F(LoaderThreadTest, RequestsFromAnotherThreadWhileStoppedKeepNoTexture) {
  const std::string name = Write_Targa("s.tga");
  auto* t = new TextureClass("s.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  TextureLoader::Stop();
  std::thread other([t] {
    TextureLoader::Request_Foreground_Loading(t);
    TextureLoader::Request_Background_Loading(t);
    TextureLoader::Load_Thumbnail(t);
  });
  other.join();
  EXPECT_EQ(TextureLoader::Get_Finished_Queue_Count(), 0u);
  EXPECT_EQ(t->BackgroundJob, nullptr);
  EXPECT_EQ(t->ThumbnailJob, nullptr);
  EXPECT_EQ(t->Num_Refs(), 1) << "a job kept the texture";
  EXPECT_FALSE(t->Is_Initialized());
  TextureLoader::Start();
  TextureLoader::Request_Foreground_Loading(t);
  EXPECT_TRUE(t->Is_Initialized());
  t->Release_Ref();
}

// A missing file, or one whose pixels cannot be read, gets the placeholder marked initialised: it is
// not requested again, and never shows what the levels held.
TEST_F(LoaderThreadTest, UnreadableFilesGetThePlaceholder) {
  const std::string good = Write_Targa("e.tga");
  std::vector<uint8_t> cut = Slurp(good);
  cut.resize(18 + 40);  // the header reads, the pixels do not
  Put("cut.tga", std::string(cut.begin(), cut.end()));
  for (const std::string& name : {P("missing.tga"), P("cut.tga")}) {
    auto* t = new TextureClass("x.tga", name.c_str(), 0, TF_UNKNOWN, false);
    t->Init();
    TextureLoader::Flush();
    EXPECT_TRUE(t->Is_Initialized()) << name;
    EXPECT_TRUE(t->Is_Missing_Texture()) << name;
    t->Apply(0);
    EXPECT_EQ(t->BackgroundJob, nullptr);
    EXPECT_EQ(t->Num_Refs(), 1);
    DX8Wrapper::Set_DX8_Texture(0, nullptr);
    t->Release_Ref();
  }
}

// The job the loader's thread reads lies in neither queue: the queue counts read nothing pending then,
// while the count of unfinished jobs holds it until it has been handed over.
TEST_F(LoaderThreadTest, UnfinishedCountHoldsTheJobTheThreadReads) {
  const std::string name = Write_Targa("held.tga");
  SlowTextureFiles slow(TheFileFactory, 0);
  slow.Hold(name);
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &slow;  // the loader has no job yet
  auto* t = new TextureClass("held.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  t->Init();
  ASSERT_TRUE(slow.Wait_Until_Held(10000));
  EXPECT_EQ(TextureLoader::Get_Background_Queue_Count() + TextureLoader::Get_Finished_Queue_Count(), 0u);
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 1u);
  EXPECT_FALSE(t->Is_Initialized());
  slow.Let_Go();
  TextureLoader::Flush();
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u);
  EXPECT_TRUE(t->Is_Initialized());
  EXPECT_FALSE(t->Is_Missing_Texture());
  EXPECT_FALSE(slow.Hold_Timed_Out());
  TheFileFactory = previous;
  t->Release_Ref();
}

// The most recent request is read first.
TEST_F(LoaderThreadTest, LastPreparedJobIsReadFirst) {
  // Keep the loader thread off the queue while both are prepared.
  TextureLoader::Stop();
  // Pictures large enough that reading one takes a while.
  const std::string a = Write_Targa("f1.tga", 1024, 512), b = Write_Targa("f2.tga", 1024, 512);
  auto* first = new TextureClass("f1.tga", a.c_str(), 0, TF_A8R8G8B8, false);
  auto* second = new TextureClass("f2.tga", b.c_str(), 0, TF_A8R8G8B8, false);
  TextureLoader::Request_Background_Loading(first);
  TextureLoader::Request_Background_Loading(second);
  EXPECT_EQ(TextureLoader::Get_Background_Queue_Count(), 2u);
  TextureLoader::Start();
  // The first job the thread finishes is handed over alone: it must be the second texture's.
  while (TextureLoader::Get_Finished_Queue_Count() == 0) std::this_thread::yield();
  TextureLoader::Update();
  EXPECT_TRUE(second->Is_Initialized());
  TextureLoader::Flush();
  EXPECT_TRUE(first->Is_Initialized());
  EXPECT_TRUE(second->Is_Initialized());
  first->Release_Ref();
  second->Release_Ref();
}

// Stopping joins the thread and leaves no job holding a texture or its locked levels.
TEST_F(LoaderThreadTest, StopReleasesQueuedJobs) {
  const std::string name = Write_Targa("g.tga");
  std::vector<TextureClass*> textures;
  for (int i = 0; i < 8; ++i) {
    textures.push_back(new TextureClass("g.tga", name.c_str(), 0, TF_A8R8G8B8, false));
    textures.back()->Init();
  }
  TextureLoader::Stop();
  for (TextureClass* t : textures) {
    EXPECT_EQ(t->BackgroundJob, nullptr);
    EXPECT_EQ(t->Num_Refs(), 1);
    t->Release_Ref();
  }
  EXPECT_FALSE(TextureLoader::Is_Started());
}

// Many textures requested from several threads at once, served while the loader reads.
TEST_F(LoaderThreadTest, ManyThreadsRequestWhileTheDeviceThreadServes) {
  const std::string name = Write_Targa("h.tga");
  std::vector<TextureClass*> textures;
  for (int i = 0; i < 24; ++i) textures.push_back(new TextureClass("h.tga", name.c_str(), 0, TF_A8R8G8B8, false));
  std::vector<std::thread> threads;
  for (int k = 0; k < 3; ++k)
    threads.emplace_back([&textures, k] {
      for (size_t i = size_t(k); i < textures.size(); i += 3) {
        if (i % 2) TextureLoader::Request_Background_Loading(textures[i]);
        else TextureLoader::Request_Foreground_Loading(textures[i]);
      }
    });
  for (int frame = 0; frame < 20; ++frame) Texture_Loader_Service_Frame_Start();
  for (std::thread& t : threads) t.join();
  TextureLoader::Flush();
  for (TextureClass* t : textures) {
    EXPECT_TRUE(t->Is_Initialized());
    EXPECT_FALSE(t->Is_Missing_Texture());
    EXPECT_EQ(t->Num_Refs(), 1);
    t->Release_Ref();
  }
}

TEST_F(LoaderThreadTest, CompressedTexturesLoadFromTheirDdsFile) {
  // The name asks for a Targa; the DDS beside it is read first when compression is allowed.
  Put("tex.dds", std::string(reinterpret_cast<const char*>(Slurp(Data() + "dxt5.dds").data()),
                             Slurp(Data() + "dxt5.dds").size()));
  auto* t = new TextureClass("tex.tga", P("tex.tga").c_str(), 0, TF_UNKNOWN, true);
  TextureLoader::Request_Foreground_Loading(t);
  ASSERT_TRUE(t->Is_Initialized());
  EXPECT_FALSE(t->Is_Missing_Texture());
  EXPECT_EQ(t->Get_Width(), 32);
  EXPECT_EQ(t->Peek_D3D_Texture()->GetLevelCount(), 4u);  // 32 .. 4: the two smallest left out
  t->Release_Ref();
}

int Callbacks = 0;
void Count_Callback() { ++Callbacks; }

// The callback paces long services; a short one never calls it.
TEST_F(LoaderThreadTest, UpdateCallsTheCallbackOnlyForLongServices) {
  const std::string name = Write_Targa("k.tga");
  auto* t = new TextureClass("k.tga", name.c_str(), 0, TF_A8R8G8B8, false);
  std::thread other([t] { TextureLoader::Request_Background_Loading(t); });
  other.join();
  Callbacks = 0;
  TextureLoader::Update(&Count_Callback);
  EXPECT_EQ(Callbacks, 0);
  TextureLoader::Flush();
  EXPECT_TRUE(t->Is_Initialized());
  t->Release_Ref();
}

TEST(TextureFit, SizesArePowersOfTwoWithinTheDeviceAndAspectEight) {
  struct Case {
    unsigned w, h, max, out_w, out_h;
  };
  const Case cases[] = {
      {300, 200, 2048, 512, 256}, {1024, 16, 2048, 1024, 128}, {5000, 64, 2048, 2048, 256},
      {0, 0, 2048, 1, 1},         {1, 1024, 512, 64, 512},
  };
  for (const Case& c : cases) {
    unsigned w = c.w, h = c.h;
    TextureLoader::Fit_Texture_Size(w, h, c.max, c.max);
    EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h;
  }
}

}  // namespace
