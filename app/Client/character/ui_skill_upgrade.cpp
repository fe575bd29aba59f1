/*
 * Fills and runs the panel of one skill, from loading its text layout to asking the server for the
 * next level. Init has to follow the constructor, since the buttons and the text pointers are
 * looked up there. Show_Skill both opens the panel and refreshes it: it gathers level, cost and
 * points into one SkillUpgradeInput, lets Build_Skill_Upgrade_Texts decide the wording and whether
 * an upgrade is allowed, then applies the answer. It also stores the skill, which is what the
 * upgrade command later sends. The level is not raised locally, so new numbers appear at the next
 * Show_Skill.
 */
#include "app/Client/character/ui_skill_upgrade.h"

#include "app/Client/character/character_common.h"
#include "app/Client/character/character_texts.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/inventory/skill_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Packets/pksound_skill.h"
#include "app/shared/auxdata/delta_values.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* MODEL = "TSI12C";
constexpr const char* TEXT_FILE = "fa_tsi12c.ini";
constexpr uint32_t BUTTON_EVENTS = 85;
}  // namespace

SkillUpgradeInterface::SkillUpgradeInterface(SpaceClientClass* client)
    : MeshInterfaceClass(new UIMeshClass(MODEL, 1), static_cast<void*>(client)), Client(client) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(TEXT_FILE);
  RenderObjClass* model = Peek_Model();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Add_Render_Object_Texts(model);
}

// Undoes the constructor in reverse order: the model's texts leave the font manager before the ini
// is released. The text pointers are borrowed from the model, so they are cleared and not
// released.
SkillUpgradeInterface::~SkillUpgradeInterface() {
  if (Is_Active()) Deactivate();
  RenderObjClass* model = Peek_Model();
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
    fonts->Remove_Render_Object_Texts(model);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  Upgrade_Button_Text = Points_Text = Requires_Text = Costs_Text = nullptr;
}

// Gives null when there is no mesh instead of following the pointer. The callers here do not
// release the result.
RenderObjClass* SkillUpgradeInterface::Peek_Model() const { return Peek_Mesh() != nullptr ? Peek_Mesh()->Peek_Render_Obj() : nullptr; }

void SkillUpgradeInterface::Init() {
  RenderObjClass* model = Peek_Model();
  if (model == nullptr) {
    CHAR_REPORT("!InterfaceMesh");
    return;
  }
  Exit_Button = new SubObjectButtonClass(model, "EXIT", Get_Layer(), BUTTON_EVENTS, 3);
  // The button is added through both base classes: the InterfaceClass call ties it to the command
  // id that Handle_Command switches on, while the MeshInterfaceClass call takes no id.
  InterfaceClass::Add_Gadget(Exit_Button, COMMAND_EXIT);
  MeshInterfaceClass::Add_Gadget(Exit_Button);
  Upgrade_Button = new SubObjectButtonClass(model, "UPGRADE", Get_Layer(), BUTTON_EVENTS, 3);
  InterfaceClass::Add_Gadget(Upgrade_Button, COMMAND_UPGRADE);
  MeshInterfaceClass::Add_Gadget(Upgrade_Button);
  Upgrade_Button_Text = charscreens::Find_Text(model, "UPGRADE_BUTTON_ATT");
  Points_Text = charscreens::Find_Text(model, "POINTS_AVAILABLE_ATT");
  Requires_Text = charscreens::Find_Text(model, "UPGRADE_REQUIRES_ATT");
  Costs_Text = charscreens::Find_Text(model, "UPGRADE_COSTS_ATT");
  auto* back = new UIBackGadgetClass(model);
  InterfaceClass::Add_Gadget(back, COMMAND_BACKGROUND);
  back->Set_Sort_Order(UIBackGadgetClass::SORT_ORDER);
}

