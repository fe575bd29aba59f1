#pragma once
// The brightest light a picture-in-picture view gives a part of its model, channel by channel.
//
// A paint or clothing material takes one colour as its diffuse and its ambient colour, so a lit
// vertex is that colour times the light sum: the key's and the fill's diffuse colours, each times its
// intensity and the cosine of its angle to the face (none from behind), plus the lights' ambient
// colours (times their intensities) and the scene's ambient light. The brightest sum of the two
// directional lights falls on a face turned square to the key, square to the fill, or, where both
// light it, square to the sum of their weighted directions: no other face is brighter.

#include <algorithm>

#include "app/Client/figures/ship_pip.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/math/vector3.h"

namespace viewlights {

inline Vector3 Brightest_Light_Sum(const ShipPIPGadget& view) {
  struct Lamp {
    float Intensity = 0.0f;
    Vector3 Diffuse = Vector3(0, 0, 0), Ambient = Vector3(0, 0, 0), Direction = Vector3(0, 0, 1);
  };
  Lamp lamps[2];
  for (int n = 0; n < 2; ++n) {
    const LightClass* light = view.Peek_Light(n);
    if (light == nullptr) continue;
    lamps[n].Intensity = light->Get_Intensity();
    light->Get_Diffuse(&lamps[n].Diffuse);
    light->Get_Ambient(&lamps[n].Ambient);
    lamps[n].Direction = light->Get_Transform().Get_Z_Vector();
    if (lamps[n].Direction.Length2() > 0.0f) lamps[n].Direction.Normalize();
  }
  const Vector3 scene = view.Peek_Scene() != nullptr ? view.Peek_Scene()->Get_Ambient_Light() : Vector3(0, 0, 0);
  Vector3 sum;
  for (int c = 0; c < 3; ++c) {
    const float a = lamps[0].Intensity * lamps[0].Diffuse[c], b = lamps[1].Intensity * lamps[1].Diffuse[c];
    const Vector3& k = lamps[0].Direction;
    const Vector3& f = lamps[1].Direction;
    const auto lit = [&](const Vector3& n) {
      return a * std::max(0.0f, Vector3::Dot_Product(n, k)) + b * std::max(0.0f, Vector3::Dot_Product(n, f));
    };
    float best = std::max(lit(k), lit(f));
    Vector3 both = k * a + f * b;
    if (both.Length2() > 0.0f) {
      both.Normalize();
      best = std::max(best, lit(both));
    }
    sum[c] = best + scene[c] + lamps[0].Intensity * lamps[0].Ambient[c] + lamps[1].Intensity * lamps[1].Ambient[c];
  }
  return sum;
}

}  // namespace viewlights
