// The land object: creation, the land file and loading, destruction, the ray and box tests, the shore
// map and the projector list.
#include "app/Client/world/land.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/rawfile.h"
#include "Qflib/targa.h"
#include "Qflib/wwfile.h"
#include "app/Client/world/dmap.h"
#include "app/Client/world/land_decoration.h"
#include "app/Client/world/landpatch.h"
#include "app/Client/world/zltscene.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/texproject.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/math/coltest.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"

namespace {

constexpr const char* REPORT_CATEGORY = "Land";

// A power of two has a single set bit, so clearing the lowest one leaves nothing: 16 & 15 is 0,
// while 12 & 11 is 8. Zero and negative values are refused first.
bool Is_Power_Of_Two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Counts up to the first power of two that reaches v: 16 gives 4, 17 gives 5, and 1 or less gives
// 0. Load_Ini passes a checked power of two, so the result is exact there.
int Log2_Ceiling(int v) {
  int log = 0;
  while ((1 << log) < v) ++log;
  return log;
}

template <class T>
void Release(T*& p) {
  // The pointer is taken by reference and nulled, so a field that was never filled, or was already
  // released, can go through here again without a second Release_Ref.
  if (p != nullptr) p->Release_Ref();
  p = nullptr;
}

// The date of a file the reading factory finds, and whether it exists.
bool File_Date(const char* name, uint32_t& date) {
  if (name == nullptr || name[0] == '\0') return false;
  FileHolderClass file(TheFileFactory, name);
  if (!file->Is_Available()) return false;
  // The date is written only on success; after a false return the caller's variable keeps its
  // earlier value.
  date = file->Get_Date_Time();
  return true;
}

// True when the name climbs out of its folder or starts at a root: such a name must not choose where
// the cache is written.
bool Is_Unsafe_Path(const std::string& name) {
  // A colon anywhere in the name counts as rooted, which covers drive prefixes such as "c:". An
  // empty name is refused too.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Each part between slashes of either kind is compared whole, so "a/../b" is refused while
    // "a/..b" passes.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    // When no separator is left, end is the name's size, so this step carries start past it and
    // ends the loop.
    start = end + 1;
  }
  return false;
}

}  // namespace

LandClass* LandClass::Create(const char* ini_name, bool overbright) {
  auto* land = new LandClass;
  if (!land->Load_Ini(ini_name, overbright)) {
    // A failed load can stop at any step, so dropping the sole reference here runs the destructor
    // on a half-filled land; it has to cope with null fields and null patch entries.
    land->Release_Ref();
    return nullptr;
  }
  // Set only after loading, so code running inside Load_Ini still sees the field as false and must
  // use the parameter instead.
  land->Overbright = overbright;
  return land;
}

LandClass::LandClass() = default;

LandClass::~LandClass() {
  for (TextureClass*& texture : Lightmaps) Release(texture);
  Release(LightmapStaging);
  Release(DetailTexture);
  Release(Material);
  for (auto& pass : SeaTextures) {
    for (TextureClass*& texture : pass) Release(texture);
  }
  for (VertexMaterialClass*& material : SeaMaterials) Release(material);
  for (DX8IndexBufferClass*& buffer : LODIndexBuffers) Release(buffer);
  for (DX8IndexBufferClass*& buffer : SeamIndexBuffers) Release(buffer);
  // Entries may still be null when loading stopped before the patches were made; delete accepts
  // that.
  for (LandPatchClass* patch : Patches) delete patch;
  Patches.clear();
  PatchRenderRecords.clear();
  Release_Decorations();
  // The displacement map was created from the raw height map pointer, so it goes before HeightMap
  // is reset. The flag keeps a land that failed earlier from destroying an object it never made.
  if (DisplacementMapCreated) Destroy_Displacement_Map();
  HeightMap.reset();
  Clear_Projectors();
}

