/*
 * Draws a height field as one flat grid that the graphics adapter raises itself. The constructor
 * reads the clamped settings, tests the adapter, and then builds in a fixed order: textures,
 * height samples, their copy into the displacement format, grid buffers, vertex program. Render
 * derives one grid-to-clip matrix per call and uses it twice, as constants for the vertex program
 * and as side planes that Flag_Visible_Cells turns into per-vertex flags before the draw. Part of
 * the drawing goes straight to the device, so Render has to hand buffers, program and transforms
 * back to the wrapper when it ends. A single instance lives behind the free functions at the
 * bottom.
 */
#include "app/Client/world/dmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/registry.h"
#include "app/Client/world/heightmap.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/matrix4.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

// Owns the instance. Its destructor releases device objects and calls the wrapper, so
// Destroy_Displacement_Map belongs before the device is shut down.
std::unique_ptr<DisplacementMapClass> TheDisplacementMap;

// The vertex declaration: a block of four constant vectors from c0, the adapter's displacement escape
// block, then stream 0 with input registers 0 (3 floats), 3 (4), 7 (4) and 8 (2).
constexpr DWORD DECLARATION[] = {
    0x88000000u, 0x7FF4614Du, 0x7FF86F72u, 0x7FF47845u, 0x7FD02E31u, 0x7FFF0001u, 0x00000001u,
    0x00000011u, 0x00000000u, 0x7FFF0002u, 0x7FFE0001u, 0x00000004u, 0x00000000u, 0xFFF4614Du,
    0xFFF86F72u, 0xFFF47845u, 0xFFD02E31u, 0x20000000u, 0x40020000u, 0x40030003u, 0x40030007u,
    0x40010008u, 0xFFFFFFFFu,
};

// Position plus the normalised direction times c5.x times the displacement; the product matrix in
// c6..c9; linear fog 1 - (z - start) / (end - start) from c10 and c11.
constexpr char SHADER_TEXT[] =
    "vs.1.1\n"
    "dp3 r0.x, v3, v3\n"
    "rsq r0.x, r0.x\n"
    "mul r1.xyz, v3.xyz, r0.x\n"
    "mul r1.xyz, r1.xyz, c5.x\n"
    "mov r2, v0\n"
    "mad r2.xyz, r1.xyz, v3.w, v0.xyz\n"
    "mov r2.w, c11.y\n"
    "m4x4 r3, r2, c6\n"
    "mov oPos, r3\n"
    "mov oT0.xy, v7.xy\n"
    "mov oT1, v8\n"
    "add r4.x, r3.z, -c10.x\n"
    "rcp r5.x, c10.z\n"
    "mul r4.x, r4.x, r5.x\n"
    "add oFog.x, c11.y, -r4.x\n";

// The engine's matrices act on column vectors; Direct3D's on row vectors.
D3DXMATRIX To_Row_Vectors(const Matrix4& m) {
  // Transposes: element (r, c) of the engine matrix lands in m[c][r]. A translation held in the w
  // components of the first three engine rows thus ends up in the fourth Direct3D row, where
  // row-vector products expect it. From_Row_Vectors is the exact inverse.
  D3DXMATRIX out;
  for (int r = 0; r < 4; ++r) {
    out.m[0][r] = m[r].x;
    out.m[1][r] = m[r].y;
    out.m[2][r] = m[r].z;
    out.m[3][r] = m[r].w;
  }
  return out;
}
Matrix4 From_Row_Vectors(const D3DXMATRIX& d) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r) m[r] = Vector4(d.m[0][r], d.m[1][r], d.m[2][r], d.m[3][r]);
  return m;
}

// Direct3D 8 passes float render states as DWORDs holding the float's bits. A numeric cast would
// convert the integer instead, and memcpy reinterprets the bits without breaking the aliasing
// rules.
float Float_From_Bits(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Rounds down by doubling: 300 gives 256, 256 stays 256, and anything below 2 gives 1. The
// doubling would overflow an int for values of 2^30 and up; Read_Settings passes at most 2^14.
int Power_Of_Two_At_Most(int value) {
  int p = 1;
  while (p * 2 <= value) p *= 2;
  return p;
}

// Reports and returns, without changing the flow. Callers that can't go on after a failure must
// test the result themselves.
void Report_Failure(const char* what, HRESULT hr) {
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error(what, hr);
}

}  // namespace

