/*
 * Gives the CPU access to the pixels of a Direct3D 8 surface, and builds surfaces and textures
 * from DDS and Targa files. The pixel methods read the surface description first, then lock, walk
 * the rows by the pitch the lock returned and unlock; a lock that succeeded must be ended before
 * the device can use the surface again. Byte counts and alpha tests rest on two format tables,
 * where 0 bytes per pixel marks a format that cannot be walked texel by texel. An image load tries
 * DDS when compression is wanted, then falls back to Targa, whose pixels pass through
 * Convert_Pixels into a new surface. Surfaces are reference counted, so each path must either hand
 * its reference on or release it.
 */
#include "engine/device/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qflib/targa.h"
#include "base/report/debug_report.h"
#include "engine/device/dds.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/missing_texture.h"
#include "engine/device/pixelconv.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

// A null surface or a failed GetDesc gives TF_UNKNOWN, so the constructors can pass on whatever
// creation returned without a check of their own.
TextureFormat Format_Of(IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  if (!surface || FAILED(surface->GetDesc(&desc))) return TF_UNKNOWN;
  return D3DFormat_To_Texture_Format(desc.Format);
}

// The range test needs the enumerators from TF_DXT1 to TF_DXT5 to stay consecutive.
bool Is_Dxt(TextureFormat f) { return f >= TF_DXT1 && f <= TF_DXT5; }

}  // namespace

// Formats not listed, the DXT block formats among them, give 0. Row sizes then come out as 0 and
// the alpha scans stop early, so a format added here becomes active in all of those methods at
// once.
unsigned SurfaceClass::Bytes_Per_Pixel(TextureFormat f) {
  switch (f) {
    case TF_R8G8B8: return 3;
    case TF_A8R8G8B8:
    case TF_X8R8G8B8: return 4;
    case TF_R5G6B5:
    case TF_X1R5G5B5:
    case TF_A1R5G5B5:
    case TF_A4R4G4B4:
    case TF_A8R3G3B2:
    case TF_X4R4G4B4:
    case TF_A8P8:
    case TF_A8L8: return 2;
    case TF_R3G3B2:
    case TF_A8:
    case TF_P8:
    case TF_L8:
    case TF_A4L4: return 1;
    default: return 0;
  }
}

// A nonzero answer does not mean the alpha can be read per texel: DXT2 to DXT5 have alpha bits
// here but 0 bytes per pixel, so callers test both values. Formats with unused X bits count as
// having no alpha.
unsigned SurfaceClass::Alpha_Bits(TextureFormat f) {
  switch (f) {
    case TF_A8R8G8B8:
    case TF_A8:
    case TF_A8R3G3B2:
    case TF_A8P8:
    case TF_A8L8: return 8;
    case TF_A1R5G5B5:
    case TF_DXT2: return 1;
    case TF_A4R4G4B4:
    case TF_A4L4:
    case TF_DXT3:
    case TF_DXT4:
    case TF_DXT5: return 4;
    default: return 0;
  }
}

// Takes over the reference that creation returns, so there is no AddRef. Format records what was
// asked for; it is not read back from the surface.
SurfaceClass::SurfaceClass(unsigned width, unsigned height, TextureFormat format)
    : D3DSurface(DX8Wrapper::Create_Surface(width, height, format)), Format(format) {}

// The file decides the format here, so it is read back from the surface once that exists.
SurfaceClass::SurfaceClass(const char* filename) : D3DSurface(DX8Wrapper::Create_Surface_From_File(filename)) {
  Format = Format_Of(D3DSurface);
}

// Shares the caller's surface: the added reference pairs with the Release in the destructor, and
// the caller still has to release its own.
SurfaceClass::SurfaceClass(IDirect3DSurface8* surface) : D3DSurface(surface) {
  if (D3DSurface) D3DSurface->AddRef();
  Format = Format_Of(D3DSurface);
}

SurfaceClass::~SurfaceClass() {
  if (D3DSurface) D3DSurface->Release();
}

void SurfaceClass::Get_Description(SurfaceDescription& desc) const {
  D3DSURFACE_DESC d{};
  // Reset before any early return, so a null surface or a failed GetDesc leaves a default
  // description rather than the caller's old values.
  desc = SurfaceDescription{};
  if (!D3DSurface) return;
  const HRESULT hr = D3DSurface->GetDesc(&d);
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("GetDesc", hr);
    return;
  }
  desc.Format = D3DFormat_To_Texture_Format(d.Format);
  desc.Width = d.Width;
  desc.Height = d.Height;
}

