// The program's allocator against the C library's malloc, mimalloc and jemalloc doing the same work
// in the same run:
//   Window       each thread keeps a window of live blocks (10 000 or 100 000) of mixed sizes
//                8..256 and replaces one of them, picked at random, per step; 1 and 4 threads.
//   CrossThread  producers allocate batches of mixed sizes 8..256 that consumer threads free
//                (one producer and one consumer, and two of each).
// The peers are linked and called directly through their own entry points: mi_malloc/mi_free,
// mallocx and jemalloc's sized free sdallocx (every free passes the size the block was asked with),
// and the C library's own __libc_malloc/__libc_free (linking the peers makes one of them the
// process's malloc, which the timed loops never call). Each benchmark thread runs on a core of its
// own, the n-th of the cores the process may use: run with at least four (taskset -c 0-3); a case
// with more threads than cores is skipped. After the table the program prints,
// for every case, the time of each allocator and its ratio to the fastest peer; before it, the memory
// a live 24-byte block takes in each allocator, measured alike for all in fresh child processes
// (see Print_Bytes_Per_Block). The ratios are
// printed from the aggregates too (--benchmark_repetitions with --benchmark_report_aggregates_only).

#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Qflib/fastalloc.h"

namespace {

// --- the four heaps ------------------------------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t n);
void __libc_free(void* p);
}

struct CLib {
  static constexpr const char* NAME = "malloc";
  static void* Alloc(size_t n) { return __libc_malloc(n); }
  static void Free(void* p, size_t) { __libc_free(p); }
};

struct Mimalloc {
  static constexpr const char* NAME = "mimalloc";
  static void* Alloc(size_t n) { return mi_malloc(n); }
  static void Free(void* p, size_t) { mi_free(p); }
};

struct Jemalloc {
  static constexpr const char* NAME = "jemalloc";
  static void* Alloc(size_t n) { return mallocx(n, 0); }
  static void Free(void* p, size_t n) {
    if (p != nullptr) sdallocx(p, n, 0);  // sdallocx takes no null
  }
};

struct Ours {
  static constexpr const char* NAME = "ours";
  static void* Alloc(size_t n) { return FastAllocatorClass::Get_Instance().Alloc(n); }
  static void Free(void* p, size_t) { FastAllocatorClass::Get_Instance().Free(p); }
};

// Puts the calling benchmark thread on a core of its own: the thread_index-th of the process's
// cores. False when there are fewer cores than threads.
bool Own_Core(const benchmark::State& state) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  if (CPU_COUNT(&allowed) < state.threads()) return false;
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (seen++ == state.thread_index()) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
  }
  return false;
}

// Restores the thread's cores when a case ends (the main thread runs the next cases too).
class CoreScope {
 public:
  explicit CoreScope(const benchmark::State& state) {
    CPU_ZERO(&Saved);
    Have = pthread_getaffinity_np(pthread_self(), sizeof Saved, &Saved) == 0;
    Ok = Have && Own_Core(state);
  }
  ~CoreScope() {
    if (Have) pthread_setaffinity_np(pthread_self(), sizeof Saved, &Saved);
  }
  bool Ok = false;

 private:
  cpu_set_t Saved;
  bool Have = false;
};

// --- the work ----------------------------------------------------------------------------------

constexpr size_t SEQUENCE = size_t{1} << 16;  // sizes and slots, repeated

struct Sequence {
  std::vector<uint16_t> Sizes;  // 8..256
  std::vector<uint32_t> Slots;  // 0..window-1
};

Sequence Make_Sequence(unsigned seed, size_t window) {
  std::mt19937 rng(seed);
  Sequence s;
  s.Sizes.resize(SEQUENCE);
  s.Slots.resize(SEQUENCE);
  for (uint16_t& n : s.Sizes) n = static_cast<uint16_t>(8 + rng() % 249);
  for (uint32_t& slot : s.Slots) slot = static_cast<uint32_t>(rng() % window);
  return s;
}

template <class Heap>
void Window(benchmark::State& state) {
  const CoreScope core(state);
  if (!core.Ok) {
    state.SkipWithError("fewer cores than threads (run with taskset -c 0-3)");
    return;
  }
  const auto window = static_cast<size_t>(state.range(0));
  const Sequence seq = Make_Sequence(static_cast<unsigned>(state.thread_index()) + 1, window);
  std::vector<void*> live(window);
  std::vector<uint16_t> live_size(window);
  for (size_t i = 0; i < window; ++i) {
    live_size[i] = seq.Sizes[i % SEQUENCE];
    live[i] = Heap::Alloc(live_size[i]);
    static_cast<char*>(live[i])[0] = 1;
  }
  size_t i = 0;
  for (auto _ : state) {
    const size_t at = i % SEQUENCE;
    const uint32_t slot = seq.Slots[at];
    Heap::Free(live[slot], live_size[slot]);
    void* p = Heap::Alloc(seq.Sizes[at]);
    static_cast<char*>(p)[0] = static_cast<char>(i);  // touch it, as a caller would
    live[slot] = p;
    live_size[slot] = seq.Sizes[at];
    ++i;
  }
  for (size_t k = 0; k < window; ++k) Heap::Free(live[k], live_size[k]);
  state.SetItemsProcessed(state.iterations());
}

