/*
 * Builds, saves, transmits and lists the look of a character, and does the last two for a record
 * of character numbers as well. Construction runs Init, then sets race, profession and gender,
 * then Load_Defaults, because those three pick the section of the one shared INI database that is
 * read. The queries for morph scales, facial features and palette positions go back to that same
 * database and give neutral values when it is not loaded or lacks the section or key. Write and
 * Read of a class must handle the same fields in the same order and byte order, since the buffer
 * carries no field names.
 */
#include "app/shared/avatar_desc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "app/shared/kv_acc_array.h"
#include "app/shared/strconv_lib.h"

namespace {

// Used for both loading and saving, so Save_Defaults writes back under the name that
// Ensure_Defaults_Loaded reads.
constexpr const char* DEFAULTS_FILE = "avatardef.ini";
constexpr const char* REPORT_HEADING = "Avatar Descriptions";

// These three tables are indexed by the stored gender, race and profession numbers and joined as
// they stand into section names. Reordering an entry, or dropping a trailing underscore, makes
// existing descriptions look for a different section.
constexpr const char* GenderNames[AVATAR_GENDER_COUNT] = {"male_", "female_"};
constexpr const char* RaceNames[AVATAR_RACE_COUNT] = {"terran_", "ossimar_", "kaldri_"};
constexpr const char* ProfessionNames[AVATAR_PROFESSION_COUNT] = {"warrior", "tradesman", "explorer", "default",
                                                                  "narrator"};

// Index 0 has no key: it is the unscaled shape, to which Init gives the full weight.
// Get_Morph_Scale rejects index 0 before using the table, so the null never reaches a lookup.
constexpr const char* BodyMorphKeys[5] = {nullptr, "short_skinny", "short_fat", "tall_fat", "tall_skinny"};
// Same layout as the body keys, but the values stored under these keys hold only two useful
// numbers, which Get_Head_Morph_Scale moves to other axes.
constexpr const char* HeadMorphKeys[5] = {nullptr, "short_narrow", "short_wide", "long_wide", "long_narrow"};

// A static inside the function is created on first use, so a description built during static
// initialisation in another source file still finds a constructed holder.
std::unique_ptr<INIClass>& Defaults_Holder() {
  static std::unique_ptr<INIClass> AvatarDefaultsINI;
  return AvatarDefaultsINI;
}

// Loads "avatardef.ini" when the shared database is still empty; false (reported) when it cannot.
bool Ensure_Defaults_Loaded() {
  INIClass& ini = AvatarDescClass::Get_Defaults_INI();
  // A failed load leaves the database unloaded, so the next description built tries the file again
  // and reports again if it is still missing.
  if (!ini.Is_Loaded()) ini.Load_File(DEFAULTS_FILE);
  if (ini.Is_Loaded()) return true;
  Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "avatardef.ini file not found");
  return false;
}

bool Has_Key(const INIClass& ini, const char* section, const char* key) {
  return ini.Find_Entry(section, key) != nullptr;
}

// Keeps the low 8 bits and reads them as signed: 200 (0xC8) becomes -56, and 256 becomes 0. Larger
// INI values wrap, they are not clamped.
int8_t Low_Byte(int value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

// Sets an int8 member from a key: the low 8 bits of the integer.
void Load_Byte(const INIClass& ini, const char* section, const char* key, int8_t& member) {
  if (Has_Key(ini, section, key)) member = Low_Byte(ini.Get_Int(section, key, member));
}

// An absent key leaves the member alone, so a section needs to list only the colors that differ
// from what Init set.
void Load_Color(const INIClass& ini, const char* section, const char* key, Vector3& member) {
  if (Has_Key(ini, section, key)) member = ini.Get_Vector3(section, key, member);
}

// A metal key: -1 (none) to 2; anything else is reported and keeps the member.
void Load_Metal(const INIClass& ini, const char* section, const char* key, int32_t& member) {
  if (!Has_Key(ini, section, key)) return;
  const int value = ini.Get_Int(section, key, member);
  if (value < AVATAR_METAL_NONE || value > AVATAR_METAL_LAST) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: %s=%d is not a metal; kept %d", section, key,
                value, member);
    return;
  }
  member = value;
}

// The source may fill the whole field without a terminator, so the last byte is overwritten with
// 0. At most AVATAR_NAME_LENGTH - 1 characters survive, and name must have room for the full
// field.
void Read_Name(const char* bytes, char* name) {
  std::memcpy(name, bytes, AVATAR_NAME_LENGTH);
  name[AVATAR_NAME_LENGTH - 1] = 0;
}

}  // namespace

