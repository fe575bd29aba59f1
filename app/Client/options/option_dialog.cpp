/*
 * Keeps the state of each named text in a map and passes every change on to the model's font when
 * there is one. The getters answer from the map alone, so a window behaves the same without a mesh
 * or font manager.
 */
#include "app/Client/options/option_dialog.h"

#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/input/input_event.h"

// Services must not be null, because Click uses it unchecked.
OptionDialogBase::OptionDialogBase(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services)
    : ChatPanelBaseClass(panel != nullptr ? panel->Get_Key_Context() : nullptr), Panel(panel), Services(std::move(services)) {}

void OptionDialogBase::Ask_Panel_State(int state) {
  if (Panel != nullptr) Panel->Set_Panel_State(state);
}

// Null until a mesh is loaded. A text set before that stays in the map and is not sent to the
// model later.
FontSys* OptionDialogBase::Find_Text(const char* name) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  return fonts != nullptr && InterfaceMesh != nullptr ? fonts->Get_Text(name, InterfaceMesh) : nullptr;
}

void OptionDialogBase::Show_Text(const char* name, const std::string& text) {
  // A first use creates the entry with the defaults, shown and fully opaque.
  Texts[name].Text = text;
  if (FontSys* font = Find_Text(name)) font->Change_Text(text.c_str(), 0);
}

void OptionDialogBase::Hide_Text(const char* name, bool hidden) {
  Texts[name].Hidden = hidden;
  if (FontSys* font = Find_Text(name)) font->Set_Hidden(hidden);
}

void OptionDialogBase::Set_Text_Opacity(const char* name, float opacity) {
  Texts[name].Opacity = opacity;
  if (FontSys* font = Find_Text(name)) font->Set_Alpha_Factor(opacity);
}

std::string OptionDialogBase::Get_Shown_Text(const char* name) const {
  // Looks up with find so that asking about an unknown name adds no entry.
  auto it = Texts.find(name);
  return it == Texts.end() ? std::string() : it->second.Text;
}
bool OptionDialogBase::Is_Text_Hidden(const char* name) const {
  auto it = Texts.find(name);
  return it != Texts.end() && it->second.Hidden;
}
float OptionDialogBase::Get_Text_Opacity(const char* name) const {
  auto it = Texts.find(name);
  return it == Texts.end() ? 1.0f : it->second.Opacity;
}

void OptionDialogBase::Bind_Key(uint16_t code, uint16_t flags, uint32_t command) {
  InputEvent key;
  key.Code = code;
  key.Flags = flags;
  Add_Key(key, command);
}

void OptionDialogBase::Add_Escape(uint32_t command) { Bind_Key(27, 0, command); }
