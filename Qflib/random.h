#pragma once
// Pseudo-random generators. Each is a small value object that its owner seeds; none takes a lock,
// and two users share a sequence only when they share the object.
//
//   RandomClass           15-bit linear congruential generator (Seed * 1103515245 + 12345, bits
//                         10..24 of the new seed): values 0..32767.
//   R250RandomClass       250-word feedback generator (Table[Index1] ^= Table[Index2]), its table
//                         filled by the pseudo-DES hash of (seed, i).
//   PseudoDESRandomClass  a counter hashed with the seed by the pseudo-DES function; the n-th value
//                         depends only on the seed and the counter.
//   TwisterRandomClass    the 624-word Mersenne twister MT19937, seeded by the multiplier 69069; a
//                         seed of 0 is replaced by 4375.
//
// Get_Range (a, b) of the three range generators gives an integer between a and b inclusive, in
// either order: the values are masked to the bit width of the range and drawn again until one
// fits. RandomClass takes the width from bits 0..14 only, so ranges of 32768 or more are beyond it.
//
// The program-wide generators below are constant-initialised, so they hold their seeds before any
// static constructor of the program runs, and every run draws the same sequences from them.

#include <cstdint>

// The four-round pseudo-DES mixing function: hashes (left, right) and returns the final right word.
constexpr uint32_t Pseudo_DES_Hash(uint32_t left, uint32_t right) {
  constexpr uint32_t c1[4] = {0xBAA96887u, 0x1E17D32Cu, 0x03BCDC3Cu, 0x0F33D1B2u};
  constexpr uint32_t c2[4] = {0x4B0F3B58u, 0xE874F0C3u, 0x6955C5A6u, 0x55A7CA46u};
  for (int r = 0; r < 4; ++r) {
    const uint32_t a = right ^ c1[r];
    const uint32_t hi = a >> 16;
    const uint32_t lo = a & 0xFFFFu;
    const uint32_t b = lo * lo + ~(hi * hi);
    const uint32_t mixed = ((((b >> 16) | (b << 16)) ^ c2[r]) + lo * hi);
    const uint32_t new_right = left ^ mixed;
    left = right;
    right = new_right;
  }
  return right;
}

class RandomClass {
 public:
  constexpr explicit RandomClass(uint32_t seed = 0) : Seed(seed) {}

  // The next value, 0..32767.
  int operator()() {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<int>((Seed >> 10) & 0x7FFFu);
  }
  int Get_Range(int a, int b);

  uint32_t Get_Seed() const { return Seed; }

 private:
  uint32_t Seed;
};

class R250RandomClass {
 public:
  static constexpr int TABLE_SIZE = 250;
  static constexpr int SECOND_INDEX_START = 103;

  constexpr explicit R250RandomClass(uint32_t seed = 0) : Index1(0), Index2(SECOND_INDEX_START), Table{} {
    for (int i = 0; i < TABLE_SIZE; ++i) Table[i] = Pseudo_DES_Hash(seed, static_cast<uint32_t>(i));
  }

  uint32_t Next() {
    Table[Index1] ^= Table[Index2];
    const uint32_t result = Table[Index1];
    if (++Index1 >= TABLE_SIZE) Index1 = 0;
    if (++Index2 >= TABLE_SIZE) Index2 = 0;
    return result;
  }
  int operator()() { return static_cast<int>(Next()); }
  int Get_Range(int a, int b);

  int Get_Index1() const { return Index1; }
  int Get_Index2() const { return Index2; }

 private:
  int32_t Index1;
  int32_t Index2;
  uint32_t Table[TABLE_SIZE];
};

class PseudoDESRandomClass {
 public:
  constexpr explicit PseudoDESRandomClass(uint32_t seed = 0, uint32_t counter = 0) : Seed(seed), Counter(counter) {}

  uint32_t Next() { return Pseudo_DES_Hash(Seed, Counter++); }
  int operator()() { return static_cast<int>(Next()); }

  uint32_t Get_Seed() const { return Seed; }
  uint32_t Get_Counter() const { return Counter; }

 private:
  uint32_t Seed;
  uint32_t Counter;
};

class TwisterRandomClass {
 public:
  static constexpr int STATE_SIZE = 624;
  static constexpr uint32_t ZERO_SEED_REPLACEMENT = 4375;

  constexpr explicit TwisterRandomClass(uint32_t seed = 0) : State{}, StateIndex(STATE_SIZE) {
    State[0] = (seed != 0) ? seed : ZERO_SEED_REPLACEMENT;
    for (int i = 1; i < STATE_SIZE; ++i) State[i] = State[i - 1] * 69069u;
  }

  uint32_t Next();
  int operator()() { return static_cast<int>(Next()); }
  int Get_Range(int a, int b);
  // Next () * 2^-32, kept in double precision: [0, 1), never 1.
  double Get_Float() { return static_cast<double>(Next()) * (1.0 / 4294967296.0); }

 private:
  void Regenerate();

  uint32_t State[STATE_SIZE];
  int32_t StateIndex;
};

// The seed that every user of the shared twisters passes.
constexpr uint32_t SHARED_TWISTER_SEED = 4357;

// Program-wide generators.
extern RandomClass ProgramRandom;                    // seed 0
extern R250RandomClass ProgramR250Random;            // seed 0
extern PseudoDESRandomClass ProgramPseudoDESRandom;  // seed 0, counter 0
extern TwisterRandomClass TextureMapperTwister;      // the random-jump texture mappers
extern TwisterRandomClass ParticleTwister;           // the particle buffers' key setters
extern TwisterRandomClass CameraTwister;             // the camera controllers
