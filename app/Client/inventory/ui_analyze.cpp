/*
 * Runs a lab terminal on which an item is analyzed or dismantled, with the lab's data deciding
 * what is shown and allowed. Attempt sends the action and marks it pending; Think then lets a
 * timer run out, reads the validity as the answer, and starts the same timer again to keep the
 * outcome on screen. While an attempt is pending, commands other than exit are refused.
 * Build_Gadgets has to run before the buttons can be used, and Deactivate drops any pending
 * attempt and the timer. A running automation is driven from Think, through the same commands as
 * the player's buttons.
 */
#include "app/Client/inventory/ui_analyze.h"

#include <cstdio>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/inv_interface.h"
#include "app/Client/inventory/lab_data.h"
#include "app/Client/inventory/manufacture_icons.h"
#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/session/sclient.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* TOOLTIPS = "UI_ANALYZE";
constexpr const char* ICON_NAMES[3] = {"item00", "cat00", "sub00"};
// Indexed by the enum below, so both must keep the same order; index 2 has no constant there.
constexpr const char* SLOT_NAMES[7] = {"Credits_tsm02a", "Go_tsm02a", "inv_tsm02a", "Cost_tsm02a",
                                       "Diff_tsm02a",    "Attempt_tsm02a", "Result_tsm02a"};
enum : int { SLOT_CREDITS = 0, SLOT_GO = 1, SLOT_COST = 3, SLOT_DIFFICULTY = 4, SLOT_ATTEMPT = 5, SLOT_RESULT = 6 };
}  // namespace

// 0 gives a blank, which wipes the text on screen, while a value outside 0 to 6 gives null and
// Refresh_Texts leaves the old text. 3 gives "Moderate".
const char* AnalyzeInterface::Difficulty_Name(int32_t difficulty) {
  static const char* const NAMES[7] = {" ", "Very Easy", "Easy", "Moderate", "Hard", "Very Hard", "Impossible"};
  return difficulty >= 0 && difficulty <= 6 ? NAMES[difficulty] : nullptr;
}

// Null means there is nothing to tell the player, and Validity_Display then posts no chat line.
const char* AnalyzeInterface::Validity_Message(int32_t validity) {
  switch (validity) {
    case 3: return "Insufficient credits to analyze or dismantle item.";
    case 5: return "More empty cargo space required to dismantle item.";
    case 6: return "Not qualified to analyze or dismantle this item.";
    case 7: return "Item too difficult to analyze or dismantle.";
    default: return nullptr;
  }
}

AnalyzeInterface::AnalyzeInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda,
                                   QAAutomationClass* automation)
    : LabTerminalInterface(view, client, pda, MODEL, TEXT_FILE), AutomationOverride(automation) {}

// The frames were looked up in Build_Gadgets and each holds a reference of its own, which has to
// be given back here.
AnalyzeInterface::~AnalyzeInterface() {
  for (RenderObjClass*& frame : IconFrames)
    if (frame != nullptr) {
      frame->Release_Ref();
      frame = nullptr;
    }
}

// An automation given to the constructor takes the place of the shared one. It is not owned and
// must outlive this interface.
QAAutomationClass& AnalyzeInterface::Automation() const {
  return AutomationOverride != nullptr ? *AutomationOverride : QA_Automation();
}

// The flag lets only the first call build. A second pass would add the buttons again and overwrite
// the frame pointers without giving back their references.
void AnalyzeInterface::Build_Gadgets() {
  if (GadgetsBuilt) return;
  GadgetsBuilt = true;
  ExitButton = Add_Button("exit", COMMAND_EXIT);
  for (int n = 0; n < 3; ++n) {
    Icons[n] = Add_Button(ICON_NAMES[n], COMMAND_ICON0 + uint32_t(n));
    char frame[16];
    // The frame's name is the icon's name with an "f" added: "item00" gives "item00f", which fits
    // the 16 bytes with its end mark.
    std::snprintf(frame, sizeof frame, "%sf", ICON_NAMES[n]);
    IconFrames[n] = Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(frame) : nullptr;
    if (IconFrames[n] != nullptr) IconFrames[n]->Set_Hidden(true);
  }
  GoButton = Add_Button("go", COMMAND_GO, TOOLTIPS, "ICON_GO");
  InvButton = Add_Button("inv", COMMAND_INV, TOOLTIPS, "ICON_INV");
  Build_Panels("TSM02A.E%02d", "TSM02A.RESULT");
  Hide_Part("tutorial");
  Bind_Escape(COMMAND_EXIT);
}

bool AnalyzeInterface::Is_Go_Enabled() const { return GoButton != nullptr && GoButton->Is_Enabled(); }

bool AnalyzeInterface::Is_Icon_Shown(int icon) const {
  SubObjectButtonClass* button = Icons[icon];
  return button != nullptr && button->Is_Enabled() && (button->Get_Object_State() & RenderObjGadgetClass::HIDDEN) == 0;
}

