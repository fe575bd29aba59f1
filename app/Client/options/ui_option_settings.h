#pragma once
// The table-driven option screens: check boxes bound to BOOL options (chat messages, camera), the
// channel check boxes (which also join or leave the public channels), and sliders bound to FLOAT
// options with one check box (graphics, sound, interface). OK writes the controls into the options,
// Cancel and exit leave the options as they were (the sound screen puts back the volumes it let the
// player hear). Opened from the main options screen (not standalone), OK and Cancel reopen it.

#include <string>
#include <vector>

#include "app/Client/options/option_dialog.h"

class GadgetSlider;
class ToggleButtonClass;

// A screen of check boxes "check%02d" (commands 5 and up) bound to BOOL options, with exit (1), OK (2)
// and Cancel (3). OK commits the boxes; OK and Cancel reopen the main screen when not standalone.
class OptionToggleScreen : public OptionDialogBase {
 public:
  void Activate() override;
  bool Handle_Command(uint32_t command) override;

  // The option of box i, or null.
  virtual const char* Get_Option_Name(int i) const = 0;
  bool Is_Checked(int i) const;
  void Set_Checked(int i, bool on);

 protected:
  OptionToggleScreen(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int count, bool standalone);
  // The model, its exit, OK and Cancel buttons with their tooltips from the section, and the check boxes.
  void Load_Toggle_Layout(const char* mesh, const char* ini, const char* ok_label, const char* cancel_label,
                          const char* tip_section);
  // OK: writes the boxes into the options.
  virtual void Commit() = 0;

  bool Standalone;

 private:
  int Count;
  std::vector<ToggleButtonClass*> Toggles;
  std::vector<char> States;
};

class OptionCheckInterface : public OptionToggleScreen {
 public:
  static constexpr int CHECK_COUNT = 12;
  enum Variant { CHAT_MESSAGES = 0, CAMERA = 1 };
  OptionCheckInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int variant, bool standalone);
  void Load_Layout() override;
  void Save();

  const char* Get_Option_Name(int i) const override;

 private:
  void Commit() override { Save(); }

  int Variant;
};

class OptionChannelInterface : public OptionToggleScreen {
 public:
  static constexpr int CHECK_COUNT = 21;
  OptionChannelInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, bool standalone);
  void Load_Layout() override;
  void Apply();

  const char* Get_Option_Name(int row) const override;
  const char* Get_Channel_Name(int row) const;

 private:
  void Commit() override { Apply(); }
  void Join_Public_Channel(const char* name);
  void Leave_Public_Channel(const char* name);
};

class OptionSliderInterface : public OptionDialogBase {
 public:
  static constexpr int SLIDER_COUNT = 5;
  enum Variant { GRAPHICS = 0, SOUND = 1, INTERFACE = 2 };
  OptionSliderInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int variant, bool standalone);
  ~OptionSliderInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  void Load_Values();
  void Update_Labels();
  void Apply();
  // Restore: the values remembered at activation go back into the options; else the current ones
  // (the sound screen only).
  void Preview(bool restore);

  const char* Get_Slider_Option(int i) const;
  const char* Get_Check_Option() const;
  // A slider's value (0 to 99) and whether it takes input.
  int Get_Value(int i) const;
  void Set_Value(int i, int value);
  bool Is_Slider_Enabled(int i) const;
  bool Is_Checked() const;
  void Set_Checked(bool on);

 private:
  int Variant;
  bool Standalone;
  bool Closed = false;
  GadgetSlider* Sliders[SLIDER_COUNT] = {};
  ToggleButtonClass* Check = nullptr;
  int Values[SLIDER_COUNT] = {};
  bool SliderEnabled[SLIDER_COUNT] = {true, true, true, true, true};
  bool CheckState = false;
  float Remembered[SLIDER_COUNT] = {};
};
