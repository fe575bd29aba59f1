#pragma once
// The petition windows: requests the player sends to the support staff. The first window offers the
// knowledge base, bug submission and billing pages (in the popup browser), the gameplay and stuck
// petitions and the complaint about another player, whose window offers five categories. A category
// opens an entry window with a subject and a description (and, for a complaint, the players' names);
// Submit sends one PetitionStuck message. A window closes with pending close 1 (back one step) or 2
// (leave the whole dialogue); its parent reads the value on its next frame. The entry windows that send
// are in ui_petition_stuck.h and ui_petition_player_entry.h, the category windows' avatar picture in
// ui_petition_avatar_pip.h.

#include <string>

#include "app/Client/options/option_dialog.h"
#include "app/Client/options/ui_petition_avatar_pip.h"

class GadgetSlider;
class SubObjectButtonClass;
class TextEditorGadgetClass;
class TextGadgetClass;

// The value a closed petition window leaves for its parent.
enum PetitionClose { PETITION_OPEN = 0, PETITION_BACK = 1, PETITION_CLOSE_ALL = 2 };

class PetitionEntryInterface : public OptionDialogBase {
 public:
  static constexpr const char* PROMPT = "Click here and enter description of problem, then press Submit to send...";
  static constexpr const char* SUBJECT_PROMPT = "Enter Subject Here";
  enum : uint32_t { USER_SELECT_OK = 1, USER_SELECT_NO = 2 };

  PetitionEntryInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services)
      : OptionDialogBase(panel, std::move(services)) {}
  void Load_Layout() override;
  void Activate() override;
  void Think() override;
  virtual void Update();
  bool Handle_Command(uint32_t command) override;
  void Close_Request() override;
  virtual bool Submit() { return false; }
  bool Show_Dialog(const char* type);
  bool Close_Dialog();
  virtual bool Has_Data(bool report);

  // What the player typed: the subject field (edited once typed into) and the description.
  void Type_Subject(const std::string& text);
  void Type_Description(const std::string& text);
  void Get_Subject_And_Text(std::string& subject, std::string& text) const;
  const std::string& Get_Open_Dialog() const { return Confirm; }
  void Set_Pending_Close(int value) { PendingClose = value; }
  ~PetitionEntryInterface() override;

 protected:
  void Close_With(int value);
  // Characters that count as typed text: codes 33 to 127 (no blanks, control characters or bytes above).
  static int Count_Visible(const std::string& text);
  // What the fields hold now (the fields of the model, when it has them).
  void Read_Fields();
  TextGadgetClass* SubjectEditor = nullptr;
  TextEditorGadgetClass* DescriptionEditor = nullptr;
  GadgetSlider* Slider = nullptr;
  std::string Subject = SUBJECT_PROMPT;
  bool SubjectEdited = false;
  std::string Description;
  bool DescriptionTyped = false;
  std::string Confirm;      // the open dialog's type, "" none
  int PendingChoice = 0;    // the pending close a confirmed cancel applies
};

class PetitionInterface : public PetitionAvatarInterface {
 public:
  using PetitionAvatarInterface::PetitionAvatarInterface;
  ~PetitionInterface() override;
  void Load_Layout() override;
  void Think() override;
  void Think_Inactive() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  OptionDialogBase* Peek_Sub_Window() const { return SubWindow; }
  bool Is_Button_Enabled(int id) const { return ButtonEnabled[id]; }

 private:
  void Watch_Sub_Window();
  void Enable_Buttons(int except);
  // The gameplay button's tooltip key, which tells while its entry window is open.
  void Set_Gameplay_Tooltip(const char* key);
  OptionDialogBase* SubWindow = nullptr;
  SubObjectButtonClass* Buttons[8] = {};
  bool ButtonEnabled[8] = {true, true, true, true, true, true, true, true};
};

class PetitionPlayerInterface : public PetitionAvatarInterface {
 public:
  using PetitionAvatarInterface::PetitionAvatarInterface;
  ~PetitionPlayerInterface() override;
  void Load_Layout() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Set_View(ViewClass* view, bool activate) override;
  OptionDialogBase* Peek_Sub_Window() const { return SubWindow; }
  bool Is_Button_Enabled(int id) const { return ButtonEnabled[id]; }
  void Watch_Sub_Window();

 private:
  void Enable_Buttons(int except);
  OptionDialogBase* SubWindow = nullptr;
  SubObjectButtonClass* Buttons[7] = {};
  bool ButtonEnabled[7] = {true, true, true, true, true, true, true};
};
