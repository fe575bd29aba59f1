/*
 * Builds lighting materials from file records, legacy records or plain setters and sends them to
 * the device. The colour, source, mapper and lighting setters mark the cached CRC stale and
 * Get_CRC rebuilds it on the next request, so new state that affects drawing has to take part in
 * both. Loading gathers the sub-chunks first and then applies them through the same setters.
 * Mappers are held by reference per stage: copying a material clones them, while Set_Mapper shares
 * the caller's object. The presets sit in a table that Init_Presets fills and Shutdown_Presets
 * empties, and Get_Preset hands out null outside that span.
 */
#include "engine/mesh/vertmat.h"

#include <cstring>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/crc.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/mapper.h"
#include "engine/mesh/shader.h"
#include "platform/kernel/byte_order.h"

namespace {

// Starts at 1 because a UniqueID of 0 is what a material has before any private id is given out.
uint32_t UniqueIDCounter = 1;
VertexMaterialClass* Presets[VertexMaterialClass::PRESET_COUNT] = {};

// Folds values such as 3 or -1 to 0, so that Apply can cast the stored number straight to a D3DMCS
// value (material 0, color1 1, color2 2).
int Color_Source(int source) { return source == 1 || source == 2 ? source : 0; }

// Guards the Mapper and UVSource arrays: stages 0 to 7 pass, -1 and 8 are reported and refused.
bool Valid_Stage(int stage) {
  if (REPORT_IF(stage < 0 || stage >= VertexMaterialClass::MAX_STAGES)) return false;
  return true;
}

// The value initialisation leaves specular and emissive black. Ambient alpha and power are 1 here,
// whereas a newly constructed material has 0 for both.
D3DMATERIAL8 Default_Material() {
  D3DMATERIAL8 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 1, 1, 1};
  m.Power = 1.0f;
  return m;
}

// Adapter for the hook table: a pointer to a function returning the derived class does not convert
// to one returning the base class, so Get_Preset cannot be stored there directly.
VertexMaterialBaseClass* Preset_Hook(int index) { return VertexMaterialClass::Get_Preset(index); }

}  // namespace

VertexMaterialClass::VertexMaterialClass() {
  Material.Diffuse = {1, 1, 1, 1};
  Material.Ambient = {1, 1, 1, 0};
}

// The base is default constructed, so the copy does not take over the source's reference count.
// UniqueID is copied: a copy of a private material without mappers has the same CRC as its source
// until it gets its own Make_Private_Copy.
VertexMaterialClass::VertexMaterialClass(const VertexMaterialClass& src)
    : Material(src.Material),
      Flags(src.Flags),
      AmbientColorSource(src.AmbientColorSource),
      EmissiveColorSource(src.EmissiveColorSource),
      DiffuseColorSource(src.DiffuseColorSource),
      Name(src.Name),
      UseLighting(src.UseLighting),
      UniqueID(src.UniqueID) {
  Copy_Mappers_From(src);
}

VertexMaterialClass& VertexMaterialClass::operator=(const VertexMaterialClass& src) {
  // Without this test a self-assignment would release the mappers and then copy the emptied slots.
  if (this == &src) return *this;
  Name = src.Name;
  Flags = src.Flags;
  AmbientColorSource = src.AmbientColorSource;
  EmissiveColorSource = src.EmissiveColorSource;
  DiffuseColorSource = src.DiffuseColorSource;
  UseLighting = src.UseLighting;
  UniqueID = src.UniqueID;
  Material = src.Material;
  Release_Mappers();
  Copy_Mappers_From(src);
  Dirty();
  return *this;
}

VertexMaterialClass::~VertexMaterialClass() { Release_Mappers(); }

void VertexMaterialClass::Copy_Mappers_From(const VertexMaterialClass& src) {
  for (int i = 0; i < MAX_STAGES; ++i) {
    // A clone keeps the two materials' mapper objects apart. The reference that comes with it
    // belongs to this slot and is given back by Release_Mappers.
    Mapper[i] = src.Mapper[i] ? src.Mapper[i]->Clone() : nullptr;
    UVSource[i] = src.UVSource[i];
  }
  Dirty();
}

// Clears each slot after its release, so a second call does nothing and Copy_Mappers_From can fill
// the slots without losing a reference.
void VertexMaterialClass::Release_Mappers() {
  for (TextureMapperClass*& m : Mapper) {
    if (m) m->Release_Ref();
    m = nullptr;
  }
}

