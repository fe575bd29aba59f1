#pragma once
// Draws a text object's quads straight through the device layer: layout units mapped onto the whole
// render target (640 x 480 with the origin at the centre, y up), textured and coloured by vertex,
// depth ignored. The text's packed shader word goes to the wrapper; while no shader library applies
// shader words, the blend states are sent here from the text's blend type.
//
// Install it with FontSys::Set_Draw_Hook(&Draw_Text_With_Device); app/Client/interface/dynamesh_draw.h draws
// the same quads as a dynamic mesh under the same device state.

#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"

class FontSys;

void Draw_Text_With_Device(FontSys& text, const Matrix3x4& transform);

// The world transform, and view and projection mapping layout units onto the whole render target.
void Set_Layout_Transforms(const Matrix3x4& transform);

// Keeps the view and projection of the scene being drawn across a layout-unit draw, so that the
// objects drawn after it are seen by the scene's camera again.
class LayoutTransformScope {
 public:
  LayoutTransformScope();
  ~LayoutTransformScope();
  LayoutTransformScope(const LayoutTransformScope&) = delete;
  LayoutTransformScope& operator=(const LayoutTransformScope&) = delete;

 private:
  Matrix4 View, Projection;
};
// Everything the text's quads are drawn with but the buffers and textures.
void Set_Text_Device_State(FontSys& text, const Matrix3x4& transform);
// After the quads: the depth test back on, and every state of the next shader sent again.
void Restore_After_Text();
