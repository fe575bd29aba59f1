/*
 * Draws a group's formation from its GroupState record. Refresh clears the display, creates the
 * model for the formation's kind and hangs a ship icon on the model's bones for the slots in use.
 * Flash then marks one slot, and Update_Flash, given the elapsed seconds, colours it until its
 * time has run out. Kind, colour and render object of a slot share one index, and kind and colour
 * are kept even when no render object could be created.
 */
#include "app/Client/social/ui_group_formation.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "app/Client/social/group_link.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

namespace {

RenderObjClass* Create_Object(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
}

std::string Format_Name(const char* format, int value) {
  char name[64];
  std::snprintf(name, sizeof(name), format, value);
  return name;
}

}  // namespace

FormationDisplayClass::FormationDisplayClass() {
  for (Vector3& color : Colors) color = Vector3(0, 0, 0);
}

FormationDisplayClass::~FormationDisplayClass() { Clear(); }

int32_t FormationDisplayClass::Formation_Kind(bool formation, const std::string& name) {
  if (!formation) return 0;
  if (strcasecmp(name.c_str(), "Slot Back") == 0) return 1;
  if (strcasecmp(name.c_str(), "Block") == 0) return 2;
  if (strcasecmp(name.c_str(), "Pipe") == 0) return 3;
  return 0;
}

Vector3 FormationDisplayClass::Slot_Color(int slot) {
  return slot == 0 ? Vector3(1.0f, 0.6f, 0.0f) : Vector3(1.0f, 1.0f, 1.0f);
}

// The icons go first, because Set_Icon detaches them from Model, which must still exist then.
// Model is taken out of its container or scene before the reference held here is released.
void FormationDisplayClass::Clear() {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) Set_Icon(slot, ICON_NONE);
  if (Model != nullptr) {
    if (Model->Get_Container() != nullptr) Model->Get_Container()->Remove_Sub_Object(Model);
    else if (Model->Peek_Scene() != nullptr) Model->Remove();
    Model->Release_Ref();
    Model = nullptr;
  }
  ModelName.clear();
  ModelHidden = false;
  FlashSlot = -1;
  FlashTime = 0.0f;
}

// Keeps the reference that Create_Object returns. The name is stored even if no model could be
// created, so Get_Model_Name may be filled while Get_Model gives null.
void FormationDisplayClass::Set_Model(const std::string& name) {
  if (Model != nullptr) Model->Release_Ref();
  Model = Create_Object(name.c_str());
  if (Model != nullptr) Make_Render_Obj_Unique(Model, true);
  ModelName = name;
}

// Replaces what the slot showed, so when two positions in the record are equal the later one wins.
// `slot` is used as an index unchecked: callers pass 0 to 5.
void FormationDisplayClass::Set_Icon(int slot, IconKind kind) {
  if (IconObjects[slot] != nullptr) {
    if (Model != nullptr) Model->Remove_Sub_Object(IconObjects[slot]);
    IconObjects[slot]->Release_Ref();
    IconObjects[slot] = nullptr;
  }
  Icons[slot] = kind;
  Colors[slot] = Vector3(0, 0, 0);
  if (kind == ICON_NONE) return;
  IconObjects[slot] = Create_Object(kind == ICON_LARGE ? "tsi03a_ShipLrg" : "tsi03a_ShipSml");
  if (IconObjects[slot] != nullptr) {
    Make_Render_Obj_Unique(IconObjects[slot], true);
    if (Model != nullptr) Model->Attach_To_Bone(IconObjects[slot], Format_Name("ship_bone%02d", slot).c_str());
  }
  Color_Icon(slot, Slot_Color(slot));
}

void FormationDisplayClass::Color_Icon(int slot, const Vector3& color) {
  Colors[slot] = color;
  if (IconObjects[slot] != nullptr) Set_Render_Obj_Emissive(IconObjects[slot], color.x, color.y, color.z);
}

void FormationDisplayClass::Refresh(const GroupState* state) {
  Clear();
  if (state == nullptr) {
    Set_Model("tsi03a_form0");
    ModelHidden = true;
    if (Model != nullptr) Model->Set_Hidden(true);
    return;
  }
  if (state->State == 0) return;
  const int32_t kind = Formation_Kind(state->Formation, state->FormationName);
  Set_Model(Format_Name("tsi03a_form%d", kind));
  // Without a known formation the shape stays empty and the positions in the record are ignored.
  if (kind == 0) return;
  // A position past the last slot has no place in the shape and is left out.
  if (Valid_Slot(state->Position)) Set_Icon(state->Position, ICON_LARGE);
  // Unused entries of the record (no name) hold slot 0 by default: they are nobody's icon.
  for (const GroupMemberState& member : state->Members)
    if (!member.Name.empty() && Valid_Slot(member.Position)) Set_Icon(member.Position, ICON_SMALL);
}

void FormationDisplayClass::Flash(int slot) {
  if (!Valid_Slot(slot) || Icons[slot] == ICON_NONE) return;
  // The earlier flash may be cut off at any shade, so its slot gets its normal colour back before
  // the new one takes over.
  if (Valid_Slot(FlashSlot) && Icons[FlashSlot] != ICON_NONE) Color_Icon(FlashSlot, Slot_Color(FlashSlot));
  FlashSlot = slot;
  FlashTime = FLASH_SECONDS;
}

void FormationDisplayClass::Update_Flash(float seconds) {
  if (!Valid_Slot(FlashSlot) || Icons[FlashSlot] == ICON_NONE || FlashTime <= 0.0f) return;
  FlashTime -= seconds;
  if (FlashTime >= 0.0f) {
    // The fraction of the time left is the red: 1.75 seconds gives 0.75 and 1.25 gives 0.25, so a
    // flash of two seconds fades twice.
    Color_Icon(FlashSlot, Vector3(FlashTime - std::floor(FlashTime), 0.0f, 0.0f));
    return;
  }
  Color_Icon(FlashSlot, Slot_Color(FlashSlot));
  FlashTime = 0.0f;
  FlashSlot = -1;
}

RenderObjClass* FormationDisplayClass::Get_Model() const {
  if (Model != nullptr) Model->Add_Ref();
  return Model;
}
