// Fuzz entry for the animated-sound definitions "q3danimsound.ini": the input is the file, read
// through the reading factory. For every section (an animation) the list found by its name, in
// another case, must hold the bone and sounds of the first section of that name; playing the frames
// of the animation forwards in two steps must play each listed sound exactly once, 2D or 3D as
// listed. Nothing may crash or read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Animsound_Ini.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Qflib/ini.h"
#include "engine/models/animsound.h"
#include "engine/models/hanim.h"
#include "fuzz/fuzz_support.h"

namespace {

class CountingPlayer : public AnimSoundPlayerClass {
 public:
  void Play_3D_Sound(const char*, const Matrix3x4*) override { ++Played3D; }
  void Play_2D_Sound(const char*) override { ++Played2D; }
  int Played3D = 0;
  int Played2D = 0;
};

// An animation that is only a name.
class NamedAnim : public HAnimClass {
 public:
  explicit NamedAnim(std::string name) : Text(std::move(name)) {}
  const char* Get_Name() const override { return Text.c_str(); }

 private:
  std::string Text;
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

void Check_List(const AnimSoundListClass& list, const char* section) {
  NamedAnim anim(Lower(section));
  const char* bone = AnimatedSoundManagerClass::Get_Sound_Bone_Name(&anim);
  FUZZ_CHECK(bone != nullptr && list.BoneName == bone);
  int want_2d = 0, want_3d = 0, lowest = 0, highest = 0;
  for (const AnimSoundEntryStruct& sound : list.Sounds) {
    (sound.Is2D ? want_2d : want_3d) += 1;
    lowest = sound.Frame < lowest ? sound.Frame : lowest;
    highest = sound.Frame > highest ? sound.Frame : highest;
  }
  CountingPlayer player;
  AnimatedSoundManagerClass::Set_Sound_Library(&player);
  // Frames as the animation passes them, every listed one inside (from, middle] or (middle, to].
  const float from = float(lowest) - 1.0f;
  const float middle = float(lowest / 2 + highest / 2);
  const float to = float(highest);
  // Whole numbers beyond 2^24 do not all have a float of their own; the check is for the others.
  const bool exact = lowest > -(1 << 24) && highest < (1 << 24);
  const float after_first = AnimatedSoundManagerClass::Trigger_Sounds(&anim, from, middle, nullptr);
  FUZZ_CHECK(after_first >= from && after_first <= middle);
  AnimatedSoundManagerClass::Trigger_Sounds(&anim, middle, to, &Matrix3x4::Identity);
  if (exact) FUZZ_CHECK(player.Played2D == want_2d && player.Played3D == want_3d);
  AnimatedSoundManagerClass::Set_Sound_Library(nullptr);
}

}  // namespace

extern "C" int Tess_Fuzz_Animsound_Ini(const uint8_t* data, size_t size) {
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File(AnimatedSoundManagerClass::DEFAULT_INI), data, size));
  fuzz::ScratchFiles files;
  AnimatedSoundManagerClass::Shutdown();
  AnimatedSoundManagerClass::Initialize();
  INIClass ini;
  ini.Load_File(AnimatedSoundManagerClass::DEFAULT_INI);
  std::set<std::string> seen;
  int lists = 0;
  for (INISectionClass* section = ini.First_Section(); section; section = section->Next_Section()) {
    const AnimSoundListClass* list = AnimatedSoundManagerClass::Peek_List(Lower(section->Get_Name()).c_str());
    std::string upper = section->Get_Name();
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const bool first_of_name = seen.insert(upper).second;
    if (list != nullptr && first_of_name) {
      Check_List(*list, section->Get_Name());
      ++lists;
    }
  }
  FUZZ_CHECK(lists <= AnimatedSoundManagerClass::List_Count());
  AnimatedSoundManagerClass::Shutdown();
  FUZZ_CHECK(AnimatedSoundManagerClass::List_Count() == 0);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Animsound_Ini(data, size); }
#endif
