#include "app/Client/world/zltdazzle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Qflib/halton.h"
#include "app/Client/world/main_view_access.h"
#include "app/Client/world/orbitalmanager.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/math/lineseg.h"
#include "engine/math/qfmath.h"
#include "engine/math/sphere.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr int LAND_CLASS_ID = 35;

int Instances = 0;
std::unique_ptr<std::array<Vector3, ZLTDazzleClass::SAMPLE_COUNT>> Samples;

struct Candidate {
  RenderObjClass* Object;  // not referenced: lives in the scene for the length of the test
  float Key;
};
// Working list, emptied at every test; its memory is kept from test to test.
std::vector<Candidate>& Candidates() {
  static std::vector<Candidate> list;
  return list;
}

}  // namespace

ZLTDazzleClass::ZLTDazzleClass(MainViewInterface* view) : Client(view) {
  if (Samples == nullptr) {
    if (Instances != 0) {
      Fail_If_Reported("_Instances", TESS_SOURCE_NAME, __LINE__);
      Instances = 0;
    }
    Samples = std::make_unique<std::array<Vector3, SAMPLE_COUNT>>();
    HaltonSequenceClass halton(2);
    for (Vector3& s : *Samples) {
      float uv[2];
      halton.Next(uv);
      const float f = 2.0f * std::sqrt(uv[1] * (1.0f - uv[1]));
      s = Vector3(std::cos(TWO_PI * uv[0]) * f, std::sin(TWO_PI * uv[0]) * f, 1.0f - 2.0f * uv[1]);
    }
  }
  ++Instances;
}

ZLTDazzleClass::~ZLTDazzleClass() {
  if (--Instances == 0) Samples.reset();
}

const std::array<Vector3, ZLTDazzleClass::SAMPLE_COUNT>* ZLTDazzleClass::Peek_Samples() { return Samples.get(); }
int ZLTDazzleClass::Get_Instances() { return Instances; }

float ZLTDazzleClass::Compute_Dazzle_Visibility(RenderContextClass& context, DazzleRenderObjClass* dazzle,
                                                const Vector3& point) const {
  if (dazzle == nullptr || Samples == nullptr) return 0.0f;

  // The orbital manager's share: how much of the sun carrying this dazzle the other bodies leave.
  RenderObjClass* top = dazzle;
  while (top->Get_Container() != nullptr) top = top->Get_Container();
  OrbitalManager* orbitals = Client != nullptr ? Client->Get_Orbital_Manager() : nullptr;
  const float shown = orbitals != nullptr ? orbitals->Get_Visibility(top) : 1.0f;
  if (shown == 0.0f) return 0.0f;

  CameraClass& camera = context.Camera;
  const float r = dazzle->Get_Bounding_Sphere().Radius;
  const Vector3 eye = camera.Get_Position();
  const Vector3 d = point - eye;
  const float l2 = d.Length2();
  if (l2 == 0.0f) return 0.0f;
  // A is the angular radius of the dazzle's sphere seen from the camera; with the camera inside the
  // sphere it is taken as a right angle (sin 1, cos 0).
  const float w = std::min(r * r / l2, 1.0f);
  const float sin_a = std::sqrt(w);
  const float cos_a = std::sqrt(1.0f - w);
  const Vector3 dir = d * Fast_Inv_Sqrt(l2);

  // Candidates: the land, and every visible object whose bounding sphere comes within the cone from
  // the camera around the dazzle's sphere, nearest first.
  std::vector<Candidate>& candidates = Candidates();
  candidates.clear();
  SceneClass* scene = Client != nullptr ? Client->Get_World_Scene() : nullptr;
  if (scene != nullptr) {
    SceneIterator* it = scene->Create_Iterator();
    for (it->First(); !it->Is_Done(); it->Next()) {
      RenderObjClass* object = it->Current_Item();
      if (object == nullptr) continue;
      if (object->Class_ID() == LAND_CLASS_ID) {
        candidates.push_back({object, 0.0f});
        continue;
      }
      if (!object->Is_Visible()) continue;
      const SphereClass& sphere = object->Get_Bounding_Sphere();
      const Vector3 v = sphere.Center - eye;
      const float d2 = v.Length2();
      const float radius2 = sphere.Radius * sphere.Radius;
      if (d2 <= radius2) {
        candidates.push_back({object, d2});
        continue;
      }
      const float t = Vector3::Dot_Product(v, dir);
      if (t * t >= d2 * w && t > 0.0f) {
        candidates.push_back({object, d2});
        continue;
      }
      const float s = std::sqrt(std::fabs(d2 - t * t));
      const float q = s * cos_a + t * sin_a;
      if (q * q - radius2 * d2 >= 0.0f && q >= 0.0f) candidates.push_back({object, d2});
    }
    scene->Destroy_Iterator(it);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.Key < b.Key; });

  int hidden = 0;
  for (const Vector3& u : *Samples) {
    const Vector3 q = point + u * r;
    Vector3 projected;
    if (camera.Project(projected, q) != CameraClass::INSIDE_FRUSTUM) {
      ++hidden;
      continue;
    }
    CastResult result;
    RayCastTestClass ray(LineSegmentClass(eye, q), &result, OCCLUDER_COLLISION_TYPE);
    for (const Candidate& c : candidates) {
      c.Object->Cast_Ray(ray);
      if (result.Fraction < 1.0f) {
        ++hidden;
        break;
      }
    }
  }
  return hidden > 0 ? shown * (1.0f - float(hidden) * 0.0625f) : shown;
}
