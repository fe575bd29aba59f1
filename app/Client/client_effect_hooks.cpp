// The world scene's effects as the ship helpers reach them.

#include "app/Client/client_hooks.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/world/eff_o.h"

namespace {

// An id that the list does not hold is ignored, just like a null list.
void Stop_Listed_Effect(EffectListClass* list, int effect_id) {
  if (list == nullptr) return;
  if (EffectObjectClass* effect = list->Find_Effect(effect_id)) effect->Stop();
}

}  // namespace

// Changes one entry of a copy and sets the copy back, so ship effect entries filled by other
// installers survive.
void Install_Effect_Hooks() {
  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = &Stop_Listed_Effect;
  Set_Ship_Effect_Hooks(ship);
}

void Remove_Effect_Hooks() {
  ShipEffectHooks ship = Get_Ship_Effect_Hooks();
  ship.Stop_Effect = nullptr;
  Set_Ship_Effect_Hooks(ship);
}
