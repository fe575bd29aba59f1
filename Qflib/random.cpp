#include "Qflib/random.h"

namespace {

// The highest set bit of value, searched from top_bit down; 0 when none is set.
int Highest_Bit(uint32_t value, int top_bit) {
  for (int bit = top_bit; bit >= 0; --bit) {
    if (value & (1u << bit)) return bit;
  }
  return 0;
}

// The common range rule: a value of next() masked to the width of the range, drawn again until it
// lies within the range. The range is worked out in 64 bits so that any pair of ints is accepted.
template <typename Draw>
int Draw_Range(int a, int b, int top_bit, Draw next) {
  if (a == b) return a;
  const int64_t low = (a < b) ? a : b;
  const int64_t high = (a < b) ? b : a;
  const uint32_t range = static_cast<uint32_t>(high - low);
  const int n = Highest_Bit(range, top_bit);
  const uint32_t mask = (n >= 31) ? 0xFFFFFFFFu : ((1u << (n + 1)) - 1u);
  uint32_t v;
  do {
    v = next() & mask;
  } while (v > range);
  return static_cast<int>(low + v);
}

}  // namespace

int RandomClass::Get_Range(int a, int b) {
  return Draw_Range(a, b, 14, [this] { return static_cast<uint32_t>((*this)()); });
}

int R250RandomClass::Get_Range(int a, int b) {
  return Draw_Range(a, b, 31, [this] { return Next(); });
}

void TwisterRandomClass::Regenerate() {
  constexpr uint32_t upper = 0x80000000u;
  constexpr uint32_t lower = 0x7FFFFFFFu;
  constexpr int shift = 397;
  constexpr uint32_t matrix = 0x9908B0DFu;
  for (int i = 0; i < STATE_SIZE; ++i) {
    const uint32_t y = (State[i] & upper) | (State[(i + 1) % STATE_SIZE] & lower);
    State[i] = State[(i + shift) % STATE_SIZE] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
  }
  StateIndex = 0;
}

uint32_t TwisterRandomClass::Next() {
  if (StateIndex >= STATE_SIZE) Regenerate();
  uint32_t y = State[StateIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int TwisterRandomClass::Get_Range(int a, int b) {
  return Draw_Range(a, b, 31, [this] { return Next(); });
}

constinit RandomClass ProgramRandom(0);
constinit R250RandomClass ProgramR250Random(0);
constinit PseudoDESRandomClass ProgramPseudoDESRandom(0, 0);
constinit TwisterRandomClass TextureMapperTwister(SHARED_TWISTER_SEED);
constinit TwisterRandomClass ParticleTwister(SHARED_TWISTER_SEED);
constinit TwisterRandomClass CameraTwister(SHARED_TWISTER_SEED);
