#pragma once
// Dazzle prototypes: a model file places a dazzle through a chunk (0x900) naming its type; the
// asset manager keeps the prototype by name and makes a new dazzle of that type on request.

#include <cstdint>

#include "Qflib/wwstring.h"
#include "engine/core/assetmgr.h"

class DazzlePrototypeClass : public PrototypeClass {
 public:
  DazzlePrototypeClass(const char* name, int type) : Name(name), DazzleType(type) {}
  const char* Get_Name() const override { return Name.Peek_Buffer(); }
  int Get_Class_ID() const override { return 32; }
  RenderObjClass* Create() override;
  int Get_Dazzle_Type() const { return DazzleType; }

 private:
  StringClass Name;
  int DazzleType = 0;
};

// Reads chunk 0x900: sub-chunk 0x901 the prototype's name, 0x902 the dazzle type name (each the
// whole sub-chunk, a zero-terminated string), in any order; other sub-chunks are skipped. A type
// name that matches no type gives type 0.
class DazzleLoaderClass : public PrototypeLoaderClass {
 public:
  static constexpr uint32_t CHUNK_DAZZLE = 0x0900;
  static constexpr uint32_t CHUNK_DAZZLE_NAME = 0x0901;
  static constexpr uint32_t CHUNK_DAZZLE_TYPENAME = 0x0902;
  uint32_t Chunk_Type() const override { return CHUNK_DAZZLE; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern DazzleLoaderClass TheDazzleLoader;
