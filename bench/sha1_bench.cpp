// SHA1Class against OpenSSL's SHA-1 (SHA1_Init / Update / Final) on the same buffers, in the same
// run. Compare the bytes per second of the pairs (Sha1/N against OpenSSL_Sha1/N).

#define OPENSSL_SUPPRESS_DEPRECATED
#include "Qflib/sha1.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Make_Buffer(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 0x2545F491u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

void Sha1(benchmark::State& state) {
  const auto buf = Make_Buffer(static_cast<size_t>(state.range(0)));
  uint8_t digest[20];
  for (auto _ : state) {
    SHA1Class sha;
    sha.Update(buf.data(), buf.size());
    sha.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void OpenSSL_Sha1(benchmark::State& state) {
  const auto buf = Make_Buffer(static_cast<size_t>(state.range(0)));
  uint8_t digest[20];
  for (auto _ : state) {
    SHA_CTX ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, buf.data(), buf.size());
    SHA1_Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(Sha1)->Arg(16)->Arg(1024)->Arg(1 << 20);
BENCHMARK(OpenSSL_Sha1)->Arg(16)->Arg(1024)->Arg(1 << 20);
