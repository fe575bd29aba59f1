/*
 * Runs the character selection screen. The constructor loads the scene, buttons and slot figures
 * and starts a fly-in; Think then drives each frame through Update_Hover and Update_Slots.
 * Handle_Command starts a change by setting Selected, PendingAction and an animation, and
 * Update_Slots finishes it once the animation on scene slot 1 is done. Fly-in, walk forward, walk
 * back and fly-out share that one scene slot, so the flags FlyIn, WalkingIn, WalkingBack and
 * Leaving tell which of them is playing. Blocked holds off commands while a walk or a dialog is in
 * progress.
 */
#include "app/Client/screens/ui_avsel.h"

#include <cmath>
#include <cstdio>

#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Packets/galaxy_entry.h"
#include "app/shared/chartemplate.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "app/Client/figures/env_map_manager.h"

using namespace ui_screen;

namespace {

constexpr const char* SCREEN_MODEL = "FE12B";
constexpr const char* RIG_MODEL = "FE01C";
constexpr const char* ROOM_MODEL = "FE_ROOM";
constexpr const char* TEXT_FILE = "FA_FE12B.ini";
constexpr const char* FLY_ANIM = "FE01C.FE01C-1";
constexpr const char* IDLE_ANIM = "FE01C.FE01C-10";
constexpr const char* PANEL_ANIM = "FE12B.FE12B-1";

struct ButtonEntry {
  const char* Part;
  const char* Label;
};
// Row order matters: row n sends command n + 1, so "delete" in row 5 sends 6. Enable_Buttons
// relies on this when it indexes with COMMAND_DELETE - 1, and Label_Slots uses the slot number as
// a row index, so the name rows must stay first.
constexpr ButtonEntry SlotButtonTable[AvatarSelectionInterface::BUTTON_COUNT] = {
    {"name00", "fe12_Name_00"}, {"name01", "fe12_Name_01"},   {"name02", "fe12_Name_02"},
    {"name03", "fe12_Name_03"}, {"name04", "fe12_Name_04"},   {"delete", "fe12_Delete"},
    {"continue", "fe12_confirm"}, {"cancel", "fe12_exit"},
};

// Indexed directly by desc.race, so a description has to go through Sanitize_Desc before the
// lookup.
constexpr const char* RACE_NAMES[3] = {"Terran", "Ossimar", "Kaldri"};

}  // namespace

// Buttons and texts are set up before the slots, because Build_Slots writes names into the loaded
// texts and Enable_Buttons and Disable_Buttons touch both. FlyIn is set only when the animation
// was found; Update_Slots clears it and turns the buttons on.
AvatarSelectionInterface::AvatarSelectionInterface(CharacterViewClass* view, const LayerClass&)
    : InterfaceClass(view), View(view), Task(Login_Task_Of(view)) {
  LocalInterfaceSort sort(this);
  View->Remove_All_View_RObjs();
  View->Clear_Scene_Anim(0);
  View->Set_View_RObj(0, SCREEN_MODEL);
  View->Set_View_RObj(1, RIG_MODEL);
  View->Set_View_RObj(2, ROOM_MODEL);
  View->Set_Main_Lights(1);
  View->Set_Camera_Offsets(Vector3(0, 0, 0), Vector3(0, -90, -90), 45.0f);
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(1.0f, 500.0f);

  RenderObjClass* model = View->Peek_View_RObj(0);
  Texts.Load(TEXT_FILE, model);
  for (int n = 0; n < BUTTON_COUNT; ++n)
    Buttons[n] = Add_Part_Button(*this, model, SlotButtonTable[n].Part, 0x55, 3, uint32_t(n + 1));
  Add_Key(Key(KEY_ESCAPE), COMMAND_QUIT);
  Add_Key(Key(KEY_ENTER), COMMAND_CONTINUE);

  Build_Slots(true);

  // Without its fly-in the screen would wait for ever: it starts with its buttons on instead.
  if (View->Set_Scene_Anim(1, FLY_ANIM)) {
    View->Play_Scene_Anim(1);
    FlyIn = true;
    Disable_Buttons();
  } else {
    DEBUG_WARN("Screens", "no fly-in \"%s\": the selection starts at once", FLY_ANIM);
    Enable_Buttons();
  }
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(100001, false);
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &AvatarSelectionInterface::On_Gadget_Flashing);
}

