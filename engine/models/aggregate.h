#pragma once
// Aggregates: a named model made of a base model and further render objects hung on the base model's
// bones, as read from the Q3D chunk 0x600. The prototype's Create makes the base model by name,
// attaches a new instance of every listed object to its bone and returns the base model under the
// aggregate's name; on an HLOD base the attachments become its aggregates, and flag bit 0 makes them
// follow the HLOD's level of detail. A definition can be written back and filled from a live object.
//
// Chunk 0x600, sub-chunks in any order: 0x601 (20 bytes: u32 version, char name[16]); 0x602 (36 + 64n
// bytes: char base model name[32], u32 n, then n records {char object name[32], char bone name[32]});
// 0x603 (4 bytes, read and dropped); 0x604 (20 bytes: u32 class id, u32 flags, 12 reserved bytes).
// Written files hold 0x601, 0x602 and 0x604, version 0x10003.
//
// Parts are looked up by bare asset name: through the asset manager first, then from the file
// "<name>.q3d" opened through the reading file factory. A name holding a path (separators, a drive)
// is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assetmgr.h"

class ChunkReaderClass;
class ChunkWriterClass;
class RenderObjClass;

struct AggregateSubObjectStruct {
  char SubObjectName[32];
  char BoneName[32];
};

class AggregateDefClass {
 public:
  enum : uint32_t { CHUNK_AGGREGATE = 0x600, CHUNK_HEADER = 0x601, CHUNK_INFO = 0x602, CHUNK_SUBOBJECT = 0x603,
                    CHUNK_CLASS_INFO = 0x604 };
  static constexpr uint32_t HEADER_SIZE = 20;
  static constexpr uint32_t INFO_SIZE = 36;
  static constexpr uint32_t RECORD_SIZE = 64;
  static constexpr uint32_t CLASS_INFO_SIZE = 20;
  static constexpr uint32_t WRITE_VERSION = 0x10003;
  // Flag bit: attachments follow the base model's level of detail.
  static constexpr uint32_t FLAG_FOLLOW_LOD = 1;
  enum { OK = 0, READ_ERROR = 2, WRITE_ERROR = 3 };

  AggregateDefClass() = default;
  AggregateDefClass(const AggregateDefClass&) = delete;
  AggregateDefClass& operator=(const AggregateDefClass&) = delete;
  virtual ~AggregateDefClass() = default;

  // Reads the open 0x600 chunk: 0, or 2 at the first short header, info, record or class info.
  virtual int Load(ChunkReaderClass& reader);
  // Writes a 0x600 chunk: 0, or 3 at the first failed write. The record count written is the
  // list's own length.
  virtual int Save(ChunkWriterClass& writer) const;

  // Makes every listed object and attaches it to the object at its bone (by name).
  virtual void Attach_Subobjects(RenderObjClass& object);
  // Walks from the root along the two paths (entry 0 stands for the root; the walk ends at the first
  // empty name or after count entries): the object reached, with a reference, or null.
  virtual RenderObjClass* Find_Subobject(RenderObjClass& root, const char (*names)[32], const char (*bones)[32],
                                         int count);
  virtual void Free_Subobjects() { SubobjectList.clear(); }
  virtual void Add_Subobject(const AggregateSubObjectStruct& record);
  // Loads "<name>.q3d" through the asset manager and the file factory; false for a name holding a
  // path or when no such file loads.
  virtual bool Load_Assets(const char* name);
  // A new object of the name from the asset manager, loading its file when no prototype has it.
  virtual RenderObjClass* Create_Render_Obj(const char* name);
  virtual bool Is_Object_In_List(const char* name, const std::vector<RenderObjClass*>& list) const;
  // Lists what the live object carries beyond the base instance, bone by bone, and attaches a new
  // instance of each to the base instance.
  virtual void Build_Subobject_List(RenderObjClass& base, RenderObjClass& live);

  const char* Get_Name() const { return Name.c_str(); }
  void Set_Name(const char* name) { Name = name ? name : ""; }
  const char* Get_Base_Model_Name() const { return BaseModelName; }
  void Set_Base_Model_Name(const char* name);
  uint32_t Get_Version() const { return Version; }
  uint32_t Get_Class_ID() const { return ClassID; }
  uint32_t Get_Flags() const { return Flags; }
  void Set_Flags(uint32_t flags) { Flags = flags; }
  uint32_t Get_Subobject_Count() const { return SubobjectCount; }
  int Get_Record_Count() const { return int(SubobjectList.size()); }
  const AggregateSubObjectStruct& Get_Record(int index) const { return SubobjectList[size_t(index)]; }

 private:
  // Each part of the chunk: 0, or 2 (reading) or 3 (writing) when it is short or fails.
  int Read_Header(ChunkReaderClass& reader);
  int Read_Info(ChunkReaderClass& reader);
  int Read_Subobject(ChunkReaderClass& reader, AggregateSubObjectStruct& record);
  int Read_Class_Info(ChunkReaderClass& reader);
  int Write_Header(ChunkWriterClass& writer) const;
  int Write_Info(ChunkWriterClass& writer) const;
  int Write_Subobject(ChunkWriterClass& writer, const AggregateSubObjectStruct& record) const;
  int Write_Class_Info(ChunkWriterClass& writer) const;

  uint32_t Version = 0;
  std::vector<AggregateSubObjectStruct> SubobjectList;
  char BaseModelName[32] = {};
  uint32_t SubobjectCount = 0;
  uint32_t ClassID = 25;
  uint32_t Flags = 0;
  uint8_t Reserved[12] = {};
  std::string Name;
};

class AggregatePrototypeClass : public PrototypeClass {
 public:
  explicit AggregatePrototypeClass(AggregateDefClass* def) : Def(def) {}  // takes ownership
  const char* Get_Name() const override { return Def->Get_Name(); }
  int Get_Class_ID() const override { return int(Def->Get_Class_ID()); }
  // The base model with the attachments, under the aggregate's name; null without a base model.
  RenderObjClass* Create() override;
  AggregateDefClass* Get_Definition() const { return Def.get(); }

 private:
  std::unique_ptr<AggregateDefClass> Def;
};

class AggregateLoaderClass : public PrototypeLoaderClass {
 public:
  uint32_t Chunk_Type() const override { return AggregateDefClass::CHUNK_AGGREGATE; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern AggregateLoaderClass TheAggregateLoader;
