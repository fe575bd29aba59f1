/*
 * Holds the working copy of a ship's customization while a screen edits its styles, paint, name
 * and decal. Begin loads a record, repairs out-of-range values and sets the decal counts that the
 * paging and choosing methods rely on. The decal choice lives outside the record while it is
 * edited: DecalSelection is a position in the button list, and KeptDecal holds a loaded decal that
 * has no button. Confirmed turns the two back into a decal number in the copy it returns.
 */
#include "app/Client/ui_shipcust_edit.h"

#include <algorithm>
#include <cstring>

#include "Qflib/random.h"
#include "app/Client/decal.h"
#include "base/report/debug_report.h"

// The reset to a blank ship happens only when both flags are false; if either is set, view_record
// is taken as it is and then checked.
void ShipScreenEditor::Begin(const ShipCustomizationClass& view_record, bool keep_ship, bool character_exists,
                             int race, int profession, int texture_decals, int swatch_decals, int secret_decals) {
  Ship = view_record;
  if (!keep_ship && !character_exists) {
    Ship.TechLevel = 0;
    Ship.HullStyle = 0;
    Ship.WingStyle = 0;
    std::memset(Ship.ShipName, 0, sizeof(Ship.ShipName));
    Ship.ShipNameColor = Vector3(1.0f, 1.0f, 1.0f);
    Ship.NamePaletteU = 0.5f;
    Ship.NamePaletteV = 0.5f;
    Ship.SelectedDecal = NO_DECAL;
    Ship.Set_Race(race);
    Ship.Set_Profession(profession);
  }
  CurrentPart = 0;
  CurrentSetting = 0;
  // The counts must be in place before Check_Loaded_Record, which judges the loaded decal against
  // them.
  TextureDecals = std::max(0, texture_decals);
  SwatchDecals = std::max(0, swatch_decals);
  SecretDecals = std::max(0, secret_decals);
  Check_Loaded_Record();

  KeptDecal = NO_DECAL;
  const int decal = Ship.SelectedDecal;
  if (decal == NO_DECAL) {
    DecalSelection = 0;
  } else if (decal >= 0 && decal < TextureDecals) {
    // Position 0 means no decal, so texture decal n sits at n + 1: decal 4 becomes selection 5,
    // and Decal_Number turns 5 back into 4.
    DecalSelection = decal + 1;
  } else {
    // A swatch or secret decal: no button stands for it; it stays until a button is chosen.
    KeptDecal = decal;
    DecalSelection = -1;
  }
  Page_To_Selection();
}

void ShipScreenEditor::Check_Loaded_Record() {
  // The rest of the code may treat the name as a C string, so the last byte is forced to zero even
  // if the record filled the whole array.
  Ship.ShipName[SHIP_NAME_LENGTH - 1] = '\0';
  if (Ship.HullStyle < 0 || Ship.HullStyle >= STYLE_COUNT) {
    DEBUG_WARN("ship screen", "hull style %d is out of range; style 0 is shown", int(Ship.HullStyle));
    Ship.HullStyle = 0;
  }
  if (Ship.WingStyle < 0 || Ship.WingStyle >= STYLE_COUNT) {
    DEBUG_WARN("ship screen", "wing style %d is out of range; style 0 is shown", int(Ship.WingStyle));
    Ship.WingStyle = 0;
  }
  for (int part = 0; part < SHIP_PART_COUNT; ++part)
    for (int setting = 0; setting < SHIP_PART_SETTING_COUNT; ++setting) {
      int32_t& metal = Ship.PartAttributes[part].Settings[setting].Metal;
      if (metal < SHIP_METAL_NONE || metal >= SHIP_METAL_COUNT) {
        DEBUG_WARN("ship screen", "part %d setting %d: metal %d is out of range; painted instead", part, setting,
                   int(metal));
        metal = SHIP_METAL_NONE;
      }
    }
  // Three separate number ranges are valid: textures count up from 0, swatches count down from -1,
  // and secret decals start at SECRET_DECALS. With 3 swatches, -1 to -3 pass and -4 is dropped.
  const int decal = Ship.SelectedDecal;
  const bool texture = decal >= 0 && decal < TextureDecals;
  const bool swatch = decal < 0 && decal >= -SwatchDecals;
  const bool secret = decal >= DecalMaterialManagerClass::SECRET_DECALS &&
                      decal - DecalMaterialManagerClass::SECRET_DECALS < SecretDecals;
  if (decal != NO_DECAL && !texture && !swatch && !secret) {
    DEBUG_WARN("ship screen", "decal %d is not among the decals; no decal is shown", decal);
    Ship.SelectedDecal = NO_DECAL;
  }
}

void ShipScreenEditor::Random_Styles(RandomClass& random) {
  Ship.HullStyle = random.Get_Range(0, STYLE_COUNT - 1);
  Ship.WingStyle = random.Get_Range(0, STYLE_COUNT - 1);
}

void ShipScreenEditor::Select_Part(int part) {
  if (REPORT_IF(part < 0 || part >= SHIP_PART_COUNT)) return;
  CurrentPart = part;
}

void ShipScreenEditor::Select_Setting(int setting) {
  if (REPORT_IF(setting < 0 || setting >= SHIP_PART_SETTING_COUNT)) return;
  CurrentSetting = setting;
}

void ShipScreenEditor::Set_Metal(int metal) {
  if (REPORT_IF(metal < 0 || metal >= SHIP_METAL_COUNT)) return;
  // Color and palette position stay stored under the metal; Pick_Color is what turns the setting
  // back to paint.
  Setting().Metal = metal;
}

