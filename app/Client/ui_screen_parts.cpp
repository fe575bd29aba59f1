/*
 * Gives screens their common handling of model texts, part buttons, description checks and session
 * services. ScreenTexts ties a loaded text file to a model and holds a reference to that model
 * until Release, so its lookups work only between Load and Release. The helpers accept a missing
 * view, model or task and return null, false or zero. Session calls go through one global pointer
 * that falls back to a built-in default.
 */
#include "app/Client/ui_screen_parts.h"

#include <cmath>
#include <string>

#include "app/Audio/sound_library.h"
#include "app/Client/charview.h"
#include "app/Client/font_ini_loader.h"
#include "app/Client/font_manager.h"
#include "app/Client/font_sys.h"
#include "app/Client/gadget.h"
#include "app/Client/interface_view.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/tasks/tsk_login.h"
#include "base/report/debug_report.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

FrontEndSessionServices g_no_services;
// Not owned: whoever installs services must keep them alive until others are installed. Null
// selects g_no_services.
FrontEndSessionServices* g_services = nullptr;

}  // namespace

namespace ui_screen {

void ScreenTexts::Load(const char* ini_name, RenderObjClass* model) {
  // Lets go of the previous file and model, so Load may be called again on the same object. The
  // file name must not be null, since it is copied into a string.
  Release();
  IniName = ini_name;
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(ini_name);
  if (model == nullptr) return;
  Model = model;
  Model->Add_Ref();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(Model);
}

void ScreenTexts::Release() {
  if (Model != nullptr) {
    // The texts are looked up by model, so they are removed before the reference that keeps the
    // model alive is dropped. Clearing both members makes a second Release do nothing.
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Model);
    Model->Release_Ref();
    Model = nullptr;
  }
  if (!IniName.empty()) {
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(IniName.c_str());
    IniName.clear();
  }
}

FontSys* ScreenTexts::Find(const char* name) const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts == nullptr || Model == nullptr || name == nullptr) return nullptr;
  TextSetClass* set = fonts->Find_Text_Set(Model);
  return set != nullptr ? set->Find_Text(name) : nullptr;
}

void ScreenTexts::Set_Alpha(const char* name, float alpha) const {
  if (FontSys* text = Find(name)) text->Set_Alpha_Factor(alpha);
}

bool ScreenTexts::Change(const char* name, const char* text) const {
  FontSys* found = Find(name);
  if (found == nullptr) {
    DEBUG_WARN("Screens", "no screen text \"%s\"", name != nullptr ? name : "(null)");
    return false;
  }
  // A wrapped entry (its name begins with an upper-case W) is laid out again in lines of its width;
  // a blank one keeps its lines, each blanked, so that it can be found and filled again. A plain text
  // takes the string as it is.
  if (name[0] == 'W') {
    FontManagerClass* fonts = FontManagerClass::Get_Instance();
    if (TextSetClass* set = fonts != nullptr ? fonts->Find_Text_Set(Model) : nullptr) {
      // Null, empty and all-space strings count as blank.
      const bool blank = text == nullptr || std::string(text).find_first_not_of(' ') == std::string::npos;
      if (!blank) {
        set->Replace_String(name, text);
        return true;
      }
      // Lines are named after the entry with a number: "WNOTE" has "WNOTE_0", "WNOTE_1" and so on.
      // The numbering must have no gaps, as the first missing one ends the loop.
      for (int line = 0;; ++line) {
        FontSys* shown = set->Find_Text((std::string(name) + "_" + std::to_string(line)).c_str());
        if (shown == nullptr) break;
        shown->Change_Text(" ", 0);
      }
      // With no numbered lines nothing was blanked, so the entry itself is changed below.
      if (set->Find_Text((std::string(name) + "_0").c_str()) != nullptr) return true;
    }
  }
  found->Change_Text(text, 0);
  return true;
}

