// Fuzz entry for the narrator's tutorial files: the first byte says what stands in the working folder
// as the completion marker "tutorial.dat" (bit 0: a file holding the rest of the input, bit 1: a
// folder), the rest is "tutorialdef.ini". The manager reads the definitions; every step the file
// names is started and walked to its end, and must give as many lines as the file lists for the
// first section of that name and then report itself finished, once. The marker is asked for and
// written; once written it must be found.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Tutorial.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "app/Client/figures/tutorial_manager.h"
#include "fuzz/fuzz_support.h"

namespace {

// The working folder moved to the scratch folder while this lives.
class InScratchFolder {
 public:
  InScratchFolder() : Previous(std::filesystem::current_path()) {
    std::filesystem::current_path(fuzz::Scratch_Folder());
  }
  ~InScratchFolder() { std::filesystem::current_path(Previous); }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  std::filesystem::path Previous;
};

// The lines the file lists for each step name, from the first section of the name.
int Listed_Lines(const INIClass& ini, const char* section) {
  int lines = 0;
  for (;; ++lines) {
    const std::string key = "Speech" + std::to_string(lines);
    if (ini.Find_Entry(section, key.c_str()) == nullptr) return lines;
  }
}

}  // namespace

extern "C" int Tess_Fuzz_Tutorial(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t marker = in.Byte();
  const std::string definitions = fuzz::Scratch_File(TutorialManagerClass::DEFINITION_FILE);
  const std::string completed = fuzz::Scratch_File(TutorialManagerClass::COMPLETED_FILE);
  FUZZ_CHECK(fuzz::Write_File(definitions, in.Rest(), in.Rest_Size()));
  std::error_code ignored;
  std::filesystem::remove_all(completed, ignored);
  if (marker & 2) {
    std::filesystem::create_directory(completed, ignored);
  } else if (marker & 1) {
    FUZZ_CHECK(fuzz::Write_File(completed, in.Rest(), in.Rest_Size()));
  }

  fuzz::ScratchFiles files;
  InScratchFolder here;
  TutorialManagerClass manager;
  INIClass ini;
  ini.Load_File(TutorialManagerClass::DEFINITION_FILE);
  std::set<std::string> seen;
  for (int n = 0;; ++n) {
    const std::string section = "TUTORIAL-" + std::to_string(n);
    if (ini.Find_Section(section.c_str()) == nullptr) break;
    StringClass name;
    ini.Get_String(name, section.c_str(), "Step", "");
    if (!seen.insert(name.Peek_Buffer()).second) continue;
    const auto* lines = manager.Find_Step(name.Peek_Buffer());
    FUZZ_CHECK(lines != nullptr && int(lines->size()) == Listed_Lines(ini, section.c_str()));
    manager.Start(name.Peek_Buffer());
    for (size_t i = 0; i < lines->size(); ++i) FUZZ_CHECK(manager.Next_Line() == &(*lines)[i]);
    FUZZ_CHECK(manager.Next_Line() == nullptr);
    FUZZ_CHECK(manager.Take_Finished(name.Peek_Buffer()));
    FUZZ_CHECK(!manager.Take_Finished(name.Peek_Buffer()));
  }
  FUZZ_CHECK(manager.Get_Step_Count() == int(seen.size()));

  (void)manager.Is_Completed();
  if (manager.Mark_Completed()) FUZZ_CHECK(manager.Is_Completed());
  std::filesystem::remove_all(completed, ignored);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Tutorial(data, size); }
#endif
