#pragma once
// The game's galaxy selection: after a character was made (or chosen), the user picks a galaxy from the
// server's list (fewest players first, six rows with up and down arrows), names the character and may skip
// the beginner tutorial; accept asks the login task to create the character there. The server's verdict
// comes back as a reply: a refusal clears the name and the narrator says why; an approval ends with the
// narrator's "AllGood" and the way into the galaxy.
//
// The galaxy list, the server's reply and the narrator's lines come through the front end's session
// services (ui_screen_parts.h).

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "app/Client/screens/ui_screen_parts.h"

class CharacterViewClass;
class LayerClass;
class LoginTaskClass;
class SubObjectButtonClass;
class TextGadgetClass;

class ShardSelectInterface : public InterfaceClass {
 public:
  static constexpr int ROWS = 6;
  static constexpr int NAME_LENGTH = 20;
  static constexpr const char* NAME_PROMPT = "Click to set Name";
  enum : uint32_t {
    COMMAND_FIRST_ROW = 1,
    COMMAND_SKIP = 7,
    COMMAND_NAME = 8,
    COMMAND_ACCEPT = 9,
    COMMAND_BACK = 10,
    COMMAND_QUIT = 12,
    COMMAND_UP = 13,
    COMMAND_DOWN = 14,
    COMMAND_NAME_ENTRY = 15,
  };

  ShardSelectInterface(CharacterViewClass* view, const LayerClass& layer);

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  // The narrator's line for a naming refusal (null for codes without one).
  static const char* Refusal_Line(int error);
  // The galaxies sorted by player count, fewest first; equal counts keep their order.
  static std::vector<GalaxyEntryClass> Sorted(std::vector<GalaxyEntryClass> galaxies);

  // ---- state (tests) ----
  int Get_First_Row() const { return FirstRow; }
  int Get_Selected() const { return Selected; }
  int Get_Pending() const { return Pending; }
  bool Is_Name_Set() const { return NameSet; }
  bool Is_Skipping_Tutorial() const { return SkipTutorial; }
  bool Is_Requested() const { return Requested; }
  bool Is_Busy() const { return QuitAsked || IntroRunning || NarratorLeaving; }
  const std::vector<GalaxyEntryClass>& Get_Galaxies() const { return Galaxies; }
  const std::string& Get_Name_Texture() const { return NameTexture; }
  SubObjectButtonClass* Peek_Button(uint32_t command) const;
  TextGadgetClass* Peek_Name_Entry() const { return NameEntry; }

 protected:
  ~ShardSelectInterface() override;

 private:
  void Show_Rows();
  void Enable_Buttons();
  void Disable_Buttons();
  void Set_Name_Texture(const char* texture);
  void Reset_Name();
  bool Scene_Anim_Over();

  CharacterViewClass* View;
  LoginTaskClass* Task;
  int FirstRow = 0;
  int Selected = -1;
  int Pending = 0;
  TextGadgetClass* NameEntry = nullptr;
  bool NameSet = false;
  bool SkipTutorial = false;
  bool SkipOffered = false;
  bool QuitAsked = false;
  bool IntroRunning = false;
  bool NarratorLeaving = false;
  bool Requested = false;
  bool ButtonsOff = false;
  bool WaitingForList = false;
  bool Approved = false;
  bool HasSceneAnim = false;
  std::vector<GalaxyEntryClass> Galaxies;
  std::string NameTexture;
  SubObjectButtonClass* Buttons[14] = {};
  ui_screen::ScreenTexts Texts;
};
