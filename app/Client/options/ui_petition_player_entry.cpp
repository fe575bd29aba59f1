/*
 * Collects a complaint about other players and sends it as one packet. The entry window owns a
 * second window for the names and passes its layout, view, activation and deactivation on to it.
 * Names are typed or imported there and joined with "; "; the entry window reads them back through
 * Names(), which yields an empty string while there is too little to send. Has_Data and Submit
 * both refuse an empty result and open the no-data dialog, whose answer Update collects.
 */
#include "app/Client/options/ui_petition_player_entry.h"

#include "Qflib/wwstring.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/options/option_services.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

// ---- the name window ----

void PetitionNameInterface::Load_Layout() {
  if (!Load_Mesh("hsi03a", "fa_hsi03a.ini")) return;
  Add_Button(1, "exit_Import", nullptr, "UI_PETITION_PLAYER_ENTRY", "IMPORT");
  Add_Button(2, "Entry_Field01", nullptr, "UI_PETITION_PLAYER_ENTRY", "EDIT");
  Add_Background(true, Vector3(0, 0, 0));
  if (RenderObjClass* field = InterfaceMesh->Get_Sub_Object_By_Name("Entry_Field01")) {
    NameEditor = new TextGadgetClass(this, 250, "PLAYER_NAME_hsi03a", field, 0, nullptr);
    field->Release_Ref();
    NameEditor->Set_Text(NAME_PROMPT);
    NameEditor->Set_Width_Factor(0.9f);
    NameEditor->Update_Display();
    Add_Gadget(NameEditor, 8);
  }
}

PetitionNameInterface::~PetitionNameInterface() = default;

// With an editor present its text is copied over Names on each call, so a change to Names alone is
// lost unless it is also written to the field.
const std::string& PetitionNameInterface::Get_Names() {
  if (NameEditor != nullptr) {
    char* text = NameEditor->Get_Text();
    Names = text != nullptr ? text : "";
    // The caller owns the buffer from Get_Text; a null result was already taken as empty text, and
    // delete[] accepts null.
    delete[] text;
  }
  return Names;
}

bool PetitionNameInterface::Is_Edited() { return Edited || (NameEditor != nullptr && NameEditor->Is_Changed()); }

void PetitionNameInterface::Think() {
  OptionDialogBase::Think();
  if (NameEditor == nullptr) return;
  if (NameEditor->Has_Focus()) {
    // Only the name being typed takes the character-name form.
    const std::string before = Get_Names();
    Type_Name(before);
    if (Names != before) NameEditor->Set_Text(Names.c_str(), true);
  }
  NameEditor->Update_Display();
}

void PetitionNameInterface::Type_Name(const std::string& text) {
  // Only the name being typed takes the character-name form: imported names before it stay as they are.
  const size_t cut = text.rfind("; ");
  // The head keeps its separator: for "Anna; bob" cut is 4, the head is "Anna; " and only "bob" is
  // formatted. Without a separator the whole text is the name being typed.
  const std::string head = cut == std::string::npos ? std::string() : text.substr(0, cut + 2);
  const std::string typed = cut == std::string::npos ? text : text.substr(cut + 2);
  // The joined list is cut to 250 characters, the same number the field is created with.
  Names = (head + Format_Character_Name(typed.c_str()).Peek_Buffer()).substr(0, 250);
  Edited = true;
  Show_Text("PLAYER_NAME_hsi03a", Names);
  // While the field has focus, Think writes the changed text back itself. Otherwise it must be
  // written here, or the next Get_Names would read the old text over Names.
  if (NameEditor != nullptr && !NameEditor->Has_Focus()) NameEditor->Set_Text(Names.c_str());
}

bool PetitionNameInterface::Handle_Command(uint32_t command) {
  if (command == 2) {
    if (NameEditor != nullptr) NameEditor->Set_Focus(true);
    return true;
  }
  if (command != 1) return false;
  // Without a targeted player the command is still handled: the player gets a chat message and a
  // failure sound, and the names stay unchanged.
  std::string name;
  if (!Services->Get_Target_Player_Name(name)) {
    Services->Add_Chat_Message(13, "Player target must be selected!");
    Services->Play_Sound("failure_1.wav");
    return true;
  }
  Services->Play_Sound(TOGGLE_SOUND);
  // The first import replaces the prompt and later ones append: "Anna" with "Bob" targeted gives
  // "Anna; Bob". The separator must match the one Type_Name searches for.
  Names = Is_Edited() ? Get_Names() + "; " + name : name;
  Edited = true;
  Show_Text("PLAYER_NAME_hsi03a", Names);
  if (NameEditor != nullptr) NameEditor->Set_Text(Names.c_str());
  return true;
}

