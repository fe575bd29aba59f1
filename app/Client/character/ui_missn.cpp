/*
 * Shows the player's missions a page at a time, opens one in a detail panel and sends the packet
 * that forfeits or dismisses it. Think follows the player record: a changed mission array goes
 * through Refresh, which collects the sorted list, compares it with CurrentMissions and redraws
 * rows through Show_Row, while an unchanged one just moves the timers. Handle_Command turns
 * commands into a selection, a scroll or Forfeit_Or_Clear. CurrentMission is a row on the page and
 * not an index into the list, so after a scroll or a new sort order the same selected row can hold
 * another mission, and Refresh then fills the panel again.
 */
#include "app/Client/character/ui_missn.h"

#include <cstdio>

#include "app/Client/character/character_common.h"
#include "app/Client/character/character_texts.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/text_markup.h"
#include "app/Packets/pkmanufacture.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

namespace {
constexpr const char* MODEL = "TSI22A";
constexpr const char* TEXT_FILE = "fa_TSI22A.ini";

// A null or invalid leaf counts as false here, as 0 in Int and, when null, as empty text in Text,
// so callers can read a partly filled record without tests of their own.
bool Flag(BoolLeaf* leaf) { return leaf != nullptr && leaf->Is_Valid() && leaf->Value; }
int32_t Int(IntLeaf* leaf) { return leaf != nullptr && leaf->Is_Valid() ? leaf->Value : 0; }
std::string Text(DeltaStringClass* leaf) { return leaf != nullptr && leaf->Get() != nullptr ? leaf->Get() : ""; }

// The stage at "Stage" (counted from 1), or null when the number lies outside the stage array.
MissionStageRecord* Current_Stage(const MissionRecord& mission) {
  const int32_t stage = Int(mission.Stage);
  if (stage < 1 || stage > MissionsInterface::MAX_STAGES || mission.Stages == nullptr) return nullptr;
  // Stage 1 reads element 0 and stage 20 reads element 19. An absent "Stage" leaf reads as 0 and
  // has already been turned away above.
  return mission.Stages->Get_Element(stage - 1);
}
}  // namespace

// When several flags are set, complete wins over failed and failed over expired; the stage line is
// built when none of them is set.
std::string Mission_Row_Description(const MissionRecord& mission) {
  std::string text;
  if (Flag(mission.IsComplete)) {
    text = "Mission Complete!";
  } else if (Flag(mission.IsFailed)) {
    text = "Mission Failed!";
  } else if (Flag(mission.IsExpired)) {
    text = "Mission Expired!";
  } else {
    char head[48];
    const int32_t stage = Int(mission.Stage), count = Int(mission.StageCount);
    // Stage 2 of 3 gives "(2/3) ". A count of 0, which an absent leaf also yields, gives "(2) ".
    if (count != 0) std::snprintf(head, sizeof head, "(%d/%d) ", stage, count);
    else std::snprintf(head, sizeof head, "(%d) ", stage);
    text = head;
    // A stage number outside the stage array shows no stage text.
    if (MissionStageRecord* current = Current_Stage(mission)) text += Text(current->Text);
  }
  Strip_Markup(text);
  return text;
}

// Reward, failure and summary are left out together with their headings when empty, while "Mission
// Steps:" stays even if no step follows it.
std::string Mission_Detail_Text(const MissionRecord& mission) {
  std::string text;
  const std::string reward = Text(mission.Reward), failure = Text(mission.FailureConsequence), summary = Text(mission.Summary);
  if (!reward.empty()) text += "Reward: " + reward + "\n\n";
  if (!failure.empty()) text += "Failure: " + failure + "\n\n";
  if (!summary.empty()) text += summary + "\n\n";
  text += "Mission Steps:\n";
  const int32_t count = Int(mission.StageCount);
  for (int32_t i = 0; i < count; ++i) {
    std::string stage;
    if (i >= MissionsInterface::MAX_STAGES) {
      stage = "Error: Designer exceeded MAX_STAGES";
    } else {
      MissionStageRecord* record = mission.Stages != nullptr ? mission.Stages->Get_Element(i) : nullptr;
      stage = record != nullptr ? Text(record->Text) : "";
    }
    // The first empty step ends the list, even if StageCount is higher: with texts in stages 1, 2
    // and 4, steps 1 and 2 are listed.
    if (stage.empty()) break;
    char number[16];
    std::snprintf(number, sizeof number, "%d. ", i + 1);
    text += number + stage + "\n";
    // Ends the loop after the error line. A StageCount of 25 with 20 filled stages lists steps 1
    // to 20 and then one "21. Error: ..." line, not five.
    if (i >= MissionsInterface::MAX_STAGES) break;
  }
  Strip_Markup(text);
  return text;
}

