/*
 * Runs the manufacturing terminal, where the player narrows three category levels to a recipe
 * list, picks a recipe and attempts it. Level says which category row is open, or that the list is
 * showing, and Selection holds the chosen index per level with the recipe in slot 3. Commands
 * change these two, send a request and set Waiting; Think then watches the lab data for the answer
 * and redraws. Rebuild_List must run before Refresh_Rows_And_Lines, which draws from the Names,
 * Disabled and Count it fills. ResultTimer blocks both commands and the handling of answers while
 * an attempt or its outcome is on display.
 */
#include "app/Client/inventory/ui_manufacture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/lab_data.h"
#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* ANIMATION = "tsm01a.tsm01a-1";
constexpr const char* HEADER_NAMES[3] = {"item00", "cat00", "sub00"};
constexpr const char* ROW_NAMES[3] = {"item", "cat", "sub"};
constexpr uint32_t HEADER_FLAG = 0x800;

}  // namespace

// Difficulty 0 gives a blank that overwrites the old text, while a value outside 0 to 6 gives
// null, on which Refresh_Texts leaves the previous text standing.
const char* ManufactureInterface::Difficulty_Name(int32_t difficulty) {
  static const char* const NAMES[7] = {" ", "Automatic", "Easy", "Moderate", "Hard", "Very Hard", "Impossible"};
  return difficulty >= 0 && difficulty <= 6 ? NAMES[difficulty] : nullptr;
}

// Null means there is nothing to tell the player, and Validity_Display then sends no chat line.
const char* ManufactureInterface::Validity_Message(int32_t validity) {
  switch (validity) {
    case 3: return "Insufficient credits to manufacture item.";
    case 4: return "One or more missing components required to manufacture item.";
    case 5: return "More empty cargo space required to manufacture item.";
    case 6: return "Not qualified to manufacture this item.";
    case 7: return "Item too difficult to manufacture.";
    default: return nullptr;
  }
}

ManufactureInterface::ManufactureInterface(StarbaseViewClass* view, SpaceClientClass* client, PDAPageHost* pda,
                                           QAAutomationClass* automation)
    : LabTerminalInterface(view, client, pda, MODEL, TEXT_FILE), AutomationOverride(automation) {
  // Entries start disabled; Rebuild_List and Show_Recent later enable those they fill and disable
  // the rest again.
  std::memset(Disabled, 1, sizeof Disabled);
  for (ManufactureIconRow*& row : Rows) row = new ManufactureIconRow(reinterpret_cast<uintptr_t>(this));
}

// The panel holds a reference to each row model and header frame it looked up in Build_Gadgets, so
// these are released here, the models before the row that stores them is deleted.
ManufactureInterface::~ManufactureInterface() {
  for (ManufactureIconRow*& row : Rows) {
    for (RenderObjClass*& model : row->Models)
      if (model != nullptr) {
        model->Release_Ref();
        model = nullptr;
      }
    delete row;
    row = nullptr;
  }
  for (RenderObjClass*& frame : HeaderFrames)
    if (frame != nullptr) {
      frame->Release_Ref();
      frame = nullptr;
    }
  if (Peek_Mesh() != nullptr) Peek_Mesh()->Clear_Animations();
}

QAAutomationClass& ManufactureInterface::Automation() const {
  return AutomationOverride != nullptr ? *AutomationOverride : QA_Automation();
}

