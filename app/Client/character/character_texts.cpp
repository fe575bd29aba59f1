/*
 * Turns numbers and strings from the player's data into the captions, texture names, list orders
 * and bar lengths the screens show. The functions keep no state between calls and work only from
 * their arguments, with the Format helper building the printf-style strings. Sorted lists come
 * back as indices into the caller's arrays, so the caller's data is not moved.
 */
#include "app/Client/character/character_texts.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "app/Client/interface/split_string.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass needs its own copy, which must be ended on
  // each path out.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  // The returned length leaves out the terminator: 255 characters still fit the buffer, 256 take
  // the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, size_t(n));
  } else {
    // Long names are kept whole instead of being cut at a fixed buffer.
    out.resize(size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, copy);
    out.resize(size_t(n));
  }
  va_end(copy);
  return out;
}

}  // namespace

const char* Skill_Level_Prefix(int32_t level) {
  static const char* const PREFIXES[10] = {"", "", "Improved", "Advanced", "Expert", "Super", "Ultra", "Master", "Extreme", "Awesome"};
  return level >= 0 && level <= 9 ? PREFIXES[level] : "";
}

SkillUpgradeTexts Build_Skill_Upgrade_Texts(const SkillUpgradeInput& in) {
  SkillUpgradeTexts out;
  // With Quest_Only_Levels at 5, a skill at level 4 needs no mission and one at level 5 does;
  // state 3 needs one at any level.
  out.Mission_Needed = in.State == 3 || in.Level >= in.Quest_Only_Levels;
  const std::string category = in.Category != nullptr ? in.Category : "";
  const struct {
    const char* Name;
    float R, G, B;
  } kinds[] = {{"Combat", 0.5f, 1.0f, 0.5f}, {"Trade", 0.75f, 0.25f, 1.0f}, {"Explore", 0.2f, 0.5f, 1.0f}};
  bool known = false;
  for (const auto& kind : kinds) {
    if (category != kind.Name) continue;
    out.Title = Format("%s %s", Skill_Level_Prefix(in.Level), in.Name.c_str());
    out.Colour[0] = kind.R, out.Colour[1] = kind.G, out.Colour[2] = kind.B;
    known = true;
  }
  if (!known) {
    out.Title = Format("%s Level %d", in.Name.c_str(), in.Level);
    out.Colour[0] = 0.0f, out.Colour[1] = 1.0f, out.Colour[2] = 1.0f;
  }
  out.Max_Level = (in.Flags & 0x40) != 0;
  // The first match wins, so the order of the tests ranks the reasons: flags 0x42 show the maximum
  // level line, not the missing points.
  if (out.Max_Level) {
    out.Requires = "Maximum Level Attained";
  } else if (out.Mission_Needed) {
    out.Requires = "Mission required to enable skill";
  } else if ((in.Flags & 0x01) != 0) {
    out.Requires = Format("Upgrade requires level %d", in.Needed_Level);
  } else if ((in.Flags & 0x08) != 0) {
    out.Requires = Format("Requires combat level %d", in.Needed_Level);
  } else if ((in.Flags & 0x10) != 0) {
    out.Requires = Format("Requires trade level %d", in.Needed_Level);
  } else if ((in.Flags & 0x20) != 0) {
    out.Requires = Format("Requires explore level %d", in.Needed_Level);
  } else if ((in.Flags & 0x02) != 0) {
    out.Requires = "Insufficient skill points";
  } else {
    out.Requires.assign(1, ' ');
  }
  out.Points = Format("Skill points available: %d", in.Skill_Points);
  out.Costs = out.Mission_Needed || out.Max_Level ? " " : Format("Upgrade costs %d skill points", in.Cost);
  // Any flag bit blocks the upgrade, even one such as 0x04 that has no text above.
  out.Upgrade_Allowed = !out.Mission_Needed && in.Flags == 0;
  return out;
}

const char* Skill_Dot_Texture(int dot, int32_t level, int32_t quest_levels, int32_t max_levels) {
  if (dot < 0) return nullptr;
  // Dots count from 0. For level 3, quest_levels 5 and max_levels 7, dots 0 to 2 use IF_DOT01, 3
  // and 4 IF_DOT00, 5 and 6 IF_DOT02, and dot 7 is hidden.
  if (dot < level) return dot < quest_levels ? "IF_DOT01.tga" : "IF_DOT03.tga";
  if (dot < max_levels) return dot < quest_levels ? "IF_DOT00.tga" : "IF_DOT02.tga";
  return nullptr;
}

std::string Skill_Row_Tool_Tip(int32_t level, int ability_count, const char* description) {
  const char* kind = ability_count > 0 ? "Activated Skill" : "Passive Skill";
  std::string text = level < 1 ? Format("Unavailable %s\n\n", kind) : Format("Level %d %s\n\n", level, kind);
  if (text.size() > 255) text.resize(255);
  if (description != nullptr && *description != '\0') {
    SplitStringBase split;
    split.Split(description, 40.0f, -1);
    for (int i = 0; i < split.Get_Line_Count(); ++i) {
      const char* line = split.Get_Line(i);
      text += line != nullptr ? line : "";
      text += '\n';
    }
  }
  text += "\nClick for description";
  return text;
}

std::string Mission_Time_Text(int64_t remaining_ms) {
  if (remaining_ms < 1) return " ";
  const int64_t s = remaining_ms / 1000;
  const int64_t m = s / 60;
  // Seconds are dropped from the first full minute on: 3661000 ms is 61 minutes and gives "1:01",
  // while 59999 ms gives "59 secs".
  if (m != 0) return Format("%d:%02d", int(m / 60), int(m % 60));
  return Format("%d secs", int(s));
}

int32_t Clamp_Mission_Time(int64_t time, bool* above) {
  // INT_MAX itself does not count as above, and a time below the range is clamped without being
  // reported.
  if (above != nullptr) *above = time > INT_MAX;
  if (time > INT_MAX) return INT_MAX;
  if (time < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(time);
}

std::vector<int> Sort_Missions(const std::vector<int32_t>& start_times, const std::vector<bool>& named) {
  std::vector<int> list;
  for (size_t i = 0; i < start_times.size() && i < named.size(); ++i)
    if (named[i]) list.push_back(int(i));
  // Start times 10, 30, 10, all named, give the indices 1, 0, 2.
  std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return start_times[size_t(a)] > start_times[size_t(b)]; });
  return list;
}

void Faction_Bars(float reaction, float* love, float* hate) {
  float v = reaction * 0.0001f;
  v = std::clamp(v, -1.0f, 1.0f);
  float l, h;
  if (v >= 0.1f) {
    l = v, h = 0.0f;
  } else if (v <= -0.1f) {
    l = 0.0f, h = -v;
  } else {
    // Near neutral the two values share a total of 0.1: reaction 0 gives 0.05 each, and reaction
    // 200 gives 0.07 love and 0.03 hate.
    l = v + 0.05f, h = 0.05f - v;
  }
  if (love != nullptr) *love = l;
  if (hate != nullptr) *hate = h;
}

std::vector<int> Faction_Order(const std::vector<int32_t>& orders) {
  // Every item is visited: by its order, items of one order in array order, so a repeated order or one
  // above 20 no longer hides a faction.
  std::vector<int> visited(orders.size());
  for (size_t i = 0; i < orders.size(); ++i) visited[i] = int(i);
  // Orders 5, 30, 5 give the indices 0, 2, 1.
  std::stable_sort(visited.begin(), visited.end(), [&](int a, int b) { return orders[size_t(a)] < orders[size_t(b)]; });
  return visited;
}
