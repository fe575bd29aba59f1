/*
 * Keeps the registered definitions in one static table under two rules: ascending order by ID,
 * which the binary searches need, and a TableIndex in each definition equal to its place.
 * Register_Definition and Unregister_Definition renumber the entries from the changed place on to
 * keep them. Load_Definitions instead appends what it reads and restores both rules in one pass at
 * the end. Save walks the table in order and lets the persist factory of each definition write it.
 * The manager object holds no data of its own; its destruction decides when the table is freed.
 */
#include "Qflib/definitionmgr.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/definition.h"
#include "Qflib/twiddler.h"
#include "base/report/debug_report.h"

namespace {

// The table, sorted by ascending ID. Constant-initialised, so definitions may be registered from
// static constructors of any file, and it outlives the manager object whose destructor empties it.
constinit std::vector<DefinitionClass*> DefinitionTable;

// Managers alive at the moment. The table is shared by the whole program, so the constructor
// asserts that there is no second one, and the destructor frees the table only when the count is
// back to 0.
constinit int ManagerCount = 0;

bool Id_Less(const DefinitionClass* definition, uint32_t id) { return definition->Get_ID() < id; }

// Makes room for one more entry, 1000 places at a time.
void Reserve_One() {
  if (DefinitionTable.size() == DefinitionTable.capacity()) {
    // A full table of 1000 places goes to 2000; after Free_Definitions, which leaves no storage,
    // the next entry brings it from 0 to 1000.
    DefinitionTable.reserve(DefinitionTable.capacity() + DefinitionMgrClass::TABLE_GROWTH);
  }
}

}  // namespace

DefinitionMgrClass TheDefinitionMgr;

DefinitionMgrClass::DefinitionMgrClass() {
  G_ASSERT(ManagerCount == 0);
  ++ManagerCount;
}

DefinitionMgrClass::~DefinitionMgrClass() {
  --ManagerCount;
  if (ManagerCount == 0) Free_Definitions();
}

DefinitionClass* DefinitionMgrClass::Find_Definition(uint32_t id, bool resolve) {
  auto it = std::lower_bound(DefinitionTable.begin(), DefinitionTable.end(), id, Id_Less);
  // lower_bound gives the first entry whose ID is not below id, which need not be a match: with
  // ids 3, 7 and 9, a search for 8 stops at 9 and the answer is null.
  if (it == DefinitionTable.end() || (*it)->Get_ID() != id) return nullptr;
  DefinitionClass* definition = *it;
  if (resolve && definition->Get_Class_ID() == TwiddlerClass::CLASS_ID) {
    // If the class id matches but the object is not a TwiddlerClass, the cast gives null and the
    // definition itself is returned below.
    if (const auto* twiddler = dynamic_cast<const TwiddlerClass*>(definition)) return twiddler->Pick_Definition();
  }
  return definition;
}

bool DefinitionMgrClass::Register_Definition(DefinitionClass* definition) {
  if (definition == nullptr || definition->TableIndex != -1) return false;
  const uint32_t id = definition->Get_ID();
  if (id == 0) return false;
  auto it = std::lower_bound(DefinitionTable.begin(), DefinitionTable.end(), id, Id_Less);
  if (it != DefinitionTable.end() && (*it)->Get_ID() == id) {
    DEBUG_WARN("definition", "definition \"%s\" not registered: id %u is taken by \"%s\"", definition->Get_Name(), id,
               (*it)->Get_Name());
    return false;
  }
  // Kept as a number because Reserve_One may move the table's storage, which would leave the
  // iterator invalid.
  const size_t index = static_cast<size_t>(it - DefinitionTable.begin());
  Reserve_One();
  DefinitionTable.insert(DefinitionTable.begin() + static_cast<std::ptrdiff_t>(index), definition);
  // The insertion moved every later entry up one place. Inserting id 7 into 3, 9 puts it at 1, and
  // 9 changes its TableIndex from 1 to 2.
  for (size_t i = index; i < DefinitionTable.size(); ++i) DefinitionTable[i]->TableIndex = static_cast<int32_t>(i);
  return true;
}

void DefinitionMgrClass::Unregister_Definition(DefinitionClass* definition) {
  if (definition == nullptr || definition->TableIndex == -1) return;
  const size_t index = static_cast<size_t>(definition->TableIndex);
  // The place comes from TableIndex, not from a search by ID, so a changed ID does not matter
  // here. The comparison keeps a stale index from erasing another definition's entry.
  if (index >= DefinitionTable.size() || DefinitionTable[index] != definition) {
    DEBUG_WARN("definition", "definition \"%s\" is not at its place in the table", definition->Get_Name());
    definition->TableIndex = -1;
    return;
  }
  DefinitionTable.erase(DefinitionTable.begin() + static_cast<std::ptrdiff_t>(index));
  for (size_t i = index; i < DefinitionTable.size(); ++i) DefinitionTable[i]->TableIndex = static_cast<int32_t>(i);
  definition->TableIndex = -1;
}

