#pragma once
// StarmapPIPClass: the current sector as a flat map seen from above, inside the frame of the star map
// screen. Its own scene and camera hold the icons of the nav points, the player's ship and the other
// objects (placed by their StarmapDataClass), the target and warp routes, the name labels and a
// coordinate readout. It keeps its own zoom and pan state, can follow an object, and finds the object
// under the mouse.
//
// The radar system drives it once a frame: Begin_Frame, Update_Object for each object it shows on the
// map, End_Frame. The star-map gadget turns clicks and drags into targeting, panning and zooming.
//
// Units: world units of the sector; view units are world x Cur (Cur = Ws2Cam x Scale, where Ws2Cam fits
// the whole map into the viewport and Scale is the zoom, never below 0.5).

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Client/hud/map_pip.h"
#include "engine/math/vector3.h"

class ClientObjectClass;
class FontSys;
class MouseTargetingClass;
class NavListBuilderClass;
class NavListClass;
class NavListLineDrawClass;
class RadarLabelClass;
class RadarSystemDataCache;
class SpaceClientClass;

class StarmapPIPClass : public MapPIPClass {
 public:
  static constexpr float MIN_SCALE = 0.5f;
  static constexpr float EPSILON = 0.0001f;
  static constexpr const char* FONT_FILE = "fc_radar.ini";
  static constexpr const char* TARGET_SOUND = "TextClick01.wav";

  StarmapPIPClass(SpaceClientClass* client, HudClientInterface* hud);
  ~StarmapPIPClass() override;

  bool Activate(bool on) override;
  bool Place_Viewport(RenderObjGadgetClass* frame) override;
  void Reset() override { Reset_Extents(); }
  PIPSceneGadgetClass* Create_Viewport_Gadget() override;
  void Cycle_Show_Coords() override;
  void Center_On_Player(bool modifier) override;
  void Cycle_Label_Mode() override;

  // The radar system's frame.
  void Begin_Frame(MouseTargetingClass* mouse);
  void Update_Object(RadarSystemDataCache& cache);
  void End_Frame(ClientObjectClass* target, const NavListBuilderClass& target_list, const NavListBuilderClass& warp_list);

  // The gadget's calls.
  bool Target_Mouse_Object();
  bool Has_Mouse_Object() const;
  bool Lock_On_Mouse_Object();
  void Lock_On_Player(bool on);
  void Screen_To_World(float sx, float sy, float& x, float& y) const;
  void Set_Centre(float x, float y);
  void Zoom(float amount);
  bool Is_Gadget_Dragging() const;

  void Reset_Extents();
  void Extend(const Vector3& position, float radius);
  bool Compute_Extents();
  void Fit(bool keep_magnification);
  void Set_Show_Coords(int mode);
  void Rebuild_Labels(bool force);
  // The warp route while it has a destination, else the target route; null when neither has one.
  const NavListClass* Get_Destination_List() const;

  float Get_Ws2Cam() const { return Ws2Cam; }
  float Get_Scale() const { return Scale; }
  float Get_Cur() const { return Cur; }
  float Get_Centre_View_X() const { return CentreX; }
  float Get_Centre_View_Y() const { return CentreY; }
  float Get_Min_X() const { return MinX; }
  float Get_Min_Y() const { return MinY; }
  float Get_Max_X() const { return MaxX; }
  float Get_Max_Y() const { return MaxY; }
  float Get_Range_X() const { return RangeX; }
  float Get_Range_Y() const { return RangeY; }
  bool Are_Extents_Valid() const { return ExtentsValid; }
  bool Are_Extents_Dirty() const { return ExtentsDirty; }
  int32_t Get_Locked_ID() const { return LockedID; }
  int Get_Label_Mode() const { return LabelMode; }
  int Get_Show_Coords() const { return ShowCoords; }
  int Label_Count() const { return static_cast<int>(Labels.size()); }
  const std::vector<std::unique_ptr<RadarLabelClass>>& Get_Labels() const { return Labels; }
  RadarLabelClass* Peek_Target_Label() const { return TargetLabel.get(); }
  RadarLabelClass* Peek_Mouse_Label() const { return MouseLabel.get(); }
  NavListLineDrawClass* Peek_Target_Path() const { return TargetPath.get(); }
  NavListLineDrawClass* Peek_Warp_Path() const { return WarpPath.get(); }
  FontSys* Peek_Readout(int axis) const { return Readout[axis]; }
  ClientObjectClass* Peek_Mouse_Object() const { return MouseObject; }
  SpaceClientClass* Peek_Space_Client() const { return Client; }

 private:
  void Set_Cur(float ws2cam, float scale);
  void Clip_Labels();
  float Label_Scale() const;
  void Add_Label(int kind, ClientObjectClass* object);
  void Update_Coordinates(ClientObjectClass* target, ClientObjectClass* mouse_object);

  SpaceClientClass* Client;
  bool ExtentsValid = false;
  bool ExtentsDirty = false;
  float Ws2Cam = 1.0f;
  float Scale = 1.0f;
  float Cur = 1.0f;
  int32_t LockedID = 0;
  float CentreX = 0.0f, CentreY = 0.0f;
  float CameraHeight = 0.0f;
  float MinX = 0.0f, MinY = 0.0f, MaxX = 0.0f, MaxY = 0.0f;
  float RangeX = 0.0f, RangeY = 0.0f;
  std::unique_ptr<NavListLineDrawClass> TargetPath;
  std::unique_ptr<NavListLineDrawClass> WarpPath;
  int64_t TargetGeneration = -1;
  int64_t WarpGeneration = -1;
  MouseTargetingClass* MouseTarget = nullptr;
  ClientObjectClass* MouseObject = nullptr;
  std::unique_ptr<RadarLabelClass> TargetLabel;
  std::unique_ptr<RadarLabelClass> MouseLabel;
  FontSys* Readout[3] = {nullptr, nullptr, nullptr};
  int ShowCoords = 0;
  int LabelMode = 3;
  std::vector<std::unique_ptr<RadarLabelClass>> Labels;
};

// The route's current waypoint (-1 when the index lies outside the route) and whether it is the
// route's last one (for an empty route: whether the index is -1).
int32_t Current_Route_Waypoint(const NavListClass& route, bool* is_last);

// The star map's entries of the radar's consumer table (the program's start-up): the map's frame calls
// and the removal of an object's icon; the cockpit's target requester for the radar and the star map;
// the warp camera's route (the radar's warp route).
void Install_Starmap_Hooks();
void Remove_Starmap_Hooks();
