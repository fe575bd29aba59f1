#pragma once
// Processor survey and the rate of the time-stamp counter, which the profiler uses to turn counter
// ticks into seconds.
//
// On x86-64 the survey asks CPUID for the vendor text (leaf 0) and the feature bits (leaf 1, EDX;
// bit 4 tells that a time-stamp counter exists) and measures the counter against the monotonic
// clock: windows of 200 ms, repeated until two estimates agree within 5 % (at most six), the last
// one giving TicksPerSecond. Elsewhere the counter is the monotonic clock in nanoseconds and its
// rate is known, so nothing is measured.
//
// The survey runs once, on first use of CPU_Survey() (or an explicit CPU_Detect_Init() at start-up),
// not in every program that links the library: the measurement costs 400 ms or more.

#include <cstdint>
#include <functional>

struct CPUSurveyClass {
  bool CpuidAvailable = false;       // the ID bit (21) of the flags register can be toggled
  int32_t VendorCode = 0;            // see Vendor_Code_From_Text
  uint32_t FeatureBits = 0;          // EDX of CPUID leaf 1
  bool HasTimeStampCounter = false;  // FeatureBits bit 4
  uint64_t TicksPerSecond = 0;       // measured rate of the counter; 0 without a counter
  double SecondsPerTick = 0.0;       // 1 / TicksPerSecond; 0 without a counter
};

// Vendor codes.
enum : int32_t {
  CPU_VENDOR_UNKNOWN = 0,
  CPU_VENDOR_INTEL = 1,
  CPU_VENDOR_UMC = 2,
  CPU_VENDOR_AMD = 3,
  CPU_VENDOR_CYRIX = 4,
  CPU_VENDOR_NEXGEN = 5,
  CPU_VENDOR_CENTAUR = 6,
  CPU_VENDOR_RISE = 7,
  CPU_VENDOR_TRANSMETA = 8,
};

// Runs the survey the first time it is called (later calls do nothing).
void CPU_Detect_Init();

// The survey's results; runs the survey first when it has not run yet.
const CPUSurveyClass& CPU_Survey();

// Executes CPUID for the leaf; false (outputs untouched) when the processor has no CPUID.
bool CPUID(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);

// The instruction-set extensions that code choosing an implementation at run time asks about: each
// is true only when the processor has it and, for the AVX families, the operating system saves the
// wider registers (XCR0). All false where the processor is not x86-64. Asked once, on first use,
// without the counter measurement of the survey.
struct CPUFeaturesClass {
  bool SSSE3 = false;
  bool SSE41 = false;
  bool PCLMULQDQ = false;
  bool AVX2 = false;
  bool BMI2 = false;
  bool SHA = false;  // the SHA-1 and SHA-256 instructions
  bool AVX512F = false;
  bool AVX512BW = false;
  bool AVX512VL = false;
  bool VPCLMULQDQ = false;
};
const CPUFeaturesClass& CPU_Features();

// The current value of the time-stamp counter (the monotonic clock in nanoseconds where the
// processor has none).
uint64_t Read_Time_Stamp_Counter();

// The vendor code of a CPUID vendor text, compared without regard to case and to trailing blanks:
// "GenuineIntel" 1, "UMC UMC UMC" 2, "AuthenticAMD" or "AMD ISBETTER" 3, "CyrixInstead" 4,
// "NexGenDriven" 5, "CentaurHauls" 6, "RiseRiseRise" 7, "GenuineTMx86" 8, anything else 0.
int32_t Vendor_Code_From_Text(const char* vendor);

// The rate measurement on its own, over any counter and any nanosecond clock.
struct CounterRateClass {
  uint64_t TicksPerSecond = 0;  // from the last estimate
  int Estimates = 0;            // how many 200 ms windows were measured
};
constexpr int COUNTER_RATE_WINDOW_MS = 200;
constexpr int COUNTER_RATE_MAX_ESTIMATES = 6;
CounterRateClass Measure_Counter_Rate(const std::function<uint64_t()>& counter,
                                      const std::function<uint64_t()>& clock_ns);
