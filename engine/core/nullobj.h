#pragma once
// The null object: a named render object that draws nothing, with a transform and a tiny bounding
// volume. Models use it as a marker (an attachment point saved in a model file); the asset manager
// answers the name "NULL" with it whether or not anything was loaded; loading a saved object whose
// model is gone falls back to it.
//
// Model chunk 0x0750: 48 bytes, the first 16 kept with the record but not read, then a 32-byte name.
// Names are cut to 31 characters and always terminated.

#include <cstdint>

#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"

class NullRenderObjClass : public RenderObjClass {
 public:
  static constexpr int NAME_SIZE = 32;

  explicit NullRenderObjClass(const char* name = "NULL");
  RenderObjClass* Clone() const override { return new NullRenderObjClass(Name); }
  int Class_ID() const override { return CLASSID_NULL; }
  const char* Get_Name() const override { return Name; }
  void Render(RenderContextClass& /*context*/) override {}
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;

 private:
  char Name[NAME_SIZE];
};

class NullPrototypeClass : public PrototypeClass {
 public:
  static constexpr uint32_t RECORD_SIZE = 48;

  explicit NullPrototypeClass(const uint8_t* record);
  const char* Get_Name() const override { return Name; }
  int Get_Class_ID() const override { return RenderObjClass::CLASSID_NULL; }
  RenderObjClass* Create() override { return new NullRenderObjClass(Name); }
  const uint8_t* Record() const { return Raw; }

  // The static prototype of the name "NULL"; never in the asset manager's tables.
  static NullPrototypeClass& Builtin();

 private:
  uint8_t Raw[RECORD_SIZE];
  char Name[NullRenderObjClass::NAME_SIZE];
};

class NullLoaderClass : public PrototypeLoaderClass {
 public:
  static constexpr uint32_t CHUNK_NULL_OBJECT = 0x0750;
  uint32_t Chunk_Type() const override { return CHUNK_NULL_OBJECT; }
  PrototypeClass* Load(ChunkReaderClass& reader) const override;
};

extern NullLoaderClass TheNullLoader;

// Copies a fixed-size name field of a record into a buffer of `size` bytes, cut to size - 1
// characters and terminated.
void Copy_Record_Name(char* out, int size, const uint8_t* field, int field_size);
