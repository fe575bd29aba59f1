/*
 * Names, fills and animates a row of up to five icon buttons. Set_Manufacture_Icons packs the
 * permitted icons to the left, notes in Choices which icon each button stands for, and leaves them
 * hidden with the reveal armed. Update_Manufacture_Icons then has to run every frame, since it
 * alone makes them visible. The enabled flag links the two: filling sets it, and the reveal stops
 * at the first button without it.
 */
#include "app/Client/inventory/manufacture_icons.h"

#include <cstdio>

#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

// The numbers are joined without a separator: level 2 with primary 1, category 2 and index 3 gives
// "ICON_123" and "IM_123.tga".
void Manufacture_Icon_Names(int32_t level, int32_t primary, int32_t category, int32_t index, std::string& tooltip,
                            std::string& texture) {
  char key[48];
  char file[48];
  if (level <= 0) {
    std::snprintf(key, sizeof key, "ICON_%d", int(index));
    std::snprintf(file, sizeof file, "IM_%d.tga", int(index));
  } else if (level == 1) {
    G_ASSERT(primary >= 0);
    std::snprintf(key, sizeof key, "ICON_%d%d", int(primary), int(index));
    std::snprintf(file, sizeof file, "IM_%d%d.tga", int(primary), int(index));
  } else {
    G_ASSERT(primary >= 0);
    G_ASSERT(category >= 0);
    std::snprintf(key, sizeof key, "ICON_%d%d%d", int(primary), int(category), int(index));
    std::snprintf(file, sizeof file, "IM_%d%d%d.tga", int(primary), int(category), int(index));
  }
  tooltip = key;
  texture = file;
}

bool Put_Manufacture_Texture(GadgetClass* button, const char* texture_name) {
  RenderObjGadgetClass* gadget = button != nullptr ? button->As_Render_Obj_Gadget() : nullptr;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (gadget == nullptr || assets == nullptr) return false;
  TextureClass* texture = assets->Get_Texture(texture_name);
  if (texture == nullptr) return false;
  // Loading has to come before the placeholder check, which can only tell a missing file once the
  // load was tried.
  if (!texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
  const bool usable = !texture->Is_Missing_Texture();
  if (usable) gadget->Set_Texture(texture);
  // Get_Texture handed over a reference, which is given back whether or not the texture was put on
  // the button.
  texture->Release_Ref();
  return usable;
}

void Show_Row_Button(GadgetClass* button, RenderObjClass* model, bool shown) {
  if (button != nullptr) {
    if (RenderObjGadgetClass* gadget = button->As_Render_Obj_Gadget()) gadget->Set_Hidden(!shown);
    else if (RenderObjClass* object = button->Get_Render_Object()) object->Set_Hidden(!shown);
  }
  if (model != nullptr) model->Set_Hidden(!shown);
}

// i runs over the icons and k over the buttons. With five buttons and flags {0,1,0,0,1}, icons 0,
// 2 and 3 land on buttons 0, 1 and 2, and Choices becomes {0,2,3,-1,-1}.
void Set_Manufacture_Icons(ManufactureIconRow& row, const uint8_t exclude[5], int32_t primary, int32_t category) {
  int k = 0;
  for (int i = 0; i < 5; ++i) {
    if (exclude[i] != 0 || row.Gadgets[i] == nullptr) continue;
    std::string tooltip;
    std::string texture;
    Manufacture_Icon_Names(row.Level, primary, category, i, tooltip, texture);
    GadgetClass* button = row.Gadgets[k];
    if (button != nullptr) {
      button->Set_Tool_Tip(MANUFACTURE_TOOLTIP_SECTION, tooltip.c_str());
      Put_Manufacture_Texture(button, texture.c_str());
      button->Set_Enabled(true);
    }
    row.Choices[k] = i;
    Show_Row_Button(button, row.Models[k], false);  // waits for the reveal
    ++k;
  }
  // The leftover buttons get choice -1 and are disabled, which also marks where the reveal ends.
  for (; k < 5; ++k) {
    row.Choices[k] = -1;
    if (row.Gadgets[k] != nullptr) row.Gadgets[k]->Set_Enabled(false);
    Show_Row_Button(row.Gadgets[k], row.Models[k], false);
  }
  row.RevealDirection = 1;
  row.Current = 0;
  row.RevealTimer = 0.0f;
}

void Update_Manufacture_Icons(ManufactureIconRow& row) {
  if (row.RevealDirection == 0) return;
  // The engine clock counts milliseconds; the overload below takes seconds.
  const uint32_t step_ms = QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time();
  Update_Manufacture_Icons(row, float(step_ms) * 0.001f);
}

void Update_Manufacture_Icons(ManufactureIconRow& row, float seconds) {
  if (row.RevealDirection == 0) return;
  row.RevealTimer += seconds;
  if (row.RevealTimer < MANUFACTURE_ICON_STEP) return;
  // Subtracting the step instead of zeroing keeps the remainder: 0.13 s leaves about 0.03 s for
  // the next icon. After a long frame the surplus is worked off one step per call.
  row.RevealTimer -= MANUFACTURE_ICON_STEP;
  if (row.RevealDirection > 0) {
    const int i = row.Current;
    if (i >= 0 && i < 5 && row.Gadgets[i] != nullptr && row.Gadgets[i]->Is_Enabled()) {
      Show_Row_Button(row.Gadgets[i], row.Models[i], true);
      ++row.Current;
    } else {
      row.RevealDirection = 0;
    }
    return;
  }
  // After a reveal Current is one past the last icon shown, so it is lowered first: with three
  // icons shown, buttons 2, 1 and 0 go in turn, and the step after that ends the withdrawal.
  --row.Current;
  if (row.Current < 0) {
    row.RevealDirection = 0;
    row.Current = 0;
    return;
  }
  if (row.Current < 5 && row.Gadgets[row.Current] != nullptr) {
    row.Gadgets[row.Current]->Set_Enabled(false);
    Show_Row_Button(row.Gadgets[row.Current], row.Models[row.Current], false);
  }
}
