/*
 * Builds popup menus out of dynamic windows and gadgets and turns a click on an option into a
 * number the owner polls for. A menu is filled while closed, with Clear_Options and then
 * Add_Option for each entry, and Open_At sizes, places and shows it. A click arrives in
 * Popup_Handle_Command, which keeps the option's id in Choice until Popup_Take_Choice reads and
 * resets it. Open guards the cycle: opening does nothing while it is set, closing nothing while it
 * is clear. The symbol chat also watches the mouse buttons from Think, to close on a press
 * elsewhere.
 */
#include "app/Client/social/ui_symbolchat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/interface_scene.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/math/vector2.h"

namespace {
constexpr const char* DEFAULT_STYLE = "Symbol_Chat_Default";
constexpr int OPTION_SORT_ORDER = -1001;  // the option popup's buttons
constexpr int OTHER_SORT_ORDER = -1;      // the action popup's and the symbol chat's
constexpr uint32_t SYMBOL_EVENT_MASK = 0x05;  // left press and release
}  // namespace

// The layout file loaded here is released in the destructor, so the two calls must stay paired.
// Each section is added at the index of its group, the same index Peek_Section takes.
OptionPopupBase::OptionPopupBase(void* owner, int sections) : InterfaceClass(owner) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(LAYOUT_INI);
  MainWindow = Create_Background_Window("SYMBOL_CHAT_WINDOW", WINDOW_SORT_LEVEL);
  for (int s = 0; s < sections; ++s) {
    auto section = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("SYMBOL_CHAT_SECTION"));
    section->Set_Sort_Level(1);
    MainWindow->Add_Element(section, s);
    Sections.push_back(section);
  }
  MainWindow->Set_Sort_Level(WINDOW_SORT_LEVEL);
  for (const RefPtr<DynamicWindowClass>& section : Sections) section->Set_Sort_Level(CHILD_SORT_LEVEL);
  Background = new DynamicWindowGadget(MainWindow.Peek(), BACKGROUND_EVENT_MASK, BUTTON_FLAGS, false);
  Add_Gadget(Background, 0);
}

// Options go before the sections, because Clear_Options still walks Sections.
// InterfaceClass::Deactivate is named outright; the derived parts are already destroyed, so no
// derived override could run from here.
OptionPopupBase::~OptionPopupBase() {
  if (Is_Active()) {
    InterfaceClass::Deactivate();
    if (MainWindow) MainWindow->Remove_From_Scene();
  }
  Clear_Options();
  for (RefPtr<DynamicWindowClass>& section : Sections) {
    section->Clear(false);
    section = nullptr;
  }
  Sections.clear();
  if (MainWindow) MainWindow->Clear(false);
  MainWindow = nullptr;
  if (Background != nullptr) {
    Remove_Gadget(Background);  // the interface owns it: removing destroys it
    Background = nullptr;
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(LAYOUT_INI);
}

DynamicWindowClass* OptionPopupBase::Peek_Section(int group) const {
  return group >= 0 && group < int(Sections.size()) ? Sections[size_t(group)].Peek() : nullptr;
}

void OptionPopupBase::Clear_Options() {
  for (Option& option : Options) {
    if (option.Button != nullptr) {
      // The button was built on a bare pointer to the row's window, so it goes first, while the
      // Option still holds a reference to that window.
      Remove_Gadget(option.Button);  // the interface owns it: removing destroys it
      option.Button = nullptr;
    }
  }
  Options.clear();
  for (RefPtr<DynamicWindowClass>& section : Sections) section->Clear(false);
}

// The caller must have set Id: it is both the row's place in its section and the command of its
// button. With a group that has no section, the row is not added to the window but the option is
// still stored.
void OptionPopupBase::Add_Option(Option option, const char* style, uint32_t event_mask, int sort_order) {
  DynamicWindowClass* section = Peek_Section(option.Group);
  option.Window = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("SYMBOL_CHAT_OPTION"));
  option.Window->Set_Sort_Level(CHILD_SORT_LEVEL);
  RefPtr<DynamicTextWindow> text = Create_Text_Window(style, option.Text.c_str(), DWF_EXPAND_X | DWF_EXPAND_Y);
  if (text) {
    text->Set_Sort_Level(CHILD_SORT_LEVEL);
    option.Window->Add_Element(text, 0);
  }
  if (section != nullptr) section->Add_Element(option.Window, int(option.Id));
  option.Button = new DynamicWindowGadget(option.Window.Peek(), event_mask, BUTTON_FLAGS, true);
  option.Button->Set_Sort_Order(sort_order);
  Add_Gadget(option.Button, option.Id);
  Options.push_back(std::move(option));
}

bool OptionPopupBase::Handle_Command(uint32_t command) { return Popup_Handle_Command(command); }

bool OptionPopupBase::Popup_Handle_Command(uint32_t command) {
  if (command == 0) return false;
  // A second click before the owner polls replaces the first. The popup is not closed here.
  Choice = command;
  SoundLibraryClass::Play_Sound("fontclick.wav", 2);
  return true;
}

void OptionPopupBase::Open_At(float mouse_x, float mouse_y) {
  if (Open) return;
  // Screen fractions become coordinates with the origin in the centre of a 640 by 480 screen and y
  // pointing up: (0.75, 0.25) gives 0.75 * 640 - 320 = 160 and 240 - 0.25 * 480 = 120.
  X = mouse_x * 640.0f - 320.0f;
  Y = 240.0f - mouse_y * 480.0f;
  Open = true;
  if (MainWindow) {
    LocalInterfaceSort sort(this);
    // Done at each opening, since the options may have been rebuilt since the last one.
    MainWindow->Resize(MainWindow->Get_Min_Size());
    MainWindow->Set_Position(Vector2(X, Y));
    SceneClass* scene = Get_View() != nullptr ? Get_View()->Get_Interface_Scene() : nullptr;
    if (scene != nullptr) MainWindow->Add_To_Scene(scene);
  }
  // The base class's method is named outright: the virtual Activate would find Open already set
  // and return without activating anything.
  if (Get_View() != nullptr && !Is_Active()) InterfaceClass::Activate();
  SoundLibraryClass::Play_Sound("fontclick.wav", 2);
}

