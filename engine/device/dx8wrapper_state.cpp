// DX8Wrapper, drawing side: the pending render-state record, the state caches, applying changes,
// drawing and the per-frame counters.

#include <algorithm>
#include <cstring>

#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_statistics.h"

// Sits between the engine and the Direct3D 8 device and keeps redundant state calls away from it.
// Engine setters write to a pending record and raise bits in RenderStateChanged; a draw call first
// turns the raised bits into device calls, then clears them and draws. Lower-level setters go
// straight to the device but skip values that match a cache of what was last sent. Draws from
// system-memory sorting buffers are first copied into shared dynamic buffers. Device calls and
// changes are counted along the way, for statistics kept per frame.
DX8Wrapper::RenderStateStruct DX8Wrapper::RenderState;
uint32_t DX8Wrapper::RenderStateChanged = 0;
// Last value set for each state, indexed by the state's number. Static storage starts at zero,
// which equals many real values, so Invalidate_Cached_Render_States has to run before a first set
// of 0 is sure to reach the device.
DWORD DX8Wrapper::RenderStates[256];
DWORD DX8Wrapper::TextureStageStates[MAX_TEXTURE_STAGES][32];
// Device textures as last bound, one COM reference held per non-null entry. They are separate from
// RenderState.Textures, which holds engine textures still waiting to be applied.
IDirect3DBaseTexture8* DX8Wrapper::Textures[MAX_TEXTURE_STAGES];
// World at index 0 and view at index 1, as last sent to the device; the pending matrices are
// compared with these.
Matrix4 DX8Wrapper::DX8Transforms[2];
// Which lights are on in the device. Both light paths, pending and direct, keep it up to date, so
// a light that is already off costs no call.
bool DX8Wrapper::CurrentDX8LightEnables[MAX_LIGHTS];
uint8_t DX8Wrapper::VertexShaderConstants[VERTEX_SHADER_CONSTANTS][16];
uint8_t DX8Wrapper::PixelShaderConstants[PIXEL_SHADER_CONSTANTS][16];
DWORD DX8Wrapper::Vertex_Shader = 0;
DWORD DX8Wrapper::Pixel_Shader = 0;
Matrix4 DX8Wrapper::ProjectionMatrix;
float DX8Wrapper::ZNear = 0.0f;
float DX8Wrapper::ZFar = 0.0f;
bool DX8Wrapper::DrawingEnabled = true;
// While this is true, Set_Shader raises its bit even for an unchanged shader.
bool DX8Wrapper::ShaderFullApply = true;
bool DX8Wrapper::StateLogging = false;

unsigned DX8Wrapper::matrix_changes, DX8Wrapper::material_changes, DX8Wrapper::vertex_buffer_changes,
    DX8Wrapper::index_buffer_changes, DX8Wrapper::light_changes, DX8Wrapper::texture_changes,
    DX8Wrapper::render_state_changes, DX8Wrapper::texture_stage_state_changes, DX8Wrapper::number_of_DX8_calls,
    DX8Wrapper::draw_calls;
// Snapshot of the previous frame's counters; it stays steady while the running ones grow.
unsigned DX8Wrapper::last_frame_matrix_changes, DX8Wrapper::last_frame_material_changes,
    DX8Wrapper::last_frame_vertex_buffer_changes, DX8Wrapper::last_frame_index_buffer_changes,
    DX8Wrapper::last_frame_light_changes, DX8Wrapper::last_frame_texture_changes,
    DX8Wrapper::last_frame_render_state_changes, DX8Wrapper::last_frame_texture_stage_state_changes,
    DX8Wrapper::last_frame_number_of_DX8_calls, DX8Wrapper::last_frame_draw_calls;

namespace {

// The device's row-vector matrix of an engine matrix (column vectors, translation in column 4).
D3DMATRIX To_D3D(const Matrix4& m) {
  // A transpose: the x translation at m[0][3] lands in d.m[3][0], the bottom row, where the
  // device's row-vector convention expects it.
  D3DMATRIX d;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d.m[r][c] = m[c][r];
  return d;
}

bool Is_Hardware(uint32_t type) { return type == BUFFER_TYPE_DX8 || type == BUFFER_TYPE_DYNAMIC_DX8; }
bool Is_Sorting(uint32_t type) { return type == BUFFER_TYPE_SORTING || type == BUFFER_TYPE_DYNAMIC_SORTING; }

// The cast is unchecked, so callers must first make sure from the recorded type that this is a
// hardware buffer and not a sorting one. Null passes through as null.
IDirect3DVertexBuffer8* D3D_Buffer(VertexBufferClass* vb) {
  return vb ? static_cast<DX8VertexBufferClass*>(vb)->Get_DX8_Vertex_Buffer() : nullptr;
}
IDirect3DIndexBuffer8* D3D_Buffer(IndexBufferClass* ib) {
  return ib ? static_cast<DX8IndexBufferClass*>(ib)->Get_DX8_Index_Buffer() : nullptr;
}

}  // namespace

void DX8Wrapper::Reset_Statistics() {
  matrix_changes = material_changes = vertex_buffer_changes = index_buffer_changes = light_changes =
      texture_changes = render_state_changes = texture_stage_state_changes = number_of_DX8_calls = draw_calls = 0;
}

void DX8Wrapper::Begin_Frame_Statistics() { Reset_Statistics(); }

