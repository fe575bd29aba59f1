#pragma once
// Pictures for the tests that look at screens: an RGB image, read from the program's own 24-bit Targa
// screen shots or from a JPEG through djpeg, written and read as PNG (8-bit RGB, no interlace) with
// zlib, scaled down by box averaging, and compared with a tolerance.

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace png {

struct Image {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // rows from the top, 3 bytes a pixel

  bool Empty() const { return Width <= 0 || Height <= 0; }
  const uint8_t* At(int x, int y) const { return Rgb.data() + (size_t(y) * size_t(Width) + size_t(x)) * 3; }
  uint8_t* At(int x, int y) { return Rgb.data() + (size_t(y) * size_t(Width) + size_t(x)) * 3; }
  void Resize(int w, int h) {
    Width = w;
    Height = h;
    Rgb.assign(size_t(w) * size_t(h) * 3, 0);
  }
};

inline bool Read_File(const std::string& name, std::vector<uint8_t>& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// An uncompressed 24- or 32-bit true-colour Targa, bottom-up or top-down.
inline bool Read_Targa(const std::string& name, Image& out) {
  std::vector<uint8_t> b;
  if (!Read_File(name, b) || b.size() < 18) return false;
  const int id_length = b[0], type = b[2], depth = b[16], descriptor = b[17];
  const int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
  if (type != 2 || (depth != 24 && depth != 32) || b[1] != 0 || w <= 0 || h <= 0) return false;
  const size_t bpp = size_t(depth / 8), start = 18 + size_t(id_length);
  if (b.size() < start + size_t(w) * size_t(h) * bpp) return false;
  out.Resize(w, h);
  const bool top_down = (descriptor & 0x20) != 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = b.data() + start + size_t(top_down ? y : h - 1 - y) * size_t(w) * bpp;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = out.At(x, y);
      p[0] = row[size_t(x) * bpp + 2];
      p[1] = row[size_t(x) * bpp + 1];
      p[2] = row[size_t(x) * bpp + 0];
    }
  }
  return true;
}

// A binary PPM (P6, 255), as djpeg writes it.
inline bool Read_Ppm(const std::string& name, Image& out) {
  std::vector<uint8_t> b;
  if (!Read_File(name, b) || b.size() < 2 || b[0] != 'P' || b[1] != '6') return false;
  size_t at = 2;
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    while (at < b.size() && std::isdigit(b[at])) v = v * 10 + (b[at++] - '0');
  }
  ++at;
  if (values[0] <= 0 || values[1] <= 0 || values[2] != 255) return false;
  if (b.size() < at + size_t(values[0]) * size_t(values[1]) * 3) return false;
  out.Resize(values[0], values[1]);
  std::copy(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + out.Rgb.size()), out.Rgb.begin());
  return true;
}

// A JPEG through djpeg (libjpeg-turbo-progs); false when djpeg is missing or fails.
inline bool Read_Jpeg(const std::string& name, Image& out) {
  const std::string ppm = name + ".ppm";
  const std::string command = "djpeg -outfile '" + ppm + "' '" + name + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const bool ok = Read_Ppm(ppm, out);
  std::remove(ppm.c_str());
  return ok;
}

namespace detail {
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
inline uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
  Put32(file, uint32_t(data.size()));
  const size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  Put32(file, uint32_t(crc32(0, file.data() + start, uInt(file.size() - start))));
}
inline int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
}  // namespace detail

