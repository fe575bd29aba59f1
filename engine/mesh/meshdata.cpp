/*
 * Loads a mesh model from a chunk stream and keeps its material descriptions, texture changes and
 * renderer registration in step. Load_Q3D reads the header, settles which prelit material set to
 * use, then passes each chunk to Read_Chunk, which gathers shaders, materials and textures in a
 * load context so that the pass chunks can name them by index. The first value for a slot goes to
 * the default description and a repeated one to a working description, from which the alternate is
 * built. Lists must be read before the ids that name them. Post_Load comes last, since it adjusts
 * the finished shaders and flags.
 */
#include "engine/mesh/meshdata.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/mesh/aabtree.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/ngapfill.h"
#include "engine/mesh/vertmat.h"
#include "platform/kernel/byte_order.h"

// The entries may be empty, so each call below tests its pointer first. A model can therefore be
// loaded, changed and destroyed with no mesh renderer present.
MeshRendererHooks MeshRenderer;

namespace {

// Reads count records of size bytes from the open chunk; false (reported) when the chunk is short.
bool Read_Records(ChunkReaderClass& reader, uint64_t count, uint32_t size, std::vector<uint8_t>& raw,
                  const char* what) {
  // The product is formed in 64 bits so that it cannot wrap. A count of 0x40000000 with 16-byte
  // records would come out as 0 in 32 bits and pass the length test.
  const uint64_t bytes_needed = count * size;
  if (bytes_needed > reader.Cur_Chunk_Length()) {
    DEBUG_WARN("Mesh", "%s chunk 0x%X holds %u bytes, %llu needed", what, reader.Cur_Chunk_ID(),
               reader.Cur_Chunk_Length(), static_cast<unsigned long long>(bytes_needed));
    return false;
  }
  // The buffer grows only after the length test, so a bad count cannot ask for more memory than
  // the chunk has bytes. A count of 0 succeeds with an empty buffer, which callers must not index.
  raw.resize(size_t(bytes_needed));
  return bytes_needed == 0 || reader.Read(raw.data(), uint32_t(bytes_needed)) == bytes_needed;
}

// A zero-terminated name of the open chunk, at most max_length bytes with its zero; false when
// longer (or unreadable). A name without its zero ends at the chunk's end.
bool Read_Name(ChunkReaderClass& reader, uint32_t max_length, std::string& out) {
  const uint32_t length = reader.Cur_Chunk_Length();
  if (length > max_length) {
    DEBUG_WARN("Mesh", "name chunk 0x%X of %u bytes is longer than %u", reader.Cur_Chunk_ID(), length, max_length);
    return false;
  }
  // The extra byte stays zero after the read, so the assign below stops inside the buffer even
  // when the name fills the chunk. Text after an earlier zero is dropped.
  std::vector<char> raw(size_t(length) + 1, '\0');
  if (length > 0 && reader.Read(raw.data(), length) != length) return false;
  out.assign(raw.data());
  return true;
}

// Gives 0xAARRGGBB: 255, 16, 32, 48 becomes 0xFF102030. The arguments are not masked, so each must
// be at most 255 or it spills into the next channel.
uint32_t Pack_Color(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

uint32_t Modulate_Channel(uint32_t old_value, uint32_t file_value) {
  return uint32_t(255.0f * (float(old_value) / 255.0f) * (float(file_value) / 255.0f));
}

}  // namespace

// What one load collects besides the model itself.
class MeshDataClass::MeshLoadContextClass {
 public:
  // Indices into the context's lists after duplicates were merged, so several legacy materials can
  // share an entry. -1 means none; a shader is always present.
  struct LegacyMaterialRecord {
    int Shader = 0;
    int Material = -1;
    int Texture = -1;
  };

  MeshLoadContextClass() = default;
  // The destructor gives up one reference for each list entry, so a copy would release them twice.
  MeshLoadContextClass(const MeshLoadContextClass&) = delete;
  MeshLoadContextClass& operator=(const MeshLoadContextClass&) = delete;
  // The context is a local of Load_Q3D, so this runs on its error returns too and the chunk
  // readers need not release what they have already put in the lists.
  ~MeshLoadContextClass() {
    for (VertexMaterialClass* m : Materials)
      if (m) m->Release_Ref();
    for (TextureClass* t : Textures)
      if (t) t->Release_Ref();
  }

