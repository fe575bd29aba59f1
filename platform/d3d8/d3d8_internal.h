#pragma once
// Inside of the 3D device stand-in: the device and resource objects shared by both backends, the
// device state, and the interface the drawing backend implements. Not for use above platform/.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_formats.h"

namespace plat::d3d8 {

class DeviceImpl;
class FactoryImpl;
struct TexCommon;

class Backend;

// Resources register with their device so that a device released before them can cut them loose
// (their CPU memory stays usable; the card's objects are freed with the device).
struct Tracked {
  virtual ~Tracked() = default;
  virtual void Detach() = 0;
  virtual D3DPOOL Tracked_Pool() const = 0;
};

// Reference count and device link shared by surfaces, textures and buffers. The last Release
// unregisters the resource and frees its card copy; Detach (the device goes first) frees the card
// copy and forgets the device.
template <class I>
class Resource : public I, public Tracked {
 public:
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
  void Detach() override;

  DeviceImpl* Dev;
  ULONG Refs = 1;

 protected:
  explicit Resource(DeviceImpl* dev) : Dev(dev) {}
  // Frees what the card holds for the resource.
  virtual void Free_Card_Copy(Backend& b) = 0;
  // The device has gone (after Free_Card_Copy).
  virtual void Device_Gone() {}
};

// Priority and type of the resources that have them: textures and buffers.
template <class I, D3DRESOURCETYPE RT>
class PooledResource : public Resource<I> {
 public:
  DWORD SetPriority(DWORD p) override {
    const DWORD old = Priority;
    Priority = p;
    return old;
  }
  DWORD GetPriority() override { return Priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return RT; }

  DWORD Priority = 0;

 protected:
  using Resource<I>::Resource;
};

// Changes the backend must pick up before the next draw.
enum DirtyBits : uint32_t {
  DIRTY_PROGRAM = 1u << 0,   // anything that decides the generated program
  DIRTY_XFORM = 1u << 1,     // world, view, projection
  DIRTY_LIGHTS = 1u << 2,    // light records, ambient
  DIRTY_MATERIAL = 1u << 3,
  DIRTY_FOGPARAM = 1u << 4,
  DIRTY_TFACTOR = 1u << 5,
  DIRTY_ALPHAREF = 1u << 6,
  DIRTY_BLEND = 1u << 7,
  DIRTY_DEPTH = 1u << 8,
  DIRTY_STENCIL = 1u << 9,
  DIRTY_RASTER = 1u << 10,   // cull, fill, depth bias, colour mask
  DIRTY_TEXTURES = 1u << 11,
  DIRTY_SAMPLERS = 1u << 12,
  DIRTY_STREAMS = 1u << 13,
  DIRTY_VIEWPORT = 1u << 14,
  DIRTY_TARGET = 1u << 15,
  DIRTY_TEXMAT = 1u << 16,
  DIRTY_VSCONST = 1u << 17,
  DIRTY_PSCONST = 1u << 18,
  DIRTY_ALL = 0xFFFFFFFFu,
};

// A surface: a texture level, a cube face level, or a standalone surface (image, render target,
// depth-stencil, back buffer). Texture levels share the reference count of their texture.
class SurfaceImpl final : public Resource<IDirect3DSurface8> {
 public:
  enum Kind { IMAGE, RENDER_TARGET, DEPTH, BACK_BUFFER, LEVEL };

  SurfaceImpl(DeviceImpl* dev, IDirect3DBaseTexture8* container, TexCommon* tex, Kind kind,
              D3DFORMAT fmt, UINT w, UINT h, DWORD usage, D3DPOOL pool, UINT face, UINT level);
  ~SurfaceImpl() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;
  D3DPOOL Tracked_Pool() const override;

