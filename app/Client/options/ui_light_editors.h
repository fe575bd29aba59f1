#pragma once
// The light editors of the debug mode: the sector editor tunes the five lights of the current space
// sector (key, reverse key, camera, reverse camera, ambient) and saves them into the sector's light
// file; the starbase editor tunes the lights of the current starbase room with the room's ambient
// colour and fill and saves them into the starbase lighting table. Every change reaches the live
// lights at once. Writing the data files also needs the developer switch (TESSIVAL_DEVELOPER=1): the
// debug mode alone is open to every player.

#include <functional>
#include <vector>

#include "app/Client/interface/small_controls.h"
#include "app/Client/options/option_dialog.h"
#include "engine/math/vector3.h"

class GadgetSlider;
class LightClass;
class OrbitalManager;
class StarbaseRoomLightsClass;

// Whether the light editors may write the data files.
bool Light_Editor_Saving_Allowed();

// The light editors' colour palette: a button on the model's "COLOR_PALETTE" part (private to the
// window, drawn under its neighbours) and the marker "PULL_COLOR". A palette point (u, v) runs from 0
// to 1 across the palette from its left and bottom edges; its colour is the palette picture's texel at
// (u, 1 - v).
namespace light_palette {
constexpr uint32_t BUTTON_FLAGS = 0x400;
// Fills the control from the model; false (nothing made) when a part is missing.
bool Create(RenderObjClass* model, ColorPaletteControl& palette);
void Place_Marker(ColorPaletteControl& palette, float u, float v);
Vector3 Color_At(const ColorPaletteControl& palette, float u, float v);
// One frame of dragging: a press on the palette starts a drag, which holds while the palette is pressed
// or held and ends on release. True while it holds, with the pointer's point on the palette (clamped
// into it) in u and v. The palette's presses are cleared.
bool Drag(ColorPaletteControl& palette, bool& dragging, float& u, float& v);
}  // namespace light_palette

class SectorLightEditorInterface : public OptionDialogBase {
 public:
  static constexpr int LIGHT_COUNT = 5;
  static constexpr int AMBIENT = 4;
  static constexpr float POSITION_OFFSET = 0.95f;
  using OrbitalSource = std::function<OrbitalManager*()>;

  SectorLightEditorInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, OrbitalSource orbitals);
  ~SectorLightEditorInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  void Reset_Defaults();
  void Load_Lights();
  void Select_Light(int i);
  void Read_Sliders();
  void Write_Lights();
  // A colour picked on the palette at (u, v) for the selected light.
  void Pick_Color(float u, float v, const Vector3& color);
  // The marker goes to the palette point; the selected light takes the colour there and the point.
  void Place_Marker(float u, float v);
  // A drag over the palette picks the selected light's colour.
  void Update_Palette();
  const ColorPaletteControl& Get_Palette() const { return Palette; }
  Vector3 Get_Color(int i) const { return Lights[i].Color; }
  Vector3 Get_Palette_Point(int i) const { return Lights[i].Palette; }

  // The sliders: 0 to 2 the shown position, 3 the intensity.
  void Set_Slider(int i, float value);
  float Get_Slider(int i) const;
  float Get_Slider_Max(int i) const;
  int Get_Selected() const { return Selected; }
  Vector3 Get_Shown_Position(int i) const { return Lights[i].Shown; }

 private:
  struct Light {
    float Intensity = 0.5f;
    Vector3 Color{0.5f, 0.5f, 0.5f};
    Vector3 Palette{0.5f, 0.5f, 0.5f};
    Vector3 Shown{POSITION_OFFSET, POSITION_OFFSET, POSITION_OFFSET};
  };
  void Set_Range(int i, float range, float page);
  void Write_Light(int i);

  OrbitalSource Orbitals;
  Light Lights[LIGHT_COUNT];
  int Selected = -1;
  GadgetSlider* Sliders[4] = {};
  float Values[4] = {};
  float Ranges[4] = {1.9f, 1.9f, 1.9f, 4.0f};
  float Pages[4] = {0.1f, 0.1f, 0.1f, 0.01f};
  float Seen[4] = {};
  ColorPaletteControl Palette;  // the editor owns the palette's button
  bool PaletteDragging = false;
};

class StarbaseLightEditorInterface : public OptionDialogBase {
 public:
  static constexpr int MAX_LIGHTS = 20;
  static constexpr int AMBIENT_INDEX = 1000;
  enum Mode { LIGHT_MODE = 0, AMBIENT_MODE = 1 };
  enum Slider { NEAR_SLIDER = 0, FAR_SLIDER = 1, INTENSITY_SLIDER = 2, FILL_SLIDER = 3 };
  using RoomSource = std::function<StarbaseRoomLightsClass*()>;

  StarbaseLightEditorInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, RoomSource room);
  ~StarbaseLightEditorInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  void Reset_Defaults();
  void Load_Lights();
  void Select_Light(int i);
  void Read_Sliders(bool force);
  bool Save_Lights();
  void Pick_Color(float u, float v, const Vector3& color);
  // A drag over the palette picks the selected light's colour, or the room's ambient colour.
  void Update_Palette();
  const ColorPaletteControl& Get_Palette() const { return Palette; }
  Vector3 Get_Color(int i) const { return Lights[i].Color; }
  Vector3 Get_Ambient() const { return Ambient; }

  void Set_Slider(int i, float value);
  float Get_Slider(int i) const { return Values[i]; }
  bool Is_Slider_Shown(int i) const { return SliderShown[i]; }
  int Get_Selected() const { return Selected; }
  int Get_Light_Count() const { return LightCount; }
  int Get_Mode() const { return EditMode; }

 private:
  struct Light {
    float Intensity = 1.0f;
    Vector3 Color{0.5f, 0.5f, 0.5f};
    Vector3 Palette{0.5f, 0.5f, 0.5f};
    float Near = 0.0f;
    float Far = 50.0f;
  };
  void Show_Slider(int i, bool shown);

  RoomSource Room;
  StarbaseRoomLightsClass* BoundRoom = nullptr;
  int Key[3] = {};
  int EditMode = LIGHT_MODE;
  int Selected = -1;
  int LightCount = 0;
  Light Lights[MAX_LIGHTS];
  float Fill = 0.75f;
  Vector3 Ambient{0, 0, 0};
  Vector3 AmbientPalette{0, 0, 0};
  std::vector<LightClass*> RoomLights;
  GadgetSlider* Sliders[4] = {};
  float Values[4] = {500.0f, 500.0f, 0.5f, 0.75f};
  float Seen[4] = {};
  bool SliderShown[4] = {true, true, true, true};
  ColorPaletteControl Palette;  // the window's gadget list owns the palette's button
  bool PaletteDragging = false;
};