// A key that can't be opened leaves the defaults of SettingsStruct in place. The two sizes are
// clamped further down, while TessellationRate is passed on as read.
DisplacementMapClass::SettingsStruct DisplacementMapClass::Read_Settings() {
  SettingsStruct s;
  RegistryClass registry(REGISTRY_KEY, true);
  if (registry.Is_Open()) {
    s.Enabled = registry.Get_Int("DisplacementMappingEnabled", 1) != 0;
    s.BaseTessellationSize = registry.Get_Int("BaseTessellationSize", 16);
    s.DisplacementMapSize = registry.Get_Int("DisplacementMapSize", 256);
    s.TessellationRate = float(registry.Get_Int("TessellationRate", 80000));
  }
  // The sizes drive allocations and 16-bit indices.
  s.BaseTessellationSize = std::clamp(s.BaseTessellationSize, MIN_TESSELLATION_SIZE, MAX_TESSELLATION_SIZE);
  // Stands as the limit when there is no Direct3D object or its caps can't be read. A limit
  // reported by the device replaces it, itself capped at 16384.
  int largest = 2048;
  if (IDirect3D8* d3d = DX8Wrapper::_Get_D3D8()) {
    D3DCAPS8 caps{};
    if (SUCCEEDED(d3d->GetDeviceCaps(UINT(std::max(DX8Wrapper::Get_Current_Adapter(), 0)), D3DDEVTYPE_HAL, &caps)) &&
        caps.MaxTextureWidth > 0)
      largest = int(std::min<DWORD>(caps.MaxTextureWidth, 1u << 14));
  }
  // Clamping comes first, so rounding down can't exceed the device limit: a registry value of 1000
  // becomes 512, and zero or a negative value becomes 1.
  s.DisplacementMapSize = Power_Of_Two_At_Most(std::clamp(s.DisplacementMapSize, 1, largest));
  return s;
}

// Any failed query counts as "not supported", so the caller needs no error path of its own. It
// needs an existing device, which means the instance must be created after device setup.
bool DisplacementMapClass::Adapter_Has_Displacement_Mapping() {
  IDirect3D8* d3d = DX8Wrapper::_Get_D3D8();
  if (d3d == nullptr || DX8Wrapper::_Get_D3D_Device8() == nullptr) return false;
  // A negative current adapter is treated as adapter 0, since the cast to UINT would otherwise
  // turn it into a huge index.
  const UINT adapter = UINT(std::max(DX8Wrapper::Get_Current_Adapter(), 0));
  D3DADAPTER_IDENTIFIER8 id{};
  if (FAILED(d3d->GetAdapterIdentifier(adapter, 0, &id)) || id.VendorId != ADAPTER_VENDOR_ID) return false;
  D3DCAPS8 caps{};
  if (FAILED(d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps))) return false;
  // The low word holds major and minor version; the mask drops the marker bits Direct3D keeps in
  // the high word. The test is for equality, so a higher version is refused too.
  return (caps.PixelShaderVersion & 0xFFFF) == PIXEL_SHADER_VERSION;
}

// Enabled ends up true only if the registry switch, a height map and the adapter test all agree.
// Otherwise the object stays an empty shell with zero counts and null resources, which Render and
// the destructor both leave alone.
DisplacementMapClass::DisplacementMapClass(HeightMapClass* height_map, float x_detail, float y_detail)
    : HeightMap(height_map) {
  Active = true;
  TessellationRate = 80000.0f;
  const SettingsStruct settings = Read_Settings();
  Enabled = settings.Enabled;
  BaseTessellationSize = settings.BaseTessellationSize;
  DisplacementMapSize = settings.DisplacementMapSize;
  TessellationRate = settings.TessellationRate;
  Enabled = Enabled && HeightMap != nullptr && Adapter_Has_Displacement_Mapping();
  if (!Enabled) {
    Active = false;
    return;
  }
  // The order matters: the fill needs the textures, the copy needs the filled and filtered levels,
  // and Create_Grid sets the counts and cells that Flag_Visible_Cells walks later.
  Create_Textures();
  Fill_Height_Texture();
  Copy_To_Displacement_Map();
  Create_Grid(x_detail, y_detail);
  Create_Shader();
}

