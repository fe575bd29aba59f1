/*
 * Times stages on the steady clock, which a change of the system's date does not move; each
 * Stage_Done sets the mark the next stage is measured from.
 */
#include "Tools/Pelloran/stage_clock.h"

#include <chrono>

#include "base/report/debug_report.h"

namespace {

uint64_t Stage_Clock_Now_Ns() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// The pointer is kept, not the text, so the phase string must outlive the clock.
StageClockClass::StageClockClass(const char* phase) : Phase(phase != nullptr ? phase : "") {
  StartNs = LastNs = Stage_Clock_Now_Ns();
}

uint32_t StageClockClass::Stage_Done(const char* stage) {
  const uint64_t now = Stage_Clock_Now_Ns();
  // Whole milliseconds, rounded down: 1,234,900,000 ns gives 1234, printed as 1.234 s.
  const uint32_t own = uint32_t((now - LastNs) / 1000000u);
  const uint32_t total = uint32_t((now - StartNs) / 1000000u);
  LastNs = now;
  Debug_Say("Creator", "timing", TESS_SOURCE_NAME, __LINE__, "%s: %s after %u.%03u s (%u.%03u s since the %s began)",
            Phase, stage, own / 1000, own % 1000, total / 1000, total % 1000, Phase);
  return own;
}