bool LandClass::Cast_Ray(RayCastTestClass& test) {
  // No height field counts as a miss. On a miss CollidedObject is left alone, so an object
  // recorded by an earlier test against the same ray stays recorded; the two box tests below
  // follow the same rule.
  if (HeightMap == nullptr || !HeightMap->Cast_Ray(test)) return false;
  test.CollidedObject = this;
  return true;
}

bool LandClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  if (HeightMap == nullptr || !HeightMap->Cast_AABox(test)) return false;
  test.CollidedObject = this;
  return true;
}

bool LandClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  if (HeightMap == nullptr || !HeightMap->Cast_OBBox(test)) return false;
  test.CollidedObject = this;
  return true;
}

void LandClass::Allocate_Sample_Arrays() {
  const size_t w = size_t(Get_Width());
  const size_t n = w * w;
  // For w = 256 this is 511 entries. The zero case is handled apart because 2 * w - 1 is unsigned
  // and would wrap to a huge size.
  Reciprocals.assign(w > 0 ? 2 * w - 1 : 0, 0.0f);
  NormalIndices.assign(n, 0);
  HorizonMinusX.assign(n, 0);
  HorizonPlusX.assign(n, 0);
  SkyRed.assign(n, 0);
  SkyGreen.assign(n, 0);
  SkyBlue.assign(n, 0);
  LightmapImage.assign(n * 4, 0);
}