// Capitalises the first character, lowers the rest and cuts at 16: "jOHN" gives "John", "mary ANN"
// gives "Mary ann". Only ASCII letters change; other bytes are copied as they are, and null gives
// an empty name.
StringClass Format_Character_Name(const char* text) {
  // One byte more than the 16 that can be copied, and zero-filled, so the text is terminated even
  // when all 16 are used.
  char buffer[17] = {};
  if (text != nullptr) {
    for (int i = 0; i < 16 && text[i] != 0; ++i) {
      char c = text[i];
      if (i == 0) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      } else if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
      buffer[i] = c;
    }
  }
  return StringClass(buffer);
}

// ---- Shared defaults -----------------------------------------------------------------------------

INIClass& AvatarDescClass::Get_Defaults_INI() {
  std::unique_ptr<INIClass>& ini = Defaults_Holder();
  // Creates an empty database on demand. Callers must test Is_Loaded, because the returned
  // reference says nothing about whether the file was read.
  if (!ini) ini = std::make_unique<INIClass>();
  return *ini;
}

// Destroys the shared database, so references obtained earlier from Get_Defaults_INI become
// invalid. The next call creates a new empty one, and the next Load_Defaults reads the file again.
void AvatarDescClass::Release_Defaults_INI() { Defaults_Holder().reset(); }

// ---- Construction --------------------------------------------------------------------------------

AvatarDescClass::AvatarDescClass() {
  // Init leaves race, profession and gender at 0, so the defaults come from section
  // "male_terran_warrior".
  Init(AVATAR_TYPE_PLAYER);
  Load_Defaults(AVATAR_TYPE_PLAYER);
}

AvatarDescClass::AvatarDescClass(int race_value, int profession_value, int gender_value) {
  Init(AVATAR_TYPE_PLAYER);
  // Must be set before Load_Defaults, which builds the section name from them. Values out of range
  // are kept, but then no section is found and the look stays as Init left it.
  race = race_value;
  profession = profession_value;
  gender = gender_value;
  avatar_version = AVATAR_DESC_VERSION;
  Load_Defaults(AVATAR_TYPE_PLAYER);
}

// For AVATAR_TYPE_NAMED the section is section_name; a null name or a missing section leaves the
// values of Init. The other types ignore section_name.
AvatarDescClass::AvatarDescClass(int type, const char* section_name) {
  Init(type);
  avatar_version = AVATAR_DESC_VERSION;
  Load_Defaults(type, section_name);
}

// Gives the fields handled here a defined value before any INI key is applied. Load_Defaults
// depends on this, since it skips absent keys and may return without setting anything.
void AvatarDescClass::Init(int type) {
  avatar_type = type;
  avatar_version = AVATAR_DESC_VERSION;
  Fixed_Width_Copy(avatar_first_name, AVATAR_NAME_LENGTH, "player");
  Fixed_Width_Copy(avatar_last_name, AVATAR_NAME_LENGTH, "");
  race = profession = gender = mood_type = 0;
  personality = nlp = body_type = pants_type = head_type = hair_num = ear_num = goggle_num = beard_num = 0;
  weapon_hip_num = weapon_unique_num = weapon_back_num = head_texture_num = tattoo_texture_num = 0;
  tattoo_offset = Vector3(0.0f, 0.0f, 1.0f);
  hair_color = beard_color = eye_color = skin_color = Vector3(0.0f, 0.0f, 0.0f);
  shirt_primary_color = shirt_secondary_color = pants_primary_color = pants_secondary_color = Vector3(0.0f, 0.0f, 0.0f);
  shirt_primary_metal = shirt_secondary_metal = pants_primary_metal = pants_secondary_metal = AVATAR_METAL_NONE;
  for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) {
    // Full weight on shape 0 and none on the others, so a new description starts with the
    // unmorphed body and head.
    body_weight[i] = i == 0 ? 1.0f : 0.0f;
    head_weight[i] = i == 0 ? 1.0f : 0.0f;
  }
}

// ---- Section names -------------------------------------------------------------------------------

