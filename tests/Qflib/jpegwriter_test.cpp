#include "Qflib/jpegwriter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // RGB, top row first
  uint8_t* At(int x, int y) { return &Pixels[(static_cast<size_t>(y) * Width + x) * 3]; }
  const uint8_t* At(int x, int y) const { return &Pixels[(static_cast<size_t>(y) * Width + x) * 3]; }
};

Picture Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.At(x, y);
      px[0] = r;
      px[1] = g;
      px[2] = b;
    }
  return p;
}

// Smooth colour ramps with a few hard edges: what screen shots hold.
Picture Scene(int width, int height) {
  Picture p = Uniform(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.At(x, y);
      px[0] = static_cast<uint8_t>(255 * x / (width - 1));
      px[1] = static_cast<uint8_t>(255 * y / (height - 1));
      px[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.15) * std::cos(y * 0.1));
      if (x > width / 2 && x < width / 2 + 20 && y > 10 && y < 40) {
        px[0] = 250;
        px[1] = 240;
        px[2] = 20;
      }
    }
  return p;
}

Picture Noise(int width, int height, uint32_t seed) {
  Picture p = Uniform(width, height, 0, 0, 0);
  for (uint8_t& v : p.Pixels) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(seed >> 24);
  }
  return p;
}

// The colour extremes: 8 x 8 blocks of pure colours (pure blue has Cb = 127.5, the top of the
// range) next to blocks of a full-contrast checkerboard (the largest high-frequency coefficients).
Picture Extremes(int width, int height) {
  static const uint8_t colours[8][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                        {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};
  Picture p = Uniform(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int block = x / 8 + y / 8;
      uint8_t* px = p.At(x, y);
      if (block % 2 == 0) {
        const uint8_t* c = colours[(block / 2) % 8];
        px[0] = c[0];
        px[1] = c[1];
        px[2] = c[2];
      } else {
        const uint8_t level = (x + y) % 2 == 0 ? 255 : 0;
        px[0] = px[1] = px[2] = level;
        if (block % 4 == 3) px[2] = 255 - level;  // colour checkers: Cb and Cr at full swing
      }
    }
  return p;
}

std::vector<uint8_t> Encode(const Picture& p) {
  return JpegWriterClass().Encode(p.Pixels.data(), p.Width, p.Height, p.Width * 3);
}

// Segments of a file: marker code, offset of its content (after the length), content length; for
// SOS also the entropy-coded data that follows it.
struct Segment {
  uint8_t Code;
  std::vector<uint8_t> Content;
  std::vector<uint8_t> ScanData;
};

std::vector<Segment> Parse(const std::vector<uint8_t>& file) {
  std::vector<Segment> segments;
  size_t at = 0;
  while (at + 1 < file.size()) {
    EXPECT_EQ(file[at], 0xFF) << "at " << at;
    if (file[at] != 0xFF) break;
    Segment s{file[at + 1], {}, {}};
    at += 2;
    if (s.Code != 0xD8 && s.Code != 0xD9) {
      const size_t length = size_t(file[at]) << 8 | file[at + 1];
      s.Content.assign(file.begin() + at + 2, file.begin() + at + length);
      at += length;
      if (s.Code == 0xDA) {
        while (at < file.size() && !(file[at] == 0xFF && at + 1 < file.size() && file[at + 1] != 0x00)) {
          s.ScanData.push_back(file[at]);
          if (file[at] == 0xFF) s.ScanData.push_back(file[++at]);
          ++at;
        }
      }
    }
    segments.push_back(s);
  }
  return segments;
}

// Packs a text of '0' and '1' as entropy-coded bytes: free low bits of the last byte set, a 0x00
// after every 0xFF.
std::vector<uint8_t> Pack(const std::string& bits) {
  std::vector<uint8_t> out;
  std::string padded = bits;
  while (padded.size() % 8 != 0) padded += '1';
  for (size_t i = 0; i < padded.size(); i += 8) {
    out.push_back(static_cast<uint8_t>(std::stoi(padded.substr(i, 8), nullptr, 2)));
    if (out.back() == 0xFF) out.push_back(0x00);
  }
  return out;
}

// Codes of the standard tables (T.81 K.3).
const std::string LUMA_DC_SIZE_0 = "00", LUMA_DC_SIZE_3 = "100", LUMA_EOB = "1010";
const std::string CHROMA_DC_SIZE_0 = "00", CHROMA_EOB = "00";

TEST(JpegWriterClass, HeadersOfTheLayout) {
  const std::vector<uint8_t> file = Encode(Uniform(100, 60, 128, 128, 128));
  const std::vector<Segment> s = Parse(file);
  ASSERT_EQ(s.size(), 12u);
  const uint8_t codes[] = {0xD8, 0xE0, 0xDB, 0xC4, 0xC4, 0xC4, 0xC4, 0xC0, 0xDA, 0xDA, 0xDA, 0xD9};
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].Code, codes[i]) << i;

  EXPECT_EQ(s[1].Content, (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0}));
  ASSERT_EQ(s[2].Content.size(), 130u);
  EXPECT_EQ(s[2].Content[0], 0x00);
  // Zig-zag order of the divided tables: luminance 16 11 12 14 12 10 ..., chrominance 17 18 18 24 21 24 ...
  EXPECT_EQ(std::vector<uint8_t>(s[2].Content.begin() + 1, s[2].Content.begin() + 7),
            (std::vector<uint8_t>{2, 1, 1, 1, 1, 1}));
  EXPECT_EQ(s[2].Content[64], 99 / 8);
  EXPECT_EQ(s[2].Content[65], 0x01);
  EXPECT_EQ(std::vector<uint8_t>(s[2].Content.begin() + 66, s[2].Content.begin() + 72),
            (std::vector<uint8_t>{2, 2, 2, 3, 2, 3}));
  const size_t lengths[] = {179, 179, 29, 29};
  const uint8_t ids[] = {0x10, 0x11, 0x00, 0x01};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[3 + i].Content.size(), lengths[i]);
    EXPECT_EQ(s[3 + i].Content[0], ids[i]);
  }
  // 100 x 60 is written as 96 x 56.
  EXPECT_EQ(s[7].Content, (std::vector<uint8_t>{8, 0, 56, 0, 96, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
  EXPECT_EQ(s[8].Content, (std::vector<uint8_t>{1, 1, 0x00, 0, 63, 0}));
  EXPECT_EQ(s[9].Content, (std::vector<uint8_t>{1, 2, 0x11, 0, 63, 0}));
  EXPECT_EQ(s[10].Content, (std::vector<uint8_t>{1, 3, 0x11, 0, 63, 0}));
}

// A grey block has only zero coefficients: DC difference 0, then end of block at once (no runs of
// sixteen zeros before it).
TEST(JpegWriterClass, UniformGreyScansAreByteExact) {
  const std::vector<Segment> s = Parse(Encode(Uniform(16, 8, 128, 128, 128)));
  ASSERT_EQ(s.size(), 12u);
  const std::string luma_block = LUMA_DC_SIZE_0 + LUMA_EOB;
  const std::string chroma_block = CHROMA_DC_SIZE_0 + CHROMA_EOB;
  EXPECT_EQ(s[8].ScanData, Pack(luma_block + luma_block));
  EXPECT_EQ(s[9].ScanData, Pack(chroma_block + chroma_block));
  EXPECT_EQ(s[10].ScanData, Pack(chroma_block + chroma_block));
}

// Grey 127 has Y = -1: the DC coefficient is -8 / 2 = -4, written as size 3 and the bits 011
// (-4 + 2^3 - 1); the second block repeats it (difference 0).
TEST(JpegWriterClass, NegativeDcIsOnesComplementBits) {
  const std::vector<Segment> s = Parse(Encode(Uniform(16, 8, 127, 127, 127)));
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[8].ScanData, Pack(LUMA_DC_SIZE_3 + "011" + LUMA_EOB + LUMA_DC_SIZE_0 + LUMA_EOB));
}

// Every implementation of the block transform writes the same bytes as the portable one, for
// pictures of every kind, ragged sizes (pixels beyond whole blocks at the right and bottom edges,
// whose rows end at the end of the buffer) and a bottom-up pitch.
TEST(JpegWriterClass, EveryPathWritesTheSameBytes) {
  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {
      {"scene", Scene(100, 60)},   {"noise", Noise(64, 40, 5)},        {"extremes", Extremes(72, 48)},
      {"ragged", Noise(21, 17, 8)}, {"grey", Uniform(16, 16, 127, 127, 127)},
  };
  const JpegPath saved = JPEG_Active_Path();
  EXPECT_TRUE(JPEG_Path_Supported(JpegPath::JPEG_PORTABLE));
  for (const Case& c : cases) {
    const Picture& p = c.picture;
    ASSERT_TRUE(JPEG_Use_Path(JpegPath::JPEG_PORTABLE));
    const std::vector<uint8_t> expect = Encode(p);
    // The same picture stored bottom-up in a buffer of exactly its size, read through a negative
    // pitch: the last row read is the first in memory.
    Picture flipped = p;
    for (int y = 0; y < p.Height; ++y)
      std::copy(p.At(0, y), p.At(0, y) + p.Width * 3, flipped.At(0, p.Height - 1 - y));
    for (JpegPath path : {JpegPath::JPEG_PORTABLE, JpegPath::JPEG_AVX2}) {
      if (!JPEG_Use_Path(path)) continue;
      EXPECT_EQ(JPEG_Active_Path(), path);
      // Each picture copied into a buffer of exactly its size, so that a read past its end is caught
      // by the address sanitizer.
      const std::vector<uint8_t> exact(p.Pixels.begin(), p.Pixels.end());
      EXPECT_EQ(JpegWriterClass().Encode(exact.data(), p.Width, p.Height, p.Width * 3), expect)
          << c.name << " path " << static_cast<int>(path);
      EXPECT_EQ(JpegWriterClass().Encode(flipped.At(0, p.Height - 1), p.Width, p.Height, -p.Width * 3), expect)
          << c.name << " bottom-up, path " << static_cast<int>(path);
    }
  }
  ASSERT_TRUE(JPEG_Use_Path(saved));
}

// The files of two pictures as this encoder writes them, pinned by size and CRC-32 (the test
// above holds every path to them; the decoder test below reads them).
TEST(JpegWriterClass, KnownPicturesGiveKnownFiles) {
  struct Case {
    const char* name;
    Picture picture;
    size_t size;
    uint32_t crc;
  };
  const Case cases[] = {
      {"scene", Scene(100, 60), 2774, 0x5B76EF09u},
      {"extremes", Extremes(72, 48), 2714, 0x201E326Au},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = Encode(c.picture);
    EXPECT_EQ(file.size(), c.size) << c.name;
    EXPECT_EQ(CRC_Memory(file.data(), file.size()), c.crc) << c.name;
  }
}

// Rows alternating between red 132 and 124 (green and blue 128) give Cr samples of +2 and -2 by
// rows: only the vertical frequencies 1, 3 and 7 survive their steps (2, 5 and 12; the exact
// values 1.44, 0.68 and 1.21), at coding positions 2, 9 and 35. Between the last two lie 25 zeros:
// one run of sixteen, then run 9.
TEST(JpegWriterClass, ZerosBeforeACoefficientAreRunsOfAtMostSixteen) {
  Picture p = Uniform(8, 8, 128, 128, 128);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.At(x, y)[0] = y % 2 == 0 ? 132 : 124;
  const std::vector<Segment> s = Parse(Encode(p));
  ASSERT_EQ(s.size(), 12u);
  // Chrominance AC codes (T.81 K.3): run 1 size 1, run 6 size 1, run 9 size 1, sixteen zeros.
  const std::string run1 = "1011", run6 = "1111001", run9 = "111110111", sixteen = "1111111010";
  EXPECT_EQ(s[10].ScanData, Pack(CHROMA_DC_SIZE_0 + run1 + "1" + run6 + "1" + sixteen + run9 + "1" + CHROMA_EOB));
}

TEST(JpegWriterClass, BelowEightPixelsGivesEmptyScans) {
  struct Case {
    int width, height;
    uint8_t sof[4];
  };
  const Case cases[] = {{5, 20, {0, 16, 0, 0}}, {20, 7, {0, 0, 0, 16}}, {0, 0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    const Picture p = Uniform(std::max(c.width, 1), std::max(c.height, 1), 9, 9, 9);
    const std::vector<Segment> t =
        Parse(JpegWriterClass().Encode(p.Pixels.data(), c.width, c.height, p.Width * 3));
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(t[7].Content.begin() + 1, t[7].Content.begin() + 5),
              std::vector<uint8_t>(c.sof, c.sof + 4));
    for (int i = 8; i <= 10; ++i) EXPECT_TRUE(t[i].ScanData.empty());
    EXPECT_EQ(t[11].Code, 0xD9);
  }
}

TEST(JpegWriterClass, ScanDataStuffsEveryFF) {
  const std::vector<uint8_t> file = Encode(Noise(64, 64, 7));
  const std::vector<Segment> s = Parse(file);
  ASSERT_EQ(s.size(), 12u);
  size_t ff = 0;
  for (int i = 8; i <= 10; ++i) {
    const std::vector<uint8_t>& data = s[i].ScanData;
    ASSERT_FALSE(data.empty());
    for (size_t k = 0; k < data.size(); ++k) {
      if (data[k] != 0xFF) continue;
      ++ff;
      ASSERT_LT(k + 1, data.size());
      EXPECT_EQ(data[k + 1], 0x00);
      ++k;
    }
  }
  EXPECT_GT(ff, 0u);  // noise makes 0xFF bytes, so stuffing is exercised
}

// ---------------------------------------------------------------------------------------------
// Decoded by an independent decoder

bool Run_Decoder(const std::string& jpeg, const std::string& ppm) {
  std::vector<std::string> args = {"djpeg", "-pnm", "-outfile", ppm, jpeg};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A binary PPM (P6, maxval 255).
bool Read_Ppm(const std::string& name, Picture& out) {
  std::ifstream in(name, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out.Width >> out.Height >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255) return false;
  out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height * 3);
  in.read(reinterpret_cast<char*>(out.Pixels.data()), static_cast<std::streamsize>(out.Pixels.size()));
  return static_cast<bool>(in);
}

struct Error {
  double Psnr;
  int Max;
  double MeanSigned;
};

Error Compare(const Picture& original, const Picture& decoded) {
  double squares = 0, sum = 0;
  int worst = 0;
  size_t count = 0;
  for (int y = 0; y < decoded.Height; ++y)
    for (int x = 0; x < decoded.Width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = int(decoded.At(x, y)[c]) - int(original.At(x, y)[c]);
        squares += d * d;
        sum += d;
        worst = std::max(worst, std::abs(d));
        ++count;
      }
  const double mse = squares / static_cast<double>(count);
  return {mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), worst, sum / static_cast<double>(count)};
}

