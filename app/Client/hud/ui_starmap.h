#pragma once
// StarmapInterface: PDA page 4, the window (model "tsi26a", texts "fa_tsi26a.ini") whose frame shows the
// star map or the galaxy map picture. It adds the sector name, the destination of the current route, an
// animation between a small and a large size ("Starmap_MinFrame" and "Starmap_MaxFrame"), two help
// windows, the zoom keys and the mouse wheel. The main view asks it for the star map picture to feed the
// radar.
//
// The galaxy map picture belongs to the galaxy map's area and is made through StarmapScreenHooks; without
// it the window shows the star map only.

#include <cstdint>
#include <memory>

#include "Qflib/hook_census.h"
#include "Qflib/ref_ptr.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/interface_view.h"

class DynamicWindowClass;
class FontSys;
class HAnimClass;
class MapPIPClass;
class PDAInterface;
class RenderObjClass;
class RenderObjGadgetClass;
class SpaceClientClass;
class StarmapPIPClass;
class SubObjectButtonClass;
class UIBackCornerGadgetClass;

struct StarmapScreenHooks {
  // The galaxy map's picture for the window (owned by the window, deleted through its base).
  MapPIPClass* (*Create_Galaxy_Map_PIP)(SpaceClientClass* client, HudClientInterface* hud) = nullptr;
  // Its frame update while it shows, and its zoom (positive in).
  void (*Update_Galaxy_Map_PIP)(MapPIPClass* pip) = nullptr;
  void (*Zoom_Galaxy_Map_PIP)(MapPIPClass* pip, float amount) = nullptr;
};
StarmapScreenHooks Set_Starmap_Screen_Hooks(const StarmapScreenHooks& hooks);
const StarmapScreenHooks& Get_Starmap_Screen_Hooks();
HookSlotTable Starmap_Screen_Hook_Slots();

class StarmapInterface : public InterfaceClass {
 public:
  enum : int { MAP_STAR = 0, MAP_GALAXY = 1 };
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_SECTOR = 2,
    COMMAND_RESIZE = 3,
    COMMAND_QUESTION = 4,
    COMMAND_CENTER = 5,
    COMMAND_XYZ = 6,
    COMMAND_LABEL = 7,
    COMMAND_BACKGROUND = 9,
    COMMAND_VIEWPORT = 10,
    COMMAND_ZOOM_IN = 11,
    COMMAND_ZOOM_OUT = 12,
    COMMAND_ZOOM_IN_END = 13,
    COMMAND_ZOOM_OUT_END = 14,
  };
  static constexpr const char* MODEL = "tsi26a";
  static constexpr const char* FONT_FILE = "fa_tsi26a.ini";
  static constexpr const char* ANIMATION = "tsi26a.tsi26a-1";
  static constexpr const char* BUTTON_SOUND = "TextClick03.wav";
  static constexpr float DEFAULT_MIN_FRAME = 29.0f;
  static constexpr float DEFAULT_MAX_FRAME = 59.0f;
  static constexpr int32_t HELD_ZOOM = 65535;

  StarmapInterface(SpaceClientClass* client, PDAInterface* pda);

  // The frame options as the window takes them: outside 0 to 59 the default, swapped when crossed.
  static void Clamp_Frames(float& min_frame, float& max_frame);

  bool Load();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  bool Handle_Wheel(uint16_t code);
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;

  // 0 star map, 1 galaxy map (another value reported, false).
  bool Is_Showing(int map) const;
  bool Show_Map(int map);
  // The star map picture; with shown_only, only while this window and the picture are active.
  StarmapPIPClass* Get_Starmap_PIP(bool shown_only) const;
  bool Update_Sector_Name(bool force);
  bool Update_Destination();
  void Set_PIP_Active(bool on);

  // The session's shown star map picture (the newest window's), or null.
  static StarmapPIPClass* Find_Shown_Starmap_PIP(const SpaceClientClass* client);

  float Get_Current_Frame() const { return CurrentFrame; }
  float Get_Min_Frame() const { return MinFrame; }
  float Get_Max_Frame() const { return MaxFrame; }
  bool Is_Large() const { return Large; }
  int32_t Get_Zoom_Counter() const { return ZoomCounter; }
  MapPIPClass* Peek_Current_PIP() const { return CurrentPIP; }
  MapPIPClass* Peek_Galaxy_PIP() const { return GalaxyPIP.get(); }
  FontSys* Peek_Destination_Text() const { return DestinationText; }
  FontSys* Peek_Sector_Text() const { return SectorText; }
  RenderObjClass* Peek_Model() const { return Model; }
  RenderObjClass* Peek_Resize_Up() const { return ResizeUp; }
  RenderObjClass* Peek_Resize_Down() const { return ResizeDown; }
  SubObjectButtonClass* Peek_Button(int id) const { return id >= 1 && id <= 7 ? Buttons[id - 1] : nullptr; }
  DynamicWindowClass* Peek_Help_Window(int map) const;
  FontSys* Peek_Help_Text(int map, int line) const {
    return (map == 0 || map == 1) && line >= 0 && line < 9 ? HelpTexts[map][line] : nullptr;
  }
  bool Is_Help_Shown() const { return HelpShown >= 0; }
  int32_t Get_Last_Destination() const { return LastDestination; }

 protected:
  ~StarmapInterface() override;

 private:
  void Place_Current_PIP();
  void Update_Resize_Markers();
  void Retitle_Tooltips();
  void Set_Frame(float frame);
  void Zoom_Current(float amount);
  void Build_Help(int map);
  void Hide_Help();

  SpaceClientClass* Client;
  PDAInterface* PDA;
  SessionHudClient Hud;
  RenderObjClass* Model = nullptr;
  RenderObjGadgetClass* Frame = nullptr;
  RenderObjClass* FramePart = nullptr;
  HAnimClass* Animation = nullptr;
  float CurrentFrame = DEFAULT_MAX_FRAME;
  float MaxFrame = DEFAULT_MAX_FRAME;
  float MinFrame = DEFAULT_MIN_FRAME;
  bool Large = true;
  std::unique_ptr<StarmapPIPClass> StarPIP;
  std::unique_ptr<MapPIPClass> GalaxyPIP;
  MapPIPClass* CurrentPIP = nullptr;
  FontSys* DestinationText = nullptr;
  FontSys* SectorText = nullptr;
  int32_t LastDestination = 0;
  RenderObjClass* ResizeUp = nullptr;
  RenderObjClass* ResizeDown = nullptr;
  RefPtr<DynamicWindowClass> Help[2];
  FontSys* HelpTexts[2][9] = {};
  int HelpShown = -1;
  SubObjectButtonClass* Buttons[7] = {};
  UIBackCornerGadgetClass* Background = nullptr;
  int32_t ZoomCounter = 0;
};

// The star map's and the PDA's step of the start-up: the radar's star-map entries, the PDA's UI trigger
// and sound.
void Install_Star_Map_Hooks();
void Remove_Star_Map_Hooks();
