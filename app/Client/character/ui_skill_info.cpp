/*
 * Lets the player pick an ability for one skill shortcut from a column of rows and stores the
 * choice in that shortcut's SkillRender. Attach_Render has to come first: it takes hold of the
 * render and marks it as open, and both Build_Content and Activate give up without it.
 * Build_Content makes one entry for each ability the skill level allows, and Activate places the
 * window by the source gadget and joins the circles to their rows. A chosen row sets the ability,
 * and Deactivate hands the render back. The order of Entries is also the order of the command
 * numbers.
 */
#include "app/Client/character/ui_skill_info.h"

#include "Qflib/ref_ptr.h"
#include "app/Client/character/character_common.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_gadget.h"
#include "app/Client/session/ability_names.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

namespace {
constexpr const char* TEXT_FILE = "fc_skillinfo.ini";

RenderObjClass* Unique_Model(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* model = assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
  // The same model name is used for several abilities, each with its own icon and colour, so the
  // instance is separated from the shared asset before it is changed.
  if (model != nullptr) Make_Render_Obj_Unique(model, false);
  return model;
}
}  // namespace

SkillInfoInterface::SkillInfoInterface(SpaceClientClass* client, SkillData* data)
    : SlotInfoInterface(client, "SKILL_INFO_MAIN"), Skill_Data(data) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
}

SkillInfoInterface::~SkillInfoInterface() {
  // The gadgets are built on the row models, so they go before the models are released.
  Destroy_Gadgets();
  Remove_Entries();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  if (Skill_Render != nullptr) {
    // Without this the shortcut would stay marked as open, and Attach_Render would refuse it from
    // then on.
    Skill_Render->Set_Location(SkillRender::LOC_SHORTCUT);
    Skill_Render->Release_Ref();
    Skill_Render = nullptr;
  }
}

SlotDataClass* SkillInfoInterface::Get_Slot_Data() { return Skill_Data; }

// Null detaches and returns false. With a gadget, true means that the window holds a reference to
// its render and the render is marked LOC_SHORTCUT_OPEN.
bool SkillInfoInterface::Attach_Render(SlotDataGadget* gadget) {
  if (gadget == nullptr) {
    if (Skill_Render != nullptr) {
      Skill_Render->Set_Location(SkillRender::LOC_SHORTCUT);
      Skill_Render->Release_Ref();
    }
    Skill_Render = nullptr;
    Source_Gadget = nullptr;
    return false;
  }
  SkillRender* render = Get_Skill_Render(gadget);
  if (render == nullptr) {
    CHAR_REPORT("!SkillRender");
    return false;
  }
  // Also turns away a render that is already open, this window's own included; the present
  // attachment then stays as it was.
  if (render->Get_Location() != SkillRender::LOC_SHORTCUT) return false;
  // Gives the previous shortcut its normal location back before the new one takes its place.
  if (Skill_Render != nullptr && Skill_Render != render) Attach_Render(nullptr);
  if (Skill_Render != render) {
    render->Add_Ref();
    Skill_Render = render;
  }
  render->Set_Location(SkillRender::LOC_SHORTCUT_OPEN);
  Source_Gadget = gadget;
  return true;
}

void SkillInfoInterface::Remove_Entries() {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  for (Entry& e : Entries) {
    if (e.Row != nullptr) {
      if (fonts != nullptr) fonts->Remove_Render_Object_Texts(e.Row);
      if (e.Row->Get_Container() != nullptr) e.Row->Get_Container()->Remove_Sub_Object(e.Row);
      e.Row->Release_Ref();
    }
    if (e.Circle != nullptr) {
      if (e.Circle->Get_Container() != nullptr) e.Circle->Get_Container()->Remove_Sub_Object(e.Circle);
      e.Circle->Release_Ref();
    }
    // The icon came from a name lookup and holds a reference of its own, apart from the circle's.
    if (e.Icon != nullptr) e.Icon->Release_Ref();
  }
  Entries.clear();
}

