#pragma once
// The galaxy map's renderer: turns the client galaxy map into render objects in a scene, one element per
// system, sector and gate, with a home marker on the player's sector. It rebuilds when the map's Version
// changes (at most once a second), lays the map out in map units, turns planets and the marker, follows
// the mouse (the system, sector or gate under it, what each hover shows) and tells where the view should
// fly on a click.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class CameraClass;
class ClientGalaxyMapClass;
class FontSys;
class GalaxyMapGate;
class GalaxyMapLineRObj;
class GalaxyMapObject;
class GalaxyMapSector;
class GalaxyMapSystem;
class GalaxyMapSystemRObj;
class GalaxyMapSectorRender;
class INIClass;
class RenderObjClass;
class SceneClass;

class GalaxyMapRenderElement : public RefCountedClass {
 public:
  ~GalaxyMapRenderElement() override;
  // Takes the render objects out of the scene and drops them.
  virtual void Release_Render_Objects();
  RenderObjClass* Peek_Render_Obj() const { return RObj; }
  virtual GalaxyMapObject* Get_Record() const { return nullptr; }
  virtual bool Is_Planet() const { return false; }
  virtual void Spin();
  virtual void Add_To_Scene(SceneClass* scene);
  virtual SceneClass* Remove_From_Scene();

  // Makes the object's materials private and puts it in the scene of the one it replaces.
  void Set_Render_Obj(RenderObjClass* robj);
  // Scales the object by new / current per axis; a component below 0.0001 is refused.
  bool Set_Scale(const Vector3& scale);
  void Set_Emissive(const Vector3& colour);
  const Vector3& Get_Scale() const { return Scale; }

 protected:
  RenderObjClass* RObj = nullptr;
  Vector3 Scale{1.0f, 1.0f, 1.0f};
};

class GalaxyMapSystemRender : public GalaxyMapRenderElement {
 public:
  explicit GalaxyMapSystemRender(GalaxyMapSystem* record);
  ~GalaxyMapSystemRender() override;
  GalaxyMapObject* Get_Record() const override;
  GalaxyMapSystem* Peek_System() const { return Record; }
  GalaxyMapSystemRObj* Peek_Quad() const;
  std::vector<GalaxyMapSectorRender*> Sectors;  // not referenced: the renderer's map holds them

 private:
  GalaxyMapSystem* Record;
};

class GalaxyMapGateRender;

class GalaxyMapSectorRender : public GalaxyMapRenderElement {
 public:
  static constexpr const char* LABEL_ENTRY = "GALAXY_MAP_SECTOR_NAME";
  explicit GalaxyMapSectorRender(GalaxyMapSector* record);
  ~GalaxyMapSectorRender() override;
  void Release_Render_Objects() override;
  GalaxyMapObject* Get_Record() const override;
  bool Is_Planet() const override { return Planet; }
  void Spin() override;
  void Add_To_Scene(SceneClass* scene) override;
  SceneClass* Remove_From_Scene() override;

  // The sector's colour: grey, or (known, with a system) the system's colour a fifth of the way to white.
  Vector3 Get_Color(bool inverted) const;
  void Set_State(bool shown, bool inter, bool intra, bool labels);

  GalaxyMapSector* Peek_Sector() const { return Record; }
  FontSys* Peek_Label() const { return Label; }
  RenderObjClass* Peek_Dot() const { return Dot; }
  bool Known = false;
  GalaxyMapSystemRender* System = nullptr;  // not referenced
  std::vector<GalaxyMapGateRender*> Gates;  // outgoing; not referenced

 private:
  GalaxyMapSector* Record;
  FontSys* Label = nullptr;
  RenderObjClass* Dot = nullptr;
  bool Planet = false;
};

class GalaxyMapGateRender : public GalaxyMapRenderElement {
 public:
  explicit GalaxyMapGateRender(GalaxyMapGate* record);
  ~GalaxyMapGateRender() override;
  GalaxyMapObject* Get_Record() const override;
  GalaxyMapLineRObj* Peek_Line() const;
  GalaxyMapGate* Peek_Gate() const { return Record; }

  // Shows or fades the line, places the to sector's name along it; the line's angle (0 without label).
  float Update(bool inter, bool intra, bool label);
  // -1 outside the ends' rectangle grown by 1.5, else the distance to the line through the ends.
  float Distance_To(const Vector3& point) const;
  void Hover_Highlight(const Vector3& point);
  void Colour_Ends();

  GalaxyMapSectorRender* From = nullptr;  // not referenced
  GalaxyMapSectorRender* To = nullptr;
  bool Intra = false;
  bool HighlightFrom = false;

 private:
  GalaxyMapGate* Record;
};

class GalaxyMapRenderClass {
 public:
  static constexpr const char* HOME_MODEL = "sm_sector_home";
  static constexpr float PICK_TOLERANCE = 1.5f;
  static constexpr float LABEL_DISTANCE = 2.0f;

