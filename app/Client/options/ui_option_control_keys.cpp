/*
 * Drives a key-binding screen as a small state machine that Update advances once per Think.
 * Refresh copies the listed mappings from the key manager into eleven visible lines, starting at
 * the slider's position. A click on a key button sets Selected and enables the key-press gadget;
 * Update sees the gadget turn itself off, takes its key and either assigns it, refuses it or opens
 * a question. While a dialog is open commands are swallowed, and Update only polls for the answer.
 * Assignments go to the key manager, and the command that closes the screen decides whether they
 * are saved or undone.
 */
#include "app/Client/options/ui_option_control_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Qflib/wwstring.h"
#include "app/Client/hud/gd_keypress.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/input/key_names.h"
#include "base/report/debug_report.h"

namespace {
constexpr uint32_t COMMAND_SLIDER = 13;
constexpr uint32_t COMMAND_KEYPRESS = 14;
// Line j sends 15 + j from its primary button and 26 + j from its alternate one. With eleven lines
// the primary block is 15 to 25 and ends right where the alternate block starts, so raising
// LINE_COUNT without moving COMMAND_SECONDARY would make the blocks overlap.
constexpr uint32_t COMMAND_PRIMARY = 15;
constexpr uint32_t COMMAND_SECONDARY = 26;
constexpr uint16_t KEY_ESCAPE = 27;
constexpr uint16_t KEY_PRINT_SCREEN = 44;
constexpr uint16_t KEY_LEFT_WINDOWS = 91;
constexpr uint16_t KEY_RIGHT_WINDOWS = 92;

std::string Key_Text(const InputEvent& key) {
  StringClass text;
  Get_Key_Text(KeyBinding{key.Code, key.Flags}, text);
  return text.Peek_Buffer();
}
}  // namespace

OptionControlKeysInterface::~OptionControlKeysInterface() {
  // This body runs before the base class destructor, so the slider gives up its parts first.
  // Slider is still null if the layout was not loaded.
  if (Slider != nullptr) Slider->Clear_Parts();
}

