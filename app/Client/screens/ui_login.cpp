/*
 * Runs the login step: it takes a name and password, asks the task for the character list and
 * leaves once the list has arrived. Think drives the sequence of opening, waiting for input,
 * waiting for an answer and leaving, while Handle_Command only starts actions. Intro, Busy and
 * Leaving each shut out commands; LoggingIn keeps Think from lifting Busy while an answer is
 * awaited. HasOpening and scene animation 0 serve both the opening and the leaving animation.
 */
#include "app/Client/screens/ui_login.h"

#include <memory>

#include "engine/audio/qfaudio.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/interface/text_gadget.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"

using namespace ui_screen;

namespace {

constexpr const char* SCREEN_MODEL = "FE01A";
constexpr const char* TEXT_FILE = "fa_fe01a.ini";
constexpr const char* OPENING_ANIM = "FE01A.FE01A-1";
constexpr const char* LEAVING_ANIM = "FE01A.FE01A-2";
// These three arrays run in parallel: position n gives a button's model part, its label and its
// command, so they must be changed together.
constexpr const char* BUTTON_PARTS[4] = {"BUTTON_NAME", "BUTTON_PASSWORD", "BUTTON_NEW", "EXIT"};
constexpr const char* BUTTON_TEXTS[4] = {"Name_fe01a", "Password_fe01a", "New_fe01a", "Quit_fe01a"};
constexpr uint32_t BUTTON_COMMANDS[4] = {LoginInterface::COMMAND_NAME, LoginInterface::COMMAND_PASSWORD,
                                         LoginInterface::COMMAND_LOG_IN, LoginInterface::COMMAND_QUIT};
constexpr int ENTRY_OPTIONS = 704;

// Get_Text hands over an array that the caller has to free, which the unique_ptr does. A missing
// entry or a null text gives an empty string.
std::string Entry_Text(TextGadgetClass* entry) {
  if (entry == nullptr) return {};
  std::unique_ptr<char[]> text(entry->Get_Text());
  return text != nullptr ? std::string(text.get()) : std::string();
}

}  // namespace

LoginInterface::LoginInterface(CharacterViewClass* view, const LayerClass&)
    : InterfaceClass(view), View(view), Task(Login_Task_Of(view)) {
  LocalInterfaceSort sort(this);
  // Connecting again asks for the version check and the character list anew.
  if (Task != nullptr) {
    Task->Disconnect();
    Task->Connect();
  }
  View->Remove_All_View_RObjs();
  View->Set_View_RObj(0, SCREEN_MODEL);
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(1.0f, 1000.0f);
  View->Set_View_RObj(3, "comp00a");
  View->Set_Backdrop_Color(0, true);
  View->Set_View_RObj(4, "FE_NAR_AGG");
  View->Create_Narrator();
  View->Show_Platform(false);

  RenderObjClass* model = View->Peek_View_RObj(0);
  Texts.Load(TEXT_FILE, model);
  for (int n = 0; n < 4; ++n) Buttons[n] = Add_Part_Button(*this, model, BUTTON_PARTS[n], 85, 3, BUTTON_COMMANDS[n]);
  // Without a model both entries stay null, which is why the rest of the screen tests them before
  // use.
  if (model != nullptr) {
    NameEntry = new TextGadgetClass(this, NAME_LENGTH, "Name_fe01a", model, ENTRY_OPTIONS, nullptr);
    const std::string& name = Task != nullptr ? Task->Get_Login_Name() : std::string();
    NameEntry->Set_Text(name.empty() ? "Click to enter name" : name.c_str());
    Add_Gadget(NameEntry, COMMAND_NAME_ENTRY);
    PasswordEntry = new TextGadgetClass(this, NAME_LENGTH, "Password_fe01a", model, ENTRY_OPTIONS, nullptr);
    PasswordEntry->Set_Password(true);
    PasswordEntry->Set_Text(nullptr);
    Add_Gadget(PasswordEntry, COMMAND_PASSWORD_ENTRY);
  }
  Add_Key(Key(KEY_ESCAPE), COMMAND_QUIT);
  Add_Key(Key(KEY_ENTER), COMMAND_LOG_IN);
  Add_Key(Key(KEY_TAB), COMMAND_NEXT_FIELD);

  HasOpening = View->Set_Scene_Anim(0, OPENING_ANIM);
  if (HasOpening) View->Play_Scene_Anim(0);
  else DEBUG_WARN("Screens", "no opening animation \"%s\": the login screen does not wait for it", OPENING_ANIM);
  // Set even when there is no opening animation: the first Think that finds the narrator ready
  // then ends the intro, lights the buttons and speaks the welcome.
  Intro = true;
  Disable_Buttons();
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(100000, false);
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Resume_All_Sounds();
}

