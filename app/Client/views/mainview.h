#pragma once
// MainView: the view through which the game session shows space, a planet surface or a gas giant.
//
// The space client makes one when the session starts (constructor, then Init, which builds the
// scenes and lights and then the in-flight windows) and keeps it for the whole session. It owns the
// world scene (ships, stations, effects, terrain), the backdrop, star, orbital, bridge and an extra
// scene, the four sector lights and their bridge copies, the orbital manager, the star field, the
// dazzle layer and the in-flight windows. Each frame the session lets it think and render; a render
// runs the frame update (time of day, lights, fog, terrain lightmap step) and then draws the passes
// of the session's mode, each with its own clip distances and its own slice of the depth buffer:
//
//   pass        clip              space        planet                    gas giant
//   backdrop    20..100000        1..1         1..1 swapped, else .95..0.96   .95..0.975
//   stars       50..150           1..1         1..1                      not drawn
//   orbitals    sky distances     .95..1       .96..1                    .975..1
//   sky colour  0..1              -            .96..0.96                 -
//   world       camera's own      0..0.95      0..0.95                   0..0.95
//   dazzles     sky distances     1..1         1..1                      1..1
//   bridge      1..150            0..0.95, after a depth clear of its own
//
// The depth buffer is cleared once per frame (and again for the bridge); every pass tests less or
// equal, so the layers pinned at depth 1 still draw over the cleared buffer.
//
// The HUD windows (cockpit, buff bar, radar and gutter, frame statistics, UI test loader, bridge,
// group and trade windows) are made through the view's window hooks (mainview_windows.h); without
// them the view runs with none. Main thread only.

#include <cstdint>

#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/views/main_view_pick.h"
#include "app/Client/views/main_view_overlays.h"
#include "app/Client/world/land.h"
#include "app/Client/world/main_view_access.h"
#include "app/Client/world/orbitalmanager.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class BackgroundInterface;
class CameraClass;
class ClientObjectClass;
class DazzleLayerClass;
class DebrisFieldInterface;
class InterfaceClass;
class LightClass;
class RenderObjClass;
class SceneClass;
class SpaceClientClass;
class StarFieldClass;
class ZLTDazzleClass;
class ZLTSceneClass;
struct MainViewWindows;

// The render settings that the graphics options produce, and the options they come from.
struct GraphicsOptionValues {
  bool DefaultGraphics = false;
  float Gamma = 0.0f, LandPoly = 0.0f, LandDetail = 0.0f, SpacePoly = 0.0f, TextureSize = 0.0f;
};
struct GraphicsSettings {
  float GammaValue = 1.0f;
  int LandBudget = 8000;
  int LandLOD = 0;
  int PolyBudget = 8000;
  int TextureReduction = 0;
};
// The settings the options give (single-precision arithmetic, integers truncated toward zero, then
// limited to their ranges).
GraphicsSettings Compute_Graphics_Settings(const GraphicsOptionValues& options);
// Each value limited: gamma 1..3, budgets 8000..40000, detail 0..7, texture reduction 0..3.
GraphicsSettings Limit_Graphics_Settings(GraphicsSettings settings);
// The polygon budget that a polygon option (0..100) gives, as the settings above compute it: 8000 plus
// the option's share of 32000, truncated (100 gives 39999), within 8000..40000.
int Poly_Budget_Of_Option(float option);
// The polygon budget of space that every view of it uses: the machine's render setting with
// "Graphics_Default" on (or without options), else that of "Graphics_Space_Poly".
int Space_Poly_Budget(int machine_budget);

// The session clock (milliseconds plus a 64-bit offset) as hours; beyond the signed 32-bit range the
// milliseconds are clamped (above it reported as "Time > INT_MAX").
float Session_Time_Hours(uint32_t clock_ms, int64_t offset_ms);

// One of the four directional lights of the space light rig: its direction from the base direction
// and the light table's offset (x along the base, y and z across it).
Vector3 Light_Rig_Direction(const Vector3& base, const Vector3& offset);

