/*
 * Draw, clear and program calls are first written to the log, then checked, and only then change
 * the state in S or reach the backend B. Setters mark what they changed in S.Dirty. A draw passes
 * through Check_Draw and a test of its vertex data before B sees it, and After_Draw then marks the
 * render target. Vertex and pixel programs share one table, and the lowest bit of a handle tells
 * the two kinds apart. Bound buffers are held by counted references through Set_Ref, while Live
 * keeps plain pointers.
 */
#pragma once
// The device object shared by both backends: state, validation, resource bookkeeping and the
// call log. Drawing goes to the backend (none on the recording device).

#include <set>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

// Global switch of Force_CPU_DXT_Decode.
extern bool g_ForceCpuDxt;

// Points a counted slot at `v`: takes a reference to the new object and drops the old one.
template <class T>
void Set_Ref(T*& slot, T* v) {
  // The new object gains its reference before the old one loses its own, because both may be the
  // same object. With slot == v and a count of 1, the count goes to 2 and back to 1; in the other
  // order it would reach 0 and the slot would keep a dead pointer.
  if (v) v->AddRef();
  if (slot) slot->Release();
  slot = v;
}

class DeviceImpl final : public IDirect3DDevice8 {
 public:
  DeviceImpl(FactoryImpl* factory, bool recording);
  ~DeviceImpl() override;

  // Makes the swap chain and (for the OpenGL device) the window and context.
  HRESULT Init(UINT adapter, HWND focus, DWORD behavior, const D3DPRESENT_PARAMETERS& pp);

  // Refs starts at 1, so whoever constructs the device already owns one reference and needs no
  // AddRef for it.
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD Bytes) override;
  HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const void* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
  HRESULT SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override;
  void GetGammaRamp(D3DGAMMARAMP* pRamp) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override;
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override;
  HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
  HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
  // Scenes do not nest: a second BeginScene before EndScene fails, and so does an EndScene with no
  // open scene.
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT ValidateDevice(DWORD* pNumPasses) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex, UINT PrimitiveCount) override;
  // The caller's vertices stand in for stream 0, and a call that passes its checks leaves that
  // stream unbound even when nothing is drawn. Callers have to bind it again before the next
  // DrawPrimitive that reads stream 0.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override;
  // Takes either a program handle (odd) or a vertex format code (even) in the same argument. Only
  // a program handle is looked up here; a value of 0 is accepted and makes later draws fail until
  // something else is set.
  HRESULT SetVertexShader(DWORD Handle) override;
  HRESULT GetVertexShader(DWORD* pHandle) override;
  HRESULT DeleteVertexShader(DWORD Handle) override;
  HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
  // A buffer handed out here carries an extra reference that the caller has to release. With
  // nothing bound the call still succeeds and gives null.
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
  HRESULT SetPixelShader(DWORD Handle) override;
  HRESULT GetPixelShader(DWORD* pHandle) override;
  HRESULT DeletePixelShader(DWORD Handle) override;
  HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
  HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;

  // Bookkeeping used by the resources.
  void Track(Tracked* r) { Live.insert(r); }
  // Erasing a pointer that is not in the set does nothing, so a second call for the same resource
  // is harmless.
  void Untrack(Tracked* r) { Live.erase(r); }
  // The counter is raised before it is returned, so the first id is 1. The log can then use 0 for
  // "no buffer", as SetStreamSource and SetIndices do.
  uint32_t Next_Id() { return ++IdCounter; }
  // Adds one call to the log (when logging): name, argument words, optional extra text.
  void Rec(const char* name, std::initializer_list<uint32_t> args, const char* extra = nullptr);
  bool Logging() const { return Log != nullptr; }
  Backend* Back() { return B.get(); }

  // Callers test the result for null, which stands for a handle that is not in the table. It finds
  // programs of both kinds, so a caller that needs one kind has to look at the record's Pixel flag
  // as well.
  const ShaderRecord* Find_Shader(DWORD handle) const;
  // Vertex format codes keep bit 0 clear, which frees it to mark programs: 0x112 is a format, 3 is
  // a program. Pixel program handles are even too, so this test is meant for the vertex program
  // slot and must not be used to recognize a pixel program.
  static bool Is_Shader_Handle(DWORD handle) { return (handle & 1u) != 0; }

  FactoryImpl* Factory;
  bool Recording;
  D3DPRESENT_PARAMETERS PP{};
  D3DDEVICE_CREATION_PARAMETERS Creation{};
  DeviceState S;
  // May be null, so each use tests it first. Without a backend, draws and clears are still logged
  // and checked, and return the same results.
  std::unique_ptr<Backend> B;
  LayerBackend* Layers = nullptr;  // B, when it keeps layers (the OpenGL backend's devices)
  std::unique_ptr<CallLogImpl> Log;
  SurfaceImpl* BackBuf = nullptr;
  SurfaceImpl* AutoDepth = nullptr;
  // While this is not Operational, draws and clears still go through their checks and then return
  // D3D_OK without reaching the backend. Bad arguments are therefore reported in the lost state
  // too.
  LossState Loss = LossState::Operational;
  bool InScene = false;
  D3DGAMMARAMP Gamma{};
  // Keyed by handle and holding both kinds of program; the record's Pixel flag keeps a delete call
  // for one kind from removing the other.
  std::map<DWORD, ShaderRecord> Shaders;
  // Shared by both kinds and not lowered on deletion, so a deleted program's number is not handed
  // out again straight away. It starts at 1 because 0 means "no program": a first vertex program
  // gets 1 * 2 + 1 = 3, and a pixel program made next gets 2 * 2 = 4.
  DWORD NextShader = 1;

 private:
  void Reset_States();
  HRESULT Make_Swap_Chain();
  void Drop_Swap_Chain();
  // Makes the checks common to the four draw calls and fills `elements` with the number of
  // vertices, or of indices in an indexed draw, that the primitives use up. It does not look at
  // streams or index buffers; each draw does that itself.
  HRESULT Check_Draw(D3DPRIMITIVETYPE type, UINT prim_count, UINT* elements);
  void After_Draw();
  // Smallest number of vertices the bound streams hold for the current vertex format; fails when a
  // stream the format reads is missing or too narrow.
  HRESULT Stream_Limit(uint64_t* limit) const;
  // The UP draws leave stream 0 (and, indexed, the indices) unbound.
  void Unbind_User_Streams(bool indices);
  // Deletes a vertex (pixel false) or pixel program; `bound` is the device's slot for that kind.
  HRESULT Delete_Shader(DWORD h, bool pixel, DWORD* bound);
  // Sets `n` program constants from `reg` on and marks them (`dirty`) for the backend.
  template <size_t N>
  HRESULT Set_Constants(float (&regs)[N][4], DWORD reg, const void* data, DWORD n, uint32_t dirty);
  void Set_Target(SurfaceImpl* rt, SurfaceImpl* ds);

  // Holds no references, so a resource has to be taken out before it is destroyed or a stale
  // pointer stays behind. Being a set, it keeps one entry for a resource that is tracked twice.
  std::set<Tracked*> Live;
  uint32_t IdCounter = 0;
  ULONG Refs = 1;
};

UINT Elements_Of(D3DPRIMITIVETYPE type, UINT prim_count);
// For a fixed vertex format the result is the least stride that stream 0 may have in a draw.
UINT FVF_Vertex_Size(DWORD fvf);
D3DMATRIX Identity_Matrix();
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);  // a x b

}  // namespace plat::d3d8