void OptionControlKeysInterface::Load_Layout() {
  Load_Mesh("tsi31a", "tsi31a.ini");
  Add_Escape(1);
  static const char* const buttons[] = {"exit", "BUTTON03", "BUTTON00", "BUTTON01", "BUTTON02", "TOP_BUTTON00",
                                        "TOP_BUTTON01", "TOP_BUTTON02", "TOP_BUTTON03", "TOP_BUTTON04", "TOP_BUTTON05"};
  // The position in the table fixes the command: "exit" sends 1, "BUTTON03" sends 2 and the six
  // top buttons send 6 to 11. Handle_Command depends on this order. The exit button has no text
  // label.
  for (uint32_t i = 0; i < 11; ++i) {
    const std::string label = i == 0 ? std::string() : std::string(buttons[i]) + "_tsi31a";
    Add_Button(i + 1, buttons[i], i == 0 ? nullptr : label.c_str(), "UI_OPTION_CONTROL_KEYS");
  }
  char name[32], label[32];
  for (int j = 0; j < LINE_COUNT; ++j) {
    // Without a mesh the lines keep null buttons, which is why Refresh and Set_Button_Text test
    // for null.
    if (InterfaceMesh == nullptr) break;
    std::snprintf(name, sizeof(name), "Prime_Key%02d", j);
    std::snprintf(label, sizeof(label), "PRIME_KEY%02d_tsi31a", j);
    Lines[j].Primary = Add_Button(COMMAND_PRIMARY + static_cast<uint32_t>(j), name, label);
    Lines[j].HardCodedKey = Lines[j].Primary != nullptr ? Lines[j].Primary->Peek_Overlay() : nullptr;
    std::snprintf(name, sizeof(name), "Alt_Key%02d", j);
    std::snprintf(label, sizeof(label), "ALT_KEY%02d_tsi31a", j);
    Lines[j].Secondary = Add_Button(COMMAND_SECONDARY + static_cast<uint32_t>(j), name, label);
  }
  Slider = Add_Slider(COMMAND_SLIDER);
  // A bone index of 0 counts as "no such bone", so the slider is set up only on a model that has
  // its parts.
  if (InterfaceMesh != nullptr && InterfaceMesh->Get_Bone_Index("slider_00_min") != 0) Slider->Setup(InterfaceMesh, false, 0);
  KeyPress = new KeyPressGadget();
  Add_Gadget(KeyPress, COMMAND_KEYPRESS);
  if (InterfaceMesh != nullptr) Add_Background(false, Vector3(0, 0, 0));
  // With no key manager the list stays empty and the screen cannot be activated.
  if (Services->Find_Key_Manager() == nullptr) {
    Fail_If_Reported("!key_manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Comes last because listing a context ends in Refresh, which reads the slider and writes to the
  // line buttons made above.
  List_Context(0);
}

void OptionControlKeysInterface::List_Context(int context) {
  ControlKeysManager* keys = Services->Find_Key_Manager();
  if (keys == nullptr) return;
  Context = context;
  keys->List_Key_Definitions(CurrentKeys, context);
  // The range is the number of definitions and the page is the eleven visible lines. It is set
  // before the value, and the value goes back to 0 so that a new list starts at its top.
  Slider->Set_Range(static_cast<float>(CurrentKeys.size()), static_cast<float>(LINE_COUNT), true);
  Slider->Set_Value(0.0f, true);
  Refresh();
}

int OptionControlKeysInterface::Get_Max_Top_Line() const {
  // With 14 definitions the highest top line is 3, which puts the last one on the bottom line;
  // with 11 or fewer it is 0 and the list does not scroll.
  return std::max(0, static_cast<int>(CurrentKeys.size()) - LINE_COUNT);
}

void OptionControlKeysInterface::Scroll_To(int top) {
  Slider->Set_Value(static_cast<float>(std::clamp(top, 0, Get_Max_Top_Line())), true);
  // Takes the same path as a slider move by the user, so it also ends a running capture, and an
  // open dialog keeps the lines from being redrawn.
  Handle_Command(COMMAND_SLIDER);
}

void OptionControlKeysInterface::Set_Button_Text(SubObjectButtonClass* button, const std::string& text) {
  if (button == nullptr) return;
  if (FontSys* label = dynamic_cast<FontSys*>(button->Peek_Overlay())) label->Change_Text(text.c_str(), 0);
}

void OptionControlKeysInterface::Refresh() {
  TopLine = std::clamp(static_cast<int>(Slider->Get_Value()), 0, Get_Max_Top_Line());
  for (int j = 0; j < LINE_COUNT; ++j) {
    Line& line = Lines[j];
    const size_t index = static_cast<size_t>(TopLine + j);
    line.Keys[0].clear();
    line.Keys[1].clear();
    if (index >= CurrentKeys.size()) {
      line.Enabled = false;
      line.Name.clear();
    } else {
      KeyMapping* mapping = CurrentKeys[index];
      line.Name = ControlKeysManager::Definition_Of(mapping);
      if (!ControlKeysManager::Definition_Text_Of(mapping).empty()) {
        // A fixed key: shown in the primary button's label, both buttons disabled.
        line.Enabled = false;
        line.Keys[0] = ControlKeysManager::Definition_Text_Of(mapping);
      } else {
        line.Enabled = true;
        for (int set = 0; set < 2; ++set) {
          // Code 0 marks an empty slot, whose text stays blank.
          if (mapping->Binding[set].Code == 0) continue;
          StringClass text;
          mapping->Get_Set_Text(set, text);
          line.Keys[set] = text.Peek_Buffer();
        }
      }
    }
    // The key buttons are hidden while disabled (their labels with them); a fixed key's text, the
    // primary button's label, shows on its own where the button is hidden.
    for (SubObjectButtonClass* b : {line.Primary, line.Secondary})
      if (b != nullptr) {
        b->Set_Enabled(line.Enabled);
        b->Set_Hidden(!line.Enabled);
      }
    // Must follow the loop above, since hiding the button hides its label too. A line past the end
    // of the list has no key text, so its label stays hidden.
    if (line.Primary != nullptr && !line.Enabled && line.HardCodedKey != nullptr)
      line.HardCodedKey->Set_Hidden(line.Keys[0].empty());
    Set_Button_Text(line.Primary, line.Keys[0]);
    Set_Button_Text(line.Secondary, line.Keys[1]);
    char name[32];
    std::snprintf(name, sizeof(name), "LABEL_TEXT%02d_tsi31a", j);
    Show_Text(name, line.Name);
  }
}

void OptionControlKeysInterface::Activate() {
  if (Services->Find_Key_Manager() == nullptr) {
    Fail_If_Reported("!key_manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!Is_Active()) OptionDialogBase::Activate();
}

void OptionControlKeysInterface::Deactivate() {
  if (!Is_Active()) return;
  if (DialogOpen) Close_Dialog();
  OptionDialogBase::Deactivate();
}

// Ends a capture without assigning anything. The refresh rewrites every label from the bindings,
// including the one lent to the key-press gadget.
void OptionControlKeysInterface::Drop_Selection() {
  if (KeyPress != nullptr && KeyPress->Is_Enabled()) KeyPress->Set_Enabled(false);
  Selected = nullptr;
  CaptureDone = false;
  Refresh();
}

// DialogOpen is set only once the service has shown the box, so a failed call does not leave
// Update waiting for an answer. The type doubles as the id used to poll and close it.
bool OptionControlKeysInterface::Show_Dialog(const char* type, const std::string& text) {
  if (type == nullptr || *type == '\0') {
    Fail_If_Reported("!dialog_name", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Services->Show_Dialog(type, text.c_str())) {
    Fail_If_Reported("!DialogBoxUI", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  DialogOpen = true;
  DialogBoxID = type;
  DialogText = text;
  return true;
}

void OptionControlKeysInterface::Close_Dialog() {
  if (!DialogOpen) return;
  Services->Close_Dialog(DialogBoxID.c_str());
  DialogOpen = false;
  DialogBoxID.clear();
}

// Only records the key; checking and assigning happen in Update. Without a selection the key is
// ignored.
void OptionControlKeysInterface::Capture_Ended(const InputEvent& key) {
  if (Selected == nullptr) return;
  if (KeyPress != nullptr && KeyPress->Is_Enabled()) KeyPress->Set_Enabled(false);
  Captured = key;
  CaptureDone = true;
}

void OptionControlKeysInterface::Think() {
  OptionDialogBase::Think();
  Update();
}

bool OptionControlKeysInterface::Check_Key(const InputEvent& key) {
  // Code 0 means that only modifiers were pressed. The Alt rule needs Alt as the sole modifier and
  // a one-character key name, so Alt+7 is refused while Ctrl+Alt+7 and Alt+F4 pass.
  const uint16_t modifiers = key.Flags & (INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL | INPUT_FLAG_ALT);
  if (key.Code == 0) return Show_Dialog("OK", MODIFIERS_ALONE), false;
  bool refused = key.Code == KEY_PRINT_SCREEN || key.Code == KEY_LEFT_WINDOWS || key.Code == KEY_RIGHT_WINDOWS;
  if (modifiers == INPUT_FLAG_ALT) {
    const char* name = Get_Key_Name(key.Code);
    if (name != nullptr && std::strlen(name) == 1 && (std::isupper(static_cast<unsigned char>(name[0])) ||
                                                      std::isdigit(static_cast<unsigned char>(name[0]))))
      refused = true;
  }
  if (refused) return Show_Dialog("OK", Key_Text(key) + NOT_ALLOWED), false;
  return true;
}

void OptionControlKeysInterface::Update() {
  if (DialogOpen) {
    if (DialogBoxID.empty()) {
      Fail_If_Reported("!DialogBoxID", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    // A result of 0 means no answer yet, so the dialog is polled again on the next call.
    const uint32_t result = Services->Take_Dialog_Result(DialogBoxID.c_str());
    if (result == 0) return;
    ControlKeysManager* keys = Services->Find_Key_Manager();
    // Only result 1 to a "YES_NO" box assigns, this time with the force argument true. Closing
    // clears DialogBoxID, so this test has to come first.
    if (result == 1 && Selected != nullptr && keys != nullptr && DialogBoxID == "YES_NO")
      keys->Assign_Key(Selected, SelectedSet, KeyBinding{Captured.Code, Captured.Flags}, true);
    Close_Dialog();
    Drop_Selection();
    return;
  }
  if (Selected == nullptr) return;
  // A selection whose gadget is no longer enabled means the capture has finished, so its key is
  // fetched here.
  if (!CaptureDone && KeyPress != nullptr && !KeyPress->Is_Enabled()) Capture_Ended(KeyPress->Get_Captured_Key());
  if (!CaptureDone) return;
  CaptureDone = false;
  InputEvent key = Captured;
  // Other flag bits are dropped so that they neither reach the stored binding nor defeat the plain
  // Escape test below.
  key.Flags &= INPUT_FLAG_SHIFT | INPUT_FLAG_CONTROL | INPUT_FLAG_ALT;
  if (!Check_Key(key)) {
    // The refusal's dialog is answered before the selection goes.
    Selected = nullptr;
    Refresh();
    return;
  }
  ControlKeysManager* keys = Services->Find_Key_Manager();
  if (keys == nullptr) return Drop_Selection();
  // Escape without modifiers is the request to clear the slot, and is refused if the slot is
  // already empty. Escape with a modifier goes on as an ordinary key.
  if (key.Code == KEY_ESCAPE && key.Flags == 0) {
    if (Selected->Binding[SelectedSet].Code == 0) {
      Show_Dialog("OK", Key_Text(key) + NOT_ALLOWED);
      Selected = nullptr;
      Refresh();
      return;
    }
    StringClass slot;
    Selected->Get_Set_Text(SelectedSet, slot);
    // The empty event is what a "yes" will assign, leaving the slot with no key.
    Captured = InputEvent{};
    Show_Dialog("YES_NO", std::string("Do you wish to clear ") + slot.Peek_Buffer() + " from " + Selected->Get_Text() + "?");
    return;
  }
  Captured = key;
  // The unforced call returns the definition that already holds the key, or null when there is no
  // conflict. Captured keeps the masked key so that a "yes" can repeat the call with force.
  if (KeyMapping* other = keys->Assign_Key(Selected, SelectedSet, KeyBinding{key.Code, key.Flags}, false)) {
    Show_Dialog("YES_NO", Key_Text(key) + " is already tied to:\n" + other->Get_Text() + "\nDo you want to change it to:\n" +
                              Selected->Get_Text() + "?");
    return;
  }
  Drop_Selection();
}

bool OptionControlKeysInterface::Handle_Command(uint32_t command) {
  // The gadget's own command needs no action, because Update watches its enabled state instead.
  if (DialogOpen || command == COMMAND_KEYPRESS) return true;
  // Any other command cancels a running capture, so clicking a second key button moves the capture
  // there.
  if (Selected != nullptr) Drop_Selection();
  ControlKeysManager* keys = Services->Find_Key_Manager();
  if (keys == nullptr) {
    Fail_If_Reported("!key_manager", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  if (command != COMMAND_SLIDER) Click();
  // Maps the top buttons, left in command order 6 to 11, to context numbers: command 7 lists
  // context 3.
  static const int contexts[] = {0, 3, 4, 1, 5, 2};
  switch (command) {
    case 1: keys->Undo_Changes(); Close_Self(); return true;
    case 2:
      keys->Undo_Changes();
      Close_Self();
      if (!Standalone) Ask_Panel_State(1);
      return true;
    case 3:
      keys->Save_User_Keys();
      Close_Self();
      if (!Standalone) Ask_Panel_State(1);
      return true;
    case 4: keys->Use_Default_Set_A(); List_Context(Context); return true;
    case 5: keys->Use_Default_Set_B(); List_Context(Context); return true;
    case COMMAND_SLIDER:
      // Redraws only when the whole-line position changes, so a move from 2.1 to 2.8 costs
      // nothing.
      if (static_cast<int>(Slider->Get_Value()) != TopLine) Refresh();
      return true;
    default: break;
  }
  if (command >= 6 && command <= 11) {
    List_Context(contexts[command - 6]);
    return true;
  }
  if (command >= COMMAND_PRIMARY && command < COMMAND_SECONDARY + LINE_COUNT) {
    const bool primary = command < COMMAND_SECONDARY;
    const int line = static_cast<int>(command - (primary ? COMMAND_PRIMARY : COMMAND_SECONDARY));
    const size_t index = static_cast<size_t>(TopLine + line);
    if (index >= CurrentKeys.size()) return true;
    Selected = CurrentKeys[index];
    SelectedSet = primary ? 0 : 1;
    CaptureDone = false;
    SubObjectButtonClass* button = primary ? Lines[line].Primary : Lines[line].Secondary;
    FontSys* label = button != nullptr ? dynamic_cast<FontSys*>(button->Peek_Overlay()) : nullptr;
    if (label != nullptr && KeyPress != nullptr) {
      // The gadget gets the clicked button's label before it is enabled. Enabling it starts the
      // wait that Update ends when it finds the gadget disabled.
      KeyPress->Set_Text(label);
      KeyPress->Set_Enabled(true);
    }
    return true;
  }
  return false;
}
