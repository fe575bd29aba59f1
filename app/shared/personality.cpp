/*
 * Loads numbered personality settings files and answers lookups by number, mood name and animation
 * tag. The manager's constructor tries the files in number order and lists those that load;
 * Get_Personality parses a listed file into a PersonalityClass at its first request and keeps the
 * result. Load sorts the animations by tag and indexes them by first character, and Find_Anim
 * depends on both steps. The manager owns the personalities, so the pointers it hands out end with
 * it.
 */
#include "app/shared/personality.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"
#include "platform/kernel/files.h"

namespace {

constexpr const char* PERSONALITY_FOLDER = "personalities\\";
constexpr const char* FALLBACK_FILE = "personalities\\Personality00.ini";

PersonalityManagerClass* Instance = nullptr;

// Folds only A to Z, whatever the locale. The unsigned char result stays within 0..255, the range
// of TagIndex.
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

std::string Lower_Text(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return out;
}

// The name without folder and extension.
std::string Base_Name(const char* path) {
  std::string name = path ? path : "";
  // The folder goes first, so that a dot in a folder name is not taken for an extension:
  // "a.b\Mood" gives "Mood", not "a".
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string Read_Text(const INIClass& ini, const char* section, const char* key, int size) {
  // The size counts the terminating zero, so 64 leaves room for 63 characters.
  std::vector<char> buffer(static_cast<size_t>(size), 0);
  ini.Get_String(section, key, "", buffer.data(), size);
  return std::string(buffer.data());
}

}  // namespace

// ---- Personality ---------------------------------------------------------------------------------

void PersonalityClass::Clear() {
  // Label, description, gender and delays stay as they are; Load overwrites them right after this
  // call.
  Name.clear();
  for (PersonalityMood& mood : Moods) mood = PersonalityMood();
  Anims.clear();
  for (TagSlot& slot : TagIndex) slot = TagSlot();
}

bool PersonalityClass::Load(const char* filename) {
  if (filename == nullptr) return false;
  INIClass ini;
  // Nothing is changed before this point, so a failed load keeps the earlier contents and
  // Get_Personality can try the fallback file on the same object.
  if (!ini.Load_File(filename)) return false;
  Clear();

  Label = Read_Text(ini, "HEADER", "Label", 64);
  Description = Read_Text(ini, "HEADER", "Desc", 256);
  Gender = ini.Get_Bool("HEADER", "Gender", false) ? 1 : 0;
  FidgetDelay = ini.Get_Int("HEADER", "FidgetDelay", DEFAULT_FIDGET_DELAY);
  const int speech_delay = ini.Get_Int("HEADER", "SpeechDelay", DEFAULT_SPEECH_DELAY);
  // A delay of 20000 becomes 10000 and -5 becomes 0; the warning below appears only when the value
  // was changed.
  SpeechDelay = std::clamp(speech_delay, 0, MAX_SPEECH_DELAY);
  if (SpeechDelay != speech_delay)
    DEBUG_WARN("personality", "%s: speech delay %d held at %d", filename, speech_delay, SpeechDelay);
  BlinkDelay = ini.Get_Int("HEADER", "BlinkDelay", DEFAULT_BLINK_DELAY);

  for (int i = 0; i < MOOD_COUNT; ++i) {
    char section[32];
    snprintf(section, sizeof(section), "MOOD-%d", i);
    Moods[i].Name = Read_Text(ini, section, "MoodName", 64);
    Moods[i].Number = ini.Get_Int(section, "MoodNumber", 0);
  }

  // Sections must be numbered without a gap: with BANIM-0, BANIM-1 and BANIM-3, only the first two
  // are read.
  for (int i = 0;; ++i) {
    char section[32];
    snprintf(section, sizeof(section), "BANIM-%d", i);
    if (ini.Find_Section(section) == nullptr) break;
    PersonalityAnim anim;
    anim.Tag = Read_Text(ini, section, "Tag", 64);
    // Animation numbers are bytes.
    anim.AnimNumber = std::clamp(ini.Get_Int(section, "AnimNumber", 0), 0, 255);
    Anims.push_back(std::move(anim));
  }
  // Sorting puts tags with the same first letter side by side, as the index below needs. Being
  // stable, it keeps equal tags in file order.
  std::stable_sort(Anims.begin(), Anims.end(), [](const PersonalityAnim& a, const PersonalityAnim& b) {
    return Compare_No_Case(a.Tag.c_str(), b.Tag.c_str()) < 0;
  });
  // Each slot covers one run of Anims. The tags "Wave", "idle" and "WALK" sort as idle, WALK,
  // Wave, so slot 'w' gets First 1 and Count 2.
  for (int i = 0; i < static_cast<int>(Anims.size()); ++i) {
    TagSlot& slot = TagIndex[Lower(static_cast<unsigned char>(Anims[static_cast<size_t>(i)].Tag.c_str()[0]))];
    if (slot.First < 0) slot.First = i;
    ++slot.Count;
  }
  Name = Base_Name(filename);
  return true;
}

int PersonalityClass::Find_Mood(const char* name) const {
  if (name == nullptr) return -1;
  for (const PersonalityMood& mood : Moods)
    if (Compare_No_Case(mood.Name.c_str(), name) == 0) return mood.Number;
  return -1;
}

// Searches only the run of the tag's first letter, from its end, so that of several equal tags the
// one latest in the file wins. The result points into Anims and is valid until the next Clear or
// successful Load.
const PersonalityAnim* PersonalityClass::Find_Anim(const char* tag) const {
  if (tag == nullptr) return nullptr;
  const TagSlot& slot = TagIndex[Lower(static_cast<unsigned char>(tag[0]))];
  if (slot.First < 0) return nullptr;
  for (int i = slot.First + slot.Count - 1; i >= slot.First; --i) {
    const PersonalityAnim& anim = Anims[static_cast<size_t>(i)];
    if (Compare_No_Case(anim.Tag.c_str(), tag) == 0) return &anim;
  }
  return nullptr;
}

// ---- Manager -------------------------------------------------------------------------------------

PersonalityManagerClass::PersonalityManagerClass() {
  G_ASSERT(Instance == nullptr);
  Instance = this;
  // The first number that does not load ends the list, which keeps each index in Files equal to
  // its file number. The parsed INI is dropped here; only the names are kept.
  for (int n = 0;; ++n) {
    char path[256];
    snprintf(path, sizeof(path), "%sPersonality%02d.ini", PERSONALITY_FOLDER, n);
    INIClass ini;
    if (!ini.Load_File(path)) break;
    PersonalityFileClass entry;
    entry.Path = Lower_Text(path);
    entry.BaseName = Lower_Text(Base_Name(path));
    Files.push_back(std::move(entry));
  }
}

PersonalityManagerClass::~PersonalityManagerClass() {
  for (PersonalityFileClass& file : Files) {
    if (file.Personality) file.Personality->Clear();
  }
  Files.clear();
  if (Instance == this) Instance = nullptr;
}

const PersonalityFileClass* PersonalityManagerClass::Get_File(int number) const {
  if (number < 0 || number >= Get_Count()) return nullptr;
  return &Files[static_cast<size_t>(number)];
}

PersonalityClass* PersonalityManagerClass::Get_Personality(int number) {
  if (number < 0 || number >= Get_Count()) return nullptr;
  PersonalityFileClass& file = Files[static_cast<size_t>(number)];
  if (!file.Personality) {
    auto personality = std::make_unique<PersonalityClass>();
    // After a fallback, the personality's own name is "Personality00", while the file entry keeps
    // its path. If both loads fail nothing is stored, so the next request tries again.
    if (!personality->Load(file.Path.c_str()) && !personality->Load(FALLBACK_FILE)) return nullptr;
    file.Personality = std::move(personality);
  }
  return file.Personality.get();
}

bool PersonalityManagerClass::File_Exists(const char* filename) {
  if (filename == nullptr || filename[0] == 0) return false;
  const plat::FileHandle handle = plat::Open_File(filename, plat::FILE_RIGHT_READ);
  if (handle == plat::INVALID_FILE) return false;
  plat::Close_File(handle);
  return true;
}

PersonalityManagerClass* PersonalityManagerClass::Get_Instance() { return Instance; }