bool LandClass::Load_Ini(const char* ini_name, bool overbright) {
  // 1. Always drawn; the land file.
  Set_Always_Visible(true);
  INIClass ini;
  if (ini_name == nullptr || !ini.Load_File(ini_name)) {
    DEBUG_WARN(REPORT_CATEGORY, "The land file %s cannot be read", ini_name != nullptr ? ini_name : "(none)");
    return false;
  }

  // 2. The height field, no wider than the device's largest texture.
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // Without device caps the limit is 0, which Load_Color_Map reads as no limit. Both maps get the
  // same value because they must end up equally wide.
  const int size_limit = caps != nullptr ? int(caps->Get_DX8_Caps().MaxTextureWidth) : 0;
  HeightMap.reset(HeightMapClass::Load(ini, size_limit));
  if (HeightMap == nullptr) return false;
  const int w = HeightMap->Width;

  // 3. The LAND keys and the patch grid.
  HasSea = ini.Get_Bool("GENERAL", "HASSEA", false);
  char color_map[100] = {};
  char detail_map[100] = {};
  ini.Get_String("LAND", "COLOR_MAP", "", color_map, int(sizeof(color_map)));
  ini.Get_String("LAND", "DETAIL_MAP", "", detail_map, int(sizeof(detail_map)));
  XDetailScale = ini.Get_Float("LAND", "XDETAIL_SCALE", 1.0f);
  YDetailScale = ini.Get_Float("LAND", "YDETAIL_SCALE", 1.0f);
  const bool flip_tga = ini.Get_Bool("LAND", "FLIP_TGA", false);
  const int grid = ini.Get_Int("LAND", "Patch_Grid_Width", 16);
  const int chunk = ini.Get_Int("LAND", "LIGHTMAP_CHUNK", 8);
  // The grid must split the height field into whole patches of a power-of-two size.
  if (!Is_Power_Of_Two(grid) || grid > w) {
    DEBUG_WARN(REPORT_CATEGORY, "Patch_Grid_Width %d must be a power of two no larger than the height map's %d", grid,
               w);
    return false;
  }
  // From here on the grid fields are derived from one another. With w = 256 and a grid of 16,
  // LogPatchCells is 8 - 4 = 4, PatchCells is 16, PatchVerts is 17 and GridMask is 15.
  GridWidth = grid;
  LogGridWidth = Log2_Ceiling(grid);
  HalfGridWidth = grid / 2;
  PatchCount = grid * grid;
  GridMask = grid - 1;
  LogPatchCells = HeightMap->LogWidth - LogGridWidth;
  PatchCells = 1 << LogPatchCells;
  // One vertex more than cells per side: a patch's last row and column fall on the same samples as
  // the first ones of its neighbour.
  PatchVerts = PatchCells + 1;
  // A region lit per step must tile the map: a power of two no wider than it.
  if (chunk <= 0 || chunk > w || w % chunk != 0) {
    // A bad value is replaced, not refused: the loop below takes the largest power of two within
    // both the wanted size and w. A chunk of 12 on a 256 map becomes 8, and one of 1000 becomes
    // 256.
    const int wanted = chunk <= 0 ? 8 : chunk;
    int fixed = 1;
    while (fixed * 2 <= std::min(wanted, w)) fixed *= 2;
    DEBUG_WARN(REPORT_CATEGORY, "LIGHTMAP_CHUNK %d does not divide the map's width %d; %d is used", chunk, w, fixed);
    LightmapChunk = fixed;
  } else {
    LightmapChunk = chunk;
  }

  // 4. The per-sample arrays and the patch tables.
  Allocate_Sample_Arrays();
  PatchRenderRecords.clear();
  for (int i = 0; i < PatchCount; ++i) PatchRenderRecords.push_back(std::make_unique<PatchRenderRecord>());
  // Filled with nulls first, so that the destructor can walk the list if a later step fails before
  // the patches exist.
  Patches.assign(size_t(PatchCount), nullptr);

  // 5. The lightmap textures.
  int width = 0, height = 0, bits = 32;
  bool windowed = true;
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
  Lightmap16Bit = bits <= 16;
  const TextureFormat format = Lightmap16Bit ? TF_A4R4G4B4 : TF_A8R8G8B8;
  // Direct3D 8 does not let a default-pool texture of this kind be locked directly; its texels are
  // copied from a system-memory one. The staging texture therefore shares the size, format and
  // single level of the two lightmaps.
  LightmapStaging = new TextureClass(unsigned(w), unsigned(w), format, 1, TextureClass::POOL_SYSTEMMEM);
  for (TextureClass*& texture : Lightmaps) {
    texture = new TextureClass(unsigned(w), unsigned(w), format, 1, TextureClass::POOL_DEFAULT);
    texture->Set_Min_Filter(TextureClass::FILTER_BEST);
    texture->Set_Mag_Filter(TextureClass::FILTER_BEST);
    texture->Set_Mip_Mapping(TextureClass::FILTER_NONE);
  }

  // 6. The colour map.
  if (!Load_Color_Map(color_map, flip_tga, size_limit)) return false;

  // 7. The detail texture.
  if (detail_map[0] != '\0') {
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) DetailTexture = assets->Get_Texture(detail_map);
    if (DetailTexture != nullptr) {
      if (!DetailTexture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(DetailTexture);
      DetailTexture->Set_Min_Filter(TextureClass::FILTER_BEST);
      DetailTexture->Set_Mag_Filter(TextureClass::FILTER_BEST);
      DetailTexture->Set_Mip_Mapping(TextureClass::FILTER_BEST);
    }
  }

  // 8. The terrain's material and shader.
  Material = new VertexMaterialClass;
  Shader = ShaderClass(ShaderClass::DEFAULT_BITS);
  Shader.Set_Primary_Gradient(ShaderClass::GRADIENT_DISABLE);
  Shader.Set_Specular(0);
  Shader.Set_Texturing(1);
  // Uses the parameter, since Create sets the Overbright field only after this method has
  // returned.
  Shader.Set_Detail_Color(overbright ? ShaderClass::DETAILCOLOR_SCALE2X : ShaderClass::DETAILCOLOR_SCALE);
  Shader.Set_Fog_Mode(ShaderClass::FOG_ENABLE);
  Shader.Set_Cull_Back_Faces(1);

  // 9. The patches.
  for (LandPatchClass*& patch : Patches) patch = new LandPatchClass(this);
  Build_LOD_Index_Lists(PatchVerts);
  for (int y = 0; y < GridWidth; ++y) {
    for (int x = 0; x < GridWidth; ++x) {
      Patches[size_t(x + GridWidth * y)]->Build(PatchVerts, x * PatchCells, y * PatchCells, XDetailScale,
                                                YDetailScale);
    }
  }

  // 10. The light data, from the cache beside the height map when it is fresh.
  Prepare_Light_Data(ini, ini_name, color_map);

  // 11. The sea.
  if (HasSea) Load_Sea(ini);
  // Must follow Load_Sea, which overwrites whole SeaShaders entries with the swatch's shaders and
  // would undo these settings.
  for (ShaderClass& shader : SeaShaders) {
    shader.Set_Fog_Mode(ShaderClass::FOG_ENABLE);
    shader.Set_Cull_Back_Faces(0);
  }

  // 12. The displacement-mapped path.
  Create_Displacement_Map(HeightMap.get(), XDetailScale, YDetailScale);
  // Set last, after the steps that can fail, so the destructor tears down the displacement map
  // only for a land that got this far.
  DisplacementMapCreated = true;
  return true;
}

