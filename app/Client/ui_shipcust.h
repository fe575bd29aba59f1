#pragma once
// The ship customisation screen: the character's starship in a full-screen ship view, with four tabs:
// hull (hull and wing styles), paint (two colour settings for each of four parts: a palette colour,
// matte or glossy, or one of three metals), insignia (a paged list of decals) and name (the ship's name,
// 25 characters, and its colour). The screen edits a private record (the rules are in ui_shipcust_edit);
// CONFIRM or Enter writes it into the view's ship record on the next update and goes on, EXIT goes back
// and drops it, Escape asks whether to quit.
//
// Screen models "FA_SHIP01" .. "FA_SHIP04" with the texts "fa_ship01.ini" .. "fa_ship04.ini"; palettes
// "fa_ship_color.tga" and "fa_name_color.tga"; decals from "decal_textures.ini", "decal_swatches.ini" and
// "secret_decal_textures.ini".

#include <map>
#include <memory>
#include <string>

#include "app/Client/interface_view.h"
#include "app/Client/small_controls.h"
#include "app/Client/ui_shipcust_edit.h"
#include "app/Client/ui_screen_parts.h"

class CharacterViewClass;
class DecalMaterialManagerClass;
class LoginTaskClass;
class RenderObjClass;
class ShipModelClass;
class ShipPIPGadget;
class SubObjectButtonClass;
class TextGadgetClass;
class TextureClass;
struct FlashingGadgetEvent;

class ShipCustomizeInterface : public InterfaceClass {
 public:
  enum Mode : int { MODE_HULL = 0, MODE_PAINT = 1, MODE_INSIGNIA = 2, MODE_NAME = 3 };
  enum : uint32_t {
    COMMAND_HULL_TAB = 1, COMMAND_INSIGNIA_TAB = 2, COMMAND_NAME_TAB = 3, COMMAND_PAINT_TAB = 4,
    COMMAND_CONFIRM = 5, COMMAND_EXIT = 6, COMMAND_HULL_LEFT = 7, COMMAND_HULL_RIGHT = 8,
    COMMAND_WING_LEFT = 9, COMMAND_WING_RIGHT = 10, COMMAND_RANDOM = 11,
    COMMAND_TURN_UP = 12, COMMAND_TURN_DOWN = 13, COMMAND_TURN_LEFT = 14, COMMAND_TURN_RIGHT = 15,
    COMMAND_FLAT = 16, COMMAND_GLOSSY = 17, COMMAND_METAL0 = 18, COMMAND_PRIMARY = 21, COMMAND_SECONDARY = 22,
    COMMAND_HULL = 23, COMMAND_WING = 24, COMMAND_PROFESSION = 25, COMMAND_ENGINE = 26, COMMAND_NAME = 27,
    COMMAND_QUIT = 28, COMMAND_DECAL0 = 29, COMMAND_LEFT = 41, COMMAND_RIGHT = 42,
    COMMAND_PAN_LEFT = 43, COMMAND_PAN_RIGHT = 44, COMMAND_PAN_UP = 45, COMMAND_PAN_DOWN = 46,
    COMMAND_ZOOM_IN = 47, COMMAND_ZOOM_OUT = 48, COMMAND_PAN = 49, COMMAND_TURN = 50,
    COMMAND_PALETTE = 51, COMMAND_SHIP_VIEW = 52, COMMAND_NAME_ENTRY = 54,
  };
  enum Group : int { GROUP_PLAIN = 0, GROUP_PARTS = 1, GROUP_DECALS = 2, GROUP_SETTING = 3, GROUP_FINISH = 4 };
  static constexpr int NAME_LENGTH = SHIP_NAME_LENGTH - 1;

  // keep_ship: the ship of the view's record is edited again (coming back from the poster);
  // character_exists: the slot's character is edited. Without either a fresh ship is made for the
  // character's race and profession.
  ShipCustomizeInterface(CharacterViewClass* view, const LayerClass& layer, bool keep_ship, bool character_exists);
  ~ShipCustomizeInterface() override;

  bool Handle_Command(uint32_t command) override;
  void Think() override;

  // A global-server error offered to the screen: only the bad ship name is taken (true).
  bool Handle_Server_Error(int kind, int code) override;

  // ---- read-only probe ----
  int Get_Mode() const { return ModeValue; }
  bool Is_Disabled() const { return GadgetsDisabled; }
  const ShipScreenEditor& Get_Editor() const { return Editor; }
  ShipScreenEditor& Get_Editor() { return Editor; }
  SubObjectButtonClass* Peek_Button(uint32_t command) const;
  bool Is_Selected(uint32_t command) const;
  GadgetClass* Peek_Palette() const { return Palette.Gadget; }
  RenderObjClass* Peek_Marker() const { return Palette.Marker; }
  TextGadgetClass* Peek_Name_Entry() const { return NameEntry; }
  ShipPIPGadget* Peek_Ship_View() const { return PIP; }
  const ShipModelClass* Peek_Ship() const { return Ship.get(); }
  const DecalMaterialManagerClass* Peek_Decals() const { return DecalMaterials.get(); }
  const ui_screen::ScreenTexts& Get_Texts() const { return Texts; }

 private:
  struct ShipScreenGadget {
    SubObjectButtonClass* Button = nullptr;
    std::string Name;
    const char* Label = nullptr;
    uint16_t Key = 0;
    int GroupId = 0;
    bool Selected = false;
  };

  void Set_Mode(int mode);
  void Add_Button(uint32_t id, const char* name, const char* label, uint16_t key, int group);
  void Remove_Buttons();
  void Give_Layer(GadgetClass* gadget) const;
  void Select_In_Group(uint32_t id);
  void Clear_Group(int group);
  void Enable_All(bool on);
  void Refresh_Selection();
  void Queue_Narration(int mode);

  void Create_Palette(const char* image);
  void Destroy_Palette();
  void Place_Marker(float u, float v);
  void Drag_Palette();
  Vector3 Palette_Color(float u, float v) const;
  void Spin_Metal_Buttons(float dt);
  bool Held(uint32_t id) const;
  void Update_Camera_Buttons();

  void Refresh_Decal_Page();
  void Refresh_Decal_Page_If_Shown();
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);
  void Rebuild_Ship();
  void Apply_Look();
  void Apply_Name();
  void Create_Name_Entry();
  void Update_Name();

  CharacterViewClass* View;
  LoginTaskClass* Task;
  ShipScreenEditor Editor;
  std::unique_ptr<DecalMaterialManagerClass> DecalMaterials;
  std::unique_ptr<ShipModelClass> Ship;
  ShipPIPGadget* PIP = nullptr;
  RenderObjClass* Model = nullptr;
  ui_screen::ScreenTexts Texts;
  std::map<uint32_t, ShipScreenGadget> Buttons;
  int ModeValue = MODE_HULL;
  bool GadgetsDisabled = false;
  bool OwnQuitBox = false;
  bool ModePending = false;
  bool Leaving = false;
  int LeaveCode = 0;
  ColorPaletteControl Palette;
  TextureClass* PaletteTexture = nullptr;
  bool PaletteDragging = false;
  TextureClass* BlackTexture = nullptr;
  TextGadgetClass* NameEntry = nullptr;
  std::string ShownName;
  float PitchRate = 0.0f;
  uint32_t LastTick = 0;
};

// The screen of the ship mode for a character view's screen factory (the creator's own subclass replaces
// it there); null for other modes.
InterfaceClass* Create_Ship_Customize_Screen(CharacterViewClass* view, int mode, const LayerClass& layer);
