/*
 * Runs the creator's first and last screens, each built on one model with its texts. The shared
 * base makes the model and lets it go; the derived screens add buttons and keys that send the same
 * command numbers, so Handle_Command serves mouse and keyboard alike. Think runs the part that
 * depends on time: the quit box on the front screen, the countdown on the end screen. The front
 * screen steers the task by steps, while the end screen stores a page and quits.
 */
#include "Tools/Pelloran/front_end_screens.h"

#include <cmath>
#include <cstdio>

#include "Tools/Pelloran/avatar_view.h"
#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/exit_page.h"
#include "app/Client/render_obj_gadget.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

using namespace creator_screen;

namespace {

constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESCAPE = 27;

InputEvent Key(uint16_t code) {
  InputEvent key;
  key.Code = code;
  return key;
}

// May return null after a warning, so callers have to cope with a screen without a model. The
// reference returned is the caller's to release.
RenderObjClass* Create_Screen_Model(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* model = assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
  if (model == nullptr) DEBUG_WARN("Creator", "no screen model \"%s\"", name);
  return model;
}

const char* const FRONT_TEXTS[] = {"BUTTON_NEXT", "BUTTON_EXIT"};

}  // namespace

// ---- a screen of one model ----

ModelScreenClass::ModelScreenClass(AvatarViewClass* view, const char* model_name, const char* texts_name)
    : InterfaceClass(view), View(view), Task(view->Get_Creator_Task()) {
  View->Remove_All_View_RObjs();
  Model = Create_Screen_Model(model_name);
  if (Model != nullptr) Add_Render_Object(Model);
  Texts.Load(texts_name, Model);
}

// The texts were loaded onto the model, so they go first; the model then leaves the scene before
// its reference is given up.
ModelScreenClass::~ModelScreenClass() {
  if (Is_Active()) Deactivate();
  Texts.Release();
  if (Model != nullptr) {
    Remove_Render_Object(Model);
    Model->Release_Ref();
  }
}

// ---- front ----

FrontInterface::FrontInterface(AvatarViewClass* view) : ModelScreenClass(view, "FE_Front", "FE_Front.ini") {
  Buttons.push_back(ui_screen::Add_Part_Button(*this, Model, "BUTTON_NEXT", 5, 3, COMMAND_NEXT));
  Buttons.push_back(ui_screen::Add_Part_Button(*this, Model, "BUTTON_EXIT", 5, 3, COMMAND_EXIT));
  Add_Key(Key(KEY_ENTER), COMMAND_NEXT);
  Add_Key(Key(KEY_ESCAPE), COMMAND_EXIT);
  Light_Buttons(Buttons, Texts, {FRONT_TEXTS[0], FRONT_TEXTS[1]}, true);
  ButtonsOn = true;
}

// Undoes what COMMAND_EXIT did: once the quit box reports back, the buttons are lit and commands
// are taken again.
void FrontInterface::Think() {
  if (View->Update_Quit_Box()) {
    Light_Buttons(Buttons, Texts, {FRONT_TEXTS[0], FRONT_TEXTS[1]}, true);
    ButtonsOn = true;
  }
}

bool FrontInterface::Handle_Command(uint32_t command) {
  // Also holds back Enter and Escape while the quit question is open, so a second Escape cannot
  // ask again.
  if (!ButtonsOn) return false;
  switch (command) {
    case COMMAND_NEXT:
      Play_Click();
      Task->Go_Next_Step();
      return true;
    case COMMAND_EXIT:
      Play_Click();
      Light_Buttons(Buttons, Texts, {FRONT_TEXTS[0], FRONT_TEXTS[1]}, false);
      ButtonsOn = false;
      View->Ask_Quit();
      return true;
    default:
      return false;
  }
}

// ---- end ----

const char* const EndInterface::PAGES[5] = {
    "https://www.tessival.net/buy/retailer1",
    "https://www.tessival.net/buy/retailer2",
    "https://www.tessival.net/buy/retailer3",
    "https://www.tessival.net/store",
    "https://www.tessival.net/",
};

// A negative elapsed time means not started, so the first call only sets it to 0. After that a
// frame of 2 seconds adds 0.5. Exactly 30 is not yet over: with such long frames, 60 steps reach
// 30.0 and the 61st ends it.
bool EndInterface::Step_Countdown(float& elapsed, float frame_seconds) {
  if (elapsed < 0.0f) {
    elapsed = 0.0f;
    return false;
  }
  // A step that is no number or negative adds nothing; a long one at most half a second.
  float step = std::isfinite(frame_seconds) && frame_seconds > 0.0f ? frame_seconds : 0.0f;
  if (step > LONGEST_STEP) step = LONGEST_STEP;
  elapsed += step;
  return elapsed > COUNTDOWN_SECONDS;
}

// Rounds to the nearest second: 0 elapsed shows 30, 0.6 gives 29.9 and shows 29.
int EndInterface::Seconds_Left(float elapsed) { return int(COUNTDOWN_SECONDS - elapsed + 0.5f); }

EndInterface::EndInterface(AvatarViewClass* view) : ModelScreenClass(view, "FE_End", "FE_End.ini") {
  // The order fixes the commands: entry n sends n + 1, so "LOGO00" sends 1 and "EXIT" sends 6.
  // Entries 0 to 4 must stay in step with PAGES.
  static const char* const parts[COMMAND_EXIT] = {"LOGO00", "LOGO01", "LOGO02", "LOGO03", "WEBSITE_BUTTON", "EXIT"};
  for (int n = 0; n < COMMAND_EXIT; ++n) {
    SubObjectButtonClass* button = ui_screen::Add_Part_Button(*this, Model, parts[n], 5, 3, uint32_t(n + 1));
    if (button != nullptr) Set_Render_Obj_Emissive(button->Peek_Render_Object(), 0.85f, 0.85f, 0.85f);
  }
  Add_Key(Key(KEY_ESCAPE), COMMAND_EXIT);
  Add_Key(Key(KEY_ENTER), COMMAND_EXIT);
}

void EndInterface::Think() {
  if (Step_Countdown(Elapsed, float(QF3D::Get_Frame_Time()) / 1000.0f)) Task->Quit();
  char text[32];
  std::snprintf(text, sizeof(text), "Exit in %d sec", Seconds_Left(Elapsed));
  if (Texts.Find("EXIT_BUTTON") != nullptr) Texts.Change("EXIT_BUTTON", text);
}

bool EndInterface::Handle_Command(uint32_t command) {
  if (command < 1 || command > uint32_t(COMMAND_EXIT)) return false;
  // Command 4 picks PAGES[3]. The address is only stored here; it is opened after the program has
  // shut down.
  if (command < uint32_t(COMMAND_EXIT)) Set_Exit_Page(PAGES[command - 1]);
  Task->Quit();
  return true;
}
