/*
 * Replaces object addresses by numeric ids while saving, and turns those ids back into the
 * addresses of the new objects after loading. During a load, objects are registered under their
 * saved ids and pointer fields are queued as remap requests; the outermost End_Load then fills the
 * queued fields and only afterwards calls After_Load. Begin and End calls nest by a depth count,
 * and all functions share one static set of tables. The linked list of subsystems is kept here
 * too.
 */
#include "Qflib/saveload.h"

#include <unordered_map>
#include <vector>

#include "Qflib/vector.h"
#include "base/report/debug_report.h"

namespace {

// Constant initialization sets the head before any constructor runs, so subsystems that are static
// objects can link themselves in whatever the order of their source files.
constinit SaveLoadSubsystemClass* SubsystemListHead = nullptr;

struct PointerPairStruct {
  uint32_t OldID = 0;
  void* NewObject = nullptr;
  PersistentObjectClass* Persistent = nullptr;  // the object's persistent part, for After_Load; or null
};

// One pointer field waiting for its address. Until it is resolved the field holds a saved id, not
// a usable pointer, and it must stay at the same place in memory. Read and Write hide the field's
// real type from the table.
struct RemapRequestStruct {
  void* Field = nullptr;
  uintptr_t (*Read)(void*) = nullptr;
  void (*Write)(void*, void*) = nullptr;
  const void* Owner = nullptr;  // the object whose load asked for it, or null
};

// The tables of the save or load under way, built on first use.
struct TablesStruct {
  TablesStruct() {
    PointerPairs.Set_Growth_Step(SaveLoadSystemClass::POINTER_TABLE_GROWTH);
    RemapRequests.Set_Growth_Step(SaveLoadSystemClass::POINTER_TABLE_GROWTH);
  }

  // Loading.
  GrowableVectorClass<PointerPairStruct> PointerPairs;
  GrowableVectorClass<RemapRequestStruct> RemapRequests;
  // Holds positions, so it must be rebuilt whenever elements of PointerPairs move, as
  // Unregister_Pointer does.
  std::unordered_map<uint32_t, int> PairIndex;  // saved id -> index in PointerPairs
  int AfterLoadDone = 0;                        // pairs whose After_Load has run
  int LoadDepth = 0;
  std::vector<const void*> LoadingObjects;  // Begin_Object_Load brackets, innermost last

