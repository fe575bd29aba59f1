/*
 * Builds three screens of buttons and turns their command numbers into panel states, option saves
 * and log-off requests. The number given to a button in Load_Layout is the one Handle_Command
 * later tests, so both must change together. No screen creates another: it closes itself and asks
 * for a panel state by number.
 */
#include "app/Client/options/ui_option_menus.h"

#include "app/Client/interface/font_manager.h"
#include "app/input/input_event.h"

namespace {
constexpr uint16_t KEY_C = 67, KEY_L = 76, KEY_Q = 81;
// The tooltip file's sections of the three screens; each button's key is its part's name.
constexpr const char* MAIN_TIPS = "UI_OPTION_MAIN";
constexpr const char* QUIT_TIPS = "UI_OPTION_QUIT";
constexpr const char* ACCOUNT_TIPS = "UI_OPTION_ACCOUNT";
}

// ---- main ----

void OptionMainInterface::Load_Layout() {
  Load_Mesh("opt01a", "fa_opt01a.ini");
  Add_Button(1, "exit", nullptr, MAIN_TIPS);
  Add_Button(2, "bttn00", "Camera_opt01a", MAIN_TIPS);
  Add_Button(3, "bttn01", "Control_opt01a", MAIN_TIPS);
  Add_Button(4, "bttn02", "Interface_opt01a", MAIN_TIPS);
  Add_Button(5, "bttn03", "Graphics_opt01a", MAIN_TIPS);
  Add_Button(6, "bttn04", "Sound_opt01a", MAIN_TIPS);
  Add_Button(7, "bttn05", "Credits_opt01a", MAIN_TIPS);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
  Add_Escape(1);
}

void OptionMainInterface::Activate() {
  // A repeated call while the screen is active does nothing, so the base activation runs once per
  // opening.
  if (!Is_Active()) OptionDialogBase::Activate();
}

bool OptionMainInterface::Handle_Command(uint32_t command) {
  // Indexed by command - 2, in the button order of Load_Layout: Camera (2) asks for state 4,
  // Control (3) for 8, Credits (7) for 11.
  static const int states[] = {4, 8, 7, 5, 6, 11};
  Click();
  if (command == 1) {
    // Only the exit button saves; moving on to a setting screen closes this one without saving.
    Services->Save_Options();
    Close_Self();
    return true;
  }
  if (command >= 2 && command <= 7) {
    Close_Self();
    Ask_Panel_State(states[command - 2]);
    return true;
  }
  return false;
}

// ---- quit ----

void OptionQuitInterface::Load_Layout() {
  Load_Mesh("opt02a", "fa_opt02a.ini");
  Add_Button(1, "exit", nullptr, QUIT_TIPS);
  Add_Button(2, "bttn03", "cancel_opt02a", QUIT_TIPS);
  Add_Button(3, "bttn00", "Quit_opt02a", QUIT_TIPS);
  Add_Button(4, "bttn01", "Login_opt02a", QUIT_TIPS);
  Add_Button(5, "bttn02", nullptr, QUIT_TIPS);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
  Add_Escape(1);
  Bind_Key(KEY_Q, INPUT_FLAG_ALT, 3);
  Bind_Key(KEY_C, INPUT_FLAG_ALT, 4);
  Bind_Key(KEY_L, INPUT_FLAG_ALT, 5);
}

void OptionQuitInterface::Activate() {
  OptionDialogBase::Activate();
  Update_Note();
}

void OptionQuitInterface::Set_View(ViewClass* view, bool activate) {
  // Compared before the base call, since afterwards the old view may already have been replaced.
  const bool changed = view != Get_View();
  OptionDialogBase::Set_View(view, activate);
  if (changed) Update_Note();
}

void OptionQuitInterface::Update_Note() { Hide_Text("Note_opt02a", Services->In_Starbase_View()); }

bool OptionQuitInterface::Handle_Command(uint32_t command) {
  Click();
  switch (command) {
    case 1: Close_Self(); return true;
    case 2:
      Close_Self();
      // A standalone quit screen has no main screen to go back to, so it just closes.
      if (!Standalone) Ask_Panel_State(1);
      return true;
    case 3:
    case 4:
    case 5: {
      // Quit to the desktop, to the character selection, to the login screen.
      static const int32_t kinds[] = {1, 3, 2};
      Services->Save_Options();
      // Kinds do not follow the button order: command 4 passes kind 3 and command 5 passes kind 2.
      Services->Log_Off(kinds[command - 3]);
      Close_Self();
      return true;
    }
    default: return false;
  }
}

// ---- account ----

void OptionAccountInterface::Load_Layout() {
  Load_Mesh("opt05a", "fa_opt05a.ini");
  Add_Button(1, "exit", nullptr, ACCOUNT_TIPS);
  Add_Button(2, "ok", "ok_opt05a", ACCOUNT_TIPS);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
  if (Mode == 1) Show_Resolution_Note();
  Add_Escape(1);
}

void OptionAccountInterface::Show_Resolution_Note() {
  Show_Text("title_opt05a", "Screen Resolution Info");
  const char* note = "Please exit the game and run ZTConfig.exe to reconfigure the resolution settings for the game.";
  Note_Text("WRAP_message_opt05a", note);
  if (InterfaceMesh != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) {
      if (TextSetClass* set = fonts->Find_Text_Set(InterfaceMesh)) set->Replace_String("WRAP_message_opt05a", note);
    }
  }
}

bool OptionAccountInterface::Handle_Command(uint32_t command) {
  Click();
  switch (command) {
    case 1: Close_Self(); return true;
    case 2:
      Close_Self();
      // From the resolution note, OK goes back to state 5, which the main screen's Graphics button
      // also asks for; other modes return to state 1.
      Ask_Panel_State(Mode == 1 ? 5 : 1);
      return true;
    default: return false;
  }
}
