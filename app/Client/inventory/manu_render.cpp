/*
 * Draws one slot of the lab panels from two peeks of the inventory data, the inventory itself and
 * the ammo. Refresh reads the slot's item, count and loaded ammo, turns any change they report
 * into a forced refresh, and then updates the level text and the icon's brightness before handing
 * over to SlotDataRender. The icon and tooltip lookups read the same slot data separately. Slot -1
 * stands for no slot throughout.
 */
#include "app/Client/inventory/manu_render.h"

#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/session/client_item.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

InvManuRender::InvManuRender() { Level_Text = new FontSys("INVENTORY_LEVEL", nullptr, ""); }

// The text may still hang on a container or sit in a scene, so it is taken out of there before
// this object's own reference goes.
InvManuRender::~InvManuRender() {
  if (Level_Text != nullptr) {
    if (Level_Text->Get_Container() != nullptr || Level_Text->Peek_Scene() != nullptr) Level_Text->Remove();
    Level_Text->Release_Ref();
  }
}

void InvManuRender::Hide_Level() {
  if (Level_Text != nullptr && Is_Attached(Level_Text)) Detach_Render_Object(Level_Text);
}

// The text sits one sort level below the icon but not under 0: level 3 gives the text 2, while 1
// and 0 both give 0.
int InvManuRender::Set_Sort_Level(int level) {
  SlotDataRender::Set_Sort_Level(level);
  if (Level_Text != nullptr) Level_Text->Set_Sort_Level(level > 0 ? level - 1 : 0);
  return level;
}

// Loaded ammo takes precedence over the item in the slot, so a slot with ammo shows the ammo's
// icon.
TextureClass* InvManuRender::Get_Icon_Texture() {
  InvDataClass* inventory = SlotData != nullptr ? SlotData->As_Inv_Data() : nullptr;
  if (Slot == -1 || inventory == nullptr) return nullptr;
  ClientItemClass* item = inventory->Get_Ammo_Peek().Peek_Item_Template(Slot, false);
  if (item == nullptr) item = inventory->Get_Inventory_Peek().Peek_Item_Template(Slot, false);
  return item != nullptr ? item->Get_Icon_Texture() : nullptr;
}

const char* InvManuRender::Get_Tool_Tip(std::string* text) {
  if (text == nullptr) {
    Fail_If_Reported("!string", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  SlotDataRender::Get_Tool_Tip(text);
  InvDataClass* inventory = SlotData != nullptr ? SlotData->As_Inv_Data() : nullptr;
  // Looks in the inventory alone, so loaded ammo changes the icon but not the name shown here.
  ClientItemClass* item = inventory != nullptr && Slot != -1 ? inventory->Get_Inventory_Peek().Peek_Item_Template(Slot, false) : nullptr;
  if (item != nullptr) {
    *text = item->Get_Name();
    *text += "\n";
  } else {
    *text = "Empty Slot\n";
  }
  return "NORMAL_SLOT";
}

void InvManuRender::Refresh(bool force) {
  if (Slot == -1) {
    if (force) Hide_Level();
    SlotDataRender::Refresh(force);
    return;
  }
  if (SlotData == nullptr) {
    Fail_If_Reported("!sd", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvDataClass* inventory = SlotData->As_Inv_Data();
  if (inventory == nullptr) {
    G_Assert_Failed("id", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvDataPeek& primary = inventory->Get_Inventory_Peek();
  InvDataPeek& ammo = inventory->Get_Ammo_Peek();
  ClientItemClass* item = primary.Peek_Item_Template(Slot, false);
  // The status is checked straight after each lookup, because the next lookup through the same
  // peek may replace it.
  if (primary.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
  int32_t count = primary.Get_Stack_Count(Slot);
  if (primary.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
  ClientItemClass* loaded = ammo.Peek_Item_Template(Slot, false);
  if (ammo.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
  const int32_t ammo_count = ammo.Get_Stack_Count(Slot);
  const bool ammo_changed = ammo.Get_Status() == InvDataPeek::PEEK_CHANGED;
  if (ammo_changed) force = true;
  // With ammo loaded its count decides the dimming, even when the item's own stack count differs.
  if (loaded != nullptr) count = ammo_count;
  if (item == nullptr) {
    if (force) Hide_Level();
    SlotDataRender::Refresh(force);
    return;
  }
  // The numeral is rewritten on a forced refresh only; a tech level of 4 reads "IV", and 0 or less
  // takes the text off.
  if (force && Level_Text != nullptr) {
    const int32_t level = item->Get_Tech_Level();
    if (level > 0) {
      Level_Text->Change_Text_Printf(1, "%s", Roman_Numeral(level));
      Attach_Render_Object(Level_Text);
    } else {
      Hide_Level();
    }
  }
  if (Mesh != nullptr) {
    // The mesh gets its own copy first, so that dimming this icon leaves other slots with the same
    // model as they are.
    Make_Render_Obj_Unique(Mesh, false);
    IconLight = count != 0 ? 1.0f : 0.5f;
    Set_Render_Obj_Emissive(Mesh, IconLight, IconLight, IconLight);
  }
  SlotDataRender::Refresh(force);
}