// Slots are released while View still exists, since Release_Slot goes through its figure services.
// The Disconnect arguments mirror those of the Connect in the constructor.
AvatarSelectionInterface::~AvatarSelectionInterface() {
  if (Is_Active()) Deactivate();
  for (int slot = 0; slot < SLOT_COUNT; ++slot) Release_Slot(slot);
  Texts.Release();
  View->Remove_View_RObj(0);
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &AvatarSelectionInterface::On_Gadget_Flashing);
}

// Also false when there is no login task, so callers may use Task without a further null check
// once this has returned true.
bool AvatarSelectionInterface::Slot_Used(int slot) const { return Task != nullptr && Task->Is_Slot_Used(slot); }

// Can be called on an empty or half-built slot, as both pointers are tested and then cleared. The
// button goes first because it was built over the figure; the reference is given up last, after
// the calls that still need the figure.
void AvatarSelectionInterface::Release_Slot(int slot) {
  if (SlotButtons[slot] != nullptr) {
    Remove_Gadget(SlotButtons[slot]);
    SlotButtons[slot] = nullptr;
  }
  if (Avatars[slot] != nullptr) {
    Avatars[slot]->Remove();
    View->Figure_Services().End_Teleport(Avatars[slot]);
    Avatars[slot]->Release_Ref();
    Avatars[slot] = nullptr;
  }
}

void AvatarSelectionInterface::Label_Slots() {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const char* label = SlotButtonTable[slot].Label;
    FontSys* text = Texts.Find(label);
    if (text == nullptr) {
      REPORT_IF(!text);  // "!textptr"
      continue;
    }
    if (Slot_Used(slot)) {
      StringClass name = Task->Get_Avatar_Desc(slot).Get_Full_Name();
      text->Change_Text(name.Peek_Buffer(), 0);
    } else {
      text->Change_Text("New Character", 0);
    }
    // Reads Selected, so this has to run again after a change of selection for the highlight to
    // move to the new name.
    text->Use_Alt_Color(slot == Selected ? 1 : 0);
  }
}

// Builds just those slots whose SlotBuilt flag is clear, so a repeated call leaves existing
// figures alone. To have one slot rebuilt, clear its flag first, as the deletion code does. After
// the first build the interface is deactivated while gadgets change and activated again at the
// end.
void AvatarSelectionInterface::Build_Slots(bool initial) {
  if (!initial && Is_Active()) Deactivate();
  RenderObjClass* rig = View->Peek_View_RObj(1);
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (SlotBuilt[slot]) continue;
    // Released before the used test, so a slot that has become empty loses its old figure and
    // button too.
    Release_Slot(slot);
    if (!Slot_Used(slot)) continue;
    // Set before the figure is created: a slot whose figure fails is not tried again on the next
    // call, and its name still shows.
    SlotBuilt[slot] = true;
    AvatarDescClass desc = Task->Get_Avatar_Desc(slot);
    if (Sanitize_Desc(desc)) DEBUG_WARN("Screens", "slot %d: the character's description was out of range", slot);
    RenderObjClass* figure = View->Figure_Services().Create(desc, true, false, View->Peek_Env_Maps());
    if (figure == nullptr) {
      DEBUG_WARN("Screens", "slot %d: no figure for the character", slot);
      continue;
    }
    Avatars[slot] = figure;
    if (rig != nullptr) {
      char bone[16];
      // Each figure hangs on its own bone of the rig, slot 3 on "DUDE03", so the rig's animations
      // move it.
      std::snprintf(bone, sizeof(bone), "DUDE%02d", slot);
      rig->Attach_To_Bone(figure, bone);
    }
    View->Figure_Services().Enable_Update(figure, 1);
    auto* button = new SubObjectButtonClass(figure, View->Get_Main_Layer(), 0x55, 0);
    // The figure's highlight and sound come from Update_Hover instead.
    button->Set_State_Bits(GADGET_STATE_NO_FLASH, true);
    button->Set_Last_Sort_Group(true);
    SlotButtons[slot] = button;
    Add_Gadget(button, uint32_t(COMMAND_FIRST_SLOT + slot));
  }
  Label_Slots();
  if (!initial) Activate();
}