bool SkillInfoInterface::Build_Content() {
  if (Skill_Render == nullptr) {
    CHAR_REPORT("!SkillRender");
    return false;
  }
  if (Skill_Data == nullptr) {
    CHAR_REPORT("!SkillData");
    return false;
  }
  Destroy_Gadgets();
  if (Peek_Main_Window() != nullptr) Peek_Main_Window()->Clear(false);
  Remove_Entries();
  const int32_t skill = Skill_Render->Get_Slot();
  const int32_t level = Skill_Data->Get_Skill_Peek().Get_Level(skill);
  // A negative skill counts as built, with an empty window.
  if (skill < 0) return true;
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  const SkillAbilityList& list = SkillAbilityNamesDatabase::Get_Skill_Abilities(unsigned(skill));
  int row = 0;
  for (const SkillAbilityRecord* ability : list.Abilities) {
    // At level 3 an ability with MinLevel 3 is listed and one with MinLevel 4 is not.
    if (ability == nullptr || ability->MinLevel > level) continue;
    Entry e;
    e.Ability = ability->Index;
    e.Row = Unique_Model("tsi01a_right");
    TextSetClass* set = e.Row != nullptr && fonts != nullptr ? fonts->Add_Render_Object_Texts(e.Row) : nullptr;
    if (set == nullptr) {
      CHAR_REPORT("!font_group");
      if (e.Row != nullptr) e.Row->Release_Ref();
      continue;
    }
    set->Replace_String("WRAP_SKILL_INFO_NAME_RIGHT", ability->Name.c_str());
    Add_Element(RefPtr<DynamicWindowBase>::Adopt(new DynamicWindowElement(e.Row, 6)), row);
    auto* button = new SubObjectButtonClass(e.Row, "SKILL", 5, 3);
    button->Set_Tool_Tip("UI_SKILL_INFO", "ABILITY", {ToolTipArg(ability->Desc.c_str())});
    // Skipped abilities don't advance row, which grows together with Entries. Command 1 is
    // therefore Entries[0], as Handle_Command expects.
    Add_Gadget(button, row + 1, 0);
    e.Circle = Unique_Model("tsi01a_circle");
    e.Icon = e.Circle != nullptr ? e.Circle->Get_Sub_Object_By_Name("ICON") : nullptr;
    if (e.Icon != nullptr) {
      // White remains if Get_Ability_Icon writes no other colour.
      float colour[3] = {1, 1, 1};
      TextureClass* icon = SkillAbilityNamesDatabase::Get_Ability_Icon(unsigned(ability->Index), colour);
      Set_Render_Obj_Texture(e.Icon, icon, 0);
      if (icon != nullptr) icon->Release_Ref();
      Set_Render_Obj_Emissive(e.Icon, colour[0], colour[1], colour[2]);
    }
    Entries.push_back(e);
    ++row;
  }
  return true;
}

void SkillInfoInterface::Activate() {
  if (Peek_Main_Window() == nullptr) {
    CHAR_REPORT("!window");
    return;
  }
  if (Skill_Render == nullptr) {
    CHAR_REPORT("!SkillRender");
    return;
  }
  if (Source_Gadget == nullptr) {
    CHAR_REPORT("!scut_robj");
    return;
  }
  float centre[3] = {}, extent[3] = {};
  Source_Gadget->Get_Bounding_Box(centre, extent);
  const Vector2 size = Peek_Main_Window()->Get_Size();
  // With the gadget's centre at 100, 200, its extent 20, 20 and a window of 80 by 60, this gives
  // 120, 250: the gadget's low x and high y edges, each moved by half the window's size.
  Set_Window_Position(Vector2(centre[0] - extent[0] + size.x * 0.5f, centre[1] + extent[1] + size.y * 0.5f));
  Set_Auto_Close(false);
  SlotInfoInterface::Activate();
  for (Entry& e : Entries) {
    if (e.Row == nullptr || e.Circle == nullptr) continue;
    e.Row->Attach_To_Bone(e.Circle, "SKILL");
    RenderObjClass* button = e.Row->Get_Sub_Object_By_Name("SKILL");
    if (button == nullptr) {
      CHAR_REPORT("!bttn_sub");
      continue;
    }
    const int level = button->Get_Sort_Level();
    button->Release_Ref();
    // The levels follow the button's own: with the button at 10, the circle gets 9 and the icon 8,
    // so the three keep a fixed order.
    e.Circle->Set_Sort_Level(level - 1);
    if (e.Icon != nullptr) e.Icon->Set_Sort_Level(level - 2);
  }
}

void SkillInfoInterface::Deactivate() {
  // Runs even if the window is not active, so a render that was attached but never shown is handed
  // back too.
  Attach_Render(nullptr);
  if (Is_Active()) SlotInfoInterface::Deactivate();
}

void SkillInfoInterface::Think() {
  const bool over = Source_Gadget != nullptr && (Source_Gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) != 0;
  // Auto close stays off while the mouse is over the gadget the window was opened from. It is set
  // before the base Think, so that this pass already works with the new value.
  Set_Auto_Close(!over);
  SlotInfoInterface::Think();
}

bool SkillInfoInterface::Handle_Command(uint32_t id) {
  if (Skill_Render == nullptr) {
    CHAR_REPORT("!SkillRender");
    return false;
  }
  if (id >= 1 && id <= Entries.size()) {
    // Has to come before Deactivate, which releases Skill_Render and sets it to null.
    Skill_Render->Set_Ability(Entries[id - 1].Ability, true);
    Deactivate();
    return true;
  }
  return SlotInfoInterface::Handle_Command(id);
}

SlotInfoInterface* Create_Skill_Info_Window(SpaceClientClass* client, SkillData* data) {
  // Without skill data no window is made, so callers have to expect null.
  if (data == nullptr) return nullptr;
  return new SkillInfoInterface(client, data);
}
