/*
 * Draws three kinds of inventory slot on top of the InvRender base: a vendor row with price and
 * stock texts, a cargo shortcut that totals one item over the inventory, and an equipment shortcut
 * with indicator models, a range gauge and a recharge time. A refresh reads the current Slot
 * through Peek_Inv_Data, runs the base refresh too, and skips most of its own work unless it is
 * forced or the data has changed. The vendor row has texts to fill only after Bind_Row_Texts, and
 * the equipment shortcut gets its indicators and gauge from Init.
 */
#include "app/Client/inventory/inv_renders.h"

#include <climits>
#include <cstdio>

#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/range_gauge.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/sphere_distance.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta_time.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

// ---- the vendor row ----

InvTradeRender::InvTradeRender() : InvRender(true) {
  // The flag records that this object loaded the file, so the destructor gives back only what was
  // taken.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    Loaded_Text_File = true;
  }
}

InvTradeRender::~InvTradeRender() {
  Release_Texts();
  if (Loaded_Text_File && FontIniLoaderClass::Get_Instance() != nullptr) FontIniLoaderClass::Get_Instance()->Release_Ini(TEXT_FILE);
}

// Ties the renderer to one row by building the names of its texts from row number and suffix: row
// 3 with suffix "a" gives "WRAP_text03_a" and "cost03_a". A text that isn't found is reported and
// stays null, which the later steps allow for; only a null row makes the call fail.
bool InvTradeRender::Bind_Row_Texts(RenderObjClass* row, int row_number, const char* suffix) {
  if (row == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (suffix == nullptr) suffix = "";
  // Drops the texts and row of an earlier binding, so the renderer can be bound again without
  // leaking references.
  Release_Texts();
  char name[96];
  std::snprintf(name, sizeof(name), "WRAP_text%02d_%s", row_number, suffix);
  Description_Key = name;
  std::snprintf(name, sizeof(name), "WRAP_BODY%02d_%s", row_number, suffix);
  Body_Key = name;
  row->Add_Ref();
  Row = row;
  TextSetClass* Description_Group = Description_Set();
  if (Description_Group == nullptr) Fail_If_Reported("DescriptionGroup", TESS_SOURCE_NAME, __LINE__);
  else Description_Group->Change_Text(Description_Key.c_str(), " ", 1);
  struct Named {
    const char* Pattern;
    const char* Report;
    FontSys** Text;
  };
  // Each entry points at the member it fills, so one loop can find, hold and hide all four texts.
  const Named texts[] = {{"cost%02d_%s", "CostText", &Cost_Text},
                         {"stack%02d_%s", "StackText", &Stack_Text},
                         {"owned_title%02d_%s", "OwnedText", &Owned_Title},
                         {"owned%02d_%s", "OwnedTextValue", &Owned_Value}};
  for (const Named& t : texts) {
    std::snprintf(name, sizeof(name), t.Pattern, row_number, suffix);
    *t.Text = Description_Group != nullptr ? Description_Group->Find_Text(name) : nullptr;
    if (*t.Text == nullptr) {
      Fail_If_Reported(t.Report, TESS_SOURCE_NAME, __LINE__);
    } else {
      (*t.Text)->Add_Ref();  // held: the row's text set may go before this renderer
      (*t.Text)->Set_Hidden(true);
    }
  }
  return true;
}

void InvTradeRender::Release_Texts() {
  for (FontSys** text : {&Cost_Text, &Stack_Text, &Owned_Title, &Owned_Value}) {
    if (*text != nullptr) (*text)->Release_Ref();
    *text = nullptr;
  }
  if (Row != nullptr) Row->Release_Ref();
  Row = nullptr;
}

// Looked up anew on each use rather than held, because the row's text set may go before this
// renderer; callers must expect null.
TextSetClass* InvTradeRender::Description_Set() const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  return fonts != nullptr && Row != nullptr ? fonts->Find_Text_Set(Row) : nullptr;
}

