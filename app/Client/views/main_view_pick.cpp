/*
 * Finds the object under a point of the view by comparing directions from the camera.
 * Main_View_Pick_Object tries the player's ship exactly and otherwise hands a ray to
 * Main_View_Pick_In_Cone, which fills Entries, orders it by distance and by alignment, and returns
 * the best aligned candidate that Is_Hidden lets through. Angles are compared as cosines, so a
 * larger value means a smaller angle. Entries and EntryCount keep their contents until the next
 * cone search, and a pick settled by the exact test leaves them as they were.
 */
#include "app/Client/views/main_view_pick.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/Client/session/client.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/picking.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/qfmath.h"

namespace {

std::array<MainViewPickEntry, MAX_PICK_CANDIDATES> Entries;
int EntryCount = 0;

// The ordinary candidate of the object, or false when it lies outside the cone, too far or too small.
bool Enter_Ordinary(const Vector3& eye, const Vector3& ray, float far2, ClientObjectClass& object,
                    MainViewPickEntry& entry) {
  const Vector3 to = object.Get_Position() - eye;
  const float d2 = to.Length2();
  // An object at the camera's own position has no direction.
  if (d2 > far2 || !(d2 > 0.0f)) return false;
  // One inverse distance serves twice: it makes the direction a unit vector and turns the radius
  // into an angular size.
  const float inverse = Fast_Inv_Sqrt(d2);
  const Vector3 direction = to * inverse;
  const float alignment = Vector3::Dot_Product(direction, ray);
  if (alignment < PICK_CONE_COSINE) return false;
  // A radius of 10 passes at distance 1000 (0.01) and fails at 3000 (about 0.0033).
  if (object.Get_Radius() * inverse < PICK_MIN_ANGULAR_SIZE) return false;
  entry = {direction, d2, alignment, -1.0f, &object, false};
  return true;
}

// Accepts a body by its disc as well as by its centre, so a large planet counts even when the ray
// passes far from its middle. The entry is written only on success.
bool Enter_Occluder(const Vector3& eye, const Vector3& ray, float far2, ClientObjectClass& object,
                    MainViewPickEntry& entry) {
  const Vector3 to = object.Get_Position() - eye;
  const float d2 = to.Length2();
  if (d2 > far2 || !(d2 > 0.0f)) return false;
  const float inverse = Fast_Inv_Sqrt(d2);
  const Vector3 direction = to * inverse;
  const float alignment = Vector3::Dot_Product(direction, ray);
  if (alignment < PICK_OCCLUDER_CONE_COSINE) return false;
  const float radius = object.Get_Radius();
  // This is the squared length of the tangent from the camera to the body. Divided by the
  // distance, its root is the cosine of the angular radius: radius 600 at distance 1000 gives
  // 640000, then 800 / 1000 = 0.8.
  const float inside = d2 - radius * radius;
  // The camera inside the body: it has no disc to hide anything with.
  if (!(inside > 0.0f)) return false;
  const float size = std::sqrt(inside) * inverse;
  // A cosine above the limit means a disc that is too small, the counterpart of
  // PICK_MIN_ANGULAR_SIZE for ordinary objects.
  if (size > PICK_MAX_OCCLUDER_SIZE) return false;
  // The smaller cosine is the wider angle, so the ray must lie inside the disc or within 5 degrees
  // of the centre, whichever allows more. With size 0.9, an alignment of 0.95 is enough; with size
  // 0.9999, the 5 degree cone decides.
  if (alignment < std::min(size, PICK_CONE_COSINE)) return false;
  entry = {direction, d2, alignment, size, &object, true};
  return true;
}

// Whether a nearer occluder hides the entry (its place in the distance order, farthest first).
bool Is_Hidden(const MainViewPickEntry& c, int place, const std::array<uint8_t, MAX_PICK_CANDIDATES>& by_distance) {
  // Later places are nearer to the camera, so only those can hide the entry. The nearest candidate
  // has none after it and is never hidden.
  for (int i = place + 1; i < EntryCount; ++i) {
    const MainViewPickEntry& o = Entries[by_distance[size_t(i)]];
    if (!o.Occluder) continue;
    if (!(o.Size > 0.0f)) {
      G_Assert_Failed("cos_occluder_size > 0.0f", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    // A smaller disc does not hide a larger body, so a moon in front of its planet leaves the
    // planet pickable.
    if (c.Occluder && o.Size > c.Size) continue;
    // Only the centre of the candidate counts: it is hidden when its angle from the occluder's
    // centre is less than the occluder's angular radius, as with a product of 0.9 against a size
    // of 0.8.
    if (Vector3::Dot_Product(o.Direction, c.Direction) > o.Size) return true;
  }
  return false;
}

}  // namespace

// A kind not listed here is ORDINARY, so a new kind can be picked until it gets a case.
PickTreatment Pick_Treatment(int kind) {
  switch (kind) {
    case 2:
    case 3:
    case 10: return PickTreatment::OCCLUDER;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return PickTreatment::NEVER;
    default: return PickTreatment::ORDINARY;
  }
}

Vector3 Main_View_Pick_Ray(const CameraClass& camera, float x, float y) {
  Vector2 plane_min, plane_max, viewport_min, viewport_max;
  camera.Get_View_Plane(plane_min, plane_max);
  camera.Get_Viewport(viewport_min, viewport_max);
  // The plane lies at distance 1 along the camera's negative z axis. With a viewport from 0 to 1
  // and a plane from -1 to 1, the point (0.75, 0.25) gives a = 0.5 and b = 0.5; y is subtracted
  // because it grows downwards.
  const float a = (x - 0.5f - viewport_min.x) * (plane_max.x - plane_min.x);
  const float b = (viewport_min.y + 0.5f - y) * (plane_max.y - plane_min.y);
  // Only the rotation is applied, since a direction must not take on the camera's position.
  Vector3 ray = camera.Get_Transform().Rotate_Vector(Vector3(a, b, -1.0f));
  ray.Normalize();
  return ray;
}

ClientObjectClass* Main_View_Pick_In_Cone(const CameraClass& camera, const Vector3& ray,
                                          const SessionHashTable<ClientObjectClass>& objects, int32_t excluded_id) {
  EntryCount = 0;
  float znear = 0.0f, zfar = 0.0f;
  camera.Get_Clip_Planes(znear, zfar);
  const float far2 = zfar * zfar;
  const Vector3 eye = camera.Get_Transform().Get_Translation();

  // Once the table is full, the objects further down the list are not looked at.
  for (auto* node = objects.Get_Head(); node != nullptr && EntryCount < MAX_PICK_CANDIDATES; node = node->Next) {
    ClientObjectClass* object = node->Value;
    if (object == nullptr || object->Get_Game_ID() == excluded_id) continue;
    // The entry is the first free slot. It counts only once EntryCount moves past it; otherwise
    // the next object reuses it.
    MainViewPickEntry& entry = Entries[size_t(EntryCount)];
    bool entered = false;
    switch (Pick_Treatment(object->Get_Object_Kind())) {
      case PickTreatment::ORDINARY: entered = Enter_Ordinary(eye, ray, far2, *object, entry); break;
      case PickTreatment::OCCLUDER: entered = Enter_Occluder(eye, ray, far2, *object, entry); break;
      case PickTreatment::NEVER: break;
    }
    if (entered) ++EntryCount;
  }
  if (EntryCount == 0) return nullptr;

  // Indices are sorted instead of the entries, so one table serves both orders and keeps the order
  // of entry that Main_View_Pick_Candidate shows. A byte is enough for 64 indices.
  std::array<uint8_t, MAX_PICK_CANDIDATES> by_distance{};
  std::array<uint8_t, MAX_PICK_CANDIDATES> by_alignment{};
  for (int i = 0; i < EntryCount; ++i) by_distance[size_t(i)] = by_alignment[size_t(i)] = uint8_t(i);
  std::sort(by_distance.begin(), by_distance.begin() + EntryCount,
            [](uint8_t a, uint8_t b) { return Entries[a].Distance2 > Entries[b].Distance2; });
  std::sort(by_alignment.begin(), by_alignment.begin() + EntryCount,
            [](uint8_t a, uint8_t b) { return Entries[a].Alignment > Entries[b].Alignment; });

  for (int i = 0; i < EntryCount; ++i) {
    const uint8_t index = by_alignment[size_t(i)];
    // Is_Hidden needs the candidate's place in the distance order, which is looked up here from
    // its table index.
    const auto at = std::find(by_distance.begin(), by_distance.begin() + EntryCount, index);
    const int place = int(at - by_distance.begin());
    if (place >= EntryCount) {
      G_Assert_Failed("cam_dist_idx < InfoCount", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (!Is_Hidden(Entries[index], place, by_distance)) return Entries[index].Object;
  }
  return nullptr;
}

bool ScreenPickClass::Pick(float x, float y, SceneClass* scene, CameraClass* camera, RenderObjClass* object) {
  if (scene == nullptr || camera == nullptr || object == nullptr) return false;
  LayerClass layer(scene, camera);
  IntersectionClass query;
  return query.Intersect_Screen_Object(x, y, layer, object);
}

ClientObjectClass* Main_View_Pick_Object(float x, float y, bool skip_exact, CameraClass* camera,
                                         SceneClass* world_scene, ClientClass* client, ScreenPickClass* picker) {
  // The checks stop at the first null, so a missing camera is reported without the client being
  // looked at.
  if (REPORT_IF(camera == nullptr) || REPORT_IF(client == nullptr)) return nullptr;
  ClientObjectClass* player = client->Get_Player_Object();
  if (!skip_exact && world_scene != nullptr && player != nullptr && player->Peek_Render_Obj() != nullptr) {
    ScreenPickClass stack_picker;
    ScreenPickClass& exact = picker != nullptr ? *picker : stack_picker;
    if (exact.Pick(x, y, world_scene, camera, player->Peek_Render_Obj())) return player;
  }
  const Vector3 ray = Main_View_Pick_Ray(*camera, x, y);
  // The player's id is excluded, so a point that just misses the ship's model does not pick the
  // ship through the cone.
  return Main_View_Pick_In_Cone(*camera, ray, client->Peek_Object_List(), client->Get_Player_ID());
}

int Main_View_Pick_Candidate_Count() { return EntryCount; }

const MainViewPickEntry& Main_View_Pick_Candidate(int index) {
  static const MainViewPickEntry none;
  // An index outside the last search gives an empty entry with a null Object, not a leftover slot.
  return index >= 0 && index < EntryCount ? Entries[size_t(index)] : none;
}