  HeaderStruct Header;
  uint32_t MatInfoPassCount = 1;
  // Stays 0 until the material info chunk is read. A shader chunk ahead of it therefore yields no
  // shaders, and later shader ids fail their range check.
  uint32_t MatInfoShaderCount = 0;
  // Id of the one set chunk to read, or -1 when the header announces no sets. It is signed and
  // wider than a chunk id so that -1 can match none of them.
  int64_t ChosenSet = -1;
  // Counts finished passes: it is 0 while the first pass is read and moves on only when a pass
  // ends without error. CurStage does the same within a pass.
  int CurPass = 0;
  int CurStage = 0;
  std::vector<ShaderClass> Shaders;
  std::vector<VertexMaterialClass*> Materials;  // one reference each
  // Runs parallel to Materials: both are extended together, because the legacy reader turns the
  // position of a matching CRC into a material index.
  std::vector<uint32_t> MaterialCRCs;
  std::vector<TextureClass*> Textures;  // one reference each (null for a texture that did not load)
  std::vector<LegacyMaterialRecord> LegacyMaterials;
  // Takes the second value for a slot that the default description already has. If it stays empty
  // the model gets no alternate description.
  MeshMaterialDescClass Working;
  // Kept across passes, unlike the per-pass tests of the other chunks: the first illumination
  // chunk of the whole load goes to the default description, later ones to Working.
  bool IlluminationRead = false;
  // InPass and InStage tell a nested Read_Chunk call where it stands. Id and colour chunks found
  // outside their container are ignored rather than applied to whatever pass is current.
  bool InPass = false;
  bool InStage = false;
};

// CurrentMatDesc is initialized from DefaultMatDesc, so the class has to declare DefaultMatDesc
// first. It is only an alias of the default or the alternate description and is never deleted
// itself.
MeshDataClass::MeshDataClass()
    : DefaultMatDesc(new MeshMaterialDescClass), CurrentMatDesc(DefaultMatDesc), MatInfo(new MaterialInfoClass) {
  Flags |= DIRTY_BOUNDS;
}

// The descriptions are copied in depth, so changes to the copy's materials leave the source alone.
// The copy starts on its default description whichever one the source was using.
MeshDataClass::MeshDataClass(const MeshDataClass& that)
    : MeshGeometryClass(that),
      DefaultMatDesc(new MeshMaterialDescClass(*that.DefaultMatDesc)),
      AlternateMatDesc(that.AlternateMatDesc ? new MeshMaterialDescClass(*that.AlternateMatDesc) : nullptr),
      CurrentMatDesc(DefaultMatDesc),
      MatInfo(new MaterialInfoClass(*that.MatInfo)) {
  // The remap pairs the source's material info with the copy's, so it can be built only once the
  // initializer list has made the new MatInfo.
  MaterialRemapClass remap(that.MatInfo, MatInfo);
  remap.Remap(*that.CurrentMatDesc, *CurrentMatDesc);
}

// The renderer is told first, while the geometry and materials it was registered with still exist.
MeshDataClass::~MeshDataClass() {
  if (MeshRenderer.Unregister_Mesh_Type) MeshRenderer.Unregister_Mesh_Type(this);
  delete GapFiller;
  GapFiller = nullptr;
  MatInfo->Release_Ref();
  delete DefaultMatDesc;
  delete AlternateMatDesc;
  // Empties the list by taking its head until none is left. The polygon renderers taken out are
  // not deleted here.
  while (PolygonRenderers.Remove_Head()) {
  }
}

// Brings the model back to an empty state of the given size. The gap filler goes first because it
// was built for the old geometry. MatInfo is emptied but stays the same object.
void MeshDataClass::Reset(int poly_count, int vertex_count, int pass_count) {
  delete GapFiller;
  GapFiller = nullptr;
  MeshGeometryClass::Reset(poly_count, vertex_count);
  if (MeshRenderer.Unregister_Mesh_Type) MeshRenderer.Unregister_Mesh_Type(this);
  MatInfo->Free();
  DefaultMatDesc->Reset(poly_count, vertex_count, pass_count);
  delete AlternateMatDesc;
  AlternateMatDesc = nullptr;
  // CurrentMatDesc may have pointed at the alternate just deleted, so it must be set back before
  // anything reads it.
  CurrentMatDesc = DefaultMatDesc;
}

// The caller gets a reference of its own and has to release it.
MaterialInfoClass* MeshDataClass::Get_Material_Info() const {
  if (MatInfo) MatInfo->Add_Ref();
  return MatInfo;
}

// A model without a prelit flag always needs normals. A prelit one needs them only when the
// description in use asks for them.
bool MeshDataClass::Needs_Normals() const {
  if (!(Flags & (PRELIT_VERTEX | PRELIT_LIGHTMAP_MULTI_PASS | PRELIT_LIGHTMAP_MULTI_TEXTURE))) return true;
  return CurrentMatDesc->Needs_Normals();
}

// This and the shader accessors below act on the description in use; the other one is not changed
// with it.
void MeshDataClass::Make_Color_Array_Unique(int index) { CurrentMatDesc->Make_Color_Array_Unique(index); }
ShaderClass MeshDataClass::Get_Single_Shader(int pass) const { return CurrentMatDesc->Get_Single_Shader(pass); }
void MeshDataClass::Set_Single_Shader(ShaderClass shader, int pass) { CurrentMatDesc->Set_Single_Shader(shader, pass); }
ShaderClass MeshDataClass::Get_Shader(int poly, int pass) const { return CurrentMatDesc->Get_Shader(poly, pass); }
void MeshDataClass::Set_Shader(int poly, ShaderClass shader, int pass) {
  CurrentMatDesc->Set_Shader(poly, shader, pass);
}

int MeshDataClass::Render_To_Raster(SpecialRenderContextClass& /*context*/, const Matrix3x4& /*transform*/,
                                    const HTreeClass* /*tree*/) {
  return 0;
}

// Swaps the texture in each pass and stage of the description in use. Where a stage has no
// per-polygon array, polygon 0 speaks for the whole mesh.
void MeshDataClass::Replace_Texture(TextureClass* old_texture, TextureClass* new_texture) {
  MeshMaterialDescClass& desc = *CurrentMatDesc;
  for (int stage = 0; stage < MeshMaterialDescClass::MAX_STAGES; ++stage) {
    for (int pass = 0; pass < desc.Get_Pass_Count(); ++pass) {
      if (desc.Has_Texture_Array(pass, stage)) {
        for (int poly = 0; poly < desc.Get_Polygon_Count(); ++poly)
          if (desc.Peek_Texture(poly, pass, stage) == old_texture) desc.Set_Texture(poly, new_texture, pass, stage);
      } else if (desc.Peek_Texture(0, pass, stage) == old_texture) {
        desc.Set_Single_Texture(new_texture, pass, stage);
      }
      // Called for each pass and stage, even where nothing matched above, and only when polygon
      // renderers exist. The description is already changed by then, so both agree afterwards.
      if (!PolygonRenderers.Is_Empty() && MeshRenderer.Change_Polygon_Renderer_Texture)
        MeshRenderer.Change_Polygon_Renderer_Texture(this, old_texture, new_texture, pass, stage);
    }
  }
}

void MeshDataClass::Register_For_Rendering() {
  const bool level_on = QF3D::Get_NPatch_Level() >= 2;
  const int mode = QF3D::Get_NPatch_Gap_Filling_Mode();
  // With a patch level of 2 or more, modes 1 and 2 both want the filler; below that only mode 2
  // does. Mode 1 thus builds one at level 4 and drops it at level 1.
  const bool wanted = level_on ? (mode == 1 || mode == 2) : mode == 2;
  if (wanted) {
    NPatchGapFillerClass::Build_For(this);
  } else {
    delete GapFiller;
    GapFiller = nullptr;
  }
  // Comes last so that the renderer finds the gap filler already built or already gone.
  if (MeshRenderer.Register_Mesh_Type) MeshRenderer.Register_Mesh_Type(this);
}

// ---- loading ----

int MeshDataClass::Load_Q3D(ChunkReaderClass& reader) {
  // With no chunk open there is no enclosing length, so the largest 32-bit value stands in and the
  // header reader gets no real limit.
  const uint32_t mesh_length = reader.Cur_Chunk_Depth() > 0 ? reader.Cur_Chunk_Length() : 0xFFFFFFFFu;
  MeshLoadContextClass context;
  HeaderStruct& h = context.Header;
  delete GapFiller;
  GapFiller = nullptr;
  // The object may already hold a registered model, so the renderer has to let go before the
  // header and chunks replace that geometry.
  if (MeshRenderer.Unregister_Mesh_Type) MeshRenderer.Unregister_Mesh_Type(this);
  if (Read_Header(reader, mesh_length, h) != LOAD_OK) return LOAD_ERROR;
  if (h.PolyCount > uint32_t(MAX_VERTICES)) {
    DEBUG_WARN("Mesh", "%s: %u triangles are more than one model holds", Get_Name(), h.PolyCount);
    return LOAD_ERROR;
  }
  MatInfo->Free();
  // Both descriptions start with one pass and the header's sizes. The material info chunk may
  // change the pass count of the default one later.
  DefaultMatDesc->Reset(PolyCount, VertexCount, 1);
  delete AlternateMatDesc;
  AlternateMatDesc = nullptr;
  CurrentMatDesc = DefaultMatDesc;
  context.Working.Reset(PolyCount, VertexCount, 1);

  const uint32_t a = h.Attributes;
  // There are two ways to this flag. The masked field must equal 0x20000 exactly and counts only
  // above version 0x40000, so 0x30000 there does not qualify; bit 0x20000000 counts in any
  // version.
  if (h.Version > 0x40000 && (a & 0x00FF0000u) == 0x20000u) Flags |= ALLOW_NPATCHES;
  if (a & 0x20000000u) Flags |= ALLOW_NPATCHES;
  // Bit 0x4000 counts only when none of the four set bits is present; otherwise the choice below
  // decides the prelit flag.
  if ((a & 0x4000u) && !(a & 0x0F000000u)) Flags |= PRELIT_LIGHTMAP_MULTI_PASS;
  // The configured mode is a wish that steps down until the file has a matching set. With mode 2
  // and attributes 0x06000000, bit 0x08000000 is missing, so mode becomes 1 and 0x04000000 picks
  // the multi-pass set. With 0x01000000 alone it falls through to the unlit set. The tests must
  // stay in this order for a lowered mode to reach the next one.
  if (a & 0x0F000000u) {
    int mode = QF3D::Get_Prelit_Mode();
    if (mode == 2) {
      if (a & 0x08000000u) {
        Flags |= PRELIT_LIGHTMAP_MULTI_TEXTURE;
        context.ChosenSet = CHUNK_PRELIT_MULTI_TEXTURE_SET;
      } else {
        mode = 1;
      }
    }
    if (mode == 1 && context.ChosenSet < 0) {
      if (a & 0x04000000u) {
        Flags |= PRELIT_LIGHTMAP_MULTI_PASS;
        context.ChosenSet = CHUNK_PRELIT_MULTI_PASS_SET;
      } else {
        mode = 0;
      }
    }
    if (mode == 0 && context.ChosenSet < 0) {
      if (a & 0x02000000u) {
        Flags |= PRELIT_VERTEX;
        context.ChosenSet = CHUNK_PRELIT_VERTEX_SET;
      } else {
        context.ChosenSet = CHUNK_UNLIT_SET;
      }
    }
    // Reached undecided only when the configured mode is none of 0, 1 and 2.
    if (context.ChosenSet < 0) context.ChosenSet = CHUNK_UNLIT_SET;
  }

  while (reader.Open_Chunk()) {
    const int result = Read_Chunk(reader, context);
    // Closed before the result is looked at, so the reader is back at the mesh's own level on
    // failure too.
    reader.Close_Chunk();
    if (result != LOAD_OK) return result;
  }
  // The order matters: the alternate description has to exist before Post_Load, which changes the
  // shaders of both descriptions.
  if (!Finish_Geometry(h)) return LOAD_ERROR;
  Install_Materials(context);
  Post_Load();
  return LOAD_OK;
}

namespace {

// The material pass chunks: one id for all, or one per element.
enum class IdShape { Single, PerElement };

// The chunk's length decides the shape: exactly 4 bytes is one id for all, anything else must hold
// one per element. For 300 vertices that means 1200 bytes. Only the Single shape promises that
// ids[0] exists, since a count of 0 gives an empty list.
bool Read_Ids(ChunkReaderClass& reader, int count, std::vector<uint32_t>& ids, IdShape& shape, const char* what) {
  std::vector<uint8_t> raw;
  if (reader.Cur_Chunk_Length() == 4) {
    shape = IdShape::Single;
    if (!Read_Records(reader, 1, 4, raw, what)) return false;
    ids.assign(1, bytes::Get_LE32(raw.data()));
    return true;
  }
  shape = IdShape::PerElement;
  if (!Read_Records(reader, uint64_t(count), 4, raw, what)) return false;
  ids.resize(size_t(count));
  for (int i = 0; i < count; ++i) ids[size_t(i)] = bytes::Get_LE32(&raw[size_t(i) * 4]);
  return true;
}

}  // namespace

// Handles the chunk that is open now and leaves closing it to the caller. Container chunks open
// their children and call this again for the kinds they accept, with the context carrying the pass
// and stage.
int MeshDataClass::Read_Chunk(ChunkReaderClass& reader, MeshLoadContextClass& c) {
  const uint32_t id = reader.Cur_Chunk_ID();
  // The geometry reader sees each chunk first. A negative answer means the chunk is not one of its
  // own, and only then is it tried as a material chunk.
  const int geometry = Read_Geometry_Chunk(reader, id);
  if (geometry >= 0) {
    return geometry;
  }
  std::vector<uint8_t> raw;
  MeshMaterialDescClass& def = *DefaultMatDesc;
  const int pass = c.CurPass, stage = c.CurStage;
  const uint32_t vcount = uint32_t(VertexCount), pcount = uint32_t(PolyCount);

  switch (id) {
    case CHUNK_UNLIT_SET:
    case CHUNK_PRELIT_VERTEX_SET:
    case CHUNK_PRELIT_MULTI_PASS_SET:
    case CHUNK_PRELIT_MULTI_TEXTURE_SET: {
      // Returning without opening children skips the whole set, since the caller closes the chunk.
      // With no chosen set, every set is skipped.
      if (int64_t(id) != c.ChosenSet) return LOAD_OK;
      while (reader.Open_Chunk()) {
        const uint32_t sub = reader.Cur_Chunk_ID();
        int result = LOAD_OK;
        // The set chunks themselves are not accepted here, so a set nested in a set is ignored.
        if (sub == CHUNK_MATERIAL_INFO || sub == CHUNK_SHADERS || sub == CHUNK_VERTEX_MATERIALS ||
            sub == CHUNK_TEXTURES || sub == CHUNK_MATERIAL_PASS)
          result = Read_Chunk(reader, c);
        reader.Close_Chunk();
        if (result != LOAD_OK) return result;
      }
      return LOAD_OK;
    }

    case CHUNK_MATERIAL_INFO: {
      if (!Read_Records(reader, 1, 16, raw, "material info")) return LOAD_ERROR;
      const uint32_t passes = bytes::Get_LE32(raw.data());
      const uint32_t shaders = bytes::Get_LE32(raw.data() + 8);
      // Checked before the counts are stored, because the shader count later sizes a read and the
      // pass count sizes the description.
      if (passes > uint32_t(MeshMaterialDescClass::MAX_PASSES) || shaders > MAX_MATERIAL_LIST) {
        DEBUG_WARN("Mesh", "%s: %u passes and %u shaders cannot be drawn", Get_Name(), passes, shaders);
        return LOAD_ERROR;
      }
      c.MatInfoPassCount = passes;
      c.MatInfoShaderCount = shaders;
      def.Set_Pass_Count(int(passes));
      return LOAD_OK;
    }

    case CHUNK_SHADERS: {
      if (!Read_Records(reader, c.MatInfoShaderCount, 16, raw, "shader")) return LOAD_ERROR;
      for (uint32_t i = 0; i < c.MatInfoShaderCount; ++i) {
        Q3DShaderStruct record;
        std::memcpy(&record, &raw[size_t(i) * 16], 16);
        ShaderClass shader;
        shader.Init_From_Q3D_Shader(record);
        c.Shaders.push_back(shader);
      }
      return LOAD_OK;
    }

    case CHUNK_VERTEX_MATERIALS: {
      while (reader.Open_Chunk()) {
        if (c.Materials.size() >= MAX_MATERIAL_LIST) {
          // The child must be closed here, as the caller closes only the enclosing chunk.
          reader.Close_Chunk();
          return LOAD_ERROR;
        }
        auto* m = new VertexMaterialClass;
        const int result = m->Load_Vertex_Material(reader);
        reader.Close_Chunk();
        if (result != VertexMaterialClass::LOAD_OK) {
          // The material is not in the context's list yet, so the context would not release it.
          m->Release_Ref();
          return result;
        }
        c.Materials.push_back(m);
        c.MaterialCRCs.push_back(m->Get_CRC());
      }
      return LOAD_OK;
    }

    case CHUNK_TEXTURES: {
      while (reader.Open_Chunk()) {
        if (reader.Cur_Chunk_ID() == 0x31) {
          if (c.Textures.size() >= MAX_MATERIAL_LIST) {
            reader.Close_Chunk();
            return LOAD_ERROR;
          }
          TextureClass* t = TextureClass::Load_Texture(reader);
          // A texture that cannot be had keeps its place, so that later ids still match.
          if (!t) DEBUG_WARN("Mesh", "%s: texture %zu could not be loaded", Get_Name(), c.Textures.size());
          c.Textures.push_back(t);
        }
        reader.Close_Chunk();
      }
      return LOAD_OK;
    }

    case CHUNK_MATERIAL_PASS: {
      // CurPass is the index of the pass about to be read, so reaching the maximum means this one
      // has no slot.
      if (c.CurPass >= MeshMaterialDescClass::MAX_PASSES) {
        DEBUG_WARN("Mesh", "%s: more than %d material passes", Get_Name(), MeshMaterialDescClass::MAX_PASSES);
        return LOAD_ERROR;
      }
      c.CurStage = 0;
      c.InPass = true;
      while (reader.Open_Chunk()) {
        const uint32_t sub = reader.Cur_Chunk_ID();
        int result = LOAD_OK;
        if (sub == CHUNK_VERTEX_MATERIAL_IDS || sub == CHUNK_SHADER_IDS || sub == CHUNK_DIFFUSE_COLORS ||
            sub == CHUNK_ILLUMINATION_COLORS || sub == CHUNK_TEXTURE_STAGE)
          result = Read_Chunk(reader, c);
        reader.Close_Chunk();
        if (result != LOAD_OK) {
          c.InPass = false;
          return result;
        }
      }
      c.InPass = false;
      ++c.CurPass;
      // Leaves the stage at 0 for a legacy coordinate chunk that may follow at the top level.
      c.CurStage = 0;
      return LOAD_OK;
    }

    case CHUNK_VERTEX_MATERIAL_IDS: {
      if (!c.InPass) return LOAD_OK;  // only inside a material pass
      std::vector<uint32_t> ids;
      IdShape shape;
      if (!Read_Ids(reader, VertexCount, ids, shape, "vertex material id")) return LOAD_ERROR;
      // All ids are checked before one is applied, so the lookups below stay in range and a bad
      // chunk leaves the description as it was.
      for (uint32_t i : ids) {
        if (i >= c.Materials.size()) {
          DEBUG_WARN("Mesh", "%s: vertex material %u of %zu", Get_Name(), i, c.Materials.size());
          return LOAD_ERROR;
        }
      }
      // A pass that already has a material keeps it, and the new ids go to Working. Vertex 0 or
      // the presence of an array is enough to tell.
      const bool taken = def.Peek_Material(0, pass) != nullptr || def.Has_Material_Array(pass);
      MeshMaterialDescClass& target = taken ? c.Working : def;
      if (shape == IdShape::Single) {
        target.Set_Single_Material(c.Materials[ids[0]], pass);
      } else {
        for (uint32_t v = 0; v < vcount; ++v) target.Set_Material(int(v), c.Materials[ids[v]], pass);
      }
      return LOAD_OK;
    }

    case CHUNK_SHADER_IDS: {
      if (!c.InPass) return LOAD_OK;  // only inside a material pass
      std::vector<uint32_t> ids;
      IdShape shape;
      if (!Read_Ids(reader, PolyCount, ids, shape, "shader id")) return LOAD_ERROR;
      for (uint32_t i : ids) {
        if (i >= c.Shaders.size()) {
          DEBUG_WARN("Mesh", "%s: shader %u of %zu", Get_Name(), i, c.Shaders.size());
          return LOAD_ERROR;
        }
      }
      // A shader has no null value, so bits of 0 serve as the sign of an unset slot.
      const bool taken = def.Get_Single_Shader(pass).Get_Bits() != 0 || def.Has_Shader_Array(pass);
      MeshMaterialDescClass& target = taken ? c.Working : def;
      // Marks the model for sorting when a first-pass shader blends with the background and has no
      // alpha test. A sort level that is already set wins, and Post_Load may later turn the flag
      // into a level.
      auto note_sort = [&](ShaderClass s) {
        if (pass == 0 && s.Get_Dest_Blend() != 0 && s.Get_Alpha_Test() == 0 && SortLevel == 0) Flags |= SORT;
      };
      if (shape == IdShape::Single) {
        target.Set_Single_Shader(c.Shaders[ids[0]], pass);
        note_sort(c.Shaders[ids[0]]);
      } else {
        for (uint32_t p = 0; p < pcount; ++p) {
          target.Set_Shader(int(p), c.Shaders[ids[p]], pass);
          note_sort(c.Shaders[ids[p]]);
        }
      }
      return LOAD_OK;
    }

    case CHUNK_DIFFUSE_COLORS: {
      if (!c.InPass) return LOAD_OK;  // only inside a material pass
      if (!Read_Records(reader, vcount, 4, raw, "diffuse colour")) return LOAD_ERROR;
      MeshMaterialDescClass& target = def.Get_Vertex_Color_Pass(pass) ? c.Working : def;
      // Asks without creating: null means this description has no colours yet. Colour array 0
      // serves all passes, so a later pass usually finds it filled.
      uint32_t* colors = target.Get_Color_Array(0, false);
      if (!colors && vcount > 0) {
        colors = target.Get_Color_Array(0, true);
        for (uint32_t v = 0; v < vcount; ++v) {
          const uint8_t* p = &raw[size_t(v) * 4];
          // The file stores red, green, blue, alpha. Bytes 0x10 0x20 0x30 0x80 become 0x80102030.
          colors[v] = Pack_Color(p[3], p[0], p[1], p[2]);
        }
      } else if (colors && c.ChosenSet == CHUNK_PRELIT_VERTEX_SET) {
        // The array may be shared, so it is made unique before being written. The pointer has to
        // be fetched again, as the old one may still name the shared array.
        target.Make_Color_Array_Unique(0);
        colors = target.Get_Color_Array(0, false);
        // Only the alpha is taken from the file here; the colour from the earlier chunk stays.
        for (uint32_t v = 0; v < vcount; ++v) colors[v] = (colors[v] & 0x00FFFFFFu) | uint32_t(raw[size_t(v) * 4 + 3]) << 24;
      }
      target.Set_Vertex_Color_Pass(pass, true);
      return LOAD_OK;
    }

    case CHUNK_ILLUMINATION_COLORS: {
      if (!c.InPass) return LOAD_OK;  // only inside a material pass
      if (!Read_Records(reader, vcount, 4, raw, "illumination colour")) return LOAD_ERROR;
      MeshMaterialDescClass& target = c.IlluminationRead ? c.Working : def;
      c.IlluminationRead = true;
      uint32_t* colors = target.Get_Color_Array(0, false);
      if (!colors && vcount > 0) {
        colors = target.Get_Color_Array(0, true);
        for (uint32_t v = 0; v < vcount; ++v) {
          const uint8_t* p = &raw[size_t(v) * 4];
          colors[v] = Pack_Color(255, p[0], p[1], p[2]);
        }
      } else if (colors) {
        // Existing colours are multiplied by the illumination and keep their alpha. This needs the
        // diffuse chunk first; with no colours present, the branch above makes the illumination
        // the colours, with alpha 255.
        target.Make_Color_Array_Unique(0);
        colors = target.Get_Color_Array(0, false);
        for (uint32_t v = 0; v < vcount; ++v) {
          const uint8_t* p = &raw[size_t(v) * 4];
          const uint32_t old = colors[v];
          colors[v] = Pack_Color(old >> 24, Modulate_Channel((old >> 16) & 0xFF, p[0]),
                                 Modulate_Channel((old >> 8) & 0xFF, p[1]), Modulate_Channel(old & 0xFF, p[2]));
        }
      }
      target.Set_Vertex_Color_Pass(pass, true);
      return LOAD_OK;
    }

    case CHUNK_TEXTURE_STAGE: {
      if (!c.InPass) return LOAD_OK;  // only inside a material pass
      if (c.CurStage >= MeshMaterialDescClass::MAX_STAGES) {
        DEBUG_WARN("Mesh", "%s: more than %d texture stages in pass %d", Get_Name(),
                   MeshMaterialDescClass::MAX_STAGES, pass);
        return LOAD_ERROR;
      }
      c.InStage = true;
      while (reader.Open_Chunk()) {
        const uint32_t sub = reader.Cur_Chunk_ID();
        int result = LOAD_OK;
        if (sub == CHUNK_TEXTURE_IDS || sub == CHUNK_STAGE_UVS || sub == CHUNK_LEGACY_UVS ||
            sub == CHUNK_PER_FACE_UV_INDICES)
          result = Read_Chunk(reader, c);
        reader.Close_Chunk();
        if (result != LOAD_OK) {
          c.InStage = false;
          return result;
        }
      }
      c.InStage = false;
      ++c.CurStage;
      return LOAD_OK;
    }

    case CHUNK_TEXTURE_IDS: {
      if (!c.InStage) return LOAD_OK;  // only inside a texture stage
      std::vector<uint32_t> ids;
      IdShape shape;
      if (!Read_Ids(reader, PolyCount, ids, shape, "texture id")) return LOAD_ERROR;
      for (uint32_t i : ids) {
        // 0xFFFFFFFF is the id for no texture and skips the range check; the lambda below turns it
        // into null.
        if (i != 0xFFFFFFFFu && i >= c.Textures.size()) {
          DEBUG_WARN("Mesh", "%s: texture %u of %zu", Get_Name(), i, c.Textures.size());
          return LOAD_ERROR;
        }
      }
      auto texture = [&](uint32_t i) { return i == 0xFFFFFFFFu ? nullptr : c.Textures[i]; };
      // A slot holding null counts as free, so a later chunk for the same stage still goes to the
      // default description.
      const bool taken = def.Peek_Texture(0, pass, stage) != nullptr || def.Has_Texture_Array(pass, stage);
      MeshMaterialDescClass& target = taken ? c.Working : def;
      if (shape == IdShape::Single) {
        target.Set_Single_Texture(texture(ids[0]), pass, stage);
      } else {
        for (uint32_t p = 0; p < pcount; ++p) target.Set_Texture(int(p), texture(ids[p]), pass, stage);
      }
      return LOAD_OK;
    }

    case CHUNK_LEGACY_UVS:
    case CHUNK_STAGE_UVS: {
      if (id == CHUNK_STAGE_UVS && !c.InStage) return LOAD_OK;
      // Inside a stage the coordinates are the stage's; at the top the legacy form of the current
      // pass and stage. Either way one pair per vertex.
      // Fewer pairs than vertices would leave vertices without coordinates; pairs past the vertex
      // count are not used.
      if (reader.Cur_Chunk_Length() < uint64_t(vcount) * 8) {
        DEBUG_WARN("Mesh", "%s: %u bytes of texture coordinates for %u vertices", Get_Name(),
                   reader.Cur_Chunk_Length(), vcount);
        return LOAD_ERROR;
      }
      REPORT_IF(reader.Cur_Chunk_Length() != uint64_t(vcount) * 8);
      if (!Read_Records(reader, vcount, 8, raw, "texture coordinate")) return LOAD_ERROR;
      std::vector<Vector2> uvs(vcount);
      for (uint32_t v = 0; v < vcount; ++v) {
        uvs[v].x = bytes::Get_LE_Float(&raw[size_t(v) * 8]);
        // The vertical coordinate is flipped: 0.25 in the file becomes 0.75.
        uvs[v].y = 1.0f - bytes::Get_LE_Float(&raw[size_t(v) * 8 + 4]);
      }
      const bool in_stage = c.InStage;
      // After the last permitted stage or pass has been read, the counter equals the maximum. A
      // top-level chunk then falls on the last slot instead of indexing past it.
      const int st = std::min(stage, MeshMaterialDescClass::MAX_STAGES - 1);
      const int ps = std::min(pass, MeshMaterialDescClass::MAX_PASSES - 1);
      // Only a repeated chunk inside a stage goes to Working, with -1 meaning no coordinates yet.
      // Top-level coordinates always go to the default description.
      MeshMaterialDescClass& target = in_stage && def.Get_UV_Source(ps, st) != -1 ? c.Working : def;
      target.Add_UV_Array(ps, st, uvs.data(), int(vcount));
      return LOAD_OK;
    }

    case CHUNK_PER_FACE_UV_INDICES:
      if (!c.InStage) return LOAD_OK;
      // Only the size is checked, 12 bytes for each triangle; the contents are not kept.
      if (reader.Cur_Chunk_Length() != uint64_t(pcount) * 12) {
        DEBUG_WARN("Mesh", "%s: per-face coordinate chunk of %u bytes for %u triangles", Get_Name(),
                   reader.Cur_Chunk_Length(), pcount);
        return LOAD_ERROR;
      }
      return LOAD_OK;

    case CHUNK_LEGACY_COLORS: {
      if (!Read_Records(reader, vcount, 4, raw, "vertex colour")) return LOAD_ERROR;
      MeshMaterialDescClass& desc = *CurrentMatDesc;
      const int ps = std::min(pass, MeshMaterialDescClass::MAX_PASSES - 1);
      // Colours that are already present win. The chunk then only marks the pass as using vertex
      // colours, and its fourth byte is not read in either case.
      if (!desc.Get_Color_Array(0, false) && vcount > 0) {
        uint32_t* colors = desc.Get_Color_Array(0, true);
        for (uint32_t v = 0; v < vcount; ++v) {
          const uint8_t* p = &raw[size_t(v) * 4];
          colors[v] = Pack_Color(255, p[0], p[1], p[2]);
        }
      }
      desc.Set_Vertex_Color_Pass(ps, true);
      return LOAD_OK;
    }

    case CHUNK_LEGACY_MATERIALS:
      return Read_Legacy_Materials(reader, c);

    case CHUNK_LEGACY_TRI_MATERIALS:
      return Read_Legacy_Triangle_Materials(reader, c);

    default:
      return LOAD_OK;
  }
}

// ---- legacy materials ----

namespace {

// The name (0x001A) and info (0x001B) of a legacy texture chunk, and the texture of that name.
int Read_Legacy_Texture(ChunkReaderClass& reader, TextureClass*& out) {
  // The name must be the first child. The info child is optional, but when there is one it must
  // have the right id and 8 bytes, which are then dropped.
  std::string name;
  if (!reader.Open_Chunk()) return MeshGeometryClass::LOAD_ERROR;
  const bool named = reader.Cur_Chunk_ID() == MeshDataClass::CHUNK_LEGACY_TEXTURE_NAME &&
                     Read_Name(reader, MeshDataClass::MAX_LEGACY_TEXTURE_NAME, name);
  reader.Close_Chunk();
  if (!named) {
    DEBUG_WARN("Mesh", "legacy texture without a usable name");
    return MeshGeometryClass::LOAD_ERROR;
  }
  if (reader.Open_Chunk()) {
    uint8_t info[8];
    const bool good = reader.Cur_Chunk_ID() == MeshDataClass::CHUNK_LEGACY_TEXTURE_INFO && reader.Read(info, 8) == 8;
    reader.Close_Chunk();
    if (!good) return MeshGeometryClass::LOAD_ERROR;
  }
  // A material with several texture chunks keeps the last. The caller owns the reference in out
  // and must release it even after an error, as the early returns leave an earlier texture there.
  if (out) out->Release_Ref();
  out = nullptr;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets) out = assets->Get_Texture(name.c_str(), 0, TF_UNKNOWN, true);
  // Not an error: the load goes on with a null texture, and the material's record keeps -1.
  if (!out) DEBUG_WARN("Mesh", "legacy texture %s is not available", name.c_str());
  return MeshGeometryClass::LOAD_OK;
}

// Compares names without regard to case, so two objects for one texture name count as the same. A
// null matches only another null.
bool Same_Texture(TextureClass* a, TextureClass* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return strcasecmp(a->Get_Texture_Name().Peek_Buffer(), b->Get_Texture_Name().Peek_Buffer()) == 0;
}

}  // namespace

