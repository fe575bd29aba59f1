#pragma once
// TargaImageClass: reads and writes Targa (.tga) pictures through the file factories.
//
// Reading handles the 18-byte header, an optional colour map, raw and run-length pixel data of
// colour-mapped (1, 9), true-colour (2, 10) and grey (3, 11) pictures, the 26-byte footer and the
// 495-byte extension area. Writing handles the same types, raw or run-length encoded.
//
// Pixels in memory are in file order, except that true-colour pixels deeper than 16 bits may be
// byte-reversed (file blue, green, red[, alpha]; memory [alpha,] red, green, blue): Load reverses
// them on request and Save always reverses them while writing (the caller's buffer is restored).
// After Load the rows are bottom-up and left to right, and descriptor bits 4 and 5 are clear.
//
// Results: 0 success, -1 the file cannot be opened, -2 read error (also: data that does not fit
// the picture), -3 write error, -5 out of memory, -6 unsupported image type.

#include <cstddef>
#include <cstdint>

class FileClass;
class FileFactoryClass;

enum TargaError : int {
  TGA_OK = 0,
  TGA_ERR_OPEN = -1,
  TGA_ERR_READ = -2,
  TGA_ERR_WRITE = -3,
  TGA_ERR_NOMEM = -5,
  TGA_ERR_NOTSUPPORTED = -6,
};

// Image types.
enum : uint8_t {
  TGA_NOIMAGE = 0,
  TGA_CMAPPED = 1,
  TGA_TRUECOLOR = 2,
  TGA_MONO = 3,
  TGA_CMAPPED_ENCODED = 9,
  TGA_TRUECOLOR_ENCODED = 10,
  TGA_MONO_ENCODED = 11,
};

// Image descriptor bits.
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_TOP_TO_BOTTOM = 0x20;

struct TGAHeader {
  uint8_t IDLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t CMapStart = 0;
  uint16_t CMapLength = 0;
  uint8_t CMapDepth = 0;
  uint16_t XOffset = 0;
  uint16_t YOffset = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 0;
  uint8_t ImageDescriptor = 0;

  static constexpr int SIZE = 18;
  void Decode(const uint8_t (&bytes)[SIZE]);
  void Encode(uint8_t (&bytes)[SIZE]) const;
};

// The Targa 2.0 extension area (495 bytes in the file).
struct TGA2Extension {
  uint16_t ExtSize = 0;
  char AuthName[41] = {};
  char AuthComment[324] = {};
  uint8_t DateTime[12] = {};
  char JobName[41] = {};
  uint8_t JobTime[6] = {};
  char SoftID[41] = {};
  uint16_t SoftVer = 0;
  char SoftVerLetter = 0;
  uint32_t KeyColor = 0;
  uint32_t Aspect = 0;
  uint32_t Gamma = 0;
  uint32_t ColorCor = 0;
  uint32_t PostStamp = 0;
  uint32_t ScanLine = 0;
  uint8_t Attributes = 0;

  static constexpr int SIZE = 495;
  void Decode(const uint8_t (&bytes)[SIZE]);
  void Encode(uint8_t (&bytes)[SIZE]) const;
};

class TargaImageClass {
 public:
  // Open modes.
  static constexpr int TGA_READMODE = 0;
  static constexpr int TGA_WRITEMODE = 1;
  static constexpr int TGA_RDWRMODE = 2;

  // Flags.
  static constexpr int TGAF_IMAGE = 0x01;  // the image buffer is owned
  static constexpr int TGAF_PAL = 0x02;    // the palette buffer is owned
  static constexpr int TGAF_COMPRESS = 0x04;
  static constexpr int TGAF_TGA2 = 0x08;   // the file has a valid footer and extension area

  // The text written as the software id of the extension area.
  static constexpr const char* SOFTWARE_ID = "Tessival image library";

  TargaImageClass() = default;
  ~TargaImageClass();
  TargaImageClass(const TargaImageClass&) = delete;
  TargaImageClass& operator=(const TargaImageClass&) = delete;

  int Open(const char* name, int mode);
  void Close();

  // Load: image and palette buffers are the caller's (either may be null).
  int Load(const char* name, uint8_t* palette, uint8_t* image, bool reverse);
  // Load_Alloc: flag TGAF_IMAGE (re)allocates the image buffer, TGAF_PAL the palette; then Load.
  int Load_Alloc(const char* name, int flags, bool reverse);
  // Save: flag TGAF_IMAGE writes the pixels, TGAF_PAL the colour map, TGAF_COMPRESS asks for
  // run-length encoding.
  int Save(const char* name, int flags, bool with_extension);

  // Take the caller's buffer (not owned); the previous buffer is returned when it was not owned.
  uint8_t* Set_Image_Buffer(uint8_t* buffer);
  uint8_t* Set_Palette_Buffer(uint8_t* buffer);
  uint8_t* Get_Image() const { return ImageBuffer; }
  uint8_t* Get_Palette() const { return PaletteBuffer; }

  TGAHeader& Get_Header() { return Header; }
  const TGAHeader& Get_Header() const { return Header; }
  // The header as the 18 bytes of the file.
  void Get_Header_Bytes(uint8_t (&bytes)[TGAHeader::SIZE]) const { Header.Encode(bytes); }
  TGA2Extension& Get_Extension() { return Extension; }
  int Get_Flags() const { return Flags; }
  bool Is_File_Open() const { return File != nullptr; }

  // Bytes per pixel of the header's depth, and of one colour-map entry.
  int Bytes_Per_Pixel() const { return (Header.PixelDepth + 7) / 8; }
  int Bytes_Per_Palette_Entry() const { return (Header.CMapDepth + 7) / 8; }
  // Bytes the palette buffer of Load_Alloc holds: room for every 8-bit index (256 entries) or the
  // stored length, whichever is larger, so that a picture's indices never reach past it.
  size_t Palette_Buffer_Size() const;

  void Flip_Horizontal();
  void Flip_Vertical();

  // Run-length packets of a whole picture of `count` pixels of `bpp` bytes. Decode reads from
  // memory and stops with -2 when the data ends first or a packet reaches beyond the picture;
  // Encode returns the bytes written to `out` (which holds at least count * (bpp + 1) bytes).
  static int Decode_RLE(const uint8_t* data, size_t size, uint8_t* out, size_t count, int bpp, size_t* used);
  static size_t Encode_RLE(const uint8_t* pixels, size_t count, int bpp, uint8_t* out);

 private:
  void Close_File();
  int Read_Pixels(uint8_t* image);
  void Reverse_Pixel_Bytes(uint8_t* image, size_t pixels, int bpp);
  bool Write_Bytes(const void* data, size_t size);

  TGAHeader Header;
  FileClass* File = nullptr;
  FileFactoryClass* Factory = nullptr;  // the factory that gave the open file
  int OpenMode = -1;
  int Flags = 0;
  uint8_t* ImageBuffer = nullptr;
  uint8_t* PaletteBuffer = nullptr;
  TGA2Extension Extension;
};
