/*
 * Fills a summary panel from the player's record, avatar description and object data, and hangs it
 * on a model owned by the page. Init builds the model and looks up its texts, Activate attaches it
 * and writes every value once, and Think then rewrites the values whose data reports a change. The
 * force argument of the Show methods separates these two cases. The picture and the experience
 * bars are helpers that this class owns and feeds with the current player.
 */
#include "app/Client/character/ui_attrb.h"

#include <cstdio>
#include <string>

#include "Qflib/ref_ptr.h"
#include "app/Client/character/character_common.h"
#include "app/Client/character/ui_experience.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/chartemplate.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/strconv_lib.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

namespace {
constexpr const char* TEXT_FILE = "fa_att.ini";
}

AttribSummaryInterface::AttribSummaryInterface(SpaceClientClass* client, RenderObjClass* host_model)
    : InterfaceClass(static_cast<void*>(client)), Client(client), Host_Model(host_model) {
  // Holds the page's model until the destructor, as Activate attaches to it long after
  // construction.
  if (Host_Model != nullptr) Host_Model->Add_Ref();
}

AttribSummaryInterface::~AttribSummaryInterface() {
  // Takes the panel off the page's model and clears the picture while all of them still exist.
  if (Is_Active()) Deactivate();
  // Both helpers go before the model, which the bars were given. The picture also goes before Hud,
  // whose raw pointer it received; Hud itself is destroyed after this body.
  Experience_Bars.reset();
  PIP.reset();
  if (Model != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Model);
    Model->Release_Ref();
  }
  // Init may not have run, or may have found no loader, so the text file is released just when it
  // was loaded.
  if (Texts_Loaded)
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  if (Host_Model != nullptr) Host_Model->Release_Ref();
}

void AttribSummaryInterface::Init() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj("TSI12A") : nullptr;
  if (Model == nullptr) CHAR_REPORT("!robj");
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    Texts_Loaded = true;
  }
  if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && Model != nullptr) fonts->Add_Render_Object_Texts(Model);
  Experience_Bars = std::make_unique<ExperienceBarsClass>(Client, Model, this);
  if (Client != nullptr) Experience_Bars->Observe(Client->Get_Player_Object());
  Hud = std::make_unique<SessionHudClient>(Client);
  PIP = std::make_unique<AvatarPIPClass>();
  // Looked up once and kept, so that the repeated writes from Think need no search by name. Write
  // skips a text that was not found.
  Name_Text = charscreens::Find_Text(Model, "CHARACTER_NAME_ATT");
  Level_Text = charscreens::Find_Text(Model, "CHARACTER_LEVEL_ATT");
  Class_Text = charscreens::Find_Text(Model, "CHARACTER_CLASS_NAME_ATT");
  Rank_Text = charscreens::Find_Text(Model, "CHARACTER_RANK_ATT");
  Money_Text = charscreens::Find_Text(Model, "CHARACTER_CREDITS_ATT");
  Debt_Text = charscreens::Find_Text(Model, "EXP_DEBT_ATT");
}

void AttribSummaryInterface::Write(const char* name, const char* text) { charscreens::Set_Text(Model, name, text); }
void AttribSummaryInterface::Write(FontSys* text_object, const char* text) {
  if (text_object != nullptr) text_object->Change_Text(text, 0);
}

void AttribSummaryInterface::Activate() {
  if (Is_Active()) return;
  InterfaceClass::Activate();
  if (Host_Model != nullptr && Model != nullptr) Host_Model->Attach_To_Bone(Model, "CHAR_ATTRIB");
  Show_Name_And_Class();
  // Forced writes fill the panel at opening, since values that have not changed lately would
  // otherwise leave their texts untouched.
  Show_Levels(true);
  if (PIP != nullptr && Model != nullptr) {
    // The lookup returns a reference of its own; Adopt takes it over without adding one and drops
    // it at the end of the block.
    const auto picture = RefPtr<RenderObjClass>::Adopt(Model->Get_Sub_Object_By_Name("PICTURE"));
    PIP->Init(Hud.get(), picture.Peek(), true, this);
    Show_Player_Avatar();
  }
  Show_Money(true);
  Show_Debt(true);
}

void AttribSummaryInterface::Deactivate() {
  if (!Is_Active()) return;
  // A panel left in the container would stay part of the page's model after closing.
  if (Model != nullptr && Model->Get_Container() != nullptr) Model->Get_Container()->Remove_Sub_Object(Model);
  if (PIP != nullptr) PIP->Clear_Avatar();
  InterfaceClass::Deactivate();
}

void AttribSummaryInterface::Think() {
  if (Client != nullptr && !Client->In_Starbase_View()) Show_Player_Avatar();
  Show_Money(false);
  Show_Levels(false);
  Show_Rank(false);
  Show_Debt(false);
}

void AttribSummaryInterface::Show_Player_Avatar() {
  if (PIP != nullptr && Client != nullptr) PIP->Show_Avatar(nullptr, Client->Get_Player_ID(), nullptr);
}