// Only view object 0 is removed here. Objects 3 and 4 outlive the screen unless Think has flagged
// them on the way to the next step.
LoginInterface::~LoginInterface() {
  if (RenderObjClass* narrator = View->Peek_Narrator()) View->Figure_Services().Stop_Tutorial(narrator);
  if (Is_Active()) Deactivate();
  Texts.Release();
  View->Remove_View_RObj(0);
}

void LoginInterface::Light(bool on) {
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr) button->Set_Enabled(on);
  for (const char* text : BUTTON_TEXTS) Texts.Set_Alpha(text, on ? 1.0f : DIM_ALPHA);
  for (TextGadgetClass* entry : {NameEntry, PasswordEntry})
    if (entry != nullptr && entry->Peek_Text_Object() != nullptr) entry->Peek_Text_Object()->Set_Alpha_Factor(on ? 1.0f : DIM_ALPHA);
  ButtonsOn = on;
}

void LoginInterface::Enable_Buttons() { Light(true); }
void LoginInterface::Disable_Buttons() { Light(false); }

// 0 is the name, 1 the password; another value only records the index and leaves both fields as
// they are. Entering a field empties it, which clears the "Click to enter name" prompt but also
// text typed earlier.
void LoginInterface::Focus(int index) {
  FocusIndex = index;
  if (index == 0) {
    if (PasswordEntry != nullptr) PasswordEntry->Set_Focus(false);
    if (NameEntry != nullptr) {
      NameEntry->Set_Focus(true);
      NameEntry->Set_Text(nullptr);
    }
    // Cleared here so that moving from the password to the name is not taken by Think for Enter in
    // the password field.
    PasswordHadFocus = false;
  } else if (index == 1) {
    if (NameEntry != nullptr) NameEntry->Set_Focus(false);
    if (PasswordEntry != nullptr) {
      PasswordEntry->Set_Focus(true);
      PasswordEntry->Set_Text(nullptr);
    }
    PasswordHadFocus = true;
  }
}

// Cycles from no field (-1) to the name (0), the password (1) and back to -1.
void LoginInterface::Next_Field() { Focus(FocusIndex == -1 ? 0 : (FocusIndex == 0 ? 1 : -1)); }

void LoginInterface::Log_In() {
  LoggingIn = true;
  Busy = true;
  // Must be cleared, since the password entry loses its focus just below and Think would otherwise
  // log in again.
  PasswordHadFocus = false;
  for (TextGadgetClass* entry : {NameEntry, PasswordEntry})
    if (entry != nullptr) entry->Set_Focus(false);
  Disable_Buttons();
  if (Task != nullptr) {
    Task->Set_Login_Name(Entry_Text(NameEntry).c_str());
    Task->Set_Password(Entry_Text(PasswordEntry).c_str());
  }
  if (RenderObjClass* narrator = View->Peek_Narrator()) View->Figure_Services().Stop_Tutorial(narrator);
  // True means refused on the spot, and so does a missing task. On false, Busy and LoggingIn stay
  // set until Think sees the character list or an open dialog.
  if (Task == nullptr || Task->Request_Character_List()) {
    // Answered at once: the attempt was refused.
    Session_Services().Speak(View, Refusals == 0 ? "RejectedOnce" : "RejectedTwice");
    ++Refusals;
    Enable_Buttons();
    Busy = false;
    LoggingIn = false;
  }
}

bool LoginInterface::Narrator_Ready() const { return View->Peek_Narrator() == nullptr || !View->Is_Narrator_Off(); }

// Also true when animation slot 0 is empty, so a missing animation cannot hold up the intro or the
// leaving.
bool LoginInterface::Opening_Done() {
  if (!HasOpening) return true;
  if (View->Is_Scene_Anim_Done(0)) return true;
  const CharacterViewClass::SceneAnim* anim = View->Peek_Scene_Anim(0);
  return anim == nullptr || anim->Anim == nullptr;
}

