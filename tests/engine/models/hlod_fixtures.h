/*
 * Turns short descriptions of models into bytes, loads them through the asset manager and lets a
 * test see what the finished model does to its parts. Load() hands a ChunkWriterClass to the
 * Write_ functions and reads the result back; Add_Probe() supplies parts by name and Make() builds
 * the model, so Make() comes last. Announced counts may differ from the records written, which is
 * how malformed input is made.
 */
#pragma once
// Chunks of hierarchical models (0x300 hierarchy model, 0x400 distance LOD, 0x420 collection, 0x600
// aggregate, 0x700 HLOD) written with the chunk writer, probe render objects that record what is
// asked of them, and an asset manager holding the tree "Skel" (anim_fixtures.h) and probe prototypes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "anim_fixtures.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/math/qfmath.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "engine/models/predlod.h"
#include "tests/support/chunk_buffer.h"

namespace hlodtest {

using animtest::Chunk;
using animtest::Put16;
using animtest::Put32;
using animtest::PutF;

// A name in a zeroed field of the given size (cut to fit, the last byte left zero).
inline void Put_Field(Bytes& b, const std::string& name, size_t size) {
  const size_t at = b.size();
  b.resize(at + size, 0);
  // Copies at most size - 1 bytes, so an 18-character name in a 16-byte field keeps its first 15.
  // The size must be at least 1, since size - 1 would wrap round for 0.
  std::memcpy(b.data() + at, name.data(), std::min(name.size(), size - 1));
}

// ---- 0x300 ----
struct Node {
  uint32_t id;  // 0x302, 0x303 or 0x304
  std::string name;
  // Written as given; for version 0x20000 the tests expect 3 to be read as 4 and 0xFFFF as 0, the
  // root.
  uint16_t pivot;
};
// The header record takes 4 + 16 + 16 + 2 + 2 = 40 bytes and each node 16 + 2 = 18. A negative
// header_count announces the real number of nodes; 1 with three nodes makes the two disagree.
// Points are loose floats, three to a point, and their number is not checked.
inline void Write_HModel(ChunkWriterClass& w, uint32_t version, const std::string& name, const std::string& tree,
                         const std::vector<Node>& nodes, int header_count = -1, const std::vector<float>& points = {}) {
  w.Begin_Chunk(0x300);
  Bytes h;
  Put32(h, version);
  Put_Field(h, name, 16);
  Put_Field(h, tree, 16);
  Put16(h, header_count < 0 ? uint32_t(nodes.size()) : uint32_t(header_count));
  Put16(h, 0);
  Chunk(w, 0x301, h);
  for (const Node& n : nodes) {
    Bytes b;
    Put_Field(b, n.name, 16);
    Put16(b, n.pivot);
    Chunk(w, n.id, b);
  }
  if (!points.empty()) {
    Bytes p;
    for (float f : points) PutF(p, f);
    Chunk(w, 0x440, p);
  }
  w.End_Chunk();
}

// ---- 0x700 ----
struct Entry {
  std::string name;
  uint32_t pivot;
};
struct Array {
  std::vector<Entry> entries;
  float max_screen_size = 3.4028235e38f;
  int header_count = -1;  // the count the array header announces (-1: the entries')
};
// Levels, aggregates (0x705) and placeholders (0x706) share this layout. A record is 4 + 32 = 36
// bytes with the pivot before the name, the reverse of a 0x300 node.
inline void Write_Array(ChunkWriterClass& w, uint32_t id, const Array& a) {
  w.Begin_Chunk(id);
  Bytes h;
  Put32(h, a.header_count < 0 ? uint32_t(a.entries.size()) : uint32_t(a.header_count));
  PutF(h, a.max_screen_size);
  Chunk(w, 0x703, h);
  for (const Entry& e : a.entries) {
    Bytes b;
    Put32(b, e.pivot);
    Put_Field(b, e.name, 32);
    Chunk(w, 0x704, b);
  }
  w.End_Chunk();
}
// Writes the header record alone, so the caller must have begun the 0x700 chunk. Tests call it
// directly to place aggregates between two levels, an order Write_HLOD() does not produce.
inline void Write_HLOD_Header(ChunkWriterClass& w, const std::string& name, const std::string& tree, uint32_t levels) {
  Bytes h;
  Put32(h, 0x10000);
  Put32(h, levels);
  Put_Field(h, name, 16);
  Put_Field(h, tree, 16);
  Chunk(w, 0x701, h);
}
// The whole chunk: header, the levels (coarsest first), then the extra chunks (0x705 / 0x706).
inline void Write_HLOD(ChunkWriterClass& w, const std::string& name, const std::string& tree,
                       const std::vector<Array>& levels, const std::function<void(ChunkWriterClass&)>& extra = nullptr,
                       int header_levels = -1) {
  w.Begin_Chunk(0x700);
  Write_HLOD_Header(w, name, tree, header_levels < 0 ? uint32_t(levels.size()) : uint32_t(header_levels));
  for (const Array& a : levels) Write_Array(w, 0x702, a);
  // Runs while 0x700 is still open, so what it writes belongs to this model. Calling the empty
  // default would throw.
  if (extra) extra(w);
  w.End_Chunk();
}

// ---- 0x400 ----
struct DistLevel {
  std::string model;
  float near_distance, far_distance;
};
inline void Write_DistLOD(ChunkWriterClass& w, const std::string& name, const std::vector<DistLevel>& levels,
                          uint32_t header_count = 0xFFFFFFFFu) {
  w.Begin_Chunk(0x400);
  Bytes h;
  Put32(h, 0x10000);
  Put_Field(h, name, 16);
  // The largest uint32_t, not a negative number, asks for the real count here, so 0 can be
  // announced as it stands.
  Put32(h, header_count == 0xFFFFFFFFu ? uint32_t(levels.size()) : header_count);
  Chunk(w, 0x401, h);
  for (const DistLevel& l : levels) {
    Bytes b;
    Put_Field(b, l.model, 32);
    PutF(b, l.near_distance);
    PutF(b, l.far_distance);
    Chunk(w, 0x402, b);
  }
  w.End_Chunk();
}

// ---- 0x420 ----
inline Bytes Collection_Header(const std::string& name, uint32_t count) {
  Bytes h;
  Put32(h, 0x10000);
  Put_Field(h, name, 16);
  Put32(h, count);
  // The fields take 4 + 16 + 4 = 24 bytes; zeros fill the rest of the record.
  h.resize(32, 0);
  return h;
}
inline Bytes Object_Name(const std::string& name) {
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  return b;
}
// The 12 floats are the three axis columns and the translation.
inline Bytes Placeholder(const std::string& name, const std::vector<float>& floats, int name_length = -1) {
  // With 12 floats the name starts at byte 4 + 48 + 4 = 56 and has no closing zero, so only the
  // length before it marks its end. A name_length of 0 or more replaces the real one, true or not.
  Bytes b;
  Put32(b, 0);
  for (float f : floats) PutF(b, f);
  Put32(b, name_length < 0 ? uint32_t(name.size()) : uint32_t(name_length));
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// ---- 0x600 ----
inline void Write_Aggregate(ChunkWriterClass& w, const std::string& name, const std::string& base,
                            const std::vector<std::pair<std::string, std::string>>& parts, bool class_info,
                            uint32_t flags = 0) {
  w.Begin_Chunk(0x600);
  Bytes h;
  Put32(h, 0x10002);
  Put_Field(h, name, 16);
  Chunk(w, 0x601, h);
  Bytes info;
  Put_Field(info, base, 32);
  Put32(info, uint32_t(parts.size()));
  for (const auto& [part, bone] : parts) {
    Put_Field(info, part, 32);
    Put_Field(info, bone, 32);
  }
  Chunk(w, 0x602, info);
  if (class_info) {
    Bytes c;
    // 25 is the id the tests expect from HLODClass::Class_ID(). When class_info is false the whole
    // record is left out and flags has no effect.
    Put32(c, 25);
    Put32(c, flags);
    c.resize(20, 0);
    Chunk(w, 0x604, c);
  }
  w.End_Chunk();
}

// ---- probes ----
// What the probes were asked: names rendered, in order.
inline std::vector<std::string>& Render_Log() {
  // One log serves every probe in the process. SetUp() empties it, but a test that draws twice has
  // to clear it in between to see the second draw alone.
  static std::vector<std::string> log;
  return log;
}

// A render object with a name, a polygon count, a class id, a unit sphere and box around its origin
// (or none), that logs its draws and counts its scene notices and level settings.
class ProbeObj : public RenderObjClass {
 public:
  ProbeObj(std::string name, int polys, int class_id = CLASSID_MESH, float size = 1.0f)
      : Name(std::move(name)), Polys(polys), ClassId(class_id), Size(size) {}
  // The copy takes over the counters and settings gathered so far, so a clone need not start from
  // zero.
  RenderObjClass* Clone() const override { return new ProbeObj(*this); }
  int Class_ID() const override { return ClassId; }
  const char* Get_Name() const override { return Name.c_str(); }
  void Set_Name(const char* name) override { Name = name; }
  int Get_Num_Polys() const override { return Polys; }
  void Render(RenderContextClass&) override {
    if (Is_Shown()) Render_Log().push_back(Name);
  }
  void Notify_Added(SceneClass* scene) override {
    RenderObjClass::Notify_Added(scene);
    ++Added;
  }
  void Notify_Removed(SceneClass* scene) override {
    RenderObjClass::Notify_Removed(scene);
    ++Removed;
  }
  void Get_Local_Bounding_Sphere(SphereClass& s) const override { s = SphereClass({0, 0, 0}, Size); }
  // Size is a half-extent: with 1 the box runs from -1 to 1 on each axis.
  void Get_Local_Bounding_Box(AlignedBoxClass& b) const override { b = AlignedBoxClass({0, 0, 0}, {Size, Size, Size}); }
  void Set_LOD_Level(int level) override { LastLevel = level; }
  void Set_LOD_Bias(float bias) override { Bias = bias; }
  void Scale(float factor) override { Scaled *= factor; }

  std::string Name;
  int Polys;
  int ClassId;
  float Size;
  int Added = 0;
  int Removed = 0;
  // Levels count from 0 and an HLOD's bias is never below 0, so -1 here or in Bias shows that the
  // HLOD has set nothing.
  int LastLevel = -1;
  float Bias = -1.0f;
  float Scaled = 1.0f;
};

class ProbeProto : public PrototypeClass {
 public:
  ProbeProto(std::string name, int polys, int class_id = RenderObjClass::CLASSID_MESH, float size = 1.0f)
      : Name(std::move(name)), Polys(polys), ClassId(class_id), Size(size) {}
  const char* Get_Name() const override { return Name.c_str(); }
  int Get_Class_ID() const override { return ClassId; }
  RenderObjClass* Create() override { return new ProbeObj(Name, Polys, ClassId, Size); }

 private:
  std::string Name;
  int Polys;
  int ClassId;
  float Size;
};

// The cast is unchecked: the object must really be a ProbeObj, as parts made through Add_Probe()
// are.
inline ProbeObj* Probe(RenderObjClass* o) { return static_cast<ProbeObj*>(o); }

// A fresh asset manager with the tree "Skel" and the loaders of hierarchical models.
class ModelAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    QFMath::Init();
    // Blank tables drop what an earlier test set. The loaders must then be installed before Load()
    // reads the tree below.
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
    HTreeClass::Install_Asset_Hooks();
    HAnimClass::Install_Asset_Hooks();
    HLODClass::Install_Asset_Hooks();
    PredictiveLODOptimizerClass::Install_Hooks();
    Assets = std::make_unique<QF3DAssetManager>();
    Load([](ChunkWriterClass& w) { animtest::Write_Skel(w); });
    Render_Log().clear();
  }
  void TearDown() override {
    PredictiveLODOptimizerClass::Free();
    Assets.reset();
    HLODClass::Remove_Asset_Hooks();
    PredictiveLODOptimizerClass::Remove_Hooks();
    AssetHooks = AssetTypeHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }
  // Each call adds to the same manager. The body must end every chunk it begins, because the bytes
  // are read as soon as it returns.
  bool Load(const std::function<void(ChunkWriterClass&)>& body) {
    MemoryFile file;
    ChunkWriterClass w(&file);
    body(w);
    treetest::OpenableFile in(file.Data);
    return Assets->Load_3D_Assets(in);
  }
  void Add_Probe(const std::string& name, int polys, int class_id = RenderObjClass::CLASSID_MESH, float size = 1.0f) {
    // Add a probe before Make() builds a model naming it; parts that cannot be found are left out
    // of the model.
    Assets->Add_Prototype(new ProbeProto(name, polys, class_id, size));
  }
  template <class T = RenderObjClass>
  T* Make(const char* name) {
    // T must match what the named prototype creates, as nothing checks it. The caller releases the
    // object.
    return static_cast<T*>(Assets->Create_Render_Obj(name));
  }

  std::unique_ptr<QF3DAssetManager> Assets;
};

}  // namespace hlodtest