  // Brings the CPU copy up to date when the card holds newer pixels.
  void Sync_To_CPU();
  // Sends the CPU copy to the card (texture levels, render targets, the back buffer).
  void Sync_To_GPU();
  // A depth-stencil surface: standalone, or a level of a depth texture.
  bool Is_Depth() const { return (Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }

  IDirect3DBaseTexture8* Container;
  TexCommon* Tex;
  Kind SurfKind;
  D3DFORMAT Format;
  UINT Width, Height;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Face, Level;
  UINT Pitch;
  std::vector<uint8_t> Mem;
  bool Locked = false;
  bool GpuNewer = false;  // the card holds newer pixels than Mem
  uint64_t Version = 0;   // moves on whenever the pixels may have changed (uploaded or drawn into)
  uint32_t GlTex = 0;     // standalone colour surfaces: the card's texture
  uint32_t GlRb = 0;      // depth surfaces: the card's render buffer
  uint32_t Id;
  DWORD LockFlags_ = 0;
  bool Internal = false;  // the device's own depth buffer

 protected:
  void Free_Card_Copy(Backend& b) override;
};

// A standalone surface registered with its device (internal: the device's own).
SurfaceImpl* Standalone_Surface(DeviceImpl* dev, SurfaceImpl::Kind kind, D3DFORMAT fmt, UINT w, UINT h, DWORD usage,
                                D3DPOOL pool, bool internal);

// Data shared by 2D and cube textures.
struct TexCommon {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  UINT Width = 0, Height = 0, Levels = 0, Faces = 1;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_MANAGED;
  DWORD Lod = 0;
  std::vector<std::unique_ptr<SurfaceImpl>> Surfaces;  // face * Levels + level
  uint32_t GlTex = 0;
  bool CpuDecode = false;  // DXT decoded on the CPU for the card
  // Sampler state last set on the card's texture, and its most detailed level in use.
  DWORD Applied[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  DWORD BaseLevel = ~0u;
  uint32_t Id = 0;
  uint64_t Version = 0;  // moves on whenever a level's pixels may have changed (uploaded or drawn into)
  SurfaceImpl* Surface(UINT face, UINT level) const { return Surfaces[face * Levels + level].get(); }
};

// Most detailed level a managed texture uses; returns the previous one.
DWORD Set_Texture_Lod(DeviceImpl* dev, TexCommon& t, DWORD lod);

// What 2D and cube textures share: the levels, their level limit and the access to one face level.
template <class I, D3DRESOURCETYPE RT>
class TextureBase : public PooledResource<I, RT> {
 public:
  DWORD SetLOD(DWORD lod) override { return Set_Texture_Lod(this->Dev, T, lod); }
  DWORD GetLOD() override { return T.Lod; }
  DWORD GetLevelCount() override { return T.Levels; }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  D3DPOOL Tracked_Pool() const override { return T.Pool; }

  TexCommon T;

