/*
 * Shows the player's group as rows of member frames with buttons and bars, drives the formation
 * controls, and turns presses into packets for the server. Update runs the window: it reads the
 * group record from Session, lets Refresh_Members match Rows to it by name, and counts down the
 * flash and symbol timers. Rebuild_Rows then makes the frames and gadgets anew from what each row
 * remembers, so timers and symbols live in the row and not in its gadgets. A row's button carries
 * a command base plus the row's index, which Handle_Command splits again to find the row. Code
 * that adds or drops row gadgets while the window is active runs inside With_Gadgets_Out.
 */
#include "app/Client/social/ui_group.h"

#include <algorithm>
#include <cstdio>

#include "app/Client/hud/hud_client.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/social/ui_symbolchat.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkconfirm_cta_group.h"
#include "app/Packets/pktime.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* FORMATION_TIPS = "UI_FORMATION";
constexpr const char* GROUP_SOUND_KIND_CLICK = "fontclick.wav";
constexpr const char* ROW_TIPS = "UI_GROUP";
constexpr uint32_t BUTTON_FLAGS = 3;
// RIGHT_BUTTON covers the bits 0x10 and 0x40 that Right_Click tests, and BOTH_BUTTONS is the two
// masks joined, so the three values and that test must change together.
constexpr uint32_t LEFT_BUTTON = 0x05, RIGHT_BUTTON = 0x50, BOTH_BUTTONS = 0x55;
constexpr const char* FORMATION_KEY = "Formation";

RenderObjClass* Create_Object(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr && name != nullptr ? assets->Create_Render_Obj(name) : nullptr;
}

// Rows count from zero and take two digits, so row 3 hangs on the bone "group03".
std::string Bone_Name(int row) {
  char name[16];
  std::snprintf(name, sizeof(name), "group%02d", row);
  return name;
}

// The part of the frame set to `level` (nothing when the frame lacks it).
void Set_Part_Level(RenderObjClass* frame, const char* part, int level) {
  // The lookup hands out a counted reference, which has to be released once the level is set.
  if (RenderObjClass* object = frame->Get_Sub_Object_By_Name(part)) {
    object->Set_Sort_Level(level);
    object->Release_Ref();
  }
}

struct GroupButtonRow {
  uint32_t Command;
  const char* Part;
  const char* Tip;
  const char* Label;
};
// Button 1 is the formation model itself (hung on "formation_bone"); 2 to 9 are parts of the window.
constexpr GroupButtonRow BUTTONS[] = {
    {GroupInterface::COMMAND_HELP, "target", "GROUP_HELP", nullptr},
    {GroupInterface::COMMAND_LEAVE_GROUP, "disband_icon", "GRP_LEAVE", nullptr},
    {GroupInterface::COMMAND_FORM_UP, "form_up", "FORM", "FORM_UP_TSI03A"},
    {GroupInterface::COMMAND_LEAVE_FORMATION, "leave", "LEAVE", "LEAVE_TSI03A"},
    {GroupInterface::COMMAND_BREAK, "disband", "BREAK", "DISBAND_TSI03A"},
    {GroupInterface::COMMAND_SLOT_BACK, "formation01", "SLOT", nullptr},
    {GroupInterface::COMMAND_PIPE, "formation02", "PIPE", nullptr},
    {GroupInterface::COMMAND_BLOCK, "formation03", "BLOCK", nullptr},
};

}  // namespace

// Gives the name of the text field for a row: row 3 gives "NAME03_TSI03A". Load_Layout and
// Rebuild_Rows both go through it, so blanking and filling reach the same fields.
std::string GroupInterface::Name_Text(int row) {
  char name[32];
  std::snprintf(name, sizeof(name), "NAME%02d_TSI03A", row);
  return name;
}

// Takes over the session link and starts with the formation commands disabled and hidden. The loop
// needs the ids from COMMAND_FORMATION to COMMAND_BLOCK to be consecutive.
GroupInterface::GroupInterface(void* owner, std::unique_ptr<GroupSessionLink> link)
    : SocialDialogBase(nullptr, owner), Session(std::move(link)) {
  for (uint32_t command = COMMAND_FORMATION; command <= COMMAND_BLOCK; ++command) {
    Set_Button_Enabled(command, false);
    Set_Button_Hidden(command, true);
  }
}

// The rows need Drop_Row before Rows.clear(), because Drop_Row is what removes their gadgets,
// deletes their bars and releases their frames. The symbol window is closed and taken off its view
// before its reference goes.
GroupInterface::~GroupInterface() {
  if (Is_Active()) InterfaceClass::Deactivate();
  for (GroupMemberClass& row : Rows) Drop_Row(row);
  Rows.clear();
  if (SymbolChatUI != nullptr) {
    if (SymbolChatUI->Is_Active()) SymbolChatUI->Deactivate();
    SymbolChatUI->Set_View(nullptr, false);
    SymbolChatUI->Release_Ref();
    SymbolChatUI = nullptr;
  }
  Formation.Clear();
}

