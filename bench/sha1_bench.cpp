// SHA1Class against OpenSSL's SHA-1 (SHA1_Init / Update / Final) on the same buffers, in the same
// run: a whole digest of 16 bytes to 1 MB. After the usual output come the ratios (OpenSSL's time
// / ours, medians of interleaved repetitions).
//
// Both sides pick their code by the processor's features. To compare the paths for processors
// without the SHA instructions, mask them on both sides:
//   OPENSSL_ia32cap=:~0x20000000 bench_sha1 --sha1_path=vector
// (--sha1_path=portable|vector|sha chooses ours; the variable clears OpenSSL's SHA bit).

#define OPENSSL_SUPPRESS_DEPRECATED
#include "Qflib/sha1.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/peer_ratio.h"

namespace {

const int64_t SIZES[] = {16, 64, 1024, 16384, 1 << 20};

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

// Both sides give the digest of the same buffer.
bool Same_Digests() {
  for (int64_t size : SIZES) {
    const auto buf = Make_Buffer(static_cast<size_t>(size) + 1);
    uint8_t ours[20], theirs[20];
    SHA1Class sha;
    sha.Update(buf.data() + 1, static_cast<size_t>(size));
    sha.Final(ours);
    SHA1(buf.data() + 1, static_cast<size_t>(size), theirs);
    if (std::memcmp(ours, theirs, 20) != 0) {
      std::fprintf(stderr, "sha1_bench: the digests of %lld bytes differ\n", static_cast<long long>(size));
      return false;
    }
  }
  return true;
}

bool Take_Path_Argument(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--sha1_path=", 0) != 0) continue;
    const std::string name = arg.substr(12);
    const SHA1Path path = name == "portable" ? SHA1Path::SHA1_PORTABLE
                          : name == "vector" ? SHA1Path::SHA1_VECTOR_SCHEDULE
                                             : SHA1Path::SHA1_SHA_EXTENSIONS;
    if ((name != "portable" && name != "vector" && name != "sha") || !SHA1_Use_Path(path)) {
      std::fprintf(stderr, "sha1_bench: cannot use the path %s here\n", name.c_str());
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
  if (!Same_Digests()) return 1;
  std::vector<peer_ratio::Pair> pairs;
  for (int64_t size : SIZES) {
    benchmark::RegisterBenchmark("Sha1", Sha1)->Arg(size);
    benchmark::RegisterBenchmark("OpenSSL_Sha1", OpenSSL_Sha1)->Arg(size);
    const std::string n = std::to_string(size);
    pairs.push_back({n + " bytes", "Sha1/" + n, "OpenSSL_Sha1/" + n});
  }
  return peer_ratio::Run_With_Ratios(argc, argv, pairs, "OpenSSL");
}