 protected:
  using PooledResource<I, RT>::PooledResource;
  void Free_Card_Copy(Backend& b) override;
  void Device_Gone() override;
  // The surface of a face level; null when there is no such level.
  SurfaceImpl* Level_Surface(UINT face, UINT level) const;
  // A face level for the caller, who releases it (it holds the texture).
  HRESULT Hand_Out_Level(UINT face, UINT level, IDirect3DSurface8** pp);
  HRESULT Lock_Level(UINT face, UINT level, D3DLOCKED_RECT* lr, const RECT* r, DWORD flags);
  HRESULT Unlock_Level(UINT face, UINT level);
};

class TextureImpl final : public TextureBase<IDirect3DTexture8, D3DRTYPE_TEXTURE> {
 public:
  explicit TextureImpl(DeviceImpl* dev) : TextureBase(dev) {}
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override {
    return Hand_Out_Level(0, Level, ppSurfaceLevel);
  }
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override {
    return Lock_Level(0, Level, pLockedRect, pRect, Flags);
  }
  HRESULT UnlockRect(UINT Level) override { return Unlock_Level(0, Level); }
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class CubeTextureImpl final : public TextureBase<IDirect3DCubeTexture8, D3DRTYPE_CUBETEXTURE> {
 public:
  explicit CubeTextureImpl(DeviceImpl* dev) : TextureBase(dev) {}
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface8** ppCubeMapSurface) override {
    return Hand_Out_Level(UINT(FaceType), Level, ppCubeMapSurface);
  }
  HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                   DWORD Flags) override {
    return Lock_Level(UINT(FaceType), Level, pLockedRect, pRect, Flags);
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override { return Unlock_Level(UINT(FaceType), Level); }
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

// The texture data behind either kind of texture interface.
TexCommon* Tex_Of(IDirect3DBaseTexture8* tex);
// Fills a new texture's levels and registers it with its device.
template <class TexT>
void Setup_Texture(DeviceImpl* dev, TexT* tex, UINT w, UINT h, UINT levels, UINT faces, DWORD usage,
                   D3DFORMAT fmt, D3DPOOL pool);

// Data shared by vertex and index buffers.
struct BufCommon {
  UINT Size = 0;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_MANAGED;
  DWORD FVF = 0;
  D3DFORMAT Format = D3DFMT_VERTEXDATA;
  bool Index = false;
  std::vector<uint8_t> Mem;
  uint32_t GlBuf = 0;
  UINT GlSize = 0;
  bool Locked = false;
  UINT LockOff = 0, LockSize = 0;  // what the open locks cover together
  DWORD LockFlags = 0;              // theirs: read-only only while every open lock is
  uint32_t Id = 0;
};

template <class I, D3DRESOURCETYPE RT>
class BufferImpl : public PooledResource<I, RT> {
 public:
  explicit BufferImpl(DeviceImpl* dev);
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  D3DPOOL Tracked_Pool() const override { return B.Pool; }
  BufCommon B;

 protected:
  void Free_Card_Copy(Backend& b) override;
};
class VertexBufferImpl final : public BufferImpl<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER> {
 public:
  using BufferImpl::BufferImpl;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
};
class IndexBufferImpl final : public BufferImpl<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER> {
 public:
  using BufferImpl::BufferImpl;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
};

// A vertex or pixel program as handed to the device.
struct ShaderRecord {
  bool Pixel = false;
  std::vector<DWORD> Declaration;  // vertex programs: stream and register tokens
  std::vector<DWORD> Function;     // token stream (empty: fixed function with a declaration)
  DWORD Usage = 0;
};

// Bytes one element of each D3DVSDT_ type takes in a vertex.
inline constexpr UINT kDeclTypeBytes[8] = {4, 8, 12, 16, 4, 4, 4, 8};

// Walks a vertex program's declaration up to its end token: fn(stream, offset, type, reg) for every
// register it loads, with the element's byte offset in its stream's vertex. Skip tokens leave their
// DWORDs out of the vertex without loading them.
template <class Fn>
void For_Each_Declared_Element(const std::vector<DWORD>& decl, Fn fn) {
  UINT stream = 0, off = 0;
  for (DWORD tok : decl) {
    if (tok == D3DVSD_END()) break;
    const DWORD kind = tok >> 29;
    if (kind == 1) {
      stream = tok & 0xF;
      off = 0;
    } else if (kind == 2 && (tok & (1u << 28))) {
      off += ((tok >> 16) & 0xF) * 4;
    } else if (kind == 2) {
      const DWORD type = (tok >> 16) & 7;
      fn(stream, off, type, tok & 0xF);
      off += kDeclTypeBytes[type];
    }
  }
}

struct LightSlot {
  D3DLIGHT8 Light{};
  bool Enabled = false;
};

// Everything the device remembers between calls.
struct DeviceState {
  DWORD RS[D3D_RENDER_STATE_COUNT];
  DWORD TSS[D3D_TEXTURE_STAGE_COUNT][D3D_STAGE_STATE_COUNT];
  D3DMATRIX World, View, Proj, TexM[8];
  D3DVIEWPORT8 Viewport;
  D3DMATERIAL8 Material;
  std::map<DWORD, LightSlot> Lights;
  IDirect3DBaseTexture8* Textures[8] = {};
  VertexBufferImpl* Stream[8] = {};
  UINT Stride[8] = {};
  IndexBufferImpl* Indices = nullptr;
  UINT BaseVertex = 0;
  DWORD VertexShader = 0;
  DWORD PixelShader = 0;
  float VSConst[96][4];
  float PSConst[8][4];
  SurfaceImpl* Target = nullptr;
  SurfaceImpl* DepthTarget = nullptr;
  uint32_t Dirty = DIRTY_ALL;
};

// Vertices or indices handed over in user memory (the UP draws).
struct UserData {
  const void* Vertices = nullptr;
  UINT VertexBytes = 0;
  UINT Stride = 0;
  const void* Indices = nullptr;
  UINT IndexBytes = 0;
  bool Index32 = false;
};

// The drawing side of a device. The recording device has none.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Create(HWND window, const D3DPRESENT_PARAMETERS& pp) = 0;
  virtual bool Reset(const D3DPRESENT_PARAMETERS& pp) = 0;
  // The device is about to count its live resources (a reset): whatever the backend holds back is
  // drawn now, and the references it keeps for it let go.
  virtual void Draw_Held() {}
  // The device goes: whatever the backend holds back is dropped undrawn, and the references it keeps
  // for it let go, before the device lets go of its own and cuts what is left loose.
  virtual void Let_Go_Held() {}
  virtual void Texture_Created(TexCommon& tex) = 0;
  virtual void Texture_Destroyed(TexCommon& tex) = 0;
  virtual void Upload_Level(TexCommon& tex, UINT face, UINT level) = 0;
  // The most detailed level a texture uses (its own limit, SetLOD) is about to change.
  virtual void Texture_Lod_Changing(TexCommon& /*tex*/) {}
  virtual void Surface_Created(SurfaceImpl& s) = 0;
  virtual void Surface_Destroyed(SurfaceImpl& s) = 0;
  virtual void Read_Surface(SurfaceImpl& s) = 0;
  virtual void Upload_Surface(SurfaceImpl& s) = 0;
  virtual void Buffer_Destroyed(BufCommon& b) = 0;
  // The bytes [off, off + size) of a buffer (all of them with discard) are handed out through a lock to
  // be written: they may change from now on, before Upload_Buffer sends them at the unlock.
  virtual void Buffer_Changing(BufCommon& /*b*/, UINT /*off*/, UINT /*size*/, bool /*discard*/) {}
  virtual void Upload_Buffer(BufCommon& b, UINT off, UINT size, bool discard) = 0;
  virtual void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual void Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index,
                    UINT num_vertices, const UserData* user) = 0;
  virtual void Present() = 0;
  virtual void Read_Front(uint32_t* argb, UINT width, UINT height) = 0;
  // The frame drawn so far is what the presented frame shows under what is drawn over it from now on
  // (the pointer the program draws): kept for reading as the presented frame without it.
  virtual void Keep_Under_Overlay() {}
  // The last presented frame without what was drawn over it after Keep_Under_Overlay; false when that
  // frame had nothing drawn over it (Read_Front then reads the same) or is of another size.
  virtual bool Read_Front_Under_Overlay(uint32_t* /*argb*/, UINT /*width*/, UINT /*height*/) { return false; }
  virtual bool Read_Back(uint32_t* argb, UINT width, UINT height) = 0;
  // Puts a ramp on the display, or (null) gives the display back the ramp it had before.
  virtual void Set_Gamma(const D3DGAMMARAMP* ramp) = 0;
  virtual bool Gamma_On_Display() const = 0;
  // A program handle goes: whatever the card built for it goes as well.
  virtual void Shader_Deleted(DWORD handle) = 0;
  virtual void Window_Size(UINT* w, UINT* h) = 0;
  // Where the presented frame shows on the display: the window's client area (full screen and the
  // device's own hidden window: the back buffer's rectangle at the origin).
  virtual void Client_Rect(RECT* r) = 0;
  // Copies of a reused layer's picture (Begin_Reused_Layer): the colour and depth-stencil surfaces as
  // they are now kept under `slot`, or put back from it. False when the backend keeps none, or the
  // copy does not match the surfaces' sizes and formats.
  virtual bool Save_Layer(int /*slot*/, SurfaceImpl& /*color*/, SurfaceImpl& /*depth*/) { return false; }
  virtual bool Restore_Layer(int /*slot*/, SurfaceImpl& /*color*/, SurfaceImpl& /*depth*/) { return false; }
  // Puts back only the part `area` of the copy kept under `slot`. False when there is no such copy.
  virtual bool Restore_Layer_Part(int /*slot*/, SurfaceImpl& /*color*/, SurfaceImpl& /*depth*/,
                                  const RECT& /*area*/) {
    return false;
  }
  // Brings the part `area` of the copy kept under `slot` up to date with the surfaces; the rest of it
  // stays. False when there is no such copy.
  virtual bool Update_Layer(int /*slot*/, SurfaceImpl& /*color*/, SurfaceImpl& /*depth*/, const RECT& /*area*/) {
    return false;
  }
  // The clears and draws that follow change only `area` of their target (pixels, x and y from the
  // top left, right and bottom excluded), until the next call; null lifts that.
  virtual void Clip_To(const RECT* /*area*/) {}
};

std::unique_ptr<Backend> Make_GL_Backend(DeviceImpl& dev);

// The layers a device draws again only when they change (Begin_Reused_Layer): a backend in front of
// the drawing one that holds a layer's clears and draws back, compares them with what the layer drew
// the last time, and either puts the layer's kept picture back or draws them.
class LayerBackend;
std::unique_ptr<Backend> Make_Layer_Backend(DeviceImpl& dev, std::unique_ptr<Backend> drawing, LayerBackend** layers);

class CallLogImpl final : public CallLog {
 public:
  size_t Count() const override { return Calls.size(); }
  const CallRecord& At(size_t i) const override { return Calls.at(i); }
  void Clear() override { Calls.clear(); }
  std::vector<CallRecord> Calls;
};

// The factory object. Both backends share it; Recording decides which device it makes.
class FactoryImpl final : public IDirect3D8 {
 public:
  explicit FactoryImpl(bool recording);
  ~FactoryImpl() override;
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override;
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
  UINT GetAdapterModeCount(UINT Adapter) override;
  HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, BOOL Windowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface) override;

  bool Recording;
  D3DDISPLAYMODE Desktop{};
  std::vector<D3DDISPLAYMODE> Modes;
  bool SdlVideo = false;
  ULONG Refs = 1;
};

// The fixed capabilities record.
void Fill_Caps(D3DCAPS8* caps);

}  // namespace plat::d3d8
