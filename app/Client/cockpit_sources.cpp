// What the cockpit's target display reads of other areas: a harvestable target's resources through the
// inventory's item records, and the player's skill levels from the player's record.

#include "app/Client/cockpit_sources.h"

#include <string>

#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/ui_mfdm.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"

namespace {

// One name for both uses: Find looks the member up by it, and the item peek reads the slots under
// it.
constexpr const char* RESOURCES = "HarvestableResources";

// Answers the target display's questions about one harvestable target. Slot questions go to the
// inventory's item peek; the state comes straight from the record member.
class InventoryResourceSource : public MFDResourceSource {
 public:
  InventoryResourceSource(SpaceClientClass* client, AuxRecordNode* root, DeltaClass* member)
      : Peek(client, RESOURCES, false), Root(root), Member(member) {
    Peek.Attach(Root);
  }
  int32_t Get_State() override { return Member->Get_State(); }
  // The attach in the constructor may come before the slots exist, so it is repeated here while
  // the count is zero and the member has a state. Callers should ask this before they read slots.
  bool Is_Data_Present() override {
    // The slots arrive with the member's first value.
    if (Peek.Get_Slot_Count() == 0 && Member->Get_State() != 0) Peek.Attach(Root);
    return Peek.Has_Changed();
  }
  int Slot_Count() override { return Peek.Get_Slot_Count(); }
  bool Slot_Changed(int slot) override { return Peek.Has_Slot_Changed(slot); }
  int32_t Get_Template_ID(int slot) override { return Peek.Get_Item_Template_ID(slot); }
  bool Get_Template_Name(int slot, std::string& name) override {
    // Without an item template the answer is false and the caller's name stays as it was.
    ClientItemClass* item = Peek.Peek_Item_Template(slot, false);
    if (item == nullptr) return false;
    name = item->Get_Name();
    return true;
  }
  int32_t Get_Stack_Count(int slot) override { return Peek.Get_Stack_Count(slot); }

 private:
  InvDataPeek Peek;
  // Root and Member are borrowed from the target's record and not released here, so the record
  // must outlive this source.
  AuxRecordNode* Root;
  DeltaClass* Member;
};

}  // namespace

void Install_Cockpit_Sources() {
  // The current table is copied, two entries are changed and the whole is written back, so entries
  // set by others survive.
  CockpitWindowHooks hooks = Get_Cockpit_Window_Hooks();
  hooks.Create_Resource_Source = [](SpaceClientClass* client, ClientObjectClass* target) -> MFDResourceSource* {
    AuxRecordNode* data = target != nullptr ? target->Peek_Aux_Data() : nullptr;
    DeltaLookupClass* lookup = data != nullptr ? data->Get_Lookup() : nullptr;
    DeltaClass* member = lookup != nullptr ? lookup->Find(RESOURCES) : nullptr;
    // A target without a resource container gets no source; otherwise the caller receives a newly
    // allocated object.
    if (member == nullptr || member->As_Container() == nullptr) return nullptr;
    return new InventoryResourceSource(client, data, member);
  };
  hooks.Get_Skill_Level = [](SpaceClientClass* client, int32_t skill, int32_t* level) {
    PlayerRecordClass* record = client != nullptr ? client->Peek_Player_Record() : nullptr;
    SkillArrayClass* skills = record != nullptr && record->RPGInfo != nullptr ? record->RPGInfo->Skills : nullptr;
    // State 0 means the skills have not arrived yet. With ten skills, indices 0 to 9 pass; on
    // false the level is not written.
    if (skills == nullptr || skills->Get_State() == 0 || skill < 0 || skill >= skills->Get_Count()) return false;
    *level = skills->Get_Element(skill)->Level->Get();
    return true;
  };
  Set_Cockpit_Window_Hooks(hooks);
}

void Remove_Cockpit_Sources() {
  CockpitWindowHooks hooks = Get_Cockpit_Window_Hooks();
  hooks.Create_Resource_Source = nullptr;
  hooks.Get_Skill_Level = nullptr;
  Set_Cockpit_Window_Hooks(hooks);
}
