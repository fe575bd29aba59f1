// The implementation base, the vertex layouts and the members that draw with vertex programs.

#include "engine/mesh/shd/shdimpl.h"

#include <optional>

#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/shd/shddef.h"
#include "engine/mesh/shd/shdprogram.h"
#include "platform/kernel/byte_order.h"

// ---------------------------------------------------------------------------------------------
// Vertex layouts.

void Shd_Fill_Vertices(ShdVertexLayout layout, void* destination, const ShdVertexSource& source, int count) {
  // The layout's value is its stride, and each layout is a prefix of the next: position 12, normal
  // 12 and colour 4 make 28 bytes, a UV pair makes 36, three basis vectors of 12 make 72. The
  // destination needs count times that many bytes, and the writes are little-endian whatever the
  // host.
  auto* out = static_cast<uint8_t*>(destination);
  auto put3 = [](uint8_t*& p, const Vector3* array, int i) {
    const Vector3 v = array ? array[i] : Vector3(0.0f, 0.0f, 0.0f);
    bytes::Put_LE_Float(p, v.x);
    bytes::Put_LE_Float(p + 4, v.y);
    bytes::Put_LE_Float(p + 8, v.z);
    p += 12;
  };
  for (int i = 0; i < count; ++i) {
    put3(out, source.Positions, i);
    put3(out, source.Normals, i);
    bytes::Put_LE32(out, source.Colors ? source.Colors[i] : 0xFFFFFFFFu);
    out += 4;
    // `out` already stands at the start of the next vertex here, so stopping early keeps the
    // stride exact.
    if (layout == SHD_VERTEX_28) continue;
    const Vector2 uv = source.UV[0] ? source.UV[0][i] : Vector2(0.0f, 0.0f);
    bytes::Put_LE_Float(out, uv.x);
    bytes::Put_LE_Float(out + 4, uv.y);
    out += 8;
    if (layout == SHD_VERTEX_36) continue;
    put3(out, source.Tangents, i);
    put3(out, source.Binormals, i);
    put3(out, source.BasisNormals, i);
  }
}

// ---------------------------------------------------------------------------------------------
// Base.

ShdImplClass::ShdImplClass(ShdDefClass* def) : Def(def) {
  // A null definition is accepted here, but the program-drawing constructors below read theirs
  // unchecked and cast it, so they need a definition of the matching class.
  if (Def) Def->Add_Ref();
}

ShdImplClass::~ShdImplClass() {
  if (Def) Def->Release_Ref();
}

void ShdImplClass::Bind_Texture(unsigned stage, TextureClass* texture) { DX8Wrapper::Set_Texture(stage, texture); }

TextureClass* ShdImplClass::Load_Texture(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  // Without an asset manager the result is null too, so a member can hold no texture; Release
  // copes with that.
  if (!assets || !name || !*name) return nullptr;
  return assets->Get_Texture(name, 0, TF_UNKNOWN, true);
}

namespace {

// Drops the reference Load_Texture gave and clears the caller's pointer, so a second call does
// nothing.
void Release(TextureClass*& texture) {
  if (texture) texture->Release_Ref();
  texture = nullptr;
}

Vector4 With_Alpha(const Vector3& c, float a) { return Vector4(c, a); }

// The device's projection transform in the engine's layout.
Matrix4 Device_Projection() {
  // A default Matrix4 is the identity, which is what callers get without a device or when the
  // query fails.
  Matrix4 m;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!device) return m;
  D3DMATRIX d{};
  if (FAILED(device->GetTransform(D3DTS_PROJECTION, &d))) return m;
  // Direct3D multiplies row vectors and the engine column vectors, so the matrix is transposed: a
  // translation in the device's fourth row lands in the fourth column.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = d.m[c][r];
  return m;
}

// Puts one matrix row in each of four consecutive constants, starting at `reg`, so a dot product
// of constant reg + r with a column vector gives component r.
void Set_Rows(int reg, const Matrix4& m) {
  float rows[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m[r][c];
  DX8Wrapper::Set_Vertex_Shader_Constant(reg, rows, 4);
}

void Stage(unsigned stage, DWORD arg1, DWORD op, DWORD arg2) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG1, arg1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLOROP, op);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLORARG2, arg2);
}

// Leaves the second alpha argument alone; a caller whose operation reads two arguments sets
// D3DTSS_ALPHAARG2 itself, as level 2 does.
void Alpha(unsigned stage, DWORD arg1, DWORD op) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAARG1, arg1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAOP, op);
}

