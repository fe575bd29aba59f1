#pragma once
// Pick areas of the creation screens (colour palettes and pads): making one from two parts of the
// screen model, loading its image, and dragging over it.

#include <cstdint>

#include "engine/math/vector2.h"

class ColorPaletteControl;
class GadgetClass;
class RenderObjClass;
class TextureClass;

namespace ui_palette {

// The image, loaded at once; null when it is missing.
TextureClass* Find_Loaded_Texture(const char* name);

// Fills the control with a scroll button on the model's part `area` (no flash) and the marker `pull`,
// both made unique. False (nothing made) when either part is missing; the caller adds the gadget.
bool Make_Pick_Area(RenderObjClass* model, const char* area, const char* pull, uint32_t button_flags,
                    ColorPaletteControl& control);

// The pointer on a gadget's rectangle in the centred 640 x 480 layout, clamped to it: 0..1 from its left
// and bottom edges (0.5 on a flat side).
Vector2 Pointer_On(GadgetClass* gadget);

// One frame of dragging over a pick area: a left press on it starts a drag; the drag holds while a mouse
// button stays on the enabled area and ends otherwise. The area's presses are taken.
struct PickDrag {
  bool Started = false;  // a left press started the drag this frame
  bool Held = false;     // the drag holds; UV is the pointer on the area
  Vector2 UV;
};
PickDrag Drag_Pick_Area(GadgetClass* gadget, bool& dragging);

}  // namespace ui_palette