// Only copies. The running counters go on until Begin_Frame_Statistics clears them, so calls made
// between two frames are in neither snapshot.
void DX8Wrapper::End_Frame_Statistics() {
  last_frame_matrix_changes = matrix_changes;
  last_frame_material_changes = material_changes;
  last_frame_vertex_buffer_changes = vertex_buffer_changes;
  last_frame_index_buffer_changes = index_buffer_changes;
  last_frame_light_changes = light_changes;
  last_frame_texture_changes = texture_changes;
  last_frame_render_state_changes = render_state_changes;
  last_frame_texture_stage_state_changes = texture_stage_state_changes;
  last_frame_number_of_DX8_calls = number_of_DX8_calls;
  last_frame_draw_calls = draw_calls;
}

unsigned DX8Wrapper::Get_Last_Frame_Polygons() { return FrameStatistics::Get_Last_Frame_Polygons(); }
unsigned DX8Wrapper::Get_Last_Frame_Vertices() { return FrameStatistics::Get_Last_Frame_Vertices(); }

DWORD DX8Wrapper::Convert_Color(const Vector3& color) {
  // Components outside 0..1 would carry into the neighbouring channel: clamp first.
  auto byte = [](float f) { return DWORD(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
  return (byte(color.x) << 16) | (byte(color.y) << 8) | byte(color.z);
}

// ---------------------------------------------------------------------------------------------
// Pending record.

void DX8Wrapper::Set_Shader(uint32_t shader) {
  if (shader != RenderState.Shader || ShaderFullApply) {
    RenderState.Shader = shader;
    RenderStateChanged |= SHADER_CHANGED;
  }
}

// The record owns one reference per bound texture. The new one is referenced before the old one is
// released, so an object kept alive only through the old texture cannot vanish in between. The
// device hears of the change at the next apply.
void DX8Wrapper::Set_Texture(unsigned stage, TextureBaseClass* texture) {
  if (REPORT_IF(stage >= unsigned(MAX_TEXTURE_STAGES))) return;
  if (texture == RenderState.Textures[stage]) return;
  if (texture) texture->Add_Ref();
  if (RenderState.Textures[stage]) RenderState.Textures[stage]->Release_Ref();
  RenderState.Textures[stage] = texture;
  // Texture bits are consecutive, so shifting the bit of stage 0 selects the bit of this stage.
  RenderStateChanged |= TEXTURE0_CHANGED << stage;
}

void DX8Wrapper::Set_Material(VertexMaterialBaseClass* material) {
  if (material == RenderState.material) return;
  if (material) material->Add_Ref();
  if (RenderState.material) RenderState.material->Release_Ref();
  RenderState.material = material;
  RenderStateChanged |= MATERIAL_CHANGED;
}

void DX8Wrapper::Set_Transform(D3DTRANSFORMSTATETYPE transform, const Matrix4& m) {
  if (transform == D3DTS_WORLD) {
    RenderState.world = m;
    // The identity bit has to go, or a later Set_World_Identity would return early and leave this
    // matrix in place.
    RenderStateChanged = (RenderStateChanged & ~uint32_t(WORLD_IDENTITY)) | WORLD_CHANGED;
  } else if (transform == D3DTS_VIEW) {
    RenderState.view = m;
    RenderStateChanged = (RenderStateChanged & ~uint32_t(VIEW_IDENTITY)) | VIEW_CHANGED;
  } else if (D3DDevice) {
    // Other transforms go to the device at once.
    const D3DMATRIX d = To_D3D(m);
    D3DDevice->SetTransform(transform, &d);
    Count_Device_Call();
    ++matrix_changes;
  }
}

// Returns the engine's own copies without asking the device. Transforms other than world, view and
// projection are not remembered, so for them the result is a default-constructed matrix.
void DX8Wrapper::Get_Transform(D3DTRANSFORMSTATETYPE transform, Matrix4& m) {
  if (transform == D3DTS_WORLD) m = RenderState.world;
  else if (transform == D3DTS_VIEW) m = RenderState.view;
  else if (transform == D3DTS_PROJECTION) m = ProjectionMatrix;
  else m = Matrix4();
}

// The identity bit tells that the pending matrix is already the identity. It outlives
// Apply_Render_State_Changes, so repeated calls cost nothing until another matrix is set.
void DX8Wrapper::Set_World_Identity() {
  if (RenderStateChanged & WORLD_IDENTITY) return;
  RenderState.world.Make_Identity();
  RenderStateChanged |= WORLD_IDENTITY | WORLD_CHANGED;
}

void DX8Wrapper::Set_View_Identity() {
  if (RenderStateChanged & VIEW_IDENTITY) return;
  RenderState.view.Make_Identity();
  RenderStateChanged |= VIEW_IDENTITY | VIEW_CHANGED;
}

// Only records the values for later queries. Set_Transform with D3DTS_PROJECTION is what reaches
// the device, and it does not update this copy, so a caller who needs both must do both.
void DX8Wrapper::Set_Projection(const Matrix4& projection, float znear, float zfar) {
  ProjectionMatrix = projection;
  ZNear = znear;
  ZFar = zfar;
}

// Two kinds of reference are held on a bound buffer: the ordinary one and an engine reference for
// being in the pending record. Both must be taken and dropped together. The dynamic range is reset
// for either stream, so a caller with an offset has to store it after this call.
void DX8Wrapper::Set_Vertex_Buffer(VertexBufferClass* vb, unsigned stream) {
  if (REPORT_IF(stream > 1)) return;
  RenderState.vba_offset = 0;
  RenderState.vba_count = 0;
  VertexBufferClass*& slot = RenderState.vertex_buffers[stream];
  if (slot) {
    slot->Release_Engine_Ref();
    slot->Release_Ref();
  }
  slot = vb;
  if (vb) {
    vb->Add_Ref();
    vb->Add_Engine_Ref();
    RenderState.vertex_buffer_types[stream] = vb->Type();
  } else {
    RenderState.vertex_buffer_types[stream] = BUFFER_TYPE_INVALID;
  }
  RenderStateChanged |= VERTEX_BUFFER_CHANGED;
}

// Follows the same double reference rule as the vertex buffers, and clears iba_offset for the same
// reason: only a dynamic buffer brings a start position, which is stored afterwards.
void DX8Wrapper::Set_Index_Buffer(IndexBufferClass* ib, unsigned short index_base_offset) {
  RenderState.iba_offset = 0;
  RenderState.index_base_offset = index_base_offset;
  if (RenderState.index_buffer) {
    RenderState.index_buffer->Release_Engine_Ref();
    RenderState.index_buffer->Release_Ref();
  }
  RenderState.index_buffer = ib;
  if (ib) {
    ib->Add_Ref();
    ib->Add_Engine_Ref();
    RenderState.index_buffer_type = ib->Type();
  } else {
    RenderState.index_buffer_type = BUFFER_TYPE_INVALID;
  }
  RenderStateChanged |= INDEX_BUFFER_CHANGED;
}

void DX8Wrapper::Set_Index_Base_Offset(unsigned short index_base_offset) {
  if (index_base_offset == RenderState.index_base_offset) return;
  RenderState.index_base_offset = index_base_offset;
  RenderStateChanged |= INDEX_BUFFER_CHANGED;
}

// Stream 1 is emptied, as a dynamic buffer feeds stream 0 alone. The type, offset and count come
// last because Set_Vertex_Buffer overwrites them with its own values.
void DX8Wrapper::Set_Dynamic_Vertex_Buffer(const VertexBufferLockClass& access) {
  Set_Vertex_Buffer(nullptr, 1);
  Set_Vertex_Buffer(access.Get_Vertex_Buffer(), 0);
  RenderState.vertex_buffer_types[0] = access.Get_Type();
  RenderState.vba_offset = access.Get_Start_Vertex();
  RenderState.vba_count = access.Get_Vertex_Count();
  // The index bit is needed too: the vertex offset reaches the device as part of the base vertex
  // given to SetIndices, not through SetStreamSource.
  RenderStateChanged |= VERTEX_BUFFER_CHANGED | INDEX_BUFFER_CHANGED;
}

void DX8Wrapper::Set_Dynamic_Index_Buffer(const IndexBufferLockClass& access, unsigned short index_base_offset) {
  Set_Index_Buffer(access.Get_Index_Buffer(), index_base_offset);
  // The type of the access replaces the one just stored from the buffer itself, so that drawing
  // sees the kind of access that was locked.
  RenderState.index_buffer_type = access.Get_Type();
  RenderState.iba_offset = access.Get_Index_Offset();
  RenderStateChanged |= INDEX_BUFFER_CHANGED;
}

D3DLIGHT8 DX8Wrapper::Build_D3D_Light(const DX8LightDescClass& l) {
  D3DLIGHT8 d{};
  switch (l.Type) {
    case DX8LightDescClass::POINT: d.Type = D3DLIGHT_POINT; break;
    case DX8LightDescClass::DIRECTIONAL: d.Type = D3DLIGHT_DIRECTIONAL; break;
    case DX8LightDescClass::SPOT: d.Type = D3DLIGHT_SPOT; break;
  }
  // Direct3D lights have no intensity of their own, so it is multiplied into each colour. Results
  // may exceed 1.
  auto color = [&l](const Vector3& c) {
    return D3DCOLORVALUE{c.x * l.Intensity, c.y * l.Intensity, c.z * l.Intensity, 1.0f};
  };
  d.Diffuse = color(l.Diffuse);
  d.Specular = color(l.Specular);
  d.Ambient = color(l.Ambient);
  d.Position = {l.Position.x, l.Position.y, l.Position.z};
  d.Direction = {l.SpotDirection.x, l.SpotDirection.y, l.SpotDirection.z};
  d.Range = l.FarAttenEnd;
  d.Falloff = l.SpotExponent;
  d.Theta = l.SpotAngle;
  d.Phi = l.SpotAngle;
  d.Attenuation0 = 1.0f;
  // A near start of 0 (the default) would give an infinite factor and a black light; no falloff then.
  const bool no_range = std::abs(l.FarAttenEnd - l.NearAttenStart) < 0.00001f;
  // Brightness falls as 1 / (1 + distance / start). A start of 50 gives a factor of 0.02, so the
  // light is at half strength 50 units away.
  d.Attenuation1 = (no_range || l.NearAttenStart <= 0.0f) ? 0.0f : 1.0f / l.NearAttenStart;
  d.Attenuation2 = 0.0f;
  return d;
}

void DX8Wrapper::Set_Light(unsigned index, const DX8LightDescClass* light) {
  if (REPORT_IF(index >= unsigned(MAX_LIGHTS))) return;
  if (light) {
    Set_Light(index, Build_D3D_Light(*light));
  } else {
    // Only the enable flag is cleared; the old description stays in the record but is not sent
    // while the light is off.
    RenderState.LightEnable[index] = false;
    RenderStateChanged |= LIGHT0_CHANGED << index;
  }
}

void DX8Wrapper::Set_Light(unsigned index, const D3DLIGHT8& light) {
  if (REPORT_IF(index >= unsigned(MAX_LIGHTS))) return;
  RenderState.Lights[index] = light;
  RenderState.LightEnable[index] = true;
  RenderStateChanged |= LIGHT0_CHANGED << index;
}

// Replaces the whole set of lights: the first ones come from the environment, the rest are
// switched off. Without an environment, or with enable false, the lights stay as they were. The
// ambient colour goes to the device at once, while the lights wait for the next apply.
void DX8Wrapper::Set_Light_Environment(const DX8LightEnvironmentDescClass* env, bool enable) {
  if (!enable || !env) return;
  Set_DX8_Render_State(D3DRS_AMBIENT, Convert_Color(env->Ambient));
  const int count = std::clamp(env->LightCount, 0, MAX_LIGHTS);
  for (int i = 0; i < count; ++i) {
    D3DLIGHT8 d{};
    d.Type = D3DLIGHT_DIRECTIONAL;
    d.Diffuse = {env->Diffuse[i].x, env->Diffuse[i].y, env->Diffuse[i].z, 0.0f};
    // A Direct3D light direction is the way the light travels; the environment stores the
    // opposite, hence the minus signs.
    d.Direction = {-env->Direction[i].x, -env->Direction[i].y, -env->Direction[i].z};
    Set_Light(unsigned(i), d);
  }
  for (int i = count; i < MAX_LIGHTS; ++i) Set_Light(unsigned(i), static_cast<const DX8LightDescClass*>(nullptr));
}

// Takes ordinary references only. Engine references belong to the pending record and are handled
// by Set_Render_State and the buffer setters, so a saved copy does not count as engine use.
void DX8Wrapper::RenderStateStruct::Add_Refs() const {
  if (material) material->Add_Ref();
  for (TextureBaseClass* t : Textures)
    if (t) t->Add_Ref();
  for (VertexBufferClass* vb : vertex_buffers)
    if (vb) vb->Add_Ref();
  if (index_buffer) index_buffer->Add_Ref();
}

void DX8Wrapper::RenderStateStruct::Release() {
  if (material) material->Release_Ref();
  material = nullptr;
  for (TextureBaseClass*& t : Textures) {
    if (t) t->Release_Ref();
    t = nullptr;
  }
  for (VertexBufferClass*& vb : vertex_buffers) {
    if (vb) vb->Release_Ref();
    vb = nullptr;
  }
  if (index_buffer) index_buffer->Release_Ref();
  index_buffer = nullptr;
}

// Saves the pending record. The target must be a separate record whose pointers are null or owned
// by it, since they are released before the copy. Structure assignment copies bare pointers, so
// the references are added right after. The caller must later call Release on the copy.
void DX8Wrapper::Get_Render_State(RenderStateStruct& state) {
  state.Release();
  state = RenderState;
  state.Add_Refs();
}

void DX8Wrapper::Set_Render_State(const RenderStateStruct& state) {
  if (&state == &RenderState) return;
  // New references are taken before the old are dropped. When both records share a buffer or
  // texture, the reverse order could destroy it halfway through.
  state.Add_Refs();
  for (VertexBufferClass* vb : state.vertex_buffers)
    if (vb) vb->Add_Engine_Ref();
  if (state.index_buffer) state.index_buffer->Add_Engine_Ref();
  for (VertexBufferClass* vb : RenderState.vertex_buffers)
    if (vb) vb->Release_Engine_Ref();
  if (RenderState.index_buffer) RenderState.index_buffer->Release_Engine_Ref();
  RenderState.Release();
  // The references added at the top now belong to the pending record; nothing more is counted
  // here.
  RenderState = state;
  // Assigned, not merged: the identity bits are dropped because the restored matrices can be
  // anything, and the rest is marked as changed. Unchanged matrices are still filtered out on
  // applying.
  RenderStateChanged = WORLD_CHANGED | VIEW_CHANGED | LIGHTS_CHANGED | TEXTURES_CHANGED | MATERIAL_CHANGED |
                       SHADER_CHANGED | VERTEX_BUFFER_CHANGED | INDEX_BUFFER_CHANGED;
}

// Goes through the setters rather than RenderStateStruct::Release, so the engine references are
// dropped too and the change bits are raised. Shader, matrices and lights are left alone.
void DX8Wrapper::Release_Render_State() {
  Set_Vertex_Buffer(nullptr, 0);
  Set_Vertex_Buffer(nullptr, 1);
  Set_Index_Buffer(nullptr, 0);
  Set_Material(nullptr);
  for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) Set_Texture(unsigned(i), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Caches.

void DX8Wrapper::Invalidate_Cached_Render_States() {
  for (DWORD& v : RenderStates) v = CACHE_MARKER;
  for (auto& stage : TextureStageStates)
    for (DWORD& v : stage) v = CACHE_MARKER;
  ShaderFullApply = true;
}

void DX8Wrapper::Set_DX8_Render_State(D3DRENDERSTATETYPE state, DWORD value) {
  if (REPORT_IF(unsigned(state) >= 256u)) return;
  if (RenderStates[state] == value) return;
  if (StateLogging) {
    StringClass name;
    Get_Render_State_Value_Name(name, state, value);
    Debug_Say("3D device", "state", TESS_SOURCE_NAME, __LINE__, "SetRenderState(%u, %s)", unsigned(state),
              name.Peek_Buffer());
  }
  // The cache is updated even without a device. A device created later therefore needs the caches
  // invalidated before these values can be sent again.
  RenderStates[state] = value;
  if (!D3DDevice) return;
  D3DDevice->SetRenderState(state, value);
  ++render_state_changes;
  Count_Device_Call();
}

// Same filter as for render states, with one cache row per stage. The range check guards the
// array, which has 32 slots per stage.
void DX8Wrapper::Set_DX8_Texture_Stage_State(unsigned stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  if (REPORT_IF(stage >= unsigned(MAX_TEXTURE_STAGES) || unsigned(state) >= 32u)) return;
  if (TextureStageStates[stage][state] == value) return;
  if (StateLogging) {
    StringClass name;
    Get_Texture_Stage_State_Value_Name(name, state, value);
    Debug_Say("3D device", "state", TESS_SOURCE_NAME, __LINE__, "SetTextureStageState(%u, %u, %s)", stage,
              unsigned(state), name.Peek_Buffer());
  }
  TextureStageStates[stage][state] = value;
  if (!D3DDevice) return;
  D3DDevice->SetTextureStageState(stage, state, value);
  ++texture_stage_state_changes;
  Count_Device_Call();
}

void DX8Wrapper::Set_DX8_Texture(unsigned stage, IDirect3DBaseTexture8* texture) {
  if (REPORT_IF(stage >= unsigned(MAX_TEXTURE_STAGES))) return;
  if (Textures[stage] == texture) return;
  // The cache keeps its own reference, taken before the old one is released. Null is valid and
  // unbinds the stage.
  if (texture) texture->AddRef();
  if (Textures[stage]) Textures[stage]->Release();
  Textures[stage] = texture;
  if (!D3DDevice) return;
  D3DDevice->SetTexture(stage, texture);
  ++texture_changes;
  Count_Device_Call();
}

// In Direct3D 8 the handle may also be a plain FVF code, which selects the fixed-function
// pipeline. Unlike the state caches, this one stays unchanged while there is no device.
void DX8Wrapper::Set_Vertex_Shader(DWORD handle) {
  if (handle == Vertex_Shader || !D3DDevice) return;
  Vertex_Shader = handle;
  D3DDevice->SetVertexShader(handle);
  Count_Device_Call();
}

void DX8Wrapper::Set_Pixel_Shader(DWORD handle) {
  if (handle == Pixel_Shader || !D3DDevice) return;
  Pixel_Shader = handle;
  D3DDevice->SetPixelShader(handle);
  Count_Device_Call();
}

namespace {

// Copies registers into a constant cache when they differ from it; true when the device must hear.
bool Update_Constants(uint8_t (*cache)[16], int limit, int reg, const void* data, int count) {
  if (REPORT_IF(reg < 0 || count <= 0 || reg + count > limit || !data)) return false;
  const size_t bytes = size_t(count) * 16;
  // The range is compared as a whole: one differing byte among four registers sends all four
  // again.
  if (std::memcmp(cache[reg], data, bytes) == 0) return false;
  std::memcpy(cache[reg], data, bytes);
  return true;
}

}  // namespace

void DX8Wrapper::Set_Vertex_Shader_Constant(int reg, const void* data, int count) {
  // The cache update comes first in the condition, so the values are remembered even when no
  // device is there to receive them.
  if (!Update_Constants(VertexShaderConstants, VERTEX_SHADER_CONSTANTS, reg, data, count) || !D3DDevice) return;
  D3DDevice->SetVertexShaderConstant(DWORD(reg), data, DWORD(count));
  Count_Device_Call();
}

void DX8Wrapper::Set_Pixel_Shader_Constant(int reg, const void* data, int count) {
  if (!Update_Constants(PixelShaderConstants, PIXEL_SHADER_CONSTANTS, reg, data, count) || !D3DDevice) return;
  D3DDevice->SetPixelShaderConstant(DWORD(reg), data, DWORD(count));
  Count_Device_Call();
}

// ---------------------------------------------------------------------------------------------
// Applying and drawing.

void DX8Wrapper::Apply_Render_State_Changes() {
  // The identity bits alone are no work to do: they describe the matrices and do not ask for a
  // call.
  if ((RenderStateChanged & ~uint32_t(WORLD_IDENTITY | VIEW_IDENTITY)) == 0 || !D3DDevice) return;

  if (RenderStateChanged & SHADER_CHANGED) {
    if (DX8Hooks.Apply_Shader) DX8Hooks.Apply_Shader(RenderState.Shader);
  }

  // The hardware's texture limit is respected, so a stage the device lacks is never addressed.
  // Without caps no texture is applied.
  const int stages = CurrentCaps ? std::min(CurrentCaps->Get_Max_Textures_Per_Pass(), int(MAX_TEXTURE_STAGES)) : 0;
  for (int i = 0; i < stages; ++i) {
    if (!(RenderStateChanged & (TEXTURE0_CHANGED << i))) continue;
    if (RenderState.Textures[i]) {
      RenderState.Textures[i]->Apply(unsigned(i));
    } else if (Textures[i]) {
      // The reference held by the cache must be dropped along with the binding, or the texture
      // would leak.
      Textures[i]->Release();
      Textures[i] = nullptr;
      D3DDevice->SetTexture(DWORD(i), nullptr);
      Count_Device_Call();
      ++texture_changes;
    }
  }

  if (RenderStateChanged & MATERIAL_CHANGED) {
    if (RenderState.material) RenderState.material->Apply();
    else if (DX8Hooks.Apply_Null_Material) DX8Hooks.Apply_Null_Material();
    ++material_changes;
  }

  if (RenderStateChanged & LIGHTS_CHANGED) Apply_Light_Changes();

  // World and view: sent when the pending matrix differs from the device's copy in any float.
  auto send_transform = [](const Matrix4& pending, Matrix4& sent, D3DTRANSFORMSTATETYPE which) {
    // Setting the same matrix again raises the bit but ends here, which makes repeated world or
    // view sets cheap.
    if (pending == sent) return;
    sent = pending;
    const D3DMATRIX d = To_D3D(pending);
    D3DDevice->SetTransform(which, &d);
    Count_Device_Call();
    ++matrix_changes;
  };
  if (RenderStateChanged & WORLD_CHANGED) send_transform(RenderState.world, DX8Transforms[0], D3DTS_WORLD);
  if (RenderStateChanged & VIEW_CHANGED) send_transform(RenderState.view, DX8Transforms[1], D3DTS_VIEW);

  if (RenderStateChanged & VERTEX_BUFFER_CHANGED) {
    for (unsigned s = 0; s < 2; ++s) {
      VertexBufferClass* vb = RenderState.vertex_buffers[s];
      const uint32_t type = RenderState.vertex_buffer_types[s];
      if (!vb) {
        D3DDevice->SetStreamSource(s, nullptr, 0);
        Count_Device_Call();
        ++vertex_buffer_changes;
      } else if (Is_Hardware(type)) {
        D3DDevice->SetStreamSource(s, D3D_Buffer(vb), vb->FVF_Info().Get_FVF_Size());
        Count_Device_Call();
        ++vertex_buffer_changes;
        // A buffer with an FVF code selects the matching fixed-function vertex format. With code 0
        // the current vertex shader stays in force.
        if (vb->FVF_Info().Get_FVF() != 0) Set_Vertex_Shader(vb->FVF_Info().Get_FVF());
      }
    }
  }

  if ((RenderStateChanged & INDEX_BUFFER_CHANGED) && !Is_Sorting(RenderState.index_buffer_type)) {
    if (RenderState.index_buffer) {
      // The base vertex is added by the device to each index. A dynamic range starting at vertex
      // 100 with an index base of 20 gives 120, so index 0 reads vertex 120.
      D3DDevice->SetIndices(D3D_Buffer(RenderState.index_buffer),
                            UINT(uint16_t(RenderState.vba_offset + RenderState.index_base_offset)));
    } else {
      D3DDevice->SetIndices(nullptr, 0);
    }
    Count_Device_Call();
    ++index_buffer_changes;
  }

  // Everything has been dealt with except the identity bits, which must survive for the early
  // returns in Set_World_Identity and Set_View_Identity.
  RenderStateChanged &= WORLD_IDENTITY | VIEW_IDENTITY;
}

// Sets a light right away, past the pending record. A pending change of the same light will
// replace it at the next apply.
void DX8Wrapper::Set_DX8_Light(unsigned index, const D3DLIGHT8* light) {
  if (REPORT_IF(index >= unsigned(MAX_LIGHTS)) || !D3DDevice) return;
  if (light) {
    D3DDevice->SetLight(index, light);
    D3DDevice->LightEnable(index, TRUE);
    Count_Device_Call();
    Count_Device_Call();
    CurrentDX8LightEnables[index] = true;
    ++light_changes;
  } else if (CurrentDX8LightEnables[index]) {
    D3DDevice->LightEnable(index, FALSE);
    Count_Device_Call();
    CurrentDX8LightEnables[index] = false;
    ++light_changes;
  }
}

// Uses the device without a check; Apply_Render_State_Changes has already made sure that there is
// one.
void DX8Wrapper::Apply_Light_Changes() {
  for (unsigned i = 0; i < unsigned(MAX_LIGHTS); ++i) {
    if (!(RenderStateChanged & (LIGHT0_CHANGED << i))) continue;
    if (RenderState.LightEnable[i]) {
      D3DDevice->SetLight(i, &RenderState.Lights[i]);
      D3DDevice->LightEnable(i, TRUE);
      Count_Device_Call();
      Count_Device_Call();
      CurrentDX8LightEnables[i] = true;
      ++light_changes;
    } else if (CurrentDX8LightEnables[i]) {
      // Reached only when the device still has this light on, so switching off an unused light
      // makes no call.
      D3DDevice->LightEnable(i, FALSE);
      Count_Device_Call();
      CurrentDX8LightEnables[i] = false;
      ++light_changes;
    }
  }
}

void DX8Wrapper::Draw_Triangles(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                                unsigned vertex_count) {
  Draw(D3DPT_TRIANGLELIST, start_index, polygon_count, min_vertex_index, vertex_count);
}

void DX8Wrapper::Draw_Triangles(uint32_t buffer_type, unsigned start_index, unsigned polygon_count,
                                unsigned min_vertex_index, unsigned vertex_count) {
  // Sorting triangles are handed to the hook instead of being drawn now, and the pending state is
  // not applied on this path.
  if (Is_Sorting(buffer_type)) {
    if (DX8Hooks.Sorting_Insert_Triangles)
      DX8Hooks.Sorting_Insert_Triangles(start_index, polygon_count, min_vertex_index, vertex_count);
    return;
  }
  Draw(D3DPT_TRIANGLELIST, start_index, polygon_count, min_vertex_index, vertex_count);
}

void DX8Wrapper::Draw_Strip(unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                            unsigned vertex_count) {
  Draw(D3DPT_TRIANGLESTRIP, start_index, polygon_count, min_vertex_index, vertex_count);
}

void DX8Wrapper::Draw(D3DPRIMITIVETYPE type, unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                      unsigned vertex_count) {
  // Comes before the test of DrawingEnabled, so the device state stays current even while drawing
  // is switched off.
  Apply_Render_State_Changes();
  if (!DrawingEnabled || !D3DDevice) return;

  const uint32_t vb_type = RenderState.vertex_buffer_types[0];
  const uint32_t ib_type = RenderState.index_buffer_type;
  // Fewer than three vertices cannot form a triangle, so such a count, usually 0, means the whole
  // bound range. A dynamic buffer uses its locked count. Otherwise it is what remains after the
  // offsets: 1000 vertices with an index base of 200 leave 800, and a negative rest becomes 0.
  if (vertex_count < 3) {
    min_vertex_index = 0;
    if (vb_type == BUFFER_TYPE_DYNAMIC_DX8 || vb_type == BUFFER_TYPE_DYNAMIC_SORTING) {
      vertex_count = RenderState.vba_count;
    } else if (RenderState.vertex_buffers[0]) {
      const int whole = int(RenderState.vertex_buffers[0]->Get_Vertex_Count()) - RenderState.vba_offset -
                        RenderState.index_base_offset;
      vertex_count = whole > 0 ? unsigned(whole) : 0;
    }
  }

  // Vertices and indices must be of the same kind. A mix of hardware and sorting buffers, or a
  // missing buffer, draws nothing.
  if (Is_Hardware(vb_type) && Is_Hardware(ib_type)) {
    // A buffer whose device buffer could not be made draws nothing.
    if (!D3D_Buffer(RenderState.vertex_buffers[0]) || !D3D_Buffer(RenderState.index_buffer)) return;
    FrameStatistics::Record_Draw_Statistics(polygon_count, vertex_count, RenderState.Shader);
    ++draw_calls;
    const HRESULT hr = D3DDevice->DrawIndexedPrimitive(type, min_vertex_index, vertex_count,
                                                       start_index + RenderState.iba_offset, polygon_count);
    Count_Device_Call();
    if (FAILED(hr)) Report_DX8_Error("DrawIndexedPrimitive", hr);
  } else if (Is_Sorting(vb_type) && Is_Sorting(ib_type)) {
    Draw_Sorting_IB_VB(type, start_index, polygon_count, min_vertex_index, vertex_count);
  }
}

// Copies just the vertices and indices of this draw into the shared dynamic buffers and draws from
// there. The device is set up directly, past the pending record, so what the caller bound stays
// bound in the engine's view.
void DX8Wrapper::Draw_Sorting_IB_VB(D3DPRIMITIVETYPE type, unsigned start_index, unsigned polygon_count,
                                   unsigned min_vertex_index, unsigned vertex_count) {
  auto* svb = static_cast<SortingVertexBufferClass*>(RenderState.vertex_buffers[0]);
  auto* sib = static_cast<SortingIndexBufferClass*>(RenderState.index_buffer);
  if (REPORT_IF(!svb || !sib)) return;
  // The copy starts at the lowest vertex used. With a base of 100, no dynamic offset and a minimum
  // of 20, it begins at vertex 120.
  const unsigned first_vertex = unsigned(RenderState.index_base_offset) + RenderState.vba_offset + min_vertex_index;
  unsigned index_count = 0;
  // Ten triangles need 30 indices as a list, but only 12 as a strip or fan. Other primitive types
  // keep a count of 0 and are refused below.
  if (type == D3DPT_TRIANGLELIST) index_count = polygon_count * 3;
  else if (type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) index_count = polygon_count + 2;
  const unsigned first_index = unsigned(RenderState.iba_offset) + start_index;
  // Ranges outside the bound buffers would copy foreign memory; such a draw is refused.
  if (REPORT_IF(vertex_count == 0 || vertex_count > 0xFFFF || first_vertex + vertex_count > svb->Get_Vertex_Count() ||
                index_count == 0 || index_count > 0xFFFF || first_index + index_count > sib->Get_Index_Count()))
    return;

  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, (unsigned short)vertex_count);
  {
    // The block ends the write lock before the buffer is handed to the device.
    VertexBufferLockClass::WriteLockClass lock(&vertices);
    VertexFormatXYZNDUV2* dst = lock.Get_Formatted_Vertex_Array();
    if (!dst) return;
    std::memcpy(dst, svb->Get_Sorting_Vertex_Buffer() + first_vertex, vertex_count * sizeof(VertexFormatXYZNDUV2));
  }
  auto* shared_vb = static_cast<DX8VertexBufferClass*>(vertices.Get_Vertex_Buffer());
  D3DDevice->SetStreamSource(0, shared_vb->Get_DX8_Vertex_Buffer(), shared_vb->FVF_Info().Get_FVF_Size());
  Count_Device_Call();
  Set_Vertex_Shader(SORTING_FVF);
  ++vertex_buffer_changes;

  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, (unsigned short)index_count);
  {
    IndexBufferLockClass::WriteLockClass lock(&indices);
    unsigned short* dst = lock.Get_Index_Array();
    if (!dst) return;
    const unsigned short* src = sib->Get_Sorting_Index_Buffer() + first_index;
    // The copied vertices start at 0, so each index is shifted down by the same minimum: index 25
    // with a minimum of 20 becomes 5.
    for (unsigned i = 0; i < index_count; ++i) dst[i] = (unsigned short)(src[i] - min_vertex_index);
  }
  auto* shared_ib = static_cast<DX8IndexBufferClass*>(indices.Get_Index_Buffer());
  // The start vertex within the shared buffer is passed as the base, so the indices can stay
  // relative to this draw.
  D3DDevice->SetIndices(shared_ib->Get_DX8_Index_Buffer(), vertices.Get_Start_Vertex());
  Count_Device_Call();
  ++index_buffer_changes;
  ++draw_calls;
  const HRESULT hr =
      D3DDevice->DrawIndexedPrimitive(type, 0, vertex_count, indices.Get_Index_Offset(), polygon_count);
  Count_Device_Call();
  if (FAILED(hr)) Report_DX8_Error("DrawIndexedPrimitive", hr);
  FrameStatistics::Record_Draw_Statistics(polygon_count, vertex_count, RenderState.Shader);
  // The device's stream and indices now differ from the pending ones: send them again next time.
  RenderStateChanged |= VERTEX_BUFFER_CHANGED | INDEX_BUFFER_CHANGED;
}

void DX8Wrapper::Begin_Scene() {
  if (REPORT_IF(!D3DDevice)) return;
  // The hook runs before the scene opens, outside the BeginScene and EndScene pair.
  if (DX8Hooks.Browser_Pre_Scene) DX8Hooks.Browser_Pre_Scene();
  D3DDevice->BeginScene();
  Count_Device_Call();
}

void DX8Wrapper::Clear(bool clear_color, bool clear_z_stencil, const Vector3& color, float z, unsigned stencil) {
  if (REPORT_IF(!D3DDevice)) return;
  // Asking to clear stencil on a depth format that has none makes the Direct3D call fail as a
  // whole, so the format of the bound depth surface is looked up first.
  bool has_stencil = false;
  IDirect3DSurface8* depth = nullptr;
  if (SUCCEEDED(D3DDevice->GetDepthStencilSurface(&depth)) && depth) {
    D3DSURFACE_DESC desc;
    if (SUCCEEDED(depth->GetDesc(&desc)))
      has_stencil = desc.Format == D3DFMT_D15S1 || desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D24X4S4;
    // GetDepthStencilSurface adds a reference, which has to be given back on each call.
    depth->Release();
  }
  Count_Device_Call();
  DWORD flags = 0;
  if (clear_color) flags |= D3DCLEAR_TARGET;
  if (clear_z_stencil) flags |= D3DCLEAR_ZBUFFER;
  if (clear_z_stencil && has_stencil) flags |= D3DCLEAR_STENCIL;
  if (flags == 0) return;
  D3DDevice->Clear(0, nullptr, flags, Convert_Color(color), z, stencil);
  Count_Device_Call();
}

void DX8Wrapper::Set_Viewport(const D3DVIEWPORT8* viewport) {
  if (REPORT_IF(!D3DDevice || !viewport)) return;
  D3DDevice->SetViewport(viewport);
  Count_Device_Call();
}

// Brings the device to a known base. The states pass through the caches, so only differences are
// sent; call Invalidate_Cached_Render_States first when the device may not match them.
void DX8Wrapper::Apply_Default_State() {
  Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  Set_DX8_Render_State(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  Set_DX8_Render_State(D3DRS_ZWRITEENABLE, TRUE);
  Set_DX8_Render_State(D3DRS_ALPHATESTENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Set_DX8_Render_State(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_CW);
  Set_DX8_Render_State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  Set_DX8_Render_State(D3DRS_ALPHAREF, 0);
  Set_DX8_Render_State(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
  Set_DX8_Render_State(D3DRS_DITHERENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_FOGENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_SPECULARENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_ZBIAS, 0);
  Set_DX8_Render_State(D3DRS_STENCILENABLE, FALSE);
  Set_DX8_Render_State(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  Set_DX8_Render_State(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  Set_DX8_Render_State(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Set_DX8_Render_State(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Set_DX8_Render_State(D3DRS_STENCILREF, 0);
  Set_DX8_Render_State(D3DRS_STENCILMASK, 0xFFFFFFFF);
  Set_DX8_Render_State(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  Set_DX8_Render_State(D3DRS_TEXTUREFACTOR, 0);
  Set_DX8_Render_State(D3DRS_CLIPPING, TRUE);
  Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  Set_DX8_Render_State(D3DRS_COLORVERTEX, TRUE);
  Set_DX8_Render_State(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
  // 15 is the sum of the red, green, blue and alpha bits (1, 2, 4 and 8), so writes reach every
  // channel.
  Set_DX8_Render_State(D3DRS_COLORWRITEENABLE, 15);
  Set_DX8_Render_State(D3DRS_BLENDOP, D3DBLENDOP_ADD);

  const int stages = CurrentCaps ? std::min(CurrentCaps->Get_Max_Textures_Per_Pass(), int(MAX_TEXTURE_STAGES)) : 0;
  for (int i = 0; i < stages; ++i) {
    const unsigned s = unsigned(i);
    Set_DX8_Texture_Stage_State(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Set_DX8_Texture_Stage_State(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Set_DX8_Texture_Stage_State(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Set_DX8_Texture_Stage_State(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    Set_DX8_Texture_Stage_State(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Set_DX8_Texture_Stage_State(s, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Each stage reads the coordinate set of its own number.
    Set_DX8_Texture_Stage_State(s, D3DTSS_TEXCOORDINDEX, s);
    Set_DX8_Texture_Stage_State(s, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    Set_DX8_Texture_Stage_State(s, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    Set_DX8_Texture_Stage_State(s, D3DTSS_BORDERCOLOR, 0);
    Set_DX8_Texture_Stage_State(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Textures and the material go through the pending record, so they take effect at the next
    // apply, whereas the stage states above are sent at once.
    Set_Texture(s, nullptr);
  }
  Set_Material(nullptr);
  // One block of zeros serves both calls, so there must be no more pixel constants than vertex
  // constants, or the second call would read past its end.
  const uint8_t zeros[VERTEX_SHADER_CONSTANTS * 16] = {};
  Set_Vertex_Shader_Constant(0, zeros, VERTEX_SHADER_CONSTANTS);
  Set_Pixel_Shader_Constant(0, zeros, PIXEL_SHADER_CONSTANTS);
  Set_Vertex_Shader(SORTING_FVF);
  // Handle 0 means no pixel shader: the texture stage states decide the pixel colour.
  Set_Pixel_Shader(0);
}
