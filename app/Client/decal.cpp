/*
 * Turns a decal number and a tint into a material description that can be put on a mesh. The
 * manager's Init reads plain textures, secret textures and swatches from three ini files into
 * arrays, and Get_Decal_Material later picks from them by index range. Array positions equal
 * section numbers, so a section that fails to load still takes up its place. Material descriptions
 * hold counted references to their textures and vertex materials, which makes them free to copy,
 * and the two templates set up by Init are the base that decals start from.
 */
#include "app/Client/decal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "app/Client/font_texture.h"
#include "base/report/debug_report.h"
#include "engine/device/texture.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"

namespace {

// Longest texture file name a decal section may give.
constexpr int MAX_DECAL_FILE = 49;

// Puts a counted pointer in a slot. The new value gains its reference before the old one loses its
// own; in the other order, storing the same object again could destroy it when the slot held the
// last reference.
template <class T>
void Hold(T*& slot, T* value) {
  if (value) value->Add_Ref();
  if (slot) slot->Release_Ref();
  slot = value;
}

// Reads "Decal%04d" sections from 0 upward while they exist; one texture (or null) per section.
void Read_Texture_Decals(const INIClass& ini, std::vector<TextureClass*>& out) {
  // The first missing number ends the list: with Decal0000, Decal0001 and Decal0003, two are read.
  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "Decal%04d", n);
    if (ini.Find_Section(section) == nullptr) break;
    // The two extra bytes take a 50th character and the terminator, so a name that is too long can
    // be told from one of exactly 49.
    char file[MAX_DECAL_FILE + 2] = {};
    const int length = ini.Get_String(section, "File", "default.tga", file, sizeof(file));
    TextureClass* texture = nullptr;
    if (length > MAX_DECAL_FILE) {
      Debug_Warn("Decals", "error", TESS_SOURCE_NAME, __LINE__,
                 "Texture name of decal section %s in %s is longer than %d characters; the decal shows nothing",
                 section, ini.Get_Filename(), MAX_DECAL_FILE);
    } else {
      texture = Load_Texture_From_Ini(ini, section);
    }
    if (texture) {
      // Clamping repeats the edge of the texture outside 0 to 1, so the decal does not tile over
      // the surface.
      texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
      texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    }
    // A null is stored too, which keeps later decals at their section number. The array takes over
    // the texture's reference, and Release_Textures drops it.
    out.push_back(texture);
  }
}

}  // namespace

// ---------------------------------------------------------------- material descriptions

MaterialDescClass::MaterialDescClass() {
  for (ShaderClass& s : Shaders) s = ShaderClass(DEFAULT_SHADER);
}

// Starts from the default state because the assignment releases whatever the slots held before.
MaterialDescClass::MaterialDescClass(const MaterialDescClass& that) : MaterialDescClass() { *this = that; }

MaterialDescClass& MaterialDescClass::operator=(const MaterialDescClass& that) {
  if (this == &that) return *this;
  PassCount = that.PassCount;
  // All passes are copied, not just those below PassCount, so references left from the old
  // contents are dropped.
  for (int p = 0; p < MAX_PASSES; ++p) {
    for (int s = 0; s < MAX_STAGES; ++s) Hold(Textures[p][s], that.Textures[p][s]);
    Shaders[p] = that.Shaders[p];
    Hold(Materials[p], that.Materials[p]);
  }
  return *this;
}

MaterialDescClass::~MaterialDescClass() { Clear(); }

// Gives back all references and returns to the default shaders with no passes; the object can be
// filled again, as Init does with its templates.
void MaterialDescClass::Clear() {
  for (int p = 0; p < MAX_PASSES; ++p) Hold<VertexMaterialClass>(Materials[p], nullptr);
  for (int p = 0; p < MAX_PASSES; ++p)
    for (int s = 0; s < MAX_STAGES; ++s) Hold<TextureClass>(Textures[p][s], nullptr);
  for (ShaderClass& s : Shaders) s = ShaderClass(DEFAULT_SHADER);
  PassCount = 0;
}

// Values are limited to 0 up to MAX_PASSES.
void MaterialDescClass::Set_Pass_Count(int count) { PassCount = count < 0 ? 0 : (count > MAX_PASSES ? MAX_PASSES : count); }

