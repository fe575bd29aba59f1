/*
 * Measures the gap between two client objects treated as spheres, with the squared form built on
 * the plain one.
 */
#include "app/Client/hud/distance_calc_client.h"

#include <cmath>

#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

float Get_Object_Distance(ClientObjectClass* a, ClientObjectClass* b) {
  ClientObjectClass* obj_a = a;
  ClientObjectClass* obj_b = b;
  if (REPORT_IF(!obj_a)) return 0.0f;
  if (REPORT_IF(!obj_b)) return 0.0f;
  const Vector3 d = obj_a->Get_Position() - obj_b->Get_Position();
  const float centres = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float surface = centres - obj_a->Get_Scale() - obj_b->Get_Scale();
  // Overlap counts as touching: centres 100 apart with scales 30 and 20 give 50, with scales 60
  // and 50 they give 0.
  return surface > 0.0f ? surface : 0.0f;
}

float Get_Object_Distance_Squared(ClientObjectClass* a, ClientObjectClass* b) {
  const float d = Get_Object_Distance(a, b);
  return d * d;
}