// The quantisation steps are 1..15 (luminance) and 2..12 (chrominance) with full-resolution
// chroma, about quality 94 of the common scale: the decoder gives back smooth pictures within a
// few levels and hard edges within about twenty (PSNR above 44 dB), as other encoders do at that
// quality; colour conversion and quantisation round to nearest, so the mean stays within a level.
TEST(JpegWriterClass, IndependentDecoderReadsItWithinTheQualityError) {
  TempDir dir("jpeg");
  ASSERT_TRUE(dir.Made());
  struct Case {
    const char* name;
    Picture picture;
    double min_psnr;
    int max_error;
  };
  const Case cases[] = {
      {"scene.jpg", Scene(100, 60), 44.0, 20},
      {"grey.jpg", Uniform(24, 16, 128, 128, 128), 48.0, 2},
      {"red.jpg", Uniform(16, 16, 200, 30, 40), 50.0, 2},
      {"noise.jpg", Noise(32, 32, 99), 33.5, 24},
      {"extremes.jpg", Extremes(72, 48), 45.0, 10},
  };
  for (const Case& c : cases) {
    const std::string jpeg = dir.P(c.name);
    ASSERT_TRUE(JpegWriterClass().Write_File(jpeg.c_str(), c.picture.Pixels.data(), c.picture.Width, c.picture.Height,
                                             c.picture.Width * 3));
    const std::string ppm = jpeg + ".ppm";
    ASSERT_TRUE(Run_Decoder(jpeg, ppm)) << "djpeg (Debian libjpeg-turbo-progs, installed by scripts/setup.sh) failed on "
                                        << c.name;
    Picture decoded;
    ASSERT_TRUE(Read_Ppm(ppm, decoded)) << c.name;
    EXPECT_EQ(decoded.Width, c.picture.Width / 8 * 8) << c.name;
    EXPECT_EQ(decoded.Height, c.picture.Height / 8 * 8) << c.name;
    const Error e = Compare(c.picture, decoded);
    EXPECT_GE(e.Psnr, c.min_psnr) << c.name;
    EXPECT_LE(e.Max, c.max_error) << c.name;
    EXPECT_LT(std::abs(e.MeanSigned), 1.0) << c.name;
    std::printf("%s: PSNR %.1f dB, worst %d, mean %.2f\n", c.name, e.Psnr, e.Max, e.MeanSigned);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string Read_All(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JpegWriterClass, WritesThroughTheWritingFactory) {
  TempDir dir("jpeg");
  const Picture p = Scene(40, 24);
  const std::string name = dir.P("shot.jpg");
  ASSERT_TRUE(JpegWriterClass().Write_File(name.c_str(), p.Pixels.data(), p.Width, p.Height, p.Width * 3));
  const std::vector<uint8_t> expect = Encode(p);
  EXPECT_EQ(Read_All(name), std::string(expect.begin(), expect.end()));

  // A picture read bottom-up through a negative pitch is the same picture.
  Picture flipped = p;
  for (int y = 0; y < p.Height; ++y)
    std::copy(p.At(0, y), p.At(0, y) + p.Width * 3, flipped.At(0, p.Height - 1 - y));
  EXPECT_EQ(JpegWriterClass().Encode(flipped.At(0, p.Height - 1), p.Width, p.Height, -p.Width * 3), expect);
}

TEST(JpegWriterClass, FailedOpenIsReportedAndLeavesNoFile) {
  TempDir dir("jpeg");
  const Picture p = Scene(16, 16);
  const std::string name = dir.P("missing/folder/shot.jpg");
  ReportCapture reports;
  EXPECT_FALSE(JpegWriterClass().Write_File(name.c_str(), p.Pixels.data(), p.Width, p.Height, p.Width * 3));
  EXPECT_TRUE(reports.Contains("could not be opened"));
  EXPECT_FALSE(std::ifstream(name).good());
}

// A file whose writes come up short, and a factory that hands it out.
class ShortFile : public FileClass {
 public:
  bool Open(int) override { return Opened = true; }
  bool Is_Open() const override { return Opened; }
  int Write(const void*, int count) override { return count / 2; }
  void Close() override { Closed = true; }
  bool Opened = false;
  bool Closed = false;
};

class ShortFactory : public FileFactoryClass {
 public:
  FileClass* Get_File(const char*) override { return Give ? &File : nullptr; }
  void Return_File(FileClass*) override { ++Returned; }
  ShortFile File;
  bool Give = true;
  int Returned = 0;
};

TEST(JpegWriterClass, ShortWriteAndMissingFileAreFailures) {
  ShortFactory factory;
  FileFactoryClass* previous = TheWritingFileFactory;
  TheWritingFileFactory = &factory;
  const Picture p = Scene(16, 16);
  ReportCapture reports;
  const bool short_write = JpegWriterClass().Write_File("shot.jpg", p.Pixels.data(), p.Width, p.Height, p.Width * 3);
  factory.Give = false;
  const bool no_file = JpegWriterClass().Write_File("shot.jpg", p.Pixels.data(), p.Width, p.Height, p.Width * 3);
  TheWritingFileFactory = previous;

  EXPECT_FALSE(short_write);
  EXPECT_TRUE(factory.File.Closed);
  EXPECT_EQ(factory.Returned, 1);
  EXPECT_FALSE(no_file);
  EXPECT_TRUE(reports.Contains("could not be written whole"));
  EXPECT_TRUE(reports.Contains("no file"));
}

TEST(JpegWriterClass, RefusesWhatAFrameCannotState) {
  ReportCapture reports;
  const uint8_t pixel[3] = {1, 2, 3};
  EXPECT_TRUE(JpegWriterClass().Encode(pixel, 70000, 8, 0).empty());
  EXPECT_TRUE(JpegWriterClass().Encode(nullptr, 16, 16, 48).empty());
  EXPECT_EQ(reports.Count(), 2u);
  // 65535 wide rounds down to 65528, which a frame states.
  EXPECT_FALSE(JpegWriterClass().Encode(nullptr, 65535, 7, 0).empty());
}

}  // namespace
