#pragma once
// BoxTreeCullSystemClass: the cull system for mostly static sets of objects. A binary tree of
// axis-aligned boxes in which every object hangs at the deepest node whose box contains its cull box.
// New objects are placed by descending from the root; Re_Partition rebuilds a balanced tree by
// splitting the objects along axis-aligned planes chosen by a cost estimate.
//
// Nodes and links come from two module-wide pools (blocks of 256, each pool under its own spin lock)
// shared by every box tree; the tree itself is used on the main thread only.
//
// Saved form (chunks): 0x1 holding the u32 version 0x10000; then one chunk 0x101 per node in
// pre-order (node, its front subtree, its back subtree), holding chunk 0x104 (micro-chunk 0: box
// centre x, y, z, extent x, y, z as floats and a u32 whose bit 0 says a front child follows and bit 1
// a back child; micro-chunk 1: UserData) and chunk 0x103 (Save_Node_Contents of a derived system).
// Loading also accepts chunk 0x102 holding the 28 bytes directly in place of 0x104. Objects are not
// saved; their owners add them again. A node box must have extents of 0 or more and lie within
// NODE_COORDINATE_LIMIT of the origin on every axis (so that growing it by the objects placed later
// stays finite); a node box outside that is damage.

#include <cstdint>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/cull_pool.h"
#include "engine/math/cullsys.h"
#include "engine/math/sphere.h"

struct BoxTreeNodeStruct {
  int32_t Index = 0;  // pre-order number: root 0, then the front subtree, then the back subtree
  AlignedBoxClass Box{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
  BoxTreeNodeStruct* Parent = nullptr;
  BoxTreeNodeStruct* Front = nullptr;
  BoxTreeNodeStruct* Back = nullptr;
  Cullable* ObjectList = nullptr;  // the objects chain through their links
  uint32_t UserData = 0;           // saved and loaded with the node; never set by the tree
};

class BoxTreeLinkClass : public CullLinkClass {
 public:
  explicit BoxTreeLinkClass(CullSystemClass* system) : CullLinkClass(system) {}

  BoxTreeNodeStruct* Node = nullptr;
  Cullable* NextObject = nullptr;
};

class BoxTreeCullSystemClass : public CullSystemClass {
 public:
  enum : uint32_t {
    CHUNKID_VERSION = 0x1,
    CHUNKID_NODE = 0x101,
    CHUNKID_NODE_BOX_OLD = 0x102,
    CHUNKID_NODE_CONTENTS = 0x103,
    CHUNKID_NODE_INFO = 0x104,
    BOXTREE_VERSION = 0x10000,
  };
  enum : uint8_t { MICROCHUNKID_NODE_BOX = 0, MICROCHUNKID_USER_DATA = 1 };
  enum : uint32_t { NODE_HAS_FRONT = 1, NODE_HAS_BACK = 2 };
  static constexpr uint32_t NODE_RECORD_SIZE = 28;
  static constexpr float NODE_COORDINATE_LIMIT = 1.0e30f;

  BoxTreeCullSystemClass();
  // Unlinks every object (releasing the tree's reference) and returns every node to the pool.
  ~BoxTreeCullSystemClass() override;

  using CullSystemClass::Collect_Objects;
  void Collect_Objects(const FrustumClass& frustum) override;
  void Collect_Objects(const OrientedBoxClass& box) override;
  void Collect_Objects(const AlignedBoxClass& box) override;
  void Collect_Objects(const Vector3& point) override;
  void Update_Culling(Cullable* obj) override;
  virtual void Collect_Objects(const SphereClass& sphere);

  // Reads a saved tree in place of the current one. Objects still in the tree are placed again from
  // the root of the loaded tree. Data that does not start with version 0x10000, or that is damaged,
  // leaves a single empty root; false then (with a report when the data is damaged).
  virtual bool Load(ChunkReaderClass& cload);
  virtual bool Save(ChunkWriterClass& csave);
  // Per-node data of a derived system; nothing here.
  virtual bool Load_Node_Contents(BoxTreeNodeStruct* /*node*/, ChunkReaderClass& /*cload*/) { return true; }
  virtual bool Save_Node_Contents(BoxTreeNodeStruct* /*node*/, ChunkWriterClass& /*csave*/) { return true; }

  // Links the object, takes a reference on it and returns its new reference count. With index -1 the
  // object is placed from the root; with a node index it goes to the head of that node's list and no
  // box changes. An object already in a system is left where it is (reported).
  int Add_Object(Cullable* obj, int node_index = -1);
  void Remove_Object(Cullable* obj);

  // Rebuilds the tree over the current objects.
  void Re_Partition();

  int Get_Object_Count() const { return ObjectCount; }
  int Get_Node_Count() const { return NodeCount; }
  BoxTreeNodeStruct* Get_Root() const { return RootNode; }
  // The node with the pre-order index, or null.
  BoxTreeNodeStruct* Get_Node(int index) const;
  // The node the object hangs at, or null when the object is not in this tree.
  BoxTreeNodeStruct* Get_Object_Node(const Cullable* obj) const;

  // Live nodes and links of the module-wide pools (for leak checks).
  static int Get_Pool_Node_Count();
  static int Get_Pool_Link_Count();

 private:
  BoxTreeLinkClass* Get_Link(const Cullable* obj) const;
  void Insert_From_Root(Cullable* obj);
  void Link_Into_Node(Cullable* obj, BoxTreeNodeStruct* node);
  void Unlink_From_Node(Cullable* obj);
  void Split_Node(BoxTreeNodeStruct* node);
  void Rebuild_Node_Table();
  void Add_Subtree(BoxTreeNodeStruct* node);
  // Takes every object out of the tree (links kept, Node cleared) in the order root list, front
  // subtree, back subtree.
  std::vector<Cullable*> Detach_All_Objects();
  void Free_Tree(BoxTreeNodeStruct* node);
  bool Load_Tree(ChunkReaderClass& cload);
  bool Load_Node(ChunkReaderClass& cload, BoxTreeNodeStruct* node, uint32_t& flags);

  BoxTreeNodeStruct* RootNode = nullptr;
  int32_t ObjectCount = 0;
  int32_t NodeCount = 0;
  std::vector<BoxTreeNodeStruct*> NodeTable;
};