void InvTradeRender::Show_Texts(bool shown) {
  for (FontSys* text : {Cost_Text, Stack_Text, Owned_Title, Owned_Value})
    if (text != nullptr) text->Set_Hidden(!shown);
}

void InvTradeRender::Refresh(bool force) {
  InvRender::Refresh(force);
  TextSetClass* Description_Group = Description_Set();
  InvDataClass* inventory = Peek_Inv_Data();
  if (Slot != -1 && inventory != nullptr) {
    InvDataPeek& primary = inventory->Get_Inventory_Peek();
    if (force || primary.Has_Slot_Changed(Slot)) {
      ClientItemClass* item = primary.Peek_Item_Template(Slot, false);
      // Whole credits in 64 bits: a price of two thousand million and more stays positive.
      const double price = double(primary.Get_Price(Slot));
      // The limits are tested before the cast, since converting a double outside the int64 range
      // is undefined. 9.0e18 lies just under the largest int64, about 9.22e18.
      const int64_t credits = price >= 9.0e18 ? INT64_MAX : price <= -9.0e18 ? INT64_MIN : static_cast<int64_t>(price);
      if (Cost_Text != nullptr) Cost_Text->Change_Text(("Cost: " + Format_Credits(credits) + " each").c_str(), 1);
      // An unknown item counts as a stack of one, which leaves the stack text blank.
      const int32_t max_stack = item != nullptr ? item->Get_Max_Stack() : 1;
      if (Stack_Text != nullptr) {
        if (max_stack < 2) Stack_Text->Change_Text(" ", 1);
        else Stack_Text->Change_Text_Printf(1, "%d per stack", max_stack);
      }
      int32_t owned = 0, slots = 0;
      const SlotRenderHooks& hooks = Get_Slot_Render_Hooks();
      // Without the hook both counts stay 0 and the owned text is blank.
      if (item != nullptr && hooks.Count_Owned_Items != nullptr)
        hooks.Count_Owned_Items(inventory->Get_Client(), item->Get_Template_ID(), &owned, &slots);
      if (Owned_Value != nullptr) {
        // The slot count appears only from two slots up: 5 items in one slot read "Owned: 5", 250
        // over three read "Owned: 250 in 3 slots".
        if (slots < 2) {
          if (owned == 0) Owned_Value->Change_Text(" ", 1);
          else Owned_Value->Change_Text_Printf(1, "Owned: %d", owned);
        } else {
          Owned_Value->Change_Text_Printf(1, "Owned: %d in %d slots", owned, slots);
        }
      }
      if (Description_Group != nullptr) {
        if (item == nullptr) Fail_If_Reported("item", TESS_SOURCE_NAME, __LINE__);
        Description_Group->Change_Text(Description_Key.c_str(), item != nullptr ? item->Get_Name() : "Item Unknown", 1);
        Description_Group->Change_Text(Body_Key.c_str(), " ", 1);
      }
    }
  }
  // Visibility changes only on a forced refresh. For an empty slot the four held texts are hidden,
  // while the description and body are blanked, as they are reached only by key through the text
  // set.
  if (force) {
    Show_Texts(Slot != -1);
    if (Slot == -1 && Description_Group != nullptr) {
      Description_Group->Change_Text(Description_Key.c_str(), " ", 1);
      Description_Group->Change_Text(Body_Key.c_str(), " ", 1);
    }
  }
}

// ---- the cargo shortcut ----

void InvCargoShortcutRender::Set_Slot(int32_t slot) {
  InvDataClass* inventory = Peek_Inv_Data();
  const int32_t id = inventory != nullptr && slot != -1 ? inventory->Get_Inventory_Peek().Get_Item_Template_ID(slot) : -1;
  // Any negative id becomes -1, the one value Refresh tests for "no item".
  Template_ID = id >= 0 ? id : -1;
  InvRender::Set_Slot(slot);
}

