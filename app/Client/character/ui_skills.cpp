/*
 * Turns mouse events on skill icons into drags, shortcuts and ability requests, and lays the
 * player's skills out as a scrolling list that can grow and shrink. SkillsInterface handles the
 * icons: a press starts a drag, and the matching release goes through Drop or Use_Ability.
 * AttribSkillsInterface builds one gadget per slot entry, so gadget index, slot position and
 * Selected are the same number. Its Think drives the rest: it steps the row count, reads the
 * current slider into Scroll and refreshes changed data, while Layout turns Rows, Scroll and
 * Selected into places on the model's bones.
 */
#include "app/Client/character/ui_skills.h"

#include <cstdio>

#include "app/Client/character/character_common.h"
#include "app/Client/character/skill_gadget.h"
#include "app/Client/character/ui_attrb.h"
#include "app/Client/character/ui_skill_info.h"
#include "app/Client/character/ui_skill_upgrade.h"
#include "app/Client/interface/drop_target.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/inventory/shortcut_gadgets.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/inventory/slot_info.h"
#include "app/Client/session/ability_names.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Packets/pksound_skill.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* MODEL = "TSI12B";
constexpr const char* TEXT_FILE = "fa_att.ini";
}  // namespace

// ---- the slot window of skills ----

SkillsInterface::SkillsInterface(SpaceClientClass* client) : SlotDataInterface(client) { Set_Flags(SLOT_HIDE_EMPTY, false); }

// The shortcut set is created once the base set-up is done. Without it Drop ends a drag but makes
// no shortcut.
void SkillsInterface::Init() {
  SlotDataInterface::Init();
  Create_Shortcut_UI();
}

SlotDataClass* SkillsInterface::Create_Slot_Data() { return new SkillData(Client); }

// Null until slot data exists, so callers have to test the result.
SkillData* SkillsInterface::Peek_Skill_Data() const {
  SlotDataClass* data = Peek_Slot_Data();
  return data != nullptr ? data->As_Skill_Data() : nullptr;
}

// True when the player's level reaches at least one activated ability. With activated abilities at
// MinLevel 3 and 8, level 2 gives false and level 3 gives true. Passive abilities do not count,
// whatever the second argument says, and without slot data the level is taken as 0.
bool SkillsInterface::Can_Make_Shortcut(int32_t skill, bool /*only_activatable*/) {
  if (skill < 0) return false;
  const SkillAbilityList& list = SkillAbilityNamesDatabase::Get_Skill_Abilities(unsigned(skill));
  if (list.NumActivated <= 0) return false;
  SkillData* data = Peek_Skill_Data();
  const int32_t level = data != nullptr ? data->Get_Skill_Peek().Get_Level(skill) : 0;
  for (const SkillAbilityRecord* ability : list.Abilities)
    if (ability != nullptr && ability->Activated && ability->MinLevel <= level) return true;
  return false;
}

// More than a question: on success the information window has taken the gadget's renderer. A null
// gadget is passed on as well, which makes the window let go of the renderer it holds and gives
// false.
bool SkillsInterface::Can_Show_Info(SlotDataGadget* gadget) {
  SlotInfoInterface* info = Peek_Info_Window();
  SlotInfoInterface* skill_info = info != nullptr ? info->As_Skill_Info() : nullptr;
  if (skill_info == nullptr) {
    CHAR_REPORT("!skill_info");
    return false;
  }
  return static_cast<SkillInfoInterface*>(skill_info)->Attach_Render(gadget);
}

// A negative skill, a missing name and an empty name end in the same fallback, so the button is
// never left blank.
void SkillsInterface::Get_Button_Name(std::string& name, int32_t skill, int /*position*/) {
  const char* text = skill >= 0 ? SkillNamesDatabase::Get_Skill_Name(unsigned(skill)) : nullptr;
  name = text != nullptr && *text != '\0' ? text : "Unknown Skill";
}

SlotDataGadget* SkillsInterface::Add_Slot_Gadget(RenderObjClass* object, int32_t slot) {
  SlotDataGadget* gadget = SlotDataInterface::Add_Slot_Gadget(object, slot);
  if (gadget == nullptr) return nullptr;
  SkillRender* render = Get_Skill_Render(gadget);
  G_ASSERT(render != nullptr && "render");
  if (render != nullptr) render->Set_Location(SkillRender::LOC_SKILL_LIST);
  return gadget;
}

