#pragma once
// StarmapDataClass: one object's presence on the star map, the flat top-down map of the current sector.
// Its icon is a small model chosen by the object's kind and coloured with the object's radar colour; an
// unvisited navigation point shows "m_unknown" instead. When the map is zoomed in so far that the object
// would look bigger than its icon, a sprite (a flat picture of the object's own model, rendered once into
// a texture) is drawn over the icon at the size the object has on the map.
//
// Made through DataBinder::Get_Starmap_Data; lives until its object dies.

#include "app/Client/hud/radar_icon_data.h"
#include "engine/math/vector3.h"

class DynamicMeshClass;
class SceneClass;
class TextureClass;
class RadarSystemDataCache;

class StarmapDataClass : public RadarIconDataClass {
 public:
  static constexpr int BINDER_KIND = 2;
  static constexpr const char* UNKNOWN_ICON = "m_unknown";
  static constexpr const char* SIZE_MODEL = "m_pc";
  static constexpr int SPRITE_SORT_LEVEL = 4;
  static constexpr int HUGE_SPRITE_SIZE = 256;
  static constexpr int SPRITE_SIZE = 128;

  explicit StarmapDataClass(ClientObjectClass* object);
  ~StarmapDataClass() override;

  // The icon model of an object kind ("m_dead" for a kind without one of its own, known then false).
  static const char* Icon_For_Kind(int kind, bool* known = nullptr);

  // Keeps the icon, its kind and colour current; the icon joins the scene. True when anything changed
  // (the map position, the icon joining the scene, the visited state).
  bool Update_Position(RadarSystemDataCache& cache, const Vector3& map_position, SceneClass* scene);
  // Moves the icon to the position (map scene units) and chooses between icon and sprite for the zoom;
  // the icon point is where it stands in viewport fractions.
  void Place(const Vector3& position, float icon_x, float icon_y, float heading, float zoom, bool oriented);
  Vector3 Get_Icon_Position() const;

  bool Set_Icon(const char* name) override;
  bool Remove_From_Scene() override;
  RenderObjClass* Get_Attached_Render_Object() override;

  const Vector3& Get_Map_Position() const { return MapPosition; }
  float Get_Size() const { return Size; }
  float Get_Last_Zoom() const { return LastZoom; }
  bool Is_Unvisited() const { return Unvisited; }
  DynamicMeshClass* Peek_Sprite() const { return Sprite; }
  TextureClass* Peek_Sprite_Texture() const { return SpriteTexture; }
  const char* Get_Icon_Name() const { return IconName; }

 private:
  bool Build_Sprite();
  void Build_Quad(float zoom);

  Vector3 MapPosition{0.0f, 0.0f, 0.0f};
  DynamicMeshClass* Sprite = nullptr;
  TextureClass* SpriteTexture = nullptr;
  float Size = 0.0f;
  float LastZoom = -1.0f;
  bool Unvisited = false;
  const char* IconName = nullptr;
};

// The star map's icon size: the diameter of the "m_pc" model, measured on the first request that can
// (0, reported, while it cannot be made).
float Get_Starmap_Icon_Size();
