// Fuzz entry for the readers of hierarchical models: the input is read as a Q3D file into a fresh
// asset manager that knows trees, animations, hierarchy models (0x300), distance LODs (0x400),
// collections (0x420), aggregates (0x600) and HLODs (0x700). Every model the file holds is then made,
// drawn, moved through its levels, asked for its parts, placeholders and bounds, copied, scaled and
// handed to the LOD optimizer; aggregate definitions are written back and read again. Nothing may
// crash, hang or read outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library engine_models. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_HLOD_Chunks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"
#include "engine/models/aggregate.h"
#include "engine/models/collect.h"
#include "engine/models/distlod.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "engine/models/predlod.h"
#include "tests/support/chunk_buffer.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

// The input as a file the asset manager can open.
class InputFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  bool Open(int) override {
    Pos = 0;
    return true;
  }
};

void Exercise_HLOD(HLODClass& h, CameraClass& camera) {
  if (h.Get_Lod_Count() < 1) Broken();
  for (int level = -1; level <= h.Get_Lod_Count(); ++level) {
    h.Set_LOD_Level(level);
    if (h.Get_LOD_Level() < 0 || h.Get_LOD_Level() >= h.Get_Lod_Count()) Broken();
    for (int i = -1; i <= h.Get_Lod_Model_Count(level); ++i) {
      h.Peek_Lod_Model(level, i < 0 ? 0 : i);
      h.Get_Lod_Model_Bone(level, i < 0 ? 0 : i);
    }
    h.Get_Max_Screen_Size(level);
  }
  for (int i = 0; i < h.Get_Placeholder_Count() && i < 64; ++i) {
    PlaceholderClass p;
    h.Get_Placeholder(i, p);
  }
  h.Increment_LOD();
  h.Decrement_LOD();
  h.Get_Cost();
  h.Get_Value();
  h.Get_Value_If_Finer();
  h.Set_Null_Level(true);
  h.Set_Null_Level(false);
  h.Set_Null_Level(false);
  RenderObjClass* current = h.Get_Current_LOD();
  if (current) current->Release_Ref();
  h.Set_Max_Screen_Size(0, 0.5f);
  h.Register_With_LOD_Optimizer(&camera);
}

void Exercise(RenderObjClass& o, CameraClass& camera, SceneClass& scene) {
  scene.Add_Render_Object(&o);
  o.Set_Position(Vector3(0, 0, -10));
  RenderContextClass context(camera);
  o.Render(context);
  SpecialRenderContextClass special(camera, 1);
  o.Render_Special_Pass(special);
  o.Get_Num_Polys();
  o.Get_Bounding_Sphere();
  o.Get_Bounding_Box();
  o.Refresh_Local_Bounds();
  for (int i = 0; i < o.Get_Num_Sub_Objects() && i < 256; ++i) {
    RenderObjClass* sub = o.Get_Sub_Object(i);
    if (sub) {
      o.Get_Sub_Object_Bone(sub);
      sub->Release_Ref();
    }
  }
  for (int bone = -1; bone <= o.Get_Num_Bones() && bone < 64; ++bone) o.Get_Num_Sub_Objects_On_Bone(bone);
  Vector3 point;
  for (int i = -1; i <= o.Get_Num_Points() && i < 64; ++i) o.Get_Point(i, point);
  if (o.Class_ID() == RenderObjClass::CLASSID_HLOD) Exercise_HLOD(static_cast<HLODClass&>(o), camera);
  if (o.Class_ID() == RenderObjClass::CLASSID_COLLECTION) {
    auto& c = static_cast<CollectionClass&>(o);
    PlaceholderClass p;
    for (int i = -1; i <= c.Get_Placeholder_Count() && i < 64; ++i) c.Get_Placeholder(i, p);
    c.Get_Point_Count();
  }
  RenderObjClass* copy = o.Clone();
  if (copy) {
    copy->Scale(2.0f);
    copy->Render(context);
    copy->Release_Ref();
  }
  o.Render(context);
  scene.Remove_Render_Object(&o);
}

}  // namespace

extern "C" int Tess_Fuzz_HLOD_Chunks(const uint8_t* data, size_t size) {
  static const bool ready = (QFMath::Init(), true);
  (void)ready;
  HTreeClass::Install_Asset_Hooks();
  HAnimClass::Install_Asset_Hooks();
  HLODClass::Install_Asset_Hooks();
  PredictiveLODOptimizerClass::Install_Hooks();
  {
    QF3DAssetManager assets;
    MemoryFile file(data, size);
    ChunkReaderClass reader(&file);
    while (reader.Open_Chunk()) {
      if (reader.Cur_Chunk_ID() == AggregateDefClass::CHUNK_AGGREGATE) {
        // Whatever loads is written back and must read again alike.
        AggregateDefClass def;
        if (def.Load(reader) == AggregateDefClass::OK) {
          MemoryFile out;
          ChunkWriterClass writer(&out);
          if (def.Save(writer) != AggregateDefClass::OK) Broken();
          MemoryFile in(out.Data);
          ChunkReaderClass again(&in);
          AggregateDefClass back;
          if (!again.Open_Chunk() || back.Load(again) != AggregateDefClass::OK) Broken();
          if (back.Get_Record_Count() != def.Get_Record_Count()) Broken();
        }
      }
      reader.Close_Chunk();
    }
    InputFile input(data, size);
    assets.Load_3D_Assets(input);
    std::vector<std::string> names;
    RenderObjIterator* it = assets.Create_Render_Obj_Iterator();
    for (it->First(); !it->Is_Done() && names.size() < 64; it->Next()) names.push_back(it->Current_Item_Name());
    assets.Release_Iterator(it);
    CameraClass* camera = new CameraClass;
    SceneClass* scene = new SceneClass;
    PredictiveLODOptimizerClass::Clear();
    for (const std::string& name : names) {
      RenderObjClass* o = assets.Create_Render_Obj(name.c_str());
      if (!o) continue;
      Exercise(*o, *camera, *scene);
      o->Release_Ref();
    }
    PredictiveLODOptimizerClass::Optimize_LODs(100.0f);
    scene->Release_Ref();
    camera->Release_Ref();
  }
  PredictiveLODOptimizerClass::Free();
  HLODClass::Remove_Asset_Hooks();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_HLOD_Chunks(data, size); }
#endif