// Works in two phases: the sub-chunks are read into locals in whatever order they come, then
// applied. An error return therefore leaves the material untouched. If a sub-chunk occurs twice
// the later one wins, and unknown ids are skipped. Lighting, colour sources and UV sets are not
// changed by loading.
int VertexMaterialClass::Load_Vertex_Material(ChunkReaderClass& reader) {
  std::string name;
  bool have_name = false;
  Q3DVertexMaterialStruct record{};
  bool have_record = false;
  std::vector<char> args[2];
  bool have_args[2] = {false, false};

  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    const uint32_t length = reader.Cur_Chunk_Length();
    switch (id) {
      case CHUNK_NAME: {
        // Read in bounded pieces: the name ends at its first zero or at the chunk's end.
        std::vector<char> bytes(length);
        if (length > 0 && reader.Read(bytes.data(), length) != length) {
          // The sub-chunk is closed before the error return too, so the caller gets the reader
          // back at the level it was on at entry.
          reader.Close_Chunk();
          return LOAD_ERROR;
        }
        name.clear();
        if (!bytes.empty()) name.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
        have_name = true;
        break;
      }
      case CHUNK_INFO: {
        uint8_t raw[32];
        if (reader.Read(raw, sizeof(raw)) != sizeof(raw)) {
          reader.Close_Chunk();
          return LOAD_ERROR;
        }
        // Fields are decoded by offset instead of copying the struct whole, since the file is
        // little-endian whatever the host's byte order.
        record.Attributes = bytes::Get_LE32(raw);
        std::memcpy(record.Ambient, raw + 4, 4);
        std::memcpy(record.Diffuse, raw + 8, 4);
        std::memcpy(record.Specular, raw + 12, 4);
        std::memcpy(record.Emissive, raw + 16, 4);
        record.Shininess = bytes::Get_LE_Float(raw + 20);
        record.Opacity = bytes::Get_LE_Float(raw + 24);
        record.Translucency = bytes::Get_LE_Float(raw + 28);
        have_record = true;
        break;
      }
      case CHUNK_MAPPER_ARGS0:
      case CHUNK_MAPPER_ARGS1: {
        const int stage = id == CHUNK_MAPPER_ARGS0 ? 0 : 1;
        args[stage].assign(length, 0);
        if (length > 0 && reader.Read(args[stage].data(), length) != length) {
          reader.Close_Chunk();
          return LOAD_ERROR;
        }
        have_args[stage] = true;
        break;
      }
      default:
        break;
    }
    reader.Close_Chunk();
  }

  if (have_name) Set_Name(name.c_str());
  // A chunk with a name but no record is valid: the name is taken and the rest of the material
  // keeps its values. Mapper arguments without a record are dropped.
  if (!have_record) return LOAD_OK;

  const uint32_t attributes = record.Attributes;
  // Only bits 0 and 2 are replaced from the file; other flags stay. The mapper codes are bits
  // 16-23 for stage 0 and bits 8-15 for stage 1. For example, attributes 0x00020105 give flags
  // 0x05, code 2 for stage 0 and code 1 for stage 1.
  Flags = (Flags & ~(FLAG_FROM_FILE_0 | FLAG_FROM_FILE_2)) | (attributes & (FLAG_FROM_FILE_0 | FLAG_FROM_FILE_2));
  const int codes[2] = {int((attributes >> 16) & 0xFF), int((attributes >> 8) & 0xFF)};
  for (int stage = 0; stage < 2; ++stage) {
    // An empty argument chunk is no arguments.
    const bool has_text = have_args[stage] && !args[stage].empty();
    const char* text = has_text ? args[stage].data() : nullptr;
    // The argument text need not end in a zero, so its length is bounded by the chunk size and
    // passed along with the pointer.
    const int text_length = has_text ? int(strnlen(args[stage].data(), args[stage].size())) : 0;
    TextureMapperClass* mapper = Create_Texture_Mapper(codes[stage], text, text_length, unsigned(stage));
    // A null mapper is passed on as well, which clears one left from before. Set_Mapper takes its
    // own reference, so the creation reference is given back right after.
    Set_Mapper(mapper, stage);
    if (mapper) mapper->Release_Ref();
  }

  const Vector3 ambient = Q3D_Color_To_Vector3(record.Ambient);
  const Vector3 diffuse = Q3D_Color_To_Vector3(record.Diffuse);
  const Vector3 specular = Q3D_Color_To_Vector3(record.Specular);
  const Vector3 emissive = Q3D_Color_To_Vector3(record.Emissive);
  Set_Ambient(ambient);
  Set_Diffuse(diffuse);
  Set_Specular(specular);
  Set_Emissive(emissive);
  Set_Shininess(record.Shininess);
  Set_Opacity(record.Opacity);
  return LOAD_OK;
}

