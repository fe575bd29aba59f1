// Cube textures from DDS files.
//
// A DDS file is the 4 bytes "DDS ", a 124-byte description and the pixels. A cube map holds six
// faces in the order +X, -X, +Y, -Y, +Z, -Z, each face with all its levels, largest first; rows
// (or rows of 4 x 4 blocks) are packed tightly.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "base/report/debug_report.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/d3dx8_internal.h"
#include "platform/d3dx8/pixel_codec.h"
#include "platform/kernel/byte_order.h"

namespace plat::d3dx8 {

namespace {

// Loads a whole DDS file into memory, through an installed reader if there is one and from disk
// otherwise, and validates the header and the data size before the device is asked for anything.
// It then creates a managed cube texture and fills it face by face and level by level. Rows are
// copied as they are when the device takes the file's format; otherwise each level is decoded to
// 32-bit ARGB and encoded again. The installed reader is the one piece of mutable state shared
// between calls, and a mutex guards it.
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
// 4 + 124. The offsets passed to Rd32 count from the start of the file, so a description field at
// offset n is read at n + 4.
constexpr size_t kDataOffset = 128;

// Description flags.
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDSD_DEPTH = 0x800000;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
// Second capability word.
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
// Bits 10 to 15, one for each face. All must be set, because the loader steps through six equally
// sized faces.
constexpr uint32_t DDSCAPS2_ALL_FACES = 0xFC00;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Tested before any byte count is derived from the width; an edge of 65536 has 17 levels.
constexpr UINT kMaxEdge = 1u << 16;

// Held just long enough to copy or swap g_reader, not while a reader runs.
std::mutex g_reader_lock;
// When empty, files are read with Read_Disk_File.
File_Reader g_reader;

// Appends the file in 64 KB pieces. An empty file counts as a success and is turned away later as
// too short; a read error returns false and may leave part of the data in bytes. The unique_ptr
// closes the file on each way out.
bool Read_Disk_File(const char* name, std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(name, "rb"), &std::fclose);
  if (!f) return false;
  bytes.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
  return !std::ferror(f.get());
}

// Does no bounds check: the buffer must hold off + 4 bytes. The loader makes sure of the first 128
// before it reads a field.
uint32_t Rd32(const std::vector<uint8_t>& b, size_t off) { return bytes::Get_LE32(b.data() + off); }

struct Mask_Format {
  uint32_t Flags;  // DDPF_RGB, DDPF_LUMINANCE, DDPF_ALPHA or DDPF_BUMPDUDV, with DDPF_ALPHAPIXELS where alpha is kept
  uint32_t Bits, R, G, B, A;
  D3DFORMAT Format;
};

// A row must match exactly and no two rows are alike, so their order does not matter. Luminance
// rows carry their mask in R.
constexpr Mask_Format kMaskFormats[] = {
    {DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, D3DFMT_A8R8G8B8},
    {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {DDPF_ALPHA, 8, 0, 0, 0, 0xFF, D3DFMT_A8},
    {DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
    {DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
    {DDPF_BUMPDUDV, 16, 0xFF, 0xFF00, 0, 0, D3DFMT_V8U8},
};

// The file's pixel format, or D3DFMT_UNKNOWN.
D3DFORMAT Pixel_Format_Of(const std::vector<uint8_t>& b) {
  // The pixel format block starts at byte 76 with its own size; flags, code, bit count and the
  // four masks follow from byte 80.
  const uint32_t flags = Rd32(b, 80), fourcc = Rd32(b, 84), bits = Rd32(b, 88);
  // With a four-character code the bit count and masks are not looked at. The D3DFMT_DXT values
  // are those codes themselves, which is why the cast is enough.
  if (flags & DDPF_FOURCC) {
    switch (fourcc) {
      case D3DFMT_DXT1:
      case D3DFMT_DXT2:
      case D3DFMT_DXT3:
      case D3DFMT_DXT4:
      case D3DFMT_DXT5: return D3DFORMAT(fourcc);
      default: return D3DFMT_UNKNOWN;
    }
  }
  const uint32_t kinds = flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA | DDPF_BUMPDUDV | DDPF_ALPHAPIXELS);
  const uint32_t r = Rd32(b, 92), g = Rd32(b, 96), bl = Rd32(b, 100), a = Rd32(b, 104);
  for (const Mask_Format& m : kMaskFormats) {
    const bool alpha = (m.Flags & DDPF_ALPHAPIXELS) != 0;
    // The alpha mask counts only where the row keeps alpha, so a 32-bit file without the alpha
    // flag is X8R8G8B8 whatever its alpha mask holds.
    if (kinds == m.Flags && bits == m.Bits && r == m.R && g == m.G && bl == m.B && (!alpha || a == m.A)) return m.Format;
  }
  return D3DFMT_UNKNOWN;
}

size_t Level_Bytes(D3DFORMAT f, UINT edge) { return Row_Bytes(f, edge) * Row_Count(f, edge); }

HRESULT Report(HRESULT hr, const char* file, const char* what) {
  DEBUG_WARN("d3dx8", "D3DXCreateCubeTextureFromFileA: %s: %s", file, what);
  return hr;
}

}  // namespace

// Hands back the previous reader so that the caller can restore it. A load that has already copied
// the old reader finishes with it.
File_Reader Set_File_Reader(File_Reader reader) {
  std::lock_guard<std::mutex> lock(g_reader_lock);
  File_Reader old = std::move(g_reader);
  g_reader = std::move(reader);
  return old;
}

}  // namespace plat::d3dx8

using namespace plat::d3dx8;

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice8* pDevice, const char* pSrcFile,
                                       IDirect3DCubeTexture8** ppCubeTexture) {
  // Cleared before the checks and set again only after the last level is filled, so a failed call
  // leaves null.
  if (ppCubeTexture) *ppCubeTexture = nullptr;
  if (!pDevice || !pSrcFile || !ppCubeTexture) return D3DERR_INVALIDCALL;

  std::vector<uint8_t> b;
  bool found;
  {
    File_Reader reader;
    {
      // The copy lets the reader run without the lock, so it may take its time or call
      // Set_File_Reader itself without a deadlock.
      std::lock_guard<std::mutex> lock(g_reader_lock);
      reader = g_reader;
    }
    found = reader ? reader(pSrcFile, b) : Read_Disk_File(pSrcFile, b);
  }
  if (!found) return Report(D3DERR_NOTFOUND, pSrcFile, "file not found");

  // The description.
  if (b.size() < kDataOffset) return Report(D3DXERR_INVALIDDATA, pSrcFile, "shorter than a DDS header");
  if (Rd32(b, 0) != kMagic) return Report(D3DXERR_INVALIDDATA, pSrcFile, "not a DDS file");
  if (Rd32(b, 4) != kHeaderSize || Rd32(b, 76) != kPixelFormatSize)
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "wrong description size");
  // One field, pitch, holds either the bytes of a row or the bytes of the top level; the flags
  // tell which.
  const uint32_t flags = Rd32(b, 8), height = Rd32(b, 12), width = Rd32(b, 16), pitch = Rd32(b, 20),
                 depth = Rd32(b, 24), mips = Rd32(b, 28), caps2 = Rd32(b, 112);
  if ((flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "size or pixel format missing");
  if (!(caps2 & DDSCAPS2_CUBEMAP) || (caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && depth > 1))
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "not a cube map");
  if ((caps2 & DDSCAPS2_ALL_FACES) != DDSCAPS2_ALL_FACES)
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "cube map without all six faces");
  if (width == 0 || width != height || width > kMaxEdge)
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "faces not square or of a bad size");
  const UINT edge = width;
  UINT full = 1;
  // Halves down to 1: an edge of 256 gives 9 levels, an edge of 6 gives 3 (6, 3, 1).
  for (UINT e = edge; e > 1; e >>= 1) ++full;
  // The level count is taken whenever it is there; writers do not all set its flag.
  const UINT levels = mips > 0 ? mips : 1;
  if (levels > full) return Report(D3DXERR_INVALIDDATA, pSrcFile, "more levels than the size allows");
  const D3DFORMAT file_format = Pixel_Format_Of(b);
  if (file_format == D3DFMT_UNKNOWN) return Report(D3DXERR_INVALIDDATA, pSrcFile, "pixel format not handled");
  const bool blocks = Is_Block_Format(file_format);
  if (!blocks && (flags & DDSD_PITCH) && pitch != 0 && pitch != Row_Bytes(file_format, edge))
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "row pitch does not match the width");
  // The size given is that of the largest level of one face, not of the whole file.
  if (blocks && (flags & DDSD_LINEARSIZE) && pitch != 0 && pitch != Level_Bytes(file_format, edge))
    return Report(D3DXERR_INVALIDDATA, pSrcFile, "level size does not match the width");

  // Where each level of each face lies in the file.
  std::vector<size_t> level_bytes(levels);
  size_t face_bytes = 0;
  for (UINT l = 0; l < levels; ++l) {
    // For A8R8G8B8 with edge 4 and three levels this gives 64 + 16 + 4 = 84 bytes a face, so face
    // 2 starts at 128 + 2 * 84 = 296.
    level_bytes[l] = Level_Bytes(file_format, std::max(1u, edge >> l));
    face_bytes += level_bytes[l];
  }
  // Dividing what is left, rather than multiplying face_bytes by 6, cannot overflow. Extra bytes
  // at the end are accepted.
  if ((b.size() - kDataOffset) / 6 < face_bytes) return Report(D3DXERR_INVALIDDATA, pSrcFile, "file truncated");

  // The texture.
  D3DCAPS8 caps{};
  HRESULT hr = pDevice->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return Report(D3DERR_NOTAVAILABLE, pSrcFile, "no cube maps on this device");
  // Clearing the lowest set bit leaves something only when several are set: 6 & 5 is 4, but 8 & 7
  // is 0.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) && (edge & (edge - 1)))
    return Report(D3DERR_NOTAVAILABLE, pSrcFile, "face size is not a power of two");
  if ((caps.MaxTextureWidth && edge > caps.MaxTextureWidth) || (caps.MaxTextureHeight && edge > caps.MaxTextureHeight))
    return Report(D3DERR_NOTAVAILABLE, pSrcFile, "faces larger than the device allows");
  // Without mipmapped cubes only the largest level of each face is loaded.
  const UINT made_levels = (caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) ? levels : 1;
  D3DFORMAT format = file_format;
  hr = Choose_Format(pDevice, 0, D3DRTYPE_CUBETEXTURE, file_format, format);
  if (FAILED(hr)) return Report(hr, pSrcFile, "no usable format on this device");
  IDirect3DCubeTexture8* cube = nullptr;
  hr = pDevice->CreateCubeTexture(edge, made_levels, 0, format, D3DPOOL_MANAGED, &cube);
  if (FAILED(hr) || !cube) return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
  if (cube->GetLevelCount() < made_levels) {
    cube->Release();
    return Report(D3DERR_INVALIDCALL, pSrcFile, "device made fewer levels");
  }

  std::vector<uint32_t> argb;
  for (UINT face = 0; face < 6; ++face) {
    // Computed afresh from the full face size, so levels that were not loaded do not shift the
    // next face.
    size_t off = kDataOffset + face * face_bytes;
    for (UINT l = 0; l < made_levels; ++l) {
      const UINT e = std::max(1u, edge >> l);
      const uint8_t* src = b.data() + off;
      const size_t src_pitch = Row_Bytes(file_format, e);
      D3DLOCKED_RECT lr{};
      hr = cube->LockRect(D3DCUBEMAP_FACES(face), l, &lr, nullptr, 0);
      if (FAILED(hr)) {
        cube->Release();
        return hr;
      }
      uint8_t* dst = static_cast<uint8_t*>(lr.pBits);
      // The device may pad its rows, but a shorter pitch would make rows overlap or run past the
      // level.
      if (lr.Pitch < 0 || size_t(lr.Pitch) < Row_Bytes(format, e)) {
        cube->UnlockRect(D3DCUBEMAP_FACES(face), l);
        cube->Release();
        return D3DERR_INVALIDCALL;
      }
      if (format == file_format) {
        for (UINT r = 0; r < Row_Count(format, e); ++r)
          std::copy(src + r * src_pitch, src + (r + 1) * src_pitch, dst + size_t(r) * size_t(lr.Pitch));
      } else {
        argb.assign(size_t(e) * e, 0);
        Decode_Rect(file_format, src, src_pitch, e, e, 0, 0, e, e, argb.data());
        Encode_Rect(format, dst, size_t(lr.Pitch), e, e, 0, 0, e, e, argb.data());
      }
      cube->UnlockRect(D3DCUBEMAP_FACES(face), l);
      // Advances by the size in the file's format, which can differ from the size in the texture.
      off += level_bytes[l];
    }
  }
  *ppCubeTexture = cube;
  return D3D_OK;
}
