/*
 * Keeps the entries of an animation combo and the pool its own records come from. A combo built
 * with a count takes records from ComboPool, is filled and read by index, and gives the records
 * back in Clear or Remove. An entry holds one counted reference to its animation and one to its
 * weight map, and both are dropped before the record returns to the pool. The spin lock covers
 * only the pool, so a single combo must not be changed from two threads at once.
 */
#include "engine/models/hcombo.h"

#include <cmath>
#include <strings.h>

#include "Qflib/mutex.h"
#include "base/report/debug_report.h"
#include "engine/models/hanim.h"
#include "engine/models/htree.h"

// ---------------------------------------------------------------- the entry pool

struct ComboPool {
  static constexpr int BLOCK_SIZE = 256;

  SpinLockClass Lock;
  std::vector<std::unique_ptr<HAnimComboDataClass[]>> Blocks;  // released at program exit
  std::vector<HAnimComboDataClass*> Free;  // the free list; its front is the vector's back
  int FreeCount = 0;
  int TotalCount = 0;

  static ComboPool& Get() {
    static ComboPool pool;
    return pool;
  }

  HAnimComboDataClass* Take() {
    SpinLockClass::LockClass guard(Lock);
    if (Free.empty()) {
      auto block = std::make_unique<HAnimComboDataClass[]>(BLOCK_SIZE);
      // Pushed last to first, so record 0 ends up at the back and a fresh block is handed out in
      // address order.
      for (int i = BLOCK_SIZE - 1; i >= 0; --i) {
        // The array's default constructor marks records external; without this line Clear would
        // skip them and they would never come back to the pool.
        block[size_t(i)].IsExternal = false;
        Free.push_back(&block[size_t(i)]);
      }
      // Moving the owner does not move the records, so the pointers already in Free stay valid.
      Blocks.push_back(std::move(block));
      FreeCount += BLOCK_SIZE;
      TotalCount += BLOCK_SIZE;
    }
    HAnimComboDataClass* entry = Free.back();
    Free.pop_back();
    --FreeCount;
    return entry;
  }

  // The entry must have dropped its animation and map already, since nothing is released here.
  void Give(HAnimComboDataClass* entry) {
    SpinLockClass::LockClass guard(Lock);
    Free.push_back(entry);
    ++FreeCount;
  }
};

int HAnimComboClass::Pool_Free_Count() {
  ComboPool& pool = ComboPool::Get();
  SpinLockClass::LockClass guard(pool.Lock);
  return pool.FreeCount;
}

int HAnimComboClass::Pool_Total_Count() {
  ComboPool& pool = ComboPool::Get();
  SpinLockClass::LockClass guard(pool.Lock);
  return pool.TotalCount;
}

// ---------------------------------------------------------------- entries

void HAnimComboDataClass::Release() {
  if (Motion) Motion->Release_Ref();
  Motion = nullptr;
  if (PivotWeights) PivotWeights->Release_Ref();
  PivotWeights = nullptr;
}

void HAnimComboDataClass::Reset() {
  Release();
  Frame = 0.0f;
  PrevFrame = 0.0f;
  Weight = 1.0f;
}

// The source must be another entry, because Reset empties this one before the source is read.
void HAnimComboDataClass::Copy(const HAnimComboDataClass* source) {
  Reset();
  if (!source) return;
  Set_Motion(source->Motion);
  Set_Pivot_Weights(source->PivotWeights);
  Frame = source->Frame;
  PrevFrame = source->PrevFrame;
  Weight = source->Weight;
}

void HAnimComboDataClass::Set_Motion(HAnimClass* anim) {
  // The new reference is taken before the old one goes: setting the same animation again could
  // otherwise destroy it in between.
  if (anim) anim->Add_Ref();
  if (Motion) Motion->Release_Ref();
  Motion = anim;
}

void HAnimComboDataClass::Set_Pivot_Weights(PivotWeightMapClass* map) {
  if (map) map->Add_Ref();
  if (PivotWeights) PivotWeights->Release_Ref();
  PivotWeights = map;
}

void HAnimComboDataClass::Build_Pivot_Map() {
  Set_Pivot_Weights(nullptr);
  if (!Motion) return;
  const int n = Motion->Get_Pivot_Count();
  auto* map = new PivotWeightMapClass(n, 0.0f);
  for (int i = 0; i < n; ++i) map->Set(i, Motion->Has_Pivot_Motion(i) ? 1.0f : 0.0f);
  // Set_Pivot_Weights would add a second reference here, and the map would then outlive the entry.
  PivotWeights = map;  // the new map's own reference
}

