// Targa decoding against stb_image on the same files, in the same run: each side reads a file from
// disk and decodes it into memory, and both return the same thing: rows top-down (the files are
// stored bottom-up, so each side turns them over once: stb_image as it loads, ours with
// Flip_Vertical), true colour in one pass over the pixels (24-bit: red, green, blue on both sides;
// 32-bit: ours alpha first, stb_image alpha last), and the colour-mapped picture expanded to red,
// green, blue (ours: the indices turned over, then looked up in the palette). Before the timing
// each pair's outputs are compared (the 32-bit one after moving alpha), and each side decodes once
// untimed. After the usual output come the ratios of each pair (Ours/<kind> against Stb/<kind>):
// stb_image's time / ours, medians of interleaved repetitions.

#include <benchmark/benchmark.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Qflib/targa.h"
#include "tests/support/peer_ratio.h"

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

// The colour-mapped picture as stb_image gives it: red, green, blue for each index (the palette
// holds blue, green, red entries of 24 bits).
std::vector<uint8_t> Expand_Palette(const TargaImageClass& tga) {
  const TGAHeader& h = tga.Get_Header();
  const uint8_t* pal = tga.Get_Palette();
  uint8_t rgb[256][3] = {};
  for (int i = 0; i < 256 && i < int(h.CMapLength); ++i) {
    rgb[i][0] = pal[3 * i + 2];
    rgb[i][1] = pal[3 * i + 1];
    rgb[i][2] = pal[3 * i];
  }
  const size_t count = size_t(h.Width) * h.Height;
  std::vector<uint8_t> out(count * 3);
  const uint8_t* index = tga.Get_Image();
  for (size_t i = 0; i < count; ++i) std::memcpy(&out[3 * i], rgb[index[i]], 3);
  return out;
}

// Ours, as the timed loop does it: the pixels as stb_image's (32-bit: alpha first).
std::vector<uint8_t> Ours_Pixels(const std::string& name, bool mapped) {
  TargaImageClass tga;
  if (tga.Load_Alloc(name.c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, true) != TGA_OK) return {};
  tga.Flip_Vertical();
  if (mapped) return Expand_Palette(tga);
  const uint8_t* p = tga.Get_Image();
  return std::vector<uint8_t>(p, p + size_t(SIDE) * SIDE * size_t(tga.Bytes_Per_Pixel()));
}

bool Same_As_Stb(const std::string& name, const Kind& kind) {
  std::vector<uint8_t> ours = Ours_Pixels(name, kind.Depth == 8);
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(name.c_str(), &w, &h, &n, 0);
  if (pixels == nullptr) return false;
  const std::vector<uint8_t> theirs(pixels, pixels + size_t(w) * size_t(h) * size_t(n));
  stbi_image_free(pixels);
  if (kind.Depth == 32) {
    for (size_t i = 0; i + 3 < ours.size(); i += 4) std::rotate(&ours[i], &ours[i + 1], &ours[i + 4]);
  }
  return ours == theirs;
}

void Ours(benchmark::State& state) {
  const std::string& name = File_Of(int(state.range(0)));
  const bool mapped = KINDS[state.range(0)].Depth == 8;
  if (!Same_As_Stb(name, KINDS[state.range(0)])) {
    state.SkipWithError("the two sides give different pictures");
    return;
  }
  auto decode = [&] {
    TargaImageClass tga;
    if (tga.Load_Alloc(name.c_str(), TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, true) != TGA_OK)
      state.SkipWithError("load failed");
    tga.Flip_Vertical();
    if (mapped) {
      const std::vector<uint8_t> colours = Expand_Palette(tga);
      benchmark::DoNotOptimize(colours.data());
    }
    benchmark::DoNotOptimize(tga.Get_Image());
  };
  decode();  // warm-up, as on the other side
  for (auto _ : state) decode();
  state.SetLabel(KINDS[state.range(0)].Name);
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * (KINDS[state.range(0)].Depth / 8));
}

void Stb(benchmark::State& state) {
  const std::string& name = File_Of(int(state.range(0)));
  auto decode = [&] {
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(name.c_str(), &w, &h, &n, 0);  // top-down by default
    if (!pixels) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  };
  decode();  // warm-up: the first decode after the comparison pays for fresh pages of memory
  for (auto _ : state) decode();
  state.SetLabel(KINDS[state.range(0)].Name);
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * (KINDS[state.range(0)].Depth / 8));
}

}  // namespace

BENCHMARK(Ours)->DenseRange(0, 3);
BENCHMARK(Stb)->DenseRange(0, 3);

int main(int argc, char** argv) {
  std::vector<peer_ratio::Pair> pairs;
  for (int i = 0; i < 4; ++i) {
    const std::string arg = std::to_string(i);
    pairs.push_back({KINDS[i].Name, std::string("Ours/").append(arg), std::string("Stb/").append(arg)});
  }
  return peer_ratio::Run_With_Ratios(argc, argv, pairs, "stb_image");
}
