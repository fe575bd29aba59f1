#pragma once
// RadarIconDataClass: the base of the per-object data that carries an icon (the gutter's and the star
// map's): one icon model loaded by name and made private to this object, its base sort level, the vertex
// material that takes the object's radar colour, and the point where the derived class last placed it.

#include "app/Client/hud/co_data.h"
#include "engine/math/vector3.h"

class RenderObjClass;
class SceneClass;
class VertexMaterialClass;

class RadarIconDataClass : public ClientObjectDataClass {
 public:
  RadarIconDataClass(ClientObjectClass* object, const char* icon_name);
  ~RadarIconDataClass() override;

  // Replaces the icon by the model of that name (null or empty: no icon). A shown icon is taken out of
  // its scene and the new one goes into the same scene. False when no new icon was made.
  virtual bool Set_Icon(const char* name);
  // The icon joins the scene; false when it is in one already (or there is none).
  virtual bool Add_To_Scene(SceneClass* scene);
  // False when the icon is in no scene.
  virtual bool Remove_From_Scene();
  // The render object a pick ray is cast against, with a reference for the caller; the base has none.
  virtual RenderObjClass* Get_Attached_Render_Object();

  SceneClass* Peek_Icon_Scene() const;
  RenderObjClass* Get_Icon_RObj() const { return Icon; }
  VertexMaterialClass* Peek_Material() const { return Material; }
  int Get_Base_Sort_Level() const { return BaseSortLevel; }
  // The radar colour of the object's radar data, given to the icon's material as its emissive colour;
  // black (reported) without radar data or material.
  Vector3 Apply_Radar_Color();

  // Where the icon was last placed, in viewport fractions (0..1, y down).
  float Get_Icon_X() const { return IconX; }
  float Get_Icon_Y() const { return IconY; }
  void Set_Icon_Point(float x, float y) {
    IconX = x;
    IconY = y;
  }

 private:
  float IconX = 0.0f, IconY = 0.0f;
  RenderObjClass* Icon = nullptr;
  VertexMaterialClass* Material = nullptr;
  int BaseSortLevel = 0;
};

// The first vertex material of the object's first mesh (the object itself or a sub-object), with a
// reference for the caller; null when it has none.
VertexMaterialClass* Get_First_Vertex_Material(RenderObjClass* object);
// The sort level of the object's first mesh (the object's own when it has no sub-objects).
int Get_First_Sort_Level(RenderObjClass* object);
