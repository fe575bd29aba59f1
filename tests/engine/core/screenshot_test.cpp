// Screen shots and movie capture: the device calls on the recording device, the numbering of the
// files, failures that leave no file, and through the OpenGL device the pixels of shots and movie
// frames read back from the written files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "core_test_util.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/files.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Takes screen shots and records movies into temporary folders, then checks the written files byte
// by byte. The ScreenShot tests use the recording device to check call order, file sizes,
// numbering and failures; the GLScreenShot tests draw a known two-colour picture and look for its
// pixels in the output. Read_Targa and Read_Bmp turn both file layouts into a top-first Picture so
// that the same coordinates work for either. File names are sorted because a directory iterator
// promises no order, and tests pick files by index.
std::vector<std::string> Files_In(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Neither reader checks the range, so callers test the file size before reading a field.
uint32_t LE32(const std::string& s, size_t at) { return bytes::Get_LE32(s.data() + at); }
uint16_t LE16(const std::string& s, size_t at) { return bytes::Get_LE16(s.data() + at); }

// The channels are int so that a failed comparison prints numbers; 8-bit values would be streamed
// as characters.
struct RGB {
  int r, g, b;
  bool operator==(const RGB&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RGB& c) { return out << c.r << "," << c.g << "," << c.b; }

// A picture read back from a written file: rows top first.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<RGB> Pixels;
  // Counts x and y from the top-left pixel, with no range check.
  RGB At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Uncompressed 24-bit Targa, bottom row first (descriptor 0), pixels blue, green, red.
Picture Read_Targa(const std::string& file) {
  Picture p;
  EXPECT_GE(file.size(), 18u);
  // EXPECT only records a failure and carries on, so this return is what keeps the header reads
  // below inside the string.
  if (file.size() < 18) return p;
  EXPECT_EQ(uint8_t(file[2]), 2);
  EXPECT_EQ(uint8_t(file[16]), 24);
  EXPECT_EQ(uint8_t(file[17]), 0);
  p.Width = LE16(file, 12);
  p.Height = LE16(file, 14);
  EXPECT_GE(file.size(), 18u + size_t(p.Width) * p.Height * 3);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      // Turns the row order round: in a picture 64 by 48, row 0 is the file's row 47 and starts at
      // 18 + 47 * 64 * 3 = 9042. Targa rows have no padding.
      const size_t at = 18 + (size_t(p.Height - 1 - y) * p.Width + x) * 3;
      p.Pixels.push_back({uint8_t(file[at + 2]), uint8_t(file[at + 1]), uint8_t(file[at])});
    }
  return p;
}

// 24-bit bitmap, bottom row first, rows padded to 4 bytes.
Picture Read_Bmp(const std::string& file) {
  Picture p;
  EXPECT_GE(file.size(), 54u);
  if (file.size() < 54) return p;
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(LE32(file, 2), file.size());
  // The pixels start right after the 14-byte file header and the 40-byte info header.
  EXPECT_EQ(LE32(file, 10), 54u);
  EXPECT_EQ(LE32(file, 14), 40u);
  EXPECT_EQ(LE16(file, 26), 1u);
  EXPECT_EQ(LE16(file, 28), 24u);
  EXPECT_EQ(LE32(file, 30), 0u);
  // Pixels per metre, about 72 per inch, across here and down in the next field.
  EXPECT_EQ(LE32(file, 38), 2834u);
  EXPECT_EQ(LE32(file, 42), 2834u);
  p.Width = int(LE32(file, 18));
  p.Height = int(LE32(file, 22));
  // Rounds up to a multiple of 4: 801 pixels give 2403 bytes, plus 3 is 2406, masked to 2404. A
  // width of 800 gives 2400 and stays there.
  const size_t row = (size_t(p.Width) * 3 + 3) & ~size_t(3);
  EXPECT_EQ(file.size(), 54 + row * p.Height);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const size_t at = 54 + size_t(p.Height - 1 - y) * row + size_t(x) * 3;
      p.Pixels.push_back({uint8_t(file[at + 2]), uint8_t(file[at + 1]), uint8_t(file[at])});
    }
  return p;
}

// ---------------------------------------------------------------------------------------------
// On the recording device (800 by 600; its screen copy is black).

class ScreenShot : public coretest::RecordingEngine {};

