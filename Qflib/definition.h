#pragma once
// Definitions: named, numbered records of data from which objects are created (a kind of object, a
// sound, an effect).
//
//   DefinitionClass         the base of every definition kind. A definition with an ID other than 0
//                           can be registered with the definition manager (Qflib/definitionmgr.h),
//                           which then owns it; TableIndex is its place in the manager's table, -1
//                           while it is not registered.
//   DefinitionFactoryClass  a factory of empty definitions of one kind, for editing tools. Every
//                           factory is a static object; constructing one links it at the head of the
//                           global list, destroying it unlinks it.
//
// Saved form of the base data (chunk ids and micro-chunks of the chunk format):
//   chunk 0x100  micro-chunk 1: ID (4 bytes, little-endian)
//                micro-chunk 3: the name's bytes with the terminating zero (at most 254 characters
//                               are saved; a longer name is cut, with a report)
// Loading reads the name as exactly the micro-chunk's bytes, up to the first zero; micro-chunks of
// another length than their field are reported and skipped.
//
// Main thread only; nothing is locked.

#include <cstdint>

#include "Qflib/persist.h"
#include "Qflib/wwstring.h"

class DefinitionMgrClass;

class DefinitionClass : public PersistentObjectClass {
 public:
  static constexpr uint32_t CHUNKID_VARIABLES = 0x100;
  static constexpr uint8_t MICROCHUNKID_ID = 1;
  static constexpr uint8_t MICROCHUNKID_NAME = 3;
  static constexpr int MAX_SAVED_NAME_LENGTH = 254;  // characters, without the terminator

  DefinitionClass(const DefinitionClass&) = delete;
  DefinitionClass& operator=(const DefinitionClass&) = delete;
  // A definition deleted while registered leaves the manager's table first.
  ~DefinitionClass() override;

  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;

  // The kind's class id (0 in the base).
  virtual uint32_t Get_Class_ID() const { return 0; }
  virtual uint32_t Get_ID() const { return ID; }
  // Stores the id; a registered definition is registered again under it, so that the table stays
  // sorted (when another definition already has the new id, or it is 0, this one leaves the table).
  virtual void Set_ID(uint32_t id);
  // A new object built from the definition, owned by the caller (null in the base).
  virtual PersistentObjectClass* Create() const { return nullptr; }
  virtual const char* Get_Name() const { return Name.Peek_Buffer(); }
  // Copies the text; null is ignored.
  virtual void Set_Name(const char* name);
  virtual bool Is_Valid_Config() const { return true; }

  int32_t Get_Table_Index() const { return TableIndex; }
  bool Is_Save_Enabled() const { return SaveEnabled; }
  void Enable_Save(bool enable) { SaveEnabled = enable; }

 protected:
  DefinitionClass() = default;

  // Helpers for the saved fields of definition kinds. A 4-byte little-endian micro-chunk:
  static bool Save_Micro_Chunk_U32(ChunkWriterClass& writer, uint8_t id, uint32_t value);
  // Reads the open micro-chunk as a 4-byte value. 1: read; 0: it has another length (reported, to
  // be skipped); -1: the file ended early.
  static int Load_Micro_Chunk_U32(ChunkReaderClass& reader, uint32_t& value);
  // Opens a chunk; a chunk whose header could not be written is closed again.
  static bool Begin_Saved_Chunk(ChunkWriterClass& writer, uint32_t id);

 private:
  friend class DefinitionMgrClass;

  int32_t TableIndex = -1;
  StringClass Name;
  uint32_t ID = 0;
  bool SaveEnabled = true;
};

class DefinitionFactoryClass {
 public:
  // Links the factory at the head of the list.
  DefinitionFactoryClass();
  DefinitionFactoryClass(const DefinitionFactoryClass&) = delete;
  DefinitionFactoryClass& operator=(const DefinitionFactoryClass&) = delete;
  // Unlinks it.
  virtual ~DefinitionFactoryClass();

  // A new empty definition of the kind, owned by the caller.
  virtual DefinitionClass* Create() const = 0;
  virtual const char* Get_Name() const = 0;
  virtual uint32_t Get_Class_ID() const = 0;
  // Whether editing tools list the kind.
  virtual bool Is_Displayed() const { return true; }

  // The list, newest first.
  static DefinitionFactoryClass* Get_First_Factory();
  DefinitionFactoryClass* Get_Next_Factory() const { return NextFactory; }
  DefinitionFactoryClass* Get_Prev_Factory() const { return PrevFactory; }

 private:
  DefinitionFactoryClass* NextFactory = nullptr;
  DefinitionFactoryClass* PrevFactory = nullptr;
};
