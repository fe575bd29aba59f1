/*
 * Reads sound definitions from an INI into one list per animation and plays the sounds whose
 * frames an animation has just passed. Every list is owned by one vector, and a map keyed by
 * upper-cased section name points into it. Loading happens once: while lists are held, a further
 * Initialize does nothing until Shutdown. Lookups start from the animation's name, and playback
 * goes to the installed player.
 */
#include "engine/models/animsound.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/wwfile.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/models/hanim.h"

std::unordered_map<std::string, AnimSoundListClass*> AnimatedSoundManagerClass::SoundLists;
// Owns the lists that SoundLists points at. Each is allocated on its own, so those pointers stay
// valid while the vector grows.
std::vector<std::unique_ptr<AnimSoundListClass>> AnimatedSoundManagerClass::AllLists;
AnimSoundPlayerClass* AnimatedSoundManagerClass::SoundPlayer = nullptr;

namespace {

// Folds ASCII letters only and turns null into an empty string. Storing and looking up both go
// through here, which is what makes section names match in any case.
std::string Upper(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A whole number at the start of the text (blanks first); 0 when there is none, clamped to int.
int To_Int(const std::string& text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Where long is no wider than int these two tests never hold, and strtol itself has already
  // clamped the value.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// "frame,sound[,kind]" split at every comma, empty pieces after the first dropped; false for fewer
// than 2 or more than 3 pieces.
bool Parse_Sound(const char* value, AnimSoundEntryStruct& entry) {
  std::vector<std::string> pieces;
  std::string text = value ? value : "";
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty first piece is kept so that the frame holds its place: ",boom" gives frame 0 and
    // "boom", while "10,,boom" gives just "10" and "boom".
    if (pieces.empty() || !piece.empty()) pieces.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (pieces.size() < 2 || pieces.size() > 3) return false;
  entry.Frame = To_Int(pieces[0]);
  entry.SoundName = Trim(pieces[1]);
  entry.Is2D = pieces.size() == 3 && To_Int(pieces[2]) == 2;
  return true;
}

}  // namespace

void AnimatedSoundManagerClass::Initialize(const char* ini_name) {
  // A load that yielded no list leaves AllLists empty, so a later call may try again.
  if (!AllLists.empty() || !TheFileFactory) return;
  FileClass* file = TheFileFactory->Get_File(ini_name ? ini_name : DEFAULT_INI);
  if (!file) return;
  if (file->Is_Available()) {
    INIClass ini(*file);
    Initialize(ini);
  }
  TheFileFactory->Return_File(file);
}

void AnimatedSoundManagerClass::Initialize(const INIClass& ini) {
  if (!AllLists.empty()) return;
  for (INISectionClass* section = ini.First_Section(); section; section = section->Next_Section()) {
    auto list = std::make_unique<AnimSoundListClass>();
    for (INIEntryClass* entry = section->First_Entry(); entry; entry = entry->Next_Entry()) {
      // This key is matched in exact case. The keys of other entries are ignored; only their
      // values count.
      if (std::strcmp(entry->Get_Key(), "BoneName") == 0) {
        list->BoneName = entry->Get_Value() ? entry->Get_Value() : "";
        continue;
      }
      AnimSoundEntryStruct sound;
      if (Parse_Sound(entry->Get_Value(), sound)) list->Sounds.push_back(std::move(sound));
    }
    if (list->Sounds.empty()) continue;  // a section with only its bone name is dropped
    // A later section of the same name still goes into AllLists and counts in List_Count, but
    // Peek_List never finds it.
    SoundLists.emplace(Upper(section->Get_Name()), list.get());  // the first section of a name keeps it
    AllLists.push_back(std::move(list));
  }
}

void AnimatedSoundManagerClass::Shutdown() {
  SoundLists.clear();
  AllLists.clear();
}

const AnimSoundListClass* AnimatedSoundManagerClass::Peek_List(const char* anim_name) {
  if (!anim_name) return nullptr;
  auto it = SoundLists.find(Upper(anim_name));
  return it == SoundLists.end() ? nullptr : it->second;
}

const char* AnimatedSoundManagerClass::Get_Sound_Bone_Name(const HAnimClass* anim) {
  if (!anim) return nullptr;
  const AnimSoundListClass* list = Peek_List(anim->Get_Name());
  // The text belongs to the list and is valid until Shutdown.
  return list ? list->BoneName.c_str() : nullptr;
}

float AnimatedSoundManagerClass::Trigger_Sounds(const HAnimClass* anim, float prev_frame, float frame,
                                                const Matrix3x4* transform) {
  if (!SoundPlayer || !anim) return prev_frame;
  const AnimSoundListClass* list = Peek_List(anim->Get_Name());
  if (!list || list->Sounds.empty()) return prev_frame;
  float result = prev_frame;
  for (const AnimSoundEntryStruct& sound : list->Sounds) {
    const float f = float(sound.Frame);
    // The lower end is open so that a sound is not repeated when its frame comes back as
    // prev_frame. With sounds at 5 and 10, going from 4 to 10 plays both and returns 10; going on
    // to 12 plays neither. When frame is not above prev_frame, as after a loop wraps, nothing
    // plays.
    if (prev_frame < f && f <= frame) {
      if (sound.Is2D)
        SoundPlayer->Play_2D_Sound(sound.SoundName.c_str());
      else
        SoundPlayer->Play_3D_Sound(sound.SoundName.c_str(), transform);
      result = f;
    }
  }
  return result;
}

void AnimatedSoundManagerClass::Install_Engine_Hooks() {
  // Initialize is overloaded; the lambda picks the version that takes a file name, where null
  // means the default file.
  QF3DHooks.Animated_Sound_Init = [](const char* name) { Initialize(name); };
  QF3DHooks.Animated_Sound_Shutdown = &Shutdown;
}

void AnimatedSoundManagerClass::Remove_Engine_Hooks() {
  QF3DHooks.Animated_Sound_Init = nullptr;
  QF3DHooks.Animated_Sound_Shutdown = nullptr;
}
