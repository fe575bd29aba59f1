// Cull trees: the input (after a first byte choosing the kind) loaded as a box tree or a grid,
// objects placed in it and found by every query, the tree saved, and the saved tree loaded again.

#include <type_traits>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/frustum.h"
#include "engine/math/grid_cull.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/chunk_buffer.h"

namespace {

class Object : public Cullable {
 public:
  explicit Object(const AlignedBoxClass& box) { Set_Cull_Box(box); }
};

std::vector<Object*> Make_Objects() {
  return {new Object(AlignedBoxClass(Vector3(0, 0, 0), Vector3(1, 1, 1))),
          new Object(AlignedBoxClass(Vector3(50, -20, 5), Vector3(2, 3, 4))),
          new Object(AlignedBoxClass(Vector3(-1000, 0, 1000), Vector3(0, 0, 0))),
          new Object(AlignedBoxClass(Vector3(1.0e6f, 1.0e6f, -1.0e6f), Vector3(5.0e5f, 1, 1)))};
}

// The cap of 100 ends the walk even if the collected list loops back on itself; such a list then
// returns 100 and fails the check in Query.
int Count_Collected(CullSystemClass& system) {
  int n = 0;
  for (Cullable* obj = system.Get_First_Collected(); obj != nullptr && n < 100; obj = system.Get_Next_Collected(obj)) ++n;
  return n;
}

// Each collection starts from a reset, so the count at the end covers the frustum query alone; the
// last reset leaves nothing collected when the caller goes on to move or remove objects.
void Query(CullSystemClass& system) {
  system.Reset_Collection();
  system.Collect_Objects(Vector3(0, 0, 0));
  system.Reset_Collection();
  system.Collect_Objects(AlignedBoxClass(Vector3(0, 0, 0), Vector3(100, 100, 100)));
  system.Reset_Collection();
  system.Collect_Objects(OrientedBoxClass(AlignedBoxClass(Vector3(10, 0, 0), Vector3(30, 30, 30))));
  system.Reset_Collection();
  FrustumClass frustum;
  frustum.Init(Matrix3x4(), Vector2(-1, -1), Vector2(1, 1), 1.0f, 1000.0f);
  system.Collect_Objects(frustum);
  FUZZ_CHECK(Count_Collected(system) <= 4);
  system.Reset_Collection();
}

template <class System>
void Exercise(const uint8_t* data, size_t size) {
  MemoryFile file(Bytes(data, data + size));
  ChunkReaderClass reader(&file);
  System system;
  // A failed load does not end the run: objects are still placed in, and queried from, whatever
  // state the load left.
  const bool loaded = system.Load(reader);
  std::vector<Object*> objects = Make_Objects();
  for (Object* obj : objects) {
    if constexpr (std::is_same_v<System, GridCullSystemClass>) {
      system.Link_Object(obj);
    } else {
      system.Add_Object(obj);
    }
  }
  Query(system);
  // The object is moved while it is in the system, so the next query runs against its changed box.
  objects[1]->Set_Cull_Box(AlignedBoxClass(Vector3(-30, 40, 2), Vector3(1, 1, 1)));
  Query(system);

  MemoryFile saved;
  ChunkWriterClass writer(&saved);
  FUZZ_CHECK(system.Save(writer));
  // Saving and loading share one file position, so it goes back to the start before the reader is
  // made.
  saved.Pos = 0;
  ChunkReaderClass again(&saved);
  System back;
  // Reloading must succeed only when the input itself loaded; with loaded false, either result
  // passes.
  FUZZ_CHECK(back.Load(again) || !loaded);
  Query(back);

  if constexpr (std::is_same_v<System, BoxTreeCullSystemClass>) {
    system.Re_Partition();
    Query(system);
    // Objects leave the system before their references are released, because system outlives this
    // loop and would otherwise still link to them.
    for (Object* obj : objects) system.Remove_Object(obj);
  } else {
    for (Object* obj : objects) system.Unlink_Object(obj);
  }
  for (Object* obj : objects) obj->Release_Ref();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Only the lowest bit chooses: 0x03 gives the grid, 0x02 the box tree.
  if (data[0] & 1) {
    Exercise<GridCullSystemClass>(data + 1, size - 1);
  } else {
    Exercise<BoxTreeCullSystemClass>(data + 1, size - 1);
  }
  return 0;
}
