#pragma once
// Ratios of a module's speed to a peer library's, for the benchmarks that measure both on the same
// work in the same run.
//
// Run_With_Ratios runs the registered benchmarks (by default 41 short repetitions of about 10 ms
// each, in random interleaved order, so that a slow spell of a shared machine falls on both sides
// alike), keeps the
// time per iteration of every repetition, and after the usual output prints one line per pair: the
// median time of each side and the ratio peer time / our time (above 1: ours is faster), from the
// CPU time (what the process itself spent, the figure to quote on a busy machine) and from the
// wall-clock time. Pin the program to one processor (taskset -c N) for steady figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace peer_ratio {

struct Pair {
  std::string Label;  // what the line measures
  std::string Ours;   // benchmark names as registered (with their arguments, e.g. "Sha1/1024")
  std::string Peer;
};

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // The name as registered, without the suffixes of options such as a minimum time.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (run.error_occurred) {
        failed_.emplace(name, run.error_message);
        continue;
      }
      Times& t = times_[name];
      t.Cpu.push_back(run.GetAdjustedCPUTime());
      t.Real.push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median time per iteration of a benchmark, 0 when it did not run. The unit is the one the
  // benchmark reports in; both sides of a pair must use the same.
  double Median(const std::string& name, bool cpu) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return 0.0;
    std::vector<double> t = cpu ? it->second.Cpu : it->second.Real;
    if (t.empty()) return 0.0;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }

  // The benchmarks that failed (a run that ended with an error), each with its first error.
  const std::map<std::string, std::string>& Failed() const { return failed_; }

  size_t Repetitions(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second.Cpu.size();
  }

  void Print_Ratios(const std::vector<Pair>& pairs, const char* peer_name) const {
    std::printf("\nMedians of the repetitions, time per iteration in the benchmarks' unit; ratio = %s time /\n"
                "our time (above 1: ours is faster).\n",
                peer_name);
    std::printf("%-28s %5s %12s %12s %9s %9s\n", "", "reps", "ours (cpu)", "peer (cpu)", "ratio", "ratio/wall");
    for (const Pair& p : pairs) {
      const double ours = Median(p.Ours, true), peer = Median(p.Peer, true);
      const double ours_wall = Median(p.Ours, false), peer_wall = Median(p.Peer, false);
      if (ours <= 0.0 || peer <= 0.0) {
        // A side that failed leaves its line without a ratio, said as such; one that did not run, none.
        for (const std::string* name : {&p.Ours, &p.Peer})
          if (const auto f = failed_.find(*name); f != failed_.end())
            std::printf("%-28s failed: %s: %s\n", p.Label.c_str(), name->c_str(), f->second.c_str());
        continue;
      }
      std::printf("%-28s %5zu %12.4g %12.4g %8.2fx %8.2fx\n", p.Label.c_str(), Repetitions(p.Ours), ours, peer,
                  peer / ours, ours_wall > 0.0 ? peer_wall / ours_wall : 0.0);
    }
  }

 private:
  struct Times {
    std::vector<double> Cpu;
    std::vector<double> Real;
  };
  std::map<std::string, Times> times_;
  std::map<std::string, std::string> failed_;
};

// Pairs measured against one peer, for a program that sets its module against several.
struct Group {
  std::string PeerName;
  std::vector<Pair> Pairs;
};

// Runs the benchmarks with the defaults above (an argument given on the command line wins) and
// prints the ratios of each group's pairs. Returns the program's exit status: 1 when a benchmark failed.
// after, when given, runs once the ratios are printed, with the reporter's medians at hand.
inline int Run_With_Ratios(int argc, char** argv, const std::vector<Group>& groups,
                           const std::function<void(const Reporter&)>& after = {}) {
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
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Group& g : groups) reporter.Print_Ratios(g.Pairs, g.PeerName.c_str());
  if (after) after(reporter);
  return reporter.Failed().empty() ? 0 : 1;
}

// The same for pairs against one peer.
inline int Run_With_Ratios(int argc, char** argv, const std::vector<Pair>& pairs, const char* peer_name) {
  return Run_With_Ratios(argc, argv, std::vector<Group>{{peer_name, pairs}});
}

}  // namespace peer_ratio
