#pragma once
// TwiddlerClass: the random-choice definition. It stands for a random pick among other definitions,
// listed by id; a picked Twiddler picks in turn.
//
// Picks draw from one generator for all Twiddlers (the 15-bit RandomClass), seeded once, on the
// first pick, from the library's millisecond stopwatch.
//
// Saved form (inside the generic framing of its persist factory, chunk id 0x102):
//   chunk 0x100  micro-chunk 2: PickClassID (4 bytes), then one micro-chunk 1 (4 bytes) per listed
//                id, in order
//   chunk 0x200  the base definition data (Qflib/definition.h)
// Its definition factory is named "Twiddler", class id 0xE000, and is listed for editing tools.

#include <cstdint>

#include "Qflib/definition.h"
#include "Qflib/vector.h"

class TwiddlerClass : public DefinitionClass {
 public:
  static constexpr uint32_t CLASS_ID = 0xE000;
  static constexpr uint32_t CHUNKID_TWIDDLER = 0x102;
  static constexpr uint32_t CHUNKID_TWIDDLER_VARIABLES = 0x100;
  static constexpr uint32_t CHUNKID_BASE_CLASS = 0x200;
  static constexpr uint8_t MICROCHUNKID_DEFINITION_ID = 1;
  static constexpr uint8_t MICROCHUNKID_PICK_CLASS_ID = 2;

  TwiddlerClass() = default;

  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override;
  bool Load(ChunkReaderClass& reader) override;
  uint32_t Get_Class_ID() const override { return CLASS_ID; }
  // The Create of the picked definition; null when nothing is picked.
  PersistentObjectClass* Create() const override;

  // A random one of the listed definitions, Twiddlers among them resolved in turn; null when the
  // list is empty, the picked id names no definition, or the picks go round in a circle.
  virtual DefinitionClass* Pick_Definition() const;
  virtual uint32_t Get_Pick_Class_ID() const { return PickClassID; }
  virtual void Set_Pick_Class_ID(uint32_t class_id) { PickClassID = class_id; }

  // The ids picked among.
  GrowableVectorClass<uint32_t>& Get_Definition_List() { return DefinitionIDs; }
  const GrowableVectorClass<uint32_t>& Get_Definition_List() const { return DefinitionIDs; }

  // One draw of the shared generator: an id of the list, or false when the list is empty.
  bool Pick_ID(uint32_t& id) const;

 private:
  uint32_t PickClassID = 0;
  GrowableVectorClass<uint32_t> DefinitionIDs;
};
