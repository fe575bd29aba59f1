#pragma once
// The character selection screen: five slots, each used one showing its character standing in a room.
//
// Selecting a used slot walks its figure forward to greet and shows its race, class, level, location and
// galaxy; continue edits it (or enters its galaxy when it has one), an empty slot starts a new character,
// delete asks first and teleports the figure out (the slot is deleted 3.2 s later, then a 1 s wait),
// cancel walks the figure back or flies out to the previous step. The screen flies in and out with the
// room's camera animation.
//
// A slot being deleted is no longer selectable: the walk back that follows the "yes" never brings it
// forward again. Without the fly-in animation the buttons come on at once; without the fly-out the
// screen leaves at once; a slot whose walk is missing is selected without walking.

#include <cstdint>

#include "app/Client/interface/interface_view.h"
#include "app/Client/screens/ui_screen_parts.h"

class AvatarDescClass;
class CharacterViewClass;
class GadgetClass;
class LayerClass;
class LoginTaskClass;
class RenderObjClass;
class SubObjectButtonClass;
struct FlashingGadgetEvent;

class AvatarSelectionInterface : public InterfaceClass {
 public:
  static constexpr int SLOT_COUNT = 5;
  static constexpr int BUTTON_COUNT = 8;
  static constexpr float DELETE_SECONDS = 3.2f;
  static constexpr float HIDE_SECONDS = 0.7f;
  static constexpr float WAIT_SECONDS = 1.0f;
  enum : uint32_t {
    COMMAND_FIRST_NAME = 1,
    COMMAND_DELETE = 6,
    COMMAND_CONTINUE = 7,
    COMMAND_CANCEL = 8,
    COMMAND_QUIT = 10,
    COMMAND_FIRST_SLOT = 11,
  };

  AvatarSelectionInterface(CharacterViewClass* view, const LayerClass& layer);

  void Think() override;
  bool Handle_Command(uint32_t command) override;
  virtual void Bring_Forward();
  virtual void Send_Back();

  // ---- state (tests) ----
  int Get_Selected() const { return Selected; }
  int Get_Pending_Action() const { return PendingAction; }
  int Get_Pending_Delete() const { return PendingDelete; }
  float Get_Delete_Timer() const { return DeleteTimer; }
  float Get_Wait_Timer() const { return WaitTimer; }
  bool Is_Blocked() const { return Blocked; }
  bool Is_Flying_In() const { return FlyIn; }
  bool Is_Leaving() const { return Leaving; }
  bool Is_Walking_In() const { return WalkingIn; }
  bool Is_Walking_Back() const { return WalkingBack; }
  bool Is_Active_Avatar() const { return ActiveAvatar; }
  bool Is_Delete_Box_Open() const { return DeleteBoxOpen; }
  // While the room flies in, a figure walks, or a deletion and its wait run, a click waits for their
  // end. Not while the screen flies out (the click was not meant for the next screen) or a box is up.
  bool Is_Input_Deferred() const override;
  int Get_Last_Hovered() const { return LastHovered; }
  RenderObjClass* Peek_Slot_Avatar(int slot) const { return Valid(slot) ? Avatars[slot] : nullptr; }
  SubObjectButtonClass* Peek_Slot_Button(int slot) const { return Valid(slot) ? SlotButtons[slot] : nullptr; }
  SubObjectButtonClass* Peek_Button(uint32_t command) const {
    return command >= 1 && command <= uint32_t(BUTTON_COUNT) ? Buttons[command - 1] : nullptr;
  }

 protected:
  ~AvatarSelectionInterface() override;

  void Build_Slots(bool initial);
  void Refresh_Slots();
  void Enable_Buttons();
  void Disable_Buttons();
  void Show_Slot_Info();
  void Update_Hover();
  void Update_Slots();
  void Fly_Out();
  void Label_Slots();
  void Release_Slot(int slot);
  bool Slot_Used(int slot) const;
  static bool Valid(int slot) { return slot >= 0 && slot < SLOT_COUNT; }
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);

  CharacterViewClass* View;
  LoginTaskClass* Task;
  int PendingAction = 0;
  int Selected = -1;
  bool WalkingBack = false;
  bool WalkingIn = false;
  bool ActiveAvatar = false;
  bool DeleteBoxOpen = false;
  SubObjectButtonClass* Buttons[BUTTON_COUNT] = {};
  RenderObjClass* Avatars[SLOT_COUNT] = {};
  SubObjectButtonClass* SlotButtons[SLOT_COUNT] = {};
  bool SlotBuilt[SLOT_COUNT] = {};
  float DeleteTimer = 0.0f;
  float WaitTimer = 0.0f;
  int PendingDelete = -1;
  bool Blocked = false;
  bool FlyIn = false;
  bool Leaving = false;
  int LastHovered = -1;
  // The details panel ("FE12B.FE12B-1") goes out with the walk back. A screen whose panel stays in
  // (it shows other texts while no one stands forward) clears this.
  bool PanelFollowsWalk = true;
  ui_screen::ScreenTexts Texts;
};
