/*
 * Files objects in a uniform 3D grid by the centre of their cull box, so that a query walks only
 * the cells near it and then tests each box found there. Boxes that are too large, or centred
 * outside the grid, go to an overflow list that every query walks in full. The lists run through
 * the links the objects carry, and each link remembers its cell, so an object whose box changes
 * has to go through Update_Culling to be filed again. Re_Partition and Load change the grid under
 * its objects: they detach them all, set the new layout and file them again.
 */
#include "engine/math/grid_cull.h"

#include <cmath>

#include "base/report/debug_report.h"
#include "engine/math/colltest.h"
#include "platform/kernel/byte_order.h"

namespace {

CullPoolClass<GridLinkClass>& Link_Pool() {
  // Local statics are destroyed in the reverse of the order in which they were completed. The grid
  // constructor's call completes the pool before a static grid is complete, so that grid's
  // destructor can still use it.
  static CullPoolClass<GridLinkClass> pool;
  return pool;
}

// floor(v) clamped to 0..n-1; NaN gives 0.
int Clamped_Cell_Coord(float v, int n) {
  const float f = std::floor(v);
  // The negated comparison catches NaN as well as negative values. Both ends are settled while the
  // value is still a float, because converting one that does not fit an int is undefined. With n =
  // 8, -2.3 gives 0, 7.9 gives 7 and 12 gives 7.
  if (!(f >= 0.0f)) return 0;
  if (f >= static_cast<float>(n - 1)) return n - 1;
  return static_cast<int>(f);
}

bool Is_Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

GridCullSystemClass::GridCullSystemClass() {
  // The pool must outlive every grid, also grids that are static objects themselves.
  static_cast<void>(Link_Pool());
  Re_Partition(Vector3(-100.0f, -100.0f, -100.0f), Vector3(100.0f, 100.0f, 100.0f), 15.0f);
}

GridCullSystemClass::~GridCullSystemClass() {
  for (Cullable* obj : Detach_All_Objects()) Release_From_System(obj, Get_Link(obj), Link_Pool());
}

int GridCullSystemClass::Get_Pool_Link_Count() { return Link_Pool().Get_Live_Count(); }

// Null when the object has no link in this grid. The public methods check for that; the list
// helpers below use the result unchecked, so they may only be given objects that are linked here.
GridLinkClass* GridCullSystemClass::Get_Link(const Cullable* obj) const {
  return Link_In_System<GridLinkClass>(this, obj);
}

// Gives OVERFLOW_CELL for an object on the overflow list and -2 for one that has no link in this
// grid.
int GridCullSystemClass::Get_Object_Cell(const Cullable* obj) const {
  const GridLinkClass* link = Get_Link(obj);
  return link != nullptr ? link->CellIndex : -2;
}

Cullable* GridCullSystemClass::Peek_Cell(int cell_index) const {
  // Tested ahead of the range check, which covers only real cells. An index out of range gives
  // null, just as an empty cell does.
  if (cell_index == OVERFLOW_CELL) return OverflowList;
  if (cell_index < 0 || cell_index >= static_cast<int>(Cells.size())) return nullptr;
  return Cells[static_cast<size_t>(cell_index)];
}

Cullable* GridCullSystemClass::Next_In_Cell(const Cullable* obj) {
  // The cast gives null for a link of another kind, so an object held by a different sort of cull
  // system ends the walk.
  const auto* link = obj != nullptr ? dynamic_cast<const GridLinkClass*>(obj->Get_Cull_Link()) : nullptr;
  return link != nullptr ? link->Next : nullptr;
}

// --- placement --------------------------------------------------------------------------------------

int GridCullSystemClass::Compute_Cell(const AlignedBoxClass& box) const {
  for (int a = 0; a < 3; ++a) {
    // Queries widen their search by MaxObjectExtent and no more, so a larger box filed in a cell
    // could be missed. An extent equal to the limit still fits.
    if (box.Extent[a] > MaxObjectExtent) return OVERFLOW_CELL;
  }
  int index[3];
  for (int a = 0; a < 3; ++a) {
    const float f = std::floor((box.Center[a] - Origin[a]) * InvCellSize[a]);
    // Unlike the queries, this does not clamp: a centre outside the grid, on its upper face or NaN
    // goes to the overflow list. Passing the test also makes the cast below valid.
    if (!(f >= 0.0f && f < static_cast<float>(CellCount[a]))) return OVERFLOW_CELL;
    index[a] = static_cast<int>(f);
  }
  // x runs fastest, then y, then z. With 4 x 4 x 2 cells, (1, 2, 1) is 1 + 4 * (2 + 4 * 1) = 25.
  // Collect_In_Bounds uses the same formula and must stay in step with it.
  return index[0] + CellCount[0] * (index[1] + CellCount[1] * index[2]);
}

Cullable*& GridCullSystemClass::List_Head(int cell_index) {
  return cell_index == OVERFLOW_CELL ? OverflowList : Cells[static_cast<size_t>(cell_index)];
}

void GridCullSystemClass::Insert_Into_List(Cullable* obj, int cell_index) {
  GridLinkClass* link = Get_Link(obj);
  Cullable*& head = List_Head(cell_index);
  // Remove_From_List finds the list head through this index, so it must always name the list the
  // object is on.
  link->CellIndex = cell_index;
  link->Prev = nullptr;
  link->Next = head;
  if (head != nullptr) Get_Link(head)->Prev = obj;
  head = obj;
}

void GridCullSystemClass::Remove_From_List(Cullable* obj) {
  GridLinkClass* link = Get_Link(obj);
  if (link->Prev != nullptr) {
    Get_Link(link->Prev)->Next = link->Next;
  } else {
    // No predecessor means the object is the head, so the head itself has to move on.
    List_Head(link->CellIndex) = link->Next;
  }
  if (link->Next != nullptr) Get_Link(link->Next)->Prev = link->Prev;
  link->Prev = nullptr;
  link->Next = nullptr;
}

// Empties the lists but leaves each object its link, with an outdated CellIndex, and leaves
// ObjectCount alone. The caller must therefore file every returned object again or release it.
std::vector<Cullable*> GridCullSystemClass::Detach_All_Objects() {
  std::vector<Cullable*> objects;
  auto drain = [this, &objects](Cullable*& head) {
    for (Cullable* obj = head; obj != nullptr;) {
      GridLinkClass* link = Get_Link(obj);
      Cullable* next = link->Next;
      link->Prev = nullptr;
      link->Next = nullptr;
      objects.push_back(obj);
      obj = next;
    }
    head = nullptr;
  };
  for (Cullable*& head : Cells) drain(head);
  drain(OverflowList);
  return objects;
}

// --- objects ----------------------------------------------------------------------------------------

int GridCullSystemClass::Link_Object(Cullable* obj) {
  if (obj == nullptr) return 0;
  // A link to any cull system counts here, not only one to this grid. The object stays where it is
  // and its reference count is returned unchanged.
  if (obj->Get_Cull_Link() != nullptr) {
    Debug_Warn("GridCull", "Link_Object", TESS_SOURCE_NAME, __LINE__,
               "object is already in a cull system; not linked again");
    return obj->Num_Refs();
  }
  // The lambda files the object through Get_Link, so it depends on the link being in place when it
  // runs.
  return Attach_To_System(this, obj, Link_Pool(), ObjectCount,
                          [this](Cullable* o) { Insert_Into_List(o, Compute_Cell(o->Get_Cull_Box())); });
}

void GridCullSystemClass::Unlink_Object(Cullable* obj) {
  GridLinkClass* link = Get_Link(obj);
  if (link == nullptr) {
    G_ASSERT(obj == nullptr || obj->Get_Cull_Link() == nullptr);
    return;
  }
  // This reads the link's neighbours and cell index, so it has to come before the link is
  // released.
  Remove_From_List(obj);
  --ObjectCount;
  Release_From_System(obj, link, Link_Pool());
}

void GridCullSystemClass::Update_Culling(Cullable* obj) {
  GridLinkClass* link = Get_Link(obj);
  if (link == nullptr) return;
  const int cell = Compute_Cell(obj->Get_Cull_Box());
  // Movement within one cell needs no relinking, as queries read the box from the object itself.
  if (cell == link->CellIndex) return;
  Remove_From_List(obj);
  Insert_Into_List(obj, cell);
}

// --- partition --------------------------------------------------------------------------------------

void GridCullSystemClass::Re_Partition(const Vector3& min_in, const Vector3& max_in, float max_object_extent) {
  Reset_Collection();
  // Must run before the cells are replaced, since the old list heads are the only way to reach the
  // objects.
  std::vector<Cullable*> objects = Detach_All_Objects();

  G_ASSERT(Is_Finite(min_in) && Is_Finite(max_in));
  if (std::isnan(max_object_extent)) {
    Debug_Warn("GridCull", "Re_Partition", TESS_SOURCE_NAME, __LINE__, "maximum object extent is not a number; 0 used");
    // NaN would let every box into the cells, as no extent compares greater than it, and would
    // shrink every query to cell 0. With 0, any box that has a size goes to the overflow list,
    // where queries still find it.
    max_object_extent = 0.0f;
  }

  Vector3 min = min_in;
  Vector3 max = max_in;
  for (int a = 0; a < 3; ++a) {
    // A flat axis would get a cell size of 0 and an infinite inverse. With a minimum cell size of
    // 10, an axis from 5 to 5 becomes -5 to 15.
    if (max[a] - min[a] < 1.0f) {
      min[a] -= MinCellSize[a];
      max[a] += MinCellSize[a];
    }
  }
  Origin = min;
  MaxObjectExtent = max_object_extent;
  CellCount[0] = CellCount[1] = CellCount[2] = 1;
  CellSize = max - min;

  // An axis is halved only if both halves keep the minimum size. With a minimum of 10, a span of
  // 200 goes 100, 50, 25, 12.5 and stops at 16 cells, unless the cell limit ends the loop sooner.
  auto can_split = [this](int a) { return CellSize[a] >= 2.0f * MinCellSize[a]; };
  while ((can_split(0) || can_split(1) || can_split(2)) &&
         CellCount[0] * CellCount[1] * CellCount[2] < CellLimit) {
    // The axis with the largest ratio of cell size to minimum cell size; ties prefer x, then y.
    int axis = 0;
    float best = CellSize[0] / MinCellSize[0];
    for (int a = 1; a < 3; ++a) {
      const float ratio = CellSize[a] / MinCellSize[a];
      if (ratio > best) {
        best = ratio;
        axis = a;
      }
    }
    if (!can_split(axis)) break;  // only with sizes that are not numbers
    CellSize[axis] *= 0.5f;
    CellCount[axis] *= 2;
  }

  InvCellSize.Set(1.0f / CellSize.x, 1.0f / CellSize.y, 1.0f / CellSize.z);
  Cells.assign(static_cast<size_t>(CellCount[0] * CellCount[1] * CellCount[2]), nullptr);
  for (Cullable* obj : objects) Insert_Into_List(obj, Compute_Cell(obj->Get_Cull_Box()));
}

// --- queries ----------------------------------------------------------------------------------------

template <class Test>
void GridCullSystemClass::Collect_In_Bounds(const Vector3& bounds_min, const Vector3& bounds_max, Test test) {
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // An object is filed by its centre but may reach MaxObjectExtent beyond it, so the range grows
    // by that much on both sides. With origin -100, cells of 12.5 and a limit of 15, a point at 0
    // gives 85 / 12.5 = 6.8 and 115 / 12.5 = 9.2, so cells 6 to 9.
    lo[a] = Clamped_Cell_Coord((bounds_min[a] - MaxObjectExtent - Origin[a]) * InvCellSize[a], CellCount[a]);
    hi[a] = Clamped_Cell_Coord((bounds_max[a] + MaxObjectExtent - Origin[a]) * InvCellSize[a], CellCount[a]);
  }
  for (int iz = lo[2]; iz <= hi[2]; ++iz) {
    for (int iy = lo[1]; iy <= hi[1]; ++iy) {
      for (int ix = lo[0]; ix <= hi[0]; ++ix) {
        const int cell = ix + CellCount[0] * (iy + CellCount[1] * iz);
        for (Cullable* obj = Cells[static_cast<size_t>(cell)]; obj != nullptr; obj = Get_Link(obj)->Next) {
          if (test(obj->Get_Cull_Box())) Add_To_Collection(obj);
        }
      }
    }
  }
  // These objects may lie anywhere and have any size, so no cell range can rule them out.
  for (Cullable* obj = OverflowList; obj != nullptr; obj = Get_Link(obj)->Next) {
    if (test(obj->Get_Cull_Box())) Add_To_Collection(obj);
  }
}

