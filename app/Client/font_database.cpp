/*
 * Reads the text system's fonts, colours, effects and text entries from INI files and answers
 * lookups by name. Construction loads the set-ups, then the colours and effects, and last picks
 * the set-up for the current display and creates its fonts, so the display size hook must be in
 * place by then. Sections may name templates, which are read recursively before the section's own
 * keys override them. Screen files are parsed and unloaded later; each filed entry remembers its
 * file, so unloading takes back only what that file brought. Lookups hand out pointers into the
 * database's own storage.
 */
#include "app/Client/font_database.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Client/font32bit.h"
#include "base/report/debug_report.h"

namespace {

// Not owned: Set_Instance only stores the pointer, and the destructor clears it when it refers to
// the database being destroyed.
FontDatabaseClass* Instance = nullptr;

struct NamedNumber {
  const char* Name;
  int Number;
};

constexpr NamedNumber EFFECT_TYPES[] = {
    {"PULSE", 1},     {"BLINK", 2},   {"ROTATE", 3},  {"FADE", 4},    {"RANDLETTER", 5},     {"LETTER", 6},
    {"SCROLL", 7},    {"MOVE", 8},    {"SCALE", 9},   {"WIPE", 10},   {"GLOW", 11},          {"DROP", 12},
    {"STAY", 13},     {"SHAKE", 14},  {"TOGGLE", 15}, {"REVERT", 16}, {"SCROLL_REVERT", 17}, {"CYCLE", 18},
    {"SWITCH", 19},   {"STRETCH", 20},
};
// UP and TOP share a number, as do DOWN and BOTTOM, because the same table serves an effect's
// direction and an entry's Justify.
constexpr NamedNumber DIRECTIONS[] = {{"UP", 1},   {"TOP", 1},   {"DOWN", 2},   {"BOTTOM", 2},
                                      {"LEFT", 3}, {"RIGHT", 4}, {"RANDOM", 5}};
constexpr NamedNumber BLEND_TYPES[] = {{"SCREEN", 1},  {"ADDITIVE", 2}, {"MULTIPLY", 3},
                                       {"INVERSE", 4}, {"OPAQUE", 5},   {"ALPHA_TEST", 6}};

// Compares without regard to case, so "fade" finds 4 among the effect types. No table uses 0,
// which is left to mean a missing or unknown word.
template <size_t N>
int Find_Number(const NamedNumber (&table)[N], const char* word) {
  if (word == nullptr) return 0;
  for (const NamedNumber& n : table) {
    if (strcasecmp(n.Name, word) == 0) return n.Number;
  }
  return 0;
}

std::string Numbered(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Visits every section "format" % n that the file holds, from 0 up, until ten numbers in a row miss.
template <class Visit>
void For_Numbered_Sections(const INIClass& ini, const char* format, Visit visit) {
  // Counts misses in a row, not in total. With sections 0, 1 and 5, numbers 2 to 4 are passed over
  // and the scan ends after 6 to 15 have missed.
  for (int n = 0, missing = 0; missing < FontDatabaseClass::MAX_MISSING_NUMBERS; ++n) {
    const std::string name = Numbered(format, n);
    if (ini.Find_Section(name.c_str()) == nullptr) {
      ++missing;
      continue;
    }
    missing = 0;
    visit(name);
  }
}

// Visits every key "format" % n of the section with a value that is not empty, in number order; absent
// keys and empty values count as missing.
template <class Visit>
void For_Numbered_Values(const INIClass& ini, const char* section, const char* format, Visit visit) {
  // A template name without a section ends here, so it contributes no values.
  if (ini.Find_Section(section) == nullptr) return;
  for (int n = 0, missing = 0; missing < FontDatabaseClass::MAX_MISSING_NUMBERS; ++n) {
    const char* value = ini.Get_Value(section, Numbered(format, n).c_str());
    if (value == nullptr || value[0] == 0) {
      ++missing;
      continue;
    }
    missing = 0;
    visit(n, value);
  }
}

// Whether a template may be read: not one of the sections being read, and within the read limit.
bool Template_Allowed(const std::vector<std::string>& chain, const std::string& name, int& reads) {
  // The chain holds only the path from the outermost section to the one being read, since each
  // section removes itself when its templates are done. Two sections on different branches may
  // therefore share a template; only a loop is refused.
  if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
    DEBUG_WARN("font", "template \"%s\" leads back to itself; skipped", name.c_str());
    return false;
  }
  // The counter is shared by the whole recursion. Even without a loop the reads can multiply: ten
  // levels that each name the next template twice make 2046 reads.
  if (++reads > FontDatabaseClass::MAX_TEMPLATE_READS) {
    // The counter goes on rising after the limit, so this comparison holds once and the warning is
    // given a single time per counter.
    if (reads == FontDatabaseClass::MAX_TEMPLATE_READS + 1)
      DEBUG_WARN("font", "more than %d template reads for section \"%s\"; the rest skipped",
                 FontDatabaseClass::MAX_TEMPLATE_READS, chain.empty() ? "" : chain.front().c_str());
    return false;
  }
  return true;
}

bool Has_Key(const INIClass& ini, const char* section, const char* key) { return ini.Get_Value(section, key) != nullptr; }

std::string Get_String(const INIClass& ini, const char* section, const char* key, const char* def = "") {
  StringClass value;
  ini.Get_String(value, section, key, def);
  return value.Peek_Buffer();
}

// Cuts a value at each comma, keeping blanks, into at most `count` words; the rest are emptied.
int Split_Words(const char* value, std::string* words, int count, const char* key) {
  // Clearing first means a shorter list leaves no words over from an earlier one, such as a
  // template's.
  for (int i = 0; i < count; ++i) words[i].clear();
  int n = 0;
  const char* start = value;
  // The closing zero counts as a last comma, so the final word is stored by the same branch and an
  // empty value yields one empty word.
  for (const char* p = value;; ++p) {
    if (*p == ',' || *p == 0) {
      if (n < count) {
        words[n].assign(start, static_cast<size_t>(p - start));
      } else if (n == count) {
        // Reached only for the first word too many, so a long list is reported once.
        DEBUG_WARN("font", "\"%s\" holds more than %d words; the rest are ignored", key, count);
      }
      ++n;
      if (*p == 0) break;
      start = p + 1;
    }
  }
  return std::min(n, count);
}

}  // namespace

