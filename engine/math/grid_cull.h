#pragma once
// GridCullSystemClass: the cull system for moving objects. A uniform grid of cells over a fixed
// axis-aligned region; each object is filed in the cell that holds its cull-box centre, or in the
// overflow list when its extent is larger than MaxObjectExtent on some axis or its centre lies outside
// the region. Moving an object is a relink between two cell lists.
//
// Queries enlarge their bounds by MaxObjectExtent, visit the cells those bounds cover (x fastest, then
// y, then z), test each object there, then test every object of the overflow list.
//
// Links come from a module-wide pool (blocks of 256 under a spin lock); the grid itself is used on
// the main thread only.
//
// Saved form (chunks): 0x1 holding the u32 version 0x10000 (not compared on loading); 0x100 holding
// 52 bytes: MinCellSize x, y, z, Origin x, y, z, CellSize x, y, z (floats), CellCount nx, ny, nz
// (s32), MaxObjectExtent (float). CellLimit and the objects are not saved. Loading checks every
// value before it changes anything: cell counts of at least 1 whose product stays within CellLimit,
// finite sizes, cell sizes above 0.

#include <cstdint>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/cull_pool.h"
#include "engine/math/cullsys.h"

class GridLinkClass : public CullLinkClass {
 public:
  explicit GridLinkClass(CullSystemClass* system) : CullLinkClass(system) {}

  int32_t CellIndex = -1;  // -1: the overflow list
  Cullable* Prev = nullptr;
  Cullable* Next = nullptr;
};

class GridCullSystemClass : public CullSystemClass {
 public:
  enum : uint32_t { CHUNKID_VERSION = 0x1, CHUNKID_GRID = 0x100, GRID_VERSION = 0x10000 };
  static constexpr uint32_t GRID_RECORD_SIZE = 52;
  static constexpr int32_t DEFAULT_CELL_LIMIT = 16384;
  static constexpr int32_t OVERFLOW_CELL = -1;

  // Minimum cell size (10, 10, 10), maximum object extent 15, cell limit 16384, then a partition of
  // (-100, -100, -100) to (100, 100, 100).
  GridCullSystemClass();
  // Frees the cells; objects still in the grid are unlinked and the grid's references released.
  ~GridCullSystemClass() override;

  using CullSystemClass::Collect_Objects;
  void Collect_Objects(const FrustumClass& frustum) override;
  void Collect_Objects(const OrientedBoxClass& box) override;
  void Collect_Objects(const AlignedBoxClass& box) override;
  void Collect_Objects(const Vector3& point) override;
  // Moves the object to the head of its new cell's list when its cell changed.
  void Update_Culling(Cullable* obj) override;

  // Lays a new grid over min..max (an axis narrower than 1 is widened by MinCellSize on both sides)
  // and files every object again. The collection is emptied.
  virtual void Re_Partition(const Vector3& min, const Vector3& max, float max_object_extent);
  // False, with a report and the grid unchanged, when the data is missing or damaged.
  virtual bool Load(ChunkReaderClass& cload);
  virtual bool Save(ChunkWriterClass& csave);
  virtual int Get_Object_Count() const { return ObjectCount; }

  // Links the object, takes a reference on it and returns its new reference count. An object already
  // in a system is left where it is (reported).
  int Link_Object(Cullable* obj);
  void Unlink_Object(Cullable* obj);

  const Vector3& Get_Min_Cell_Size() const { return MinCellSize; }
  float Get_Max_Object_Extent() const { return MaxObjectExtent; }
  int Get_Cell_Limit() const { return CellLimit; }
  const Vector3& Get_Origin() const { return Origin; }
  const Vector3& Get_Cell_Size() const { return CellSize; }
  const Vector3& Get_Inv_Cell_Size() const { return InvCellSize; }
  // Cells along axis 0, 1 or 2.
  int Get_Cell_Count(int axis) const { return CellCount[axis]; }
  int Get_Total_Cell_Count() const { return static_cast<int>(Cells.size()); }
  // The object's cell index (OVERFLOW_CELL for the overflow list), or -2 when it is not in this grid.
  int Get_Object_Cell(const Cullable* obj) const;
  // The first object of a cell's list (OVERFLOW_CELL: the overflow list); the rest follow Next.
  Cullable* Peek_Cell(int cell_index) const;
  static Cullable* Next_In_Cell(const Cullable* obj);

  static int Get_Pool_Link_Count();

 private:
  GridLinkClass* Get_Link(const Cullable* obj) const;
  int Compute_Cell(const AlignedBoxClass& box) const;
  Cullable*& List_Head(int cell_index);
  void Insert_Into_List(Cullable* obj, int cell_index);
  void Remove_From_List(Cullable* obj);
  // Visits the cells that the query bounds (enlarged by MaxObjectExtent) cover, then the overflow list.
  template <class Test>
  void Collect_In_Bounds(const Vector3& bounds_min, const Vector3& bounds_max, Test test);
  // Takes every object out of its list (links kept).
  std::vector<Cullable*> Detach_All_Objects();

  Vector3 MinCellSize{10.0f, 10.0f, 10.0f};
  float MaxObjectExtent = 15.0f;
  int32_t CellLimit = DEFAULT_CELL_LIMIT;
  Vector3 Origin;
  Vector3 CellSize;
  Vector3 InvCellSize;
  int32_t CellCount[3] = {1, 1, 1};
  std::vector<Cullable*> Cells;
  Cullable* OverflowList = nullptr;
  int32_t ObjectCount = 0;
};
