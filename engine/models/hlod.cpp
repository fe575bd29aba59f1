/*
 * Builds and runs models that hold several levels of detail, each a list of parts hung on the
 * pivots of one tree. Chunks are read into a definition, the loader wraps it in a prototype, and
 * creating from that prototype builds the render object. The constructors size the level tables
 * first, then add parts, compute costs and finish with the bounds. Level 0 is the coarsest and the
 * last the finest; aggregates belong to no level and go with whichever is current. Each list entry
 * owns one reference to its part. Changes of pose only set a flag, and the parts are moved when a
 * refresh sees it.
 */
#include "engine/models/hlod.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/frame_motion.h"
#include "engine/models/hmdldef.h"
#include "engine/models/htree.h"
#include "engine/models/model_chunks.h"
#include "engine/models/predlod.h"
#include "platform/kernel/byte_order.h"

HLODLoaderClass TheHLODLoader;

using modelchunks::Merge_Sphere;
using modelchunks::Name_Field;
using modelchunks::Read_Record;

namespace {

// The value given to levels that the screen size forces, above any finite value computed for an
// optional level.
constexpr float MAX_FLOAT = 3.4028235e38f;

// The part of a model name after its first '.', or the whole name.
const char* After_Dot(const char* name) {
  // Only the first dot counts: "TANK.BOUNDINGBOX" gives "BOUNDINGBOX", and "A.B.C" gives "B.C".
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

}  // namespace

// ------------------------------------------------------------------------------ definition

void HLODDefClass::Free() {
  Name.clear();
  HierarchyName.clear();
  Levels.clear();
  Aggregates = HLODDefModelArrayStruct();
  // Released rather than deleted, because models built from this definition hold references to the
  // same list.
  if (Placeholders) Placeholders->Release_Ref();
  Placeholders = nullptr;
}

// Reads the open HLOD chunk: header, then exactly the announced levels, then optional lists until
// the chunk ends. On LOAD_ERROR the definition may be partly filled, so the caller has to drop it
// or load again.
int HLODDefClass::Load(ChunkReaderClass& reader) {
  Free();
  const uint32_t room = reader.Cur_Chunk_Length();
  if (!Read_Header(reader)) {
    DEBUG_WARN("hlod", "HLOD without a readable header");
    return LOAD_ERROR;
  }
  // Every level is a chunk of its own after the 48 bytes of the header chunk.
  const uint32_t most_levels = room > 8 + HEADER_SIZE ? (room - 8 - HEADER_SIZE) / MIN_LEVEL_BYTES : 0;
  // Checked before the resize, so that a damaged count cannot ask for a huge allocation. A chunk
  // no longer than its header allows zero levels; an announced count of zero passes, and
  // Init_Levels still gives the model one empty level.
  if (HeaderLevelCount > most_levels) {
    DEBUG_WARN("hlod", "%s: %u levels announced where the chunk holds at most %u", Name.c_str(),
               unsigned(HeaderLevelCount), unsigned(most_levels));
    return LOAD_ERROR;
  }
  const size_t count = HeaderLevelCount;
  Levels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (!reader.Open_Chunk()) {
      DEBUG_WARN("hlod", "%s: level %d missing", Name.c_str(), int(i));
      return LOAD_ERROR;
    }
    // Levels must follow the header directly and without gaps, since their order is their level
    // number. Another chunk here ends the load, unlike a level that is merely short, which keeps
    // the entries read so far.
    if (reader.Cur_Chunk_ID() != CHUNK_LOD_ARRAY) {
      DEBUG_WARN("hlod", "%s: chunk 0x%x where level %d belongs", Name.c_str(), unsigned(reader.Cur_Chunk_ID()), int(i));
      reader.Close_Chunk();
      return LOAD_ERROR;
    }
    if (!Read_Model_Array(Levels[i], reader)) DEBUG_WARN("hlod", "%s: level %d is short", Name.c_str(), int(i));
    reader.Close_Chunk();
  }
  // What follows the levels may come in any order, and chunks with other ids are skipped.
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNK_AGGREGATE_ARRAY) {
      // Read_Model_Array appends, so the list is emptied first; a second aggregate chunk replaces
      // the first instead of adding to it.
      Aggregates = HLODDefModelArrayStruct();
      if (!Read_Model_Array(Aggregates, reader)) DEBUG_WARN("hlod", "%s: aggregate list is short", Name.c_str());
    } else if (reader.Cur_Chunk_ID() == CHUNK_PLACEHOLDER_ARRAY) {
      if (!Read_Placeholders(reader)) DEBUG_WARN("hlod", "%s: placeholder list is short", Name.c_str());
    }
    reader.Close_Chunk();
  }
  return LOAD_OK;
}

bool HLODDefClass::Read_Header(ChunkReaderClass& reader) {
  // Layout: the level count at byte 4, the model name at 8 and the tree name at 24, each name 16
  // bytes wide. The first four bytes are not used.
  uint8_t header[HEADER_SIZE];
  if (!Read_Record(reader, CHUNK_HEADER, header, HEADER_SIZE)) return false;
  Name = Name_Field(header + 8, 16);
  HierarchyName = Name_Field(header + 24, 16);
  // The count is checked against the chunk before anything is made of it.
  HeaderLevelCount = bytes::Get_LE32(header + 4);
  return true;
}

// Appends the entries of the open chunk to the target. False means a record was missing or short;
// the entries before it stay in the target.
bool HLODDefClass::Read_Model_Array(HLODDefModelArrayStruct& target, ChunkReaderClass& reader) {
  const uint32_t room = reader.Cur_Chunk_Length();
  uint8_t header[ARRAY_HEADER_SIZE];
  if (!Read_Record(reader, CHUNK_ARRAY_HEADER, header, ARRAY_HEADER_SIZE)) return false;
  const uint32_t count = bytes::Get_LE32(header);
  target.MaxScreenSize = bytes::Get_LE_Float(header + 4);
  // Entries cannot outnumber what the rest of the chunk can hold.
  const uint32_t most = (room - std::min(room, 8 + ARRAY_HEADER_SIZE)) / MIN_ENTRY_BYTES;
  // The limit only bounds the memory set aside; the loop still runs to the announced count and
  // stops at the first record it cannot read. The subtraction above takes the smaller value, so a
  // chunk of 5 bytes gives 0 instead of wrapping round to a huge number.
  target.ModelNames.reserve(std::min(count, most));
  target.BoneIndices.reserve(std::min(count, most));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[ENTRY_SIZE];
    if (!Read_Record(reader, CHUNK_ARRAY_ENTRY, entry, ENTRY_SIZE)) return false;
    // Both lists grow together, so one index serves for both. A stored 0xFFFFFFFF becomes -1 here,
    // which Valid_Pivot turns down when the model is built.
    target.BoneIndices.push_back(int(bytes::Get_LE32(entry)));
    target.ModelNames.push_back(Name_Field(entry + 4, 32));
  }
  return true;
}

