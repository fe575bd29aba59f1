/*
 * Loads and saves Targa pictures by moving bytes between a factory-supplied file, a decoded header
 * and extension record, and two pixel and palette buffers. Open leaves a readable file positioned
 * just past the header and its ID field; Load then consumes the colour map and the pixels in file
 * order, so these steps cannot be swapped. Load_Alloc sizes buffers from the opened header and
 * passes them to Load. Save runs the stages in reverse and ends with the footer. Flags records
 * which buffers this object must free, and the header's dimensions and depth drive the buffer
 * arithmetic.
 */
#include "Qflib/targa.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

constexpr int FOOTER_SIZE = 26;
constexpr char SIGNATURE[] = "TRUEVISION-XFILE";  // 16 characters, then '.' and 0

// Copies a fixed-width text field and forces a zero into its last byte, so unterminated file data
// still ends inside the array. A 41-byte field keeps at most 40 characters; size must be at least
// 1.
void Copy_Text(char* dst, const uint8_t* src, size_t size) {
  std::memcpy(dst, src, size);
  dst[size - 1] = 0;
}

// Covers both the raw and the run-length form, so Load and Save choose the same pictures for byte
// reversal.
bool Is_True_Color(uint8_t type) { return type == TGA_TRUECOLOR || type == TGA_TRUECOLOR_ENCODED; }

}  // namespace

// Fields are picked out at fixed offsets because the struct's memory layout differs from the file:
// after three single bytes CMapStart sits at file offset 3, while a 16-bit member is normally
// aligned to an even address.
void TGAHeader::Decode(const uint8_t (&b)[SIZE]) {
  IDLength = b[0];
  ColorMapType = b[1];
  ImageType = b[2];
  CMapStart = bytes::Get_LE16(b + 3);
  CMapLength = bytes::Get_LE16(b + 5);
  CMapDepth = b[7];
  XOffset = bytes::Get_LE16(b + 8);
  YOffset = bytes::Get_LE16(b + 10);
  Width = bytes::Get_LE16(b + 12);
  Height = bytes::Get_LE16(b + 14);
  PixelDepth = b[16];
  ImageDescriptor = b[17];
}

// Uses the same offsets as Decode; a change to one must be made in the other or saved headers will
// not read back.
void TGAHeader::Encode(uint8_t (&b)[SIZE]) const {
  b[0] = IDLength;
  b[1] = ColorMapType;
  b[2] = ImageType;
  bytes::Put_LE16(b + 3, CMapStart);
  bytes::Put_LE16(b + 5, CMapLength);
  b[7] = CMapDepth;
  bytes::Put_LE16(b + 8, XOffset);
  bytes::Put_LE16(b + 10, YOffset);
  bytes::Put_LE16(b + 12, Width);
  bytes::Put_LE16(b + 14, Height);
  b[16] = PixelDepth;
  b[17] = ImageDescriptor;
}

// Each offset is the previous one plus the field width: the 324-byte comment at 43 ends at 367,
// where DateTime starts. DateTime and JobTime stay as raw file bytes, so they are not converted to
// the host's byte order.
void TGA2Extension::Decode(const uint8_t (&b)[SIZE]) {
  ExtSize = bytes::Get_LE16(b);
  Copy_Text(AuthName, b + 2, sizeof(AuthName));
  Copy_Text(AuthComment, b + 43, sizeof(AuthComment));
  std::memcpy(DateTime, b + 367, sizeof(DateTime));
  Copy_Text(JobName, b + 379, sizeof(JobName));
  std::memcpy(JobTime, b + 420, sizeof(JobTime));
  Copy_Text(SoftID, b + 426, sizeof(SoftID));
  SoftVer = bytes::Get_LE16(b + 467);
  SoftVerLetter = static_cast<char>(b[469]);
  KeyColor = bytes::Get_LE32(b + 470);
  Aspect = bytes::Get_LE32(b + 474);
  Gamma = bytes::Get_LE32(b + 478);
  ColorCor = bytes::Get_LE32(b + 482);
  PostStamp = bytes::Get_LE32(b + 486);
  ScanLine = bytes::Get_LE32(b + 490);
  Attributes = b[494];
}

