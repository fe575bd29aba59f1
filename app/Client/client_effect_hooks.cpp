// The world scene's effects as the game session and the ship helpers reach them.

#include "app/Client/client_hooks.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/world/eff_o.h"

namespace {

EffectObjectClass* Create_Looping_Sound_Effect(SpaceClientClass* client, int32_t effect_id, int32_t object_id,
                                               const char* sound, uint32_t start_time) {
  if (client == nullptr) return nullptr;
  auto* effect = new SFXEffectClass(client->Get_Object_Session(), effect_id, start_time, INFINITE_DURATION, 0);
  effect->Set_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES, true);
  effect->Set_Sound(sound, false, -1.0f, 0, 0);
  effect->Set_Source_Object_ID(object_id);
  return effect;
}

void Stop_Listed_Effect(EffectListClass* list, int effect_id) {
  if (list == nullptr) return;
  if (EffectObjectClass* effect = list->Find_Effect(effect_id)) effect->Stop();
}

}  // namespace

void Install_Effect_Hooks() {
  SessionWorldHooks world = Get_Session_World_Hooks();
  world.Get_Effect_ID = [](EffectObjectClass* effect) { return effect != nullptr ? effect->Get_Instance_ID() : 0; };
  world.Set_Effect_Scene = [](EffectObjectClass* effect, SceneClass* scene) {
    if (effect != nullptr) effect->Set_Scene(scene);
  };
  world.Set_Effect_Camera = [](EffectObjectClass* effect, CameraClass* camera) {
    if (effect != nullptr) effect->Set_Camera(camera);
  };
  world.Update_Effect = [](EffectObjectClass* effect) { return effect != nullptr && effect->Process(); };
  world.Release_Effect = [](EffectObjectClass* effect) {
    if (effect != nullptr) effect->Destroy();
  };
  world.Stop_Effect = [](EffectObjectClass* effect) {
    if (effect != nullptr) effect->Stop();
  };
  world.Create_Looping_Sound_Effect = &Create_Looping_Sound_Effect;
  Set_Session_World_Hooks(world);
  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = &Stop_Listed_Effect;
  Set_Ship_Effect_Hooks(ship);
}

void Remove_Effect_Hooks() {
  Set_Session_World_Hooks(SessionWorldHooks{});
  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = nullptr;
  Set_Ship_Effect_Hooks(ship);
}