// Replaces the placeholder list with the one in the open chunk. When an entry is short the list
// stays at its full announced size, and the records not reached keep what the list's constructor
// gave them.
bool HLODDefClass::Read_Placeholders(ChunkReaderClass& reader) {
  if (Placeholders) Placeholders->Release_Ref();
  Placeholders = nullptr;
  const uint32_t room = reader.Cur_Chunk_Length();
  uint8_t header[ARRAY_HEADER_SIZE];
  if (!Read_Record(reader, CHUNK_ARRAY_HEADER, header, ARRAY_HEADER_SIZE)) return false;
  const uint32_t count = bytes::Get_LE32(header);
  const uint32_t most = (room - std::min(room, 8 + ARRAY_HEADER_SIZE)) / MIN_ENTRY_BYTES;
  // Refused outright, where Read_Model_Array goes on, because the list below is made at its full
  // size before any entry is read.
  if (count > most) {
    DEBUG_WARN("hlod", "%s: %u placeholders announced where the chunk holds at most %u", Name.c_str(),
               unsigned(count), unsigned(most));
    return false;
  }
  Placeholders = new BonePlaceholderListClass(int(count));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[ENTRY_SIZE];
    if (!Read_Record(reader, CHUNK_ARRAY_ENTRY, entry, ENTRY_SIZE)) return false;
    BonePlaceholderListClass::Record& r = Placeholders->Get(int(i));
    r.Pivot = bytes::Get_LE32(entry);
    std::memcpy(r.Name, entry + 4, sizeof(r.Name));
    // The copied bytes need not end in a zero, so the last one is overwritten; a name that fills
    // the field loses its last character.
    r.Name[sizeof(r.Name) - 1] = 0;
  }
  return true;
}

namespace {
// Shared by all guards and not locked, so models must be made on one thread at a time.
std::vector<std::string> BuildStack;  // lower-cased names of the models being made, outermost first
// Counts each guard since the outermost model began, refused ones included, and does not go down
// when an inner model is finished.
int BuildParts = 0;
}  // namespace

// Watches the nesting while models are made. If A holds B and B holds A, the stack is {a, b} when
// the third guard finds "a" and refuses. Names are lower-cased first, so a different spelling of
// the same name is caught too.
ModelBuildGuard::ModelBuildGuard(const char* name) {
  const std::string key = Asset_Lower(name ? name : "");
  // An empty stack means that a new outermost model begins, so the parts of the last one no longer
  // count.
  if (BuildStack.empty()) BuildParts = 0;
  ++BuildParts;
  if (std::find(BuildStack.begin(), BuildStack.end(), key) != BuildStack.end()) {
    DEBUG_WARN("models", "%s is made of itself; the inner one is left out", key.c_str());
    Refuse = true;
  } else if (int(BuildStack.size()) >= MAX_DEPTH || BuildParts > MAX_PARTS) {
    DEBUG_WARN("models", "%s: models nested too deep or too many; left out", key.c_str());
    Refuse = true;
  }
  // Pushed even when refused, because the destructor pops without looking at Refuse.
  BuildStack.push_back(key);
}

// Takes off the last name, whichever guard that belonged to, so guards must end in the reverse
// order of their making, as local variables do.
ModelBuildGuard::~ModelBuildGuard() { BuildStack.pop_back(); }

// The guard has to live through the constructor: HLODClass asks the asset manager for its parts,
// and a part that is an HLOD comes back here. A refused model gives null, which the outer
// constructor reports and leaves out.
RenderObjClass* HLODPrototypeClass::Create() {
  ModelBuildGuard guard(Def->Get_Name());
  return guard.Refused() ? nullptr : new HLODClass(*Def);
}

// A definition that fails to load is deleted here; otherwise the prototype holds it from now on.
PrototypeClass* HLODLoaderClass::Load(ChunkReaderClass& reader) const {
  auto* def = new HLODDefClass;
  if (def->Load(reader) != HLODDefClass::LOAD_OK) {
    delete def;
    return nullptr;
  }
  return new HLODPrototypeClass(def);
}

// ------------------------------------------------------------------------------ construction

void HLODClass::Init_Levels(int count) {
  // At least one level is made, even for a count of 0, because much of the class uses
  // Levels.back() or Levels[CurrentLevel] unchecked. Values has one place more than Costs for the
  // end mark: 3 levels give 3 costs and 4 values.
  Levels.assign(size_t(std::max(count, 1)), HLODLevelClass());
  Costs.assign(Levels.size(), 0.0f);
  Values.assign(Levels.size() + 1, 0.0f);
  CurrentLevel = 0;
  // The models take their pivots' bind pose under the HLOD's transform.
  if (Peek_HTree()) Peek_HTree()->Update_Pivots(Get_Transform());
}

