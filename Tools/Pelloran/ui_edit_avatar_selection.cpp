#include "Tools/Pelloran/ui_edit_avatar_selection.h"

#include <cstdio>

#include "Tools/Pelloran/ui_poster.h"
#include "app/Client/figures/charview.h"
#include "app/Client/screens/ui_class.h"
#include "app/Client/tasks/tsk_login.h"
#include "base/report/debug_report.h"

namespace {

constexpr const char* PANEL_ANIM = "FE12B.FE12B-1";

// The companion in view slot 3 and the backdrop of the character's race at once, unless it is there.
void Show_Companion(CharacterViewClass* view) {
  if (view == nullptr || view->Peek_View_RObj(3) != nullptr) return;
  view->Set_View_RObj(3, COMPANION_MODEL);
  view->Set_Backdrop_Color(view->Get_Edit_Desc().race, true);
}

}  // namespace

bool Current_Slot_Used(CharacterViewClass* view) {
  LoginTaskClass* task = view != nullptr ? ui_screen::Login_Task_Of(view) : nullptr;
  return task != nullptr && task->Get_Character_Info(task->Get_Current_Slot()).avatar_id != 0;
}

// ---- selection ----

EditAvatarSelectionInterface::EditAvatarSelectionInterface(CharacterViewClass* view, const LayerClass& layer)
    : AvatarSelectionInterface(view, layer) {
  if (View->Set_Scene_Anim(0, PANEL_ANIM)) View->Play_Scene_Anim(0);
  // The panel comes in once and stays: it carries the note about the full game while no one stands
  // forward, and nothing brings it in again after a walk back (a cancel or a delete).
  PanelFollowsWalk = false;
  Set_Titles();
  // Nothing is selected yet, so the exit button reads from the first frame as it does after every
  // back-out; the screen's text file words it for the game's own selection, which goes back to its login.
  Set_Exit_Text("Quit");
}

void EditAvatarSelectionInterface::Set_Exit_Text(const char* text) {
  if (REPORT_IF(Texts.Find("fe12_exit") == nullptr)) return;  // "!textptr"
  Texts.Change("fe12_exit", text);
}

void EditAvatarSelectionInterface::Set_Titles() {
  for (const char* title : {"fe12_Race_Title", "fe12_Prof_Title", "fe12_Level_Title"}) {
    if (REPORT_IF(Texts.Find(title) == nullptr)) return;  // "!textptr"
    Texts.Change(title, "");
  }
  if (REPORT_IF(Texts.Find("WRAP_fe12_Location_Title") == nullptr)) return;
  Texts.Change("WRAP_fe12_Location_Title", IMPORT_TEXT);
}

void EditAvatarSelectionInterface::Bring_Forward() {
  if (Valid(Selected) && Slot_Used(Selected)) {
    char name[24];
    std::snprintf(name, sizeof(name), "FE01C.FE01C-%d", Selected + 5);
    if (View->Set_Scene_Anim(1, name)) {
      View->Play_Scene_Anim(1);
      WalkingIn = true;
      Disable_Buttons();
      Blocked = true;
    }
  }
  Show_Slot_Info();
  Set_Exit_Text("Previous");
}

void EditAvatarSelectionInterface::Send_Back() {
  AvatarSelectionInterface::Send_Back();
  Set_Exit_Text("Quit");
  Set_Titles();
}

// ---- appearance ----

CreatorAvatarCreationInterface::CreatorAvatarCreationInterface(CharacterViewClass* view, const LayerClass& layer)
    : AvatarCreationInterface(view, layer, Current_Slot_Used(view)), CreatorView(view) {
  Show_Companion(view);
}

CreatorAvatarCreationInterface::~CreatorAvatarCreationInterface() { CreatorView->Flag_View_RObj_Removal(3, true); }

// ---- ship ----

CreatorShipCustomizeInterface::CreatorShipCustomizeInterface(CharacterViewClass* view, const LayerClass& layer,
                                                             int keep_ship)
    : ShipCustomizeInterface(view, layer, keep_ship != 0, Current_Slot_Used(view)), CreatorView(view) {
  Show_Companion(view);
}

CreatorShipCustomizeInterface::~CreatorShipCustomizeInterface() { CreatorView->Flag_View_RObj_Removal(3, true); }

// ---- the creator's screens by state ----

InterfaceClass* Create_Creator_Creation_Screen(CharacterViewClass* view, int state) {
  if (view == nullptr) return nullptr;
  const LayerClass& layer = view->Get_Interface_Layer();
  switch (state) {
    case LoginTaskClass::STATE_SELECT:
      return new EditAvatarSelectionInterface(view, layer);
    case LoginTaskClass::STATE_CLASS:
      return new ClassSelectInterface(view, layer);
    case LoginTaskClass::STATE_APPEARANCE:
      return new CreatorAvatarCreationInterface(view, layer);
    case LoginTaskClass::STATE_SHIP:
      return new CreatorShipCustomizeInterface(view, layer,
                                               view->Get_Previous_Mode() == LoginTaskClass::STATE_POSTER ? 2 : 0);
    case LoginTaskClass::STATE_POSTER:
      return new PosterInterface(view);
    default:
      return nullptr;
  }
}