bool LoginInterface::Handle_Command(uint32_t command) {
  if (Busy || Intro || Leaving) return false;
  switch (command) {
    case COMMAND_NAME:
      Focus(0);
      break;
    case COMMAND_PASSWORD:
      Focus(1);
      break;
    case COMMAND_LOG_IN:
      Log_In();
      break;
    case COMMAND_QUIT:
      Disable_Buttons();
      View->Ask_Quit();
      break;
    case COMMAND_NEXT_FIELD:
      Next_Field();
      break;
    default:
      return false;
  }
  // Reached only by commands that were carried out; refused and unknown ones return earlier
  // without a click.
  Play(CLICK_SOUND);
  return true;
}

void LoginInterface::Think() {
  if (Intro && Narrator_Ready() && Opening_Done()) {
    Intro = false;
    Busy = false;
    HasOpening = false;
    Enable_Buttons();
    Session_Services().Speak(View, "Welcome");
  }
  // The narrator has to be gone before the screen may change, even when the leaving animation has
  // already finished.
  bool skip = false;
  if (NarratorLeaving) {
    if (View->Peek_Narrator() == nullptr || View->Is_Narrator_Off()) NarratorLeaving = false;
    else skip = true;
  }
  if (!skip && Leaving && Opening_Done()) {
    Leaving = false;
    if (RenderObjClass* narrator = View->Peek_Narrator()) View->Figure_Services().Stop_Tutorial(narrator);
    if (Task != nullptr) {
      // With no character yet, the user goes straight to class selection. Objects 3 and 4 are not
      // flagged on that path; the class screen shows the same two models.
      if (NextAction == NEXT_CLASS_SELECTION) {
        Task->Set_State(LoginTaskClass::STATE_CLASS);
      } else {
        View->Flag_View_RObj_Removal(3);
        View->Flag_View_RObj_Removal(4);
        Task->Go_Next_Step();
        View->Clear_Narrator_Queue();
      }
    }
    View->Clear_Scene_Anim(4);
    View->Remove_Narrator();
  }
  if (Task != nullptr && Task->Is_Character_List_Received() && !Leaving) {
    // Cleared at once so that one answer starts the leaving only once. The steps that finish it
    // stand above, so they run in a later Think at the earliest.
    Task->Set_Character_List_Received(false);
    NextAction = Task->Any_Slot_Used() ? NEXT_STEP : NEXT_CLASS_SELECTION;
    View->Narrator_Walk(true);
    NarratorLeaving = true;
    HasOpening = View->Set_Scene_Anim(0, LEAVING_ANIM);
    if (HasOpening) {
      View->Play_Scene_Anim(0);
    } else {
      // The opening played backwards instead, when it is still there.
      const CharacterViewClass::SceneAnim* anim = View->Peek_Scene_Anim(0);
      HasOpening = anim != nullptr && anim->Anim != nullptr;
      if (HasOpening) View->Play_Scene_Anim_Reverse(0);
    }
    FontSys* banner = Texts.Find("Banner_fe01a");
    if (!REPORT_IF(!banner)) banner->Restart_Effects(2);  // "!textptr"
    Leaving = true;
    Busy = true;
    Disable_Buttons();
  }
  // Asking to quit dims the buttons without setting Busy, so the Busy branch below cannot be
  // relied on to light them again.
  if (View->Update_Quit_Box()) Enable_Buttons();
  if (Dialog_Open(View)) {
    if (!Busy) {
      Busy = true;
      Disable_Buttons();
    }
    // An open box ends the wait for an answer. When it closes, the branch below finds Busy without
    // LoggingIn and gives the buttons back for another try.
    LoggingIn = false;
  } else if (Busy && !LoggingIn && !Intro && !Leaving) {
    Busy = false;
    Enable_Buttons();
  }

  bool tabbed = false;
  if (NameEntry != nullptr) {
    NameEntry->Update_Display();
    if (NameEntry->Is_Tabbed_Out()) {
      NameEntry->Clear_Tabbed_Out();
      Next_Field();
    }
  }
  if (PasswordEntry != nullptr) {
    PasswordEntry->Update_Display();
    if (PasswordEntry->Is_Tabbed_Out()) {
      PasswordEntry->Clear_Tabbed_Out();
      // Set directly instead of through Next_Field, so the next Tab command starts again at the
      // name.
      FocusIndex = -1;
      tabbed = true;
    }
    // Enter took the focus away: log in. Escape or Tab leave the field without logging in.
    if (PasswordEntry->Is_Escaped()) {
      PasswordEntry->Clear_Escaped();
      PasswordHadFocus = false;
    } else if (tabbed) {
      PasswordHadFocus = false;
    } else if (PasswordHadFocus && !PasswordEntry->Has_Focus()) {
      Log_In();
    }
  }
}