// Locks the whole surface for reading and writing. A null surface is reported like a failed lock
// and gives null with pitch 0. Call Unlock only after a non-null result, and step rows by the
// pitch, which may be larger than width times bytes per pixel.
void* SurfaceClass::Lock(int* pitch) {
  D3DLOCKED_RECT locked{};
  const HRESULT hr = D3DSurface ? D3DSurface->LockRect(&locked, nullptr, 0) : D3DERR_INVALIDCALL;
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
    if (pitch) *pitch = 0;
    return nullptr;
  }
  if (pitch) *pitch = locked.Pitch;
  return locked.pBits;
}

// Also ends the rectangle and read-only locks that other methods take directly, since UnlockRect
// needs no rectangle.
void SurfaceClass::Unlock() {
  if (!D3DSurface) return;
  const HRESULT hr = D3DSurface->UnlockRect();
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("UnlockRect", hr);
}

void SurfaceClass::Clear() {
  SurfaceDescription desc;
  Get_Description(desc);
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(Lock(&pitch));
  if (!bits) return;
  // Only the texels are cleared, not the padding up to the pitch: a 100 texel wide R5G6B5 row
  // clears 200 bytes even if the pitch is 256.
  const size_t row = size_t(desc.Width) * Bytes_Per_Pixel(desc.Format);
  for (unsigned y = 0; y < desc.Height; ++y) std::memset(bits + size_t(y) * size_t(pitch), 0, row);
  Unlock();
}

// The pixels must already be in the surface's format and size, with rows packed without padding;
// nothing is converted or scaled.
void SurfaceClass::Copy_From_Memory(const uint8_t* pixels) {
  SurfaceDescription desc;
  Get_Description(desc);
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(Lock(&pitch));
  if (!bits) return;
  const size_t row = size_t(desc.Width) * Bytes_Per_Pixel(desc.Format);
  for (unsigned y = 0; y < desc.Height; ++y) std::memcpy(bits + size_t(y) * size_t(pitch), pixels + y * row, row);
  Unlock();
}

// `image` is a packed picture as wide as the whole surface, not just the rectangle, and the same
// rectangle is taken from it. `max` is exclusive. An empty or inverted rectangle does nothing; the
// rectangle is not clipped, so it must lie inside the surface.
void SurfaceClass::Copy_Rect_From_Memory(const Point& min, const Point& max, const uint8_t* image) {
  SurfaceDescription desc;
  Get_Description(desc);
  if (!D3DSurface || max.X <= min.X || max.Y <= min.Y) return;
  const RECT rect{min.X, min.Y, max.X, max.Y};
  D3DLOCKED_RECT locked{};
  const HRESULT hr = D3DSurface->LockRect(&locked, &rect, 0);
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
    return;
  }
  const size_t bpp = Bytes_Per_Pixel(desc.Format);
  const size_t image_pitch = size_t(desc.Width) * bpp;
  const size_t row = size_t(max.X - min.X) * bpp;
  // A rectangle lock returns the address of the rectangle's own top-left texel, so destination
  // rows count from min.Y while image rows count from 0. With a 64 wide, 4-byte surface and min
  // (8, 2), the first row is read at 2 * 256 + 32 = 544 and written at offset 0.
  for (int y = min.Y; y < max.Y; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y - min.Y) * size_t(locked.Pitch),
                image + size_t(y) * image_pitch + size_t(min.X) * bpp, row);
  Unlock();
}

// Returns a packed copy that the caller frees with delete[], or null when there is no surface or
// the lock fails; the three sizes are set in either case. With `flip` the bottom row comes first:
// at height 4, surface row 0 lands in row 3.
uint8_t* SurfaceClass::Create_Copy_Of_Pixels(unsigned& width, unsigned& height, unsigned& bpp, bool flip) {
  SurfaceDescription desc;
  Get_Description(desc);
  width = desc.Width;
  height = desc.Height;
  bpp = Bytes_Per_Pixel(desc.Format);
  D3DLOCKED_RECT locked{};
  if (!D3DSurface) return nullptr;
  const HRESULT hr = D3DSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
    return nullptr;
  }
  const size_t row = size_t(width) * bpp;
  // For formats with 0 bytes per pixel the product is 0; the result is then a single uninitialised
  // byte, so check `bpp` before reading it.
  auto* out = new uint8_t[std::max<size_t>(row * height, 1)];
  for (unsigned y = 0; y < height; ++y)
    std::memcpy(out + size_t(flip ? height - 1 - y : y) * row,
                static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), row);
  Unlock();
  return out;
}

