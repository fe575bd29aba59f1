/*
 * Resolves one movie of the INI data into a plan of copied values. Read_Movie3D_Plan first settles
 * the section and movie number, then walks the object names, their channel lists and their
 * animation entries, and last checks the light, ship and camera indices against the objects that
 * were kept. Random draws come in the order row, animation ids, light file, from the generator the
 * caller passes in, so moving a draw changes the plan that a given seed yields.
 */
#include "app/Client/movies/movie3d_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/movies/movie_text.h"
#include "base/report/debug_report.h"

namespace {

// Row 0 is a placeholder that Movie3D_Builtin_Row never returns.
const Movie3DRow BUILTIN_ROWS[MOVIE3D_ROW_COUNT] = {
    {"", -1}, {"LONDON", 0}, {"LONDON", 1}, {"LONDON", 2}, {"JOVE", 0}, {"MARS", 0},
};

// The generator is built on the first call, which is when the clock is read. Seeding assigns over
// the same object, so references already handed out see the new seed.
RandomClass& Random_Instance() {
  static RandomClass random(uint32_t(std::time(nullptr)));
  return random;
}

// A run of commas, spaces and tabs is one separator, so "a, b,,c" gives a, b and c. Null and a
// text of separators alone give an empty list.
std::vector<std::string> Split_List(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  const char* p = text;
  while (*p != '\0') {
    const size_t skip = std::strspn(p, ", \t");
    p += skip;
    if (*p == '\0') break;
    const size_t length = std::strcspn(p, ", \t");
    out.emplace_back(p, length);
    p += length;
  }
  return out;
}

// The format must take exactly one long long; a result longer than 31 characters is cut.
std::string Key(const char* format, long long n) {
  char key[32];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

// An index into the models, or -1 (a value outside them is reported).
int32_t Checked_Index(const INIClass& ini, const char* section, const char* key, size_t count) {
  const int value = ini.Get_Int(section, key, 0);
  // A missing key reads as 0, the first model. Without models a missing key gives -1 silently,
  // while a written 0 goes on to the report.
  if (value < 0 || (count == 0 && ini.Get_Value(section, key) == nullptr)) return -1;
  if (size_t(value) >= count) {
    char text[96];
    std::snprintf(text, sizeof text, "%s index %d is not one of the movie's %zu models", key, value, count);
    Fail_If_Reported(text, TESS_SOURCE_NAME, __LINE__);
    return -1;
  }
  return value;
}

}  // namespace

const Movie3DRow& Movie3D_Builtin_Row(int index) {
  // An index outside 1 to 5 falls back to row 1.
  return BUILTIN_ROWS[(index >= 1 && index < MOVIE3D_ROW_COUNT) ? index : 1];
}

RandomClass& Movie3D_Random() { return Random_Instance(); }
void Seed_Movie3D_Random(uint32_t seed) { Random_Instance() = RandomClass(seed); }

std::string Build_Section_Path(const std::string& section, std::initializer_list<const char*> names) {
  std::string path = section;
  for (const char* name : names) {
    if (name == nullptr || *name == '\0') {
      G_Assert_Failed("str && *str", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    path += '\\';
    path += name;
  }
  return path;
}

Movie3DPlan Read_Movie3D_Plan(const INIClass& ini, int32_t movie_index, RandomClass& random) {
  Movie3DPlan plan;
  plan.MovieIndex = movie_index;
  if (movie_index == 0) {
    std::string section = ini.Get_String("TEST", "Section", "").Peek_Buffer();
    if (section.size() > size_t(MOVIE3D_SECTION_MAX)) section.resize(MOVIE3D_SECTION_MAX);
    plan.Row.Section = section;
    plan.Row.Movie = ini.Get_Int("TEST", "Play", -1);
    if (plan.Row.Section.empty() || plan.Row.Movie == -1) {
      plan.MovieIndex = random.Get_Range(1, MOVIE3D_ROW_COUNT - 1);
      plan.Row = Movie3D_Builtin_Row(plan.MovieIndex);
    }
  } else {
    plan.Row = Movie3D_Builtin_Row(movie_index);
  }
  const std::string& s = plan.Row.Section;
  const char* section = s.c_str();

  const std::vector<std::string> names = Split_List(ini.Get_Value(section, Key("Movie%lld", plan.Row.Movie).c_str()));
  // Loaded stays false, and the light, index and sound members keep their defaults.
  if (names.empty()) return plan;
  plan.Loaded = true;

  for (const std::string& name : names) {
    const std::string object_path = Build_Section_Path(s, {name.c_str()});
    std::vector<std::vector<std::string>> channels;
    // Channel numbers must have no gap: with Channel0 and Channel2 alone the loop ends at 1.
    for (long long k = 0;; ++k) {
      const char* list = ini.Get_Value(object_path.c_str(), Key("Channel%lld", k).c_str());
      if (list == nullptr) break;
      channels.push_back(Split_List(list));
    }
    const char* mesh = ini.Get_Value(object_path.c_str(), "Mesh");
    // A skipped object takes no position: if the second of three has no mesh, index 1 is the
    // third.
    if (mesh == nullptr || *mesh == '\0') continue;
    Movie3DObject object;
    object.Name = name;
    object.Mesh = mesh;
    object.ChannelCount = int32_t(channels.size());
    for (size_t channel = 0; channel < channels.size(); ++channel) {
      for (const std::string& entry : channels[channel]) {
        const std::string anim_path = Build_Section_Path(s, {"ANIM", entry.c_str()});
        const char* ids_text = ini.Get_Value(anim_path.c_str(), "AnimID");
        std::vector<std::string> ids = Split_List(ids_text != nullptr ? ids_text : "0");
        // Keeps the upper bound of the draw below from becoming -1.
        if (ids.empty()) ids.push_back("0");
        const int pick = random.Get_Range(0, int(ids.size()) - 1);
        const int32_t id = Movie_Read_Int(ids[size_t(pick)].c_str());
        const char* anim = ini.Get_Value(anim_path.c_str(), Key("Anim%lld", id).c_str());
        if (anim == nullptr) break;  // the rest of the channel's list is skipped
        Movie3DAnimation animation;
        animation.Channel = int32_t(channel);
        animation.Key = id;
        animation.Name = anim;
        animation.Cycle = ini.Get_Bool(anim_path.c_str(), "Cycle", false);
        animation.Delete = ini.Get_Bool(anim_path.c_str(), "Delete", false);
        animation.Backward = ini.Get_Bool(anim_path.c_str(), "Backward", false);
        object.Animations.push_back(std::move(animation));
      }
    }
    plan.Objects.push_back(std::move(object));
  }

  // The light file: one of Lights picked, Light0 when the picked one is empty.
  int lights = ini.Get_Int(section, "Lights", 1);
  // Lights 3 draws from 0 to 2; zero or less leaves just Light0.
  if (lights < 1) lights = 1;
  const int picked = random.Get_Range(0, lights - 1);
  const char* light = ini.Get_Value(section, Key("Light%lld", picked).c_str());
  if (light == nullptr || *light == '\0') light = ini.Get_Value(section, "Light0");
  plan.LightFile = light != nullptr ? light : "";

  const size_t count = plan.Objects.size();
  plan.LightIndex = Checked_Index(ini, section, "Light", count);
  plan.ShipIndex = Checked_Index(ini, section, "Ship", count);
  plan.CameraIndex = Checked_Index(ini, section, "Camera", count);
  plan.SoundSection = Build_Section_Path(s, {"SFX"});
  return plan;
}
