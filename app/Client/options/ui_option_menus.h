#pragma once
// The hub of the in-game options: the main options screen (which saves the options file when it
// closes and opens the setting screens), the quit screen (log off to the desktop, the login screen or
// the character selection) and the account screen (with the note about the screen resolution). They
// move between screens only through the chat panel's panel state.

#include "app/Client/options/option_dialog.h"

class OptionMainInterface : public OptionDialogBase {
 public:
  using OptionDialogBase::OptionDialogBase;
  void Load_Layout() override;
  void Activate() override;
  bool Handle_Command(uint32_t command) override;
};

class OptionQuitInterface : public OptionDialogBase {
 public:
  OptionQuitInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, bool standalone)
      : OptionDialogBase(panel, std::move(services)), Standalone(standalone) {}
  void Load_Layout() override;
  void Activate() override;
  void Set_View(ViewClass* view, bool activate) override;
  bool Handle_Command(uint32_t command) override;
  // The note is hidden while the starbase view shows.
  void Update_Note();

 private:
  bool Standalone;
};

class OptionAccountInterface : public OptionDialogBase {
 public:
  // Mode 1 shows the resolution note.
  OptionAccountInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int mode)
      : OptionDialogBase(panel, std::move(services)), Mode(mode) {}
  void Load_Layout() override;
  bool Handle_Command(uint32_t command) override;
  void Show_Resolution_Note();

 private:
  int Mode;
};