int MeshDataClass::Read_Legacy_Materials(ChunkReaderClass& reader, MeshLoadContextClass& c) {
  for (uint32_t i = 0; i < c.Header.MaterialCount; ++i) {
    // The chunk ends before the header's count: the file is short.
    if (!reader.Open_Chunk()) return LOAD_ERROR;
    if (reader.Cur_Chunk_ID() != CHUNK_LEGACY_MATERIAL) {
      reader.Close_Chunk();
      return LOAD_ERROR;
    }
    std::string name;
    Q3DLegacyMaterialStruct record{};
    // The name and the record must come in this order. Each child is closed as soon as it has been
    // read, so on failure only the material chunk itself is left to close.
    bool good = reader.Open_Chunk();
    if (good) {
      good = reader.Cur_Chunk_ID() == CHUNK_LEGACY_MATERIAL_NAME && Read_Name(reader, MAX_LEGACY_NAME, name);
      reader.Close_Chunk();
    }
    if (good) good = reader.Open_Chunk();
    if (good) {
      // 44 bytes: attributes at 0, 24 bytes of colour data from 4, then four floats from 28 to 43.
      uint8_t raw[44];
      good = reader.Cur_Chunk_ID() == CHUNK_LEGACY_MATERIAL_INFO && reader.Read(raw, 44) == 44;
      reader.Close_Chunk();
      if (good) {
        record.Attributes = bytes::Get_LE32(raw);
        std::memcpy(record.DiffuseColor, raw + 4, 24);
        record.Shininess = bytes::Get_LE_Float(raw + 28);
        record.Opacity = bytes::Get_LE_Float(raw + 32);
        record.Translucency = bytes::Get_LE_Float(raw + 36);
        record.Reflectivity = bytes::Get_LE_Float(raw + 40);
      }
    }
    if (!good) {
      DEBUG_WARN("Mesh", "%s: legacy material %u is not a name and a record", Get_Name(), i);
      reader.Close_Chunk();
      return LOAD_ERROR;
    }
    auto* material = new VertexMaterialClass;
    material->Init_From_Legacy_Material(record);
    material->Set_Name(name.c_str());
    ShaderClass shader;
    shader.Init_From_Legacy_Material(record.Attributes);
    if (shader.Get_Dest_Blend() != 0) Flags |= SORT;

    TextureClass* texture = nullptr;
    int result = LOAD_OK;
    while (result == LOAD_OK && reader.Open_Chunk()) {
      const uint32_t sub = reader.Cur_Chunk_ID();
      if (sub == CHUNK_LEGACY_TEXTURE) {
        result = Read_Legacy_Texture(reader, texture);
        shader.Set_Texturing(1);
      } else if (sub == CHUNK_LEGACY_ALPHA_TEXTURE) {
        // The alpha texture is used only on a material with black diffuse, which then becomes an
        // additive, ungraded textured shader. For other materials the chunk is ignored.
        const Vector3 d = material->Get_Diffuse();
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
          result = Read_Legacy_Texture(reader, texture);
          shader.Set_Src_Blend(ShaderClass::SRCBLEND_ONE);
          shader.Set_Dest_Blend(ShaderClass::DSTBLEND_ONE);
          shader.Set_Primary_Gradient(ShaderClass::GRADIENT_DISABLE);
          shader.Set_Texturing(1);
        }
      }
      reader.Close_Chunk();
    }
    reader.Close_Chunk();
    if (result != LOAD_OK) {
      if (texture) texture->Release_Ref();
      material->Release_Ref();
      return result;
    }
    // An untextured material gets its diffuse colour as ambient instead. The copy must come before
    // the zeroing, and both before the CRC below, which identifies the finished material.
    if (shader.Get_Texturing() == 0) {
      material->Set_Ambient(material->Get_Diffuse());
      material->Set_Diffuse(0.0f, 0.0f, 0.0f);
    }

    MeshLoadContextClass::LegacyMaterialRecord rec;
    // The distance to the match is the index; without a match it equals the list's size, which is
    // where the shader is then added. With three entries and no match, it becomes number 3.
    // Materials and textures below work the same way.
    auto s = std::find(c.Shaders.begin(), c.Shaders.end(), shader);
    rec.Shader = int(s - c.Shaders.begin());
    if (s == c.Shaders.end()) c.Shaders.push_back(shader);
    const uint32_t crc = material->Get_CRC();
    // Materials with equal CRCs are merged, and the new one is released. A material that is added
    // hands its reference to the context.
    auto m = std::find(c.MaterialCRCs.begin(), c.MaterialCRCs.end(), crc);
    rec.Material = int(m - c.MaterialCRCs.begin());
    if (m == c.MaterialCRCs.end()) {
      c.Materials.push_back(material);
      c.MaterialCRCs.push_back(crc);
    } else {
      material->Release_Ref();
    }
    if (texture) {
      auto t = std::find_if(c.Textures.begin(), c.Textures.end(), [&](TextureClass* x) { return Same_Texture(x, texture); });
      rec.Texture = int(t - c.Textures.begin());
      if (t == c.Textures.end()) {
        c.Textures.push_back(texture);
      } else {
        texture->Release_Ref();
      }
    }
    c.LegacyMaterials.push_back(rec);
  }
  // The first entry of each list becomes the setting for the whole mesh, which holds unless a
  // triangle material chunk refines it.
  MeshMaterialDescClass& def = *DefaultMatDesc;
  if (!c.Materials.empty()) def.Set_Single_Material(c.Materials[0], 0);
  if (!c.Textures.empty()) def.Set_Single_Texture(c.Textures[0], 0, 0);
  if (!c.Shaders.empty()) def.Set_Single_Shader(c.Shaders[0], 0);
  return LOAD_OK;
}

