#pragma once
// The petition entry window of a complaint about another player: the subject and description with a
// list of player names, typed or imported in a name window of its own.

#include <cstdint>
#include <string>

#include "app/Client/options/ui_petition.h"

class TextGadgetClass;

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