void AttribSummaryInterface::Show_Name_And_Class() {
  // Nothing is written in this case, the rank included, because its forced write is at the end of
  // this method.
  if (charscreens::Skill_Count() == 0 || Client == nullptr) return;
  const AvatarDescClass* desc = Client->Get_Avatar_Description(Client->Get_Player_ID());
  G_ASSERT(desc != nullptr && "avatar");
  const std::string name = desc != nullptr ? std::string(desc->Get_Full_Name().Peek_Buffer()) : std::string("Not Found");
  // Without a description race and profession fall back to 0, so the class text is still built,
  // next to the name "Not Found".
  const int race = desc != nullptr ? desc->race : 0;
  const int profession = desc != nullptr ? desc->profession : 0;
  Write(Name_Text, name.c_str());
  char race_name[32];
  Race_To_String(race_name, sizeof race_name, race);
  // Templates are numbered three to a race: race 2 with profession 1 gives 7.
  const char* template_name = Get_Char_Template_Name(unsigned(race * 3 + profession));
  const std::string class_text = std::string(race_name) + " " + (template_name != nullptr ? template_name : "");
  Write(Class_Text, class_text.c_str());
  // Activate has no rank call of its own and relies on this one for the first write.
  Show_Rank(true);
}

void AttribSummaryInterface::Show_Levels(bool force) {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  IntLeaf* leaves[3] = {record != nullptr ? record->RPGInfo->CombatLevel : nullptr, record != nullptr ? record->RPGInfo->TradeLevel : nullptr,
                        record != nullptr ? record->RPGInfo->ExploreLevel : nullptr};
  // The order must match that of the leaves above, as one index serves both.
  static const char* const TEXTS[3] = {"Combat_val", "Trade_val", "Exploration_val"};
  bool wrote = false;
  int32_t total = 0;
  for (int i = 0; i < 3; ++i) {
    IntLeaf* leaf = leaves[i];
    const bool valid = leaf != nullptr && leaf->Is_Valid();
    // A missing level counts as 0 in the total.
    if (valid) total += leaf->Value;
    // The skip follows the sum, so unchanged levels still count: if combat rises to 13 while trade
    // stays 4 and exploration 5, one level text is written and the total reads 22.
    if (!force && !(valid && leaf->Is_Changed())) continue;
    char text[16];
    // A missing level shows as -1 in its own text, though it adds nothing to the total.
    std::snprintf(text, sizeof text, "%d", valid ? leaf->Value : -1);
    Write(TEXTS[i], text);
    wrote = true;
  }
  if (force || wrote) {
    char text[32];
    std::snprintf(text, sizeof text, "Level: %d", total);
    Write(Level_Text, text);
  }
  if (Experience_Bars != nullptr && Client != nullptr) {
    ClientObjectInterface* player = Client->Get_Player_Object();
    // The player's object can be replaced while the panel is open, so the bars are pointed at the
    // current one before they update.
    if (Experience_Bars->Peek_Object() != player) Experience_Bars->Observe(player);
    Experience_Bars->Update();
  }
}

void AttribSummaryInterface::Show_Money(bool force) {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  UnsignedLeaf* money = record != nullptr ? record->Money : nullptr;
  const bool valid = money != nullptr && money->Is_Valid();
  // Without force the text is rewritten just for a valid, changed value, so a record that goes
  // missing leaves the last amount on screen.
  if (!force && !(valid && money->Is_Changed())) return;
  char text[32];
  std::snprintf(text, sizeof text, "Credits: %u", valid ? money->Value : 0u);
  Write(Money_Text, text);
}

void AttribSummaryInterface::Show_Rank(bool force) {
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  auto* data = player != nullptr ? player->Peek_Aux_Data() : nullptr;
  // A client without a player object is reported on the forced call alone; Think passes false and
  // would otherwise repeat the report on each pass.
  if (Client != nullptr && player == nullptr && force) G_Assert_Failed("avatar", TESS_SOURCE_NAME, __LINE__);
  auto* rank = data != nullptr ? Find_Delta<DeltaStringClass>(data, "Rank") : nullptr;
  const bool valid = rank != nullptr && rank->Is_Valid();
  if (force) {
    // The forced write blanks a rank that is missing, while the unforced one below keeps the old
    // text.
    Write(Rank_Text, valid ? rank->Get() : "");
  } else if (valid && rank->Is_Changed()) {
    Write(Rank_Text, rank->Get());
  }
}

void AttribSummaryInterface::Show_Debt(bool force) {
  PlayerRecordClass* record = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  IntLeaf* debt = record != nullptr ? record->XPDebt : nullptr;
  const bool valid = debt != nullptr && debt->Is_Valid();
  if (!force && !(valid && debt->Is_Changed())) return;
  std::string text = " ";
  // A debt of 0 or less leaves the single space, which overwrites the earlier amount once the debt
  // is paid.
  if (valid && debt->Value >= 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "XP Debt: %d", debt->Value);
    text = buffer;
  }
  Write(Debt_Text, text.c_str());
}
