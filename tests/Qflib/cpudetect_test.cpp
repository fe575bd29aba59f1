/*
 * Checks processor detection in two ways: with made-up input where the answer is known, and
 * against the machine the test runs on. The counter rate is measured through two callables, one
 * for the counter and one for the clock, so a simulated machine can stand in for the hardware and
 * make the windows repeatable. The survey and the feature set are each computed for the whole
 * process, and the tests hold them against raw CPUID results and the compiler's own checks.
 */
#include "Qflib/cpudetect.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <vector>

namespace {

TEST(CpuDetect, VendorCodes) {
  struct Case {
    const char* text;
    int32_t code;
  };
  const Case cases[] = {
      {"GenuineIntel", 1}, {"UMC UMC UMC ", 2}, {"UMC UMC UMC", 2},   {"AuthenticAMD", 3}, {"authenticamd", 3},
      {"AuThEnTiCaMd", 3}, {"AMD ISBETTER", 3}, {"CyrixInstead", 4},  {"NexGenDriven", 5}, {"CentaurHauls", 6},
      {"RiseRiseRise", 7}, {"GenuineTMx86", 8}, {"HygonGenuine", 0},  {"GenuineIntelX", 0}, {"", 0},
  };
  // Letter case does not matter and the UMC text matches with or without its last blank, but
  // otherwise the whole text counts: "GenuineIntelX" gives 0. Unknown, empty and null texts share
  // that 0.
  for (const Case& c : cases) EXPECT_EQ(Vendor_Code_From_Text(c.text), c.code) << '"' << c.text << '"';
  EXPECT_EQ(Vendor_Code_From_Text(nullptr), 0);
}

// A simulated machine: the clock moves 1 ms at every reading, and the counter runs at a rate that
// may change from one 200 ms window to the next (each window takes 201 clock readings).
class FakeMachine {
 public:
  // At least one rate is required, because Counter subtracts 1 from the size to find the last one.
  explicit FakeMachine(std::vector<double> rates_mhz) : Rates(std::move(rates_mhz)) {}

  uint64_t Clock() {
    const uint64_t now = NowNs;
    // Only reading the clock moves time on. A measuring loop that waited without reading it would
    // never finish.
    NowNs += 1000000u;
    return now;
  }
  // Adds up the ticks of each segment from time zero to now, so a change of rate never makes the
  // count jump or run back. At 3000 MHz a full segment of 201 ms adds 603,000,000 ticks.
  uint64_t Counter() const {
    constexpr uint64_t segment_ns = 201u * 1000000u;
    double ticks = 0.0;
    uint64_t t = 0;
    for (size_t k = 0; t < NowNs; ++k) {
      const uint64_t end = std::min<uint64_t>(t + segment_ns, NowNs);
      // Once the list runs out, the last rate holds for good, so a single entry describes a steady
      // counter.
      const double rate = Rates[std::min(k, Rates.size() - 1)];
      ticks += rate * 1e6 * static_cast<double>(end - t) / 1e9;
      t = end;
    }
    return static_cast<uint64_t>(ticks);
  }
  CounterRateClass Measure() {
    return Measure_Counter_Rate([this] { return Counter(); }, [this] { return Clock(); });
  }

