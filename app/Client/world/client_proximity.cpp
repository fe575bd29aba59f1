/*
 * Connects client objects to the physics side through a part that each proximity object owns and
 * that reads its owner on demand. Each frame the object stores its transform in one of two
 * buffers, runs the base update and then refreshes its boxes if it is in the physics list. The
 * ground-following kind swaps in its own part, which turns position changes from physics into
 * clearance measurements. A factory at the end picks the class by kind.
 */
#include "app/Client/world/client_proximity.h"

#include <memory>

#include "app/Client/world/bone_aimer.h"
#include "app/Client/world/heightmap.h"

// ---- the physics side ----

int ClientProximityPart::Get_Object_Kind() { return Owner.ClientObjectClass::Get_Object_Kind(); }
Vector3 ClientProximityPart::Get_Position() { return Owner.Get_Position(); }
Vector3 ClientProximityPart::Get_Velocity() { return Owner.Get_Velocity(); }
float ClientProximityPart::Get_Speed() { return Owner.Get_Velocity().Length(); }
// With frame parity 1 the object writes buffer 1 and this reads buffer 0.
const Matrix3x4& ClientProximityPart::Get_Previous_Transform() { return Owner.Peek_Previous_Transform(); }

// ---- the client object ----

ClientProximityObject::ClientProximityObject(ClientObjectSessionInterface* client, int kind, int32_t game_id)
    : ClientObjectClass(client, kind, game_id), Part(std::make_unique<ClientProximityPart>(*this)) {
  // Gives the physics side a defined transform to read before a frame has been stored.
  FrameTransforms[0] = Matrix3x4::Identity;
  FrameTransforms[1] = Matrix3x4::Identity;
}

void ClientProximityObject::Replace_Part(std::unique_ptr<ClientProximityPart> part) {
  // The radius is carried over because the old part is destroyed on the next line; references to
  // that part end there as well.
  part->CollisionRadius = Part->CollisionRadius;
  Part = std::move(part);
}

ClientProximityObject::~ClientProximityObject() = default;

uint32_t ClientProximityObject::Frame_Parity() const {
  return Peek_Client() != nullptr ? Peek_Client()->Get_Frame_Parity() & 1 : 0;
}

void ClientProximityObject::Set_Radius(float radius) {
  ClientObjectClass::Set_Radius(radius);
  Part->CollisionRadius = radius;
}

void ClientProximityObject::Per_Frame_Update() {
  // Stored before the base update, so the buffer holds the transform with which the object entered
  // the frame, without bank.
  FrameTransforms[Frame_Parity()] = Get_Transform();
  ClientObjectClass::Per_Frame_Update();
  // In the session's physics list the boxes follow the object.
  if (Part->Wrapper->Is_In_List()) Part->Wrapper->Update_Corners();
}

Vector3 ClientProximityObject::Get_Forward() { return Get_Banked_Transform().Get_X_Vector(); }

// ---- ground following ----

class GroundProximityObject::GroundPart : public ClientProximityPart {
 public:
  explicit GroundPart(GroundProximityObject& owner) : ClientProximityPart(owner), Ground(owner) {}
  // Does not move the object, only measures the clearance at the given point.
  void Set_Position(const Vector3& position) override { Ground.Update_Ground_Clearance(position); }
  void Set_Transform(const Matrix3x4& transform) override {
    Ground.Update_Ground_Clearance(transform.Get_Translation());
  }

 private:
  GroundProximityObject& Ground;
};

GroundProximityObject::GroundProximityObject(ClientObjectSessionInterface* client, int kind, int32_t game_id)
    : ClientProximityObject(client, kind, game_id) {
  Replace_Part(std::make_unique<GroundPart>(*this));
}

void GroundProximityObject::Per_Frame_Update() {
  ClientProximityObject::Per_Frame_Update();
  // Measured after the base update, at the object's own position, which replaces a clearance that
  // physics set earlier.
  Update_Ground_Clearance(Get_Position());
}

bool GroundProximityObject::Update_Ground_Clearance(const Vector3& point) {
  // A sector without terrain has no ground to keep clear of: the clearance stays.
  const HeightMapClass* ground = Peek_Client() != nullptr ? Peek_Client()->Peek_Height_Map() : nullptr;
  if (ground == nullptr) return false;
  // A point at z 120 over ground of height 95 gives 25; below the ground the clearance is
  // negative.
  GroundClearance = point.z - ground->Get_Height(point.x, point.y);
  return true;
}

// The caller owns the result and may delete it through the base pointer, as the base destructor is
// virtual.
std::unique_ptr<ClientObjectClass> Make_Client_Object(ClientObjectSessionInterface* client, int kind, int32_t game_id) {
  if (kind == GroundProximityObject::KIND) return std::make_unique<GroundProximityObject>(client, kind, game_id);
  if (kind == BoneAimerObject::KIND) return std::make_unique<BoneAimerObject>(client, game_id);
  return std::make_unique<ClientObjectClass>(client, kind, game_id);
}
