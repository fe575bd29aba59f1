#pragma once
// The energy, shield and hull gauges of one client object on a window's model (the cockpit's for the
// player's ship, the multi-function display's for the target). The bars watch the object and empty when
// it goes away or another object is watched; once a frame Update_Power_Bars reads the object's
// replicated values into them, with their tooltips.
//
// Each gauge is a trailing gauge with a voice: when its value falls below LOW_ENERGY_THRESHOLD it plays
// "TALK_<voice>_ENERGY_LOW_1.wav". The hull gauge speaks with the hull's own voice.

#include <cstdint>
#include <string>

#include "app/Client/hud/client_object_observer.h"
#include "app/Client/hud/gd_gauge.h"

class InterfaceClass;
class LayerClass;
class RenderObjClass;
class SpaceClientClass;

class EnergyGaugeGadgetClass : public TrailingGaugeGadgetClass {
 public:
  // A bar falls "low" below a quarter.
  static constexpr float LOW_ENERGY_THRESHOLD = 0.25f;
  EnergyGaugeGadgetClass(RenderObjClass* model, const char* pattern, const char* voice);
  bool Set_Value(float value) override;
  // At once (the trail too) and without a word: a bar emptied for another object says nothing of
  // this one's energy.
  float Set_Value_Now(float value) override;
  const char* Get_Voice() const { return Voice; }
  // How often the bar has spoken, and what it said last (empty before the first time).
  int Get_Warning_Count() const { return WarningCount; }
  const std::string& Get_Last_Warning() const { return LastWarning; }

 private:
  const char* Voice;
  float LastValue = -1.0f;
  int WarningCount = 0;
  std::string LastWarning;
};

class PowerBarsClass : public ClientObjectObserverClass {
 public:
  enum { ENERGY = 0, SHIELD = 1, HULL = 2, GAUGE_COUNT = 3 };
  // The gauges on the model's sub-objects "reactor_bar%d", "shield_bar%d" and "hull_bar%d", drawn in the
  // layer; those that found their bar join the owner window's gadgets.
  PowerBarsClass(RenderObjClass* model, const LayerClass& layer, InterfaceClass* owner, int sort_order);
  ~PowerBarsClass() override;

  // Empties the bars, then watches the object (null: none).
  void Observe(ClientObjectInterface* object) override;
  // Every gauge that has its bar at 0 (at once, silently) with its empty-state tooltip.
  void Reset();
  // One frame: the watched object's values at the client's time.
  void Update_Power_Bars(SpaceClientClass* client);

  EnergyGaugeGadgetClass* Peek_Gauge(int which) const { return Gauges[which]; }

 protected:
  int On_Client_Object_Destroyed() override;

 private:
  InterfaceClass* Owner;
  EnergyGaugeGadgetClass* Gauges[GAUGE_COUNT] = {};
};
