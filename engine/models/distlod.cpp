/*
 * Turns a distance level-of-detail chunk into a definition and the definition into render objects.
 * The loader hands a definition that was read completely to a prototype, whose Create uses a
 * short-lived DistanceLODClass to make the models by name and then passes them on to an HLOD. As a
 * render object in its own right, DistanceLODClass holds one model per level and draws the one
 * CurrentLevel selects. Movement, animation, scaling and bone control go to every model, so a
 * level is up to date when it comes into view, while questions about bones, points and collision
 * go to the finest.
 */
#include "engine/models/distlod.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/models/hlod.h"
#include "engine/models/model_chunks.h"
#include "platform/kernel/byte_order.h"

DistanceLODLoaderClass TheDistanceLODLoader;

using modelchunks::Name_Field;
using modelchunks::Read_Record;

// Reads the header, then the levels in file order. A failure can leave the name and some levels
// filled in, so the caller has to discard the definition, as DistanceLODLoaderClass::Load does.
int DistanceLODDefClass::Load(ChunkReaderClass& reader) {
  Name.clear();
  Levels.clear();
  const uint32_t room = reader.Cur_Chunk_Length();
  uint8_t header[HEADER_SIZE];
  if (!Read_Record(reader, CHUNK_HEADER, header, HEADER_SIZE)) {
    DEBUG_WARN("distlod", "distance LOD without a readable header");
    return LOAD_ERROR;
  }
  Name = Name_Field(header + 4, 16);
  const uint32_t count = bytes::Get_LE32(header + 20) & 0xFFFFu;
  // Each level takes an 8-byte chunk header and a 40-byte record, and the LOD header takes 8 + 24,
  // so 3 levels need 3 * 48 + 32 = 176 bytes. Testing before the resize keeps a wrong count from
  // allocating levels the chunk cannot hold.
  if (uint64_t(count) * (8 + LEVEL_SIZE) + 8 + HEADER_SIZE > room) {
    DEBUG_WARN("distlod", "%s: %u levels announced where the chunk holds fewer", Name.c_str(), unsigned(count));
    return LOAD_ERROR;
  }
  Levels.resize(count);
  for (Level& level : Levels) {
    uint8_t rec[LEVEL_SIZE];
    if (!Read_Record(reader, CHUNK_LEVEL, rec, LEVEL_SIZE)) {
      DEBUG_WARN("distlod", "%s: a level is missing or short", Name.c_str());
      return LOAD_ERROR;
    }
    level.ModelName = Name_Field(rec, 32);
    level.NearDistance = bytes::Get_LE_Float(rec + 32);
    level.FarDistance = bytes::Get_LE_Float(rec + 36);
  }
  return LOAD_OK;
}

PrototypeClass* DistanceLODLoaderClass::Load(ChunkReaderClass& reader) const {
  auto* def = new DistanceLODDefClass;
  if (def->Load(reader) != DistanceLODDefClass::LOAD_OK) {
    delete def;
    return nullptr;
  }
  return new DistanceLODPrototypeClass(def);
}

RenderObjClass* DistanceLODPrototypeClass::Create() {
  ModelBuildGuard guard(Def->Get_Name());
  if (guard.Refused()) return nullptr;
  auto* dist = new DistanceLODClass(*Def);
  // Copied, because the pointer from Get_Name need not outlive dist, which is released before the
  // HLOD is built.
  const std::string name = dist->Get_Name();
  const int n = dist->Get_Num_Sub_Objects();
  std::vector<RenderObjClass*> list(size_t(n), nullptr);
  // Get_Sub_Object adds a reference, so the models outlive dist. The order is reversed: of 3
  // levels, level 0 lands in slot 2. A level without a model leaves a null entry.
  for (int i = 0; i < n; ++i) list[size_t(n - 1 - i)] = dist->Get_Sub_Object(i);
  // Has to come before the HLOD is built: the destructor sets each model's container to null and
  // would undo a container set by the HLOD.
  dist->Release_Ref();
  auto* hlod = new HLODClass(name.c_str(), list.data(), n);
  for (RenderObjClass* o : list)
    if (o) o->Release_Ref();
  return hlod;
}

// ------------------------------------------------------------------------------ render object

DistanceLODClass::DistanceLODClass(const DistanceLODDefClass& def) {
  Set_Name(def.Get_Name());
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Levels.resize(size_t(def.Get_Level_Count()));
  for (int i = 0; i < def.Get_Level_Count(); ++i) {
    const DistanceLODDefClass::Level& source = def.Get_Level(i);
    Level& level = Levels[size_t(i)];
    // A level whose model cannot be made keeps its slot with a null Model, so level numbers still
    // match the definition. Code that uses Current or Finest therefore has to test for null.
    level.Model = assets ? assets->Create_Render_Obj(source.ModelName.c_str()) : nullptr;
    if (level.Model) {
      level.Model->Set_Container(this);
    } else {
      DEBUG_WARN("distlod", "%s: model %s of level %d cannot be made", Get_Name(), source.ModelName.c_str(), i);
    }
    level.NearDistance = source.NearDistance;
    level.FarDistance = source.FarDistance;
  }
  Collect_Sub_Object_Flags();
  Refresh_Local_Bounds();
}

