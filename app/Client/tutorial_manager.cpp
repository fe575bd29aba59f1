/*
 * Reads named tutorial steps, each a list of speech and text lines, from an INI file when the
 * manager is built, and plays one at a time. Start picks a step, repeated Next_Line calls hand out
 * its lines, and the call after the last line records the step's name for Take_Finished to
 * collect. That the tutorial as a whole is done is kept apart from this, as a small file on disk.
 */
#include "app/Client/tutorial_manager.h"

#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "Qflib/rawfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/files.h"

namespace {

constexpr const char* REPORT_HEADING = "Tutorial Manager";
TutorialManagerClass* Instance = nullptr;

// A disk file that remembers whether an operation failed.
class CheckedDiskFile : public DiskFileClass {
 public:
  explicit CheckedDiskFile(const char* name) : DiskFileClass(name) {}
  // Replaces the base class's handling with a flag that Mark_Completed tests once the file is
  // closed.
  void Error(int, bool, const char*) override { Failed = true; }
  bool Failed = false;
};

std::string Read_Value(const INIClass& ini, const char* section, const char* key) {
  StringClass text;
  ini.Get_String(text, section, key, "");
  return std::string(text.Peek_Buffer());
}

}  // namespace

TutorialManagerClass::TutorialManagerClass() {
  Steps.reserve(100);
  INIClass ini;
  if (!ini.Load_File(DEFINITION_FILE)) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "tutorialdef.ini file not found");
    return;
  }
  // Sections must be numbered from 0 without gaps: with TUTORIAL-0, TUTORIAL-1 and TUTORIAL-3
  // present, the last is not read. Speech keys in a section follow the same rule, while a missing
  // Text key just gives an empty text.
  for (int n = 0;; ++n) {
    char section[32];
    snprintf(section, sizeof(section), "TUTORIAL-%d", n);
    if (ini.Find_Section(section) == nullptr) break;

    auto step = std::make_unique<StepClass>();
    step->Name = Read_Value(ini, section, "Step");
    const bool skip_blend = ini.Get_Bool(section, "SkipBlend", false);
    for (int line = 0;; ++line) {
      char speech_key[32];
      char text_key[32];
      snprintf(speech_key, sizeof(speech_key), "Speech%d", line);
      snprintf(text_key, sizeof(text_key), "Text%d", line);
      if (ini.Find_Entry(section, speech_key) == nullptr) break;
      step->Lines.push_back({Read_Value(ini, section, speech_key), Read_Value(ini, section, text_key), skip_blend});
    }
    // The first step of a name stays; a later one is dropped and reading goes on with the next
    // section.
    if (Steps.count(step->Name) != 0) {
      Debug_Say(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "Duplicate tutorial step definition encountered");
      continue;
    }
    std::string name = step->Name;
    Steps.emplace(std::move(name), std::move(step));
  }
}

const std::vector<TutorialManagerClass::LineClass>* TutorialManagerClass::Find_Step(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto found = Steps.find(name);
  return found == Steps.end() ? nullptr : &found->second->Lines;
}

void TutorialManagerClass::Start(const char* name) {
  NextLine = 0;
  const auto found = name ? Steps.find(name) : Steps.end();
  // An unknown or null name also ends the step that was playing.
  if (found == Steps.end()) {
    Current = nullptr;
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "Tutorial step %s not found!", name ? name : "");
    return;
  }
  Current = found->second.get();
}

void TutorialManagerClass::Stop() {
  Current = nullptr;
  NextLine = 0;
}

// A step of two lines takes three calls: the third returns null and records the finish. Further
// calls return null without recording again.
const TutorialManagerClass::LineClass* TutorialManagerClass::Next_Line() {
  if (Current == nullptr) return nullptr;
  if (NextLine < Current->Lines.size()) return &Current->Lines[NextLine++];
  Finished = Current->Name;
  HasFinished = true;
  Current = nullptr;
  NextLine = 0;
  return nullptr;
}

// Answers true once per finish; asking for another name leaves the record in place.
bool TutorialManagerClass::Take_Finished(const char* name) {
  if (!HasFinished || name == nullptr || Finished != name) return false;
  HasFinished = false;
  Finished.clear();
  return true;
}

bool TutorialManagerClass::Mark_Completed() {
  CheckedDiskFile file(COMPLETED_FILE);
  const int size = static_cast<int>(std::strlen(COMPLETED_TEXT)) + 1;  // 32 bytes with the zero
  if (!file.Open(FileClass::WRITE)) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "tutorial.dat cannot be written");
    return false;
  }
  const int written = file.Write(COMPLETED_TEXT, size);
  file.Close();
  // Tested after Close, so that an error reported while closing counts too.
  if (written != size || file.Failed) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "tutorial.dat cannot be written");
    return false;
  }
  return true;
}

// Only whether the file opens matters; its content is not read.
bool TutorialManagerClass::Is_Completed() const {
  const plat::FileHandle handle = plat::Open_File(COMPLETED_FILE, plat::FILE_RIGHT_READ);
  if (handle == plat::INVALID_FILE) return false;
  plat::Close_File(handle);
  return true;
}

void TutorialManagerClass::Set_Instance(TutorialManagerClass* manager) { Instance = manager; }

TutorialManagerClass* TutorialManagerClass::Get_Instance() { return Instance; }
