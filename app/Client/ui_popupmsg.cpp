/*
 * Runs the closing screen: logo buttons that open web pages, an exit button and a countdown, all
 * of which end in the login task's Quit. Think advances the countdown each time it is called,
 * while Handle_Command answers the buttons and Escape. Without the model there are no buttons or
 * texts, but the countdown and Escape still work.
 */
#include "app/Client/ui_popupmsg.h"

#include <cmath>
#include <cstdio>

#include "app/Client/charview.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/web_pages.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

using namespace ui_screen;

// The order must match the logo parts in the constructor: "logo02" sends command 3, which opens
// entry 2.
const char* const PopupMessageInterface::SITES[NUM_SITES] = {
    "https://www.tessival.net/shop/first",
    "https://www.tessival.net/shop/second",
    "https://www.tessival.net/shop/third",
    "https://www.tessival.net/store",
};

PopupMessageInterface::PopupMessageInterface(CharacterViewClass* view, const LayerClass&)
    : InterfaceClass(view), View(view), Task(Login_Task_Of(view)) {
  LocalInterfaceSort sort(this);
  View->Remove_All_View_RObjs();
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj("end_screen00") : nullptr;
  if (Model == nullptr) DEBUG_WARN("Screens", "no end screen model \"end_screen00\"");
  else Add_Render_Object(Model);
  Texts.Load("end_screen00.ini", Model);
  static const char* const parts[COMMAND_EXIT] = {"logo00", "logo01", "logo02", "logo03", "exit"};
  for (uint32_t n = 0; n < COMMAND_EXIT; ++n) {
    SubObjectButtonClass* button = Add_Part_Button(*this, Model, parts[n], 5, 3, n + 1);
    if (button != nullptr) Set_Render_Obj_Emissive(button->Peek_Render_Object(), 0.85f, 0.85f, 0.85f);
  }
  Add_Key(Key(KEY_ESCAPE), COMMAND_EXIT);
}

PopupMessageInterface::~PopupMessageInterface() {
  if (Is_Active()) Deactivate();
  // The texts go first, while the model they belong to is still held here.
  Texts.Release();
  if (Model != nullptr) {
    Remove_Render_Object(Model);
    Model->Release_Ref();
  }
}

void PopupMessageInterface::Open_Site(int site) {
  if (REPORT_IF(!(site >= 0 && site < NUM_SITES))) return;  // an empty address
  WebBrowserPagesClass::Get_Instance().Set_Request_Text(SITES[site], false);
}

void PopupMessageInterface::Think() {
  // A negative Elapsed means the countdown has not begun; the first call only zeroes it, so that
  // frame's time is not counted.
  if (Elapsed < 0.0f) {
    Elapsed = 0.0f;
  } else {
    const float step = Frame_Seconds();
    // The cap keeps one stalled frame from using up the countdown.
    Elapsed += step > LONGEST_STEP ? LONGEST_STEP : step;
    if (Elapsed > COUNTDOWN_SECONDS && Task != nullptr) Task->Quit();
  }
  char text[32];
  // Adding 0.5 rounds to the nearest second: 7.6 left shows 8, 7.4 shows 7.
  std::snprintf(text, sizeof(text), "Exit in %d sec", int(COUNTDOWN_SECONDS - Elapsed + 0.5f));
  // Looking first avoids the warning Change would otherwise report on every frame.
  if (Texts.Find("EXIT_end_screen00") != nullptr) Texts.Change("EXIT_end_screen00", text);
}

bool PopupMessageInterface::Handle_Command(uint32_t command) {
  if (command < 1 || command > COMMAND_EXIT) return false;
  if (command < COMMAND_EXIT) Open_Site(int(command) - 1);
  // A logo command quits as well, after its page request has been set.
  if (Task != nullptr) Task->Quit();
  return true;
}
