/*
 * Shared behaviour behind a scene object: its place in a scene or container, lazily refreshed
 * transform, cached world bounds, picking, detail cost, dependency lists and saving by name. Bits
 * ties these together: transform setters clear the bounds-valid bit, and the bounds getters
 * rebuild both volumes when they find it clear. Reads through Get_Transform first let the topmost
 * container push down pending transforms, while Peek_Transform and the raw member skip that step.
 * Picking runs from a cheap sphere test to Cast_Ray, which subclasses supply. The factory writes
 * id, name and transform, and on load asks the engine hook table to build the object anew.
 */
#include "engine/core/rendobj.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/frame_motion.h"
#include "engine/core/scene.h"
#include "engine/math/castresult.h"
#include "platform/kernel/byte_order.h"

const RenderObjPersistFactoryClass RenderObjPersistFactory;

RenderObjClass::RenderObjClass() : SizeFactor(QF3D::Get_Default_Size_Factor()) {}

// Bits carries the bounds-valid bit, so the cached volumes must be copied along with it. Scene,
// Container, User_Data and RenderHook keep their null initializers; sharing the hook would make
// two destructors delete it.
RenderObjClass::RenderObjClass(const RenderObjClass& src)
    : PersistentObjectClass(src),
      RefCountedClass(src),
      MultiLinkObjectClass(src),
      Bits(src.Bits),
      Transform(src.Transform),
      CachedBoundingSphere(src.CachedBoundingSphere),
      CachedBoundingBox(src.CachedBoundingBox),
      SizeFactor(src.SizeFactor),
      IsTransformIdentity(src.IsTransformIdentity) {}

// Goes through the virtual setters, so a subclass that overrides them sees each change.
RenderObjClass& RenderObjClass::operator=(const RenderObjClass& that) {
  if (this == &that) return *this;
  Set_Hidden(that.Is_Hidden());
  Set_Hidden_By_Animation(that.Is_Hidden_By_Animation());
  Set_Always_Visible(that.Is_Always_Visible());
  Set_Collision_Type(that.Get_Collision_Type());
  Set_Size_Factor(that.Get_Size_Factor());
  // The transform itself stays; the flag is worked out again by the next Set_Transform or
  // Set_Position.
  IsTransformIdentity = false;
  return *this;
}

RenderObjClass::~RenderObjClass() {
  delete RenderHook;
  RenderHook = nullptr;
}

void RenderObjClass::Set_Render_Hook(RenderHookClass* hook) {
  // Setting the same hook again must stop here, or the object would delete it and keep a dangling
  // pointer. Passing null just removes the current hook.
  if (hook == RenderHook) return;
  delete RenderHook;
  RenderHook = hook;
}

void RenderObjClass::Add(SceneClass* scene) {
  if (REPORT_IF(scene == nullptr)) return;
  // The link is set before the scene is told, so code running inside Add_Render_Object already
  // sees it through Peek_Scene.
  Scene = scene;
  scene->Add_Render_Object(this);
}

bool RenderObjClass::Remove() {
  // The container comes first: a sub-object leaves its parent, and the scene is asked only when
  // there is no parent. The result is false when the object is in neither.
  if (Container) return Container->Remove_Sub_Object(this);
  if (Scene) {
    Scene->Remove_Render_Object(this);
    return true;
  }
  return false;
}

// Adds a reference that the caller must release; Peek_Scene gives the same pointer without one.
SceneClass* RenderObjClass::Get_Scene() {
  if (Scene) Scene->Add_Ref();
  return Scene;
}

// Climbs to the outermost container, noting whether any container on the way has stale sub-object
// transforms. The refresh starts at the top even if only a middle one is marked, because a lower
// transform builds on those above it. An object without a container owns its transform, so nothing
// is done.
void RenderObjClass::Refresh_Transform() {
  if (Container == nullptr) return;
  RenderObjClass* top = Container;
  bool dirty = (top->Bits & SUBOBJS_NEED_TRANSFORM) != 0;
  while (top->Container) {
    top = top->Container;
    dirty = dirty || (top->Bits & SUBOBJS_NEED_TRANSFORM) != 0;
  }
  if (dirty) {
    top->Refresh_Sub_Object_Transforms();
    // The refresh may have written a new Transform, so the identity flag is compared afresh.
    IsTransformIdentity = Transform == Matrix3x4::Identity;
  }
}

