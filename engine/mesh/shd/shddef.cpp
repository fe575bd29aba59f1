// Shader definitions: saving, loading, the factories and the bump kinds' levels and programs.

#include "engine/mesh/shd/shddef.h"

#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shd/shdfixed.h"
#include "engine/mesh/shd/shdimpl.h"
#include "engine/mesh/shd/shdprogram.h"
#include "platform/kernel/byte_order.h"

// Both levels are global because all definitions of a kind share one set of programs;
// Create_Implementation reads them to pick the class that fits those programs.
int ShdBumpDiffLevel = 0;
int ShdBumpSpecLevel = 0;

// ---------------------------------------------------------------------------------------------
// Micro chunks.

namespace {

bool Write_Micro_Chunk(ChunkWriterClass& writer, uint8_t id, const void* data, uint32_t bytes) {
  bool ok = writer.Begin_Micro_Chunk(id);
  ok = ok && writer.Write(data, bytes) == bytes;
  // The end call stands first in the test so that a failed begin or write cannot skip it and leave
  // the micro chunk open.
  return writer.End_Micro_Chunk() && ok;
}

bool Write_Name(ChunkWriterClass& writer, uint8_t id, const StringClass& name) {
  // The end zero is stored with the text, so "Wall" takes 5 bytes.
  const uint32_t bytes = uint32_t(name.Get_Length()) + 1;
  if (bytes > ChunkWriterClass::MAX_MICRO_CHUNK_SIZE) {
    DEBUG_WARN("shader", "name \"%s\" is too long to be saved (%u bytes with its end, at most %u)", name.Peek_Buffer(),
               unsigned(bytes), unsigned(ChunkWriterClass::MAX_MICRO_CHUNK_SIZE));
    return false;
  }
  return Write_Micro_Chunk(writer, id, name.Peek_Buffer(), bytes);
}

// Floats of a colour (3) or a pair (2).
bool Write_Floats(ChunkWriterClass& writer, uint8_t id, const float* values, int count) {
  // Room for three floats, so count must not exceed 3. Values are stored in little-endian order
  // whatever the machine uses.
  uint8_t raw[12];
  for (int i = 0; i < count; ++i) bytes::Put_LE_Float(raw + 4 * i, values[i]);
  return Write_Micro_Chunk(writer, id, raw, uint32_t(4 * count));
}

// An empty micro chunk clears the name, while one that is too long or cannot be read in full
// leaves the name as it was.
void Read_Name(ChunkReaderClass& reader, StringClass& name) {
  char text[256] = {};  // a micro chunk holds at most 255 bytes
  const uint32_t n = reader.Cur_Micro_Chunk_Length();
  if (n == 0) {
    name = "";
    return;
  }
  if (n >= sizeof(text) || reader.Read(text, n) != n) return;
  // With the longest accepted length, 255, this is the last byte of the buffer.
  text[n] = 0;  // a name stored without its end stops here
  name = text;
}

// Exactly `count` floats, or nothing (a micro chunk of another size is left alone).
bool Read_Floats(ChunkReaderClass& reader, float* values, int count) {
  uint8_t raw[12];
  const uint32_t bytes_wanted = uint32_t(4 * count);
  // The raw bytes are read in full before any value is assigned, so a short micro chunk cannot
  // change half a colour.
  if (reader.Read(raw, bytes_wanted) != bytes_wanted) return false;
  for (int i = 0; i < count; ++i) values[i] = bytes::Get_LE_Float(raw + 4 * i);
  return true;
}

}  // namespace

// With the extension ".dds", "C:\art\Brick.old.tga" becomes "Brick.old.dds": only the part after
// the last dot is replaced.
void ShdDefClass::Bare_File_Name(StringClass& name, const char* extension) {
  if (name.Is_Empty()) return;  // no texture stays no texture
  std::string s = name.Peek_Buffer();
  // The path goes before the dot is looked for. In "v1.2/stone" the only dot belongs to the
  // directory, and cutting there first would leave "v1" instead of "stone". The colon covers a
  // drive without a slash, as in "C:Brick.tga".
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
  // From here on each write is called before its result is combined with ok. A failure therefore
  // does not stop the later steps, every begun chunk gets its end call, and the result still
  // reports the first error.
  bool ok = writer.Begin_Chunk(CHUNKID_COMMON);
  ok = Write_Name(writer, 0, Name) && ok;
  uint8_t word[4];
  bytes::Put_LE32(word, UserWord);
  ok = Write_Micro_Chunk(writer, 1, word, 4) && ok;
  ok = writer.End_Chunk() && ok;

  ok = writer.Begin_Chunk(Kind_Chunk_ID()) && ok;
  // The rows point at this definition's own members, and Load goes through the same table, so a
  // field added to Get_Fields is both saved and loaded.
  FieldStruct fields[MAX_FIELDS];
  const int count = Get_Fields(fields);
  for (int i = 0; i < count; ++i) {
    const FieldStruct& f = fields[i];
    if (f.Name) {
      Bare_File_Name(*f.Name, Texture_Extension());
      ok = Write_Name(writer, f.Id, *f.Name) && ok;
    } else if (f.Color) {
      const float rgb[3] = {f.Color->x, f.Color->y, f.Color->z};
      ok = Write_Floats(writer, f.Id, rgb, 3) && ok;
    } else {
      // A row with neither a name nor a colour is taken as a pair, so both of its float pointers
      // have to be set.
      const float pair[2] = {*f.First, *f.Second};
      ok = Write_Floats(writer, f.Id, pair, 2) && ok;
    }
  }
  ok = writer.End_Chunk() && ok;
  return ok;
}