TEST_F(ScreenShot, CopiesTheFrontBufferAndWritesAPaddedBitmap) {
  TempDir dir("shot");
  QF3D::Make_Screen_Shot(dir.P("calls").c_str(), 1.0f, 1);
  std::vector<std::string> names;
  plat::d3d8::CallLog* log = coretest::Log();
  for (size_t i = 0; i < log->Count(); ++i) names.push_back(log->At(i).Name);
  const std::vector<std::string> expect = {"GetDisplayMode", "CreateImageSurface", "GetFrontBuffer", "LockRect",
                                           "UnlockRect"};
  std::vector<std::string> seen;
  // Keeps only the five calls of interest, in the order made. Other calls are ignored, but a
  // repeated or misplaced one of these still fails the comparison.
  for (const std::string& n : names)
    if (std::find(expect.begin(), expect.end(), n) != expect.end()) seen.push_back(n);
  EXPECT_EQ(seen, expect);
  // The window's place, read-only.
  plat::d3d8::CallLog* calls = coretest::Log();
  for (size_t i = 0; i < calls->Count(); ++i) {
    if (std::string(calls->At(i).Name) != "LockRect") continue;
    // Entries 1 to 4 are the left, top, right and bottom edges of the locked rectangle, and entry
    // 5 holds the lock flags.
    const uint32_t* a = calls->At(i).Args;
    EXPECT_EQ((std::vector<uint32_t>{a[1], a[2], a[3], a[4], a[5]}),
              (std::vector<uint32_t>{0, 0, 800, 600, D3DLOCK_READONLY}));
  }

  const std::vector<std::string> files = Files_In(dir);
  ASSERT_EQ(files.size(), 1u);
  const std::string file = dir.Get(files[0]);
  EXPECT_EQ(file.size(), 1440054u);  // 800 by 600: rows of 2400 bytes
  const Picture p = Read_Bmp(file);
  EXPECT_EQ(p.Width, 800);
  EXPECT_EQ(p.Height, 600);
  // The last pixel of the last row, so the picture is read to its very end.
  EXPECT_EQ(p.At(799, 599), (RGB{0, 0, 0}));
}

TEST_F(ScreenShot, OddWidthBitmapRowsArePadded) {
  // The width must not be a multiple of 4, or the rows would need no padding. 801 leaves one byte
  // to fill, and three rows keep the file small.
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 801, 3, 32, 1), 0);
  TempDir dir("shot");
  QF3D::Make_Screen_Shot(dir.P("odd").c_str(), 1.0f, 1);
  const std::vector<std::string> files = Files_In(dir);
  ASSERT_EQ(files.size(), 1u);
  const std::string file = dir.Get(files[0]);
  EXPECT_EQ(file.size(), 54u + 2404u * 3u);
  EXPECT_EQ(Read_Bmp(file).Width, 801);
}

TEST_F(ScreenShot, TheWindowIsClippedToTheDisplay) {
  // A windowed picture larger than the display: the shot holds the part on the display instead of
  // reading past the screen copy.
  D3DDISPLAYMODE display{};
  ASSERT_EQ(DX8Wrapper::_Get_D3D_Device8()->GetDisplayMode(&display), D3D_OK);
  // A device that refuses such a mode cannot show the clipping, so the test is skipped and not
  // failed.
  if (QF3D::Set_Device_Resolution(0, int(display.Width) + 64, int(display.Height) + 32, 32, 1) != 0)
    GTEST_SKIP() << "no windowed mode larger than the display";
  TempDir dir("shot");
  QF3D::Make_Screen_Shot(dir.P("big").c_str(), 1.0f, 1);
  const std::vector<std::string> files = Files_In(dir);
  ASSERT_EQ(files.size(), 1u);
  const Picture p = Read_Bmp(dir.Get(files[0]));
  EXPECT_EQ(p.Width, int(display.Width));
  EXPECT_EQ(p.Height, int(display.Height));
}

TEST_F(ScreenShot, OtherFormatsWriteNothing) {
  TempDir dir("shot");
  // Formats 0, 1 and 2 are Targa, bitmap and JPEG; -1 and 3 lie just outside that range.
  for (int format : {-1, 3, 100}) QF3D::Make_Screen_Shot(dir.P("none").c_str(), 1.0f, format);
  EXPECT_TRUE(Files_In(dir).empty());
  // The format is turned down before the screen is copied.
  EXPECT_TRUE(coretest::Calls("GetFrontBuffer").empty());
}