DistanceLODClass::DistanceLODClass(const DistanceLODClass& source)
    : CompositeRenderObjClass(source), CurrentLevel(source.CurrentLevel) {
  // The copy gets its own clones, contained by the copy and not by the source, and starts on the
  // level the source was showing.
  Levels.resize(source.Levels.size());
  for (size_t i = 0; i < Levels.size(); ++i) {
    Levels[i].NearDistance = source.Levels[i].NearDistance;
    Levels[i].FarDistance = source.Levels[i].FarDistance;
    Levels[i].Model = source.Levels[i].Model ? source.Levels[i].Model->Clone() : nullptr;
    if (Levels[i].Model) Levels[i].Model->Set_Container(this);
  }
  Refresh_Local_Bounds();
}

DistanceLODClass::~DistanceLODClass() {
  // Callers of Get_Sub_Object may still hold references to a model, so its container is cleared
  // first; otherwise it would point to a destroyed object.
  For_Each_Model([](RenderObjClass* m) {
    m->Set_Container(nullptr);
    m->Release_Ref();
  });
  Levels.clear();
}

int DistanceLODClass::Get_Num_Polys() const { return Current() ? Current()->Get_Num_Polys() : 0; }

// The caller receives a reference it must release. Null means an index out of range or a level
// without a model.
RenderObjClass* DistanceLODClass::Get_Sub_Object(int index) const {
  if (index < 0 || index >= int(Levels.size())) return nullptr;
  RenderObjClass* m = Levels[size_t(index)].Model;
  if (m) m->Add_Ref();
  return m;
}

// Moves CurrentLevel by at most one step per call, so a camera that jumps across two bands needs
// two calls to reach the right level.
void DistanceLODClass::Update_Level(const Vector3& camera) {
  if (Levels.empty()) return;
  RenderObjClass* current = Current();
  // Measured from the centre of the model on show; a level without a model falls back to the
  // object's own position.
  const Vector3 c = current ? current->Get_Bounding_Sphere().Center : Get_Transform().Get_Translation();
  float d[3] = {std::fabs(camera.x - c.x), std::fabs(camera.y - c.y), std::fabs(camera.z - c.z)};
  std::sort(d, d + 3);
  // Estimates the length without a square root from the sorted axis distances. An offset of (3, 4,
  // 0) gives 4 + 0.34375 * 3 + 0.25 * 0 = 5.03, where the exact length is 5.
  const float e = d[2] + 0.34375f * d[1] + 0.25f * d[0];
  int next = CurrentLevel;
  // Only the band of the current level is tested, so overlapping bands prevent flicker: if level 0
  // ends at 50 and level 1 begins at 40, an estimate of 45 keeps whichever is showing. The index
  // tests keep CurrentLevel within Levels.
  if (e < Levels[size_t(CurrentLevel)].NearDistance) {
    if (CurrentLevel > 0) next = CurrentLevel - 1;
  } else if (e > Levels[size_t(CurrentLevel)].FarDistance && CurrentLevel < int(Levels.size()) - 1) {
    next = CurrentLevel + 1;
  }
  if (next == CurrentLevel) return;
  // The old model must be reported as removed and the new one as added, in step with CurrentLevel;
  // without a scene only the index changes.
  if (Scene && current) current->Notify_Removed(Scene);
  CurrentLevel = next;
  if (Scene && Current()) Current()->Notify_Added(Scene);
}

void DistanceLODClass::Render(RenderContextClass& context) {
  // A hidden object returns before the level update, so this call leaves its level as it was.
  if (!Is_Shown()) return;
  Update_Level(context.Camera.Get_Position());
  if (Current()) Current()->Render(context);
}

void DistanceLODClass::Render_Special_Pass(SpecialRenderContextClass& context) {
  Update_Level(context.Camera.Get_Position());
  if (Current()) Current()->Render_Special_Pass(context);
}

void DistanceLODClass::Set_Transform(const Matrix3x4& m) {
  CompositeRenderObjClass::Set_Transform(m);
  // Models not on show are moved too, since a later level change does not place them and the
  // finest answers collision tests at any distance.
  For_Each_Model([&](RenderObjClass* model) { model->Set_Transform(m); });
}

void DistanceLODClass::Set_Position(const Vector3& position) {
  CompositeRenderObjClass::Set_Position(position);
  For_Each_Model([&](RenderObjClass* model) { model->Set_Position(position); });
}

