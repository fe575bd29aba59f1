#pragma once
// Shader definitions: what an artist set up for one shader (its kind, a name, texture file names
// and material colours), their saved chunk form, and the factories that make a definition of a
// kind from its type id.
//
//   type id  display name              class                 kind chunk
//   1        "Simple"                  ShdSimpleDefClass     0x16490450
//   2        "Gloss Mask"              ShdGlossMaskDefClass  0x16490460
//   3        "Bump Specular"           ShdBumpSpecDefClass   0x16490450
//   4        "Bump Diffuse"            ShdBumpDiffDefClass   0x16490450
//   5        "Cube Map (unsupported)"  ShdCubeMapDefClass    0x16490470
//
// Saved form: chunk 0x16490430 (micro chunks 0 name, 1 user word), then the kind's chunk with one
// micro chunk per field. A definition asks for its implementation on the present hardware
// (shdimpl.h); the two bump kinds also own the programs of their kind (shdprogram.h), which the
// shader renderer has them create and release around device creation, resets and release.

#include <cstdint>

#include "Qflib/refcount.h"
#include "Qflib/wwstring.h"
#include "engine/math/vector3.h"

class ChunkReaderClass;
class ChunkWriterClass;
class ShdImplClass;

enum ShdTypeID : uint32_t {
  SHD_TYPE_SIMPLE = 1,
  SHD_TYPE_GLOSS_MASK = 2,
  SHD_TYPE_BUMP_SPECULAR = 3,
  SHD_TYPE_BUMP_DIFFUSE = 4,
  SHD_TYPE_CUBE_MAP = 5,
  SHD_TYPE_COUNT = 6,  // ids run 1 .. SHD_TYPE_COUNT - 1
};

class ShdDefClass : public RefCountedClass {
 public:
  enum : uint32_t {
    CHUNKID_COMMON = 0x16490430,
    CHUNKID_KIND = 0x16490450,  // simple, bump specular, bump diffuse
    CHUNKID_GLOSS_MASK = 0x16490460,
    CHUNKID_CUBE_MAP = 0x16490470,
  };

  uint32_t Get_Type_ID() const { return TypeID; }
  const StringClass& Get_Name() const { return Name; }
  void Set_Name(const char* name) { Name = name ? name : ""; }
  uint32_t Get_User_Word() const { return UserWord; }
  void Set_User_Word(uint32_t word) { UserWord = word; }
  void Reset_User_Word() { UserWord = 0; }

  // A new definition of the same kind with the same values.
  virtual ShdDefClass* Clone() const = 0;
  // The kind's shared programs; nothing for the kinds without programs.
  virtual void Create_Device_Resources() {}
  virtual void Release_Device_Resources() {}
  // The implementation for the present hardware (one reference for the caller), or null.
  virtual ShdImplClass* Create_Implementation() { return nullptr; }

  // Writes the common chunk and the kind's chunk. Texture names are first cut down, in the
  // definition itself, to their file name with the kind's extension. False when something could
  // not be written (a name too long for its micro chunk among them); the output is then not usable.
  bool Save(ChunkWriterClass& writer);
  // Reads the chunks of a definition (the reader inside the chunk that holds them). Missing micro
  // chunks leave the defaults; unknown chunks and micro chunks are skipped.
  bool Load(ChunkReaderClass& reader);

 protected:
  explicit ShdDefClass(uint32_t type_id) : TypeID(type_id), Name("UnNamed") {}
  ShdDefClass(const ShdDefClass&) = default;

  // The kind's chunk id, its micro chunks, and the extension its texture names get when saved.
  virtual uint32_t Kind_Chunk_ID() const = 0;
  virtual bool Save_Kind(ChunkWriterClass& writer) = 0;
  virtual void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) = 0;

  // Helpers for the kinds' micro chunks.
  static bool Write_Name(ChunkWriterClass& writer, uint8_t id, const StringClass& name);
  static bool Write_Vector(ChunkWriterClass& writer, uint8_t id, const Vector3& v);
  static bool Write_Floats(ChunkWriterClass& writer, uint8_t id, float a, float b);
  static void Read_Name(ChunkReaderClass& reader, StringClass& name);
  static void Read_Vector(ChunkReaderClass& reader, Vector3& v);
  static void Read_Floats(ChunkReaderClass& reader, float& a, float& b);
  // The name's file part without its extension, plus `extension`; an empty name stays empty.
  static void Bare_File_Name(StringClass& name, const char* extension);

 private:
  uint32_t TypeID;
  StringClass Name;
  uint32_t UserWord = 0;
};

class ShdSimpleDefClass : public ShdDefClass {
 public:
  ShdSimpleDefClass() : ShdDefClass(SHD_TYPE_SIMPLE) {}
  ShdDefClass* Clone() const override { return new ShdSimpleDefClass(*this); }
  ShdImplClass* Create_Implementation() override;

  StringClass Texture;
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};

 protected:
  uint32_t Kind_Chunk_ID() const override { return CHUNKID_KIND; }
  bool Save_Kind(ChunkWriterClass& writer) override;
  void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) override;
};

