#pragma once
// Proximity objects: whatever takes part in physics. Each owns a PxWrapper that puts three boxes
// into a PxList: a marker box, a collision box (whose neighbours are the collision boxes that touch
// it, and which joins the current process list while it has any) and an owner-list box (which lists
// the objects whose collision boxes overlap it). Touching pairs go through PxCollision::Process: a
// sphere test, an oriented-box test against collision models, and an exchange of impulses.

#include <cstdint>
#include <vector>

#include "app/shared/physics/px.h"
#include "engine/math/coltest.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ProximityObject;
class PxWrapper;

// The collision shape of an object in its own frame: a mesh's box tree or the like.
class PxCollisionModel {
 public:
  virtual ~PxCollisionModel() = default;
  virtual bool Cast_OBBox(OrientedBoxSweepTestClass& test) = 0;
  virtual bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) = 0;
};

// The owner of a physics box: the object and where the collision box reads its position.
struct PxOwner {
  explicit PxOwner(ProximityObject* object) : Object(object) {}
  ProximityObject* Object;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  uint32_t Spare = 0;
};

// A box that keeps the boxes overlapping it, sorted by address.
class PxBoxList : public PxBox {
 public:
  explicit PxBoxList(PxOwner* body);
  // Takes the prototype's box settings; none of its Boxes.
  PxBoxList(PxOwner* body, const PxBoxList& prototype);
  ~PxBoxList() override;

  void On_Enter(PxBox* box) override;
  void On_Exit(PxBox* box) override;

  PxOwner* Owner_Record;
  std::vector<PxBox*> Boxes;
};

// A box that keeps the objects owning the boxes that overlap it, sorted by address.
class PxOwnerList : public PxBox {
 public:
  explicit PxOwnerList(PxOwner* owner);
  void On_Enter(PxBox* box) override;
  void On_Exit(PxBox* box) override;

  PxOwner* Owner_Record;
  std::vector<ProximityObject*> Owners;
};

class PxShape {
 public:
  virtual ~PxShape() = default;
  virtual PxShape* Clone(PxOwner* owner) const = 0;
  virtual void Add_To_List(PxList* list) = 0;
  virtual void Remove_From_List(PxList* list) = 0;
  virtual void Update_Corners() = 0;
  virtual void Add_Interest(uint32_t mask_bits, uint32_t match_bits) = 0;
};

using PxCollisionCallback = void (*)(ProximityObject* own, ProximityObject* other, int code);

class PxCollisionBox : public PxBoxList, public PxShape {
 public:
  PxCollisionBox(PxOwner* owner, PxCollisionCallback callback, const Vector3& half_extent);
  ~PxCollisionBox() override;

  void On_Enter(PxBox* box) override;
  void On_Exit(PxBox* box) override;
  // The callback for every neighbour, with code 2.
  void Process();

  PxShape* Clone(PxOwner* owner) const override;
  void Add_To_List(PxList* list) override { list->Insert(this); }
  void Remove_From_List(PxList* list) override { list->Remove(this); }
  void Update_Corners() override;
  void Add_Interest(uint32_t mask_bits, uint32_t match_bits) override;

  bool Is_In_Process_List() const { return Node.Is_Linked(); }
  const Vector3& Get_Half_Extent() const { return HalfExtent; }

 private:
  struct ProcessNode : PxProcessNode {
    explicit ProcessNode(PxCollisionBox* box) : Box(box) {}
    void Process() override { Box->Process(); }
    PxCollisionBox* Box;
  };
  void Leave_Process_List();

  ProcessNode Node;
  PxProcessList* JoinedList = nullptr;  // the list Node is linked into
  PxCollisionCallback Callback;
  Vector3 HalfExtent;
};

class PxWrapper {
 public:
  explicit PxWrapper(ProximityObject* object);
  ~PxWrapper();
  PxWrapper(const PxWrapper&) = delete;
  PxWrapper& operator=(const PxWrapper&) = delete;

  // Puts the marker and collision boxes (and the owner-list box with the flag) and the extra
  // shapes into the list.
  void Add_To_List(PxList* list, bool with_owner_list);
  void Remove_From_List();
  bool Is_In_List() const { return List != nullptr; }
  // Refreshes the owner position from the object and moves every box around it; the marker and
  // owner-list boxes span the object's local bounds.
  void Update_Corners();
  // Takes ownership.
  void Add_Shape(PxShape* shape) { Shapes.push_back(shape); }

  ProximityObject* Object;
  PxOwner* Owner;
  PxList* List = nullptr;
  bool OwnerListFlag = false;
  bool Active = false;
  PxBox* Marker;
  PxCollisionBox* Collision;
  PxOwnerList* OwnerList;
  std::vector<PxShape*> Shapes;
};

class ProximityObject {
 public:
  ProximityObject();
  virtual ~ProximityObject();
  ProximityObject(const ProximityObject&) = delete;
  ProximityObject& operator=(const ProximityObject&) = delete;

  virtual uint32_t Get_Time_Step() { return 0; }
  virtual int Get_Object_Kind() { return 0; }
  virtual bool Is_Collision_Disabled() { return false; }
  virtual const char* Get_Name() { return "Unnamed ProximityObject"; }
  virtual Vector3 Get_Position() = 0;
  virtual Matrix3x4 Get_Transform();
  virtual Vector3 Get_Velocity() { return {0.0f, 0.0f, 0.0f}; }
  virtual void On_Collision() {}
  virtual void Get_Local_Bounds(Vector3* centre, Vector3* half_extent);
  virtual PxCollisionModel* Get_Collision_Model() { return nullptr; }
  virtual float Get_Mass() { return 0.0f; }
  virtual float Get_Fixed_Impulse() { return 0.0f; }
  virtual float Get_Elasticity() { return 0.25f; }
  virtual bool Apply_Impulse(ProximityObject* /*other*/, const Vector3& /*impulse*/, const Vector3& /*contact*/,
                             uint8_t /*flag*/) {
    return false;
  }

  float CollisionRadius = 0.0f;
  Vector3 BoundsCentre{0.0f, 0.0f, 0.0f};
  Vector3 BoundsExtent{0.0f, 0.0f, 0.0f};
  PxWrapper* Wrapper;
};

struct PxCollision {
  PxCollision(ProximityObject* a, ProximityObject* b) : A(a), B(b) {}
  // Tests the pair and, when it touches, exchanges impulses. True when it touched.
  bool Process();
  bool Intersect();
  void Respond();

  ProximityObject* A;
  ProximityObject* B;
  Vector3 Normal{1.0f, 0.0f, 0.0f};
  Vector3 ContactPoint{0.0f, 0.0f, 0.0f};
  uint8_t Flag = 0;
  float Penetration = 0.0f;
};

// The collision boxes' callback: each pair once (when B does not lie below A in address order).
void _Collision_Callback(ProximityObject* a, ProximityObject* b, int code);
