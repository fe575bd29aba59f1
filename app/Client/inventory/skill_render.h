#pragma once
// The slot renderer of a skill slot: the skill's icon tinted with the colour of one of its activated
// abilities, and on shortcut bars whether that ability can be used now: a dark mark while it is not
// valid, a no-skill mark for a target of the wrong type, a timer while it recharges, the range ring
// against the current target, and the glow with its power-up bar while the ability powers up. Its
// tooltip is the ability's description. A skill shortcut's key holds three elements, the slot, the
// skill's name and the ability's name, and is read back by the names, so that a shortcut survives the
// skills being numbered anew.

#include <cstdint>
#include <memory>
#include <string>

#include "app/Client/inventory/slot_render.h"

class GaugeGadgetClass;
class ShortcutRangeGauge;
class SkillData;
class SlotDataGadget;

class SkillRender : public SlotDataRender {
 public:
  enum : int { LOC_SHORTCUT = 0, LOC_SHORTCUT_OPEN = 1, LOC_SKILL_LIST = 2 };

  SkillRender();

  bool Init(SlotDataClass* slot_data, RenderObjClass* object) override;
  void Write_Key(std::string& out) override;
  const char* Read_Key(const char* text) override;
  SlotDataRender* As_Skill_Render() override { return this; }
  const char* Get_Tool_Tip(std::string* text) override;
  void Refresh(bool force) override;
  TextureClass* Get_Icon_Texture() override;
  bool Get_Colour(Vector3* rgb) override;
  void Set_Slot(int32_t slot) override;
  void Copy_From(SlotDataRender* other) override;
  const char* Get_Empty_Texture_Name() const override { return nullptr; }

  void Set_Ability(int32_t ability, bool refresh);
  int32_t Get_Ability() const { return Ability; }
  void Set_Location(int location) { Location = location; }
  int Get_Location() const { return Location; }

  SkillData* Peek_Skill_Data() const;
  RenderObjClass* Peek_Glow() const { return Glow; }
  GaugeGadgetClass* Peek_Powerup_Bar() const { return PowerupBar; }
  RenderObjClass* Peek_Validity_Indicator() const { return ValidityIndicator; }
  RenderObjClass* Peek_Wrong_Target_Indicator() const { return WrongTargetTypeIndicator; }
  RenderObjClass* Peek_Recharge_Indicator() const { return RechargeIndicator; }
  ShortcutRangeGauge* Peek_Range_Gauge() const { return Gauge.get(); }
  bool Is_Shown(RenderObjClass* indicator) const { return Is_Attached(indicator); }
  float Get_Target_Distance() const { return Target_Distance; }

 protected:
  ~SkillRender() override;

 private:
  void Show(RenderObjClass* indicator, bool shown);
  void Hide_Indicators();

  RenderObjClass* Glow = nullptr;
  GaugeGadgetClass* PowerupBar = nullptr;
  int32_t Ability = -1;
  int Location = LOC_SHORTCUT;
  RenderObjClass* ValidityIndicator = nullptr;
  RenderObjClass* WrongTargetTypeIndicator = nullptr;
  RenderObjClass* RechargeIndicator = nullptr;
  std::unique_ptr<ShortcutRangeGauge> Gauge;
  float Target_Distance = -1.0f;
  float Range = 0.0f;
  uint32_t Last_Validity = 0xFFFFFFFFu;
  int Last_Ready = -1;
};

// The skill renderer of a slot gadget, or null.
SkillRender* Get_Skill_Render(SlotDataGadget* gadget);
