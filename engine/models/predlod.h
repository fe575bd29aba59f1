#pragma once
// PredictiveLODOptimizerClass: once per rendered view, picks the level of detail of every object that
// has more than one, so that the summed cost (polygons) of everything visible comes as close to a
// budget as it can without passing it, giving detail first where it buys the most.
//
// A view uses it in three moves: Clear; the scene's visibility pass, during which each visible object
// either adds its cost to the total (Add_Cost) or registers itself (Add_Object); Optimize_LODs with
// the budget. Objects are known only through Get_Cost, Get_Value, Get_Value_If_Finer, Increment_LOD,
// Decrement_LOD and their reference count. Main thread only; all state is static.

class RenderObjClass;

class PredictiveLODOptimizerClass {
 public:
  // Room the registry starts with and grows by.
  static constexpr int REGISTRY_STEP = 100;

  // Releases every registered object and zeroes the total cost; storage stays.
  static void Clear();
  // Registers the object (a reference is taken) and adds its cost to the total.
  static void Add_Object(RenderObjClass* object);
  // Adds the cost of an object that cannot change level.
  static void Add_Cost(float cost);
  // Makes objects finer by the value of their next level while the total stays within the budget,
  // coarser by the lowest value of their current level when it does not; then empties the registry
  // as Clear does. Without registered objects nothing happens (the total stays).
  static void Optimize_LODs(float budget);
  // Clear, then frees the registry and the heaps.
  static void Free();

  static float Get_Total_Cost();
  static int Get_Object_Count();
  static int Get_Registry_Capacity();

  // Fills the engine core's entries (total cost, shut-down, segmented lines' registration).
  static void Install_Hooks();
  static void Remove_Hooks();
};
