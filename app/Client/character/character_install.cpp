/*
 * Fills the hook tables of the slot windows, the cockpit, the PDA and the starbase with functions
 * that create and drive the character windows. The callers hold only a base window pointer or an
 * untyped handle, and the functions that receive one cast it back to the type they need.
 * Installing and removing both copy a table, change their own entries and set it again, so the
 * other entries in it survive.
 */
#include "app/Client/character/character_install.h"

#include <string>
#include <vector>

#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_avatar_dialog.h"
#include "app/Client/character/ui_cinfo.h"
#include "app/Client/character/ui_experience.h"
#include "app/Client/character/ui_skill_info.h"
#include "app/Client/character/ui_skills.h"
#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/pdaint.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/sbaseview_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkjobemote.h"

namespace {

// The experience bars of the PDA, with the client whose player they watch.
struct PDAExperienceBars {
  // Not owned: it is read again on each update, so it must outlive the bars.
  SpaceClientClass* Client;
  ExperienceBarsClass Bars;
};

// Gives null for a null window or one of another type, which the tab functions below rely on.
CharacterInfoMenuInterface* As_Character_Window(InterfaceClass* window) { return dynamic_cast<CharacterInfoMenuInterface*>(window); }

}  // namespace

void Install_Character_Screen_Hooks() {
  SlotWindowHooks slots = Get_Slot_Window_Hooks();
  slots.Create_Skill_Info_Window = &Create_Skill_Info_Window;
  Set_Slot_Window_Hooks(slots);

  CockpitWindowHooks cockpit = Get_Cockpit_Window_Hooks();
  cockpit.Create_Rescue_Dialog = [](SpaceClientClass* client) -> InterfaceClass* {
    auto* dialog = new AvatarDialogInterface(client);
    dialog->Init();
    return dialog;
  };
  // The caption is the spoken text; the first list holds the answers, the second their replies.
  cockpit.Set_Rescue_Details = [](InterfaceClass* window, const IncapacitanceDetailsPacket& details) {
    auto* dialog = dynamic_cast<AvatarDialogInterface*>(window);
    if (dialog == nullptr) return;
    dialog->Set_Avatar(details.Avatar);
    dialog->Set_Talk_Text(details.Caption.c_str());
    dialog->Set_Answers({details.Lines[0], details.Lines[1], details.Lines[2]});
    dialog->Set_Replies({details.Lines[3], details.Lines[4], details.Lines[5]});
  };
  cockpit.Take_Rescue_Answer = [](InterfaceClass* window) -> int32_t {
    auto* dialog = dynamic_cast<AvatarDialogInterface*>(window);
    return dialog != nullptr ? dialog->Take_Answer() : -1;
  };
  Set_Cockpit_Window_Hooks(cockpit);

  PDAHooks pda = Get_PDA_Hooks();
  pda.Create_Character_Window = [](SpaceClientClass* client) -> InterfaceClass* {
    if (client == nullptr) return nullptr;
    auto* window = new CharacterInfoMenuInterface(client);
    window->Init();
    return window;
  };
  pda.Get_Character_Tab = [](InterfaceClass* window) -> int32_t {
    CharacterInfoMenuInterface* info = As_Character_Window(window);
    // The null test sits in the loop condition, so a window of another type falls through to -1,
    // as does one showing none of pages 0 to 2.
    for (int i = 0; info != nullptr && i < 3; ++i)
      if (info->Is_Page_Shown(i)) return i;
    return -1;
  };
  pda.Set_Character_Tab = [](InterfaceClass* window, int32_t tab) {
    if (CharacterInfoMenuInterface* info = As_Character_Window(window)) info->Request_Page(tab);
  };
  pda.Create_Experience_Bars = [](SpaceClientClass* client, RenderObjClass* model) -> void* {
    // The caller owns this handle and must give it back to Delete_Experience_Bars, which casts it
    // to its real type so that the destructor runs.
    return new PDAExperienceBars{client, ExperienceBarsClass(client, model, nullptr)};
  };
  pda.Update_Experience_Bars = [](void* handle, bool) {
    auto* bars = static_cast<PDAExperienceBars*>(handle);
    ClientObjectInterface* player = bars->Client != nullptr ? bars->Client->Get_Player_Object() : nullptr;
    // The player object may change between updates, so it is fetched afresh and observed again
    // only when it differs from the one held. Without a client the bars are told to observe null.
    if (bars->Bars.Peek_Object() != player) bars->Bars.Observe(player);
    bars->Bars.Update();
  };
  pda.Delete_Experience_Bars = [](void* handle) { delete static_cast<PDAExperienceBars*>(handle); };
  Set_PDA_Hooks(pda);

  StarbaseFacilityHooks starbase = Get_Starbase_Facility_Hooks();
  starbase.Refresh_Attributes = [](void* client) {
    CharacterInfoMenuInterface* info = CharacterInfoMenuInterface::Find_For_Client(static_cast<SpaceClientClass*>(client));
    // The summary is touched only while both the window and its attributes page are active;
    // otherwise the refresh does nothing.
    AttribSkillsInterface* page = info != nullptr && info->Is_Active() ? info->Peek_Attributes_Page() : nullptr;
    if (page != nullptr && page->Is_Active() && page->Peek_Summary() != nullptr) page->Peek_Summary()->Show_Player_Avatar();
  };
  Set_Starbase_Facility_Hooks(starbase);
}

// Experience bars still alive should be deleted before this runs, since the entry that frees them
// is cleared with the rest.
void Remove_Character_Screen_Hooks() {
  SlotWindowHooks slots = Get_Slot_Window_Hooks();
  slots.Create_Skill_Info_Window = nullptr;
  Set_Slot_Window_Hooks(slots);
  CockpitWindowHooks cockpit = Get_Cockpit_Window_Hooks();
  cockpit.Create_Rescue_Dialog = nullptr;
  cockpit.Set_Rescue_Details = nullptr;
  cockpit.Take_Rescue_Answer = nullptr;
  Set_Cockpit_Window_Hooks(cockpit);
  PDAHooks pda = Get_PDA_Hooks();
  pda.Create_Character_Window = nullptr;
  pda.Get_Character_Tab = nullptr;
  pda.Set_Character_Tab = nullptr;
  pda.Create_Experience_Bars = nullptr;
  pda.Update_Experience_Bars = nullptr;
  pda.Delete_Experience_Bars = nullptr;
  Set_PDA_Hooks(pda);
  StarbaseFacilityHooks starbase = Get_Starbase_Facility_Hooks();
  starbase.Refresh_Attributes = nullptr;
  Set_Starbase_Facility_Hooks(starbase);
}
