#pragma once
// A small popup that asks the player for one line of text or a number: a title, one text field and the
// buttons "CANCEL", "EXIT" and "CONFIRM" on the model "TRADE01A" (texts from "FA_TRADE01A.INI"). Its owner
// creates it, sets the title and text, activates it and reads Result each frame: 0 while open, 1
// cancelled ("CANCEL", "EXIT" or Escape in the field), 2 confirmed ("CONFIRM" or Enter in the field).
//
// Modes: 0 digits only (an amount of credits), 1 letters only (a player's name; with Format_As_Name the
// text shows cut to 16 characters, first letter upper case, the rest lower case), any other value any
// text. Main thread only.

#include <cstdint>
#include <string>

#include "app/Client/hud/mesh_interface.h"

class SubObjectButtonClass;
class TextGadgetClass;

class StringEntryInterface : public MeshInterfaceClass {
 public:
  enum : uint32_t { CMD_CANCEL = 1, CMD_EXIT = 2, CMD_CONFIRM = 3, CMD_VALUE = 4, CMD_TEXT = 6, CMD_BACKGROUND = 7 };
  enum : int32_t { RESULT_OPEN = 0, RESULT_CANCELLED = 1, RESULT_CONFIRMED = 2 };
  static constexpr const char* MODEL_NAME = "TRADE01A";
  static constexpr const char* TEXT_FILE = "FA_TRADE01A.INI";

  StringEntryInterface(ViewClass* view, int32_t mode, int32_t max_length);

  void Init();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  // The field's text; empty without a field.
  std::string Get_Text() const;
  void Set_Title(const char* text);
  void Set_Text(const char* text);
  // The edit options of the field for a mode.
  static int Edit_Flags(int32_t mode);

  int32_t Result = RESULT_OPEN;
  bool Format_As_Name = false;

  TextGadgetClass* Peek_Text_Gadget() const { return TextGadget; }
  SubObjectButtonClass* Peek_Button(int index) const { return Buttons[index]; }
  bool Is_Editing() const { return Editing; }

 protected:
  ~StringEntryInterface() override;

 private:
  TextGadgetClass* TextGadget = nullptr;
  SubObjectButtonClass* Buttons[4] = {};
  int32_t Mode;
  int32_t Max_Length;
  bool Editing = false;
};
