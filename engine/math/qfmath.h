#pragma once
// The math library's start-up, its tables and the scalar helpers every module uses.
//
//   QFMath::Init          enters the curve factories (Register_Curve_Factories, curve.h), starts the
//                         lookup-table manager, then fills the arc-cosine and sine tables. Call once
//                         before the display is created; Fast_Sin and Fast_Slerp need it.
//   QFMath::Shutdown      releases every lookup table. The two tables stay valid.
//   QFMath::Random_Float  a float in [0, 1] (both ends included) in steps of 1/4095.
//   QFMath::Is_Valid_Float false for infinities and NaNs, true for everything else.
//   Fast_Inv_Sqrt         1/sqrt(x) for x > 0 without a square root (callers rule out zero).
//
// Conventions of the whole library: right-handed, +Z up; an object looks along its local +X, a camera
// down its local -Z with +Y up; matrices are stored row by row and transform column vectors, so
// A * B applies B first; angles in radians; extents are half sizes; plane normals face outward.

#include <bit>
#include <cstdint>

// Divisors such as scales and blend times are asserted not to be below this.
constexpr float QFMATH_EPSILON = 0.0001f;

namespace QFMath {

constexpr int FAST_TABLE_SIZE = 1024;

// Entry i = acos((i - 512) / 512): [-1, 1) in steps of 1/512; entry 512 is acos(0).
extern float FastAcosTable[FAST_TABLE_SIZE];
// Entry i = sin(i * FAST_SIN_STEP): one full turn.
extern float FastSinTable[FAST_TABLE_SIZE];

constexpr float FAST_SIN_STEP = 0.0061359233f;      // 2*pi / 1024
constexpr float FAST_SIN_SCALE = 162.97466f;        // 1024 / (2*pi)
constexpr float FAST_COS_OFFSET = 1.5707964f;       // a quarter turn

void Init();
void Shutdown();
bool Is_Initialized();

// Init starts the lookup-table manager (LookupTableManagerClass::Init) before it fills the tables,
// and Shutdown releases it (LookupTableManagerClass::Shutdown). Set_Lookup_Table_Manager puts two
// other calls in their place, for tests that watch the order; null puts the manager's own back.
using TableManagerHook = void (*)();
void Set_Lookup_Table_Manager(TableManagerHook init, TableManagerHook shutdown);

float Random_Float();

inline bool Is_Valid_Float(float f) { return (std::bit_cast<uint32_t>(f) & 0x7F800000u) != 0x7F800000u; }

// Table sine with linear interpolation between neighbouring entries; any angle is accepted.
float Fast_Sin(float a);
// The table cosine: the table sine a quarter turn further on.
inline float Fast_Cos(float a) { return Fast_Sin(a + FAST_COS_OFFSET); }

}  // namespace QFMath

// 1/sqrt(x): a first guess from the bit pattern, then three Newton steps (float precision).
inline float Fast_Inv_Sqrt(float x) {
  const uint32_t i = std::bit_cast<uint32_t>(x);
  const float h = std::bit_cast<float>(i - 0x800000u);  // x / 2
  float y = std::bit_cast<float>((0xBE6EB508u - i) >> 1);
  y = y * (1.5f - h * (y * y));
  y = y * (1.5f - h * (y * y));
  y = y * (1.5f - h * (y * y));
  return y;
}
