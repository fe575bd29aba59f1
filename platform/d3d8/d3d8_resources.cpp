// Textures, cube textures, surfaces, vertex and index buffers: CPU memory that the device's
// backend mirrors on the card. Locks hand out that memory; unlocks upload it.

#include <algorithm>
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

namespace plat::d3d8 {

namespace {

// Checks a lock rectangle against a surface; DXT rectangles must sit on block corners.
bool Valid_Rect(const RECT* r, D3DFORMAT fmt, UINT w, UINT h) {
  // A null rectangle stands for the whole surface, so there is nothing to check.
  if (!r) return true;
  // Negative corners go first, so the casts to UINT below cannot wrap. Empty rectangles are
  // refused too.
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom) return false;
  if (UINT(r->right) > w || UINT(r->bottom) > h) return false;
  // Only the top-left corner has to lie on a multiple of 4: a rectangle starting at 4,8 passes,
  // one starting at 2,8 fails.
  if (Is_DXT(fmt) && ((r->left & 3) || (r->top & 3))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What every resource shares.

template <class I>
ULONG Resource<I>::Release() {
  // The count is copied to a local because it is still returned after the object has deleted
  // itself.
  const ULONG r = --Refs;
  if (r == 0) {
    // Dev is null once Detach has run; the card copy was freed there, so only the memory is left
    // to go.
    if (Dev) {
      Dev->Untrack(this);
      if (Backend* b = Dev->Back()) Free_Card_Copy(*b);
    }
    delete this;
  }
  return r;
}

// A detached resource stores null and fails. On success the caller owns one more reference to the
// device.
template <class I>
HRESULT Resource<I>::GetDevice(IDirect3DDevice8** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = Dev;
  if (!Dev) return D3DERR_INVALIDCALL;
  Dev->AddRef();
  return D3D_OK;
}

template <class I>
void Resource<I>::Detach() {
  if (!Dev) return;
  // Nothing the backend does while it frees the card copy may free the resource under it: it keeps
  // itself until it is cut loose, and goes then if nothing else keeps it.
  ++Refs;
  if (Backend* b = Dev->Back()) Free_Card_Copy(*b);
  // Cleared before the Release below, which would otherwise untrack the resource and free its card
  // copy a second time.
  Dev = nullptr;
  Device_Gone();
  // The qualified call takes back the reference added to this object's own count above;
  // SurfaceImpl::Release could pass it on to a container instead.
  Resource<I>::Release();
}

// The template bodies live in this source file, so each interface used elsewhere has to be
// instantiated here.
template class Resource<IDirect3DSurface8>;
template class Resource<IDirect3DTexture8>;
template class Resource<IDirect3DCubeTexture8>;
template class Resource<IDirect3DVertexBuffer8>;
template class Resource<IDirect3DIndexBuffer8>;

// ---------------------------------------------------------------------------------------------
// Surfaces.

SurfaceImpl::SurfaceImpl(DeviceImpl* dev, IDirect3DBaseTexture8* container, TexCommon* tex, Kind kind,
                         D3DFORMAT fmt, UINT w, UINT h, DWORD usage, D3DPOOL pool, UINT face, UINT level)
    : Resource(dev), Container(container), Tex(tex), SurfKind(kind), Format(fmt), Width(w), Height(h), Usage(usage),
      Pool(pool), Face(face), Level(level) {
  Pitch = Row_Pitch(fmt, w);
  // The memory starts zeroed and its size is what GetDesc reports.
  Mem.assign(Surface_Bytes(fmt, w, h), 0);
  Id = dev ? dev->Next_Id() : 0;
}

SurfaceImpl::~SurfaceImpl() = default;

// Texture levels live and die with their texture.
ULONG SurfaceImpl::AddRef() { return Container ? Container->AddRef() : Resource::AddRef(); }
// Holding one level keeps the whole texture alive, since the count that moves is the texture's.
// Only a surface without a container counts for itself.
ULONG SurfaceImpl::Release() { return Container ? Container->Release() : Resource::Release(); }

void SurfaceImpl::Free_Card_Copy(Backend& b) { b.Surface_Destroyed(*this); }

D3DPOOL SurfaceImpl::Tracked_Pool() const {
  // The swap chain's own surfaces do not count as the application's default-pool resources.
  return SurfKind == BACK_BUFFER || Internal ? D3DPOOL_SYSTEMMEM : Pool;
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

// Brings the pixels back only when the card's are newer. The flag drops before the read, so a
// nested call would return at once.
void SurfaceImpl::Sync_To_CPU() {
  if (!GpuNewer) return;
  GpuNewer = false;
  if (Dev && Dev->Back()) Dev->Back()->Read_Surface(*this);
}

// The kind picks the route: a level goes up through its texture by face and level, a render target
// or back buffer as a surface of its own. Other kinds send nothing.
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
  // Cleared before the checks, so a refused lock leaves no stale pointer with the caller.
  lr->pBits = nullptr;
  lr->Pitch = 0;
  if (Locked || Is_Depth() || !Valid_Rect(r, Format, Width, Height) || Mem.empty()) return D3DERR_INVALIDCALL;
  // The card's newer pixels must arrive before the pointer goes out; otherwise the caller would
  // see old ones and the unlock would upload them over the new.
  Sync_To_CPU();
  size_t off = 0;
  if (r) {
    const FormatInfo* fi = Find_Format(Format);
    // For DXT, Pitch spans a row of 4x4 blocks. With 8-byte blocks, left 8 and top 4 give 1 *
    // Pitch + 2 * 8, or Pitch + 16.
    if (Is_DXT(Format))
      off = size_t(r->top / 4) * Pitch + size_t(r->left / 4) * fi->BlockBytes;
    else
      off = size_t(r->top) * Pitch + size_t(r->left) * fi->BytesPerPixel;
  }
  Locked = true;
  // Kept for UnlockRect, which decides by these flags whether to upload.
  LockFlags_ = Flags;
  lr->pBits = Mem.data() + off;
  lr->Pitch = INT(Pitch);
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  if (Dev) Dev->Rec("UnlockRect", {Id});
  if (!Locked) return D3DERR_INVALIDCALL;
  Locked = false;
  // The locked rectangle is not remembered, so the upload request names the whole surface or
  // level. A read-only lock sends nothing.
  if (!(LockFlags_ & D3DLOCK_READONLY)) Sync_To_GPU();
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures.

DWORD Set_Texture_Lod(DeviceImpl* dev, TexCommon& t, DWORD lod) {
  const DWORD old = t.Lod;
  if (t.Pool != D3DPOOL_MANAGED) return old;  // only managed textures take a level limit
  // The backend is told while t.Lod still holds the old limit, and only when the limit really
  // changes.
  if (dev != nullptr && lod != old)
    if (Backend* b = dev->Back()) b->Texture_Lod_Changing(t);
  t.Lod = lod;
  if (dev) dev->S.Dirty |= DIRTY_SAMPLERS;
  return old;
}

// GetType decides the downcast, so it must match the object's real class. The result points into
// the texture and lives no longer than it does.
TexCommon* Tex_Of(IDirect3DBaseTexture8* tex) {
  if (!tex) return nullptr;
  if (tex->GetType() == D3DRTYPE_TEXTURE) return &static_cast<TextureImpl*>(tex)->T;
  if (tex->GetType() == D3DRTYPE_CUBETEXTURE) return &static_cast<CubeTextureImpl*>(tex)->T;
  return nullptr;
}

template <class I, D3DRESOURCETYPE RT>
HRESULT TextureBase<I, RT>::GetLevelDesc(UINT level, D3DSURFACE_DESC* d) {
  if (!d || level >= T.Levels) return D3DERR_INVALIDCALL;
  // Face 0 answers for every face, because Setup_Texture gives a level the same size and format on
  // each.
  return T.Surface(0, level)->GetDesc(d);
}

template <class I, D3DRESOURCETYPE RT>
void TextureBase<I, RT>::Free_Card_Copy(Backend& b) {
  b.Texture_Destroyed(T);
}

// Levels are not tracked on their own, so the texture's Detach has to clear their device pointers
// here; later locks on them then touch only CPU memory.
template <class I, D3DRESOURCETYPE RT>
void TextureBase<I, RT>::Device_Gone() {
  for (auto& s : T.Surfaces) s->Dev = nullptr;
}

// Adds no reference; null means the face or level is out of range.
template <class I, D3DRESOURCETYPE RT>
SurfaceImpl* TextureBase<I, RT>::Level_Surface(UINT face, UINT level) const {
  if (level >= T.Levels || face >= T.Faces) return nullptr;
  return T.Surface(face, level);
}

template <class I, D3DRESOURCETYPE RT>
HRESULT TextureBase<I, RT>::Hand_Out_Level(UINT face, UINT level, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = Level_Surface(face, level);
  if (!*pp) return D3DERR_INVALIDCALL;
  // The reference goes to the texture, which is also where the level's Release will take it back.
  this->AddRef();
  return D3D_OK;
}

template <class I, D3DRESOURCETYPE RT>
HRESULT TextureBase<I, RT>::Lock_Level(UINT face, UINT level, D3DLOCKED_RECT* lr, const RECT* r, DWORD flags) {
  SurfaceImpl* s = Level_Surface(face, level);
  if (!s) {
    if (lr) lr->pBits = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return s->LockRect(lr, r, flags);
}

template <class I, D3DRESOURCETYPE RT>
HRESULT TextureBase<I, RT>::Unlock_Level(UINT face, UINT level) {
  SurfaceImpl* s = Level_Surface(face, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

template class TextureBase<IDirect3DTexture8, D3DRTYPE_TEXTURE>;
template class TextureBase<IDirect3DCubeTexture8, D3DRTYPE_CUBETEXTURE>;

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
  // Levels are stored face by face: with 3 levels, face 1 level 2 is entry 5. Sides halve but stop
  // at 1, so 64x16 runs 32x8, 16x4, 8x2, 4x1, 2x1, 1x1.
  for (UINT f = 0; f < faces; ++f)
    for (UINT l = 0; l < levels; ++l)
      t.Surfaces.push_back(std::make_unique<SurfaceImpl>(dev, tex, &t, SurfaceImpl::LEVEL, fmt, std::max(1u, w >> l),
                                                         std::max(1u, h >> l), usage, pool, f, l));
  dev->Track(tex);
  // Comes last, so the backend sees a texture with its fields filled in and all its levels
  // present.
  if (Backend* b = dev->Back()) b->Texture_Created(t);
}

template void Setup_Texture<TextureImpl>(DeviceImpl*, TextureImpl*, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL);
template void Setup_Texture<CubeTextureImpl>(DeviceImpl*, CubeTextureImpl*, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL);

// ---------------------------------------------------------------------------------------------
// Standalone surfaces.

SurfaceImpl* Standalone_Surface(DeviceImpl* dev, SurfaceImpl::Kind kind, D3DFORMAT fmt, UINT w, UINT h, DWORD usage,
                                D3DPOOL pool, bool internal) {
  auto* s = new SurfaceImpl(dev, nullptr, nullptr, kind, fmt, w, h, usage, pool, 0, 0);
  // Set before tracking, so that Tracked_Pool already keeps an internal surface out of the default
  // pool.
  s->Internal = internal;
  dev->Track(s);
  if (Backend* b = dev->Back()) b->Surface_Created(*s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Buffers.

template <class I, D3DRESOURCETYPE RT>
BufferImpl<I, RT>::BufferImpl(DeviceImpl* dev) : PooledResource<I, RT>(dev) {
  B.Id = dev->Next_Id();
  B.Index = RT == D3DRTYPE_INDEXBUFFER;
  dev->Track(this);
}

template <class I, D3DRESOURCETYPE RT>
void BufferImpl<I, RT>::Free_Card_Copy(Backend& b) {
  b.Buffer_Destroyed(B);
}

template <class I, D3DRESOURCETYPE RT>
HRESULT BufferImpl<I, RT>::Lock(UINT off, UINT size, BYTE** pp, DWORD flags) {
  DeviceImpl* dev = this->Dev;
  if (dev) dev->Rec("Lock", {B.Id, off, size, flags});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // Size 0 means the rest of the buffer: offset 40 of 100 bytes locks 60. An offset equal to the
  // size is accepted and locks nothing.
  if (size == 0) {
    if (off > B.Size) return D3DERR_INVALIDCALL;
    size = B.Size - off;
  }
  // Subtracting avoids overflow: in a 64-byte buffer, offset 16 plus size 0xFFFFFFF8 would wrap to
  // 8 and pass, while comparing with 48 refuses it.
  if (off > B.Size || size > B.Size - off) return D3DERR_INVALIDCALL;
  // The backend hears of the write before the bytes change.
  if (dev && dev->Back() && !(flags & D3DLOCK_READONLY) && size > 0)
    dev->Back()->Buffer_Changing(B, off, size, (flags & D3DLOCK_DISCARD) != 0);
  if (B.Locked) {
    // A second lock before the unlock widens the range to upload. The nest is read-only only while
    // every lock in it is: one lock for writing makes the unlock send the bytes.
    const UINT lo = std::min(B.LockOff, off), hi = std::max(B.LockOff + B.LockSize, off + size);
    // The range covers any gap between the locks: 0 to 16 and then 48 to 64 leaves offset 0, size
    // 64.
    B.LockOff = lo;
    B.LockSize = hi - lo;
    const DWORD read_only = B.LockFlags & flags & D3DLOCK_READONLY;
    // Other flags add up over the nest, so one discarding lock makes the whole upload a discard.
    B.LockFlags = ((B.LockFlags | flags) & ~DWORD(D3DLOCK_READONLY)) | read_only;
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
  DeviceImpl* dev = this->Dev;
  if (dev) dev->Rec("Unlock", {B.Id});
  if (!B.Locked) return D3DERR_INVALIDCALL;
  // Locked is a flag and not a count: one Unlock ends the whole nest, and another without a new
  // Lock fails.
  B.Locked = false;
  // Sends the merged range of the nest, unless every lock in it was read-only or the range is
  // empty.
  if (dev && dev->Back() && !(B.LockFlags & D3DLOCK_READONLY) && B.LockSize > 0)
    dev->Back()->Upload_Buffer(B, B.LockOff, B.LockSize, (B.LockFlags & D3DLOCK_DISCARD) != 0);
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
  // The index format comes from the buffer, where a vertex buffer reports the fixed
  // D3DFMT_VERTEXDATA and describes its layout by FVF.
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