int64_t Mission_End_Time(const MissionRecord& mission) {
  MissionStageRecord* stage = Current_Stage(mission);
  // A timed stage decides alone. If it has no StageExpirationTime the result is 0, and the
  // mission's own ExpirationTime is not consulted.
  if (stage != nullptr && Flag(stage->IsTimed)) return mission.StageExpirationTime != nullptr ? mission.StageExpirationTime->Get_Time() : 0;
  if (Flag(mission.IsTimed)) return mission.ExpirationTime != nullptr ? mission.ExpirationTime->Get_Time() : 0;
  return 0;
}

MissionsInterface::MissionsInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass(MODEL, 1), static_cast<void*>(client)), Client(client) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
}

MissionsInterface::~MissionsInterface() {
  // Comes before the releases below, because Deactivate goes through Select_Mission, which still
  // puts StandardBttnTexture back on a row and hides the panel.
  if (Is_Active()) Deactivate();
  if (StandardBttnTexture != nullptr) StandardBttnTexture->Release_Ref();
  if (SelectedBttnTexture != nullptr) SelectedBttnTexture->Release_Ref();
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts != nullptr && Peek_Model() != nullptr) fonts->Remove_Render_Object_Texts(Peek_Model());
  if (DescriptionPanel != nullptr) {
    // The panel's texts leave the font manager while the panel still exists; the Release_Ref below
    // may drop its last reference.
    if (fonts != nullptr) fonts->Remove_Render_Object_Texts(DescriptionPanel);
    Remove_Render_Object(DescriptionPanel);
    DescriptionPanel->Release_Ref();
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  if (Dialog != nullptr) {
    Dialog->Set_View(nullptr, false);
    Dialog->Release_Ref();
  }
}

RenderObjClass* MissionsInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

