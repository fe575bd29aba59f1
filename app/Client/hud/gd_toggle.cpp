/*
 * Flips a two-state button on a left or right press and keeps its texture in step with the state.
 * Clicks and Set_Checked both end in Update_Texture, so the picture follows either route. The file
 * also snaps layout positions to display pixels.
 */
#include "app/Client/hud/gd_toggle.h"

#include <cmath>

#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"

ToggleButtonClass::ToggleButtonClass(RenderObjClass* object, uint32_t button_flags)
    : SubObjectButtonClass(object, EVENT_MASK, button_flags) {}

bool ToggleButtonClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled() || (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) == 0) return false;
  // The base runs before the flip, so anything it notifies still reads the old state.
  MeshButtonGadgetClass::Fire_Event(event, x, y, flags);
  State = !State;
  Update_Texture();
  return true;
}

void ToggleButtonClass::Set_Checked(bool on) {
  State = on;
  Update_Texture();
}

void ToggleButtonClass::Update_Texture() {
  RenderObjClass* robj = Peek_Render_Object();
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (robj == nullptr || assets == nullptr) return;
  TextureClass* texture = assets->Get_Texture(State ? ON_TEXTURE : OFF_TEXTURE);
  Set_Render_Obj_Texture(robj, texture, 0);
  // Drops the reference that Get_Texture handed out.
  if (texture != nullptr) texture->Release_Ref();
}

namespace {
float SnapFactorX = 1.0f;
float SnapFactorY = 1.0f;
}  // namespace

// The factors are pixels per layout unit, width / 640 and height / 480. At a width of 1024 the
// factor is 1.6, so x 100.5 becomes 160.8, then pixel 160, then 100. If no resolution is reported,
// the last factors stay in use, 1 at first.
void Snap_To_Pixel(float& x, float& y) {
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(width, height, bits, windowed);
  if (width > 0 && height > 0) {
    SnapFactorX = float(width) * 0.0015625f;
    SnapFactorY = float(height) * 0.0020833334f;
  }
  x = std::floor(x * SnapFactorX) / SnapFactorX;
  y = std::floor(y * SnapFactorY) / SnapFactorY;
}
