/*
 * Links objects into trees through their mount points, and keeps placement, attached render
 * objects and sizes in step with the links. Points are read from an ini table; mounting then joins
 * one point of the host to one point of the object, each side holding a plain pointer to the
 * other. A mounted object takes over its host's root and stores its transform relative to that
 * root. Every link is therefore made and undone on both sides, and the destructor clears what is
 * left so that no partner keeps a dead pointer.
 */
#include "app/Client/world/mountable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Qflib/ini.h"
#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

constexpr const char* MOUNT_FILE = "cbasset.ini";

// A whole token as a 32-bit integer (an optional sign, then digits).
bool Parse_Int(std::string_view token, int32_t& out) {
  // std::from_chars accepts a leading minus but no plus, so the plus is removed by hand.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
  // The end check refuses trailing characters: "12x" fails although 12 was read, so the output
  // counts only when the result is true.
  return error == std::errc() && end == token.data() + token.size() && !token.empty();
}

bool Parse_Float(std::string_view token, float& out) {
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
  // std::from_chars also reads "inf" and "nan", which must not get into a matrix.
  return error == std::errc() && end == token.data() + token.size() && std::isfinite(out);
}

// Twelve comma-separated finite numbers, row by row.
bool Parse_Placement(std::string_view token, Matrix3x4& out) {
  float v[12];
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = token.find(',', start);
    const std::string_view part = token.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // The count is tested first, so a thirteenth number fails before v[12] is touched. An empty
    // part, as in "1,,2", fails too.
    if (n == 12 || !Parse_Float(part, v[n])) return false;
    ++n;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (n != 12) return false;
  // The output is written after all twelve numbers have passed, so a bad placement leaves the
  // caller's matrix as it was.
  for (int row = 0; row < 3; ++row) out.Row[row] = Vector4(v[row * 4], v[row * 4 + 1], v[row * 4 + 2], v[row * 4 + 3]);
  return true;
}

// The caller owns the reference it gets and must release it, as Mount and Dismount do.
RenderObjClass* Render_Obj_Of(const MountableObjectClass* part) {
  ClientObjectInterface* owner = part->Peek_Owner();
  return owner != nullptr ? owner->Get_Render_Obj() : nullptr;
}

}  // namespace

// An object that is not mounted is its own root, so its world transform starts from its owner.
MountableObjectClass::MountableObjectClass(ClientObjectInterface* owner) : Owner(owner), Root(owner) {
  FAIL_IF(owner == nullptr);
}

MountableObjectClass::~MountableObjectClass() {
  for (MountPointStruct& point : MountPoints) {
    if (MountableObjectClass* mounted = point.Mounted) {
      // Anything still mounted here becomes its own root again, with an identity transform. Render
      // objects are not detached and On_Dismounted is not called on this path.
      for (MountPointStruct& other : mounted->MountPoints)
        if (other.Host == this) other.Host = nullptr;
      mounted->Root = mounted->Owner;
      mounted->Transform.Make_Identity();
    }
    if (MountableObjectClass* host = point.Host) {
      for (MountPointStruct& other : host->MountPoints)
        if (other.Mounted == this) other.Mounted = nullptr;
    }
  }
}

INIClass& MountableObjectClass::Mount_Database() {
  static INIClass database;
  if (!database.Is_Loaded()) database.Load_File(MOUNT_FILE);
  return database;
}

void MountableObjectClass::Forget_Mount_Database() { Mount_Database().Clear(); }

void MountableObjectClass::Load_Mounts(int base_asset_id) {
  if (base_asset_id == -1) return;
  // Size keeps the object's own radius. Update_Sizes later overwrites the owner's scale, so the
  // starting value has to be saved here.
  if (Owner != nullptr) Size = Owner->Get_Scale();
  Read_Mount_Points(Mount_Database(), base_asset_id);
}

void MountableObjectClass::Read_Mount_Points(const INIClass& ini, int base_asset_id) {
  char section[32];
  std::snprintf(section, sizeof(section), "BASE-%d", base_asset_id);
  // Declared outside the loop so that a mount with a missing or garbled placement takes the one of
  // the mount before it.
  Matrix3x4 carried;
  const size_t before = MountPoints.size();
  for (int i = 0;; ++i) {
    char key[32];
    std::snprintf(key, sizeof(key), "Mount%d", i);
    const StringClass value = ini.Get_String(section, key, "");
    // The first empty value ends the list: with Mount0, Mount1 and Mount3 in the table, two points
    // are read.
    if (value.Is_Empty()) break;
    std::string text(value.Peek_Buffer());
    if (text.size() > size_t(MAX_MOUNT_VALUE)) {
      DEBUG_WARN("mount points", "%s of %s is longer than %d characters; the rest is ignored", key, section,
                 MAX_MOUNT_VALUE);
      text.resize(size_t(MAX_MOUNT_VALUE));
    }
    MountPointStruct point;
    Parse_Mount_Value(text.c_str(), key, point, carried);
    MountPoints.push_back(point);
  }
  // An asset with no mounts still gets one point, because Mount needs a valid index on the object
  // being mounted as well as on the host.
  if (MountPoints.size() == before) {
    MountPointStruct point;
    point.Flag = false;
    MountPoints.push_back(point);
  }
}