// Turns everything on, then takes back what the selection does not allow: delete needs a used
// slot, continue needs a valid one, used or empty. It also clears Blocked, so code that wants to
// block input must set Blocked after this call.
void AvatarSelectionInterface::Enable_Buttons() {
  for (int n = 0; n < BUTTON_COUNT; ++n) {
    if (Buttons[n] != nullptr) Buttons[n]->Set_Enabled(true);
    Texts.Set_Alpha(SlotButtonTable[n].Label, 1.0f);
  }
  const bool used = Valid(Selected) && Slot_Used(Selected);
  if (!used) {
    if (Buttons[COMMAND_DELETE - 1] != nullptr) Buttons[COMMAND_DELETE - 1]->Set_Enabled(false);
    Texts.Set_Alpha("fe12_Delete", DIM_ALPHA);
  }
  if (!Valid(Selected)) {
    if (Buttons[COMMAND_CONTINUE - 1] != nullptr) Buttons[COMMAND_CONTINUE - 1]->Set_Enabled(false);
    Texts.Set_Alpha("fe12_confirm", DIM_ALPHA);
  }
  Blocked = false;
}

// Leaves Blocked untouched; callers that also want commands refused set it themselves.
void AvatarSelectionInterface::Disable_Buttons() {
  for (int n = 0; n < BUTTON_COUNT; ++n) {
    if (Buttons[n] != nullptr) Buttons[n]->Set_Enabled(false);
    Texts.Set_Alpha(SlotButtonTable[n].Label, DIM_ALPHA);
  }
}

void AvatarSelectionInterface::Fly_Out() {
  // Without the fly-out the screen leaves on the next frame instead of waiting for it.
  if (View->Set_Scene_Anim(1, FLY_ANIM)) View->Play_Scene_Anim_Reverse(1);
  else DEBUG_WARN("Screens", "no fly-out \"%s\": the selection leaves at once", FLY_ANIM);
  // Update_Slots watches this flag and changes the login step when the animation ends;
  // PendingAction must already say whether that is forward or back.
  Leaving = true;
  Disable_Buttons();
}

// Starts the selected figure's walk to the front. ActiveAvatar stays false until Update_Slots sees
// the walk finished. If the walk animation is missing, only the information texts change.
void AvatarSelectionInterface::Bring_Forward() {
  if (!Valid(Selected) || !Slot_Used(Selected)) return;
  char name[24];
  // Slots 0 to 4 map to animations 5 to 9; slot 2, for example, plays "FE01C.FE01C-7".
  std::snprintf(name, sizeof(name), "FE01C.FE01C-%d", Selected + 5);
  if (View->Set_Scene_Anim(1, name)) {
    View->Play_Scene_Anim(1);
    WalkingIn = true;
    Disable_Buttons();
    Blocked = true;
    if (View->Set_Scene_Anim(0, PANEL_ANIM)) View->Play_Scene_Anim(0);
  }
  Show_Slot_Info();
}

