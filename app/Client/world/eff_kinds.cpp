#include "app/Client/world/eff_kinds.h"

#include "app/Client/world/eff_o.h"

EffectKindBuilder Get_Effect_Kind_Builder(int effect_class) {
  switch (effect_class) {
    default:
      return nullptr;
  }
}
