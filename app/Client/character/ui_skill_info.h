#pragma once
// SkillInfoInterface: the information window of skill slots. Opened on a skill shortcut, it lists the
// abilities the player has in that skill at the current level (name and icon, the ability's description
// as the row's tooltip); clicking a row gives the shortcut that ability and closes the window. It edits
// the shortcut's skill renderer, which it holds (selection state 1) while open. Main thread only.

#include <cstdint>
#include <vector>

#include "app/Client/inventory/slot_info.h"

class SkillData;
class SkillRender;
class SlotDataGadget;

class SkillInfoInterface : public SlotInfoInterface {
 public:
  SkillInfoInterface(SpaceClientClass* client, SkillData* data);

  // Takes the gadget's renderer when it is free (true); null lets the held renderer go (false).
  bool Attach_Render(SlotDataGadget* gadget);
  SlotInfoInterface* As_Skill_Info() override { return this; }
  SlotDataClass* Get_Slot_Data() override;
  bool Build_Content() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t id) override;

  SlotDataGadget* Peek_Source_Gadget() const { return Source_Gadget; }
  SkillRender* Peek_Skill_Render() const { return Skill_Render; }
  int Get_Entry_Count() const { return int(Entries.size()); }
  int32_t Get_Entry_Ability(int i) const { return Entries[size_t(i)].Ability; }

 protected:
  ~SkillInfoInterface() override;

 private:
  struct Entry {
    RenderObjClass* Row = nullptr;
    RenderObjClass* Circle = nullptr;
    RenderObjClass* Icon = nullptr;
    int32_t Ability = -1;
  };
  void Remove_Entries();

  SlotDataGadget* Source_Gadget = nullptr;
  SkillRender* Skill_Render = nullptr;
  SkillData* Skill_Data;
  std::vector<Entry> Entries;
};

// The factory the slot windows call for skill data.
SlotInfoInterface* Create_Skill_Info_Window(SpaceClientClass* client, SkillData* data);
