/*
 * Turns a bone of a host object toward a target object. Attaching takes control of the host's bone
 * and stores the host's id. Each frame Per_Frame_Update looks up both objects, removes the last
 * aim from the bone's transform and asks Compute_Bone_Aim for a new one. Detaching or destroying
 * the aimer gives the bone back if the host's model can still be reached.
 */
#include "app/Client/world/bone_aimer.h"

#include <cmath>

#include "engine/core/rendobj.h"
#include "engine/math/qfmath.h"

namespace {
// A quarter turn in radians; the comparisons are strict, so an angle of exactly this much is
// refused.
constexpr float BONE_AIM_LIMIT = 1.5707964f;
}

bool Compute_Bone_Aim(const Matrix3x4& bone_frame, const Vector3& target, Matrix3x4* aim) {
  const Vector3 offset = target - bone_frame.Get_Translation();
  // The transposed rotation takes the offset into the bone's frame.
  Vector3 d(bone_frame[0][0] * offset.x + bone_frame[1][0] * offset.y + bone_frame[2][0] * offset.z,
            bone_frame[0][1] * offset.x + bone_frame[1][1] * offset.y + bone_frame[2][1] * offset.z,
            bone_frame[0][2] * offset.x + bone_frame[1][2] * offset.y + bone_frame[2][2] * offset.z);
  const float len2 = d.Length2();
  if (len2 != 0.0f) d *= Fast_Inv_Sqrt(len2);
  const float x = d.x, y = d.y, z = d.z;
  // The columns are the bone's new axes: X is the unit direction (x, y, z), Y is (-y, x, 0) with
  // no Z part, which keeps it level, and Z is their cross product. A target straight ahead, d =
  // (1, 0, 0), gives the identity.
  const Matrix3x4 a(x, -y, -x * z, 0.0f, y, x, -y * z, 0.0f, z, 0.0f, x * x + y * y, 0.0f);
  // Written as negated "less than" tests so that an angle that is not a number is refused too.
  if (!(std::fabs(a.Get_X_Rotation()) < BONE_AIM_LIMIT) || !(std::fabs(a.Get_Y_Rotation()) < BONE_AIM_LIMIT) ||
      !(std::fabs(a.Get_Z_Rotation()) < BONE_AIM_LIMIT))
    return false;
  *aim = a;
  return true;
}

BoneAimerObject::BoneAimerObject(ClientObjectSessionInterface* client, int32_t game_id)
    : ClientObjectClass(client, KIND, game_id) {}

BoneAimerObject::~BoneAimerObject() {
  if (HostID != -1) {
    if (RenderObjClass* host = Host_Render_Obj()) {
      host->Release_Bone_Control(BoneIndex);
      host->Release_Ref();
    }
  }
}

// The caller must release the returned reference; null covers a missing client, host or model.
RenderObjClass* BoneAimerObject::Host_Render_Obj() {
  if (Peek_Client() == nullptr) return nullptr;
  ClientObjectInterface* host = Peek_Client()->Find_Object(HostID);
  return host != nullptr ? host->Get_Render_Obj() : nullptr;
}

void BoneAimerObject::On_Attached(ClientObjectClass& host, int bone_index) {
  HostID = host.Get_Game_ID();
  BoneIndex = bone_index;
  if (RenderObjClass* robj = host.Get_Render_Obj()) {
    robj->Take_Bone_Control(BoneIndex);
    robj->Release_Ref();
  }
}

// Attaches only when the mount's owner is a ClientObjectClass; otherwise the aimer stays as it
// was.
void BoneAimerObject::On_Mounted(MountableObjectClass* host, int host_index, int /*object_index*/) {
  auto* host_object = host != nullptr ? dynamic_cast<ClientObjectClass*>(host->Peek_Owner()) : nullptr;
  if (host_object == nullptr) return;
  On_Attached(*host_object, host->Get_Mount_Bone(host_index));
}

void BoneAimerObject::On_Dismounted(MountableObjectClass* host, int /*host_index*/, int /*object_index*/) {
  // The host dismounting this object may already be out of the table (it is being removed): its bone
  // is given back through the host itself.
  ClientObjectInterface* owner = host != nullptr ? host->Peek_Owner() : nullptr;
  // The id check keeps the bone from being released on an object other than the one it was taken
  // from; in that case On_Detached looks the host up by id.
  RenderObjClass* robj = owner != nullptr && owner->Get_Game_ID() == HostID ? owner->Get_Render_Obj() : nullptr;
  if (robj != nullptr) {
    robj->Release_Bone_Control(BoneIndex);
    robj->Release_Ref();
    HostID = 0;
    TargetID = -1;
    BoneIndex = -1;
    return;
  }
  On_Detached();
}

void BoneAimerObject::On_Detached() {
  if (RenderObjClass* host = Host_Render_Obj()) {
    host->Release_Bone_Control(BoneIndex);
    host->Release_Ref();
  }
  HostID = 0;
  // With no target, Per_Frame_Update returns at once until Set_Target is called again.
  TargetID = -1;
  BoneIndex = -1;
}

void BoneAimerObject::Per_Frame_Update() {
  if (TargetID == -1 || HostID == -1 || Peek_Client() == nullptr) return;
  auto* target = dynamic_cast<ClientObjectClass*>(Peek_Client()->Find_Object(TargetID));
  if (target == nullptr) return;
  // A host that has gone while this object is still attached: nothing to turn.
  RenderObjClass* host = Host_Render_Obj();
  if (host == nullptr) return;
  const Matrix3x4 bone = host->Get_Bone_Transform(BoneIndex);
  Matrix3x4 undo;
  // The bone's transform still contains the last accepted aim. Multiplying by its inverse gives
  // the unaimed frame, so each aim is measured afresh instead of piling up on the one before.
  AimTransform.Get_Inverse(undo);
  Matrix3x4 frame;
  Matrix3x4::Multiply(bone, undo, frame);
  Matrix3x4 aim;
  if (Compute_Bone_Aim(frame, target->Get_Position(), &aim)) {
    host->Set_Controlled_Bone_Transform(BoneIndex, aim, false);
    // Stored only together with the bone's transform, as the next frame undoes exactly this aim.
    AimTransform = aim;
  }
  host->Release_Ref();
}
