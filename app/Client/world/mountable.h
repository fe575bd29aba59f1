#pragma once
// MountableObjectClass: the part of a client object that carries other client objects at its mount
// points, and the mount relationships between them.
//
// Mount points come from the client base-asset file "cbasset.ini", section "BASE-<id>", keys "Mount0",
// "Mount1", ... up to the first missing or empty key. A value is up to 255 characters of tokens
// separated by blanks or tabs: the bone index, the placement as twelve comma-separated numbers (three
// rows of three rotation values and a translation), a flag (non-zero = true) and a value. Missing tokens
// keep bone 0, flag true and value 0; a key without a placement takes the placement of the last earlier
// key of the section that had one (identity when none did). A section that yields no mount point gets
// one default point: bone 0, identity, flag false, value 0. Tokens that do not parse, a placement that
// is not twelve finite numbers and the characters past 255 are reported and ignored (the point keeps
// the defaults named above).
//
// Mounting links a mount point of the host with a mount point of the mounted object, attaches the
// render objects at the host point's bone, places the mounted object relative to the mount chain's top
// object (its root) and widens each host's size to enclose the kind-29 objects mounted on it. A point
// carries one object at a time and an object cannot be mounted on itself or on anything it carries:
// such mounts are reported and refused. A placement on a host that is itself mounted composes the
// host's placement first (host placement × point placement), so nested parts sit where their host's
// mount point is.

#include <cstdint>
#include <vector>

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ClientObjectInterface;
class INIClass;

struct MountPointStruct {
  int32_t BoneIndex = 0;
  Matrix3x4 Transform;
  bool Flag = true;
  int32_t Value = 0;
  class MountableObjectClass* Host = nullptr;     // in the mounted object's own record
  class MountableObjectClass* Mounted = nullptr;  // in the host's record
};

class MountableObjectClass {
 public:
  // The object kind whose mounted parts widen their host.
  static constexpr int KIND_MOUNTED_PART = 29;
  static constexpr int MAX_MOUNT_VALUE = 255;

  explicit MountableObjectClass(ClientObjectInterface* owner);
  MountableObjectClass(const MountableObjectClass&) = delete;
  MountableObjectClass& operator=(const MountableObjectClass&) = delete;
  // Lets go of every link that still names this part (Dismount_All is the orderly way out).
  virtual ~MountableObjectClass();

  // Reads the mount points of base asset id from "cbasset.ini"; nothing for -1.
  virtual void Load_Mounts(int base_asset_id);
  // Dismounts and deletes everything mounted here (depth first), and dismounts this part from its hosts.
  virtual void Dismount_All();
  virtual bool Mount(MountableObjectClass* object, int host_index, int object_index);
  // -1 as host_index: the last point here that carries object; as object_index: the last point of
  // object mounted here.
  virtual bool Dismount(MountableObjectClass* object, int host_index, int object_index);
  // Called on the mounted object.
  virtual void On_Mounted(MountableObjectClass* /*host*/, int /*host_index*/, int /*object_index*/) {}
  virtual void On_Dismounted(MountableObjectClass* /*host*/, int /*host_index*/, int /*object_index*/) {}

  // The bone of that mount point, -1 out of range.
  int Get_Mount_Bone(int index) const;
  // The root object's transform × this part's placement.
  Matrix3x4 Get_World_Transform() const;
  float Compute_Mount_Radius(const Vector3& origin, float radius) const;

  // Appends the mount points of "BASE-<id>" of the database.
  void Read_Mount_Points(const INIClass& ini, int base_asset_id);
  // Fills point from one value; carried is the section's running placement, changed by a valid
  // placement token. False (reported under key) when something in the value was ignored.
  static bool Parse_Mount_Value(const char* value, const char* key, MountPointStruct& point, Matrix3x4& carried);
  // "cbasset.ini", read through the reading factory when found empty.
  static INIClass& Mount_Database();
  static void Forget_Mount_Database();

  ClientObjectInterface* Peek_Owner() const { return Owner; }
  ClientObjectInterface* Peek_Root() const { return Root; }
  const std::vector<MountPointStruct>& Peek_Mount_Points() const { return MountPoints; }
  int Mount_Point_Count() const { return int(MountPoints.size()); }
  float Get_Size() const { return Size; }
  const Matrix3x4& Peek_Transform() const { return Transform; }

 private:
  bool Carries(const MountableObjectClass* object) const;
  void Update_Sizes(MountableObjectClass* object);
  bool Is_Mounted_Part() const;

  ClientObjectInterface* Owner;
  ClientObjectInterface* Root;
  std::vector<MountPointStruct> MountPoints;
  float Size = 0.0f;
  Matrix3x4 Transform;
};
