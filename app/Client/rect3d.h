#pragma once
// Rect3DClass: a flat rectangle of one colour in the interface scene (selection boxes, bars, the caret of
// typed fields), in layout units (640 by 480, origin at the centre, y up) at z 0. Vertices in order: top
// left (x, y), top right (x + w, y), bottom left (x, y - h), bottom right (x + w, y - h); all take the
// colour. It draws with the packed shader word 0x84B7 and a material that shows only the vertex colour,
// is always visible, depth-sorted, and is on the scene's on-frame-update list while in a scene.
//
// Drawing: the rectangle is handed to a draw hook (app/Client/dynamesh_draw.h installs one that draws it
// as a dynamic mesh); without one it draws nothing.

#include <cstdint>

#include "engine/core/rendobj.h"
#include "engine/math/vector4.h"

class SceneClass;

class Rect3DClass : public RenderObjClass {
 public:
  static constexpr int CLASSID_RECT3D = 0x1000A;
  static constexpr uint32_t SHADER_WORD = 0x84B7;

  struct VertexClass {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    Vector4 Color;
  };
  using DrawHookType = void (*)(Rect3DClass& rect, const Matrix3x4& transform);
  static DrawHookType Set_Draw_Hook(DrawHookType hook);
  static DrawHookType Get_Draw_Hook();

  Rect3DClass(const Vector4& color, float x, float y, float width, float height);
  Rect3DClass(const Rect3DClass& src);
  ~Rect3DClass() override = default;
  Rect3DClass& operator=(const Rect3DClass&) = delete;

  RenderObjClass* Clone() const override;
  int Class_ID() const override { return CLASSID_RECT3D; }
  const char* Get_Name() const override { return "Rect3D"; }
  void Render(RenderContextClass& context) override;
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  int Get_Sort_Level() const override { return SortLevel; }
  void Set_Sort_Level(int level) override { SortLevel = level; }
  int Get_Num_Polys() const override { return 2; }

  void Set_Rect(float x, float y, float width, float height);
  void Set_Color(const Vector4& color);

  const VertexClass* Get_Vertices() const { return Vertices; }
  bool Get_Depth_Sort() const { return DepthSort; }
  void Set_Depth_Sort(bool on) { DepthSort = on; }
  uint32_t Get_Shader_Word() const { return SHADER_WORD; }

 private:
  VertexClass Vertices[4];
  int SortLevel = 0;
  bool DepthSort = true;
};
