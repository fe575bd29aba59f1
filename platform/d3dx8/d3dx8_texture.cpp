// Texture creation, surface loading with format conversion and filtered stretching, mip filtering.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/d3dx8_internal.h"
#include "platform/d3dx8/pixel_codec.h"

namespace plat::d3dx8 {

namespace {

// Creates textures that fit the device and moves pixels between surfaces. Creation picks a format
// first, then a size, then a level count, since each step depends on the one before. Load_Surface
// does the pixel work: it copies stored bytes when nothing has to change, and otherwise decodes to
// 32-bit ARGB, filters along x and then y, and encodes into the destination. Mip filtering calls
// it once for each level, with the level above as source. No state is kept between calls, and
// Load_Surface releases its lock on the source before it locks the destination.
UINT Next_Pow2(UINT v) {
  UINT p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// The longer side decides: 256 x 64 has 9 levels, and the short side stays at 1 once it gets
// there.
UINT Full_Chain(UINT w, UINT h) {
  UINT levels = 1;
  for (UINT m = std::max(w, h); m > 1; m >>= 1) ++levels;
  return levels;
}

// Formats to try, in order, when the device refuses one (the format itself comes first).
std::vector<D3DFORMAT> Candidates(D3DFORMAT f) {
  // Formats with alpha fall back only to formats with alpha, so transparency is reduced in
  // precision at worst, not dropped.
  switch (f) {
    case D3DFMT_A8R8G8B8: return {f, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    case D3DFMT_X8R8G8B8: return {f, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    case D3DFMT_R8G8B8: return {f, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    case D3DFMT_R5G6B5: return {f, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    case D3DFMT_X1R5G5B5: return {f, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    case D3DFMT_A1R5G5B5: return {f, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    case D3DFMT_A4R4G4B4: return {f, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5};
    case D3DFMT_A8: return {f, D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    case D3DFMT_L8: return {f, D3DFMT_A8L8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    case D3DFMT_A8L8: return {f, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    // Holds signed offsets rather than colours, so no colour format is offered in its place.
    case D3DFMT_V8U8: return {f};
    case D3DFMT_DXT1: return {f, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8};
    case D3DFMT_DXT2: return {f, D3DFMT_DXT3, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    case D3DFMT_DXT3: return {f, D3DFMT_DXT2, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    case D3DFMT_DXT4: return {f, D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    case D3DFMT_DXT5: return {f, D3DFMT_DXT4, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    default: return {f};
  }
}

// One source pixel that a destination pixel reads along one axis, with its weight.
struct Tap {
  UINT Index;  // relative to the start of the readable source range
  // Adds up to 1 over the taps of one destination pixel, once Axis_Taps has normalised them.
  float Weight;
};

// The taps of every destination pixel [d0, d1) along one axis. The full rectangles are
// [D0, D0 + Dlen) and [S0, S0 + Slen); only source pixels [v0, v1) may be read.
std::vector<std::vector<Tap>> Axis_Taps(DWORD kind, long D0, long Dlen, long S0, long Slen, long d0, long d1, long v0,
                                        long v1) {
  std::vector<std::vector<Tap>> taps(size_t(d1 - d0));
  // Source pixels per destination pixel: above 1 when shrinking, below 1 when enlarging.
  const double scale = double(Slen) / double(Dlen);
  for (long x = d0; x < d1; ++x) {
    auto& t = taps[size_t(x - d0)];
    // Pixels map one to one, without scaling. A destination pixel with no readable source keeps an
    // empty list and comes out as 0; the continue also keeps it away from the division by the sum.
    if (kind == D3DX_FILTER_NONE) {
      const long s = S0 + (x - D0);
      if (s >= v0 && s < v1) t.push_back({UINT(s - v0), 1.0f});
      continue;
    }
    // Pixel centres lie at .5. Shrinking 4 pixels to 2 has scale 2, so the centres are 1.0 and
    // 3.0.
    const double c = double(S0) + (double(x - D0) + 0.5) * scale;  // footprint centre in source pixels
    if (kind == D3DX_FILTER_BOX) {
      const double lo = c - scale * 0.5, hi = c + scale * 0.5;
      const long s0 = std::max(v0, long(std::floor(lo))), s1 = std::min(v1, long(std::ceil(hi)));
      for (long s = s0; s < s1; ++s) {
        // The weight is the length of the pixel that the footprint covers. From 3 pixels to 2 the
        // first footprint is [0, 1.5), which gives 1 and 0.5, normalised to 2/3 and 1/3.
        const double w = std::min(hi, double(s + 1)) - std::max(lo, double(s));
        if (w > 0) t.push_back({UINT(s - v0), float(w)});
      }
    } else if (kind == D3DX_FILTER_TRIANGLE || kind == D3DX_FILTER_LINEAR) {
      // The triangle widens with the reduction so that no source pixel is skipped; linear keeps
      // radius 1 and reads at most two neighbours. Enlarging 2 pixels to 4, destination pixel 1
      // has its centre at 0.75 and takes 0.75 of pixel 0 and 0.25 of pixel 1.
      const double r = kind == D3DX_FILTER_TRIANGLE ? std::max(1.0, scale) : 1.0;
      // The range is a little generous; pixels beyond the radius get no positive weight and are
      // dropped below.
      const long s0 = std::max(v0, long(std::floor(c - r - 0.5))), s1 = std::min(v1, long(std::ceil(c + r + 0.5)));
      for (long s = s0; s < s1; ++s) {
        const double w = 1.0 - std::abs(double(s) + 0.5 - c) / r;
        if (w > 0) t.push_back({UINT(s - v0), float(w)});
      }
    }
    if (t.empty()) {  // point filter, or a footprint wholly outside the readable pixels
      // Needs v0 < v1, which Load_Surface ensures by giving up when clipping leaves nothing.
      const long s = std::clamp(long(std::floor(c)), v0, v1 - 1);
      t.push_back({UINT(s - v0), 1.0f});
    }
    float sum = 0;
    for (const Tap& p : t) sum += p.Weight;
    // Makes up for taps cut off at the edge of the readable range, which would otherwise darken
    // the border.
    for (Tap& p : t) p.Weight /= sum;
  }
  return taps;
}

// A locked surface, unlocked on leaving.
class Surface_Lock {
 public:
  Surface_Lock(IDirect3DSurface8* s, DWORD flags) : S(s) { Result = s->LockRect(&LR, nullptr, flags); }
  ~Surface_Lock() {
    if (SUCCEEDED(Result)) S->UnlockRect();
  }
  // A copy would unlock the same surface a second time.
  Surface_Lock(const Surface_Lock&) = delete;
  Surface_Lock& operator=(const Surface_Lock&) = delete;
  IDirect3DSurface8* S;
  D3DLOCKED_RECT LR{};
  HRESULT Result;
};

struct Span {
  long Start, Length;
};

// Clips [r0, r1) to [0, size): returns false when nothing is left.
bool Clip(long r0, long r1, long size, long& c0, long& c1) {
  c0 = std::max(r0, 0L);
  c1 = std::min(r1, size);
  return c0 < c1;
}

// Right and bottom are exclusive, so equal edges mean an empty rectangle, which is refused like an
// inverted one.
bool Rect_Ok(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

HRESULT Load_Surface(IDirect3DSurface8* dst, const RECT* dst_rect, IDirect3DSurface8* src, const RECT* src_rect,
                     DWORD filter, D3DCOLOR color_key) {
  if (!dst || !src) return D3DERR_INVALIDCALL;
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE;
  // The low 16 bits name the filter; the higher option bits are accepted and have no effect here.
  // A kind of 0 is refused.
  const DWORD kind = filter & 0xFFFF;
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC sd{}, dd{};
  HRESULT hr = src->GetDesc(&sd);
  if (FAILED(hr)) return hr;
  hr = dst->GetDesc(&dd);
  if (FAILED(hr)) return hr;
  const Pixel_Format* sf = Find_Pixel_Format(sd.Format);
  const Pixel_Format* df = Find_Pixel_Format(dd.Format);
  if (!sf || !df || sd.Width == 0 || sd.Height == 0 || dd.Width == 0 || dd.Height == 0) return D3DERR_INVALIDCALL;

  const RECT S = src_rect ? *src_rect : RECT{0, 0, LONG(sd.Width), LONG(sd.Height)};
  const RECT D = dst_rect ? *dst_rect : RECT{0, 0, LONG(dd.Width), LONG(dd.Height)};
  if (!Rect_Ok(S) || !Rect_Ok(D)) return D3DERR_INVALIDCALL;
  long vx0, vx1, vy0, vy1, dx0, dx1, dy0, dy1;  // readable source and writable destination
  // S and D themselves stay unclipped, because scale and alignment follow from the full
  // rectangles. A destination that hangs over the edge is cropped, not squeezed.
  if (!Clip(S.left, S.right, long(sd.Width), vx0, vx1) || !Clip(S.top, S.bottom, long(sd.Height), vy0, vy1) ||
      !Clip(D.left, D.right, long(dd.Width), dx0, dx1) || !Clip(D.top, D.bottom, long(dd.Height), dy0, dy1))
    return D3DERR_INVALIDCALL;
  const long sw = long(S.right) - S.left, sh = long(S.bottom) - S.top;
  const long dw = long(D.right) - D.left, dh = long(D.bottom) - D.top;
  const long ow = dx1 - dx0, oh = dy1 - dy0;  // pixels written

  // Same format and scale, every written pixel has its source: the stored bytes are copied.
  const long mx0 = S.left + (dx0 - D.left), my0 = S.top + (dy0 - D.top);  // source of the first written pixel
  // At equal size the filter is not consulted, and compressed data is spared a lossy decode and
  // encode. A colour key rules this path out because pixels would have to be inspected.
  bool raw = sd.Format == dd.Format && sw == dw && sh == dh && color_key == 0 && mx0 >= vx0 && my0 >= vy0 &&
             mx0 + ow <= vx1 && my0 + oh <= vy1;
  // Blocks can only be moved whole, so the origins must be multiples of 4. A size may be uneven
  // only where it reaches the destination's right or bottom edge.
  if (raw && df->BlockBytes)
    raw = dx0 % 4 == 0 && dy0 % 4 == 0 && mx0 % 4 == 0 && my0 % 4 == 0 && (ow % 4 == 0 || dx1 == long(dd.Width)) &&
          (oh % 4 == 0 || dy1 == long(dd.Height));

  if (raw) {
    const UINT unit = df->BlockBytes ? df->BlockBytes : df->BytesPerPixel;
    // Counted in blocks for block formats, rounded up: 6 pixels take 2 blocks.
    const long cols = df->BlockBytes ? (ow + 3) / 4 : ow, rows = df->BlockBytes ? (oh + 3) / 4 : oh;
    const long sc = df->BlockBytes ? mx0 / 4 : mx0, sr = df->BlockBytes ? my0 / 4 : my0;
    const long dc = df->BlockBytes ? dx0 / 4 : dx0, dr = df->BlockBytes ? dy0 / 4 : dy0;
    const size_t row_bytes = size_t(cols) * unit;
    // Going through a buffer means the two surfaces are not locked together, so source and
    // destination may be the same surface, even with overlapping rectangles.
    std::vector<uint8_t> bytes(row_bytes * size_t(rows));
    {
      Surface_Lock l(src, D3DLOCK_READONLY);
      if (FAILED(l.Result)) return l.Result;
      // A pitch shorter than a full row of the surface would make the row offsets below wrong.
      if (l.LR.Pitch <= 0 || size_t(l.LR.Pitch) < Row_Bytes(sd.Format, sd.Width)) return D3DERR_INVALIDCALL;
      const uint8_t* bits = static_cast<const uint8_t*>(l.LR.pBits);
      for (long r = 0; r < rows; ++r)
        std::memcpy(bytes.data() + size_t(r) * row_bytes, bits + size_t(sr + r) * size_t(l.LR.Pitch) + size_t(sc) * unit,
                    row_bytes);
    }
    Surface_Lock l(dst, 0);
    if (FAILED(l.Result)) return l.Result;
    if (l.LR.Pitch <= 0 || size_t(l.LR.Pitch) < Row_Bytes(dd.Format, dd.Width)) return D3DERR_INVALIDCALL;
    uint8_t* bits = static_cast<uint8_t*>(l.LR.pBits);
    for (long r = 0; r < rows; ++r)
      std::memcpy(bits + size_t(dr + r) * size_t(l.LR.Pitch) + size_t(dc) * unit, bytes.data() + size_t(r) * row_bytes,
                  row_bytes);
    return D3D_OK;
  }

  // The readable source pixels as 0xAARRGGBB.
  const long vw = vx1 - vx0, vh = vy1 - vy0;
  std::vector<uint32_t> source(size_t(vw) * size_t(vh));
  {
    Surface_Lock l(src, D3DLOCK_READONLY);
    if (FAILED(l.Result)) return l.Result;
    if (l.LR.Pitch <= 0 || size_t(l.LR.Pitch) < Row_Bytes(sd.Format, sd.Width)) return D3DERR_INVALIDCALL;
    Decode_Rect(sd.Format, static_cast<const uint8_t*>(l.LR.pBits), size_t(l.LR.Pitch), sd.Width, sd.Height, UINT(vx0),
                UINT(vy0), UINT(vx1), UINT(vy1), source.data());
  }
  // The key is compared with the whole decoded value, alpha included. This happens before
  // filtering, so keyed pixels blend into their neighbours as transparent black. A key of 0 means
  // none.
  if (color_key != 0)
    for (uint32_t& c : source)
      if (c == color_key) c = 0;

  // Separable filtering: columns first (every readable row), then rows.
  const auto xt = Axis_Taps(kind, D.left, dw, S.left, sw, dx0, dx1, vx0, vx1);
  const auto yt = Axis_Taps(kind, D.top, dh, S.top, sh, dy0, dy1, vy0, vy1);
  // Four floats for each pixel, ow wide and vh high, since yt may refer to any readable row.
  // Keeping floats leaves the rounding to the end.
  std::vector<float> across(size_t(ow) * size_t(vh) * 4, 0.0f);
  for (long y = 0; y < vh; ++y) {
    const uint32_t* row = source.data() + size_t(y) * size_t(vw);
    float* out = across.data() + size_t(y) * size_t(ow) * 4;
    for (long x = 0; x < ow; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : xt[size_t(x)]) {
        const uint32_t c = row[t.Index];
        acc[0] += t.Weight * float(c >> 24);
        acc[1] += t.Weight * float((c >> 16) & 0xFF);
        acc[2] += t.Weight * float((c >> 8) & 0xFF);
        acc[3] += t.Weight * float(c & 0xFF);
      }
      std::copy(acc, acc + 4, out + x * 4);
    }
  }
  std::vector<uint32_t> result(size_t(ow) * size_t(oh));
  // Rounds to nearest with halves going up, so 127.5 becomes 128, and clamps to what fits in 8
  // bits.
  auto to8 = [](float v) { return uint32_t(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f)); };
  for (long y = 0; y < oh; ++y) {
    for (long x = 0; x < ow; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : yt[size_t(y)]) {
        const float* p = across.data() + (size_t(t.Index) * size_t(ow) + size_t(x)) * 4;
        for (int k = 0; k < 4; ++k) acc[k] += t.Weight * p[k];
      }
      result[size_t(y) * size_t(ow) + size_t(x)] =
          (to8(acc[0]) << 24) | (to8(acc[1]) << 16) | (to8(acc[2]) << 8) | to8(acc[3]);
    }
  }

  Surface_Lock l(dst, 0);
  if (FAILED(l.Result)) return l.Result;
  if (l.LR.Pitch <= 0 || size_t(l.LR.Pitch) < Row_Bytes(dd.Format, dd.Width)) return D3DERR_INVALIDCALL;
  Encode_Rect(dd.Format, static_cast<uint8_t*>(l.LR.pBits), size_t(l.LR.Pitch), dd.Width, dd.Height, UINT(dx0),
              UINT(dy0), UINT(dx1), UINT(dy1), result.data());
  return D3D_OK;
}

HRESULT Choose_Format(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT wanted, D3DFORMAT& chosen) {
  // Both "unknown" and "default" ask for A8R8G8B8.
  if (wanted == D3DFMT_UNKNOWN || DWORD(wanted) == D3DX_DEFAULT) wanted = D3DFMT_A8R8G8B8;
  D3DDISPLAYMODE mode{};
  D3DDEVICE_CREATION_PARAMETERS cp{};
  HRESULT hr = device->GetDisplayMode(&mode);
  if (FAILED(hr)) return hr;
  hr = device->GetCreationParameters(&cp);
  if (FAILED(hr)) return hr;
  IDirect3D8* d3d = nullptr;
  hr = device->GetDirect3D(&d3d);
  if (FAILED(hr) || !d3d) return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
  hr = D3DERR_NOTAVAILABLE;
  for (D3DFORMAT f : Candidates(wanted)) {
    // Support is asked for against the current display format, on the adapter and device type the
    // device was created with. The first accepted candidate wins; if none is, chosen stays as it
    // was.
    if (SUCCEEDED(d3d->CheckDeviceFormat(cp.AdapterOrdinal, cp.DeviceType, mode.Format, usage, type, f))) {
      chosen = f;
      hr = D3D_OK;
      break;
    }
  }
  // GetDirect3D added a reference, which is given back whether or not a format was found.
  d3d->Release();
  return hr;
}

// The order matters: rounding up comes first and the device limits last, so that rounding cannot
// push a side beyond a limit.
void Fit_Size(const D3DCAPS8& caps, D3DFORMAT format, UINT levels, UINT& w, UINT& h) {
  if (w == 0 || w == D3DX_DEFAULT) w = 256;
  if (h == 0 || h == D3DX_DEFAULT) h = 256;
  // A device with the conditional capability takes other sizes for single-level textures only. In
  // the other cases 300 becomes 512.
  const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                    !((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && levels == 1);
  if (pow2) {
    w = Next_Pow2(w);
    h = Next_Pow2(h);
  }
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  if (Is_Block_Format(format)) {
    // Rounds up to whole blocks, 5 to 8; the min keeps the addition from wrapping.
    w = (std::min(w, 0x7FFFFFF0u) + 3) & ~3u;
    h = (std::min(h, 0x7FFFFFF0u) + 3) & ~3u;
  }
  // A limit of 0 is taken as no limit.
  if (caps.MaxTextureWidth && w > caps.MaxTextureWidth) w = caps.MaxTextureWidth;
  if (caps.MaxTextureHeight && h > caps.MaxTextureHeight) h = caps.MaxTextureHeight;
  // Different limits can make the sides unequal again; the smaller side satisfies both.
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::min(w, h);
}

// Asking for too many levels is not an error: the count is cut to the full chain. Expects the size
// already fitted by Fit_Size.
UINT Fit_Levels(const D3DCAPS8& caps, UINT levels, UINT w, UINT h) {
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) return 1;
  const UINT full = Full_Chain(w, h);
  if (levels == 0 || levels == D3DX_DEFAULT || levels > full) return full;
  return levels;
}

}  // namespace plat::d3dx8

using namespace plat::d3dx8;

HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) {
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  D3DCAPS8 caps{};
  HRESULT hr = pDevice->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  D3DFORMAT format = Format;
  hr = Choose_Format(pDevice, Usage, D3DRTYPE_TEXTURE, Format, format);
  if (FAILED(hr)) return hr;
  // Folds both ways of asking for a full chain into 0, so that Fit_Size does not mistake them for
  // a single level.
  const UINT asked = (MipLevels == 0 || MipLevels == D3DX_DEFAULT) ? 0 : MipLevels;
  UINT w = Width, h = Height;
  Fit_Size(caps, format, asked, w, h);
  const UINT levels = Fit_Levels(caps, asked, w, h);
  return pDevice->CreateTexture(w, h, levels, Usage, format, Pool, ppTexture);
}

// The palette arguments are ignored.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                   IDirect3DSurface8* pSrcSurface, const PALETTEENTRY*, const RECT* pSrcRect,
                                   DWORD Filter, D3DCOLOR ColorKey) {
  return Load_Surface(pDestSurface, pDestRect, pSrcSurface, pSrcRect, Filter, ColorKey);
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* pBaseTexture, const PALETTEENTRY*, UINT SrcLevel, DWORD Filter) {
  if (!pBaseTexture) return D3DERR_INVALIDCALL;
  // The default here is the box filter, which for an exact halving averages 2 x 2 pixels;
  // Load_Surface on its own defaults to the triangle.
  if (Filter == D3DX_DEFAULT) Filter = D3DX_FILTER_BOX;
  const DWORD kind = Filter & 0xFFFF;
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
  if (SrcLevel == D3DX_DEFAULT) SrcLevel = 0;
  const UINT levels = pBaseTexture->GetLevelCount();
  if (SrcLevel >= levels) return D3DERR_INVALIDCALL;
  const D3DRESOURCETYPE type = pBaseTexture->GetType();
  if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE) return D3DERR_INVALIDCALL;
  const UINT faces = type == D3DRTYPE_TEXTURE ? 1 : 6;
  for (UINT face = 0; face < faces; ++face) {
    auto level_surface = [&](UINT level, IDirect3DSurface8** s) {
      if (type == D3DRTYPE_TEXTURE) return static_cast<IDirect3DTexture8*>(pBaseTexture)->GetSurfaceLevel(level, s);
      return static_cast<IDirect3DCubeTexture8*>(pBaseTexture)->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, s);
    };
    // Each level is made from the one just above, so 8 x 8 gives 4 x 4 and that gives 2 x 2. When
    // SrcLevel is the last level there is nothing to do and the call succeeds.
    for (UINT level = SrcLevel + 1; level < levels; ++level) {
      IDirect3DSurface8* above = nullptr;
      IDirect3DSurface8* below = nullptr;
      HRESULT hr = level_surface(level - 1, &above);
      if (SUCCEEDED(hr)) hr = level_surface(level, &below);
      if (SUCCEEDED(hr)) hr = Load_Surface(below, nullptr, above, nullptr, Filter, 0);
      // Both getters add a reference, so the surfaces are released before the result is tested.
      // Levels written before a failure keep their new contents.
      if (above) above->Release();
      if (below) below->Release();
      if (FAILED(hr)) return hr;
    }
  }
  return D3D_OK;
}