FontDatabaseClass* FontDatabaseClass::Get_Instance() { return Instance; }
void FontDatabaseClass::Set_Instance(FontDatabaseClass* database) { Instance = database; }

int FontDatabaseClass::Parse_Effect_Type(const char* word) { return Find_Number(EFFECT_TYPES, word); }
int FontDatabaseClass::Parse_Direction(const char* word) { return Find_Number(DIRECTIONS, word); }
int FontDatabaseClass::Parse_Blend_Type(const char* word) { return Find_Number(BLEND_TYPES, word); }

// The order decides what wins: for a ColorID or EffectID found in both files, the definition in
// fontcode.ini stays. The set-ups must be read before one can be chosen.
FontDatabaseClass::FontDatabaseClass() {
  Read_Setups("fontsys.ini");
  Read_Colors_And_Effects("fontcode.ini");
  Read_Colors_And_Effects("fontart.ini");
  Choose_Setup_And_Create_Fonts();
}

FontDatabaseClass::~FontDatabaseClass() {
  Setups.clear();
  Colors.clear();
  Effects.clear();
  Entries.clear();
  for (FontSlotClass& slot : Fonts) {
    // Released, not deleted, because a font is reference counted and another holder may still be
    // using it.
    if (slot.Font != nullptr) slot.Font->Release_Ref();
    slot = FontSlotClass();
  }
  if (Instance == this) Instance = nullptr;
}

void FontDatabaseClass::Read_Setups(const char* filename) {
  const INIClass ini(filename);
  For_Numbered_Sections(ini, "INIT-%d", [&](const std::string& name) {
    FontSetupClass setup;
    // Chain and counter start afresh for every set-up, so one with many templates does not use up
    // the limit of the next.
    Chain chain;
    int reads = 0;
    Read_Setup_Section(ini, name.c_str(), setup, chain, reads);
    Setups.push_back(std::move(setup));
  });
}