// Builds each level from the definition's names, then the aggregates. Parts that cannot be made
// are reported and left out, so indices within a level can differ from those in the definition.
HLODClass::HLODClass(const HLODDefClass& def) : AnimatedHierarchyClass(def.Get_Hierarchy_Name()) {
  Set_Name(def.Get_Name());
  Init_Levels(def.Get_Level_Count());
  for (int j = 0; j < def.Get_Level_Count(); ++j) {
    const HLODDefClass::HLODDefModelArrayStruct& source = def.Get_Level(j);
    Levels[size_t(j)].MaxScreenSize = source.MaxScreenSize;
    for (int i = 0; i < source.Model_Count(); ++i)
      Add_Named_Model(Levels[size_t(j)], source.ModelNames[size_t(i)].c_str(), source.BoneIndices[size_t(i)]);
  }
  Compute_LOD_Factors();
  const HLODDefClass::HLODDefModelArrayStruct& aggregates = def.Get_Aggregates();
  for (int i = 0; i < aggregates.Model_Count(); ++i) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    RenderObjClass* model = assets ? assets->Create_Render_Obj(aggregates.ModelNames[size_t(i)].c_str()) : nullptr;
    if (!model) {
      DEBUG_WARN("hlod", "%s: aggregate %s cannot be made", Get_Name(), aggregates.ModelNames[size_t(i)].c_str());
      continue;
    }
    // Attach_To_Bone already refreshes the bounds, which reads Levels.back(), so the levels have
    // to exist before any aggregate is attached.
    if (!Attach_To_Bone(model, aggregates.BoneIndices[size_t(i)]))
      DEBUG_WARN("hlod", "%s: aggregate %s is on pivot %d outside the tree", Get_Name(),
                 aggregates.ModelNames[size_t(i)].c_str(), aggregates.BoneIndices[size_t(i)]);
    // The list took its own reference if the model was attached; this drops the one from its
    // creation. If it was not attached, this gives up the model.
    model->Release_Ref();
  }
  // The list is shared with the definition, not copied.
  Placeholders = def.Peek_Placeholders();
  if (Placeholders) Placeholders->Add_Ref();
  Finish();
}

// A hierarchy model has no levels of its own, so all its nodes go into level 0.
HLODClass::HLODClass(const HierarchyModelDefClass& def) : AnimatedHierarchyClass(def.Get_Hierarchy_Name()) {
  Set_Name(def.Get_Model_Name());
  Init_Levels(1);
  for (int i = 0; i < def.Get_Node_Count(); ++i)
    Add_Named_Model(Levels[0], def.Get_Node(i).RenderObjName, def.Get_Node(i).PivotIdx);
  Compute_LOD_Factors();
  Finish();
}

// Makes one level from each given object, coarsest first. Composite objects are taken apart: their
// parts move into this model and the source is left without them.
HLODClass::HLODClass(const char* name, RenderObjClass* const* objects, int count) : AnimatedHierarchyClass("") {
  // A null array or a negative count becomes 0, which leaves one empty level.
  count = objects ? std::max(count, 0) : 0;
  const RenderObjClass* last = count > 0 ? objects[count - 1] : nullptr;
  // The last, finest object supplies the tree. It has to be set before Init_Levels and Take_Model,
  // which place things by its pivots.
  if (last && last->Get_HTree()) Set_HTree(*last->Get_HTree());
  Set_Name(name);
  Init_Levels(count);
  for (int i = 0; i < count; ++i) {
    RenderObjClass* object = objects[i];
    if (!object) {
      DEBUG_WARN("hlod", "%s: level %d has no model", Get_Name(), i);
      continue;
    }
    HLODLevelClass& level = Levels[size_t(i)];
    const int id = object->Class_ID();
    // An object of another class with at most one sub-object is taken whole on the root pivot; the
    // rest are emptied in the loop below.
    if (id != 1 && id != CLASSID_HLOD && object->Get_Num_Sub_Objects() <= 1) {
      Take_Model(level, object, 0);
      continue;
    }
    while (object->Get_Num_Sub_Objects() > 0) {
      RenderObjClass* sub = object->Get_Sub_Object(0);
      if (!sub) break;
      // Asked before the removal, since afterwards the object no longer knows which pivot the part
      // was on.
      const int pivot = object->Get_Sub_Object_Bone(sub);
      // The loop takes sub-object 0 each time and counts on removal to bring up the next. A part
      // that will not come off has to end it, or it would run for ever.
      if (!object->Remove_Sub_Object(sub)) {
        sub->Release_Ref();
        break;
      }
      if (Valid_Pivot(pivot)) {
        Take_Model(level, sub, pivot);
      } else {
        DEBUG_WARN("hlod", "%s: a part of level %d is on pivot %d outside the tree", Get_Name(), i, pivot);
      }
      // Drops the reference from Get_Sub_Object. A part on a pivot outside the tree was not taken,
      // so this may be its last.
      sub->Release_Ref();
    }
  }
  Compute_LOD_Factors();
  Finish();
}

// Clones each part rather than sharing it, as a part has one container and one transform. The copy
// starts at level 0 and Finish raises it if needed; it does not take over the source's current
// level.
HLODClass::HLODClass(const HLODClass& source) : AnimatedHierarchyClass(source) {
  Init_Levels(source.Get_Lod_Count());
  // A clone that could not be made shifts the later indices, so the bounds refresh in Finish
  // checks this one again.
  BoxModelIndex = source.BoxModelIndex;
  for (size_t j = 0; j < Levels.size(); ++j) {
    Levels[j].MaxScreenSize = source.Levels[j].MaxScreenSize;
    for (const HLODModelEntry& e : source.Levels[j].Models) {
      RenderObjClass* copy = e.Model->Clone();
      if (!copy) continue;
      Take_Model(Levels[j], copy, e.Pivot);
      copy->Release_Ref();
    }
  }
  for (const HLODModelEntry& e : source.AggregateList.Models) {
    RenderObjClass* copy = e.Model->Clone();
    if (!copy) continue;
    Take_Model(AggregateList, copy, e.Pivot);
    copy->Release_Ref();
  }
  // Set before Finish, whose call of Fill_LOD_Tables multiplies by it.
  LODBias = source.LODBias;
  // Takes this one flag from the source and leaves the copy's other bits alone.
  Bits = (Bits & ~AGGREGATES_FOLLOW_LOD) | (source.Bits & AGGREGATES_FOLLOW_LOD);
  Compute_LOD_Factors();
  Finish();
}

HLODClass::~HLODClass() { Free(); }

// The last step of each constructor, run once the parts are in and Compute_LOD_Factors has set the
// costs.
void HLODClass::Finish() {
  // Uses a screen size of 1 until a camera gives a real one. With limits of 0.1, 0.5 and 1.0 the
  // first two are below 1, so the model starts at level 2.
  const int least = Fill_LOD_Tables(1.0f, Values.data(), Costs.data());
  if (CurrentLevel < least) Set_LOD_Level(least);
  Bits |= SUBOBJS_NEED_TRANSFORM;
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
}