// Builds the panel, row buttons, forfeit button and slider in that order. If the panel or its
// "FORFEIT" part is not found, the build stops there and the members after it stay null.
void MissionsInterface::Init() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  DescriptionPanel = assets != nullptr ? assets->Create_Render_Obj("tsi23a") : nullptr;
  if (DescriptionPanel == nullptr) {
    CHAR_REPORT("!DescriptionPanel");
    return;
  }
  DescriptionPanel->Set_Hidden(true);
  Add_Render_Object(DescriptionPanel);
  RenderObjClass* model = Peek_Model();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) {
    if (model != nullptr) fonts->Add_Render_Object_Texts(model);
    fonts->Add_Render_Object_Texts(DescriptionPanel);
  }
  for (int row = 0; row < MISSIONS_PER_PAGE; ++row) {
    char name[32];
    std::snprintf(name, sizeof name, "HIGHLIGHT%02d", row);
    Row_Buttons[row] = new SubObjectButtonClass(model, name, Get_Layer(), 85, 3);
    // Rows 0 to 2 take commands 1 to 3, and Handle_Command subtracts the 1 again. COMMAND_FORFEIT
    // is 4, so a fourth row would collide with it.
    InterfaceClass::Add_Gadget(Row_Buttons[row], uint32_t(row + 1));
    MeshInterfaceClass::Add_Gadget(Row_Buttons[row]);
  }
  RenderObjClass* first = Row_Buttons[0] != nullptr ? Row_Buttons[0]->Peek_Render_Object() : nullptr;
  StandardBttnTexture = first != nullptr ? Get_Render_Obj_Texture(first, 0) : nullptr;
  // Takes the reference that the destructor gives back. The texture has to stay alive while
  // Select_Mission has the selected texture on the row in its place.
  if (StandardBttnTexture != nullptr) StandardBttnTexture->Add_Ref();
  G_ASSERT(StandardBttnTexture != nullptr && "StandardBttnTexture");
  // The manager needs no test here: with a null one DescriptionPanel would be null too, and Init
  // would have returned.
  SelectedBttnTexture = assets->Get_Texture("I_blank_SEL.tga", 0, TF_UNKNOWN, true);
  G_ASSERT(SelectedBttnTexture != nullptr && "SelectedBttnTexture");
  RenderObjClass* forfeit = DescriptionPanel->Get_Sub_Object_By_Name("FORFEIT");
  if (forfeit == nullptr) {
    CHAR_REPORT("!forfeit");
    return;
  }
  Forfeit_Button = new SubObjectButtonClass(forfeit, Get_Layer(), 85, 5);
  // Gives back the reference from the name lookup, now that the button has been built on the sub
  // object.
  forfeit->Release_Ref();
  InterfaceClass::Add_Gadget(Forfeit_Button, COMMAND_FORFEIT);
  InterfaceClass::Add_Gadget(new UIBackGadgetClass(DescriptionPanel), COMMAND_BACKGROUND);
  if (model != nullptr) InterfaceClass::Add_Gadget(new UIBackGadgetClass(model), COMMAND_BACKGROUND);
  Slider = new GadgetSlider(false);
  Slider->Setup(model, false, 0);
  InterfaceClass::Add_Gadget(Slider, COMMAND_SLIDER);
}

void MissionsInterface::Set_View(ViewClass* view, bool activate) {
  // A dialog is built for one view, so a change of view drops the old dialog first. With a null
  // view none is made, and Handle_Command then forfeits without asking.
  if (Dialog != nullptr) {
    Dialog->Set_View(nullptr, false);
    Dialog->Release_Ref();
    Dialog = nullptr;
  }
  MeshInterfaceClass::Set_View(view, activate);
  if (view != nullptr) {
    Dialog = new DialogBoxClass(view, LayerClass(view->Get_Interface_Scene(), view->Get_Interface_Camera()));
    Dialog->Set_View(view, false);
  }
}

void MissionsInterface::Activate() {
  if (Is_Active()) return;
  MeshInterfaceClass::Activate();
  First_Mission = 0;
  // Forced, so that all three rows are redrawn even where the record pointers are the same as when
  // the page was last open.
  Refresh(true);
}

void MissionsInterface::Deactivate() {
  if (!Is_Active()) return;
  if (Dialog != nullptr && Dialog->Is_Active()) Dialog->Deactivate();
  // Closes the detail panel and resets CurrentMission, so the page opens the next time with
  // nothing selected.
  Select_Mission(-1);
  MeshInterfaceClass::Deactivate();
}

void MissionsInterface::Think() {
  if (Client == nullptr) {
    CHAR_REPORT("!sclient");
    return;
  }
  PlayerRecordClass* record = Client->Peek_Player_Record();
  if (record == nullptr) {
    CHAR_REPORT("!ad_player");
    return;
  }
  if (record->Missions != nullptr && record->Missions->Is_Changed()) {
    Refresh(false);
  } else {
    // The countdowns depend on the client's time as well as on the record, so they are rewritten
    // on passes without a change too. Without force, empty rows are skipped.
    for (int row = 0; row < MISSIONS_PER_PAGE; ++row) Show_Time(row, false);
  }
  if (Dialog != nullptr && Dialog->Is_Active()) {
    const uint32_t result = Dialog->Take_Result("UI_MISSN");
    // A result of 0 leaves the dialog open. Any other value closes it, and 1 is the answer that
    // goes on to Forfeit_Or_Clear.
    if (result != 0) {
      Dialog->Deactivate();
      if (result == 1) Forfeit_Or_Clear();
    }
  }
  MeshInterfaceClass::Think();
}

