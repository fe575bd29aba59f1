/*
 * Turns overlaps between boxes into impulses between objects. A PxWrapper inserts its boxes into a
 * PxList, whose reports reach On_Enter and On_Exit and keep arrays sorted by address. A collision
 * box joins the current process list with its first neighbour and leaves it with its last, so a
 * physics step visits just the boxes that have some. Its Process hands each neighbour's object to
 * _Collision_Callback, which builds a PxCollision to test the pair and respond. Boxes do not
 * follow their objects by themselves: Update_Corners must run after a move.
 */
#include "app/shared/physics/px_objects.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "engine/math/castresult.h"
#include "engine/math/matrix3.h"

// ---------------------------------------------------------------------------------------------
// Box lists

PxBoxList::PxBoxList(PxOwner* body) : PxBox(body), Owner_Record(body) {}

PxBoxList::PxBoxList(PxOwner* body, const PxBoxList& prototype) : PxBox(body, prototype), Owner_Record(body) {}

PxBoxList::~PxBoxList() {
  // The listed boxes are not ours: only the array goes.
  std::vector<PxBox*>().swap(Boxes);
}

void PxBoxList::On_Enter(PxBox* box) {
  // std::less gives a total order even for pointers into unrelated allocations, which plain < does
  // not promise. Process searches the array with the same ordering, so both must change together.
  auto it = std::lower_bound(Boxes.begin(), Boxes.end(), box, std::less<PxBox*>());
  const bool listed = (it != Boxes.end()) && (*it == box);
  FAIL_IF((it != Boxes.end()) && (*it == box));
  if (!listed) Boxes.insert(it, box);
}

void PxBoxList::On_Exit(PxBox* box) {
  auto it = std::lower_bound(Boxes.begin(), Boxes.end(), box, std::less<PxBox*>());
  const bool missing = (it == Boxes.end()) || (*it != box);
  FAIL_IF((it == Boxes.end()) || (*it != box));
  if (!missing) Boxes.erase(it);
}

PxOwnerList::PxOwnerList(PxOwner* owner) : PxBox(owner), Owner_Record(owner) {}

namespace {
ProximityObject* Owner_Object(const PxBox* box) {
  // The owner pointer is untyped, so each box that reaches this must have been built with a
  // PxOwner or null as its owner.
  const auto* rec = static_cast<const PxOwner*>(box->Get_Owner());
  return rec != nullptr ? rec->Object : nullptr;
}
}  // namespace

void PxOwnerList::On_Enter(PxBox* box) {
  ProximityObject* owner = Owner_Object(box);
  if (owner == nullptr) return;
  auto it = std::lower_bound(Owners.begin(), Owners.end(), owner, std::less<ProximityObject*>());
  const bool listed = (it != Owners.end()) && (*it == owner);
  FAIL_IF((it != Owners.end()) && (*it == owner));
  if (!listed) Owners.insert(it, owner);
}