// Looks the gadgets up by mesh part name, once per panel. Number 00 in a category group is the
// header and 01 to 05 are its choices, each with a frame part named by an added "f": level 2, i =
// 3 gives "sub04", "sub04f" and command COMMAND_ROW0 + 13.
void ManufactureInterface::Build_Gadgets() {
  if (GadgetsBuilt) return;
  GadgetsBuilt = true;
  ExitButton = Add_Button("exit", COMMAND_EXIT);
  for (int n = 0; n < 3; ++n) {
    Headers[n] = Add_Button(HEADER_NAMES[n], COMMAND_HEADER0 + uint32_t(n));
    char frame[16];
    std::snprintf(frame, sizeof frame, "%sf", HEADER_NAMES[n]);
    HeaderFrames[n] = Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(frame) : nullptr;
    if (HeaderFrames[n] != nullptr) HeaderFrames[n]->Set_Hidden(true);
  }
  if (SubObjectButtonClass* recent = Add_Button("recent00", COMMAND_RECENT, MANUFACTURE_TOOLTIP_SECTION, "ICON_RECENT"))
    Put_Manufacture_Texture(recent, "IM_recent.tga");
  GoButton = Add_Button("go", COMMAND_GO, MANUFACTURE_TOOLTIP_SECTION, "ICON_GO");
  for (int i = 0; i < LINES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "desc%02d", i);
    LineButtons[i] = Add_Button(name, COMMAND_LINE0 + uint32_t(i));
  }
  for (int level = 0; level < 3; ++level) {
    for (int i = 0; i < 5; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", ROW_NAMES[level], i + 1);
      Rows[level]->Gadgets[i] = Add_Button(name, COMMAND_ROW0 + uint32_t(5 * level + i));
      char frame[20];
      std::snprintf(frame, sizeof frame, "%s%02df", ROW_NAMES[level], i + 1);
      Rows[level]->Models[i] = Peek_Mesh() != nullptr ? Peek_Mesh()->Find_Sub_Object(frame) : nullptr;
    }
    Rows[level]->Level = level;
    // This has to follow the lookups, because it disables and hides the gadgets and models just
    // stored in the row.
    Clear_Row(level);
  }
  Slider = new GadgetSlider(false);
  InterfaceClass::Add_Gadget(Slider, COMMAND_SLIDER);
  if (Peek_Model() != nullptr && Peek_Model()->Get_Bone_Index("slider_00_min") != 0) Slider->Setup(Peek_Model(), false, 0);
  Build_Panels("TSM01A.E%02d", "TSM01A.RESULT");
  Hide_Part("tutorial");
  Bind_Escape(COMMAND_EXIT);
}

bool ManufactureInterface::Is_Go_Enabled() const { return GoButton != nullptr && GoButton->Is_Enabled(); }

bool ManufactureInterface::Is_Header_Shown(int header) const {
  SubObjectButtonClass* button = Headers[header];
  return button != nullptr && button->Is_Enabled() && (button->Get_Object_State() & RenderObjGadgetClass::HIDDEN) == 0;
}

// A choice of -1 marks an empty slot, which Choose_Category refuses, so a late click on a cleared
// row selects nothing.
void ManufactureInterface::Clear_Row(int level) {
  ManufactureIconRow& row = *Rows[level];
  for (int i = 0; i < 5; ++i) {
    row.Choices[i] = -1;
    if (row.Gadgets[i] != nullptr) row.Gadgets[i]->Set_Enabled(false);
    Show_Row_Button(row.Gadgets[i], row.Models[i], false);
  }
  row.RevealDirection = 0;
  row.Current = 0;
  row.RevealTimer = 0.0f;
}