bool DistanceLODClass::Attach_To_Bone(RenderObjClass* object, int bone_index) {
  if (!object) return false;
  if (object->Class_ID() == CLASSID_DISTLOD) {
    const int theirs = object->Get_Num_Sub_Objects();
    for (int i = 0; i < int(Levels.size()) && theirs > 0; ++i) {
      // Pairs levels by index and repeats the other object's last level when it has fewer: 4
      // levels here against 2 there use parts 0, 1, 1, 1.
      RenderObjClass* part = object->Get_Sub_Object(std::min(i, theirs - 1));
      if (part && Levels[size_t(i)].Model) Levels[size_t(i)].Model->Attach_To_Bone(part, bone_index);
      if (part) part->Release_Ref();
    }
  } else if (Finest()) {
    Finest()->Attach_To_Bone(object, bone_index);
  }
  return false;
}

void DistanceLODClass::Set_Animation(HAnimComboClass* combo) {
  // Every level plays the same animation, so a change of level does not change the motion.
  For_Each_Model([&](RenderObjClass* m) { m->Set_Animation(combo); });
}
void DistanceLODClass::Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1,
                                     float percentage) {
  For_Each_Model([&](RenderObjClass* m) { m->Set_Animation(anim0, frame0, anim1, frame1, percentage); });
}
void DistanceLODClass::Set_Animation(HAnimClass* anim, float frame, int play_mode) {
  For_Each_Model([&](RenderObjClass* m) { m->Set_Animation(anim, frame, play_mode); });
}
void DistanceLODClass::Set_Animation() {
  For_Each_Model([](RenderObjClass* m) { m->Set_Animation(); });
}
// This and the bone queries below ask the finest model whatever level is drawn, so the answers do
// not change with the camera distance.
HAnimClass* DistanceLODClass::Peek_Animation() const { return Finest() ? Finest()->Peek_Animation() : nullptr; }
int DistanceLODClass::Get_Num_Bones() const { return Finest() ? Finest()->Get_Num_Bones() : 0; }
const char* DistanceLODClass::Get_Bone_Name(int bone_index) const {
  return Finest() ? Finest()->Get_Bone_Name(bone_index) : nullptr;
}
int DistanceLODClass::Get_Bone_Index(const char* bone_name) const {
  return Finest() ? Finest()->Get_Bone_Index(bone_name) : 0;
}
const Matrix3x4& DistanceLODClass::Get_Bone_Transform(const char* bone_name) {
  return Finest() ? Finest()->Get_Bone_Transform(bone_name) : Get_Transform();
}
const Matrix3x4& DistanceLODClass::Get_Bone_Transform(int bone_index) {
  return Finest() ? Finest()->Get_Bone_Transform(bone_index) : Get_Transform();
}
void DistanceLODClass::Take_Bone_Control(int bone_index) {
  // The same bone number goes to every model, so the levels must number their bones alike for this
  // to reach the same bone in each.
  For_Each_Model([&](RenderObjClass* m) { m->Take_Bone_Control(bone_index); });
}
void DistanceLODClass::Release_Bone_Control(int bone_index) {
  For_Each_Model([&](RenderObjClass* m) { m->Release_Bone_Control(bone_index); });
}
bool DistanceLODClass::Is_Bone_Controlled(int bone_index) const {
  return Finest() && Finest()->Is_Bone_Controlled(bone_index);
}
void DistanceLODClass::Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) {
  For_Each_Model([&](RenderObjClass* model) { model->Set_Controlled_Bone_Transform(bone_index, m, world_space); });
}

bool DistanceLODClass::Cast_Ray(RayCastTestClass& test) {
  // The collision mask of this object is tested before the finest model is asked, so a hit does
  // not depend on the level being drawn.
  return Finest() && (test.CollisionType & Get_Collision_Type()) != 0 && Finest()->Cast_Ray(test);
}
bool DistanceLODClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  return Finest() && (test.CollisionType & Get_Collision_Type()) != 0 && Finest()->Cast_AABox(test);
}
bool DistanceLODClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  return Finest() && (test.CollisionType & Get_Collision_Type()) != 0 && Finest()->Cast_OBBox(test);
}

int DistanceLODClass::Get_Num_Points() const { return Finest() ? Finest()->Get_Num_Points() : 0; }
void DistanceLODClass::Get_Point(int index, Vector3& point) const {
  if (Finest()) Finest()->Get_Point(index, point);
}
void DistanceLODClass::Scale(float x, float y, float z) {
  // Scales the models only; the near and far distances keep their values.
  For_Each_Model([&](RenderObjClass* m) { m->Scale(x, y, z); });
}
void DistanceLODClass::Scale(float factor) {
  For_Each_Model([&](RenderObjClass* m) { m->Scale(factor); });
}