TextureClass* MaterialDescClass::Peek_Texture(int pass, int stage) const {
  return (Pass_Ok(pass) && stage >= 0 && stage < MAX_STAGES) ? Textures[pass][stage] : nullptr;
}

void MaterialDescClass::Set_Texture(int pass, int stage, TextureClass* texture) {
  if (Pass_Ok(pass) && stage >= 0 && stage < MAX_STAGES) Hold(Textures[pass][stage], texture);
}

// A pass out of range answers with a default-constructed shader, while the setters ignore such a
// pass.
ShaderClass MaterialDescClass::Get_Shader(int pass) const { return Pass_Ok(pass) ? Shaders[pass] : ShaderClass(); }

void MaterialDescClass::Set_Shader(int pass, ShaderClass shader) {
  if (Pass_Ok(pass)) Shaders[pass] = shader;
}

VertexMaterialClass* MaterialDescClass::Peek_Material(int pass) const { return Pass_Ok(pass) ? Materials[pass] : nullptr; }

void MaterialDescClass::Set_Material(int pass, VertexMaterialClass* material) {
  if (Pass_Ok(pass)) Hold(Materials[pass], material);
}

// ---------------------------------------------------------------- the manager

DecalMaterialManagerClass::~DecalMaterialManagerClass() { Release_Textures(); }

// Entries may be null. The swatches need no loop, since each description releases its own
// references when the array is cleared.
void DecalMaterialManagerClass::Release_Textures() {
  for (TextureClass* t : TextureArray)
    if (t) t->Release_Ref();
  for (TextureClass* t : SecretTextureArray)
    if (t) t->Release_Ref();
  TextureArray.clear();
  SecretTextureArray.clear();
  SwatchArray.clear();
}

TextureClass* DecalMaterialManagerClass::Peek_Texture(int index) const {
  return (index >= 0 && index < Texture_Count()) ? TextureArray[size_t(index)] : nullptr;
}

// The templates are rebuilt before the file names are checked, so they are usable even when a name
// is null; in that case the decals loaded earlier stay. Calling it again replaces the arrays.
void DecalMaterialManagerClass::Init(const char* decal_texture_ini_filename, const char* decal_swatch_ini_filename,
                                     const char* secret_texture_ini_filename) {
  DecalTextureTemplate.Clear();
  DecalTextureTemplate.Set_Pass_Count(1);
  DecalTextureTemplate.Set_Shader(0, ShaderClass(DECAL_TEXTURE_SHADER));
  {
    auto* vm = new VertexMaterialClass;
    vm->Set_Lighting(true);
    DecalTextureTemplate.Set_Material(0, vm);
    // The template now holds its own reference, so the creator's is given back.
    vm->Release_Ref();
  }
  NoDecalTemplate.Clear();
  NoDecalTemplate.Set_Pass_Count(1);
  NoDecalTemplate.Set_Shader(0, ShaderClass(NO_DECAL_SHADER));
  {
    auto* vm = new VertexMaterialClass;
    NoDecalTemplate.Set_Material(0, vm);
    vm->Release_Ref();
  }

  if (REPORT_IF(!decal_texture_ini_filename)) return;
  if (REPORT_IF(!decal_swatch_ini_filename)) return;
  if (REPORT_IF(!secret_texture_ini_filename)) return;

  auto textures = std::make_unique<INIClass>(decal_texture_ini_filename);
  auto swatches = std::make_unique<INIClass>(decal_swatch_ini_filename);
  auto secrets = std::make_unique<INIClass>(secret_texture_ini_filename);

  Release_Textures();
  TextureArray.reserve(size_t(textures->Section_Count()));
  SecretTextureArray.reserve(size_t(secrets->Section_Count()));
  SwatchArray.reserve(size_t(swatches->Section_Count()));

  Read_Texture_Decals(*textures, TextureArray);
  Read_Texture_Decals(*secrets, SecretTextureArray);

  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "Decal%02d", n);
    if (swatches->Find_Section(section) == nullptr) break;
    // Starts as a copy of the decal template, so a swatch that cannot be read still gives a usable
    // description.
    MaterialDescClass swatch(DecalTextureTemplate);
    char name[MAX_SWATCH_NAME + 2] = {};
    const int length = swatches->Get_String(section, "Swatch", "", name, sizeof(name));
    if (length == 0) {
      G_ASSERT(0);
      Debug_Warn("Decals", "error", TESS_SOURCE_NAME, __LINE__,
                 "No Swatch specified in decal_swatches.ini for swatch decal %d", n);
    } else if (length > MAX_SWATCH_NAME) {
      Debug_Warn("Decals", "error", TESS_SOURCE_NAME, __LINE__,
                 "Swatch name for swatch decal %d is longer than %d characters", n, MAX_SWATCH_NAME);
    } else {
      const int result = Read_Swatch_Material(name, swatch);
      if (result == 1) {
        G_ASSERT(0);
        Debug_Warn("Decals", "error", TESS_SOURCE_NAME, __LINE__,
                   "Could not create swatch %s from file %s.q3d for swatch decal %d", name, name, n);
      } else if (result == 2) {
        G_ASSERT(0);
        Debug_Warn("Decals", "error", TESS_SOURCE_NAME, __LINE__, "Swatch %s for swatch decal %d is not a mesh!", name,
                   n);
      }
    }
    // Added after a failure too, because the swatch's position must match its section number.
    SwatchArray.push_back(swatch);
  }
}