// Fills the set-up from the section's templates in number order, then from its own keys. A later
// template thus overrides an earlier one, and the section overrides them all.
void FontDatabaseClass::Read_Setup_Section(const INIClass& ini, const char* section, FontSetupClass& setup,
                                           Chain& chain, int& reads) const {
  // The section enters the chain before its templates are read, so a template that names it again
  // is refused.
  chain.emplace_back(section);
  // Each nested read also writes the template's resolution into the set-up. The section's own
  // values replace it only because they are read after this loop.
  For_Numbered_Values(ini, section, "Template%d", [&](int, const char* value) {
    const std::string name = value;
    if (Template_Allowed(chain, name, reads)) Read_Setup_Section(ini, name.c_str(), setup, chain, reads);
  });
  chain.pop_back();
  // The resolution is always the section's own: a template never supplies it.
  setup.ResWidth = ini.Get_Int(section, "ResWidth", 0);
  setup.ResHeight = ini.Get_Int(section, "ResHeight", 0);
  for (int i = 0; i < MAX_FONTS; ++i) {
    const std::string font = Numbered("Font%d", i), id = Numbered("FontID%d", i);
    const std::string scale = Numbered("Scale%d", i), spacing = Numbered("Spacing%d", i);
    // Only keys the section holds are taken over; without these tests the defaults would wipe out
    // what a template supplied. A section with just Scale0 keeps the template's font name and
    // changes its scale.
    if (Has_Key(ini, section, font.c_str())) setup.FontName[i] = Get_String(ini, section, font.c_str());
    if (Has_Key(ini, section, id.c_str())) setup.FontID[i] = Get_String(ini, section, id.c_str());
    if (Has_Key(ini, section, scale.c_str())) setup.Scale[i] = ini.Get_Float(section, scale.c_str(), 1.0f);
    if (Has_Key(ini, section, spacing.c_str())) setup.Spacing[i] = ini.Get_Int(section, spacing.c_str(), 0);
  }
}

void FontDatabaseClass::Read_Colors_And_Effects(const char* filename) {
  const INIClass ini(filename);
  For_Numbered_Sections(ini, "COLOR-%d", [&](const std::string& name) {
    TextColorClass color;
    color.ColorID = Get_String(ini, name.c_str(), "ColorID");
    const IntTripleStruct rgb = ini.Get_Int_Triple(name.c_str(), "RGB", IntTripleStruct{});
    color.Red = rgb.I;
    color.Green = rgb.J;
    color.Blue = rgb.K;
    // The table spans both files, so this also catches an identifier already defined in the file
    // read before.
    const bool duplicate = Colors.count(color.ColorID) != 0;
    G_ASSERT(!duplicate && "duplicate ColorID");
    if (duplicate) {
      DEBUG_WARN("font", "%s [%s]: colour \"%s\" is already defined; the first definition stays", filename,
                 name.c_str(), color.ColorID.c_str());
      return;
    }
    Colors.emplace(color.ColorID, std::move(color));
  });
  For_Numbered_Sections(ini, "EFFECT-%d", [&](const std::string& name) {
    const char* s = name.c_str();
    TextEffectClass effect;
    effect.EffectID = Get_String(ini, s, "EffectID");
    effect.Intensity = ini.Get_Float(s, "Intensity", 0.0f);
    effect.Speed = ini.Get_Float(s, "Speed", 0.0f);
    effect.Time = ini.Get_Float(s, "Time", 0.0f);
    effect.Initial = ini.Get_Float(s, "Initial", 0.0f);
    effect.Offset = ini.Get_Vector2(s, "Offset", Vector2());
    // A missing or unknown word gives 0 here and for the direction below; it is not reported.
    effect.EffectType = Parse_Effect_Type(Get_String(ini, s, "EffectType").c_str());
    effect.Direction = Parse_Direction(Get_String(ini, s, "Direction").c_str());
    const bool duplicate = Effects.count(effect.EffectID) != 0;
    G_ASSERT(!duplicate && "duplicate EffectID");
    if (duplicate) {
      DEBUG_WARN("font", "%s [%s]: effect \"%s\" is already defined; the first definition stays", filename, s,
                 effect.EffectID.c_str());
      return;
    }
    Effects.emplace(effect.EffectID, std::move(effect));
  });
}

