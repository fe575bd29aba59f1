// Loading a large INI text with INIClass against the inih library, on the same text in the same run.
//
//   Ini_Load           INIClass loads the text from memory and is destroyed: sections and entries
//                      in file order, each indexed by the checksum of its name.
//   Inih_Store         inih parses the same text and its handler stores every entry in a map of
//                      sections to maps of keys to values (the nearest like-for-like database).
//   Inih_Parse         inih parses the text and the handler only counts the entries (a floor: no
//                      database is built).
// Each runs on texts of 200, 1,000 and 5,000 sections (52 KB to 1.3 MB). After the usual output the
// ratios to inih are printed (inih time / our time, above 1: ours is faster), then the time per byte
// of each size against that of 200 sections: a cost that grows with the text alone stays at 1.

#include "Qflib/ini.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/support/peer_ratio.h"

namespace {

// Sections "Section<n>" with a comment, ten entries of mixed value forms, and a blank line each.
std::string Make_Text(int sections) {
  std::string text;
  text.reserve(static_cast<size_t>(sections) * 260);
  char line[128];
  for (int s = 0; s < sections; ++s) {
    std::snprintf(line, sizeof(line), "[Section%d]\n; settings of object %d\n", s, s);
    text += line;
    for (int e = 0; e < 10; ++e) {
      switch (e % 4) {
        case 0: std::snprintf(line, sizeof(line), "Key%d=%d\n", e, s * 10 + e); break;
        case 1: std::snprintf(line, sizeof(line), "Name%d = Object_%d_%d ; note\n", e, s, e); break;
        case 2: std::snprintf(line, sizeof(line), "Color%d=%d,%d,%d\n", e, s % 256, e * 20, 255 - e); break;
        default: std::snprintf(line, sizeof(line), "Scale%d = %d.%03d\n", e, e, s % 1000); break;
      }
      text += line;
    }
    text += "\n";
  }
  return text;
}

const std::string& Text(int sections) {
  static std::unordered_map<int, std::string> texts;
  auto it = texts.find(sections);
  if (it == texts.end()) it = texts.emplace(sections, Make_Text(sections)).first;
  return it->second;
}

void Ini_Load(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    INIClass ini;
    BufferSourceClass source(text.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(ini.Load(source));
    benchmark::DoNotOptimize(ini.Section_Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

using SectionMap = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

int Store_Handler(void* user, const char* section, const char* name, const char* value) {
  auto& sections = *static_cast<SectionMap*>(user);
  sections[section].emplace(name, value);
  return 1;
}

void Inih_Store(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SectionMap sections;
    benchmark::DoNotOptimize(ini_parse_string(text.c_str(), &Store_Handler, &sections));
    benchmark::DoNotOptimize(sections.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

int Count_Handler(void* user, const char*, const char*, const char*) {
  ++*static_cast<long*>(user);
  return 1;
}

void Inih_Parse(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    long count = 0;
    benchmark::DoNotOptimize(ini_parse_string(text.c_str(), &Count_Handler, &count));
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

constexpr int SIZES[] = {200, 1000, 5000};

BENCHMARK(Ini_Load)->Arg(SIZES[0])->Arg(SIZES[1])->Arg(SIZES[2]);
BENCHMARK(Inih_Store)->Arg(SIZES[0])->Arg(SIZES[1])->Arg(SIZES[2]);
BENCHMARK(Inih_Parse)->Arg(SIZES[0])->Arg(SIZES[1])->Arg(SIZES[2]);

int main(int argc, char** argv) {
  std::vector<peer_ratio::Pair> store, parse;
  for (int n : SIZES) {
    const std::string arg = std::to_string(n);
    const std::string label = arg + " sections";
    store.push_back({label, "Ini_Load/" + arg, "Inih_Store/" + arg});
    parse.push_back({label, "Ini_Load/" + arg, "Inih_Parse/" + arg});
  }
  return peer_ratio::Run_With_Ratios(
      argc, argv, {{"inih storing every entry", store}, {"inih parsing alone", parse}},
      [](const peer_ratio::Reporter& reporter) {
        std::printf("\nTime per byte (cpu) against that of %d sections:\n", SIZES[0]);
        std::printf("%-16s %10s %10s %10s\n", "", "ours", "inih store", "inih parse");
        const auto per_byte = [&](const char* name, int n) {
          const double t = reporter.Median(std::string(name) + "/" + std::to_string(n), true);
          return t / double(Text(n).size());
        };
        for (int n : SIZES) {
          std::printf("%-16s", (std::to_string(n) + " sections").c_str());
          for (const char* name : {"Ini_Load", "Inih_Store", "Inih_Parse"}) {
            const double base = per_byte(name, SIZES[0]);
            std::printf(" %10.2f", base > 0.0 ? per_byte(name, n) / base : 0.0);
          }
          std::printf("\n");
        }
      });
}
