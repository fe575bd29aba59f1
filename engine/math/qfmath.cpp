#include "engine/math/qfmath.h"

#include <cmath>

#include "engine/math/curve.h"
#include "engine/math/lookup_table.h"
#include "platform/kernel/kernel.h"

namespace QFMath {

float FastAcosTable[FAST_TABLE_SIZE];
float FastSinTable[FAST_TABLE_SIZE];

namespace {
bool g_initialized = false;
constinit TableManagerHook g_table_init = &LookupTableManagerClass::Init;
constinit TableManagerHook g_table_shutdown = &LookupTableManagerClass::Shutdown;
}  // namespace

void Set_Lookup_Table_Manager(TableManagerHook init, TableManagerHook shutdown) {
  g_table_init = init != nullptr ? init : &LookupTableManagerClass::Init;
  g_table_shutdown = shutdown != nullptr ? shutdown : &LookupTableManagerClass::Shutdown;
}

void Init() {
  Register_Curve_Factories();
  g_table_init();
  for (int i = 0; i < FAST_TABLE_SIZE; ++i) {
    FastAcosTable[i] = static_cast<float>(std::acos(static_cast<double>(i - 512) / 512.0));
    FastSinTable[i] = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(i) * FAST_SIN_STEP)));
  }
  g_initialized = true;
}

void Shutdown() { g_table_shutdown(); }

bool Is_Initialized() { return g_initialized; }

float Random_Float() { return static_cast<float>(plat::Rand() & 0xFFF) / 4095.0f; }

float Fast_Sin(float a) {
  float u = a * FAST_SIN_SCALE;
  if (!(std::fabs(u) < 1.0e9f)) {
    if (u != u) return u;  // NaN in, NaN out
    if (std::isinf(u)) return std::nanf("");
    // Whole turns do not change the answer; fold huge angles so the index fits an integer.
    u = std::fmod(u, static_cast<float>(FAST_TABLE_SIZE));
  }
  // floor(u) without a library call: truncate, then step down for negative fractions.
  int n = static_cast<int>(u);
  if (static_cast<float>(n) > u) --n;
  const float f = u - static_cast<float>(n);
  return FastSinTable[n & (FAST_TABLE_SIZE - 1)] * (1.0f - f) + FastSinTable[(n + 1) & (FAST_TABLE_SIZE - 1)] * f;
}

}  // namespace QFMath