bool MissionsInterface::Handle_Command(uint32_t command) {
  if (command >= 1 && command <= uint32_t(MISSIONS_PER_PAGE)) {
    const int row = int(command) - 1;
    // A command from the row that is already selected closes the panel again, without the click
    // sound.
    if (row == CurrentMission) {
      Select_Mission(-1);
    } else {
      charscreens::Play("TextClick03.wav");
      Select_Mission(row);
    }
    return true;
  }
  switch (command) {
    case COMMAND_FORFEIT:
      charscreens::Play("TextClick03.wav");
      // For a forfeitable mission the question is just shown here, and Think picks up the answer
      // on a later pass. A finished mission is cleared at once.
      if (Can_Forfeit && Dialog != nullptr) Dialog->Show("UI_MISSN", true, nullptr, 0, false, false);
      else Forfeit_Or_Clear();
      return true;
    case COMMAND_SLIDER: {
      const int value = Slider != nullptr ? int(Slider->Get_Value()) : 0;
      // The slider's value is cut to a whole row, so a move from 1.2 to 1.8 stays at 1 and causes
      // no refresh.
      if (value != First_Mission) {
        First_Mission = value;
        Refresh(true);
      }
      return true;
    }
    case COMMAND_BACKGROUND:
      return true;
    default:
      return false;
  }
}

// Returns pointers into the player's record in display order; the list owns nothing. At most the
// first 12 elements are considered, and an unavailable record or array gives an empty list.
std::vector<MissionRecord*> MissionsInterface::Collect_Missions() {
  std::vector<MissionRecord*> list;
  if (Client == nullptr) {
    CHAR_REPORT("!sclient");
    return list;
  }
  PlayerRecordClass* record = Client->Peek_Player_Record();
  if (record == nullptr) {
    CHAR_REPORT("!ad_player");
    return list;
  }
  auto* missions = record->Missions;
  if (missions == nullptr || !missions->Is_Valid()) {
    CHAR_REPORT("!ad_missions");
    return list;
  }
  std::vector<int32_t> starts;
  std::vector<bool> named;
  for (int i = 0; i < missions->Get_Count() && i < 12; ++i) {
    MissionRecord* mission = missions->Get_Element(i);
    if (mission == nullptr) CHAR_REPORT("!delta_item");
    // A null element still adds an entry to both vectors, so entry i stays element i and the
    // indices from Sort_Missions can be used directly in Get_Element.
    starts.push_back(mission != nullptr ? Int(mission->StartTime) : 0);
    named.push_back(mission != nullptr && !Text(mission->Name).empty());
  }
  for (int index : Sort_Missions(starts, named)) list.push_back(missions->Get_Element(index));
  return list;
}

// First moves First_Mission back until the page is full or starts at 0: with 4 missions and
// First_Mission 3, it steps to 2 and then to 1, where 4 < 1 + 3 no longer holds. Then each row
// gets as much work as its change calls for.
void MissionsInterface::Refresh(bool force) {
  const std::vector<MissionRecord*> list = Collect_Missions();
  const int n = int(list.size());
  while (n < First_Mission + MISSIONS_PER_PAGE && First_Mission > 0) --First_Mission;
  for (int row = 0; row < MISSIONS_PER_PAGE; ++row) {
    const int index = First_Mission + row;
    MissionRecord* mission = index < n ? list[size_t(index)] : nullptr;
    if (mission != CurrentMissions[row]) {
      CurrentMissions[row] = mission;
      Show_Row(row);
      // Selecting the same row again refills the panel from the new record. If the row has become
      // empty, Select_Mission closes the panel instead.
      if (row == CurrentMission) Select_Mission(row);
    } else if (!force && (mission == nullptr || !mission->Is_Changed())) {
      // The same record without a change needs a new timer text and nothing else. With force, the
      // timer of an empty row is written too.
      Show_Time(row, true);
    } else {
      Show_Row(row);
      if (row == CurrentMission) Select_Mission(row);
    }
  }
  if (Slider != nullptr) {
    Slider->Set_Range(float(n), float(MISSIONS_PER_PAGE), true);
    // Moves the slider along when the list shrank and First_Mission was pulled back. After an
    // ordinary scroll the values already agree and nothing is written.
    if (int(Slider->Get_Value()) != First_Mission) Slider->Set_Value(float(First_Mission), true);
  }
}

