/*
 * Draws one skill slot and works out, from the slot and an ability index, what the player sees on
 * it. Set_Slot, Set_Ability, Copy_From and Read_Key choose those two values. Get_Colour and
 * Get_Tool_Tip compare the skill's level with the ability's minimum, and Refresh brings the glow,
 * range gauge and marks up to date. The models are made in the constructor and Init and afterwards
 * only attached or detached, so Init has to succeed before the gauge can show. An ability of -1
 * means that none is chosen.
 */
#include "app/Client/inventory/skill_render.h"

#include "app/Client/hud/gd_gauge.h"
#include "app/Client/inventory/range_gauge.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/session/sphere_distance.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta_time.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

// With a count of 10 the indices 0 to 9 pass, while 10 and the unset value -1 fail. An ability is
// looked up in the names database only after this test.
bool Valid_Ability(int32_t ability) { return ability >= 0 && static_cast<unsigned>(ability) < SkillAbilityNamesDatabase::Ability_Count(); }

}  // namespace

// The power-up bar is a gadget over the glow model, so without the model there is no bar. The glow
// stays unattached until Refresh finds the ability powering up.
SkillRender::SkillRender() {
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) Glow = assets->Create_Render_Obj("itemon01");
  if (Glow != nullptr) PowerupBar = new GaugeGadgetClass(Glow, "REACTOR_BAR1");
}

SkillRender::~SkillRender() {
  if (Glow != nullptr) {
    // The glow may hang on this renderer or stand in a scene by itself, and each case has its own
    // way out.
    if (Is_Attached(Glow)) Detach_Render_Object(Glow);
    else if (Glow->Peek_Scene() != nullptr) Glow->Remove();
  }
  // The bar was built on the glow, so it goes before the glow's reference is given back.
  if (PowerupBar != nullptr) Destroy_Gadget(PowerupBar);
  if (Glow != nullptr) Glow->Release_Ref();
  for (RenderObjClass* indicator : {ValidityIndicator, WrongTargetTypeIndicator, RechargeIndicator}) {
    if (indicator == nullptr) continue;
    if (Is_Attached(indicator)) Detach_Render_Object(indicator);
    indicator->Release_Ref();
  }
}

