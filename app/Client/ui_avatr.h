#pragma once
// The appearance editor: the character chosen on the class screen stands in a full-screen figure gadget
// that the user turns, zooms and pans. Three tabs: gender, head (part steppers, hair, eye and skin
// colours, the tattoo pad and scale) and body (shirt and pants styles, four clothing colours, metals and
// the body pad that sets height and weight). "confirm" or Enter copies the edited description into the
// view and goes on; "exit" goes back and drops the edits; Escape asks whether to quit.
//
// Screen model "fe_avatar00", texts "fa_fe_avatar00.ini", palettes "fa_avatar_color.tga" and
// "fa_skin_color.tga". The rules themselves are in ui_avatr_edit.
//
// The letter keys S (write the figure into "avatardef.ini"), C (all gestures), T (a test line) and
// N (the next preset figure) are tools for the art team; they answer only while Developer_Keys() is on.

#include <memory>
#include <vector>

#include "app/Client/interface_view.h"
#include "app/Client/small_controls.h"
#include "app/Client/ui_avatr_edit.h"

class CharacterViewClass;
class LoginTaskClass;
class RenderObjClass;
class ShipPIPGadget;
class SubObjectButtonClass;
class UVScrollButtonClass;
struct FlashingGadgetEvent;

class AvatarCreationInterface : public InterfaceClass {
 public:
  enum : uint32_t {
    COMMAND_GENDER = 1, COMMAND_HEAD = 2, COMMAND_BODY = 3, COMMAND_RANDOM = 4, COMMAND_TURN = 5,
    COMMAND_TURN_LEFT = 6, COMMAND_TURN_RIGHT = 7, COMMAND_ZOOM_IN = 8, COMMAND_ZOOM_OUT = 9, COMMAND_PAN = 10,
    COMMAND_PAN_UP = 11, COMMAND_PAN_DOWN = 12, COMMAND_PAN_LEFT = 13, COMMAND_PAN_RIGHT = 14,
    COMMAND_CONFIRM = 15, COMMAND_EXIT = 16,
    COMMAND_SCALE_IN = 35, COMMAND_SCALE_OUT = 36,
    COMMAND_MOVE_UP = 46, COMMAND_MOVE_DOWN = 47, COMMAND_MOVE_LEFT = 48, COMMAND_MOVE_RIGHT = 49,
    COMMAND_METAL0 = 50,
    COMMAND_FIGURE = 54, COMMAND_BODY_PAD = 55, COMMAND_TATTOO_PAD = 56, COMMAND_PALETTE = 57,
    COMMAND_QUIT = 58, COMMAND_SAVE_DEFAULTS = 59, COMMAND_GESTURES = 60, COMMAND_TEST_LINE = 61,
    COMMAND_NEXT_PRESET = 62,
  };
  static constexpr const char* SCREEN_MODEL = "fe_avatar00";
  static constexpr const char* TEXT_FILE = "fa_fe_avatar00.ini";

  // keep_colours: an existing character is edited, so its colours stay.
  AvatarCreationInterface(CharacterViewClass* view, const LayerClass& layer, bool keep_colours);
  ~AvatarCreationInterface() override;

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  void Select_Tab(int tab);
  void Show_Tab_Gadgets(int tab, bool show);
  void Update_Highlights();
  void Store_Description();
  void Switch_Gender();

  // The art team's letter keys (off unless a developer turns them on).
  static bool& Developer_Keys();
  // The test line that T says next time (0..4) and its text.
  static int& Test_Line_Counter();
  static const char* Test_Line(int index);

  // ---- read-only probe ----
  int Get_Tab() const { return Editor.Get_Tab(); }
  bool Is_Blocked() const { return Blocked; }
  const AvatarAppearanceEditor& Get_Editor() const { return Editor; }
  AvatarAppearanceEditor& Get_Editor() { return Editor; }
  const AvatarDescClass& Get_Desc() const;
  SubObjectButtonClass* Peek_Button(uint32_t command) const;
  GadgetClass* Peek_Palette() const { return Palette.Gadget; }
  GadgetClass* Peek_Pad(int pad) const { return Pads[pad].Gadget; }
  ShipPIPGadget* Peek_Figure_Gadget() const { return FigureGadget; }
  const char* Get_Text(const char* name) const;
  double Get_Metal_Spin(int metal) const { return MetalSpin[metal]; }
  const char* Get_Shown_Palette_Name() const { return Appearance_Palette_Name(Editor.Get_Shown_Palette()); }

  class ScreenFigure;
  class ScreenAssets;

 private:
  struct ButtonEntry {
    uint32_t Command;
    SubObjectButtonClass* Button;
    const char* Label;
  };
  void Create_Buttons();
  void Create_Pull_Pads();
  void Create_Color_Palette();
  bool Held(uint32_t command) const;
  void Update_View_Controls();
  void Drag_Color_Palette();
  void Drag_Pad(int pad);
  void Place_Marker(ColorPaletteControl& control, float u, float v);
  // The palette marker at the current colour target's position.
  void Update_Palette_Marker();
  void Update_Pad_Markers();
  void Update_Tattoo_Gadgets();
  void Show_Height_Weight();
  void Spin_Metal_Buttons(float dt);
  void Set_Group(const std::vector<ButtonEntry>& group, bool show);
  void Set_Gadget_Shown(GadgetClass* gadget, RenderObjClass* marker, bool show);
  void Set_Text_Shown(const char* label, bool show);
  void Change_Text(const char* label, const char* text);
  void Show_Gender_Text();
  void Read_Stores(int gender);
  void Write_Stores(int gender);
  void Figure_Changed();
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);

  CharacterViewClass* View;
  LoginTaskClass* Task;
  RenderObjClass* Model = nullptr;
  std::unique_ptr<ScreenFigure> Figure;
  std::unique_ptr<ScreenAssets> Assets;
  AvatarAppearanceEditor Editor;
  std::vector<ButtonEntry> TableA, TableB, TableC;
  ShipPIPGadget* FigureGadget = nullptr;
  ColorPaletteControl Pads[2];
  bool PadDragging[2] = {};
  ColorPaletteControl Palette;
  bool PaletteDragging = false;
  bool Blocked = false;
  bool OwnQuitBox = false;
  AvatarDescClass OtherGender;
  bool HasOtherGender = false;
  double MetalSpin[3] = {};  // turned so far; double so a frame's small step stays exact after a long run
  uint32_t LastTick = 0;
  bool TextsLoaded = false;
};

// The screen of the appearance mode for a character view's screen factory (the tool's own subclass
// replaces it there); null for other modes.
InterfaceClass* Create_Avatar_Creation_Screen(CharacterViewClass* view, int mode, const LayerClass& layer);
