#pragma once
// Animation combos: several animations played on one hierarchy at once and mixed by weight, pivot by
// pivot where an entry carries a pivot weight map (an upper-body animation can take over the arms of
// a walk by weighting its own pivots 1 and the others 0). The tree evaluates a combo with
// HTreeClass::Update_Pivots_Combo.
//
// Entries come from one process-wide pool, filled 256 records at a time and never shrunk, so that
// combos built and cleared every frame do not allocate; the pool is guarded by a spin lock. Entries
// a caller makes itself (external) are appended with Add and taken out with Remove; the combo never
// frees them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/refcount.h"

class HAnimClass;
class HTreeClass;

// One weight per pivot.
class PivotWeightMapClass : public RefCountedClass {
 public:
  PivotWeightMapClass() = default;
  explicit PivotWeightMapClass(int count, float weight = 1.0f) : Weights(size_t(count > 0 ? count : 0), weight) {}

  int Count() const { return int(Weights.size()); }
  // A pivot beyond the map (a map made for another tree) weighs 0.
  float Get(int pivot) const { return pivot >= 0 && pivot < Count() ? Weights[size_t(pivot)] : 0.0f; }
  void Set(int pivot, float weight) {
    if (pivot >= 0 && pivot < Count()) Weights[size_t(pivot)] = weight;
  }
  void Resize(int count, float weight) { Weights.assign(size_t(count > 0 ? count : 0), weight); }

 protected:
  std::vector<float> Weights;
};

// Weights given by bone name, turned into pivot weights for one tree.
class NamedPivotWeightMapClass : public PivotWeightMapClass {
 public:
  void Add_Bone_Weight(const char* name, float weight) { Pairs.emplace_back(name ? name : "", weight); }
  // Every pivot 1.0, then the named ones as given (a name given twice: the first pair wins; names
  // the tree lacks change nothing).
  void Build_For_Tree(const HTreeClass& tree);

 private:
  std::vector<std::pair<std::string, float>> Pairs;
};

class HAnimComboDataClass {
 public:
  explicit HAnimComboDataClass(bool external = true) : IsExternal(external) {}
  HAnimComboDataClass(const HAnimComboDataClass&) = delete;
  HAnimComboDataClass& operator=(const HAnimComboDataClass&) = delete;
  ~HAnimComboDataClass() { Release(); }

  // Takes the source's animation and map (a reference each), frames and weight; a null source gives
  // the values of a new entry. The entry must hold no animation and no map before.
  void Copy(const HAnimComboDataClass* source);
  // A new map of the animation's pivot count: 1.0 where the animation moves the pivot, else 0.0;
  // no map without an animation.
  void Build_Pivot_Map();
  // Drops the animation and the map.
  void Release();
  // The values of a new entry (the kind, external or pooled, stays).
  void Reset();

  void Set_Motion(HAnimClass* anim);
  void Set_Pivot_Weights(PivotWeightMapClass* map);
  HAnimClass* Peek_Motion() const { return Motion; }
  PivotWeightMapClass* Peek_Pivot_Weights() const { return PivotWeights; }
  bool Is_External() const { return IsExternal; }

  float Frame = 0.0f;
  float PrevFrame = 0.0f;
  float Weight = 1.0f;

 private:
  HAnimClass* Motion = nullptr;
  PivotWeightMapClass* PivotWeights = nullptr;
  bool IsExternal;

  friend class HAnimComboClass;
  friend struct ComboPool;
};

class HAnimComboClass {
 public:
  HAnimComboClass() = default;
  // count entries taken from the pool.
  explicit HAnimComboClass(int count);
  HAnimComboClass(const HAnimComboClass&) = delete;
  HAnimComboClass& operator=(const HAnimComboClass&) = delete;
  ~HAnimComboClass() { Clear(); }

  // Pooled entries go back to the pool (last first), releasing what they hold; external ones are
  // left as they are. No entries remain.
  void Clear();
  // Appends an entry made by the caller (null is ignored).
  void Add(HAnimComboDataClass* entry);
  // Takes an entry out (a pooled one goes back to the pool); false when the combo does not hold it.
  bool Remove(HAnimComboDataClass* entry);

  int Get_Num_Anims() const { return int(Entries.size()); }
  HAnimComboDataClass* Peek_Entry(int i) const { return Valid(i) ? Entries[size_t(i)] : nullptr; }

  // Per entry; an index outside the combo is reported and changes nothing (answers none or 0).
  void Set_Motion(int i, HAnimClass* anim);
  HAnimClass* Get_Motion(int i) const;  // with a reference added
  HAnimClass* Peek_Motion(int i) const;
  void Set_Frame(int i, float frame);  // the old frame becomes the previous one
  float Get_Frame(int i) const;
  void Set_Prev_Frame(int i, float frame);
  float Get_Prev_Frame(int i) const;
  void Set_Weight(int i, float weight);
  float Get_Weight(int i) const;
  PivotWeightMapClass* Get_Pivot_Weight_Map(int i) const;  // with a reference added, or null
  void Set_Pivot_Weight_Map(int i, PivotWeightMapClass* map);

  // Scales the weights to sum 1 (per pivot, the root excepted, when every entry has a map); false
  // and nothing changed when some entries have maps and others not.
  bool Normalize_Weights();

  // The smallest pivot count among the entries' animations; 0 without any animation.
  int Min_Pivot_Count() const;

  // Pool figures, for tests and statistics.
  static int Pool_Free_Count();
  static int Pool_Total_Count();

 private:
  bool Valid(int i) const;
  std::vector<HAnimComboDataClass*> Entries;
};
