#pragma once
// The star map picture's support: thin interface lines for the maps (sorted lines and scroll bars).
//
// SortedLine3DClass: a 3D line that takes a sort level; while the interface sorts its objects into the
// static sort lists it joins the list of its level (level 0 draws at once, as a plain line does).
//
// MapScrollBarClass: a grey bar along one edge of a map's picture showing which part of the whole the
// picture shows. The edge is its origin (layout units) and its length; Set_Range places the bar on it.
// A horizontal bar lies one unit below its edge and runs rightward; a vertical one lies one unit right of
// its edge and runs downward from the top. The bar must be out of its scene before it is deleted.

#include "engine/core/line3d.h"
#include "engine/math/vector3.h"

class SortedLine3DClass : public Line3DObjClass {
 public:
  SortedLine3DClass(const Vector3& start, const Vector3& end, float width, float r, float g, float b, float opacity = 1.0f);
  SortedLine3DClass(const SortedLine3DClass& src);
  SortedLine3DClass& operator=(const SortedLine3DClass&) = delete;

  RenderObjClass* Clone() const override { return new SortedLine3DClass(*this); }
  void Render(RenderContextClass& context) override;
  int Get_Sort_Level() const override { return SortLevel; }
  void Set_Sort_Level(int level) override { SortLevel = level; }

 private:
  int SortLevel = 0;
};

class MapScrollBarClass : public SortedLine3DClass {
 public:
  static constexpr float WIDTH = 2.0f;
  static constexpr float GREY = 0.8f;
  static constexpr float OPACITY = 0.8f;

  MapScrollBarClass();
  MapScrollBarClass(const MapScrollBarClass& src) = default;
  ~MapScrollBarClass() override;
  RenderObjClass* Clone() const override { return new MapScrollBarClass(*this); }

  void Set_Edge(float origin_x, float origin_y, float length);
  // The whole's extent, the part shown and where the shown part starts, in any one unit. The shown part
  // and its start are held to the whole. False, reported, for a total of 0 or a value that is not finite;
  // the bar then stays as it was.
  bool Set_Range(float total_range, float visible_range, float position, bool horizontal);

  float Get_Origin_X() const { return OriginX; }
  float Get_Origin_Y() const { return OriginY; }
  float Get_Bar_Length() const { return Length; }
  // The bar's ends as last placed (both at the origin until the first Set_Range).
  const Vector3& Get_Start() const { return Start; }
  const Vector3& Get_End() const { return End; }

 private:
  float OriginX = 0.0f;
  float OriginY = 0.0f;
  float Length = 1.0f;
  Vector3 Start{0.0f, 0.0f, 0.0f};
  Vector3 End{0.0f, 0.0f, 0.0f};
};
