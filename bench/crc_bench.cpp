// CRC_Memory against the fastest CRC-32 code commonly installed: zlib's crc32, libdeflate's
// libdeflate_crc32 and ISA-L's crc32_gzip_refl, on the same buffers in the same run. All four compute
// the common CRC-32 (reflected polynomial 0xEDB88320, register inverted before and after; each takes
// 0 to start), which is checked before anything is timed.
//
// After the usual output a table gives, per size (8 bytes to 64 MB), the time of each and the ratio
// of our speed to the faster of libdeflate and ISA-L (above 1: ours is faster), from the medians of
// the repetitions (41 of about 10 ms by default, in random interleaved order, for a shared
// machine). Sizes up to 4 KB are read from the cache, larger ones from one 64 MB buffer.
// --crc_path=carryless (or portable) measures a narrower path of ours on the same processor.

#include "Qflib/crc.h"

#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const size_t SIZES[] = {8, 16, 32, 63, 64, 256, 4096, size_t(1) << 20, size_t(64) << 20};

struct Crc32Peer {
  const char* name;
  uint32_t (*crc)(const unsigned char* p, size_t n);
};

const Crc32Peer PEERS[] = {
    {"zlib", [](const unsigned char* p, size_t n) { return uint32_t(crc32(0L, p, static_cast<uInt>(n))); }},
    {"libdeflate", [](const unsigned char* p, size_t n) { return libdeflate_crc32(0, p, n); }},
    {"isa-l", [](const unsigned char* p, size_t n) { return crc32_gzip_refl(0, p, n); }},
    {"ours", [](const unsigned char* p, size_t n) { return CRC_Memory(p, n, 0); }},
};
constexpr int OURS = 3;

std::vector<unsigned char> Make_Buffer(size_t n) {
  std::vector<unsigned char> v(n);
  uint32_t x = 0x2545F491u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  return v;
}

// Every peer gives the same value on every measured size, at two alignments, and on odd sizes.
bool All_Agree() {
  std::vector<size_t> sizes(std::begin(SIZES), std::end(SIZES));
  for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  sizes.push_back(4097);
  sizes.push_back(100003);
  const auto buf = Make_Buffer((size_t(64) << 20) + 1);
  bool ok = true;
  for (size_t n : sizes) {
    for (size_t offset : {size_t(0), size_t(1)}) {
      const uint32_t want = PEERS[0].crc(buf.data() + offset, n);
      for (const Crc32Peer& peer : PEERS) {
        const uint32_t got = peer.crc(buf.data() + offset, n);
        if (got != want) {
          std::fprintf(stderr, "crc_bench: %s gives %08X, zlib %08X (size %zu, offset %zu)\n", peer.name,
                       unsigned(got), unsigned(want), n, offset);
          ok = false;
        }
      }
    }
  }
  return ok;
}

// One buffer of the largest size for every run, made once.
const std::vector<unsigned char>& Shared_Buffer() {
  static const std::vector<unsigned char> buffer = Make_Buffer(SIZES[std::size(SIZES) - 1]);
  return buffer;
}

