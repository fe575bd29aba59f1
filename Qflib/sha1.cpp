#include "Qflib/sha1.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "Qflib/cpudetect.h"
#include "platform/kernel/byte_order.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TESS_SHA1_X86 1
#endif

namespace {

constexpr uint32_t INITIAL_H[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

// One implementation of the compression function: runs the chaining values over whole 64-byte
// blocks.
using Sha1Compress = void (*)(uint32_t h[5], const uint8_t* blocks, size_t count);

// The round functions of the four stages: choose, parity, majority, parity (in forms with fewer
// operations than their definitions, the same values).
struct Choose {
  inline __attribute__((always_inline)) uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const { return ((c ^ d) & b) ^ d; }
};
struct Parity {
  inline __attribute__((always_inline)) uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const { return b ^ c ^ d; }
};
struct Majority {
  inline __attribute__((always_inline)) uint32_t operator()(uint32_t b, uint32_t c, uint32_t d) const { return (b & c) | (d & (b | c)); }
};

// One round: the new a from a, e, the stage function of b, c, d and the word plus K; the other
// working values move along.
template <class F>
inline __attribute__((always_inline)) void Round(uint32_t (&v)[5], uint32_t wk, F f) {
  const uint32_t a = std::rotl(v[0], 5) + f(v[1], v[2], v[3]) + v[4] + wk;
  v[4] = v[3];
  v[3] = v[2];
  v[2] = std::rotl(v[1], 30);
  v[1] = v[0];
  v[0] = a;
}

// The schedule of a block computed as the rounds go, in a ring of sixteen words: word t (t >= 16)
// replaces word t - 16. Called with t, it gives word t plus the K of its stage.
struct RingSchedule {
  explicit RingSchedule(const uint8_t* block) {
    for (int t = 0; t < 16; ++t) w[t] = bytes::Get_BE32(block + 4 * t);
  }
  inline __attribute__((always_inline)) uint32_t operator()(int t) {
    if (t >= 16) w[t & 15] = std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    return w[t & 15] + K[t / 20];
  }
  uint32_t w[16];
};

// The 80 rounds of one block into h, the words (plus K) from words(t).
template <class Words>
inline __attribute__((always_inline)) void Block_Rounds(uint32_t h[5], Words& words) {
  uint32_t v[5] = {h[0], h[1], h[2], h[3], h[4]};
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) Round(v, words(t), Choose());
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) Round(v, words(t), Parity());
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) Round(v, words(t), Majority());
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) Round(v, words(t), Parity());
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) h[i] += v[i];
}

void Compress_Portable(uint32_t state[5], const uint8_t* blocks, size_t count) {
  uint32_t h[5] = {state[0], state[1], state[2], state[3], state[4]};  // kept in registers between blocks
  for (; count > 0; --count, blocks += SHA1Class::BLOCK_SIZE) {
    RingSchedule words(blocks);
    Block_Rounds(h, words);
  }
  std::copy(h, h + 5, state);
}

#if defined(TESS_SHA1_X86)

// The message schedule four words at a time in 128-bit registers, lane 0 the earliest word, beside
// the rounds in general registers: after every four rounds the group of words four groups further
// on is computed, so that the schedule's chain of dependences runs beside the rounds' chain. Words
// 16..31 come from the definition, the fourth word of each group corrected for its dependence on
// the first; from word 32 on the equivalent w[t] = rotl(w[t-6] ^ w[t-16] ^ w[t-28] ^ w[t-32], 2)
// has no dependence inside a group.
#define TESS_SHA1_VECTOR __attribute__((target("avx2,bmi,bmi2")))

TESS_SHA1_VECTOR inline __attribute__((always_inline)) __m128i Rotl_32(__m128i x, int n) {
  return _mm_or_si128(_mm_slli_epi32(x, n), _mm_srli_epi32(x, 32 - n));
}

// Group N of the schedule of a block (words 4N..4N+3) into the ring g of the last eight groups, and
// plus K into wk.
template <int N>
TESS_SHA1_VECTOR inline __attribute__((always_inline)) void Schedule_Group(__m128i (&g)[8], const uint8_t* block,
                                                                            uint32_t* wk) {
  __m128i v;
  if constexpr (N < 4) {
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * N)), swap);
  } else if constexpr (N < 8) {
    const __m128i w14 = _mm_alignr_epi8(g[(N - 3) & 7], g[(N - 4) & 7], 8);
    const __m128i w3 = _mm_srli_si128(g[(N - 1) & 7], 4);  // the fourth lane (word t) is not known yet
    const __m128i r = Rotl_32(_mm_xor_si128(_mm_xor_si128(g[(N - 4) & 7], w14), _mm_xor_si128(g[(N - 2) & 7], w3)), 1);
    v = _mm_xor_si128(r, Rotl_32(_mm_slli_si128(r, 12), 1));
  } else {
    const __m128i w6 = _mm_alignr_epi8(g[(N - 1) & 7], g[(N - 2) & 7], 8);
    v = Rotl_32(_mm_xor_si128(_mm_xor_si128(w6, g[(N - 4) & 7]), _mm_xor_si128(g[(N - 7) & 7], g[(N - 8) & 7])), 2);
  }
  g[N & 7] = v;
  _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * N), _mm_add_epi32(v, _mm_set1_epi32(static_cast<int>(K[N / 5]))));
}

