/*
 * Builds one skill row from a model and keeps its dots, overlays, icons and tooltip in step with
 * the player's skill data. Attach binds the row to a page and a skill and makes the icon gadgets,
 * Place hangs it on a bone and chooses the small or large form, and Detach undoes the binding so
 * that the row can be used again. Refresh_From_Data copies the levels into the row, and both the
 * tooltip and the hit test work from those copies. Hit_Test also tracks the dot under the pointer,
 * which changes the tooltip and the object the row reports as its own.
 */
#include "app/Client/character/skill_gadget.h"

#include <cstdio>

#include "app/Client/character/character_common.h"
#include "app/Client/character/character_texts.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/skill_names.h"
#include "app/shared/auxdata/delta_values.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

namespace {

// The result carries a reference that the caller must release; the row holds its parts this way
// until the destructor.
RenderObjClass* Part(RenderObjClass* model, const char* name) { return model != nullptr ? model->Get_Sub_Object_By_Name(name) : nullptr; }

void Hide(RenderObjClass* object, bool hidden) {
  if (object != nullptr) object->Set_Hidden(hidden);
}

void Put_Texture(RenderObjClass* object, const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (object == nullptr || assets == nullptr) return;
  TextureClass* texture = assets->Get_Texture(name, 0, TF_UNKNOWN, true);
  Set_Render_Obj_Texture(object, texture, 0);
  // Drops the reference that came with the lookup, once the texture has been handed to the object.
  if (texture != nullptr) texture->Release_Ref();
}

void Leave_Container(RenderObjClass* object) {
  if (object != nullptr && object->Get_Container() != nullptr) object->Get_Container()->Remove_Sub_Object(object);
}

// Takes the pointer by reference to null it, so a second call on the same member does nothing.
void Release(RenderObjClass*& object) {
  if (object != nullptr) object->Release_Ref();
  object = nullptr;
}

}  // namespace

SkillGadgetClass::SkillGadgetClass() : SubObjectButtonClass(static_cast<RenderObjClass*>(nullptr), 5, 3) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj("TSI12D") : nullptr;
  if (Model == nullptr) {
    CHAR_REPORT("!Model");
    // The parts stay null after this return, which makes a later Attach fail with -1 at its button
    // check.
    return;
  }
  // Rows put different textures on the dots of the same model, so each works on a model made
  // unique first.
  Make_Render_Obj_Unique(Model, true);
  Name_Text = new FontSys("SKILL_NAME_ATT", nullptr, "");
  Model->Attach_To_Bone(Name_Text, "DESC00");
  Large_Button = Part(Model, "HIGHLIGHT01");
  Small_Button = Part(Model, "HIGHLIGHT00");
  Large_Darken = Part(Model, "DARKEN01");
  Small_Darken = Part(Model, "DARKEN00");
  Upgrade_Arrow = Part(Model, "UP00");
  G_ASSERT(Large_Button != nullptr && "LargeBttn");
  G_ASSERT(Small_Button != nullptr && "SmallBttn");
  G_ASSERT(Large_Darken != nullptr && "LargeDarken");
  G_ASSERT(Small_Darken != nullptr && "SmallDarken");
  G_ASSERT(Upgrade_Arrow != nullptr && "UpgradeRObj");
  const int level = Name_Text->Get_Sort_Level() - 1;
  if (Large_Darken != nullptr) Large_Darken->Set_Sort_Level(level);
  if (Small_Darken != nullptr) Small_Darken->Set_Sort_Level(level);
  char name[32];
  for (int i = 0; i < MAX_SKILLS; ++i) {
    // Gives DOT00_00 to DOT00_10. A dot the model lacks stays null, and the code that uses the
    // dots tests for that.
    std::snprintf(name, sizeof name, "DOT00_%02d", i);
    Dots[i] = Part(Model, name);
  }
  for (int i = 0; i < ICON_BOXES; ++i) {
    std::snprintf(name, sizeof name, "SKILL_BOX%02d", i);
    Icon_Boxes[i] = Part(Model, name);
    if (Icon_Boxes[i] == nullptr) CHAR_REPORT("AbilityIconBox[lp]");
    std::snprintf(name, sizeof name, "ICON_BOX%02d", i);
    Icons[i] = Part(Model, name);
    if (Icons[i] == nullptr) CHAR_REPORT("AbilityIcons[lp]");
  }
  // Matches the initial Large value of false; Show_Form changes the two together later.
  Set_Render_Object(Small_Button);
}