void HLODClass::Free() {
  For_Each_Entry([](const HLODModelEntry& e) {
    // Someone else may still hold the part after this release, so its pointer back to this object
    // has to go first.
    e.Model->Set_Container(nullptr);
    e.Model->Release_Ref();
  });
  Levels.clear();
  AggregateList.Models.clear();
  Costs.clear();
  Values.clear();
  if (Points) Points->Release_Ref();
  Points = nullptr;
  if (Placeholders) Placeholders->Release_Ref();
  Placeholders = nullptr;
}

// Also false without a tree, so a true result means that Get_HTree() can be used.
bool HLODClass::Valid_Pivot(int pivot) const {
  const HTreeClass* tree = Get_HTree();
  return tree && pivot >= 0 && pivot < tree->Num_Pivots();
}

const Matrix3x4& HLODClass::Pivot_Transform(int pivot) const {
  // A part without a valid pivot sits at the object's own transform.
  return Valid_Pivot(pivot) ? Get_HTree()->Get_Transform(pivot) : Peek_Transform();
}

// Adds a reference for the list and places the part. It does not refresh bounds, costs or
// collected flags and tells the scene nothing; that is left to the caller.
void HLODClass::Take_Model(HLODLevelClass& level, RenderObjClass* model, int pivot) {
  model->Add_Ref();
  model->Set_Container(this);
  model->Set_Transform(Pivot_Transform(pivot));
  level.Models.push_back({model, pivot});
}

void HLODClass::Add_Named_Model(HLODLevelClass& level, const char* name, int pivot) {
  if (!Valid_Pivot(pivot)) {
    DEBUG_WARN("hlod", "%s: model %s is on pivot %d outside the tree", Get_Name(), name, pivot);
    return;
  }
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* model = assets ? assets->Create_Render_Obj(name) : nullptr;
  if (!model) {
    DEBUG_WARN("hlod", "%s: model %s cannot be made", Get_Name(), name);
    return;
  }
  Take_Model(level, model, pivot);
  model->Release_Ref();
}

// Names the base version so that the call does not also set SUBOBJS_NEED_TRANSFORM; callers that
// need the parts moved set that bit themselves.
void HLODClass::Invalidate_Pose() {
  // Setting the same transform again marks the animated pose out of date.
  AnimatedHierarchyClass::Set_Transform(Peek_Transform());
}

// ------------------------------------------------------------------------------ render object

int HLODClass::Get_Num_Polys() const {
  int total = 0;
  for (const HLODModelEntry& e : Levels[size_t(CurrentLevel)].Models)
    if (e.Model->Is_Shown()) total += e.Model->Get_Num_Polys();
  for (const HLODModelEntry& e : AggregateList.Models)
    if (e.Model->Is_Shown()) total += e.Model->Get_Num_Polys();
  return total;
}

void HLODClass::Render(RenderContextClass& context) {
  if (!Is_Shown()) return;
  AnimatedHierarchyClass::Render(context);
  // A model may change the level lists while it draws (a hook removing it): walk copies.
  const std::vector<HLODModelEntry> models = Levels[size_t(CurrentLevel)].Models;
  for (const HLODModelEntry& e : models) e.Model->Render(context);
  const bool follow = Get_Aggregates_Follow_LOD();
  const std::vector<HLODModelEntry> aggregates = AggregateList.Models;
  for (const HLODModelEntry& e : aggregates) {
    // An aggregate that is an HLOD clamps the number: with two levels it shows its level 1 when
    // this model is at level 3.
    if (follow) e.Model->Set_LOD_Level(Get_LOD_Level());
    e.Model->Render(context);
  }
}

void HLODClass::Render_Special_Pass(SpecialRenderInfoClass& context) {
  if (!Is_Shown()) return;
  AnimatedHierarchyClass::Render_Special_Pass(context);
  // Kind 1 draws the finest level whatever the current one is; other kinds use the current level.
  const size_t level = context.Kind == 1 ? Levels.size() - 1 : size_t(CurrentLevel);
  const std::vector<HLODModelEntry> models = Levels[level].Models;
  for (const HLODModelEntry& e : models) e.Model->Render_Special_Pass(context);
  const std::vector<HLODModelEntry> aggregates = AggregateList.Models;
  for (const HLODModelEntry& e : aggregates) e.Model->Render_Special_Pass(context);
}

