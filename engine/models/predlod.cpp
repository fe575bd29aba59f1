/*
 * Spends a cost budget over the registered objects by moving their levels of detail up and down.
 * Objects and extra costs are added first; Optimize_LODs then alternates between refining the
 * object that gains most and coarsening the one worth least, using two heaps over the same
 * objects, and finally empties the registry. Objects must therefore be registered again before
 * each run. TotalCost is shared by all of these steps and follows every level change.
 */
#include "engine/models/predlod.h"

#include <vector>

#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/core/segline.h"

namespace {

// The largest finite float; negated, it is also the key at which Optimize_LODs stops coarsening.
constexpr float MAX_KEY = 3.4028235e38f;

struct LODHeapEntry {
  RenderObjClass* Object = nullptr;
  float Key = 0.0f;
};

// A max-heap on the key, root at position 1; position 0 is the sentinel of Sift_Up.
struct Heap {
  LODHeapEntry* Items = nullptr;
  int Count = 0;

  // Moves the entry down by shifting larger children up into the gap and writes it once at the
  // end. Both subtrees must already be heaps, which is why Build works from the last parent back
  // to the root.
  void Sift_Down(int i) {
    const LODHeapEntry taken = Items[i];
    while (i <= Count / 2) {
      int c = 2 * i;
      if (c < Count && Items[c].Key < Items[c + 1].Key) ++c;
      if (!(taken.Key < Items[c].Key)) break;
      Items[i] = Items[c];
      i = c;
    }
    Items[i] = taken;
  }
  void Sift_Up(int i) {
    const LODHeapEntry taken = Items[i];
    Items[0].Key = MAX_KEY;
    while (i > 1 && !(Items[i / 2].Key > taken.Key)) {
      Items[i] = Items[i / 2];
      i /= 2;
    }
    Items[i] = taken;
  }
  void Build() {
    for (int i = Count / 2; i >= 1; --i) Sift_Down(i);
  }
  // Gives the first entry of the object a new key and repairs the heap around it.
  void Update(RenderObjClass* object, float key) {
    // The heap is not ordered by object, so the entry is found by a linear search.
    for (int p = 1; p <= Count; ++p) {
      if (Items[p].Object != object) continue;
      const float old = Items[p].Key;
      Items[p].Key = key;
      if (key >= old) {
        Sift_Up(p);
      } else {
        Sift_Down(p);
      }
      return;
    }
  }
};

std::vector<RenderObjClass*> Objects;  // size = capacity; the first ObjectCount hold references
int ObjectCount = 0;
float TotalCost = 0.0f;
std::vector<LODHeapEntry> HeapStorage;
int HeapCapacity = 0;

void Add_Object_Hook(RenderObjClass* object) { PredictiveLODOptimizerClass::Add_Object(object); }

}  // namespace

void PredictiveLODOptimizerClass::Clear() {
  // The vector keeps its size, so the next round of registrations reuses the slots.
  for (int i = 0; i < ObjectCount; ++i) {
    Objects[size_t(i)]->Release_Ref();
    Objects[size_t(i)] = nullptr;
  }
  ObjectCount = 0;
  TotalCost = 0.0f;
}

void PredictiveLODOptimizerClass::Add_Object(RenderObjClass* object) {
  if (object == nullptr) return;
  if (ObjectCount >= int(Objects.size())) Objects.resize(Objects.size() + REGISTRY_STEP, nullptr);
  object->Add_Ref();
  Objects[size_t(ObjectCount++)] = object;
  // The cost is taken at the object's present level. Optimize_LODs later subtracts Get_Cost again,
  // so a level changed in between would leave the total wrong.
  TotalCost += object->Get_Cost();
}

void PredictiveLODOptimizerClass::Add_Cost(float cost) { TotalCost += cost; }