// Direct3D stops at the first stage with a disabled colour operation, so this also cuts off the
// stages above it.
void Disable(unsigned stage) {
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

bool Mod_Alpha_Add_Color() {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  return caps && caps->Support_ModAlphaAddClr();
}

// One target shared by all level 3 implementations, held as a copy, so the caller's struct need
// not outlive Set_Depth_Target.
std::optional<ShdBumpDiffLevel3ImplClass::DepthTargetStruct> CurrentDepthTarget;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps of the programmable members.

bool ShdProgrammableImplClass::Uses_Hardware_Processing() const { return ShdHardwareVertexShaders; }

// Runs once per pass; the product goes to the class's static matrix, which each Render_Node of the
// pass then multiplies by its own world. Begin_Pass must therefore come before Render_Node.
void ShdProgrammableImplClass::Begin_Program_Pass(Matrix4& view_projection) {
  Set_Shd_Constant(SHD_C_CONSTANTS, Vector4(0.0f, 1.0f, 0.5f, 2.0f));
  Matrix4 view;
  // `view` starts as the identity, so nothing is fetched when the wrapper already says the view is
  // one.
  if (!DX8Wrapper::Is_View_Identity()) DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  Matrix4::Multiply(Device_Projection(), view, view_projection);
}

// Reads the wrapper's world matrix at the time of the call, so the node's world transform must be
// set there before Render_Node.
void ShdProgrammableImplClass::Set_World_Constants(const Matrix4& view_projection) {
  Matrix4 world;
  if (!DX8Wrapper::Is_World_Identity()) DX8Wrapper::Get_Transform(D3DTS_WORLD, world);
  Matrix4 wvp;
  Matrix4::Multiply(view_projection, world, wvp);
  Set_Rows(SHD_C_WORLD_VIEW_PROJECTION, wvp);
  Set_Rows(SHD_C_WORLD, world);
}

void ShdProgrammableImplClass::Set_Common_Program_States() {
  // Processing follows the same switch that Uses_Hardware_Processing reports, which keeps the
  // device state and the node's buffers in agreement.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SOFTWAREVERTEXPROCESSING, ShdHardwareVertexShaders ? FALSE : TRUE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX, 0);
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_TEXCOORDINDEX, 0);
}

// ---------------------------------------------------------------------------------------------
// Bump diffuse, level 1: per-vertex diffuse lighting times the texture.

Matrix4 ShdBumpDiffLevel1ImplClass::ViewProjection;

ShdBumpDiffLevel1ImplClass::ShdBumpDiffLevel1ImplClass(ShdDefClass* def) : ShdProgrammableImplClass(def) {
  const auto* d = static_cast<const ShdBumpDiffDefClass*>(def);
  Texture = Load_Texture(d->Texture);
  Ambient = With_Alpha(d->Ambient, 1.0f);
  Diffuse = With_Alpha(d->Diffuse, 1.0f);
}

ShdBumpDiffLevel1ImplClass::~ShdBumpDiffLevel1ImplClass() { Release(Texture); }

// Holds what is common to the whole pass; textures and material colours differ between
// implementations and wait for Render_Node.
void ShdBumpDiffLevel1ImplClass::Begin_Pass(int, RenderContextClass&) {
  Set_Common_Program_States();
  DX8Wrapper::Set_Vertex_Shader(ShdDiffuseVS.Get_Handle());
  Stage(0, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE);
  Disable(1);
  Begin_Program_Pass(ViewProjection);
}

void ShdBumpDiffLevel1ImplClass::Render_Node(int, RenderContextClass& context) {
  Bind_Texture(0, Texture);
  Set_World_Constants(ViewProjection);
  Set_Shd_Light_Constants(context, Vector3(Ambient.x, Ambient.y, Ambient.z), Diffuse);
}

// ---------------------------------------------------------------------------------------------
// Bump diffuse, level 2: the normal map dotted with the tangent-space light in the fixed stages,
// drawn twice (front light, then the light from behind added).

Matrix4 ShdBumpDiffLevel2ImplClass::ViewProjection;

ShdBumpDiffLevel2ImplClass::ShdBumpDiffLevel2ImplClass(ShdDefClass* def) : ShdProgrammableImplClass(def) {
  const auto* d = static_cast<const ShdBumpDiffDefClass*>(def);
  Texture = Load_Texture(d->Texture);
  BumpTexture = Load_Texture(d->BumpTexture);
  Ambient = With_Alpha(d->Ambient, 1.0f);
  Diffuse = With_Alpha(d->Diffuse, 1.0f);
  BumpParams = Vector4(d->BumpScale, d->BumpBias, 0.0f, 0.0f);
}

ShdBumpDiffLevel2ImplClass::~ShdBumpDiffLevel2ImplClass() {
  Release(Texture);
  Release(BumpTexture);
}

