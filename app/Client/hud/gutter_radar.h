#pragma once
// GutterRadarClass: the screen-edge radar of the main view. For each object that the radar system adds in
// a frame it projects the object through the main view's camera, puts the object's icon on a ring around
// it (on screen) or on the screen's border in its direction (off screen or behind the camera), scales the
// icon by distance, places the target's and the mouse-over object's reticles and offers the object to the
// frame's mouse targeting.

#include <memory>

#include "engine/math/vector3.h"

class CameraClass;
class ClientObjectClass;
class MouseTargetingClass;
class RadarSystemDataCache;
class SceneClass;
class SpaceClientClass;
class TargetReticleClass;

// Where an object lands on the screen: the point in viewport fractions (0..1, y down), its camera depth
// (negative in front), its radius in screen widths and whether it is on screen.
struct GutterProjection {
  float X = 0.5f, Y = 0.5f;
  float Depth = 0.0f;
  float Radius = 0.0f;
  bool On_Screen = false;
};

class GutterRadarClass {
 public:
  // The point's limits from the screen's centre, in screen widths and heights.
  static constexpr float EDGE_X = 0.490625f;
  static constexpr float EDGE_Y = 0.4875f;
  static constexpr float MOUSE_ICON_WIDTH = 0.01875f;
  static constexpr float MOUSE_ICON_HEIGHT = 0.025f;
  static constexpr int TARGET_RETICLE_SORT = 28;
  static constexpr int MOUSE_RETICLE_SORT = 26;

  GutterRadarClass(SpaceClientClass* client, SceneClass* icon_scene);
  ~GutterRadarClass();
  GutterRadarClass(const GutterRadarClass&) = delete;
  GutterRadarClass& operator=(const GutterRadarClass&) = delete;

  void Begin_Frame(ClientObjectClass* target, ClientObjectClass* mouse_over, MouseTargetingClass* mouse);
  void Add_Object(RadarSystemDataCache& cache);
  void End_Frame();

  // The projection of a world point with a radius through the camera.
  static GutterProjection Project(const CameraClass& camera, const Vector3& position, float radius);
  // The icon scale for a distance between camera and object surfaces, with the three options' values:
  // 1 near, the minimum scale far, linear between; 1 when the options make no sense.
  static float Icon_Scale(float distance, float min_distance, float max_distance, float min_scale);

  SceneClass* Peek_Icon_Scene() const { return IconScene; }
  TargetReticleClass* Peek_Target_Reticle() const { return TargetReticle.get(); }
  TargetReticleClass* Peek_Mouse_Reticle() const { return MouseReticle.get(); }
  const GutterProjection& Get_Last_Projection() const { return Last; }

 private:
  CameraClass* Peek_Camera() const;
  float Scale_For(ClientObjectClass* object, const Vector3& position, float radius) const;

  SpaceClientClass* Client;
  SceneClass* IconScene;
  std::unique_ptr<TargetReticleClass> TargetReticle;
  std::unique_ptr<TargetReticleClass> MouseReticle;
  GutterProjection Last;
  MouseTargetingClass* MouseTarget = nullptr;
};