// Must come after the legacy material list, as each 16-bit triangle id indexes it. Lists with more
// than one entry are applied per triangle, the others once for the mesh: two shaders and one
// shared texture give a shader array and a single texture.
int MeshDataClass::Read_Legacy_Triangle_Materials(ChunkReaderClass& reader, MeshLoadContextClass& c) {
  // With one material the settings left by Read_Legacy_Materials already fit each triangle.
  if (c.Header.MaterialCount == 1) return LOAD_OK;
  std::vector<uint8_t> raw;
  if (!Read_Records(reader, uint32_t(PolyCount), 2, raw, "triangle material")) return LOAD_ERROR;
  const size_t v_count = c.Materials.size(), t_count = c.Textures.size(), s_count = c.Shaders.size();
  MeshMaterialDescClass& def = *DefaultMatDesc;
  const MeshLoadContextClass::LegacyMaterialRecord* first = c.LegacyMaterials.empty() ? nullptr : &c.LegacyMaterials[0];
  auto material_of = [&](const MeshLoadContextClass::LegacyMaterialRecord* r) {
    return r && r->Material >= 0 ? c.Materials[size_t(r->Material)] : nullptr;
  };
  auto texture_of = [&](const MeshLoadContextClass::LegacyMaterialRecord* r) {
    return r && r->Texture >= 0 ? c.Textures[size_t(r->Texture)] : nullptr;
  };
  if (v_count <= 1) def.Set_Single_Material(material_of(first), 0);
  if (t_count <= 1) def.Set_Single_Texture(texture_of(first), 0, 0);
  if (s_count <= 1 && first) def.Set_Single_Shader(c.Shaders[size_t(first->Shader)], 0);
  const TriIndex* polys = Get_Polygon_Array();
  for (int p = 0; p < PolyCount; ++p) {
    const uint16_t id = bytes::Get_LE16(&raw[size_t(p) * 2]);
    if (id >= c.LegacyMaterials.size()) {
      DEBUG_WARN("Mesh", "%s: triangle %d names legacy material %u of %zu", Get_Name(), p, id,
                 c.LegacyMaterials.size());
      return LOAD_ERROR;
    }
    const MeshLoadContextClass::LegacyMaterialRecord& r = c.LegacyMaterials[id];
    if (s_count > 1) def.Set_Shader(p, c.Shaders[size_t(r.Shader)], 0);
    if (t_count > 1) def.Set_Texture(p, texture_of(&r), 0, 0);
    if (v_count > 1 && polys) {
      // Materials belong to vertices, not triangles, so a vertex shared by triangles of different
      // materials keeps that of the last one.
      for (int k = 0; k < 3; ++k) def.Set_Material(polys[p][k], material_of(&r), 0);
    }
  }
  return LOAD_OK;
}