void GroupInterface::Load_Layout() {
  // The symbol window is built ahead of the mesh because its option list also decides which
  // symbols Show_Symbol accepts. That list is therefore filled even when Load_Mesh fails and the
  // rest of the layout is skipped.
  SymbolChatUI = new SymbolChatInterface(Get_Key_Context());
  SymbolChatUI->Rebuild();
  std::vector<std::string> assets;
  for (const auto& option : SymbolChatUI->Get_Options())
    if (!option.Asset.empty()) assets.push_back(option.Asset);
  Allow_Symbols(assets);

  if (!Load_Mesh("TSI03A", "FA_TSI03A.INI")) return;
  // Button 1 is the formation model itself: it takes each new model as the display is rebuilt.
  auto* formation_button = new SubObjectButtonClass(static_cast<RenderObjClass*>(nullptr), BOTH_BUTTONS, BUTTON_FLAGS);
  formation_button->Set_Tool_Tip(FORMATION_TIPS, "FORMATION");
  Add_Gadget(formation_button, COMMAND_FORMATION);
  Set_Button_Enabled(COMMAND_FORMATION, false);
  Set_Button_Hidden(COMMAND_FORMATION, true);
  // Has to follow Add_Gadget, since Refresh_Formation looks the button up by its command to give
  // it the model.
  Refresh_Formation();
  // The buttons stay disabled and hidden until a first member arrives (help and leave group) or
  // the panel opens (the formation commands).
  for (const GroupButtonRow& row : BUTTONS) {
    SubObjectButtonClass* button = Add_Button(row.Command, row.Part, row.Label);
    if (button != nullptr) button->Set_Tool_Tip(FORMATION_TIPS, row.Tip);
    Set_Button_Enabled(row.Command, false);
    Set_Button_Hidden(row.Command, true);
  }
  // The mesh part behind the formation button is hidden separately from the button;
  // On_First_Member shows it and On_Group_Empty hides it again.
  if (RenderObjClass* button_model = InterfaceMesh->Get_Sub_Object_By_Name("formation_butto")) {
    button_model->Set_Hidden(true);
    button_model->Release_Ref();
  }
  for (int row = 0; row < MAX_VISIBLE_GROUP_MEMBERS; ++row) Show_Text(Name_Text(row), "");
}

// The symbol window follows to the new view but is passed false for activation, so it opens only
// when a row's menu button asks for it.
void GroupInterface::Set_View(ViewClass* view, bool activate) {
  if (view == Get_View()) return;
  ChatPanelBaseClass::Set_View(view, activate);
  if (SymbolChatUI != nullptr) SymbolChatUI->Set_View(view, false);
}

void GroupInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The key arrives in Handle_Command as COMMAND_FORMATION_KEY, apart from the formation button's
  // own command. Remove_Control_Keys must use the same key name and last argument to undo this.
  manager->Add_User_Keys(this, FORMATION_KEY, COMMAND_FORMATION_KEY, 0);
}

void GroupInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  manager->Remove_Restore_Keys(this, FORMATION_KEY, 0);
}

// Replaces the whole set rather than adding to it, so an empty list makes Show_Symbol drop every
// symbol.
void GroupInterface::Allow_Symbols(const std::vector<std::string>& assets) {
  AllowedSymbols.clear();
  AllowedSymbols.insert(assets.begin(), assets.end());
}

// ---- the rows ----

void GroupInterface::Update() {
  GroupState state;
  const bool has_record = Session != nullptr && Session->Get_Group(state);
  // A record whose State is 0 or 1 leaves the rows as they stand.
  if (has_record && state.State > 1) Refresh_Members(state);
  const float seconds = Session != nullptr ? Session->Frame_Seconds() : 0.0f;
  Formation.Update_Flash(seconds);
  bool changed = false;
  // Build_Row stores the new Present value, so a member's object appearing or vanishing causes one
  // rebuild here and not another on the next pass.
  for (const GroupMemberClass& row : Rows)
    if (Session != nullptr && row.Present != Session->Object_Exists(row.GameID)) changed = true;
  if (changed) Rebuild_Rows();
  for (size_t r = 0; r < Rows.size(); ++r) {
    GroupMemberClass& row = Rows[r];
    if (row.Bars != nullptr && Session != nullptr) Session->Update_Bars(row.Bars);
    // Only a running timer is counted down. With 0.01 seconds left and a frame of 0.03 the time
    // falls to -0.02, the icon goes, and name, time and context flag are cleared together so that
    // Build_Row does not bring the symbol back.
    if (row.SymbolTime > 0.0f) {
      row.SymbolTime -= seconds;
      if (row.SymbolTime < 0.0f) {
        G_ASSERT(Is_Active());
        With_Gadgets_Out([&] { Drop_Symbol(row); });
        row.Symbol.clear();
        row.SymbolTime = 0.0f;
        row.Context = false;
      }
    }
    if (row.AssistFlashTime > 0.0f) {
      row.AssistFlashTime -= seconds;
      if (row.AssistFlashTime < 0.0f) {
        row.AssistFlashTime = 0.0f;
        // The assist button is found through its command base plus the row's index, the same sum
        // Build_Row used to register it.
        Set_Flashing(COMMAND_ASSIST + uint32_t(r), false);
      }
    }
  }
  if (SymbolChatUI != nullptr && SymbolChatUI->Is_Active()) {
    char asset[SymbolChatInterface::MAX_ASSET + 1] = {};
    bool context = false;
    // A nonzero result means a symbol was picked: it is sent once and the window closes. The
    // buffer has one byte beyond MAX_ASSET for the terminator.
    if (SymbolChatUI->Take_Choice(asset, sizeof(asset), &context) != 0) {
      Send_Symbol(asset, context);
      SymbolChatUI->Deactivate();
    }
  }
  Answer_Invitation();
  if (FlashTime > 0.0f) {
    FlashTime -= seconds;
    if (FlashTime < 0.0f) {
      FlashTime = 0.0f;
      Set_Flashing(COMMAND_FORMATION, false);
    } else if (GadgetClass* button = Peek_Gadget_Of(COMMAND_FORMATION)) {
      // A rebuilt formation is a new model: the flash moves onto it (nothing while it already flashes).
      button->Start_Flashing();
    }
  }
}