// Adds up the stacks of Template_ID over the inventory's slots and points Slot at the last match:
// 40 in slot 2 and 15 in slot 7 give a total of 55 and Slot 7. With no match Slot becomes -1 but
// Template_ID stays, so the shortcut finds the item again when it comes back. Returns whether the
// total or the slot changed.
bool InvCargoShortcutRender::Recount(bool force) {
  InvDataClass* inventory = Peek_Inv_Data();
  if (inventory == nullptr) return false;
  InvDataPeek& primary = inventory->Get_Inventory_Peek();
  if (!force && !primary.Has_Changed()) return false;
  int64_t total = 0;
  int32_t last = -1;
  for (int position = 0; position < inventory->Get_Slot_Count(); ++position) {
    const int32_t slot = inventory->Get_Slot_Entry(position);
    if (slot < 0 || primary.Get_Item_Template_ID(slot) != Template_ID) continue;
    total += primary.Get_Stack_Count(slot);
    last = slot;
  }
  // The sum is kept in 64 bits and cut to INT32_MAX here, so several huge stacks can't wrap to a
  // negative count.
  const int32_t clamped = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
  if (clamped == Total_Count && last == Slot) return false;
  Total_Count = clamped;
  Slot = last;  // the caller's refresh that follows is forced
  return true;
}

void InvCargoShortcutRender::Refresh(bool force) {
  if (Template_ID == -1) return;
  // Must run before the base refresh, which then works on the Slot chosen here.
  const bool changed = Recount(force);
  InvRender::Refresh(changed || force);
}

// The count passed in is ignored in favour of the total over all matching slots.
void InvCargoShortcutRender::Show_Count(int32_t /*count*/) { InvRender::Show_Count(Total_Count); }

// ---- the equipment shortcut ----

namespace {

// This array, the report names below and Indicators share one index, so their order must change
// together.
constexpr const char* INDICATOR_MODELS[] = {"itemon", "item_noammo", "item_dark", "item_noskill", "item_timer"};
constexpr const char* INDICATOR_REPORTS[] = {"OnIndicator", "OutOfAmmoIndicator", "ValidityIndicator", "CannotUseIndicator",
                                             "RechargeIndicator"};

// The weapon and device sets must not overlap, because Refresh tests devices first. A category in
// neither set is reported there, except -1, which means no item.
bool Is_Weapon_Category(int32_t c) { return c == 1 || c == 6 || c == 15 || c == 16 || c == 17 || c == 18; }
bool Is_Device_Category(int32_t c) { return c == 0 || c == 2 || c == 7 || c == 8 || c == 9 || c == 12 || c == 13; }

}  // namespace

// Drops the part seconds and shows only the units needed: 3,725,000 ms gives "Time: 1:02:05",
// 75,400 ms gives "Time: 1:15".
std::string Format_Recharge_Time(uint64_t remaining_ms) {
  uint64_t seconds = remaining_ms / 1000u;
  // Anything under a second still reads "1 second", so a running recharge never shows as zero.
  if (seconds < 1) seconds = 1;
  uint64_t hours = seconds / 3600u;
  const unsigned minutes = static_cast<unsigned>((seconds % 3600u) / 60u);
  const unsigned secs = static_cast<unsigned>(seconds % 60u);
  char line[64];
  if (hours != 0) {
    // Hours are printed with %d, so they are capped to fit an int.
    if (hours > uint64_t(INT_MAX)) {
      Fail_If_Reported("Time > INT_MAX", TESS_SOURCE_NAME, __LINE__);
      hours = INT_MAX;
    }
    std::snprintf(line, sizeof(line), "Time: %d:%02u:%02u\n", static_cast<int>(hours), minutes, secs);
  } else if (minutes != 0) {
    std::snprintf(line, sizeof(line), "Time: %u:%02u\n", minutes, secs);
  } else if (secs == 1) {
    std::snprintf(line, sizeof(line), "Time: 1 second\n");
  } else {
    std::snprintf(line, sizeof(line), "Time: %u seconds\n", secs);
  }
  return line;
}

InvEquipShortcutRender::InvEquipShortcutRender() : InvRender(false) {}

