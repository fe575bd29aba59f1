/*
 * Builds render objects that group independent members under one transform, together with named
 * placeholders and a shared point list. The loader reads a chunk into a definition, the prototype
 * holds that definition, and each Create makes a new collection whose members come from the asset
 * manager by name. Moving a collection only sets a flag; the members receive the transform at the
 * next render or explicit refresh. Changes to the member list recompute the gathered flags and the
 * bounds. The collection holds one reference for each entry in its member list.
 */
#include "engine/models/collect.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/models/hmdldef.h"
#include "engine/models/model_chunks.h"
#include "platform/kernel/byte_order.h"

CollectionLoaderClass TheCollectionLoader;

namespace {

// Start value for the box minimum, and negated for the maximum, so that the first member with
// extent replaces both.
constexpr float MAX_FLOAT = 3.4028235e38f;

}  // namespace

// ------------------------------------------------------------------------------ definition

CollectionDefClass::~CollectionDefClass() { Free(); }

// Used by the destructor and by Load, so the pointer is cleared after its release. Collections
// already made hold their own reference to the points and keep them.
void CollectionDefClass::Free() {
  ObjectNames.clear();
  PlaceholderList.clear();
  if (Points) Points->Release_Ref();
  Points = nullptr;
}

// The header must be the first chunk; without it the load fails. The chunks after it may come in
// any order, and a bad one costs a warning and its own data, not the whole collection.
int CollectionDefClass::Load(ChunkReaderClass& reader) {
  Free();
  uint8_t header[HEADER_SIZE];
  if (!reader.Open_Chunk()) return LOAD_ERROR;
  const bool ok = reader.Cur_Chunk_ID() == CHUNK_HEADER && reader.Read(header, HEADER_SIZE) == HEADER_SIZE;
  // Close_Chunk stands first in the test so that the header chunk is closed even when reading it
  // failed.
  if (!reader.Close_Chunk() || !ok) {
    DEBUG_WARN("collection", "collection without a readable header");
    return LOAD_ERROR;
  }
  Name = modelchunks::Name_Field(header + 4, 16);
  // The announced count only sizes the list; it cannot outrun the chunk (a name takes 9 bytes or more).
  ObjectNames.reserve(std::min<size_t>(bytes::Get_LE32(header + 20), reader.Cur_Chunk_Length() / 9));

  while (reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case CHUNK_OBJECT_NAME: {
        const uint32_t n = reader.Cur_Chunk_Length();
        std::string name(n, '\0');
        // The length is tested first because back() needs a non-empty string. A name with a zero
        // inside it passes, and is cut at that zero below.
        if (n == 0 || reader.Read(name.data(), n) != n || name.back() != '\0') {
          DEBUG_WARN("collection", "%s: an object name without its terminating zero is left out", Name.c_str());
        } else {
          name.resize(std::strlen(name.c_str()));
          ObjectNames.push_back(name);
        }
        break;
      }
      case CHUNK_PLACEHOLDER:
        if (!Read_Placeholder(reader))
          DEBUG_WARN("collection", "%s: a placeholder shorter than its record is left out", Name.c_str());
        break;
      case CHUNK_POINTS:
        // A second points chunk replaces the first, whose reference must be dropped before the
        // pointer is overwritten.
        if (Points) Points->Release_Ref();
        Points = new PointListClass;
        if (Read_Point_List(*Points, reader) != 0) DEBUG_WARN("collection", "%s: short point list", Name.c_str());
        break;
      default:
        break;
    }
    reader.Close_Chunk();
  }
  return LOAD_OK;
}

bool CollectionDefClass::Read_Placeholder(ChunkReaderClass& reader) {
  uint8_t rec[PLACEHOLDER_SIZE];
  if (reader.Read(rec, PLACEHOLDER_SIZE) != PLACEHOLDER_SIZE) return false;
  const uint32_t n = bytes::Get_LE32(rec + 52);
  // The fixed record has already been read from this chunk, so the subtraction cannot wrap.
  // Testing here refuses an oversized length before a string of that size is allocated.
  if (n > reader.Cur_Chunk_Length() - PLACEHOLDER_SIZE) return false;
  std::string name(n, '\0');
  if (n > 0 && reader.Read(name.data(), n) != n) return false;
  // Unlike an object name, this one needs no terminating zero; it is cut at the first one if there
  // is any.
  name.resize(std::strlen(name.c_str()));
  PlaceholderClass p;
  p.Name = name.c_str();
  // The file stores the matrix column by column, three floats each, while Transform is indexed by
  // row first. Row 1 of column 3 lies at 4 + 36 + 4 = 44, and the last float ends just before the
  // name length at 52.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) p.Transform[r][c] = bytes::Get_LE_Float(rec + 4 + 12 * c + 4 * r);
  PlaceholderList.push_back(p);
  return true;
}