void SurfaceClass::Copy(unsigned dst_x, unsigned dst_y, unsigned src_x, unsigned src_y, unsigned width, unsigned height,
                        const SurfaceClass* source) {
  if (!source || !source->D3DSurface || !D3DSurface) return;
  SurfaceDescription sd, dd;
  source->Get_Description(sd);
  Get_Description(dd);
  // Must come before the subtractions below, which are unsigned and would wrap to huge sizes for a
  // start outside the source.
  if (src_x >= sd.Width || src_y >= sd.Height) return;
  width = std::min(width, sd.Width - src_x);
  height = std::min(height, sd.Height - src_y);
  if (!width || !height) return;
  const RECT src{LONG(src_x), LONG(src_y), LONG(src_x + width), LONG(src_y + height)};
  // CopyRects neither converts nor scales, hence the format test. The destination is not clipped
  // on this path, so the rectangle has to fit at (dst_x, dst_y).
  if (sd.Format == dd.Format && sd.Width == dd.Width && sd.Height == dd.Height) {
    const POINT at{LONG(dst_x), LONG(dst_y)};
    const HRESULT hr = DX8Wrapper::_Get_D3D_Device8()->CopyRects(source->D3DSurface, &src, 1, D3DSurface, &at);
    DX8Wrapper::Count_Device_Call();
    if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("CopyRects", hr);
    return;
  }
  if (dst_x >= dd.Width || dst_y >= dd.Height) return;
  const RECT dst{LONG(dst_x), LONG(dst_y), LONG(std::min(dst_x + width, dd.Width)), LONG(std::min(dst_y + height, dd.Height))};
  // The source shrinks by whatever the destination lost at its edge, keeping both the same size
  // because D3DX_FILTER_NONE does not scale. Copying 32 texels to x 48 of a 64 wide surface gives
  // destination 48..64 and a source 16 wide.
  const RECT src_cut{src.left, src.top, src.left + (dst.right - dst.left), src.top + (dst.bottom - dst.top)};
  const HRESULT hr =
      D3DXLoadSurfaceFromSurface(D3DSurface, nullptr, &dst, source->D3DSurface, nullptr, &src_cut, D3DX_FILTER_NONE, 0);
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("D3DXLoadSurfaceFromSurface", hr);
}

// Scales with a triangle filter and converts the format where they differ. Unlike Copy, neither
// rectangle is clipped, so both must lie inside their surfaces.
void SurfaceClass::Stretch_Copy(unsigned dst_x, unsigned dst_y, unsigned dst_width, unsigned dst_height,
                                unsigned src_x, unsigned src_y, unsigned src_width, unsigned src_height,
                                const SurfaceClass* source) {
  if (!source || !source->D3DSurface || !D3DSurface) return;
  const RECT dst{LONG(dst_x), LONG(dst_y), LONG(dst_x + dst_width), LONG(dst_y + dst_height)};
  const RECT src{LONG(src_x), LONG(src_y), LONG(src_x + src_width), LONG(src_y + src_height)};
  const HRESULT hr =
      D3DXLoadSurfaceFromSurface(D3DSurface, nullptr, &dst, source->D3DSurface, nullptr, &src, D3DX_FILTER_TRIANGLE, 0);
  if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("D3DXLoadSurfaceFromSurface", hr);
}

// On entry min and max give the area to search, max exclusive; on return they give the box of
// texels with nonzero alpha, max inclusive. Texels at (2, 3) and (5, 6) in an area (0, 0) to (8,
// 8) return exactly those two points.
void SurfaceClass::Find_Opaque_Bounds(Point& min, Point& max) {
  SurfaceDescription desc;
  Get_Description(desc);
  // Starts inside out so the first hit sets both corners. If nothing is found, the format has no
  // readable alpha or the lock fails, the caller gets its corners back swapped, which is how an
  // empty result shows.
  Point found_min = max, found_max = min;
  const unsigned alpha_bits = Alpha_Bits(desc.Format);
  const unsigned bpp = Bytes_Per_Pixel(desc.Format);
  if (alpha_bits && bpp && D3DSurface) {
    const int x0 = std::max(min.X, 0), y0 = std::max(min.Y, 0);
    const int x1 = std::min(max.X, int(desc.Width)), y1 = std::min(max.Y, int(desc.Height));
    D3DLOCKED_RECT locked{};
    if (x1 > x0 && y1 > y0 && SUCCEEDED(D3DSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      const unsigned mask = (1u << alpha_bits) - 1;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int x = x0; x < x1; ++x) {
          // In the formats that get here alpha fills the top bits of the texel's last byte in
          // memory. For A4R4G4B4 a last byte of 0xF3 gives 0xF3 >> 4 = 15; for A1R5G5B5 only bit 7
          // remains. Any nonzero alpha counts, not just full opacity.
          const unsigned alpha = (row[size_t(x) * bpp + bpp - 1] >> (8 - alpha_bits)) & mask;
          if (!alpha) continue;
          found_min.X = std::min(found_min.X, x);
          found_min.Y = std::min(found_min.Y, y);
          found_max.X = std::max(found_max.X, x);
          found_max.Y = std::max(found_max.Y, y);
        }
      }
      Unlock();
    }
  }
  min = found_min;
  max = found_max;
}

