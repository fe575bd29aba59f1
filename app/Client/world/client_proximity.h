#pragma once
// Client objects that also take part in physics, and the ground-following kind.
//
// A ClientProximityObject is a client object that carries a proximity part: the physics side's view of
// it (ProximityObject). The part is a member, not a second base: the physics names (position,
// transform, velocity, kind, name) then answer for the physics side alone, and the client object's own
// operations keep their meaning. The part reads the object: its position and velocity now, and the
// transform of the previous frame, which the object stores each frame into one of two buffers chosen
// by the session's frame parity (the physics side reads the other one).
//
// GroundProximityObject (kind 24) keeps its clearance above the ground of the session's height map;
// without a height map (a sector with no terrain) the clearance stays as it was.
//
// The session enters an object's part into its physics list when the object joins its table and takes
// it out when the object leaves; while it is in the list its boxes follow the object every frame.

#include <cstdint>

#include "app/Client/world/client_object.h"
#include "app/shared/physics/px_objects.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ClientProximityObject;
class HeightMapClass;

// The physics side of a ClientProximityObject.
class ClientProximityPart : public ProximityObject {
 public:
  explicit ClientProximityPart(ClientProximityObject& owner) : Owner(owner) {}

  const char* Get_Name() override { return "Unnamed ClientProximityObject"; }
  int Get_Object_Kind() override;
  Vector3 Get_Position() override;
  Vector3 Get_Velocity() override;
  // The length of the velocity.
  float Get_Speed();
  // The previous frame's transform, its translation, its X axis and that axis's length.
  const Matrix3x4& Get_Previous_Transform();
  Vector3 Get_Previous_Position() { return Get_Previous_Transform().Get_Translation(); }
  Vector3 Get_Previous_Forward() { return Get_Previous_Transform().Get_X_Vector(); }
  float Get_Previous_Forward_Length() { return Get_Previous_Forward().Length(); }

  // Moves the physics side to a point or transform (the ground-following object follows the ground).
  virtual void Set_Position(const Vector3& /*position*/) {}
  virtual void Set_Transform(const Matrix3x4& /*transform*/) {}

 protected:
  ClientProximityObject& Owner;
};

class ClientProximityObject : public ClientObjectClass {
 public:
  ClientProximityObject(ClientObjectSessionInterface* client, int kind, int32_t game_id);
  ~ClientProximityObject() override;

  // Also the physics side's collision radius.
  void Set_Radius(float radius) override;
  // The client object's frame, then this frame's transform stored for the physics side.
  void Per_Frame_Update() override;
  // The X axis of the banked transform.
  Vector3 Get_Forward();
  Matrix3x4 Get_Banked_Transform() { return Get_Transform(true); }

  ClientProximityPart& Get_Proximity_Part() { return *Part; }
  // The transform stored in the buffer of that frame parity (0 or 1).
  const Matrix3x4& Peek_Frame_Transform(uint32_t parity) const { return FrameTransforms[parity & 1]; }
  // The buffer the physics side reads this frame: the one of the other parity.
  const Matrix3x4& Peek_Previous_Transform() const { return FrameTransforms[(Frame_Parity() + 1) & 1]; }

 protected:
  // A derived kind puts its own physics side in place (from its constructor's body).
  void Replace_Part(std::unique_ptr<ClientProximityPart> part);
  uint32_t Frame_Parity() const;

 private:
  std::unique_ptr<ClientProximityPart> Part;
  Matrix3x4 FrameTransforms[2];
};

class GroundProximityObject : public ClientProximityObject {
 public:
  static constexpr int KIND = 24;

  GroundProximityObject(ClientObjectSessionInterface* client, int kind, int32_t game_id);

  void Per_Frame_Update() override;
  float Get_Ground_Clearance() const { return GroundClearance; }
  // Clearance = z - the ground's height under (x, y). False (nothing changed) without a height map.
  bool Update_Ground_Clearance(const Vector3& point);

 private:
  class GroundPart;
  float GroundClearance = 0.0f;
};

// The client object made for a created object of that kind: a GroundProximityObject for kind 24, a
// BoneAimerObject for 28, a plain ClientObjectClass for every other kind.
std::unique_ptr<ClientObjectClass> Make_Client_Object(ClientObjectSessionInterface* client, int kind, int32_t game_id);