// Mirrors Decode offset for offset and fills all 495 bytes, the last being Attributes at 494, so
// the caller need not clear the array first.
void TGA2Extension::Encode(uint8_t (&b)[SIZE]) const {
  bytes::Put_LE16(b, ExtSize);
  std::memcpy(b + 2, AuthName, sizeof(AuthName));
  std::memcpy(b + 43, AuthComment, sizeof(AuthComment));
  std::memcpy(b + 367, DateTime, sizeof(DateTime));
  std::memcpy(b + 379, JobName, sizeof(JobName));
  std::memcpy(b + 420, JobTime, sizeof(JobTime));
  std::memcpy(b + 426, SoftID, sizeof(SoftID));
  bytes::Put_LE16(b + 467, SoftVer);
  b[469] = static_cast<uint8_t>(SoftVerLetter);
  bytes::Put_LE32(b + 470, KeyColor);
  bytes::Put_LE32(b + 474, Aspect);
  bytes::Put_LE32(b + 478, Gamma);
  bytes::Put_LE32(b + 482, ColorCor);
  bytes::Put_LE32(b + 486, PostStamp);
  bytes::Put_LE32(b + 490, ScanLine);
  b[494] = static_cast<uint8_t>(Attributes);
}

TargaImageClass::~TargaImageClass() { Close(); }

// Ends the use of the file but keeps the header, extension and buffers, which callers read after
// Load. With no file open it only resets the fields, so it may be called repeatedly.
void TargaImageClass::Close_File() {
  if (File) {
    File->Close();
    // The file goes back to the factory that supplied it, after it is closed; reading and writing
    // may use different factories.
    if (Factory) Factory->Return_File(File);
  }
  File = nullptr;
  Factory = nullptr;
  OpenMode = -1;
}

// Frees only the buffers whose ownership bit is set; a caller's buffer stays attached and
// untouched.
void TargaImageClass::Close() {
  Close_File();
  if (Flags & TGAF_PAL) std::free(PaletteBuffer);
  if (Flags & TGAF_IMAGE) std::free(ImageBuffer);
  if (Flags & TGAF_PAL) PaletteBuffer = nullptr;
  if (Flags & TGAF_IMAGE) ImageBuffer = nullptr;
  // The bits are cleared last because the tests above need them. Clearing them keeps a second
  // Close, or the destructor, from freeing the same block again.
  Flags &= ~(TGAF_PAL | TGAF_IMAGE);
}

