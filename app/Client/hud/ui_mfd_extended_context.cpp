/*
 * Decides which extended context a target gets and bridges the time until its resource data is
 * set. Create_Extended_Context checks the target and the player's skill, obtains a source through
 * the cockpit hooks, and returns either the harvestable context or a pending one. The pending
 * context polls its source in Refresh, calls Create_Extended_Context again once the state is set,
 * and passes Activate, Deactivate and Update on to the result.
 */
#include "app/Client/hud/ui_mfd_extended_context.h"

#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/ui_mfd.h"
#include "app/Client/hud/ui_mfd_extended_context_harvestable.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

namespace {

constexpr int32_t HARVESTABLE_KIND = 38;
constexpr const char* CONTEXT_TEXTS = "fa_harvesting.ini";

}  // namespace

// Each load needs one matching release; the display pairs them in its constructor and destructor.
void Load_MFD_Context_Texts() {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(CONTEXT_TEXTS);
}

void Release_MFD_Context_Texts() {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(CONTEXT_TEXTS);
}

// ---- waiting for the resources ----

MFDPendingContextClass::MFDPendingContextClass(ClientObjectClass* player, ClientObjectClass* target,
                                               MFDResourceSource* source, MFDInterface* owner)
    : MFDExtendedContextClass(owner), Player(player), Target(target), Source(source) {}

// The inner context deletes a source of its own, so the hook must return a separate one for each
// call.
MFDPendingContextClass::~MFDPendingContextClass() {
  if (ExtendedContext != nullptr) ExtendedContext->Release_Ref();
  delete Source;
}

// Follows the source both ways: builds the inner context when the state becomes set and drops it
// when the state returns to 0. A failed build is reported and tried again at the next call.
void MFDPendingContextClass::Refresh() {
  const bool set = Source != nullptr && Source->Get_State() != 0;
  if (set && ExtendedContext == nullptr) {
    ExtendedContext = Create_Extended_Context(Player, Target, Peek_Owner());
    if (ExtendedContext == nullptr) Fail_If_Reported("ExtendedContext", TESS_SOURCE_NAME, __LINE__);
    else if (Active) ExtendedContext->Activate();
  } else if (!set && ExtendedContext != nullptr) {
    // Deactivated explicitly, since releasing one reference need not destroy the context.
    if (Active) ExtendedContext->Deactivate();
    ExtendedContext->Release_Ref();
    ExtendedContext = nullptr;
  }
}

// Refresh runs before Active is set, so a context it builds during a first activation is activated
// once, by the line below, and not twice.
void MFDPendingContextClass::Activate() {
  Refresh();
  Active = true;
  if (ExtendedContext != nullptr) ExtendedContext->Activate();
}

// Here Active is still true during Refresh, so a context built at this moment is activated before
// it is deactivated, and one that is dropped gets its Deactivate there.
void MFDPendingContextClass::Deactivate() {
  Refresh();
  Active = false;
  if (ExtendedContext != nullptr) ExtendedContext->Deactivate();
}

void MFDPendingContextClass::Update() {
  Refresh();
  if (ExtendedContext != nullptr) ExtendedContext->Update();
}

// ---- which context a target has ----

namespace {

// Whether the player's skills allow prospecting (the skill's entry not 0).
bool Can_Prospect(SpaceClientClass* client) {
  // Shared by all calls: -2 means not looked up yet, -1 means the name was not found, and other
  // values are kept as the skill's index.
  static int prospect = -2;
  if (prospect == -2) prospect = SkillNamesDatabase::Find_Skill("Prospect");
  if (prospect == -1) {
    prospect = -2;  // looked up again once the names are loaded
    Fail_If_Reported("-1 == prospect_skill_index", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  if (hooks.Get_Skill_Level == nullptr) return false;
  int32_t level = 0;
  if (!hooks.Get_Skill_Level(client, prospect, &level)) {
    Fail_If_Reported("0 == skills", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return level != 0;
}

}  // namespace

// Null is also the ordinary answer for another kind of object or an unskilled player, and neither
// check reports it. The kind is tested before the player, so ordinary targets cause no report when
// there is no player.
MFDExtendedContextClass* Create_Extended_Context(ClientObjectClass* player, ClientObjectClass* target, MFDInterface* owner) {
  if (target == nullptr) {
    Fail_If_Reported("0 == co", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (target->Get_Object_Kind() != HARVESTABLE_KIND) return nullptr;
  if (player == nullptr) {
    Fail_If_Reported("0 == player", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (!Can_Prospect(owner != nullptr ? owner->Peek_Client() : nullptr)) return nullptr;
  if (target->Peek_Aux_Data() == nullptr) {
    Fail_If_Reported("0 == co->AuxData", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  // Requested after the other checks so that none of their returns has a source to free. Whichever
  // context is built below takes ownership.
  MFDResourceSource* source = hooks.Create_Resource_Source != nullptr
                                  ? hooks.Create_Resource_Source(owner != nullptr ? owner->Peek_Client() : nullptr, target)
                                  : nullptr;
  if (source == nullptr) {
    Fail_If_Reported("0 == harvestable_aux_data", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (source->Get_State() != 0) return new MFDExtendedContextHarvestableClass(target, source, owner);
  return new MFDPendingContextClass(player, target, source, owner);
}