// The category request goes out even when the panel is already open; the rest of the setup runs
// only on a change from closed to open.
void ManufactureInterface::Activate() {
  Send_Category_Request(MODE_MANUFACTURE);
  if (State == UI_OPEN) return;
  State = UI_OPEN;
  Open_PDA();
  Level = LEVEL_NONE;
  std::fill(std::begin(Selection), std::end(Selection), -1);
  if (Slider != nullptr) {
    Slider->Set_Range(0.0f, float(LINES), true);
    Slider->Set_Value(0.0f, true);
  }
  FirstVisible = Slider != nullptr ? int32_t(Slider->Get_Value()) : 0;
  Create_Texts();
  for (int i = 0; i < LINES; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "desc%02d_tsm01a", i);
    Set_Text(Find_Text(name), "");
    std::snprintf(name, sizeof name, "var%02d_tsm01a", i);
    Set_Text(Find_Text(name), "");
    LineValues[i].clear();
  }
  Show_Terminal_Model(true);
  Activate_Panels(true);
  MeshInterfaceClass::Activate();
  Refresh_Texts();
  Take_Lab();
  // The name line under "name" shows the lab's name; the result line starts empty.
  DeltaStringClass* name = Find_Valid_Delta<DeltaStringClass>(Peek_Lab(), "Name");
  Set_Text(Find_Text("Name_tsm01a"), name != nullptr ? name->Get() : "");
  ResultText.clear();
  Set_Text(Find_Text("Result_tsm01a"), "");
  // Descend may move Level and start a recipe request, so it comes before the header, list and
  // line updates that read Level and Waiting.
  Descend();
  Validity_Display();
  Rebuild_List();
  Refresh_Rows_And_Lines();
  UI_Trigger(23);
  if (Automation().Is_Manufacture_Running()) Automation().Stop_Manufacture("User Activated Manufacture Panel : Reset");
}

// Does nothing unless the panel is open, so a repeated call sends no second cancel. Clearing
// ResultTimer and Waiting matters for the next opening: a leftover timer would swallow its first
// commands, and a leftover wait would react to an answer nobody asked for.
void ManufactureInterface::Deactivate() {
  if (State != UI_OPEN) return;
  State = UI_CLOSED;
  Show_Terminal_Model(false);
  AnimationPlayed = false;
  Send_Action(0);
  Send_Category_Request(MODE_NONE);
  Activate_Panels(false);
  Close_PDA();
  Forget_Lab();
  Remove_Texts();
  ResultTimer = 0.0f;
  Waiting = WAIT_NONE;
  MeshInterfaceClass::Deactivate();
  UI_Trigger(24);
  for (std::string& line : LineValues) line.clear();
  if (Automation().Is_Manufacture_Running()) Automation().Stop_Manufacture("User Deactivated Manufacture Panel");
}