bool SkillRender::Init(SlotDataClass* slot_data, RenderObjClass* object) {
  if (!SlotDataRender::Init(slot_data, object)) return false;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  struct Named {
    RenderObjClass** Object;
    const char* Model;
    const char* Report;
  };
  const Named indicators[] = {{&ValidityIndicator, "item_dark", "ValidityIndicator"},
                              {&WrongTargetTypeIndicator, "item_noskill", "WrongTargetTypeIndicator"},
                              {&RechargeIndicator, "item_timer", "RechargeIndicator"}};
  for (const Named& n : indicators) {
    // A model that already exists is kept, so a repeated Init does not create it twice. A missing
    // one is reported but does not fail Init, because Show ignores null.
    if (*n.Object == nullptr && assets != nullptr) *n.Object = assets->Create_Render_Obj(n.Model);
    if (*n.Object == nullptr) G_Assert_Failed(n.Report, TESS_SOURCE_NAME, __LINE__);
  }
  if (Mesh == nullptr) {
    Fail_If_Reported("!render_object", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Gauge) Gauge = std::make_unique<ShortcutRangeGauge>(Mesh);
  return true;
}

SkillData* SkillRender::Peek_Skill_Data() const { return SlotData != nullptr ? SlotData->As_Skill_Data() : nullptr; }

// With refresh false nothing is redrawn here, and the caller has to refresh later.
void SkillRender::Set_Ability(int32_t ability, bool refresh) {
  Ability = ability;
  if (refresh) Refresh(true);
}

// Slot -1 clears the ability first, so that the next slot chooses its own default. An ability that
// is already set, as Read_Key leaves it, is kept and no default is looked for.
void SkillRender::Set_Slot(int32_t slot) {
  if (slot == -1) Ability = -1;
  SkillData* skills = Peek_Skill_Data();
  if (skills == nullptr) {
    Fail_If_Reported("!skill_data", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Ability == -1 && slot >= 0) {
    const SkillAbilityList& list = SkillAbilityNamesDatabase::Get_Skill_Abilities(static_cast<unsigned>(slot));
    // Returning here leaves the former slot in place, because the base Set_Slot has not run yet.
    if (list.NumActivated == 0) {
      Fail_If_Reported("!s_ability.NumActivatable", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    const int32_t level = skills->Get_Skill_Peek().Get_Level(slot);
    // The last activated ability within reach wins. With minimums 1, 3 and 5 in list order and
    // level 4, the second replaces the first and the third is passed over; if no minimum is
    // reached, the ability stays -1.
    for (const SkillAbilityRecord* record : list.Abilities)
      if (record != nullptr && record->Activated && record->MinLevel <= level) Ability = record->Index;
  }
  SlotDataRender::Set_Slot(slot);
}

// Both refusals come before Ability is touched, so a wrong source leaves this renderer as it was.
void SkillRender::Copy_From(SlotDataRender* other) {
  if (other == nullptr) {
    Fail_If_Reported("!render", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SkillRender* skill = static_cast<SkillRender*>(other->As_Skill_Render());
  if (skill == nullptr) {
    Fail_If_Reported("!skill_render", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Ability = skill->Ability;
  SlotDataRender::Copy_From(other);
}

TextureClass* SkillRender::Get_Icon_Texture() {
  if (Slot < 0) return nullptr;
  return SkillNamesDatabase::Get_Icon_Texture(static_cast<unsigned>(Slot));
}

// Grey 0.2 stands for an ability that is absent or above the skill's level. It still returns true,
// so a slot gadget takes it as a real colour and dims it by 0.35 to 0.07 when highlighted. Only a
// null rgb gives false.
bool SkillRender::Get_Colour(Vector3* rgb) {
  if (rgb == nullptr) return false;
  SkillData* skills = Peek_Skill_Data();
  if (!Valid_Ability(Ability) || skills == nullptr || Slot < 0) {
    *rgb = Vector3(0.2f, 0.2f, 0.2f);
    return true;
  }
  const SkillAbilityRecord& record = SkillAbilityNamesDatabase::Get_Ability(static_cast<unsigned>(Ability));
  if (skills->Get_Skill_Peek().Get_Level(Slot) < record.MinLevel) {
    *rgb = Vector3(0.2f, 0.2f, 0.2f);
    return true;
  }
  *rgb = Vector3(record.Color[0], record.Color[1], record.Color[2]);
  return true;
}

const char* SkillRender::Get_Tool_Tip(std::string* text) {
  if (text == nullptr) {
    Fail_If_Reported("!string", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  SlotDataRender::Get_Tool_Tip(text);
  if (Location == LOC_SHORTCUT_OPEN) return "LOC_SHORTCUT_OPEN";
  SkillData* skills = Peek_Skill_Data();
  const int32_t level = skills != nullptr && Slot >= 0 ? skills->Get_Skill_Peek().Get_Level(Slot) : 0;
  // Starts true, so that a slot without a valid ability gets LOC_SKILL_LIST_NA in the skill list.
  bool not_yet = true;
  if (Valid_Ability(Ability)) {
    // Level 2 with a minimum of 3 is not yet enough; level 3 is.
    not_yet = level < SkillAbilityNamesDatabase::Get_Ability(static_cast<unsigned>(Ability)).MinLevel;
    SkillAbilityNamesDatabase::Get_Ability_Tool_Tip(*text, static_cast<unsigned>(Ability), not_yet, level);
  }
  if (Location == LOC_SHORTCUT) return "LOC_SHORTCUT";
  if (Location == LOC_SKILL_LIST) return not_yet ? "LOC_SKILL_LIST_NA" : "LOC_SKILL_LIST";
  G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  return "LOC_SKILL_LIST_NA";
}

// Read_Key depends on this order of elements. A missing skill or ability is written as an empty
// name, which Read_Key refuses, so the key of an empty slot is not restored.
void SkillRender::Write_Key(std::string& out) {
  SlotDataRender::Write_Key(out);
  const char* skill = Slot >= 0 ? SkillNamesDatabase::Get_Skill_Name(static_cast<unsigned>(Slot)) : nullptr;
  Append_Key_Element(out, skill != nullptr ? skill : "");
  Append_Key_Element(out, Valid_Ability(Ability) ? SkillAbilityNamesDatabase::Get_Ability(static_cast<unsigned>(Ability)).Name : "");
}

// Slot and ability are left alone until all three elements are read and both names are found. The
// result is the text after the third element, or null on failure.
const char* SkillRender::Read_Key(const char* text) {
  std::string content;
  const char* rest = Read_Key_Element(text, &content);
  if (rest == nullptr) {
    Fail_If_Reported("!state", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  rest = Read_Key_Element(rest, &content);
  if (rest == nullptr) return nullptr;
  if (content.empty()) {
    Fail_If_Reported("string.empty()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const int slot = SkillNamesDatabase::Lookup_Skill(content.c_str());
  if (slot < 0) {
    Fail_If_Reported("slot < 0", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  rest = Read_Key_Element(rest, &content);
  if (rest == nullptr) return nullptr;
  if (content.empty()) {
    Fail_If_Reported("string.empty()", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const int ability = SkillAbilityNamesDatabase::Find_Ability(content.c_str());
  if (ability < 0) {
    Fail_If_Reported("ability < 0", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // Set before the slot, because Set_Slot would choose a default if it found the ability at -1.
  Ability = ability;
  Set_Slot(slot);
  return rest;
}

void SkillRender::Show(RenderObjClass* indicator, bool shown) {
  if (indicator == nullptr) return;
  if (shown) Attach_Render_Object(indicator);
  else if (Is_Attached(indicator)) Detach_Render_Object(indicator);
}

void SkillRender::Hide_Indicators() {
  Show(ValidityIndicator, false);
  Show(WrongTargetTypeIndicator, false);
  Show(RechargeIndicator, false);
}

void SkillRender::Refresh(bool force) {
  SkillData* skills = Peek_Skill_Data();
  if (skills == nullptr) {
    Fail_If_Reported("!skills", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SkillDataPeek& peek = skills->Get_Skill_Peek();
  if (Slot >= 0 && peek.Has_Skill_Changed(Slot)) force = true;
  SlotDataRender::Refresh(force);
  const bool on_shortcut = Location == LOC_SHORTCUT || Location == LOC_SHORTCUT_OPEN;
  if (on_shortcut && Glow != nullptr) {
    if (Ability != -1 && skills->Get_Skill_Powerup_Ability_Number() == Ability) {
      // A glow that already stands in a scene is not attached a second time.
      if (!Is_Attached(Glow) && Glow->Peek_Scene() == nullptr) {
        Attach_Render_Object(Glow);
        // One level below the mesh, but not under 0: mesh level 6 gives 5, and 0 stays 0.
        if (Mesh != nullptr) Glow->Set_Sort_Level(Mesh->Get_Sort_Level() > 0 ? Mesh->Get_Sort_Level() - 1 : 0);
      }
      if (PowerupBar != nullptr) PowerupBar->Set_Value(skills->Get_Skill_Powerup_Progress());
    } else if (Is_Attached(Glow)) {
      Detach_Render_Object(Glow);
    }
  }
  // Stays -1 unless the slot is on a shortcut bar and both a target and a ship exist.
  Target_Distance = -1.0f;
  if (on_shortcut) {
    SpaceClientClass* client = skills->Get_Client();
    if (client == nullptr) {
      Fail_If_Reported("!sclient", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    ClientObjectClass* target = client->Get_Target();
    ClientObjectClass* ship = client->Get_Player_Object();
    if (target != nullptr && ship != nullptr)
      Target_Distance = Get_Surface_Distance(ship->Get_Position(), ship->Get_Radius(), target->Get_Position(), target->Get_Radius());
    SkillAbilityDataPeek& abilities = skills->Get_Ability_Peek();
    const uint32_t validity = Ability >= 0 ? abilities.Get_Validity(Ability) : 0u;
    const uint32_t targets = Ability >= 0 ? abilities.Get_Targets(Ability) : 0u;
    Range = Ability >= 0 ? static_cast<float>(abilities.Get_Range(Ability)) : 0.0f;
    int mode = ShortcutRangeGauge::MODE_HIDDEN;
    // Bits 3 to 9 of validity hide the ring, and targets needs at least one of bits 2, 4 and 5.
    // Validity 0x4 with targets 0x10 shows it; validity 0x8 hides it. Without an ability targets
    // is 0, so the ring is hidden.
    if ((validity & 0x3F8u) == 0 && (targets & 0x34u) != 0) mode = ShortcutRangeGauge::MODE_FULL;
    if (Gauge) Gauge->Update(Target_Distance, Range, mode, true);
    // Activated at 1000 with a recycle time of 500, the skill is ready at 1500; at 1200 there are
    // 300 left and the timer shows. A sum of 0 counts as ready.
    const int64_t ready_at = Slot >= 0 ? peek.Get_Last_Activation(Slot) + peek.Get_Recycle_Time(Slot) : 0;
    const int ready = ready_at == 0 || Client_Time_Until(ready_at, client->Peek_Current_Time()) <= 0 ? 1 : 0;
    // The gauge above follows the distance on every call, but the marks change only with these two
    // values. Last_Ready starts at -1, which is neither 0 nor 1, so the first pass always gets
    // through.
    if (!force && validity == Last_Validity && ready == Last_Ready) return;
    // Bits 4 to 6 add the wrong-target mark: validity 0x10 shows it together with the dark mark,
    // 0x8 the dark mark alone.
    Show(WrongTargetTypeIndicator, (validity & 0x70u) != 0);
    Show(ValidityIndicator, validity != 0);
    Show(RechargeIndicator, ready == 0);
    Last_Validity = validity;
    Last_Ready = ready;
  } else if (Location == LOC_SKILL_LIST) {
    if (force) Hide_Indicators();
  } else if (force) {
    Hide_Indicators();
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
  }
}

// A null gadget gives null quietly, while a gadget without a renderer is reported.
SkillRender* Get_Skill_Render(SlotDataGadget* gadget) {
  if (gadget == nullptr) return nullptr;
  SlotDataRender* render = gadget->Peek_Slot_Render();
  if (render == nullptr) {
    Fail_If_Reported("!slot_render", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  return static_cast<SkillRender*>(render->As_Skill_Render());
}