InvEquipShortcutRender::~InvEquipShortcutRender() {
  Gauge.reset();
  for (RenderObjClass*& indicator : Indicators) {
    if (indicator == nullptr) continue;
    // Detached before the release, while this object's reference still keeps the model alive.
    if (Is_Attached(indicator)) Detach_Render_Object(indicator);
    indicator->Release_Ref();
    indicator = nullptr;
  }
}

bool InvEquipShortcutRender::Init(SlotDataClass* slot_data, RenderObjClass* object) {
  if (!InvRender::Init(slot_data, object)) return false;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int i = 0; i < INDICATOR_COUNT; ++i) {
    // Only missing models are created, so a second Init keeps those already held. A model that
    // can't be created is reported, yet Init still succeeds, and Show_Indicator skips the null
    // entry.
    if (Indicators[i] == nullptr && assets != nullptr) Indicators[i] = assets->Create_Render_Obj(INDICATOR_MODELS[i]);
    if (Indicators[i] == nullptr) Fail_If_Reported(INDICATOR_REPORTS[i], TESS_SOURCE_NAME, __LINE__);
  }
  if (Mesh != nullptr && !Gauge) Gauge = std::make_unique<ShortcutRangeGauge>(Mesh);
  return true;
}

bool InvEquipShortcutRender::Is_Indicator_Shown(int which) const {
  return which >= 0 && which < INDICATOR_COUNT && Is_Attached(Indicators[which]);
}

void InvEquipShortcutRender::Show_Indicator(int which, bool shown) {
  RenderObjClass* indicator = Indicators[which];
  if (indicator == nullptr) return;
  if (shown) Attach_Render_Object(indicator);
  else if (Is_Attached(indicator)) Detach_Render_Object(indicator);
}