// Gets a file from the factory for the mode and, unless writing, decodes the header and skips the
// ID. On success in a reading mode the position is at the colour map, or at the pixels if there is
// no map. Failures after the file is opened close it again.
int TargaImageClass::Open(const char* name, int mode) {
  // Load_Alloc relies on this early return: the Open inside Load finds the file still open at the
  // position the first Open left.
  if (File && OpenMode == mode) return TGA_OK;
  Close_File();
  if (!name || mode < TGA_READMODE || mode > TGA_RDWRMODE) return TGA_ERR_OPEN;

  Factory = mode == TGA_READMODE ? TheFileFactory : TheWritingFileFactory;
  if (!Factory) return TGA_ERR_OPEN;
  File = Factory->Get_File(name);
  const int rights = mode == TGA_READMODE ? FileClass::READ
                     : mode == TGA_WRITEMODE ? FileClass::WRITE
                                             : FileClass::READ_WRITE;
  if (!File || !File->Open(rights)) {
    if (File) Factory->Return_File(File);
    File = nullptr;
    Factory = nullptr;
    return TGA_ERR_OPEN;
  }
  OpenMode = mode;
  // A file being written has no header to read yet; Save takes its values from the Header already
  // in memory.
  if (mode == TGA_WRITEMODE) return TGA_OK;

  const int size = File->Size();
  // The footer is looked for only in read mode and only if the file can hold both header and
  // footer, at least 18 + 26 = 44 bytes.
  if (mode == TGA_READMODE && size >= TGAHeader::SIZE + FOOTER_SIZE) {
    uint8_t footer[FOOTER_SIZE];
    // A missing signature is no error: the file is then read without an extension. The 16
    // characters start at footer byte 8, after two 4-byte fields, of which the first is the
    // extension offset.
    if (File->Seek(-FOOTER_SIZE, FileClass::SEEK_FROM_END) == size - FOOTER_SIZE &&
        File->Read(footer, FOOTER_SIZE) == FOOTER_SIZE && std::memcmp(footer + 8, SIGNATURE, 16) == 0) {
      const uint32_t offset = bytes::Get_LE32(footer);
      // The extension area must lie between the header and the footer.
      if (offset != 0 && offset >= uint32_t(TGAHeader::SIZE) &&
          uint64_t(offset) + TGA2Extension::SIZE <= uint64_t(size - FOOTER_SIZE)) {
        uint8_t ext[TGA2Extension::SIZE];
        if (File->Seek(int(offset), FileClass::SEEK_FROM_START) != int(offset) ||
            File->Read(ext, TGA2Extension::SIZE) != TGA2Extension::SIZE) {
          Close_File();
          return TGA_ERR_READ;
        }
        Extension.Decode(ext);
        Flags |= TGAF_TGA2;
      } else if (offset != 0) {
        DEBUG_WARN("targa", "%s: extension offset %u outside the file", name, offset);
      }
    }
  }

  uint8_t header[TGAHeader::SIZE];
  // The footer search may have moved the position, so the header is read after an explicit seek to
  // the start.
  if (File->Seek(0, FileClass::SEEK_FROM_START) != 0 || File->Read(header, TGAHeader::SIZE) != TGAHeader::SIZE) {
    Close_File();
    return TGA_ERR_READ;
  }
  Header.Decode(header);
  // Seek returns the new absolute position, so a 10-byte ID must end at 18 + 10 = 28.
  if (Header.IDLength && File->Seek(Header.IDLength, FileClass::SEEK_FROM_CURRENT) !=
                             TGAHeader::SIZE + Header.IDLength) {
    Close_File();
    return TGA_ERR_READ;
  }
  return TGA_OK;
}

// A map of 16 entries at 24 bits gives 256 * 3 = 768 bytes, not 48.
size_t TargaImageClass::Palette_Buffer_Size() const {
  return size_t(std::max<int>(Header.CMapLength, 256)) * size_t(Bytes_Per_Palette_Entry());
}

// Swaps blue and red in 3-byte pixels and reverses all four bytes of 4-byte ones; other sizes are
// left alone. Applying it twice restores the input, which lets Load and Save share it.
void TargaImageClass::Reverse_Pixel_Bytes(uint8_t* image, size_t pixels, int bpp) {
  if (bpp == 3) {
    for (size_t i = 0; i < pixels; ++i, image += 3) std::swap(image[0], image[2]);
  } else if (bpp == 4) {
    for (size_t i = 0; i < pixels; ++i, image += 4) {
      uint32_t v;
      // Going through memcpy avoids any alignment requirement on the pixel buffer.
      std::memcpy(&v, image, 4);
      v = __builtin_bswap32(v);
      std::memcpy(image, &v, 4);
    }
  }
}

