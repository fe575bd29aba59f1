// JpegWriterClass::Encode against libjpeg-turbo's compressor on the same picture, with the same
// quantisation tables (read from our own file's DQT), full-resolution chroma and the standard
// Huffman tables, both into memory. Compare the pairs (Jpeg_Writer/W against Libjpeg_Turbo/W);
// the pixels per second are what matter.

#include "Qflib/jpegwriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

struct Picture {
  int Width;
  int Height;
  std::vector<uint8_t> Pixels;
};

// Colour ramps, a soft pattern and a little noise: a screen shot's mix.
Picture Make_Picture(int width, int height) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  uint32_t x = 0x2545F491u;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const int noise = static_cast<int>(x & 15) - 8;
      uint8_t* px = &p.Pixels[(static_cast<size_t>(row) * width + col) * 3];
      px[0] = static_cast<uint8_t>(std::clamp(255 * col / width + noise, 0, 255));
      px[1] = static_cast<uint8_t>(std::clamp(255 * row / height + noise, 0, 255));
      px[2] = static_cast<uint8_t>(128 + 100 * std::sin(col * 0.05) * std::cos(row * 0.07));
    }
  return p;
}

// The two quantisation tables of our file, in natural order.
void Our_Tables(unsigned luminance[64], unsigned chrominance[64]) {
  static const uint8_t ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  const uint8_t grey[8 * 8 * 3] = {};
  const std::vector<uint8_t> file = JpegWriterClass().Encode(grey, 8, 8, 24);
  for (size_t at = 2; at + 4 < file.size();) {
    const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
    if (file[at + 1] == 0xDB) {
      const uint8_t* t = &file[at + 4];
      for (int k = 0; k < 64; ++k) {
        luminance[ZIGZAG[k]] = t[1 + k];
        chrominance[ZIGZAG[k]] = t[66 + k];
      }
      return;
    }
    at += 2 + length;
  }
  std::fprintf(stderr, "no quantisation tables in our file\n");
  std::abort();
}

void Jpeg_Writer(benchmark::State& state) {
  const Picture p = Make_Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  JpegWriterClass writer;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file = writer.Encode(p.Pixels.data(), p.Width, p.Height, p.Width * 3);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * p.Width * p.Height);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void Libjpeg_Turbo(benchmark::State& state) {
  const Picture p = Make_Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  unsigned luminance[64], chrominance[64];
  Our_Tables(luminance, chrominance);
  unsigned long bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.Width);
    cinfo.image_height = static_cast<JDIMENSION>(p.Height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_add_quant_table(&cinfo, 0, luminance, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chrominance, 100, TRUE);
    for (int c = 0; c < 3; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(&p.Pixels[static_cast<size_t>(cinfo.next_scanline) * p.Width * 3]);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bytes = size;
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * p.Width * p.Height);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(Jpeg_Writer)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(Libjpeg_Turbo)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