// The bump map's dot product is replicated into alpha as well as colour. Stage 1 replaces the
// colour with texture times specular, so the dot product reaches the frame through alpha: the
// blend multiplies by it. With alpha 0.5, half the colour is written.
void ShdBumpDiffLevel2ImplClass::Begin_Pass(int pass, RenderContextClass&) {
  Set_Common_Program_States();
  DX8Wrapper::Set_Vertex_Shader(pass == 0 ? ShdBumpDot3VS.Get_Handle() : ShdBumpDot3BackVS.Get_Handle());
  Stage(0, D3DTA_TEXTURE, D3DTOP_DOTPRODUCT3, D3DTA_DIFFUSE);
  Alpha(0, D3DTA_CURRENT, D3DTOP_SELECTARG1);
  Stage(1, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_SPECULAR);
  // In pass 0 the smooth add joins diffuse alpha to the dot product as a + b - a * b, so 0.5 and
  // 0.5 give 0.75 and the sum cannot pass 1. Pass 1 keeps the dot product alone.
  Alpha(1, D3DTA_CURRENT, pass == 0 ? D3DTOP_ADDSMOOTH : D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  Disable(2);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // Pass 0 replaces what is in the frame, still scaled by its alpha, and pass 1 adds to it; the
  // passes must run in that order.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, pass == 0 ? D3DBLEND_ZERO : D3DBLEND_ONE);
  Begin_Program_Pass(ViewProjection);
}

void ShdBumpDiffLevel2ImplClass::Render_Node(int, RenderContextClass& context) {
  Bind_Texture(0, BumpTexture);
  Bind_Texture(1, Texture);
  Set_World_Constants(ViewProjection);
  Set_Shd_Light_Constants(context, Vector3(Ambient.x, Ambient.y, Ambient.z), Diffuse);
  Set_Shd_Constant(SHD_C_BUMP, BumpParams);
}

// ---------------------------------------------------------------------------------------------
// Bump diffuse, level 3: vertex and pixel programs; pass 1 is the projected pass.

Matrix4 ShdBumpDiffLevel3ImplClass::ViewProjection;

ShdBumpDiffLevel3ImplClass::ShdBumpDiffLevel3ImplClass(ShdDefClass* def) : ShdProgrammableImplClass(def) {
  const auto* d = static_cast<const ShdBumpDiffDefClass*>(def);
  Texture = Load_Texture(d->Texture);
  BumpTexture = Load_Texture(d->BumpTexture);
  // The diffuse alpha sent to the programs is 0 here, where levels 1 and 2 send 1. The ambient
  // alpha goes nowhere, since Render_Node passes on three components.
  Ambient = With_Alpha(d->Ambient, 0.0f);
  Diffuse = With_Alpha(d->Diffuse, 0.0f);
  BumpParams = Vector4(d->BumpScale, d->BumpBias, 0.0f, 0.0f);
}

ShdBumpDiffLevel3ImplClass::~ShdBumpDiffLevel3ImplClass() {
  Release(Texture);
  Release(BumpTexture);
}

// Null clears the target; Compute_Projection_Matrix then returns early and leaves the last matrix
// in place.
void ShdBumpDiffLevel3ImplClass::Set_Depth_Target(const DepthTargetStruct* target) {
  if (target) CurrentDepthTarget = *target;
  else CurrentDepthTarget.reset();
}

// Puts a node in exactly one of the two passes: pass 1 while its mesh is in the projected render,
// pass 0 otherwise. The matrix is computed here because Render_Node is not given the mesh.
bool ShdBumpDiffLevel3ImplClass::Begin_Node(ShdNodeMeshClass& mesh, RenderContextClass& context, int pass) {
  if (mesh.Is_Projected_Pass()) {
    if (pass == 1) Compute_Projection_Matrix(mesh, context);
    return pass == 1;
  }
  return pass == 0;
}

// Builds bias x source x view x node transform, which takes an object-space vertex through world
// and camera space to the depth target's texture space. The result lives in the implementation,
// which copied meshes share, so it holds for the node about to be drawn.
void ShdBumpDiffLevel3ImplClass::Compute_Projection_Matrix(ShdNodeMeshClass& mesh, RenderContextClass& context) {
  const Matrix4* source = mesh.Peek_Projection_Source_Matrix();
  if (!source || !CurrentDepthTarget) return;
  const DepthTargetStruct& t = *CurrentDepthTarget;
  const int bits = Depth_Format_Bits(t.Format);
  // The largest depth value of the format, 16777215 for 24 bits. Shifting a 32-bit value by 32 is
  // undefined in C++, hence the separate case.
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  // Scale and bias from projection space into texture space (half a texel off the corner), and
  // depth into the target's depth range.
  Matrix4 bias;
  // Maps x from -1..1 to 0..1 plus half a texel: at width 256, x = -1 gives 0.5 / 256, the centre
  // of the first texel. A zero width counts as 1 to avoid dividing by zero.
  bias[0] = Vector4(0.5f, 0.0f, 0.0f, 0.5f + 0.5f / float(t.Width ? t.Width : 1));
  // The negative scale flips y, because texture rows run downwards: y = 1 goes to the top row.
  bias[1] = Vector4(0.0f, -0.5f, 0.0f, 0.5f + 0.5f / float(t.Height ? t.Height : 1));
  bias[2] = Vector4(0.0f, 0.0f, float(mask), 0.0f);
  bias[3] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  Matrix4 texture_projection;
  Matrix4::Multiply(bias, *source, texture_projection);
  Matrix4 view_world;
  Matrix4::Multiply(Matrix4(context.Camera.Get_View_Matrix()), mesh.Get_Node_Transform(), view_world);
  Matrix4::Multiply(texture_projection, view_world, ProjectionMatrix);
}

// Both passes use a pixel program, so no texture-stage operations are set up as in the levels
// below.
void ShdBumpDiffLevel3ImplClass::Begin_Pass(int pass, RenderContextClass&) {
  if (pass == 0) {
    DX8Wrapper::Set_Vertex_Shader(ShdBumpVS.Get_Handle());
    DX8Wrapper::Set_Pixel_Shader(ShdBumpPS.Get_Handle());
  } else {
    DX8Wrapper::Set_Vertex_Shader(ShdProjectedVS.Get_Handle());
    DX8Wrapper::Set_Pixel_Shader(ShdProjectedPS.Get_Handle());
  }
  Begin_Program_Pass(ViewProjection);
}

void ShdBumpDiffLevel3ImplClass::Render_Node(int pass, RenderContextClass& context) {
  if (pass == 0) {
    Bind_Texture(0, BumpTexture);
    Bind_Texture(1, Texture);
  } else {
    // The projected pass samples the base texture from stage 0 and has no use for the bump map.
    Bind_Texture(0, Texture);
    Set_Rows(SHD_C_TEXTURE_PROJECTION, ProjectionMatrix);
  }
  Set_World_Constants(ViewProjection);
  Set_Shd_Light_Constants(context, Vector3(Ambient.x, Ambient.y, Ambient.z), Diffuse);
  Set_Shd_Constant(SHD_C_BUMP, BumpParams);
}

// ---------------------------------------------------------------------------------------------
// Bump specular, level 1: per-vertex diffuse and specular lighting; the texture's alpha masks
// the specular light where the stages allow it.

Matrix4 ShdBumpSpecLevel1ImplClass::ViewProjection;

ShdBumpSpecLevel1ImplClass::ShdBumpSpecLevel1ImplClass(ShdDefClass* def) : ShdProgrammableImplClass(def) {
  const auto* d = static_cast<const ShdBumpSpecDefClass*>(def);
  Texture = Load_Texture(d->Texture);
  Ambient = With_Alpha(d->Ambient, 1.0f);
  Diffuse = With_Alpha(d->Diffuse, 1.0f);
  Specular = With_Alpha(d->Specular, 1.0f);
}

ShdBumpSpecLevel1ImplClass::~ShdBumpSpecLevel1ImplClass() { Release(Texture); }

void ShdBumpSpecLevel1ImplClass::Begin_Pass(int, RenderContextClass& context) {
  Set_Common_Program_States();
  DX8Wrapper::Set_Vertex_Shader(ShdSpecularVS.Get_Handle());
  // The specular program needs the camera position; it is the same for every node, so it is set
  // once per pass.
  Set_Shd_Constant(SHD_C_EYE, Vector4(context.Camera.Get_Position(), 1.0f));
  if (Mod_Alpha_Add_Color()) {
    Stage(0, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE);
    // The next stage computes current colour + current alpha x specular, so current alpha has to
    // be the texture's: an alpha of 0.25 lets a quarter of the specular light through.
    Alpha(0, D3DTA_TEXTURE, D3DTOP_SELECTARG1);
    Stage(1, D3DTA_CURRENT, D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_SPECULAR);
    Alpha(1, D3DTA_CURRENT, D3DTOP_SELECTARG1);
    Disable(2);
  } else {
    // Without that operation the stages give texture times diffuse and read no specular colour.
    Stage(0, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE);
    Disable(1);
  }
  Begin_Program_Pass(ViewProjection);
}

void ShdBumpSpecLevel1ImplClass::Render_Node(int, RenderContextClass& context) {
  Bind_Texture(0, Texture);
  Set_World_Constants(ViewProjection);
  Set_Shd_Light_Constants(context, Vector3(Ambient.x, Ambient.y, Ambient.z), Diffuse, Specular);
}