// True also means "cannot tell": formats without readable alpha, a column past the edge and a
// failed lock all answer true.
bool SurfaceClass::Is_Transparent_Column(unsigned column) {
  SurfaceDescription desc;
  Get_Description(desc);
  const unsigned alpha_bits = Alpha_Bits(desc.Format);
  const unsigned bpp = Bytes_Per_Pixel(desc.Format);
  if (!alpha_bits || !bpp || column >= desc.Width || !D3DSurface) return true;
  // Locking a strip one texel wide puts the column's texel at the start of each row, so the loop
  // needs no x offset.
  const RECT rect{LONG(column), 0, LONG(column + 1), LONG(desc.Height)};
  D3DLOCKED_RECT locked{};
  if (FAILED(D3DSurface->LockRect(&locked, &rect, D3DLOCK_READONLY))) return true;
  const unsigned mask = (1u << alpha_bits) - 1;
  bool transparent = true;
  for (unsigned y = 0; y < desc.Height && transparent; ++y) {
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    if ((p[bpp - 1] >> (8 - alpha_bits)) & mask) transparent = false;
  }
  Unlock();
  return transparent;
}

void SurfaceClass::Get_Pixel(Vector3& color, int x, int y) {
  SurfaceDescription desc;
  Get_Description(desc);
  // Besides the null test, this protects the clamps below: with a size of 0 the upper bound would
  // be -1, and std::clamp is undefined when the bounds are reversed. The colour is left as it was,
  // as it is when the lock fails.
  if (!desc.Width || !desc.Height || !D3DSurface) return;
  x = std::clamp(x, 0, int(desc.Width) - 1);
  y = std::clamp(y, 0, int(desc.Height) - 1);
  const RECT rect{x, y, x + 1, y + 1};
  D3DLOCKED_RECT locked{};
  const HRESULT hr = D3DSurface->LockRect(&locked, &rect, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
    return;
  }
  Pixel_To_Color(color, desc.Format, static_cast<const uint8_t*>(locked.pBits));
  Unlock();
}

// ---- loading files --------------------------------------------------------------------------------

bool Load_Targa_Picture(const char* name, TargaImageClass& targa, TextureFormat& format, int& bpp) {
  if (targa.Open(name, TargaImageClass::TGA_READMODE) != TGA_OK) return false;
  // The row-order flag is toggled before the header bytes are taken, so Get_Targa_Format sees the
  // toggled header.
  targa.Get_Header().ImageDescriptor ^= TGA_TOP_TO_BOTTOM;
  uint8_t header[TGAHeader::SIZE];
  targa.Get_Header_Bytes(header);
  Get_Targa_Format(header, format, bpp);
  // The caller works out its source pitch from `bpp`, so a format whose texel size differs from
  // the file's would make it step through the rows wrongly; such files are rejected.
  if (format == TF_UNKNOWN || bpp != targa.Bytes_Per_Pixel()) {
    targa.Close();
    return false;
  }
  return targa.Load_Alloc(name, TargaImageClass::TGAF_IMAGE | TargaImageClass::TGAF_PAL, false) == TGA_OK;
}

