/*
 * Maps a class number to the function that builds that kind of effect, so that Create_Effect needs
 * no knowledge of the single kinds.
 */
#include "app/Client/world/eff_kinds.h"

#include "app/Client/world/eff_o.h"

EffectKindBuilder Get_Effect_Kind_Builder(int effect_class) {
  switch (effect_class) {
    case EFFECT_CLASS_ROBJ_LOOK_AT:
      return &Build_RObj_Look_At_Effect;
    case EFFECT_CLASS_ROBJ:
      return &Build_RObj_Effect;
    case EFFECT_CLASS_WARP:
      return &Build_Warp_Effect;
    case EFFECT_CLASS_LINE:
      return &Build_Line_Effect;
    case EFFECT_CLASS_PASS:
      return &Build_Pass_Effect;
    case EFFECT_CLASS_ATTACH:
      return &Build_Attach_Effect;
    case EFFECT_CLASS_RENDER_STATE:
      return &Build_Render_State_Effect;
    case EFFECT_CLASS_STRAIGHT_SEEK:
      return &Build_Straight_Seek_Effect;
    case EFFECT_CLASS_SPIRAL_SEEK:
      return &Build_Spiral_Seek_Effect;
    case EFFECT_CLASS_SPLINE_RANDOM_SEEK:
      return &Build_Spline_Random_Seek_Effect;
    case EFFECT_CLASS_LINEAR_RANDOM_SEEK:
      return &Build_Linear_Random_Seek_Effect;
    // EFFECT_CLASS_SOUND has no case because Create_Effect constructs that kind itself. For other
    // numbers, Create_Effect reports the null as a failure.
    default:
      return nullptr;
  }
}