SkillGadgetClass::~SkillGadgetClass() {
  // Detach comes first because it takes the row's model off the page while both are still held.
  if (Attach_To != nullptr) Detach();
  // The base class still points at one of the two buttons, so it has to let go before they are
  // released below.
  Set_Render_Object(nullptr);
  if (Name_Text != nullptr) {
    Leave_Container(Name_Text);
    Name_Text->Release_Ref();
    Name_Text = nullptr;
  }
  for (RenderObjClass*& dot : Dots) Release(dot);
  for (int i = 0; i < ICON_BOXES; ++i) {
    Release(Icon_Boxes[i]);
    Release(Icons[i]);
  }
  Release(Large_Button);
  Release(Small_Button);
  Release(Large_Darken);
  Release(Small_Darken);
  Release(Upgrade_Arrow);
  Leave_Container(Model);
  Release(Model);
}

int SkillGadgetClass::Attach(AttribSkillsInterface* window, int32_t skill, int char_template) {
  if (window == nullptr) {
    CHAR_REPORT("!ui");
    return -1;
  }
  // A second Attach without a Detach would overwrite the held references without releasing them
  // and add to the old gadget lists.
  if (Attach_To != nullptr || Skill_Data != nullptr) {
    CHAR_REPORT(Attach_To != nullptr ? "AttachTo" : "SkillData");
    return -1;
  }
  if (Large_Button == nullptr || Small_Button == nullptr || Large_Darken == nullptr || Small_Darken == nullptr) {
    CHAR_REPORT("!LargeBttn");
    return -1;
  }
  Attach_To = window->Peek_Model();
  if (Attach_To == nullptr) {
    CHAR_REPORT("!AttachTo");
    return -1;
  }
  Attach_To->Add_Ref();
  Skill_Data = window->Peek_Skill_Data();
  // Both the page model and the skill data are held until Detach, so the row does not depend on
  // the window to keep them alive.
  if (Skill_Data != nullptr) Skill_Data->Add_Ref();
  Skill = skill;
  const char* name = skill >= 0 ? SkillNamesDatabase::Get_Skill_Name(unsigned(skill)) : nullptr;
  if (Name_Text != nullptr) Name_Text->Change_Text(name != nullptr ? name : "", 0);

  // A negative skill would turn into a huge index when cast, so 0 stands in for it here, while the
  // reach below becomes 0.
  const SkillAbilityList& list = SkillAbilityNamesDatabase::Get_Skill_Abilities(unsigned(skill >= 0 ? skill : 0));
  auto it = list.Abilities.begin();
  const int reach = skill >= 0 ? SkillNamesDatabase::Get_Max_Level(unsigned(skill), char_template) : 0;
  for (int k = 0; k < ICON_BOXES; ++k) {
    if (Icons[k] == nullptr || Icon_Boxes[k] == nullptr) {
      CHAR_REPORT(Icons[k] == nullptr ? "!a_robj" : "!box_robj");
      continue;
    }
    Hide(Icons[k], true);
    Hide(Icon_Boxes[k], true);
    if (it == list.Abilities.end()) continue;
    const SkillAbilityRecord* ability = *it++;
    G_ASSERT(ability != nullptr && "ability");
    // An ability this character template can never reach gets no icon: with a reach of 5, a
    // MinLevel of 3 passes and one of 7 does not.
    if (ability == nullptr || !ability->Activated || ability->MinLevel > reach) continue;
    SlotDataGadget* gadget = window->Add_Slot_Gadget(Icons[k], Skill);
    G_ASSERT(gadget != nullptr && "gadget");
    if (gadget == nullptr) continue;
    Ability_Gadgets.push_back(gadget);
    // Pushed together with the gadget, so that index i means the same ability in both lists when
    // Place compares levels.
    Ability_Levels.push_back(ability->MinLevel);
    SkillRender* render = Get_Skill_Render(gadget);
    G_ASSERT(render != nullptr && "skill_render");
    if (render != nullptr) render->Set_Ability(ability->Index, true);
  }
  // Abilities left over mean that the usable boxes ran out. They get no icon, and the count
  // returned covers just the gadgets made.
  if (it != list.Abilities.end()) G_Assert_Failed("it == skill_a.Abilities.end()", TESS_SOURCE_NAME, __LINE__);
  Ability_Count = int(Ability_Gadgets.size());
  return Ability_Count;
}

