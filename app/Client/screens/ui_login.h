#pragma once
// The game's login screen: a name and a password entry (shown as "*"), log in and quit.
//
// Opening it asks the login task to connect again. Once the opening animation has played and the
// narrator stands ready, the buttons come on. Logging in hands both texts to the task and asks for the
// character list; when the task reports the list, the narrator walks off, the leaving animation and the
// banner play, and the task moves to the class selection (no characters) or one step on. Tab walks the
// fields; Enter in the password entry logs in, Escape in it does not. The narrator's lines ("Welcome",
// "RejectedOnce", "RejectedTwice") go through the front end's session services.
//
// A missing opening or leaving animation, or a missing narrator, never holds the screen up: the step
// that would wait for it goes on at once.

#include <cstdint>

#include "app/Client/interface/interface_view.h"
#include "app/Client/screens/ui_screen_parts.h"

class CharacterViewClass;
class LayerClass;
class LoginTaskClass;
class SubObjectButtonClass;
class TextGadgetClass;

class LoginInterface : public InterfaceClass {
 public:
  static constexpr int NAME_LENGTH = 20;
  enum : uint32_t {
    COMMAND_NAME = 1,
    COMMAND_PASSWORD = 2,
    COMMAND_LOG_IN = 3,
    COMMAND_QUIT = 5,
    COMMAND_NAME_ENTRY = 7,
    COMMAND_PASSWORD_ENTRY = 8,
    COMMAND_NEXT_FIELD = 9,
  };
  enum : int { NEXT_CLASS_SELECTION = 10, NEXT_STEP = 13 };

  LoginInterface(CharacterViewClass* view, const LayerClass& layer);

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  // ---- state (tests) ----
  int Get_Focus_Index() const { return FocusIndex; }
  int Get_Refusals() const { return Refusals; }
  int Get_Next_Action() const { return NextAction; }
  bool Is_Busy() const { return Busy; }
  bool Is_Intro() const { return Intro; }
  bool Is_Leaving() const { return Leaving; }
  bool Are_Buttons_On() const { return ButtonsOn; }
  TextGadgetClass* Peek_Name_Entry() const { return NameEntry; }
  TextGadgetClass* Peek_Password_Entry() const { return PasswordEntry; }

 protected:
  ~LoginInterface() override;

 private:
  void Enable_Buttons();
  void Disable_Buttons();
  void Light(bool on);
  void Next_Field();
  void Focus(int index);
  void Log_In();
  bool Narrator_Ready() const;
  bool Opening_Done();

  CharacterViewClass* View;
  LoginTaskClass* Task;
  SubObjectButtonClass* Buttons[4] = {};
  TextGadgetClass* NameEntry = nullptr;
  TextGadgetClass* PasswordEntry = nullptr;
  int FocusIndex = -1;
  bool PasswordHadFocus = false;
  int Refusals = 0;
  int NextAction = 0;
  bool Busy = false;
  bool Intro = false;
  bool HasOpening = false;
  bool Leaving = false;
  bool LoggingIn = false;
  bool NarratorLeaving = false;
  bool ButtonsOn = false;
  ui_screen::ScreenTexts Texts;
};