// Works in two passes keyed on the member's name: first rows missing from the record go, then
// listed members are updated or added. Removing first frees places, so a newcomer can take the row
// of someone who left in the same record without hitting the limit in Add_Member.
void GroupInterface::Refresh_Members(const GroupState& state) {
  const size_t before = Rows.size();
  for (size_t i = 0; i < Rows.size();) {
    bool listed = false;
    for (const GroupMemberState& member : state.Members)
      if (!member.Name.empty() && member.Name == Rows[i].Name) listed = true;
    if (listed) {
      ++i;
      continue;
    }
    // The id is copied because the row is gone by the time the change is signalled. The index is
    // not advanced after the erase, since the next row has moved into its place.
    const int32_t game_id = Rows[i].GameID;
    With_Gadgets_Out([&] { Drop_Row(Rows[i]); });
    Rows.erase(Rows.begin() + long(i));
    if (Session != nullptr) Session->Signal_Group_Change(game_id);
    // Runs at most once per call, when the last row goes, and the loop then ends. If the second
    // pass adds someone, Add_Member sees empty Rows and calls On_First_Member again.
    if (Rows.empty()) On_Group_Empty();
  }
  for (const GroupMemberState& member : state.Members) {
    // The first empty name ends the list here; entries behind it get no row.
    if (member.Name.empty()) break;
    if (member.Position == 0 && member.Formation && Session != nullptr) Session->Set_Form_Up(true);
    auto row = std::find_if(Rows.begin(), Rows.end(), [&](const GroupMemberClass& r) { return r.Name == member.Name; });
    // A known name may come with a new object id, so the id is refreshed while the row keeps its
    // timers and symbol.
    if (row != Rows.end()) row->GameID = member.GameID;
    else Add_Member(member.Name, member.GameID, member.Position);
  }
  // Compares only the sizes before and after, so one member leaving as another joins plays no
  // group sound. The full group is tested first: reaching the maximum gives "Group_Max" and not
  // "Group_Increase".
  if (Rows.size() != before) {
    LastGroupSound = Rows.size() == size_t(MAX_VISIBLE_GROUP_MEMBERS) ? "Group_Max"
                     : Rows.empty()                                 ? "Group_Empty"
                     : Rows.size() < before                         ? "Group_Decrease"
                                                                    : "Group_Increase";
    if (Session != nullptr) Session->Play_Sound(LastGroupSound.c_str());
  }
  // Removing a row shifts the ones behind it, so their bones, name fields and command ids all have
  // to be assigned again from the new indices.
  Rebuild_Rows();
  if (!Rows.empty()) Refresh_Formation();
}

