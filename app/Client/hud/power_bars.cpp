/*
 * Drives the energy, shield and hull gauges of a watched object and voices a warning when one runs
 * low. Update_Power_Bars reads the object's replicated values at the client's time and passes each
 * as a fraction to its gauge's Set_Value, which decides whether to speak. Reset goes through
 * Set_Value_Now instead, so emptying the bars stays silent. A gauge object exists for each row
 * even when the model lacks its bar, so code that works on the bars asks Has_Bar first.
 */
#include "app/Client/hud/power_bars.h"

#include <algorithm>
#include <cstdio>

#include "app/Audio/sound_library.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

namespace {

// The rows are indexed by ENERGY, SHIELD and HULL, so their order must follow that enum. Empty is
// the tooltip key that Reset shows.
struct GaugeRow {
  const char* Pattern;
  const char* Voice;
  const char* ToolTip;
  const char* Empty;
};
// The hull speaks with its own voice, so that a failing hull is not announced as failing shields.
constexpr GaugeRow ROWS[PowerBarsClass::GAUGE_COUNT] = {
    {"reactor_bar%d", "PROPULSION", "ENERGY", "NO_ENERGY"},
    {"shield_bar%d", "SHIELD", "SHIELDS", "NO_SHIELDS"},
    {"hull_bar%d", "HULL", "HULL", "NO_HULL"},
};

// A missing record or key reads as 0, which the callers below treat like an object without that
// kind of power.
float Aux_Float(AuxRecordNode* data, const char* key) {
  FloatLeaf* leaf = data != nullptr ? Find_Valid_Delta<FloatLeaf>(data, key) : nullptr;
  return leaf != nullptr ? leaf->Get() : 0.0f;
}

// An interpolated value at the time; 0 when the object has none.
float Aux_Ramp(AuxRecordNode* data, const char* key, uint32_t time) {
  auto* ramp = data != nullptr ? Find_Valid_Delta<DeltaInterpolatorClass>(data, key) : nullptr;
  return ramp != nullptr ? ramp->Get_Value_At(time) : 0.0f;
}

bool Tooltip_Shown(GadgetClass* gauge) { return (gauge->Get_State() & GADGET_STATE_TOOLTIP_SHOWN) != 0; }

}  // namespace

EnergyGaugeGadgetClass::EnergyGaugeGadgetClass(RenderObjClass* model, const char* pattern, const char* voice)
    : TrailingGaugeGadgetClass(model, pattern), Voice(voice) {}

// Speaks only on the step that crosses the threshold downwards: 0.30 to 0.20 plays the warning,
// 0.20 to 0.10 is silent, and the value must climb back to 0.25 or more before it can speak again.
// LastValue starts at -1, so the first value set never warns.
bool EnergyGaugeGadgetClass::Set_Value(float value) {
  const float before = LastValue;
  const bool changed = TrailingGaugeGadgetClass::Set_Value(value);
  // Remembers what the gauge holds after the base class has taken the value, not the raw argument.
  LastValue = Get_Value();
  if (changed && before >= LOW_ENERGY_THRESHOLD && LastValue < LOW_ENERGY_THRESHOLD) {
    char sound[64];
    std::snprintf(sound, sizeof sound, "TALK_%s_ENERGY_LOW_1.wav", Voice);
    ++WarningCount;
    LastWarning = sound;
    SoundLibraryClass::Play_Sound(sound, 2);
  }
  return changed;
}

// Keeps LastValue in step, so the next Set_Value compares with this value. After a reset to 0, a
// newly watched object that is already low therefore raises no warning.
float EnergyGaugeGadgetClass::Set_Value_Now(float value) {
  LastValue = TrailingGaugeGadgetClass::Set_Value_Now(value);
  return LastValue;
}

PowerBarsClass::PowerBarsClass(RenderObjClass* model, const LayerClass& layer, InterfaceClass* owner, int sort_order)
    : Owner(owner) {
  for (int i = 0; i < GAUGE_COUNT; ++i) {
    auto* gauge = new EnergyGaugeGadgetClass(model, ROWS[i].Pattern, ROWS[i].Voice);
    gauge->Set_Layer(layer);
    gauge->Set_Tool_Tip("UI_POWER", ROWS[i].ToolTip, {0LL, 0LL});
    gauge->Set_Sort_Order(sort_order);
    Gauges[i] = gauge;
    // The owner's list keeps it (not owned there: the bars destroy their gauges).
    if (gauge->Has_Bar() && Owner != nullptr) Owner->Add_Gadget(gauge, 0, true, true);
  }
}

