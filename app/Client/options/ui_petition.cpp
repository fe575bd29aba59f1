/*
 * Runs the petition windows as a chain of hosts, each holding at most one sub-window. A sub-window
 * never frees itself: it deactivates and sets a pending close value, which its host picks up in
 * its next Think, releasing the window and either going on or closing too. A request to close
 * everything thus climbs from the entry window through the player window to the first one. The
 * entry window checks the typed text and asks for confirmation through named dialogs, whose
 * answers it polls in Update.
 */
#include "app/Client/options/ui_petition.h"

#include "Qflib/wwstring.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/gd_text_editor.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/options/ui_petition_player_entry.h"
#include "app/Client/options/ui_petition_stuck.h"
#include "app/Client/options/ui_popup_browser.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/avatar_desc.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// The tooltip file's sections of the first window and of the entry window.
constexpr const char* PETITION_TIPS = "UI_PETITION";
constexpr const char* ENTRY_TIPS = "UI_PETITION_ENTRY";

// Lays a sub-window out, hangs it on the host's bone and gives it the host's view.
void Open_Sub_Window(OptionDialogBase* host, OptionDialogBase* sub, bool on_bone) {
  sub->Set_Sort_Parent(host);
  sub->Load_Layout();
  // Attaching needs both meshes, so it can only follow Load_Layout. A sub-window not on the bone
  // stands in place of its host.
  if (on_bone && host->Peek_Mesh() != nullptr && sub->Peek_Mesh() != nullptr) sub->Attach_To_Bone(host->Peek_Mesh(), "TRANS_BONE");
  // The view comes last, when the layout and the attachment are finished.
  if (host->Get_View() != nullptr) sub->Set_View(host->Get_View(), true);
}

// Releases a sub-window that has closed; its value, or 0 while it is open.
int Take_Closed(OptionDialogBase*& sub) {
  // Zero means still open, so the close values themselves must not be zero.
  if (sub == nullptr || sub->Get_Pending_Close() == 0) return 0;
  // Read before Release_Ref, which may destroy the window. The pointer is passed by reference, so
  // the host's own member becomes null and a new sub-window can open.
  const int value = sub->Get_Pending_Close();
  sub->Set_View(nullptr, false);
  sub->Release_Ref();
  sub = nullptr;
  return value;
}

}  // namespace

// ---- entry ----

int PetitionEntryInterface::Count_Visible(const std::string& text) {
  int n = 0;
  // Counts bytes from 33 to 127; spaces, control characters and bytes from 128 up do not count. "a
  // b c" gives 3, which is below the 4 that Has_Data asks for.
  for (unsigned char c : text) n += c >= 33 && c <= 127 ? 1 : 0;
  return n;
}

void PetitionEntryInterface::Load_Layout() {
  // On failure the editors and the slider are not created, which is why the other methods test
  // them for null and the stored strings take their place.
  if (!Load_Mesh("hsi02a", "fa_hsi02a.ini")) return;
  Add_Button(1, "EXIT_BUTTON", "EXIT_BUTTON_hsi02a", ENTRY_TIPS);
  Add_Button(2, "BACK", "BACK_hsi02a", ENTRY_TIPS);
  Add_Button(3, "SUBMIT", "SUBMIT_hsi02a", ENTRY_TIPS);
  Add_Button(4, "Entry_Field00", nullptr, ENTRY_TIPS);
  Add_Background(true, Vector3(0, 0, 0));
  // Created before the description editor, whose constructor takes it for scrolling.
  Slider = Add_Slider(7);
  Slider->Setup(InterfaceMesh, false, 0);
  Slider->Set_Range(0.0f, 0.0f, true);
  if (RenderObjClass* area = InterfaceMesh->Get_Sub_Object_By_Name("message")) {
    DescriptionEditor = new TextEditorGadgetClass(this, area, "UI_PETITION_STUCK_EDIT_FONT", Slider, 1024, PROMPT);
    area->Release_Ref();
    DescriptionEditor->Set_Tool_Tip(ENTRY_TIPS, "DETAILS");
    Add_Gadget(DescriptionEditor, 6);
  }
  if (RenderObjClass* field = InterfaceMesh->Get_Sub_Object_By_Name("Entry_Field00")) {
    SubjectEditor = new TextGadgetClass(this, 250, "SUBJECT_EDIT_hsi02a", field, 0, nullptr);
    field->Release_Ref();
    SubjectEditor->Set_Text(SUBJECT_PROMPT);
    SubjectEditor->Set_Width_Factor(0.95f);
    SubjectEditor->Update_Display();
    Add_Gadget(SubjectEditor, 8);
  }
}