 private:
  std::vector<double> Rates;
  uint64_t NowNs = 0;
};

TEST(CpuDetect, CounterRateMeasurement) {
  struct Case {
    const char* what;
    std::vector<double> rates_mhz;
    int estimates;
    double expected_mhz;
  };
  // The second row tells the last window from an average: the mean of 1000 and 1040 is 1020,
  // outside 1 % of 1040. In the third row windows 1 and 3 are equal but not neighbours, so
  // measuring goes on to window 4. The last row has a seventh rate of 1000, which would show if a
  // further window were used.
  const Case cases[] = {
      {"steady counter: two agreeing windows", {3000.0}, 2, 3000.0},
      {"4 % apart still agrees", {1000.0, 1040.0}, 2, 1040.0},
      {"agreement at the fourth window", {1000.0, 2000.0, 1000.0, 1000.0}, 4, 1000.0},
      {"never agreeing: six windows, the last one counts", {1000.0, 2000.0, 1000.0, 2000.0, 1000.0, 2000.0, 1000.0},
       6, 2000.0},
  };
  for (const Case& c : cases) {
    FakeMachine machine(c.rates_mhz);
    const CounterRateClass result = machine.Measure();
    EXPECT_EQ(result.Estimates, c.estimates) << c.what;
    // A window edge may miss a change of rate by one clock step, and 1 ms in 200 is 0.5 %, which
    // the 1 % allowed here covers.
    EXPECT_NEAR(static_cast<double>(result.TicksPerSecond), c.expected_mhz * 1e6, c.expected_mhz * 1e6 * 0.01)
        << c.what;
  }
}

TEST(CpuDetect, SurveyOfThisMachine) {
  const CPUSurveyClass& survey = CPU_Survey();
  EXPECT_EQ(&survey, &CPU_Survey()) << "the survey runs once";
  // The value 16 is bit 4 of the feature word, the processor's own flag for the counter. Without
  // CPUID the flag cannot be asked for, and the counter is taken as present.
  EXPECT_EQ(survey.HasTimeStampCounter, (survey.FeatureBits & 16u) != 0 || !survey.CpuidAvailable);
  if (survey.TicksPerSecond == 0) {
    // With no measured rate there is no reciprocal, so 0 stands in and a division by zero is
    // avoided.
    EXPECT_EQ(survey.SecondsPerTick, 0.0);
  } else {
    EXPECT_NEAR(survey.SecondsPerTick * static_cast<double>(survey.TicksPerSecond), 1.0, 1e-12);
  }
#if defined(__x86_64__)
  EXPECT_TRUE(survey.CpuidAvailable);
  uint32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(CPUID(1, a, b, c, d));
  EXPECT_EQ(d, survey.FeatureBits);
  if (survey.HasTimeStampCounter) {
    EXPECT_GT(survey.TicksPerSecond, 10000000u) << "a counter slower than 10 MHz is not plausible";
    // Kept in a variable to fix the order of the two readings; as arguments of one call they could
    // be evaluated either way round.
    const uint64_t first = Read_Time_Stamp_Counter();
    EXPECT_GT(Read_Time_Stamp_Counter(), first);
  }
#endif
}

// The extensions the implementations choose by agree with the compiler's own run-time checks,
// which also ask the operating system about the wider registers.
TEST(CpuDetect, FeaturesAgreeWithTheCompilersChecks) {
  const CPUFeaturesClass& f = CPU_Features();
  EXPECT_EQ(&f, &CPU_Features());
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  EXPECT_EQ(f.SSSE3, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(f.SSE41, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(f.PCLMULQDQ, __builtin_cpu_supports("pclmul") != 0);
  EXPECT_EQ(f.AVX2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(f.BMI2, __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ(f.AVX512F, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(f.AVX512BW, __builtin_cpu_supports("avx512bw") != 0);
  EXPECT_EQ(f.AVX512VL, __builtin_cpu_supports("avx512vl") != 0);
  EXPECT_EQ(f.VPCLMULQDQ, __builtin_cpu_supports("vpclmulqdq") != 0);
  // The SHA bit straight from CPUID leaf 7 (older compilers have no name for it).
  uint32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(CPUID(0, a, b, c, d));
  // Leaf 0 returns the highest leaf the processor knows. Asking for leaf 7 beyond that could
  // return data of another leaf, so the check is left out there.
  if (a >= 7) {
    unsigned a7, b7, c7, d7;
    // Leaf 7 has sub-leaves, so the form that also sets the count is needed, here with sub-leaf 0.
    __cpuid_count(7, 0, a7, b7, c7, d7);
    EXPECT_EQ(f.SHA, ((b7 >> 29) & 1u) != 0);
  }
#else
  // In every other build, 32-bit x86 included, these three have to be off.
  EXPECT_FALSE(f.AVX2 || f.SHA || f.PCLMULQDQ);
#endif
}

}  // namespace