// The words of one block, scheduled in vector registers four groups ahead of the rounds that use
// them: the first four groups are the block's words, and after every four rounds the group four
// further on is computed from the four before it.
struct AheadSchedule {
  TESS_SHA1_VECTOR inline __attribute__((always_inline)) explicit AheadSchedule(const uint8_t* block_) : block(block_) {
    Schedule_Group<0>(g, block, wk);
    Schedule_Group<1>(g, block, wk);
    Schedule_Group<2>(g, block, wk);
    Schedule_Group<3>(g, block, wk);
  }
  TESS_SHA1_VECTOR inline __attribute__((always_inline)) uint32_t operator()(int t) {
    const uint32_t word = wk[t];
    if (t % 4 == 3) Group_Ahead<4>(t / 4 + 4);
    return word;
  }
  // Group n (a constant once the rounds are unrolled).
  template <int N>
  TESS_SHA1_VECTOR inline __attribute__((always_inline)) void Group_Ahead(int n) {
    if constexpr (N < 20) {
      if (n == N) {
        Schedule_Group<N>(g, block, wk);
      } else {
        Group_Ahead<N + 1>(n);
      }
    }
  }
  const uint8_t* block;
  __m128i g[8];
  alignas(16) uint32_t wk[80];
};

// Block_Rounds compiled for the vector path's processors (a function for a plain processor cannot
// take in the vector code).
template <class Words>
TESS_SHA1_VECTOR inline __attribute__((always_inline)) void Block_Rounds_Vector(uint32_t h[5], Words& words) {
  uint32_t v[5] = {h[0], h[1], h[2], h[3], h[4]};
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) Round(v, words(t), Choose());
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) Round(v, words(t), Parity());
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) Round(v, words(t), Majority());
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) Round(v, words(t), Parity());
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) h[i] += v[i];
}

TESS_SHA1_VECTOR void Compress_Vector_Schedule(uint32_t state[5], const uint8_t* blocks, size_t count) {
  uint32_t h[5] = {state[0], state[1], state[2], state[3], state[4]};  // kept in registers between blocks
  for (; count > 0; --count, blocks += SHA1Class::BLOCK_SIZE) {
    AheadSchedule words(blocks);
    Block_Rounds_Vector(h, words);
  }
  std::copy(h, h + 5, state);
}

// The processor's SHA instructions (SHA1RNDS4: four rounds; SHA1NEXTE: the fifth working value
// for the next four; SHA1MSG1 and SHA1MSG2: the schedule). In the registers the first word sits in
// the top lane: a, b, c, d from the top down, e alone in the top lane.
#define TESS_SHA1_EXTENSIONS __attribute__((target("sha,sse4.1")))

template <int STAGE>
TESS_SHA1_EXTENSIONS inline __attribute__((always_inline)) __m128i Four_Rounds(__m128i abcd, __m128i e) {
  return _mm_sha1rnds4_epu32(abcd, e, STAGE);
}

TESS_SHA1_EXTENSIONS void Compress_Sha_Extensions(uint32_t h[5], const uint8_t* blocks, size_t count) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  for (; count > 0; --count, blocks += SHA1Class::BLOCK_SIZE) {
    const __m128i abcd_before = abcd;
    const __m128i e_before = e0;
    // w[n] holds words 4n..4n+3 of the schedule, kept in a ring of four.
    __m128i w[4];
#pragma GCC unroll 4
    for (int n = 0; n < 4; ++n) {
      w[n] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * n)), reverse);
    }
    __m128i previous = abcd;  // a, b, c, d of four rounds ago, for SHA1NEXTE
    __m128i e = _mm_add_epi32(e0, w[0]);