void NamedPivotWeightMapClass::Build_For_Tree(const HTreeClass& tree) {
  Resize(tree.Num_Pivots(), 1.0f);
  // Walked backwards so that the first pair is written last: "arm" 0.2 followed by "arm" 0.8 sets
  // 0.8, then 0.2. Case is ignored, and only the first pivot with a matching name is changed.
  for (auto it = Pairs.rbegin(); it != Pairs.rend(); ++it) {
    for (int i = 0; i < tree.Num_Pivots(); ++i) {
      if (strcasecmp(tree.Peek_Pivot(i).Name, it->first.c_str()) == 0) {
        Set(i, it->second);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- the combo

HAnimComboClass::HAnimComboClass(int count) {
  for (int i = 0; i < count; ++i) {
    HAnimComboDataClass* entry = ComboPool::Get().Take();
    // A reused record still has the frames and weight of its last user, as Release clears only the
    // two pointers.
    entry->Reset();
    Entries.push_back(entry);
  }
}

void HAnimComboClass::Clear() {
  // The free list works as a stack, so giving back C, B, A lets the next combo take A, B, C in the
  // same order.
  for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
    HAnimComboDataClass* entry = *it;
    if (entry->IsExternal) continue;
    entry->Release();
    ComboPool::Get().Give(entry);
  }
  Entries.clear();
}

void HAnimComboClass::Add(HAnimComboDataClass* entry) {
  // Only the pointer is kept, so an external entry must outlive the combo or be removed first.
  if (entry) Entries.push_back(entry);
}

bool HAnimComboClass::Remove(HAnimComboDataClass* entry) {
  for (auto it = Entries.begin(); it != Entries.end(); ++it) {
    if (*it != entry) continue;
    Entries.erase(it);
    if (!entry->IsExternal) {
      entry->Release();
      ComboPool::Get().Give(entry);
    }
    return true;
  }
  return false;
}

bool HAnimComboClass::Valid(int i) const {
  if (REPORT_IF(i < 0 || i >= int(Entries.size()))) return false;
  return true;
}

void HAnimComboClass::Set_Motion(int i, HAnimClass* anim) {
  if (Valid(i)) Entries[size_t(i)]->Set_Motion(anim);
}

HAnimClass* HAnimComboClass::Get_Motion(int i) const {
  HAnimClass* anim = Peek_Motion(i);
  if (anim) anim->Add_Ref();
  return anim;
}

HAnimClass* HAnimComboClass::Peek_Motion(int i) const { return Valid(i) ? Entries[size_t(i)]->Motion : nullptr; }

void HAnimComboClass::Set_Frame(int i, float frame) {
  if (!Valid(i)) return;
  // Every call shifts the frames: from frame 3, setting 4 makes the previous frame 3, and setting
  // 4 again makes it 4.
  Entries[size_t(i)]->PrevFrame = Entries[size_t(i)]->Frame;
  Entries[size_t(i)]->Frame = frame;
}

float HAnimComboClass::Get_Frame(int i) const { return Valid(i) ? Entries[size_t(i)]->Frame : 0.0f; }

void HAnimComboClass::Set_Prev_Frame(int i, float frame) {
  if (Valid(i)) Entries[size_t(i)]->PrevFrame = frame;
}

float HAnimComboClass::Get_Prev_Frame(int i) const { return Valid(i) ? Entries[size_t(i)]->PrevFrame : 0.0f; }

void HAnimComboClass::Set_Weight(int i, float weight) {
  if (Valid(i)) Entries[size_t(i)]->Weight = weight;
}

float HAnimComboClass::Get_Weight(int i) const { return Valid(i) ? Entries[size_t(i)]->Weight : 0.0f; }

PivotWeightMapClass* HAnimComboClass::Get_Pivot_Weight_Map(int i) const {
  PivotWeightMapClass* map = Valid(i) ? Entries[size_t(i)]->PivotWeights : nullptr;
  if (map) map->Add_Ref();
  return map;
}

void HAnimComboClass::Set_Pivot_Weight_Map(int i, PivotWeightMapClass* map) {
  if (Valid(i)) Entries[size_t(i)]->Set_Pivot_Weights(map);
}

int HAnimComboClass::Min_Pivot_Count() const {
  // -1 means no animation seen yet, so a real count of 0 still counts as the smallest.
  int n = -1;
  for (const HAnimComboDataClass* entry : Entries) {
    if (!entry->Motion) continue;
    const int count = entry->Motion->Get_Pivot_Count();
    if (n < 0 || count < n) n = count;
  }
  return n < 0 ? 0 : n;
}

// Entries without an animation are neither counted nor scaled. Without maps the entry weights are
// scaled: 1 and 3 become 0.25 and 0.75. With maps the entry weights stay and the map values
// change.
bool HAnimComboClass::Normalize_Weights() {
  int with_map = 0;
  int with_motion = 0;
  for (const HAnimComboDataClass* entry : Entries) {
    if (!entry->Motion) continue;
    ++with_motion;
    if (entry->PivotWeights) ++with_map;
  }
  if (with_motion == 0) return true;
  if (with_map == 0) {
    float sum = 0.0f;
    for (const HAnimComboDataClass* entry : Entries)
      if (entry->Motion) sum += entry->Weight;
    // A zero sum cannot be scaled, and one within 0.0001 of 1 is left alone.
    if (sum != 0.0f && std::fabs(sum - 1.0f) > 0.0001f) {
      const float k = 1.0f / sum;
      for (HAnimComboDataClass* entry : Entries)
        if (entry->Motion) entry->Weight *= k;
    }
    return true;
  }
  if (with_map != with_motion) return false;
  // Stops at the smallest count, so that each pivot handled exists in all the animations.
  const int n = Min_Pivot_Count();
  for (int i = 1; i < n; ++i) {
    float sum = 0.0f;
    for (const HAnimComboDataClass* entry : Entries)
      if (entry->Motion) sum += entry->Weight * entry->PivotWeights->Get(i);
    if (sum == 0.0f || std::fabs(sum - 1.0f) <= 0.0001f) continue;
    // Two entries of weight 1 with separate maps holding 1 at this pivot sum to 2, so each map
    // value becomes 0.5. Maps are changed in place, and other holders of a map see the new values.
    const float k = 1.0f / sum;
    // A map shared by two entries is scaled once for each.
    for (HAnimComboDataClass* entry : Entries)
      if (entry->Motion) entry->PivotWeights->Set(i, entry->PivotWeights->Get(i) * k);
  }
  return true;
}
