#include "Tools/Pelloran/screen_parts.h"

#include "app/Audio/sound_library.h"
#include "app/Client/font_ini_loader.h"
#include "app/Client/font_manager.h"
#include "app/Client/font_sys.h"
#include "app/Client/interface_view.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/ro_funcs.h"
#include "app/dbgmgr/debug_report.h"
#include "engine/core/rendobj.h"

namespace creator_screen {

void ScreenTexts::Load(const char* ini_name, RenderObjClass* model) {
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
  if (fonts == nullptr || Model == nullptr) return nullptr;
  TextSetClass* set = fonts->Find_Text_Set(Model);
  return set != nullptr ? set->Find_Text(name) : nullptr;
}

void ScreenTexts::Set_Alpha(const char* name, float alpha) const {
  if (FontSys* text = Find(name)) text->Set_Alpha_Factor(alpha);
}

bool ScreenTexts::Change(const char* name, const char* text) const {
  FontSys* found = Find(name);
  if (found == nullptr) {
    DEBUG_WARN("Creator", "no screen text \"%s\"", name);
    return false;
  }
  found->Change_Text(text, 0);
  return true;
}

SubObjectButtonClass* Add_Sub_Object_Button(InterfaceClass& screen, RenderObjClass* model, const char* name,
                                            uint32_t event_mask, uint32_t button_flags, uint32_t command) {
  if (model == nullptr) return nullptr;
  auto* button = new SubObjectButtonClass(model, name, event_mask, button_flags);
  if (button->Peek_Render_Object() == nullptr) {
    DEBUG_WARN("Creator", "the screen model \"%s\" has no part \"%s\"", model->Get_Name(), name);
    delete button;
    return nullptr;
  }
  Make_Render_Obj_Unique(button->Peek_Render_Object(), false);
  screen.Add_Gadget(button, command);
  return button;
}

void Light_Buttons(const std::vector<SubObjectButtonClass*>& buttons, const ScreenTexts& texts,
                   const std::vector<const char*>& text_names, bool on) {
  for (SubObjectButtonClass* button : buttons)
    if (button != nullptr) button->Set_Enabled(on);
  for (const char* name : text_names) texts.Set_Alpha(name, on ? 1.0f : DIM_ALPHA);
}

void Play_Click() { SoundLibraryClass::Play_Sound(CLICK_SOUND, 2); }

}  // namespace creator_screen