void RenderObjClass::Set_Transform(const Matrix3x4& m) {
  // The comparison has to come before the assignment; setting an equal matrix does not count as
  // motion.
  if (!(m == Transform)) FrameMotionClass::Note();  // an object that moves changes the picture
  Transform = m;
  IsTransformIdentity = m == Matrix3x4::Identity;
  Invalidate_Cached_Bounding_Volumes();
}

void RenderObjClass::Set_Position(const Vector3& position) {
  if (!(position == Transform.Get_Translation())) FrameMotionClass::Note();
  Transform.Set_Translation(position);
  IsTransformIdentity = Transform == Matrix3x4::Identity;
  Invalidate_Cached_Bounding_Volumes();
}

Vector3 RenderObjClass::Get_Position() const { return Get_Transform().Get_Translation(); }

namespace {

// The text after the first '.', or the whole name when it has none.
const char* After_Dot(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

// The name cut at its first '.' and followed by ".q3d".
StringClass Model_File_Name(const char* name) {
  // A null name is treated as empty. For example "tank.turret" becomes "tank.q3d", and "tank" also
  // becomes "tank.q3d".
  StringClass out(name ? name : "");
  const char* dot = std::strchr(out.Peek_Buffer(), '.');
  if (dot) {
    StringClass cut;
    const int len = int(dot - out.Peek_Buffer());
    char* buf = cut.Get_Buffer(len + 1);
    std::memcpy(buf, out.Peek_Buffer(), size_t(len));
    buf[len] = 0;
    // The characters were written straight into the buffer, so the string has to be told its
    // length before it is copied and appended to.
    cut.Store_Length(len);
    out = cut;
  }
  out += ".q3d";
  return out;
}

}  // namespace

RenderObjClass* RenderObjClass::Get_Sub_Object_By_Name(const char* name) const {
  if (name == nullptr) return nullptr;
  // The first pass compares full names and the second the part after the first dot, both ignoring
  // case. With sub-objects "A.Wheel" and "Wheel", asking for "wheel" gives the second one, since a
  // full match beats an earlier partial match. The object found is returned with its reference
  // still held, for the caller to release.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = Get_Sub_Object(i);
      if (sub == nullptr) continue;
      const char* sub_name = sub->Get_Name() ? sub->Get_Name() : "";
      if (::strcasecmp(pass == 0 ? sub_name : After_Dot(sub_name), name) == 0) return sub;
      sub->Release_Ref();
    }
  }
  return nullptr;
}

int RenderObjClass::Detach_From_Bone(int bone_index) {
  int removed = 0;
  // Counts down because a removal can shift the entries behind it. The reference from
  // Get_Bone_Sub_Object keeps the object alive until after its removal.
  for (int i = Get_Num_Sub_Objects_On_Bone(bone_index) - 1; i >= 0; --i) {
    RenderObjClass* sub = Get_Bone_Sub_Object(i, bone_index);
    if (sub == nullptr) continue;
    removed += Remove_Sub_Object(sub) ? 1 : 0;
    sub->Release_Ref();
  }
  return removed;
}

void RenderObjClass::Collect_Sub_Object_Flags() {
  const int count = Get_Num_Sub_Objects();
  // An object without sub-objects keeps its own flags instead of having them cleared, and the
  // climb to the container is skipped as well.
  if (count == 0) return;
  int collision = 0;
  bool translucent = false;
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = Get_Sub_Object(i);
    if (sub == nullptr) continue;
    // Types are merged bit by bit: sub-objects with 0x03 and 0x09 give 0x0B.
    collision |= sub->Get_Collision_Type();
    translucent = translucent || sub->Is_Translucent();
    sub->Release_Ref();
  }
  Set_Collision_Type(collision);
  Set_Translucent(translucent);
  // Comes last, because the container reads the flags just set here when it merges its own
  // sub-objects.
  if (Container) Container->Collect_Sub_Object_Flags();
}

// ---------------------------------------------------------------------------------------------
// Bounds and picking.

void RenderObjClass::Refresh_Cached_Bounds() const {
  // The cast is needed because Bits is not mutable, unlike the two cached volumes, and refreshing
  // the transform is not const.
  RenderObjClass* self = const_cast<RenderObjClass*>(this);
  Get_Local_Bounding_Box(CachedBoundingBox);
  Get_Local_Bounding_Sphere(CachedBoundingSphere);
  // The volumes are still in object space here. Transform is read directly below, so pending
  // container changes must be applied first.
  self->Refresh_Transform();
  // Only the centre is transformed; the radius is kept as the local sphere gave it.
  CachedBoundingSphere.Center = Transform * CachedBoundingSphere.Center;
  self->Refresh_Transform();
  Vector3 center, extent;
  Transform.Transform_AABox(CachedBoundingBox.Center, CachedBoundingBox.Extent, &center, &extent);
  CachedBoundingBox = AlignedBoxClass(center, extent);
  // One bit covers both volumes, so it is set only after both are in world space.
  self->Bits |= BOUNDING_VOLUMES_VALID;
}

