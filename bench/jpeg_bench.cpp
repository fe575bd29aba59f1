// JpegWriterClass::Encode against libjpeg-turbo's compressor on the same pictures, with the same
// quantisation tables (read from our own file's DQT), full-resolution chroma and the standard
// Huffman tables, both into memory: three kinds of picture (a rendered poster, a screen of the
// interface, a noisy movie frame) at 640 x 480, 800 x 600 and 1920 x 1080. After the usual output
// come the ratios (libjpeg-turbo's time / ours, medians of interleaved repetitions) and the file
// sizes of both. --jpeg_path=portable measures our portable path on the same processor. The
// program keeps freed memory in the process (see main).

#include "Qflib/jpegwriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>

#include "tests/support/peer_ratio.h"

namespace {

struct Picture {
  int Width;
  int Height;
  std::vector<uint8_t> Pixels;
};

enum Kind { POSTER, SCREEN, FRAME };
const char* const KIND_NAMES[] = {"poster", "screen", "frame"};
const int SIZES[][2] = {{640, 480}, {800, 600}, {1920, 1080}};

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

Picture Make_Picture(Kind kind, int width, int height) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  uint32_t x = 0x2545F491u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      uint8_t* px = &p.Pixels[(static_cast<size_t>(row) * width + col) * 3];
      const double u = double(col) / width, v = double(row) / height;
      switch (kind) {
        case POSTER: {
          // A lit figure before a soft backdrop: radial shading, a rim of light, a little grain.
          const double dx = u - 0.5, dy = (v - 0.55) * 1.4;
          const double r = std::sqrt(dx * dx + dy * dy);
          const int grain = static_cast<int>(next() & 3) - 2;
          if (r < 0.3) {
            const double light = 0.55 + 0.45 * std::cos(r * 5.0) * (0.6 - dx);
            px[0] = Clamp(static_cast<int>(200 * light) + grain);
            px[1] = Clamp(static_cast<int>(150 * light) + grain);
            px[2] = Clamp(static_cast<int>(120 * light) + grain);
          } else {
            px[0] = Clamp(static_cast<int>(20 + 40 * v) + grain);
            px[1] = Clamp(static_cast<int>(30 + 60 * v + 20 * std::sin(u * 6)) + grain);
            px[2] = Clamp(static_cast<int>(80 + 100 * (1 - v)) + grain);
          }
          break;
        }
        case SCREEN: {
          // Flat panels with borders, lines of small glyphs, a gradient bar.
          const int panel = (col / 160 + row / 120) % 3;
          uint8_t base[3] = {static_cast<uint8_t>(30 + 40 * panel), 40, static_cast<uint8_t>(70 + 30 * panel)};
          if (col % 160 < 2 || row % 120 < 2) base[0] = base[1] = base[2] = 200;
          const bool text_line = row % 120 > 20 && row % 120 < 100 && (row % 16) < 9 && col % 160 > 8 &&
                                 col % 160 < 8 + 6 * ((row / 16 * 37) % 20);
          const bool glyph = text_line && ((col % 6) * 5 + (row % 16) * 3 + (col / 6) * 7) % 9 < 3 && col % 6 != 5;
          if (glyph) base[0] = base[1] = base[2] = 235;
          if (row % 120 > 104 && row % 120 < 114) {
            base[0] = static_cast<uint8_t>(255 * (col % 160) / 160);
            base[1] = 180;
            base[2] = 40;
          }
          px[0] = base[0];
          px[1] = base[1];
          px[2] = base[2];
          break;
        }
        case FRAME: {
          // Colour ramps, a soft pattern and noise: a camera's frame.
          const int noise = static_cast<int>(next() & 15) - 8;
          px[0] = Clamp(static_cast<int>(255 * u) + noise);
          px[1] = Clamp(static_cast<int>(255 * v) + noise);
          px[2] = static_cast<uint8_t>(128 + 100 * std::sin(col * 0.05) * std::cos(row * 0.07));
          break;
        }
      }
    }
  return p;
}