// Chooses by index range: negative numbers are swatches, with -1 the first and -3 the third; 0 up
// to SECRET_DECALS - 1 are plain textures; SECRET_DECALS and above are secret ones, counted from
// there. An index outside the loaded arrays is reported and leaves the output unchanged. Swatches
// ignore the tint.
void DecalMaterialManagerClass::Get_Decal_Material(int i, const float tint[4], MaterialDescClass* mat_desc) const {
  MaterialDescClass* const out = mat_desc;
  if (i < SECRET_DECALS) {
    if (REPORT_IF(i >= (int)TextureArray.size() || i < -(int)SwatchArray.size())) return;
  } else if (REPORT_IF(i - SECRET_DECALS >= (int)SecretTextureArray.size())) {
    return;
  }
  if (REPORT_IF(!mat_desc)) return;
  if (i < 0) {
    *out = SwatchArray[size_t(-i - 1)];
    return;
  }
  *out = DecalTextureTemplate;
  out->Set_Texture(0, 0, i < SECRET_DECALS ? TextureArray[size_t(i)] : SecretTextureArray[size_t(i - SECRET_DECALS)]);

  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  if (tint) {
    r = tint[0];
    g = tint[1];
    b = tint[2];
    a = tint[3];
  }
  // Weights left all zero mean "not set", not an invisible black decal.
  if (r == 0.0f && g == 0.0f && b == 0.0f && a == 0.0f) r = g = b = a = 1.0f;
  // A tint within one 256th of white counts as white: 0.998 passes, 0.99 does not. Such decals
  // share the template's vertex material instead of getting their own.
  const float eps = 1.0f / 256.0f;
  if (std::fabs(r - 1.0f) <= eps && std::fabs(g - 1.0f) <= eps && std::fabs(b - 1.0f) <= eps &&
      std::fabs(a - 1.0f) <= eps)
    return;
  // The tint goes into a new copy, because the template's material is shared and changing it would
  // colour other decals.
  auto* vm = DecalTextureTemplate.Peek_Material(0) ? new VertexMaterialClass(*DecalTextureTemplate.Peek_Material(0))
                                                   : new VertexMaterialClass;
  vm->Set_Ambient(r, g, b);
  vm->Set_Diffuse(r, g, b);
  vm->Set_Opacity(a);
  out->Set_Material(0, vm);
  vm->Release_Ref();
}

// Takes a mesh's material as a description, reading textures and vertex materials at index 0 and
// one shader per pass. Passes beyond MAX_PASSES are dropped, and slots of the output past the new
// count stay as they were.
void Copy_Mesh_Material(const MeshMaterialDescClass& desc, MaterialDescClass& out) {
  const int passes = desc.Get_Pass_Count() < MaterialDescClass::MAX_PASSES ? desc.Get_Pass_Count() : MaterialDescClass::MAX_PASSES;
  out.Set_Pass_Count(passes);
  for (int pass = 0; pass < passes; ++pass) {
    for (int stage = 0; stage < MaterialDescClass::MAX_STAGES; ++stage)
      out.Set_Texture(pass, stage, desc.Peek_Texture(0, pass, stage));
    out.Set_Shader(pass, desc.Get_Single_Shader(pass));
    out.Set_Material(pass, desc.Peek_Material(0, pass));
  }
}
