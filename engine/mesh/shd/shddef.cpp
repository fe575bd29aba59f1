// Shader definitions: saving, loading, the factories and the bump kinds' levels and programs.

#include "engine/mesh/shd/shddef.h"

#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "app/dbgmgr/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shd/shdfixed.h"
#include "engine/mesh/shd/shdimpl.h"
#include "engine/mesh/shd/shdprogram.h"
#include "platform/kernel/byte_order.h"

int ShdBumpDiffLevel = 0;
int ShdBumpSpecLevel = 0;

// ---------------------------------------------------------------------------------------------
// Micro-chunk helpers.

bool ShdDefClass::Write_Name(ChunkWriterClass& writer, uint8_t id, const StringClass& name) {
  const uint32_t bytes = uint32_t(name.Get_Length()) + 1;
  if (bytes > ChunkWriterClass::MAX_MICRO_CHUNK_SIZE) {
    DEBUG_WARN("shader", "name \"%s\" is too long to be saved (%u bytes with its end, at most %u)", name.Peek_Buffer(),
               unsigned(bytes), unsigned(ChunkWriterClass::MAX_MICRO_CHUNK_SIZE));
    return false;
  }
  bool ok = writer.Begin_Micro_Chunk(id);
  ok = ok && writer.Write(name.Peek_Buffer(), bytes) == bytes;
  return writer.End_Micro_Chunk() && ok;
}

bool ShdDefClass::Write_Vector(ChunkWriterClass& writer, uint8_t id, const Vector3& v) {
  uint8_t raw[12];
  bytes::Put_LE_Float(raw, v.x);
  bytes::Put_LE_Float(raw + 4, v.y);
  bytes::Put_LE_Float(raw + 8, v.z);
  bool ok = writer.Begin_Micro_Chunk(id);
  ok = ok && writer.Write(raw, 12) == 12;
  return writer.End_Micro_Chunk() && ok;
}

bool ShdDefClass::Write_Floats(ChunkWriterClass& writer, uint8_t id, float a, float b) {
  uint8_t raw[8];
  bytes::Put_LE_Float(raw, a);
  bytes::Put_LE_Float(raw + 4, b);
  bool ok = writer.Begin_Micro_Chunk(id);
  ok = ok && writer.Write(raw, 8) == 8;
  return writer.End_Micro_Chunk() && ok;
}

void ShdDefClass::Read_Name(ChunkReaderClass& reader, StringClass& name) {
  char text[256] = {};  // a micro chunk holds at most 255 bytes
  const uint32_t n = reader.Cur_Micro_Chunk_Length();
  if (n == 0) {
    name = "";
    return;
  }
  if (reader.Read(text, n) != n) return;
  text[n < sizeof(text) ? n : sizeof(text) - 1] = 0;  // a name stored without its end stops here
  name = text;
}

void ShdDefClass::Read_Vector(ChunkReaderClass& reader, Vector3& v) {
  uint8_t raw[12];
  if (reader.Read(raw, 12) != 12) return;
  v = Vector3(bytes::Get_LE_Float(raw), bytes::Get_LE_Float(raw + 4), bytes::Get_LE_Float(raw + 8));
}

void ShdDefClass::Read_Floats(ChunkReaderClass& reader, float& a, float& b) {
  uint8_t raw[8];
  if (reader.Read(raw, 8) != 8) return;
  a = bytes::Get_LE_Float(raw);
  b = bytes::Get_LE_Float(raw + 4);
}

void ShdDefClass::Bare_File_Name(StringClass& name, const char* extension) {
  if (name.Is_Empty()) return;  // no texture stays no texture
  std::string s = name.Peek_Buffer();
  const size_t slash = s.find_last_of("\\/:");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos) s.erase(dot);
  s += extension;
  name = s.c_str();
}

// ---------------------------------------------------------------------------------------------
// Save and load.

