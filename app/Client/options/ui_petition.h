#pragma once
// The petition windows: requests the player sends to the support staff. The first window offers the
// knowledge base, bug submission and billing pages (in the popup browser), the gameplay and stuck
// petitions and the complaint about another player, whose window offers five categories. A category
// opens an entry window with a subject and a description (and, for a complaint, the players' names);
// Submit sends one PetitionStuck message. A window closes with pending close 1 (back one step) or 2
// (leave the whole dialogue); its parent reads the value on its next frame.

#include <string>

#include "app/Client/options/option_dialog.h"

class AvatarClass;
class AvatarPIPClass;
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

class PetitionStuckEntryInterface : public PetitionEntryInterface {
 public:
  PetitionStuckEntryInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int32_t category)
      : PetitionEntryInterface(panel, std::move(services)), Category(category) {}
  bool Submit() override;
  int32_t Get_Category() const { return Category; }

 private:
  int32_t Category;
};

// The name window of a complaint: a field of player names, filled by typing or by importing the
// targeted player's name.
class PetitionNameInterface : public OptionDialogBase {
 public:
  static constexpr const char* NAME_PROMPT = "Enter name or click Import Name";
  using OptionDialogBase::OptionDialogBase;
  ~PetitionNameInterface() override;
  void Load_Layout() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  TextGadgetClass* Peek_Name_Editor() const { return NameEditor; }
  // A typed name: the name being typed (after the last "; ") takes the character-name form.
  void Type_Name(const std::string& text);
  const std::string& Get_Names();
  bool Is_Edited();

 private:
  TextGadgetClass* NameEditor = nullptr;
  std::string Names = NAME_PROMPT;
  bool Edited = false;
};

class PetitionPlayerEntryInterface : public PetitionEntryInterface {
 public:
  PetitionPlayerEntryInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int32_t category);
  ~PetitionPlayerEntryInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Set_View(ViewClass* view, bool activate) override;
  void Update() override;
  bool Has_Data(bool report) override;
  bool Submit() override;
  PetitionNameInterface* Peek_Name_Window() const { return NameWindow; }
  int32_t Get_Category() const { return Category; }

 private:
  std::string Names() const;
  PetitionNameInterface* NameWindow = nullptr;
  int32_t Category;
};

class PetitionPlayerInterface;

// The base of the two category windows: the support avatar, shown in a picture on the model's part
// "Avatar" while the window is active. A window without the model or the part works without it.
class PetitionAvatarInterface : public OptionDialogBase {
 public:
  static constexpr int SUPPORT_RACE = 2;
  static constexpr const char* SUPPORT_FIRST_NAME = "Ilsa";

  using OptionDialogBase::OptionDialogBase;
  ~PetitionAvatarInterface() override;
  void Activate() override;
  void Deactivate() override;
  // The picture shows the avatar every frame.
  void Think() override;

  AvatarClass* Peek_Avatar() const { return Avatar; }
  AvatarPIPClass* Peek_Picture() const { return Picture; }

 protected:
  // The last step of the layout: the avatar and its picture, bound to the session and the "Avatar" part.
  void Create_Avatar();
  void Show_Avatar();

 private:
  AvatarClass* Avatar = nullptr;       // one reference
  AvatarPIPClass* Picture = nullptr;  // owned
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
  const std::string& Get_Gameplay_Tooltip() const { return GameplayTooltip; }
  bool Is_Button_Enabled(int id) const { return ButtonEnabled[id]; }

 private:
  void Watch_Sub_Window();
  void Enable_Buttons(int except);
  OptionDialogBase* SubWindow = nullptr;
  SubObjectButtonClass* Buttons[8] = {};
  bool ButtonEnabled[8] = {true, true, true, true, true, true, true, true};
  std::string GameplayTooltip = "GAMEPLAY";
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