// Takes the row off the page but keeps the skill, the gadgets and the references, so a later Place
// can show it again without a new Attach.
void SkillGadgetClass::Hide_Abilities() {
  Set_Enabled(false);
  for (size_t i = 0; i < Ability_Gadgets.size(); ++i) {
    SlotDataGadget* gadget = Ability_Gadgets[i];
    gadget->Set_Enabled(false);
    gadget->Set_Hidden(true);
    gadget->Set_Notify_Owner(false);
  }
  for (RenderObjClass* box : Icon_Boxes) Hide(box, true);
  Leave_Container(Model);
}

void SkillGadgetClass::Detach() {
  // Must run before the lists are cleared, since it walks Ability_Gadgets to switch the icons off.
  // Clearing then drops the pointers and does not delete the gadgets.
  Hide_Abilities();
  Release(Attach_To);
  if (Skill_Data != nullptr) Skill_Data->Release_Ref();
  Skill_Data = nullptr;
  Skill = -1;
  Ability_Count = 0;
  Ability_Gadgets.clear();
  Ability_Levels.clear();
}

void SkillGadgetClass::Show_Form() {
  Hide(Large_Button, !Large);
  Hide(Small_Button, Large);
  // The visible button also becomes the object the base class works with, so it has to change
  // along with the form.
  Set_Render_Object(Large ? Large_Button : Small_Button);
}

int SkillGadgetClass::Place(int bone, bool large_allowed) {
  // A dot hovered at the old position no longer counts, so the tooltip goes back to the skill's
  // own text.
  if (Hover_Dot >= 0) {
    Hover_Dot = -1;
    Rebuild_Tool_Tip();
  }
  if (Attach_To == nullptr) {
    CHAR_REPORT("!AttachTo");
    return 0;
  }
  char name[32];
  std::snprintf(name, sizeof name, "FILL_BONE%02d", bone);
  if (Model != nullptr) Attach_To->Attach_To_Bone(Model, name);
  // The large form needs both the page's permission and an icon to show: a skill with no ability
  // gadgets stays small even when large_allowed is true.
  Large = Ability_Count > 0 && large_allowed;
  Show_Form();
  // The refresh sets the overlay of the current form alone, so one left over from the other form
  // has to be hidden here.
  Hide(Large_Darken, true);
  Hide(Small_Darken, true);
  Set_Selected(false);
  // Forced, because the skill may not have changed since the last look. It has to come before the
  // loop below, which compares the fresh Level.
  Refresh_From_Data(true);
  if (large_allowed) {
    for (size_t i = 0; i < Ability_Gadgets.size(); ++i) {
      SlotDataGadget* gadget = Ability_Gadgets[i];
      if (i < size_t(ICON_BOXES)) Hide(Icon_Boxes[i], false);
      gadget->Set_Enabled(true);
      gadget->Set_Hidden(false);
      if (Get_Skill_Render(gadget) == nullptr) CHAR_REPORT("!skill_render");
      // An icon above the player's level is shown but does not notify its owner: a MinLevel of 3
      // at Level 2 gives false, at Level 3 true.
      gadget->Set_Notify_Owner(Level >= Ability_Levels[i]);
    }
  }
  Set_Enabled(true);
  return Ability_Count;
}

void SkillGadgetClass::Set_Selected(bool selected) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) return;
  TextureClass* texture = assets->Get_Texture(selected ? "I_BLANK_SEL.tga" : "co0101.tga", 0, TF_UNKNOWN, true);
  Set_Texture(texture);
  if (texture != nullptr) texture->Release_Ref();
}