// Expands packets until count pixels are produced, so bytes after the last packet, such as an
// extension or footer, are not touched. On an error the output may be partly filled and used is
// not set.
int TargaImageClass::Decode_RLE(const uint8_t* data, size_t size, uint8_t* out, size_t count, int bpp,
                                size_t* used) {
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const size_t b = size_t(bpp);
  size_t done = 0;
  while (done < count) {
    if (p >= end) return TGA_ERR_READ;
    const uint8_t h = *p++;
    // The low seven bits hold the length less one: 0x82 repeats one pixel 3 times, while 0x02 is
    // followed by 3 separate pixels.
    const size_t n = size_t(h & 0x7F) + 1;
    // Checked before any output is written; done never exceeds count, so the subtraction cannot
    // wrap.
    if (n > count - done) {
      DEBUG_WARN("targa", "run-length packet of %zu pixels reaches beyond the picture", n);
      return TGA_ERR_READ;
    }
    if (h & 0x80) {
      if (size_t(end - p) < b) return TGA_ERR_READ;
      uint8_t* o = out + done * b;
      if (b == 1) {
        std::memset(o, *p, n);
      } else {
        for (size_t i = 0; i < n; ++i, o += b) std::memcpy(o, p, b);
      }
      p += b;
    } else {
      if (size_t(end - p) < n * b) return TGA_ERR_READ;
      std::memcpy(out + done * b, p, n * b);
      p += n * b;
    }
    done += n;
  }
  if (used) *used = size_t(p - data);
  return TGA_OK;
}

// Turns two or more equal neighbours into a run packet and gathers the others into raw packets.
// With one-byte pixels, A A A B C becomes 0x82 A 0x01 B C. The picture is treated as one stream,
// so a packet may cross the end of a row.
size_t TargaImageClass::Encode_RLE(const uint8_t* pixels, size_t count, int bpp, uint8_t* out) {
  const size_t b = size_t(bpp);
  uint8_t* o = out;
  size_t raw_start = 0, raw_count = 0;
  // Writes the waiting raw pixels as one packet; with none waiting it writes nothing, so it can be
  // called before every run and at the end.
  auto flush_raw = [&]() {
    if (!raw_count) return;
    *o++ = uint8_t(raw_count - 1);
    std::memcpy(o, pixels + raw_start * b, raw_count * b);
    o += raw_count * b;
    raw_count = 0;
  };
  size_t i = 0;
  while (i < count) {
    const uint8_t* px = pixels + i * b;
    size_t run = 1;
    while (i + run < count && run < 128 && std::memcmp(px, pixels + (i + run) * b, b) == 0) ++run;
    if (run >= 2) {
      // Waiting raw pixels come before this run in the picture, so they must be written first.
      flush_raw();
      *o++ = uint8_t(0x80 | (run - 1));
      std::memcpy(o, px, b);
      o += b;
      i += run;
    } else {
      if (!raw_count) raw_start = i;
      if (++raw_count == 127) flush_raw();
      ++i;
    }
  }
  flush_raw();
  return size_t(o - out);
}

// Reads from the current file position, so the colour map must already have been read or skipped.
// The image must hold width * height * bytes per pixel.
int TargaImageClass::Read_Pixels(uint8_t* image) {
  const int bpp = Bytes_Per_Pixel();
  const size_t count = size_t(Header.Width) * Header.Height;
  // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3.
  const bool encoded = Header.ImageType == TGA_CMAPPED_ENCODED || Header.ImageType == TGA_TRUECOLOR_ENCODED ||
                       Header.ImageType == TGA_MONO_ENCODED;
  if (!encoded && Header.ImageType != TGA_CMAPPED && Header.ImageType != TGA_TRUECOLOR &&
      Header.ImageType != TGA_MONO)
    return TGA_ERR_NOTSUPPORTED;
  if (bpp < 1 || bpp > 4) return TGA_ERR_NOTSUPPORTED;
  if (!count) return TGA_OK;

  const int here = File->Tell();
  const int size = File->Size();
  if (here < 0 || size < here) return TGA_ERR_READ;
  // For packets this is an upper limit, as their stored length is not known: everything left is
  // read, and the decoder stops once the picture is full.
  const size_t remaining = size_t(size - here);
  if (!encoded) {
    const size_t need = count * size_t(bpp);
    if (need > remaining) return TGA_ERR_READ;
    if (File->Read(image, int(need)) != int(need)) return TGA_ERR_READ;
  } else {
    // A packet covers at most 128 pixels: data shorter than that cannot fill the picture.
    if (count > remaining * 128) return TGA_ERR_READ;
    std::vector<uint8_t> data(remaining);
    if (File->Read(data.data(), int(remaining)) != int(remaining)) return TGA_ERR_READ;
    const int result = Decode_RLE(data.data(), remaining, image, count, bpp, nullptr);
    if (result != TGA_OK) return result;
  }
  return TGA_OK;
}