// Every path returns true, so the event counts as handled even when nothing came of it. A null
// event is treated as a press.
bool SkillsInterface::On_Slot_Gadget_Event(SlotDataGadget* gadget, InputEvent* event, uint32_t flags) {
  const bool release = event != nullptr && (event->Flags & INPUT_FLAG_RELEASE) != 0;
  const bool right = (flags & GADGET_RIGHT_GROUP) != 0;
  if (!release) charscreens::Play("TextClick03.wav");
  SlotInfoInterface* info = Peek_Info_Window();
  auto* skill_info = info != nullptr && info->As_Skill_Info() != nullptr ? static_cast<SkillInfoInterface*>(info->As_Skill_Info()) : nullptr;
  if (skill_info != nullptr && skill_info->Peek_Source_Gadget() != nullptr) {
    // An information window open on another gadget is closed and the event goes on. On its own
    // gadget the release closes it, and a right click stops here without reaching the base
    // handler.
    if (skill_info->Peek_Source_Gadget() != gadget) {
      skill_info->Deactivate();
    } else {
      if (release) skill_info->Deactivate();
      if (right) return true;
    }
  }
  if (SlotDataInterface::On_Slot_Gadget_Event(gadget, event, flags) || right) return true;
  if (gadget == nullptr) return true;
  if (gadget->As_SlotDataShortcutGadget() == nullptr) {
    if (!release) {
      // A second press during a running drag must not restart it, as that would replace the slot
      // that Drop compares with.
      const bool dragging = Drag && Drag->Get_State() != DragMouseClass::STATE_INACTIVE;
      if (!dragging && Drag) {
        Drag->Begin(gadget->Get_Slot(), 1);
        SlotDataRender* picture = Drag->Peek_Slot_Render();
        if (picture == nullptr) {
          CHAR_REPORT("!render");
        } else if (SkillRender* render = static_cast<SkillRender*>(picture->As_Skill_Render())) {
          // The drag is begun with a slot number alone, so the look and ability of the pressed
          // icon are copied into the picture under the mouse.
          render->Copy_From(gadget->Peek_Slot_Render());
        } else {
          CHAR_REPORT("!srender");
        }
      }
    } else {
      Drop(gadget);
    }
  } else if (release) {
    Use_Ability(gadget);
  }
  return true;
}

// Accepts null, because Drop passes whatever the shortcut cast gives. Slot -1 and ability -1 mean
// there is nothing to use; both are tested before the incapacitated check, so an empty shortcut
// stays silent instead of writing to the chat.
void SkillsInterface::Use_Ability(SlotDataGadget* gadget) {
  if (gadget == nullptr || gadget->Get_Slot() == -1) return;
  SkillRender* render = Get_Skill_Render(gadget);
  if (render == nullptr) {
    CHAR_REPORT("!skill_render");
    return;
  }
  const int32_t ability = render->Get_Ability();
  if (ability == -1 || Client == nullptr) return;
  if (charscreens::Is_Incapacitated(Client)) {
    Client->Add_Chat_Message(11, "Cannot perform action while incapacitated.");
    return;
  }
  AbilityPacketClass packet(charscreens::Player_ID(Client), 0, ability);
  Client->Send_Packet(&packet);
}