bool LandClass::Load_Color_Map(const char* name, bool flip_tga, int size_limit) {
  TargaImageClass targa;
  if (name == nullptr || name[0] == '\0' || targa.Load_Alloc(name, TargaImageClass::TGAF_IMAGE, false) != TGA_OK ||
      targa.Get_Image() == nullptr) {
    DEBUG_WARN(REPORT_CATEGORY, "The colour map \"%s\" cannot be read", name != nullptr ? name : "");
    return false;
  }
  const TGAHeader& header = targa.Get_Header();
  // Zero marks a pixel depth that is not handled and is refused below, together with image types
  // other than true colour.
  const int bytes = header.PixelDepth == 24 ? 3 : (header.PixelDepth == 32 ? 4 : 0);
  const int width = header.Width;
  if (bytes == 0 || (header.ImageType != TGA_TRUECOLOR && header.ImageType != TGA_TRUECOLOR_ENCODED)) {
    DEBUG_WARN(REPORT_CATEGORY, "The colour map \"%s\" is not a 24- or 32-bit picture", name);
    return false;
  }
  // The colour map is averaged down like the height map and must then match it sample for sample.
  int target = width;
  if (size_limit > 0 && size_limit < width) {
    target = 1;
    while (target * 2 <= size_limit) target *= 2;
  }
  const int w = Get_Width();
  // Rejects pictures that are not square, whose reduced width differs from the height map's, or
  // that do not divide into whole blocks.
  if (header.Height != width || target != w || width % target != 0) {
    DEBUG_WARN(REPORT_CATEGORY, "The colour map \"%s\" is %d x %d; the height map is %d wide", name, width,
               int(header.Height), w);
    return false;
  }
  const uint8_t* image = targa.Get_Image();
  const int n = width / target;
  ColorMap.assign(size_t(w) * w * 3, 0);
  // A 24-bit picture has no fourth byte, so GlowMap stays empty; users must check for that before
  // indexing it.
  GlowMap.assign(bytes == 4 ? size_t(w) * w : 0, 0);
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t sums[4] = {0, 0, 0, 0};
      for (int by = 0; by < n; ++by) {
        // The reader leaves the rows bottom-up; unless FLIP_TGA the first row kept is the picture's top.
        const int file_row = y * n + by;
        // For a picture 4 wide with n = 1, y = 0 reads row 3 by default and row 0 with FLIP_TGA.
        const int row = flip_tga ? file_row : width - 1 - file_row;
        for (int bx = 0; bx < n; ++bx) {
          const uint8_t* p = image + (size_t(row) * width + size_t(x * n + bx)) * size_t(bytes);
          for (int c = 0; c < bytes; ++c) sums[c] += p[c];
        }
      }
      const size_t index = size_t(x) + size_t(w) * y;
      const uint32_t area = uint32_t(n * n);
      // Integer division rounds the average down: a block summing to 1019 over 4 texels gives 254.
      for (int c = 0; c < 3; ++c) ColorMap[index * 3 + c] = uint8_t(sums[c] / area);
      if (bytes == 4) GlowMap[index] = uint8_t(sums[3] / area);
    }
  }
  return true;
}