// Reads up to four blank-separated fields: bone, placement, flag and value. "3
// 1,0,0,5,0,1,0,0,0,0,1,0 1 7" gives bone 3, that matrix, a true flag and value 7. Missing or
// garbled fields keep what the point already held, and the point is filled in even when the result
// is false.
bool MountableObjectClass::Parse_Mount_Value(const char* value, const char* key, MountPointStruct& point,
                                             Matrix3x4& carried) {
  bool clean = true;
  auto garbled = [&](const char* what, std::string_view token) {
    DEBUG_WARN("mount points", "%s: %s \"%.*s\" is ignored", key ? key : "mount", what, int(token.size()),
               token.data());
    clean = false;
  };
  const std::string_view text(value ? value : "");
  size_t pos = 0;
  int index = 0;
  while (true) {
    pos = text.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(pos, end - pos);
    pos = end;
    int32_t number = 0;
    // The position advances for a garbled token too, so one bad field does not shift those after
    // it.
    switch (index++) {
      case 0:
        if (Parse_Int(token, number)) point.BoneIndex = number;
        else garbled("bone index", token);
        break;
      case 1:
        if (!Parse_Placement(token, carried)) garbled("placement (twelve numbers wanted)", token);
        break;
      case 2:
        if (Parse_Int(token, number)) point.Flag = number != 0;
        else garbled("flag", token);
        break;
      case 3:
        if (Parse_Int(token, number)) point.Value = number;
        else garbled("value", token);
        break;
      default:
        garbled("extra token", token);
        break;
    }
  }
  point.Transform = carried;
  return clean;
}

int MountableObjectClass::Get_Mount_Bone(int index) const {
  if (index < 0 || index >= int(MountPoints.size())) return -1;
  return MountPoints[size_t(index)].BoneIndex;
}

Matrix3x4 MountableObjectClass::Get_World_Transform() const {
  if (Root == nullptr) return Transform;
  // Transform already holds the product of all mount placements from the root down, so one
  // multiplication is enough at any depth.
  return Root->Get_Transform() * Transform;
}

// Walks the mounted objects with its own stack. An object counts as carrying itself, and the seen
// set makes the walk end even if links repeat or form a loop.
bool MountableObjectClass::Carries(const MountableObjectClass* object) const {
  std::unordered_set<const MountableObjectClass*> seen;
  std::vector<const MountableObjectClass*> todo{this};
  while (!todo.empty()) {
    const MountableObjectClass* part = todo.back();
    todo.pop_back();
    if (part == object) return true;
    if (!seen.insert(part).second) continue;
    for (const MountPointStruct& point : part->MountPoints)
      if (point.Mounted != nullptr) todo.push_back(point.Mounted);
  }
  return false;
}

bool MountableObjectClass::Is_Mounted_Part() const {
  return Owner != nullptr && Owner->Get_Object_Kind() == KIND_MOUNTED_PART;
}

bool MountableObjectClass::Mount(MountableObjectClass* object, int host_index, int object_index) {
  if (object == nullptr || host_index < 0 || host_index >= int(MountPoints.size()) || object_index < 0 ||
      object_index >= int(object->MountPoints.size()))
    return false;
  MountPointStruct& host_point = MountPoints[size_t(host_index)];
  MountPointStruct& object_point = object->MountPoints[size_t(object_index)];
  // A point can hold one mounted object and also have one host; the two sides are tested
  // separately.
  if (REPORT_IF(host_point.Mounted != nullptr)) return false;
  if (REPORT_IF(object_point.Host != nullptr)) return false;
  // Mounting an object on itself or on something it carries would close a loop.
  if (REPORT_IF(object->Carries(this))) return false;

  host_point.Mounted = object;
  object_point.Host = this;
  object->Root = Root;
  RenderObjClass* host_render = Render_Obj_Of(this);
  RenderObjClass* object_render = Render_Obj_Of(object);
  if (host_render != nullptr && object_render != nullptr) host_render->Attach_To_Bone(object_render, host_point.BoneIndex);
  // Both references from Render_Obj_Of are released whether or not the attachment took place.
  if (host_render != nullptr) host_render->Release_Ref();
  if (object_render != nullptr) object_render->Release_Ref();
  // Host placement times point placement: a part on A at Ta, itself carrying another at Tb, gives
  // the latter Ta * Tb relative to A.
  object->Transform = Transform * host_point.Transform;
  // The hook runs once links, root and transform are set, but before the sizes are recomputed.
  object->On_Mounted(this, host_index, object_index);
  Update_Sizes(object);
  return true;
}

