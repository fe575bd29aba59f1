#pragma once
// The save/load registry: modules that save a chunk of their own, and the identity and pointer
// tables through which saved objects refer to one another.
//
//   SaveLoadSubsystemClass  a module that writes and reads a whole chunk of its own (the definition
//                           manager is one). Constructing one puts it at the front of the global
//                           subsystem list; destroying it unlinks it.
//   SaveLoadSystemClass     the tables of one save or one load.
//
// Identities. An object's identity in saved data is a 32-bit id, handed out per save by
// Get_Object_ID: the first object asked for gets 1, the next 2, and the same object always gets the
// same id within one save; null is 0. Begin_Save / End_Save bracket a save (they nest; the ids start
// afresh when an outermost save begins).
//
// Pointers. A loaded object announces its saved id with Register_Pointer (the generic factory does
// this for every object it loads). An object whose data holds a pointer to another saved object
// stores the saved id in the pointer field (Saved_ID_To_Pointer) and asks for the field to be
// remapped (Request_Pointer_Remap). Resolve_Pointers then replaces every requested field by the
// object registered under its id, and calls After_Load of every registered persistent object, in
// the order they were registered. Begin_Load / End_Load bracket a load (they nest): an outermost
// Begin_Load empties both tables, and the outermost End_Load resolves. A field whose id names no
// loaded object becomes null and the resolve reports failure; an id registered twice keeps its
// first object.
//
// Main thread only; nothing is locked.

#include <cstdint>

#include "Qflib/persist.h"

class ChunkReaderClass;
class ChunkWriterClass;

class SaveLoadSubsystemClass {
 public:
  // Puts the subsystem at the front of the list.
  SaveLoadSubsystemClass();
  SaveLoadSubsystemClass(const SaveLoadSubsystemClass&) = delete;
  SaveLoadSubsystemClass& operator=(const SaveLoadSubsystemClass&) = delete;
  // Unlinks the subsystem.
  virtual ~SaveLoadSubsystemClass();

  virtual void After_Load() {}
  // The module's chunk id.
  virtual uint32_t Chunk_ID() const { return 0; }
  virtual bool Contains_Data() const { return true; }
  // Writing and reading the module's chunk; both return success.
  virtual bool Save(ChunkWriterClass& /*writer*/) { return false; }
  virtual bool Load(ChunkReaderClass& /*reader*/) { return false; }
  // The module's name text.
  virtual const char* Name() const { return nullptr; }

  // The list, most recently constructed first.
  static SaveLoadSubsystemClass* Get_First_Subsystem();
  SaveLoadSubsystemClass* Get_Next_Subsystem() const { return NextSubsystem; }

 private:
  SaveLoadSubsystemClass* NextSubsystem = nullptr;
};

class SaveLoadSystemClass {
 public:
  // Growth step of both pointer tables.
  static constexpr int POINTER_TABLE_GROWTH = 4096;

  // ---- saving ----
  static void Begin_Save();
  static void End_Save();
  // The object's id in this save (0 for null).
  static uint32_t Get_Object_ID(const void* object);

  // ---- loading ----
  static void Begin_Load();
  // Ends a load; the outermost one resolves the pointers and returns the result of the resolve.
  static bool End_Load();

  // Records that the object saved under old_id is now `object`. A persistent object also gets its
  // After_Load call when the pointers are resolved. False (nothing recorded, reported) for id 0, a
  // null object or an id that is already registered.
  static bool Register_Pointer(uint32_t old_id, PersistentObjectClass* object);
  static bool Register_Pointer(uint32_t old_id, void* object);

  // What a loader stores in a pointer field before asking for it to be remapped.
  template <class T>
  static T* Saved_ID_To_Pointer(uint32_t id) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(id));
  }
  // Forgets the pairs whose new object is `object` and drops the remap requests made while it loaded
  // (an object deleted before the load ends, so that nothing refers to it, writes into it or calls its
  // After_Load later).
  static void Unregister_Pointer(const void* object);
  // Remap requests made between Begin_Object_Load and End_Object_Load belong to that object, so that
  // Unregister_Pointer can drop them. The generic factory brackets every object's Load with these;
  // brackets nest (the requests of an object loaded inside another belong to the inner one).
  static void Begin_Object_Load(const void* object);
  static void End_Object_Load();

  // Asks for the field, which holds a saved id, to be replaced by the object loaded under that id.
  template <class T>
  static void Request_Pointer_Remap(T** field) {
    if (field == nullptr) return;
    Add_Remap_Request(
        field, [](void* f) { return reinterpret_cast<uintptr_t>(*static_cast<T**>(f)); },
        [](void* f, void* value) { *static_cast<T**>(f) = static_cast<T*>(value); });
  }

  // Drops the requests from index `first` on: those of an object whose load failed and which is
  // deleted, so that no field of it is written later.
  static void Cancel_Remap_Requests(int first);

  // Remaps every requested field and calls After_Load of the objects registered since the last
  // resolve; the requests are then dropped. False when a field named an unknown id.
  static bool Resolve_Pointers();
  // Empties both tables.
  static void Reset();

  // Reading the tables.
  static int Get_Pointer_Pair_Count();
  static int Get_Remap_Request_Count();
  // The object registered under the id, or null.
  static void* Find_Pointer(uint32_t old_id);

 private:
  using ReadFieldType = uintptr_t (*)(void* field);
  using WriteFieldType = void (*)(void* field, void* value);
  static void Add_Remap_Request(void* field, ReadFieldType read, WriteFieldType write);
  static void Drop_Remap_Requests_Of(const void* object);
  static bool Add_Pair(uint32_t old_id, void* object, PersistentObjectClass* persistent);
};
