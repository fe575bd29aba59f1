#pragma once
// The introduction (state 1): the narrator walks on and greets the user; "EXIT" or Escape asks whether to
// quit, "BUTTON_NEW" or Enter loads the character files, after which the narrator walks off, the banner
// animates and the flow goes on (to the selection when a character is stored, else to the class choice).
//
// Backdrop "FE01B" (view object 0), companion "COMP00A" (3), narrator stage "FE_NARRATOR01" (4), texts
// "FA_FE01B.INI" ("BUTTON_QUIT", "BUTTON_NEXT", "Banner_fe01b"), greeting "WelcomePelloran".
//
// The buttons come on once the narrator stands on the stage; a view that could make no narrator counts
// as one that has arrived and left at once, so the screen never waits for a figure that is not there.

#include <vector>

#include "Tools/Pelloran/screen_parts.h"
#include "app/Client/interface/interface_view.h"
#include "engine/math/vector3.h"

class AvatarViewClass;
class CreatorTaskClass;
class GadgetClass;
class SubObjectButtonClass;
struct FlashingGadgetEvent;

class IntroductionInterface : public InterfaceClass {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_NEXT = 2 };
  // Indexes of the busy flags this screen sets.
  enum { BUSY_LEAVING = 1, BUSY_WELCOME = 2, BUSY_MOVE_ON = 3, BUSY_COUNT = 6 };
  static constexpr const char* WELCOME_TUTORIAL = "WelcomePelloran";

  explicit IntroductionInterface(AvatarViewClass* view);
  ~IntroductionInterface() override;

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  bool Is_Busy() const;
  // While busy the screen steps its narrator and banner on their own.
  bool Is_Animating() const override { return Is_Busy(); }
  bool Is_Busy(int flag) const { return flag >= 0 && flag < BUSY_COUNT && Busy[flag]; }
  bool Is_Narrator_Leaving() const { return NarratorLeaving; }

 private:
  bool Narrator_Ready() const;
  bool Narrator_Gone() const;
  void Stop_Narration();
  void Light(bool on);
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);

  AvatarViewClass* View;
  CreatorTaskClass* Task;
  std::vector<SubObjectButtonClass*> Buttons;
  creator_screen::ScreenTexts Texts;
  Vector3 SavedCameraPosition{0, 0, 0};
  bool Busy[BUSY_COUNT] = {};
  bool NarratorLeaving = false;
};
