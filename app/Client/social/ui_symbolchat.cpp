#include "app/Client/social/ui_symbolchat.h"

#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Audio/sound_library.h"
#include "base/report/debug_report.h"

OptionPopupBase::OptionPopupBase(void* owner) : InterfaceClass(owner) {}

bool OptionPopupBase::Handle_Command(uint32_t command) {
  if (command == 0) return false;
  Choice = command;
  SoundLibraryClass::Play_Sound("fontclick.wav", 2);
  return true;
}

void OptionPopupBase::Open_At(float mouse_x, float mouse_y) {
  if (Open) return;
  X = mouse_x * 640.0f - 320.0f;
  Y = 240.0f - mouse_y * 480.0f;
  Open = true;
  SoundLibraryClass::Play_Sound("fontclick.wav", 2);
}

void OptionPopupBase::Close() { Open = false; }

uint32_t OptionPopupBase::Popup_Take_Choice() {
  const uint32_t choice = Choice;
  Choice = 0;
  return choice;
}

void OptionPopupInterface::Set_Options(const std::vector<std::string>& texts) {
  if (Open) return;
  Options.clear();
  for (const std::string& text : texts) {
    Option option;
    option.Id = static_cast<uint32_t>(Options.size() + 1);
    option.Text = text;
    Options.push_back(option);
  }
}

void PlayerActionPopupInterface::Rebuild() {
  if (Open) return;
  Options.clear();
  for (const char* text : {"Cancel", "Chat", "Trade"}) {
    Option option;
    option.Id = static_cast<uint32_t>(Options.size() + 1);
    option.Text = text;
    Options.push_back(option);
  }
}

void SymbolChatInterface::Rebuild() {
  if (Open) return;
  INIClass ini;
  ini.Load_File(FILE_NAME);
  Load_Symbols(ini);
}

bool SymbolChatInterface::Load_Symbols(const INIClass& ini) {
  Options.clear();
  if (ini.Section_Count() == 0) {
    Fail_If_Reported("Symbol Chat: symbolchatdef.ini file not found", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  static const char* const groups[] = {"GENERIC", "TEAM", "CONTEXT"};
  for (int g = 0; g < 3; ++g) {
    for (int n = 0;; ++n) {
      char section[64];
      std::snprintf(section, sizeof(section), "%s_INFO_%d", groups[g], n);
      if (ini.Find_Section(section) == nullptr) break;
      const StringClass text = ini.Get_String(section, "SymbolString", "");
      const StringClass asset = ini.Get_String(section, "SymbolAsset", "");
      const char* asset_text = asset.Peek_Buffer() != nullptr ? asset.Peek_Buffer() : "";
      // A cut asset would name another one: the symbol is left out.
      if (std::strlen(asset_text) > MAX_ASSET) {
        Fail_If_Reported("symbol asset longer than 31 characters left out", TESS_SOURCE_NAME, __LINE__);
        continue;
      }
      Option option;
      option.Id = static_cast<uint32_t>(Options.size() + 1);
      option.Group = g;
      option.Text = text.Peek_Buffer() != nullptr ? text.Peek_Buffer() : "";
      option.Asset = asset_text;
      option.Context = g == 2;
      Options.push_back(option);
    }
  }
  return true;
}

uint32_t SymbolChatInterface::Take_Choice(char* asset, size_t size, bool* context) {
  const uint32_t choice = Popup_Take_Choice();
  if (choice == 0) return 0;
  for (const Option& option : Options) {
    if (option.Id != choice) continue;
    if (asset != nullptr && size > 0) {
      const size_t n = std::min(size - 1, option.Asset.size());
      std::memcpy(asset, option.Asset.data(), n);
      asset[n] = '\0';
    }
    if (context != nullptr) *context = option.Context;
    break;
  }
  return choice;
}

void SymbolChatInterface::Update_Click(bool over_popup, bool button_down) {
  if (!Open || over_popup) return;
  if (button_down) {
    Close();
    Choice = 0;
  }
}