bool ShdDefClass::Save(ChunkWriterClass& writer) {
  bool ok = writer.Begin_Chunk(CHUNKID_COMMON);
  ok = Write_Name(writer, 0, Name) && ok;
  uint8_t word[4];
  bytes::Put_LE32(word, UserWord);
  ok = writer.Begin_Micro_Chunk(1) && ok;
  ok = writer.Write(word, 4) == 4 && ok;
  ok = writer.End_Micro_Chunk() && ok;
  ok = writer.End_Chunk() && ok;

  ok = writer.Begin_Chunk(Kind_Chunk_ID()) && ok;
  ok = Save_Kind(writer) && ok;
  ok = writer.End_Chunk() && ok;
  return ok;
}

bool ShdDefClass::Load(ChunkReaderClass& reader) {
  // The common part comes first, whatever its id.
  if (reader.Open_Chunk()) {
    while (reader.Open_Micro_Chunk()) {
      switch (reader.Cur_Micro_Chunk_ID()) {
        case 0: Read_Name(reader, Name); break;
        case 1: {
          uint8_t raw[4];
          if (reader.Read(raw, 4) == 4) UserWord = bytes::Get_LE32(raw);
          break;
        }
        default: break;
      }
      reader.Close_Micro_Chunk();
    }
    reader.Close_Chunk();
  }
  while (reader.Open_Chunk()) {
    if (reader.Cur_Chunk_ID() == Kind_Chunk_ID()) {
      while (reader.Open_Micro_Chunk()) {
        Load_Kind_Micro_Chunk(reader, reader.Cur_Micro_Chunk_ID());
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return true;
}

bool ShdSimpleDefClass::Save_Kind(ChunkWriterClass& w) {
  Bare_File_Name(Texture, ".tga");
  bool ok = Write_Name(w, 0, Texture);
  ok = Write_Vector(w, 1, Ambient) && ok;
  return Write_Vector(w, 2, Diffuse) && ok;
}

void ShdSimpleDefClass::Load_Kind_Micro_Chunk(ChunkReaderClass& r, uint32_t id) {
  switch (id) {
    case 0: Read_Name(r, Texture); break;
    case 1: Read_Vector(r, Ambient); break;
    case 2: Read_Vector(r, Diffuse); break;
    default: break;
  }
}

bool ShdGlossMaskDefClass::Save_Kind(ChunkWriterClass& w) {
  Bare_File_Name(Texture, ".tga");
  bool ok = Write_Name(w, 0, Texture);
  ok = Write_Vector(w, 1, Ambient) && ok;
  ok = Write_Vector(w, 2, Diffuse) && ok;
  return Write_Vector(w, 3, Specular) && ok;
}

void ShdGlossMaskDefClass::Load_Kind_Micro_Chunk(ChunkReaderClass& r, uint32_t id) {
  switch (id) {
    case 0: Read_Name(r, Texture); break;
    case 1: Read_Vector(r, Ambient); break;
    case 2: Read_Vector(r, Diffuse); break;
    case 3: Read_Vector(r, Specular); break;
    default: break;
  }
}

bool ShdBumpSpecDefClass::Save_Kind(ChunkWriterClass& w) {
  Bare_File_Name(Texture, ".tga");
  Bare_File_Name(BumpTexture, ".tga");
  bool ok = Write_Name(w, 0, Texture);
  ok = Write_Name(w, 1, BumpTexture) && ok;
  ok = Write_Vector(w, 2, Ambient) && ok;
  ok = Write_Vector(w, 3, Diffuse) && ok;
  ok = Write_Vector(w, 4, Specular) && ok;
  ok = Write_Floats(w, 5, BumpScale, BumpBias) && ok;
  return Write_Floats(w, 6, SpecularBumpScale, SpecularBumpBias) && ok;
}

void ShdBumpSpecDefClass::Load_Kind_Micro_Chunk(ChunkReaderClass& r, uint32_t id) {
  switch (id) {
    case 0: Read_Name(r, Texture); break;
    case 1: Read_Name(r, BumpTexture); break;
    case 2: Read_Vector(r, Ambient); break;
    case 3: Read_Vector(r, Diffuse); break;
    case 4: Read_Vector(r, Specular); break;
    case 5: Read_Floats(r, BumpScale, BumpBias); break;
    case 6: Read_Floats(r, SpecularBumpScale, SpecularBumpBias); break;
    default: break;
  }
}

bool ShdBumpDiffDefClass::Save_Kind(ChunkWriterClass& w) {
  Bare_File_Name(Texture, ".tga");
  Bare_File_Name(BumpTexture, ".tga");
  bool ok = Write_Name(w, 0, Texture);
  ok = Write_Name(w, 1, BumpTexture) && ok;
  ok = Write_Vector(w, 2, Ambient) && ok;
  ok = Write_Vector(w, 3, Diffuse) && ok;
  return Write_Floats(w, 4, BumpScale, BumpBias) && ok;
}

void ShdBumpDiffDefClass::Load_Kind_Micro_Chunk(ChunkReaderClass& r, uint32_t id) {
  switch (id) {
    case 0: Read_Name(r, Texture); break;
    case 1: Read_Name(r, BumpTexture); break;
    case 2: Read_Vector(r, Ambient); break;
    case 3: Read_Vector(r, Diffuse); break;
    case 4: Read_Floats(r, BumpScale, BumpBias); break;
    default: break;
  }
}

bool ShdCubeMapDefClass::Save_Kind(ChunkWriterClass& w) {
  Bare_File_Name(CubeTexture, ".dds");
  bool ok = Write_Name(w, 0, CubeTexture);
  ok = Write_Vector(w, 1, Ambient) && ok;
  ok = Write_Vector(w, 2, Diffuse) && ok;
  return Write_Vector(w, 3, Specular) && ok;
}

void ShdCubeMapDefClass::Load_Kind_Micro_Chunk(ChunkReaderClass& r, uint32_t id) {
  switch (id) {
    case 0: Read_Name(r, CubeTexture); break;
    case 1: Read_Vector(r, Ambient); break;
    case 2: Read_Vector(r, Diffuse); break;
    case 3: Read_Vector(r, Specular); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Implementations and device resources.

ShdImplClass* ShdSimpleDefClass::Create_Implementation() { return new ShdSimpleImplClass(this); }
ShdImplClass* ShdGlossMaskDefClass::Create_Implementation() { return new ShdGlossMaskImplClass(this); }
ShdImplClass* ShdCubeMapDefClass::Create_Implementation() { return new ShdCubeMapImplClass(this); }

void ShdBumpSpecDefClass::Create_Device_Resources() {
  ShdBumpSpecLevel = 1;
  ShdSpecularVS.Create(ShdSpecularVSText, SHD_DECL_36);
}

void ShdBumpSpecDefClass::Release_Device_Resources() { ShdSpecularVS.Release(); }

ShdImplClass* ShdBumpSpecDefClass::Create_Implementation() {
  if (ShdBumpSpecLevel == 1) return new ShdBumpSpecLevel1ImplClass(this);
  return nullptr;
}

int ShdBumpDiffDefClass::Choose_Level(int pixel_major, int pixel_minor, bool dot3) {
  if (pixel_major == 1 && pixel_minor >= 1) return 3;
  return dot3 ? 2 : 1;
}

void ShdBumpDiffDefClass::Create_Level_Resources(int level) {
  ShdBumpDiffDefClass().Release_Device_Resources();
  ShdBumpDiffLevel = level;
  switch (level) {
    case 1: ShdDiffuseVS.Create(ShdDiffuseVSText, SHD_DECL_36); break;
    case 2:
      ShdBumpDot3VS.Create(ShdBumpDot3VSText, SHD_DECL_72);
      ShdBumpDot3BackVS.Create(ShdBumpDot3BackVSText, SHD_DECL_72);
      break;
    case 3:
      ShdBumpPS.Create(ShdBumpPSText);
      ShdBumpVS.Create(ShdBumpVSText, SHD_DECL_72);
      ShdProjectedPS.Create(ShdProjectedPSText);
      ShdProjectedVS.Create(ShdProjectedVSText, SHD_DECL_72);
      break;
    default: break;
  }
}

void ShdBumpDiffDefClass::Create_Device_Resources() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  if (REPORT_IF(!caps)) return;
  Create_Level_Resources(Choose_Level(caps->Get_Pixel_Shader_Major_Version(), caps->Get_Pixel_Shader_Minor_Version(),
                                      caps->Support_Dot3()));
}

void ShdBumpDiffDefClass::Release_Device_Resources() {
  switch (ShdBumpDiffLevel) {
    case 1: ShdDiffuseVS.Release(); break;
    case 2:
      ShdBumpDot3VS.Release();
      ShdBumpDot3BackVS.Release();
      break;
    case 3:
      ShdBumpVS.Release();
      ShdBumpPS.Release();
      ShdProjectedPS.Release();
      ShdProjectedVS.Release();
      break;
    default: break;
  }
}

ShdImplClass* ShdBumpDiffDefClass::Create_Implementation() {
  switch (ShdBumpDiffLevel) {
    case 1: return new ShdBumpDiffLevel1ImplClass(this);
    case 2: return new ShdBumpDiffLevel2ImplClass(this);
    case 3: return new ShdBumpDiffLevel3ImplClass(this);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Factories.

namespace {

ShdDefFactoryClass* FactoryHead = nullptr;  // zero before any constructor runs

template <class Def, uint32_t Id>
class Factory final : public ShdDefFactoryClass {
 public:
  explicit Factory(const char* name) : Name(name) {}
  ShdDefClass* Create() const override { return new Def; }
  const char* Get_Name() const override { return Name; }
  uint32_t Get_Type_ID() const override { return Id; }

 private:
  const char* Name;
};

const Factory<ShdSimpleDefClass, SHD_TYPE_SIMPLE> SimpleFactory("Simple");
const Factory<ShdGlossMaskDefClass, SHD_TYPE_GLOSS_MASK> GlossMaskFactory("Gloss Mask");
const Factory<ShdBumpSpecDefClass, SHD_TYPE_BUMP_SPECULAR> BumpSpecFactory("Bump Specular");
const Factory<ShdBumpDiffDefClass, SHD_TYPE_BUMP_DIFFUSE> BumpDiffFactory("Bump Diffuse");
const Factory<ShdCubeMapDefClass, SHD_TYPE_CUBE_MAP> CubeMapFactory("Cube Map (unsupported)");

}  // namespace

ShdDefFactoryClass::ShdDefFactoryClass() : NextFactory(FactoryHead) {
  if (FactoryHead) FactoryHead->PrevFactory = this;
  FactoryHead = this;
}

ShdDefFactoryClass::~ShdDefFactoryClass() {
  if (PrevFactory) PrevFactory->NextFactory = NextFactory;
  else FactoryHead = NextFactory;
  if (NextFactory) NextFactory->PrevFactory = PrevFactory;
}

ShdDefFactoryClass* ShdDefFactoryClass::First() { return FactoryHead; }

ShdDefFactoryClass* Find_Shd_Def_Factory(uint32_t type_id) {
  for (ShdDefFactoryClass* f = FactoryHead; f; f = f->Next())
    if (f->Get_Type_ID() == type_id) return f;
  return nullptr;
}

ShdDefClass* Create_Shd_Def(uint32_t type_id) {
  ShdDefFactoryClass* f = Find_Shd_Def_Factory(type_id);
  return f ? f->Create() : nullptr;
}

ShdDefClass* Load_Shd_Def(ChunkReaderClass& reader) {
  if (!reader.Open_Chunk()) {
    DEBUG_WARN("shader", "shader definition without its type chunk");
    return nullptr;
  }
  uint8_t raw[4];
  const bool have_type = reader.Read(raw, 4) == 4;
  reader.Close_Chunk();
  if (!have_type) {
    DEBUG_WARN("shader", "shader definition type chunk is short");
    return nullptr;
  }
  const uint32_t type_id = bytes::Get_LE32(raw);
  ShdDefClass* def = Create_Shd_Def(type_id);
  if (!def) {
    DEBUG_WARN("shader", "no shader kind has the type id %u", unsigned(type_id));
    return nullptr;
  }
  if (reader.Open_Chunk()) {
    def->Load(reader);
    reader.Close_Chunk();
  }
  return def;
}
