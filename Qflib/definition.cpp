/*
 * Holds what all definition kinds share: the id and name, their saved chunk, and the global list
 * of factories. Save writes both fields as micro-chunks of one chunk; Load reads them back and
 * passes over chunks and micro-chunks it does not know. TableIndex tells Set_ID and the destructor
 * whether the manager's table must be updated too. Factories form a doubly linked list that they
 * join when constructed and leave when destroyed.
 */
#include "Qflib/definition.h"

#include <algorithm>
#include <cstring>

#include "Qflib/chunkio.h"
#include "Qflib/definitionmgr.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// Constant-initialised, so a factory built by a static constructor of any file finds a valid list,
// whatever order the files start in.
constinit DefinitionFactoryClass* FactoryListHead = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Definitions

DefinitionClass::~DefinitionClass() {
  if (TableIndex != -1) DefinitionMgrClass::Unregister_Definition(this);
}

void DefinitionClass::Set_ID(uint32_t id) {
  if (TableIndex == -1) {
    ID = id;
    return;
  }
  // The definition must leave first: registration refuses one whose TableIndex is not -1, and the
  // new id may sort elsewhere. With ids 5 and 8 registered, changing 5 to 12 moves this definition
  // from place 0 to place 1.
  DefinitionMgrClass::Unregister_Definition(this);
  ID = id;
  if (!DefinitionMgrClass::Register_Definition(this)) {
    DEBUG_WARN("definition", "definition \"%s\" left the definition table: its new id %u cannot be registered",
               Name.Peek_Buffer(), id);
  }
}

void DefinitionClass::Set_Name(const char* name) {
  if (name != nullptr) Name = name;
}

bool DefinitionClass::Begin_Saved_Chunk(ChunkWriterClass& writer, uint32_t id) {
  const int depth = writer.Cur_Chunk_Depth();
  if (writer.Begin_Chunk(id)) return true;
  // A failed Begin_Chunk may still have opened the chunk. Comparing with the depth taken before
  // shows it, and closing it gives the caller back the nesting it had.
  if (writer.Cur_Chunk_Depth() > depth) writer.End_Chunk();
  return false;
}

bool DefinitionClass::Save_Micro_Chunk_U32(ChunkWriterClass& writer, uint8_t id, uint32_t value) {
  unsigned char bytes[4];
  bytes::Put_LE32(bytes, value);
  if (!writer.Begin_Micro_Chunk(id)) return false;
  const bool ok = writer.Write(bytes, 4) == 4;
  // End_Micro_Chunk comes before ok in the test so that the micro-chunk is closed even after a
  // short write.
  return writer.End_Micro_Chunk() && ok;
}

int DefinitionClass::Load_Micro_Chunk_U32(ChunkReaderClass& reader, uint32_t& value) {
  if (reader.Cur_Micro_Chunk_Length() != 4) {
    DEBUG_WARN("definition", "micro-chunk %u of %u bytes skipped: 4 expected", reader.Cur_Micro_Chunk_ID(),
               reader.Cur_Micro_Chunk_Length());
    return 0;
  }
  unsigned char bytes[4];
  if (reader.Read(bytes, 4) != 4) return -1;
  value = bytes::Get_LE32(bytes);
  return 1;
}

bool DefinitionClass::Save(ChunkWriterClass& writer) {
  int length = Name.Get_Length();
  if (length > MAX_SAVED_NAME_LENGTH) {
    DEBUG_WARN("definition", "definition %u: its name of %d characters is saved cut to %d", ID, length,
               MAX_SAVED_NAME_LENGTH);
    length = MAX_SAVED_NAME_LENGTH;
  }
  if (!Begin_Saved_Chunk(writer, CHUNKID_VARIABLES)) return false;
  bool ok = Save_Micro_Chunk_U32(writer, MICROCHUNKID_ID, ID);
  if (ok && writer.Begin_Micro_Chunk(MICROCHUNKID_NAME)) {
    // 254 characters and the zero make 255 bytes, the most a micro-chunk holds; a name of 300
    // characters is cut to fill it exactly.
    unsigned char bytes[MAX_SAVED_NAME_LENGTH + 1];
    std::memcpy(bytes, Name.Peek_Buffer(), static_cast<size_t>(length));
    bytes[length] = 0;
    ok = writer.Write(bytes, static_cast<uint32_t>(length) + 1) == static_cast<uint32_t>(length) + 1;
    ok = writer.End_Micro_Chunk() && ok;
  } else {
    ok = false;
  }
  return writer.End_Chunk() && ok;
}

bool DefinitionClass::Load(ChunkReaderClass& reader) {
  bool ok = true;
  while (ok && reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == CHUNKID_VARIABLES) {
      while (ok && reader.Open_Micro_Chunk()) {
        switch (reader.Cur_Micro_Chunk_ID()) {
          case MICROCHUNKID_ID: {
            uint32_t id = 0;
            const int got = Load_Micro_Chunk_U32(reader, id);
            if (got > 0) ID = id;  // the table is not touched
            // A wrong length (0) keeps the old ID and loading goes on; only an early end of the
            // file (-1) stops it.
            ok = got >= 0;
            break;
          }
          case MICROCHUNKID_NAME: {
            const uint32_t size = reader.Cur_Micro_Chunk_Length();
            char bytes[256] = {};
            if (size > 0 && reader.Read(bytes, size) != size) {
              ok = false;
              // Leaves only the switch: the micro-chunk and the chunk are still closed below
              // before ok ends both loops.
              break;
            }
            // Exactly the saved bytes, up to the first zero (a micro-chunk holds at most 255, so
            // the last byte of the buffer always ends the text).
            Name = bytes;
            break;
          }
          default:
            break;
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Definition factories

DefinitionFactoryClass::DefinitionFactoryClass() : NextFactory(FactoryListHead) {
  if (FactoryListHead != nullptr) FactoryListHead->PrevFactory = this;
  FactoryListHead = this;
}

DefinitionFactoryClass::~DefinitionFactoryClass() {
  if (PrevFactory != nullptr) {
    PrevFactory->NextFactory = NextFactory;
  } else if (FactoryListHead == this) {
    FactoryListHead = NextFactory;
  }
  if (NextFactory != nullptr) NextFactory->PrevFactory = PrevFactory;
  NextFactory = nullptr;
  PrevFactory = nullptr;
}

DefinitionFactoryClass* DefinitionFactoryClass::Get_First_Factory() { return FactoryListHead; }