IDirect3DTexture8* Load_DDS_Texture(const char* name, unsigned reduction, TextureFormat format) {
  DDSReaderClass dds(name, reduction);
  if (!dds.Is_Valid() || !dds.Load()) return nullptr;
  // An explicit format is used as given; TF_UNKNOWN takes the file's own format through
  // Get_Valid_Texture_Format.
  const TextureFormat wanted = format != TF_UNKNOWN ? format : Get_Valid_Texture_Format(dds.Get_Format(), true);
  IDirect3DTexture8* texture = DX8Wrapper::Create_DX8_Texture(dds.Get_Width(0), dds.Get_Height(0), wanted,
                                                              dds.Get_Level_Count(), D3DPOOL_MANAGED);
  if (!texture) return nullptr;
  // The texture may have fewer levels than the file, so only levels present in both are filled.
  const unsigned levels = std::min<unsigned>(dds.Get_Level_Count(), texture->GetLevelCount());
  for (unsigned level = 0; level < levels; ++level) {
    IDirect3DSurface8* surface = nullptr;
    const HRESULT hr = texture->GetSurfaceLevel(level, &surface);
    if (FAILED(hr)) {
      DX8Wrapper::Report_DX8_Error("GetSurfaceLevel", hr);
      // One failed level does not fail the load: the texture is still returned, with that level
      // not filled in.
      continue;
    }
    dds.Copy_Level_To_Surface(level, surface, Vector3());
    // GetSurfaceLevel added a reference; without this Release the texture could not be freed
    // later.
    surface->Release();
  }
  return texture;
}

// The caller owns the returned reference. DDS is tried when a DXT format is asked for, or when no
// format is given, compression is allowed and the device supports at least one DXT format.
IDirect3DSurface8* Load_Image_Surface(const char* name, TextureFormat format, bool allow_compressed) {
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  bool device_dxt = false;
  for (TextureFormat f : {TF_DXT1, TF_DXT2, TF_DXT3, TF_DXT4, TF_DXT5})
    device_dxt = device_dxt || (caps && caps->Support_Texture_Format(f));
  if (Is_Dxt(format) || (format == TF_UNKNOWN && allow_compressed && device_dxt)) {
    // Passes TF_UNKNOWN, so the surface follows the DDS file's format even when the caller named a
    // particular DXT one.
    if (IDirect3DTexture8* texture = Load_DDS_Texture(name, 0, TF_UNKNOWN)) {
      IDirect3DSurface8* surface = nullptr;
      const HRESULT hr = texture->GetSurfaceLevel(0, &surface);
      if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("GetSurfaceLevel", hr);
      // The level surface keeps its parent texture alive, so the texture's own reference can be
      // dropped here.
      texture->Release();
      if (surface) return surface;
    }
  }

  TargaImageClass targa;
  TextureFormat file_format = TF_UNKNOWN;
  int bpp = 0;
  if (!Load_Targa_Picture(name, targa, file_format, bpp)) return Create_Missing_Surface();
  const unsigned width = targa.Get_Header().Width, height = targa.Get_Header().Height;
  TextureFormat surface_format = format != TF_UNKNOWN ? format : file_format;
  const uint8_t* source = targa.Get_Image();
  TextureFormat source_format = file_format;
  int source_pitch = int(width) * bpp;
  // Declared outside the block because `source` may point into it until the final conversion is
  // done.
  std::vector<uint8_t> temporary;
  // 16-bit, palette and luminance files are first widened to A8R8G8B8. A 128 x 64 P8 file goes
  // from a pitch of 128 to 512 and needs 32768 bytes here.
  if (file_format == TF_R5G6B5 || file_format == TF_A1R5G5B5 || file_format == TF_A4R4G4B4 || file_format == TF_P8 ||
      file_format == TF_L8) {
    temporary.resize(size_t(width) * height * 4);
    // The const_cast relies on `next_level` being false: Convert_Pixels writes into its source
    // buffer when asked to leave the half-size picture there.
    Convert_Pixels(temporary.data(), width, height, int(width) * 4, TF_A8R8G8B8, const_cast<uint8_t*>(source), width,
                   height, source_pitch, file_format, targa.Get_Palette(), targa.Bytes_Per_Palette_Entry(), false,
                   Vector3());
    source = temporary.data();
    source_format = TF_A8R8G8B8;
    source_pitch = int(width) * 4;
    // For these files the surface format is derived from A8R8G8B8 and replaces the `format`
    // argument.
    surface_format = Get_Valid_Texture_Format(TF_A8R8G8B8, false);
  }
  IDirect3DSurface8* surface = DX8Wrapper::Create_Surface(width, height, surface_format);
  if (!surface) return Create_Missing_Surface();
  D3DLOCKED_RECT locked{};
  HRESULT hr = surface->LockRect(&locked, nullptr, 0);
  if (SUCCEEDED(hr)) {
    Convert_Pixels(static_cast<uint8_t*>(locked.pBits), width, height, locked.Pitch, surface_format,
                   const_cast<uint8_t*>(source), width, height, source_pitch, source_format, targa.Get_Palette(),
                   targa.Bytes_Per_Palette_Entry(), false, Vector3());
    surface->UnlockRect();
  } else {
    // The surface is still returned after a failed lock, with its pixels unwritten.
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
  }
  return surface;
}