// The planet's colours of one frame: under water the light and sky are tinted by the sea's colour;
// the ambient light is sky plus emissive, each component capped at 1.
struct PlanetColors {
  Vector3 Light, Sky, Ambient;
};
PlanetColors Planet_Colors(const Vector3& light, const Vector3& sky, const Vector3& emissive, const Vector3& sea,
                           bool under_water);
// The terrain lightmap's step of one frame: true for a full rebuild (a terrain with a sea whose camera
// went under water or came out since the previous call), false for the next slice. Remembers the
// under-water value for the next call (one memory for the program).
bool Lightmap_Full_Rebuild(bool has_sea, bool under_water);

class MainView : public SessionMainView,
                 public MainViewInterface,
                 public OrbitalClientInterface,
                 public CameraEffectsViewInterface {
 public:
  enum : int32_t { MODE_SPACE = 0, MODE_PLANET = 1, MODE_GAS_GIANT = 5 };
  enum : int { LIGHT_KEY = 0, LIGHT_RKEY = 1, LIGHT_CAMERA = 2, LIGHT_RCAMERA = 3, LIGHT_COUNT = 4 };
  // The default backdrops of the modes.
  static constexpr int32_t SPACE_BACKDROP = 309;
  static constexpr int32_t PLANET_BACKDROP = 1020;
  static constexpr int32_t GAS_GIANT_BACKDROP = 1141;
  // Objects of these kinds never join the world scene.
  static constexpr int32_t KIND_OUTSIDE_WORLD_A = 28;
  static constexpr int32_t KIND_OUTSIDE_WORLD_B = 29;

  // task: the game task (its session is the view's client).
  explicit MainView(void* task);
  ~MainView() override;

  bool Init() override;
  void Create_Interface();
  void Render(bool clear) override;
  void Shutdown() override;
  void Think() override;

  // ---- accessors (no reference added) ----
  CameraClass* Get_Camera() override { return Camera; }
  // The camera back where the camera effects found it, unless something placed it afresh since.
  void Place_Camera() override;
  SceneClass* Get_World_Scene() override;
  SceneClass* Get_Backdrop_Scene() override { return BackdropScene; }
  OrbitalManager* Get_Orbital_Manager() override { return Orbitals; }
  ZLTSceneClass* Peek_World_Scene() const { return WorldScene; }
  SceneClass* Get_Star_Scene() const { return StarScene; }
  SceneClass* Get_Extra_Scene() const { return ExtraScene; }
  SceneClass* Get_Orbital_Scene() const { return OrbitalScene; }
  SceneClass* Get_Bridge_Scene() const { return BridgeScene; }
  SpaceClientClass* Peek_Client() const { return Client; }
  StarFieldClass* Peek_Star_Field() const { return StarField; }
  DebrisFieldInterface* Peek_Debris_Interface() const { return DebrisInterface; }
  BackgroundInterface* Peek_Background() const { return Background; }
  LandClass* Peek_Land() const { return Land; }
  LightClass* Peek_Sector_Light(int index) const { return SectorLights[index]; }
  LightClass* Peek_Bridge_Light(int index) const { return BridgeLights[index]; }
  LightClass* Peek_Backdrop_Light() const { return BackdropLight; }
  DazzleLayerClass* Peek_Dazzle_Layer() const { return DazzleLayer; }
  CameraEffectsClass* Peek_Camera_Effects() const { return CameraEffects; }
  MainViewProfileClass& Get_Profile() { return Profile; }
  // The profile table's cursor enters the child of that index (a negative index does nothing) or
  // returns to the parent.
  void Profile_Enter_Child(int index) { Profile.Enter_Child(index); }
  void Profile_Enter_Parent() { Profile.Enter_Parent(); }

  // The object under a point of the viewport (0 to 1 across, y downwards): the player's own ship by its
  // exact shape unless skipped, then the cone search over the other objects. Null when nothing is there.
  ClientObjectClass* Pick_Object(float x, float y, bool skip_exact);
  const MainViewWindows& Peek_Windows() const;

  // ---- OrbitalClientInterface ----
  SplineDatabase* Get_Spline_Database() override;
  BaseAssetClientInterface* Get_Base_Asset_Client() override;

  // ---- the session's operations (mainview_session.cpp) ----
  void Add_Object(ClientObjectClass* object) override;
  void Remove_Object(ClientObjectClass* object) override;
  ClientObjectClass* Get_Target() override;
  CameraClass* Peek_Camera() override { return Camera; }
  CameraClass* Set_Camera(CameraClass* camera) override;
  SceneClass* Peek_Scene() override { return Get_World_Scene(); }
  SceneClass* Peek_Top_Scene() override { return Get_Top_Scene(); }
  // Hidden, the HUD; shown, the HUD, or the interface test with "-UITEST".
  void Show_Cockpit_Windows(bool show) override;
  void Bridge_Layout() override;
  void Set_Debris_Mode(int32_t index) override;
  void Set_Debris_Scale(float scale) override { Set_Debris_Opacity(scale); }
  // Each frame before the nebula volumes: the stars on again.
  void Reset_Frame_Flags() override { ShowStars = true; }
  // The normal look of space, before the nebulae change it: the sector's backdrop and no fog.
  void Refresh_Layer() override;
  void Client_Type_Changed(int32_t old_type, int32_t new_type) override { Change_Mode(old_type, new_type); }
  void Update_Cockpit() override;
  bool Clear_Cockpit_Waiting() override;
  void Set_Backdrop(int32_t base_asset) override;
  // A hand-off: the terrain goes with the old sector.
  void Release_Backdrop() override { Remove_Land(); }
  void Set_Sector(uint32_t sector) override { Load_Sector(int(sector)); }
  uint32_t Set_Planet_Sector(uint32_t sector) override;
  void Set_Gas_Giant_Sector(uint32_t sector) override { Load_Gas_Giant(int(sector)); }
  void Show_Nebula(RenderObjClass* sky, int32_t backdrop) override;
  bool Toggle_Decorations() override;
  bool Show_Collision_Mesh(ClientObjectClass* object) override;
  bool Capture_Shore(const char* file_name) override;
  void Set_Render_Mode(int32_t mode) override;
  bool Toggle_Time_Of_Day() override;
  bool Toggle_Resource_Info() override;
  void Toggle_Second_Debug() override;
  void Save_Settings(INIClass& settings) override;

  // ---- the view's own operations ----
  void Load_Sector(int sector);
  void Load_Land(int sector);
  void Load_Gas_Giant(int sector);
  void Remove_Land();
  void Change_Mode(int32_t old_mode, int32_t new_mode);
  void Set_Backdrop_Override(RenderObjClass* object);
  void Set_Debris_Opacity(float opacity);
  void Show_HUD();
  void Hide_HUD();
  void Show_UI_Test();
  void Update_Radar();
  InterfaceClass* Get_Cockpit() const;
  // The shortcut bar window the cockpit holds; null without a cockpit.
  InterfaceClass* Get_Cockpit_Value() const;
  // The target the server reports for the player reaches the cockpit, radar and speaker picture.
  void Sync_Target();

  // ---- graphics options ----
  void Read_Graphics_Options();
  void Apply_Graphics_Options();
  const GraphicsSettings& Get_Graphics_Settings() const { return Settings; }
  const GraphicsOptionValues& Get_Graphics_Options() const { return Options; }
  bool Is_Graphics_Changed() const { return GraphicsChanged; }
  bool Is_Default_Changed() const { return DefaultChanged; }

  // ---- rendering ----
  // The frame (0, or the error of the frame's begin; 1 for an unknown mode).
  int Render_Frame();
  int Render_Initializing();
  int Render_Space_Mode(float znear, float zfar);
  int Render_Planet_Mode(float znear, float zfar);
  int Render_Gas_Giant_Mode(float znear, float zfar);
  void Render_Backdrop();
  void Render_Stars();
  void Render_Orbitals(float znear, float zfar);
  void Render_World(float znear, float zfar);
  void Render_Dazzles(float znear, float zfar);
  void Render_Sky_Color(const Vector3& color);
  // over_world: the world was drawn this frame, so its depths are cleared before the interface.
  void Render_Overlay(bool over_world = true);
  // The budget the level-of-detail optimizer got last frame.
  float Get_Last_LOD_Budget() const { return LastLODBudget; }
  // The sky's clip distances of the last frame (orbitals and dazzles).
  float Get_Sky_Near() const { return SkyNear; }
  float Get_Sky_Far() const { return SkyFar; }

  // ---- the frame update ----
  void Update(CameraClass* camera, bool under_water);
  // The lightmap step's memory of the last under-water value (one for the program).
  static void Reset_Under_Water_Memory();

  // ---- flags the session and its commands set ----
  bool ShowStars = true;
  bool TimeOfDayPaused = false;
  bool ResourceDisplay = false;

  Vector3 Get_Sky_Color() const { return SkyColor; }
  const LandLightStruct& Get_Land_Lighting() const { return LandLighting; }
  Vector3 Get_Wind() const { return Wind; }
  Vector3 Get_Sea_Color() const { return SeaColor; }
  float Get_Sea_Fog_Near() const { return SeaFogNear; }
  float Get_Sea_Fog_Far() const { return SeaFogFar; }
  int Get_Sector() const { return Sector; }

 private:
  class OrbitalView;
  // A pass: the scene with the main camera at the clip distances and depth range, then both restored.
  void Draw_Layer(SceneClass* scene, float znear, float zfar, float zmin, float zmax);
  // Frame begin, dazzle layer, visibility and the level-of-detail budget; false with *error set when
  // the frame cannot begin.
  bool Begin_World_Frame(bool clear_color, float znear, float zfar, int budget, int* error);
  int32_t Mode() const;
  void Update_Light_Rig(CameraClass* camera, const Vector3& light_direction, bool* joins);
  void Release_Windows();

  SpaceClientClass* Client = nullptr;
  MainViewWindows* Windows = nullptr;  // owned

  GraphicsOptionValues Options;
  bool GraphicsChanged = false;
  bool DefaultChanged = false;
  GraphicsSettings Settings;

  ZLTSceneClass* WorldScene = nullptr;
  SceneClass* BackdropScene = nullptr;
  SceneClass* StarScene = nullptr;
  SceneClass* ExtraScene = nullptr;
  SceneClass* OrbitalScene = nullptr;
  SceneClass* BridgeScene = nullptr;
  DazzleLayerClass* DazzleLayer = nullptr;
  ZLTDazzleClass* SunDazzle = nullptr;
  CameraClass* Camera = nullptr;
  StarFieldClass* StarField = nullptr;
  DebrisFieldInterface* DebrisInterface = nullptr;
  BackgroundInterface* Background = nullptr;
  LandClass* Land = nullptr;
  OrbitalManager* Orbitals = nullptr;
  LightClass* SectorLights[LIGHT_COUNT] = {};
  LightClass* BridgeLights[LIGHT_COUNT] = {};
  LightClass* BackdropLight = nullptr;
  // The profile table's cursor and the camera effects (shakes), with the camera as the effects last
  // left it and as it was before they moved it.
  MainViewProfileClass Profile;
  ScreenPickClass Picker;  // the exact test of the player's own ship
  CameraEffectsClass* CameraEffects = nullptr;
  bool CameraShaken = false;
  Matrix3x4 ShakenTransform;
  Matrix3x4 UnshakenTransform;

  Vector3 SkyColor{0.0f, 0.0f, 0.0f};
  LandLightStruct LandLighting;
  float SeaFogNear = 100.0f;
  float SeaFogFar = 3000.0f;
  Vector3 SeaColor{1.0f, 1.0f, 1.0f};
  Vector3 Wind{0.0f, 0.0f, 0.0f};
  int Sector = 0;
  float LastLODBudget = 0.0f;
  // The session no longer reads the heights of a land that goes.
  void Forget_Height_Map();
  float SkyNear = 1.0f, SkyFar = 2.0f;  // the sky's clip distances of this frame
  bool Initialised = false;
};