bool AvatarDescClass::Get_Player_Section_Name(char* name, int size) const {
  if (name == nullptr || size <= 0) return false;
  // Leaves an empty string behind if the range check below fails, so a caller that ignores the
  // result does not read an unset buffer.
  name[0] = 0;
  if (gender < 0 || gender >= AVATAR_GENDER_COUNT || race < 0 || race >= AVATAR_RACE_COUNT || profession < 0 ||
      profession >= AVATAR_PROFESSION_COUNT) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__,
                "no defaults section for gender %d, race %d, profession %d", static_cast<int>(gender),
                static_cast<int>(race), static_cast<int>(profession));
    return false;
  }
  // Gender 1, race 2, profession 0 gives "female_kaldri_warrior". The range check above must come
  // first, as the numbers index the tables directly; Read accepts them from a buffer without
  // checking.
  snprintf(name, static_cast<size_t>(size), "%s%s%s", GenderNames[gender], RaceNames[race],
           ProfessionNames[profession]);
  return true;
}

// Morphs depend on gender and race only, for example "male_ossimar_morph". Unlike the player
// section name, a failure is not reported and leaves name untouched, so callers must stop on
// false.
bool AvatarDescClass::Get_Morph_Section_Name(char* name, int size) const {
  if (gender < 0 || gender >= AVATAR_GENDER_COUNT || race < 0 || race >= AVATAR_RACE_COUNT) return false;
  snprintf(name, static_cast<size_t>(size), "%s%smorph", GenderNames[gender], RaceNames[race]);
  return true;
}

// ---- Defaults ------------------------------------------------------------------------------------

void AvatarDescClass::Load_Defaults(int type, const char* section_name) {
  // Works in two steps: the type picks a section, then each key present there overwrites its
  // member. When the file, the section or a usable name is missing, the function returns early and
  // the members keep what they had.
  if (!Ensure_Defaults_Loaded()) return;
  const INIClass& ini = Get_Defaults_INI();

  char section[64] = {};
  switch (type) {
    case AVATAR_TYPE_PLAYER:
      if (!Get_Player_Section_Name(section, sizeof(section))) return;
      break;
    case AVATAR_TYPE_NARRATOR: Safe_String_Copy(section, sizeof(section), "narrator"); break;
    case AVATAR_TYPE_NAMED:
      if (section_name == nullptr) return;
      Safe_String_Copy(section, sizeof(section), section_name);
      break;
    // An unknown type has no section, and the description stays as it was.
    default: return;
  }
  // Not reported: a description without a section of its own is accepted and keeps its current
  // values.
  if (ini.Find_Section(section) == nullptr) return;

  // The section was already chosen with the old gender. A Gender key changes the member, and so
  // later section lookups, but the remaining keys here still come from the section first chosen.
  if (Has_Key(ini, section, "Gender")) {
    const int value = ini.Get_Int(section, "Gender", gender);
    if (value >= 0 && value < AVATAR_GENDER_COUNT) {
      gender = value;
    } else {
      Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "%s: Gender=%d is not 0 or 1; kept %d", section,
                  value, static_cast<int>(gender));
    }
  }
  Load_Byte(ini, section, "BodyType", body_type);
  Load_Byte(ini, section, "PantsType", pants_type);
  Load_Byte(ini, section, "HeadType", head_type);
  Load_Byte(ini, section, "HeadTextureNum", head_texture_num);
  Load_Byte(ini, section, "TattooTexture", tattoo_texture_num);
  Load_Byte(ini, section, "HairNum", hair_num);
  Load_Byte(ini, section, "BeardNum", beard_num);
  Load_Byte(ini, section, "EarNum", ear_num);
  Load_Byte(ini, section, "GoggleNum", goggle_num);
  Load_Byte(ini, section, "Personality", personality);
  Load_Byte(ini, section, "NLP", nlp);
  if (Has_Key(ini, section, "HairColor")) {
    hair_color = ini.Get_Vector3(section, "HairColor", hair_color);
    // No key for the beard is read, so it follows the hair. Without a HairColor key both colors
    // keep their values.
    beard_color = hair_color;
  }
  Load_Color(ini, section, "EyeColor", eye_color);
  Load_Color(ini, section, "SkinColor", skin_color);
  Load_Color(ini, section, "ShirtPrimaryColor", shirt_primary_color);
  Load_Color(ini, section, "ShirtSecondaryColor", shirt_secondary_color);
  Load_Color(ini, section, "PantsPrimaryColor", pants_primary_color);
  Load_Color(ini, section, "PantsSecondaryColor", pants_secondary_color);
  Load_Color(ini, section, "TattooOffset", tattoo_offset);
  Load_Metal(ini, section, "ShirtPrimaryMetal", shirt_primary_metal);
  Load_Metal(ini, section, "ShirtSecondaryMetal", shirt_secondary_metal);
  Load_Metal(ini, section, "PantsPrimaryMetal", pants_primary_metal);
  Load_Metal(ini, section, "PantsSecondaryMetal", pants_secondary_metal);
}