// Diffuse and specular are colour times coefficient per channel, so 0.5 and 0.5 give 0.25;
// emissive and ambient have a coefficient alone. Name, flags and mappers stay as they were.
void VertexMaterialClass::Init_From_Legacy_Material(const Q3DLegacyMaterialStruct& r) {
  const Vector3 diffuse = Q3D_Color_To_Vector3(r.DiffuseColor);
  const Vector3 diffuse_k = Q3D_Color_To_Vector3(r.DiffuseCoefficients);
  const Vector3 specular = Q3D_Color_To_Vector3(r.SpecularColor);
  const Vector3 specular_k = Q3D_Color_To_Vector3(r.SpecularCoefficients);
  Set_Diffuse(diffuse.x * diffuse_k.x, diffuse.y * diffuse_k.y, diffuse.z * diffuse_k.z);
  Set_Specular(specular.x * specular_k.x, specular.y * specular_k.y, specular.z * specular_k.z);
  Set_Emissive(Q3D_Color_To_Vector3(r.EmissiveCoefficients));
  Set_Ambient(Q3D_Color_To_Vector3(r.AmbientCoefficients));
  Set_Shininess(r.Shininess);
  Set_Opacity(r.Opacity);
}

// Copies nothing: it gives this object a fresh id, which Get_CRC mixes in, so its CRC parts from
// that of otherwise equal materials.
void VertexMaterialClass::Make_Private_Copy() {
  UniqueID = UniqueIDCounter++;
  Dirty();
}

// Recomputes when a setter has marked the value stale, otherwise answers from the cache. The
// device material is hashed as raw bytes, which works because the struct holds nothing but floats
// and has no padding. The name is left out, so materials that differ in name alone share a CRC.
uint32_t VertexMaterialClass::Get_CRC() const {
  if (CRCDirty) {
    auto put32 = [](uint32_t v, uint8_t* out) { bytes::Put_LE32(out, v); };
    uint8_t word[4];
    uint32_t crc = CRC_Memory(&Material, sizeof(Material), 0);
    const uint32_t words[] = {Flags, uint32_t(DiffuseColorSource), uint32_t(AmbientColorSource),
                              uint32_t(EmissiveColorSource)};
    for (uint32_t w : words) {
      put32(w, word);
      crc = CRC_Memory(word, 4, crc);
    }
    for (int uv : UVSource) {
      put32(uint32_t(uv), word);
      crc = CRC_Memory(word, 4, crc);
    }
    const uint8_t lighting = UseLighting ? 1 : 0;
    crc = CRC_Memory(&lighting, 1, crc);
    put32(UniqueID, word);
    crc = CRC_Memory(word, 4, crc);
    // Each mapper object enters by its identity, so materials with mappers of their own never match.
    for (TextureMapperClass* m : Mapper) {
      if (m) crc = CRC_Memory(&m, sizeof(m), crc);
    }
    CRC = crc;
    CRCDirty = false;
  }
  return CRC;
}

void VertexMaterialClass::Set_Name(const char* name) {
  // Looking one byte past the limit tells a name of exactly 255 bytes, kept whole without a
  // warning, from a longer one, without scanning further. A null name becomes empty.
  const size_t length = name ? strnlen(name, MAX_NAME_LENGTH + 1) : 0;
  if (length > MAX_NAME_LENGTH) {
    DEBUG_WARN("VertexMaterial", "vertex material name longer than %zu bytes is cut", MAX_NAME_LENGTH);
  }
  Name.assign(name ? name : "", length > MAX_NAME_LENGTH ? MAX_NAME_LENGTH : length);
}

void VertexMaterialClass::Set_Ambient(float r, float g, float b) {
  Material.Ambient.r = r, Material.Ambient.g = g, Material.Ambient.b = b;
  Dirty();
}
// Leaves the diffuse alpha alone, because that is where Set_Opacity keeps the opacity; the two can
// be called in either order.
void VertexMaterialClass::Set_Diffuse(float r, float g, float b) {
  Material.Diffuse.r = r, Material.Diffuse.g = g, Material.Diffuse.b = b;
  Dirty();
}
void VertexMaterialClass::Set_Specular(float r, float g, float b) {
  Material.Specular.r = r, Material.Specular.g = g, Material.Specular.b = b;
  Dirty();
}
void VertexMaterialClass::Set_Emissive(float r, float g, float b) {
  Material.Emissive.r = r, Material.Emissive.g = g, Material.Emissive.b = b;
  Dirty();
}
void VertexMaterialClass::Set_Shininess(float power) {
  Material.Power = power;
  Dirty();
}
void VertexMaterialClass::Set_Opacity(float opacity) {
  Material.Diffuse.a = opacity;
  Dirty();
}

void VertexMaterialClass::Set_Ambient_Color_Source(int source) {
  AmbientColorSource = Color_Source(source);
  Dirty();
}
void VertexMaterialClass::Set_Emissive_Color_Source(int source) {
  EmissiveColorSource = Color_Source(source);
  Dirty();
}
void VertexMaterialClass::Set_Diffuse_Color_Source(int source) {
  DiffuseColorSource = Color_Source(source);
  Dirty();
}