// Each resource is tested on its own because any of the creation steps may have failed and left a
// null pointer or a zero handle.
DisplacementMapClass::~DisplacementMapClass() {
  if (!Enabled) return;
  if (DisplacementMap) DisplacementMap->Release();
  if (HeightTexture) HeightTexture->Release();
  if (VertexBuffer) VertexBuffer->Release();
  if (IndexBuffer) IndexBuffer->Release();
  if (VertexShader != 0) {
    if (IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8()) {
      // The program is unbound through the wrapper before it is deleted, so the wrapper doesn't go
      // on holding a dead handle as its current one.
      if (DX8Wrapper::Get_Vertex_Shader() == VertexShader) DX8Wrapper::Set_Vertex_Shader(0);
      device->DeleteVertexShader(VertexShader);
    }
  }
}

// A level count of 0 asks for the full mip chain, for example nine levels from 256 down to 1. The
// managed L8 texture is the one that gets filled and filtered; Copy_To_Displacement_Map then moves
// its bytes into the texture that is bound for drawing.
void DisplacementMapClass::Create_Textures() {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  const UINT size = UINT(DisplacementMapSize);
  Report_Failure("CreateTexture (displacement map)",
                 device->CreateTexture(size, size, 0, 0, DISPLACEMENT_FORMAT, D3DPOOL_DEFAULT, &DisplacementMap));
  Report_Failure("D3DXCreateTexture (height texture)",
                 D3DXCreateTexture(device, size, size, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &HeightTexture));
}

void DisplacementMapClass::Fill_Height_Texture() {
  if (HeightTexture == nullptr) return;
  // Nearest-sample scaling: with a Width of 128 and a 256 texture the ratio is 0.5, so texel 5
  // reads sample 2. The same ratio serves both axes, which treats the height field as square.
  const float ratio = float(HeightMap->Width) / float(DisplacementMapSize);
  D3DLOCKED_RECT rect{};
  const HRESULT hr = HeightTexture->LockRect(0, &rect, nullptr, 0);
  Report_Failure("LockRect (height texture)", hr);
  if (FAILED(hr)) return;
  auto* bytes = static_cast<uint8_t*>(rect.pBits);
  for (int y = 0; y < DisplacementMapSize; ++y)
    for (int x = 0; x < DisplacementMapSize; ++x)
      bytes[size_t(y) * size_t(rect.Pitch) + size_t(x)] =
          HeightMap->Get_Sample_Low_Byte(int(float(x) * ratio), int(float(y) * ratio));
  // Level 0 has to be unlocked before the filter call, which accesses the levels itself and builds
  // the smaller ones from level 0.
  HeightTexture->UnlockRect(0);
  Report_Failure("D3DXFilterTexture (height texture)", D3DXFilterTexture(HeightTexture, nullptr, 0, D3DX_FILTER_BOX));
}

// Copies raw bytes, one per texel, without converting between the formats. A level that can't be
// described or locked is skipped and the others still go through.
void DisplacementMapClass::Copy_To_Displacement_Map() {
  if (HeightTexture == nullptr || DisplacementMap == nullptr) return;
  const DWORD levels = std::min(HeightTexture->GetLevelCount(), DisplacementMap->GetLevelCount());
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    if (FAILED(HeightTexture->GetLevelDesc(level, &desc))) continue;
    D3DLOCKED_RECT from{}, to{};
    HRESULT hr = HeightTexture->LockRect(level, &from, nullptr, D3DLOCK_READONLY);
    Report_Failure("LockRect (height texture level)", hr);
    if (FAILED(hr)) continue;
    hr = DisplacementMap->LockRect(level, &to, nullptr, 0);
    Report_Failure("LockRect (displacement map level)", hr);
    if (SUCCEEDED(hr)) {
      // The two textures may pad their rows differently, so rows are copied one at a time, each
      // side advancing by its own pitch. The length is held to the smaller pitch so that neither
      // row is overrun.
      const size_t row = std::min<size_t>(desc.Width, size_t(std::min(from.Pitch, to.Pitch)));
      for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<uint8_t*>(to.pBits) + size_t(y) * size_t(to.Pitch),
                    static_cast<const uint8_t*>(from.pBits) + size_t(y) * size_t(from.Pitch), row);
      DisplacementMap->UnlockRect(level);
    }
    // Runs even when the displacement level could not be locked, because the height level was
    // locked by then.
    HeightTexture->UnlockRect(level);
  }
}