// Finishes the drag that On_Slot_Gadget_Event began. The gadget must have the slot the drag
// started from; the place where the icon lands is found from the mouse position, not from this
// argument.
void SkillsInterface::Drop(SlotDataGadget* gadget) {
  if (!Drag || Drag->Get_State() == DragMouseClass::STATE_INACTIVE || gadget == nullptr) return;
  const int32_t from_slot = Drag->Get_Slot();
  if (gadget->Get_Slot() != from_slot) {
    CHAR_REPORT("from_slot != SlotDrag->Get_Slot()");
    return;
  }
  if (!Drag->Release()) {
    // A click: only a shortcut uses its ability this way.
    Use_Ability(gadget->As_SlotDataShortcutGadget());
    return;
  }
  // Ended before the target is looked up, so a drop outside a shortcut bar still finishes the
  // drag.
  Drag->End();
  if (from_slot == -1) return;
  ViewClass* view = Get_View();
  GadgetListManager* manager = view != nullptr ? view->Get_Gadget_Manager() : nullptr;
  GadgetClass* target = Get_Drop_Target_Under_Mouse(manager);
  // The cast gives null both for no target and for a target of another kind, and either way no
  // shortcut is made.
  auto* button = dynamic_cast<ShortcutBarButton*>(target);
  if (button == nullptr || !ShortcutUI) return;
  SlotDataGadget* made = ShortcutUI->Add_Shortcut(from_slot, button);
  SkillRender* new_render = made != nullptr ? Get_Skill_Render(made) : nullptr;
  if (new_render == nullptr) {
    CHAR_REPORT("!new_render");
    return;
  }
  // Add_Shortcut is told the slot and the button but not the ability, so the source icon's
  // renderer is copied to make the shortcut use the same one.
  new_render->Copy_From(gadget->Peek_Slot_Render());
}

// ---- the attributes page ----

AttribSkillsInterface::AttribSkillsInterface(SpaceClientClass* client) : SkillsInterface(client) {}

// Deactivate has to run here, while this class's override can still be reached; in a base
// destructor the call would miss the two panels. The panels are released before Model, which the
// summary was built on, and the model's texts leave the font manager before the model goes.
AttribSkillsInterface::~AttribSkillsInterface() {
  if (Is_Active()) Deactivate();
  for (SkillGadgetClass* gadget : Skill_Gadgets) {
    if (gadget == nullptr) continue;
    gadget->Detach();
    Remove_Gadget(gadget);
    Destroy_Gadget(gadget);
  }
  Skill_Gadgets.clear();
  if (Upgrade_Panel != nullptr) {
    Upgrade_Panel->Set_View(nullptr, false);
    Upgrade_Panel->Release_Ref();
  }
  if (Summary_Panel != nullptr) {
    Summary_Panel->Set_View(nullptr, false);
    Summary_Panel->Release_Ref();
  }
  if (Model != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Model);
    Remove_Render_Object(Model);
    Model->Release_Ref();
    Model = nullptr;
  }
  if (Texts_Loaded)
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
}

// A model that cannot be created ends the set-up at once, leaving panels, sliders and buttons
// null. That is why the other methods test them before use.
void AttribSkillsInterface::Init() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj(MODEL) : nullptr;
  if (Model == nullptr) {
    CHAR_REPORT("!InterfaceMesh");
    return;
  }
  Add_Render_Object(Model);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    Texts_Loaded = true;
  }
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(Model);

  Summary_Panel = new AttribSummaryInterface(Client, Model);
  Summary_Panel->Set_Sort_Parent(this);
  Summary_Panel->Init();
  Upgrade_Panel = new SkillUpgradeInterface(Client);
  Upgrade_Panel->Set_Sort_Parent(this);
  Upgrade_Panel->Init();

  // Both sliders are set up on the same model and stay allocated; Current_Slider picks the one
  // that matches Maximized.
  Max_Slider = new GadgetSlider(false);
  Max_Slider->Setup(Model, false, 1);
  Add_Gadget(Max_Slider, COMMAND_MAX_SLIDER);
  Normal_Slider = new GadgetSlider(false);
  Normal_Slider->Setup(Model, false, 0);
  Add_Gadget(Normal_Slider, COMMAND_NORMAL_SLIDER);

  auto make_button = [&](const char* part, uint32_t command, const char* tip) -> SubObjectButtonClass* {
    RenderObjClass* object = Model->Get_Sub_Object_By_Name(part);
    if (object == nullptr) {
      G_Assert_Failed("robj", TESS_SOURCE_NAME, __LINE__);
      return nullptr;
    }
    auto* button = new SubObjectButtonClass(object, 5, 5);
    // The lookup hands out a reference, which is given back once the button has been built.
    object->Release_Ref();
    button->Set_Tool_Tip("UI_ATTRB_SKILLS", tip);
    Add_Gadget(button, command);
    return button;
  };
  Minimize_Button = make_button("MINUS", COMMAND_MINIMIZE, "MINIMIZE");
  Maximize_Button = make_button("PLUS_00", COMMAND_MAXIMIZE, "MAXIMIZE");
  if (RenderObjClass* frame = Model->Get_Sub_Object_By_Name("new_frame")) {
    Add_Background_Gadget(frame, COMMAND_BACKGROUND);
    frame->Release_Ref();
  } else {
    CHAR_REPORT("!robj");
  }
  SkillsInterface::Init();
}

