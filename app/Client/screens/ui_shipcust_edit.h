#pragma once
// The rules of the ship customisation screen, apart from its gadgets: a private copy of the ship record
// that the screen edits (styles, the four parts' colour settings, the insignia page and choice, the name
// and its colour) and that reaches the view's record only through Confirmed().
//
// Insignia positions: 0 is "no decal", position k (1..N) is texture decal k - 1; ten buttons show
// positions Page .. Page + 9. Buttons past position N stand for nothing: they show no decal, cannot be
// chosen and are never selected. A record that arrives with a swatch (negative) or secret decal keeps it
// until the user picks a button; no button is selected for it.
//
// A record read from outside may carry a style, metal or decal the screen has no button for; Begin()
// reports each such field and puts the nearest safe value in its place (style 0, no metal, no decal).

#include <functional>

#include "app/shared/shipcust_desc.h"

class RandomClass;

class ShipScreenEditor {
 public:
  static constexpr int STYLE_COUNT = 3;
  static constexpr int PAGE_BUTTONS = 10;

  // The record the screen starts from: the view's record (kept when the ship is kept or the character
  // exists), else a fresh one for the race and profession. `texture_decals`, `swatch_decals`,
  // `secret_decals`: what the decal manager holds.
  void Begin(const ShipCustomizationClass& view_record, bool keep_ship, bool character_exists, int race,
             int profession, int texture_decals, int swatch_decals, int secret_decals);

  ShipCustomizationClass& Record() { return Ship; }
  const ShipCustomizationClass& Record() const { return Ship; }

  // ---- hull and wings ----
  void Step_Hull(int delta) { Ship.HullStyle = Wrap_Style(Ship.HullStyle + delta); }
  void Step_Wing(int delta) { Ship.WingStyle = Wrap_Style(Ship.WingStyle + delta); }
  void Random_Styles(RandomClass& random);

  // ---- paint ----
  int Current_Part() const { return CurrentPart; }
  int Current_Setting() const { return CurrentSetting; }
  void Select_Part(int part);
  void Select_Setting(int setting);
  ShipPartSettingsClass& Setting() { return Ship.PartAttributes[CurrentPart].Settings[CurrentSetting]; }
  const ShipPartSettingsClass& Setting() const { return Ship.PartAttributes[CurrentPart].Settings[CurrentSetting]; }
  void Set_Matte(bool matte) { Setting().IsMatte = matte; }
  // A metal 0..2 (others are refused with a report).
  void Set_Metal(int metal);
  // A palette pick: the colour at (u, v), and paint again instead of a metal.
  void Pick_Color(const Vector3& color, float u, float v);
  // The palette colour at (u, 1 - v) for random paint and random name colours.
  using PaletteSampler = std::function<Vector3(float u, float v)>;
  // Every part gets the same primary and the same secondary look; metals keep their colours.
  void Random_Paint(RandomClass& random, const PaletteSampler& sample);

  // ---- insignia ----
  int Decal_Count() const { return TextureDecals; }
  int Page() const { return DecalPage; }
  // The chosen position (0 none); -1 while a swatch or secret decal of the record is kept.
  int Selection() const { return DecalSelection; }
  int Max_Page() const { return TextureDecals > 9 ? TextureDecals - 9 : 0; }
  bool Can_Page_Left() const { return DecalPage > 0; }
  bool Can_Page_Right() const { return DecalPage < Max_Page(); }
  void Page_Left();
  void Page_Right();
  // The position button i (0..9) stands for, or -1 when it stands for nothing.
  int Button_Position(int button) const;
  // The texture decal button i shows (-1 for "none" or nothing).
  int Button_Decal(int button) const;
  // The selected button, or -1.
  int Selected_Button() const;
  // Chooses button i; false (nothing changes) for a button that stands for nothing.
  bool Choose_Button(int button);
  void Random_Decal(RandomClass& random);
  // The decal number of the current choice as the record stores it (NO_DECAL for none).
  int Decal_Number() const;

  // ---- name ----
  // At most 25 characters are kept.
  void Set_Name(const char* name);
  void Set_Name_Color(const Vector3& color, float u, float v);
  void Random_Name_Color(RandomClass& random, const PaletteSampler& sample);

  // The edited record as it goes back to the view: the decal number written into SelectedDecal.
  ShipCustomizationClass Confirmed() const;

 private:
  static int Wrap_Style(int style) { return ((style % STYLE_COUNT) + STYLE_COUNT) % STYLE_COUNT; }
  void Page_To_Selection();
  void Check_Loaded_Record();

  ShipCustomizationClass Ship;
  int CurrentPart = 0;
  int CurrentSetting = 0;
  int TextureDecals = 0;
  int SwatchDecals = 0;
  int SecretDecals = 0;
  int DecalPage = 0;
  int DecalSelection = 0;
  int KeptDecal = NO_DECAL;
};

// Whether the ship screen takes a global-server error for itself: only the bad ship name (kind 6,
// code 17). Every other error goes on to the task's own handling.
bool Ship_Screen_Claims_Error(int kind, int code);