std::string LandClass::Light_Cache_Name() const {
  if (HeightMap == nullptr) return {};
  std::string lower = HeightMap->FileName;
  // Only this copy is lowered, for the extension test, so ".PGM" is accepted too while the file is
  // looked up under its name as written.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pgm") != 0) return {};
  FileHolderClass file(TheFileFactory, HeightMap->FileName);
  if (!file->Is_Available()) return {};
  std::string found = file->Get_Name();
  if (found.size() < 4) return {};
  // The last three characters are swapped in the name the factory found, so "maps/a.pgm" gives
  // "maps/a.pld" in the folder where the height map really is.
  found.replace(found.size() - 3, 3, "pld");
  return found;
}

void LandClass::Prepare_Light_Data(const INIClass& ini, const char* ini_name, const char* color_map) {
  const std::string cache = Light_Cache_Name();
  if (cache.empty()) return;  // a height map that is no ".pgm" file gets no light data
  uint32_t height_date = 0;
  File_Date(HeightMap->FileName, height_date);
  bool fresh = false;
  DiskFileClass cache_file(cache.c_str());
  if (cache_file.Is_Available()) {
    const uint32_t cache_date = cache_file.Get_Date_Time();
    // The cache must be strictly newer than the height map, the colour map and the land file; an
    // equal date means computing again. A colour map or land file that File_Date cannot find
    // leaves the verdict unchanged.
    fresh = cache_date > height_date;
    uint32_t date = 0;
    if (fresh && File_Date(color_map, date)) fresh = date < cache_date;
    if (fresh && File_Date(ini_name, date)) fresh = date < cache_date;
  }
  // A fresh date is not enough: if the cache cannot be loaded, control falls through and the data
  // are computed and saved anew.
  if (fresh && Load_Light_Data(cache.c_str())) return;
  Compute_Light_Data(ini);
  // The cache goes beside the height map, never where a climbing or rooted name points.
  if (Is_Unsafe_Path(HeightMap->FileName)) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map name \"%s\" leaves the data folders; its light data are not cached",
               HeightMap->FileName);
    return;
  }
  if (!Save_Light_Data(cache.c_str())) {
    DEBUG_WARN(REPORT_CATEGORY, "The light data cache %s cannot be written", cache.c_str());
  }
}

void LandClass::Load_Sea(const INIClass& ini) {
  char swatch[100] = {};
  ini.Get_String("SEA", "SWATCH", "water_swatch", swatch, int(sizeof(swatch)));
  SeaLevel = ini.Get_Float("SEA", "SEA_LEVEL", 0.0f);
  SeaDetailScales[0] = ini.Get_Float("SEA", "DETAIL_SCALE", 1.0f);
  SeaDetailScales[1] = ini.Get_Float("SEA", "DETAIL_SCALE2", 1.0f);
  SeaDetailScales[2] = ini.Get_Float("SEA", "DETAIL_SCALE3", 1.0f);
  SeaDetailScales[3] = ini.Get_Float("SEA", "DETAIL_SCALE4", 1.0f);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* object = assets != nullptr ? assets->Create_Render_Obj(swatch) : nullptr;
  // A missing swatch leaves SeaPassCount at 0 and the sea textures and materials null, while
  // HasSea and the level read above stay set.
  if (object == nullptr) return;
  if (object->Class_ID() == 0) {
    MeshDataClass* model = static_cast<MeshClass*>(object)->Get_Model();
    MeshMaterialDescClass* desc = model != nullptr ? model->Peek_Current_Material_Desc() : nullptr;
    if (desc != nullptr) {
      // Capped at 2, the number of passes the sea arrays hold.
      SeaPassCount = std::min(desc->Get_Pass_Count(), 2);
      for (int pass = 0; pass < SeaPassCount; ++pass) {
        // The destructor releases these textures and the material below, so each pointer stored
        // must carry a reference of its own that outlives the swatch object released at the end.
        SeaTextures[pass][0] = desc->Get_Single_Texture(pass, 0);
        SeaTextures[pass][1] = desc->Get_Single_Texture(pass, 1);
        SeaShaders[pass] = desc->Get_Single_Shader(pass);
        SeaMaterials[pass] = desc->Get_Material(0, pass);
      }
    }
    if (model != nullptr) model->Release_Ref();
  }
  object->Release_Ref();
}