void GridCullSystemClass::Collect_Objects(const Vector3& point) {
  Collect_In_Bounds(point, point, [&point](const AlignedBoxClass& box) { return Box_Contains_Point(box, point); });
}

void GridCullSystemClass::Collect_Objects(const AlignedBoxClass& query) {
  Collect_In_Bounds(query.Get_Min(), query.Get_Max(),
                    [&query](const AlignedBoxClass& box) { return Boxes_Overlap(box, query); });
}

void GridCullSystemClass::Collect_Objects(const OrientedBoxClass& query) {
  Vector3 world_extent;
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    // Half the world-space size of the turned box along axis i. Without the absolute values, terms
    // of opposite sign would cancel and the bounds would be too small. Extents of 10 and 10 turned
    // 45 degrees about z give 7.07 + 7.07 = 14.14 in x.
    for (int j = 0; j < 3; ++j) sum += std::fabs(query.Basis[i][j] * query.Extent[j]);
    world_extent[i] = sum;
  }
  Collect_In_Bounds(query.Center - world_extent, query.Center + world_extent, [&query](const AlignedBoxClass& box) {
    return CollisionTests::Intersection_Test(query, box);
  });
}

void GridCullSystemClass::Collect_Objects(const FrustumClass& frustum) {
  Collect_In_Bounds(frustum.BoundMin, frustum.BoundMax, [&frustum](const AlignedBoxClass& box) {
    // Boxes that only partly overlap the frustum are collected too.
    return CollisionTests::Overlap_Test(frustum, box) != OUTSIDE;
  });
}

