#pragma once
// ExperienceBarsClass: three gauges (combat, trade, explore) on the sub-objects "combat_bar", "trade_bar"
// and "explore_bar" of a window's model, driven by the player's experience values: a value v moves the
// gauge's texture to (0, v x 0.46). It watches the player's object; without one nothing is shown.

#include <memory>

#include "app/Client/hud/client_object_observer.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/math/vector2.h"

class InterfaceClass;
class SpaceClientClass;
class UVControlClass;

class ExperienceGaugeClass : public SubObjectGadgetClass {
 public:
  ExperienceGaugeClass(RenderObjClass* model, const char* name);
  ~ExperienceGaugeClass() override;
  void Reset();
  void Show_Value(float value);
  bool Exists() const { return Found; }
  float Get_Shown_Value() const { return Shown_Value; }
  const Vector2& Get_Offset() const { return Offset; }
  RenderObjClass* Get_Render_Object() override { return nullptr; }

 private:
  bool Found = false;
  std::unique_ptr<UVControlClass> UV_Control;
  float Shown_Value = -1.0f;
  Vector2 Offset{0, 0};
};

class ExperienceBarsClass : public ClientObjectObserverClass {
 public:
  // The gauges on the model, added to the owner's gadget list (none without an owner).
  ExperienceBarsClass(SpaceClientClass* client, RenderObjClass* model, InterfaceClass* owner);
  ~ExperienceBarsClass() override;

  void Observe(ClientObjectInterface* object) override;
  int On_Client_Object_Destroyed() override;
  virtual void Update();
  void Remove_Gadgets();

  ExperienceGaugeClass* Peek_Gauge(int i) const { return i >= 0 && i < 3 ? *Gauges[i] : nullptr; }

 private:
  SpaceClientClass* Client;
  InterfaceClass* Owner;
  ExperienceGaugeClass* Combat_Bar = nullptr;
  ExperienceGaugeClass* Trade_Bar = nullptr;
  ExperienceGaugeClass* Explore_Bar = nullptr;
  ExperienceGaugeClass** const Gauges[3] = {&Combat_Bar, &Trade_Bar, &Explore_Bar};
  bool Added[3] = {};
};
