#pragma once
// The control-keys screen: the key definitions of one context at a time (Targeting, Navigation, Camera,
// Activation, Chat, General), eleven lines at once, each with a primary and an alternate key button.
// Clicking a key button captures the next key pressed; the key is checked (modifiers alone, Print
// Screen, the Windows keys and Alt with a letter or digit are refused), confirmed when it takes the key
// from another definition or clears the slot, and assigned in the key manager's working set. OK saves
// the user's keys ("keymap.ini"); exit and Cancel undo every change since the last save.

#include <vector>

#include "app/Client/options/option_dialog.h"
#include "app/input/input_event.h"

class GadgetSlider;
class RenderObjClass;
class KeyPressGadget;
class SubObjectButtonClass;
struct KeyMapping;

class OptionControlKeysInterface : public OptionDialogBase {
 public:
  static constexpr int LINE_COUNT = 11;
  static constexpr const char* NOT_ALLOWED = "\nis not allowed as a hot key!\n";
  static constexpr const char* MODIFIERS_ALONE =
      "Ctrl, Alt, and Shift cannot be used alone.  They can be used as modifiers to other keys.";

  OptionControlKeysInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, bool standalone)
      : OptionDialogBase(panel, std::move(services)), Standalone(standalone) {}
  ~OptionControlKeysInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Update();
  void Refresh();

  // The key the capture ended with (the key-press gadget's, or one given here).
  void Capture_Ended(const InputEvent& key);

  int Get_Context() const { return Context; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Definition_Count() const { return static_cast<int>(CurrentKeys.size()); }
  // The highest top line the slider offers.
  int Get_Max_Top_Line() const;
  void Scroll_To(int top);
  // What line j shows: the name and the two key texts ("" when disabled).
  std::string Get_Line_Name(int j) const { return Lines[j].Name; }
  std::string Get_Line_Key(int j, int set) const { return Lines[j].Keys[set]; }
  bool Is_Line_Enabled(int j) const { return Lines[j].Enabled; }
  const std::string& Get_Dialog_Type() const { return DialogBoxID; }
  const std::string& Get_Dialog_Text() const { return DialogText; }
  bool Is_Capturing() const { return Selected != nullptr && !DialogOpen; }

 private:
  void List_Context(int context);
  void Drop_Selection();
  bool Show_Dialog(const char* type, const std::string& text);
  void Close_Dialog();
  bool Check_Key(const InputEvent& key);
  void Set_Button_Text(SubObjectButtonClass* button, const std::string& text);

  struct Line {
    SubObjectButtonClass* Primary = nullptr;
    SubObjectButtonClass* Secondary = nullptr;
    // The primary button's label, which shows a fixed key's text where the hidden buttons were.
    RenderObjClass* HardCodedKey = nullptr;
    std::string Name;
    std::string Keys[2];
    bool Enabled = false;
  };
  bool Standalone;
  int Context = 0;
  int TopLine = 0;
  std::vector<KeyMapping*> CurrentKeys;
  Line Lines[LINE_COUNT];
  GadgetSlider* Slider = nullptr;
  KeyPressGadget* KeyPress = nullptr;
  KeyMapping* Selected = nullptr;
  int SelectedSet = 0;
  bool CaptureDone = false;
  InputEvent Captured;
  bool DialogOpen = false;
  std::string DialogBoxID;
  std::string DialogText;
};
