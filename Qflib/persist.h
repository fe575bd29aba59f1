#pragma once
// Persistent objects and the factories that re-create them from chunk files.
//
// A persistent object writes its own data into a chunk file and reads it back (Save, Load). A
// persist factory knows one class of such objects by a chunk id: a module that stores many objects
// writes, for each one, a chunk with the factory's Chunk_ID and lets the factory fill it; on reading
// it walks the chunks, finds each chunk id's factory with Find_Persist_Factory and lets that
// factory's Load build the object. Chunks whose id has no factory are skipped by the reader.
//
// Every factory is a static object that enters itself at the head of the factory registry when it
// is constructed and leaves it when it is destroyed; the most recently registered factory of an id
// is the one found.
//
// The generic factory (SimplePersistFactoryClass) frames one object in two chunks inside the chunk
// its caller opened:
//   0x100100  4 bytes: the object's identity in this save, a 32-bit id handed out by
//             SaveLoadSystemClass::Get_Object_ID (0 is never an object)
//   0x100101  the object's own data, written by its Save
// On load it checks both chunks, lets a new object read its data, and registers the pair (saved id,
// new object) with SaveLoadSystemClass, through which saved pointer fields are remapped when the
// load ends (Qflib/saveload.h). A frame that is missing, out of order or cut short, or an object
// whose Load fails, is reported; the factory then returns null and keeps nothing.
//
// Main thread only; nothing is locked.

#include <cstdint>
#include <memory>

class ChunkReaderClass;
class ChunkWriterClass;
class PersistFactoryClass;

class PersistentObjectClass {
 public:
  PersistentObjectClass() = default;
  PersistentObjectClass(const PersistentObjectClass&) = default;
  PersistentObjectClass& operator=(const PersistentObjectClass&) = default;
  virtual ~PersistentObjectClass() = default;

  // Called once the whole load is over and saved pointers have been remapped.
  virtual void After_Load() {}
  // The factory that saves and loads this class; null when there is none.
  virtual const PersistFactoryClass* Get_Factory() const { return nullptr; }
  // The object's own data. Both return success; the defaults write and read nothing.
  virtual bool Save(ChunkWriterClass& /*writer*/) { return true; }
  virtual bool Load(ChunkReaderClass& /*reader*/) { return true; }
};

class PersistFactoryClass {
 public:
  // Enters the factory at the head of the registry.
  PersistFactoryClass();
  PersistFactoryClass(const PersistFactoryClass&) = delete;
  PersistFactoryClass& operator=(const PersistFactoryClass&) = delete;
  // Takes the factory out of the registry.
  virtual ~PersistFactoryClass();

  // The id of the chunk that holds one object of this factory's class.
  virtual uint32_t Chunk_ID() const = 0;
  // A new object read from the reader's current chunk (the one with Chunk_ID), owned by the caller;
  // null when the data could not be read.
  virtual PersistentObjectClass* Load(ChunkReaderClass& reader) const = 0;
  // Writes one object into the chunk the caller opened; false when something could not be written.
  virtual bool Save(ChunkWriterClass& writer, PersistentObjectClass* object) const = 0;

  // The registry, most recently registered first.
  static PersistFactoryClass* Get_First_Factory();
  PersistFactoryClass* Get_Next_Factory() const { return Next; }

 private:
  PersistFactoryClass* Next = nullptr;
};

// The first factory in the registry whose Chunk_ID is id, or null.
PersistFactoryClass* Find_Persist_Factory(uint32_t id);

// The chunks of the generic framing.
constexpr uint32_t PERSIST_OBJECT_ID_CHUNK = 0x100100;
constexpr uint32_t PERSIST_OBJECT_DATA_CHUNK = 0x100101;

// The generic framing, shared by every SimplePersistFactoryClass: Save writes both chunks; Load fills
// the new object from them, registers it and hands it back (null, with the object deleted, on any
// failure). factory_id names the factory in reports.
bool Persist_Save_Object(ChunkWriterClass& writer, PersistentObjectClass* object);
PersistentObjectClass* Persist_Load_Object(ChunkReaderClass& reader, std::unique_ptr<PersistentObjectClass> object,
                                           uint32_t factory_id);

// The generic factory of a class T (derived from PersistentObjectClass, default-constructible),
// saved in chunks with id CHUNK_ID.
template <class T, uint32_t CHUNK_ID>
class SimplePersistFactoryClass : public PersistFactoryClass {
 public:
  uint32_t Chunk_ID() const override { return CHUNK_ID; }
  PersistentObjectClass* Load(ChunkReaderClass& reader) const override {
    return Persist_Load_Object(reader, std::make_unique<T>(), CHUNK_ID);
  }
  bool Save(ChunkWriterClass& writer, PersistentObjectClass* object) const override {
    return Persist_Save_Object(writer, object);
  }
};