void SkillGadgetClass::Refresh_From_Data(bool force) {
  if (Attach_To == nullptr) {
    CHAR_REPORT("!AttachTo");
    return;
  }
  if (Skill_Data == nullptr) return;
  SkillDataPeek& peek = Skill_Data->Get_Skill_Peek();
  if (!force && !peek.Has_Skill_Changed(Skill)) return;
  const SkillLevelAvailabilityStruct* a = peek.Peek_Availability(Skill);
  Level = peek.Get_Level(Skill);
  Quest_Levels = peek.Get_Quest_Only_Levels(Skill);
  Max_Levels = peek.Get_Max_Skill_Levels(Skill);
  // Besides the two availability values, the level must be below Quest_Levels: with Quest_Levels
  // at 9, Level 8 can show the arrow and Level 9 cannot.
  Upgrade = a->Levels[1] == 0 && Level < Quest_Levels && a->Levels[0] == 4;
  Hide(Large ? Large_Darken : Small_Darken, Level > 0);
  Hide(Upgrade_Arrow, !Upgrade);
  for (int i = 0; i < MAX_SKILLS; ++i) {
    const char* texture = Skill_Dot_Texture(i, Level, Quest_Levels, Max_Levels);
    // Recorded before the null test, so Get_Dot_Texture tells the chosen name even when the model
    // lacks that dot.
    Dot_Textures[i] = texture != nullptr ? texture : "";
    if (Dots[i] == nullptr) continue;
    if (texture != nullptr) Put_Texture(Dots[i], texture);
    Hide(Dots[i], texture == nullptr);
  }
  Rebuild_Tool_Tip();
}

void SkillGadgetClass::Rebuild_Tool_Tip() {
  if (Skill < 0) return;
  if (Hover_Dot >= 0) {
    // Dots count from 0 and levels from 1, so dot 0 asks for the text of level 1.
    Set_Tool_Tip_Text(SkillNamesDatabase::Get_Level_Description(unsigned(Skill), unsigned(Hover_Dot + 1)));
    return;
  }
  const std::string text = Skill_Row_Tool_Tip(Level, Ability_Count, SkillNamesDatabase::Get_Description(unsigned(Skill)));
  Set_Tool_Tip_Text(text.c_str());
}

bool SkillGadgetClass::Hit_Test(float x, float y) {
  if (!SubObjectButtonClass::Hit_Test(x, y)) {
    if (Hover_Dot >= 0) {
      Hover_Dot = -1;
      Rebuild_Tool_Tip();
    }
    return false;
  }
  const LayerClass& layer = Get_Layer();
  auto over = [&](int dot) {
    return dot >= 0 && dot < MAX_SKILLS && Dots[dot] != nullptr &&
           Pick_Render_Obj(Dots[dot], x, y, layer.Peek_Scene(), layer.Peek_Camera());
  };
  // Testing the current dot first saves the scan and a tooltip rebuild while the pointer stays on
  // it, and keeps that dot chosen where two overlap.
  if (Hover_Dot >= 0 && over(Hover_Dot)) return true;
  int found = -1;
  // Dots past the skill's maximum cannot be hovered: with Max_Levels at 9, dots 9 and 10 are
  // passed over.
  for (int lp = 0; lp < Max_Levels; ++lp) {
    if (lp >= MAX_SKILLS) {
      CHAR_REPORT("lp >= MAX_SKILLS");
      break;
    }
    if (over(lp)) {
      found = lp;
      break;
    }
  }
  // With no dot under the pointer found is -1, which brings back the skill's text; the row itself
  // still counts as hit.
  if (found != Hover_Dot) {
    Hover_Dot = found;
    Rebuild_Tool_Tip();
  }
  return true;
}

RenderObjClass* SkillGadgetClass::Get_Render_Object() {
  if (Hover_Dot >= 0 && Hover_Dot < MAX_SKILLS && Dots[Hover_Dot] != nullptr) return Dots[Hover_Dot];
  return SubObjectButtonClass::Get_Render_Object();
}

void SkillGadgetClass::Set_Layer(const LayerClass& layer) {
  // The icons are gadgets of their own, so the row has to pass the layer on to them.
  for (SlotDataGadget* gadget : Ability_Gadgets) gadget->Set_Layer(layer);
  SubObjectButtonClass::Set_Layer(layer);
}