// The reference points at the cache, so its contents change at the next rebuild; copy the sphere
// to keep it.
const SphereClass& RenderObjClass::Get_Bounding_Sphere() const {
  if ((Bits & BOUNDING_VOLUMES_VALID) == 0) Refresh_Cached_Bounds();
  return CachedBoundingSphere;
}

const AlignedBoxClass& RenderObjClass::Get_Bounding_Box() const {
  if ((Bits & BOUNDING_VOLUMES_VALID) == 0) Refresh_Cached_Bounds();
  return CachedBoundingBox;
}

// Alpha is the distance along the ray to the point nearest the centre, and Beta is the squared
// radius minus the squared miss distance; this needs a direction of unit length. From the origin
// along x, a sphere at (10, 1, 0) with radius 2 gives Alpha 10 and Beta 4 - (101 - 100) = 3, a
// hit. MaxDistance plays no part here.
bool RenderObjClass::Intersect_Sphere_Coarse(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  if (REPORT_IF(query.RayLocation == nullptr || query.RayDirection == nullptr)) return false;
  const SphereClass& sphere = Get_Bounding_Sphere();
  const Vector3 to_center = sphere.Center - *query.RayLocation;
  const float alpha = Vector3::Dot_Product(to_center, *query.RayDirection);
  const float beta = sphere.Radius * sphere.Radius - (to_center.Length2() - alpha * alpha);
  result.Alpha = alpha;
  result.Beta = beta;
  result.Intersects = beta >= 0.0f;
  return result.Intersects;
}

bool RenderObjClass::Intersect_Sphere(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  if (!Intersect_Sphere_Coarse(query, result)) {
    result.Intersects = false;
    return false;
  }
  result.Intersects = true;
  // Steps back from the nearest point to where the ray enters; Beta is not negative after the
  // coarse test. With Alpha 10 and Beta 3 the range is about 8.27.
  result.Range = result.Alpha - std::sqrt(result.Beta);
  if (result.Range > query.MaxDistance) return false;
  result.Intersection = *query.RayLocation + *query.RayDirection * result.Range;
  // Points outward from the centre with the length of the radius, not unit length.
  if (query.IntersectionNormal) *query.IntersectionNormal = result.Intersection - Get_Bounding_Sphere().Center;
  return true;
}

