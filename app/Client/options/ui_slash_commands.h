#pragma once
// The help list of the chat commands: a scrollable list of the commands read from
// "slash_commands.ini" (sections "SLASH-000", "SLASH-001", ... up to the first missing one; keys
// "Command" and "Desc"), seven lines at once, the description of the selected command below.

#include <string>
#include <vector>

#include "app/Client/options/option_dialog.h"

class GadgetSlider;
class INIClass;

struct SlashCommandEntry {
  std::string Command;
  std::string Desc;
};
// The entries of the file's sections in order, up to the first missing section number.
std::vector<SlashCommandEntry> Read_Slash_Commands(const INIClass& ini);

class SlashCommandListInterface : public OptionDialogBase {
 public:
  static constexpr int LINE_COUNT = 7;
  static constexpr const char* FILE_NAME = "slash_commands.ini";
  static constexpr const char* TIP_SECTION = "UI_COMMANDS";
  using OptionDialogBase::OptionDialogBase;
  ~SlashCommandListInterface() override;
  void Load_Layout() override;
  void Load_Commands();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Update();
  bool Handle_Command(uint32_t command) override;

  const std::vector<SlashCommandEntry>& Get_Entries() const { return Entries; }
  int Get_Top_Line() const { return TopLine; }
  int Get_Selection() const { return Selection; }
  int Get_Max_Top_Line() const;
  void Scroll_To(int top);
  std::string Get_Line_Text(int i) const { return Get_Shown_Text(Line_Name(i).c_str()); }
  bool Is_Line_Highlighted(int i) const { return Highlighted[i]; }
  std::string Get_Description() const { return Get_Shown_Text("WRAP_DESC_TSI29A"); }

 private:
  static std::string Line_Name(int i);
  void Fill_Lines();

  std::vector<SlashCommandEntry> Entries;
  int TopLine = -1;
  int Selection = -1;
  GadgetSlider* Slider = nullptr;
  bool Highlighted[LINE_COUNT] = {};
};