// ---- player entry ----

PetitionPlayerEntryInterface::PetitionPlayerEntryInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services,
                                                           int32_t category)
    : PetitionEntryInterface(panel, services), Category(category) {
  // The base constructor was given a copy of the services pointer, so it is still valid here and
  // can be moved as its last use.
  NameWindow = new PetitionNameInterface(panel, std::move(services));
}

PetitionPlayerEntryInterface::~PetitionPlayerEntryInterface() {
  if (NameWindow != nullptr) {
    // The name window is detached from its view before the reference held since the constructor is
    // released.
    NameWindow->Set_View(nullptr, false);
    NameWindow->Release_Ref();
  }
}

void PetitionPlayerEntryInterface::Load_Layout() {
  PetitionEntryInterface::Load_Layout();
  NameWindow->Set_Sort_Parent(this);
  NameWindow->Load_Layout();
  // Links the name field to the subject field. SubjectEditor belongs to the base, so the base
  // layout has to run first.
  if (NameWindow->Peek_Name_Editor() != nullptr) NameWindow->Peek_Name_Editor()->Set_Next_Gadget(SubjectEditor);
  if (Get_View() != nullptr) Get_View()->Add_Interface(NameWindow);
}

void PetitionPlayerEntryInterface::Activate() {
  if (Is_Active()) return;
  PetitionEntryInterface::Activate();
  // The name window follows only if the base activation took effect, so it is not shown without
  // its entry window.
  if (Is_Active() && !NameWindow->Is_Active()) NameWindow->Activate();
}

void PetitionPlayerEntryInterface::Deactivate() {
  if (!Is_Active()) return;
  InterfaceClass::Deactivate();
  if (!Is_Active() && NameWindow->Is_Active()) NameWindow->Deactivate();
}

void PetitionPlayerEntryInterface::Set_View(ViewClass* view, bool activate) {
  // The name window is attached without being activated; Activate brings it up together with this
  // window.
  NameWindow->Set_View(view, false);
  PetitionEntryInterface::Set_View(view, activate);
}

void PetitionPlayerEntryInterface::Update() {
  // Only this class's own dialog is handled here. A choice of 0 means no answer yet, so the dialog
  // stays open and is asked again on the next Update.
  if (Confirm == "PETITION_PLAYER_ENTRY_NO_DATA") {
    const uint32_t choice = Services->Take_Dialog_Result("PETITION_PLAYER_ENTRY_NO_DATA");
    if (choice != 0) {
      if (choice != USER_SELECT_OK) G_Assert_Failed("choice == USER_SELECT_OK", TESS_SOURCE_NAME, __LINE__);
      Close_Dialog();
    }
  }
  PetitionEntryInterface::Update();
}

std::string PetitionPlayerEntryInterface::Names() const {
  const std::string names = NameWindow->Is_Edited() ? NameWindow->Get_Names() : std::string();
  // Fewer than three visible characters count as no names: "A B" has two, because blanks are not
  // counted, and gives an empty string.
  return Count_Visible(names) < 3 ? std::string() : names;
}

bool PetitionPlayerEntryInterface::Has_Data(bool report) {
  // Names are checked first, so when they are missing only the names dialog opens and the base
  // check of the other fields is not reached.
  if (!Names().empty()) return PetitionEntryInterface::Has_Data(report);
  if (report) Show_Dialog("PETITION_PLAYER_ENTRY_NO_DATA");
  return false;
}

bool PetitionPlayerEntryInterface::Submit() {
  // Submit tests the names itself, so a direct call without Has_Data cannot send a complaint
  // without them.
  const std::string names = Names();
  if (names.empty()) {
    Show_Dialog("PETITION_PLAYER_ENTRY_NO_DATA");
    return false;
  }
  std::string subject, text;
  Get_Subject_And_Text(subject, text);
  PetitionStuckPacketClass message(Services->Get_Second_Object_ID(), Category, subject.c_str(), text.c_str(), names.c_str());
  Services->Send_Packet(&message);
  return true;
}