// --- saving and loading -----------------------------------------------------------------------------

bool GridCullSystemClass::Save(ChunkWriterClass& csave) {
  uint8_t word[4];
  bytes::Put_LE32(word, GRID_VERSION);
  // Holds the layout only, not the objects: minimum cell size at byte 0, origin at 12, cell size
  // at 24, cell counts at 36 and the extent limit at 48. Load reads the same offsets.
  uint8_t record[GRID_RECORD_SIZE];
  for (int a = 0; a < 3; ++a) {
    bytes::Put_LE_Float(record + 4 * a, MinCellSize[a]);
    bytes::Put_LE_Float(record + 12 + 4 * a, Origin[a]);
    bytes::Put_LE_Float(record + 24 + 4 * a, CellSize[a]);
    bytes::Put_LE32(record + 36 + 4 * a, static_cast<uint32_t>(CellCount[a]));
  }
  bytes::Put_LE_Float(record + 48, MaxObjectExtent);

  bool ok = csave.Begin_Chunk(CHUNKID_VERSION);
  ok &= csave.Write(word, 4) == 4;
  ok &= csave.End_Chunk();
  ok &= csave.Begin_Chunk(CHUNKID_GRID);
  ok &= csave.Write(record, GRID_RECORD_SIZE) == GRID_RECORD_SIZE;
  ok &= csave.End_Chunk();
  return ok;
}

