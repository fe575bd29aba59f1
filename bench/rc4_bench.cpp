// RC4Class against OpenSSL's RC4 (RC4_set_key / RC4) with the same 16-byte key on the same
// buffers, in the same run: the key schedule alone, and encryption in place of 64 bytes to 1 MB.
// After the usual output come the ratios (OpenSSL's time / ours, medians of interleaved
// repetitions).

#define OPENSSL_SUPPRESS_DEPRECATED
#include "Qflib/rc4.h"

#include <benchmark/benchmark.h>
#include <openssl/rc4.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/peer_ratio.h"

namespace {

const uint8_t KEY[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int64_t SIZES[] = {64, 1500, 1 << 20};

void Rc4_Set_Key(benchmark::State& state) {
  RC4Class rc4;
  for (auto _ : state) {
    rc4.Set_Key(KEY, sizeof(KEY));
    benchmark::ClobberMemory();
  }
}

void OpenSSL_Rc4_Set_Key(benchmark::State& state) {
  RC4_KEY key;
  for (auto _ : state) {
    RC4_set_key(&key, sizeof(KEY), KEY);
    benchmark::ClobberMemory();
  }
}

void Rc4_Crypt(benchmark::State& state) {
  std::vector<uint8_t> buf(static_cast<size_t>(state.range(0)), 0x5A);
  RC4Class rc4;
  rc4.Set_Key(KEY, sizeof(KEY));
  for (auto _ : state) {
    rc4.Crypt(buf.data(), buf.size());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void OpenSSL_Rc4_Crypt(benchmark::State& state) {
  std::vector<uint8_t> buf(static_cast<size_t>(state.range(0)), 0x5A);
  RC4_KEY key;
  RC4_set_key(&key, sizeof(KEY), KEY);
  for (auto _ : state) {
    RC4(&key, buf.size(), buf.data(), buf.data());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Both sides give the same key stream.
bool Same_Stream() {
  std::vector<uint8_t> ours(4096 + 7, 0), theirs(4096 + 7, 0);
  RC4Class rc4;
  rc4.Set_Key(KEY, sizeof(KEY));
  rc4.Crypt(ours.data(), ours.size());
  RC4_KEY key;
  RC4_set_key(&key, sizeof(KEY), KEY);
  RC4(&key, theirs.size(), theirs.data(), theirs.data());
  if (ours != theirs) std::fprintf(stderr, "rc4_bench: the key streams differ\n");
  return ours == theirs;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Same_Stream()) return 1;
  benchmark::RegisterBenchmark("Rc4_Set_Key", Rc4_Set_Key);
  benchmark::RegisterBenchmark("OpenSSL_Rc4_Set_Key", OpenSSL_Rc4_Set_Key);
  std::vector<peer_ratio::Pair> pairs = {{"key schedule", "Rc4_Set_Key", "OpenSSL_Rc4_Set_Key"}};
  for (int64_t size : SIZES) {
    benchmark::RegisterBenchmark("Rc4_Crypt", Rc4_Crypt)->Arg(size);
    benchmark::RegisterBenchmark("OpenSSL_Rc4_Crypt", OpenSSL_Rc4_Crypt)->Arg(size);
    const std::string n = std::to_string(size);
    pairs.push_back({"crypt " + n + " bytes", "Rc4_Crypt/" + n, "OpenSSL_Rc4_Crypt/" + n});
  }
  return peer_ratio::Run_With_Ratios(argc, argv, pairs, "OpenSSL");
}