class ShdGlossMaskDefClass : public ShdDefClass {
 public:
  ShdGlossMaskDefClass() : ShdDefClass(SHD_TYPE_GLOSS_MASK) {}
  ShdDefClass* Clone() const override { return new ShdGlossMaskDefClass(*this); }
  ShdImplClass* Create_Implementation() override;

  StringClass Texture;
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};
  Vector3 Specular{1.0f, 1.0f, 1.0f};

 protected:
  uint32_t Kind_Chunk_ID() const override { return CHUNKID_GLOSS_MASK; }
  bool Save_Kind(ChunkWriterClass& writer) override;
  void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) override;
};

// Draws only at level 1 (per-vertex specular); the bump texture and both scale/bias pairs are
// kept and saved.
class ShdBumpSpecDefClass : public ShdDefClass {
 public:
  ShdBumpSpecDefClass() : ShdDefClass(SHD_TYPE_BUMP_SPECULAR) {}
  ShdDefClass* Clone() const override { return new ShdBumpSpecDefClass(*this); }
  void Create_Device_Resources() override;
  void Release_Device_Resources() override;
  ShdImplClass* Create_Implementation() override;

  StringClass Texture;
  StringClass BumpTexture;
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};
  Vector3 Specular{1.0f, 1.0f, 1.0f};
  float BumpScale = 1.0f;
  float BumpBias = 0.0f;
  float SpecularBumpScale = 1.0f;
  float SpecularBumpBias = 0.0f;

 protected:
  uint32_t Kind_Chunk_ID() const override { return CHUNKID_KIND; }
  bool Save_Kind(ChunkWriterClass& writer) override;
  void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) override;
};

class ShdBumpDiffDefClass : public ShdDefClass {
 public:
  ShdBumpDiffDefClass() : ShdDefClass(SHD_TYPE_BUMP_DIFFUSE) {}
  ShdDefClass* Clone() const override { return new ShdBumpDiffDefClass(*this); }
  // Picks the level from the device's capabilities and creates that level's programs.
  void Create_Device_Resources() override;
  void Release_Device_Resources() override;
  ShdImplClass* Create_Implementation() override;

  // 3 with pixel programs 1.1 to 1.x, else 2 with the dot-product-3 stage operation, else 1.
  static int Choose_Level(int pixel_major, int pixel_minor, bool dot3);
  // Creates the programs of a level (releasing those of the level before) and makes it current.
  static void Create_Level_Resources(int level);

  StringClass Texture;
  StringClass BumpTexture;
  Vector3 Ambient{0.0f, 0.0f, 0.0f};
  Vector3 Diffuse{1.0f, 1.0f, 1.0f};
  float BumpScale = 1.0f;
  float BumpBias = 0.0f;

 protected:
  uint32_t Kind_Chunk_ID() const override { return CHUNKID_KIND; }
  bool Save_Kind(ChunkWriterClass& writer) override;
  void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) override;
};

class ShdCubeMapDefClass : public ShdDefClass {
 public:
  ShdCubeMapDefClass() : ShdDefClass(SHD_TYPE_CUBE_MAP) {}
  ShdDefClass* Clone() const override { return new ShdCubeMapDefClass(*this); }
  ShdImplClass* Create_Implementation() override;

  StringClass CubeTexture;
  Vector3 Ambient{1.0f, 1.0f, 1.0f};
  Vector3 Diffuse{0.0f, 0.0f, 0.0f};
  Vector3 Specular{0.0f, 0.0f, 0.0f};

 protected:
  uint32_t Kind_Chunk_ID() const override { return CHUNKID_CUBE_MAP; }
  bool Save_Kind(ChunkWriterClass& writer) override;
  void Load_Kind_Micro_Chunk(ChunkReaderClass& reader, uint32_t id) override;
};

// The levels the two bump kinds draw at: 0 until their device resources were created.
extern int ShdBumpDiffLevel;
extern int ShdBumpSpecLevel;

// One static factory per kind; constructing one links it at the head of the factory list.
class ShdDefFactoryClass {
 public:
  ShdDefFactoryClass();
  ShdDefFactoryClass(const ShdDefFactoryClass&) = delete;
  ShdDefFactoryClass& operator=(const ShdDefFactoryClass&) = delete;
  virtual ~ShdDefFactoryClass();

  virtual ShdDefClass* Create() const = 0;
  virtual const char* Get_Name() const = 0;
  virtual uint32_t Get_Type_ID() const = 0;

  ShdDefFactoryClass* Next() const { return NextFactory; }
  static ShdDefFactoryClass* First();

 private:
  ShdDefFactoryClass* NextFactory = nullptr;
  ShdDefFactoryClass* PrevFactory = nullptr;
};

// The factory of a type id, or null.
ShdDefFactoryClass* Find_Shd_Def_Factory(uint32_t type_id);
// A new definition of the type id with its defaults (one reference for the caller), or null.
ShdDefClass* Create_Shd_Def(uint32_t type_id);
// Reads a stored definition: a chunk holding the u32 type id, then a chunk holding the
// definition's own chunks. Null (reported) when the type chunk is missing or short or no kind has
// the id.
ShdDefClass* Load_Shd_Def(ChunkReaderClass& reader);
