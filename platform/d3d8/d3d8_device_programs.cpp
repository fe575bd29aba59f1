// The device's vertex and pixel programs, their constants, and the vertex streams and indices.

#include "platform/d3d8/d3d8_device.h"

#include <cstring>

namespace plat::d3d8 {

namespace {

// Copies a program's token stream up to and with its end token; false when none comes in time.
bool Read_Function(const DWORD* function, std::vector<DWORD>* out) {
  // The cap stops the copy when no end token turns up; the partial copy stays in `out`, and
  // callers discard it with the record.
  for (size_t i = 0; i < 65536; ++i) {
    out->push_back(function[i]);
    if (function[i] == 0x0000FFFFu) return true;
  }
  return false;
}

// Program constants: `n` registers of four floats from `reg` on, within the registers there are.
template <size_t N>
HRESULT Get_Constants(const float (&regs)[N][4], DWORD reg, void* data, DWORD n) {
  // Testing reg first keeps N - reg from wrapping, and comparing n with what is left avoids an
  // overflow in reg + n. With 96 registers, reg 94 allows n up to 2.
  if (!data || reg >= N || n > N - reg) return D3DERR_INVALIDCALL;
  // The registers lie one after another in the array, so one copy of 16 bytes per register covers
  // them all.
  std::memcpy(data, regs[reg], size_t(n) * 16);
  return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Programs, streams.

HRESULT DeviceImpl::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage) {
  Rec("CreateVertexShader", {usage});
  if (!decl || !handle) return D3DERR_INVALIDCALL;
  ShaderRecord rec;
  rec.Usage = usage;
  // The end token is stored before the loop stops, so the declaration keeps its own terminator.
  for (size_t i = 0; i < 4096; ++i) {
    rec.Declaration.push_back(decl[i]);
    if (decl[i] == D3DVSD_END()) break;
  }
  // Tells a finished declaration from one that ran into the cap. The loop has stored at least one
  // token, so back() is valid.
  if (rec.Declaration.back() != D3DVSD_END()) return D3DERR_INVALIDCALL;
  // A null function is allowed and leaves the record with a declaration only. Otherwise the upper
  // half of the first token must be the vertex program mark, 0xFFFE.
  if (function && ((function[0] & 0xFFFF0000u) != 0xFFFE0000u || !Read_Function(function, &rec.Function)))
    return D3DERR_INVALIDCALL;
  const DWORD h = (NextShader++ << 1) | 1u;
  Shaders.emplace(h, std::move(rec));
  *handle = h;
  return D3D_OK;
}

// The template's body is visible in this source file alone, so a call from another one would need
// an explicit instantiation to link.
template <size_t N>
HRESULT DeviceImpl::Set_Constants(float (&regs)[N][4], DWORD reg, const void* data, DWORD n, uint32_t dirty) {
  if (!data || reg >= N || n > N - reg) return D3DERR_INVALIDCALL;
  std::memcpy(regs[reg], data, size_t(n) * 16);
  S.Dirty |= dirty;
  return D3D_OK;
}

HRESULT DeviceImpl::Delete_Shader(DWORD h, bool pixel, DWORD* bound) {
  auto it = Shaders.find(h);
  // A handle of the other kind is refused like an unknown one, so DeleteVertexShader cannot remove
  // a pixel program.
  if (it == Shaders.end() || it->second.Pixel != pixel) return D3DERR_INVALIDCALL;
  // The backend hears of the deletion while the record still exists.
  if (B) B->Shader_Deleted(h);
  Shaders.erase(it);
  // The slot must not keep a handle that is gone. After a bound vertex program is deleted, draws
  // fail until another is set; after a pixel program they go on without one.
  if (*bound == h) {
    *bound = 0;
    S.Dirty |= DIRTY_PROGRAM;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::SetVertexShader(DWORD h) {
  Rec("SetVertexShader", {h});
  if (Is_Shader_Handle(h) && !Find_Shader(h)) return D3DERR_INVALIDCALL;
  if (S.VertexShader != h) {
    S.VertexShader = h;
    // Streams are marked as well because the vertex format decides how their bytes are read, even
    // when the same buffers stay bound.
    S.Dirty |= DIRTY_PROGRAM | DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetVertexShader(DWORD* h) {
  Rec("GetVertexShader", {});
  if (!h) return D3DERR_INVALIDCALL;
  *h = S.VertexShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeleteVertexShader(DWORD h) {
  Rec("DeleteVertexShader", {h});
  return Delete_Shader(h, false, &S.VertexShader);
}

HRESULT DeviceImpl::SetVertexShaderConstant(DWORD reg, const void* data, DWORD n) {
  Rec("SetVertexShaderConstant", {reg, n});
  return Set_Constants(S.VSConst, reg, data, n, DIRTY_VSCONST);
}

HRESULT DeviceImpl::GetVertexShaderConstant(DWORD reg, void* data, DWORD n) {
  Rec("GetVertexShaderConstant", {reg, n});
  return Get_Constants(S.VSConst, reg, data, n);
}

HRESULT DeviceImpl::SetStreamSource(UINT n, IDirect3DVertexBuffer8* vbI, UINT stride) {
  auto* vb = static_cast<VertexBufferImpl*>(vbI);
  Rec("SetStreamSource", {n, vb ? vb->B.Id : 0u, stride});
  // Strides end at 255, and a buffer needs a stride above 0; unbinding with a null buffer may pass
  // 0.
  if (n >= 8 || stride > 255 || (vb && stride == 0)) return D3DERR_INVALIDCALL;
  // Setting the same buffer and stride again changes no reference count and marks nothing, which
  // saves the backend needless work.
  if (S.Stream[n] != vb || S.Stride[n] != stride) {
    Set_Ref(S.Stream[n], vb);
    S.Stride[n] = stride;
    S.Dirty |= DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetStreamSource(UINT n, IDirect3DVertexBuffer8** pp, UINT* stride) {
  Rec("GetStreamSource", {n});
  if (!pp || !stride || n >= 8) return D3DERR_INVALIDCALL;
  *pp = S.Stream[n];
  if (*pp) (*pp)->AddRef();
  *stride = S.Stride[n];
  return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer8* ibI, UINT base) {
  auto* ib = static_cast<IndexBufferImpl*>(ibI);
  Rec("SetIndices", {ib ? ib->B.Id : 0u, base});
  // A change of base alone also marks the streams, since it shifts which vertices the indices
  // reach.
  if (S.Indices != ib || S.BaseVertex != base) {
    Set_Ref(S.Indices, ib);
    S.BaseVertex = base;
    S.Dirty |= DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetIndices(IDirect3DIndexBuffer8** pp, UINT* base) {
  Rec("GetIndices", {});
  if (!pp || !base) return D3DERR_INVALIDCALL;
  *pp = S.Indices;
  // The caller receives its own reference and has to release it.
  if (*pp) (*pp)->AddRef();
  *base = S.BaseVertex;
  return D3D_OK;
}

HRESULT DeviceImpl::CreatePixelShader(const DWORD* function, DWORD* handle) {
  Rec("CreatePixelShader", {});
  if (!function || !handle) return D3DERR_INVALIDCALL;
  // Pixel programs carry 0xFFFF in the upper half of their first token, so a vertex program passed
  // here is turned away.
  if ((function[0] & 0xFFFF0000u) != 0xFFFF0000u) return D3DERR_INVALIDCALL;
  ShaderRecord rec;
  rec.Pixel = true;
  if (!Read_Function(function, &rec.Function)) return D3DERR_INVALIDCALL;
  const DWORD h = NextShader++ << 1;  // even: never taken for a vertex program
  Shaders.emplace(h, std::move(rec));
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceImpl::SetPixelShader(DWORD h) {
  Rec("SetPixelShader", {h});
  if (h) {
    const ShaderRecord* r = Find_Shader(h);
    // The Pixel test matters because the lookup also finds vertex programs. Handle 0 skips both
    // tests and unbinds the pixel program.
    if (!r || !r->Pixel) return D3DERR_INVALIDCALL;
  }
  if (S.PixelShader != h) {
    S.PixelShader = h;
    S.Dirty |= DIRTY_PROGRAM;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetPixelShader(DWORD* h) {
  Rec("GetPixelShader", {});
  if (!h) return D3DERR_INVALIDCALL;
  *h = S.PixelShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeletePixelShader(DWORD h) {
  Rec("DeletePixelShader", {h});
  return Delete_Shader(h, true, &S.PixelShader);
}

HRESULT DeviceImpl::SetPixelShaderConstant(DWORD reg, const void* data, DWORD n) {
  Rec("SetPixelShaderConstant", {reg, n});
  // Uses a mark separate from the vertex constants, so changing one set does not flag the other.
  return Set_Constants(S.PSConst, reg, data, n, DIRTY_PSCONST);
}

HRESULT DeviceImpl::GetPixelShaderConstant(DWORD reg, void* data, DWORD n) {
  Rec("GetPixelShaderConstant", {reg, n});
  return Get_Constants(S.PSConst, reg, data, n);
}

}  // namespace plat::d3d8
