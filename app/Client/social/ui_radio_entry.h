#pragma once
// The private channel dialogs. A player monitors one private channel at a time: creates a new one (the
// server picks its number), joins one by typing its number, protects it with a password, or leaves it.
// The status dialog (model "cht01") shows the monitored channel and the choices, the entry dialog
// ("cht03") takes a channel number, the password dialog ("cht04") enters or creates a password. They
// ask for each other through the chat panel's radio state, and the panel opens the right one when the
// server answers a request.

#include <cstdint>
#include <string>

#include "app/Client/social/social_dialog.h"

class TextGadgetClass;

// Status and choices: mode 0 status, 1 private channels, 2 none available, 3 created.
class RadioMainInterface : public SocialDialogBase {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_BUTTON01 = 2, COMMAND_BUTTON02 = 3, COMMAND_BUTTON03 = 4 };
  RadioMainInterface(ChatPanelInterface* panel, int32_t mode, const char* channel);

  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;

  int32_t Get_Mode() const { return Mode; }
  const std::string& Get_Channel() const { return Channel; }
  // The texts of the mode: title, message and the three button labels.
  static constexpr const char* TITLE = "title_Cht01";
  static constexpr const char* MESSAGE = "WRAP_MESSAGE_Cht01";
  static constexpr const char* LABELS[3] = {"BUTTON01_CHT01", "BUTTON02_CHT01", "BUTTON03_CHT01"};

 private:
  void Show_Mode_Texts();
  void Set_Label(const char* text_name, const std::string& text, uint32_t button);
  void Enable_Buttons(bool on);
  void Do_Button(uint32_t command);
  void Create_Channel();
  void Leave_Channel();
  void Clear_Password();

  int32_t Mode;
  std::string Channel;
};

// Typing a channel number: mode 0 join, 1 the channel does not exist.
class ChannelEntryInterface : public SocialDialogBase {
 public:
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_TEXT_FIELD = 2, COMMAND_BUTTON01 = 3, COMMAND_BUTTON03 = 4, COMMAND_FIELD = 6 };
  static constexpr int MAX_DIGITS = 4;
  // The field's edit options: digits only with a centred caret. Enter ends the entry (it never types a
  // line feed into a one-line field).
  static constexpr int EDIT_OPTIONS = 196 & ~0x40;
  static constexpr const char* TITLE = "TITLE01_Cht03";
  static constexpr const char* MESSAGE = "WRAP_TITLE01_Cht03";

  ChannelEntryInterface(ChatPanelInterface* panel, int32_t mode);

  void Load_Layout() override;
  void Activate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  // Leaves the monitored channel and enters the one of that number (1 to 4 digits; anything else is
  // reported and sends nothing). False when nothing was sent.
  bool Join_Channel(const std::string& number);
  std::string Get_Typed() const;
  TextGadgetClass* Peek_Field() const { return Field; }
  int32_t Get_Mode() const { return Mode; }

 protected:
  ~ChannelEntryInterface() override;

 private:
  void Show_Mode_Texts();
  void Unfocus();

  int32_t Mode;
  TextGadgetClass* Field = nullptr;
  bool Typing = false;
};

// Passwords: mode 0 enter, 1 incorrect, 2 create (a second field to verify). The fields show one "*" a
// character and their texts are never written to any log.
class ChannelPasswordInterface : public SocialDialogBase {
 public:
  enum : uint32_t {
    COMMAND_EXIT = 1,
    COMMAND_TEXT_FIELD00 = 2,
    COMMAND_TEXT_FIELD01 = 3,
    COMMAND_BUTTON02 = 4,
    COMMAND_BUTTON03 = 5,
    COMMAND_FIELD0 = 7,
    COMMAND_FIELD1 = 8,
  };
  static constexpr int MAX_CHARACTERS = 8;
  // Any character including blanks, centred caret; Enter ends the entry.
  static constexpr int EDIT_OPTIONS = 704 & ~0x40;
  static constexpr const char* TITLE = "TITLE01_Cht04";
  static constexpr const char* MESSAGE = "WRAP_MAIN_Cht04";

  ChannelPasswordInterface(ChatPanelInterface* panel, int32_t mode);

  void Load_Layout() override;
  void Activate() override;
  void Update() override;
  bool Handle_Command(uint32_t command) override;

  TextGadgetClass* Peek_Field(int n) const { return n == 0 ? PasswordGadget : ConfirmGadget; }
  int32_t Get_Mode() const { return Mode; }

 protected:
  ~ChannelPasswordInterface() override;

 private:
  void Show_Mode_Texts();
  void Submit(uint32_t button);
  void Send_Password();
  bool Create_Password();
  void Unfocus_All();
  // The player gave up on a channel the server never confirmed: the panel stops monitoring it.
  void Forget_Unconfirmed_Channel();
  static std::string Text_Of(TextGadgetClass* field);

  int32_t Mode;
  TextGadgetClass* PasswordGadget = nullptr;
  TextGadgetClass* ConfirmGadget = nullptr;
  bool Waiting = false;
  bool FirstTyping = false;  // mode 2: the first field has the entry
};