void PredictiveLODOptimizerClass::Optimize_LODs(float budget) {
  if (ObjectCount == 0) return;
  const int n = ObjectCount;
  if (HeapCapacity < n) {
    HeapCapacity = n;
    // One block serves both heaps, each with a spare position 0: for a capacity of 10 the first
    // uses items 0 to 10 and the second 11 to 21.
    HeapStorage.assign(size_t(2 * n + 2), LODHeapEntry());
  }
  Heap decrease{HeapStorage.data(), n};
  Heap increase{HeapStorage.data() + HeapCapacity + 1, n};
  for (int j = 0; j < n; ++j) {
    RenderObjClass* o = Objects[size_t(j)];
    // Negating the value turns the max-heap around, so its root is the object worth least at its
    // present level.
    decrease.Items[j + 1] = {o, -o->Get_Value()};
    increase.Items[j + 1] = {o, o->Get_Value_If_Finer()};
  }
  decrease.Build();
  increase.Build();

  RenderObjClass* refined_last = nullptr;
  bool refine = true;
  for (;;) {
    if (refine) {
      // Forgotten at each refining pass: if the pass refines nothing because the cost is already
      // over budget, the coarsening pass has no object to stop at and goes on until the budget is
      // met or nothing is left to coarsen.
      refined_last = nullptr;
      for (;;) {
        // Tested before each step, so the last refinement may overshoot. With a budget of 100 and
        // a cost of 90, a step from 10 to 30 gives 110, and the coarsening pass has to win back
        // the excess.
        if (TotalCost > budget) break;
        if (increase.Items[1].Key == -1.0f) goto done;
        RenderObjClass* o = increase.Items[1].Object;
        // The old cost comes off before the level changes and the new one goes on after it, which
        // keeps the total equal to the sum.
        TotalCost -= o->Get_Cost();
        o->Increment_LOD();
        TotalCost += o->Get_Cost();
        increase.Items[1].Key = o->Get_Value_If_Finer();
        increase.Sift_Down(1);
        // A level change alters both of the object's values, so its entry in the other heap must
        // be repaired too.
        decrease.Update(o, -o->Get_Value());
        refined_last = o;
      }
      refine = false;
    } else {
      for (;;) {
        if (decrease.Items[1].Key == -MAX_KEY) goto done;
        RenderObjClass* o = decrease.Items[1].Object;
        TotalCost -= o->Get_Cost();
        o->Decrement_LOD();
        TotalCost += o->Get_Cost();
        decrease.Items[1].Key = -o->Get_Value();
        decrease.Sift_Down(1);
        increase.Update(o, o->Get_Value_If_Finer());
        // Coarsening the object refined last undoes that step; going on would refine and coarsen
        // it again without end.
        if (o == refined_last) goto done;
        if (TotalCost <= budget) break;
      }
      refine = true;
    }
  }
done:
  Clear();
}

void PredictiveLODOptimizerClass::Free() {
  Clear();
  Objects.clear();
  Objects.shrink_to_fit();
  HeapStorage.clear();
  HeapStorage.shrink_to_fit();
  // Must be reset with the storage, or the next Optimize_LODs would take the empty vector for one
  // large enough.
  HeapCapacity = 0;
}

float PredictiveLODOptimizerClass::Get_Total_Cost() { return TotalCost; }
int PredictiveLODOptimizerClass::Get_Object_Count() { return ObjectCount; }
int PredictiveLODOptimizerClass::Get_Registry_Capacity() { return int(Objects.size()); }

void PredictiveLODOptimizerClass::Install_Hooks() {
  QF3DHooks.LOD_Add_Total_Cost = &PredictiveLODOptimizerClass::Add_Cost;
  QF3DHooks.LOD_Optimizer_Free = &PredictiveLODOptimizerClass::Free;
  SegmentedLineClass::Add_To_LOD_Optimizer = &Add_Object_Hook;
}

void PredictiveLODOptimizerClass::Remove_Hooks() {
  QF3DHooks.LOD_Add_Total_Cost = nullptr;
  QF3DHooks.LOD_Optimizer_Free = nullptr;
  SegmentedLineClass::Add_To_LOD_Optimizer = nullptr;
}
