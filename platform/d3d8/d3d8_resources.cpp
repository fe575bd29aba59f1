// Textures, cube textures, surfaces, vertex and index buffers: CPU memory that the device's
// backend mirrors on the card. Locks hand out that memory; unlocks upload it.

#include <algorithm>
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

namespace plat::d3d8 {

namespace {

// Checks a lock rectangle against a surface; DXT rectangles must sit on block corners.
bool Valid_Rect(const RECT* r, D3DFORMAT fmt, UINT w, UINT h) {
  if (!r) return true;
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom) return false;
  if (UINT(r->right) > w || UINT(r->bottom) > h) return false;
  if (Is_DXT(fmt) && ((r->left & 3) || (r->top & 3))) return false;
  return true;
}

void Detach_Texture(DeviceImpl*& dev, TexCommon& t) {
  if (!dev) return;
  if (Backend* b = dev->Back()) b->Texture_Destroyed(t);
  for (auto& s : t.Surfaces) s->Dev = nullptr;
  dev = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Surfaces.

SurfaceImpl::SurfaceImpl(DeviceImpl* dev, IDirect3DBaseTexture8* container, TexCommon* tex, Kind kind,
                         D3DFORMAT fmt, UINT w, UINT h, DWORD usage, D3DPOOL pool, UINT face, UINT level)
    : Dev(dev), Container(container), Tex(tex), SurfKind(kind), Format(fmt), Width(w), Height(h), Usage(usage),
      Pool(pool), Face(face), Level(level) {
  Pitch = Row_Pitch(fmt, w);
  Mem.assign(Surface_Bytes(fmt, w, h), 0);
  Id = dev ? dev->Next_Id() : 0;
}

SurfaceImpl::~SurfaceImpl() = default;

ULONG SurfaceImpl::AddRef() {
  if (Container) return Container->AddRef();
  return ++Refs;
}

ULONG SurfaceImpl::Release() {
  if (Container) return Container->Release();
  const ULONG r = --Refs;
  if (r == 0) {
    if (Dev) {
      Dev->Untrack(Tracker_.get());
      if (Backend* b = Dev->Back()) b->Surface_Destroyed(*this);
    }
    delete this;
  }
  return r;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice8** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = Dev;
  if (!Dev) return D3DERR_INVALIDCALL;
  Dev->AddRef();
  return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = Format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = Usage;
  d->Pool = Pool;
  d->Size = UINT(Mem.size());
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->Width = Width;
  d->Height = Height;
  return D3D_OK;
}

void SurfaceImpl::Sync_To_CPU() {
  if (!GpuNewer) return;
  GpuNewer = false;
  if (Dev && Dev->Back()) Dev->Back()->Read_Surface(*this);
}

void SurfaceImpl::Sync_To_GPU() {
  if (!Dev || !Dev->Back()) return;
  if (SurfKind == LEVEL) {
    Dev->Back()->Upload_Level(*Tex, Face, Level);
  } else if (SurfKind == RENDER_TARGET || SurfKind == BACK_BUFFER) {
    Dev->Back()->Upload_Surface(*this);
  }
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  if (Dev) Dev->Rec("LockRect", {Id, r ? uint32_t(r->left) : 0u, r ? uint32_t(r->top) : 0u,
                                 r ? uint32_t(r->right) : Width, r ? uint32_t(r->bottom) : Height, Flags});
  if (!lr) return D3DERR_INVALIDCALL;
  lr->pBits = nullptr;
  lr->Pitch = 0;
  if (Locked || SurfKind == DEPTH || !Valid_Rect(r, Format, Width, Height) || Mem.empty()) return D3DERR_INVALIDCALL;
  Sync_To_CPU();
  size_t off = 0;
  if (r) {
    const FormatInfo* fi = Find_Format(Format);
    if (Is_DXT(Format))
      off = size_t(r->top / 4) * Pitch + size_t(r->left / 4) * fi->BlockBytes;
    else
      off = size_t(r->top) * Pitch + size_t(r->left) * fi->BytesPerPixel;
  }
  Locked = true;
  LockFlags_ = Flags;
  lr->pBits = Mem.data() + off;
  lr->Pitch = INT(Pitch);
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  if (Dev) Dev->Rec("UnlockRect", {Id});
  if (!Locked) return D3DERR_INVALIDCALL;
  Locked = false;
  if (!(LockFlags_ & D3DLOCK_READONLY)) Sync_To_GPU();
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures.

DWORD Set_Texture_Lod(DeviceImpl* dev, TexCommon& t, DWORD lod) {
  const DWORD old = t.Lod;
  if (t.Pool != D3DPOOL_MANAGED) return old;  // only managed textures take a level limit
  t.Lod = lod;
  if (dev) dev->S.Dirty |= DIRTY_SAMPLERS;
  return old;
}

TexCommon* Tex_Of(IDirect3DBaseTexture8* tex) {
  if (!tex) return nullptr;
  if (tex->GetType() == D3DRTYPE_TEXTURE) return &static_cast<TextureImpl*>(tex)->T;
  if (tex->GetType() == D3DRTYPE_CUBETEXTURE) return &static_cast<CubeTextureImpl*>(tex)->T;
  return nullptr;
}

namespace {

// Keeps the texture objects registered with their device; Detach cuts them loose.
template <class T>
struct TextureTracker final : Tracked {
  T* Owner;
  explicit TextureTracker(T* o) : Owner(o) {}
  void Detach() override { Detach_Texture(Owner->Dev, Owner->T); }
  D3DPOOL Tracked_Pool() const override { return Owner->T.Pool; }
};

}  // namespace

HRESULT Texture_Level_Desc(const TexCommon& t, UINT level, D3DSURFACE_DESC* d) {
  if (!d || level >= t.Levels) return D3DERR_INVALIDCALL;
  return t.Surface(0, level)->GetDesc(d);
}

TextureImpl::TextureImpl(DeviceImpl* dev) : Dev(dev) {}
TextureImpl::~TextureImpl() = default;

ULONG TextureImpl::Release() {
  const ULONG r = --Refs;
  if (r == 0) {
    if (Dev) {
      Dev->Untrack(Tracker_.get());
      if (Backend* b = Dev->Back()) b->Texture_Destroyed(T);
    }
    delete this;
  }
  return r;
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice8** ppDevice) {
  if (!ppDevice || !Dev) return D3DERR_INVALIDCALL;
  Dev->AddRef();
  *ppDevice = Dev;
  return D3D_OK;
}

HRESULT TextureImpl::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) { return Texture_Level_Desc(T, Level, pDesc); }

HRESULT TextureImpl::GetSurfaceLevel(UINT Level, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (Level >= T.Levels) return D3DERR_INVALIDCALL;
  *pp = T.Surface(0, Level);
  AddRef();
  return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT Level, D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  if (Level >= T.Levels) {
    if (lr) lr->pBits = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return T.Surface(0, Level)->LockRect(lr, r, Flags);
}

HRESULT TextureImpl::UnlockRect(UINT Level) {
  if (Level >= T.Levels) return D3DERR_INVALIDCALL;
  return T.Surface(0, Level)->UnlockRect();
}

CubeTextureImpl::CubeTextureImpl(DeviceImpl* dev) : Dev(dev) {}
CubeTextureImpl::~CubeTextureImpl() = default;

ULONG CubeTextureImpl::Release() {
  const ULONG r = --Refs;
  if (r == 0) {
    if (Dev) {
      Dev->Untrack(Tracker_.get());
      if (Backend* b = Dev->Back()) b->Texture_Destroyed(T);
    }
    delete this;
  }
  return r;
}

HRESULT CubeTextureImpl::GetDevice(IDirect3DDevice8** ppDevice) {
  if (!ppDevice || !Dev) return D3DERR_INVALIDCALL;
  Dev->AddRef();
  *ppDevice = Dev;
  return D3D_OK;
}

HRESULT CubeTextureImpl::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) { return Texture_Level_Desc(T, Level, pDesc); }

HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT Level, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (Level >= T.Levels || UINT(face) > 5) return D3DERR_INVALIDCALL;
  *pp = T.Surface(face, Level);
  AddRef();
  return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT Level, D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  if (Level >= T.Levels || UINT(face) > 5) {
    if (lr) lr->pBits = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return T.Surface(face, Level)->LockRect(lr, r, Flags);
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT Level) {
  if (Level >= T.Levels || UINT(face) > 5) return D3DERR_INVALIDCALL;
  return T.Surface(face, Level)->UnlockRect();
}

template <class TexT>
void Setup_Texture(DeviceImpl* dev, TexT* tex, UINT w, UINT h, UINT levels, UINT faces, DWORD usage,
                   D3DFORMAT fmt, D3DPOOL pool) {
  TexCommon& t = tex->T;
  t.Format = fmt;
  t.Width = w;
  t.Height = h;
  t.Levels = levels;
  t.Faces = faces;
  t.Usage = usage;
  t.Pool = pool;
  t.Id = dev->Next_Id();
  t.CpuDecode = g_ForceCpuDxt;
  for (UINT f = 0; f < faces; ++f)
    for (UINT l = 0; l < levels; ++l)
      t.Surfaces.push_back(std::make_unique<SurfaceImpl>(dev, tex, &t, SurfaceImpl::LEVEL, fmt, std::max(1u, w >> l),
                                                         std::max(1u, h >> l), usage, pool, f, l));
  tex->Tracker_ = std::make_unique<TextureTracker<TexT>>(tex);
  dev->Track(tex->Tracker_.get());
  if (Backend* b = dev->Back()) b->Texture_Created(t);
}

template void Setup_Texture<TextureImpl>(DeviceImpl*, TextureImpl*, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL);
template void Setup_Texture<CubeTextureImpl>(DeviceImpl*, CubeTextureImpl*, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL);

// ---------------------------------------------------------------------------------------------
// Standalone surfaces register through a small holder as well.

namespace {
struct SurfaceTracker final : Tracked {
  SurfaceImpl* Owner;
  explicit SurfaceTracker(SurfaceImpl* o) : Owner(o) {}
  void Detach() override {
    if (Owner->Dev) {
      if (Backend* b = Owner->Dev->Back()) b->Surface_Destroyed(*Owner);
      Owner->Dev = nullptr;
    }
  }
  D3DPOOL Tracked_Pool() const override {
    // The swap chain's own surfaces do not count as the application's default-pool resources.
    return Owner->SurfKind == SurfaceImpl::BACK_BUFFER || Owner->Internal ? D3DPOOL_SYSTEMMEM : Owner->Pool;
  }
};
}  // namespace

SurfaceImpl* Standalone_Surface(DeviceImpl* dev, SurfaceImpl::Kind kind, D3DFORMAT fmt, UINT w, UINT h, DWORD usage,
                                D3DPOOL pool, bool internal) {
  auto* s = new SurfaceImpl(dev, nullptr, nullptr, kind, fmt, w, h, usage, pool, 0, 0);
  s->Internal = internal;
  s->Tracker_ = std::make_unique<SurfaceTracker>(s);
  dev->Track(s->Tracker_.get());
  if (Backend* b = dev->Back()) b->Surface_Created(*s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Buffers.

namespace {
template <class BufT>
struct BufferTracker final : Tracked {
  BufT* Owner;
  explicit BufferTracker(BufT* o) : Owner(o) {}
  void Detach() override {
    if (Owner->Dev) {
      if (Backend* b = Owner->Dev->Back()) b->Buffer_Destroyed(Owner->B);
      Owner->Dev = nullptr;
    }
  }
  D3DPOOL Tracked_Pool() const override { return Owner->B.Pool; }
};
}  // namespace

template <class I, D3DRESOURCETYPE RT>
BufferImpl<I, RT>::BufferImpl(DeviceImpl* dev) : Dev(dev) {
  B.Id = dev->Next_Id();
  B.Index = RT == D3DRTYPE_INDEXBUFFER;
  Tracker_ = std::make_unique<BufferTracker<BufferImpl>>(this);
  dev->Track(Tracker_.get());
}

template <class I, D3DRESOURCETYPE RT>
BufferImpl<I, RT>::~BufferImpl() = default;

template <class I, D3DRESOURCETYPE RT>
ULONG BufferImpl<I, RT>::Release() {
  const ULONG r = --Refs;
  if (r == 0) {
    if (Dev) {
      Dev->Untrack(Tracker_.get());
      if (Backend* b = Dev->Back()) b->Buffer_Destroyed(B);
    }
    delete this;
  }
  return r;
}

template <class I, D3DRESOURCETYPE RT>
HRESULT BufferImpl<I, RT>::GetDevice(IDirect3DDevice8** ppDevice) {
  if (!ppDevice || !Dev) return D3DERR_INVALIDCALL;
  Dev->AddRef();
  *ppDevice = Dev;
  return D3D_OK;
}

template <class I, D3DRESOURCETYPE RT>
HRESULT BufferImpl<I, RT>::Lock(UINT off, UINT size, BYTE** pp, DWORD flags) {
  if (Dev) Dev->Rec("Lock", {B.Id, off, size, flags});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (size == 0) {
    if (off > B.Size) return D3DERR_INVALIDCALL;
    size = B.Size - off;
  }
  if (off > B.Size || size > B.Size - off) return D3DERR_INVALIDCALL;
  if (B.Locked) {
    // A second lock before the unlock widens the range to upload.
    const UINT lo = std::min(B.LockOff, off), hi = std::max(B.LockOff + B.LockSize, off + size);
    B.LockOff = lo;
    B.LockSize = hi - lo;
    B.LockFlags |= flags;
  } else {
    B.Locked = true;
    B.LockOff = off;
    B.LockSize = size;
    B.LockFlags = flags;
  }
  *pp = B.Mem.data() + off;
  return D3D_OK;
}

template <class I, D3DRESOURCETYPE RT>
HRESULT BufferImpl<I, RT>::Unlock() {
  if (Dev) Dev->Rec("Unlock", {B.Id});
  if (!B.Locked) return D3DERR_INVALIDCALL;
  B.Locked = false;
  if (Dev && Dev->Back() && !(B.LockFlags & D3DLOCK_READONLY) && B.LockSize > 0)
    Dev->Back()->Upload_Buffer(B, B.LockOff, B.LockSize, (B.LockFlags & D3DLOCK_DISCARD) != 0);
  return D3D_OK;
}

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = D3DFMT_VERTEXDATA;
  d->Type = D3DRTYPE_VERTEXBUFFER;
  d->Usage = B.Usage;
  d->Pool = B.Pool;
  d->Size = B.Size;
  d->FVF = B.FVF;
  return D3D_OK;
}

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = B.Format;
  d->Type = D3DRTYPE_INDEXBUFFER;
  d->Usage = B.Usage;
  d->Pool = B.Pool;
  d->Size = B.Size;
  return D3D_OK;
}

template class BufferImpl<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER>;
template class BufferImpl<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER>;

}  // namespace plat::d3d8
