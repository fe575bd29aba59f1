#pragma once
// The character records of a slot.
//
// AvatarDescClass: the complete description of one avatar: names, kind, race, profession, gender, mood
// and personality, the numbers of the meshes and textures of its body parts, colours and clothing
// metals, and the weights of its body and head morphs. A value type, copied member by member.
//
//   Wire form, 239 bytes, little-endian, fields back to back:
//      0 first name (20 bytes), 20 last name (20 bytes), 40 avatar_type (int32), 44 avatar_version (1),
//     45 race, 49 profession, 53 gender, 57 mood_type (int32 each), 61..74 the fourteen one-byte
//     numbers (personality .. tattoo_texture_num), 75..182 the nine Vector3 (tattoo offset, then the
//     eight colours), 183..198 the four metals (int32), 199 body weights, 219 head weights (5 float32).
//   Read always ends both names with a zero, whatever the bytes held.
//
//   Defaults come from "avatardef.ini", shared by all descriptions and loaded at the first use:
//   player sections named gender + race + profession ("female_ossimar_explorer"), "narrator", named
//   sections, morph sections ("male_kaldri_morph") and facial-feature sections ("FacialFeature-03").
//
// CharacterInfoClass: the server-side bookkeeping of a slot (slot, sector, galaxy, identifiers,
// experience). 133 bytes on the wire, 32-bit numbers most significant byte first, 64-bit identifiers
// as the high word then the low word, each word least significant byte first.

#include <cstdint>

#include "Qflib/wwstring.h"
#include "app/shared/kv_encoder.h"
#include "app/shared/serializable.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class INIClass;

enum AvatarType : int32_t { AVATAR_TYPE_PLAYER = 0, AVATAR_TYPE_NARRATOR = 1, AVATAR_TYPE_NAMED = 2 };

constexpr int8_t AVATAR_DESC_VERSION = 2;
constexpr int AVATAR_NAME_LENGTH = 20;  // bytes of each name, terminator included
constexpr int AVATAR_MORPH_COUNT = 5;
constexpr int AVATAR_GENDER_COUNT = 2;
constexpr int AVATAR_RACE_COUNT = 3;
constexpr int AVATAR_PROFESSION_COUNT = 5;  // 3 player professions, then "default" and "narrator"
constexpr int AVATAR_PLAYER_PROFESSION_COUNT = 3;
constexpr int AVATAR_METAL_NONE = -1;
constexpr int AVATAR_METAL_LAST = 2;

// Where each colour was picked on the palette images of the appearance editor: hair, eye, skin, shirt
// primary, shirt secondary, pants primary, pants secondary.
struct AvatarPaletteOffsets {
  Vector2 Hair{0.5f, 0.5f};
  Vector2 Eye{0.5f, 0.5f};
  Vector2 Skin{0.5f, 0.5f};
  Vector2 ShirtPrimary{0.5f, 0.5f};
  Vector2 ShirtSecondary{0.5f, 0.5f};
  Vector2 PantsPrimary{0.5f, 0.5f};
  Vector2 PantsSecondary{0.5f, 0.5f};
};

// The name cut to 16 characters, its first character upper-case and all others lower-case.
StringClass Format_Character_Name(const char* text);

class AvatarDescClass : public SerializableClass, public KVDescribableClass {
 public:
  static constexpr int WIRE_SIZE = 239;

  // A player, race, profession and gender 0, with its defaults.
  AvatarDescClass();
  AvatarDescClass(int race, int profession, int gender);
  // A narrator or a named avatar (its defaults from the section of that name).
  AvatarDescClass(int avatar_type, const char* section_name);
  AvatarDescClass(const AvatarDescClass&) = default;
  AvatarDescClass& operator=(const AvatarDescClass&) = default;

  void Init(int avatar_type);
  // Applies the defaults section of the type: the player section of gender, race and profession,
  // "narrator", or the named section. Absent sections and keys leave the members as they are.
  void Load_Defaults(int avatar_type, const char* section_name = nullptr);
  // Writes the description and the palette positions into its player section and saves
  // "avatardef.ini"; true when the file was written.
  bool Save_Defaults(const AvatarPaletteOffsets& offsets);
  // Brings an older player description to the present version.
  void Upgrade_Version();

  void Set_First_Name(const char* text, bool format);
  StringClass Get_Full_Name() const;
  void Get_Full_Name(StringClass& name) const;

  // The scale of body or head morph 1..4; (1, 1, 1) for any other index or without a value.
  Vector3 Get_Body_Morph_Scale(int index) const;
  Vector3 Get_Head_Morph_Scale(int index) const;
  void Get_Facial_Feature_Info(bool& movable, int& scale) const;

