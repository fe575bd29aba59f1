// The fixed-function shader kinds and the lights they draw with.

#include "engine/mesh/shd/shdfixed.h"

#include <cstring>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/shd/shddef.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

D3DCOLORVALUE Color(const Vector3& c) { return D3DCOLORVALUE{c.x, c.y, c.z, 0.0f}; }

// Sets only the colour half of the stage; the alpha operation is left to the caller.
void Stage_Modulate(unsigned stage, DWORD arg1, DWORD arg2) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG1, arg1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG2, arg2);
}

// A disabled colour operation also ends the chain of stages, so turning off the first unused stage
// is enough.
void Disable(unsigned stage) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// All four colours are taken from the material, so the diffuse colour in the vertices does not
// enter the lighting. With specular false that state is left as it is, not switched off.
void Lighting_States(bool specular) {
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, TRUE);
  if (specular) DX8Wrapper::Set_DX8_Render_State(D3DRS_SPECULARENABLE, TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
}

// Missing capabilities count as no support. The gloss mask asks this both when a pass begins and
// for each node, and the two answers have to agree.
bool Mod_Alpha_Add_Color() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return caps && caps->Support_ModAlphaAddClr();
}

// The simple texture coordinates and vertex format of the 36-byte kinds.
void Simple_Format() {
  // Puts stage 0 back on the vertices' own coordinates, which matters after a cube map pass has
  // set it to generated reflection vectors.
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX, 0);
  // Position 12, normal 12, colour 4 and one coordinate pair 8 make the 36 bytes; the format and
  // the layout set in the constructors must change together.
  DX8Wrapper::Set_Vertex_Shader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

}  // namespace

void Apply_Shd_Fixed_Lights() {
  D3DLIGHT8 lights[DX8Wrapper::MAX_LIGHTS];
  bool enabled[DX8Wrapper::MAX_LIGHTS];
  // All lights are copied before the first one is sent, so the second loop does not depend on what
  // sending does to the wrapper's own record.
  for (unsigned i = 0; i < unsigned(DX8Wrapper::MAX_LIGHTS); ++i) {
    lights[i] = DX8Wrapper::Peek_Light(i);
    enabled[i] = DX8Wrapper::Is_Light_Enabled(i);
  }
  for (unsigned i = 0; i < unsigned(DX8Wrapper::MAX_LIGHTS); ++i) {
    if (enabled[i]) {
      // The scene's ambient light travels in light 0 alone. The device adds up the ambient part of
      // every enabled light, so an ambient of 0.2 put into three lights would count as 0.6.
      if (i == 0) {
        const Vector3& ambient = DX8Wrapper::Get_Ambient();
        lights[i].Specular.r = lights[i].Specular.g = lights[i].Specular.b = 1.0f;
        lights[i].Ambient.r = ambient.x;
        lights[i].Ambient.g = ambient.y;
        lights[i].Ambient.b = ambient.z;
      }
      DX8Wrapper::Set_DX8_Light(i, &lights[i]);
    } else {
      DX8Wrapper::Set_DX8_Light(i, nullptr);
    }
  }
}

void ShdFixedImplClass::Apply_Material_And_Lights() const {
  if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
    // This call goes straight to the device, not through the wrapper, so it is added to the call
    // count by hand. Without a device only the material is skipped.
    device->SetMaterial(&Material);
    DX8Wrapper::Count_Device_Call();
  }
  Apply_Shd_Fixed_Lights();
}

// ---------------------------------------------------------------------------------------------
// Simple.

ShdSimpleImplClass::ShdSimpleImplClass(ShdDefClass* def) : ShdFixedImplClass(def) {
  // The cast is unchecked and relies on ShdSimpleDefClass::Create_Implementation passing itself.
  // The colours are copied below, so later changes to the definition do not reach this object.
  const auto* d = static_cast<const ShdSimpleDefClass*>(def);
  Layout = SHD_VERTEX_36;
  TextureCount = 1;
  Material.Diffuse = Color(d->Diffuse);
  Material.Ambient = Color(d->Ambient);
  Texture = Load_Texture(d->Texture);
}