void VertexMaterialClass::Set_UV_Source(int stage, int set) {
  if (!Valid_Stage(stage)) return;
  UVSource[stage] = set;
  Dirty();
}

int VertexMaterialClass::Get_UV_Source(int stage) const { return Valid_Stage(stage) ? UVSource[stage] : 0; }

void VertexMaterialClass::Set_Mapper(TextureMapperClass* mapper, int stage) {
  if (!Valid_Stage(stage)) return;
  // The new reference is taken before the old one is released, so setting the mapper a stage
  // already holds cannot destroy it in between.
  if (mapper) mapper->Add_Ref();
  if (Mapper[stage]) Mapper[stage]->Release_Ref();
  Mapper[stage] = mapper;
  Dirty();
}

TextureMapperClass* VertexMaterialClass::Peek_Mapper(int stage) const {
  return Valid_Stage(stage) ? Mapper[stage] : nullptr;
}

void VertexMaterialClass::Set_Lighting(bool on) {
  UseLighting = on;
  Dirty();
}

// Without a device the SetMaterial call is skipped, but the render and stage states still go to
// the wrapper. SetMaterial bypasses the wrapper's state setters, so it is counted by hand.
void VertexMaterialClass::Apply() {
  if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
    device->SetMaterial(&Material);
    DX8Wrapper::Count_Device_Call();
  }
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, UseLighting ? TRUE : FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, DWORD(AmbientColorSource));
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, DWORD(DiffuseColorSource));
  DX8Wrapper::Set_DX8_Render_State(D3DRS_EMISSIVEMATERIALSOURCE, DWORD(EmissiveColorSource));
  for (int i = 0; i < MAX_STAGES; ++i) {
    if (Mapper[i]) {
      Mapper[i]->Apply(unsigned(UVSource[i]));
    } else {
      // A stage without a mapper has its texture transform switched off explicitly; otherwise one
      // set by an earlier material's mapper would stay in force.
      DX8Wrapper::Set_DX8_Texture_Stage_State(unsigned(i), D3DTSS_TEXCOORDINDEX, DWORD(UVSource[i]));
      DX8Wrapper::Set_DX8_Texture_Stage_State(unsigned(i), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
  }
}

void VertexMaterialClass::Apply_Null() {
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
    // Built once, on the first call that finds a device, and shared by later calls.
    static const D3DMATERIAL8 default_material = Default_Material();
    device->SetMaterial(&default_material);
    DX8Wrapper::Count_Device_Call();
  }
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  for (unsigned i = 0; i < unsigned(MAX_STAGES); ++i) {
    DX8Wrapper::Set_DX8_Texture_Stage_State(i, D3DTSS_TEXCOORDINDEX, DWORD(i));
    DX8Wrapper::Set_DX8_Texture_Stage_State(i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  }
}

void VertexMaterialClass::Init_Presets() {
  // Releases any presets left from an earlier call, so calling this twice does not leak them.
  Shutdown_Presets();
  Presets[PRESET_VERTEX_COLOR] = new VertexMaterialClass;
  Presets[PRESET_VERTEX_COLOR]->Set_Diffuse_Color_Source(COLOR1);
  Presets[PRESET_VERTEX_COLOR]->Set_Lighting(false);
  Presets[PRESET_UNLIT] = new VertexMaterialClass;
  Presets[PRESET_UNLIT]->Set_Lighting(false);
}

// Gives back the table's own reference; a preset that a caller still holds lives until that caller
// releases it.
void VertexMaterialClass::Shutdown_Presets() {
  for (VertexMaterialClass*& p : Presets) {
    if (p) p->Release_Ref();
    p = nullptr;
  }
}

// The caller owns the added reference and has to release it.
VertexMaterialClass* VertexMaterialClass::Get_Preset(int index) {
  if (REPORT_IF(index < 0 || index >= PRESET_COUNT)) return nullptr;
  VertexMaterialClass* p = Presets[index];
  if (p) p->Add_Ref();
  return p;
}

void VertexMaterialClass::Install_Hooks() {
  DX8Hooks.Vertex_Material_Init_Presets = &Init_Presets;
  DX8Hooks.Vertex_Material_Shutdown_Presets = &Shutdown_Presets;
  DX8Hooks.Apply_Null_Material = &Apply_Null;
  QF3DHooks.Get_Vertex_Material_Preset = &Preset_Hook;
}

// Clears the entries but does not release the presets, so Shutdown_Presets has to run before the
// device layer loses its way to it.
void VertexMaterialClass::Remove_Hooks() {
  DX8Hooks.Vertex_Material_Init_Presets = nullptr;
  DX8Hooks.Vertex_Material_Shutdown_Presets = nullptr;
  DX8Hooks.Apply_Null_Material = nullptr;
  QF3DHooks.Get_Vertex_Material_Preset = nullptr;
}
