#pragma once
// FontDatabaseClass: the one store of what screen text is made from. It reads the font set-ups of
// "fontsys.ini" and makes the twenty fonts of the set-up that suits the display mode, the named
// colours and effects of "fontcode.ini" and then "fontart.ini" (the first definition of a name
// stays), and keeps the table of screen-text entries that the screens' files add and remove.
//
// Numbered names ("INIT-%d", "COLOR-%d", "EFFECT-%d", "STR-%d", "WRAP-%d", "Template%d",
// "String%d") are probed from 0 upward and end after ten numbers in a row are missing.
//
// "Template%d" names another section of the same file that is read first. A template that leads
// back to a section being read, or more than MAX_TEMPLATE_READS template reads for one section, is
// reported and skipped.
//
// Set-ups are listed from the smallest display mode to the largest; the chosen one is the last that
// fits. When even the first is larger than the display, the first is taken, with a report.
//
// Each entry remembers the file that filed it: unloading a file removes only its own entries, never
// another loaded file's entry of the same StringID.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/text_entry.h"
#include "engine/math/vector2.h"

class Font32BitClass;
class INIClass;

struct FontSetupClass {
  static constexpr int MAX_FONTS = 20;
  int ResWidth = 0;
  int ResHeight = 0;
  std::string FontName[MAX_FONTS];
  std::string FontID[MAX_FONTS];
  float Scale[MAX_FONTS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int Spacing[MAX_FONTS] = {};
};

struct FontSlotClass {
  Font32BitClass* Font = nullptr;  // one reference held, or none
  std::string FontID;
  float Scale = 1.0f;
};

struct TextColorClass {
  std::string ColorID;
  int Red = 0;
  int Green = 0;
  int Blue = 0;
};

struct TextEffectClass {
  std::string EffectID;
  int EffectType = 0;
  float Initial = 0.0f;
  float Intensity = 0.0f;
  float Speed = 0.0f;
  float Time = 0.0f;
  int Direction = 0;
  Vector2 Offset;
};

class FontDatabaseClass {
 public:
  static constexpr int MAX_FONTS = FontSetupClass::MAX_FONTS;
  static constexpr int MAX_MISSING_NUMBERS = 10;
  static constexpr int MAX_TEMPLATE_READS = 64;

  // Reads "fontsys.ini", "fontcode.ini" and "fontart.ini" through the file factory and makes the fonts
  // of the set-up chosen for the display size (Get_Font_Display_Size).
  FontDatabaseClass();
  ~FontDatabaseClass();
  FontDatabaseClass(const FontDatabaseClass&) = delete;
  FontDatabaseClass& operator=(const FontDatabaseClass&) = delete;

  // The first slot whose id equals the id exactly and that has a font, with its scale; else slot 0's
  // font (null when it has none) with scale 1.
  Font32BitClass* Find_Font(const char* font_id, float* scale = nullptr) const;
  const TextColorClass* Find_Color(const char* name) const;
  const TextEffectClass* Find_Effect(const char* name) const;
  const TextEntryClass* Find_Entry(const char* string_id) const;

  // Adds the entries of one screen-text file; removes the entries that file added.
  void Parse_Screen_Ini(const char* filename);
  void Unload_Screen_Ini(const char* filename);
  // Reads one section (its templates first) into the entry.
  void Read_Entry(const INIClass& ini, const char* section, TextEntryClass& entry) const;

  static int Parse_Effect_Type(const char* word);
  static int Parse_Direction(const char* word);
  static int Parse_Blend_Type(const char* word);

  int Get_Setup_Count() const { return static_cast<int>(Setups.size()); }
  const FontSetupClass& Get_Setup(int index) const { return Setups[static_cast<size_t>(index)]; }
  // The index of the set-up the fonts came from, or -1.
  int Get_Chosen_Setup() const { return ChosenSetup; }
  const FontSlotClass& Get_Slot(int index) const { return Fonts[index]; }
  int Get_Entry_Count() const { return static_cast<int>(Entries.size()); }
  // Every filed entry, in the table's order (the text sets pick their model's entries from it).
  template <class Visitor>
  void For_Each_Entry(Visitor&& visit) const {
    for (const auto& filed : Entries) visit(*filed.second.Entry);
  }
  int Get_Color_Count() const { return static_cast<int>(Colors.size()); }
  int Get_Effect_Count() const { return static_cast<int>(Effects.size()); }

  // The program-wide instance (made at start-up after the sound library).
  static FontDatabaseClass* Get_Instance();
  static void Set_Instance(FontDatabaseClass* database);

 private:
  struct FiledEntry {
    std::unique_ptr<TextEntryClass> Entry;
    std::string File;  // the file that filed it
  };
  using Chain = std::vector<std::string>;

  void Read_Setups(const char* filename);
  void Read_Setup_Section(const INIClass& ini, const char* section, FontSetupClass& setup, Chain& chain,
                          int& reads) const;
  void Read_Colors_And_Effects(const char* filename);
  void Choose_Setup_And_Create_Fonts();
  void Read_Entry_Section(const INIClass& ini, const char* section, TextEntryClass& entry, Chain& chain,
                          int& reads) const;

  std::vector<FontSetupClass> Setups;
  std::map<std::string, TextColorClass> Colors;
  std::map<std::string, TextEffectClass> Effects;
  std::map<std::string, FiledEntry> Entries;
  FontSlotClass Fonts[MAX_FONTS];
  int ChosenSetup = -1;
};
