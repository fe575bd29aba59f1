#pragma once
// AnalyzeInterface: the starbase's analysis terminal over the model "TSM02A". The player puts an item into
// the lab's target panel; the lab decides whether it is analysed (teaching its recipe) or dismantled
// ("Mode" 2 or 3). Go (offered while "Validity" is 10) attempts it; "inv" gives the item back. After a
// successful analysis the learned recipe's category shows on three header icons. A refusal arrives as the
// lab's "FailureMessage" and shows for 2 seconds.
//
// While an attempt is pending the screen waits for "Validity" to leave 10 and refuses go and the item's
// return; leaving the terminal (exit, Escape) is always possible, and cancels the attempt.
//
// Messages: 113 {player, mode} (2 on opening, 0 on closing), 118 {player, action} (1 go, 0 cancel or
// return). While the analysis test script runs it is driven one line a frame; its go and return requests
// are served and cleared. Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/inventory/lab_terminal.h"

class QAAutomationClass;

class AnalyzeInterface : public LabTerminalInterface {
 public:
  static constexpr const char* MODEL = "TSM02A";
  static constexpr const char* TEXT_FILE = "FA_TSM02A.INI";
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_ICON0 = 2, COMMAND_GO = 5, COMMAND_INV = 6 };

  AnalyzeInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda,
                   QAAutomationClass* automation = nullptr);

  void Build_Gadgets();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  bool Is_Pending() const { return Pending; }
  bool Is_Go_Enabled() const;
  bool Is_Icon_Shown(int icon) const;
  const std::string& Get_Slot_Text(int slot) const { return SlotTexts[slot]; }
  const std::string& Get_Icon_Texture(int icon) const { return IconTextures[icon]; }

  static const char* Difficulty_Name(int32_t difficulty);
  static const char* Validity_Message(int32_t validity);

 protected:
  ~AnalyzeInterface() override;

 private:
  QAAutomationClass& Automation() const;
  void Attempt();
  void Validity_Display();
  void Refresh_Texts();
  void Hide_Icons();
  void Show_Learned_Category();
  void Set_Slot(int slot, const char* text);

  QAAutomationClass* AutomationOverride;
  SubObjectButtonClass* ExitButton = nullptr;
  SubObjectButtonClass* GoButton = nullptr;
  SubObjectButtonClass* InvButton = nullptr;
  SubObjectButtonClass* Icons[3] = {};
  RenderObjClass* IconFrames[3] = {};
  bool Pending = false;
  bool GadgetsBuilt = false;
  std::string SlotTexts[7];
  std::string IconTextures[3];
};