#pragma GCC unroll 20
    for (int n = 0; n < 20; ++n) {
      if (n > 0) e = _mm_sha1nexte_epu32(previous, w[n & 3]);
      previous = abcd;
      if (n < 5) {
        abcd = Four_Rounds<0>(abcd, e);
      } else if (n < 10) {
        abcd = Four_Rounds<1>(abcd, e);
      } else if (n < 15) {
        abcd = Four_Rounds<2>(abcd, e);
      } else {
        abcd = Four_Rounds<3>(abcd, e);
      }
      // Words 4(n + 4).. from the four groups before them.
      if (n + 4 < 20) {
        const __m128i x = _mm_xor_si128(_mm_sha1msg1_epu32(w[n & 3], w[(n + 1) & 3]), w[(n + 2) & 3]);
        w[n & 3] = _mm_sha1msg2_epu32(x, w[(n + 3) & 3]);
      }
    }
    e0 = _mm_sha1nexte_epu32(previous, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
  h[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#endif

Sha1Compress Compress_For(SHA1Path path) {
  switch (path) {
    case SHA1Path::SHA1_PORTABLE:
      return Compress_Portable;
#if defined(TESS_SHA1_X86)
    case SHA1Path::SHA1_VECTOR_SCHEDULE:
      return CPU_Features().AVX2 && CPU_Features().BMI2 ? Compress_Vector_Schedule : nullptr;
    case SHA1Path::SHA1_SHA_EXTENSIONS:
      return CPU_Features().SHA && CPU_Features().SSE41 ? Compress_Sha_Extensions : nullptr;
#else
    default:
      break;
#endif
  }
  return nullptr;
}

SHA1Path Best_Path() {
  for (SHA1Path path : {SHA1Path::SHA1_SHA_EXTENSIONS, SHA1Path::SHA1_VECTOR_SCHEDULE}) {
    if (Compress_For(path) != nullptr) return path;
  }
  return SHA1Path::SHA1_PORTABLE;
}

std::atomic<Sha1Compress> Active_Compress{nullptr};
std::atomic<SHA1Path> Active_Path{SHA1Path::SHA1_PORTABLE};

Sha1Compress Current_Compress() {
  Sha1Compress compress = Active_Compress.load(std::memory_order_acquire);
  if (compress == nullptr) {
    const SHA1Path path = Best_Path();
    Active_Path.store(path, std::memory_order_relaxed);
    compress = Compress_For(path);
    Active_Compress.store(compress, std::memory_order_release);
  }
  return compress;
}

}  // namespace

bool SHA1_Path_Supported(SHA1Path path) { return Compress_For(path) != nullptr; }

SHA1Path SHA1_Active_Path() {
  Current_Compress();
  return Active_Path.load(std::memory_order_relaxed);
}

bool SHA1_Use_Path(SHA1Path path) {
  const Sha1Compress compress = Compress_For(path);
  if (compress == nullptr) return false;
  Active_Path.store(path, std::memory_order_relaxed);
  Active_Compress.store(compress, std::memory_order_release);
  return true;
}

SHA1Class::SHA1Class() { Restart(); }

void SHA1Class::Restart() {
  Finished = false;
  std::memset(Digest, 0, sizeof(Digest));
  std::memcpy(H, INITIAL_H, sizeof(H));
  Length = 0;
  BlockFill = 0;
}

size_t SHA1Class::Fill_Block(const uint8_t* data, size_t count) {
  const size_t take = std::min<size_t>(count, BLOCK_SIZE - BlockFill);
  std::memcpy(Block + BlockFill, data, take);
  BlockFill += static_cast<uint32_t>(take);
  return take;
}

void SHA1Class::Update(const void* data, size_t count) {
  if (Finished) Restart();
  if (data == nullptr || count == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (BlockFill > 0) {
    const size_t take = Fill_Block(in, count);
    in += take;
    count -= take;
    if (BlockFill < BLOCK_SIZE) return;
    Transform(Block);
    Length += BLOCK_SIZE;
    BlockFill = 0;
  }
  if (count >= BLOCK_SIZE) {
    const size_t blocks = count / BLOCK_SIZE;
    Current_Compress()(H, in, blocks);
    Length += blocks * BLOCK_SIZE;
    in += blocks * BLOCK_SIZE;
    count -= blocks * BLOCK_SIZE;
  }
  if (count > 0) Fill_Block(in, count);
}

int SHA1Class::Final(uint8_t digest[DIGEST_SIZE]) {
  if (!Finished) {
    const uint64_t bits = (Length + BlockFill) * 8u;
    Block[BlockFill++] = 0x80;
    if (BlockFill > BLOCK_SIZE - 8) {
      std::memset(Block + BlockFill, 0, BLOCK_SIZE - BlockFill);
      Transform(Block);
      BlockFill = 0;
    }
    std::memset(Block + BlockFill, 0, BLOCK_SIZE - 8 - BlockFill);
    bytes::Put_BE32(Block + 56, static_cast<uint32_t>(bits >> 32));
    bytes::Put_BE32(Block + 60, static_cast<uint32_t>(bits));
    Transform(Block);
    for (int i = 0; i < 5; ++i) bytes::Put_BE32(Digest + 4 * i, H[i]);
    // Nothing of the message stays behind in the object but its digest.
    std::memset(Block, 0, sizeof(Block));
    std::memcpy(H, INITIAL_H, sizeof(H));
    Length = 0;
    BlockFill = 0;
    Finished = true;
  }
  if (digest != nullptr) std::memcpy(digest, Digest, DIGEST_SIZE);
  return DIGEST_SIZE;
}

void SHA1Class::Transform(const uint8_t block[BLOCK_SIZE]) { Current_Compress()(H, block, 1); }