bool RenderObjClass::Intersect(const IntersectionQueryClass& query, IntersectionResultClass& result) {
  // The sphere test spares a miss the costlier Cast_Ray. The base Cast_Ray returns false, so a
  // class must override it to be picked this way.
  if (Intersect_Sphere_Coarse(query, result)) {
    const Vector3 start = *query.RayLocation;
    const Vector3 end = start + *query.RayDirection * query.MaxDistance;
    CastResult cast;
    RayCastTestClass test(LineSegmentClass(start, end), &cast, 1);
    if (Cast_Ray(test)) {
      // Fraction is a share of the segment, not a distance: with MaxDistance 100 and a unit
      // direction, 0.25 lies 25 units from the start.
      result.Intersection = start + (end - start) * cast.Fraction;
      result.Intersects = true;
      result.IntersectionType = IntersectionResultClass::GENERIC;
      if (query.IntersectionNormal) *query.IntersectionNormal = cast.Normal;
      result.IntersectedRenderObject = this;
      result.ModelMatrix = Get_Transform();
      return true;
    }
  }
  result.Intersects = false;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Levels of detail and screen size.

void RenderObjClass::Register_With_LOD_Optimizer(CameraClass* /*camera*/) {
  if (QF3DHooks.LOD_Add_Total_Cost) QF3DHooks.LOD_Add_Total_Cost(Get_Cost());
}

float RenderObjClass::Get_Cost() const {
  const int polys = Get_Num_Polys();
  // An object without polygons gets a tiny cost, so the result stays above zero.
  return polys == 0 ? 0.000001f : float(polys);
}

// The values table needs room for one entry more than the number of levels returned, here two; the
// costs table needs one. The two values match the base Get_Value and Get_Value_If_Finer. Either
// table may be null.
int RenderObjClass::Fill_LOD_Tables(float /*screen_area*/, float* values, float* costs) {
  if (values) {
    values[0] = 3.4028235e38f;
    values[1] = -1.0f;
  }
  if (costs) costs[0] = Get_Cost();
  return 1;
}

// Estimates the sphere's area in viewport units: radius over distance is its radius on a view
// plane at distance one, scaled by viewport size over plane size. With a viewport from 0 to 1, a
// plane from -1 to 1, radius 1 and distance 10, this is 0.1 * 0.1 * 0.5 * 0.5 * pi, about 0.00785.
// A zero plane size or distance gives 0 instead of a division by zero.
float RenderObjClass::Get_Screen_Size(CameraClass& camera) {
  camera.Refresh_Transform();
  Vector2 vp_min, vp_max, plane_min, plane_max;
  camera.Get_Viewport(vp_min, vp_max);
  camera.Get_View_Plane(plane_min, plane_max);
  const float pw = plane_max.x - plane_min.x, ph = plane_max.y - plane_min.y;
  const float sx = pw != 0.0f ? (vp_max.x - vp_min.x) / pw : 0.0f;
  const float sy = ph != 0.0f ? (vp_max.y - vp_min.y) / ph : 0.0f;
  const SphereClass& sphere = Get_Bounding_Sphere();
  const float d = (camera.Get_Position() - sphere.Center).Length();
  const float r = d != 0.0f ? sphere.Radius / d : 0.0f;
  return r * r * sx * sy * 3.1415927f;
}

// ---------------------------------------------------------------------------------------------
// Dependencies.

bool RenderObjClass::List_Dependencies(GrowableVectorClass<StringClass>& list, bool recursive) {
  if (recursive) {
    for (int i = 0; i < Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = Get_Sub_Object(i);
      if (sub == nullptr) continue;
      sub->List_Dependencies(list, true);
      sub->Release_Ref();
    }
  }
  Collect_Dependencies(list, false);
  // Tells whether the list holds anything at all, including entries the caller had put there
  // before the call.
  return list.Count() > 0;
}

bool RenderObjClass::List_Textures(GrowableVectorClass<StringClass>& list, bool recursive) {
  if (recursive) {
    for (int i = 0; i < Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = Get_Sub_Object(i);
      if (sub == nullptr) continue;
      sub->List_Textures(list, true);
      sub->Release_Ref();
    }
  }
  // The base Collect_Dependencies adds nothing for textures, so names come from classes that
  // override it.
  Collect_Dependencies(list, true);
  return list.Count() > 0;
}

void RenderObjClass::Collect_Dependencies(GrowableVectorClass<StringClass>& list, bool textures_only) {
  if (textures_only) return;
  const char* name = Get_Name();
  list.Add(Model_File_Name(name));
  const HTreeClass* tree = Get_HTree();
  if (tree && QF3DHooks.Get_HTree_Name) {
    const char* tree_name = QF3DHooks.Get_HTree_Name(tree);
    // The tree's file is listed only when its name differs from the object's, ignoring case; a
    // model that shares its own tree's name needs one entry.
    if (tree_name && ::strcasecmp(tree_name, name ? name : "") != 0) list.Add(Model_File_Name(tree_name));
  }
  if (const char* base = Get_Base_Model_Name()) list.Add(Model_File_Name(base));
}

// ---------------------------------------------------------------------------------------------
// Persistence.

const PersistFactoryClass* RenderObjClass::Get_Factory() const { return &RenderObjPersistFactory; }

bool RenderObjPersistFactoryClass::Save(ChunkWriterClass& writer, PersistentObjectClass* object) const {
  RenderObjClass* obj = dynamic_cast<RenderObjClass*>(object);
  if (REPORT_IF(obj == nullptr)) return false;
  // The matrix is read below through Peek_Transform, which does not refresh, so this must come
  // first.
  obj->Refresh_Transform();
  const char* name = obj->Get_Name() ? obj->Get_Name() : "";
  size_t name_len = std::strlen(name);
  if (name_len > size_t(RenderObjClass::MAX_PERSIST_NAME)) {
    DEBUG_WARN("render object", "saved name of %zu characters cut to %d", name_len, RenderObjClass::MAX_PERSIST_NAME);
    name_len = size_t(RenderObjClass::MAX_PERSIST_NAME);
  }
  uint8_t id[4];
  bytes::Put_LE32(id, SaveLoadSystemClass::Get_Object_ID(obj));
  // The zero fill supplies the terminator, and the cut above keeps name plus terminator within 255
  // bytes.
  uint8_t name_bytes[RenderObjClass::MAX_PERSIST_NAME + 1] = {};
  std::memcpy(name_bytes, name, name_len);
  uint8_t matrix[48];
  const Matrix3x4& m = obj->Peek_Transform();
  // Row r, column c goes to byte 16 * r + 4 * c; row 1, column 3 lands at 28.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) bytes::Put_LE_Float(matrix + 16 * r + 4 * c, m[r][c]);

  bool ok = writer.Begin_Chunk(RenderObjClass::PERSIST_CHUNK);
  ok = ok && writer.Begin_Micro_Chunk(0) && writer.Write(id, 4) == 4 && writer.End_Micro_Chunk();
  ok = ok && writer.Begin_Micro_Chunk(1) && writer.Write(name_bytes, uint32_t(name_len + 1)) == name_len + 1 &&
       writer.End_Micro_Chunk();
  ok = ok && writer.Begin_Micro_Chunk(2) && writer.Write(matrix, 48) == 48 && writer.End_Micro_Chunk();
  // End_Chunk stands on the left so that it runs even after a failed write; the earlier failure
  // still decides the result.
  ok = writer.End_Chunk() && ok;
  return ok;
}

bool RenderObjPersistFactoryClass::Read_Saved_Id(ChunkReaderClass& reader, const char* category, uint32_t& id) {
  const uint32_t len = reader.Cur_Micro_Chunk_Length();
  uint8_t b[4];
  if (len != 4 || reader.Read(b, 4) != 4) {
    DEBUG_WARN(category, "saved id of %u bytes refused", len);
    return false;
  }
  id = bytes::Get_LE32(b);
  return true;
}

bool RenderObjPersistFactoryClass::Read_Saved_Transform(ChunkReaderClass& reader, const char* category,
                                                        Matrix3x4& transform) {
  const uint32_t len = reader.Cur_Micro_Chunk_Length();
  uint8_t b[48];
  if (len != 48 || reader.Read(b, 48) != 48) {
    DEBUG_WARN(category, "saved transform of %u bytes refused", len);
    return false;
  }
  // Filled only after all 48 bytes have arrived, so a refused read leaves the caller's matrix
  // untouched.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) transform[r][c] = bytes::Get_LE_Float(b + 16 * r + 4 * c);
  return true;
}

PersistentObjectClass* RenderObjPersistFactoryClass::Load(ChunkReaderClass& reader) const {
  Matrix3x4 transform;
  // Holds 256 bytes: up to 255 read from the file and one for the terminator.
  char name[RenderObjClass::MAX_PERSIST_NAME + 2] = {};
  uint32_t saved_id = 0;
  bool bad = false;
  // Micro-chunks may come in any order and unknown ones are skipped.
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == RenderObjClass::PERSIST_CHUNK) {
      while (reader.Open_Micro_Chunk()) {
        const uint32_t len = reader.Cur_Micro_Chunk_Length();
        switch (reader.Cur_Micro_Chunk_ID()) {
          case 0:
            // The read stands left of the "or", so it runs even when something was already bad,
            // and an earlier failure is not lost.
            bad = !Read_Saved_Id(reader, "render object", saved_id) || bad;
            break;
          case 1: {
            // At most 255 bytes (a micro-chunk); the terminator is forced.
            const uint32_t n = std::min<uint32_t>(len, sizeof(name) - 1);
            if (reader.Read(name, n) != n) {
              bad = true;
              name[0] = 0;
            } else {
              name[n] = 0;
            }
            break;
          }
          case 2:
            bad = !Read_Saved_Transform(reader, "render object", transform) || bad;
            break;
          default: break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  // A damaged entry rejects the whole object, whereas an absent one does not: without a name the
  // null object is made, and without an id nothing is registered.
  if (bad) {
    DEBUG_WARN("render object", "saved render object unreadable; not re-created");
    return nullptr;
  }
  if (name[0] == 0) std::strcpy(name, "NULL");

  RenderObjClass* obj = nullptr;
  if (QF3DHooks.Create_Render_Obj) {
    obj = QF3DHooks.Create_Render_Obj(name);
    // The name check avoids asking for the null object a second time when that was the request
    // that failed.
    if (obj == nullptr && std::strcmp(name, "NULL") != 0) obj = QF3DHooks.Create_Render_Obj("NULL");
  }
  if (obj == nullptr) {
    DEBUG_WARN("render object", "saved object \"%s\" could not be created", name);
    return nullptr;
  }
  obj->Set_Transform(transform);
  // Registering lets pointers saved under the old id be matched to the new object; zero counts as
  // no id.
  if (saved_id != 0) SaveLoadSystemClass::Register_Pointer(saved_id, static_cast<PersistentObjectClass*>(obj));
  return obj;
}