const Picture& Picture_Of(Kind kind, int width, int height) {
  static std::vector<std::pair<std::string, Picture>> made;
  const std::string key = std::to_string(kind) + "/" + std::to_string(width);
  for (const auto& [name, picture] : made)
    if (name == key) return picture;
  made.emplace_back(key, Make_Picture(kind, width, height));
  return made.back().second;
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

size_t Encode_Ours(const Picture& p) {
  const std::vector<uint8_t> file = JpegWriterClass().Encode(p.Pixels.data(), p.Width, p.Height, p.Width * 3);
  benchmark::DoNotOptimize(file.data());
  return file.size();
}

size_t Encode_Libjpeg_Turbo(const Picture& p) {
  static unsigned luminance[64], chrominance[64];
  static const bool tables = (Our_Tables(luminance, chrominance), true);
  (void)tables;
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
  benchmark::DoNotOptimize(out);
  std::free(out);
  return size;
}

long Page_Faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Also counts the page faults per picture: on a virtual machine short of memory, first touches of
// fresh memory can cost more than the coding, on both sides.
void Run(benchmark::State& state, bool ours, Kind kind, int width, int height) {
  const Picture& p = Picture_Of(kind, width, height);
  size_t bytes = 0;
  const long faults = Page_Faults();
  for (auto _ : state) bytes = ours ? Encode_Ours(p) : Encode_Libjpeg_Turbo(p);
  state.SetItemsProcessed(int64_t(state.iterations()) * p.Width * p.Height);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["faults"] = static_cast<double>(Page_Faults() - faults) / static_cast<double>(state.iterations());
}

std::string Name(bool ours, Kind kind, const int size[2]) {
  return std::string(ours ? "Jpeg_Writer/" : "Libjpeg_Turbo/") + KIND_NAMES[kind] + "/" + std::to_string(size[0]) +
         "x" + std::to_string(size[1]);
}

bool Take_Path_Argument(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--jpeg_path=", 0) != 0) continue;
    const std::string name = arg.substr(12);
    const JpegPath path = name == "portable" ? JpegPath::JPEG_PORTABLE : JpegPath::JPEG_AVX2;
    if ((name != "portable" && name != "avx2") || !JPEG_Use_Path(path)) {
      std::fprintf(stderr, "jpeg_bench: cannot use the path %s here\n", name.c_str());
      return false;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Take_Path_Argument(argc, argv)) return 1;
  // Both sides allocate their output (and we two scans beside it) for every picture. The C
  // library would hand large blocks back to the system after each and the next picture would
  // fault them in again, at a cost that depends on the machine more than on the coder (on this
  // virtual machine tens of microseconds a page, more than the coding); kept, both sides reuse
  // their memory. The faults counter shows what is left.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  std::vector<peer_ratio::Pair> pairs;
  std::vector<std::string> sizes;
  for (Kind kind : {POSTER, SCREEN, FRAME}) {
    for (const auto& size : SIZES) {
      for (bool ours : {true, false}) {
        benchmark::RegisterBenchmark(Name(ours, kind, size).c_str(), Run, ours, kind, size[0], size[1])
            ->Unit(benchmark::kMillisecond);
      }
      const std::string label = std::string(KIND_NAMES[kind]) + " " + std::to_string(size[0]) + "x" +
                                std::to_string(size[1]);
      pairs.push_back({label, Name(true, kind, size), Name(false, kind, size)});
      const Picture& p = Picture_Of(kind, size[0], size[1]);
      char line[160];
      std::snprintf(line, sizeof(line), "%-28s %10zu %10zu", label.c_str(), Encode_Ours(p), Encode_Libjpeg_Turbo(p));
      sizes.push_back(line);
    }
  }
  const int status = peer_ratio::Run_With_Ratios(argc, argv, pairs, "libjpeg-turbo");
  std::printf("\nFile bytes at the same tables and sampling:\n%-28s %10s %10s\n", "", "ours", "libjpeg-turbo");
  for (const std::string& line : sizes) std::printf("%s\n", line.c_str());
  return status;
}