void MissionsInterface::Show_Row(int row) {
  if (row < 0 || row >= MISSIONS_PER_PAGE) {
    CHAR_REPORT("cur_mission_idx >= MISSIONS_PER_PAGE");
    return;
  }
  RenderObjClass* model = Peek_Model();
  char number_name[32], title_name[48], desc_name[48];
  std::snprintf(number_name, sizeof number_name, "%d_TSI22A", row + 1);
  std::snprintf(title_name, sizeof title_name, "WRAP_Title%02d_TSI22A", row);
  std::snprintf(desc_name, sizeof desc_name, "WRAP_DESC%02d_TSI22A", row);
  FontSys* number = charscreens::Find_Text(model, number_name);
  if (number == nullptr) CHAR_REPORT("!mission_num_font");
  MissionRecord* mission = CurrentMissions[row];
  // A mission without a name is drawn as an empty row.
  if (mission != nullptr && !Text(mission->Name).empty()) {
    Show_Time(row, true);
    char text[16];
    // The number is the position in the whole list: row 1 with First_Mission 3 shows 5.
    std::snprintf(text, sizeof text, "%d", First_Mission + row + 1);
    if (number != nullptr) number->Change_Text(text, 0);
    charscreens::Replace_Wrapped(model, title_name, Text(mission->Name).c_str());
    charscreens::Replace_Wrapped(model, desc_name, Mission_Row_Description(*mission).c_str());
  } else {
    // Cleared before Show_Time, which reads this entry and would otherwise show the unnamed
    // mission's countdown. Selecting the row now finds null and closes the panel.
    CurrentMissions[row] = nullptr;
    Show_Time(row, true);
    if (number != nullptr) number->Change_Text(" ", 0);
    charscreens::Replace_Wrapped(model, title_name, " ");
    charscreens::Replace_Wrapped(model, desc_name, " ");
  }
}

void MissionsInterface::Show_Time(int row, bool force) {
  if (row < 0 || row >= MISSIONS_PER_PAGE) {
    CHAR_REPORT("cur_mission_idx >= MISSIONS_PER_PAGE");
    return;
  }
  MissionRecord* mission = CurrentMissions[row];
  if (mission == nullptr && !force) return;
  char name[32];
  std::snprintf(name, sizeof name, "Time%02d_TSI22A", row);
  FontSys* time = charscreens::Find_Text(Peek_Model(), name);
  if (time == nullptr) {
    CHAR_REPORT("!time_font");
    return;
  }
  bool above = false;
  // The record's end time has 64 bits and the countdown 32. An end that is too late is reported,
  // but the clamped value is still shown.
  const int32_t end = Clamp_Mission_Time(mission != nullptr ? Mission_End_Time(*mission) : 0, &above);
  if (above) CHAR_REPORT("Time > INT_MAX");
  // An end of 0 is no end: nothing left to show.
  const uint32_t now = Client != nullptr ? Client->Get_Current_Time() : 0;
  time->Change_Text(Mission_Time_Text(end != 0 ? Client_Time_Until(end, now) : 0).c_str(), 0);
}

