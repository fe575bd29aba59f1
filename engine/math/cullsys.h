#pragma once
// Cullable objects and the base of the cull systems.
//
// A cull system holds reference-counted objects that each have an axis-aligned cull box, and answers
// which of them may touch a point, an axis-aligned box, an oriented box or the camera frustum. The
// answer is a collection: a singly linked list through the objects' NextCollected links, newest
// first, so it lists the objects in the reverse order in which the query found them.
//
//   system->Reset_Collection();
//   system->Collect_Objects(frustum);
//   for (Cullable* obj = system->Get_First_Collected(); obj; obj = system->Get_Next_Collected(obj)) ...
//
// Queries add to the current collection without emptying it; call Reset_Collection before each one,
// since an object pushed twice would be linked in twice.
//
// An object belongs to at most one system at a time; the system attaches a link of its own kind
// (CullLinkClass) while the object is in it and holds one reference on the object.

#include "Qflib/refcount.h"
#include "engine/math/aabox.h"
#include "engine/math/frustum.h"
#include "engine/math/obbox.h"
#include "engine/math/overlap.h"
#include "engine/math/vector3.h"

class Cullable;
class CullSystemClass;

// The record a cull system attaches to each of its objects. Each system derives its own kind.
class CullLinkClass {
 public:
  explicit CullLinkClass(CullSystemClass* system) : System(system) {}
  CullLinkClass(const CullLinkClass&) = delete;
  CullLinkClass& operator=(const CullLinkClass&) = delete;
  virtual ~CullLinkClass() = default;

  CullSystemClass* System;
};

class Cullable : public RefCountedClass {
 public:
  Cullable() = default;
  Cullable(const Cullable&) = delete;
  Cullable& operator=(const Cullable&) = delete;
  ~Cullable() override;

  // Stores the box; when the object is in a system and the change is not just temporary, the system
  // moves the object to its new place.
  void Set_Cull_Box(const AlignedBoxClass& box, bool just_temporary = false);
  const AlignedBoxClass& Get_Cull_Box() const { return CullBox; }

  // The system the object is in, or null.
  CullSystemClass* Get_Culling_System() const;

  // For the cull systems.
  CullLinkClass* Get_Cull_Link() const { return CullLink; }
  void Set_Cull_Link(CullLinkClass* link) { CullLink = link; }

 private:
  friend class CullSystemClass;

  CullLinkClass* CullLink = nullptr;
  AlignedBoxClass CullBox{Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)};
  Cullable* NextCollected = nullptr;
};

class CullSystemClass {
 public:
  CullSystemClass() = default;
  CullSystemClass(const CullSystemClass&) = delete;
  CullSystemClass& operator=(const CullSystemClass&) = delete;
  virtual ~CullSystemClass() = default;

  virtual void Collect_Objects(const FrustumClass& /*frustum*/) {}
  virtual void Collect_Objects(const OrientedBoxClass& /*box*/) {}
  virtual void Collect_Objects(const AlignedBoxClass& /*box*/) {}
  virtual void Collect_Objects(const Vector3& /*point*/) {}
  // Called when an object's cull box has changed.
  virtual void Update_Culling(Cullable* /*obj*/) {}

  // Empties the collection (the objects keep stale links, which are never read).
  void Reset_Collection() { CollectionHead = nullptr; }
  // Pushes the object at the head of the collection.
  void Add_To_Collection(Cullable* obj) {
    obj->NextCollected = CollectionHead;
    CollectionHead = obj;
  }
  Cullable* Get_First_Collected() const { return CollectionHead; }
  Cullable* Get_Next_Collected(const Cullable* obj) const { return obj != nullptr ? obj->NextCollected : nullptr; }

 protected:
  Cullable* CollectionHead = nullptr;
};

// The per-plane frustum classification the queries share (CollisionTests::Overlap_Test of a plane
// and a box): OUTSIDE when the box lies beyond the plane by more than 1e-6, INSIDE when it lies
// wholly behind it (by at least 1e-6), else OVERLAPPED.
int Classify_Box_Against_Plane(const PlaneClass& plane, const AlignedBoxClass& box);

// True when inner lies entirely inside outer (faces may touch).
bool Box_Contains_Box(const AlignedBoxClass& outer, const AlignedBoxClass& inner);
// True when the point is inside the box: on no axis is |p - c| > e.
bool Box_Contains_Point(const AlignedBoxClass& box, const Vector3& point);
// True when the boxes overlap: on every axis |dc| <= e1 + e2.
bool Boxes_Overlap(const AlignedBoxClass& a, const AlignedBoxClass& b);
// The smallest box containing both.
AlignedBoxClass Box_Union(const AlignedBoxClass& a, const AlignedBoxClass& b);
