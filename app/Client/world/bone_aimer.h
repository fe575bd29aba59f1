#pragma once
// BoneAimerObject: an object of kind 28 that, once attached to a mount of a host object, turns the
// host's mount bone toward a target object every frame. Aims that would turn the bone a quarter turn
// or more about any axis (a target behind the bone or square to its side) are not followed: the bone
// keeps its last accepted aim. The host is looked up by id every frame; when it has gone the step does
// nothing.

#include <cstdint>

#include "app/Client/world/client_object.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class BoneAimerObject : public ClientObjectClass {
 public:
  static constexpr int KIND = 28;

  BoneAimerObject(ClientObjectSessionInterface* client, int32_t game_id);
  ~BoneAimerObject() override;

  void Set_Target(int32_t game_id) { TargetID = game_id; }
  // After this object was attached to the host's mount: the host's bone (-1 when the mount has none)
  // comes under this object's control.
  void On_Attached(ClientObjectClass& host, int bone_index);
  // Gives the bone back (when the host is still there) and forgets host and target.
  void On_Detached();
  // Mounting on a host's mount point attaches to the bone of that point; dismounting detaches.
  void On_Mounted(MountableObjectClass* host, int host_index, int object_index) override;
  void On_Dismounted(MountableObjectClass* host, int host_index, int object_index) override;
  // The aiming step; none of the client object's own frame work.
  void Per_Frame_Update() override;

  int32_t Get_Target_ID() const { return TargetID; }
  int32_t Get_Host_ID() const { return HostID; }
  int Get_Bone_Index() const { return BoneIndex; }
  const Matrix3x4& Get_Aim_Transform() const { return AimTransform; }

 private:
  RenderObjClass* Host_Render_Obj();  // one reference, or null

  int32_t TargetID = -1;
  int32_t HostID = -1;
  Matrix3x4 AimTransform = Matrix3x4::Identity;
  int BoneIndex = -1;
};

// The aim of a bone whose frame (without the last aim) is bone_frame toward the world point target:
// X toward the target, Y level. False when it would turn the bone a quarter turn or more about an axis.
bool Compute_Bone_Aim(const Matrix3x4& bone_frame, const Vector3& target, Matrix3x4* aim);