// Takes a row from 0 to 2, or -1 for no selection. The forfeit button is disabled on every call
// and enabled again near the end, if the mission's state gives it a label.
void MissionsInterface::Select_Mission(int row) {
  if (Forfeit_Button != nullptr) Forfeit_Button->Set_Enabled(false);
  // The 2 here and the 3 in Peek_Row_Mission have to change together with MISSIONS_PER_PAGE.
  if (row > 2) {
    CHAR_REPORT("new_mission >= MISSIONS_PER_PAGE");
    return;
  }
  if (row < -1) {
    CHAR_REPORT("new_mission < 0");
    return;
  }
  // The old row gets its normal texture back before CurrentMission is overwritten, since the index
  // is needed to find it.
  if (CurrentMission >= 0 && Row_Buttons[CurrentMission] != nullptr) Row_Buttons[CurrentMission]->Set_Texture(StandardBttnTexture);
  CurrentMission = row;
  if (Client == nullptr) CHAR_REPORT("!Get_Client()");
  if (row == -1) {
    if (DescriptionPanel != nullptr) DescriptionPanel->Set_Hidden(true);
    if (Client != nullptr) Client->Send_UI_Trigger(9);
    return;
  }
  MissionRecord* mission = CurrentMissions[row];
  if (mission == nullptr) {
    // Goes one level deep, because -1 returns before this test. It also resets CurrentMission,
    // which already holds the empty row.
    Select_Mission(-1);
    return;
  }
  // Going straight from one mission to another sends trigger 9 and then 8, as if the panel had
  // been closed in between.
  if (DescriptionPanel != nullptr && !DescriptionPanel->Is_Hidden() && Client != nullptr) Client->Send_UI_Trigger(9);
  if (Client != nullptr) Client->Send_UI_Trigger(8);
  if (DescriptionPanel != nullptr) DescriptionPanel->Set_Hidden(false);
  if (Row_Buttons[row] != nullptr) Row_Buttons[row]->Set_Texture(SelectedBttnTexture);
  if (charscreens::Text_Set(DescriptionPanel) != nullptr) {
    charscreens::Replace_Wrapped(DescriptionPanel, "WRAP_DESC_DETAIL_TSI22A", Mission_Detail_Text(*mission).c_str());
    charscreens::Replace_Wrapped(DescriptionPanel, "WRAP_Title_Detail_TSI22A", Text(mission->Name).c_str());
  }
  const char* label = nullptr;
  // Tested before IsForfeitable, so a finished mission that is also forfeitable gets "Clear" and
  // is dismissed, not forfeited.
  if (Flag(mission->IsComplete) || Flag(mission->IsFailed) || Flag(mission->IsExpired)) {
    label = "Clear";
    Can_Forfeit = false;
  } else if (Flag(mission->IsForfeitable)) {
    label = "Forfeit";
    // Kept for later: Handle_Command uses it to decide whether to ask, and Forfeit_Or_Clear to
    // choose the packet.
    Can_Forfeit = true;
  } else {
    Can_Forfeit = false;
  }
  FontSys* text = charscreens::Find_Text(DescriptionPanel, "Forfeit_TSI22A");
  if (label != nullptr) {
    if (Forfeit_Button != nullptr) Forfeit_Button->Set_Enabled(true);
    if (text != nullptr) {
      text->Change_Text(label, 0);
      text->Set_Hidden(false);
    }
  } else if (text != nullptr) {
    text->Set_Hidden(true);
  }
}

// Acts on the row selected at the time of the call, with the Can_Forfeit that Select_Mission last
// set for it.
void MissionsInterface::Forfeit_Or_Clear() {
  if (CurrentMission == NO_CURRENT_MISSION) {
    CHAR_REPORT("NO_CURRENT_MISSION == CurrentMission");
    return;
  }
  MissionRecord* mission = CurrentMissions[CurrentMission];
  if (mission == nullptr) {
    CHAR_REPORT("!CurrentMissions[CurrentMission]");
    return;
  }
  if (Client == nullptr) {
    CHAR_REPORT("!Client");
    return;
  }
  if (Can_Forfeit) {
    MissionForfeitPacketClass packet(Client->Get_Player_ID(), Int(mission->ID));
    Client->Send_Packet(&packet);
    charscreens::Play("Mission_Forfeited");
  } else {
    MissionDismissPacketClass packet(Client->Get_Player_ID(), Int(mission->ID));
    Client->Send_Packet(&packet);
  }
  // Closes the panel but leaves the row as it is; the row changes when the replicated mission
  // array does and Think refreshes the page.
  Select_Mission(-1);
}
