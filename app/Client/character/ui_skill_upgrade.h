#pragma once
// SkillUpgradeInterface: the attributes page's panel of one skill (model "TSI12C"): its title by category
// and level, its description, the texts of this level and the next, what stands in the way of the next
// level, the cost and the skill points available; UPGRADE asks the server to raise the skill (message 83,
// action 1), EXIT closes the panel. Main thread only.

#include <cstdint>

#include "app/Client/hud/mesh_interface.h"

class FontSys;
class SkillData;
class SpaceClientClass;
class SubObjectButtonClass;
class TextSetClass;

class SkillUpgradeInterface : public MeshInterfaceClass {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_UPGRADE = 2, COMMAND_BACKGROUND = 3 };

  explicit SkillUpgradeInterface(SpaceClientClass* client);

  void Init();
  bool Handle_Command(uint32_t command) override;
  void Show_Skill(SkillData* data, int32_t skill);

  int32_t Get_Skill() const { return Skill; }
  RenderObjClass* Peek_Model() const;
  SubObjectButtonClass* Peek_Upgrade_Button() const { return Upgrade_Button; }
  FontSys* Peek_Requires_Text() const { return Requires_Text; }
  FontSys* Peek_Costs_Text() const { return Costs_Text; }
  FontSys* Peek_Points_Text() const { return Points_Text; }
  FontSys* Peek_Upgrade_Button_Text() const { return Upgrade_Button_Text; }

 protected:
  ~SkillUpgradeInterface() override;

 private:
  SpaceClientClass* Client;
  int32_t Skill = -1;
  SubObjectButtonClass* Upgrade_Button = nullptr;
  SubObjectButtonClass* Exit_Button = nullptr;
  FontSys* Upgrade_Button_Text = nullptr;
  FontSys* Points_Text = nullptr;
  FontSys* Requires_Text = nullptr;
  FontSys* Costs_Text = nullptr;
};