// Counts how many skills on the last page need a second row for their abilities, walking back from
// the end until Rows rows are used up. With 5 rows and the last three skills having abilities,
// none, and abilities, they take 2 + 1 + 2 rows and Extra_Rows becomes 2. Layout adds this to the
// slider's range.
void AttribSkillsInterface::Count_Extra_Rows() {
  Extra_Rows = 0;
  int n = Rows;
  for (size_t k = Skill_Gadgets.size(); k > 0 && n > 0; --k) {
    SkillGadgetClass* gadget = Skill_Gadgets[k - 1];
    if (gadget == nullptr) {
      CHAR_REPORT("!gadget");
      break;
    }
    if (gadget->Get_Ability_Count() > 0) {
      ++Extra_Rows;
      --n;
    }
    --n;
  }
}

// Each opening starts at normal size with nothing selected. Extra_Rows is counted after Rows is
// reset and before Layout, which needs both.
void AttribSkillsInterface::Activate() {
  if (Is_Active()) return;
  // The summary's picture, activated below, joins this window's list, drawn with the summary's model.
  LocalInterfaceSort sort(this);
  SkillsInterface::Activate();
  if (SlotData && SlotData->Get_Slot_Count() == 0) SlotData->Refresh();
  Selected = -1;
  Rows = NORMAL_ROWS;
  Maximized = false;
  if (Maximize_Button != nullptr) Maximize_Button->Set_Enabled(true);
  if (Normal_Slider != nullptr) Normal_Slider->Set_Enabled(true);
  if (Minimize_Button != nullptr) Minimize_Button->Set_Enabled(false);
  if (Max_Slider != nullptr) Max_Slider->Set_Enabled(false);
  if (Summary_Panel != nullptr) Summary_Panel->Activate();
  Count_Extra_Rows();
  Layout();
  Show_Skill_Points(true);
}

void AttribSkillsInterface::Deactivate() {
  if (!Is_Active()) return;
  if (Upgrade_Panel != nullptr) Upgrade_Panel->Deactivate();
  if (Summary_Panel != nullptr) Summary_Panel->Deactivate();
  SkillsInterface::Deactivate();
}

// Places gadgets from index Scroll downwards, one bone per row, always ending at bone 9: 5 rows
// use bones 5 to 9, 7 rows use bones 3 to 9. Gadgets that get no row keep -1 in Placed_Bones.
void AttribSkillsInterface::Layout() {
  for (SkillGadgetClass* gadget : Skill_Gadgets)
    if (gadget != nullptr) gadget->Hide_Abilities();
  Placed_Bones.assign(Skill_Gadgets.size(), -1);
  int bone = MAX_ROWS - Rows;
  size_t i = size_t(Scroll < 0 ? 0 : Scroll);
  int pending = 0;
  for (int row = 0; row < Rows && i < Skill_Gadgets.size(); ++row, ++bone) {
    // This row belongs to the abilities of the skill above, so no gadget is placed. If the first
    // skill has abilities and sits on bone 5, bone 6 is skipped and the second skill goes to bone
    // 7.
    if (pending != 0) {
      --pending;
      continue;
    }
    SkillGadgetClass* gadget = Skill_Gadgets[i];
    if (gadget == nullptr) {
      CHAR_REPORT("!gadget");
      continue;
    }
    gadget->Set_Layer(Layer);
    // The flag is false on bone 9, the bottom one, which has no row beneath it for abilities.
    gadget->Place(bone, bone < MAX_ROWS - 1);
    Placed_Bones[i] = bone;
    if (gadget->Get_Ability_Count() > 0) pending = 1;
    if (int(i) == Selected) gadget->Set_Selected(true);
    ++i;
  }
  // With 20 skills, Extra_Rows 2 and 5 rows the range is 22 against a page of 5. The difference,
  // 17, is the index from which the last three skills fill the page exactly.
  if (GadgetSlider* slider = Current_Slider())
    slider->Set_Range(float(Skill_Gadgets.size()) + float(Extra_Rows), float(Rows), true);
}