// Writes this description into its player section of the shared database and then saves the whole
// database. The changes are in memory at once, so descriptions built afterwards see them even if
// the file cannot be written.
bool AvatarDescClass::Save_Defaults(const AvatarPaletteOffsets& offsets) {
  INIClass& ini = Get_Defaults_INI();
  // An empty database would be written as an empty file that hides the shipped defaults.
  if (!ini.Is_Loaded()) {
    Debug_Error(REPORT_HEADING, "", TESS_SOURCE_NAME, __LINE__, "avatardef.ini not loaded; nothing saved");
    return false;
  }
  char section[64] = {};
  // Only an existing section is updated; none is created. If there is none, the values are skipped
  // but the database is still saved below, so a true result does not prove that this description
  // was stored.
  if (Get_Player_Section_Name(section, sizeof(section)) && ini.Find_Section(section) != nullptr) {
    ini.Put_Int(section, "Gender", gender);
    ini.Put_Int(section, "BodyType", body_type);
    ini.Put_Int(section, "PantsType", pants_type);
    ini.Put_Int(section, "HeadType", head_type);
    ini.Put_Int(section, "HeadTextureNum", head_texture_num);
    ini.Put_Int(section, "TattooTextureNum", tattoo_texture_num);
    ini.Put_Int(section, "HairNum", hair_num);
    ini.Put_Int(section, "BeardNum", beard_num);
    ini.Put_Int(section, "EarNum", ear_num);
    ini.Put_Int(section, "GoggleNum", goggle_num);
    ini.Put_Vector3(section, "HairColor", hair_color);
    ini.Put_Vector3(section, "EyeColor", eye_color);
    ini.Put_Vector3(section, "SkinColor", skin_color);
    ini.Put_Vector3(section, "ShirtPrimaryColor", shirt_primary_color);
    ini.Put_Vector3(section, "ShirtSecondaryColor", shirt_secondary_color);
    ini.Put_Vector3(section, "PantsPrimaryColor", pants_primary_color);
    ini.Put_Vector3(section, "PantsSecondaryColor", pants_secondary_color);
    ini.Put_Vector3(section, "TattooOffset", tattoo_offset);
    ini.Put_Int(section, "ShirtPrimaryMetal", shirt_primary_metal);
    ini.Put_Int(section, "ShirtSecondaryMetal", shirt_secondary_metal);
    ini.Put_Int(section, "PantsPrimaryMetal", pants_primary_metal);
    ini.Put_Int(section, "PantsSecondaryMetal", pants_secondary_metal);
    const struct {
      const char* Key;
      const Vector2* Offset;
    } offset_keys[] = {{"HairOffset", &offsets.Hair},
                       {"EyeOffset", &offsets.Eye},
                       {"SkinOffset", &offsets.Skin},
                       {"ShirtPrimaryOffset", &offsets.ShirtPrimary},
                       {"ShirtSecondaryOffset", &offsets.ShirtSecondary},
                       {"PantsPrimaryOffset", &offsets.PantsPrimary},
                       {"PantsSecondaryOffset", &offsets.PantsSecondary}};
    // The vertical position is mirrored and the unused third component is 0: an offset of (0.25,
    // 0.2) is stored as (0.25, 0.8, 0).
    for (const auto& entry : offset_keys)
      ini.Put_Vector3(section, entry.Key, Vector3(entry.Offset->x, 1.0f - entry.Offset->y, 0.0f));
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) {
      // Large enough for the ten letters of the prefix, any int and the terminator.
      char key[24];
      snprintf(key, sizeof(key), "BodyWeight%d", i);
      ini.Put_Float(section, key, body_weight[i]);
    }
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) {
      char key[24];
      snprintf(key, sizeof(key), "HeadWeight%d", i);
      ini.Put_Float(section, key, head_weight[i]);
    }
  }
  return ini.Save(DEFAULTS_FILE) > 0;
}

