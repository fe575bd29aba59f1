/*
 * Reads and writes model definitions, each a base model name plus pairs of object and bone names,
 * and builds render objects from them. The loader fills a definition and hands it to a prototype,
 * whose Create makes the base model, hangs new instances of the listed objects on its bones and
 * renames the result. Parts come from the asset manager, with one attempt to load a file named
 * after the part when the first request fails. A definition can also be extended by comparing a
 * live object with a base instance. Render objects are reference counted, so the references taken
 * here are dropped once used.
 */
#include "engine/models/aggregate.h"

#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/models/hlod.h"
#include "engine/models/model_chunks.h"
#include "platform/kernel/byte_order.h"

AggregateLoaderClass TheAggregateLoader;

namespace {

// Cuts to 31 characters and ends with a zero; null becomes the empty name. strncpy fills the rest
// of the field with zeros, so a record made this way can be written to a file whole without stray
// bytes.
void Copy_Name(char (&dst)[32], const char* src) {
  std::strncpy(dst, src ? src : "", sizeof(dst) - 1);
  dst[sizeof(dst) - 1] = 0;
}

// Case does not matter, and a null on either side matches nothing, not even another null.
bool Same_Name(const char* a, const char* b) { return a && b && StringClass(a).Compare_No_Case(b) == 0; }

}  // namespace

void AggregateDefClass::Set_Base_Model_Name(const char* name) { Copy_Name(BaseModelName, name); }

// Copies 31 bytes of each name into a zeroed record, so both names end in a zero even when the
// source fields, read raw from a file, fill all 32 bytes. SubobjectCount is left alone; callers
// that need it in step change it themselves.
void AggregateDefClass::Add_Subobject(const AggregateSubObjectStruct& record) {
  AggregateSubObjectStruct copy{};
  std::memcpy(copy.SubObjectName, record.SubObjectName, 31);
  std::memcpy(copy.BoneName, record.BoneName, 31);
  SubobjectList.push_back(copy);
}

int AggregateDefClass::Load(ChunkReaderClass& reader) {
  while (reader.Open_Chunk()) {
    int result = OK;
    const uint32_t id = reader.Cur_Chunk_ID();
    switch (id) {
      case CHUNK_HEADER: result = Read_Header(reader); break;
      case CHUNK_INFO: result = Read_Info(reader); break;
      case CHUNK_SUBOBJECT: {
        uint8_t dropped[4];
        reader.Read(dropped, sizeof(dropped));
        break;
      }
      case CHUNK_CLASS_INFO: result = Read_Class_Info(reader); break;
      default: break;
    }
    // The sub-chunk is closed before the result is looked at, so a failed part does not leave the
    // reader inside it.
    reader.Close_Chunk();
    if (result != OK) {
      DEBUG_WARN("aggregate", "%s: short chunk 0x%x", Name.c_str(), unsigned(id));
      return result;
    }
  }
  return OK;
}

int AggregateDefClass::Read_Header(ChunkReaderClass& reader) {
  uint8_t header[HEADER_SIZE];
  if (reader.Read(header, HEADER_SIZE) != HEADER_SIZE) return READ_ERROR;
  Version = bytes::Get_LE32(header);
  Name = modelchunks::Name_Field(header + 4, 16);
  return OK;
}

// The fixed part is 32 bytes of name and a 4-byte count, followed by the records: a count of 3
// takes 36 + 3 * 64 = 228 bytes. A count larger than the data ends in READ_ERROR at the first
// short record, with the earlier ones already in the list.
int AggregateDefClass::Read_Info(ChunkReaderClass& reader) {
  uint8_t info[INFO_SIZE] = {};
  if (reader.Read(info, INFO_SIZE) != INFO_SIZE) return READ_ERROR;
  std::memcpy(BaseModelName, info, 32);
  BaseModelName[31] = 0;
  SubobjectCount = bytes::Get_LE32(info + 32);
  for (uint32_t i = 0; i < SubobjectCount; ++i) {
    AggregateSubObjectStruct record{};
    if (Read_Subobject(reader, record) != OK) return READ_ERROR;
    Add_Subobject(record);
  }
  return OK;
}

// Reads straight into the struct, which works because two char[32] arrays have no padding and add
// up to RECORD_SIZE. Changing the struct changes the file format.
int AggregateDefClass::Read_Subobject(ChunkReaderClass& reader, AggregateSubObjectStruct& record) {
  return reader.Read(&record, RECORD_SIZE) == RECORD_SIZE ? OK : READ_ERROR;
}

int AggregateDefClass::Read_Class_Info(ChunkReaderClass& reader) {
  uint8_t info[CLASS_INFO_SIZE] = {};
  if (reader.Read(info, CLASS_INFO_SIZE) != CLASS_INFO_SIZE) return READ_ERROR;
  ClassID = bytes::Get_LE32(info);
  Flags = bytes::Get_LE32(info + 4);
  std::memcpy(Reserved, info + 8, sizeof(Reserved));
  return OK;
}

