/*
 * Holds the look of a ship and moves it in two forms, fixed binary bytes and named key-value text.
 * Set_Race and Set_Profession copy rows of the constant tables into the record, Write and Read
 * carry it through a LinearBuffer in one shared field order, and Describe registers its fields
 * with an encoder, going down from ship to part to setting. Metals pass through a name table in
 * the text form but travel as plain integers in the binary one. The two forms cover different
 * fields, so a new field has to be considered for each.
 */
#include "app/shared/shipcust_desc.h"

#include <cstdio>

#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"

const ShipMetalNameEntry ShipMetalNames[4] = {
    {"none", SHIP_METAL_NONE}, {"chrome", SHIP_METAL_CHROME}, {"bronze", SHIP_METAL_BRONZE}, {"copper", SHIP_METAL_COPPER}};

// One row per race, holding setting 0 and then setting 1. Race 0 has black chrome first and its
// blue second; races 1 and 2 put their green or red first and the black chrome second.
const ShipPartSettingsClass ShipRaceDefaults[SHIP_RACE_COUNT][SHIP_PART_SETTING_COUNT] = {
    {ShipPartSettingsClass({0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, false, 0),
     ShipPartSettingsClass({0.055f, 0.192f, 0.471f}, 0.44f, 0.554f, false, -1)},
    {ShipPartSettingsClass({0.0f, 0.26f, 0.086f}, 0.154f, 0.242f, false, -1),
     ShipPartSettingsClass({0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, false, 0)},
    {ShipPartSettingsClass({0.47f, 0.025f, 0.025f}, 0.577f, 0.526f, false, -1),
     ShipPartSettingsClass({0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, false, 0)},
};

// Rows are races and columns professions: profession 0 gives style 1, profession 1 gives style 0
// and profession 2 gives style 2, at present the same for each race.
const int32_t ShipHullStyleTable[SHIP_RACE_COUNT][SHIP_PROFESSION_COUNT] = {{1, 0, 2}, {1, 0, 2}, {1, 0, 2}};
const int32_t ShipWingStyleTable[SHIP_RACE_COUNT][SHIP_PROFESSION_COUNT] = {{1, 0, 2}, {1, 0, 2}, {1, 0, 2}};

// ---- Metal texts ---------------------------------------------------------------------------------

void KVShipMetalTraits::To_Text(char* buffer, int size, ValueType value) {
  for (const ShipMetalNameEntry& entry : ShipMetalNames) {
    if (entry.Metal == value) {
      Safe_String_Copy(buffer, size, entry.Name);
      return;
    }
  }
  // Reached only by a value without a row, such as 3. The buffer still gets a text, so the caller
  // does not go on with an unset one.
  G_ASSERT(0);
  Safe_String_Copy(buffer, size, "none");
}

// Upper and lower case count as equal, so "Chrome" gives 0. On failure the target keeps its old
// value; a null argument ends in the same report as an unknown name.
bool KVShipMetalTraits::From_Text(const char* text, ValueType* value) {
  if (text != nullptr && value != nullptr) {
    for (const ShipMetalNameEntry& entry : ShipMetalNames) {
      if (Compare_No_Case(text, entry.Name) == 0) {
        *value = entry.Metal;
        return true;
      }
    }
  }
  G_ASSERT(0);
  return false;
}

void Add_Ship_Metal(KVEncoderBase& encoder, int mask, const char* name, int32_t* member) {
  if (member == nullptr) {
    G_ASSERT(member);
    return;
  }
  encoder.Add_Typed<KVShipMetalTraits>(mask, name, std::make_unique<KVFieldAccessor<int32_t>>(member));
}

// ---- Parts ---------------------------------------------------------------------------------------

void ShipPartSettingsClass::Describe(KVEncoderBase& encoder) {
  // PaletteU and PaletteV are not registered, so they do not travel with the colour they belong
  // to.
  encoder.Add_Vector3(KV_ALL_ACCESS, "Color", &Color);
  encoder.Add_Bool(KV_ALL_ACCESS, "IsMatte", &IsMatte);
  Add_Ship_Metal(encoder, KV_ALL_ACCESS, "Metal", &Metal);
}

void ShipPartAttributesClass::Describe(KVEncoderBase& encoder) {
  for (int setting = 0; setting < SHIP_PART_SETTING_COUNT; ++setting) {
    // The name lives in a local buffer for one pass of the loop, so whatever keeps it longer has
    // to copy it.
    char name[24];
    snprintf(name, sizeof(name), "Settings%d", setting);
    encoder.Add_Object(KV_ALL_ACCESS, name, &Settings[setting]);
  }
}

// ---- Record --------------------------------------------------------------------------------------

ShipCustomizationClass::ShipCustomizationClass() {
  // After these two calls hull and wing style are both 1, from row 0 and column 0 of the tables,
  // not the 0 of their member initializers.
  Set_Race(0);
  Set_Profession(0);
}

void ShipCustomizationClass::Set_Race(int race) {
  if (REPORT_IF(race < 0 || race >= SHIP_RACE_COUNT)) return;
  // All four parts are overwritten, so colours chosen earlier are lost. Hull and wing style stay
  // as they were until Set_Profession runs.
  for (ShipPartAttributesClass& part : PartAttributes) {
    for (int setting = 0; setting < SHIP_PART_SETTING_COUNT; ++setting)
      part.Settings[setting] = ShipRaceDefaults[race][setting];
  }
  Race = race;
}

void ShipCustomizationClass::Set_Profession(int profession) {
  if (REPORT_IF(profession < 0 || profession >= SHIP_PROFESSION_COUNT)) return;
  // Race is kept within 0..2 by Set_Race; a record read from outside may hold anything.
  const int race = (Race >= 0 && Race < SHIP_RACE_COUNT) ? Race : 0;
  // With a Race of 7 taken from a buffer, row 0 supplies the styles while Race itself stays 7.
  HullStyle = ShipHullStyleTable[race][profession];
  WingStyle = ShipWingStyleTable[race][profession];
  Profession = profession;
}

bool ShipCustomizationClass::Write(LinearBuffer& buffer) {
  using namespace RecordWire;
  // The chain stops at the first field that does not fit, and bytes already put stay in the
  // buffer. Its order must match Read. The name always takes 25 bytes, however short it is; with
  // the 8 settings the sum is 57 + 8 * 17 = 193, which WIRE_SIZE has to equal.
  bool ok = Put_I32_LE(buffer, Race) && Put_I32_LE(buffer, Profession) && Put_I32_LE(buffer, HullStyle) &&
            Put_I32_LE(buffer, WingStyle) && Put_I32_LE(buffer, SelectedDecal) &&
            Put_Bytes(buffer, ShipName, SHIP_NAME_LENGTH - 1) && Put_F32_LE(buffer, ShipNameColor.x) &&
            Put_F32_LE(buffer, ShipNameColor.y) && Put_F32_LE(buffer, ShipNameColor.z);
  for (int part = 0; ok && part < SHIP_PART_COUNT; ++part) {
    for (int setting = 0; ok && setting < SHIP_PART_SETTING_COUNT; ++setting) {
      const ShipPartSettingsClass& s = PartAttributes[part].Settings[setting];
      ok = Put_F32_LE(buffer, s.Color.x) && Put_F32_LE(buffer, s.Color.y) && Put_F32_LE(buffer, s.Color.z) &&
           Put_U8(buffer, s.IsMatte ? 1 : 0) && Put_I32_LE(buffer, s.Metal);
    }
  }
  return ok;
}

bool ShipCustomizationClass::Read(LinearBuffer& buffer) {
  using namespace RecordWire;
  // Fields are stored as they arrive, so a buffer that ends early leaves a record that is partly
  // new and partly old. A caller that must keep the old record intact reads into a spare one
  // first.
  bool ok = Get_I32_LE(buffer, Race) && Get_I32_LE(buffer, Profession) && Get_I32_LE(buffer, HullStyle) &&
            Get_I32_LE(buffer, WingStyle) && Get_I32_LE(buffer, SelectedDecal);
  if (ok) {
    // The name is read into a local array first, so a cut-off name leaves ShipName whole.
    char name[SHIP_NAME_LENGTH - 1];
    ok = Get_Bytes(buffer, name, SHIP_NAME_LENGTH - 1);
    if (ok) {
      for (int i = 0; i < SHIP_NAME_LENGTH - 1; ++i) ShipName[i] = name[i];
      ShipName[SHIP_NAME_LENGTH - 1] = 0;
    }
  }
  ok = ok && Get_F32_LE(buffer, ShipNameColor.x) && Get_F32_LE(buffer, ShipNameColor.y) &&
       Get_F32_LE(buffer, ShipNameColor.z);
  for (int part = 0; ok && part < SHIP_PART_COUNT; ++part) {
    for (int setting = 0; ok && setting < SHIP_PART_SETTING_COUNT; ++setting) {
      ShipPartSettingsClass& s = PartAttributes[part].Settings[setting];
      uint8_t matte = 0;
      ok = Get_F32_LE(buffer, s.Color.x) && Get_F32_LE(buffer, s.Color.y) && Get_F32_LE(buffer, s.Color.z) &&
           Get_U8(buffer, matte);
      // Any byte other than 0 counts as matte, though Write puts only 0 or 1.
      if (ok) s.IsMatte = matte != 0;
      ok = ok && Get_I32_LE(buffer, s.Metal);
    }
  }
  return ok;
}

void ShipCustomizationClass::Describe(KVEncoderBase& encoder) {
  // Profession is bound directly to its member, not through Set_Profession, so a new value does
  // not recompute the styles; these are fields of their own below. Race is not registered here,
  // while TechLevel is carried only in this form.
  encoder.Add_Profession(KV_ALL_ACCESS, "Profession", &Profession);
  encoder.Add_Int(KV_ALL_ACCESS, "TechLevel", &TechLevel);
  encoder.Add_Int(KV_ALL_ACCESS, "HullStyle", &HullStyle);
  encoder.Add_Int(KV_ALL_ACCESS, "WingStyle", &WingStyle);
  encoder.Add_Int(KV_ALL_ACCESS, "SelectedDecal", &SelectedDecal);
  encoder.Add_String(KV_ALL_ACCESS, "ShipName", ShipName, SHIP_NAME_LENGTH);
  encoder.Add_Vector3(KV_ALL_ACCESS, "ShipNameColor", &ShipNameColor);
  for (int part = 0; part < SHIP_PART_COUNT; ++part) {
    // Names nest: the second colour of the third part is found under PartAttributes2, then
    // Settings1, then Color.
    char name[32];
    snprintf(name, sizeof(name), "PartAttributes%d", part);
    encoder.Add_Object(KV_ALL_ACCESS, name, &PartAttributes[part]);
  }
}