bool MountableObjectClass::Dismount(MountableObjectClass* object, int host_index, int object_index) {
  if (object == nullptr) return false;
  if (host_index == -1) {
    // An index of -1 asks for a search, which runs from the end and so finds the last matching
    // point.
    for (int i = int(MountPoints.size()) - 1; i >= 0; --i)
      if (MountPoints[size_t(i)].Mounted == object) {
        host_index = i;
        break;
      }
  }
  if (object_index == -1) {
    for (int i = int(object->MountPoints.size()) - 1; i >= 0; --i)
      if (object->MountPoints[size_t(i)].Host == this) {
        object_index = i;
        break;
      }
  }
  if (host_index < 0 || host_index >= int(MountPoints.size()) || object_index < 0 ||
      object_index >= int(object->MountPoints.size()))
    return false;
  MountPointStruct& host_point = MountPoints[size_t(host_index)];
  MountPointStruct& object_point = object->MountPoints[size_t(object_index)];
  // Both points must name each other, otherwise nothing is changed; indices from two different
  // links are refused here.
  if (host_point.Mounted != object || object_point.Host != this) return false;

  RenderObjClass* host_render = Render_Obj_Of(this);
  RenderObjClass* object_render = Render_Obj_Of(object);
  if (host_render != nullptr && object_render != nullptr) host_render->Remove_Sub_Object(object_render);
  if (host_render != nullptr) host_render->Release_Ref();
  if (object_render != nullptr) object_render->Release_Ref();
  host_point.Mounted = nullptr;
  object_point.Host = nullptr;
  object->Root = object->Owner;
  object->Transform.Make_Identity();
  object->On_Dismounted(this, host_index, object_index);
  Update_Sizes(object);
  return true;
}

void MountableObjectClass::Dismount_All() {
  for (size_t i = 0; i < MountPoints.size(); ++i) {
    if (MountableObjectClass* mounted = MountPoints[i].Mounted) {
      // The part sheds its own load first, so a whole branch is taken down from its tips.
      mounted->Dismount_All();
      // The recursive call has usually cut this link already through its Host branch, and this
      // call then returns false. It does the work when the part's hosted point also carried
      // something, since that branch is then skipped.
      Dismount(mounted, int(i), -1);
      ClientObjectInterface* owner = mounted->Owner;
      WorldClientInterface* client = owner != nullptr ? owner->Get_Client() : nullptr;
      // Without a client the part stays unlinked but is not removed from the world.
      if (REPORT_IF(client == nullptr)) continue;
      FAIL_IF(!client->Remove_Object(owner->Get_Game_ID()));
    } else if (MountableObjectClass* host = MountPoints[i].Host) {
      // This frees the object from its own host, which stays in the world.
      host->Dismount(this, -1, int(i));
    }
  }
}

// Both ends are measured again from their own Size, not from the current scale, so a scale can
// shrink after a dismount. Mounted parts are left out, as their extent counts towards the host.
void MountableObjectClass::Update_Sizes(MountableObjectClass* object) {
  const Vector3 origin(0.0f, 0.0f, 0.0f);
  if (!object->Is_Mounted_Part() && object->Owner != nullptr)
    object->Owner->Set_Scale(object->Compute_Mount_Radius(origin, object->Size));
  if (!Is_Mounted_Part() && Owner != nullptr) Owner->Set_Scale(Compute_Mount_Radius(origin, Size));
}

// Grows the radius to the far side of each mounted part. From origin 0 with radius 2, a part of
// Size 1.5 at (3, 0, 0) has its far point at (4.5, 0, 0), giving 4.5. Objects of another kind are
// skipped together with what they carry.
float MountableObjectClass::Compute_Mount_Radius(const Vector3& origin, float radius) const {
  for (const MountPointStruct& point : MountPoints) {
    const MountableObjectClass* mounted = point.Mounted;
    if (mounted == nullptr || !mounted->Is_Mounted_Part()) continue;
    const Vector3 t = mounted->Transform.Get_Translation();
    Vector3 n = t + origin;
    const float length = n.Length();
    // A zero vector has no direction, and the test avoids dividing by its length.
    if (length > 0.0f) n = n * (1.0f / length);
    const Vector3 far_point = t + n * mounted->Size;
    // Taking the larger value means a small or near part cannot reduce the radius found so far.
    radius = std::max(radius, (far_point - origin).Length());
    radius = mounted->Compute_Mount_Radius(t, radius);
  }
  return radius;
}