RenderObjClass* CollectionPrototypeClass::Create() {
  // The guard stays alive while the constructor runs, since making the members goes through the
  // asset manager and can lead to further collections. A refusal gives null, which an enclosing
  // collection treats as a member that cannot be made.
  ModelBuildGuard guard(Def->Get_Name());
  return guard.Refused() ? nullptr : new CollectionClass(*Def);
}

PrototypeClass* CollectionLoaderClass::Load(ChunkReaderClass& reader) const {
  auto* def = new CollectionDefClass;
  if (def->Load(reader) != CollectionDefClass::LOAD_OK) {
    // Only a successful load hands the definition to a prototype, so a failed one is deleted here.
    delete def;
    return nullptr;
  }
  return new CollectionPrototypeClass(def);
}

// ------------------------------------------------------------------------------ render object

CollectionClass::CollectionClass() { Refresh_Local_Bounds(); }

CollectionClass::CollectionClass(const CollectionDefClass& def) {
  Set_Name(def.Get_Name());
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int i = 0; i < def.Get_Object_Count(); ++i) {
    // Without an asset manager every member comes out null, and the collection is built with its
    // placeholders and points only.
    RenderObjClass* object = assets ? assets->Create_Render_Obj(def.Get_Object_Name(i)) : nullptr;
    if (!object) {
      DEBUG_WARN("collection", "%s: member %s cannot be made", Get_Name(), def.Get_Object_Name(i));
      continue;
    }
    // Take adds the collection's own reference; dropping the one from creation then leaves the
    // collection as holder.
    Take(object);
    object->Release_Ref();
  }
  for (int i = 0; i < def.Get_Placeholder_Count(); ++i) PlaceholderList.push_back(def.Get_Placeholder(i));
  Points = def.Peek_Points();
  // The point list is shared with the definition, not copied, so this reference keeps it alive if
  // the definition goes first.
  if (Points) Points->Add_Ref();
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
}

// Members are cloned, so each copy can change its own, while the point list stays shared. A member
// that cannot be cloned is left out.
CollectionClass::CollectionClass(const CollectionClass& source)
    : CompositeRenderObjClass(source), PlaceholderList(source.PlaceholderList), Points(source.Points) {
  for (RenderObjClass* member : source.SubObjects) {
    RenderObjClass* copy = member->Clone();
    if (!copy) continue;
    Take(copy);
    copy->Release_Ref();
  }
  if (Points) Points->Add_Ref();
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
}

CollectionClass::~CollectionClass() {
  for (RenderObjClass* member : SubObjects) {
    // Others may still hold references to a member, so it must not keep a pointer to a container
    // that is going away.
    member->Set_Container(nullptr);
    member->Release_Ref();
  }
  SubObjects.clear();
  PlaceholderList.clear();
  if (Points) Points->Release_Ref();
}

// Leaves the caller's reference alone. It does not touch the transform, flags or bounds; callers
// refresh those once they have finished adding.
void CollectionClass::Take(RenderObjClass* object) {
  object->Add_Ref();
  object->Set_Container(this);
  SubObjects.push_back(object);
}

int CollectionClass::Get_Num_Polys() const {
  int total = 0;
  // Walks the list directly, which avoids the reference taken and released for each member by
  // For_Each_Sub_Object.
  for (RenderObjClass* member : SubObjects) total += member->Get_Num_Polys();
  return total;
}

void CollectionClass::Render(RenderContextClass& context) {
  if (!Is_Shown()) return;
  if (Bits & SUBOBJS_NEED_TRANSFORM) Refresh_Sub_Object_Transforms();
  // Looping over a copy keeps the iteration valid if a member's Render changes SubObjects. The
  // copy holds plain pointers and adds no references.
  const std::vector<RenderObjClass*> members = SubObjects;
  for (RenderObjClass* member : members) member->Render(context);
}

void CollectionClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  if (!Is_Shown()) return;
  if (Bits & SUBOBJS_NEED_TRANSFORM) Refresh_Sub_Object_Transforms();
  const std::vector<RenderObjClass*> members = SubObjects;
  for (RenderObjClass* member : members) member->Render_Special_Pass(context);
}