PetitionEntryInterface::~PetitionEntryInterface() {
  if (Slider != nullptr) Slider->Clear_Parts();
}

void PetitionEntryInterface::Read_Fields() {
  if (SubjectEditor != nullptr) {
    char* text = SubjectEditor->Get_Text();
    Subject = text != nullptr ? text : "";
    // Get_Text hands over an array that the caller must free, so it is copied into Subject first.
    // Deleting null is harmless.
    delete[] text;
    SubjectEdited = SubjectEditor->Is_Changed();
  }
  if (DescriptionEditor != nullptr) {
    // While the prompt shows, the description counts as empty, so the prompt's own words cannot
    // pass the length test in Has_Data.
    DescriptionTyped = !DescriptionEditor->Is_Prompt_Shown();
    Description = DescriptionTyped ? DescriptionEditor->Get_Text() : std::string();
  }
}

void PetitionEntryInterface::Activate() {
  // A value left from an earlier closing would make the host release the window again at once.
  PendingClose = 0;
  OptionDialogBase::Activate();
}

void PetitionEntryInterface::Type_Subject(const std::string& text) {
  // Uses the same limit as the subject editor, 250 characters. When the editor exists, the next
  // Read_Fields replaces this text with the editor's.
  Subject = text.substr(0, 250);
  SubjectEdited = true;
  Show_Text("SUBJECT_EDIT_hsi02a", Subject);
}

void PetitionEntryInterface::Type_Description(const std::string& text) {
  Description = text.substr(0, 1024);
  DescriptionTyped = true;
}

void PetitionEntryInterface::Get_Subject_And_Text(std::string& subject, std::string& text) const {
  // The stored strings are only a copy of the editors' contents, so this const method refreshes
  // them before handing them out.
  const_cast<PetitionEntryInterface*>(this)->Read_Fields();
  subject = Subject;
  text = Description;
}

// Only notes the value; the host releases the window later, so the handler that called this can
// still finish on a live object.
void PetitionEntryInterface::Close_With(int value) {
  if (Is_Active()) Deactivate();
  PendingClose = value;
}

void PetitionEntryInterface::Think() {
  OptionDialogBase::Think();
  Update();
}

void PetitionEntryInterface::Update() {
  if (DescriptionEditor != nullptr) DescriptionEditor->Update_Slider();
  if (SubjectEditor != nullptr) {
    SubjectEditor->Update_Display();
    // Enter in the subject moves on to the description.
    if (SubjectEditor->Is_Tabbed_Out()) {
      SubjectEditor->Clear_Tabbed_Out();
      if (DescriptionEditor != nullptr) DescriptionEditor->Take_Focus();
    }
  }
  if (Confirm.empty()) return;
  const uint32_t cancel = Services->Take_Dialog_Result("PETITION_ENTRY_CANCEL");
  // A zero result means the player has not answered yet, and the dialog stays up for the next
  // call.
  if (Confirm == "PETITION_ENTRY_CANCEL" && cancel != 0) {
    if (cancel == USER_SELECT_OK) {
      Services->Add_Chat_Message(13, "Petition canceled.");
      const int value = PendingChoice;
      Close_Dialog();
      Close_With(value);
    } else {
      if (cancel != USER_SELECT_NO) G_Assert_Failed("choice == USER_SELECT_NO", TESS_SOURCE_NAME, __LINE__);
      // Declining drops the remembered choice and keeps the window open with its text, and
      // Close_Dialog enables the description again.
      PendingChoice = 0;
      Close_Dialog();
    }
    return;
  }
  if (Confirm == "PETITION_ENTRY_NO_DATA" && Services->Take_Dialog_Result("PETITION_ENTRY_NO_DATA") == USER_SELECT_OK) Close_Dialog();
}