// The result is true even when parts are missing or short; such fields just keep the values they
// had before the call.
bool ShdDefClass::Load(ChunkReaderClass& reader) {
  // The common part comes first, whatever its id.
  if (reader.Open_Chunk()) {
    while (reader.Open_Micro_Chunk()) {
      uint8_t raw[4];
      if (reader.Cur_Micro_Chunk_ID() == 0) Read_Name(reader, Name);
      else if (reader.Cur_Micro_Chunk_ID() == 1 && reader.Read(raw, 4) == 4) UserWord = bytes::Get_LE32(raw);
      // Closed whether or not anything was read, so that the next open finds the following micro
      // chunk.
      reader.Close_Micro_Chunk();
    }
    reader.Close_Chunk();
  }
  FieldStruct fields[MAX_FIELDS];
  const int count = Get_Fields(fields);
  while (reader.Open_Chunk()) {
    // Three kinds share one chunk id, so this test does not prove the kind; the type id read by
    // Load_Shd_Def has already chosen the class. The loop goes on after a match, and a second
    // chunk with this id would overwrite the fields read from the first.
    if (reader.Cur_Chunk_ID() == Kind_Chunk_ID()) {
      while (reader.Open_Micro_Chunk()) {
        for (int i = 0; i < count; ++i) {
          const FieldStruct& f = fields[i];
          if (f.Id != reader.Cur_Micro_Chunk_ID()) continue;
          if (f.Name) {
            Read_Name(reader, *f.Name);
          } else if (f.Color) {
            float rgb[3];
            if (Read_Floats(reader, rgb, 3)) *f.Color = Vector3(rgb[0], rgb[1], rgb[2]);
          } else {
            float pair[2];
            if (Read_Floats(reader, pair, 2)) {
              *f.First = pair[0];
              *f.Second = pair[1];
            }
          }
        }
        reader.Close_Micro_Chunk();
      }
    }
    reader.Close_Chunk();
  }
  return true;
}

// Each row gives a micro chunk id, then a pointer to a name, a colour or the two floats of a pair;
// the pointer that is set tells Save and Load which form to use. The ids are part of the saved
// form, so renumbering one would make stored definitions load into the wrong field. The returned
// count must match the rows filled, since callers read exactly that many.
int ShdSimpleDefClass::Get_Fields(FieldStruct (&f)[MAX_FIELDS]) {
  f[0] = {0, &Texture};
  f[1] = {1, nullptr, &Ambient};
  f[2] = {2, nullptr, &Diffuse};
  return 3;
}

int ShdGlossMaskDefClass::Get_Fields(FieldStruct (&f)[MAX_FIELDS]) {
  f[0] = {0, &Texture};
  f[1] = {1, nullptr, &Ambient};
  f[2] = {2, nullptr, &Diffuse};
  f[3] = {3, nullptr, &Specular};
  return 4;
}

int ShdBumpSpecDefClass::Get_Fields(FieldStruct (&f)[MAX_FIELDS]) {
  f[0] = {0, &Texture};
  f[1] = {1, &BumpTexture};
  f[2] = {2, nullptr, &Ambient};
  f[3] = {3, nullptr, &Diffuse};
  f[4] = {4, nullptr, &Specular};
  f[5] = {5, nullptr, nullptr, &BumpScale, &BumpBias};
  f[6] = {6, nullptr, nullptr, &SpecularBumpScale, &SpecularBumpBias};
  return 7;
}

// Ids have a meaning only within their kind: 4 is the scale and bias pair here but the specular
// colour in ShdBumpSpecDefClass, although both use the same chunk id.
int ShdBumpDiffDefClass::Get_Fields(FieldStruct (&f)[MAX_FIELDS]) {
  f[0] = {0, &Texture};
  f[1] = {1, &BumpTexture};
  f[2] = {2, nullptr, &Ambient};
  f[3] = {3, nullptr, &Diffuse};
  f[4] = {4, nullptr, nullptr, &BumpScale, &BumpBias};
  return 5;
}

int ShdCubeMapDefClass::Get_Fields(FieldStruct (&f)[MAX_FIELDS]) {
  f[0] = {0, &CubeTexture};
  f[1] = {1, nullptr, &Ambient};
  f[2] = {2, nullptr, &Diffuse};
  f[3] = {3, nullptr, &Specular};
  return 4;
}

// ---------------------------------------------------------------------------------------------
// Implementations and device resources.