void HLODClass::Set_Transform(const Matrix3x4& m) {
  AnimatedHierarchyClass::Set_Transform(m);
  // The parts are not moved here. Several moves in a row then cost one refresh, at the next use
  // that checks the bit.
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

void HLODClass::Set_Position(const Vector3& position) {
  AnimatedHierarchyClass::Set_Position(position);
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

// The scene knows only the current level's parts and the aggregates. Switch_Level, Attach_To_Bone
// and Remove_Sub_Object keep to the same rule.
void HLODClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  for (const HLODModelEntry& e : Levels[size_t(CurrentLevel)].Models) e.Model->Notify_Added(scene);
  for (const HLODModelEntry& e : AggregateList.Models) e.Model->Notify_Added(scene);
}

void HLODClass::Notify_Removed(SceneClass* scene) {
  for (const HLODModelEntry& e : Levels[size_t(CurrentLevel)].Models) e.Model->Notify_Removed(scene);
  for (const HLODModelEntry& e : AggregateList.Models) e.Model->Notify_Removed(scene);
  RenderObjClass::Notify_Removed(scene);
}

// ------------------------------------------------------------------------------ sub-objects

int HLODClass::Get_Num_Sub_Objects() const {
  int count = 0;
  For_Each_Entry([&](const HLODModelEntry&) { ++count; });
  return count;
}

RenderObjClass* HLODClass::Get_Sub_Object(int index) const {
  RenderObjClass* found = nullptr;
  int i = 0;
  For_Each_Entry([&](const HLODModelEntry& e) {
    // The walk cannot stop early, so the counter runs on past the match. An index out of range
    // matches nothing and gives null; a part that is found carries a new reference for the caller.
    if (i++ == index) found = e.Model;
  });
  if (found) found->Add_Ref();
  return found;
}

int HLODClass::Get_Num_Sub_Objects_On_Bone(int bone_index) const {
  int count = 0;
  For_Each_Entry([&](const HLODModelEntry& e) { count += e.Pivot == bone_index ? 1 : 0; });
  return count;
}

RenderObjClass* HLODClass::Get_Bone_Sub_Object(int index, int bone_index) const {
  RenderObjClass* found = nullptr;
  int i = 0;
  For_Each_Entry([&](const HLODModelEntry& e) {
    // The counter moves only for parts on the wanted bone, as the second test is skipped for
    // others. With parts on pivots 2, 5 and 2, index 1 on bone 2 is the third part.
    if (e.Pivot == bone_index && i++ == index) found = e.Model;
  });
  if (found) found->Add_Ref();
  return found;
}

int HLODClass::Get_Sub_Object_Bone(RenderObjClass* object) const {
  int pivot = -1;
  For_Each_Entry([&](const HLODModelEntry& e) {
    if (pivot < 0 && e.Model == object) pivot = e.Pivot;
  });
  // An unknown object gives 0, the same answer as a part on the root.
  return std::max(pivot, 0);
}

// Adds an aggregate and takes a reference of its own; the caller keeps its reference. False for a
// null object or a pivot outside the tree, and then nothing has changed.
bool HLODClass::Attach_To_Bone(RenderObjClass* object, int bone_index) {
  if (!object || !Valid_Pivot(bone_index)) return false;
  object->Set_LOD_Bias(LODBias);
  object->Add_Ref();
  object->Set_Container(this);
  object->Set_Hidden_By_Animation(!Get_HTree()->Get_Visibility(bone_index));
  AggregateList.Models.push_back({object, bone_index});
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
  Invalidate_Pose();
  Bits |= SUBOBJS_NEED_TRANSFORM;
  // Aggregates show at any level, so the scene is told whatever the current level is.
  if (Scene) object->Notify_Added(Scene);
  return true;
}

// Takes out the first match, looking through the levels from the coarsest and then the aggregates.
bool HLODClass::Remove_Sub_Object(RenderObjClass* object) {
  if (!object) return false;
  bool notify = false;
  bool found = false;
  for (size_t j = 0; j < Levels.size() && !found; ++j) {
    auto& models = Levels[j].Models;
    auto it = std::find_if(models.begin(), models.end(), [&](const HLODModelEntry& e) { return e.Model == object; });
    if (it == models.end()) continue;
    models.erase(it);
    found = true;
    // Parts of the other levels were not announced to the scene, so they are not withdrawn from it
    // either.
    notify = int(j) == CurrentLevel;
  }
  if (!found) {
    auto& models = AggregateList.Models;
    auto it = std::find_if(models.begin(), models.end(), [&](const HLODModelEntry& e) { return e.Model == object; });
    if (it == models.end()) return false;
    models.erase(it);
    notify = true;
  }
  object->Set_Container(nullptr);
  if (notify && Scene) object->Notify_Removed(Scene);
  // The list's reference outlives its entry until here, which keeps the object alive for the two
  // calls above. It may be gone afterwards.
  object->Release_Ref();
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
  return true;
}

void HLODClass::Refresh_Sub_Object_Transforms() {
  // Cleared first: a part that is itself a model asks for its own transform on the way, and must
  // not come back here through its container.
  Bits &= ~SUBOBJS_NEED_TRANSFORM;
  AnimatedHierarchyClass::Refresh_Sub_Object_Transforms();
  const HTreeClass* tree = Get_HTree();
  For_Each_Entry([&](const HLODModelEntry& e) {
    e.Model->Set_Transform(Pivot_Transform(e.Pivot));
    // The pivot test comes first because there may be no tree. A part without a valid pivot is not
    // hidden by animation.
    e.Model->Set_Hidden_By_Animation(Valid_Pivot(e.Pivot) && !tree->Get_Visibility(e.Pivot));
    // Goes down into nested models, so that their parts follow the new transform at once.
    e.Model->Refresh_Sub_Object_Transforms();
  });
}

// Like the other forms below, marks the parts as out of place, since a new animation or frame
// moves the pivots they hang on.
void HLODClass::Set_Animation(HAnimComboClass* combo) {
  AnimatedHierarchyClass::Set_Animation(combo);
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

void HLODClass::Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1, float percentage) {
  AnimatedHierarchyClass::Set_Animation(anim0, frame0, anim1, frame1, percentage);
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

void HLODClass::Set_Animation(HAnimClass* anim, float frame, int play_mode) {
  AnimatedHierarchyClass::Set_Animation(anim, frame, play_mode);
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

void HLODClass::Set_Animation() {
  AnimatedHierarchyClass::Set_Animation();
  Bits |= SUBOBJS_NEED_TRANSFORM;
}

// Runs a collision test on the finest level and the aggregates, so the answer does not depend on
// which level is being drawn.
template <class F>
bool HLODClass::Any_Finest_Or_Aggregate(F f) {
  if (Bits & SUBOBJS_NEED_TRANSFORM) Refresh_Sub_Object_Transforms();
  bool any = false;
  // The call stands left of the "or" so that each part is tested even after a hit; the other way
  // round, the first hit would keep later parts from adding to the test object.
  for (const HLODModelEntry& e : Levels.back().Models) any = f(e.Model) || any;
  for (const HLODModelEntry& e : AggregateList.Models) any = f(e.Model) || any;
  return any;
}

bool HLODClass::Cast_Ray(RayCastTestClass& test) {
  return Any_Finest_Or_Aggregate([&](RenderObjClass* m) { return m->Cast_Ray(test); });
}
bool HLODClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  return Any_Finest_Or_Aggregate([&](RenderObjClass* m) { return m->Cast_AABox(test); });
}
bool HLODClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  return Any_Finest_Or_Aggregate([&](RenderObjClass* m) { return m->Cast_OBBox(test); });
}
bool HLODClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  return Any_Finest_Or_Aggregate([&](RenderObjClass* m) { return m->Intersect_AABox(test); });
}
bool HLODClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  return Any_Finest_Or_Aggregate([&](RenderObjClass* m) { return m->Intersect_OBBox(test); });
}