// Adds only the bookkeeping; the frame and gadgets come from the Rebuild_Rows call that ends
// Refresh_Members. A duplicate name or a full group is reported and ignored.
void GroupInterface::Add_Member(const std::string& name, int32_t game_id, int32_t position) {
  if (std::any_of(Rows.begin(), Rows.end(), [&](const GroupMemberClass& r) { return r.Name == name; })) {
    Fail_If_Reported("Get_Member(name) != Members.end()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Rows.size() >= size_t(MAX_VISIBLE_GROUP_MEMBERS)) {
    Fail_If_Reported("Members.size() >= MAX_VISIBLE_GROUP_MEMBERS", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const bool first = Rows.empty();
  GroupMemberClass row;
  row.Name = name;
  row.GameID = game_id;
  row.Position = position;
  Rows.push_back(row);
  // Called after the push, because Refresh_Formation copies positions into the rows that exist by
  // then.
  if (first) On_First_Member();
  if (Session != nullptr) Session->Signal_Group_Change(game_id);
}

void GroupInterface::On_First_Member() {
  if (RenderObjClass* model = InterfaceMesh != nullptr ? InterfaceMesh->Get_Sub_Object_By_Name("formation_butto") : nullptr) {
    model->Set_Hidden(false);
    model->Release_Ref();
  }
  Refresh_Formation();
  for (uint32_t command : {COMMAND_FORMATION, COMMAND_HELP, COMMAND_LEAVE_GROUP}) {
    Set_Button_Enabled(command, true);
    Set_Button_Hidden(command, false);
  }
  const bool leader = Session != nullptr && Session->Is_Group_Leader();
  // The same button disbands for a leader and leaves for anyone else, matching the action that
  // Handle_Command picks. This tip is chosen when the first member arrives.
  Set_Tip(COMMAND_LEAVE_GROUP, FORMATION_TIPS, leader ? "GRP_DISBAND" : "GRP_LEAVE");
  Show_Formation_Panel(false);
}

// Undoes On_First_Member and also closes the symbol window, stops the formation flash and clears
// the form-up state that Refresh_Members may have set.
void GroupInterface::On_Group_Empty() {
  if (SymbolChatUI != nullptr && SymbolChatUI->Is_Active()) SymbolChatUI->Deactivate();
  Refresh_Formation();
  for (uint32_t command : {COMMAND_FORMATION, COMMAND_HELP, COMMAND_LEAVE_GROUP}) {
    Set_Button_Enabled(command, false);
    Set_Button_Hidden(command, true);
  }
  Set_Flashing(COMMAND_FORMATION, false);
  if (RenderObjClass* model = InterfaceMesh != nullptr ? InterfaceMesh->Get_Sub_Object_By_Name("formation_butto") : nullptr) {
    model->Set_Hidden(true);
    model->Release_Ref();
  }
  // Update restarts the flash while this is above zero, so stopping the flash alone would not
  // last.
  FlashTime = 0.0f;
  Show_Formation_Panel(false);
  if (Session != nullptr) Session->Set_Form_Up(false);
}

// Opens or closes the formation buttons as a block, then disables those that do not fit the
// player's role or the group's state. Buttons ruled out this way stay visible. The ids from
// COMMAND_FORM_UP to COMMAND_BLOCK must stay consecutive.
void GroupInterface::Show_Formation_Panel(bool open) {
  PanelOpen = open;
  for (uint32_t command = COMMAND_FORM_UP; command <= COMMAND_BLOCK; ++command) {
    Set_Button_Enabled(command, open);
    Set_Button_Hidden(command, !open);
  }
  if (!open || Session == nullptr) return;
  GroupState state;
  const bool has_record = Session->Get_Group(state) && state.State != 0;
  // A leader can choose among the shapes at once, but can break a formation only when the record
  // says there is one.
  if (Session->Is_Group_Leader()) {
    Set_Button_Enabled(COMMAND_FORM_UP, false);
    Set_Button_Enabled(COMMAND_LEAVE_FORMATION, false);
    if (!(has_record && state.Formation)) Set_Button_Enabled(COMMAND_BREAK, false);
    return;
  }
  for (uint32_t command : {COMMAND_BREAK, COMMAND_SLOT_BACK, COMMAND_PIPE, COMMAND_BLOCK}) Set_Button_Enabled(command, false);
  const bool formation = has_record && state.Formation;
  if (!formation) Set_Button_Enabled(COMMAND_LEAVE_FORMATION, false);
  // For a member who is not the leader, forming up needs a named formation that is not yet joined.
  // With Formation false and a name set, form up is enabled and leave is disabled; with Formation
  // true it is the reverse.
  if (formation || !has_record || state.FormationName.empty()) Set_Button_Enabled(COMMAND_FORM_UP, false);
}

void GroupInterface::Refresh_Formation() {
  GroupState state;
  const bool has_data = Session != nullptr && Session->Get_Group(state);
  auto* button = dynamic_cast<RenderObjGadgetClass*>(Peek_Gadget_Of(COMMAND_FORMATION));
  // The old model is taken off the button and the bone before Formation.Refresh, so neither still
  // holds it when the new one is fetched.
  if (button != nullptr) button->Set_Render_Object(nullptr);
  if (InterfaceMesh != nullptr) InterfaceMesh->Detach_From_Bone("formation_bone");
  Formation.Refresh(has_data ? &state : nullptr);
  if (InterfaceMesh != nullptr) {
    if (RenderObjClass* model = Formation.Get_Model()) {
      Make_Render_Obj_Unique(model, true);
      InterfaceMesh->Attach_To_Bone(model, "formation_bone");
      if (button != nullptr) button->Set_Render_Object(model);
      // Get_Model hands over a reference, which is given back once the bone and the button have
      // the model.
      model->Release_Ref();
    }
  }
  if (!has_data || state.State == 0) return;
  // Positions are copied by index, not by name, so this relies on Rows being in the order of
  // state.Members. Both sizes bound the loop.
  for (size_t i = 0; i < Rows.size() && i < size_t(GroupState::MEMBER_COUNT); ++i) Rows[i].Position = state.Members[i].Position;
}

template <class Change>
void GroupInterface::With_Gadgets_Out(Change change) {
  // Nested use is harmless: if the window is inactive or already partly deactivated, the change
  // simply runs, and only the call that took the gadgets out puts them back.
  const bool take_out = Is_Active() && !Is_Partially_Deactivated();
  if (take_out) Partial_Deactivate();
  change();
  if (take_out) Partial_Reactivate();
}

void GroupInterface::Rebuild_Rows() {
  With_Gadgets_Out([&] {
    // Blanks all the fields first, so those beyond the current row count do not keep the name of a
    // member who left.
    for (int row = 0; row < MAX_VISIBLE_GROUP_MEMBERS; ++row) Show_Text(Name_Text(row), "");
    for (size_t r = 0; r < Rows.size(); ++r) {
      GroupMemberClass& row = Rows[r];
      Build_Row(row, int(r));
      // The avatar name is for display only. Row lookups keep using Name, so ShownName must not be
      // used to match members.
      const std::string avatar = Session != nullptr ? Session->Get_Avatar_Name(row.GameID) : std::string();
      row.ShownName = avatar.empty() ? row.Name : avatar;
      Show_Text(Name_Text(int(r)), row.ShownName);
      if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) {
        TextSetClass* set = InterfaceMesh != nullptr ? fonts->Find_Text_Set(InterfaceMesh) : nullptr;
        if (set != nullptr) set->Set_Sort_Level_By_Name(NAME_SORT_LEVEL, Name_Text(int(r)).c_str());
      }
    }
    if (!Rows.empty() && Session != nullptr) Session->Play_Sound("SR_ziprollover02.wav");
  });
}

// Makes a button on one part of the row's frame and registers it under the given command. Returns
// null when the frame lacks the part, so the row's button pointers may be null. A null tip leaves
// the button without one.
SubObjectButtonClass* GroupInterface::Add_Row_Button(RenderObjClass* frame, const char* part, uint32_t mask, uint32_t command,
                                                     const char* section, const char* tip, bool unique) {
  RenderObjClass* object = frame->Get_Sub_Object_By_Name(part);
  if (object == nullptr) return nullptr;
  if (unique) Make_Render_Obj_Unique(object, true);
  auto* button = new SubObjectButtonClass(object, mask, BUTTON_FLAGS);
  object->Release_Ref();
  if (tip != nullptr) button->Set_Tool_Tip(section, tip);
  button->Set_Sort_Order(-1);
  Add_Gadget(button, command);
  return button;
}

// The row's frame on its bone with its buttons and bars, made anew (the old ones go first).
void GroupInterface::Build_Row(GroupMemberClass& row, int index) {
  // Makes the call repeatable on a standing row. Drop_Row leaves the symbol, context flag and
  // timers alone, which is what lets them be restored below.
  Drop_Row(row);
  // Stored before the early returns, so Update's comparison settles even when no frame can be
  // made.
  row.Present = Session != nullptr && Session->Object_Exists(row.GameID);
  if (InterfaceMesh == nullptr) return;
  row.Frame = Create_Object(FRAME_MODEL);
  if (row.Frame == nullptr) return;
  Make_Render_Obj_Unique(row.Frame, true);
  // A frame that finds no bone is released and cleared, leaving the row without buttons, bars or
  // icon; Set_Frame_Present and Show_Symbol check for that.
  if (!InterfaceMesh->Attach_To_Bone(row.Frame, Bone_Name(index).c_str())) {
    G_Assert_Failed("group bone", TESS_SOURCE_NAME, __LINE__);
    row.Frame->Release_Ref();
    row.Frame = nullptr;
    return;
  }
  const uint32_t r = uint32_t(index);
  // Info and menu share the "group" part and are told apart only by their mouse masks, so one area
  // answers left and right clicks with different commands.
  row.Info = Add_Row_Button(row.Frame, "group", LEFT_BUTTON, COMMAND_INFO + r, ROW_TIPS, "INFO", false);
  row.Menu = Add_Row_Button(row.Frame, "group", RIGHT_BUTTON, COMMAND_MENU + r, nullptr, nullptr, false);
  row.Assist = Add_Row_Button(row.Frame, "p_intarget01", BOTH_BUTTONS, COMMAND_ASSIST + r, FORMATION_TIPS, "ASSIST", true);
  row.Help = Add_Row_Button(row.Frame, "p_outtarget01", BOTH_BUTTONS, COMMAND_CALL + r, FORMATION_TIPS, "HELP", true);
  const bool leader = Session != nullptr && Session->Is_Group_Leader();
  row.Boot = Add_Row_Button(row.Frame, "p_boot01", BOTH_BUTTONS, COMMAND_BOOT + r, FORMATION_TIPS, leader ? "BOOT" : nullptr, true);
  // Someone who is not the leader still gets the button object, hidden and disabled, so the part
  // of the model does not show.
  if (row.Boot != nullptr && !leader) {
    row.Boot->Set_Hidden(true);
    row.Boot->Set_Enabled(false);
  }
  // The flash belonged to the button just dropped, so a running timer starts it again on the new
  // one.
  if (row.AssistFlashTime > 0.0f && row.Assist != nullptr) {
    row.Assist->Set_State_Bits(FLASH_BIT, true);
    row.Assist->Start_Flashing();
  }
  row.Bars = new PowerBarsClass(row.Frame, LayerClass(), this, 0);
  HudClientInterface* hud = Session != nullptr ? Session->Get_Hud_Client() : nullptr;
  // A member whose object is not present gets a null object for the bars to observe.
  ClientObjectInterface* object = row.Present && hud != nullptr ? hud->Find_Object(row.GameID) : nullptr;
  row.Bars->Observe(object);
  Set_Frame_Present(row, row.Present);
  // Passes the time that remains, so a rebuild does not extend the symbol's life.
  if (!row.Symbol.empty() && row.SymbolTime > 0.0f) Set_Symbol(row, row.Symbol, row.SymbolTime, index);
}

// Sets the bars' sort levels relative to the "main" part, with one offset for a present member and
// another for an absent one. Without that part the levels stay as they are.
void GroupInterface::Set_Frame_Present(GroupMemberClass& row, bool present) {
  if (row.Frame == nullptr) return;
  RenderObjClass* main = row.Frame->Get_Sub_Object_By_Name("main");
  if (main == nullptr) return;
  const int level = main->Get_Sort_Level();
  main->Release_Ref();
  const int offset = present ? BAR_PRESENT_OFFSET : BAR_ABSENT_OFFSET;
  // The trails sit one level nearer "main" than the bars.
  const int trail = present ? offset + 1 : offset - 1;
  Set_Part_Level(row.Frame, "hull_bar0", level + offset);
  Set_Part_Level(row.Frame, "shield_bar0", level + offset);
  Set_Part_Level(row.Frame, "hull_bar1", level + trail);
  Set_Part_Level(row.Frame, "shield_bar1", level + trail);
}

// Removes the button before the icon it was made on. Symbol, SymbolTime and Context are left for
// the caller, because Build_Row drops the icon and then needs them to make it again.
void GroupInterface::Drop_Symbol(GroupMemberClass& row) {
  if (row.ContextButton != nullptr) {
    Remove_Gadget(row.ContextButton);
    row.ContextButton = nullptr;
  }
  if (row.Icon != nullptr) {
    if (RenderObjClass* holder = row.Icon->Get_Container()) holder->Remove_Sub_Object(row.Icon);
    row.Icon->Release_Ref();
    row.Icon = nullptr;
  }
}

// Takes things down in reverse dependence: icon, buttons and bars go before the frame they were
// built on. Each pointer is cleared, so a second call on the same row does nothing.
void GroupInterface::Drop_Row(GroupMemberClass& row) {
  Drop_Symbol(row);
  for (SubObjectButtonClass** button : {&row.Info, &row.Menu, &row.Assist, &row.Help, &row.Boot}) {
    if (*button == nullptr) continue;
    Remove_Gadget(*button);
    *button = nullptr;
  }
  delete row.Bars;
  row.Bars = nullptr;
  if (row.Frame != nullptr) {
    if (RenderObjClass* holder = row.Frame->Get_Container()) holder->Remove_Sub_Object(row.Frame);
    row.Frame->Release_Ref();
    row.Frame = nullptr;
  }
}

// The symbol's icon on the row's frame, clickable through its own button while the context flag is set.
void GroupInterface::Set_Symbol(GroupMemberClass& row, const std::string& symbol, float seconds, int index) {
  // The caller must have set Context already, since it decides below whether the icon gets a
  // button.
  row.Symbol = symbol;
  Drop_Symbol(row);
  row.Icon = Create_Object(symbol.c_str());
  if (row.Icon == nullptr || row.Frame == nullptr) {
    DEBUG_WARN("Group Inteface", "Invalid Symbol name or missing renderobj");
    if (row.Icon != nullptr) row.Icon->Release_Ref();
    row.Icon = nullptr;
    // A zero time keeps Build_Row from trying the same failed symbol again at the next rebuild.
    row.SymbolTime = 0.0f;
    row.Context = false;
    return;
  }
  Make_Render_Obj_Unique(row.Icon, true);
  row.Frame->Attach_To_Bone(row.Icon, "icon");
  if (row.Context) {
    row.ContextButton = new SubObjectButtonClass(row.Icon, LEFT_BUTTON, BUTTON_FLAGS);
    row.ContextButton->Set_Tool_Tip(ROW_TIPS, "CONTEXT");
    row.ContextButton->Set_Sort_Order(-1);
    Add_Gadget(row.ContextButton, COMMAND_CONTEXT + uint32_t(index));
  }
  row.SymbolTime = seconds;
}

// The group invitation the session showed in the view's dialog box: accepted (1) or declined (2).
void GroupInterface::Answer_Invitation() {
  // Polled from Update. With no view, another kind of view or no dialog box there is nothing to
  // answer.
  auto* view = dynamic_cast<UIViewClass*>(Get_View());
  auto* box = view != nullptr ? dynamic_cast<DialogBoxClass*>(view->Get_Dialog_Box()) : nullptr;
  if (box == nullptr) return;
  const uint32_t answer = box->Take_Result("GROUP_INVITE");
  if (answer == 0) return;
  // Accepting sends action 12 and declining 13. Any other nonzero result sends nothing, but the
  // box still closes.
  if (Session != nullptr && (answer == 1 || answer == 2)) Send_Action(answer == 1 ? 12 : 13, Session->Get_Player_ID());
  box->Close("GROUP_INVITE");
}

// ---- the server's hooks ----

void GroupInterface::Show_Symbol(const char* symbol, const char* sender, int clickable) {
  if (symbol == nullptr || sender == nullptr || clickable < 0) return;
  // Only the symbols of the symbol chat's own list name a model; anything else is dropped.
  if (AllowedSymbols.count(symbol) == 0) return;
  // The sender is matched against the member's Name, not the avatar name on display; a sender
  // without a row is ignored.
  auto row = std::find_if(Rows.begin(), Rows.end(), [&](const GroupMemberClass& r) { return r.Name == sender; });
  if (row == Rows.end()) return;
  // Set before Set_Symbol, which reads it to decide on the context button.
  row->Context = clickable != 0;
  const int index = int(row - Rows.begin());
  With_Gadgets_Out([&] {
    if (row->Frame != nullptr) {
      Set_Symbol(*row, symbol, SYMBOL_SECONDS, index);
    } else {
      // Without the window's model the row keeps the symbol and its time alone.
      row->Symbol = symbol;
      row->SymbolTime = SYMBOL_SECONDS;
    }
  });
  if (Session != nullptr) Session->Play_Sound("symbol_chat_1.wav");
}

// Changes the state bit and the flash together and does nothing if the command has no gadget. The
// timers are not touched here, so callers set or clear FlashTime or AssistFlashTime themselves.
void GroupInterface::Set_Flashing(uint32_t command, bool on) {
  GadgetClass* gadget = Peek_Gadget_Of(command);
  if (gadget == nullptr) return;
  gadget->Set_State_Bits(FLASH_BIT, on);
  if (on) gadget->Start_Flashing();
  else gadget->Stop_Flashing();
}

void GroupInterface::Close_Formation_Panel() {
  Set_Flashing(COMMAND_FORMATION, false);
  FlashTime = 0.0f;
  Show_Formation_Panel(false);
}

void GroupInterface::Flash_Formation_Button(bool on) {
  Set_Flashing(COMMAND_FORMATION, on);
  if (on) {
    FlashTime = FLASH_SECONDS;
    Show_Formation_Panel(false);
  } else {
    FlashTime = 0.0f;
  }
}

void GroupInterface::Flash_Member_Assist(int32_t game_id) {
  auto row = std::find_if(Rows.begin(), Rows.end(), [&](const GroupMemberClass& r) { return r.GameID == game_id; });
  if (row == Rows.end()) return;
  // The time is kept in the row, so the flash carries on when a rebuild replaces the button.
  row->AssistFlashTime = FLASH_SECONDS;
  Set_Flashing(COMMAND_ASSIST + uint32_t(row - Rows.begin()), true);
}

// ---- the commands ----

void GroupInterface::Send_CTA(int32_t target, int32_t request) {
  if (Session == nullptr) return;
  CTARequestPacketClass packet(Session->Get_Player_ID(), target, request);
  Session->Send_Packet(&packet);
}

void GroupInterface::Send_Action(int32_t action, int32_t target) {
  if (Session == nullptr) return;
  // The action is narrowed to eight bits; the codes sent from here, 12 to 16, fit.
  ActionPacketClass packet(Session->Get_Player_ID(), int8_t(action), target, 0);
  Session->Send_Packet(&packet);
}

void GroupInterface::Send_Target_Target(int32_t target) {
  if (Session == nullptr) return;
  RequestTargetTargetPacketClass packet(Session->Get_Player_ID(), target);
  Session->Send_Packet(&packet);
}

void GroupInterface::Send_Symbol(const std::string& symbol, bool clickable) {
  std::string owner;
  if (Session == nullptr || !Session->Get_Player_Owner(owner)) {
    Fail_If_Reported("!d_name", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Only what follows the first space is used as the name: "X Bob" gives "Bob", and an owner
  // without a space is used whole.
  const size_t space = owner.find(' ');
  const std::string name = space == std::string::npos ? owner : owner.substr(space + 1);
  char line[128];
  // A clickable G_TARGET from Bob becomes "<S>1Bob`G_TARGET". Anything beyond 127 characters is
  // cut off.
  std::snprintf(line, sizeof(line), "<S>%c%s`%s", clickable ? '1' : '0', name.c_str(), symbol.c_str());
  ClientChatPacketClass chat(Session->Get_Player_ID(), line, 1, nullptr);
  Session->Send_Packet(&chat);
}

bool GroupInterface::Right_Click() const { return (GadgetClass::Last_Fired_Flags() & (0x10 | 0x40)) != 0; }

void GroupInterface::Click() {
  if (Session != nullptr) Session->Play_Sound(GROUP_SOUND_KIND_CLICK);
}

// Returns true once a command is recognised, even if the role or a right click makes it do
// nothing. False means an unknown command, no session or a member that could not be targeted.
bool GroupInterface::Handle_Command(uint32_t command) {
  if (Session == nullptr) {
    Fail_If_Reported("sclient", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const bool right = Right_Click();
  const bool leader = Session->Is_Group_Leader();
  // Shared by the formation buttons: ignores right clicks and players in the wrong role, otherwise
  // closes the panel and sends the request with target 0.
  auto formation_request = [&](bool for_leader, int32_t request) {
    if (right || leader != for_leader) return true;
    Show_Formation_Panel(false);
    Send_CTA(0, request);
    Click();
    return true;
  };
  switch (command) {
    case COMMAND_FORMATION:
      if (right) return true;
      Set_Flashing(COMMAND_FORMATION, false);
      FlashTime = 0.0f;
      // Brought up to date before the panel toggles, so the model and row positions are current
      // when it opens.
      Refresh_Formation();
      Show_Formation_Panel(!PanelOpen);
      Click();
      return true;
    case COMMAND_HELP:
      if (right) return true;
      Send_CTA(-1, 12);
      Click();
      return true;
    case COMMAND_LEAVE_GROUP:
      if (right) return true;
      Send_Action(leader ? 14 : 15, Session->Get_Player_ID());
      Click();
      return true;
    case COMMAND_FORM_UP: return formation_request(false, 7);
    case COMMAND_LEAVE_FORMATION: return formation_request(false, 8);
    case COMMAND_BREAK: return formation_request(true, 9);
    case COMMAND_SLOT_BACK: return formation_request(true, 4);
    case COMMAND_PIPE: return formation_request(true, 6);
    case COMMAND_BLOCK: return formation_request(true, 5);
    // One key stands for two buttons: in a formation it sends request 8 like the leave button,
    // otherwise request 7 like form up, provided a formation is named. Leaders and ungrouped
    // players get no effect.
    case COMMAND_FORMATION_KEY: {
      if (right || leader || !Session->Is_Grouped()) return true;
      GroupState state;
      if (!Session->Get_Group(state)) return true;
      if (state.Formation) {
        Show_Formation_Panel(false);
        Send_CTA(0, 8);
        Click();
      } else if (!state.FormationName.empty()) {
        Show_Formation_Panel(false);
        Send_CTA(0, 7);
        Click();
      }
      return true;
    }
    default: break;
  }
  // Whichever row is clicked, the same symbol window opens; the row's index is not used.
  if (command >= COMMAND_MENU && command < COMMAND_MENU + 5) {
    if (SymbolChatUI != nullptr) SymbolChatUI->Activate();
    return true;
  }
  struct Group {
    uint32_t First;
    bool RightIgnored;
  };
  // Each base owns five consecutive ids, so COMMAND_ASSIST + 2 gives index 2, the third row.
  // Raising the number of rows means widening these ranges and the menu test above.
  for (const Group group : {Group{COMMAND_INFO, false}, Group{COMMAND_CONTEXT, false}, Group{COMMAND_CALL, true},
                            Group{COMMAND_BOOT, true}, Group{COMMAND_ASSIST, true}}) {
    if (command < group.First || command >= group.First + 5) continue;
    const size_t index = command - group.First;
    if (group.RightIgnored && right) return true;
    // A command for a row that no longer exists sends nothing but still counts as handled.
    GroupMemberClass* row = index < Rows.size() ? &Rows[index] : nullptr;
    if (row != nullptr) {
      if (group.First == COMMAND_INFO) {
        if (!Session->Target_Group_Member(int(index))) {
          Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
          return false;
        }
        Formation.Flash(row->Position);
      } else if (group.First == COMMAND_CONTEXT) {
        // Only the symbol "G_TARGET" has an action behind its icon; clicking another one sends no
        // request.
        if (row->Symbol == "G_TARGET") Send_Target_Target(row->GameID);
      } else if (group.First == COMMAND_CALL) {
        Send_CTA(row->GameID, 12);
      } else if (group.First == COMMAND_BOOT) {
        Send_Action(16, row->GameID);
      } else {
        Send_Target_Target(row->GameID);
        // Answering the call ends the flash, and the timer is cleared with it so that a rebuild
        // does not start it again.
        Set_Flashing(command, false);
        row->AssistFlashTime = 0.0f;
      }
    }
    if (SymbolChatUI != nullptr && SymbolChatUI->Is_Active()) SymbolChatUI->Deactivate();
    Click();
    return true;
  }
  return false;
}