ShdImplClass* ShdSimpleDefClass::Create_Implementation() { return new ShdSimpleImplClass(this); }
ShdImplClass* ShdGlossMaskDefClass::Create_Implementation() { return new ShdGlossMaskImplClass(this); }
ShdImplClass* ShdCubeMapDefClass::Create_Implementation() { return new ShdCubeMapImplClass(this); }

void ShdBumpSpecDefClass::Create_Device_Resources() {
  // This kind has a single level, so no capability is consulted. Until this line has run the level
  // is 0 and Create_Implementation returns null.
  ShdBumpSpecLevel = 1;
  ShdSpecularVS.Create(ShdSpecularVSText, SHD_DECL_36);
}

void ShdBumpSpecDefClass::Release_Device_Resources() { ShdSpecularVS.Release(); }

ShdImplClass* ShdBumpSpecDefClass::Create_Implementation() {
  if (ShdBumpSpecLevel == 1) return new ShdBumpSpecLevel1ImplClass(this);
  return nullptr;
}

// Version 1.1 gives 3 with or without dot3, 1.0 with dot3 gives 2, and 2.0 with dot3 also gives 2,
// because the major number has to be exactly 1.
int ShdBumpDiffDefClass::Choose_Level(int pixel_major, int pixel_minor, bool dot3) {
  if (pixel_major == 1 && pixel_minor >= 1) return 3;
  return dot3 ? 2 : 1;
}

void ShdBumpDiffDefClass::Create_Level_Resources(int level) {
  // Release picks the programs by ShdBumpDiffLevel, so it has to run before the new level is
  // stored; the other way round the old level's programs would stay and the new level's would be
  // released. The temporary object is there only because this function is static and the release
  // is a member; the release works on globals alone.
  ShdBumpDiffDefClass().Release_Device_Resources();
  ShdBumpDiffLevel = level;
  // A level outside 1 to 3 creates no programs, and Create_Implementation then returns null.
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
  // Without capabilities no level is chosen: the level and its programs stay as they were.
  if (REPORT_IF(!caps)) return;
  Create_Level_Resources(Choose_Level(caps->Get_Pixel_Shader_Major_Version(), caps->Get_Pixel_Shader_Minor_Version(),
                                      caps->Support_Dot3()));
}

// The level itself is kept, so Create_Implementation still picks the same class after a release.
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
  // Goes by the level stored when the programs were created instead of asking the device again, so
  // the class matches the programs that were made for it.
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

// Id is what a lookup compares, while the object made reports the id its own constructor sets. The
// two have to agree for each kind, or a definition would be found under one id and report another.
template <class Def, uint32_t Id>
class Factory final : public ShdDefFactoryClass {
 public:
  // Only the pointer is kept, so the text must outlive the factory; the string literals below do.
  explicit Factory(const char* name) : Name(name) {}
  ShdDefClass* Create() const override { return new Def; }
  const char* Get_Name() const override { return Name; }
  uint32_t Get_Type_ID() const override { return Id; }

 private:
  const char* Name;
};

// Each constructor links its factory at the head, so of these five a walk meets the cube map first
// and this one last.
const Factory<ShdSimpleDefClass, SHD_TYPE_SIMPLE> SimpleFactory("Simple");
const Factory<ShdGlossMaskDefClass, SHD_TYPE_GLOSS_MASK> GlossMaskFactory("Gloss Mask");
const Factory<ShdBumpSpecDefClass, SHD_TYPE_BUMP_SPECULAR> BumpSpecFactory("Bump Specular");
const Factory<ShdBumpDiffDefClass, SHD_TYPE_BUMP_DIFFUSE> BumpDiffFactory("Bump Diffuse");
const Factory<ShdCubeMapDefClass, SHD_TYPE_CUBE_MAP> CubeMapFactory("Cube Map (unsupported)");

}  // namespace

// NextFactory takes the old head before the body replaces it; swapping the two would link the
// factory to itself.
ShdDefFactoryClass::ShdDefFactoryClass() : NextFactory(FactoryHead) {
  if (FactoryHead) FactoryHead->PrevFactory = this;
  FactoryHead = this;
}

ShdDefFactoryClass::~ShdDefFactoryClass() {
  // Without a predecessor this factory is the head, so the head moves on to its successor;
  // otherwise the two neighbours are joined.
  if (PrevFactory) PrevFactory->NextFactory = NextFactory;
  else FactoryHead = NextFactory;
  if (NextFactory) NextFactory->PrevFactory = PrevFactory;
}

ShdDefFactoryClass* ShdDefFactoryClass::First() { return FactoryHead; }

ShdDefFactoryClass* Find_Shd_Def_Factory(uint32_t type_id) {
  // The search runs from the newest factory to the oldest, so of two with the same id the one
  // constructed later is found.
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
  // Closed before the length is judged, so the short case also leaves the reader outside the type
  // chunk.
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
  // A missing definition chunk is no error: the caller gets the new object with its defaults.
  if (reader.Open_Chunk()) {
    def->Load(reader);
    reader.Close_Chunk();
  }
  return def;
}
