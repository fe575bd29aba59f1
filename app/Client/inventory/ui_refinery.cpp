/*
 * Drives the refining screen as a small state machine. Waiting names the lab answer still due: the
 * recipe list after opening, the chosen recipe after a pick, or the outcome after go. Activate and
 * Handle_Command send the requests, and Think polls the lab for the answer, moves Waiting on and
 * redraws. A running ResultTimer suspends both the polling and the commands until the outcome text
 * is taken down.
 */
#include "app/Client/inventory/ui_refinery.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/lab_data.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/auxdata/object_trees.h"

namespace {
constexpr const char* TOOLTIPS = "UI_REFINE";
constexpr const char* ANIMATION = "tsm03a.tsm03a-1";

// Null means the code has no text for the player, and Validity_Display then stays quiet.
const char* Validity_Message(int32_t validity) {
  switch (validity) {
    case 3: return "Insufficient credits to refine item.";
    case 5: return "More empty cargo space required to refine item.";
    case 6: return "Not qualified to refine item.";
    case 7: return "Item too difficult to refine.";
    default: return nullptr;
  }
}
}  // namespace

RefineryInterface::RefineryInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda)
    : LabTerminalInterface(view, client, pda, MODEL, TEXT_FILE) {
  std::memset(Disabled, 1, sizeof Disabled);
}

RefineryInterface::~RefineryInterface() = default;

void RefineryInterface::Build_Gadgets() {
  if (GadgetsBuilt) return;
  GadgetsBuilt = true;
  ExitButton = Add_Button("exit", COMMAND_EXIT);
  GoButton = Add_Button("go", COMMAND_GO, TOOLTIPS, "ICON_GO");
  for (int i = 0; i < LINES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "desc%02d", i);
    LineButtons[i] = Add_Button(name, COMMAND_LINE0 + uint32_t(i));
  }
  Slider = new GadgetSlider(false);
  InterfaceClass::Add_Gadget(Slider, COMMAND_SLIDER);
  if (Peek_Model() != nullptr && Peek_Model()->Get_Bone_Index("slider_00_min") != 0) Slider->Setup(Peek_Model(), false, 0);
  Build_Panels("TSM03A.E%02d", "TSM03A.RESULT");
  Hide_Part("tutorial");
  Bind_Escape(COMMAND_EXIT);
}

bool RefineryInterface::Is_Go_Enabled() const { return GoButton != nullptr && GoButton->Is_Enabled(); }

void RefineryInterface::Activate() {
  // Sent before the open check, so activating an open terminal asks for the category again and
  // changes nothing else.
  Send_Category_Request(MODE_REFINE);
  if (State == UI_OPEN) return;
  State = UI_OPEN;
  Open_PDA();
  Chosen = -1;
  if (Slider != nullptr) {
    Slider->Set_Range(0.0f, float(LINES), true);
    Slider->Set_Value(0.0f, true);
  }
  FirstVisible = Slider != nullptr ? int32_t(Slider->Get_Value()) : 0;
  Create_Texts();
  for (int i = 0; i < LINES; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "desc%02d_TSM03a", i);
    Set_Text(Find_Text(name), "");
  }
  Show_Terminal_Model(true);
  Activate_Panels(true);
  MeshInterfaceClass::Activate();
  Refresh_Texts();
  ResultText.clear();
  Set_Text(Find_Text("Result_TSM03a"), "");
  Take_Lab();
  // Set before Rebuild_List, which leaves the list empty while WAIT_LIST holds; recipes of an
  // earlier visit are therefore not shown until the lab answers.
  Waiting = WAIT_LIST;
  Validity_Display();
  Rebuild_List();
  Refresh_Lines();
  UI_Trigger(29);
}

void RefineryInterface::Deactivate() {
  if (State != UI_OPEN) return;
  State = UI_CLOSED;
  Show_Terminal_Model(false);
  Send_Action(0);
  Send_Category_Request(MODE_NONE);
  Activate_Panels(false);
  Close_PDA();
  Forget_Lab();
  Remove_Texts();
  // Lets the animation run once more on the next opening; Think plays it at the first recipe of a
  // visit.
  AnimationPlayed = false;
  ResultTimer = 0.0f;
  MeshInterfaceClass::Deactivate();
  UI_Trigger(30);
}

void RefineryInterface::Think() {
  // While the outcome shows, no lab change is looked at. Waiting keeps its value, and polling
  // resumes on the update after the timer ends.
  if (ResultTimer > 0.0f) {
    ResultTimer -= Frame_Seconds();
    if (ResultTimer < 0.0f) {
      ResultTimer = 0.0f;
      ResultText.clear();
      Set_Text(Find_Text("Result_TSM03a"), "");
      Validity_Display();
      Refresh_Texts();
    }
  } else {
    switch (Waiting) {
      case WAIT_LIST:
        if (Lab_Changed("KnownFormula")) {
          // Must come before Rebuild_List, which would otherwise still see WAIT_LIST and empty the
          // list.
          Waiting = WAIT_NONE;
          Validity_Display();
          Rebuild_List();
          Refresh_Lines();
          Refresh_Texts();
        }
        break;
      case WAIT_RECIPE:
        if (Lab_Changed("ManufactureComponents")) {
          Waiting = WAIT_NONE;
          Validity_Display();
          Refresh_Texts();
          if (!AnimationPlayed && Peek_Mesh() != nullptr) {
            Peek_Mesh()->Add_Animation(0, ANIMATION, false, false, false, 0, -1);
            AnimationPlayed = true;
          }
        }
        break;
      case WAIT_ATTEMPT:
        if (Lab_Changed("ManufactureTarget")) {
          Waiting = WAIT_NONE;
          ResultTimer = RESULT_SECONDS;
          Validity_Display();
          Refresh_Texts();
          int32_t validity = 0;
          const bool succeeded = Read_Validity(validity) && validity == VALIDITY_SUCCEEDED;
          ResultText = succeeded ? "Attempt Succeeded" : "Attempt Failed";
          Set_Text(Find_Text("Result_TSM03a"), ResultText.c_str());
          Play(succeeded ? "success_1.wav" : "failure_1.wav");
          // Goes out at once, not after the timer, and moves Waiting on to WAIT_RECIPE; the answer
          // is taken up when polling resumes.
          Request_Chosen();
        }
        break;
      default:
        if (Lab_Changed("KnownFormula")) {
          Rebuild_List();
          Refresh_Lines();
        }
        break;
    }
  }
  // The slider value is cut to a whole entry, so 3.7 gives 3, and the lines are redrawn here only
  // when that number changes.
  const int32_t first = Slider != nullptr ? int32_t(Slider->Get_Value()) : 0;
  if (first != FirstVisible) {
    FirstVisible = first;
    Refresh_Lines();
  }
  MeshInterfaceClass::Think();
}