// Vertices are stored row by row, so (x, y) has index y * c + x; the index and patch builders rely
// on this. Dividing by c - 1 makes the last vertex land exactly on 1: for c = 3, u runs 0, 0.5, 1
// and the position -0.5, 0, 0.5. The range check also keeps that divisor from being zero. An
// out-of-range c gives an empty result.
std::vector<DisplacementMapClass::VertexStruct> DisplacementMapClass::Build_Grid_Vertices(int c, float x_detail,
                                                                                        float y_detail) {
  std::vector<VertexStruct> out;
  if (c < MIN_TESSELLATION_SIZE || c > MAX_TESSELLATION_SIZE) return out;
  out.reserve(size_t(c) * size_t(c));
  for (int y = 0; y < c; ++y)
    for (int x = 0; x < c; ++x) {
      const float u = float(x) / float(c - 1);
      const float v = float(y) / float(c - 1);
      out.push_back(VertexStruct{{u - 0.5f, v - 0.5f, 0.0f},
                                 {0.0f, 0.0f, 1.0f, 0.0f},
                                 {u, v, 1.0f, 0.0f},
                                 {u * x_detail, v * y_detail}});
    }
  return out;
}

// Two triangles per cell, sharing the diagonal from upper right to lower left. For c = 3 the first
// cell has above = 0 and here = 3, giving 1, 3, 0 and 4, 3, 1. At the largest c, 256, the last
// index is 65535, the highest that uint16_t holds.
std::vector<uint16_t> DisplacementMapClass::Build_Grid_Indices(int c) {
  std::vector<uint16_t> out;
  if (c < MIN_TESSELLATION_SIZE || c > MAX_TESSELLATION_SIZE) return out;
  out.reserve(size_t(6) * size_t(c - 1) * size_t(c - 1));
  for (int y = 1; y < c; ++y)
    for (int x = 1; x < c; ++x) {
      const int above = (y - 1) * c, here = y * c;
      for (int i : {above + x, here + x - 1, above + x - 1, here + x, here + x - 1, above + x})
        out.push_back(uint16_t(i));
    }
  return out;
}

// Cells come out row by row, with corner numbers that index the array of Build_Grid_Vertices for
// the same c. The detail scales passed there don't matter, as only positions are read. For c = 3
// the first cell has corners 0, 3, 1, 4, centre (-0.25, -0.25, 0.5) and extent (0.25, 0.25, 0.5).
std::vector<DisplacementMapClass::PatchStruct> DisplacementMapClass::Build_Patches(int c) {
  std::vector<PatchStruct> out;
  const std::vector<VertexStruct> vertices = Build_Grid_Vertices(c, 1.0f, 1.0f);
  if (vertices.empty()) return out;
  out.reserve(size_t(c - 1) * size_t(c - 1));
  for (int y = 1; y < c; ++y)
    for (int x = 1; x < c; ++x) {
      PatchStruct p{};
      p.Corners[0] = (y - 1) * c + x - 1;
      p.Corners[1] = y * c + x - 1;
      p.Corners[2] = (y - 1) * c + x;
      p.Corners[3] = y * c + x;
      // Starts inverted, so the first point replaces both bounds.
      Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
      for (int corner : p.Corners) {
        const float* q = vertices[size_t(corner)].Position;
        // Each corner is taken flat and raised, so the box encloses the surface after
        // displacement. A box around the flat grid alone would drop cells whose raised part is
        // still in view.
        for (float raise : {0.0f, CELL_RAISE}) {
          const Vector3 point(q[0], q[1], q[2] + raise);
          lo = Vector3(std::min(lo.x, point.x), std::min(lo.y, point.y), std::min(lo.z, point.z));
          hi = Vector3(std::max(hi.x, point.x), std::max(hi.y, point.y), std::max(hi.z, point.z));
        }
      }
      p.Center = (lo + hi) * 0.5f;
      p.Extent = (hi - lo) * 0.5f;
      out.push_back(p);
    }
  return out;
}