  explicit GalaxyMapRenderClass(ClientGalaxyMapClass* map);
  ~GalaxyMapRenderClass();
  GalaxyMapRenderClass(const GalaxyMapRenderClass&) = delete;
  GalaxyMapRenderClass& operator=(const GalaxyMapRenderClass&) = delete;

  void Load_Settings();
  // True when it rebuilt; now is the program clock in milliseconds.
  bool Update(bool reload);
  bool Update_At(bool reload, uint32_t now);
  void Rebuild();
  void Layout();
  void Set_Scene(SceneClass* scene, CameraClass* camera);
  void Leave_Scene();
  bool Set_Home_Sector(uint32_t sector);

  // ---- the mouse ----
  void Mouse_Over(float x, float y);
  // As Mouse_Over with the map point already found.
  void Mouse_Over_Point(const Vector3& map_point);
  void Clear_Hover();
  bool Pick();
  void Update_Highlight(bool refresh);
  void Get_Focus_Target(Vector3& centre, float& radius, bool zoom_out);
  bool Get_Home_Focus_Target(Vector3& centre, float& radius);
  bool Is_Anything_Hovered() const { return HoveredSystem != nullptr || HoveredSector != nullptr || HoveredGate != nullptr; }

  // ---- read-outs ----
  GalaxyMapSystemRender* Find_System(uint32_t hash) const;
  GalaxyMapSectorRender* Find_Sector(uint32_t hash) const;
  GalaxyMapGateRender* Find_Gate(uint32_t hash) const;
  size_t Get_System_Count() const { return Systems.size(); }
  size_t Get_Sector_Count() const { return Sectors.size(); }
  size_t Get_Gate_Count() const { return Gates.size(); }
  size_t Get_Planet_Count() const { return Planets.size(); }
  int Get_Rebuild_Count() const { return RebuildCount; }
  GalaxyMapSystemRender* Peek_Hovered_System() const { return HoveredSystem; }
  GalaxyMapSectorRender* Peek_Hovered_Sector() const { return HoveredSector; }
  GalaxyMapGateRender* Peek_Hovered_Gate() const { return HoveredGate; }
  RenderObjClass* Peek_Home_Marker() const { return HomeSectorRObj; }
  SceneClass* Peek_Scene() const { return Scene; }
  CameraClass* Peek_Camera() const { return Camera; }
  const Vector3& Get_Mouse_Map_Point() const { return MouseMapPoint; }
  const Vector3& Get_Galaxy_Centre() const { return GalaxyCentre; }
  float Get_Galaxy_Radius() const { return GalaxyRadius; }
  float Get_Largest_System_Radius() const { return LargestSystemRadius; }
  float Get_Min_X() const { return MinX; }
  float Get_Min_Y() const { return MinY; }
  float Get_Max_X() const { return MaxX; }
  float Get_Max_Y() const { return MaxY; }
  float SystemZoomMinRadius = 10.0f;

 private:
  void Drop_Hover();
  void Drop_Elements();
  bool Attach_Sector(GalaxyMapSectorRender* sector, bool known);
  bool Connect_Gate(GalaxyMapGateRender* gate);
  void Place_System(GalaxyMapSystemRender* system, Vector3& centre, float& radius);
  void Place_Sector(GalaxyMapSectorRender* sector, const Vector3& system_position);
  void Build_Line(GalaxyMapGateRender* gate, const INIClass& ini);
  void Show_System_Labels(bool on);

  ClientGalaxyMapClass* GalaxyMap;
  uint32_t HomeSector = 0xFFFFFFFFu;
  RenderObjClass* HomeSectorRObj = nullptr;
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  float MinX, MinY, MaxX, MaxY;
  int32_t SeenVersion = 0;
  uint32_t NextRebuild = 0;
  int RebuildCount = 0;
  std::unordered_map<uint32_t, GalaxyMapSystemRender*> Systems;
  std::unordered_map<uint32_t, GalaxyMapSectorRender*> Sectors;
  std::unordered_map<uint32_t, GalaxyMapGateRender*> Gates;
  std::vector<GalaxyMapSectorRender*> Planets;
  GalaxyMapSystemRender* HoveredSystem = nullptr;  // the hover is held through the maps
  GalaxyMapSectorRender* HoveredSector = nullptr;
  GalaxyMapGateRender* HoveredGate = nullptr;
  Vector3 MouseMapPoint{0.0f, 0.0f, 0.0f};
  Vector3 GateHoverStart{0.0f, 0.0f, 0.0f};
  Vector3 GalaxyCentre{0.0f, 0.0f, 0.0f};
  float GalaxyRadius = 0.0f;
  float LargestSystemRadius = 1.0f;
};