// Plays whatever animation scene slot 1 holds in reverse, which is the forward walk as long as
// nothing replaced it. Without an animation it returns with no state changed, so a caller that
// depends on the walk has to check WalkingBack.
void AvatarSelectionInterface::Send_Back() {
  const CharacterViewClass::SceneAnim* walk = View->Peek_Scene_Anim(1);
  if (walk == nullptr || walk->Anim == nullptr) return;
  View->Play_Scene_Anim_Reverse(1);
  WalkingBack = true;
  ActiveAvatar = false;
  Disable_Buttons();
  Blocked = true;
  if (PanelFollowsWalk) View->Play_Scene_Anim_Reverse(0);
}

// Acts on a new selection. Enable_Buttons comes first because the walks and the fly-out disable
// the buttons again and the walks set Blocked, which a later call would undo. With Selected at -1
// the loop matches nothing and just the buttons and labels are refreshed.
void AvatarSelectionInterface::Refresh_Slots() {
  Enable_Buttons();
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (slot != Selected) continue;
    if (Slot_Used(slot)) {
      // Another figure is still in front: it walks back first, and Update_Slots brings the new one
      // forward when that is done.
      if (ActiveAvatar) Send_Back();
      else Bring_Forward();
    } else {
      if (Task != nullptr) Task->Set_Current_Slot(slot);
      // An empty slot leads straight on to the next login step. The pending action survives a walk
      // back, after which Update_Slots starts the fly-out.
      PendingAction = COMMAND_CONTINUE;
      if (ActiveAvatar) Send_Back();
      else Fly_Out();
    }
  }
  Label_Slots();
}

void AvatarSelectionInterface::Show_Slot_Info() {
  if (!Valid(Selected) || !Slot_Used(Selected)) return;
  AvatarDescClass desc = Task->Get_Avatar_Desc(Selected);
  Sanitize_Desc(desc);
  const CharacterInfoClass& info = Task->Get_Character_Info(Selected);
  char text[160];
  // Shows the current content of the shared text buffer, so each text must be formatted just
  // before its call.
  auto show = [&](const char* name) {
    if (REPORT_IF(Texts.Find(name) == nullptr)) return;  // "!textptr"
    Texts.Change(name, text);
  };
  std::snprintf(text, sizeof(text), "Race: %s", RACE_NAMES[desc.race]);
  show("fe12_Race_Title");
  const char* template_name = Get_Char_Template_Name(Get_Char_Template(unsigned(desc.race), unsigned(desc.profession)));
  std::snprintf(text, sizeof(text), "Class: %s", template_name != nullptr ? template_name : "");
  show("fe12_Prof_Title");
  // The level shown is the sum of the three experience values: 4, 2 and 1 give "Level: 7". They
  // are widened first so that the sum cannot overflow an int.
  std::snprintf(text, sizeof(text), "Level: %lld",
                (long long)info.exp_combat + (long long)info.exp_explore + (long long)info.exp_trade);
  show("fe12_Level_Title");
  if (info.sector_name[0] != '\0') std::snprintf(text, sizeof(text), "Location: %.100s", info.sector_name);
  else text[0] = '\0';
  show("WRAP_fe12_Location_Title");
  // Cleared first, so a character whose galaxy is not in the list, or has no name, gets an empty
  // line rather than the location text left in the buffer.
  text[0] = '\0';
  for (const GalaxyEntryClass& galaxy : Task->Get_Galaxies())
    if (galaxy.GalaxyID == info.shard_id && galaxy.Get_Name()[0] != '\0')
      std::snprintf(text, sizeof(text), "Galaxy: %.100s", galaxy.Get_Name());
  show("fe12_Server_Title");
}