// The counts are set even if a buffer can't be created; Render checks the buffers before it uses
// them. For c = 16 there are 256 vertices, 225 cells and 1350 indices.
void DisplacementMapClass::Create_Grid(float x_detail, float y_detail) {
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  const int c = BaseTessellationSize;
  IndexCount = 6 * (c - 1) * (c - 1);
  VertexCount = c * c;
  PatchCount = (c - 1) * (c - 1);

  const std::vector<uint16_t> indices = Build_Grid_Indices(c);
  HRESULT hr = device->CreateIndexBuffer(UINT(indices.size() * sizeof(uint16_t)), BUFFER_USAGE, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &IndexBuffer);
  Report_Failure("CreateIndexBuffer (displacement grid)", hr);
  if (SUCCEEDED(hr)) {
    BYTE* data = nullptr;
    hr = IndexBuffer->Lock(0, 0, &data, 0);
    Report_Failure("Lock (displacement grid indices)", hr);
    if (SUCCEEDED(hr)) {
      std::memcpy(data, indices.data(), indices.size() * sizeof(uint16_t));
      IndexBuffer->Unlock();
    }
  }

  const std::vector<VertexStruct> vertices = Build_Grid_Vertices(c, x_detail, y_detail);
  // The vertex format argument is 0 because DECLARATION describes the layout. The field order and
  // sizes of VertexStruct (12 + 16 + 16 + 8 = 52 bytes) must therefore stay in step with it.
  hr = device->CreateVertexBuffer(UINT(vertices.size() * sizeof(VertexStruct)), BUFFER_USAGE, 0, D3DPOOL_DEFAULT,
                                  &VertexBuffer);
  Report_Failure("CreateVertexBuffer (displacement grid)", hr);
  if (SUCCEEDED(hr)) {
    BYTE* data = nullptr;
    hr = VertexBuffer->Lock(0, 0, &data, 0);
    Report_Failure("Lock (displacement grid vertices)", hr);
    if (SUCCEEDED(hr)) {
      std::memcpy(data, vertices.data(), vertices.size() * sizeof(VertexStruct));
      VertexBuffer->Unlock();
    }
  }
  Patches = Build_Patches(c);
}

// On failure VertexShader stays 0, which makes Render skip the draw call. The length passed to the
// assembler leaves out the terminating zero of the text.
void DisplacementMapClass::Create_Shader() {
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(SHADER_TEXT, UINT(sizeof(SHADER_TEXT) - 1), 0, nullptr, &code, &errors);
  if (FAILED(hr)) {
    if (errors != nullptr) {
      const char* text = static_cast<const char*>(errors->GetBufferPointer());
      // The message is printed with an explicit length, so it need not end in a zero.
      DEBUG_WARN("Terrain", "displacement program: %.*s", int(errors->GetBufferSize()), text);
      errors->Release();
    }
    if (code != nullptr) code->Release();
    return;
  }
  // The assembler can hand back a message buffer on success as well.
  if (errors != nullptr) errors->Release();
  Report_Failure("CreateVertexShader (displacement grid)",
                 DX8Wrapper::_Get_D3D_Device8()->CreateVertexShader(
                     DECLARATION, static_cast<const DWORD*>(code->GetBufferPointer()), &VertexShader, 0));
  code->Release();
}

