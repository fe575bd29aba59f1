#include "Qflib/persist.h"

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "app/dbgmgr/debug_report.h"

#define PERSIST_WARN(...) Debug_Warn("persist", "warning", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

namespace {

// Head of the factory registry. Constant-initialised, so factories built by static constructors of
// other files find it ready whatever the order.
constinit PersistFactoryClass* FactoryListHead = nullptr;

}  // namespace

PersistFactoryClass::PersistFactoryClass() : Next(FactoryListHead) { FactoryListHead = this; }

PersistFactoryClass::~PersistFactoryClass() {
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
    PERSIST_WARN("save of a null object refused");
    return false;
  }
  const uint32_t id = SaveLoadSystemClass::Get_Object_ID(object);
  const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                  static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  if (!writer.Try_Begin_Chunk(PERSIST_OBJECT_ID_CHUNK)) return false;
  bool ok = writer.Write(bytes, 4) == 4;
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
    PERSIST_WARN("object chunk 0x%X: the identity chunk is missing", factory_id);
    return nullptr;
  }
  if (reader.Cur_Chunk_ID() != PERSIST_OBJECT_ID_CHUNK || reader.Cur_Chunk_Length() != 4) {
    PERSIST_WARN("object chunk 0x%X: chunk 0x%X of %u bytes found where the 4-byte identity chunk belongs", factory_id,
                 reader.Cur_Chunk_ID(), reader.Cur_Chunk_Length());
    reader.Close_Chunk();
    return nullptr;
  }
  unsigned char bytes[4];
  const bool got_id = reader.Read(bytes, 4) == 4;
  reader.Close_Chunk();
  if (!got_id) {
    PERSIST_WARN("object chunk 0x%X: the identity could not be read", factory_id);
    return nullptr;
  }
  const uint32_t old_id =
      uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);

  // The data chunk, read by the object itself.
  if (!reader.Open_Chunk()) {
    PERSIST_WARN("object chunk 0x%X: the data chunk is missing", factory_id);
    return nullptr;
  }
  if (reader.Cur_Chunk_ID() != PERSIST_OBJECT_DATA_CHUNK) {
    PERSIST_WARN("object chunk 0x%X: chunk 0x%X found where the data chunk belongs", factory_id, reader.Cur_Chunk_ID());
    reader.Close_Chunk();
    return nullptr;
  }
  const int requests_before = SaveLoadSystemClass::Get_Remap_Request_Count();
  const int depth = reader.Cur_Chunk_Depth();
  const bool loaded = object->Load(reader);
  // An object that gave up inside chunks of its own may have left them open.
  while (reader.Cur_Chunk_Depth() > depth) {
    const int open = reader.Cur_Chunk_Depth();
    reader.Close_Chunk();
    if (reader.Cur_Chunk_Depth() >= open) break;
  }
  const bool closed = reader.Cur_Chunk_Depth() == depth && reader.Close_Chunk();
  if (!loaded || !closed) {
    PERSIST_WARN("object chunk 0x%X: the object's data could not be read", factory_id);
    SaveLoadSystemClass::Cancel_Remap_Requests(requests_before);
    return nullptr;
  }

  // A duplicate or zero id is reported by the registry; the object itself is still good.
  SaveLoadSystemClass::Register_Pointer(old_id, object.get());
  return object.release();
}