// Choice is left as it is, so a click can still be taken after closing. The base class's
// Deactivate is named outright because the virtual one leads back here.
void OptionPopupBase::Close() {
  if (!Open) return;
  Open = false;
  if (Is_Active()) InterfaceClass::Deactivate();
  if (MainWindow) MainWindow->Remove_From_Scene();
}

void OptionPopupBase::Activate() {
  if (Open) return;
  float x = 0.5f, y = 0.5f;
  Input_Get_Mouse_Position(x, y);
  Open_At(x, y);
}

void OptionPopupBase::Deactivate() { Close(); }

uint32_t OptionPopupBase::Popup_Take_Choice() {
  const uint32_t choice = Choice;
  Choice = 0;
  return choice;
}

void OptionPopupInterface::Set_Options(const std::vector<std::string>& texts) {
  if (Open) return;
  Clear_Options();
  for (const std::string& text : texts) {
    Option option;
    // The list was just emptied, so ids start at 1 and cannot clash with 0, the background's
    // command.
    option.Id = static_cast<uint32_t>(Options.size() + 1);
    option.Text = text;
    Add_Option(std::move(option), DEFAULT_STYLE, BACKGROUND_EVENT_MASK, OPTION_SORT_ORDER);
  }
}

void PlayerActionPopupInterface::Rebuild() {
  if (Open) return;
  Clear_Options();
  // The order fixes the ids the owner receives: 1 for "Cancel", 2 for "Chat", 3 for "Trade".
  for (const char* text : {"Cancel", "Chat", "Trade"}) {
    Option option;
    option.Id = static_cast<uint32_t>(Options.size() + 1);
    option.Text = text;
    Add_Option(std::move(option), DEFAULT_STYLE, BACKGROUND_EVENT_MASK, OTHER_SORT_ORDER);
    Options.back().Button->Set_Enabled(true);
  }
}

void SymbolChatInterface::Rebuild() {
  if (Open) return;
  INIClass ini;
  ini.Load_File(FILE_NAME);
  Load_Symbols(ini);
}

bool SymbolChatInterface::Load_Symbols(const INIClass& ini) {
  Clear_Options();
  if (ini.Section_Count() == 0) {
    Fail_If_Reported("Symbol Chat: symbolchatdef.ini file not found", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  static const char* const groups[] = {"GENERIC", "TEAM", "CONTEXT"};
  for (int g = 0; g < 3; ++g) {
    for (int n = 0;; ++n) {
      char section[64];
      std::snprintf(section, sizeof(section), "%s_INFO_%d", groups[g], n);
      // Sections numbered after a gap are not read.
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
      // Ids count the options kept, across all groups, not the section numbers: if GENERIC_INFO_1
      // is left out, GENERIC_INFO_2 gets id 2.
      option.Id = static_cast<uint32_t>(Options.size() + 1);
      option.Group = g;
      option.Text = text.Peek_Buffer() != nullptr ? text.Peek_Buffer() : "";
      option.Asset = asset_text;
      option.Context = g == 2;
      Add_Option(std::move(option), DEFAULT_STYLE, SYMBOL_EVENT_MASK, OTHER_SORT_ORDER);
    }
  }
  return true;
}

// With no choice pending, asset and context are left untouched, so the caller must test the result
// before reading them.
uint32_t SymbolChatInterface::Take_Choice(char* asset, size_t size, bool* context) {
  const uint32_t choice = Popup_Take_Choice();
  if (choice == 0) return 0;
  for (const Option& option : Options) {
    if (option.Id != choice) continue;
    if (asset != nullptr && size > 0) {
      // One byte is kept for the terminator: a size of 4 cuts a five-character asset to three.
      const size_t n = std::min(size - 1, option.Asset.size());
      std::memcpy(asset, option.Asset.data(), n);
      asset[n] = '\0';
    }
    if (context != nullptr) *context = option.Context;
    break;
  }
  return choice;
}

void SymbolChatInterface::Activate() {
  if (Open) return;
  Choice = 0;
  ButtonsReleased = false;
  OptionPopupBase::Activate();
}

// Unlike Close, this drops a choice not yet taken, so the owner must poll before it deactivates
// the popup.
void SymbolChatInterface::Deactivate() {
  if (!Open) return;
  Close();
  Choice = 0;
  ButtonsReleased = false;
}

void SymbolChatInterface::Think() {
  if (!Open || Peek_Background() == nullptr) return;
  float x = 0.0f, y = 0.0f;
  Input_Get_Mouse_Position(x, y);
  const bool over = Peek_Background()->Hit_Test(x, y);
  Update_Click(over, Input_Is_Key_Down(1) || Input_Is_Key_Down(2));
}

void SymbolChatInterface::Update_Click(bool over_popup, bool button_down) {
  if (!Open) return;
  if (!button_down) {
    ButtonsReleased = true;
    return;
  }
  // A press held since opening finds ButtonsReleased false and is ignored; once a frame has seen
  // the buttons up, the next press outside closes the popup.
  if (!over_popup && ButtonsReleased) Deactivate();
}

void SymbolChatInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  InterfaceClass::Set_View(view, activate);
}