void AvatarSelectionInterface::Update_Hover() {
  if (Blocked || FlyIn || Leaving) {
    // Forgetting the last hovered slot lets the highlight sound play again when the pointer is
    // still on a figure after the block ends.
    LastHovered = -1;
    for (RenderObjClass* figure : Avatars)
      if (figure != nullptr) Set_Render_Obj_Emissive(figure, 0, 0, 0);
    return;
  }
  float x = 0, y = 0;
  Input_Get_Mouse_Position(x, y);
  int hovered = -1;
  // The selected figure is never highlighted, and the pointer must have y below 0.85. Where
  // figures overlap, the highest slot number wins.
  for (int slot = 0; slot < SLOT_COUNT; ++slot)
    if (SlotButtons[slot] != nullptr && slot != Selected && y < 0.85f && SlotButtons[slot]->Hit_Test(x, y)) hovered = slot;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    if (Avatars[slot] == nullptr) continue;
    if (slot == hovered) Set_Render_Obj_Emissive_From_Diffuse(Avatars[slot], false);
    else Set_Render_Obj_Emissive(Avatars[slot], 0, 0, 0);
  }
  // Plays once on entering a figure, not on each frame spent over it.
  if (hovered >= 0 && hovered != LastHovered) Play("Avatar_Highlight");
  LastHovered = hovered;
}

// Advances the screen's state once a frame. Finished walks are handled before the fly-out test,
// since the end of a walk back may itself start the fly-out.
void AvatarSelectionInterface::Update_Slots() {
  CharacterFigureServices& figures = View->Figure_Services();
  for (RenderObjClass* figure : Avatars)
    if (figure != nullptr) figures.Update(figure);

  if (WalkingIn && View->Is_Scene_Anim_Done(1)) {
    WalkingIn = false;
    ActiveAvatar = true;
    if (Valid(Selected) && Avatars[Selected] != nullptr) figures.Say_Text(Avatars[Selected], "/happy at your service", true, false);
    Enable_Buttons();
  }
  if (WalkingBack && View->Is_Scene_Anim_Done(1)) {
    WalkingBack = false;
    if (View->Set_Scene_Anim(1, IDLE_ANIM)) View->Hold_Scene_Anim(1);
    // No selection is left after a cancel or a confirmed deletion, so the screen returns to free
    // choice instead of starting another walk.
    if (!Valid(Selected)) {
      Enable_Buttons();
      Refresh_Slots();
    } else if (PendingAction == COMMAND_CONTINUE || PendingAction == COMMAND_CANCEL) {
      Fly_Out();
    } else if (Slot_Used(Selected)) {
      Bring_Forward();
    } else {
      Selected = -1;
      PendingAction = 0;
      Enable_Buttons();
    }
  }
  // The flag is cleared after the rebuild so that one received list is handled once. WaitTimer
  // then makes Handle_Command swallow commands for a while.
  if (Task != nullptr && Task->Is_Character_List_Received()) {
    Build_Slots(false);
    Task->Set_Character_List_Received(false);
    WaitTimer = WAIT_SECONDS;
  }
  if (FlyIn && View->Is_Scene_Anim_Done(1)) {
    FlyIn = false;
    Enable_Buttons();
    if (View->Set_Scene_Anim(1, IDLE_ANIM)) View->Hold_Scene_Anim(1);
  }
  if (Leaving) {
    const CharacterViewClass::SceneAnim* fly = View->Peek_Scene_Anim(1);
    // No animation, or a negative frame, counts as finished; otherwise a missing fly-out would
    // keep the screen here.
    const bool playing = fly != nullptr && fly->Anim != nullptr && fly->Frame >= 0.0f;
    if (View->Is_Scene_Anim_Done(1) || !playing) {
      Leaving = false;
      View->Clear_Scene_Anim(1);
      View->Flag_View_RObj_Removal(1);
      View->Flag_View_RObj_Removal(2);
      if (Task != nullptr) {
        if (PendingDelete >= 0) {
          Task->Set_Current_Slot(PendingDelete);
          Task->Delete_Character();
          PendingDelete = -1;
        }
        if (PendingAction == COMMAND_CONTINUE) Task->Go_Next_Step();
        else Task->Go_Back_Step();
      }
      return;
    }
  }
  if (View->Update_Quit_Box()) Blocked = false;
  if (DeleteBoxOpen) {
    auto* box = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box());
    // 0 means no answer yet and 1 means yes. A missing dialog box yields 2, which is treated as a
    // no, so the character is kept.
    const uint32_t answer = box != nullptr ? box->Take_Result("YES_NO") : 2;
    if (answer != 0) {
      if (box != nullptr) box->Close("YES_NO");
      Blocked = false;
      DeleteBoxOpen = false;
      RenderObjClass* figure = Valid(Selected) ? Avatars[Selected] : nullptr;
      if (answer == 1 && Valid(Selected)) {
        // Lets the next Build_Slots release this figure; with the flag still set the slot would be
        // skipped.
        SlotBuilt[Selected] = false;
        if (figure != nullptr) {
          figures.Say_Text(figure, "you'll pay for this", true, false);
          figures.Start_Teleport(figure, 1);
        }
        DeleteTimer = DELETE_SECONDS;
        PendingDelete = Selected;
        // The doomed slot can no longer be chosen: the walk back must not bring it forward again.
        Selected = -1;
        Send_Back();
        if (!WalkingBack) {  // nothing to walk back: the figure stays where it is until it goes
          ActiveAvatar = false;
          Label_Slots();
        }
      } else {
        if (figure != nullptr) figures.Say_Text(figure, "/happy yeah", true, false);
        Enable_Buttons();
      }
    }
  }
  const bool box_open = Dialog_Open(View);
  if (box_open && !Blocked) {
    Blocked = true;
    Disable_Buttons();
  } else if (!box_open && Blocked && !WalkingIn && !WalkingBack && !View->Is_Quit_Box_Open() && !DeleteBoxOpen) {
    Enable_Buttons();
  }
}