// ---- after the chunks ----

void MeshDataClass::Install_Materials(MeshLoadContextClass& c) {
  // Finish_Materials changes the descriptions, so the alternate is built from Working and the
  // default one before either is finished.
  if (!c.Working.Is_Empty()) AlternateMatDesc = MeshMaterialDescClass::Build_Alternate(c.Working, *DefaultMatDesc);
  const bool lighting = (Flags & PRELIT_VERTEX) == 0;
  DefaultMatDesc->Finish_Materials(lighting);
  if (AlternateMatDesc) AlternateMatDesc->Finish_Materials(lighting);
  // Textures that did not load are left out, so positions in MatInfo can differ from file ids:
  // with the second of three missing, file id 2 is added second.
  for (TextureClass* t : c.Textures)
    if (t) MatInfo->Add_Texture(t);
  for (VertexMaterialClass* m : c.Materials)
    if (m) MatInfo->Add_Vertex_Material(m);
}

namespace {

// Passes the single shader and then each polygon's shader through fn. The array test comes after
// the single shader is set, so this relies on that call leaving the array in place.
template <class Fn>
void For_Each_Shader(MeshMaterialDescClass& desc, int pass, Fn&& fn) {
  desc.Set_Single_Shader(fn(desc.Get_Single_Shader(pass)), pass);
  if (!desc.Has_Shader_Array(pass)) return;
  for (int p = 0; p < desc.Get_Polygon_Count(); ++p) desc.Set_Shader(p, fn(desc.Get_Shader(p, pass)), pass);
}

}  // namespace