// Picks the last of the leading set-ups that fit the display and fills the font slots from it.
// Without any set-up every slot stays empty and Find_Font returns null.
void FontDatabaseClass::Choose_Setup_And_Create_Fonts() {
  int width = 0, height = 0;
  Get_Font_Display_Size(width, height);
  if (Setups.empty()) {
    DEBUG_WARN("font", "fontsys.ini holds no font set-up: no text can be shown");
    return;
  }
  int chosen = -1;
  for (size_t i = 0; i < Setups.size(); ++i) {
    // The search stops at the first set-up that is too large, so the file should list them from
    // small to large. On a display of 1280 x 720, the list 640 x 480, 800 x 600, 1024 x 768 gives
    // the second, as 768 exceeds 720.
    if (Setups[i].ResWidth > width || Setups[i].ResHeight > height) break;
    chosen = static_cast<int>(i);
  }
  if (chosen < 0) {
    DEBUG_WARN("font", "no font set-up fits the display of %d x %d; the first (%d x %d) is used", width, height,
               Setups[0].ResWidth, Setups[0].ResHeight);
    chosen = 0;
  }
  // An index into the set-ups as loaded, not the number in the section name: after a gap in the
  // numbering the two differ.
  ChosenSetup = chosen;
  const FontSetupClass& setup = Setups[static_cast<size_t>(chosen)];
  for (int i = 0; i < MAX_FONTS; ++i) {
    Fonts[i].FontID = setup.FontID[i];
    Fonts[i].Scale = setup.Scale[i];
    // A slot without a font name keeps its identifier and scale but has no font, and Find_Font
    // passes over it.
    if (!setup.FontName[i].empty()) {
      Fonts[i].Font = new Font32BitClass(setup.FontName[i].c_str(), setup.Spacing[i], setup.Scale[i]);
    }
  }
}

// Matches the identifier exactly, case included. An unknown or null identifier falls back to the
// first slot's font with a scale of 1, not that slot's own scale; the result is null when that
// slot has no font. No reference is added for the caller.
Font32BitClass* FontDatabaseClass::Find_Font(const char* font_id, float* scale) const {
  if (font_id != nullptr) {
    for (const FontSlotClass& slot : Fonts) {
      if (slot.Font != nullptr && slot.FontID == font_id) {
        if (scale != nullptr) *scale = slot.Scale;
        return slot.Font;
      }
    }
  }
  if (scale != nullptr) *scale = 1.0f;
  return Fonts[0].Font;
}

const TextColorClass* FontDatabaseClass::Find_Color(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = Colors.find(name);
  return it == Colors.end() ? nullptr : &it->second;
}

const TextEffectClass* FontDatabaseClass::Find_Effect(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = Effects.find(name);
  return it == Effects.end() ? nullptr : &it->second;
}

// The entry stays owned by the database, so the pointer must not be used after the file that
// brought it is unloaded.
const TextEntryClass* FontDatabaseClass::Find_Entry(const char* string_id) const {
  if (string_id == nullptr) return nullptr;
  const auto it = Entries.find(string_id);
  return it == Entries.end() ? nullptr : it->second.Entry.get();
}

void FontDatabaseClass::Parse_Screen_Ini(const char* filename) {
  if (filename == nullptr) return;
  const INIClass ini(filename);
  // Both kinds are filed in one table by StringID. All STR sections come first, so on a clash
  // within a file the STR entry stays and the WRAP entry is dropped.
  for (const char* kind : {"STR-%d", "WRAP-%d"}) {
    For_Numbered_Sections(ini, kind, [&](const std::string& name) {
      auto entry = std::make_unique<TextEntryClass>();
      Read_Entry(ini, name.c_str(), *entry);
      const auto it = Entries.find(entry->StringID);
      const bool duplicate = it != Entries.end();
      G_ASSERT(!duplicate && "duplicate StringID");
      if (duplicate) {
        DEBUG_WARN("font", "%s [%s]: StringID \"%s\" is already filed by %s; this entry is dropped", filename,
                   name.c_str(), entry->StringID.c_str(), it->second.File.c_str());
        return;
      }
      // The key is copied out beforehand because the next call moves the entry away, and the order
      // in which its arguments are evaluated is not fixed.
      std::string id = entry->StringID;
      Entries.emplace(std::move(id), FiledEntry{std::move(entry), filename});
    });
  }
}

void FontDatabaseClass::Unload_Screen_Ini(const char* filename) {
  if (filename == nullptr) return;
  // Only the entries this file filed go; another file's entry of the same StringID stays.
  for (auto it = Entries.begin(); it != Entries.end();) {
    // File names are compared without regard to case, so the spelling used for unloading may
    // differ from the one used for parsing.
    if (strcasecmp(it->second.File.c_str(), filename) == 0) {
      // Erasing invalidates this iterator; the call returns the next one, so the loop must not
      // step again.
      it = Entries.erase(it);
    } else {
      ++it;
    }
  }
}

void FontDatabaseClass::Read_Entry(const INIClass& ini, const char* section, TextEntryClass& entry) const {
  Chain chain;
  int reads = 0;
  Read_Entry_Section(ini, section, entry, chain, reads);
}