// One producer and one consumer share a ring of batches.
constexpr size_t BATCH = 256;
constexpr size_t RING = 32;  // batches in flight at most: a live window of about 8 000 blocks

struct Block {
  void* Pointer;
  size_t Size;
};

struct alignas(64) Ring {
  std::array<std::array<Block, BATCH>, RING> Batches;
  alignas(64) std::atomic<uint64_t> Head{0};  // batches published by the producer
  alignas(64) std::atomic<uint64_t> Tail{0};  // batches freed by the consumer
};

Ring Rings[4];

void Wait_A_Little(unsigned& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    std::this_thread::yield();
  }
}

// Threads 2p and 2p + 1 form pair p: the first allocates, the second frees. Both run the same number
// of iterations (one batch each), so the ring is empty again at the end of every run.
template <class Heap>
void CrossThread(benchmark::State& state) {
  const CoreScope core(state);
  if (!core.Ok) {
    state.SkipWithError("fewer cores than threads (run with taskset -c 0-3)");
    return;
  }
  Ring& ring = Rings[state.thread_index() / 2];
  const bool producer = state.thread_index() % 2 == 0;
  const Sequence seq = Make_Sequence(static_cast<unsigned>(state.thread_index()) + 1, 1);
  size_t i = 0;
  for (auto _ : state) {
    unsigned spins = 0;
    if (producer) {
      const uint64_t head = ring.Head.load(std::memory_order_relaxed);
      while (head - ring.Tail.load(std::memory_order_acquire) >= RING) Wait_A_Little(spins);
      std::array<Block, BATCH>& batch = ring.Batches[head % RING];
      for (Block& b : batch) {
        b.Size = seq.Sizes[i++ % SEQUENCE];
        b.Pointer = Heap::Alloc(b.Size);
        static_cast<char*>(b.Pointer)[0] = 1;
      }
      ring.Head.store(head + 1, std::memory_order_release);
    } else {
      const uint64_t tail = ring.Tail.load(std::memory_order_relaxed);
      while (ring.Head.load(std::memory_order_acquire) == tail) Wait_A_Little(spins);
      for (const Block& b : ring.Batches[tail % RING]) Heap::Free(b.Pointer, b.Size);
      ring.Tail.store(tail + 1, std::memory_order_release);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(BATCH));
}

#define ALLOC_CASES(Heap)                                                                                       \
  BENCHMARK_TEMPLATE(Window, Heap)->Arg(10000)->Arg(100000)->Threads(1)->Threads(4)->UseRealTime();             \
  BENCHMARK_TEMPLATE(CrossThread, Heap)->Threads(2)->Threads(4)->UseRealTime();

ALLOC_CASES(CLib)
ALLOC_CASES(Mimalloc)
ALLOC_CASES(Jemalloc)
ALLOC_CASES(Ours)

// --- memory per block --------------------------------------------------------------------------

// Memory a live 24-byte block takes, measured for every allocator alike from the kernel's count of
// a process's pages: a fresh child process (this program started again) allocates a million blocks
// of 24 bytes, writes them and reports the peak of its resident memory (VmHWM); a second child
// does the same with no block. The difference over the million is the figure: it holds everything
// the allocator made resident for the blocks, whenever it did so (at its start, in advance, or
// for its own records), which a measure of growth inside one process misses.
constexpr size_t BLOCKS_MEASURED = 1000000;
constexpr const char* CHILD_FLAG = "--block_memory_child=";

size_t Peak_Resident_Bytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  size_t kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib * 1024;
}

template <class Heap>
void Fill_Blocks(size_t count) {
  // The list of blocks is as large (and as resident) in every child, whatever the count.
  std::vector<void*> blocks(BLOCKS_MEASURED, nullptr);
  for (size_t i = 0; i < count && i < blocks.size(); ++i) {
    blocks[i] = Heap::Alloc(24);
    std::memset(blocks[i], 0x24, 24);
  }
  std::printf("%zu\n", Peak_Resident_Bytes());
  std::fflush(stdout);
  std::_Exit(0);  // the blocks stay: nothing is freed before the figure is taken
}

// The child's part: "<heap>:<count>" after CHILD_FLAG.
int Run_Child(const char* what) {
  char heap[32] = {};
  size_t count = 0;
  if (std::sscanf(what, "%31[^:]:%zu", heap, &count) != 2) return 2;
  const std::string name(heap);
  if (name == CLib::NAME) Fill_Blocks<CLib>(count);
  if (name == Mimalloc::NAME) Fill_Blocks<Mimalloc>(count);
  if (name == Jemalloc::NAME) Fill_Blocks<Jemalloc>(count);
  if (name == Ours::NAME) Fill_Blocks<Ours>(count);
  return 2;
}

