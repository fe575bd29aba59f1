// Runs one fuzz target over saved inputs, as the fuzzer replays a corpus, without the fuzzer:
//   fuzz_replay <target> <file or folder>...
// A folder stands for the files in it, taken in name order. A finding ends the process as it would end
// the fuzzer's (an abort or a crash); an unknown target or an unreadable input is reported and fails.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_replay.h"

namespace {

const fuzz::ReplayTarget* Find_Target(const char* name) {
  for (size_t i = 0; i < fuzz::Replay_Target_Count; ++i) {
    if (std::strcmp(fuzz::Replay_Targets[i].Name, name) == 0) return &fuzz::Replay_Targets[i];
  }
  return nullptr;
}

// The input files an argument names, or false (with a report) when it names nothing readable.
bool Add_Inputs(const char* argument, std::vector<std::filesystem::path>& inputs) {
  std::error_code error;
  const std::filesystem::path path(argument);
  if (std::filesystem::is_directory(path, error)) {
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      if (it->is_regular_file(error)) files.push_back(it->path());
    }
    if (error) {
      std::fprintf(stderr, "fuzz_replay: cannot list %s: %s\n", argument, error.message().c_str());
      return false;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
  }
  if (std::filesystem::is_regular_file(path, error)) {
    inputs.push_back(path);
    return true;
  }
  std::fprintf(stderr, "fuzz_replay: %s is neither a file nor a folder\n", argument);
  return false;
}

bool Read_Input(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\ntargets:");
    for (size_t i = 0; i < fuzz::Replay_Target_Count; ++i) std::fprintf(stderr, " %s", fuzz::Replay_Targets[i].Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const fuzz::ReplayTarget* target = Find_Target(argv[1]);
  if (target == nullptr) {
    std::fprintf(stderr, "fuzz_replay: no target named %s\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    if (!Add_Inputs(argv[i], inputs)) return 1;
  }
  std::vector<uint8_t> bytes;
  for (const std::filesystem::path& input : inputs) {
    if (!Read_Input(input, bytes)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
      return 1;
    }
    // The fuzzer never hands a target a null pointer, not even for an empty input.
    static const uint8_t empty = 0;
    target->Entry(bytes.empty() ? &empty : bytes.data(), bytes.size());
  }
  std::printf("fuzz_replay: %s ran %zu inputs\n", target->Name, inputs.size());
  return 0;
}