// Update_Slots runs before the timers, so a deletion confirmed in this frame already starts
// counting down here.
void AvatarSelectionInterface::Think() {
  const float dt = Frame_Seconds();
  Update_Hover();
  Update_Slots();
  if (WaitTimer > 0.0f) {
    WaitTimer -= dt;
    if (WaitTimer < 0.0f) {
      WaitTimer = 0.0f;
      // When a walk or dialog still blocks, its own end enables the buttons.
      if (!Blocked) Enable_Buttons();
    }
  }
  if (DeleteTimer > 0.0f) {
    DeleteTimer -= dt;
    if (DeleteTimer < 0.0f) {
      DeleteTimer = 0.0f;
      if (PendingDelete >= 0 && Task != nullptr) {
        Task->Set_Current_Slot(PendingDelete);
        Task->Delete_Character();
        PendingDelete = -1;
        WaitTimer = WAIT_SECONDS;
        // Must follow Delete_Character, so that the slot is rebuilt from the task's state after
        // that call.
        Build_Slots(false);
      }
    } else if (DeleteTimer < HIDE_SECONDS && Valid(PendingDelete) && Avatars[PendingDelete] != nullptr &&
               !Avatars[PendingDelete]->Is_Hidden()) {
      Avatars[PendingDelete]->Set_Hidden(true);
    }
    // Repeated each frame because the end of the walk back enables the buttons while the deletion
    // is still pending.
    Disable_Buttons();
  }
}

// True for states that pass by themselves through an animation or timer. Leaving and open dialogs
// are ruled out first, even if a timer is running too.
bool AvatarSelectionInterface::Is_Input_Deferred() const {
  if (Leaving || DeleteBoxOpen || View->Is_Quit_Box_Open() || Dialog_Open(View)) return false;
  return FlyIn || WalkingIn || WalkingBack || PendingDelete >= 0 || DeleteTimer > 0.0f || WaitTimer > 0.0f;
}