// ------------------------------------------------------------------------------ bounds

void HLODClass::Refresh_Local_Bounds() {
  const std::vector<HLODModelEntry>& finest = Levels.back().Models;
  // The index refers to the finest level's list, which may have changed since it was found. It is
  // dropped if it now lies past the end or on something that is not an oriented box.
  if (BoxModelIndex >= int(finest.size()) ||
      (BoxModelIndex >= 0 && finest[size_t(BoxModelIndex)].Model->Class_ID() != CLASSID_OBBOX))
    BoxModelIndex = -1;
  if (BoxModelIndex < 0) {
    // Searched from the end, so the last matching box wins. The part after the dot is compared
    // without case: "Tank.BoundingBox" counts.
    for (int i = int(finest.size()) - 1; i >= 0; --i) {
      RenderObjClass* m = finest[size_t(i)].Model;
      const char* name = m->Get_Name();
      if (m->Class_ID() == CLASSID_OBBOX && name && StringClass(After_Dot(name)).Compare_No_Case("BOUNDINGBOX") == 0) {
        BoxModelIndex = i;
        break;
      }
    }
  }
  if (Get_Num_Sub_Objects() == 0) {
    LocalSphere = SphereClass({0, 0, 0}, 0.0f);
    LocalBox = AlignedBoxClass({0, 0, 0}, {0, 0, 0});
    return;
  }
  // With the tree at the identity, each pivot's transform leads straight into object space. This
  // overwrites the pose in the tree, which is why Invalidate_Pose is called at the end.
  if (Peek_HTree()) Peek_HTree()->Update_Pivots(Matrix3x4::Identity);
  bool first = true;
  SphereClass sphere;
  Vector3 min, max;
  For_Each_Entry([&](const HLODModelEntry& e) {
    const Matrix3x4& pivot = Valid_Pivot(e.Pivot) ? Get_HTree()->Get_Transform(e.Pivot) : Matrix3x4::Identity;
    SphereClass s;
    AlignedBoxClass b;
    e.Model->Get_Local_Bounding_Sphere(s);
    e.Model->Get_Local_Bounding_Box(b);
    s.Center = pivot * s.Center;
    Vector3 center, extent;
    pivot.Transform_AABox(b.Center, b.Extent, &center, &extent);
    // There is nothing to merge with yet, so the first part sets the starting sphere and box.
    if (first) {
      first = false;
      sphere = s;
      min = center - extent;
      max = center + extent;
      return;
    }
    // Later parts without size are passed over; merged in, they would stretch the bounds towards
    // their pivot though they have nothing there.
    if (s.Radius != 0.0f) Merge_Sphere(sphere, s);
    if (extent.x != 0.0f || extent.y != 0.0f || extent.z != 0.0f) {
      const Vector3 bmin = center - extent, bmax = center + extent;
      min = Vector3(std::min(min.x, bmin.x), std::min(min.y, bmin.y), std::min(min.z, bmin.z));
      max = Vector3(std::max(max.x, bmax.x), std::max(max.y, bmax.y), std::max(max.z, bmax.z));
    }
  });
  LocalSphere = sphere;
  // Turns corners into centre and half size: from -1 to 3 on an axis gives centre 1 and extent 2.
  LocalBox = AlignedBoxClass((min + max) * 0.5f, (max - min) * 0.5f);
  Invalidate_Cached_Bounding_Volumes();
  Invalidate_Pose();
  // The container's bounds include this object's, so the change is passed up through each level of
  // nesting.
  if (Container) Container->Refresh_Local_Bounds();
}

void HLODClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  const std::vector<HLODModelEntry>& finest = Levels.back().Models;
  const BoxRenderObjClass* obox = nullptr;
  // Checked again at each call, because adding a model or changing the null level does not refresh
  // the index.
  if (BoxModelIndex >= 0 && BoxModelIndex < int(finest.size()) &&
      finest[size_t(BoxModelIndex)].Model->Class_ID() == CLASSID_OBBOX)
    obox = dynamic_cast<const BoxRenderObjClass*>(finest[size_t(BoxModelIndex)].Model);
  if (obox) {
    const HLODModelEntry& e = finest[size_t(BoxModelIndex)];
    // Evaluating the bone updates the stored pose, which a const method may not do directly.
    auto* self = const_cast<HLODClass*>(this);
    Matrix3x4 pivot;
    self->Simple_Evaluate_Bone(e.Pivot, pivot);
    Matrix3x4 inverse;
    Get_Transform().Get_Orthogonal_Inverse(inverse);
    // Takes the bone's transform out of world space into object space, so the box follows the
    // animation but not the object's own movement.
    const Matrix3x4 to_object = inverse * pivot;
    Vector3 center, extent;
    to_object.Transform_AABox(obox->Get_Local_Center(), obox->Get_Local_Extent(), &center, &extent);
    box = AlignedBoxClass(center, extent);
    return;
  }
  box = LocalBox;
}

void HLODClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  // The sphere through the box's corners: an extent of (3, 4, 0) gives a radius of 5.
  sphere = SphereClass(box.Center, box.Extent.Length());
}

const SphereClass& HLODClass::Get_Bounding_Sphere() const {
  // With a bounding box part the sphere is worked out on each call, as the animation can move that
  // part at any time. The returned reference is to a member that the next call overwrites.
  if (BoxModelIndex < 0) return AnimatedHierarchyClass::Get_Bounding_Sphere();
  SphereClass local;
  Get_Local_Bounding_Sphere(local);
  CachedBoundingSphere = SphereClass(Get_Transform() * local.Center, local.Radius);
  return CachedBoundingSphere;
}

const AlignedBoxClass& HLODClass::Get_Bounding_Box() const {
  if (BoxModelIndex < 0) return AnimatedHierarchyClass::Get_Bounding_Box();
  AlignedBoxClass local;
  Get_Local_Bounding_Box(local);
  Vector3 center, extent;
  Get_Transform().Transform_AABox(local.Center, local.Extent, &center, &extent);
  CachedBoundingBox = AlignedBoxClass(center, extent);
  return CachedBoundingBox;
}

// ------------------------------------------------------------------------------ levels of detail

