#pragma once
// TargetReticleClass: four corner brackets ("hud01a", bones and parts "UL", "UR", "BR", "BL") drawn around
// one object in space in the object's radar colour, and, for the reticle built with show distance, a line
// under the object's gutter label with its distance ("1.50k") and shield level ("(75%)").

#include <string>

class ClientObjectClass;
class FontSys;
class RenderObjClass;
class SceneClass;
class SpaceClientClass;
class VertexMaterialClass;

class TargetReticleClass {
 public:
  static constexpr const char* MODEL_NAME = "hud01a";
  static constexpr const char* FONT_FILE = "fc_radar.ini";
  static constexpr const char* DISTANCE_STYLE = "RADAR_DIST";
  // Layout units kept clear along each screen edge.
  static constexpr float EDGE_MARGIN = 12.0f;
  static constexpr float MIN_HALF_SIZE = 4.0f;

  TargetReticleClass(SpaceClientClass* client, SceneClass* scene, int sort_level, bool show_distance);
  ~TargetReticleClass();
  TargetReticleClass(const TargetReticleClass&) = delete;
  TargetReticleClass& operator=(const TargetReticleClass&) = delete;

  void Set_Target(ClientObjectClass* object);
  ClientObjectClass* Peek_Target() const { return Object; }
  // The object's screen point (viewport fractions) and size (screen fractions).
  void Update(float x, float y, float size);

  // The corner brackets' half width and height for a point and size (layout units), fitted inside the
  // screen less the edge margin; the centre in layout units.
  static void Fit(float x, float y, float size, float& cx, float& cy, float& half_width, float& half_height);
  // The distance and shield line: "%.2fk" from a distance of 1 or more, "(%d%%)" from a shield of 0 or
  // more, joined by a blank; empty when neither applies.
  static std::string Distance_Text(float distance, float shield);

  RenderObjClass* Peek_Model() const { return Model; }
  FontSys* Peek_Distance_Text() const { return DistanceText; }
  float Get_Half_Width() const { return HalfWidth; }
  float Get_Half_Height() const { return HalfHeight; }

 private:
  struct Corner {
    int Bone = 0;
    VertexMaterialClass* Material = nullptr;
  };

  SpaceClientClass* Client;
  SceneClass* Scene;
  RenderObjClass* Model = nullptr;
  Corner Corners[4];
  FontSys* DistanceText = nullptr;
  ClientObjectClass* Object = nullptr;
  float HalfWidth = 0.0f, HalfHeight = 0.0f;
  bool FontLoaded = false;
};
