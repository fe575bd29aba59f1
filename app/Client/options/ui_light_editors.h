#pragma once
// The light editors of the debug mode: the sector editor tunes the five lights of the current space
// sector (key, reverse key, camera, reverse camera, ambient) and saves them into the sector's light
// file; the starbase editor tunes the lights of the current starbase room with the room's ambient
// colour and fill and saves them into the starbase lighting table. Every change reaches the live
// lights at once. Writing the data files also needs the developer switch (TESSIVAL_DEVELOPER=1): the
// debug mode alone is open to every player.

#include <functional>
#include <vector>

#include "app/Client/options/option_dialog.h"
#include "engine/math/vector3.h"

class GadgetSlider;
class LightClass;
class OrbitalManager;
class StarbaseRoomLightsClass;

// Whether the light editors may write the data files.
bool Light_Editor_Saving_Allowed();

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
};