// Expects an inactive window and reports otherwise, but carries on. Each gadget is detached and
// taken off the window before it is destroyed.
void AttribSkillsInterface::Destroy_Gadgets() {
  if (Is_Active()) CHAR_REPORT("!Is_Active()");
  for (SkillGadgetClass* gadget : Skill_Gadgets) {
    if (gadget == nullptr) {
      CHAR_REPORT("!gadget");
      continue;
    }
    gadget->Detach();
    Remove_Gadget(gadget);
    Destroy_Gadget(gadget);
  }
  Skill_Gadgets.clear();
  Placed_Bones.clear();
  Destroy_Slot_Gadgets();
}

void AttribSkillsInterface::Rebuild_Gadgets() {
  const bool active = Is_Active();
  // Names the base version so that this class's Deactivate and Activate are passed over: the
  // panels stay open, and Selected, Rows and Maximized survive the rebuild.
  if (active) SlotDataInterface::Deactivate();
  Destroy_Gadgets();
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  if (record != nullptr && SlotData) {
    // Packs race and profession into one number: race 2 with profession 1 gives 7. Pairs stay
    // distinct as long as the profession is 0 to 2.
    const int char_template = int(record->RPGInfo->Race->Value) * 3 + int(record->RPGInfo->Profession->Value);
    for (int p = 0; p < SlotData->Get_Slot_Count(); ++p) {
      auto* gadget = new SkillGadgetClass();
      gadget->Attach(this, SlotData->Get_Slot_Entry(p), char_template);
      // The command carries the index, and Handle_Command subtracts COMMAND_FIRST_SKILL to get it
      // back.
      Add_Gadget(gadget, COMMAND_FIRST_SKILL + uint32_t(p), true, true);
      Skill_Gadgets.push_back(gadget);
    }
  }
  if (active) SlotDataInterface::Activate();
}

// An inactive window gets its gadgets now and its layout later, from Activate.
void AttribSkillsInterface::On_Slots_Rebuilt() {
  Rebuild_Gadgets();
  if (Is_Active()) {
    Count_Extra_Rows();
    Layout();
  }
}

void AttribSkillsInterface::On_Contents_Changed() {
  if (Is_Active()) Layout();
}

// Ends a change of size in either direction by enabling the controls of the size reached.
// Extra_Rows depends on Rows, so it is counted again before Layout sets the slider's range.
void AttribSkillsInterface::Finish_Step() {
  Count_Extra_Rows();
  if (Maximize_Button != nullptr) Maximize_Button->Set_Enabled(!Maximized);
  if (Normal_Slider != nullptr) Normal_Slider->Set_Enabled(!Maximized);
  if (Minimize_Button != nullptr) Minimize_Button->Set_Enabled(Maximized);
  if (Max_Slider != nullptr) Max_Slider->Set_Enabled(Maximized);
  Layout();
}

// Moves Rows one step per call towards the size Maximized asks for. Growing runs 6, 7, 8, 9, 10:
// the first step copies the scroll position to the other slider and disables the controls, and the
// last closes the summary and calls Finish_Step. Shrinking mirrors this, but brings the summary
// back on its first step.
void AttribSkillsInterface::Step_Rows() {
  auto disable_all = [&] {
    for (GadgetClass* g : {static_cast<GadgetClass*>(Maximize_Button), static_cast<GadgetClass*>(Minimize_Button),
                           static_cast<GadgetClass*>(Max_Slider), static_cast<GadgetClass*>(Normal_Slider)})
      if (g != nullptr) g->Set_Enabled(false);
  };
  if (Maximized && Rows < MAX_ROWS) {
    const int was = Rows++;
    if (was == NORMAL_ROWS) {
      if (Max_Slider != nullptr && Normal_Slider != nullptr) Max_Slider->Set_Value(Normal_Slider->Get_Value(), true);
      disable_all();
      Layout();
      return;
    }
    if (Rows == MAX_ROWS) {
      if (Summary_Panel != nullptr) Summary_Panel->Deactivate();
      Finish_Step();
      return;
    }
    Layout();
  } else if (!Maximized && Rows > NORMAL_ROWS) {
    const int was = Rows--;
    if (was == MAX_ROWS) {
      if (Summary_Panel != nullptr) Summary_Panel->Activate();
      if (Max_Slider != nullptr && Normal_Slider != nullptr) Normal_Slider->Set_Value(Max_Slider->Get_Value(), true);
      disable_all();
      Layout();
      return;
    }
    if (Rows == NORMAL_ROWS) {
      Finish_Step();
      return;
    }
    Layout();
  }
}