// Each frame either counts the result timer down or handles one pending answer, not both. After
// that it follows the slider, animates the icon rows and carries out what a running automation
// asks for.
void ManufactureInterface::Think() {
  if (ResultTimer > 0.0f) {
    ResultTimer -= Frame_Seconds();
    if (ResultTimer < 0.0f) {
      ResultTimer = 0.0f;
      ResultText.clear();
      Set_Text(Find_Text("Result_tsm01a"), "");
      Validity_Display();
    }
  } else {
    switch (Waiting) {
      case WAIT_RECIPES:
        if (Lab_Changed("KnownFormula")) {
          // Waiting is reset before the list is rebuilt, because Rebuild_List leaves the list
          // empty as long as it reads WAIT_RECIPES.
          Waiting = WAIT_NONE;
          Validity_Display();
          Rebuild_List();
          Refresh_Rows_And_Lines();
        }
        break;
      case WAIT_RECIPE:
        if (Lab_Changed("ManufactureComponents")) {
          Waiting = WAIT_NONE;
          Validity_Display();
          Refresh_Texts();
          // A recipe picked from the recent list may belong to a category other than the one in
          // the headers, so the headers are set from the category the lab now reports.
          if (RecentMode) Restore_Categories();
          // The animation plays for the first recipe answered after opening; Deactivate clears the
          // flag.
          if (!AnimationPlayed && Peek_Mesh() != nullptr) {
            Peek_Mesh()->Add_Animation(0, ANIMATION, false, false, false, 0, -1);
            AnimationPlayed = true;
          }
        }
        break;
      // COMMAND_GO starts the timer together with this wait, so the case is reached once that
      // first period has run out. The timer is then started again to keep the outcome on screen
      // for a second RESULT_SECONDS, and commands stay blocked through both.
      case WAIT_ATTEMPT: {
        Waiting = WAIT_NONE;
        ResultTimer = RESULT_SECONDS;
        Validity_Display();
        Refresh_Texts();
        int32_t validity = 0;
        const bool succeeded = Read_Validity(validity) && validity == VALIDITY_SUCCEEDED;
        ResultText = succeeded ? "Attempt Succeeded" : "Attempt Failed";
        Set_Text(Find_Text("Result_tsm01a"), ResultText.c_str());
        Play(succeeded ? "success_1.wav" : "failure_1.wav");
        if (Automation().Is_Manufacture_Running()) {
          Automation().Log_Game_Result(ResultText.c_str());
          if (!succeeded) Automation().Retry_On_Failure();
        }
        // In recent mode the list is read again first and entry 0 selected, so that Request_Chosen
        // looks up its recipe in the updated list. The request sets Waiting to WAIT_RECIPE, which
        // is handled after the outcome has been cleared.
        if (RecentMode) Show_Recent(false);
        Request_Chosen();
        break;
      }
      default:
        break;
    }
  }
  // The slider value is cut to a whole line, so moving from 3.2 to 3.7 redraws nothing, while
  // reaching 4.0 scrolls by one entry.
  const int32_t first = Slider != nullptr ? int32_t(Slider->Get_Value()) : 0;
  if (first != FirstVisible) {
    FirstVisible = first;
    Refresh_Rows_And_Lines();
  }
  MeshInterfaceClass::Think();
  for (ManufactureIconRow* row : Rows) Update_Manufacture_Icons(*row);
  QAAutomationClass& automation = Automation();
  if (automation.Is_Manufacture_Running()) {
    automation.Next_Command();
    if (automation.ManufactureRefresh) {
      automation.ManufactureRefresh = false;
      Refresh_Texts();
      Descend();
      Validity_Display();
      Rebuild_List();
      Refresh_Rows_And_Lines();
    }
    // Automation requests pass through Handle_Command, so they meet the same checks as a player's
    // click. Each flag is cleared first so that it acts once.
    if (automation.ManufactureGo) {
      automation.ManufactureGo = false;
      Handle_Command(COMMAND_GO);
    }
    if (automation.ManufactureFirstRecipe) {
      automation.ManufactureFirstRecipe = false;
      Handle_Command(COMMAND_LINE0);
    }
  }
}

// Returns true for a command that belongs to this panel, even if it had no effect, and false for
// one it does not know.
bool ManufactureInterface::Handle_Command(uint32_t command) {
  if (ResultTimer > 0.0f) return true;  // an attempt or its outcome: swallowed
  if (command == COMMAND_EXIT) {
    Play("Roll_Select02b.wav");
    Request_Reset();
    return true;
  }
  if (command >= COMMAND_HEADER0 && command < COMMAND_HEADER0 + 3) {
    Play("fontclick.wav");
    if (!Has_Lab()) return true;
    const int32_t header = int32_t(command - COMMAND_HEADER0);
    // Clicking the header of the open row closes it and shows the text lines again; clicking
    // another header opens that level's row. Neither changes Selection, which is cut back only
    // when a new category is chosen.
    if (header == Level) {
      Level = LEVEL_LIST;
      Clear_Row(header);
      for (int i = 0; i < LINES; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "desc%02d_tsm01a", i);
        if (FontSys* text = Find_Text(name)) text->Set_Hidden(false);
      }
    } else {
      Level = header;
      Rebuild_List();
      Refresh_Rows_And_Lines();
    }
    Validity_Display();
    // The cancel follows Validity_Display, which could otherwise switch the Go button back on from
    // the validity still stored in the lab.
    Send_Cancel();
    return true;
  }
  if (command == COMMAND_RECENT) {
    Play("fontclick.wav");
    Show_Recent(true);
    return true;
  }
  if (command == COMMAND_GO) {
    Play("manufacture_1.wav");
    // Without a chosen recipe the click only makes its sound. With one, the button is disabled and
    // dimmed at once, and the timer blocks further commands, so one click sends one attempt.
    if (Selection[3] >= 0) {
      Send_Action(1);
      Waiting = WAIT_ATTEMPT;
      ResultTimer = RESULT_SECONDS;
      if (GoButton != nullptr) GoButton->Set_Enabled(false);
      if (FontSys* label = Find_Text("Go_tsm01a")) label->Set_Alpha_Factor(0.33f);
    }
    return true;
  }
  if (command >= COMMAND_LINE0 && command < COMMAND_LINE0 + LINES) {
    Play("fontclick.wav");
    const int32_t line = int32_t(command - COMMAND_LINE0);
    // A line past the end of the list (the list paged down) chooses nothing.
    if (Count > 0 && line < Count && FirstVisible + line < Count && Level == LEVEL_LIST) {
      Selection[3] = FirstVisible + line;
      Request_Chosen();
      Refresh_Rows_And_Lines();
      Validity_Display();
      Refresh_Texts();
    }
    return true;
  }
  if (command >= COMMAND_ROW0 && command < COMMAND_ROW0 + 15) {
    Play("fontclick.wav");
    // The command offset holds row and column together, so offset 7 is row 1, column 2.
    Choose_Category(int32_t(command - COMMAND_ROW0) / 5, int32_t(command - COMMAND_ROW0) % 5);
    return true;
  }
  return false;
}