TEST_F(ScreenShot, TakesTheFirstFreeNumbers) {
  TempDir dir("shot");
  // The counter is shared by the whole run: a first shot shows where it stands.
  QF3D::Make_Screen_Shot(dir.P("probe").c_str(), 1.0f, 0);
  const std::vector<std::string> probe = Files_In(dir);
  ASSERT_EQ(probe.size(), 1u);
  // Cuts the digits out from between the 5 letters of probe and the 4 characters of the extension:
  // probe07.tga has 11 characters, so 2 digits are read and next is 8.
  const int next = std::stoi(probe[0].substr(5, probe[0].size() - 9)) + 1;

  char taken[64];
  std::snprintf(taken, sizeof(taken), "shot%.2d.tga", next);
  dir.Put(taken, "kept");
  // The file was put there behind the platform layer's back; a remembered folder listing could
  // miss it and make its number look free.
  plat::Forget_Folder_Cache();
  for (int i = 0; i < 3; ++i) QF3D::Make_Screen_Shot(dir.P("shot").c_str(), 1.0f, 0);

  std::vector<std::string> expect = probe;
  expect.push_back(taken);
  // With next at 8, number 8 is taken and the three shots get 9, 10 and 11.
  for (int n = next + 1; n <= next + 3; ++n) {
    char name[64];
    std::snprintf(name, sizeof(name), "shot%.2d.tga", n);
    expect.push_back(name);
  }
  // Sorted as text, like Files_In: once the numbers reach three digits, shot100 comes before
  // shot99.
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(Files_In(dir), expect);
  EXPECT_EQ(dir.Get(taken), "kept");
}

TEST_F(ScreenShot, FailuresAreReportedAndLeaveNoFile) {
  TempDir dir("shot");
  for (int format : {0, 1, 2}) {
    // A new capture for each format, so that every format has to report its own failure.
    ReportCapture reports;
    QF3D::Make_Screen_Shot(dir.P("missing/folder/shot").c_str(), 1.0f, format);
    EXPECT_GE(reports.Count(), 1u) << "format " << format;
    EXPECT_FALSE(std::filesystem::exists(dir.P("missing"))) << "format " << format;
  }
  // Without a device there is no copy of the screen.
  QF3D::Shutdown();
  ReportCapture reports;
  QF3D::Make_Screen_Shot(dir.P("nodevice").c_str(), 1.0f, 1);
  EXPECT_TRUE(reports.Contains("no copy of the screen"));
  EXPECT_TRUE(Files_In(dir).empty());
}

TEST_F(ScreenShot, MovieCaptureStartsEndsAndFailsCleanly) {
  TempDir dir("movie");
  // Ending without a capture changes nothing, not even a hook of someone else.
  void (*other)() = [] {};
  QF3DHooks.Movie_Capture_Update = other;
  QF3D::End_Movie_Capture();
  // The hook is cleared only by a capture that is running; one installed by other code is left
  // alone.
  EXPECT_EQ(QF3DHooks.Movie_Capture_Update, other);
  // Removed by hand so that the null check after the failed start below means something.
  QF3DHooks.Movie_Capture_Update = nullptr;

  {
    ReportCapture reports;
    EXPECT_FALSE(QF3D::Begin_Movie_Capture(dir.P("missing/folder/movie.avi").c_str(), 10));
    EXPECT_TRUE(reports.Contains("could not be opened"));
    EXPECT_FALSE(QF3D::Is_Capturing());
    EXPECT_EQ(QF3DHooks.Movie_Capture_Update, nullptr);
  }

  ASSERT_TRUE(QF3D::Begin_Movie_Capture(dir.P("movie.avi").c_str(), 10));
  EXPECT_TRUE(QF3D::Is_Capturing());
  EXPECT_NE(QF3DHooks.Movie_Capture_Update, nullptr);
  {
    ReportCapture reports;
    // The refusal leaves the first recording running: it still collects its three frames, and
    // second.avi is never created.
    EXPECT_FALSE(QF3D::Begin_Movie_Capture(dir.P("second.avi").c_str(), 10));
    EXPECT_TRUE(reports.Contains("already"));
  }
  for (int frame = 0; frame < 3; ++frame) {
    QF3D::Begin_Render(false, false);
    QF3D::End_Render(true);
  }
  QF3D::End_Movie_Capture();
  EXPECT_FALSE(QF3D::Is_Capturing());
  EXPECT_EQ(QF3DHooks.Movie_Capture_Update, nullptr);
  const std::string file = dir.Get("movie.avi");
  ASSERT_GE(file.size(), 224u);
  EXPECT_EQ(LE32(file, 48), 3u);   // frames
  EXPECT_EQ(LE32(file, 64), 800u);
  EXPECT_EQ(LE32(file, 68), 600u);
  // A 224-byte header, then for each frame an 8-byte chunk header and 600 rows of 2400 bytes, then
  // an index of 8 bytes plus 16 for each frame: 4320304 bytes in all.
  EXPECT_EQ(file.size(), 224u + 3u * (8u + 2400u * 600u) + 8u + 3u * 16u);
  EXPECT_FALSE(std::filesystem::exists(dir.P("second.avi")));
}

