/*
 * Shows the player's experience as three sliding textures. ExperienceBarsClass creates the gauges,
 * lends them to the owner's gadget list and destroys them itself. Its Update reads the client's
 * player record while an object is watched and passes each value to its gauge, which moves its
 * texture when the value differs from the one shown. A change or loss of the watched object sets
 * the gauges back to zero.
 */
#include "app/Client/character/ui_experience.h"

#include "app/Client/character/character_common.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/uv_control.h"
#include "app/Client/session/sclient.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

// A missing name or part leaves Found false. Such a gauge still exists as an object, but the bars
// neither add it to the owner nor update it.
ExperienceGaugeClass::ExperienceGaugeClass(RenderObjClass* model, const char* name)
    : SubObjectGadgetClass(static_cast<RenderObjClass*>(nullptr), 0) {
  Set_Sort_Order(-1);
  if (name == nullptr) {
    CHAR_REPORT("!name");
    return;
  }
  RenderObjClass* part = model != nullptr ? model->Get_Sub_Object_By_Name(name) : nullptr;
  if (part == nullptr) {
    CHAR_REPORT("!robj");
    return;
  }
  // The part gets its own copy before UV_Control takes it, so that moving the texture does not
  // move it on other models sharing the part.
  Make_Render_Obj_Unique(part, false);
  Found = true;
  UV_Control = std::make_unique<UVControlClass>(part, 0, 0);
  Set_Render_Object(part);
  part->Release_Ref();
  Reset();
}

ExperienceGaugeClass::~ExperienceGaugeClass() { UV_Control.reset(); }

void ExperienceGaugeClass::Reset() {
  Offset = Vector2(0, 0);
  if (UV_Control) UV_Control->Set_Offset(Offset);
  Shown_Value = 0.0f;
}

// The value is not clamped. A value of 0.5 gives the offset (0, 0.23), and the same value again
// costs nothing.
void ExperienceGaugeClass::Show_Value(float value) {
  if (value == Shown_Value) return;
  Offset = Vector2(0.0f, value * 0.46f);
  if (UV_Control) UV_Control->Set_Offset(Offset);
  Shown_Value = value;
}

ExperienceBarsClass::ExperienceBarsClass(SpaceClientClass* client, RenderObjClass* model, InterfaceClass* owner)
    : Client(client), Owner(owner) {
  static const char* const NAMES[3] = {"combat_bar", "trade_bar", "explore_bar"};
  static const char* const TIPS[3] = {"COMBAT", "TRADE", "EXPLORE"};
  for (int i = 0; i < 3; ++i) {
    (*Gauges[i]) = new ExperienceGaugeClass(model, NAMES[i]);
    (*Gauges[i])->Set_Tool_Tip("UI_EXPERIENCE", TIPS[i]);
    if ((*Gauges[i])->Exists() && Owner != nullptr) {
      // The bars destroy their gauges themselves, so the owner's list does not own them.
      Owner->Add_Gadget((*Gauges[i]), 0, true, true);
      // Marks the gauges that stand in the owner's list and must be taken out of it before they
      // are destroyed.
      Added[i] = true;
    }
  }
}

ExperienceBarsClass::~ExperienceBarsClass() {
  // Comes first because Observe resets the gauges and so needs them alive.
  Observe(nullptr);
  for (int i = 0; i < 3; ++i) {
    if (Added[i]) {
      if (Owner != nullptr) Owner->Remove_Gadget((*Gauges[i]));
      Destroy_Gadget((*Gauges[i]));
    } else if ((*Gauges[i]) != nullptr) {
      Destroy_Gadget((*Gauges[i]));
    }
    (*Gauges[i]) = nullptr;
  }
}

// Takes the gauges away ahead of the destructor, for an owner that goes first. Null pointers and
// cleared marks keep the destructor from touching them or the owner again.
void ExperienceBarsClass::Remove_Gadgets() {
  for (int i = 0; i < 3; ++i) {
    if (!Added[i] || Owner == nullptr) continue;
    Owner->Remove_Gadget((*Gauges[i]));
    Destroy_Gadget((*Gauges[i]));
    (*Gauges[i]) = nullptr;
    Added[i] = false;
  }
}

// The reset comes before the switch, so a new object does not start with the old one's values.
void ExperienceBarsClass::Observe(ClientObjectInterface* object) {
  for (ExperienceGaugeClass** gauge : Gauges)
    if (*gauge != nullptr && (*gauge)->Exists()) (*gauge)->Reset();
  ClientObjectObserverClass::Observe(object);
}

int ExperienceBarsClass::On_Client_Object_Destroyed() {
  for (ExperienceGaugeClass** gauge : Gauges)
    if (*gauge != nullptr && (*gauge)->Exists()) (*gauge)->Reset();
  return 0;
}

void ExperienceBarsClass::Update() {
  if (!Is_Watching()) return;
  if (Client == nullptr) {
    CHAR_REPORT("!sclient");
    return;
  }
  PlayerRecordClass* record = Client->Peek_Player_Record();
  // A leaf that is missing or not yet valid counts as 0.
  auto value = [](FloatLeaf* leaf) { return leaf != nullptr && leaf->Is_Valid() ? leaf->Value : 0.0f; };
  const float values[3] = {record != nullptr ? value(record->RPGInfo->CombatExp) : 0.0f,
                           record != nullptr ? value(record->RPGInfo->TradeExp) : 0.0f,
                           record != nullptr ? value(record->RPGInfo->ExploreExp) : 0.0f};
  for (int i = 0; i < 3; ++i)
    if ((*Gauges[i]) != nullptr && (*Gauges[i])->Exists()) (*Gauges[i])->Show_Value(values[i]);
}