// Rewrites just the fourth map coordinate of each vertex. The lock uses no discard flag, because
// the rest of the vertex data was written once by Create_Grid and has to survive.
void DisplacementMapClass::Flag_Visible_Cells() {
  if (VertexBuffer == nullptr) return;
  BYTE* data = nullptr;
  const HRESULT hr = VertexBuffer->Lock(0, 0, &data, 0);
  Report_Failure("Lock (displacement grid flags)", hr);
  if (FAILED(hr)) return;
  auto* vertices = reinterpret_cast<VertexStruct*>(data);
  // Clearing comes before any cell is looked at. Inner vertices belong to four cells, and one
  // visible cell is enough to keep the flag at 1; clearing per cell would erase a neighbour's
  // result.
  for (int i = 0; i < VertexCount; ++i) vertices[i].MapCoords[3] = 0.0f;
  for (const PatchStruct& p : Patches) {
    bool visible = true;
    for (const auto& plane : FrustumPlanes) {
      // d is the plane's value at the box centre and r the most it can change within the box.
      // Positive means outside. The planes aren't normalised, which is fine because only signs are
      // compared. With plane (1, 0, 0, -0.1), centre x 0.25 and extent x 0.25, d is 0.15 and r is
      // 0.25: d - r is negative and d + r positive, so the cell straddles the plane.
      const float d = plane[0] * p.Center.x + plane[1] * p.Center.y + plane[2] * p.Center.z + plane[3];
      const float r = std::fabs(plane[0]) * p.Extent.x + std::fabs(plane[1]) * p.Extent.y +
                      std::fabs(plane[2]) * p.Extent.z;
      if (d - r > 0.0f) {  // wholly outside this plane
        visible = false;
        break;
      }
      // A straddling cell is kept at once and the remaining planes aren't tested, so the flags
      // lean towards too many cells.
      if (d + r > 0.0f) break;  // crosses the plane
    }
    if (!visible) continue;
    for (int corner : p.Corners)
      if (corner >= 0 && corner < VertexCount) vertices[corner].MapCoords[3] = 1.0f;
  }
  VertexBuffer->Unlock();
}

