#pragma once
// The persistent kinds the definitions target loads besides the program's own (Twiddlers): a
// definition that holds a saved pointer to another loaded object, and an object of a kind that is no
// definition, which also holds one. The seed writer saves them too.

#include "Qflib/chunkio.h"
#include "Qflib/definition.h"
#include "Qflib/persist.h"
#include "Qflib/saveload.h"
#include "platform/kernel/byte_order.h"

namespace fuzz {

constexpr uint32_t LINKED_DEFINITION_CHUNK = 0x7F0001;
constexpr uint32_t LINKED_OBJECT_CHUNK = 0x7F0002;

// Saved as the base data plus chunk 0x200 holding the saved id of the object it points at.
template <class Base>
class Linked : public Base {
 public:
  bool Save(ChunkWriterClass& writer) override {
    bool ok = Base::Save(writer);
    uint8_t word[4];
    bytes::Put_LE32(word, SaveLoadSystemClass::Get_Object_ID(Target));
    ok = writer.Begin_Chunk(0x200) && writer.Write(word, 4) == 4 && ok;
    return writer.End_Chunk() && ok;
  }
  bool Load(ChunkReaderClass& reader) override {
    if (!Base::Load(reader)) return false;
    if (!reader.Open_Chunk()) return true;
    uint8_t word[4];
    const bool ok = reader.Cur_Chunk_ID() == 0x200 && reader.Read(word, 4) == 4;
    reader.Close_Chunk();
    if (!ok) return false;
    Target = SaveLoadSystemClass::Saved_ID_To_Pointer<PersistentObjectClass>(bytes::Get_LE32(word));
    SaveLoadSystemClass::Request_Pointer_Remap(&Target);
    return true;
  }
  PersistentObjectClass* Target = nullptr;
};

class LinkedDefinition : public Linked<DefinitionClass> {
 public:
  uint32_t Get_Class_ID() const override { return 0x7F01; }
  const PersistFactoryClass* Get_Factory() const override;
};

class LinkedObject : public Linked<PersistentObjectClass> {
 public:
  const PersistFactoryClass* Get_Factory() const override;
};

inline const SimplePersistFactoryClass<LinkedDefinition, LINKED_DEFINITION_CHUNK>& Linked_Definition_Factory() {
  static const SimplePersistFactoryClass<LinkedDefinition, LINKED_DEFINITION_CHUNK> factory;
  return factory;
}
inline const SimplePersistFactoryClass<LinkedObject, LINKED_OBJECT_CHUNK>& Linked_Object_Factory() {
  static const SimplePersistFactoryClass<LinkedObject, LINKED_OBJECT_CHUNK> factory;
  return factory;
}
inline const PersistFactoryClass* LinkedDefinition::Get_Factory() const { return &Linked_Definition_Factory(); }
inline const PersistFactoryClass* LinkedObject::Get_Factory() const { return &Linked_Object_Factory(); }

}  // namespace fuzz