  Vector2 Get_Hair_Offset() const { return Get_Palette_Offset("HairOffset"); }
  Vector2 Get_Skin_Offset() const { return Get_Palette_Offset("SkinOffset"); }
  Vector2 Get_Eye_Offset() const { return Get_Palette_Offset("EyeOffset"); }
  Vector2 Get_Shirt_Primary_Offset() const { return Get_Palette_Offset("ShirtPrimaryOffset"); }
  Vector2 Get_Shirt_Secondary_Offset() const { return Get_Palette_Offset("ShirtSecondaryOffset"); }
  Vector2 Get_Pants_Primary_Offset() const { return Get_Palette_Offset("PantsPrimaryOffset"); }
  Vector2 Get_Pants_Secondary_Offset() const { return Get_Palette_Offset("PantsSecondaryOffset"); }

  // The player section name of gender, race and profession into name; false (reported) when one of
  // them lies outside its table.
  bool Get_Player_Section_Name(char* name, int size) const;

  bool Write(LinearBuffer& buffer) override;
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return WIRE_SIZE; }
  void Describe(KVEncoderBase& encoder) override;

  // The defaults file shared by every description ("avatardef.ini" once loaded).
  static INIClass& Get_Defaults_INI();
  // Empties the shared defaults, so that the next Load_Defaults reads the file again.
  static void Release_Defaults_INI();

  int32_t avatar_type = AVATAR_TYPE_PLAYER;
  int8_t avatar_version = AVATAR_DESC_VERSION;
  int32_t race = 0;
  int32_t profession = 0;
  int32_t gender = 0;
  int32_t mood_type = 0;
  int8_t personality = 0;
  int8_t nlp = 0;
  int8_t body_type = 0;
  int8_t pants_type = 0;
  int8_t head_type = 0;
  int8_t hair_num = 0;
  int8_t ear_num = 0;
  int8_t goggle_num = 0;
  int8_t beard_num = 0;
  int8_t weapon_hip_num = 0;
  int8_t weapon_unique_num = 0;
  int8_t weapon_back_num = 0;
  int8_t head_texture_num = 0;
  int8_t tattoo_texture_num = 0;
  Vector3 tattoo_offset{0.0f, 0.0f, 1.0f};
  Vector3 hair_color;
  Vector3 beard_color;
  Vector3 eye_color;
  Vector3 skin_color;
  Vector3 shirt_primary_color;
  Vector3 shirt_secondary_color;
  Vector3 pants_primary_color;
  Vector3 pants_secondary_color;
  int32_t shirt_primary_metal = AVATAR_METAL_NONE;
  int32_t shirt_secondary_metal = AVATAR_METAL_NONE;
  int32_t pants_primary_metal = AVATAR_METAL_NONE;
  int32_t pants_secondary_metal = AVATAR_METAL_NONE;
  float body_weight[AVATAR_MORPH_COUNT] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float head_weight[AVATAR_MORPH_COUNT] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  char avatar_first_name[AVATAR_NAME_LENGTH] = {};
  char avatar_last_name[AVATAR_NAME_LENGTH] = {};

 private:
  Vector2 Get_Palette_Offset(const char* key) const;
  Vector3 Get_Morph_Scale(int index, const char* const* keys) const;
  bool Get_Morph_Section_Name(char* name, int size) const;
};

class CharacterInfoClass : public SerializableClass, public KVDescribableClass {
 public:
  static constexpr int WIRE_SIZE = 133;
  static constexpr int SECTOR_NAME_LENGTH = 81;  // bytes, terminator included

  CharacterInfoClass() = default;
  CharacterInfoClass(const CharacterInfoClass&) = default;
  CharacterInfoClass& operator=(const CharacterInfoClass&) = default;

  bool Write(LinearBuffer& buffer) override;
  // Reads the 133 bytes; the sector name always ends with a zero.
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return WIRE_SIZE; }
  void Describe(KVEncoderBase& encoder) override;

  int32_t slot = 0;
  int32_t sector = 0;
  int32_t shard_id = 0;
  int32_t save_count = 0;
  int64_t avatar_id = 0;
  int64_t account_id = 0;
  int32_t admin_level = 0;
  int32_t gm_flag = 0;
  int32_t exp_combat = 0;
  int32_t exp_explore = 0;
  int32_t exp_trade = 0;
  char sector_name[SECTOR_NAME_LENGTH] = {};
};