// A file that takes the movie's header and then comes up short.
class HeaderOnlyFile : public FileClass {
 public:
  bool Open(int) override { return Opened = true; }
  bool Is_Open() const override { return Opened; }
  // The first write is accepted whole; each later one reports 0 bytes written, as a full disk
  // might.
  int Write(const void*, int count) override { return ++Writes == 1 ? count : 0; }
  void Close() override { Opened = false; }
  bool Opened = false;
  int Writes = 0;
};

class HeaderOnlyFactory : public FileFactoryClass {
 public:
  // Hands out the same member each time, so returning it frees nothing and the test can still read
  // its write count after the movie has ended.
  FileClass* Get_File(const char*) override { return &File; }
  void Return_File(FileClass*) override {}
  HeaderOnlyFile File;
};

TEST_F(ScreenShot, AFailedMovieWriteEndsTheRecording) {
  HeaderOnlyFactory factory;
  FileFactoryClass* previous = TheWritingFileFactory;
  TheWritingFileFactory = &factory;
  ReportCapture reports;
  const bool started = QF3D::Begin_Movie_Capture("movie.avi", 10);
  for (int frame = 0; frame < 3; ++frame) {
    QF3D::Begin_Render(false, false);
    QF3D::End_Render(true);
  }
  // Counted before the capture is ended, so only the three frames can have added copies.
  const size_t grabs = coretest::Calls("GetFrontBuffer").size();
  QF3D::End_Movie_Capture();
  // Put back before the ASSERT below, which leaves the test on failure and would otherwise keep
  // the global pointing at a destroyed local.
  TheWritingFileFactory = previous;

  ASSERT_TRUE(started);
  EXPECT_EQ(grabs, 1u);  // no screen copies once the movie is given up
  EXPECT_TRUE(reports.Contains("could not be written whole"));
  EXPECT_TRUE(reports.Contains("the movie could not be finished"));
  // The header and the first frame. After the short write nothing more is sent to the file, not
  // even when the capture ends.
  EXPECT_EQ(factory.File.Writes, 2);
  EXPECT_FALSE(QF3D::Is_Capturing());
}

// ---------------------------------------------------------------------------------------------
// On the OpenGL device (headless): a 64 by 48 picture, one colour with a second one in the
// top-left quarter.

constexpr int W = 64, H = 48;
// The three channels differ in both colours, so swapped red and blue would show up.
constexpr RGB BACK{128, 64, 200};
constexpr RGB CORNER{10, 250, 0};

class GLScreenShot : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::Ensure_Math();
    // Starts from default hooks so that nothing installed by an earlier test takes part.
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, W, H, 32, 1), 0);
  }
  void TearDown() override {
    // Covers a test that stopped at an ASSERT with its capture still open; without a capture the
    // call changes nothing. It comes before Shutdown, while the device still exists.
    QF3D::End_Movie_Capture();
    QF3D::Shutdown();
    QF3DHooks = QF3DEngineHooks{};
  }
  // Draws the picture (corner colour given) and presents it.
  static void Present(RGB corner) {
    QF3D::Begin_Render(false, false);
    IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(BACK.r, BACK.g, BACK.b), 1.0f, 0);
    // Right and bottom edges are exclusive: the quarter covers x 0 to 31 and y 0 to 23.
    const D3DRECT quarter{0, 0, W / 2, H / 2};
    device->Clear(1, &quarter, D3DCLEAR_TARGET, D3DCOLOR_XRGB(corner.r, corner.g, corner.b), 1.0f, 0);
    QF3D::End_Render(true);
  }
};