void AvatarDescClass::Upgrade_Version() {
  // Any version other than the current one is converted, and only for player descriptions. Other
  // types keep both their look and their old version number.
  if (avatar_version == AVATAR_DESC_VERSION || avatar_type != AVATAR_TYPE_PLAYER) return;
  head_type = 0;
  // The old hair number also decides the head texture, so it is held in h before hair_num is
  // overwritten. With hair_num 9, h is 6, head_texture_num becomes 2 and hair_num 5; with hair_num
  // 1, all three are 1. The explicit int8_t is needed because the literals are int and std::min
  // wants both arguments of one type.
  const int8_t h = std::min<int8_t>(hair_num, 6);
  goggle_num = std::min<int8_t>(goggle_num, 4);
  ear_num = std::min<int8_t>(ear_num, 4);
  head_texture_num = std::min<int8_t>(h, 2);
  hair_num = std::min<int8_t>(h, 5);
  // Builds a default description for the same race, profession and gender just to take its colors.
  // If its section cannot be read, the copied colors are the zeros from Init. Hair, beard and eye
  // colors are not replaced.
  const AvatarDescClass fresh(race, profession, gender);
  skin_color = fresh.skin_color;
  shirt_primary_color = fresh.shirt_primary_color;
  shirt_secondary_color = fresh.shirt_secondary_color;
  pants_primary_color = fresh.pants_primary_color;
  pants_secondary_color = fresh.pants_secondary_color;
  // Marks the conversion as done, so a second call returns at once and does not reset colors
  // chosen since.
  avatar_version = AVATAR_DESC_VERSION;
}

// ---- Names ---------------------------------------------------------------------------------------

void AvatarDescClass::Set_First_Name(const char* text, bool format) {
  // Formatting also limits the name to 16 characters. The formatted string is a named local
  // because its buffer must stay alive during the copy.
  if (format) {
    const StringClass formatted = Format_Character_Name(text);
    Fixed_Width_Copy(avatar_first_name, AVATAR_NAME_LENGTH, formatted.Peek_Buffer());
  } else {
    Fixed_Width_Copy(avatar_first_name, AVATAR_NAME_LENGTH, text);
  }
}

void AvatarDescClass::Get_Full_Name(StringClass& name) const {
  // Names read from outside are ended by Read, but never read past the field either way.
  char first[AVATAR_NAME_LENGTH + 1] = {};
  // The extra zero byte ends the string even if the whole field is filled.
  char last[AVATAR_NAME_LENGTH + 1] = {};
  std::memcpy(first, avatar_first_name, AVATAR_NAME_LENGTH);
  std::memcpy(last, avatar_last_name, AVATAR_NAME_LENGTH);
  name = first;
  // The space is added only with a last name: "Ada" and "Lee" give "Ada Lee", while "Ada" alone
  // gets no trailing space.
  if (last[0] != 0) {
    name += " ";
    name += last;
  }
}

StringClass AvatarDescClass::Get_Full_Name() const {
  StringClass name;
  Get_Full_Name(name);
  return name;
}

// ---- Morphs, facial features, palette positions --------------------------------------------------

Vector3 AvatarDescClass::Get_Morph_Scale(int index, const char* const* keys) const {
  const INIClass& ini = Get_Defaults_INI();
  const Vector3 none(1.0f, 1.0f, 1.0f);
  // A scale of 1 on each axis means no change, so it is the answer for every failure. The index
  // check also protects the five-entry key table, whose entry 0 is null.
  if (!ini.Is_Loaded() || index < 1 || index > 4) return none;
  char section[64];
  if (!Get_Morph_Section_Name(section, sizeof(section))) return none;
  if (!Has_Key(ini, section, keys[index])) return none;
  return ini.Get_Vector3(section, keys[index], none);
}

Vector3 AvatarDescClass::Get_Body_Morph_Scale(int index) const { return Get_Morph_Scale(index, BodyMorphKeys); }

// Does its own lookup instead of calling Get_Morph_Scale, because the stored components must be
// shifted only when a key was found.
Vector3 AvatarDescClass::Get_Head_Morph_Scale(int index) const {
  const INIClass& ini = Get_Defaults_INI();
  char section[64];
  if (!ini.Is_Loaded() || index < 1 || index > 4 || !Get_Morph_Section_Name(section, sizeof(section)) ||
      !Has_Key(ini, section, HeadMorphKeys[index]))
    return Vector3(1.0f, 1.0f, 1.0f);
  const Vector3 value = ini.Get_Vector3(section, HeadMorphKeys[index], Vector3(1.0f, 1.0f, 1.0f));
  // The stored x and y scale the second and third axes, and the first is never scaled: a stored
  // (0.9, 1.1, 0) gives (1, 0.9, 1.1). The stored third number is ignored.
  return Vector3(1.0f, value.x, value.y);
}

