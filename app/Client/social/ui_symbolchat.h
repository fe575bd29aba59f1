#pragma once
// Three small popup menus that open at the mouse pointer and return the option clicked: the option
// popup (a list of texts given by its owner), the player-action popup ("Cancel", "Chat", "Trade") and the
// symbol chat, whose short messages ("symbols") come from "symbolchatdef.ini" in three groups, GENERIC,
// TEAM and CONTEXT (sections "<GROUP>_INFO_<n>" from 0 up to the first missing one, with the keys
// "SymbolString", the text shown, and "SymbolAsset", the text returned to the owner).
//
// Each popup is a dynamic window ("SYMBOL_CHAT_WINDOW" of "dynawin.ini") holding one section window per
// group ("SYMBOL_CHAT_SECTION"), each option a row of its section ("SYMBOL_CHAT_OPTION") with its text
// (the text entries "Symbol_Chat_Default" and "Symbol_Chat_Unusable" of "fc_symbolchat.ini") and a
// button over it. A background gadget over the whole window (command 0) keeps clicks beside the options.
//
// Each option's command id is its number, 1 up in order of creation; the choice is 0 until an option
// is clicked and is reset when taken. Options are rebuilt only while the popup is inactive.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/interface_view.h"

class DynamicWindowClass;
class DynamicWindowGadget;
class INIClass;

class OptionPopupBase : public InterfaceClass {
 public:
  static constexpr const char* LAYOUT_INI = "fc_symbolchat.ini";
  static constexpr uint32_t BACKGROUND_EVENT_MASK = 0x55;
  static constexpr uint32_t BUTTON_FLAGS = 3;
  static constexpr int WINDOW_SORT_LEVEL = 3;
  static constexpr int CHILD_SORT_LEVEL = 8;

  struct Option {
    uint32_t Id = 0;
    int Group = 0;  // the symbol group (0 outside the symbol chat)
    std::string Text;
    std::string Asset;
    bool Context = false;
    RefPtr<DynamicWindowClass> Window;  // the option's row
    DynamicWindowGadget* Button = nullptr;
  };
  // sections: how many section windows the main window holds (one per symbol group).
  OptionPopupBase(void* owner, int sections);

  // Popup_Handle_Command, which all three popups share.
  bool Handle_Command(uint32_t command) override;
  // Id 0 (the background) is not handled; any other becomes the choice.
  bool Popup_Handle_Command(uint32_t command);
  // Shown at the mouse pointer.
  void Activate() override;
  void Deactivate() override;
  // Shown at a mouse position (screen fractions from the top-left), or hidden.
  void Open_At(float mouse_x, float mouse_y);
  void Close();
  bool Is_Open() const { return Open; }
  uint32_t Popup_Take_Choice();
  const std::vector<Option>& Get_Options() const { return Options; }
  float Get_X() const { return X; }
  float Get_Y() const { return Y; }
  DynamicWindowClass* Peek_Main_Window() const { return MainWindow.Peek(); }
  DynamicWindowClass* Peek_Section(int group) const;
  DynamicWindowGadget* Peek_Background() const { return Background; }

 protected:
  ~OptionPopupBase() override;
  // One option row: its text in the style, its button with the event mask and sort order.
  void Add_Option(Option option, const char* style, uint32_t event_mask, int sort_order);
  void Clear_Options();

  std::vector<Option> Options;
  uint32_t Choice = 0;
  bool Open = false;
  float X = 0.0f, Y = 0.0f;

 private:
  RefPtr<DynamicWindowClass> MainWindow;
  std::vector<RefPtr<DynamicWindowClass>> Sections;
  DynamicWindowGadget* Background = nullptr;
};

class OptionPopupInterface : public OptionPopupBase {
 public:
  explicit OptionPopupInterface(void* owner) : OptionPopupBase(owner, 1) {}
  // Only while closed.
  void Set_Options(const std::vector<std::string>& texts);
};

class PlayerActionPopupInterface : public OptionPopupBase {
 public:
  explicit PlayerActionPopupInterface(void* owner) : OptionPopupBase(owner, 1) {}
  void Rebuild();
};

class SymbolChatInterface : public OptionPopupBase {
 public:
  static constexpr const char* FILE_NAME = "symbolchatdef.ini";
  // The owner's buffer holds 32 characters: longer assets are left out when the file is read.
  static constexpr size_t MAX_ASSET = 31;

  explicit SymbolChatInterface(void* owner) : OptionPopupBase(owner, 3) {}
  // Only while closed: the symbols of "symbolchatdef.ini" (through the file factory).
  void Rebuild();
  // The symbols of a loaded file; false when it holds no section (reported, no symbol).
  bool Load_Symbols(const INIClass& ini);
  // The choice (reset); for a non-zero one its asset into the buffer (cut to fit, terminated) and its
  // context flag.
  uint32_t Take_Choice(char* asset, size_t size, bool* context);
  void Activate() override;
  void Deactivate() override;
  // Each frame while open: a mouse button pressed outside the popup closes it without a choice. The
  // press that opened it (still held when it opens, outside it) does not count: the buttons must have
  // been up once since it opened.
  void Think() override;
  void Update_Click(bool over_popup, bool button_down);
  void Set_View(ViewClass* view, bool activate) override;

 private:
  bool ButtonsReleased = false;
};