// Written with the "up" filter on every row, which keeps flat screens small.
inline bool Write(const std::string& name, const Image& image) {
  if (image.Empty()) return false;
  const size_t stride = size_t(image.Width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * size_t(image.Height));
  for (int y = 0; y < image.Height; ++y) {
    raw.push_back(2);
    const uint8_t* row = image.At(0, y);
    for (size_t x = 0; x < stride; ++x) raw.push_back(uint8_t(row[x] - (y > 0 ? row[x - stride] : 0)));
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
  packed.resize(packed_size);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  detail::Put32(header, uint32_t(image.Width));
  detail::Put32(header, uint32_t(image.Height));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  detail::Chunk(file, "IHDR", header);
  detail::Chunk(file, "IDAT", packed);
  detail::Chunk(file, "IEND", {});
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return bool(out);
}

// Reads what Write writes: 8-bit RGB, not interlaced, any filter.
inline bool Read(const std::string& name, Image& out) {
  std::vector<uint8_t> b;
  if (!Read_File(name, b) || b.size() < 8 || b[0] != 0x89 || b[1] != 'P') return false;
  std::vector<uint8_t> packed;
  int w = 0, h = 0;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = detail::Get32(&b[at]);
    if (length > b.size() - at - 12) return false;
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    const uint8_t* data = &b[at + 8];
    if (type == "IHDR") {
      if (length < 13) return false;
      w = int(detail::Get32(data));
      h = int(detail::Get32(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return false;
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  const size_t stride = size_t(w) * 3;
  std::vector<uint8_t> raw((stride + 1) * size_t(h));
  uLongf raw_size = uLongf(raw.size());
  if (uncompress(raw.data(), &raw_size, packed.data(), uLong(packed.size())) != Z_OK || raw_size != raw.size()) return false;
  out.Resize(w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t filter = raw[size_t(y) * (stride + 1)];
    const uint8_t* in = &raw[size_t(y) * (stride + 1) + 1];
    uint8_t* row = out.At(0, y);
    const uint8_t* up = y > 0 ? out.At(0, y - 1) : nullptr;
    for (size_t x = 0; x < stride; ++x) {
      const int a = x >= 3 ? row[x - 3] : 0, u = up ? up[x] : 0, c = up && x >= 3 ? up[x - 3] : 0;
      int p = 0;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = u; break;
        case 3: p = (a + u) / 2; break;
        case 4: p = detail::Paeth(a, u, c); break;
        default: return false;
      }
      row[x] = uint8_t(in[x] + p);
    }
  }
  return true;
}

// Box-averaged to width x height (each target pixel the mean of the source pixels it covers).
inline Image Scaled(const Image& source, int width, int height) {
  Image out;
  out.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * source.Height / height, y1 = std::max(y0 + 1, (y + 1) * source.Height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * source.Width / width, x1 = std::max(x0 + 1, (x + 1) * source.Width / width);
      int sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += source.At(sx, sy)[c];
      const int count = (x1 - x0) * (y1 - y0);
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = uint8_t((sum[c] + count / 2) / count);
    }
  }
  return out;
}

// How far two pictures of one size lie apart: the mean absolute difference per channel (0..255) and
// the share of pixels where some channel differs by more than `threshold`.
struct Difference {
  double Mean = 0;
  double Share = 0;
};
inline Difference Compare(const Image& a, const Image& b, int threshold) {
  Difference d;
  if (a.Width != b.Width || a.Height != b.Height || a.Empty()) return {255.0, 1.0};
  uint64_t total = 0, far = 0;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int delta = std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
        total += uint64_t(delta);
        worst = std::max(worst, delta);
      }
      if (worst > threshold) ++far;
    }
  }
  const double pixels = double(a.Width) * double(a.Height);
  d.Mean = double(total) / (pixels * 3.0);
  d.Share = double(far) / pixels;
  return d;
}

// The share of the pixels of a rectangle where some channel differs from `page` by more than
// `threshold`: how much of it stands out from a page of that colour.
inline double Share_Off(const Image& image, int left, int top, int right, int bottom, const uint8_t page[3], int threshold) {
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, image.Width), bottom = std::min(bottom, image.Height);
  long off = 0, count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x, ++count) {
      const uint8_t* p = image.At(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(p[c]) - int(page[c])) > threshold) {
          ++off;
          break;
        }
      }
    }
  }
  return count > 0 ? double(off) / double(count) : 0.0;
}

// The standard deviation of the luminance over a rectangle (0..255).
inline double Spread(const Image& image, int left, int top, int right, int bottom) {
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, image.Width), bottom = std::min(bottom, image.Height);
  double sum = 0, square = 0;
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const uint8_t* p = image.At(x, y);
      const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      sum += l;
      square += l * l;
      ++count;
    }
  }
  if (count == 0) return 0;
  const double mean = sum / count;
  return std::sqrt(std::max(0.0, square / count - mean * mean));
}

}  // namespace png