void ManufactureInterface::Send_Cancel() {
  Send_Action(0);
  if (GoButton != nullptr) GoButton->Set_Enabled(false);
  if (FontSys* label = Find_Text("Go_tsm01a")) label->Set_Alpha_Factor(0.33f);
}

int32_t ManufactureInterface::Third_Level_ID(int32_t top, int32_t second, int32_t third) const {
  return Lab_Third_Level_ID(Peek_Lab(), top, second, third);
}

// Asks for the recipes of the chosen third-level category. Without a client nothing is sent and
// Waiting stays as it was, so no answer is awaited.
void ManufactureInterface::Request_Category() {
  if (Client == nullptr) return;
  ManufactureCategoryPacketClass packet(Client->Get_Player_ID(), Third_Level_ID(Selection[0], Selection[1], Selection[2]));
  Client->Send_Packet(&packet);
  Waiting = WAIT_RECIPES;
}

// Works on the open row given by Level and ignores the row that was clicked. A valid choice moves
// one level deeper and forgets the deeper selections: choosing entry 3 at level 1 sets
// Selection[1] to 3, resets slots 2 and 3 to -1 and opens level 2. The third choice requests the
// recipes instead of opening another row.
void ManufactureInterface::Choose_Category(int /*level_row*/, int column) {
  if (Level >= 0 && Level < LEVEL_LIST) {
    ManufactureIconRow& row = *Rows[Level];
    if (row.Gadgets[column] != nullptr && row.Gadgets[column]->Is_Enabled() && row.Choices[column] >= 0) {
      Selection[Level] = row.Choices[column];
      for (int deeper = Level + 1; deeper < 4; ++deeper) Selection[deeper] = -1;
      ++Level;
      if (Level == LEVEL_LIST) {
        Request_Category();
        RecentMode = false;
      }
    }
  }
  Rebuild_List();
  Refresh_Rows_And_Lines();
  Validity_Display();
  Refresh_Texts();
}

// Selection[3] is an index into whichever list is on display, so RecentMode must match that list
// or a different recipe would be requested. With no selection, client or matching record, Waiting
// is left alone.
void ManufactureInterface::Request_Chosen() {
  if (Selection[3] < 0 || Client == nullptr) return;
  MfgFormulaRecord* entry = Lab_Recipe(Peek_Lab(), RecentMode ? "PreviousAttempts" : "KnownFormula", Selection[3]);
  if (entry == nullptr) return;
  ManufactureSetItemPacketClass packet(Client->Get_Player_ID(), entry->ItemID->Get());
  Client->Send_Packet(&packet);
  Waiting = WAIT_RECIPE;
  Refresh_Texts();
}