void HLODClass::Compute_LOD_Factors() {
  // Sets each level's cost to the polygons of its shown parts and derives its value factor.
  // Fill_LOD_Tables reads both, so this has to run before it.
  for (HLODLevelClass& level : Levels) {
    float p = 0.0f;
    for (const HLODModelEntry& e : level.Models)
      if (e.Model->Is_Shown()) p += float(e.Model->Get_Num_Polys());
    // Never zero, because Fill_LOD_Tables divides by the cost.
    level.BaseCost = p == 0.0f ? 0.000001f : p;
    level.AreaCost = 0.0f;
    // Rises towards 1 as polygons are added, more and more slowly: 1 polygon gives 0.5, 10 give
    // 0.995.
    level.ValueFactor = p == 0.0f ? 0.0f : 1.0f - 0.5f / (p * p);
  }
}

// Fills the tables for a screen size and returns the lowest level allowed there. With limits of
// 0.1, 0.5 and 1.0 and a size of 0.3, level 0 is too coarse and the result is 1. Values 0 and 1
// become MAX_FLOAT, value 2 is computed and value 3 is the end mark.
int HLODClass::Fill_LOD_Tables(float screen_area, float* values, float* costs) {
  const int count = Get_Lod_Count();
  float local_costs[1];
  // The values need costs even if the caller wants none, so they go to a scratch place for one
  // level or to the member table for more.
  if (!costs) costs = count == 1 ? local_costs : Costs.data();
  for (int i = 0; i < count; ++i) costs[i] = screen_area * Levels[size_t(i)].AreaCost + Levels[size_t(i)].BaseCost;
  int i = 0;
  while (i < count && Levels[size_t(i)].MaxScreenSize < screen_area) {
    if (values) values[i] = MAX_FLOAT;
    ++i;
  }
  if (i < count) {
    if (values) values[i] = MAX_FLOAT;
  } else {
    // The size is above all the limits: the finest level is the least allowed, and no values are
    // left to compute.
    i = count - 1;
  }
  if (values) {
    // Value per unit of cost for the optional finer levels. At a size of 0.3 and a bias of 1, 100
    // polygons give about 0.003 and 200 about 0.0015, so each finer step is worth less.
    for (int j = i + 1; j < count; ++j)
      values[j] = Levels[size_t(j)].ValueFactor * LODBias * screen_area / costs[j];
    // A negative value stands past the finest level, below any value computed for a real one.
    values[count] = -1.0f;
  }
  return i;
}

// Enters the model for this frame's choice of levels. One with several levels can be adjusted by
// the optimizer; one with a single level, or without a camera, only adds its cost.
void HLODClass::Register_With_LOD_Optimizer(CameraClass* camera) {
  if (!Is_Shown()) return;
  if (Get_Lod_Count() > 1 && camera) {
    const float size = Get_Screen_Size(*camera);
    const int least = Fill_LOD_Tables(size, Values.data(), Costs.data());
    // Raises a level that is too coarse for this size but does not lower one that is finer than
    // needed.
    if (CurrentLevel < least) Set_LOD_Level(least);
    PredictiveLODOptimizerClass::Add_Object(this);
  } else {
    PredictiveLODOptimizerClass::Add_Cost(Get_Cost());
  }
  // Aggregates are not part of the level costs, so they register for themselves.
  for (const HLODModelEntry& e : AggregateList.Models)
    if (e.Model->Is_Shown()) e.Model->Register_With_LOD_Optimizer(camera);
}

// Withdraws the old level's parts from the scene before announcing the new ones. The level must be
// in range; the callers clamp or check it.
void HLODClass::Switch_Level(int level) {
  if (level == CurrentLevel) return;
  if (Scene)
    for (const HLODModelEntry& e : Levels[size_t(CurrentLevel)].Models) e.Model->Notify_Removed(Scene);
  CurrentLevel = level;
  if (Scene)
    for (const HLODModelEntry& e : Levels[size_t(CurrentLevel)].Models) e.Model->Notify_Added(Scene);
}

void HLODClass::Set_LOD_Level(int level) { Switch_Level(std::clamp(level, 0, Get_Lod_Count() - 1)); }

void HLODClass::Increment_LOD() {
  if (CurrentLevel < Get_Lod_Count() - 1) Switch_Level(CurrentLevel + 1);
}

void HLODClass::Decrement_LOD() {
  if (CurrentLevel > 0) Switch_Level(CurrentLevel - 1);
}

void HLODClass::Set_LOD_Bias(float bias) {
  // A negative bias becomes 0, and so does NaN, for which the comparison is false. The values
  // change only when Fill_LOD_Tables next runs.
  LODBias = bias > 0.0f ? bias : 0.0f;
  for (const HLODModelEntry& e : AggregateList.Models) e.Model->Set_LOD_Bias(LODBias);
}

// Gives the first part of the current level with a reference for the caller, or null if the level
// is empty.
RenderObjClass* HLODClass::Get_Current_LOD() {
  const std::vector<HLODModelEntry>& models = Levels[size_t(CurrentLevel)].Models;
  if (models.empty()) return nullptr;
  models.front().Model->Add_Ref();
  return models.front().Model;
}

// ------------------------------------------------------------------------------ accessors

int HLODClass::Get_Num_Points() const { return Points ? Points->Count() : 0; }

void HLODClass::Get_Point(int index, Vector3& point) const {
  point = Points && index >= 0 && index < Points->Count() ? Points->Get(index) : Vector3(0, 0, 0);
}

void HLODClass::Scale(float factor) {
  if (factor == 1.0f) return;
  // Parts and tree are scaled together; otherwise resized parts would hang on pivots at the old
  // distances.
  For_Each_Entry([factor](const HLODModelEntry& e) { e.Model->Scale(factor); });
  if (Peek_HTree()) Peek_HTree()->Scale(factor);
  Invalidate_Pose();
  if (Container) Container->Refresh_Local_Bounds();
}

void HLODClass::Set_Hidden(bool on) {
  // Compared before the base call below changes the state, or the difference could not be seen.
  if (Is_Hidden() != on) FrameMotionClass::Note();  // shown or hidden, the picture changes
  // Emitters are told directly. Other aggregates keep their own flag and vanish because Render
  // returns early for a hidden model.
  for (const HLODModelEntry& e : AggregateList.Models)
    if (e.Model->Class_ID() == CLASSID_PARTICLEEMITTER) e.Model->Set_Hidden(on);
  AnimatedHierarchyClass::Set_Hidden(on);
}