// Reads the map, then the pixels, then brings the rows into bottom-up, left-to-right order. The
// file is closed on success and on failure alike.
int TargaImageClass::Load(const char* name, uint8_t* palette, uint8_t* image, bool reverse) {
  if (Open(name, TGA_READMODE) != TGA_OK) return TGA_ERR_OPEN;

  int result = TGA_OK;
  if (Header.ColorMapType == 1) {
    const int map_bytes = int(Header.CMapLength) * Bytes_Per_Palette_Entry();
    if (palette && Header.CMapLength) {
      if (File->Read(palette, map_bytes) != map_bytes) result = TGA_ERR_READ;
    } else if (map_bytes) {
      // Without a palette buffer the map is still stepped over, otherwise its bytes would be read
      // as pixels.
      const int at = File->Tell();
      if (File->Seek(map_bytes, FileClass::SEEK_FROM_CURRENT) != at + map_bytes) result = TGA_ERR_READ;
    }
  }

  if (result == TGA_OK && image) {
    result = Read_Pixels(image);
    if (result == TGA_OK) {
      if (reverse && Is_True_Color(Header.ImageType) && Header.PixelDepth > 16)
        Reverse_Pixel_Bytes(image, size_t(Header.Width) * Header.Height, Bytes_Per_Pixel());
      // The flips work on ImageBuffer, so the caller's image is put there for the moment and the
      // member restored after. Flags is not touched, so ownership does not change.
      uint8_t* const keep = ImageBuffer;
      ImageBuffer = image;
      if (Header.ImageDescriptor & TGA_RIGHT_TO_LEFT) Flip_Horizontal();
      if (Header.ImageDescriptor & TGA_TOP_TO_BOTTOM) Flip_Vertical();
      ImageBuffer = keep;
      // The header now describes the rows as they lie in memory; a later Save writes a matching
      // descriptor.
      Header.ImageDescriptor &= uint8_t(~(TGA_RIGHT_TO_LEFT | TGA_TOP_TO_BOTTOM));
    }
  }
  Close_File();
  return result;
}

// Replaces buffers this object owns with new ones sized for the opened picture. A buffer set by
// the caller is kept and loaded into, so it must be large enough. If Load fails, the new buffers
// stay owned until Close or a replacement.
int TargaImageClass::Load_Alloc(const char* name, int flags, bool reverse) {
  if (Open(name, TGA_READMODE) != TGA_OK) return TGA_ERR_OPEN;

  if ((flags & TGAF_PAL) && Header.ColorMapType == 1) {
    if (Flags & TGAF_PAL) {
      std::free(PaletteBuffer);
      PaletteBuffer = nullptr;
      Flags &= ~TGAF_PAL;
    }
    if (!PaletteBuffer) {
      const size_t size = Palette_Buffer_Size();
      // Zero-filled, so indices beyond the stored entries read as zero. At least one byte is
      // requested because a zero-size request may return null, which would be taken for lack of
      // memory.
      PaletteBuffer = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
      if (!PaletteBuffer) {
        Close_File();
        return TGA_ERR_NOMEM;
      }
      Flags |= TGAF_PAL;
    }
  }
  if (flags & TGAF_IMAGE) {
    if (Flags & TGAF_IMAGE) {
      std::free(ImageBuffer);
      ImageBuffer = nullptr;
      Flags &= ~TGAF_IMAGE;
    }
    if (!ImageBuffer) {
      const size_t size = size_t(Header.Width) * Header.Height * size_t(Bytes_Per_Pixel());
      // Nothing larger than the file could describe is allocated: raw data needs every byte, and
      // one run-length packet of 1 + 4 bytes covers at most 128 pixels.
      const int file_size = File->Size();
      // A run packet turns 1 + b bytes into 128 * b, which is under 128 bytes for each file byte:
      // at 4 bytes per pixel, 5 bytes give 512, about 102 each.
      if (size > size_t(std::max(file_size, 0)) * 128) {
        Close_File();
        return TGA_ERR_READ;
      }
      ImageBuffer = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
      if (!ImageBuffer) {
        Close_File();
        return TGA_ERR_NOMEM;
      }
      Flags |= TGAF_IMAGE;
    }
  }
  return Load(name, PaletteBuffer, ImageBuffer, reverse);
}