void AvatarDescClass::Get_Facial_Feature_Info(bool& movable, int& scale) const {
  // Set before any return, so the caller gets usable values even when there is no section for this
  // feature.
  movable = false;
  scale = 1;
  const INIClass& ini = Get_Defaults_INI();
  if (!ini.Is_Loaded()) return;
  char section[32];
  // Padded to two digits, so texture 7 looks up "FacialFeature-07" and 12 looks up
  // "FacialFeature-12".
  snprintf(section, sizeof(section), "FacialFeature-%02d", static_cast<int>(tattoo_texture_num));
  if (ini.Find_Section(section) == nullptr) return;
  movable = ini.Get_Bool(section, "Movable", false);
  scale = ini.Get_Int(section, "Scale", 1);
}

Vector2 AvatarDescClass::Get_Palette_Offset(const char* key) const {
  // The middle of the palette stands for "no stored position". A caller cannot tell it from a
  // position that was really stored there.
  const Vector2 centre(0.5f, 0.5f);
  const INIClass& ini = Get_Defaults_INI();
  if (!ini.Is_Loaded()) return centre;
  char section[64];
  // The section name is looked up quietly: an out-of-range description simply has no offsets.
  if (gender < 0 || gender >= AVATAR_GENDER_COUNT || race < 0 || race >= AVATAR_RACE_COUNT || profession < 0 ||
      profession >= AVATAR_PROFESSION_COUNT)
    return centre;
  snprintf(section, sizeof(section), "%s%s%s", GenderNames[gender], RaceNames[race], ProfessionNames[profession]);
  if (!Has_Key(ini, section, key)) return centre;
  return ini.Get_Vector2(section, key, centre);
}

// ---- Wire form -----------------------------------------------------------------------------------

bool AvatarDescClass::Write(LinearBuffer& buffer) {
  using namespace RecordWire;
  // The && chain stops at the first field that does not fit, and the loops below test ok first, so
  // nothing further is written after a failure. What was already put is not taken back here.
  bool ok = Put_Bytes(buffer, avatar_first_name, AVATAR_NAME_LENGTH) &&
            Put_Bytes(buffer, avatar_last_name, AVATAR_NAME_LENGTH) && Put_I32_LE(buffer, avatar_type) &&
            Put_I8(buffer, avatar_version) && Put_I32_LE(buffer, race) && Put_I32_LE(buffer, profession) &&
            Put_I32_LE(buffer, gender) && Put_I32_LE(buffer, mood_type);
  // The order of this list is part of the format and must match the pointer list in Read. The same
  // holds for the vectors below; swapping two entries on one side would exchange their values
  // without any error.
  const int8_t bytes[14] = {personality,    nlp,           body_type,         pants_type,      head_type,
                            hair_num,       ear_num,       goggle_num,        beard_num,       weapon_hip_num,
                            weapon_unique_num, weapon_back_num, head_texture_num, tattoo_texture_num};
  for (const int8_t b : bytes) ok = ok && Put_I8(buffer, b);
  const Vector3* vectors[9] = {&tattoo_offset,       &hair_color,          &beard_color,
                               &eye_color,           &skin_color,          &shirt_primary_color,
                               &shirt_secondary_color, &pants_primary_color, &pants_secondary_color};
  for (const Vector3* v : vectors)
    ok = ok && Put_F32_LE(buffer, v->x) && Put_F32_LE(buffer, v->y) && Put_F32_LE(buffer, v->z);
  ok = ok && Put_I32_LE(buffer, shirt_primary_metal) && Put_I32_LE(buffer, shirt_secondary_metal) &&
       Put_I32_LE(buffer, pants_primary_metal) && Put_I32_LE(buffer, pants_secondary_metal);
  for (const float w : body_weight) ok = ok && Put_F32_LE(buffer, w);
  for (const float w : head_weight) ok = ok && Put_F32_LE(buffer, w);
  return ok;
}