bool RefineryInterface::Handle_Command(uint32_t command) {
  if (ResultTimer > 0.0f) return true;  // the outcome shows: swallowed
  if (command == COMMAND_EXIT) {
    Play("Roll_Select02b.wav");
    Request_Reset();
    return true;
  }
  if (command == COMMAND_GO) {
    Play("manufacture_1.wav");
    // With nothing chosen only the sound plays. Otherwise go stays disabled and dimmed until
    // Validity_Display next judges the recipe.
    if (Chosen >= 0) {
      Send_Action(1);
      Waiting = WAIT_ATTEMPT;
      if (GoButton != nullptr) GoButton->Set_Enabled(false);
      if (FontSys* label = Find_Text("Go_TSM03a")) label->Set_Alpha_Factor(0.33f);
    }
    return true;
  }
  if (command >= COMMAND_LINE0 && command < COMMAND_LINE0 + LINES) {
    Play("fontclick.wav");
    const int32_t line = int32_t(command - COMMAND_LINE0);
    // A line past the end of the list (the list paged down) chooses nothing.
    if (Count > 0 && line < Count && FirstVisible + line < Count) {
      Chosen = FirstVisible + line;
      Request_Chosen();
      Refresh_Lines();
      Validity_Display();
      Refresh_Texts();
    }
    return true;
  }
  return false;
}

// Asks the lab for the recipe that Chosen points at. Without such an entry or without a client
// nothing is sent and Waiting keeps its value, so Think does not start waiting for an answer that
// cannot come.
void RefineryInterface::Request_Chosen() {
  MfgFormulaRecord* entry = Lab_Recipe(Peek_Lab(), "KnownFormula", Chosen);
  if (entry == nullptr || Client == nullptr) return;
  RefinerySetItemPacketClass packet(Client->Get_Player_ID(), entry->ItemID->Get());
  Client->Send_Packet(&packet);
  Waiting = WAIT_RECIPE;
  Refresh_Texts();
}

// Refills Names from the lab and clears the tail, so entries from Count upwards are empty and
// disabled. While the list is still awaited, Count stays 0 and the whole array is cleared.
void RefineryInterface::Rebuild_List() {
  Count = 0;
  if (Waiting != WAIT_LIST) {
    Count = Lab_Recipe_Names(Peek_Lab(), "KnownFormula", Names, MAX_ENTRIES);
    for (int i = 0; i < Count; ++i) Disabled[i] = 0;
  }
  for (int i = Count; i < MAX_ENTRIES; ++i) {
    Names[i].clear();
    Disabled[i] = 1;
  }
  if (Slider != nullptr) Slider->Set_Range(float(Count), float(LINES), false);
}

void RefineryInterface::Refresh_Lines() {
  for (int i = 0; i < LINES; ++i) {
    const int32_t entry = FirstVisible + i;
    LineValues[i] = entry < Count && !Names[entry].empty() ? Names[entry].substr(0, LINE_TEXT_MAX) : std::string();
    char name[24];
    std::snprintf(name, sizeof name, "desc%02d_TSM03a", i);
    FontSys* text = Find_Text(name);
    if (text == nullptr) continue;
    Set_Text(text, LineValues[i].c_str());
    text->Set_Hidden(false);
    text->Use_Alt_Color(entry == Chosen ? 1 : 0);
  }
}

// Go is enabled only when a validity can be read and equals VALIDITY_READY. Each call that meets a
// refusing code with a text repeats the chat message, so an extra call is visible to the player.
void RefineryInterface::Validity_Display() {
  int32_t validity = 0;
  const bool ready = Read_Validity(validity) && validity == VALIDITY_READY;
  if (GoButton != nullptr) GoButton->Set_Enabled(ready);
  if (FontSys* label = Find_Text("Go_TSM03a")) label->Set_Alpha_Factor(ready ? 1.0f : 0.33f);
  if (!ready && Has_Lab() && Read_Validity(validity))
    if (const char* message = Validity_Message(validity)) Chat(message);
  if (ExitButton != nullptr) ExitButton->Set_Enabled(true);
}

void RefineryInterface::Refresh_Texts() {
  char text[32];
  std::snprintf(text, sizeof text, "%u", Read_Money());
  Set_Text(Find_Text("Credits_TSM03a"), text);
  int32_t cost = 0;
  Read_Cost(cost);
  std::snprintf(text, sizeof text, "%d", int(cost));
  Set_Text(Find_Text("Cost_TSM03a"), text);
}
