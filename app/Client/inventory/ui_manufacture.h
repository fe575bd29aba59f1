#pragma once
// ManufactureInterface: the starbase's manufacturing terminal over the model "TSM01A". The player walks the
// lab's recipe categories ("PrimaryCategories") in three levels, each shown as a row of up to five icons
// revealed one a frame every 0.1 s, picks a known recipe ("KnownFormula", or one of the recent attempts,
// "PreviousAttempts") from a ten-line list, sees the components and the product in the two panels with the
// credits, cost and difficulty, and presses go. Go is offered only while the lab's "Validity" is 10; other
// validity values are told in the chat panel (type 11). The result is read 2 seconds after go and shown
// for 2 seconds, every command being swallowed meanwhile; then the recipe is asked for again.
//
// Messages: 113 {player, mode} (1 on opening, 0 on closing), 114 {player, category ID}, 115 {player,
// ItemID} (big-endian), 118 {player, action} (1 go, 0 cancel). While the manufacture test script runs it
// is driven one line a frame; its refresh, go and first-recipe requests are served and cleared.
// Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/inventory/lab_terminal.h"
#include "app/Client/inventory/manufacture_icons.h"

class GadgetSlider;
class QAAutomationClass;

class ManufactureInterface : public LabTerminalInterface {
 public:
  static constexpr const char* MODEL = "TSM01A";
  static constexpr const char* TEXT_FILE = "FA_TSM01A.INI";
  static constexpr int LINES = 10;
  static constexpr int MAX_ENTRIES = 128;
  static constexpr int32_t NO_CATEGORIES = -2;
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_HEADER0 = 2,  // 2 to 4
    COMMAND_RECENT = 5,
    COMMAND_GO = 6,
    COMMAND_LINE0 = 8,  // 8 to 17
    COMMAND_ROW0 = 18,  // 18 to 22, 23 to 27, 28 to 32
    COMMAND_SLIDER = 33
  };
  enum : int32_t { WAIT_NONE = 0, WAIT_RECIPES = 1, WAIT_RECIPE = 2, WAIT_ATTEMPT = 3 };
  enum : int32_t { LEVEL_NONE = -1, LEVEL_LIST = 3 };

  // The script is the program's one QA automation unless a test gives its own.
  ManufactureInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda,
                       QAAutomationClass* automation = nullptr);

  void Build_Gadgets();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  int32_t Get_Level() const { return Level; }
  int32_t Get_Selection(int index) const { return Selection[index]; }
  int32_t Get_Waiting() const { return Waiting; }
  int32_t Get_Count() const { return Count; }
  bool Is_Recent_Mode() const { return RecentMode; }
  bool Is_Go_Enabled() const;
  bool Is_Header_Shown(int header) const;
  const std::string& Get_Line(int line) const { return LineValues[line]; }
  const std::string& Get_Result_Text() const { return ResultText; }
  const std::string& Get_Difficulty_Text() const { return DifficultyText; }
  const ManufactureIconRow& Get_Row(int level) const { return *Rows[level]; }
  const std::string& Get_Header_Texture(int header) const { return HeaderTextures[header]; }

  static const char* Difficulty_Name(int32_t difficulty);
  static const char* Validity_Message(int32_t validity);

 protected:
  ~ManufactureInterface() override;

 private:
  QAAutomationClass& Automation() const;
  void Descend();
  void Validity_Display();
  void Refresh_Texts();
  void Rebuild_List();
  void Refresh_Rows_And_Lines();
  void Refresh_Header(int header);
  void Choose_Category(int level_row, int column);
  void Request_Chosen();
  void Request_Category();
  void Show_Recent(bool reset);
  void Restore_Categories();
  void Send_Cancel();
  void Clear_Row(int level);
  int32_t Third_Level_ID(int32_t top, int32_t second, int32_t third) const;

  QAAutomationClass* AutomationOverride;
  SubObjectButtonClass* ExitButton = nullptr;
  SubObjectButtonClass* GoButton = nullptr;
  SubObjectButtonClass* Headers[3] = {};
  RenderObjClass* HeaderFrames[3] = {};
  SubObjectButtonClass* LineButtons[LINES] = {};
  ManufactureIconRow* Rows[3] = {};
  GadgetSlider* Slider = nullptr;
  int32_t Selection[4] = {-1, -1, -1, -1};
  int32_t Level = 0;
  int32_t FirstVisible = 0;
  int32_t Count = 0;
  int32_t Waiting = WAIT_NONE;
  bool RecentMode = false;
  bool AnimationPlayed = false;
  bool GadgetsBuilt = false;
  std::string Names[MAX_ENTRIES];
  uint8_t Disabled[MAX_ENTRIES];
  std::string LineValues[LINES];
  std::string ResultText;
  std::string DifficultyText;
  std::string HeaderTextures[3];
};