// An empty block succeeds without a call to the file; a short write counts as failure.
bool TargaImageClass::Write_Bytes(const void* data, size_t size) {
  return size == 0 || File->Write(data, int(size)) == int(size);
}

// Writes header, map, pixels, extension and footer in that order. After the first failure the
// later stages are skipped, and the file is closed either way.
int TargaImageClass::Save(const char* name, int flags, bool with_extension) {
  if (Open(name, TGA_WRITEMODE) != TGA_OK) return TGA_ERR_OPEN;

  // Changes go into a copy, so compressing on save does not alter the loaded header. The ID length
  // is zeroed because no ID field is written.
  TGAHeader header = Header;
  header.IDLength = 0;
  if ((flags & TGAF_COMPRESS) && header.ImageType >= TGA_CMAPPED && header.ImageType <= TGA_MONO)
    header.ImageType = uint8_t(header.ImageType + 8);
  // Also true when the header already names a run-length type, so a picture loaded as type 10 is
  // packed again even without TGAF_COMPRESS.
  const bool encoded = header.ImageType >= TGA_CMAPPED_ENCODED && header.ImageType <= TGA_MONO_ENCODED;

  uint8_t head[TGAHeader::SIZE];
  header.Encode(head);
  int result = Write_Bytes(head, sizeof(head)) ? TGA_OK : TGA_ERR_WRITE;

  if (result == TGA_OK && (flags & TGAF_PAL) && PaletteBuffer && header.CMapLength) {
    // The map is written from the buffer's start, where Load puts it: the buffer holds the stored
    // entries only, so starting at the first-entry index would read past it.
    const size_t entry = size_t(Bytes_Per_Palette_Entry());
    if (!Write_Bytes(PaletteBuffer, size_t(header.CMapLength) * entry))
      result = TGA_ERR_WRITE;
  }

  if (result == TGA_OK && (flags & TGAF_IMAGE) && ImageBuffer) {
    const int bpp = Bytes_Per_Pixel();
    const size_t count = size_t(header.Width) * header.Height;
    const uint8_t* pixels = ImageBuffer;
    // The byte order of the file is written from a copy: the caller's buffer stays as it was.
    std::vector<uint8_t> reversed;
    if (Is_True_Color(header.ImageType) && header.PixelDepth > 16) {
      reversed.assign(ImageBuffer, ImageBuffer + count * size_t(bpp));
      Reverse_Pixel_Bytes(reversed.data(), count, bpp);
      pixels = reversed.data();
    }
    if (encoded) {
      std::vector<uint8_t> packets;
      try {
        // The worst case is a packet byte for each pixel. Four 3-byte pixels reserve 4 * 4 + 1 =
        // 17 bytes; as one raw packet they take 13.
        packets.resize(count * size_t(bpp + 1) + 1);
      } catch (const std::bad_alloc&) {
        result = TGA_ERR_NOMEM;
      }
      if (result == TGA_OK) {
        const size_t size = Encode_RLE(pixels, count, bpp, packets.data());
        if (!Write_Bytes(packets.data(), size)) result = TGA_ERR_WRITE;
      }
    } else if (!Write_Bytes(pixels, count * size_t(bpp))) {
      result = TGA_ERR_WRITE;
    }
  }

  uint32_t extension_offset = 0;
  if (result == TGA_OK && with_extension) {
    // These fields are set in the member itself, so Get_Extension shows the values written.
    Extension.ExtSize = TGA2Extension::SIZE;
    std::memset(Extension.SoftID, 0, sizeof(Extension.SoftID));
    std::strncpy(Extension.SoftID, SOFTWARE_ID, sizeof(Extension.SoftID) - 1);
    Extension.SoftVer = 100;
    Extension.SoftVerLetter = 0;
    // Taken before the extension is written, as the footer must point to its first byte. Without
    // an extension the offset stays 0, which Open reads as none.
    extension_offset = uint32_t(File->Tell());
    uint8_t ext[TGA2Extension::SIZE];
    Extension.Encode(ext);
    if (!Write_Bytes(ext, sizeof(ext))) result = TGA_ERR_WRITE;
  }

  if (result == TGA_OK) {
    // Zero-filling supplies the unused second field and the final zero after the dot. The footer
    // goes last because Open looks for it 26 bytes before the end of the file.
    uint8_t footer[FOOTER_SIZE] = {};
    bytes::Put_LE32(footer, extension_offset);
    std::memcpy(footer + 8, SIGNATURE, 16);
    footer[24] = '.';
    if (!Write_Bytes(footer, sizeof(footer))) result = TGA_ERR_WRITE;
  }
  Close_File();
  return result;
}