void CollectionClass::Set_Transform(const Matrix3x4& m) {
  CompositeRenderObjClass::Set_Transform(m);
  // Only marks the members as out of date, so several moves between two renders cost one pass over
  // them.
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

void CollectionClass::Set_Position(const Vector3& position) {
  CompositeRenderObjClass::Set_Position(position);
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

RenderObjClass* CollectionClass::Get_Sub_Object(int index) const {
  if (index < 0 || index >= int(SubObjects.size())) return nullptr;
  // The caller receives a reference of its own and must release it; an index out of range gives
  // null without one.
  SubObjects[size_t(index)]->Add_Ref();
  return SubObjects[size_t(index)];
}

bool CollectionClass::Add_Sub_Object(RenderObjClass* object) {
  if (!object) return false;
  Take(object);
  // The new member loses its own placement and takes the collection's at once, before the bounds
  // are measured.
  object->Set_Transform(Get_Transform());
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
  if (Scene) object->Notify_Added(Scene);
  return true;
}

bool CollectionClass::Remove_Sub_Object(RenderObjClass* object) {
  if (!object) return false;
  const Matrix3x4 saved = Get_Transform();
  auto it = std::find(SubObjects.begin(), SubObjects.end(), object);
  if (it == SubObjects.end()) return false;
  // The scene is told while the object is still a member with its container set.
  if (Scene) object->Notify_Removed(Scene);
  object->Set_Container(nullptr);
  // Once detached, the object gets the collection's transform directly, so it stays in place even
  // if a pending move had not yet reached it.
  object->Set_Transform(saved);
  SubObjects.erase(it);
  // This may be the last reference, so the object is not used after it.
  object->Release_Ref();
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
  return true;
}

void CollectionClass::Refresh_Sub_Object_Transforms() {
  // Cleared first: a member asking for its transform must not come back here.
  Bits &= ~SUBOBJS_NEED_TRANSFORM;
  const Matrix3x4& world = Get_Transform();
  for (RenderObjClass* member : SubObjects) {
    // Members have no offset within the collection: each gets the same world transform, and the
    // next call carries it down into nested members.
    member->Set_Transform(world);
    member->Refresh_Sub_Object_Transforms();
  }
}

void CollectionClass::Refresh_Local_Bounds() {
  if (SubObjects.empty()) {
    LocalSphere = SphereClass({0, 0, 0}, 0.0f);
    LocalBox = AlignedBoxClass({0, 0, 0}, {0, 0, 0});
    return;
  }
  // The bounds are measured with the collection at the identity, so that the members' world bounds
  // serve as bounds in its own space. The real transform is put back at the end.
  const Matrix3x4 saved = Get_Transform();
  Set_Transform(Matrix3x4::Identity);
  LocalSphere = SubObjects.front()->Get_Bounding_Sphere();
  for (size_t i = 1; i < SubObjects.size(); ++i) {
    const SphereClass& s = SubObjects[i]->Get_Bounding_Sphere();
    // The first sphere is taken as it is; later ones of zero radius are passed over, so that an
    // empty member's centre does not stretch the result.
    if (s.Radius != 0.0f) modelchunks::Merge_Sphere(LocalSphere, s);
  }
  Vector3 min(MAX_FLOAT, MAX_FLOAT, MAX_FLOAT), max(-MAX_FLOAT, -MAX_FLOAT, -MAX_FLOAT);
  bool any = false;
  for (RenderObjClass* member : SubObjects) {
    const AlignedBoxClass& b = member->Get_Bounding_Box();
    // Skipped only when all three extents are zero; a flat box still counts.
    if (b.Extent.x == 0.0f && b.Extent.y == 0.0f && b.Extent.z == 0.0f) continue;
    any = true;
    const Vector3 bmin = b.Center - b.Extent, bmax = b.Center + b.Extent;
    min = Vector3(std::min(min.x, bmin.x), std::min(min.y, bmin.y), std::min(min.z, bmin.z));
    max = Vector3(std::max(max.x, bmax.x), std::max(max.y, bmax.y), std::max(max.z, bmax.z));
  }
  // Members without extent give the box around the sphere instead of an inverted one.
  const float r = LocalSphere.Radius;
  // Extents are half sizes. Along one axis, members with centre 0, extent 1 and centre 4, extent 2
  // span -1 to 6, which gives centre 2.5 and extent 3.5.
  LocalBox = any ? AlignedBoxClass((min + max) * 0.5f, (max - min) * 0.5f)
                 : AlignedBoxClass(LocalSphere.Center, Vector3(r, r, r));
  Invalidate_Cached_Bounding_Volumes();
  // A container's bounds enclose this collection, so the change is passed up the chain.
  if (Container) Container->Refresh_Local_Bounds();
  Set_Transform(saved);
}

void CollectionClass::Get_Point(int index, Vector3& point) const {
  // A missing list or an index out of range gives the origin.
  point = Points && index >= 0 && index < Points->Count() ? Points->Get(index) : Vector3(0, 0, 0);
}

void CollectionClass::Scale(float x, float y, float z) {
  for (RenderObjClass* member : SubObjects) member->Scale(x, y, z);
}

void CollectionClass::Scale(float factor) {
  for (RenderObjClass* member : SubObjects) member->Scale(factor);
}

bool CollectionClass::Get_Placeholder(int index, PlaceholderClass& out) const {
  // On a bad index the caller's placeholder is left unchanged.
  if (index < 0 || index >= int(PlaceholderList.size())) return false;
  out = PlaceholderList[size_t(index)];
  return true;
}

int CollectionClass::Get_Point_Count() const { return Points ? Points->Count() : 0; }