void MeshDataClass::Post_Load() {
  // The tree was made from the undeformed positions, while a skin's vertices are moved by its
  // container's pivots, so its boxes would not fit.
  if ((Flags & SKIN) && CullTree) {
    CullTree->Release_Ref();
    CullTree = nullptr;
  }
  if (Flags & TWO_SIDED) {
    for (MeshMaterialDescClass* desc : {DefaultMatDesc, AlternateMatDesc}) {
      if (!desc) continue;
      // Covers every possible pass, not just those in use, so a pass added later is also drawn
      // from both sides.
      for (int pass = 0; pass < MeshMaterialDescClass::MAX_PASSES; ++pass)
        For_Each_Shader(*desc, pass, [](ShaderClass s) {
          s.Set_Cull_Back_Faces(0);
          return s;
        });
    }
  }
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // Fog comes before the sort level because it can change a destination blend, and the sort level
  // is derived from the shaders as they then stand.
  if (assets && assets->Get_Mesh_Load_Option()) Apply_Fog_On_Load();
  if (QF3D::Are_Sort_Levels_From_Blend_Modes_On_Load() && (Flags & SORT) && SortLevel == 0) Apply_Sort_Level_On_Load();
  if (QF3D::Is_Overbright_Modify_On_Load_Enabled()) {
    for (int pass = 0; pass < CurrentMatDesc->Get_Pass_Count(); ++pass) {
      // Only the plain modulate gradient is doubled; shaders with another gradient pass through
      // unchanged.
      auto twice = [](ShaderClass s) {
        if (s.Get_Primary_Gradient() == ShaderClass::GRADIENT_MODULATE)
          s.Set_Primary_Gradient(ShaderClass::GRADIENT_MODULATE2X);
        return s;
      };
      Set_Single_Shader(twice(Get_Single_Shader(pass)), pass);
      if (!CurrentMatDesc->Has_Shader_Array(pass)) continue;
      for (int p = 0; p < PolyCount; ++p) Set_Shader(p, twice(Get_Shader(p, pass)), pass);
    }
  }
}

