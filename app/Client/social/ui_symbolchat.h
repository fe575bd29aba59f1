#pragma once
// Three small popup menus that open at the mouse pointer and return the option clicked: the option
// popup (a list of texts given by its owner), the player-action popup ("Cancel", "Chat", "Trade") and the
// symbol chat, whose short messages ("symbols") come from "symbolchatdef.ini" in three groups, GENERIC,
// TEAM and CONTEXT (sections "<GROUP>_INFO_<n>" from 0 up to the first missing one, with the keys
// "SymbolString", the text shown, and "SymbolAsset", the text returned to the owner).
//
// Each option's command id is its number, 1 up in order of creation; the choice is 0 until an option
// is clicked and is reset when taken. Options are rebuilt only while the popup is inactive.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"

class INIClass;

class OptionPopupBase : public InterfaceClass {
 public:
  struct Option {
    uint32_t Id = 0;
    int Group = 0;  // the symbol group (0 outside the symbol chat)
    std::string Text;
    std::string Asset;
    bool Context = false;
  };
  explicit OptionPopupBase(void* owner);

  // Id 0 (the background) is not handled; any other becomes the choice.
  bool Handle_Command(uint32_t command) override;
  // Shown at the mouse (layout units), or hidden.
  void Open_At(float mouse_x, float mouse_y);
  void Close();
  bool Is_Open() const { return Open; }
  uint32_t Popup_Take_Choice();
  const std::vector<Option>& Get_Options() const { return Options; }
  float Get_X() const { return X; }
  float Get_Y() const { return Y; }

 protected:
  std::vector<Option> Options;
  uint32_t Choice = 0;
  bool Open = false;
  float X = 0.0f, Y = 0.0f;
};

class OptionPopupInterface : public OptionPopupBase {
 public:
  using OptionPopupBase::OptionPopupBase;
  // Only while closed.
  void Set_Options(const std::vector<std::string>& texts);
};

class PlayerActionPopupInterface : public OptionPopupBase {
 public:
  using OptionPopupBase::OptionPopupBase;
  void Rebuild();
};

class SymbolChatInterface : public OptionPopupBase {
 public:
  static constexpr const char* FILE_NAME = "symbolchatdef.ini";
  // The owner's buffer holds 32 characters: longer assets are left out when the file is read.
  static constexpr size_t MAX_ASSET = 31;

  using OptionPopupBase::OptionPopupBase;
  // Only while closed: the symbols of "symbolchatdef.ini" (through the file factory).
  void Rebuild();
  // The symbols of a loaded file; false when it holds no section (reported, no symbol).
  bool Load_Symbols(const INIClass& ini);
  // The choice (reset); for a non-zero one its asset into the buffer (cut to fit, terminated) and its
  // context flag.
  uint32_t Take_Choice(char* asset, size_t size, bool* context);
  // A click outside the open popup closes it without a choice.
  void Update_Click(bool over_popup, bool button_down);
};
