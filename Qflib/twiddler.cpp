/*
 * Implements a definition that stands for a random choice among other definitions, held as a list
 * of ids. Creating an object draws an id, looks it up in the definition manager, follows any
 * further Twiddlers to an ordinary definition, and passes the Create call on to it. Ids are
 * resolved at pick time only, so a listed id may name nothing until then. Save and Load carry the
 * list and the base data in two separate chunks.
 */
#include "Qflib/twiddler.h"

#include <algorithm>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/definitionmgr.h"
#include "Qflib/random.h"
#include "Qflib/stopwatch.h"
#include "base/report/debug_report.h"

namespace {

// The one generator of every pick, seeded on the first pick.
RandomClass& Pick_Random() {
  // All Twiddlers advance the same sequence, so a pick by one changes what the next one draws.
  static RandomClass random(Stopwatch_Elapsed());
  return random;
}

class TwiddlerDefinitionFactoryClass : public DefinitionFactoryClass {
 public:
  DefinitionClass* Create() const override { return new TwiddlerClass; }
  const char* Get_Name() const override { return "Twiddler"; }
  uint32_t Get_Class_ID() const override { return TwiddlerClass::CLASS_ID; }
  bool Is_Displayed() const override { return true; }
};

SimplePersistFactoryClass<TwiddlerClass, TwiddlerClass::CHUNKID_TWIDDLER> TwiddlerPersistFactory;
TwiddlerDefinitionFactoryClass TwiddlerDefinitionFactory;

}  // namespace

const PersistFactoryClass* TwiddlerClass::Get_Factory() const { return &TwiddlerPersistFactory; }

bool TwiddlerClass::Pick_ID(uint32_t& id) const {
  const int count = DefinitionIDs.Count();
  // Keeps the upper bound below from becoming -1. An id listed twice takes two indexes: with 5, 5,
  // 9, indexes 0 and 1 both give 5.
  if (count == 0) return false;
  id = DefinitionIDs[Pick_Random().Get_Range(0, count - 1)];
  return true;
}

DefinitionClass* TwiddlerClass::Pick_Definition() const {
  // Follows picked Twiddlers without recursion, remembering each one on the path.
  std::vector<const TwiddlerClass*> path{this};
  const TwiddlerClass* current = this;
  for (;;) {
    uint32_t id = 0;
    if (!current->Pick_ID(id)) return nullptr;
    DefinitionClass* picked = DefinitionMgrClass::Find_Definition(id, false);
    if (picked == nullptr || picked->Get_Class_ID() != CLASS_ID) return picked;
    const auto* next = dynamic_cast<const TwiddlerClass*>(picked);
    if (next == nullptr) return picked;
    // If A picks B and B picks A, the path is {A, B} when A turns up again, and the pick ends with
    // null. Each round adds a new Twiddler or returns, so the loop ends.
    if (std::find(path.begin(), path.end(), next) != path.end()) {
      DEBUG_WARN("definition", "Twiddler \"%s\" (id %u) picks round in a circle through id %u; nothing is picked",
                 Get_Name(), Get_ID(), id);
      return nullptr;
    }
    path.push_back(next);
    current = next;
  }
}

PersistentObjectClass* TwiddlerClass::Create() const {
  const DefinitionClass* picked = Pick_Definition();
  return picked != nullptr ? picked->Create() : nullptr;
}

bool TwiddlerClass::Save(ChunkWriterClass& writer) {
  if (!Begin_Saved_Chunk(writer, CHUNKID_TWIDDLER_VARIABLES)) return false;
  bool ok = Save_Micro_Chunk_U32(writer, MICROCHUNKID_PICK_CLASS_ID, PickClassID);
  for (int i = 0; ok && i < DefinitionIDs.Count(); ++i) {
    ok = Save_Micro_Chunk_U32(writer, MICROCHUNKID_DEFINITION_ID, DefinitionIDs[i]);
  }
  // End_Chunk stands first so that it runs even after a failed write and the opened chunk gets
  // closed.
  ok = writer.End_Chunk() && ok;
  if (!ok || !Begin_Saved_Chunk(writer, CHUNKID_BASE_CLASS)) return false;
  ok = DefinitionClass::Save(writer);
  return writer.End_Chunk() && ok;
}

bool TwiddlerClass::Load(ChunkReaderClass& reader) {
  bool ok = true;
  while (ok && reader.Open_Chunk()) {
    switch (reader.Cur_Chunk_ID()) {
      case CHUNKID_TWIDDLER_VARIABLES:
        // Loading replaces the list instead of adding to it; false keeps the block for the ids
        // that follow.
        DefinitionIDs.Delete_All(false);
        while (ok && reader.Open_Micro_Chunk()) {
          uint32_t value = 0;
          switch (reader.Cur_Micro_Chunk_ID()) {
            case MICROCHUNKID_DEFINITION_ID: {
              const int got = Load_Micro_Chunk_U32(reader, value);
              // A positive result stores the value, 0 skips this micro-chunk without failing, and
              // a negative one ends the load with false.
              if (got > 0) DefinitionIDs.Add(value);
              ok = got >= 0;
              break;
            }
            case MICROCHUNKID_PICK_CLASS_ID: {
              const int got = Load_Micro_Chunk_U32(reader, value);
              if (got > 0) PickClassID = value;
              ok = got >= 0;
              break;
            }
            default:
              break;
          }
          reader.Close_Micro_Chunk();
        }
        break;
      case CHUNKID_BASE_CLASS:
        ok = DefinitionClass::Load(reader);
        break;
      default:
        break;
    }
    // Reached for unknown ids too, which are thereby skipped, and after a failure, before the loop
    // condition ends the load.
    reader.Close_Chunk();
  }
  return ok;
}