PowerBarsClass::~PowerBarsClass() {
  for (EnergyGaugeGadgetClass*& gauge : Gauges) {
    // The owner's list holds a plain pointer to the gauge, so it must be dropped before the gauge
    // is destroyed. A non-null Owner therefore has to outlive the bars.
    if (gauge->Has_Bar() && Owner != nullptr) Owner->Remove_Gadget(gauge);
    Destroy_Gadget(gauge);
    gauge = nullptr;
  }
  // Calls the base version by name because this class's own Observe would run Reset, which uses
  // the gauges that have just been set to null.
  ClientObjectObserverClass::Observe(nullptr);
}

void PowerBarsClass::Observe(ClientObjectInterface* object) {
  Reset();
  ClientObjectObserverClass::Observe(object);
}

void PowerBarsClass::Reset() {
  for (int i = 0; i < GAUGE_COUNT; ++i) {
    if (!Gauges[i]->Has_Bar()) continue;
    Gauges[i]->Set_Value_Now(0.0f);
    Gauges[i]->Set_Tool_Tip("UI_POWER", ROWS[i].Empty);
  }
}

int PowerBarsClass::On_Client_Object_Destroyed() {
  Reset();
  return 0;
}

void PowerBarsClass::Update_Power_Bars(SpaceClientClass* client) {
  auto* object = static_cast<ClientObjectClass*>(Peek_Object());
  if (object == nullptr) return;
  AuxRecordNode* h = object->Peek_Aux_Data();
  const uint32_t t = client != nullptr ? client->Get_Current_Time() : 0;

  EnergyGaugeGadgetClass* energy = Gauges[ENERGY];
  if (energy->Has_Bar()) {
    const float value = Aux_Ramp(h, "EnergyPercent", t);
    energy->Set_Value(value);
    // The numbers are rewritten only while the tooltip is showing; the bar itself moves on every
    // call.
    if (Tooltip_Shown(energy)) {
      const float max = Aux_Float(h, "MaxEnergyPower");
      // The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered
      // bounds. A value of 0.5 with a maximum of 200 shows 100 of 200, and the casts drop
      // fractions.
      const float now = std::clamp(value * max, 0.0f, std::max(max, 0.0f));
      energy->Set_Tool_Tip("UI_POWER", "ENERGY", {(long long)now, (long long)max});
    }
  }
  EnergyGaugeGadgetClass* shield = Gauges[SHIELD];
  if (shield->Has_Bar()) {
    const float value = Aux_Ramp(h, "ShieldPercent", t);
    shield->Set_Value(value);
    if (Tooltip_Shown(shield)) {
      const float max = Aux_Float(h, "MaxShieldPower");
      if (max > 0.0f)
        shield->Set_Tool_Tip("UI_POWER", "SHIELDS", {(long long)std::clamp(max * value, 0.0f, max), (long long)max});
      else
        shield->Set_Tool_Tip("UI_POWER", "NO_SHIELDS");
    }
  }
  EnergyGaugeGadgetClass* hull = Gauges[HULL];
  if (hull->Has_Bar()) {
    float max = Aux_Float(h, "MaxHullPoints");
    float hp = Aux_Float(h, "HullPoints");
    float value = 0.0f;
    // Hull arrives as points, not as a fraction. A maximum below 1 counts as no hull, which also
    // avoids dividing by zero. With a maximum of 200, 50 points give 0.25 and no warning, while 49
    // give 0.245, which is below the threshold.
    if (max >= 1.0f) {
      hp = std::clamp(hp, 0.0f, max);
      value = hp / max;
    } else {
      max = hp = 0.0f;
    }
    hull->Set_Value(value);
    if (Tooltip_Shown(hull)) hull->Set_Tool_Tip("UI_POWER", "HULL", {(long long)hp, (long long)max});
  }
}