// An owned buffer is freed and null returned; one that was not owned is handed back to its owner.
// Do not pass the owned buffer itself, as it is freed before the new pointer is stored.
uint8_t* TargaImageClass::Set_Image_Buffer(uint8_t* buffer) {
  uint8_t* previous = nullptr;
  if (Flags & TGAF_IMAGE) {
    std::free(ImageBuffer);
    Flags &= ~TGAF_IMAGE;
  } else {
    previous = ImageBuffer;
  }
  ImageBuffer = buffer;
  return previous;
}

// Follows the same ownership rule as Set_Image_Buffer, using the TGAF_PAL bit.
uint8_t* TargaImageClass::Set_Palette_Buffer(uint8_t* buffer) {
  uint8_t* previous = nullptr;
  if (Flags & TGAF_PAL) {
    std::free(PaletteBuffer);
    Flags &= ~TGAF_PAL;
  } else {
    previous = PaletteBuffer;
  }
  PaletteBuffer = buffer;
  return previous;
}

void TargaImageClass::Flip_Horizontal() {
  if (!ImageBuffer) return;
  const size_t bpp = size_t(Bytes_Per_Pixel());
  const size_t w = Header.Width;
  for (size_t y = 0; y < Header.Height; ++y) {
    uint8_t* row = ImageBuffer + y * w * bpp;
    // A width of 5 swaps columns 0 and 4, then 1 and 3, and leaves 2. For a width of 0 the right
    // index stays 0 instead of wrapping round.
    for (size_t l = 0, r = w ? w - 1 : 0; l < r; ++l, --r)
      for (size_t k = 0; k < bpp; ++k) std::swap(row[l * bpp + k], row[r * bpp + k]);
  }
}

void TargaImageClass::Flip_Vertical() {
  // Fewer than two rows need no work, and the test keeps Height - 1 below from wrapping for an
  // empty picture.
  if (!ImageBuffer || Header.Height < 2) return;
  const size_t pitch = size_t(Header.Width) * size_t(Bytes_Per_Pixel());
  if (pitch == 0) return;  // zero-wide image: nothing to move, and no line buffer to copy through
  std::vector<uint8_t> line(pitch);
  for (size_t top = 0, bottom = Header.Height - 1u; top < bottom; ++top, --bottom) {
    uint8_t* a = ImageBuffer + top * pitch;
    uint8_t* b = ImageBuffer + bottom * pitch;
    std::memcpy(line.data(), a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, line.data(), pitch);
  }
}