bool AvatarDescClass::Read(LinearBuffer& buffer) {
  using namespace RecordWire;
  // Each name goes through this local buffer and reaches its member only after a complete read, so
  // a short buffer never leaves a half-copied name.
  char name[AVATAR_NAME_LENGTH];
  bool ok = Get_Bytes(buffer, name, AVATAR_NAME_LENGTH);
  if (ok) Read_Name(name, avatar_first_name);
  ok = ok && Get_Bytes(buffer, name, AVATAR_NAME_LENGTH);
  if (ok) Read_Name(name, avatar_last_name);
  // Values are stored as they arrive, with no range check, which is why the functions that use
  // gender, race and profession as indexes check them each time. A failure part-way leaves the
  // earlier fields already replaced, so on false the object is a mix of old and new.
  ok = ok && Get_I32_LE(buffer, avatar_type) && Get_I8(buffer, avatar_version) && Get_I32_LE(buffer, race) &&
       Get_I32_LE(buffer, profession) && Get_I32_LE(buffer, gender) && Get_I32_LE(buffer, mood_type);
  int8_t* bytes[14] = {&personality,    &nlp,           &body_type,         &pants_type,      &head_type,
                       &hair_num,       &ear_num,       &goggle_num,        &beard_num,       &weapon_hip_num,
                       &weapon_unique_num, &weapon_back_num, &head_texture_num, &tattoo_texture_num};
  for (int8_t* b : bytes) ok = ok && Get_I8(buffer, *b);
  Vector3* vectors[9] = {&tattoo_offset,       &hair_color,          &beard_color,
                         &eye_color,           &skin_color,          &shirt_primary_color,
                         &shirt_secondary_color, &pants_primary_color, &pants_secondary_color};
  for (Vector3* v : vectors) ok = ok && Get_F32_LE(buffer, v->x) && Get_F32_LE(buffer, v->y) && Get_F32_LE(buffer, v->z);
  ok = ok && Get_I32_LE(buffer, shirt_primary_metal) && Get_I32_LE(buffer, shirt_secondary_metal) &&
       Get_I32_LE(buffer, pants_primary_metal) && Get_I32_LE(buffer, pants_secondary_metal);
  for (float& w : body_weight) ok = ok && Get_F32_LE(buffer, w);
  for (float& w : head_weight) ok = ok && Get_F32_LE(buffer, w);
  return ok;
}

// Hands the encoder a key and an address for each member, so the encoder works on this object's
// own storage. The key strings identify the fields in the encoded form; renaming one changes that
// form.
void AvatarDescClass::Describe(KVEncoderBase& encoder) {
  encoder.Add_String(KV_ALL_ACCESS, "avatar_first_name", avatar_first_name, AVATAR_NAME_LENGTH);
  encoder.Add_String(KV_ALL_ACCESS, "avatar_last_name", avatar_last_name, AVATAR_NAME_LENGTH);
  encoder.Add_Int(KV_ALL_ACCESS, "avatar_type", &avatar_type);
  encoder.Add_Char(KV_ALL_ACCESS, "avatar_version", &avatar_version);
  encoder.Add_Int(KV_ALL_ACCESS, "race", &race);
  encoder.Add_Int(KV_ALL_ACCESS, "profession", &profession);
  encoder.Add_Int(KV_ALL_ACCESS, "gender", &gender);
  encoder.Add_Int(KV_ALL_ACCESS, "mood_type", &mood_type);
  const struct {
    const char* Name;
    int8_t* Member;
  } bytes[] = {{"personality", &personality},
               {"nlp", &nlp},
               {"body_type", &body_type},
               {"pants_type", &pants_type},
               {"head_type", &head_type},
               {"hair_num", &hair_num},
               {"ear_num", &ear_num},
               {"goggle_num", &goggle_num},
               {"beard_num", &beard_num},
               {"weapon_hip_num", &weapon_hip_num},
               {"weapon_unique_num", &weapon_unique_num},
               {"weapon_back_num", &weapon_back_num},
               {"head_texture_num", &head_texture_num},
               {"tattoo_texture_num", &tattoo_texture_num}};
  for (const auto& entry : bytes) encoder.Add_Char(KV_ALL_ACCESS, entry.Name, entry.Member);
  const struct {
    const char* Name;
    Vector3* Member;
  } vectors[] = {{"tattoo_offset", &tattoo_offset},
                 {"hair_color", &hair_color},
                 {"beard_color", &beard_color},
                 {"eye_color", &eye_color},
                 {"skin_color", &skin_color},
                 {"shirt_primary_color", &shirt_primary_color},
                 {"shirt_secondary_color", &shirt_secondary_color},
                 {"pants_primary_color", &pants_primary_color},
                 {"pants_secondary_color", &pants_secondary_color}};
  for (const auto& entry : vectors) encoder.Add_Vector3(KV_ALL_ACCESS, entry.Name, entry.Member);
  encoder.Add_Int(KV_ALL_ACCESS, "shirt_primary_metal", &shirt_primary_metal);
  encoder.Add_Int(KV_ALL_ACCESS, "shirt_secondary_metal", &shirt_secondary_metal);
  encoder.Add_Int(KV_ALL_ACCESS, "pants_primary_metal", &pants_primary_metal);
  encoder.Add_Int(KV_ALL_ACCESS, "pants_secondary_metal", &pants_secondary_metal);
  // The accessor wraps the whole weight array as one value with ',' between the elements. It
  // points into this object, while the accessor itself is handed over to the encoder.
  encoder.Add_Pair(KV_ALL_ACCESS, "body_weight", std::make_unique<KVArrayAccessor>(body_weight, AVATAR_MORPH_COUNT, ','));
  encoder.Add_Pair(KV_ALL_ACCESS, "head_weight", std::make_unique<KVArrayAccessor>(head_weight, AVATAR_MORPH_COUNT, ','));
}

