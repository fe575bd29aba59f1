#pragma once
// RefineryInterface: the starbase's refining terminal over the model "TSM03A". It lists the lab's refining
// recipes ("KnownFormula", ten lines paged by a slider), asks the lab for the chosen one (message 116,
// little-endian), shows its components and product in the two panels with the credits and the cost, and
// attempts it with go (message 118 with 1). The outcome is read when the lab's "ManufactureTarget"
// changes; it shows for 2 seconds (every command is swallowed meanwhile), then the recipe is asked again.
// Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/inventory/lab_terminal.h"

class GadgetSlider;

class RefineryInterface : public LabTerminalInterface {
 public:
  static constexpr const char* MODEL = "TSM03A";
  static constexpr const char* TEXT_FILE = "FA_TSM03A.INI";
  static constexpr int LINES = 10;
  static constexpr int MAX_ENTRIES = 128;
  static constexpr int LINE_TEXT_MAX = 63;
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_GO = 2, COMMAND_LINE0 = 4, COMMAND_SLIDER = 14 };
  enum : int32_t { WAIT_NONE = 0, WAIT_RECIPE = 1, WAIT_LIST = 2, WAIT_ATTEMPT = 3 };

  RefineryInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda);

  void Build_Gadgets();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  int32_t Get_Waiting() const { return Waiting; }
  int32_t Get_Count() const { return Count; }
  int32_t Get_Chosen() const { return Chosen; }
  int32_t Get_First_Visible() const { return FirstVisible; }
  const std::string& Get_Line(int line) const { return LineValues[line]; }
  const std::string& Get_Result_Text() const { return ResultText; }
  bool Is_Go_Enabled() const;

 protected:
  ~RefineryInterface() override;

 private:
  void Rebuild_List();
  void Refresh_Lines();
  void Validity_Display();
  void Refresh_Texts();
  void Request_Chosen();

  SubObjectButtonClass* ExitButton = nullptr;
  SubObjectButtonClass* GoButton = nullptr;
  SubObjectButtonClass* LineButtons[LINES] = {};
  GadgetSlider* Slider = nullptr;
  int32_t FirstVisible = 0;
  int32_t Count = 0;
  int32_t Chosen = -1;
  int32_t Waiting = WAIT_NONE;
  bool AnimationPlayed = false;
  bool GadgetsBuilt = false;
  std::string Names[MAX_ENTRIES];
  uint8_t Disabled[MAX_ENTRIES];
  std::string LineValues[LINES];
  std::string ResultText;
};
