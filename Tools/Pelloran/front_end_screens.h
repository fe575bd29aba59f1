#pragma once
// The creator's first and last screens.
//
// Front (state 14), model "FE_Front", texts "FE_Front.ini": "BUTTON_NEXT" or Enter goes on to the
// introduction; "BUTTON_EXIT" or Escape asks whether to quit.
//
// End (state 0), model "FE_End", texts "FE_End.ini": four shop logos and the website button choose the page
// the program opens after it has shut down, and quit; "EXIT", Enter or Escape quit without a page; after
// 30 seconds of program time (a long frame counts at most half a second) the program quits by itself. The
// text "EXIT_BUTTON" counts down "Exit in %d sec".

#include <vector>

#include "Tools/Pelloran/screen_parts.h"
#include "app/Client/interface/interface_view.h"

class AvatarViewClass;
class CreatorTaskClass;
class RenderObjClass;
class SubObjectButtonClass;

// A screen of one model in the interface scene with its screen texts: the view's stage objects are removed,
// the model made and shown, its texts loaded; all of it is let go with the screen.
class ModelScreenClass : public InterfaceClass {
 public:
  ModelScreenClass(AvatarViewClass* view, const char* model_name, const char* texts_name);
  ~ModelScreenClass() override;

 protected:
  AvatarViewClass* View;
  CreatorTaskClass* Task;
  RenderObjClass* Model = nullptr;
  creator_screen::ScreenTexts Texts;
};

class FrontInterface : public ModelScreenClass {
 public:
  enum : uint32_t { COMMAND_NEXT = 1, COMMAND_EXIT = 2 };
  explicit FrontInterface(AvatarViewClass* view);

  void Think() override;
  bool Handle_Command(uint32_t command) override;
  bool Are_Buttons_On() const { return ButtonsOn; }

 private:
  std::vector<SubObjectButtonClass*> Buttons;
  bool ButtonsOn = false;
};

class EndInterface : public ModelScreenClass {
 public:
  static constexpr int COMMAND_EXIT = 6;
  static constexpr float COUNTDOWN_SECONDS = 30.0f;
  static constexpr float LONGEST_STEP = 0.5f;
  // The pages of commands 1 to 5.
  static const char* const PAGES[5];

  explicit EndInterface(AvatarViewClass* view);

  void Think() override;
  bool Handle_Command(uint32_t command) override;
  float Get_Elapsed() const { return Elapsed; }

  // One step of the countdown: the elapsed time after a frame of frame_seconds (the first frame adds
  // nothing). True when it is over.
  static bool Step_Countdown(float& elapsed, float frame_seconds);
  // The whole seconds shown for an elapsed time.
  static int Seconds_Left(float elapsed);

 private:
  float Elapsed = -1.0f;
};