void DisplacementMapClass::Render(RenderContextClass& context) {
  if (!Active) return;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (device == nullptr || HeightMap == nullptr) return;

  // The grid spans one unit, so the scale is the full map size: a Width of 100 with cells of 2
  // stretches -0.5..0.5 to -100..100. Height is scaled by the width as well.
  const float w = float(HeightMap->Width);
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, w * HeightMap->CellSizeX, w * HeightMap->CellSizeY, w * HeightMap->HeightScale);

  // View and world are replaced below and put back at the end. The projection is only read.
  Matrix4 saved_view, saved_world, projection;
  DX8Wrapper::Get_Transform(D3DTS_VIEW, saved_view);
  DX8Wrapper::Get_Transform(D3DTS_WORLD, saved_world);
  DX8Wrapper::Get_Transform(D3DTS_PROJECTION, projection);
  DX8Wrapper::Apply_Render_State_Changes();

  const D3DXMATRIX view = To_Row_Vectors(Matrix4(context.Camera.Get_View_Matrix()));
  D3DXMATRIX flip;
  D3DXMatrixScaling(&flip, 1.0f, 1.0f, -1.0f);
  D3DXMATRIX device_view;
  // Negates view-space z for the wrapper's view transform. The product for the vertex program
  // below is built from the unflipped view.
  D3DXMatrixMultiply(&device_view, &view, &flip);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, From_Row_Vectors(device_view));

  const D3DXMATRIX proj = To_Row_Vectors(projection);
  D3DXMATRIX scale_view, product, transposed;
  D3DXMatrixMultiply(&scale_view, &scale, &view);
  D3DXMatrixMultiply(&product, &scale_view, &proj);
  // m4x4 takes the dot product of the vertex with each of four registers, so c6..c9 must hold the
  // columns of a row-vector matrix. FrustumPlanes is still derived from the untransposed product.
  D3DXMatrixTranspose(&transposed, &product);
  DX8Wrapper::Set_Vertex_Shader_Constant(6, &transposed, 4);

  FogStart = Float_From_Bits(DX8Wrapper::Get_DX8_Render_State(D3DRS_FOGSTART));
  FogEnd = Float_From_Bits(DX8Wrapper::Get_DX8_Render_State(D3DRS_FOGEND));
  FogRange = FogEnd - FogStart;
  // The program divides by the range in z. With start 100 and end 500, a vertex at depth 200 gets
  // 1 - 100 / 400 = 0.75.
  const float c10[4] = {FogStart, FogEnd, FogRange, 0.0f};
  // The program uses the y component, 1.0, both as the position's w and as the fog formula's
  // constant.
  const float c11[4] = {0.0f, 1.0f, 0.5f, 2.0f};
  DX8Wrapper::Set_Vertex_Shader_Constant(10, c10, 1);
  DX8Wrapper::Set_Vertex_Shader_Constant(11, c11, 1);

  // The side planes from the columns of the product: r0 - r3, -r0 - r3, r1 - r3, -r1 - r3.
  for (int k = 0; k < 4; ++k) {
    // A point is outside the first plane when clip x exceeds w, and likewise for the other three.
    // As the product includes the scale, the planes are in grid space and can be tested against
    // the unscaled boxes in Patches. Near and far are not covered.
    const float r0 = product.m[k][0], r1 = product.m[k][1], r3 = product.m[k][3];
    FrustumPlanes[0][k] = r0 - r3;
    FrustumPlanes[1][k] = -r0 - r3;
    FrustumPlanes[2][k] = r1 - r3;
    FrustumPlanes[3][k] = -r1 - r3;
  }
  Flag_Visible_Cells();

  float c4[4] = {TessellationRate, 0.0f, 32.0f, 0.0f};
  const uint32_t one = 1;
  // The fourth component carries the integer 1 as raw bits, not the float 1.0. SHADER_TEXT itself
  // reads nothing from c4.
  std::memcpy(&c4[3], &one, sizeof one);
  // Multiplies the displacement in the vertex program. It goes together with CELL_RAISE: a larger
  // factor would lift the surface out of the boxes used for the visibility test.
  const float c5[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  DX8Wrapper::Set_Vertex_Shader_Constant(4, c4, 1);
  DX8Wrapper::Set_Vertex_Shader_Constant(5, c5, 1);

  DX8Wrapper::Set_DX8_Texture(4, DisplacementMap);
  DX8Wrapper::Set_DX8_Texture_Stage_State(4, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  DX8Wrapper::Set_DX8_Texture_Stage_State(4, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  DX8Wrapper::Set_DX8_Texture_Stage_State(4, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  DX8Wrapper::Set_DX8_Texture_Stage_State(4, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  DX8Wrapper::Set_DX8_Texture_Stage_State(4, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

  DX8Wrapper::Set_Transform(D3DTS_WORLD, From_Row_Vectors(scale));
  DX8Wrapper::Apply_Render_State_Changes();
  DX8Wrapper::Set_Vertex_Shader(VertexShader);
  Report_Failure("SetStreamSource (displacement grid)", device->SetStreamSource(0, VertexBuffer, VERTEX_SIZE));
  Report_Failure("SetIndices (displacement grid)", device->SetIndices(IndexBuffer, 0));
  // Guards against resources whose creation failed. The primitive count is in triangles: 1350
  // indices make 450.
  if (VertexBuffer != nullptr && IndexBuffer != nullptr && VertexShader != 0)
    Report_Failure("DrawIndexedPrimitive (displacement grid)",
                   device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(VertexCount), 0, UINT(IndexCount / 3)));
  // The grid went to the device past the wrapper: the wrapper binds its own buffers and the fixed
  // vertex path again.
  Report_Failure("SetStreamSource (displacement grid end)", device->SetStreamSource(0, nullptr, 0));
  Report_Failure("SetIndices (displacement grid end)", device->SetIndices(nullptr, 0));
  DX8Wrapper::Set_Vertex_Buffer(nullptr);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  DX8Wrapper::Set_Vertex_Shader(0);

  DX8Wrapper::Set_Transform(D3DTS_VIEW, saved_view);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, saved_world);
}

void Create_Displacement_Map(HeightMapClass* height_map, float x_detail, float y_detail) {
  // Destroys the old instance before the new one is built. The assignment alone would construct
  // first, and both sets of textures and buffers would exist at once.
  TheDisplacementMap.reset();
  TheDisplacementMap = std::make_unique<DisplacementMapClass>(height_map, x_detail, y_detail);
}

void Destroy_Displacement_Map() {
  TheDisplacementMap.reset();
}

// The pointer is borrowed and goes stale with the next create or destroy call, so fetch it again
// instead of storing it.
DisplacementMapClass* Peek_Displacement_Map() { return TheDisplacementMap.get(); }
