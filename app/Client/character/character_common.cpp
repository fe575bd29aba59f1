/*
 * Gives the character screens short calls into the font manager, the client and the skill table
 * that cope with null pointers. The text calls form a chain: Text_Set asks the font manager for
 * the model's set, Find_Text looks a name up in it and Set_Text writes to the result, so a null at
 * an early step comes out as null or false. No state is kept here.
 */
#include "app/Client/character/character_common.h"

#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

namespace charscreens {

void Report(const char* text, const char* file, int line) { Fail_If_Reported(text, file, line); }

TextSetClass* Text_Set(RenderObjClass* model) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  return fonts != nullptr && model != nullptr ? fonts->Find_Text_Set(model) : nullptr;
}

FontSys* Find_Text(RenderObjClass* model, const char* name) {
  TextSetClass* set = Text_Set(model);
  return set != nullptr && name != nullptr ? set->Find_Text(name) : nullptr;
}

bool Set_Text(RenderObjClass* model, const char* name, const char* text) {
  FontSys* font = Find_Text(model, name);
  if (font == nullptr) return false;
  font->Change_Text(text != nullptr ? text : "", 0);
  return true;
}

void Replace_Wrapped(RenderObjClass* model, const char* name, const char* text) {
  // Null text is written as an empty string, while the name is handed on as it comes.
  if (TextSetClass* set = Text_Set(model)) set->Replace_String(name, text != nullptr ? text : "");
}

void Play(const char* name) { Play_Slot_Sound(name); }

int32_t Player_ID(SpaceClientClass* client) { return client != nullptr ? client->Get_Player_ID() : 0; }

bool Is_Incapacitated(SpaceClientClass* client) {
  ClientObjectClass* ship = client != nullptr ? client->Get_Player_Object() : nullptr;
  auto* data = ship != nullptr ? ship->Peek_Aux_Data() : nullptr;
  if (data == nullptr) return false;
  // A missing or invalid flag counts as not incapacitated, just like a missing client, ship or aux
  // data.
  auto* flag = Find_Delta<BoolLeaf>(data, "IsIncapacitated");
  return flag != nullptr && flag->Is_Valid() && flag->Value;
}

unsigned Skill_Count() { return SkillNamesDatabase::Max_Skill(); }

}  // namespace charscreens
