// RC4Class against OpenSSL's RC4 (RC4_set_key / RC4) with the same 16-byte key on the same
// buffers, in the same run: the key schedule alone, and encryption in place. Compare the pairs
// (Rc4_*/N against OpenSSL_Rc4_*/N).

#define OPENSSL_SUPPRESS_DEPRECATED
#include "Qflib/rc4.h"

#include <benchmark/benchmark.h>
#include <openssl/rc4.h>

#include <cstdint>
#include <vector>

namespace {

const uint8_t KEY[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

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

}  // namespace

BENCHMARK(Rc4_Set_Key);
BENCHMARK(OpenSSL_Rc4_Set_Key);
BENCHMARK(Rc4_Crypt)->Arg(64)->Arg(1500)->Arg(1 << 20);
BENCHMARK(OpenSSL_Rc4_Crypt)->Arg(64)->Arg(1500)->Arg(1 << 20);