// Shows the previous attempts in place of the known recipes. The Recent button passes true and
// forgets the whole selection; after an attempt, false keeps the categories and selects entry 0,
// ready for Request_Chosen.
void ManufactureInterface::Show_Recent(bool reset) {
  Count = Lab_Recipe_Names(Peek_Lab(), "PreviousAttempts", Names, MAX_ENTRIES);
  for (int i = 0; i < Count; ++i) Disabled[i] = 0;
  for (int i = Count; i < MAX_ENTRIES; ++i) {
    Names[i].clear();
    Disabled[i] = 1;
  }
  if (Slider != nullptr) Slider->Set_Range(float(Count), float(LINES), false);
  FirstVisible = Slider != nullptr ? int32_t(Slider->Get_Value()) : 0;
  Level = LEVEL_LIST;
  RecentMode = true;
  if (reset) std::fill(std::begin(Selection), std::end(Selection), -1);
  else Selection[3] = 0;
  Refresh_Rows_And_Lines();
  Validity_Display();
  Refresh_Texts();
  Send_Cancel();
}

// Leaves the selection untouched when the lab has no category or the category is not found in the
// tree.
void ManufactureInterface::Restore_Categories() {
  int32_t category = -1;
  int32_t path[3];
  if (!Read_Category(category) || !Lab_Find_Category(Peek_Lab(), category, path)) return;
  for (int n = 0; n < 3; ++n) Selection[n] = path[n];
  for (int n = 0; n < 3; ++n) Refresh_Header(n);
}

// Skips levels that offer no real choice. At each level it counts the entries on offer and
// remembers the last one's index; if exactly one is found, that index is selected and the next
// level opened. With one top category holding two usable second ones, it stops at level 1 for the
// player to choose. If all three levels have a single offer, the recipes are requested directly.
void ManufactureInterface::Descend() {
  LabCategoryArray* tops = Lab_Categories(Peek_Lab());
  int offered = 0;
  int top = -1;
  for (int i = 0; tops != nullptr && i < tops->Get_Count(); ++i)
    if (Lab_Top_Offers(tops->Get_Element(i))) {
      ++offered;
      top = i;
    }
  if (offered == 0) {
    // This marker differs from a plain "not chosen yet": Refresh_Header does not give the first
    // header the default icon for it.
    Selection[0] = NO_CATEGORIES;
    return;
  }
  if (offered > 1) return;
  Selection[0] = top;
  Level = 1;
  Refresh_Header(0);
  MfgPrimaryCategoryRecord* primary = tops->Get_Element(top);
  offered = 0;
  int second = -1;
  for (int j = 0; j < primary->Categories->Get_Count(); ++j)
    if (Lab_Second_Offers(primary->Categories->Get_Element(j))) {
      ++offered;
      second = j;
    }
  if (offered != 1) return;
  Selection[1] = second;
  Level = 2;
  Refresh_Header(1);
  MfgCategoryRecord* category = primary->Categories->Get_Element(second);
  offered = 0;
  int third = -1;
  for (int k = 0; k < category->Subcategories->Get_Count(); ++k)
    if (Lab_Category_Visible(category->Subcategories->Get_Element(k))) {
      ++offered;
      third = k;
    }
  if (offered != 1) return;
  Selection[2] = third;
  Level = LEVEL_LIST;
  Refresh_Header(2);
  Request_Category();
}

