#pragma once
// SkillGadgetClass: one row of the attributes page (model "TSI12D"): the skill's name, eleven level dots,
// a darkening overlay while the skill is not learned, an upgrade arrow when it can be raised and, in its
// large form, up to seven boxes with the icons of the skill's activated abilities. Each icon is a slot
// gadget of the page whose skill renderer is set to that ability, so it can be dragged to a shortcut bar.
// The tooltip describes the skill, or the level of the dot under the pointer. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/interface/render_obj_gadget.h"

class AttribSkillsInterface;
class FontSys;
class SkillData;
class SlotDataGadget;

class SkillGadgetClass : public SubObjectButtonClass {
 public:
  static constexpr int MAX_SKILLS = 11;  // level dots
  static constexpr int ICON_BOXES = 7;

  SkillGadgetClass();
  ~SkillGadgetClass() override;

  // Ties the row to a skill of the page; the number of ability icons, -1 on failure.
  int Attach(AttribSkillsInterface* window, int32_t skill, int char_template);
  void Detach();
  // Hangs the row on bone "FILL_BONE%02d"; the number of ability icons.
  int Place(int bone, bool large_allowed);
  void Hide_Abilities();
  void Set_Selected(bool selected);
  void Refresh_From_Data(bool force);

  bool Hit_Test(float x, float y) override;
  RenderObjClass* Get_Render_Object() override;
  void Set_Layer(const LayerClass& layer) override;

  int32_t Get_Skill() const { return Skill; }
  int Get_Ability_Count() const { return Ability_Count; }
  bool Is_Large() const { return Large; }
  bool Can_Upgrade() const { return Upgrade; }
  int Get_Hover_Dot() const { return Hover_Dot; }
  RenderObjClass* Peek_Model() const { return Model; }
  RenderObjClass* Peek_Dot(int i) const { return i >= 0 && i < MAX_SKILLS ? Dots[i] : nullptr; }
  RenderObjClass* Peek_Box(int i) const { return i >= 0 && i < ICON_BOXES ? Icon_Boxes[i] : nullptr; }
  RenderObjClass* Peek_Darken(bool large) const { return large ? Large_Darken : Small_Darken; }
  RenderObjClass* Peek_Upgrade_Arrow() const { return Upgrade_Arrow; }
  // The texture name last put on each dot ("" hidden).
  const std::string& Get_Dot_Texture(int i) const { return Dot_Textures[size_t(i)]; }
  const std::vector<SlotDataGadget*>& Get_Ability_Gadgets() const { return Ability_Gadgets; }
  FontSys* Peek_Name_Text() const { return Name_Text; }

 private:
  void Rebuild_Tool_Tip();
  void Show_Form();

  RenderObjClass* Attach_To = nullptr;
  SkillData* Skill_Data = nullptr;
  int32_t Skill = -1;
  RenderObjClass* Model = nullptr;
  RenderObjClass* Large_Button = nullptr;
  RenderObjClass* Small_Button = nullptr;
  RenderObjClass* Large_Darken = nullptr;
  RenderObjClass* Small_Darken = nullptr;
  RenderObjClass* Upgrade_Arrow = nullptr;
  int Hover_Dot = -1;
  RenderObjClass* Dots[MAX_SKILLS] = {};
  std::string Dot_Textures[MAX_SKILLS];
  RenderObjClass* Icon_Boxes[ICON_BOXES] = {};
  RenderObjClass* Icons[ICON_BOXES] = {};
  std::vector<SlotDataGadget*> Ability_Gadgets;
  std::vector<int> Ability_Levels;  // MinLevel of each icon's ability
  FontSys* Name_Text = nullptr;
  int32_t Level = 0;
  int32_t Max_Levels = 11;
  int32_t Quest_Levels = 9;
  bool Upgrade = false;
  bool Large = false;
  int Ability_Count = 0;
};
