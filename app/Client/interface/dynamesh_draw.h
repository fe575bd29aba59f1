#pragma once
// Rectangles and text objects drawn as dynamic meshes: their vertices go into a scratch dynamic
// mesh, which streams them through the shared dynamic buffers with every state through the device
// layer's caches. Both are placed in layout units over the whole render target, as the direct text
// drawing does (Set_Layout_Transforms); the scene's view and projection are put back afterwards.
//
// A rectangle draws in its vertex colours with the vertex-colour material preset and its shader
// word, at once: it is already ordered by its sort level, and the sorting renderer would draw it
// after every level under the scene's projection. A text draws its quads, one texture per quad,
// under the device state of the direct text drawing (Set_Text_Device_State).
//
// Install_Dynamic_Mesh_Draw_Hooks makes these the draw hooks of Rect3DClass and FontSys; Remove
// takes them out (leaving hooks installed by others) and frees the scratch meshes.

#include "engine/math/matrix3x4.h"

class FontSys;
class Rect3DClass;

void Draw_Rect_With_Dynamic_Mesh(Rect3DClass& rect, const Matrix3x4& transform);
void Draw_Text_With_Dynamic_Mesh(FontSys& text, const Matrix3x4& transform);

void Install_Dynamic_Mesh_Draw_Hooks();
void Remove_Dynamic_Mesh_Draw_Hooks();