  // Saving.
  std::unordered_map<const void*, uint32_t> ObjectIDs;
  uint32_t NextObjectID = 1;
  int SaveDepth = 0;
};

TablesStruct& Tables() {
  static TablesStruct tables;
  return tables;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Subsystems

SaveLoadSubsystemClass::SaveLoadSubsystemClass() : NextSubsystem(SubsystemListHead) { SubsystemListHead = this; }

SaveLoadSubsystemClass::~SaveLoadSubsystemClass() {
  // The walk goes over the links themselves, so the head needs no special case: in A, B, C,
  // removing B stores C in A's NextSubsystem, and removing A stores B in SubsystemListHead.
  for (SaveLoadSubsystemClass** link = &SubsystemListHead; *link != nullptr; link = &(*link)->NextSubsystem) {
    if (*link == this) {
      *link = NextSubsystem;
      break;
    }
  }
  NextSubsystem = nullptr;
}

SaveLoadSubsystemClass* SaveLoadSubsystemClass::Get_First_Subsystem() { return SubsystemListHead; }

// ---------------------------------------------------------------------------------------------
// Saving

void SaveLoadSystemClass::Begin_Save() {
  TablesStruct& t = Tables();
  // Only the outermost save restarts the numbering. A nested one keeps the table, so an object met
  // in both has the same id.
  if (t.SaveDepth == 0) {
    t.ObjectIDs.clear();
    t.NextObjectID = 1;
  }
  ++t.SaveDepth;
}

void SaveLoadSystemClass::End_Save() {
  TablesStruct& t = Tables();
  if (t.SaveDepth <= 0) {
    DEBUG_WARN("persist", "End_Save without Begin_Save");
    return;
  }
  --t.SaveDepth;
}

uint32_t SaveLoadSystemClass::Get_Object_ID(const void* object) {
  // Id 0 is reserved for null; Resolve_Pointers leaves a field holding 0 as it is.
  if (object == nullptr) return 0;
  TablesStruct& t = Tables();
  // Inserts only when the address is new: the first object gets 1, the second 2, and asking for
  // the first again answers 1.
  auto [it, added] = t.ObjectIDs.try_emplace(object, t.NextObjectID);
  if (added) {
    if (t.NextObjectID == 0xFFFFFFFFu) {
      DEBUG_WARN("persist", "object ids of this save are used up");
    } else {
      ++t.NextObjectID;
    }
  }
  return it->second;
}

// ---------------------------------------------------------------------------------------------
// Loading

void SaveLoadSystemClass::Begin_Load() {
  TablesStruct& t = Tables();
  // A nested load adds to the tables of the outer one, so pointers can be resolved between the
  // two.
  if (t.LoadDepth == 0) Reset();
  ++t.LoadDepth;
}

bool SaveLoadSystemClass::End_Load() {
  TablesStruct& t = Tables();
  if (t.LoadDepth <= 0) {
    DEBUG_WARN("persist", "End_Load without Begin_Load");
    return false;
  }
  // An inner End_Load resolves nothing and answers true; whether the pointers were resolved is
  // known only from the outermost call.
  if (--t.LoadDepth > 0) return true;
  return Resolve_Pointers();
}

bool SaveLoadSystemClass::Add_Pair(uint32_t old_id, void* object, PersistentObjectClass* persistent) {
  if (old_id == 0 || object == nullptr) {
    DEBUG_WARN("persist", "pointer pair refused: %s", old_id == 0 ? "saved id 0 names no object" : "no new object");
    return false;
  }
  TablesStruct& t = Tables();
  if (t.PairIndex.count(old_id) != 0) {
    DEBUG_WARN("persist", "pointer pair refused: saved id %u is already registered", old_id);
    return false;
  }
  if (!t.PointerPairs.Add(PointerPairStruct{old_id, object, persistent})) {
    DEBUG_WARN("persist", "pointer pair refused: the table cannot grow");
    return false;
  }
  // Entered only after the table took the pair, so the index never names an element that is not
  // there.
  t.PairIndex.emplace(old_id, t.PointerPairs.Count() - 1);
  return true;
}

bool SaveLoadSystemClass::Register_Pointer(uint32_t old_id, PersistentObjectClass* object) {
  // The address stored is that of the PersistentObjectClass part. With multiple inheritance it can
  // differ from the start of the whole object, and Unregister_Pointer compares with exactly this
  // address.
  return Add_Pair(old_id, object, object);
}

bool SaveLoadSystemClass::Register_Pointer(uint32_t old_id, void* object) { return Add_Pair(old_id, object, nullptr); }

// Forgets an object that goes away before the load is finished: its own fields are no longer
// written, its After_Load is not called, and a field still waiting for its id is cleared with a
// warning.
void SaveLoadSystemClass::Unregister_Pointer(const void* object) {
  if (object == nullptr) return;
  Drop_Remap_Requests_Of(object);
  TablesStruct& t = Tables();
  bool removed = false;
  // Goes on after a match, since one object may be registered under several ids. Counting down
  // keeps a deletion from moving pairs not yet visited.
  for (int i = t.PointerPairs.Count() - 1; i >= 0; --i) {
    if (t.PointerPairs[i].NewObject != object) continue;
    t.PointerPairs.Delete_Index(i);
    // Keeps the mark on the same next pair: with 3 done, deleting index 1 moves the pair at 3 to
    // 2, and the mark must become 2.
    if (i < t.AfterLoadDone) --t.AfterLoadDone;
    removed = true;
  }
  if (!removed) return;
  t.PairIndex.clear();
  for (int i = 0; i < t.PointerPairs.Count(); ++i) t.PairIndex.emplace(t.PointerPairs[i].OldID, i);
}

// Moves the requests that stay to the front in their order, then cuts off the tail. With owners A,
// B, A, C, dropping A leaves B, C and kept 2.
void SaveLoadSystemClass::Drop_Remap_Requests_Of(const void* object) {
  TablesStruct& t = Tables();
  int kept = 0;
  for (int i = 0; i < t.RemapRequests.Count(); ++i) {
    if (t.RemapRequests[i].Owner == object) continue;
    if (kept != i) t.RemapRequests[kept] = t.RemapRequests[i];
    ++kept;
  }
  Cancel_Remap_Requests(kept);
}

// Requests made until the matching End_Object_Load belong to this object. Brackets nest: after an
// inner object ends, new requests belong to the outer one again.
void SaveLoadSystemClass::Begin_Object_Load(const void* object) { Tables().LoadingObjects.push_back(object); }

void SaveLoadSystemClass::End_Object_Load() {
  TablesStruct& t = Tables();
  if (REPORT_IF(t.LoadingObjects.empty())) return;
  t.LoadingObjects.pop_back();
}

void SaveLoadSystemClass::Add_Remap_Request(void* field, ReadFieldType read, WriteFieldType write) {
  TablesStruct& t = Tables();
  const void* owner = t.LoadingObjects.empty() ? nullptr : t.LoadingObjects.back();
  if (!t.RemapRequests.Add(RemapRequestStruct{field, read, write, owner})) {
    DEBUG_WARN("persist", "pointer remap request refused: the table cannot grow");
  }
}

// Keeps the first requests and drops the later ones from the end: with 10 requests and first 7,
// indexes 9, 8 and 7 go. A count taken earlier thus undoes what was added since.
void SaveLoadSystemClass::Cancel_Remap_Requests(int first) {
  TablesStruct& t = Tables();
  if (first < 0) first = 0;
  while (t.RemapRequests.Count() > first) t.RemapRequests.Delete_Index(t.RemapRequests.Count() - 1);
}

bool SaveLoadSystemClass::Resolve_Pointers() {
  TablesStruct& t = Tables();
  bool ok = true;
  for (int i = 0; i < t.RemapRequests.Count(); ++i) {
    const RemapRequestStruct& r = t.RemapRequests[i];
    const uintptr_t saved = r.Read(r.Field);
    if (saved == 0) continue;  // a null pointer stays null
    void* target = nullptr;
    // Ids have 32 bits, so a larger value cannot be one.
    if (saved > 0xFFFFFFFFu) {
      DEBUG_WARN("persist", "pointer remap: the field holds no saved id");
      ok = false;
    } else {
      auto it = t.PairIndex.find(static_cast<uint32_t>(saved));
      if (it == t.PairIndex.end()) {
        DEBUG_WARN("persist", "pointer remap: saved id %u names no loaded object; the pointer is cleared",
                   static_cast<uint32_t>(saved));
        ok = false;
      } else {
        target = t.PointerPairs[it->second].NewObject;
      }
    }
    // Written after a failed lookup as well, so that the field becomes null and the leftover id is
    // never followed as an address.
    r.Write(r.Field, target);
  }
  // The fields now hold real addresses; a second pass over the same requests would take those for
  // ids.
  t.RemapRequests.Delete_All(false);

  // After_Load may load further objects; the count is read each time round.
  while (t.AfterLoadDone < t.PointerPairs.Count()) {
    // The mark moves on before the call, so the pair counts as done if After_Load unregisters
    // objects, and the pointer is copied out because the table may grow meanwhile.
    PersistentObjectClass* object = t.PointerPairs[t.AfterLoadDone++].Persistent;
    if (object != nullptr) object->After_Load();
  }
  return ok;
}

// Clears the loading tables only; the ids of a save and both depth counts are left alone.
void SaveLoadSystemClass::Reset() {
  TablesStruct& t = Tables();
  t.PointerPairs.Delete_All(false);
  t.RemapRequests.Delete_All(false);
  t.PairIndex.clear();
  t.AfterLoadDone = 0;
}

int SaveLoadSystemClass::Get_Pointer_Pair_Count() { return Tables().PointerPairs.Count(); }

int SaveLoadSystemClass::Get_Remap_Request_Count() { return Tables().RemapRequests.Count(); }

// Pairs outlive End_Load, so ids can still be looked up until the next outermost Begin_Load or a
// Reset. An unknown id answers null.
void* SaveLoadSystemClass::Find_Pointer(uint32_t old_id) {
  TablesStruct& t = Tables();
  auto it = t.PairIndex.find(old_id);
  return it == t.PairIndex.end() ? nullptr : t.PointerPairs[it->second].NewObject;
}