TEST_F(GLScreenShot, PixelsReadBackFromTargaBitmapAndJpeg) {
  Present(CORNER);
  TempDir dir("glshot");
  QF3D::Make_Screen_Shot(dir.P("tga").c_str(), 1.0f, 0);
  // A gamma of 0 must leave the pixels as they are, since this file is compared with the exact
  // colours below.
  QF3D::Make_Screen_Shot(dir.P("gamma0_").c_str(), 0.0f, 1);
  QF3D::Make_Screen_Shot(dir.P("gamma22_").c_str(), 2.2f, 1);
  QF3D::Make_Screen_Shot(dir.P("jpg").c_str(), 1.0f, 2);
  const std::vector<std::string> files = Files_In(dir);
  ASSERT_EQ(files.size(), 4u);

  // Files_In sorts: gamma0_, gamma22_, jpg, tga.
  const Picture targa = Read_Targa(dir.Get(files[3]));
  const Picture plain = Read_Bmp(dir.Get(files[0]));
  const Picture light = Read_Bmp(dir.Get(files[1]));
  for (const Picture* p : {&targa, &plain}) {
    ASSERT_EQ(p->Width, W);
    ASSERT_EQ(p->Height, H);
    EXPECT_EQ(p->At(0, 0), CORNER);
    // The last corner pixel, (31, 23). The next two checks take the first background pixels to the
    // right of the quarter and below it, so a shift by one pixel or a flipped picture fails.
    EXPECT_EQ(p->At(W / 2 - 1, H / 2 - 1), CORNER);
    EXPECT_EQ(p->At(W / 2, 0), BACK);
    EXPECT_EQ(p->At(0, H / 2), BACK);
    EXPECT_EQ(p->At(W - 1, H - 1), BACK);
  }
  // Gamma 2.2 lightens mid-tones: 128 becomes 186; 0 stays 0.
  ASSERT_EQ(light.Width, W);
  // 255 * (128 / 255) ^ (1 / 2.2) is about 186.4, stored as 186.
  EXPECT_EQ(light.At(W - 1, H - 1).r, 186);
  EXPECT_EQ(light.At(0, 0).b, 0);
  EXPECT_GT(light.At(W - 1, H - 1).g, 64);

  const std::string jpeg = dir.Get(files[2]);
  ASSERT_GE(jpeg.size(), 4u);
  // A JPEG file opens with the marker FF D8 and closes with FF D9. The compression is lossy, so
  // the pixels are not compared.
  EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
  EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
  EXPECT_EQ(uint8_t(jpeg[jpeg.size() - 2]), 0xFF);
  EXPECT_EQ(uint8_t(jpeg[jpeg.size() - 1]), 0xD9);
}

TEST_F(GLScreenShot, MovieFramesHoldThePresentedPictures) {
  TempDir dir("glmovie");
  const RGB second_corner{255, 0, 40};
  // Presented before the capture starts, yet it becomes frame 0: a frame is taken at the next
  // Begin_Render, from what is then on the screen.
  Present(CORNER);
  ASSERT_TRUE(QF3D::Begin_Movie_Capture(dir.P("movie.avi").c_str(), 10));
  Present(second_corner);  // its Begin_Render records the first picture
  QF3D::Begin_Render(false, false);  // records the second
  // Ends the frame without presenting, as this pass exists only to have the second picture
  // recorded.
  QF3D::End_Render(false);
  QF3D::End_Movie_Capture();

  const std::string file = dir.Get("movie.avi");
  const size_t row = W * 3, frame = row * H;
  // Rows of 192 bytes need no padding, a frame is 9216 bytes, and the whole file is 18712.
  ASSERT_EQ(file.size(), 224 + 2 * (8 + frame) + 8 + 2 * 16);
  EXPECT_EQ(LE32(file, 48), 2u);
  EXPECT_EQ(LE32(file, 64), uint32_t(W));
  EXPECT_EQ(LE32(file, 68), uint32_t(H));
  for (int f = 0; f < 2; ++f) {
    const RGB corner = f == 0 ? CORNER : second_corner;
    // Skips the header, the earlier frames and this frame's own 8-byte chunk header: 232 for frame
    // 0 and 9456 for frame 1.
    const size_t data = 224 + size_t(f) * (8 + frame) + 8;
    ASSERT_EQ(file.substr(data - 8, 4), "00db");
    // Bottom row first, pixels blue, green, red: the window's top-left pixel is in the last row.
    auto at = [&](int x, int y) {
      const size_t p = data + size_t(H - 1 - y) * row + size_t(x) * 3;
      return RGB{uint8_t(file[p + 2]), uint8_t(file[p + 1]), uint8_t(file[p])};
    };
    // The corner colour differs between the two frames, so a frame recorded twice or one step late
    // is noticed here.
    EXPECT_EQ(at(0, 0), corner) << "frame " << f;
    EXPECT_EQ(at(W - 1, H - 1), BACK) << "frame " << f;
    EXPECT_EQ(at(W / 2, 0), BACK) << "frame " << f;
  }
}

}  // namespace
