/*
 * Passes an object's new cull box on to the system that holds it, and supplies box tests and a box
 * union. The box is stored in the object before Update_Culling runs, because that call is given
 * only the object. The containment and overlap tests count touching faces as a hit.
 */
#include "engine/math/cullsys.h"

#include <algorithm>
#include <cmath>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/math/colltest.h"

Cullable::~Cullable() {
  // The system holds a reference while the object is in it, so a linked object is never destroyed.
  G_ASSERT(CullLink == nullptr);
}

void Cullable::Set_Cull_Box(const AlignedBoxClass& box, bool just_temporary) {
  CullBox = box;
  // A temporary change is not announced to the system, so the object stays filed as it was.
  if (just_temporary || CullLink == nullptr || CullLink->System == nullptr) return;
  ProfileScopeClass scope("Cullable::Set_Cull_Box");
  CullLink->System->Update_Culling(this);
}

CullSystemClass* Cullable::Get_Culling_System() const { return CullLink != nullptr ? CullLink->System : nullptr; }

int Classify_Box_Against_Plane(const PlaneClass& plane, const AlignedBoxClass& box) {
  return CollisionTests::Overlap_Test(plane, box);
}

bool Box_Contains_Box(const AlignedBoxClass& outer, const AlignedBoxClass& inner) {
  const Vector3 omin = outer.Get_Min();
  const Vector3 omax = outer.Get_Max();
  const Vector3 imin = inner.Get_Min();
  const Vector3 imax = inner.Get_Max();
  for (int i = 0; i < 3; ++i) {
    // Written as a negated pass so that a NaN bound counts as not contained.
    if (!(imin[i] >= omin[i] && imax[i] <= omax[i])) return false;
  }
  return true;
}

bool Box_Contains_Point(const AlignedBoxClass& box, const Vector3& point) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(point[i] - box.Center[i]) > box.Extent[i]) return false;
  }
  return true;
}

bool Boxes_Overlap(const AlignedBoxClass& a, const AlignedBoxClass& b) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(a.Center[i] - b.Center[i]) > a.Extent[i] + b.Extent[i]) return false;
  }
  return true;
}

AlignedBoxClass Box_Union(const AlignedBoxClass& a, const AlignedBoxClass& b) {
  const Vector3 amin = a.Get_Min();
  const Vector3 amax = a.Get_Max();
  const Vector3 bmin = b.Get_Min();
  const Vector3 bmax = b.Get_Max();
  const Vector3 lo(std::min(amin.x, bmin.x), std::min(amin.y, bmin.y), std::min(amin.z, bmin.z));
  const Vector3 hi(std::max(amax.x, bmax.x), std::max(amax.y, bmax.y), std::max(amax.z, bmax.z));
  // Spans of 0 to 2 and 6 to 8 on one axis give lo 0 and hi 8, hence centre 4 and extent 4.
  return AlignedBoxClass((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}