// ---- Character info ------------------------------------------------------------------------------

bool CharacterInfoClass::Write(LinearBuffer& buffer) {
  using namespace RecordWire;
  // A 64-bit number goes out as two words, high word first, each in little-endian bytes:
  // 0x0000000100000002 becomes 01 00 00 00 02 00 00 00. This is neither plain big-endian nor plain
  // little-endian, and the other integers here are big-endian, so get64 in Read must mirror it
  // exactly. The unsigned cast makes the shift bring in zeros for negative values.
  const auto put64 = [&buffer](int64_t value) {
    const uint64_t u = static_cast<uint64_t>(value);
    return Put_U32_LE(buffer, static_cast<uint32_t>(u >> 32)) && Put_U32_LE(buffer, static_cast<uint32_t>(u));
  };
  return Put_I32_BE(buffer, slot) && Put_I32_BE(buffer, sector) && Put_I32_BE(buffer, shard_id) &&
         Put_I32_BE(buffer, save_count) && put64(avatar_id) && put64(account_id) && Put_I32_BE(buffer, admin_level) &&
         Put_I32_BE(buffer, gm_flag) && Put_I32_BE(buffer, exp_combat) && Put_I32_BE(buffer, exp_explore) &&
         Put_I32_BE(buffer, exp_trade) && Put_Bytes(buffer, sector_name, SECTOR_NAME_LENGTH);
}

bool CharacterInfoClass::Read(LinearBuffer& buffer) {
  using namespace RecordWire;
  const auto get64 = [&buffer](int64_t& value) {
    uint32_t high = 0;
    uint32_t low = 0;
    if (!Get_U32_LE(buffer, high) || !Get_U32_LE(buffer, low)) return false;
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298. The member is assigned only once both halves were read.
    value = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    return true;
  };
  bool ok = Get_I32_BE(buffer, slot) && Get_I32_BE(buffer, sector) && Get_I32_BE(buffer, shard_id) &&
            Get_I32_BE(buffer, save_count) && get64(avatar_id) && get64(account_id) &&
            Get_I32_BE(buffer, admin_level) && Get_I32_BE(buffer, gm_flag) && Get_I32_BE(buffer, exp_combat) &&
            Get_I32_BE(buffer, exp_explore) && Get_I32_BE(buffer, exp_trade);
  if (ok) {
    // Reading into a local first keeps the old sector_name when the buffer runs short. The numbers
    // read before it have been replaced by then.
    char name[SECTOR_NAME_LENGTH];
    ok = Get_Bytes(buffer, name, SECTOR_NAME_LENGTH);
    if (ok) {
      std::memcpy(sector_name, name, SECTOR_NAME_LENGTH);
      // Ends the text even when the sender filled the whole field, at the cost of its last
      // character.
      sector_name[SECTOR_NAME_LENGTH - 1] = 0;
    }
  }
  return ok;
}

// The sector name is listed before the experience values here, but Write puts it last. The two
// orders are independent, so neither list should be rearranged to match the other.
void CharacterInfoClass::Describe(KVEncoderBase& encoder) {
  encoder.Add_Int(KV_ALL_ACCESS, "slot", &slot);
  encoder.Add_Int(KV_ALL_ACCESS, "sector", &sector);
  encoder.Add_Int(KV_ALL_ACCESS, "shard_id", &shard_id);
  encoder.Add_Int(KV_ALL_ACCESS, "save_count", &save_count);
  encoder.Add_Quad(KV_ALL_ACCESS, "avatar_id", &avatar_id);
  encoder.Add_Quad(KV_ALL_ACCESS, "account_id", &account_id);
  encoder.Add_Long(KV_ALL_ACCESS, "admin_level", &admin_level);
  encoder.Add_Long(KV_ALL_ACCESS, "gm_flag", &gm_flag);
  encoder.Add_String(KV_ALL_ACCESS, "sector_name", sector_name, SECTOR_NAME_LENGTH);
  encoder.Add_Int(KV_ALL_ACCESS, "exp_combat", &exp_combat);
  encoder.Add_Int(KV_ALL_ACCESS, "exp_explore", &exp_explore);
  encoder.Add_Int(KV_ALL_ACCESS, "exp_trade", &exp_trade);
}