SubObjectButtonClass* Add_Part_Button(InterfaceClass& screen, RenderObjClass* model, const char* name,
                                      uint32_t event_mask, uint32_t button_flags, uint32_t command) {
  if (model == nullptr || name == nullptr) return nullptr;
  auto* button = new SubObjectButtonClass(model, name, event_mask, button_flags);
  // Whether the part exists shows only after the button is built, so a button without one is
  // destroyed here before the screen ever gets it.
  if (button->Peek_Render_Object() == nullptr) {
    DEBUG_WARN("Screens", "the screen model \"%s\" has no part \"%s\"", model->Get_Name(), name);
    Destroy_Gadget(button);
    return nullptr;
  }
  Make_Render_Obj_Unique(button->Peek_Render_Object(), false);
  screen.Add_Gadget(button, command);
  return button;
}

InputEvent Key(uint16_t code) {
  InputEvent key{};
  key.Code = code;
  return key;
}

LoginTaskClass* Login_Task_Of(CharacterViewClass* view) {
  // The cast is unchecked: the view's task must really be a LoginTaskClass.
  auto* task = view != nullptr ? static_cast<LoginTaskClass*>(view->Get_Task()) : nullptr;
  if (task == nullptr) DEBUG_WARN("Screens", "the screen's view has no login task");
  return task;
}

bool Sanitize_Desc(AvatarDescClass& desc) {
  bool changed = false;
  // A bad value becomes 0 and is not clamped to the nearest limit: race 3 turns into 0, not 2.
  auto keep = [&changed](auto& value, int low, int high) {
    if (value >= low && value <= high) return;
    value = 0;
    changed = true;
  };
  keep(desc.race, 0, 2);
  keep(desc.profession, 0, 2);
  keep(desc.gender, 0, 1);
  keep(desc.body_type, 0, 2);
  keep(desc.pants_type, 0, 2);
  for (int8_t* part : {&desc.head_type, &desc.hair_num, &desc.ear_num, &desc.goggle_num, &desc.beard_num,
                       &desc.weapon_hip_num, &desc.weapon_unique_num, &desc.weapon_back_num, &desc.head_texture_num,
                       &desc.tattoo_texture_num})
    keep(*part, 0, 127);
  return changed;
}

bool Dialog_Open(CharacterViewClass* view) {
  InterfaceClass* box = view != nullptr ? view->Get_Dialog_Box() : nullptr;
  return box != nullptr && box->Is_Active();
}

void Play(const char* sound) { SoundLibraryClass::Play_Sound(sound, 2); }

float Frame_Seconds() {
  // The frame time is in milliseconds: 25 becomes 0.025. Callers can add the result to a running
  // time without it ever going backwards.
  const float dt = float(QF3D::Get_Frame_Time()) * 0.001f;
  return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
}

GadgetClass* Flashing_Under_Pointer(FlashingGadgetEvent* event) {
  if (REPORT_IF(!event)) return nullptr;
  GadgetClass* gadget = event->Gadget;
  if (REPORT_IF(!gadget)) return nullptr;
  return gadget->Has_Flash() && (gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) != 0 ? gadget : nullptr;
}

}  // namespace ui_screen

FrontEndSessionServices& Session_Services() { return g_services != nullptr ? *g_services : g_no_services; }

FrontEndSessionServices* Set_Session_Services(FrontEndSessionServices* services) {
  FrontEndSessionServices* previous = g_services;
  g_services = services;
  return previous;
}

std::vector<GalaxyEntryClass> FrontEndSessionServices::Get_Galaxies(LoginTaskClass* task) {
  if (task == nullptr) return {};
  // Begin and end come from two separate calls, so the task must return a reference to one and the
  // same list. The caller gets its own copy, which later changes to the task's list do not touch.
  return std::vector<GalaxyEntryClass>(task->Get_Galaxies().begin(), task->Get_Galaxies().end());
}

int FrontEndSessionServices::Take_Reply(LoginTaskClass* task, int& error) {
  if (task == nullptr || task->Get_Reply_Status() == 0) return 0;
  // Status and error code are read before Clear_Reply discards the reply. When there is none,
  // error is left untouched, so callers should look at it only after a nonzero result.
  const int status = task->Get_Reply_Status();
  error = task->Get_Server_Error_Code();
  task->Clear_Reply();
  return status;
}