void ShipScreenEditor::Pick_Color(const Vector3& color, float u, float v) {
  ShipPartSettingsClass& s = Setting();
  s.Color = color;
  s.PaletteU = std::clamp(u, 0.0f, 1.0f);
  s.PaletteV = std::clamp(v, 0.0f, 1.0f);
  s.Metal = SHIP_METAL_NONE;
}

// Each setting is drawn once and written to every part, so the whole ship comes out matching.
void ShipScreenEditor::Random_Paint(RandomClass& random, const PaletteSampler& sample) {
  for (int setting = 0; setting < SHIP_PART_SETTING_COUNT; ++setting) {
    // These three draws happen whichever way the first one falls, and paint adds two more: a metal
    // setting uses 3 numbers and a painted one 5.
    const bool is_metal = random.Get_Range(0, 1) != 0;
    const bool matte = random.Get_Range(0, 1) != 0;
    const int metal = random.Get_Range(0, SHIP_METAL_COUNT - 1);
    float u = 0.0f, v = 0.0f;
    Vector3 color(1.0f, 1.0f, 1.0f);
    if (!is_metal) {
      // The palette is hit in steps of 0.01, so a draw of 37 gives 0.37. Without a sampler the
      // color stays white although u and v still change.
      u = 0.01f * float(random.Get_Range(0, 100));
      v = 0.01f * float(random.Get_Range(0, 100));
      if (sample) color = sample(u, v);
    }
    for (int part = 0; part < SHIP_PART_COUNT; ++part) {
      ShipPartSettingsClass& s = Ship.PartAttributes[part].Settings[setting];
      if (is_metal) {
        s.Metal = metal;
      } else {
        s.Color = color;
        s.PaletteU = u;
        s.PaletteV = v;
        s.Metal = SHIP_METAL_NONE;
        s.IsMatte = matte;
      }
    }
  }
}

void ShipScreenEditor::Page_To_Selection() {
  // The page number is the position shown on the first button. A selection of -1 clamps to page 0,
  // and one near the end is held back to Max_Page.
  DecalPage = std::clamp(DecalSelection, 0, Max_Page());
}

void ShipScreenEditor::Page_Left() {
  if (DecalPage > 0) --DecalPage;
}

void ShipScreenEditor::Page_Right() {
  if (DecalPage < Max_Page()) ++DecalPage;
}

int ShipScreenEditor::Button_Position(int button) const {
  if (button < 0 || button >= PAGE_BUTTONS) return -1;
  const int position = DecalPage + button;
  // The last valid position equals TextureDecals because position 0 is taken by "no decal". With
  // 10 textures and page 8, button 2 gives 10, while button 3 would be 11 and gives -1.
  return position <= TextureDecals ? position : -1;
}

int ShipScreenEditor::Button_Decal(int button) const {
  const int position = Button_Position(button);
  // The "no decal" button and an empty button both give -1 here; Button_Position tells them apart.
  return position > 0 ? position - 1 : -1;
}

int ShipScreenEditor::Selected_Button() const {
  if (DecalSelection < 1) return -1;
  const int button = DecalSelection - DecalPage;
  return button >= 0 && button < PAGE_BUTTONS ? button : -1;
}

bool ShipScreenEditor::Choose_Button(int button) {
  const int position = Button_Position(button);
  if (position < 0) return false;
  DecalSelection = position;
  // Once a button is chosen, a kept swatch or secret decal is gone; position 0 counts as a choice
  // too and means no decal.
  KeptDecal = NO_DECAL;
  return true;
}

void ShipScreenEditor::Random_Decal(RandomClass& random) {
  // With no textures to draw from, the present choice stays, a kept decal included.
  if (TextureDecals < 1) return;
  DecalSelection = random.Get_Range(1, TextureDecals);
  KeptDecal = NO_DECAL;
  Page_To_Selection();
}

int ShipScreenEditor::Decal_Number() const {
  if (DecalSelection < 0) return KeptDecal;
  return DecalSelection == 0 ? NO_DECAL : DecalSelection - 1;
}

void ShipScreenEditor::Set_Name(const char* name) {
  std::memset(Ship.ShipName, 0, sizeof(Ship.ShipName));
  // The array was zeroed and at most SHIP_NAME_LENGTH - 1 bytes are copied, so a longer name is
  // cut and still ends in a zero. A null name leaves it empty.
  if (name != nullptr) std::strncpy(Ship.ShipName, name, SHIP_NAME_LENGTH - 1);
}

void ShipScreenEditor::Set_Name_Color(const Vector3& color, float u, float v) {
  Ship.ShipNameColor = color;
  Ship.NamePaletteU = std::clamp(u, 0.0f, 1.0f);
  Ship.NamePaletteV = std::clamp(v, 0.0f, 1.0f);
}

void ShipScreenEditor::Random_Name_Color(RandomClass& random, const PaletteSampler& sample) {
  const float u = 0.01f * float(random.Get_Range(0, 100));
  const float v = 0.01f * float(random.Get_Range(0, 100));
  // Without a sampler the name keeps its color and only the palette position moves.
  Set_Name_Color(sample ? sample(u, v) : Ship.ShipNameColor, u, v);
}

ShipCustomizationClass ShipScreenEditor::Confirmed() const {
  ShipCustomizationClass out = Ship;
  // Ship.SelectedDecal is not updated by the button methods, so the current choice has to be
  // filled in here.
  out.SelectedDecal = Decal_Number();
  return out;
}

bool Ship_Screen_Claims_Error(int kind, int code) {
  if (kind == 6 && code == 17) {
    DEBUG_WARN("ship screen", "BAD SHIP NAME");
    return true;
  }
  return false;
}