// Sets what all nodes of the pass have in common, which leaves only the texture for Render_Node.
void ShdSimpleImplClass::Begin_Pass(int, RenderContextClass&) {
  Simple_Format();
  Stage_Modulate(0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Disable(1);
  Lighting_States(false);
  Apply_Material_And_Lights();
}

void ShdSimpleImplClass::Render_Node(int, RenderContextClass&) { Bind_Texture(0, Texture); }

// ---------------------------------------------------------------------------------------------
// Gloss mask.

ShdGlossMaskImplClass::ShdGlossMaskImplClass(ShdDefClass* def) : ShdFixedImplClass(def) {
  const auto* d = static_cast<const ShdGlossMaskDefClass*>(def);
  Layout = SHD_VERTEX_36;
  TextureCount = 1;
  Material.Diffuse = Color(d->Diffuse);
  Material.Ambient = Color(d->Ambient);
  Material.Specular = Color(d->Specular);
  // The exponent of the highlight: a cosine of 0.9 is down to about 0.12 after the power of 20,
  // which keeps the highlight narrow.
  Material.Power = 20.0f;
  Texture = Load_Texture(d->Texture);
}

void ShdGlossMaskImplClass::Begin_Pass(int, RenderContextClass&) {
  Simple_Format();
  if (Mod_Alpha_Add_Color()) {
    Stage_Modulate(0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Passes the texture's alpha on unchanged, because stage 1 uses it as the mask of the
    // highlight.
    DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    // Result is the current colour plus its alpha times the specular colour: 0.4 with alpha 0.5
    // and specular 0.6 gives 0.4 + 0.5 * 0.6 = 0.7, and alpha 0 leaves no highlight.
    DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
    DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Disable(2);
  } else {
    // Without that operation the mask cannot be applied in this way, so only texture times diffuse
    // is drawn.
    Stage_Modulate(0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    Disable(1);
  }
  Lighting_States(false);
  Apply_Material_And_Lights();
}

void ShdGlossMaskImplClass::Render_Node(int, RenderContextClass&) {
  Bind_Texture(0, Texture);
  if (Mod_Alpha_Add_Color()) Bind_Texture(1, Texture);
}

// ---------------------------------------------------------------------------------------------
// Cube map.

IDirect3DCubeTexture8* ShdCubeMapImplClass::Load_Cube_Texture(const char* name) {
  // Returns a reference that the destructor releases, or null. A missing device or an empty name
  // gives null without a warning, as a definition may have no texture.
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!device || !name || !*name) return nullptr;
  // Model data names a file, never a place: no directories, drives or parent steps.
  if (std::strpbrk(name, "\\/:") || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) {
    DEBUG_WARN("shader", "cube texture name \"%s\" is not a bare file name; not loaded", name);
    return nullptr;
  }
  std::vector<uint8_t> data;
  if (TheFileFactory) {
    FileClass* file = TheFileFactory->Get_File(name);
    if (file) {
      if (file->Is_Available() && file->Open(FileClass::READ)) {
        const int size = file->Size();
        if (size > 0) {
          data.resize(size_t(size));
          // A partial read is thrown away, so it ends in the same warning as a file that could not
          // be opened.
          if (file->Read(data.data(), size) != size) data.clear();
        }
        file->Close();
      }
      // Handed back whether or not the file could be opened or read.
      TheFileFactory->Return_File(file);
    }
  }
  if (data.empty()) {
    DEBUG_WARN("shader", "cube texture \"%s\" cannot be read", name);
    return nullptr;
  }
  // The loader reads through a reader of ours for this one call: it gets these bytes and nothing else.
  const std::string wanted = name;
  plat::d3dx8::File_Reader previous =
      plat::d3dx8::Set_File_Reader([&](const char* asked, std::vector<uint8_t>& bytes) {
        // Any name but the one being loaded is refused.
        if (!asked || wanted != asked) return false;
        bytes = data;
        return true;
      });
  IDirect3DCubeTexture8* cube = nullptr;
  const HRESULT hr = D3DXCreateCubeTextureFromFileA(device, name, &cube);
  // Put back before the result is examined, so success and failure both leave the earlier reader
  // in place. The lambda refers to local variables and must not stay installed after this function
  // returns.
  plat::d3dx8::Set_File_Reader(std::move(previous));
  DX8Wrapper::Count_Device_Call();
  if (FAILED(hr)) {
    DEBUG_WARN("shader", "cube texture \"%s\" is not a usable cube file", name);
    if (cube) cube->Release();
    return nullptr;
  }
  return cube;
}

ShdCubeMapImplClass::ShdCubeMapImplClass(ShdDefClass* def) : ShdFixedImplClass(def) {
  const auto* d = static_cast<const ShdCubeMapDefClass*>(def);
  Layout = SHD_VERTEX_28;
  TextureCount = 1;  // the cube texture is no engine texture: Peek_Texture gives null
  Material.Diffuse = Color(d->Diffuse);
  Material.Ambient = Color(d->Ambient);
  Material.Specular = Color(d->Specular);
  Material.Power = 20.0f;
  CubeTexture = Load_Cube_Texture(d->CubeTexture);
}

ShdCubeMapImplClass::~ShdCubeMapImplClass() {
  if (CubeTexture) {
    // The wrapper's record of the stage must not keep a texture that is gone.
    if (DX8Wrapper::Get_DX8_Texture(0) == CubeTexture) DX8Wrapper::Set_DX8_Texture(0, nullptr);
    CubeTexture->Release();
  }
}

void ShdCubeMapImplClass::Begin_Pass(int, RenderContextClass&) {
  // The coordinates are reflection directions the device works out from position and normal, which
  // is why the format below has no texture coordinates and takes 12 + 12 + 4 = 28 bytes.
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  DX8Wrapper::Set_Vertex_Shader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  Stage_Modulate(0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Disable(1);
  // Neither stage takes the specular colour as an argument, so it is switched on here for the
  // device to add after the texture stages.
  Lighting_States(true);
  Apply_Material_And_Lights();
}

void ShdCubeMapImplClass::Render_Node(int, RenderContextClass&) {
  // The cube texture is no engine texture: the stage's engine slot is emptied and sent first, so
  // that the draw's apply does not unbind the cube texture again.
  DX8Wrapper::Set_Texture(0, nullptr);
  DX8Wrapper::Apply_Render_State_Changes();
  // Null after a failed load, which leaves the stage without a texture.
  DX8Wrapper::Set_DX8_Texture(0, CubeTexture);
}