// Sets fog modes on the default description. Two known two-pass combinations are handled as a
// pair, because the fog of one pass depends on how the other blends over it; the rest get fog
// shader by shader.
void MeshDataClass::Apply_Fog_On_Load() {
  MeshMaterialDescClass& d = *DefaultMatDesc;
  const bool two_plain = d.Get_Pass_Count() == 2 && !d.Has_Shader_Array(0) && !d.Has_Shader_Array(1);
  ShaderClass s0 = d.Get_Single_Shader(0), s1 = d.Get_Single_Shader(1);
  if (two_plain && s0.Get_Texturing() == 0 && s0.Get_Src_Blend() == 1 && s0.Get_Dest_Blend() == 0 &&
      s0.Get_Primary_Gradient() == 1 && s0.Get_Specular() == 0 && s1.Get_Texturing() == 1 &&
      s1.Get_Src_Blend() == 2 && s1.Get_Dest_Blend() == 2) {
    // The first pass takes over the second pass's texture and coordinates, and the second is then
    // added on top. The two passes get different fog modes, 1 and 2.
    s0.Set_Texturing(1);
    s0.Set_Fog_Mode(1);
    s1.Set_Dest_Blend(ShaderClass::DSTBLEND_ONE);
    s1.Set_Fog_Mode(2);
    d.Set_Single_Shader(s0, 0);
    d.Set_Single_Shader(s1, 1);
    // This getter hands out a reference, released below once the first pass has been given the
    // texture.
    TextureClass* texture = d.Get_Single_Texture(1, 0);
    d.Set_Single_Texture(texture, 0, 0);
    if (texture) texture->Release_Ref();
    if (d.Has_Texture_Array(1, 0) && !d.Has_Texture_Array(0, 0)) {
      for (int p = 0; p < PolyCount; ++p) d.Set_Texture(p, d.Peek_Texture(p, 1, 0), 0, 0);
    }
    VertexMaterialClass* m1 = d.Peek_Material(0, 1);
    if (m1) {
      // The first pass now draws the second pass's texture, so it must read the same coordinates.
      // Vertex 0's material speaks for the second pass.
      const int uv = m1->Get_UV_Source(0);
      if (d.Has_Material_Array(0)) {
        VertexMaterialClass* last = nullptr;
        for (int v = 0; v < VertexCount; ++v) {
          VertexMaterialClass* m = d.Peek_Material(v, 0);
          // Neighbouring vertices often share a material, so a run of the same one is set once.
          if (m && m != last) m->Set_UV_Source(0, uv);
          last = m;
        }
      } else if (VertexMaterialClass* m = d.Peek_Material(0, 0)) {
        m->Set_UV_Source(0, uv);
      }
    }
    return;
  }
  // Here the fog modes are the reverse of the first combination, and textures and blends stay as
  // they are.
  if (two_plain && s0.Get_Src_Blend() == 1 && s0.Get_Dest_Blend() == 0 && s1.Get_Src_Blend() == 1 &&
      (s1.Get_Dest_Blend() == 4 || s1.Get_Dest_Blend() == 5)) {
    s0.Set_Fog_Mode(2);
    s1.Set_Fog_Mode(1);
    d.Set_Single_Shader(s0, 0);
    d.Set_Single_Shader(s1, 1);
    return;
  }
  for (int pass = 0; pass < d.Get_Pass_Count(); ++pass)
    For_Each_Shader(d, pass, [this](ShaderClass s) {
      s.Enable_Fog(Get_Name());
      return s;
    });
}

void MeshDataClass::Apply_Sort_Level_On_Load() {
  const MeshMaterialDescClass& d = *CurrentMatDesc;
  // Gives a bit set with 1 shifted by each shader category found in the pass: categories 0 and 2
  // give 0x5.
  auto categories = [&](int pass) {
    unsigned set = 0;
    if (!d.Has_Shader_Array(pass)) return 1u << d.Get_Single_Shader(pass).Get_Category();
    for (int p = 0; p < PolyCount; ++p) set |= 1u << d.Get_Shader(p, pass).Get_Category();
    return set;
  };
  // A first pass made only of category 0 shaders leaves the sort level at 0, whatever the later
  // passes hold.
  if (categories(0) == 1u) return;
  unsigned all = 0;
  for (int pass = 0; pass < d.Get_Pass_Count(); ++pass) all |= categories(pass);
  // All passes are judged together. Categories 0 and 1 give 0x3 and no level, category 2 alone
  // gives 10, category 3 alone gives 15, and a mix such as 2 and 3 (0xC) gives 20.
  if (all == 0x3u) SortLevel = 0;
  else if (all == 0x4u) SortLevel = 10;
  else if (all == 0x8u) SortLevel = 15;
  else SortLevel = 20;
}
