// The program's allocator against the C library's malloc and free: the same mixed small sizes, the
// same order of allocations and releases, on one thread and on four threads at once. Prints the
// time ratio (allocator / malloc) for each thread count after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Qflib/fastalloc.h"

namespace {

constexpr int WINDOW = 256;     // blocks each thread keeps alive
constexpr int SEQUENCE = 4096;  // sizes, repeated

// Mostly small sizes, as strings, list nodes and small records ask for, with a tail up to 1 KB.
std::vector<size_t> Make_Sizes(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<size_t> sizes(SEQUENCE);
  for (size_t& s : sizes) {
    const unsigned r = rng() % 100;
    if (r < 60) s = 8 + rng() % 57;          // 8..64
    else if (r < 90) s = 65 + rng() % 192;   // 65..256
    else s = 257 + rng() % 768;              // 257..1024
  }
  return sizes;
}

struct FastHeap {
  static void* Alloc(size_t n) { return FastAllocatorClass::Get_Instance().Alloc(n); }
  static void Free(void* p) { FastAllocatorClass::Get_Instance().Free(p); }
};

struct CHeap {
  static void* Alloc(size_t n) { return std::malloc(n); }
  static void Free(void* p) { std::free(p); }
};

template <class Heap>
void BM_Mixed(benchmark::State& state) {
  const std::vector<size_t> sizes = Make_Sizes(static_cast<unsigned>(state.thread_index()) + 1);
  void* live[WINDOW] = {};
  size_t i = 0;
  for (auto _ : state) {
    const size_t slot = i % WINDOW;
    Heap::Free(live[slot]);
    void* p = Heap::Alloc(sizes[i % SEQUENCE]);
    static_cast<char*>(p)[0] = static_cast<char>(i);  // touch it, as a caller would
    live[slot] = p;
    benchmark::DoNotOptimize(p);
    ++i;
  }
  for (void*& p : live) Heap::Free(p);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_Mixed, FastHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Mixed, CHeap)->Threads(1)->Threads(4)->UseRealTime();

// Keeps the time per iteration of every run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }

  void Print_Ratios() const {
    for (int threads : {1, 4}) {
      const std::string suffix = "/real_time/threads:" + std::to_string(threads);
      const auto fast = Times.find("BM_Mixed<FastHeap>" + suffix);
      const auto c = Times.find("BM_Mixed<CHeap>" + suffix);
      if (fast == Times.end() || c == Times.end() || c->second <= 0) continue;
      std::printf("allocator / malloc, %d thread%s: %.2f (time per allocation and release)\n", threads,
                  threads == 1 ? "" : "s", fast->second / c->second);
    }
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print_Ratios();
  benchmark::Shutdown();
  return 0;
}