bool LandClass::Save_Shore_Map(const char* file_name) const {
  if (!HasSea || HeightMap == nullptr || file_name == nullptr) return false;
  const int w = HeightMap->Width;
  std::vector<uint8_t> image(size_t(w) * w);
  for (int j = 0; j < w; ++j) {
    // A sample exactly at sea level counts as land and is drawn white; anything lower is black.
    for (int i = 0; i < w; ++i) image[size_t(i) + size_t(w) * j] = HeightMap->Get_Sample_Height(i, j) >= SeaLevel ? 255 : 0;
  }
  // Written to a file beside it first and renamed into place, so a failed write leaves no broken picture.
  const std::string temp_name = std::string(file_name) + ".tmp";
  // The writing factory resolves both names, because std::rename and std::remove work on real
  // paths while targa.Save takes the factory name. The block closes the temporary file before Save
  // opens it again.
  std::string final_path, temp_path;
  {
    FileHolderClass file(TheWritingFileFactory, file_name);
    FileHolderClass temp(TheWritingFileFactory, temp_name.c_str());
    final_path = file->Get_Name();
    temp_path = temp->Get_Name();
    if (final_path.empty() || temp_path.empty() || !temp->Create()) return false;
    temp->Close();
  }
  TargaImageClass targa;
  TGAHeader& header = targa.Get_Header();
  header.ImageType = TGA_MONO;
  header.Width = uint16_t(w);
  header.Height = uint16_t(w);
  header.PixelDepth = 8;
  header.ImageDescriptor = 0;
  targa.Set_Image_Buffer(image.data());
  const int result = targa.Save(temp_name.c_str(), TargaImageClass::TGAF_IMAGE, false);
  // The picture only borrowed the vector's memory, so it is detached before targa is destroyed and
  // the vector stays the sole owner.
  targa.Set_Image_Buffer(nullptr);
  if (result != TGA_OK || std::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    std::remove(temp_path.c_str());
    return false;
  }
  return true;
}

void LandClass::Clear_Projectors() {
  for (TexProjectClass* projector : Projectors) projector->Release_Ref();
  Projectors.clear();
}

void LandClass::Add_Projector(TexProjectClass* projector) {
  if (projector == nullptr) return;
  // The list holds its own reference until Clear_Projectors. A projector added twice is listed
  // twice with two references, and both are dropped there.
  projector->Add_Ref();
  Projectors.push_back(projector);
}

void Install_Land_Hooks() {
  SpaceSceneLandHooks hooks;
  // The hooks receive plain render objects, so the class id is checked before the cast; null or
  // any other kind of object is ignored.
  hooks.Clear_Projectors = [](RenderObjClass* land) {
    if (land != nullptr && land->Class_ID() == LandClass::CLASS_ID) static_cast<LandClass*>(land)->Clear_Projectors();
  };
  hooks.Add_Projector = [](RenderObjClass* land, TexProjectClass* projector) {
    if (land != nullptr && land->Class_ID() == LandClass::CLASS_ID) {
      static_cast<LandClass*>(land)->Add_Projector(projector);
    }
  };
  Set_Space_Scene_Land_Hooks(hooks);
}

void Remove_Land_Hooks() { Set_Space_Scene_Land_Hooks(SpaceSceneLandHooks{}); }