// Step_Rows comes before the slider is read because it may copy the old slider's value into the
// new one; read earlier, the new slider's stale value would become Scroll.
void AttribSkillsInterface::Think() {
  SkillsInterface::Think();
  Step_Rows();
  if (GadgetSlider* slider = Current_Slider()) {
    const int position = int(slider->Get_Value());
    if (position != Scroll) {
      Scroll = position;
      Layout();
    }
  }
  Show_Skill_Points(false);
  Update_Gadgets();
}

void AttribSkillsInterface::Think_Inactive() { SkillsInterface::Think_Inactive(); }

void AttribSkillsInterface::Update_Gadgets() {
  SkillData* data = Peek_Skill_Data();
  if (data == nullptr || !data->Get_Skill_Peek().Has_Changed()) return;
  // Covers the most gadgets that can be visible: Scroll 4 with 5 rows gives 4 to 8, even if
  // ability rows have pushed the last of them off the page.
  for (int i = Scroll; i < Scroll + Rows && i < int(Skill_Gadgets.size()); ++i) {
    if (i < 0) continue;
    if (Skill_Gadgets[size_t(i)] == nullptr) {
      CHAR_REPORT("!gadget");
      continue;
    }
    Skill_Gadgets[size_t(i)]->Refresh_From_Data(false);
  }
}

// Runs each update but writes the text just when the value has changed, or when forced by
// Activate. An open upgrade panel is shown again too, since its texts depend on the points.
void AttribSkillsInterface::Show_Skill_Points(bool force) {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  IntLeaf* points = record != nullptr ? record->RPGInfo->SkillPoints : nullptr;
  if (points == nullptr || !points->Is_Valid()) return;
  if (!force && !points->Is_Changed()) return;
  Skill_Points = points->Value;
  char text[32];
  std::snprintf(text, sizeof text, "%d", Skill_Points);
  charscreens::Set_Text(Model, "SKILL_VAL_ATT", text);
  if (Upgrade_Panel != nullptr && Upgrade_Panel->Is_Active() && Selected >= 0 && SlotData)
    Upgrade_Panel->Show_Skill(Peek_Skill_Data(), SlotData->Get_Slot_Entry(Selected));
}

bool AttribSkillsInterface::Handle_Command(uint32_t command) {
  if (command == COMMAND_MINIMIZE || command == COMMAND_MAXIMIZE) {
    Maximized = command == COMMAND_MAXIMIZE;
    // Rows is still the old size here, but Current_Slider has already switched, so this gives the
    // new slider its range before Step_Rows copies a value into it.
    Layout();
    return true;
  }
  // Slider and background commands need no action, as Think reads the slider itself.
  if (command >= COMMAND_MINIMIZE && command < COMMAND_FIRST_SKILL) return true;
  if (command >= COMMAND_FIRST_SKILL) {
    charscreens::Play("fontclick.wav");
    // Command 5007 selects index 2.
    Selected = int(command - COMMAND_FIRST_SKILL);
    if (Upgrade_Panel != nullptr && SlotData) Upgrade_Panel->Show_Skill(Peek_Skill_Data(), SlotData->Get_Slot_Entry(Selected));
    Layout();
    return true;
  }
  return SkillsInterface::Handle_Command(command);
}

// The layer and the panels' views are set before the base call, so they are ready if it activates
// the window. The panels get false because Activate and Show_Skill open them.
void AttribSkillsInterface::Set_View(ViewClass* view, bool activate) {
  Layer = view != nullptr ? LayerClass(view->Get_Interface_Scene(), view->Get_Interface_Camera()) : LayerClass();
  if (Upgrade_Panel != nullptr) Upgrade_Panel->Set_View(view, false);
  if (Summary_Panel != nullptr) Summary_Panel->Set_View(view, false);
  SkillsInterface::Set_View(view, activate);
}