// The text is also kept in SlotTexts, from where Think hands the attempt line to the automation's
// log. The slot must be an index into SLOT_NAMES.
void AnalyzeInterface::Set_Slot(int slot, const char* text) {
  SlotTexts[slot] = text != nullptr ? text : "";
  Set_Text(Find_Text(SLOT_NAMES[slot]), SlotTexts[slot].c_str());
}

void AnalyzeInterface::Activate() {
  // Sent before the test for an open panel, so activating an open panel repeats the request and
  // does nothing else.
  Send_Category_Request(MODE_ANALYZE);
  if (State == UI_OPEN) return;
  State = UI_OPEN;
  Open_PDA();
  // The lab is taken and the texts are created before Validity_Display, which reads the one and
  // writes to the other.
  Take_Lab();
  Create_Texts();
  Validity_Display();
  Show_Terminal_Model(true);
  Activate_Panels(true);
  MeshInterfaceClass::Activate();
  Refresh_Texts();
  Set_Slot(SLOT_ATTEMPT, "");
  Set_Slot(SLOT_RESULT, "");
  for (SubObjectButtonClass* icon : Icons)
    if (icon != nullptr) icon->Set_Enabled(false);
  UI_Trigger(25);
  if (Automation().Is_Analyze_Running()) Automation().Stop_Analyze("User Activated Analyze Panel : Reset");
}

void AnalyzeInterface::Deactivate() {
  if (State != UI_OPEN) return;
  State = UI_CLOSED;
  // Cleared so that the next opening does not wait for the answer to an attempt given up here.
  Pending = false;
  ResultTimer = 0.0f;
  // Sent before the lab is forgotten further down.
  Send_Action(0);
  Hide_Icons();
  Send_Category_Request(MODE_NONE);
  Show_Terminal_Model(false);
  Activate_Panels(false);
  Close_PDA();
  Remove_Texts();
  Forget_Lab();
  MeshInterfaceClass::Deactivate();
  UI_Trigger(26);
  if (Automation().Is_Analyze_Running()) Automation().Stop_Analyze("User Deactivated Analyze Panel");
}

void AnalyzeInterface::Think() {
  int32_t validity = 0;
  // While the timer runs the validity is not looked at, so "Analyzing Target" stays up for
  // RESULT_SECONDS even if the answer comes at once. When it runs out during an attempt the lines
  // are cleared, and a later frame reads the answer. When it runs out after the outcome, the
  // target's slot events come back on.
  if (ResultTimer > 0.0f) {
    ResultTimer -= Frame_Seconds();
    if (ResultTimer < 0.0f) {
      ResultTimer = 0.0f;
      Set_Slot(SLOT_ATTEMPT, "");
      Set_Slot(SLOT_RESULT, "");
      if (!Pending && Target != nullptr) Target->Enable_Slot_Events(true);
    }
  } else if (Pending && Read_Validity(validity) && validity != VALIDITY_READY) {
    Pending = false;
    ResultTimer = RESULT_SECONDS;
    // Comes before the outcome is shown, because it hides the icons that Show_Learned_Category
    // puts up below.
    Validity_Display();
    Refresh_Texts();
    int32_t mode = 0;
    Read_Mode(mode);
    const bool succeeded = validity == VALIDITY_SUCCEEDED;
    if (succeeded && (mode == MODE_ANALYZE || mode == MODE_DISMANTLE)) {
      Set_Slot(SLOT_ATTEMPT, "Attempt Succeeded");
      Set_Slot(SLOT_RESULT, mode == MODE_ANALYZE ? "Formula Added" : "Target Dismantled");
      if (mode == MODE_ANALYZE) Show_Learned_Category();
      Play("success_1.wav");
    } else if (mode == MODE_ANALYZE || mode == MODE_DISMANTLE) {
      Set_Slot(SLOT_ATTEMPT, "Attempt Failed");
      Set_Slot(SLOT_RESULT, "");
      Play("failure_1.wav");
    }
    // The attempt line is logged before a retry is asked for, since a new attempt would write over
    // it.
    if (Automation().Is_Analyze_Running()) {
      Automation().Log_Game_Result(SlotTexts[SLOT_ATTEMPT].c_str());
      if (!succeeded) Automation().Retry_On_Failure();
    }
  }
  // Handles changes of the validity outside the answer above. A failure message replaces the
  // result line and restarts the timer with slot events off; if an attempt is still pending, its
  // answer is read that much later.
  if (Lab_Changed("Validity")) {
    Validity_Display();
    Refresh_Texts();
    DeltaStringClass* failure = Find_Valid_Delta<DeltaStringClass>(Peek_Lab(), "FailureMessage");
    if (failure != nullptr && failure->Get()[0] != '\0') {
      Set_Slot(SLOT_RESULT, failure->Get());
      ResultTimer = RESULT_SECONDS;
      if (Target != nullptr) Target->Enable_Slot_Events(false);
    }
  }
  MeshInterfaceClass::Think();
  QAAutomationClass& automation = Automation();
  if (automation.Is_Analyze_Running()) {
    automation.Next_Command();
    if (automation.AnalyzeGo) {
      // The request is cleared before it is carried out, so it runs once. It is also used up when
      // Handle_Command refuses it because an attempt is pending.
      automation.AnalyzeGo = false;
      Handle_Command(COMMAND_GO);
    }
    if (automation.AnalyzeReturnItem) {
      automation.AnalyzeReturnItem = false;
      Handle_Command(COMMAND_INV);
    }
  }
}

