// Targa decoding against stb_image on the same files, in the same run: each side reads a file from
// disk and decodes it into memory in its own natural form (ours: rows bottom-up, true colour
// byte-reversed, colour-mapped pictures as indices and palette; stb_image: rows top-down, red,
// green, blue[, alpha], palettes expanded). Compare the bytes per second of each pair
// (Ours/<kind> against Stb/<kind>); the ratio is what matters.

#include <benchmark/benchmark.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Qflib/targa.h"

namespace {

struct Kind {
  const char* Name;
  uint8_t Type;
  int Depth;
};
constexpr Kind KINDS[] = {
    {"rgb24_raw", TGA_TRUECOLOR, 24},
    {"rgba32_rle", TGA_TRUECOLOR_ENCODED, 32},
    {"rgb24_rle", TGA_TRUECOLOR_ENCODED, 24},
    {"palette8_rle", TGA_CMAPPED_ENCODED, 8},
};
constexpr int SIDE = 1024;

// A picture with runs and noise, so that run-length files hold both kinds of packets.
std::string Make_File(const Kind& kind) {
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("tess_targa_bench_" + std::to_string(getpid()) + "_" + kind.Name + ".tga"))
                               .string();
  const int bpp = kind.Depth / 8;
  std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * size_t(bpp));
  uint32_t x = 0x2545F491u;
  for (size_t i = 0; i < size_t(SIDE) * SIDE; ++i) {
    if ((i / 64) % 3 == 0) {  // noise
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
    }
    for (int k = 0; k < bpp; ++k) pixels[i * size_t(bpp) + size_t(k)] = uint8_t(x >> (8 * k));
  }
  std::vector<uint8_t> palette(256 * 3);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7);
  TargaImageClass tga;
  TGAHeader& h = tga.Get_Header();
  // Saved with run-length encoding asked for by flag, from the raw type.
  h.ImageType = kind.Type >= TGA_CMAPPED_ENCODED ? uint8_t(kind.Type - 8) : kind.Type;
  h.Width = SIDE;
  h.Height = SIDE;
  h.PixelDepth = uint8_t(kind.Depth);
  if (kind.Depth == 8) {
    h.ColorMapType = 1;
    h.CMapLength = 256;
    h.CMapDepth = 24;
  }
  tga.Set_Image_Buffer(pixels.data());
  tga.Set_Palette_Buffer(palette.data());
  const bool rle = kind.Type >= TGA_CMAPPED_ENCODED;
  const int flags = TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL | (rle ? TargaImageClass::TGAF_COMPRESS : 0);
  if (tga.Save(name.c_str(), flags, false) != TGA_OK) std::fprintf(stderr, "could not write %s\n", name.c_str());
  tga.Set_Image_Buffer(nullptr);
  tga.Set_Palette_Buffer(nullptr);
  return name;
}

const std::string& File_Of(int index) {
  static std::vector<std::string> files = [] {
    std::vector<std::string> out;
    for (const Kind& k : KINDS) out.push_back(Make_File(k));
    return out;
  }();
  return files[size_t(index)];
}

void Ours(benchmark::State& state) {
  const std::string& name = File_Of(int(state.range(0)));
  for (auto _ : state) {
    TargaImageClass tga;
    if (tga.Load_Alloc(name.c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, true) != TGA_OK)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(tga.Get_Image());
  }
  state.SetLabel(KINDS[state.range(0)].Name);
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * (KINDS[state.range(0)].Depth / 8));
}

void Stb(benchmark::State& state) {
  const std::string& name = File_Of(int(state.range(0)));
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(name.c_str(), &w, &h, &n, 0);
    if (!pixels) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetLabel(KINDS[state.range(0)].Name);
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * (KINDS[state.range(0)].Depth / 8));
}

}  // namespace

BENCHMARK(Ours)->DenseRange(0, 3);
BENCHMARK(Stb)->DenseRange(0, 3);