// The peak resident bytes a child reports, or 0 when it could not be run.
size_t Child_Peak(const char* heap, size_t count) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 0;
  self[length] = 0;
  std::string command(1, '\'');
  command.append(self).append("' ").append(CHILD_FLAG).append(heap).append(":").append(std::to_string(count));
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return 0;
  size_t peak = 0;
  if (std::fscanf(child, "%zu", &peak) != 1) peak = 0;
  return pclose(child) == 0 ? peak : 0;
}

void Print_Bytes_Per_Block() {
  std::printf("bytes per live 24-byte block (peak resident memory of a fresh process holding %zu blocks,\n"
              "less that of one holding none; median of 3):\n",
              BLOCKS_MEASURED);
  for (const char* heap : {CLib::NAME, Mimalloc::NAME, Jemalloc::NAME, Ours::NAME}) {
    std::vector<double> figures;
    for (int run = 0; run < 3; ++run) {
      const size_t full = Child_Peak(heap, BLOCKS_MEASURED);
      const size_t empty = Child_Peak(heap, 0);
      if (full == 0 || empty == 0) continue;
      figures.push_back((static_cast<double>(full) - static_cast<double>(empty)) / static_cast<double>(BLOCKS_MEASURED));
    }
    if (figures.empty()) {
      std::printf("  %-9s (could not be measured)\n", heap);
      continue;
    }
    std::sort(figures.begin(), figures.end());
    std::printf("  %-9s %6.2f\n", heap, figures[figures.size() / 2]);
  }
}

// --- the ratio table ---------------------------------------------------------------------------

// Keeps the time per iteration of every case and allocator, from single runs or from the median of
// repetitions when only the aggregates are reported.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      Entry& e = Times[name];
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") {
          e.Median = run.GetAdjustedRealTime();
          e.CpuMedian = run.GetAdjustedCPUTime();
        }
      } else {
        e.Sum += run.GetAdjustedRealTime();
        e.CpuSum += run.GetAdjustedCPUTime();
        ++e.Count;
      }
    }
  }

  // Wall-clock time for every case (the threads of a case run at once); for the single-thread cases
  // also the processor time of the thread, the figure to quote on a shared machine, where a thread
  // waits for a core a good part of the wall-clock time.
  void Print_Ratios() const {
    static const char* const HEAPS[] = {CLib::NAME, Mimalloc::NAME, Jemalloc::NAME, Ours::NAME};
    static const char* const TEMPLATE_ARGS[] = {"CLib", "Mimalloc", "Jemalloc", "Ours"};
    static const char* const CASES[] = {
        "Window/10000/real_time/threads:1",  "Window/100000/real_time/threads:1",
        "Window/10000/real_time/threads:4",  "Window/100000/real_time/threads:4",
        "CrossThread/real_time/threads:2",   "CrossThread/real_time/threads:4",
    };
    for (const bool cpu : {false, true}) {
      std::printf(cpu ? "\nprocessor time per iteration (ns) of the single-thread cases and ours / fastest peer:\n"
                      : "\ntime per iteration (ns) and ours / fastest peer:\n");
      std::printf("  %-36s", "case");
      for (const char* h : HEAPS) std::printf(" %10s", h);
      std::printf(" %14s\n", "ours/best peer");
      for (const char* c : CASES) {
        const std::string name(c);
        if (cpu && name.find("threads:1") == std::string::npos) continue;
        const size_t slash = name.find('/');
        double t[4];
        bool all = true;
        for (int h = 0; h < 4; ++h) {
          t[h] = Time_Of(name.substr(0, slash) + "<" + TEMPLATE_ARGS[h] + ">" + name.substr(slash), cpu);
          all = all && t[h] > 0;
        }
        if (!all) continue;
        std::printf("  %-36s", c);
        for (double v : t) std::printf(" %10.1f", v);
        std::printf(" %14.2f\n", t[3] / std::min({t[0], t[1], t[2]}));
      }
    }
  }

 private:
  struct Entry {
    double Sum = 0;
    double CpuSum = 0;
    int Count = 0;
    double Median = 0;
    double CpuMedian = 0;
  };

  double Time_Of(const std::string& name, bool cpu) const {
    const auto it = Times.find(name);
    if (it == Times.end()) return 0;
    const Entry& e = it->second;
    if ((cpu ? e.CpuMedian : e.Median) > 0) return cpu ? e.CpuMedian : e.Median;
    return e.Count > 0 ? (cpu ? e.CpuSum : e.Sum) / e.Count : 0;
  }

  std::map<std::string, Entry> Times;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], CHILD_FLAG, std::strlen(CHILD_FLAG)) == 0) {
    return Run_Child(argv[1] + std::strlen(CHILD_FLAG));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Print_Bytes_Per_Block();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print_Ratios();
  benchmark::Shutdown();
  return 0;
}