void DefinitionMgrClass::Free_Definitions() {
  std::vector<DefinitionClass*> held;
  held.swap(DefinitionTable);  // the table is empty, with no storage, before anything is deleted
  for (DefinitionClass* definition : held) {
    // With -1 the destructor does not try to unregister the definition from the table, which is
    // already empty.
    definition->TableIndex = -1;
    delete definition;
  }
}

bool DefinitionMgrClass::Save(ChunkWriterClass& writer) {
  SaveLoadSystemClass::Begin_Save();
  bool ok = writer.Try_Begin_Chunk(CHUNKID_VARIABLES);
  if (ok) ok = writer.End_Chunk();
  if (ok && writer.Try_Begin_Chunk(CHUNKID_OBJECTS)) {
    for (DefinitionClass* definition : DefinitionTable) {
      if (!definition->Is_Save_Enabled()) continue;
      const PersistFactoryClass* factory = definition->Get_Factory();
      if (factory == nullptr) {
        DEBUG_WARN("definition", "definition \"%s\" (id %u) has no persist factory and is not saved",
                   definition->Get_Name(), definition->Get_ID());
        ok = false;
        // A definition without a factory makes the result false, but the others are still saved.
        continue;
      }
      if (!writer.Try_Begin_Chunk(factory->Chunk_ID())) {
        ok = false;
        // Leaves the loop only; the enclosing objects chunk is still closed below, and End_Save
        // still runs.
        break;
      }
      ok = factory->Save(writer, definition) && ok;
      ok = writer.End_Chunk() && ok;
    }
    ok = writer.End_Chunk() && ok;
  } else {
    ok = false;
  }
  SaveLoadSystemClass::End_Save();
  return ok;
}

bool DefinitionMgrClass::Load(ChunkReaderClass& reader) {
  SaveLoadSystemClass::Begin_Load();
  bool ok = true;
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_OBJECTS) ok = Load_Definitions(reader) && ok;
    reader.Close_Chunk();
  }
  // End_Load stands before ok so that it runs, and closes the load begun above, even when a
  // definition failed.
  ok = SaveLoadSystemClass::End_Load() && ok;
  return ok;
}

bool DefinitionMgrClass::Load_Definitions(ChunkReaderClass& reader) {
  bool ok = true;
  while (reader.Open_Chunk()) {
    if (PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID())) {
      std::unique_ptr<PersistentObjectClass> object(factory->Load(reader));
      if (object == nullptr) {
        ok = false;  // reported by the factory
      } else if (auto* definition = dynamic_cast<DefinitionClass*>(object.get())) {
        Reserve_One();
        // Until the pass below, appended entries are out of order and have a TableIndex of -1, so
        // searches by id cannot be relied on while chunks are being read.
        DefinitionTable.push_back(definition);
        object.release();
      } else {
        DEBUG_WARN("definition", "chunk 0x%X among the definitions holds no definition", reader.Cur_Chunk_ID());
        SaveLoadSystemClass::Unregister_Pointer(object.get());
        ok = false;
      }
    }
    reader.Close_Chunk();
  }

  // Sort by id. The sort is stable: the definitions registered before the load (sorted, unique)
  // stay ahead of loaded ones with equal ids, and loaded ones keep their order in the file, so the
  // first of each id is the one registration would have kept.
  std::stable_sort(DefinitionTable.begin(), DefinitionTable.end(),
                   [](const DefinitionClass* a, const DefinitionClass* b) { return a->Get_ID() < b->Get_ID(); });
  // Moves the accepted entries to the front; kept is both their number and the next free place.
  // Sorted ids 0, 5, 5, 9 leave 5 at place 0 and 9 at place 1. Places from kept up to i may hold
  // deleted definitions, so the comparison looks only at kept - 1.
  size_t kept = 0;
  for (size_t i = 0; i < DefinitionTable.size(); ++i) {
    DefinitionClass* definition = DefinitionTable[i];
    const uint32_t id = definition->Get_ID();
    if (id == 0 || (kept > 0 && DefinitionTable[kept - 1]->Get_ID() == id)) {
      if (id == 0) {
        DEBUG_WARN("definition", "loaded definition \"%s\" refused: it has no id", definition->Get_Name());
      } else {
        DEBUG_WARN("definition", "loaded definition \"%s\" refused: id %u is taken by \"%s\"", definition->Get_Name(),
                   id, DefinitionTable[kept - 1]->Get_Name());
      }
      SaveLoadSystemClass::Unregister_Pointer(static_cast<PersistentObjectClass*>(definition));
      definition->TableIndex = -1;
      delete definition;
      continue;
    }
    definition->TableIndex = static_cast<int32_t>(kept);
    DefinitionTable[kept++] = definition;
  }
  DefinitionTable.resize(kept);
  return ok;
}

int DefinitionMgrClass::Get_Definition_Count() { return static_cast<int>(DefinitionTable.size()); }

int DefinitionMgrClass::Get_Definition_Capacity() { return static_cast<int>(DefinitionTable.capacity()); }

DefinitionClass* DefinitionMgrClass::Get_Definition_At(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DefinitionTable.size()) return nullptr;
  return DefinitionTable[static_cast<size_t>(index)];
}