// Changes a level's limit and raises the current level if it no longer fits a screen size of 1. A
// level out of range is ignored.
void HLODClass::Set_Max_Screen_Size(int level, float size) {
  if (level < 0 || level >= Get_Lod_Count()) return;
  Levels[size_t(level)].MaxScreenSize = size;
  Compute_LOD_Factors();
  const int least = Fill_LOD_Tables(1.0f, Values.data(), Costs.data());
  if (CurrentLevel < least) Set_LOD_Level(least);
}

float HLODClass::Get_Max_Screen_Size(int level) const {
  return level >= 0 && level < Get_Lod_Count() ? Levels[size_t(level)].MaxScreenSize : NO_SIZE_LIMIT;
}

int HLODClass::Get_Lod_Model_Count(int level) const {
  return level >= 0 && level < Get_Lod_Count() ? int(Levels[size_t(level)].Models.size()) : 0;
}

RenderObjClass* HLODClass::Peek_Lod_Model(int level, int index) const {
  if (level < 0 || level >= Get_Lod_Count() || index < 0) return nullptr;
  const std::vector<HLODModelEntry>& models = Levels[size_t(level)].Models;
  return index < int(models.size()) ? models[size_t(index)].Model : nullptr;
}

RenderObjClass* HLODClass::Get_Lod_Model(int level, int index) const {
  RenderObjClass* model = Peek_Lod_Model(level, index);
  if (model) model->Add_Ref();
  return model;
}

int HLODClass::Get_Lod_Model_Bone(int level, int index) const {
  // A missing model gives 0, the same answer as one on the root.
  if (!Peek_Lod_Model(level, index)) return 0;
  return Levels[size_t(level)].Models[size_t(index)].Pivot;
}

RenderObjClass* HLODClass::Peek_Aggregate(int index) const {
  return index >= 0 && index < Get_Aggregate_Count() ? AggregateList.Models[size_t(index)].Model : nullptr;
}

RenderObjClass* HLODClass::Get_Aggregate(int index) const {
  RenderObjClass* model = Peek_Aggregate(index);
  if (model) model->Add_Ref();
  return model;
}

int HLODClass::Get_Aggregate_Bone(int index) const {
  return index >= 0 && index < Get_Aggregate_Count() ? AggregateList.Models[size_t(index)].Pivot : 0;
}

// A null model is refused silently, a bad level or pivot with a report. The list takes its own
// reference, so the caller still has to release the one it holds.
bool HLODClass::Add_Lod_Model(int level, RenderObjClass* model, int bone_index) {
  if (!model || REPORT_IF(level < 0 || level >= Get_Lod_Count()) || REPORT_IF(!Valid_Pivot(bone_index))) return false;
  Take_Model(Levels[size_t(level)], model, bone_index);
  if (Scene && level == CurrentLevel) model->Notify_Added(Scene);
  return true;
}

// A null level is recognised by the class of the first part in level 0.
bool HLODClass::Has_Null_Level() const {
  const std::vector<HLODModelEntry>& models = Levels.front().Models;
  return !models.empty() && models.front().Model->Class_ID() == CLASSID_NULL;
}

// Adds or removes an empty-looking coarsest level, which moves the numbers of all the other levels
// by one. Asking for the state it already has changes no level.
void HLODClass::Set_Null_Level(bool include) {
  if (include && !Has_Null_Level()) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    RenderObjClass* null_object = assets ? assets->Create_Render_Obj("NULL") : nullptr;
    if (null_object) {
      // The three tables shift together, so that index i still means the same level in each and
      // Values stays one longer. The zeros are placeholders until the tables are filled below.
      Levels.insert(Levels.begin(), HLODLevelClass());
      Costs.insert(Costs.begin(), 0.0f);
      Values.insert(Values.begin(), 0.0f);
      Add_Lod_Model(0, null_object, 0);
      null_object->Release_Ref();
    }
  } else if (!include && Has_Null_Level()) {
    for (const HLODModelEntry& e : Levels.front().Models) {
      e.Model->Set_Container(nullptr);
      e.Model->Release_Ref();
    }
    if (Levels.size() == 1) {
      // The only level stays, emptied: an HLOD always has a current level.
      Levels.front().Models.clear();
    } else {
      Levels.erase(Levels.begin());
      Costs.erase(Costs.begin());
      Values.erase(Values.begin());
      // The last number may be gone: at level 2 of 3, two levels are left and the current one
      // becomes 1, which is the same level under its new number.
      CurrentLevel = std::min(CurrentLevel, Get_Lod_Count() - 1);
    }
  }
  const int least = Fill_LOD_Tables(1.0f, Values.data(), Costs.data());
  if (CurrentLevel < least) Set_LOD_Level(least);
}

int HLODClass::Get_Placeholder_Count() const { return Placeholders ? Placeholders->Count() : 0; }

bool HLODClass::Get_Placeholder(int index, PlaceholderClass& out) {
  // Cleared first, so that a failed call leaves an empty name and the identity instead of old
  // contents.
  out.Name = "";
  out.Transform = Matrix3x4::Identity;
  if (!Placeholders || REPORT_IF(index < 0 || index >= Placeholders->Count())) return false;
  const BonePlaceholderListClass::Record& record = Placeholders->Get(index);
  // Also catches a model without a tree, and pivot numbers too large for an int, which turn
  // negative here.
  if (!Valid_Pivot(int(record.Pivot))) {
    DEBUG_WARN("hlod", "%s: placeholder %s is on pivot %u outside the tree", Get_Name(), record.Name,
               unsigned(record.Pivot));
    return false;
  }
  const Matrix3x4& world = Get_Transform();
  // Puts the tree in its bind pose under the object's transform, so the placeholder's place does
  // not depend on the animation. The animated pose is lost by this and has to be marked out of
  // date.
  Peek_HTree()->Update_Pivots(world);
  Invalidate_Pose();
  out.Transform = Get_HTree()->Get_Transform(int(record.Pivot));
  out.Name = record.Name;
  return true;
}
