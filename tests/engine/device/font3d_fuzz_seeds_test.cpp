// The seeds of the font-picture fuzz entry: a strip font and a grid font drawn by the sample set's
// font writer, saved as run-length Targa pictures by the picture library (small enough for the fuzz
// runs' input limit), and the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/targa.h"
#include "device_test_util.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"
#include "sample_gen/font_writer.h"

extern "C" int Tess_Fuzz_Font3D_Picture(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "font3d_picture";
}

// The picture as a 32-bit run-length Targa file: rows bottom-up, each pixel alpha, red, green, blue
// in memory (the writer stores them blue, green, red, alpha).
Bytes Targa_File(const ImageRGBA& image) {
  std::vector<uint8_t> pixels;
  for (int y = image.Height - 1; y >= 0; --y)
    for (int x = 0; x < image.Width; ++x) {
      const RGBA& p = image.At(x, y);
      pixels.insert(pixels.end(), {p.A, p.R, p.G, p.B});
    }
  TempDir dir{"font_seed"};
  EXPECT_TRUE(dir.Made());
  DiskFileFactoryClass files;
  files.Set_Sub_Directory((dir.Root + "/").c_str());
  FileFactoryClass* previous = TheWritingFileFactory;
  TheWritingFileFactory = &files;
  TargaImageClass tga;
  TGAHeader& h = tga.Get_Header();
  h.ImageType = TGA_TRUECOLOR;
  h.Width = uint16_t(image.Width);
  h.Height = uint16_t(image.Height);
  h.PixelDepth = 32;
  h.ImageDescriptor = 8;  // eight alpha bits
  tga.Set_Image_Buffer(pixels.data());
  EXPECT_EQ(tga.Save("font.tga", TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_COMPRESS, false), TGA_OK);
  tga.Set_Image_Buffer(nullptr);
  TheWritingFileFactory = previous;
  return fuzzseeds::Read_File(dir.Root + "/font.tga");
}

class Font3DFuzz : public devtest::RecordingDevice {};

}  // namespace

TEST_F(Font3DFuzz, SeedsAreFontsTheFontWriterDraws) {
  FreeTypeFace face(DEFAULT_FONT_FACE);
  if (face.Get() == nullptr) GTEST_SKIP() << "no face " << DEFAULT_FONT_FACE;
  std::string error;
  ImageRGBA strip, grid;
  ASSERT_TRUE(Draw_Strip_Font(face.Get(), 6, 0, strip, error)) << error;
  GridFontStyle style;
  style.PixelSize = 5;
  ASSERT_TRUE(Draw_Grid_Font(face.Get(), style, grid, error)) << error;
  const std::map<std::string, Bytes> seeds = {{"strip", Targa_File(strip)}, {"grid", Targa_File(grid)}};
  for (const auto& [name, bytes] : seeds) EXPECT_LE(bytes.size(), 8192u) << name << " is cut short by the fuzz runs";
  fuzzseeds::Expect_Seeds_Match(Seed_Folder(), seeds);
}

TEST_F(Font3DFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Font3D_Picture, 41);
}