// Returns true only if this call opened the dialog, so callers set PendingChoice just for a
// question that is really on screen. Confirm holds the dialog's name and also serves as the sign
// that one is open.
bool PetitionEntryInterface::Show_Dialog(const char* type) {
  if (!Confirm.empty()) return false;
  if (!Services->Show_Dialog(type, nullptr)) return false;
  Confirm = type;
  if (DescriptionEditor != nullptr) DescriptionEditor->Set_Enabled(false);
  if (SubjectEditor != nullptr) SubjectEditor->Set_Focus(false);
  return true;
}

bool PetitionEntryInterface::Close_Dialog() {
  if (Confirm.empty()) {
    Fail_If_Reported("!Confirm", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Confirm still supplies the name here, so it may be cleared only afterwards.
  Services->Close_Dialog(Confirm.c_str());
  Confirm.clear();
  if (DescriptionEditor != nullptr) DescriptionEditor->Set_Enabled(true);
  return true;
}

bool PetitionEntryInterface::Has_Data(bool report) {
  Read_Fields();
  // Both fields must have been changed by the player and hold at least four visible characters
  // each. A subject of "bug" fails however long the description is.
  if (DescriptionTyped && SubjectEdited && Count_Visible(Description) >= 4 && Count_Visible(Subject) >= 4) return true;
  if (report) Show_Dialog("PETITION_ENTRY_NO_DATA");
  return false;
}

// With enough text typed, this only asks; the window closes in Update once the player agrees.
// Otherwise it closes at once, unless a dialog is open.
void PetitionEntryInterface::Close_Request() {
  if (Has_Data(false)) {
    if (Show_Dialog("PETITION_ENTRY_CANCEL")) PendingChoice = PETITION_CLOSE_ALL;
    return;
  }
  if (Confirm.empty()) Close_With(PETITION_CLOSE_ALL);
}

bool PetitionEntryInterface::Handle_Command(uint32_t command) {
  // Commands are swallowed while a dialog is open, so the window cannot be submitted or closed
  // behind the question.
  if (!Confirm.empty()) return true;
  switch (command) {
    case 1: Click(); Close_Request(); return true;
    case 2:
      if (Has_Data(false) && Show_Dialog("PETITION_ENTRY_CANCEL")) PendingChoice = PETITION_BACK;
      else Close_With(PETITION_BACK);
      return true;
    case 3:
      Click();
      // Submit is reached only with enough data, and the window closes only if it returns true;
      // otherwise the text stays for another try.
      if (Has_Data(true) && Submit()) Close_With(PETITION_CLOSE_ALL);
      return true;
    case 4:
      if (SubjectEditor != nullptr) SubjectEditor->Set_Focus(true);
      return true;
    case 6:
      Services->Play_Sound(TOGGLE_SOUND);
      if (SubjectEditor != nullptr && SubjectEditor->Has_Focus()) SubjectEditor->Set_Focus(false);
      return true;
    case 7:
      if (DescriptionEditor != nullptr) DescriptionEditor->Scroll_To_Slider();
      return false;
    default: return false;
  }
}

// ---- the first window ----

PetitionInterface::~PetitionInterface() {
  // Needed only when the window goes away with a sub-window still open; after a normal close
  // Take_Closed has already set the pointer to null.
  if (SubWindow != nullptr) {
    SubWindow->Set_View(nullptr, false);
    SubWindow->Release_Ref();
  }
}

void PetitionInterface::Load_Layout() {
  if (!Load_Mesh("hsi01a", "fa_hsi01a.ini")) return;
  static const char* const names[] = {nullptr, "EXIT2", "KNOWLEDGE", "BUG", "BILLING", "GAMEPLAY", "STUCK", "PLAYER"};
  static const char* const labels[] = {nullptr, nullptr, "KNOWLEDGE_hsi01a", "BUG_hsi01a", "BILLING_hsi01a",
                                       "GAMEPLAY_hsi01a", "STUCK_hsi01a", "PLAYER_hsi01a"};
  // The id is at once the command number and the index into the arrays, whose entry 0 is unused.
  for (int id = 1; id <= 7; ++id) Buttons[id] = Add_Button(static_cast<uint32_t>(id), names[id], labels[id], PETITION_TIPS);
  Vector3 offset(0, 0, 0);
  if (RenderObjClass* frame = InterfaceMesh->Get_Sub_Object_By_Name("frame04")) {
    offset = frame->Get_Position();
    frame->Release_Ref();
  }
  Add_Background(true, offset);
  Create_Avatar();
}

// Zero enables buttons 2 to 7; another number leaves only that button enabled. The exit button is
// not touched, so it can still close an open sub-window.
void PetitionInterface::Enable_Buttons(int except) {
  for (int id = 2; id <= 7; ++id) {
    ButtonEnabled[id] = except == 0 || id == except;
    if (Buttons[id] != nullptr) Buttons[id]->Set_Enabled(ButtonEnabled[id]);
  }
}

void PetitionInterface::Watch_Sub_Window() {
  if (SubWindow == nullptr) return;
  const int value = Take_Closed(SubWindow);
  if (value == 0) return;
  if (value == PETITION_CLOSE_ALL) {
    if (Is_Active()) Deactivate();
    PendingClose = PETITION_CLOSE_ALL;
  } else if (!Is_Active()) {
    Activate();
  }
  Enable_Buttons(0);
  Set_Gameplay_Tooltip("GAMEPLAY");
}

void PetitionInterface::Set_Gameplay_Tooltip(const char* key) {
  if (Buttons[5] != nullptr) Buttons[5]->Set_Tool_Tip(PETITION_TIPS, key);
}

void PetitionInterface::Think() {
  OptionDialogBase::Think();
  Watch_Sub_Window();
  if (Is_Active()) Show_Avatar();
}

void PetitionInterface::Think_Inactive() {
  OptionDialogBase::Think_Inactive();
  // While a browser page or the player window is open this window is inactive, so the watch must
  // go on here too, or the closed sub-window would never be noticed.
  Watch_Sub_Window();
}

void PetitionInterface::Set_View(ViewClass* view, bool activate) {
  OptionDialogBase::Set_View(view, activate);
  if (SubWindow != nullptr) SubWindow->Set_View(view, activate);
}

bool PetitionInterface::Handle_Command(uint32_t command) {
  struct Page {
    int Number;
    const char* Title;
  };
  // Indexed by command - 2, but the page numbers are not in button order: command 3 (BUG) opens
  // page 2 and command 4 (BILLING) page 1.
  static const Page pages[] = {{0, "Knowledgebase"}, {2, "Bug Submission"}, {1, "Tech Support"}};
  switch (command) {
    case 1:
      Click();
      // The sub-window decides how to close, as an entry window may first ask about typed text;
      // Watch_Sub_Window then closes this one when the value arrives.
      if (SubWindow != nullptr) SubWindow->Close_Request();
      else {
        if (Is_Active()) Deactivate();
        PendingClose = PETITION_CLOSE_ALL;
      }
      return true;
    case 2:
    case 3:
    case 4: {
      if (SubWindow != nullptr) return true;
      if (Is_Active()) Deactivate();
      const Page& page = pages[command - 2];
      SubWindow = new PopupBrowserInterface(Panel, Services, page.Number, page.Title);
      Open_Sub_Window(this, SubWindow, false);
      Click();
      return true;
    }
    case 5:
    case 6:
      if (SubWindow != nullptr) return true;
      if (command == 5) Set_Gameplay_Tooltip("GAMEPLAY2");
      SubWindow = new PetitionStuckEntryInterface(Panel, Services, command == 5 ? 1 : 2);
      Open_Sub_Window(this, SubWindow, true);
      Click();
      // This window stays visible beside the entry window, so the other buttons are disabled until
      // Watch_Sub_Window enables them all again.
      Enable_Buttons(static_cast<int>(command));
      return true;
    case 7:
      if (SubWindow != nullptr) return true;
      if (Is_Active()) Deactivate();
      SubWindow = new PetitionPlayerInterface(Panel, Services);
      Open_Sub_Window(this, SubWindow, false);
      Click();
      return true;
    default: return false;
  }
}

// ---- the player window ----

PetitionPlayerInterface::~PetitionPlayerInterface() {
  if (SubWindow != nullptr) {
    SubWindow->Set_View(nullptr, false);
    SubWindow->Release_Ref();
  }
}

void PetitionPlayerInterface::Load_Layout() {
  if (!Load_Mesh("hsi04a", "fa_hsi04a.ini")) return;
  static const char* const names[] = {nullptr, "exit2", "button_01", "button_02", "button_03", "button_04", "button_05"};
  static const char* const labels[] = {nullptr, nullptr, "BAD_NAME_hsi04a", "CHAT_HARASS_hsi04a", "GAME_HARASS_hsi04a",
                                       "SPAM_hsi04a", "CHEATING_hsi04a"};
  static const char* const tips[] = {nullptr, "EXIT", "NAME", "HARASS", "GAME", "SPAM", "CHEATING"};
  // The tooltip keys are passed explicitly, since they differ from the part names: "button_01"
  // uses "NAME".
  for (int id = 1; id <= 6; ++id)
    Buttons[id] = Add_Button(static_cast<uint32_t>(id), names[id], labels[id], "UI_PETITION_PLAYER", tips[id]);
  Vector3 offset(0, 0, 0);
  if (RenderObjClass* frame = InterfaceMesh->Get_Sub_Object_By_Name("frame04")) {
    offset = frame->Get_Position();
    frame->Release_Ref();
  }
  Add_Background(true, offset);
  Create_Avatar();
}

void PetitionPlayerInterface::Enable_Buttons(int except) {
  for (int id = 2; id <= 6; ++id) {
    ButtonEnabled[id] = except == 0 || id == except;
    if (Buttons[id] != nullptr) Buttons[id]->Set_Enabled(ButtonEnabled[id]);
  }
}

void PetitionPlayerInterface::Watch_Sub_Window() {
  const int value = Take_Closed(SubWindow);
  if (value == 0) return;
  // Setting the same value here passes the close on: the first window finds it in its own watch
  // and closes as well. No reactivation is needed otherwise, because this window stays active
  // under its entry window.
  if (value == PETITION_CLOSE_ALL) {
    if (Is_Active()) Deactivate();
    PendingClose = PETITION_CLOSE_ALL;
  }
  Enable_Buttons(0);
}

void PetitionPlayerInterface::Think() {
  OptionDialogBase::Think();
  Watch_Sub_Window();
  if (Is_Active()) Show_Avatar();
}

void PetitionPlayerInterface::Set_View(ViewClass* view, bool activate) {
  OptionDialogBase::Set_View(view, activate);
  if (SubWindow != nullptr) SubWindow->Set_View(view, activate);
}

bool PetitionPlayerInterface::Handle_Command(uint32_t command) {
  if (command == 1) {
    Click();
    if (SubWindow != nullptr) SubWindow->Close_Request();
    else {
      if (Is_Active()) Deactivate();
      PendingClose = PETITION_CLOSE_ALL;
    }
    return true;
  }
  if (command >= 2 && command <= 6) {
    if (SubWindow != nullptr) return true;
    // The buttons' commands 2 to 6 become 3 to 7, so BAD_NAME passes 3 and CHEATING passes 7.
    SubWindow = new PetitionPlayerEntryInterface(Panel, Services, static_cast<int32_t>(command) + 1);
    Open_Sub_Window(this, SubWindow, true);
    Enable_Buttons(static_cast<int>(command));
    return true;
  }
  return false;
}