bool SkillUpgradeInterface::Handle_Command(uint32_t command) {
  switch (command) {
    case COMMAND_EXIT:
      charscreens::Play("Roll_Select02b.wav");
      Deactivate();
      return true;
    case COMMAND_UPGRADE: {
      charscreens::Play("skill_train_1.wav");
      if (Client == nullptr) {
        CHAR_REPORT("!sclient");
        return true;
      }
      SkillPacketClass packet(charscreens::Player_ID(Client), 1, Skill);
      Client->Send_Packet(&packet);
      return true;
    }
    default:
      return false;
  }
}

void SkillUpgradeInterface::Show_Skill(SkillData* data, int32_t skill) {
  Skill = skill;
  RenderObjClass* model = Peek_Model();
  SkillUpgradeInput in;
  if (data != nullptr) {
    SkillDataPeek& peek = data->Get_Skill_Peek();
    const SkillLevelAvailabilityStruct* a = peek.Peek_Availability(skill);
    in.State = a->Levels[0], in.Flags = a->Levels[1], in.Needed_Level = a->Levels[2], in.Cost = a->Levels[3];
    in.Level = peek.Get_Level(skill);
    in.Quest_Only_Levels = peek.Get_Quest_Only_Levels(skill);
    in.Skill_Points = data->Get_Skill_Points();
  }
  // The sign is tested before the cast because -1 as unsigned would become 4294967295, far outside
  // any list of skills.
  const char* name = skill >= 0 ? SkillNamesDatabase::Get_Skill_Name(unsigned(skill)) : nullptr;
  in.Name = name != nullptr ? name : "";
  in.Category = skill >= 0 ? SkillNamesDatabase::Get_Category(unsigned(skill)) : nullptr;
  const SkillUpgradeTexts texts = Build_Skill_Upgrade_Texts(in);

  if (FontSys* title = charscreens::Find_Text(model, "TITLE_ATT")) {
    title->Change_Text(texts.Title.c_str(), 0);
    title->Set_Color(Vector3(texts.Colour[0], texts.Colour[1], texts.Colour[2]));
  }
  const unsigned index = skill >= 0 ? unsigned(skill) : 0u;
  const char* description = skill >= 0 ? SkillNamesDatabase::Get_Description(index) : nullptr;
  charscreens::Replace_Wrapped(model, "WRAP_SKILL_DESC_ATT", description);
  // A level below zero is read as 0. At level 3 this box shows the text of level 3 and the next
  // box that of level 4, unless Max_Level puts a fixed line there.
  charscreens::Replace_Wrapped(model, "WRAP_LEVEL_DETAIL_ATT",
                               skill >= 0 ? SkillNamesDatabase::Get_Level_Description(index, unsigned(std::max(in.Level, 0))) : "");
  charscreens::Replace_Wrapped(model, "WRAP_NEXT_LEVEL_DETAIL_ATT",
                               texts.Max_Level ? MAX_LEVEL_DETAIL
                               : skill >= 0    ? SkillNamesDatabase::Get_Level_Description(index, unsigned(std::max(in.Level + 1, 0)))
                                               : "");
  if (Requires_Text != nullptr) Requires_Text->Change_Text(texts.Requires.c_str(), 0);
  if (Points_Text != nullptr) Points_Text->Change_Text(texts.Points.c_str(), 0);
  if (Costs_Text != nullptr) Costs_Text->Change_Text(texts.Costs.c_str(), 0);
  Activate();
  if (Upgrade_Button != nullptr) {
    // Set after Activate, so the permission has the last word on the button's state. The button
    // with its caption and the Requires text exclude each other: an allowed upgrade shows the
    // first two, a refused one shows the text.
    Upgrade_Button->Set_Enabled(texts.Upgrade_Allowed);
    Upgrade_Button->Set_Hidden(!texts.Upgrade_Allowed);
  }
  if (Upgrade_Button_Text != nullptr) Upgrade_Button_Text->Set_Hidden(!texts.Upgrade_Allowed);
  if (Requires_Text != nullptr) Requires_Text->Set_Hidden(texts.Upgrade_Allowed);
}
