// CRC_Memory against zlib's crc32 on the same buffers, in the same run. Compare the bytes per
// second of the pairs (CRC_Memory/N against Zlib_Crc32/N); the ratio is what matters.

#include "Qflib/crc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<unsigned char> Make_Buffer(size_t n) {
  std::vector<unsigned char> v(n);
  uint32_t x = 0x2545F491u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  return v;
}

void Crc_Memory(benchmark::State& state) {
  const auto buf = Make_Buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CRC_Memory(buf.data(), buf.size(), 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Zlib_Crc32(benchmark::State& state) {
  const auto buf = Make_Buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, buf.data(), static_cast<uInt>(buf.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(Crc_Memory)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Zlib_Crc32)->Arg(64)->Arg(4096)->Arg(1 << 20);
