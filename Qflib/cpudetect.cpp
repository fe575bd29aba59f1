/*
 * Identifies the processor through CPUID and measures how fast its time-stamp counter runs. The
 * survey fills one shared record under a once-flag, so callers on several threads wait for the
 * same single run. It takes vendor and feature bits first, because they decide whether there is a
 * counter to measure. The query for instruction-set extensions is separate and cached on its own,
 * so it never waits for the timing windows.
 */
#include "Qflib/cpudetect.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define TESS_HAS_X86 1
#else
#define TESS_HAS_X86 0
#endif

namespace {

uint64_t Monotonic_Ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// On x86-64 this flips bit 21 of the flags register, reads it back and restores the old flags; a
// bit that keeps the flipped value means CPUID exists. On 32-bit x86 the compiler's helper answers
// instead, returning 0 when there is no CPUID.
bool Id_Flag_Toggles() {
#if TESS_HAS_X86 && defined(__x86_64__)
  constexpr unsigned long long id_bit = 1ull << 21;
  const unsigned long long original = __readeflags();
  __writeeflags(original ^ id_bit);
  const unsigned long long changed = __readeflags();
  __writeeflags(original);
  return ((original ^ changed) & id_bit) != 0;
#elif TESS_HAS_X86
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

struct CounterRateEstimate {
  double Mhz = 0.0;
  uint64_t TicksPerSecond = 0;
};

// One window: the counter's increase up to the last reading before the window ends, over the
// clock time that passed up to that reading.
CounterRateEstimate Measure_Window(const std::function<uint64_t()>& counter,
                                   const std::function<uint64_t()>& clock_ns) {
  constexpr uint64_t window_ns = uint64_t(COUNTER_RATE_WINDOW_MS) * 1000000u;
  const uint64_t start_count = counter();
  const uint64_t start_time = clock_ns();
  uint64_t last_count = start_count;
  uint64_t last_time = start_time;
  for (;;) {
    const uint64_t now = clock_ns();
    const uint64_t count = counter();
    // The reading that crosses the window's end is dropped, so a thread suspended at that moment
    // does not stretch the measured span.
    if (now - start_time >= window_ns) break;
    last_count = count;
    last_time = now;
  }
  CounterRateEstimate estimate;
  const uint64_t elapsed_ns = last_time - start_time;
  // A zero estimate also avoids the division by zero below; Measure_Counter_Rate does not accept
  // it as agreement.
  if (elapsed_ns == 0) return estimate;  // the clock jumped a whole window at once
  const double increase = static_cast<double>(last_count - start_count);
  // Nanoseconds over 1000 are microseconds, and ticks per microsecond are MHz: 300,000,000 ticks
  // in 100,000,000 ns give 3000 MHz and 3,000,000,000 ticks per second.
  estimate.Mhz = increase / (static_cast<double>(elapsed_ns) / 1000.0);
  estimate.TicksPerSecond = static_cast<uint64_t>(increase * 1e9 / static_cast<double>(elapsed_ns) + 0.5);
  return estimate;
}

CPUSurveyClass Survey;
std::once_flag SurveyOnce;

// Runs inside call_once, so nothing called from here may call CPU_Survey or CPU_Detect_Init.
void Run_Survey() {
  Survey = CPUSurveyClass{};
  Survey.CpuidAvailable = Id_Flag_Toggles();
#if TESS_HAS_X86
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (CPUID(0, a, b, c, d)) {
    char vendor[13];
    // Leaf 0 returns the 12 vendor characters in the order EBX, EDX, ECX, not in alphabetical
    // order.
    std::memcpy(vendor + 0, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    Survey.VendorCode = Vendor_Code_From_Text(vendor);
    // Here a still holds the highest leaf from the first call; the second call overwrites it. If
    // leaf 1 cannot be asked, the bits stay 0 and the survey reports no counter.
    if (a >= 1 && CPUID(1, a, b, c, d)) Survey.FeatureBits = d;
  }
  Survey.HasTimeStampCounter = (Survey.FeatureBits & (1u << 4)) != 0;
  if (Survey.HasTimeStampCounter) {
    Survey.TicksPerSecond = Measure_Counter_Rate(Read_Time_Stamp_Counter, Monotonic_Ns).TicksPerSecond;
  }
#else
  // The counter is the monotonic clock itself.
  Survey.HasTimeStampCounter = true;
  Survey.TicksPerSecond = 1000000000u;
#endif
  Survey.SecondsPerTick = (Survey.TicksPerSecond != 0) ? 1.0 / static_cast<double>(Survey.TicksPerSecond) : 0.0;
}

}  // namespace

void CPU_Detect_Init() { std::call_once(SurveyOnce, Run_Survey); }

const CPUSurveyClass& CPU_Survey() {
  CPU_Detect_Init();
  return Survey;
}

bool CPUID(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
#if TESS_HAS_X86
  // The flag test runs once and its result is kept, as the answer cannot change while the program
  // runs.
  static const bool available = Id_Flag_Toggles();
  if (!available) return false;
  unsigned int a, b, c, d;
  __cpuid(leaf, a, b, c, d);
  eax = a;
  ebx = b;
  ecx = c;
  edx = d;
  return true;
#else
  (void)leaf, (void)eax, (void)ebx, (void)ecx, (void)edx;
  return false;
#endif
}

namespace {

CPUFeaturesClass Ask_Features() {
  CPUFeaturesClass f;
#if TESS_HAS_X86
  uint32_t max_leaf = 0, b = 0, c = 0, d = 0;
  if (!CPUID(0, max_leaf, b, c, d) || max_leaf < 1) return f;
  uint32_t a1 = 0, b1 = 0, c1 = 0, d1 = 0;
  CPUID(1, a1, b1, c1, d1);
  f.SSSE3 = (c1 >> 9) & 1u;
  f.SSE41 = (c1 >> 19) & 1u;
  f.PCLMULQDQ = (c1 >> 1) & 1u;
  // The registers the system saves on a task switch: SSE and AVX state (bits 1, 2), and the AVX-512
  // mask and upper registers (bits 5 to 7).
  uint64_t xcr0 = 0;
  // XGETBV raises an invalid-opcode fault unless the system has enabled it, which this bit tells.
  // Otherwise xcr0 stays 0 and the AVX families come out false.
  if ((c1 >> 27) & 1u) {  // OSXSAVE
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (uint64_t(hi) << 32) | lo;
  }
  // An xcr0 of 0x7 passes this test but not the AVX-512 one, which also needs bits 5 to 7; 0xE7
  // passes both, given the AVX bit.
  const bool avx_state = (xcr0 & 0x6u) == 0x6u && ((c1 >> 28) & 1u);
  const bool avx512_state = avx_state && (xcr0 & 0xE0u) == 0xE0u;
  if (max_leaf >= 7) {
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    // Leaf 7 takes a subleaf in ECX, which the CPUID wrapper above does not set, hence the count
    // form.
    __cpuid_count(7, 0, a7, b7, c7, d7);
    f.AVX2 = avx_state && ((b7 >> 5) & 1u);
    f.BMI2 = (b7 >> 8) & 1u;
    f.SHA = (b7 >> 29) & 1u;
    f.AVX512F = avx512_state && ((b7 >> 16) & 1u);
    // The AVX-512 subsets build on the foundation flag and so inherit its check of the saved
    // registers.
    f.AVX512BW = f.AVX512F && ((b7 >> 30) & 1u);
    f.AVX512VL = f.AVX512F && ((b7 >> 31) & 1u);
    f.VPCLMULQDQ = avx_state && ((c7 >> 10) & 1u);
  }
#endif
  return f;
}

}  // namespace

const CPUFeaturesClass& CPU_Features() {
  static const CPUFeaturesClass features = Ask_Features();
  return features;
}

uint64_t Read_Time_Stamp_Counter() {
#if TESS_HAS_X86
  return __rdtsc();
#else
  return Monotonic_Ns();
#endif
}

int32_t Vendor_Code_From_Text(const char* vendor) {
  if (vendor == nullptr) return CPU_VENDOR_UNKNOWN;
  // CPUID pads short names to 12 characters, so "UMC UMC UMC " must lose its blank to match the
  // 11-character entry.
  size_t length = std::strlen(vendor);
  while (length > 0 && vendor[length - 1] == ' ') --length;
  struct Entry {
    const char* text;
    int32_t code;
  };
  static constexpr Entry table[] = {
      {"GenuineIntel", CPU_VENDOR_INTEL},   {"UMC UMC UMC", CPU_VENDOR_UMC},
      {"AuthenticAMD", CPU_VENDOR_AMD},     {"AMD ISBETTER", CPU_VENDOR_AMD},
      {"CyrixInstead", CPU_VENDOR_CYRIX},   {"NexGenDriven", CPU_VENDOR_NEXGEN},
      {"CentaurHauls", CPU_VENDOR_CENTAUR}, {"RiseRiseRise", CPU_VENDOR_RISE},
      {"GenuineTMx86", CPU_VENDOR_TRANSMETA},
  };
  for (const Entry& e : table) {
    // Equal lengths are required, so a mere beginning such as "Genuine" gives the unknown code.
    if (std::strlen(e.text) != length) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(vendor[i])) == std::tolower(static_cast<unsigned char>(e.text[i]));
    }
    if (same) return e.code;
  }
  return CPU_VENDOR_UNKNOWN;
}

// Compares each window with the one before it, not with the first, so a clock rate that is still
// changing can settle. At least two windows are measured; if none agree, the sixth estimate
// stands.
CounterRateClass Measure_Counter_Rate(const std::function<uint64_t()>& counter,
                                      const std::function<uint64_t()>& clock_ns) {
  CounterRateClass result;
  CounterRateEstimate previous = Measure_Window(counter, clock_ns);
  result.Estimates = 1;
  result.TicksPerSecond = previous.TicksPerSecond;
  while (result.Estimates < COUNTER_RATE_MAX_ESTIMATES) {
    const CounterRateEstimate estimate = Measure_Window(counter, clock_ns);
    ++result.Estimates;
    result.TicksPerSecond = estimate.TicksPerSecond;
    // Guards the division. A zero in previous needs no guard: the ratio is then 0 and fails the
    // test.
    if (estimate.Mhz > 0.0) {
      const double ratio = previous.Mhz / estimate.Mhz;
      // Estimates of 3000 and then 2900 MHz give 1.034 and end the loop; 3000 and then 2700 give
      // 1.11 and call for another window.
      if (ratio >= 0.95 && ratio <= 1.05) break;
    }
    previous = estimate;
  }
  return result;
}