void PxOwnerList::On_Exit(PxBox* box) {
  ProximityObject* owner = Owner_Object(box);
  if (owner == nullptr) return;
  auto it = std::lower_bound(Owners.begin(), Owners.end(), owner, std::less<ProximityObject*>());
  const bool missing = (it == Owners.end()) || (*it != owner);
  FAIL_IF((it == Owners.end()) || (*it != owner));
  if (!missing) Owners.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Collision box

PxCollisionBox::PxCollisionBox(PxOwner* owner, PxCollisionCallback callback, const Vector3& half_extent)
    : PxBoxList(owner), Node(this), Callback(callback), HalfExtent(half_extent) {
  // Places the box around the position now in the owner record; for a fresh PxOwner that is the
  // origin.
  Update_Corners();
}

PxCollisionBox::~PxCollisionBox() {
  // Leave the box list while this is still a PxCollisionBox: once the body ends, Node and then
  // Boxes are destroyed, and On_Exit no longer resolves to this class.
  if (List != nullptr) List->Remove(this);
  Leave_Process_List();
}

void PxCollisionBox::On_Enter(PxBox* box) {
  // Tested before the base call adds the box, so only the first neighbour links the node. If Top
  // gives null then, later neighbours do not retry until the array has been empty again.
  if (Boxes.empty() && !Node.Is_Linked()) {
    JoinedList = PxProcessStack::Top();
    if (JoinedList != nullptr) JoinedList->Add(&Node);
  }
  PxBoxList::On_Enter(box);
}

void PxCollisionBox::On_Exit(PxBox* box) {
  // Erase first: the empty test must see the array without the leaving box.
  PxBoxList::On_Exit(box);
  if (Boxes.empty()) Leave_Process_List();
}

void PxCollisionBox::Leave_Process_List() {
  // Leave the list it joined, whichever list is current now.
  if (JoinedList != nullptr && Node.Is_Linked()) JoinedList->Remove(&Node);
  JoinedList = nullptr;
}

void PxCollisionBox::Process() {
  if (Callback == nullptr) return;
  // The callback may move boxes and so change Boxes: walk a copy.
  const std::vector<PxBox*> boxes = Boxes;
  ProximityObject* own = Owner_Record != nullptr ? Owner_Record->Object : nullptr;
  for (PxBox* b : boxes) {
    // An earlier callback may have removed or even deleted this box. The search compares addresses
    // only, so nothing is read through a stale pointer. Boxes that enter during the walk wait for
    // the next step.
    if (!std::binary_search(Boxes.begin(), Boxes.end(), b, std::less<PxBox*>())) continue;
    Callback(own, Owner_Object(b), 2);
  }
}

// Copies the settings, not the neighbours or list membership; the new box sits around the new
// owner's position and belongs to the caller.
PxShape* PxCollisionBox::Clone(PxOwner* owner) const {
  auto* box = new PxCollisionBox(owner, Callback, HalfExtent);
  box->Set_Type(Get_Type());
  box->Set_Interest(Get_Match(), Get_Mask());
  return box;
}

void PxCollisionBox::Update_Corners() {
  // Reads the position cached in the owner record, not the object's own, so the record has to be
  // refreshed first, as PxWrapper::Update_Corners does.
  const Vector3 p = Owner_Record != nullptr ? Owner_Record->Position : Vector3(0.0f, 0.0f, 0.0f);
  Set_Corners(p - HalfExtent, p + HalfExtent);
}

// Adding match bits narrows the interest, since every match bit must be present in the other type.
// Match 5 and mask 13 with 2 added to both become 7 and 15. Match bits outside the resulting mask
// can never be met.
void PxCollisionBox::Add_Interest(uint32_t mask_bits, uint32_t match_bits) {
  Set_Interest(Get_Match() | match_bits, Get_Mask() | mask_bits);
}

// ---------------------------------------------------------------------------------------------
// Wrapper

PxWrapper::PxWrapper(ProximityObject* object)
    : Object(object),
      Owner(new PxOwner(object)),
      Marker(new PxBox(Owner)),
      Collision(new PxCollisionBox(Owner, &_Collision_Callback, Vector3(0.0f, 0.0f, 0.0f))),
      OwnerList(new PxOwnerList(Owner)) {
  // This runs inside the ProximityObject constructor, so no virtual of the object may be called
  // here; the boxes get their real corners later.
  Marker->Set_Type(3);
  Collision->Set_Type(5);
  Collision->Set_Interest(29, 21);
  OwnerList->Set_Interest(5, 5);
  Active = true;
  // The toggles of bit 0x10 belong together. They leave the collision box with type 21, match 5
  // and mask 13, and the marker with type 19. Collision boxes thus want each other (21 & 13 == 5)
  // but not markers (19 & 13 == 1). The owner list's 5/5 likewise picks collision boxes alone of
  // the two.
  Collision->Set_Type(Collision->Get_Type() ^ 0x10u);
  Collision->Set_Interest(Collision->Get_Match() ^ 0x10u, Collision->Get_Mask() ^ 0x10u);
  Marker->Set_Type(Marker->Get_Type() ^ 0x10u);
}

PxWrapper::~PxWrapper() {
  FAIL_IF(List != nullptr);
  if (List != nullptr) Remove_From_List();
  // The owner record goes last, because the boxes point to it and exit reports read the object
  // through it.
  for (PxShape* s : Shapes) delete s;
  Shapes.clear();
  delete OwnerList;
  delete Collision;
  delete Marker;
  delete Owner;
}

void PxWrapper::Add_To_List(PxList* list, bool with_owner_list) {
  FAIL_IF(list == nullptr || List != nullptr);
  if (list == nullptr || List != nullptr) return;
  List = list;
  // Remembered so that Remove_From_List takes out exactly the boxes inserted here.
  OwnerListFlag = with_owner_list;
  // Boxes go in at the corners they hold now, so Update_Corners should have run before. Add_Shape
  // does not insert, so extra shapes must be added earlier too.
  list->Insert(Marker);
  list->Insert(Collision);
  if (OwnerListFlag) list->Insert(OwnerList);
  for (PxShape* s : Shapes) s->Add_To_List(list);
}

void PxWrapper::Remove_From_List() {
  FAIL_IF(!List);
  if (List == nullptr) return;
  List->Remove(Marker);
  List->Remove(Collision);
  if (OwnerListFlag) List->Remove(OwnerList);
  for (PxShape* s : Shapes) s->Remove_From_List(List);
  List = nullptr;
}

void PxWrapper::Update_Corners() {
  // Must come before the collision box and shapes update, as they read this record.
  Owner->Position = Object->Get_Position();
  Vector3 centre, extent;
  Object->Get_Local_Bounds(&centre, &extent);
  Vector3 world_centre, world_extent;
  Object->Get_Transform().Transform_AABox(centre, extent, &world_centre, &world_extent);
  Marker->Set_Corners(world_centre - world_extent, world_centre + world_extent);
  OwnerList->Set_Corners(world_centre - world_extent, world_centre + world_extent);
  Collision->Update_Corners();
  for (PxShape* s : Shapes) s->Update_Corners();
}

// ---------------------------------------------------------------------------------------------
// Proximity object

ProximityObject::ProximityObject() : Wrapper(new PxWrapper(this)) {}

ProximityObject::~ProximityObject() {
  // Objects are expected to have left the list by now; removing a leftover keeps the list from
  // pointing at deleted boxes.
  const bool in_list = Wrapper->Is_In_List();
  FAIL_IF(in_list);
  if (in_list) Wrapper->Remove_From_List();
  delete Wrapper;
}

Matrix3x4 ProximityObject::Get_Transform() {
  Matrix3x4 m;
  m.Set_Translation(Get_Position());
  return m;
}

void ProximityObject::Get_Local_Bounds(Vector3* centre, Vector3* half_extent) {
  if (centre != nullptr) *centre = BoundsCentre;
  if (half_extent != nullptr) *half_extent = BoundsExtent;
}

// ---------------------------------------------------------------------------------------------
// Collision

namespace {

OrientedBoxClass World_Box(ProximityObject* obj) {
  Vector3 centre, extent;
  obj->Get_Local_Bounds(&centre, &extent);
  const Matrix3x4 tm = obj->Get_Transform();
  // The extent stays in the object's own axes; the matrix supplies their orientation.
  return OrientedBoxClass(tm * centre, extent, Matrix3(tm));
}

// The mover's box swept by its velocity, cast against the other's model in the other's frame.
bool Sweep_Against(ProximityObject* mover, ProximityObject* other, PxCollisionModel* model, Vector3* normal) {
  CastResult result;
  // The cast reports through this result, also after the test is moved into the other's frame. The
  // other counts as standing still during the sweep.
  OrientedBoxSweepTestClass world(World_Box(mover), mover->Get_Velocity(), &result, 0xFFFFFFFFu);
  const Matrix3x4 other_tm = other->Get_Transform();
  Matrix3x4 inverse;
  other_tm.Get_Orthogonal_Inverse(inverse);
  OrientedBoxSweepTestClass local(world, inverse);
  if (!model->Cast_OBBox(local)) return false;
  *normal = other_tm.Rotate_Vector(result.Normal);
  return true;
}

bool Box_Touches(ProximityObject* obj, ProximityObject* other, PxCollisionModel* model) {
  const OrientedBoxClass world = World_Box(obj);
  Matrix3x4 inverse;
  other->Get_Transform().Get_Orthogonal_Inverse(inverse);
  OrientedBoxIntersectionTestClass test;
  test.CollisionType = 0xFFFFFFFFu;
  OrientedBoxClass::Transform(inverse, world, test.Box);
  return model->Intersect_OBBox(test);
}

}  // namespace

bool PxCollision::Intersect() {
  if (A->Is_Collision_Disabled() || B->Is_Collision_Disabled()) return false;
  const Vector3 d = A->Get_Position() - B->Get_Position();
  const float r = A->CollisionRadius + B->CollisionRadius;
  // Compares squares to avoid a root. Radii 2 and 3 at distance 5 still pass, as 25 > 25 is false.
  if (d.Length2() > r * r) return false;
  PxCollisionModel* aobj_coll_rep = A->Get_Collision_Model();
  PxCollisionModel* bobj_coll_rep = B->Get_Collision_Model();
  FAIL_IF(!(aobj_coll_rep || bobj_coll_rep));
  if (aobj_coll_rep == nullptr && bobj_coll_rep == nullptr) return false;
  if (aobj_coll_rep == nullptr) {
    Vector3 n;
    if (!Sweep_Against(A, B, bobj_coll_rep, &n)) return false;
    // Respond needs Normal to run from A towards B. Here the normal belongs to B's surface and is
    // flipped; in the next branch it belongs to A's and is kept.
    Normal = -n;
    Flag = 0;
    return true;
  }
  if (bobj_coll_rep == nullptr) {
    Vector3 n;
    if (!Sweep_Against(B, A, aobj_coll_rep, &n)) return false;
    Normal = n;
    Flag = 0;
    return true;
  }
  // The box tests below answer only yes or no and yield no normal, so this pair responds along
  // world x. Each box must touch the other's model.
  Normal = Vector3(1.0f, 0.0f, 0.0f);
  if (!Box_Touches(A, B, bobj_coll_rep)) return false;
  return Box_Touches(B, A, aobj_coll_rep);
}

void PxCollision::Respond() {
  const float ma = A->Get_Mass();
  const float mb = B->Get_Mass();
  if (ma == 0.0f && mb == 0.0f) return;
  // Zero mass marks a side that takes no impulse. It pushes the other away with its fixed impulse,
  // if it has one.
  if (mb == 0.0f) {
    const float j = B->Get_Fixed_Impulse();
    if (j > 0.0f && A->Apply_Impulse(B, Normal * -j, ContactPoint, Flag)) A->On_Collision();
    return;
  }
  if (ma == 0.0f) {
    const float j = A->Get_Fixed_Impulse();
    if (j > 0.0f && B->Apply_Impulse(A, Normal * j, ContactPoint, Flag)) B->On_Collision();
    return;
  }
  // Closing speed along Normal: A at 3 and B at 1 give 2, and a negative value means they are
  // separating.
  float c = Vector3::Dot_Product(A->Get_Velocity(), Normal) - Vector3::Dot_Product(B->Get_Velocity(), Normal);
  if (c < -0.25f) c = -0.25f;
  if (c < 0.0f) {
    if (Penetration == 0.0f) return;
    // A separating pair is pushed only when Penetration is set, and gently: -4 is clamped to -0.25
    // and becomes 0.125.
    c = std::fabs(c * 0.5f);
  }
  if (c <= 0.0f) return;
  const float e = (A->Get_Elasticity() + B->Get_Elasticity()) / 2.0f + 1.0f;
  // Masses 2 and 2, elasticities 0.25 and a closing speed of 2 give e = 1.25, a reduced mass of 1
  // and j = 2.5. It is computed before either impulse is applied, so both sides get the same size.
  const float j = e * (ma * mb / (ma + mb)) * c;
  if (A->Apply_Impulse(B, Normal * -j, ContactPoint, Flag)) A->On_Collision();
  if (B->Apply_Impulse(A, Normal * j, ContactPoint, Flag)) B->On_Collision();
}

bool PxCollision::Process() {
  ProfileScopeClass scope("PxCollision::Process");
  if (!Intersect()) return false;
  Respond();
  return true;
}

void _Collision_Callback(ProximityObject* a, ProximityObject* b, int /*code*/) {
  ProfileScopeClass scope("_Collision_Callback");
  // Two mutually interested boxes each report the pair; only the call whose first object has the
  // lower address goes on. One-sided interest would lose the pair whenever the interested object
  // has the higher address.
  if (a == nullptr || b == nullptr || std::less<ProximityObject*>()(b, a)) return;
  PxCollision record(a, b);
  record.Process();
}
