/*
 * Keeps the registry of factories as a linked list and frames one object as an identity chunk
 * followed by a data chunk. Saving writes the id before the object's own data. Loading reads them
 * in the same order and registers the old id with the new object only after the data chunk has
 * been read and closed. Until then a unique_ptr owns the object, so each early return deletes it.
 */
#include "Qflib/persist.h"

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// Head of the factory registry. Constant-initialised, so factories built by static constructors of
// other files find it ready whatever the order.
constinit PersistFactoryClass* FactoryListHead = nullptr;

}  // namespace

PersistFactoryClass::PersistFactoryClass() : Next(FactoryListHead) { FactoryListHead = this; }

PersistFactoryClass::~PersistFactoryClass() {
  // The link is the address of the pointer that leads to the current factory, so one assignment
  // unlinks the head and inner entries alike.
  for (PersistFactoryClass** link = &FactoryListHead; *link != nullptr; link = &(*link)->Next) {
    if (*link == this) {
      *link = Next;
      break;
    }
  }
  Next = nullptr;
}

PersistFactoryClass* PersistFactoryClass::Get_First_Factory() { return FactoryListHead; }

PersistFactoryClass* Find_Persist_Factory(uint32_t id) {
  for (PersistFactoryClass* f = FactoryListHead; f != nullptr; f = f->Get_Next_Factory()) {
    if (f->Chunk_ID() == id) return f;
  }
  return nullptr;
}

bool Persist_Save_Object(ChunkWriterClass& writer, PersistentObjectClass* object) {
  if (object == nullptr) {
    DEBUG_WARN("persist", "save of a null object refused");
    return false;
  }
  const uint32_t id = SaveLoadSystemClass::Get_Object_ID(object);
  unsigned char bytes[4];
  // Stored in little-endian order, whatever the byte order of the machine.
  bytes::Put_LE32(bytes, id);
  if (!writer.Try_Begin_Chunk(PERSIST_OBJECT_ID_CHUNK)) return false;
  bool ok = writer.Write(bytes, 4) == 4;
  // End_Chunk stands first so that the chunk is closed even after a failed write; the other way
  // round, && would skip the call.
  ok = writer.End_Chunk() && ok;
  if (!ok) return false;

  if (!writer.Try_Begin_Chunk(PERSIST_OBJECT_DATA_CHUNK)) return false;
  ok = object->Save(writer);
  ok = writer.End_Chunk() && ok;
  return ok;
}

PersistentObjectClass* Persist_Load_Object(ChunkReaderClass& reader, std::unique_ptr<PersistentObjectClass> object,
                                           uint32_t factory_id) {
  if (object == nullptr) return nullptr;

  // The identity chunk: exactly 4 bytes.
  if (!reader.Open_Chunk()) {
    DEBUG_WARN("persist", "object chunk 0x%X: the identity chunk is missing", factory_id);
    return nullptr;
  }
  if (reader.Cur_Chunk_ID() != PERSIST_OBJECT_ID_CHUNK || reader.Cur_Chunk_Length() != 4) {
    DEBUG_WARN("persist", "object chunk 0x%X: chunk 0x%X of %u bytes found where the 4-byte identity chunk belongs",
               factory_id, reader.Cur_Chunk_ID(), reader.Cur_Chunk_Length());
    // Closed before returning, so that the reader is back at the caller's level.
    reader.Close_Chunk();
    return nullptr;
  }
  unsigned char bytes[4];
  const bool got_id = reader.Read(bytes, 4) == 4;
  reader.Close_Chunk();
  if (!got_id) {
    DEBUG_WARN("persist", "object chunk 0x%X: the identity could not be read", factory_id);
    return nullptr;
  }
  const uint32_t old_id = bytes::Get_LE32(bytes);

  // The data chunk, read by the object itself.
  if (!reader.Open_Chunk()) {
    DEBUG_WARN("persist", "object chunk 0x%X: the data chunk is missing", factory_id);
    return nullptr;
  }
  if (reader.Cur_Chunk_ID() != PERSIST_OBJECT_DATA_CHUNK) {
    DEBUG_WARN("persist", "object chunk 0x%X: chunk 0x%X found where the data chunk belongs", factory_id,
               reader.Cur_Chunk_ID());
    reader.Close_Chunk();
    return nullptr;
  }
  // Marks where this object's remap requests begin, so that a failure cancels those and leaves the
  // ones of earlier objects.
  const int requests_before = SaveLoadSystemClass::Get_Remap_Request_Count();
  // Taken with the data chunk open: the level the reader must be back at after Load.
  const int depth = reader.Cur_Chunk_Depth();
  SaveLoadSystemClass::Begin_Object_Load(object.get());
  const bool loaded = object->Load(reader);
  SaveLoadSystemClass::End_Object_Load();
  // An object that gave up inside chunks of its own may have left them open.
  while (reader.Cur_Chunk_Depth() > depth) {
    const int open = reader.Cur_Chunk_Depth();
    reader.Close_Chunk();
    // Stops when a close does not lower the depth, which would otherwise loop forever.
    if (reader.Cur_Chunk_Depth() >= open) break;
  }
  // If Load closed more than it opened, the depth is now too low; nothing further is closed and
  // the load counts as failed.
  const bool closed = reader.Cur_Chunk_Depth() == depth && reader.Close_Chunk();
  if (!loaded || !closed) {
    DEBUG_WARN("persist", "object chunk 0x%X: the object's data could not be read", factory_id);
    // The object is deleted on return, so its requests must be dropped first.
    SaveLoadSystemClass::Cancel_Remap_Requests(requests_before);
    return nullptr;
  }

  // A duplicate or zero id is reported by the registry; the object itself is still good.
  SaveLoadSystemClass::Register_Pointer(old_id, object.get());
  return object.release();
}
