#pragma once
// Hierarchy models: a tree name and a list of render objects, each bound to one pivot of the tree,
// as read from the Q3D chunk 0x300. The asset manager keeps a definition in a prototype named by it
// whose Create builds a one-level HLODClass (hlod.h). Also the point list (chunk 0x440) that
// hierarchy models and collections carry, and its reader.
//
// Chunk 0x300: header 0x301 (40 bytes: u32 version, char name[16], char tree name[16], u16 node
// count, 2 bytes padding), then one node per chunk 0x302, 0x303 or 0x304 (18 bytes: char name[16],
// u16 pivot) and an optional 0x440. Files older than version 0x30000 count pivots without the
// generated root: their pivot 0xFFFF becomes 0 and every other one moves up by one.

#include <cstdint>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class ChunkReaderClass;

// A shared list of points (reference counted; one reference at construction).
class PointListClass : public RefCountedClass {
 public:
  int Count() const { return int(Points.size()); }
  const Vector3& Get(int index) const { return Points[size_t(index)]; }
  void Add(const Vector3& point) { Points.push_back(point); }

 private:
  std::vector<Vector3> Points;
};

// Reads the open 0x440 chunk (12 bytes a point, x y z) into the list: 0, or 2 when a point is short
// (the points read so far stay).
int Read_Point_List(PointListClass& list, ChunkReaderClass& reader);

struct HierarchyModelNodeStruct {
  char RenderObjName[32];  // the model name, a period and the node's own name
  int PivotIdx;
};

class HierarchyModelDefClass {
 public:
  enum : uint32_t {
    CHUNK_HMODEL = 0x300,
    CHUNK_HEADER = 0x301,
    CHUNK_NODE = 0x302,
    CHUNK_COLLISION_NODE = 0x303,
    CHUNK_SKIN_NODE = 0x304,
    CHUNK_POINTS = 0x440,
  };
  static constexpr uint32_t HEADER_SIZE = 40;
  static constexpr uint32_t NODE_SIZE = 18;
  static constexpr uint32_t ROOT_PIVOT_VERSION = 0x30000;
  enum { LOAD_OK = 0, LOAD_ERROR = 1 };

  HierarchyModelDefClass() = default;
  HierarchyModelDefClass(const HierarchyModelDefClass&) = delete;
  HierarchyModelDefClass& operator=(const HierarchyModelDefClass&) = delete;
  ~HierarchyModelDefClass() { Free(); }

  // Fills the asset manager's hierarchy-model entries (chunk 0x300).
  static void Install_Asset_Hooks();
  static void Remove_Asset_Hooks();

  void Free();
  // Reads the sub-chunks of the open 0x300 chunk: 0 (an empty chunk is an empty definition), or 1
  // when the header is missing or short or a node is short. Nodes beyond the header's count are
  // reported and left out.
  int Load(ChunkReaderClass& reader);

  const char* Get_Name() const { return Name; }
  const char* Get_Model_Name() const { return ModelName; }
  const char* Get_Hierarchy_Name() const { return HierarchyName; }
  int Get_Node_Count() const { return int(Nodes.size()); }
  const HierarchyModelNodeStruct& Get_Node(int index) const { return Nodes[size_t(index)]; }
  // The definition's point list (no reference added), or null.
  PointListClass* Peek_Points() const { return Points; }

 private:
  char Name[32] = {};
  char ModelName[16] = {};
  char HierarchyName[16] = {};
  std::vector<HierarchyModelNodeStruct> Nodes;
  PointListClass* Points = nullptr;
};