bool AnalyzeInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_EXIT) {
    // Leaving is always possible: a pending attempt is cancelled on the way out (deactivation sends it).
    Play("Roll_Select02b.wav");
    Request_Reset();
    return true;
  }
  // Keeps a second attempt from starting, and the item from being sent back, before the first has
  // its answer.
  if (Pending) return false;
  if (command == COMMAND_GO) {
    Play("analyze_1.wav");
    Attempt();
    return true;
  }
  if (command == COMMAND_INV) {
    Play("Roll_Select02b.wav");
    // The same action that Deactivate sends to cancel.
    Send_Action(0);
    Hide_Icons();
    return true;
  }
  return false;
}

// Shuts off what could disturb the attempt: the target's slot events, the icons of an earlier
// result and the go button. The button comes back when Validity_Display next finds the validity
// ready.
void AnalyzeInterface::Attempt() {
  Pending = true;
  ResultTimer = RESULT_SECONDS;
  if (Target != nullptr) Target->Enable_Slot_Events(false);
  int32_t mode = 0;
  Read_Mode(mode);
  if (mode == MODE_ANALYZE) Set_Slot(SLOT_ATTEMPT, "Analyzing Target");
  else if (mode == MODE_DISMANTLE) Set_Slot(SLOT_ATTEMPT, "Dismantling Target");
  Send_Action(1);
  Hide_Icons();
  if (GoButton != nullptr) GoButton->Set_Enabled(false);
  Set_Slot(SLOT_GO, "");
}

void AnalyzeInterface::Hide_Icons() {
  for (int n = 0; n < 3; ++n) Show_Row_Button(Icons[n], IconFrames[n], false);
}

// Go is enabled only for a ready validity, labelled after the mode. Otherwise it is off, and a
// validity with a message, such as 3 for missing credits, is posted to the chat on each call. The
// icons are hidden either way, so a caller that wants them must show them afterwards.
void AnalyzeInterface::Validity_Display() {
  int32_t validity = 0;
  const bool has_validity = Read_Validity(validity);
  if (has_validity && validity == VALIDITY_READY) {
    if (GoButton != nullptr) GoButton->Set_Enabled(true);
    int32_t mode = 0;
    Read_Mode(mode);
    Set_Slot(SLOT_GO, mode == MODE_ANALYZE ? "Analyze" : mode == MODE_DISMANTLE ? "Dismantle" : "");
  } else {
    if (GoButton != nullptr) GoButton->Set_Enabled(false);
    Set_Slot(SLOT_GO, "");
    if (has_validity)
      if (const char* message = Validity_Message(validity)) Chat(message);
  }
  if (InvButton != nullptr) InvButton->Set_Enabled(true);
  if (ExitButton != nullptr) ExitButton->Set_Enabled(true);
  Hide_Icons();
}

void AnalyzeInterface::Refresh_Texts() {
  char text[32];
  std::snprintf(text, sizeof text, "%u", Read_Money());
  Set_Slot(SLOT_CREDITS, text);
  // Starts at 0 because the result of the read is not tested.
  int32_t cost = 0;
  Read_Cost(cost);
  std::snprintf(text, sizeof text, "%d", int(cost));
  Set_Slot(SLOT_COST, text);
  int32_t validity = 0;
  int32_t difficulty = 0;
  // The difficulty is written only when validity and difficulty can both be read; otherwise the
  // last text stays.
  if (Read_Validity(validity) && Read_Difficulty(difficulty))
    if (const char* name = Difficulty_Name(difficulty)) Set_Slot(SLOT_DIFFICULTY, name);
}

// Turns the learned category into its path of three levels and shows one icon for each. If the
// category cannot be read or found, the icons stay as Validity_Display left them, hidden.
void AnalyzeInterface::Show_Learned_Category() {
  int32_t category = -1;
  int32_t path[3];
  if (!Read_Category(category) || !Lab_Find_Category(Peek_Lab(), category, path)) return;
  for (int n = 0; n < 3; ++n) {
    std::string tooltip;
    std::string texture;
    // Each level is named from the first two path entries and its own: for n = 2 these are
    // path[0], path[1] and path[2].
    Manufacture_Icon_Names(n, path[0], path[1], path[n], tooltip, texture);
    IconTextures[n] = texture;
    SubObjectButtonClass* icon = Icons[n];
    if (icon == nullptr) continue;
    icon->Set_Tool_Tip(MANUFACTURE_TOOLTIP_SECTION, tooltip.c_str());
    // An icon whose texture cannot be put on is disabled and hidden together with its frame, so no
    // blank button is left on screen.
    const bool usable = Put_Manufacture_Texture(icon, texture.c_str());
    icon->Set_Enabled(usable);
    Show_Row_Button(icon, IconFrames[n], usable);
  }
}