bool GridCullSystemClass::Load(ChunkReaderClass& cload) {
  auto fail = [](const char* why) {
    Debug_Warn("GridCull", "Load", TESS_SOURCE_NAME, __LINE__, "grid not loaded: %s", why);
    return false;
  };

  if (!cload.Open_Chunk()) return fail("no data");
  const bool is_version = cload.Cur_Chunk_ID() == CHUNKID_VERSION;
  cload.Close_Chunk();  // the version's value is not compared
  if (!is_version) return fail("the version chunk is missing");

  if (!cload.Open_Chunk()) return fail("the grid chunk is missing");
  uint8_t record[GRID_RECORD_SIZE];
  const bool read = cload.Cur_Chunk_ID() == CHUNKID_GRID && cload.Read(record, GRID_RECORD_SIZE) == GRID_RECORD_SIZE;
  // Closed before the result is checked, so a failed load also leaves the reader at the level it
  // came in on.
  cload.Close_Chunk();
  if (!read) return fail("the grid chunk is missing or short");

  Vector3 min_cell_size, origin, cell_size;
  int32_t count[3];
  for (int a = 0; a < 3; ++a) {
    min_cell_size[a] = bytes::Get_LE_Float(record + 4 * a);
    origin[a] = bytes::Get_LE_Float(record + 12 + 4 * a);
    cell_size[a] = bytes::Get_LE_Float(record + 24 + 4 * a);
    count[a] = static_cast<int32_t>(bytes::Get_LE32(record + 36 + 4 * a));
  }
  const float max_object_extent = bytes::Get_LE_Float(record + 48);

  int64_t total = 1;
  for (int a = 0; a < 3; ++a) {
    if (count[a] < 1 || count[a] > CellLimit) return fail("a cell count is out of range");
    // Multiplied in 64 bits, because counts such as 65536 x 65536 would wrap to 0 in 32 bits and
    // pass the limit.
    total *= count[a];
  }
  if (total > CellLimit) return fail("more cells than the cell limit");
  if (!Is_Finite(min_cell_size) || !Is_Finite(origin) || !Is_Finite(cell_size) || !std::isfinite(max_object_extent)) {
    return fail("a size is not a finite number");
  }
  for (int a = 0; a < 3; ++a) {
    // Cell sizes are inverted below, and Re_Partition divides by the minimum sizes, so neither may
    // be 0.
    if (!(cell_size[a] > 0.0f) || !(min_cell_size[a] > 0.0f)) return fail("a cell size is not above 0");
  }
  if (!(max_object_extent >= 0.0f)) return fail("the maximum object extent is negative");

  // Members change only from here on, so a load that fails leaves the grid and its objects as they
  // were.
  std::vector<Cullable*> objects = Detach_All_Objects();
  MinCellSize = min_cell_size;
  Origin = origin;
  CellSize = cell_size;
  for (int a = 0; a < 3; ++a) CellCount[a] = count[a];
  MaxObjectExtent = max_object_extent;
  InvCellSize.Set(1.0f / CellSize.x, 1.0f / CellSize.y, 1.0f / CellSize.z);
  Cells.assign(static_cast<size_t>(total), nullptr);
  for (Cullable* obj : objects) Insert_Into_List(obj, Compute_Cell(obj->Get_Cull_Box()));
  return true;
}
