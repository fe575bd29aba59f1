#pragma once
// The Direct3D helper library of the program, on Linux: CPU implementations of the helpers the
// device layer and the shader library call.
//
//   Textures     D3DXCreateTexture, D3DXLoadSurfaceFromSurface, D3DXFilterTexture,
//                D3DXCreateCubeTextureFromFileA (DDS files read through the file reader below)
//   Vertices     D3DXGetFVFVertexSize
//   Errors       D3DXGetErrorStringA
//   Maths        D3DXVec3Transform, D3DXMatrixMultiply, D3DXMatrixTranspose, D3DXMatrixScaling
//   Programs     D3DXAssembleShader (vs.1.1 and ps.1.1 text to the device's token stream)
//
// Every call runs on the thread that owns the device. Pixel conversion handles A8R8G8B8,
// X8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8, L8, A8L8, V8U8 and DXT1 to DXT5 in
// both directions. Nothing here includes SDL or OpenGL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d8/d3d8.h"

// ---------------------------------------------------------------------------------------------
// Constants.

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

// Filters of D3DXLoadSurfaceFromSurface and D3DXFilterTexture: one kind in the low byte, plus
// flags. Edges are handled by leaving out the pixels outside the source rectangle and weighting
// the rest; the mirror flags are accepted and change nothing; dithering is not done.
constexpr DWORD D3DX_FILTER_NONE = 1;      // no scaling: pixels beyond the source are transparent black
constexpr DWORD D3DX_FILTER_POINT = 2;     // nearest pixel
constexpr DWORD D3DX_FILTER_LINEAR = 3;    // bilinear (tent of one source pixel)
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;  // tent as wide as the scale (at least one source pixel)
constexpr DWORD D3DX_FILTER_BOX = 5;       // average of the area each destination pixel covers
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x10000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x20000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x40000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x70000;
constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

// Result codes of the helper library itself.
constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MAKE_D3DHRESULT(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MAKE_D3DHRESULT(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MAKE_D3DHRESULT(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MAKE_D3DHRESULT(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MAKE_D3DHRESULT(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MAKE_D3DHRESULT(2906);

// A palette entry (palettes are accepted and not used: no palettized format is handled).
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// ---------------------------------------------------------------------------------------------
// Vectors and matrices (row vectors: a point is transformed as p x M).

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
};

struct D3DXVECTOR4 {
  float x, y, z, w;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
  float& operator()(UINT row, UINT col) { return m[row][col]; }
  float operator()(UINT row, UINT col) const { return m[row][col]; }
};

// out = (v.x, v.y, v.z, 1) x M. Returns pOut.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// out = M1 x M2 (pOut may be either input). Returns pOut.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// out = transpose of M (pOut may be M). Returns pOut.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// out = diagonal (sx, sy, sz, 1). Returns pOut.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz);

// ---------------------------------------------------------------------------------------------
// Buffers handed out by the assembler. Release frees them.
struct ID3DXBuffer : IUnknown8 {
  virtual void* GetBufferPointer() = 0;  // first byte
  virtual DWORD GetBufferSize() = 0;     // size in bytes
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// ---------------------------------------------------------------------------------------------
// Textures and surfaces.

// Creates a texture the device can make that is closest to the request:
//   - width or height 0 or D3DX_DEFAULT becomes 256; each is raised to a power of two when the
//     device needs that (unless it takes other sizes for single-level textures), made square
//     when the device needs that, raised to a multiple of 4 for DXT formats and lowered to the
//     device's maximum;
//   - MipLevels 0 or D3DX_DEFAULT gives the full chain down to 1 x 1; more levels than the chain
//     holds give the full chain; a device without mip maps gets one level;
//   - a format the device refuses for the usage is replaced by the nearest one it takes (more
//     bits before fewer, alpha kept where the format has alpha); D3DFMT_UNKNOWN means A8R8G8B8.
// Returns the device's result; D3DERR_NOTAVAILABLE when no usable format exists.
HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture);

// Loads a rectangle of one surface into a rectangle of another, converting the format and
// stretching with the filter (D3DX_DEFAULT = triangle). Null rectangles mean whole surfaces.
// Rectangles reaching outside their surface are clipped, keeping the scale of the full
// rectangles; only pixels inside both the source rectangle and the source surface are read.
// ColorKey (non-zero) turns source pixels of exactly that 0xAARRGGBB value into transparent
// black. Same-format copies without scaling copy the stored bytes (DXT blocks included when
// the rectangles sit on block corners). D3DERR_INVALIDCALL for null surfaces, empty or wholly
// outside rectangles, unknown filters and unhandled formats; a surface that cannot be locked
// gives the lock's failure. The source and destination may be the same surface.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface8* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey);

// Rebuilds every level below SrcLevel (D3DX_DEFAULT = 0) from the level above it, for textures
// and every face of cube textures. Filter D3DX_DEFAULT = box.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter);

// A cube texture from a DDS file with all six faces (read through the file reader below), in
// the file's format when the device takes it, else in the nearest one the device takes. The
// number of levels is the file's. Every header field and every size is checked against the
// file: a missing file gives D3DERR_NOTFOUND, a truncated or inconsistent one
// D3DXERR_INVALIDDATA, and *ppCubeTexture stays null on any failure.
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* pDevice, const char* pSrcFile,
                                       IDirect3DCubeTexture8** ppCubeTexture);

// ---------------------------------------------------------------------------------------------
// Vertices, errors, programs.

// Bytes of one vertex of a flexible vertex format; 0 for a format of more than 8 coordinate sets.
UINT D3DXGetFVFVertexSize(DWORD FVF);

// The name of a result code (e.g. "D3DERR_INVALIDCALL"), or "Unknown error 0x%08X", copied into
// the buffer and cut to fit with its terminator. D3DERR_INVALIDCALL for a null or empty buffer.
HRESULT D3DXGetErrorStringA(HRESULT hr, char* pBuffer, UINT BufferLen);

// Assembles vs.1.1 or ps.1.1 program text (SrcDataLen bytes, no terminator needed) into the
// token stream that CreateVertexShader and CreatePixelShader take. Flags and the constant table
// are not used (*ppConstants is set to null). On failure the result is D3DXERR_INVALIDDATA and
// *ppCompilationErrors (when asked for) holds lines "(line) error: text". Comments (// and ;),
// blank lines, def, co-issue (+), the modifiers _bx2, _bias, _x2, _x4, _d2, _sat, 1-, negation,
// write masks, swizzles, c[n] and relative addressing c[a0.x + n] are understood.
HRESULT D3DXAssembleShader(const void* pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);

namespace plat::d3dx8 {

// The file reader of the cube-texture loader: fills `bytes` with the whole named file and
// returns true, or returns false when the file is not there. The program installs one that
// reads through its file factory; the default reads the named file from the disk.
using File_Reader = std::function<bool(const char* name, std::vector<uint8_t>& bytes)>;
// Installs a reader (an empty one restores the default) and returns the one it replaces.
File_Reader Set_File_Reader(File_Reader reader);

}  // namespace plat::d3dx8
