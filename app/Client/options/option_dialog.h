#pragma once
// The common part of the option, help and petition dialogs: the chat panel that opened them (the
// dialogs ask it for the next screen), the session's services, and small helpers for the click sound,
// the panel state and the model's texts. A window keeps what it shows in its own members, so that it
// works the same whether or not its model has the parts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/Client/options/option_services.h"
#include "app/Client/social/ui_chat_panel_base.h"

class ChatPanelInterface;
class FontSys;

class OptionDialogBase : public ChatPanelBaseClass {
 public:
  static constexpr const char* CLICK_SOUND = "Roll_Select02b.wav";
  static constexpr const char* TOGGLE_SOUND = "fontclick.wav";

  // The owner is the panel's own (the game client); the panel may be null (a window without one asks
  // for no next screen).
  OptionDialogBase(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services);

  virtual void Load_Layout() = 0;
  // The text a named text of the model shows (as last set by this window); "" when never set.
  std::string Get_Shown_Text(const char* name) const;
  // Whether the dialog asked for the chat panel's state (0 none).
  OptionServices* Peek_Services() const { return Services.get(); }
  bool Is_Text_Hidden(const char* name) const;
  float Get_Text_Opacity(const char* name) const;

 protected:
  void Click() { Services->Play_Sound(CLICK_SOUND); }
  void Ask_Panel_State(int state);
  // Sets a named text of the model (reported when the model lacks it; the window keeps the text).
  void Show_Text(const char* name, const std::string& text);
  // Only records the text (a wrapped text the caller replaces itself).
  void Note_Text(const char* name, const std::string& text) { Texts[name].Text = text; }
  void Hide_Text(const char* name, bool hidden);
  void Set_Text_Opacity(const char* name, float opacity);
  FontSys* Find_Text(const char* name);
  // The background without drag handle, Escape bound to the command.
  void Add_Escape(uint32_t command);
  void Bind_Key(uint16_t code, uint16_t flags, uint32_t command);

  ChatPanelInterface* Panel;
  std::shared_ptr<OptionServices> Services;

 private:
  struct TextState {
    std::string Text;
    bool Hidden = false;
    float Opacity = 1.0f;
  };
  std::map<std::string, TextState> Texts;
};
