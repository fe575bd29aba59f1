/*
 * Computes each coordinate by writing the index in that dimension's prime base and mirroring the
 * digits behind the point, with the primes worked out at compile time.
 */
#include "Qflib/halton.h"

#include <array>

#include "base/report/debug_report.h"

namespace {

constexpr std::array<uint32_t, HaltonSequenceClass::MAX_DIMENSIONS> PRIMES = [] {
  std::array<uint32_t, HaltonSequenceClass::MAX_DIMENSIONS> primes{};
  int count = 0;
  for (uint32_t candidate = 2; count < HaltonSequenceClass::MAX_DIMENSIONS; ++candidate) {
    bool prime = true;
    for (uint32_t d = 2; d * d <= candidate; ++d) {
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes[count++] = candidate;
  }
  return primes;
}();
static_assert(PRIMES[0] == 2 && PRIMES[4] == 11 && PRIMES[99] == 541);

}  // namespace

HaltonSequenceClass::HaltonSequenceClass(int dimensions) : Dimensions(dimensions), Index(0) {
  if (dimensions < 0 || dimensions > MAX_DIMENSIONS) {
    DEBUG_WARN("halton", "%d dimensions asked for; the sequence has 0 to %d", dimensions, MAX_DIMENSIONS);
    // Keeps Dimensions within PRIMES, which Next indexes without a check.
    Dimensions = dimensions < 0 ? 0 : MAX_DIMENSIONS;
  }
}

void HaltonSequenceClass::Next(float out[]) {
  for (int d = 0; d < Dimensions; ++d) {
    const uint32_t base = PRIMES[d];
    uint32_t n = Index;
    double f = 1.0 / base;
    double sum = 0.0;
    // Takes the lowest digit first, each weighing 1/base of the one before: index 6 in base 2 has
    // digits 0, 1, 1 and gives 1/4 + 1/8 = 0.375.
    while (n > 0) {
      sum += f * (n % base);
      n /= base;
      f /= base;
    }
    out[d] = static_cast<float>(sum);
  }
  ++Index;
}