// Works like Read_Setup_Section: templates first in number order, then the section's own keys,
// each replacing a field only when present. Every field takes part, so a template can supply any
// of them.
void FontDatabaseClass::Read_Entry_Section(const INIClass& ini, const char* section, TextEntryClass& entry,
                                           Chain& chain, int& reads) const {
  chain.emplace_back(section);
  For_Numbered_Values(ini, section, "Template%d", [&](int, const char* value) {
    const std::string name = value;
    if (Template_Allowed(chain, name, reads)) Read_Entry_Section(ini, name.c_str(), entry, chain, reads);
  });
  chain.pop_back();

  const auto text = [&](const char* key, std::string& field) {
    if (Has_Key(ini, section, key)) field = Get_String(ini, section, key);
  };
  const auto number = [&](const char* key, float& field) {
    if (Has_Key(ini, section, key)) field = ini.Get_Float(section, key, field);
  };
  const auto pair = [&](const char* key, Vector2& field) {
    if (Has_Key(ini, section, key)) field = ini.Get_Vector2(section, key, field);
  };
  const auto flag = [&](const char* key, bool& field) {
    if (Has_Key(ini, section, key)) field = ini.Get_Bool(section, key, field);
  };
  // A key with an unknown word still replaces the template's blend type, with 0.
  const auto blend = [&](const char* key, int& field) {
    if (Has_Key(ini, section, key)) field = Parse_Blend_Type(Get_String(ini, section, key).c_str());
  };
  // The list is replaced as a whole: a section naming one effect drops all those of its template
  // for that key.
  const auto effects = [&](const char* key, std::string (&field)[TextEntryClass::MAX_EFFECTS]) {
    const char* value = ini.Get_Value(section, key);
    if (value != nullptr) Split_Words(value, field, TextEntryClass::MAX_EFFECTS, key);
  };

  text("FontType", entry.FontType);
  text("AltFontType", entry.AltFontType);
  text("Color", entry.Color);
  text("AltColor", entry.AltColor);
  blend("BlendType", entry.BlendType);
  blend("AltBlendType", entry.AltBlendType);
  if (const char* value = ini.Get_Value(section, "Justify")) {
    std::string words[2];
    // Words keep their blanks, so the value must be written without one after the comma:
    // "LEFT,TOP" gives 3 and 1. A single word sets the second number to 0, even where a template
    // had given one.
    Split_Words(value, words, 2, "Justify");
    entry.Justify[0] = Parse_Direction(words[0].c_str());
    entry.Justify[1] = Parse_Direction(words[1].c_str());
  }
  number("Wait", entry.Wait);
  number("Width", entry.Width);
  number("Spacing", entry.Spacing);
  number("WrapWidth", entry.WrapWidth);
  number("TimeSpacing", entry.TimeSpacing);
  number("TriggerTime", entry.TriggerTime);
  pair("Offset", entry.Offset);
  pair("Target", entry.Target);
  pair("BoxOffset", entry.BoxOffset);
  flag("Rotate90", entry.Rotate90);
  flag("Underline", entry.Underline);
  text("SoundOnID", entry.SoundOnID);
  number("SoundOnVol", entry.SoundOnVol);
  number("SoundOnDur", entry.SoundOnDur);
  text("SoundOverID", entry.SoundOverID);
  number("SoundOverVol", entry.SoundOverVol);
  number("SoundOverDur", entry.SoundOverDur);
  text("SoundClickID", entry.SoundClickID);
  number("SoundClickVol", entry.SoundClickVol);
  number("SoundClickDur", entry.SoundClickDur);
  effects("EffectOn", entry.EffectOn);
  effects("EffectConst", entry.EffectConst);
  effects("EffectOff", entry.EffectOff);
  effects("MouseOver", entry.MouseOver);
  effects("MouseClick", entry.MouseClick);
  effects("EffectTriggered", entry.EffectTriggered);
  // The identifier is inherited too. Two entries that leave it to the same template end up with
  // the same StringID, and the second is dropped when filed.
  text("StringID", entry.StringID);
  text("RenderObj", entry.RenderObj);
  text("Attach", entry.Attach);

  // String0 replaces the text (a template's included); later numbers append after one blank.
  For_Numbered_Values(ini, section, "String%d", [&](int n, const char* value) {
    // "Press" as String0 and "any key" as String1 give "Press any key". A section with String1 but
    // no String0 extends its template's text. Empty values are not visited, so an empty String0
    // does not clear that text.
    if (n == 0) {
      entry.String = value;
    } else {
      entry.String += ' ';
      entry.String += value;
    }
  });
}