// The first failed part stops the later ones, and a failure to end the outer chunk also counts as
// WRITE_ERROR.
int AggregateDefClass::Save(ChunkWriterClass& writer) const {
  if (!writer.Begin_Chunk(CHUNK_AGGREGATE)) return WRITE_ERROR;
  int result = Write_Header(writer);
  if (result == OK) result = Write_Info(writer);
  if (result == OK) result = Write_Class_Info(writer);
  const bool ended = writer.End_Chunk();
  return result == OK && ended ? OK : WRITE_ERROR;
}

// Writes WRITE_VERSION, not the Version that was read. The name is cut to 15 characters, so the
// last byte of its 16-byte field stays zero.
int AggregateDefClass::Write_Header(ChunkWriterClass& writer) const {
  uint8_t header[HEADER_SIZE] = {};
  bytes::Put_LE32(header, WRITE_VERSION);
  std::strncpy(reinterpret_cast<char*>(header + 4), Name.c_str(), 15);
  const bool ok =
      writer.Begin_Chunk(CHUNK_HEADER) && writer.Write(header, HEADER_SIZE) == HEADER_SIZE && writer.End_Chunk();
  return ok ? OK : WRITE_ERROR;
}

int AggregateDefClass::Write_Info(ChunkWriterClass& writer) const {
  uint8_t info[INFO_SIZE] = {};
  std::memcpy(info, BaseModelName, 32);
  bytes::Put_LE32(info + 32, uint32_t(SubobjectList.size()));
  bool ok = writer.Begin_Chunk(CHUNK_INFO) && writer.Write(info, INFO_SIZE) == INFO_SIZE;
  for (size_t i = 0; ok && i < SubobjectList.size(); ++i) ok = Write_Subobject(writer, SubobjectList[i]) == OK;
  ok = ok && writer.End_Chunk();
  return ok ? OK : WRITE_ERROR;
}

int AggregateDefClass::Write_Subobject(ChunkWriterClass& writer, const AggregateSubObjectStruct& record) const {
  return writer.Write(&record, RECORD_SIZE) == RECORD_SIZE ? OK : WRITE_ERROR;
}

int AggregateDefClass::Write_Class_Info(ChunkWriterClass& writer) const {
  uint8_t info[CLASS_INFO_SIZE] = {};
  bytes::Put_LE32(info, ClassID);
  bytes::Put_LE32(info + 4, Flags);
  std::memcpy(info + 8, Reserved, sizeof(Reserved));
  const bool ok = writer.Begin_Chunk(CHUNK_CLASS_INFO) && writer.Write(info, CLASS_INFO_SIZE) == CLASS_INFO_SIZE &&
                  writer.End_Chunk();
  return ok ? OK : WRITE_ERROR;
}

// The name becomes part of a file name, so a slash, backslash or colon anywhere in it, or a name
// of just one or two dots, is refused first. A dot inside a name is allowed: "gun.a" asks for
// "gun.a.q3d".
bool AggregateDefClass::Load_Assets(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (!assets || !name || !name[0]) return false;
  if (std::strpbrk(name, "/\\:") != nullptr || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) {
    DEBUG_WARN("aggregate", "%s: part name \"%s\" holds a path and is not loaded", Name.c_str(), name);
    return false;
  }
  const std::string file_name = std::string(name) + ".q3d";
  return assets->Load_3D_Assets(file_name.c_str());
}

RenderObjClass* AggregateDefClass::Create_Render_Obj(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (!assets || !name) return nullptr;
  RenderObjClass* object = assets->Create_Render_Obj(name);
  // The second try can still give null, since a file may load without holding an object of this
  // name.
  if (!object && Load_Assets(name)) object = assets->Create_Render_Obj(name);
  return object;
}

// A part that cannot be made is reported and left out; the remaining parts are still attached.
void AggregateDefClass::Attach_Subobjects(RenderObjClass& object) {
  for (const AggregateSubObjectStruct& record : SubobjectList) {
    RenderObjClass* part = Create_Render_Obj(record.SubObjectName);
    if (!part) {
      DEBUG_WARN("aggregate", "%s: part %s cannot be made", Name.c_str(), record.SubObjectName);
      continue;
    }
    object.Attach_To_Bone(part, record.BoneName);
    // Drops the reference from creation; from here on the part lives by whatever the attachment
    // holds.
    part->Release_Ref();
  }
}