// Fills Names and Disabled for the current level. Entries that are not on offer keep their place
// and are only marked disabled, so a position in Names is also the index into the lab's category
// array.
void ManufactureInterface::Rebuild_List() {
  Count = 0;
  if (Level == LEVEL_LIST) {
    // Until the new category's recipes arrive, the lab may still hold those of the previous one,
    // so the list stays empty.
    if (Waiting != WAIT_RECIPES) {
      Count = Lab_Recipe_Names(Peek_Lab(), "KnownFormula", Names, MAX_ENTRIES);
      for (int i = 0; i < Count; ++i) Disabled[i] = 0;
    }
  } else if (Level >= 0) {
    LabCategoryArray* tops = Lab_Categories(Peek_Lab());
    if (Level == 0 && tops != nullptr) {
      for (; Count < std::min(tops->Get_Count(), MAX_ENTRIES); ++Count) {
        MfgPrimaryCategoryRecord* top = tops->Get_Element(Count);
        Names[Count] = top->Name->Get();
        Disabled[Count] = Lab_Top_Offers(top) ? 0 : 1;
      }
    } else if (Level == 1 && tops != nullptr && tops->Get_Element(Selection[0]) != nullptr) {
      MfgPrimaryCategoryRecord* top = tops->Get_Element(Selection[0]);
      for (; Count < std::min(top->Categories->Get_Count(), MAX_ENTRIES); ++Count) {
        MfgCategoryRecord* second = top->Categories->Get_Element(Count);
        Names[Count] = second->Name->Get();
        Disabled[Count] = Lab_Second_Offers(second) ? 0 : 1;
      }
    } else if (Level == 2 && tops != nullptr && tops->Get_Element(Selection[0]) != nullptr &&
               tops->Get_Element(Selection[0])->Categories->Get_Element(Selection[1]) != nullptr) {
      MfgCategoryRecord* second = tops->Get_Element(Selection[0])->Categories->Get_Element(Selection[1]);
      for (; Count < std::min(second->Subcategories->Get_Count(), MAX_ENTRIES); ++Count) {
        MfgSubcategoryRecord* third = second->Subcategories->Get_Element(Count);
        Names[Count] = third->Name->Get();
        Disabled[Count] = Lab_Category_Visible(third) ? 0 : 1;
      }
    }
  }
  // The unused tail is wiped so that a shorter list shows nothing from a longer one before it.
  for (int i = Count; i < MAX_ENTRIES; ++i) {
    Names[i].clear();
    Disabled[i] = 1;
  }
  if (Slider != nullptr) Slider->Set_Range(float(Count), float(LINES), false);
}

// Shows either the text lines or one icon row. In list mode line i shows entry FirstVisible + i,
// blank past Count, with the chosen recipe in the alternate colour. Otherwise the lines are hidden
// and the row at Level is filled, while the other rows are cleared.
void ManufactureInterface::Refresh_Rows_And_Lines() {
  if (!Has_Lab()) return;
  if (Level == LEVEL_LIST) {
    for (int i = 0; i < LINES; ++i) {
      const int32_t entry = FirstVisible + i;
      LineValues[i] = entry < Count && !Names[entry].empty() ? Names[entry] : std::string();
      char name[24];
      std::snprintf(name, sizeof name, "desc%02d_tsm01a", i);
      if (FontSys* text = Find_Text(name)) {
        Set_Text(text, LineValues[i].c_str());
        text->Set_Hidden(false);
        text->Use_Alt_Color(entry == Selection[3] ? 1 : 0);
      }
      std::snprintf(name, sizeof name, "var%02d_tsm01a", i);
      Set_Text(Find_Text(name), "");
    }
    for (int level = 0; level < 3; ++level) Clear_Row(level);
    return;
  }
  for (int i = 0; i < LINES; ++i) {
    LineValues[i].clear();
    char name[24];
    std::snprintf(name, sizeof name, "desc%02d_tsm01a", i);
    if (FontSys* text = Find_Text(name)) text->Set_Hidden(true);
  }
  for (int level = 0; level < 3; ++level) {
    if (level == Level) Set_Manufacture_Icons(*Rows[level], Disabled, Selection[0], Selection[1]);
    else Clear_Row(level);
  }
}

