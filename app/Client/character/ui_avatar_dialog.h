#pragma once
// AvatarDialogInterface: the window in which a non-player character talks to the player (model "TLI01A"):
// the character's avatar speaks a text with lip-sync in a picture, the text shows on up to six lines, the
// player picks one of up to five answers, the character speaks that answer's reply and the window closes
// once it has been spoken (or with MORE or EXIT). The owner fills it (avatar, text, answers, replies),
// activates it and reads the chosen answer after it has closed. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/Client/hud/mesh_interface.h"

class AvatarClass;
class AvatarDescClass;
class AvatarPIPClass;
class FontSys;
class SessionHudClient;
class SpaceClientClass;
class SplitStringClass;
class SubObjectButtonClass;

class AvatarDialogInterface : public MeshInterfaceClass {
 public:
  enum : int { UI_CLOSED = 0, UI_OPEN = 2 };
  enum : uint32_t { BTTN_MORE = 1, BTTN_SKILL = 2, BTTN_TRADE = 3, BTTN_EXIT = 4, BTTN_ANSWER0 = 5, BTTN_BACKGROUND = 11 };
  static constexpr int NUM_ANSWERS = 5;
  static constexpr int TALK_LINES = 6;

  explicit AvatarDialogInterface(SpaceClientClass* client);

  void Init();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  void Set_Avatar(const AvatarDescClass& description);
  void Set_Talk_Text(const char* text);
  void Set_Answers(std::vector<std::string> answers);
  void Set_Replies(std::vector<std::string> replies);
  int Get_Answer() const { return Answer; }
  // The answer, forgotten once taken (-1 afterwards).
  int Take_Answer() {
    const int answer = Answer;
    Answer = -1;
    return answer;
  }
  void Choose_Answer(int index);

  int Get_State() const { return State; }
  bool Is_Answered() const { return Answered; }
  const std::string& Get_Talk_Text() const { return Talk_Text; }
  const std::string& Get_Answer_Text(int i) const { return Answers[i]; }
  FontSys* Peek_Talk_Line(int i) const { return Talk_Lines[i]; }
  SubObjectButtonClass* Peek_Button(uint32_t id) const { return id >= 1 && id <= 9 ? Buttons[id - 1] : nullptr; }
  AvatarClass* Peek_Avatar() const { return AvatarRObj; }
  AvatarPIPClass* Peek_PIP() const { return PIP.get(); }
  RenderObjClass* Peek_Model() const;

 protected:
  ~AvatarDialogInterface() override;

 private:
  SpaceClientClass* Client;
  SubObjectButtonClass* Buttons[9] = {};
  FontSys* Labels[9] = {};
  std::unique_ptr<SessionHudClient> Hud;
  std::unique_ptr<AvatarPIPClass> PIP;
  int State = UI_CLOSED;
  int Answer = -1;
  bool Answered = false;
  AvatarClass* AvatarRObj = nullptr;
  std::unique_ptr<SplitStringClass> Splitter;
  std::string Talk_Text;
  std::string Answers[NUM_ANSWERS];
  std::string Replies[NUM_ANSWERS];
  FontSys* Talk_Lines[TALK_LINES] = {};
};