bool AvatarSelectionInterface::Handle_Command(uint32_t command) {
  // During a deletion or the wait after it, commands are reported as handled but do nothing; in
  // the blocked states below they are reported as not handled.
  if (PendingDelete >= 0 || WaitTimer > 0.0f || DeleteTimer > 0.0f) return true;
  if (Blocked || FlyIn || Leaving || WalkingIn || WalkingBack) return false;
  CharacterFigureServices& figures = View->Figure_Services();
  int chosen = -1;
  // The name button and the figure of a slot send commands from two ranges, and both reduce to the
  // same slot number.
  if (command >= COMMAND_FIRST_NAME && command < COMMAND_FIRST_NAME + SLOT_COUNT) chosen = int(command - COMMAND_FIRST_NAME);
  if (command >= COMMAND_FIRST_SLOT && command < COMMAND_FIRST_SLOT + SLOT_COUNT) chosen = int(command - COMMAND_FIRST_SLOT);
  if (chosen >= 0) {
    Play("ButtonClick02.wav");
    // Has to come before Selected changes, as it speaks to the figure that is now in front.
    if (ActiveAvatar && Valid(Selected) && Avatars[Selected] != nullptr) figures.Say_Text(Avatars[Selected], "/normal", false, false);
    const bool changed = chosen != Selected;
    Selected = chosen;
    Enable_Buttons();
    if (changed) Refresh_Slots();
    return true;
  }
  switch (command) {
    case COMMAND_DELETE:
      Play("Avatar_Delete_Character");
      if (!Valid(Selected) || !Slot_Used(Selected)) return true;
      if (Avatars[Selected] != nullptr) figures.Say_Text(Avatars[Selected], "/angry please no", true, false);
      if (auto* box = dynamic_cast<DialogBoxClass*>(View->Get_Dialog_Box())) {
        box->Show("YES_NO", false, "Confirm deletion of the character?", 320, false, false);
        DeleteBoxOpen = true;
        Blocked = true;
        Disable_Buttons();
      } else {
        DEBUG_WARN("Screens", "no dialog box to confirm the deletion: the character stays");
      }
      return true;
    case COMMAND_CONTINUE:
      Play(CLICK_SOUND);
      if (!Valid(Selected)) return true;
      PendingAction = COMMAND_CONTINUE;
      if (Task != nullptr) Task->Set_Current_Slot(Selected);
      if (Slot_Used(Selected)) {
        // A character with an avatar id and a shard enters its galaxy directly. Otherwise its
        // descriptions are copied into the view for the next step, and the rig and room are
        // removed without a fly-out.
        if (Task->Get_Character_Info(Selected).avatar_id != 0 && Task->Get_Character_Info(Selected).shard_id >= 0) {
          Task->Enter_Selected_Galaxy();
        } else {
          View->Get_Edit_Desc() = Task->Get_Avatar_Desc(Selected);
          if (Sanitize_Desc(View->Get_Edit_Desc()))
            DEBUG_WARN("Screens", "slot %d: the character's description was out of range", Selected);
          View->Get_Ship_Desc() = Task->Get_Ship_Desc(Selected);
          View->Clear_Scene_Anim(1);
          View->Flag_View_RObj_Removal(1);
          View->Flag_View_RObj_Removal(2);
          Task->Go_Next_Step();
        }
      } else {
        Fly_Out();
      }
      return true;
    case COMMAND_CANCEL:
      Play(CLICK_SOUND);
      // With a figure in front, the first cancel only sends it back; a second one leaves the
      // screen.
      if (ActiveAvatar) {
        if (Valid(Selected) && Avatars[Selected] != nullptr) figures.Say_Text(Avatars[Selected], "/normal", false, false);
        Selected = -1;
        Send_Back();
      } else {
        PendingAction = COMMAND_CANCEL;
        Fly_Out();
      }
      return true;
    case COMMAND_QUIT:
      Play(CLICK_SOUND);
      View->Ask_Quit();
      // Stays set until Update_Slots finds the quit box done.
      Blocked = true;
      return true;
    default:
      return false;
  }
}

void AvatarSelectionInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  if (Flashing_Under_Pointer(event) != nullptr) Play(HOVER_SOUND);
}
