#pragma once
// The common part of the chat service's windows (friends, ignore list, private channels, channel
// members, guild and guild list): the chat panel that opened them and its session link, the chat
// requests they send, the click sounds, and a record of what each window shows (texts, their intensity
// and font, enabled buttons) so that a window behaves the same whether or not its model has the parts.
//
// The one-line text popup these windows ask names and texts with belongs to the slot windows, an area
// this folder does not reach: the program's start-up makes it through ChatWorldHooks::Create_Text_Entry.
// Without that hook a window simply has no popup.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/Client/social/ui_chat_panel_base.h"

class ChatPanelInterface;
class ChatSessionLink;
class FontSys;
class GadgetSlider;
class ViewClass;

// The popup as the windows use it: results 0 open, 1 cancelled, 2 confirmed.
class TextEntryPopup {
 public:
  enum : int32_t { RESULT_OPEN = 0, RESULT_CANCELLED = 1, RESULT_CONFIRMED = 2 };
  virtual ~TextEntryPopup() = default;
  // The popup's own window (activated, deactivated and moved between views by its owner).
  virtual InterfaceClass* Window() = 0;
  virtual void Set_Title(const char* text) = 0;
  virtual void Set_Text(const char* text) = 0;
  virtual std::string Get_Text() = 0;
  virtual int32_t Get_Result() = 0;
};
// Made for the view with the entry mode (0 digits, 1 a player's name, other any text), the longest text
// and whether a name is shown formatted; null without the start-up's hook.
TextEntryPopup* Create_Text_Entry_Popup(ViewClass* view, int32_t mode, int32_t max_length, bool name_format);

// Sorted copies of a list: each record in list order goes before the first entry it sorts before, so
// equal records keep their arrival order.
template <class Record, class Less>
std::vector<Record> Sorted_Copy(const std::vector<Record>& list, Less less) {
  std::vector<Record> sorted;
  sorted.reserve(list.size());
  for (const Record& record : list) {
    auto at = sorted.begin();
    while (at != sorted.end() && !less(record, *at)) ++at;
    sorted.insert(at, record);
  }
  return sorted;
}

class SocialDialogBase : public ChatPanelBaseClass {
 public:
  static constexpr const char* CLICK_SOUND = "Roll_Select02b.wav";
  static constexpr const char* TOGGLE_SOUND = "fontclick.wav";
  // The button state bit of list lines: no highlight colour of their own.
  static constexpr uint32_t LINE_BUTTON_BIT = 0x400;

  // The panel may be null in tests; the link is the panel's.
  explicit SocialDialogBase(ChatPanelInterface* panel);
  // A window of the game client itself, without a chat panel: its keys are the client's.
  SocialDialogBase(ChatPanelInterface* panel, void* key_context);

  virtual void Load_Layout() = 0;
  // The per-frame work while active.
  virtual void Update() {}
  void Think() override;

  // What the window shows, as it last set it.
  std::string Get_Shown_Text(const std::string& name) const;
  float Get_Text_Intensity(const std::string& name) const;
  bool Is_Text_Alt(const std::string& name) const;
  bool Is_Text_Underlined(const std::string& name) const;
  bool Is_Button_Enabled(uint32_t command) const;
  bool Is_Button_Hidden(uint32_t command) const;
  ChatPanelInterface* Peek_Panel() const { return Panel; }

 protected:
  ChatSessionLink* Link() const;
  void Play(const char* sound);
  // A chat request of that kind with the player id of the session's Start message.
  void Send_Request(int32_t kind, const std::string& player = {}, const std::string& channel = {},
                    const std::string& text = {});
  // A chat line of the player (chat type 3, no target), as the guild commands go.
  void Send_Chat_Command(const std::string& text);

  SubObjectButtonClass* Add_Tip_Button(uint32_t command, const char* name, const char* section, const char* key);
  void Set_Button_Enabled(uint32_t command, bool on);
  void Set_Button_Hidden(uint32_t command, bool hidden);
  void Set_Tip(uint32_t command, const char* section, const char* key);
  void Mark_Line_Button(uint32_t command);
  // Whether the mouse is over the button of that command.
  bool Is_Mouse_Over(uint32_t command) const;
  void Unhighlight(uint32_t command);

  FontSys* Find_Text(const std::string& name) const;
  void Show_Text(const std::string& name, const std::string& text);
  // A wrapped text re-made with the new string.
  void Show_Wrapped_Text(const std::string& name, const std::string& text);
  void Set_Text_Intensity(const std::string& name, float intensity);
  void Set_Text_Alt(const std::string& name, bool alt);
  // The text's underscore mark shown or hidden.
  void Set_Text_Underline(const std::string& name, bool on);
  // A slider bound to slider 0 of the model when the model has one.
  GadgetSlider* Add_Model_Slider(uint32_t command);
  // The slider's whole top line, never below 0 nor past `count - lines`.
  static int Slider_Line(GadgetSlider* slider, int count, int lines);
  // The window moves to the view only when it is another one than its own.
  void Set_View_If_Changed(ViewClass* view, bool activate);
  // Popups follow the window between views.
  void Move_Popup(TextEntryPopup* popup, ViewClass* view);
  static void Drop_Popup(TextEntryPopup*& popup);
  static bool Popup_Active(TextEntryPopup* popup);

  ChatPanelInterface* Panel;

 private:
  struct TextState {
    std::string Text;
    float Intensity = 1.0f;
    bool Alt = false;
    bool Underline = false;
  };
  std::map<std::string, TextState> Texts;
  std::map<uint32_t, bool> Enabled;
  std::map<uint32_t, bool> Hidden;
};