// Keeps one reference on the object reached so far and swaps it at every step, so the caller must
// release the result. With names {"", "Turret", "Gun"} and bones {"", "Mount", ""}, it looks for
// Turret on the bone Mount of the root, then for Gun by name alone inside Turret.
RenderObjClass* AggregateDefClass::Find_Subobject(RenderObjClass& root, const char (*names)[32],
                                                  const char (*bones)[32], int count) {
  if (!names || !bones) return nullptr;
  RenderObjClass* current = &root;
  current->Add_Ref();
  for (int i = 1; i < count && names[i][0] != 0; ++i) {
    // The path entries may fill all 32 bytes without a zero, so they are copied into 33 zeroed
    // ones.
    char name[33] = {}, bone[33] = {};
    std::memcpy(name, names[i], 32);
    std::memcpy(bone, bones[i], 32);
    RenderObjClass* next = nullptr;
    if (bone[0] == 0) {
      next = current->Get_Sub_Object_By_Name(name);
    } else {
      const int bone_index = current->Get_Bone_Index(bone);
      const int on_bone = current->Get_Num_Sub_Objects_On_Bone(bone_index);
      for (int k = 0; k < on_bone && !next; ++k) {
        RenderObjClass* sub = current->Get_Bone_Sub_Object(k, bone_index);
        if (sub && Same_Name(sub->Get_Name(), name)) {
          // The match keeps the reference that came with it, while the objects passed over give
          // theirs back.
          next = sub;
        } else if (sub) {
          sub->Release_Ref();
        }
      }
    }
    // Released only after the next object is held, because letting go of the parent first could
    // take the child with it.
    current->Release_Ref();
    current = next;
    if (!current) return nullptr;
  }
  return current;
}

bool AggregateDefClass::Is_Object_In_List(const char* name, const std::vector<RenderObjClass*>& list) const {
  for (RenderObjClass* object : list)
    if (object && Same_Name(object->Get_Name(), name)) return true;
  return false;
}

// Bones are paired by index, so both objects must number their bones alike. Objects are compared
// by name, not counted: a second "Gun" on a bone where the base has one is not listed, but two on
// a bone where the base has none give two records.
void AggregateDefClass::Build_Subobject_List(RenderObjClass& base, RenderObjClass& live) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int bone = 0; bone < live.Get_Num_Bones(); ++bone) {
    const char* bone_name = live.Get_Bone_Name(bone);
    std::vector<RenderObjClass*> a, b;
    for (int k = 0; k < base.Get_Num_Sub_Objects_On_Bone(bone); ++k) a.push_back(base.Get_Bone_Sub_Object(k, bone));
    for (int k = 0; k < live.Get_Num_Sub_Objects_On_Bone(bone); ++k) b.push_back(live.Get_Bone_Sub_Object(k, bone));
    for (RenderObjClass* object : b) {
      if (!object || !object->Get_Name() || Is_Object_In_List(object->Get_Name(), a)) continue;
      AggregateSubObjectStruct record{};
      Copy_Name(record.SubObjectName, object->Get_Name());
      Copy_Name(record.BoneName, bone_name);
      Add_Subobject(record);
      // Add_Subobject changes just the list, so the count is raised here.
      ++SubobjectCount;
      RenderObjClass* copy = assets ? assets->Create_Render_Obj(record.SubObjectName) : nullptr;
      if (copy) {
        base.Attach_To_Bone(copy, record.BoneName);
        copy->Release_Ref();
      }
    }
    for (RenderObjClass* object : a)
      if (object) object->Release_Ref();
    for (RenderObjClass* object : b)
      if (object) object->Release_Ref();
  }
}

// A base model or part may itself come from a prototype whose Create runs inside this one. The
// guard is therefore asked before anything is made and lives until the return, spanning those
// nested builds.
RenderObjClass* AggregatePrototypeClass::Create() {
  ModelBuildGuard guard(Def->Get_Name());
  if (guard.Refused()) return nullptr;
  RenderObjClass* object = Def->Create_Render_Obj(Def->Get_Base_Model_Name());
  if (!object) {
    DEBUG_WARN("aggregate", "%s: base model %s cannot be made", Def->Get_Name(), Def->Get_Base_Model_Name());
    return nullptr;
  }
  Def->Attach_Subobjects(*object);
  object->Set_Name(Def->Get_Name());
  object->Set_Base_Model_Name(Def->Get_Base_Model_Name());
  // The flag has an effect just on an HLOD base; with another kind of base it is ignored.
  if (auto* hlod = dynamic_cast<HLODClass*>(object))
    hlod->Set_Aggregates_Follow_LOD((Def->Get_Flags() & AggregateDefClass::FLAG_FOLLOW_LOD) != 0);
  return object;
}

// A definition that fails to load is deleted and yields no prototype, even if some of its parts
// were read. On success the prototype owns it.
PrototypeClass* AggregateLoaderClass::Load(ChunkReaderClass& reader) const {
  auto* def = new AggregateDefClass;
  if (def->Load(reader) != AggregateDefClass::OK) {
    delete def;
    return nullptr;
  }
  return new AggregatePrototypeClass(def);
}