void InvEquipShortcutRender::Refresh(bool force) {
  const uint64_t old_remaining = Remaining;
  // Cleared before the early returns, so that after one of them the tooltip shows neither an old
  // range nor an old recharge time.
  Remaining = 0;
  Range = -1.0f;
  InvDataClass* inventory = Peek_Inv_Data();
  if (SlotData == nullptr) {
    Fail_If_Reported("!sd", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (inventory == nullptr) {
    G_Assert_Failed("id", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SpaceClientClass* client = inventory->Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvRender::Refresh(force);
  if (Slot == -1) {
    if (!force) return;
    for (int i = 0; i < INDICATOR_COUNT; ++i) Show_Indicator(i, false);
    if (Gauge) Gauge->Update(-1.0f, 0.0f, ShortcutRangeGauge::MODE_HIDDEN, false);
    return;
  }
  const uint32_t now = client->Peek_Current_Time();
  bool target_flag = false;
  ClientObjectClass* target = client->Get_Target();
  ClientObjectClass* ship = client->Get_Player_Object();
  if (target != nullptr && ship != nullptr) {
    // Measured between the two surfaces; without a target or a ship Range stays -1.
    Range = Get_Surface_Distance(ship->Get_Position(), ship->Get_Radius(), target->Get_Position(), target->Get_Radius());
    target_flag = target->Is_Ship() && !target->Is_Player();
  }
  InvDataPeek& primary = inventory->Get_Inventory_Peek();
  const uint32_t state = primary.Get_Item_State(Slot);
  const uint32_t validity = primary.Get_Effect_Validity(Slot);
  const uint32_t targets = primary.Get_Effect_Targets(Slot);
  ClientItemClass* item = primary.Peek_Item_Template(Slot, false);
  const int32_t category = item != nullptr ? item->Get_Category() : -1;
  bool activatable = false;
  int mode = ShortcutRangeGauge::MODE_HIDDEN;
  if (Is_Device_Category(category)) {
    activatable = (primary.Get_Effect_Usage(Slot) & 5u) != 0;
    if ((targets & 0x44u) != 0) Max_Range = primary.Get_Effect_Range(Slot);
    // The full gauge needs none of the 0x3F8 validity bits and at least one of the 0x34 target
    // bits.
    mode = (validity & 0x3F8u) == 0 && (targets & 0x34u) != 0 ? ShortcutRangeGauge::MODE_FULL : ShortcutRangeGauge::MODE_HIDDEN;
  } else if (Is_Weapon_Category(category)) {
    Max_Range = primary.Get_Target_Range(Slot);
    // The 0x36 bits win over 0x800: state 0x802 hides the gauge, 0x800 alone gives the in-range
    // mode.
    mode = (state & 0x36u) != 0 ? ShortcutRangeGauge::MODE_HIDDEN
           : (state & 0x800u) != 0 ? ShortcutRangeGauge::MODE_IN_RANGE_ONLY
                                   : ShortcutRangeGauge::MODE_FULL;
  } else if (category != -1) {
    Fail_If_Reported("0", TESS_SOURCE_NAME, __LINE__);
  }
  // Updated before the early return below, because the distance to the target can change while the
  // item's state doesn't.
  if (Gauge) Gauge->Update(Range, Max_Range, mode, target_flag);

  const int64_t ready_time = primary.Get_Ready_Time(Slot);
  bool changed = false;
  const int32_t until = Client_Time_Until(ready_time, now);
  const bool ready = ready_time <= 0 || until <= 0;
  if (ready) {
    // Only the step between recharging and ready counts as a change. Going from 2,500 ms to 2,400
    // ms updates Remaining for the tooltip but redraws no indicator.
    changed = old_remaining != 0;
  } else {
    Remaining = static_cast<uint64_t>(until);
    changed = old_remaining == 0;
  }
  // A forced refresh (a new slot) shows its marks even when the state reads the same.
  if (!force && state == Last_State && !changed && (!activatable || validity == Last_Validity)) return;
  const bool weapon = Is_Weapon_Category(category);
  // Sounds once per arming, when bit 0 of the state flips. The flag is spent even if the category
  // has no sound, as with devices other than 0 and 13.
  if (Sound_Armed && (state & 1u) != (Last_State & 1u)) {
    Sound_Armed = false;
    const bool on = (state & 1u) != 0;
    if (category == 0 || category == 13)
      Play_Slot_Sound(on ? "shortcut_activate_ability_sn_1.wav" : "shortcut_deactivate_ability.wav");
    else if (weapon)
      Play_Slot_Sound(on ? "shortcut_activate_weapon.wav" : "shortcut_deactivate_weapon.wav");
  }
  // Stored only after the sound check, which compares against the previous state.
  Last_State = state;
  Last_Validity = validity;
  Show_Indicator(ON, (state & 1u) != 0);
  Show_Indicator(OUT_OF_AMMO, (state & 8u) != 0);
  Show_Indicator(RECHARGE, !ready);
  // Dark is the default, so a device that can't be activated, or an item of no known category,
  // stays dark. An activatable device is lit only with validity 0 and its recharge over.
  bool dark = true;
  if (weapon) dark = (state & 0x680u) != 0;
  else if (activatable) dark = !(validity == 0 && ready);
  Show_Indicator(VALIDITY, dark);
  bool cannot_use = false;
  if (weapon) cannot_use = (state & 2u) != 0;
  else if (activatable) cannot_use = (validity & 0x70u) != 0;
  Show_Indicator(CANNOT_USE, cannot_use);
}

const char* InvEquipShortcutRender::Get_Tool_Tip(std::string* text) {
  if (InvRender::Get_Tool_Tip(text) == nullptr) return nullptr;
  // A distance of 0 or less, whether from no target or from touching surfaces, adds no range line.
  // Range 1500 with Max_Range 3000 reads "Range: 1.50k / 3.00k".
  if (Range > 0.0f) {
    char line[96];
    std::snprintf(line, sizeof(line), "Range: %.2fk / %.2fk\n", double(Range) / 1000.0, double(Max_Range) / 1000.0);
    *text += line;
  }
  if (Remaining != 0) *text += Format_Recharge_Time(Remaining);
  return "WEAPON_ON";
}
