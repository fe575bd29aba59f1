#pragma once
// The manufacturing screen's rows of up to five category icons. A row shows the icons of one level of the
// category tree (0 top, 1 inside a primary category, 2 inside a category), packed to the left, and reveals
// them left to right one every 0.1 s of the engine clock (withdraws them right to left at the same pace).
//
// Icon names, for icon index i, primary category p and category c (tooltips in section "UI_MANUFACTURE"):
//   level 0   "ICON_%d" (i)           "IM_%d.tga" (i)
//   level 1   "ICON_%d%d" (p, i)      "IM_%d%d.tga" (p, i)
//   level 2   "ICON_%d%d%d" (p, c, i) "IM_%d%d%d.tga" (p, c, i)
// Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/interface/render_obj_gadget.h"

class GadgetClass;

// A button row with its reveal state; the row's Current is the reveal index (the next button to reveal,
// or the last one revealed).
struct ManufactureIconRow : ButtonRow {
  explicit ManufactureIconRow(uintptr_t owner) : ButtonRow(owner) {}
  int32_t RevealDirection = 0;  // 1 revealing, -1 withdrawing, 0 still
  float RevealTimer = 0.0f;     // seconds gathered toward the next step
  int32_t Level = 0;
};

constexpr const char* MANUFACTURE_TOOLTIP_SECTION = "UI_MANUFACTURE";
constexpr float MANUFACTURE_ICON_STEP = 0.1f;

// The tooltip key and texture name of icon index at a level (see above); a negative primary (levels 1 and
// 2) or category (level 2) is reported and the names are made with it all the same.
void Manufacture_Icon_Names(int32_t level, int32_t primary, int32_t category, int32_t index, std::string& tooltip,
                            std::string& texture);

// The named texture from the asset manager (loaded at once when it has no surface yet) put on the button's
// render object; false, and nothing put, when it is missing or the missing-texture placeholder.
bool Put_Manufacture_Texture(GadgetClass* button, const char* texture_name);

// Fills the row with the icons whose exclusion flag is 0 (each one waiting, hidden, for the reveal),
// disables and hides the rest, and starts the reveal.
void Set_Manufacture_Icons(ManufactureIconRow& row, const uint8_t exclude[5], int32_t primary, int32_t category);

// One reveal step at most, once 0.1 s of the engine clock's frame steps has gathered; called every frame.
void Update_Manufacture_Icons(ManufactureIconRow& row);
// The same with the frame step given in seconds.
void Update_Manufacture_Icons(ManufactureIconRow& row, float seconds);

// Shows or hides a button with its render object (and the row's model when given).
void Show_Row_Button(GadgetClass* button, RenderObjClass* model, bool shown);
