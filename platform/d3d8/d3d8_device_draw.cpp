// The device's scenes, clears and draws: every draw is checked against the bound streams and
// indices before the backend sees it.

#include "platform/d3d8/d3d8_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat::d3d8 {

namespace {

// Smallest and largest of `count` 16- or 32-bit indices.
void Index_Range(const void* indices, UINT count, bool i32, uint32_t* lo, uint32_t* hi) {
  // Going through bytes and memcpy allows index data at an address that is not aligned for 16- or
  // 32-bit reads, which a caller's own array may have.
  const uint8_t* ip = static_cast<const uint8_t*>(indices);
  *lo = UINT32_MAX;
  *hi = 0;
  // With a count of 0 the loop leaves lo at UINT32_MAX and hi at 0, so the range has no meaning.
  // Callers must not use it for an empty draw.
  for (UINT i = 0; i < count; ++i) {
    uint32_t v;
    if (i32)
      std::memcpy(&v, ip + size_t(i) * 4, 4);
    else {
      uint16_t v16;
      std::memcpy(&v16, ip + size_t(i) * 2, 2);
      v = v16;
    }
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
}

}  // namespace

HRESULT DeviceImpl::BeginScene() {
  Rec("BeginScene", {});
  if (InScene) return D3DERR_INVALIDCALL;
  InScene = true;
  return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
  Rec("EndScene", {});
  if (!InScene) return D3DERR_INVALIDCALL;
  InScene = false;
  return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD n, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // The depth is logged as its raw bit pattern, which keeps the exact value the caller gave,
  // before any clamping.
  Rec("Clear", {n, flags, color, std::bit_cast<uint32_t>(z), stencil});
  if (n > 0 && !rects) return D3DERR_INVALIDCALL;
  // This has to come before the stencil test below, which reads the depth target's format through
  // the pointer.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !S.DepthTarget) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !Find_Format(S.DepthTarget->Format)->Stencil) return D3DERR_INVALIDCALL;
  if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    // Depth is limited to the valid range here rather than refused: 1.5 clears to 1.0.
    B->Clear(n, rects, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
    // A clear of depth or stencil alone does not touch the color target, so its mark stays as it
    // was.
    if ((flags & D3DCLEAR_TARGET) && S.Target) S.Target->GpuNewer = true;
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

HRESULT DeviceImpl::Check_Draw(D3DPRIMITIVETYPE type, UINT prim_count, UINT* elements) {
  *elements = Elements_Of(type, prim_count);
  // The primitive types are consecutive, so two comparisons cover them. The cap of 1,048,575
  // primitives also keeps index sizes small: a triangle list at the cap has 3,145,725 indices, or
  // 12,582,900 bytes at 32 bits, well within a UINT.
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || prim_count > 0xFFFFF) return D3DERR_INVALIDCALL;
  if (!S.Target) return D3DERR_INVALIDCALL;
  // The slot holds one of three things: an odd program handle that must still be in the table, 0
  // for nothing set, which cannot be drawn with, or an even vertex format code.
  if (Is_Shader_Handle(S.VertexShader)) {
    if (!Find_Shader(S.VertexShader)) return D3DERR_INVALIDCALL;
  } else if (S.VertexShader == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (S.PixelShader && !Find_Shader(S.PixelShader)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

void DeviceImpl::After_Draw() {
  if (S.Target) S.Target->GpuNewer = true;
}

void DeviceImpl::Unbind_User_Streams(bool indices) {
  // The cast is needed because Set_Ref deduces T from both arguments, and a bare nullptr has no
  // pointer type to deduce from.
  Set_Ref(S.Stream[0], static_cast<VertexBufferImpl*>(nullptr));
  S.Stride[0] = 0;
  if (indices) {
    Set_Ref(S.Indices, static_cast<IndexBufferImpl*>(nullptr));
    S.BaseVertex = 0;
  }
  S.Dirty |= DIRTY_STREAMS;
}

namespace {

// Vertices a stream can feed at its stride.
UINT Stream_Vertices(const VertexBufferImpl* vb, UINT stride, UINT need_bytes) {
  // The size test also protects the unsigned subtraction below from wrapping around.
  if (!vb || stride == 0 || vb->B.Size < need_bytes) return 0;
  // The last vertex needs only the bytes that are read, not a whole stride. With 100 bytes, a
  // stride of 32 and 24 bytes read, (100 - 24) / 32 + 1 gives 3 vertices: the third ends at 88,
  // while a fourth would end at 120.
  return (vb->B.Size - need_bytes) / stride + 1;
}

// Bytes of one vertex the current vertex format reads from stream `s`.
UINT Stream_Need(const DeviceImpl& d, UINT s) {
  // A fixed vertex format reads everything from stream 0, so the other streams need nothing.
  if (!DeviceImpl::Is_Shader_Handle(d.S.VertexShader)) return s == 0 ? FVF_Vertex_Size(d.S.VertexShader) : 0;
  const ShaderRecord* rec = d.Find_Shader(d.S.VertexShader);
  if (!rec) return 0;
  UINT need = 0;
  For_Each_Declared_Element(rec->Declaration, [&](UINT stream, UINT off, DWORD type, DWORD) {
    // The need is the furthest end of an element, not the sum of sizes, so gaps count: a lone
    // 12-byte element at offset 12 needs 24 bytes.
    if (stream == s) need = std::max(need, off + kDeclTypeBytes[type]);
  });
  return need;
}

}  // namespace

HRESULT DeviceImpl::Stream_Limit(uint64_t* limit) const {
  *limit = UINT64_MAX;
  for (UINT s = 0; s < 8; ++s) {
    const UINT need = Stream_Need(*this, s);
    // Streams the format does not read may be unbound or have any stride. If none is read, the
    // limit stays at UINT64_MAX.
    if (!need) continue;
    if (!S.Stream[s] || S.Stride[s] < need) return D3DERR_INVALIDCALL;
    *limit = std::min<uint64_t>(*limit, Stream_Vertices(S.Stream[s], S.Stride[s], need));
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  Rec("DrawPrimitive", {type, start, count});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (count == 0) return D3D_OK;
  uint64_t limit;
  // The sum is made in 64 bits so that a huge start cannot wrap to a small number. With a limit of
  // 3, a single triangle passes from start 0 and fails from start 1.
  if (FAILED(Stream_Limit(&limit)) || uint64_t(start) + elements > limit) return D3DERR_INVALIDCALL;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    B->Draw(type, start, count, false, 0, 0, nullptr);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT num_vertices, UINT start_index,
                                         UINT count) {
  Rec("DrawIndexedPrimitive", {type, min_index, num_vertices, start_index, count});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (count == 0) return D3D_OK;
  if (!S.Indices) return D3DERR_INVALIDCALL;
  const bool i32 = S.Indices->B.Format == D3DFMT_INDEX32;
  const UINT isz = i32 ? 4 : 2;
  // The end of the index range is measured in bytes: start 6 with 6 indices of 16 bits needs (6 +
  // 6) * 2 = 24 bytes in the buffer.
  if ((uint64_t(start_index) + elements) * isz > S.Indices->B.Size) return D3DERR_INVALIDCALL;
  // Every index must name a vertex the bound streams hold: the card must never read past them.
  uint64_t limit;
  if (FAILED(Stream_Limit(&limit))) return D3DERR_INVALIDCALL;
  uint32_t lo, hi;
  Index_Range(S.Indices->B.Mem.data() + size_t(start_index) * isz, elements, i32, &lo, &hi);
  // The base is added to each index at draw time, so it counts towards the limit. With 100
  // vertices and a base of 90, index 9 reaches vertex 99 and passes, while index 10 fails.
  if (uint64_t(hi) + S.BaseVertex >= limit) return D3DERR_INVALIDCALL;
  (void)min_index;
  (void)num_vertices;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    // The backend gets the range measured from the indices, not the caller's min_index and
    // num_vertices. Indices from 4 to 11 give lo 4 and a span of 8.
    B->Draw(type, start_index, count, true, lo, hi - lo + 1, nullptr);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  Rec("DrawPrimitiveUP", {type, count, stride});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (!data || stride == 0 || stride < Stream_Need(*this, 0)) return D3DERR_INVALIDCALL;
  // Placed after the checks and before the early return: a refused call keeps the bindings, while
  // an empty or lost-device draw still drops them.
  Unbind_User_Streams(false);
  if (count == 0 || Loss != LossState::Operational) return D3D_OK;
  if (B) {
    // This only points at the caller's memory, which has to stay valid until Draw returns.
    UserData ud;
    ud.Vertices = data;
    ud.VertexBytes = elements * stride;
    ud.Stride = stride;
    B->Draw(type, 0, count, false, 0, elements, &ud);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT num_vertices, UINT count,
                                           const void* indices, D3DFORMAT ifmt, const void* data, UINT stride) {
  Rec("DrawIndexedPrimitiveUP", {type, min_index, num_vertices, count, ifmt, stride});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (!data || !indices || stride == 0 || (ifmt != D3DFMT_INDEX16 && ifmt != D3DFMT_INDEX32) ||
      stride < Stream_Need(*this, 0))
    return D3DERR_INVALIDCALL;
  const bool i32 = ifmt == D3DFMT_INDEX32;
  uint32_t lo, hi;
  Index_Range(indices, elements, i32, &lo, &hi);
  // An index must lie below min_index + num_vertices: with 4 and 8, index 11 passes and 12 fails.
  // The count test skips empty draws, whose range means nothing.
  if (count > 0 && uint64_t(hi) >= uint64_t(min_index) + num_vertices) return D3DERR_INVALIDCALL;
  Unbind_User_Streams(true);
  if (count == 0 || Loss != LossState::Operational) return D3D_OK;
  if (B) {
    UserData ud;
    ud.Vertices = data;
    // Index 0 refers to the start of the data, so the vertices before min_index count too: 4 + 8
    // vertices at a stride of 16 make 192 bytes.
    ud.VertexBytes = (min_index + num_vertices) * stride;
    ud.Stride = stride;
    ud.Indices = indices;
    ud.IndexBytes = elements * (i32 ? 4 : 2);
    ud.Index32 = i32;
    B->Draw(type, 0, count, true, lo, hi - lo + 1, &ud);
    After_Draw();
  }
  return D3D_OK;
}

}  // namespace plat::d3d8
