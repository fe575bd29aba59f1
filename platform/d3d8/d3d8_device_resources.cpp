// The device's resource creation, surface copies, the front buffer and the render targets.

#include "platform/d3d8/d3d8_device.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/byte_order.h"

namespace plat::d3d8 {

namespace {

// Creates the device's textures, buffers and surfaces, copies pixels between them, reads the front
// buffer and switches render targets. The device methods pass their arguments to Rec before
// checking them, so refused calls are recorded too. Creation goes through shared helpers that
// clear the result pointer, test the request against the format table and only then allocate.
// Copies between resources work on the CPU bytes in Mem: the source is synced to the CPU, the
// bytes are copied, and the destination is synced to the GPU afterwards. The target methods work
// on S.Target and S.DepthTarget, which SetRenderTarget hands to Set_Target.
UINT Full_Levels(UINT w, UINT h) {
  UINT n = 1;
  // Runs until both sides are 1, and a side that gets there first stays at 1. For 256 x 64 that is
  // eight halvings, so nine levels; 5 x 3 goes to 2 x 1 and 1 x 1, three levels.
  while ((w > 1 || h > 1)) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

// Format, size, pool and usage of a new texture (w x h; cube textures: edge x edge, six faces).
// Depth textures are 2D, in the default pool, with a depth format and the depth-stencil usage.
bool Valid_Texture(D3DFORMAT fmt, UINT w, UINT h, UINT faces, DWORD usage, D3DPOOL pool) {
  const FormatInfo* f = Find_Format(fmt);
  // The pool test relies on the enum order default, managed, system memory: anything above the
  // last is refused. The 2048 limit is the same one Fill_Caps reports as the largest texture size.
  if (!f || w == 0 || h == 0 || w > 2048 || h > 2048 || pool > D3DPOOL_SYSTEMMEM) return false;
  // A depth format and the depth-stencil usage must come together. Either one alone enters this
  // branch and fails, so neither can slip through to the colour rules below.
  if (f->Depth || (usage & D3DUSAGE_DEPTHSTENCIL))
    return f->Depth && (usage & D3DUSAGE_DEPTHSTENCIL) && !(usage & D3DUSAGE_RENDERTARGET) && faces == 1 &&
           pool == D3DPOOL_DEFAULT;
  if (!f->Texture) return false;
  // A plain texture may live in any of the three pools; one meant as a render target needs a
  // format that can be rendered to and the default pool.
  return !(usage & D3DUSAGE_RENDERTARGET) || (f->RenderTarget && pool == D3DPOOL_DEFAULT);
}

// A new 2D (one face) or cube (six faces) texture; levels 0 or more than there are: the full chain.
template <class TexT, class I>
HRESULT New_Texture(DeviceImpl* dev, UINT w, UINT h, UINT faces, UINT levels, DWORD usage, D3DFORMAT fmt,
                    D3DPOOL pool, I** pp) {
  // Without a place for the result nothing is created. Past this point the result is cleared
  // first, so a caller sees null after any later refusal.
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (!Valid_Texture(fmt, w, h, faces, usage, pool)) return D3DERR_INVALIDCALL;
  const UINT full = Full_Levels(w, h);
  // Clamps instead of failing: for 256 x 256 the full chain is 9, so a request for 0 or 20 levels
  // gives 9, and a request for 3 stays 3.
  if (levels == 0 || levels > full) levels = full;
  auto* t = new TexT(dev);
  // The constructor gets only the device; size, levels, faces, format and pool are set here, so
  // the texture must not be handed out before this call.
  Setup_Texture(dev, t, w, h, levels, faces, usage, fmt, pool);
  *pp = t;
  return D3D_OK;
}

// A new render target or depth-stencil surface in the default pool, without multisampling.
HRESULT New_Target_Surface(DeviceImpl* dev, SurfaceImpl::Kind kind, UINT w, UINT h, D3DFORMAT fmt,
                           D3DMULTISAMPLE_TYPE ms, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // One flag picks which format property must hold, Depth or RenderTarget, and later which usage
  // the surface carries. SetRenderTarget tests that usage, so it must match the kind.
  const bool depth = kind == SurfaceImpl::DEPTH;
  const FormatInfo* f = Find_Format(fmt);
  // Sides go up to 4096 here, twice the texture limit. Multisampling is refused, in line with
  // CheckDeviceMultiSampleType.
  if (!f || !(depth ? f->Depth : f->RenderTarget) || w == 0 || h == 0 || w > 4096 || h > 4096 ||
      ms != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  *pp = Standalone_Surface(dev, kind, fmt, w, h, depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET,
                           D3DPOOL_DEFAULT, false);
  return D3D_OK;
}

// Size and pool of a new vertex or index buffer.
bool Valid_Buffer(UINT len, D3DPOOL pool) { return len > 0 && len <= (256u << 20) && pool <= D3DPOOL_SYSTEMMEM; }

// A new vertex or index buffer of `len` zero bytes.
template <class BufT>
BufT* New_Buffer(DeviceImpl* dev, UINT len, DWORD usage, D3DPOOL pool) {
  // Fills in only what both buffer kinds share. The caller must still set the FVF or the index
  // format on the returned buffer.
  auto* b = new BufT(dev);
  b->B.Size = len;
  b->B.Usage = usage;
  b->B.Pool = pool;
  b->B.Mem.assign(len, 0);
  return b;
}

// Hands a surface to the caller, who releases it.
HRESULT Hand_Out(SurfaceImpl* s, IDirect3DSurface8** pp) {
  // A null surface is still written to the caller's pointer before NOTFOUND is returned, so the
  // pointer never keeps an old value. The reference is added only for a real surface.
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = s;
  if (!s) return D3DERR_NOTFOUND;
  s->AddRef();
  return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resource creation.

HRESULT DeviceImpl::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                                  IDirect3DTexture8** pp) {
  Rec("CreateTexture", {w, h, levels, usage, fmt, pool});
  return New_Texture<TextureImpl>(this, w, h, 1, levels, usage, fmt, pool, pp);
}

HRESULT DeviceImpl::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                                      IDirect3DCubeTexture8** pp) {
  Rec("CreateCubeTexture", {edge, levels, usage, fmt, pool});
  // The edge serves as both width and height, and six faces make Valid_Texture refuse depth
  // formats for cubes.
  return New_Texture<CubeTextureImpl>(this, edge, edge, 6, levels, usage, fmt, pool, pp);
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT len, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** pp) {
  Rec("CreateVertexBuffer", {len, usage, fvf, pool});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // Length must be 1 to 268,435,456 bytes (256 << 20), and the pool one of the first three.
  if (!Valid_Buffer(len, pool)) return D3DERR_INVALIDCALL;
  // With an FVF the buffer must hold at least one whole vertex: if the vertex size is 16 bytes, a
  // length of 15 is refused and 16 passes. An FVF of 0 names no layout, so there is nothing to
  // check.
  if (fvf && len < FVF_Vertex_Size(fvf)) return D3DERR_INVALIDCALL;
  auto* b = New_Buffer<VertexBufferImpl>(this, len, usage, pool);
  b->B.FVF = fvf;
  *pp = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT len, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, IDirect3DIndexBuffer8** pp) {
  Rec("CreateIndexBuffer", {len, usage, fmt, pool});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (!Valid_Buffer(len, pool)) return D3DERR_INVALIDCALL;
  if (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  auto* b = New_Buffer<IndexBufferImpl>(this, len, usage, pool);
  b->B.Format = fmt;
  *pp = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                                       IDirect3DSurface8** pp) {
  Rec("CreateRenderTarget", {w, h, fmt, ms, UINT(lockable)});
  return New_Target_Surface(this, SurfaceImpl::RENDER_TARGET, w, h, fmt, ms, pp);
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms,
                                              IDirect3DSurface8** pp) {
  Rec("CreateDepthStencilSurface", {w, h, fmt, ms});
  return New_Target_Surface(this, SurfaceImpl::DEPTH, w, h, fmt, ms, pp);
}

HRESULT DeviceImpl::CreateImageSurface(UINT w, UINT h, D3DFORMAT fmt, IDirect3DSurface8** pp) {
  Rec("CreateImageSurface", {w, h, fmt});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const FormatInfo* f = Find_Format(fmt);
  // Image surfaces are plain system memory with no usage flags. They may be up to 8192 on a side,
  // more than textures or targets, and any known format except depth will do.
  if (!f || f->Depth || w == 0 || h == 0 || w > 8192 || h > 8192) return D3DERR_INVALIDCALL;
  *pp = Standalone_Surface(this, SurfaceImpl::IMAGE, fmt, w, h, 0, D3DPOOL_SYSTEMMEM, false);
  return D3D_OK;
}

// Copies rectangles between two surfaces of the same format, without scaling or conversion. With n
// of 0 the whole source is copied as one rectangle; without points each rectangle lands at its own
// left and top.
HRESULT DeviceImpl::CopyRects(IDirect3DSurface8* srcI, const RECT* rects, UINT n, IDirect3DSurface8* dstI,
                              const POINT* points) {
  auto* src = static_cast<SurfaceImpl*>(srcI);
  auto* dst = static_cast<SurfaceImpl*>(dstI);
  Rec("CopyRects", {src ? src->Id : 0u, n, dst ? dst->Id : 0u});
  if (!src || !dst || src->Format != dst->Format || src->Is_Depth() ||
      dst->Is_Depth() || src->Locked || dst->Locked || (n > 0 && !rects))
    return D3DERR_INVALIDCALL;
  const bool dxt = Is_DXT(src->Format);
  const FormatInfo* fi = Find_Format(src->Format);
  const RECT whole{0, 0, LONG(src->Width), LONG(src->Height)};
  const UINT count = n ? n : 1;
  // Check every rectangle first, so that a bad one copies nothing.
  for (UINT i = 0; i < count; ++i) {
    const RECT r = n ? rects[i] : whole;
    const LONG dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
    // Empty and inverted rectangles are refused along with those that leave the source. Negative
    // edges are tested first, because the later comparisons are unsigned.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || UINT(r.right) > src->Width ||
        UINT(r.bottom) > src->Height)
      return D3DERR_INVALIDCALL;
    if (dx < 0 || dy < 0 || UINT(dx + (r.right - r.left)) > dst->Width || UINT(dy + (r.bottom - r.top)) > dst->Height)
      return D3DERR_INVALIDCALL;
    // DXT data can only be copied in whole 4 x 4 blocks, so all four start coordinates must be
    // multiples of 4. With left 8, top 4, dx 0 and dy 6 the OR is 14, and 14 & 3 is 2, so it
    // fails. Right and bottom are not tested, which lets a last partial block be copied.
    if (dxt && ((r.left | r.top | dx | dy) & 3)) return D3DERR_INVALIDCALL;
  }
  src->Sync_To_CPU();
  // The destination is synced as well because the rectangles may cover only part of it: the pixels
  // around them must be current in Mem before the surface goes back to the GPU.
  dst->Sync_To_CPU();
  for (UINT i = 0; i < count; ++i) {
    const RECT r = n ? rects[i] : whole;
    const LONG dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
    if (dxt) {
      const UINT bx0 = UINT(r.left) / 4, by0 = UINT(r.top) / 4;
      // The size in blocks is rounded up: a rectangle 10 pixels wide takes (10 + 3) / 4 = 3
      // blocks.
      const UINT bw = (UINT(r.right - r.left) + 3) / 4, bh = (UINT(r.bottom - r.top) + 3) / 4;
      const UINT sbw = src->Pitch / fi->BlockBytes, sbh = Row_Count(src->Format, src->Height);
      const UINT dbw = dst->Pitch / fi->BlockBytes, dbh = Row_Count(dst->Format, dst->Height);
      // Limits the rounded-up counts to the blocks that both surfaces have from the start block
      // on, so the row copies below stay inside both.
      const UINT cbw = std::min({bw, sbw - bx0, dbw - UINT(dx) / 4});
      const UINT cbh = std::min({bh, sbh - by0, dbh - UINT(dy) / 4});
      for (UINT y = 0; y < cbh; ++y)
        std::memcpy(dst->Mem.data() + size_t(UINT(dy) / 4 + y) * dst->Pitch + size_t(UINT(dx) / 4) * fi->BlockBytes,
                    src->Mem.data() + size_t(by0 + y) * src->Pitch + size_t(bx0) * fi->BlockBytes,
                    size_t(cbw) * fi->BlockBytes);
    } else {
      const size_t bpp = fi->BytesPerPixel, row = size_t(r.right - r.left) * bpp;
      for (LONG y = 0; y < r.bottom - r.top; ++y)
        std::memcpy(dst->Mem.data() + size_t(dy + y) * dst->Pitch + size_t(dx) * bpp,
                    src->Mem.data() + size_t(r.top + y) * src->Pitch + size_t(r.left) * bpp, row);
    }
  }
  // One upload after the last rectangle covers them all.
  dst->Sync_To_GPU();
  return D3D_OK;
}

HRESULT DeviceImpl::UpdateTexture(IDirect3DBaseTexture8* srcI, IDirect3DBaseTexture8* dstI) {
  TexCommon* src = Tex_Of(srcI);
  TexCommon* dst = Tex_Of(dstI);
  Rec("UpdateTexture", {src ? src->Id : 0u, dst ? dst->Id : 0u});
  if (!src || !dst || src == dst || src->Format != dst->Format || src->Faces != dst->Faces ||
      (src->Usage & D3DUSAGE_DEPTHSTENCIL))
    return D3DERR_INVALIDCALL;
  // The destination's levels must match the source's levels of the same size.
  UINT first = 0;
  while (first < src->Levels && src->Surface(0, first)->Width > dst->Width) ++first;
  // The loop stops at the first source level no wider than the destination. A 256 x 256 source
  // with nine levels and a 64 x 64 destination give first = 2, leaving seven levels, so the
  // destination may have at most seven. A level of equal width but different height does not
  // match.
  if (first >= src->Levels || src->Surface(0, first)->Width != dst->Width ||
      src->Surface(0, first)->Height != dst->Height || src->Levels - first < dst->Levels)
    return D3DERR_INVALIDCALL;
  for (UINT f = 0; f < dst->Faces; ++f)
    for (UINT l = 0; l < dst->Levels; ++l) {
      SurfaceImpl* s = src->Surface(f, first + l);
      SurfaceImpl* d = dst->Surface(f, l);
      if (s->Locked || d->Locked) return D3DERR_INVALIDCALL;
      s->Sync_To_CPU();
      d->Mem = s->Mem;
      // Every byte of this level has just been replaced, so whatever the GPU held for it no longer
      // counts. The flag is cleared before the upload so that the new bytes are the ones that
      // stand.
      d->GpuNewer = false;
      d->Sync_To_GPU();
    }
  return D3D_OK;
}

HRESULT DeviceImpl::GetFrontBuffer(IDirect3DSurface8* dstI) {
  auto* dst = static_cast<SurfaceImpl*>(dstI);
  Rec("GetFrontBuffer", {dst ? dst->Id : 0u});
  // The destination must be A8R8G8B8, since pixels are written below as four bytes each. Its size
  // is free; the picture is clipped to it.
  if (!dst || dst->Format != D3DFMT_A8R8G8B8 || dst->Locked) return D3DERR_INVALIDCALL;
  std::fill(dst->Mem.begin(), dst->Mem.end(), uint8_t(0));
  // The whole surface was just overwritten, so its former GPU contents need not be fetched.
  // Without a backend the result is this cleared picture.
  dst->GpuNewer = false;
  if (B) {
    // The destination stands for the whole display: the presented frame lands on the window's
    // client area, stretched to it as the window shows it; the rest stays black. The frame is taken
    // without what was drawn over it after it was kept under its overlay (the pointer): a picture of
    // the screen shows the screen, as the desktop's own pictures leave its cursor out.
    const UINT bw = PP.BackBufferWidth, bh = PP.BackBufferHeight;
    std::vector<uint32_t> px(size_t(bw) * bh);
    // The read under the overlay can fail, and then the plain front buffer is taken instead.
    if (!B->Read_Front_Under_Overlay(px.data(), bw, bh)) B->Read_Front(px.data(), bw, bh);
    RECT c;
    B->Client_Rect(&c);
    // Signed 64-bit values keep a window that starts left of or above the display valid, and keep
    // the scaling products below from overflowing.
    const int64_t cw = int64_t(c.right) - c.left, ch = int64_t(c.bottom) - c.top;
    const int64_t y0 = std::max<int64_t>(c.top, 0), y1 = std::min<int64_t>(c.bottom, dst->Height);
    const int64_t x0 = std::max<int64_t>(c.left, 0), x1 = std::min<int64_t>(c.right, dst->Width);
    // An empty client area skips the loop, which also keeps the divisions by ch and cw away from
    // zero.
    for (int64_t y = y0; cw > 0 && ch > 0 && y < y1; ++y) {
      // Nearest-row scaling, measured from the client's real top and not from the clipped start.
      // With c.top = -100, ch = 1200 and bh = 600, display row 0 reads frame row 100 * 600 / 1200
      // = 50. As y stays below c.bottom, the result stays below bh.
      const size_t sy = size_t((y - c.top) * bh / ch);
      for (int64_t x = x0; x < x1; ++x) {
        const size_t sx = size_t((x - c.left) * bw / cw);
        // Alpha is forced to opaque for frame pixels; the cleared area around them keeps alpha 0.
        bytes::Put_LE32(dst->Mem.data() + size_t(y) * dst->Pitch + size_t(x) * 4, px[sy * bw + sx] | 0xFF000000u);
      }
    }
  }
  dst->Sync_To_GPU();
  return D3D_OK;
}

HRESULT DeviceImpl::SetRenderTarget(IDirect3DSurface8* rtI, IDirect3DSurface8* dsI) {
  auto* rt = static_cast<SurfaceImpl*>(rtI);
  auto* ds = static_cast<SurfaceImpl*>(dsI);
  Rec("SetRenderTarget", {rt ? rt->Id : 0u, ds ? ds->Id : 0u});
  // A null target means keep the current one, so a caller can change the depth surface alone. A
  // null depth surface is different: it is passed on as null.
  if (!rt) rt = S.Target;
  if (!rt || !(rt->Usage & D3DUSAGE_RENDERTARGET) || rt->Is_Depth()) return D3DERR_INVALIDCALL;
  // The depth surface may be larger than the target but not smaller in either direction.
  if (ds && (!ds->Is_Depth() || ds->Width < rt->Width || ds->Height < rt->Height))
    return D3DERR_INVALIDCALL;
  Set_Target(rt, ds);
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(IDirect3DSurface8** pp) {
  Rec("GetRenderTarget", {});
  return Hand_Out(S.Target, pp);
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface8** pp) {
  Rec("GetDepthStencilSurface", {});
  // With no depth surface bound the caller gets null and NOTFOUND, by way of Hand_Out.
  return Hand_Out(S.DepthTarget, pp);
}

}  // namespace plat::d3d8