// Names the header's tooltip and texture after the path chosen so far. With Selection 2, 1, -1 the
// headers use "IM_2.tga", "IM_21.tga" and "IM_default.tga", the default standing for the next
// level to choose. A header whose texture cannot be put on is disabled and hidden with its frame.
void ManufactureInterface::Refresh_Header(int header) {
  SubObjectButtonClass* button = Headers[header];
  char key[48];
  char file[48];
  const int32_t* s = Selection;
  const bool use_default = (header == 0 && !(s[0] >= 0 || s[0] == NO_CATEGORIES)) ||
                           (header == 1 && s[0] >= 0 && s[1] < 0) ||
                           (header == 2 && s[0] >= 0 && s[1] >= 0 && s[2] < 0);
  if (use_default) {
    std::snprintf(key, sizeof key, "ICON_DEFAULT");
    std::snprintf(file, sizeof file, "IM_default.tga");
  } else if (header == 0) {
    std::snprintf(key, sizeof key, "ICON_%d", int(s[0]));
    std::snprintf(file, sizeof file, "IM_%d.tga", int(s[0]));
  } else if (header == 1) {
    std::snprintf(key, sizeof key, "ICON_%d%d", int(s[0]), int(s[1]));
    std::snprintf(file, sizeof file, "IM_%d%d.tga", int(s[0]), int(s[1]));
  } else {
    std::snprintf(key, sizeof key, "ICON_%d%d%d", int(s[0]), int(s[1]), int(s[2]));
    std::snprintf(file, sizeof file, "IM_%d%d%d.tga", int(s[0]), int(s[1]), int(s[2]));
  }
  HeaderTextures[header] = file;
  if (button == nullptr) return;
  button->Set_Tool_Tip(MANUFACTURE_TOOLTIP_SECTION, key);
  const bool usable = Put_Manufacture_Texture(button, file);
  button->Set_Enabled(usable);
  Show_Row_Button(button, HeaderFrames[header], usable);
}

// Brings headers and Go button in line with Level and the lab's validity. The header of the open
// level flashes, and Go is enabled only for VALIDITY_READY. Each call with a validity that has a
// message sends that message to the chat again.
void ManufactureInterface::Validity_Display() {
  for (int n = 0; n < 3; ++n) {
    Refresh_Header(n);
    if (Headers[n] == nullptr) continue;
    if (n == Level) {
      Headers[n]->Start_Flashing();
      Headers[n]->Set_State_Bits(HEADER_FLAG, true);
    } else {
      Headers[n]->Stop_Flashing();
      Headers[n]->Set_State_Bits(HEADER_FLAG, false);
    }
  }
  int32_t validity = 0;
  const bool has_validity = Read_Validity(validity);
  const bool ready = has_validity && validity == VALIDITY_READY;
  if (GoButton != nullptr) GoButton->Set_Enabled(ready);
  if (FontSys* label = Find_Text("Go_tsm01a")) label->Set_Alpha_Factor(ready ? 1.0f : 0.33f);
  if (!ready && has_validity)
    if (const char* message = Validity_Message(validity)) Chat(message);
  if (ExitButton != nullptr) ExitButton->Set_Enabled(true);
}

void ManufactureInterface::Refresh_Texts() {
  char text[32];
  std::snprintf(text, sizeof text, "%u", Read_Money());
  Set_Text(Find_Text("Credits_tsm01a"), text);
  // The cost starts at 0, which is what appears if Read_Cost does not set it.
  int32_t cost = 0;
  Read_Cost(cost);
  std::snprintf(text, sizeof text, "%d", int(cost));
  Set_Text(Find_Text("Cost_tsm01a"), text);
  int32_t validity = 0;
  int32_t difficulty = 0;
  if (Read_Validity(validity) && Read_Difficulty(difficulty))
    if (const char* name = Difficulty_Name(difficulty)) {
      DifficultyText = name;
      Set_Text(Find_Text("Diff_tsm01a"), name);
    }
}
