#pragma once
// ShipCustomizationClass: how a character's ship looks: the race and profession it was built for,
// hull and wing styles, its decal, its name and name colour, and two colour settings (primary,
// secondary) for each of its four parts. Part i colours region i of the ship model.
//
// Wire form, 193 bytes, little-endian, fields back to back:
//    0 Race, 4 Profession, 8 HullStyle, 12 WingStyle, 16 SelectedDecal (int32 each),
//   20 ShipName (its first 25 bytes), 45 ShipNameColor (three float32),
//   57 for part 0..3, setting 0..1: Color (three float32), IsMatte (one byte, 0 or 1), Metal (int32);
//      17 bytes each, so a setting lies at 57 + 17 * (2 * part + setting).
// TechLevel, the palette positions and the name's last byte are not on the wire; Read leaves them, and
// always ends the name with a zero.

#include <cstdint>

#include "app/shared/kv_encoder.h"
#include "app/shared/serializable.h"
#include "engine/math/vector3.h"

// The decal number meaning "no decal".
constexpr int32_t NO_DECAL = 134217727;

constexpr int SHIP_NAME_LENGTH = 26;  // bytes of ShipName, terminator included
constexpr int SHIP_PART_COUNT = 4;
constexpr int SHIP_PART_SETTING_COUNT = 2;
constexpr int SHIP_RACE_COUNT = 3;
constexpr int SHIP_PROFESSION_COUNT = 3;

enum ShipMetalType : int32_t {
  SHIP_METAL_NONE = -1,
  SHIP_METAL_CHROME = 0,
  SHIP_METAL_BRONZE = 1,
  SHIP_METAL_COPPER = 2,
  SHIP_METAL_COUNT = 3
};

struct ShipMetalNameEntry {
  const char* Name;
  int32_t Metal;
};
// "none" -1, "chrome" 0, "bronze" 1, "copper" 2.
extern const ShipMetalNameEntry ShipMetalNames[4];

// The "ShipCustomizationMetal" pair kind: the metal's name as text. A value or a name outside the
// table is reported; the value prints as "none", the name is refused.
struct KVShipMetalTraits {
  using ValueType = int32_t;
  static const char* Name() { return "ShipCustomizationMetal"; }
  static void To_Text(char* buffer, int size, ValueType value);
  static bool From_Text(const char* text, ValueType* value);
};
using KVPairShipMetal = TypedKVPair<KVShipMetalTraits>;

// Registers a metal member with the encoder.
void Add_Ship_Metal(KVEncoderBase& encoder, int mask, const char* name, int32_t* member);

class ShipPartSettingsClass : public KVDescribableClass {
 public:
  ShipPartSettingsClass() = default;
  ShipPartSettingsClass(const Vector3& color, float palette_u, float palette_v, bool is_matte, int32_t metal)
      : Color(color), PaletteU(palette_u), PaletteV(palette_v), IsMatte(is_matte), Metal(metal) {}

  // "Color" (Vector3), "IsMatte" (bool), "Metal" (ShipCustomizationMetal).
  void Describe(KVEncoderBase& encoder) override;

  Vector3 Color{1.0f, 1.0f, 1.0f};
  float PaletteU = 0.5f;
  float PaletteV = 0.5f;
  bool IsMatte = false;
  int32_t Metal = SHIP_METAL_NONE;
};

class ShipPartAttributesClass : public KVDescribableClass {
 public:
  // "Settings0" and "Settings1" as nested objects.
  void Describe(KVEncoderBase& encoder) override;

  ShipPartSettingsClass Settings[SHIP_PART_SETTING_COUNT];
};

// Per race: setting 0 and setting 1 given to every part by Set_Race.
extern const ShipPartSettingsClass ShipRaceDefaults[SHIP_RACE_COUNT][SHIP_PART_SETTING_COUNT];
// Hull and wing style by race and profession.
extern const int32_t ShipHullStyleTable[SHIP_RACE_COUNT][SHIP_PROFESSION_COUNT];
extern const int32_t ShipWingStyleTable[SHIP_RACE_COUNT][SHIP_PROFESSION_COUNT];

class ShipCustomizationClass : public SerializableClass, public KVDescribableClass {
 public:
  static constexpr int WIRE_SIZE = 193;

  // Defaults, then Set_Race(0) and Set_Profession(0).
  ShipCustomizationClass();

  // Gives every part the race's two default settings and stores the race. A race outside 0..2 is
  // reported and changes nothing.
  void Set_Race(int race);
  // Hull and wing style of (Race, profession), then stores the profession. Uses the race stored at
  // that moment, so a caller changing both calls Set_Race first. A profession outside 0..2 is
  // reported and changes nothing.
  void Set_Profession(int profession);

  bool Write(LinearBuffer& buffer) override;
  bool Read(LinearBuffer& buffer) override;
  int Get_Size() const override { return WIRE_SIZE; }
  void Describe(KVEncoderBase& encoder) override;

  int32_t TechLevel = 0;
  int32_t HullStyle = 0;
  int32_t WingStyle = 0;
  char ShipName[SHIP_NAME_LENGTH] = {};
  Vector3 ShipNameColor{1.0f, 1.0f, 1.0f};
  float NamePaletteU = 0.5f;
  float NamePaletteV = 0.5f;
  int32_t SelectedDecal = NO_DECAL;
  ShipPartAttributesClass PartAttributes[SHIP_PART_COUNT];
  int32_t Race = 0;
  int32_t Profession = 0;
};
