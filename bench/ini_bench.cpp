// Loading a large INI text with INIClass against the inih library, on the same text in the same run.
//
//   Ini_Load           INIClass loads the text from memory and is destroyed: sections and entries
//                      in file order, each indexed by the checksum of its name.
//   Inih_Store         inih parses the same text and its handler stores every entry in a map of
//                      sections to maps of keys to values (the nearest like-for-like database).
//   Inih_Parse         inih parses the text and the handler only counts the entries (a floor: no
//                      database is built).
// Compare the bytes per second of each pair; the ratio is what matters.

#include "Qflib/ini.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <string>
#include <unordered_map>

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

BENCHMARK(Ini_Load)->Arg(200)->Arg(5000);
BENCHMARK(Inih_Store)->Arg(200)->Arg(5000);
BENCHMARK(Inih_Parse)->Arg(200)->Arg(5000);
