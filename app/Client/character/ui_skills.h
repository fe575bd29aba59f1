#pragma once
// The skills windows.
//
// SkillsInterface: the slot window of the player's skills (its slot data a SkillData). A press on an
// ability icon starts its drag; a release over a shortcut bar makes it a shortcut; releasing a skill
// shortcut uses its ability (message 84, action 0) unless the player is incapacitated. Its shortcut set
// is named "Skills".
//
// AttribSkillsInterface: the attributes page of the character information window (model "TSI12B"): the
// character summary above a list of skill rows on the bones "FILL_BONE05".."FILL_BONE09" (or, maximised,
// "FILL_BONE00".."FILL_BONE09", growing a row per update), two sliders, the skill points and the upgrade
// panel of the skill clicked. Main thread only.

#include <cstdint>
#include <vector>

#include "app/Client/inventory/slot_interface.h"
#include "engine/core/camera.h"

class AttribSummaryInterface;
class GadgetSlider;
class SkillData;
class SkillGadgetClass;
class SkillUpgradeInterface;
class SubObjectButtonClass;

class SkillsInterface : public SlotDataInterface {
 public:
  explicit SkillsInterface(SpaceClientClass* client);

  void Init() override;
  SlotDataClass* Create_Slot_Data() override;
  SlotDataInterface* As_Skill_Interface() override { return this; }
  bool On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags) override;
  bool Can_Make_Shortcut(int32_t skill, bool only_activatable) override;
  bool Can_Show_Info(SlotDataGadget* gadget) override;
  void Get_Button_Name(std::string& name, int32_t skill, int position) override;
  const char* Get_Shortcut_Name() override { return "Skills"; }
  SlotDataGadget* Add_Slot_Gadget(RenderObjClass* object, int32_t slot = -2) override;

  void Use_Ability(SlotDataGadget* gadget);
  void Drop(SlotDataGadget* gadget);
  SkillData* Peek_Skill_Data() const;

 protected:
  ~SkillsInterface() override = default;
};

class AttribSkillsInterface : public SkillsInterface {
 public:
  enum : uint32_t {
    COMMAND_MINIMIZE = 5000,
    COMMAND_MAXIMIZE = 5001,
    COMMAND_MAX_SLIDER = 5002,
    COMMAND_NORMAL_SLIDER = 5003,
    COMMAND_BACKGROUND = 5004,
    COMMAND_FIRST_SKILL = 5005
  };
  static constexpr int NORMAL_ROWS = 5;
  static constexpr int MAX_ROWS = 10;

  explicit AttribSkillsInterface(SpaceClientClass* client);

  void Init() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Think_Inactive() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  void Refresh_Slot_Gadgets() override {}
  void On_Slots_Rebuilt() override;
  void On_Contents_Changed() override;

  void Layout();
  void Rebuild_Gadgets();
  void Destroy_Gadgets();
  void Step_Rows();
  void Show_Skill_Points(bool force);
  void Update_Gadgets();

  RenderObjClass* Peek_Model() const { return Model; }
  AttribSummaryInterface* Peek_Summary() const { return Summary_Panel; }
  SkillUpgradeInterface* Peek_Upgrade_Panel() const { return Upgrade_Panel; }
  const std::vector<SkillGadgetClass*>& Get_Skill_Gadgets() const { return Skill_Gadgets; }
  GadgetSlider* Peek_Max_Slider() const { return Max_Slider; }
  GadgetSlider* Peek_Normal_Slider() const { return Normal_Slider; }
  SubObjectButtonClass* Peek_Maximize_Button() const { return Maximize_Button; }
  SubObjectButtonClass* Peek_Minimize_Button() const { return Minimize_Button; }
  bool Is_Maximized() const { return Maximized; }
  int Get_Rows() const { return Rows; }
  int Get_Scroll() const { return Scroll; }
  int Get_Selected() const { return Selected; }
  int Get_Extra_Rows() const { return Extra_Rows; }
  int Get_Skill_Points() const { return Skill_Points; }
  // The bone each shown gadget was last placed on (-1 not shown), by gadget index.
  const std::vector<int>& Get_Placed_Bones() const { return Placed_Bones; }

 protected:
  ~AttribSkillsInterface() override;

 private:
  void Count_Extra_Rows();
  void Finish_Step();
  GadgetSlider* Current_Slider() const { return Maximized ? Max_Slider : Normal_Slider; }

  RenderObjClass* Model = nullptr;
  AttribSummaryInterface* Summary_Panel = nullptr;
  std::vector<SkillGadgetClass*> Skill_Gadgets;
  std::vector<int> Placed_Bones;
  GadgetSlider* Max_Slider = nullptr;
  GadgetSlider* Normal_Slider = nullptr;
  SubObjectButtonClass* Maximize_Button = nullptr;
  SubObjectButtonClass* Minimize_Button = nullptr;
  bool Maximized = false;
  int Scroll = 0;
  int Selected = -1;
  int Rows = NORMAL_ROWS;
  int Skill_Points = 0;
  int Extra_Rows = 0;
  SkillUpgradeInterface* Upgrade_Panel = nullptr;
  LayerClass Layer;
  bool Texts_Loaded = false;
};