void Run_Crc(benchmark::State& state, int peer, size_t size) {
  const std::vector<unsigned char>& whole = Shared_Buffer();
  const std::vector<unsigned char> small(whole.begin(), whole.begin() + static_cast<long>(std::min<size_t>(size, 4096)));
  // Sizes up to 4 KB from a buffer of their own (in the cache); larger ones from the shared one.
  const unsigned char* data = size <= 4096 ? small.data() : whole.data();
  const auto crc = PEERS[peer].crc;
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc(data, size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

std::string Bench_Name(int peer, size_t size) {
  return std::string("Crc32/") + PEERS[peer].name + "/" + std::to_string(size);
}

// Keeps the time per call of every run, for the table: the median over the repetitions.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      times_[name].push_back(run.GetAdjustedCPUTime());
      wall_[name].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Median(const std::string& name, bool wall = false) const {
    std::vector<double> t = Times(name, wall);
    if (t.empty()) return 0.0;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }

  double Best(const std::string& name) const {
    const std::vector<double> t = Times(name);
    return t.empty() ? 0.0 : *std::min_element(t.begin(), t.end());
  }

 private:
  std::vector<double> Times(const std::string& name, bool wall = false) const {
    const auto& times = wall ? wall_ : times_;
    const auto it = times.find(name);
    return it == times.end() ? std::vector<double>() : it->second;
  }

  std::map<std::string, std::vector<double>> times_;  // CPU time per call
  std::map<std::string, std::vector<double>> wall_;   // wall-clock time per call
};

void Print_Table(const TableReporter& reporter) {
  std::printf("\nns per call, median CPU time of the repetitions; GB/s = 1e9 bytes per second; ratio = time of\n"
              "the faster of libdeflate and ISA-L divided by ours (above 1: ours is faster), from the medians\n"
              "of CPU time, of wall-clock time, and from the best repetition of each.\n");
  std::printf("%9s %11s %10s %10s %10s %9s %9s %7s %7s %7s\n", "size", "zlib", "libdeflate", "isa-l", "ours",
              "ours GB/s", "peer GB/s", "ratio", "wall", "best");
  auto faster_peer = [](double a, double b) { return a > 0 && b > 0 ? std::min(a, b) : std::max(a, b); };
  for (size_t size : SIZES) {
    double t[4], wall[4], best[4];
    for (int peer = 0; peer < 4; ++peer) {
      t[peer] = reporter.Median(Bench_Name(peer, size));
      wall[peer] = reporter.Median(Bench_Name(peer, size), true);
      best[peer] = reporter.Best(Bench_Name(peer, size));
    }
    const double peer_time = faster_peer(t[1], t[2]);
    const double peer_wall = faster_peer(wall[1], wall[2]);
    const double peer_best = faster_peer(best[1], best[2]);
    if (t[OURS] <= 0.0 || peer_time <= 0.0) continue;
    std::printf("%9zu %11.2f %10.2f %10.2f %10.2f %9.2f %9.2f %6.2fx %6.2fx %6.2fx\n", size, t[0], t[1], t[2], t[OURS],
                double(size) / t[OURS], double(size) / peer_time, peer_time / t[OURS], peer_wall / wall[OURS],
                peer_best / best[OURS]);
  }
}

// --crc_path=portable|carryless|carryless512 measures that path of ours instead of the one the
// processor would get (to judge processors without the wider instructions).
bool Take_Path_Argument(int& argc, char** argv) {
  const std::string prefix = "--crc_path=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) != 0) continue;
    const std::string name = arg.substr(prefix.size());
    CrcPath path;
    if (name == "portable") {
      path = CrcPath::CRC_PORTABLE;
    } else if (name == "carryless") {
      path = CrcPath::CRC_CARRYLESS;
    } else if (name == "carryless512") {
      path = CrcPath::CRC_CARRYLESS_512;
    } else {
      std::fprintf(stderr, "crc_bench: unknown path %s\n", name.c_str());
      return false;
    }
    if (!CRC_Use_Path(path)) {
      std::fprintf(stderr, "crc_bench: this processor cannot run the %s path\n", name.c_str());
      return false;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Take_Path_Argument(argc, argv)) return 1;
  if (!All_Agree()) return 1;
  for (size_t size : SIZES) {
    for (int peer = 0; peer < 4; ++peer) {
      benchmark::RegisterBenchmark(Bench_Name(peer, size).c_str(), Run_Crc, peer, size)->Unit(benchmark::kNanosecond);
    }
  }
  // By default 41 repetitions of about 10 ms in random interleaved order (an argument given wins).
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=41";
  std::string min_time = "--benchmark_min_time=0.01";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  auto given = [&](const char* prefix) {
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]).rfind(prefix, 0) == 0) return true;
    return false;
  };
  if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
  if (!given("--benchmark_min_time")) args.push_back(min_time.data());
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Print_Table(reporter);
  return 0;
}
