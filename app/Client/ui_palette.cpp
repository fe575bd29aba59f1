/*
 * Lets the user pick a point by dragging over a part of a model. Make_Pick_Area lays a scroll
 * button over the area part and keeps a marker part beside it; Drag_Pick_Area then reads that
 * button and gets the position from Pointer_On. The drag state lives in the caller's flag, so the
 * same flag must be passed on every call. Find_Loaded_Texture stands apart and returns a texture
 * only once it has loaded.
 */
#include "app/Client/ui_palette.h"

#include <algorithm>

#include "app/Client/small_controls.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

namespace ui_palette {

TextureClass* Find_Loaded_Texture(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr || name == nullptr) return nullptr;
  TextureClass* texture = assets->Get_Texture(name);
  if (texture == nullptr) return nullptr;
  // Loading is forced first, so that the missing-texture test below judges the finished result.
  if (!texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
  if (texture->Is_Missing_Texture()) {
    texture->Release_Ref();
    return nullptr;
  }
  return texture;
}

bool Make_Pick_Area(RenderObjClass* model, const char* area, const char* pull, uint32_t button_flags,
                    ColorPaletteControl& control) {
  if (model == nullptr) return false;
  RenderObjClass* part = model->Get_Sub_Object_By_Name(area);
  RenderObjClass* marker = model->Get_Sub_Object_By_Name(pull);
  if (part == nullptr || marker == nullptr) {
    if (part != nullptr) part->Release_Ref();
    if (marker != nullptr) marker->Release_Ref();
    return false;
  }
  Make_Render_Obj_Unique(part, false);
  Make_Render_Obj_Unique(marker, false);
  auto* gadget = new UVScrollButtonClass(part, nullptr, 0.0f, 0.0f, button_flags);
  gadget->Set_State_Bits(GADGET_STATE_NO_FLASH, true);
  // Only the local reference to the area part is dropped; the marker's reference passes to the
  // control.
  part->Release_Ref();
  control.Gadget = gadget;
  control.Marker = marker;
  return true;
}

Vector2 Pointer_On(GadgetClass* gadget) {
  float c[3] = {}, e[3] = {};
  gadget->Get_Bounding_Box(c, e);
  float mx = 0, my = 0;
  Input_Get_Mouse_Position(mx, my);
  // Maps the mouse to centred 640 by 480 coordinates with y upwards. With a box from 0 to 200, mx
  // 0.75 gives x 160 and so u 0.8; outside the box the result stays at 0 or 1, and a flat box
  // gives 0.5.
  const float x = std::clamp(mx * 640.0f - 320.0f, c[0] - e[0], c[0] + e[0]);
  const float y = std::clamp(240.0f - my * 480.0f, c[1] - e[1], c[1] + e[1]);
  return Vector2(e[0] > 0.0f ? (x - (c[0] - e[0])) / (2.0f * e[0]) : 0.5f,
                 e[1] > 0.0f ? (y - (c[1] - e[1])) / (2.0f * e[1]) : 0.5f);
}

PickDrag Drag_Pick_Area(GadgetClass* gadget, bool& dragging) {
  PickDrag drag;
  auto* button = static_cast<UVScrollButtonClass*>(gadget);
  if (button == nullptr) return drag;
  // Only a fresh left press starts a drag; a button held without one yields no position.
  if (button->Was_Pressed() && GadgetClass::Left_Sticky() == button) drag.Started = dragging = true;
  const bool held = GadgetClass::Left_Sticky() == button || GadgetClass::Right_Sticky() == button;
  if (held && dragging && button->Is_Enabled()) {
    drag.Held = true;
    drag.UV = Pointer_On(button);
  } else {
    dragging = false;
  }
  button->Clear_Button_Presses();
  return drag;
}

}  // namespace ui_palette
