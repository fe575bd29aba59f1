/*
 * Translates between the engine's format numbers and Direct3D format codes, and picks a usable
 * texture format for a wanted one. Engine numbers index constant tables directly; the way back
 * uses a small array filled from the same table, with the DXT codes handled by a switch. Targa
 * headers are first mapped to the format of the file's pixels, and that format then goes through
 * Get_Valid_Texture_Format to find the one for the device.
 */
#include "engine/device/formatconv.h"

#include <array>

#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"

namespace {

struct TextureFormatInfo {
  const char* Name;
  D3DFORMAT Code;
  int BytesPerPixel;
};

// The position of an entry is its TextureFormat value, so the order has to follow the enumeration:
// entry 7 is A4R4G4B4 because TF_A4R4G4B4 is 7. A new format needs its entry at the same position.
constexpr TextureFormatInfo TEXTURE_FORMATS[TF_COUNT] = {
    {"Unknown", D3DFMT_UNKNOWN, 0},   {"R8G8B8", D3DFMT_R8G8B8, 3},     {"A8R8G8B8", D3DFMT_A8R8G8B8, 4},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4}, {"R5G6B5", D3DFMT_R5G6B5, 2},     {"X1R5G5B5", D3DFMT_X1R5G5B5, 0},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 2}, {"A4R4G4B4", D3DFMT_A4R4G4B4, 2}, {"R3G3B2", D3DFMT_R3G3B2, 1},
    {"A8", D3DFMT_A8, 1},             {"A8R3G3B2", D3DFMT_A8R3G3B2, 0}, {"X4R4G4B4", D3DFMT_X4R4G4B4, 0},
    {"A8P8", D3DFMT_A8P8, 0},         {"P8", D3DFMT_P8, 1},             {"L8", D3DFMT_L8, 1},
    {"A8L8", D3DFMT_A8L8, 0},         {"A4L4", D3DFMT_A4L4, 0},         {"U8V8", D3DFMT_V8U8, 2},
    {"L6V5U5", D3DFMT_L6V5U5, 2},     {"X8L8V8U8", D3DFMT_X8L8V8U8, 4}, {"DXT1", D3DFMT_DXT1, 0},
    {"DXT2", D3DFMT_DXT2, 0},         {"DXT3", D3DFMT_DXT3, 0},         {"DXT4", D3DFMT_DXT4, 0},
    {"DXT5", D3DFMT_DXT5, 0},
};

struct DepthFormatInfo {
  const char* Name;
  D3DFORMAT Code;
  // Counts depth bits only, without stencil: D24S8 has 24 and D15S1 has 15.
  int Bits;
};

// Indexed by DepthFormat value, so the order has to follow that enumeration.
constexpr DepthFormatInfo DEPTH_FORMATS[DF_COUNT] = {
    {"Unknown", D3DFMT_UNKNOWN, 0}, {"D16Lockable", D3DFMT_D16_LOCKABLE, 16}, {"D32", D3DFMT_D32, 32},
    {"D15S1", D3DFMT_D15S1, 15},    {"D24S8", D3DFMT_D24S8, 24},              {"D16", D3DFMT_D16, 16},
    {"D24X8", D3DFMT_D24X8, 24},    {"D24X4S4", D3DFMT_D24X4S4, 24},
};

// Device codes below 63 to engine formats.
constexpr size_t D3D_TABLE_SIZE = 63;
// The DXT formats are four-character codes, far too large to be indexes here.
std::array<TextureFormat, D3D_TABLE_SIZE> D3DToEngine{};

// Codes that no engine format uses stay TF_UNKNOWN. The size check keeps the DXT codes from
// writing past the end of the array.
void Fill_Table() {
  D3DToEngine.fill(TF_UNKNOWN);
  for (uint32_t f = 1; f < TF_COUNT; ++f)
    if (TEXTURE_FORMATS[f].Code < D3D_TABLE_SIZE) D3DToEngine[TEXTURE_FORMATS[f].Code] = TextureFormat(f);
}

// The table does not depend on anything, so it is also filled before any explicit call.
const bool TablesFilled = (Fill_Table(), true);

// Relies on the five DXT values being consecutive, 20 to 24.
bool Is_Dxt(TextureFormat f) { return f >= TF_DXT1 && f <= TF_DXT5; }

}  // namespace

void Init_Format_Tables() { Fill_Table(); }

D3DFORMAT Texture_Format_To_D3DFormat(TextureFormat format) {
  return format < TF_COUNT ? TEXTURE_FORMATS[format].Code : D3DFMT_UNKNOWN;
}

TextureFormat D3DFormat_To_Texture_Format(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1: return TF_DXT1;
    case D3DFMT_DXT2: return TF_DXT2;
    case D3DFMT_DXT3: return TF_DXT3;
    case D3DFMT_DXT4: return TF_DXT4;
    case D3DFMT_DXT5: return TF_DXT5;
    default: break;
  }
  (void)TablesFilled;
  return format < D3D_TABLE_SIZE ? D3DToEngine[format] : TF_UNKNOWN;
}

D3DFORMAT Depth_Format_To_D3DFormat(DepthFormat format) {
  return format < DF_COUNT ? DEPTH_FORMATS[format].Code : D3DFMT_UNKNOWN;
}

int Depth_Format_Bits(DepthFormat format) { return format < DF_COUNT ? DEPTH_FORMATS[format].Bits : 0; }

int Texture_Format_Bytes_Per_Pixel(TextureFormat format) {
  return format < TF_COUNT ? TEXTURE_FORMATS[format].BytesPerPixel : 0;
}

void Get_Texture_Format_Name(TextureFormat format, StringClass& name) {
  name = format < TF_COUNT ? TEXTURE_FORMATS[format].Name : "Unknown";
}

void Get_Depth_Format_Name(DepthFormat format, StringClass& name) {
  name = format < DF_COUNT ? DEPTH_FORMATS[format].Name : "Unknown";
}

void Get_Targa_Format(const uint8_t (&header)[18], TextureFormat& format, int& bytes_per_pixel) {
  // Header fields: byte 1 colour-map type, byte 2 image type, byte 16 pixel depth.
  const uint8_t color_map_type = header[1];
  const uint8_t image_type = header[2];
  const uint8_t pixel_depth = header[16];
  switch (pixel_depth) {
    case 8:
      // A colour map decides first, then image type 3, which is greyscale in Targa; any other
      // 8-bit picture is taken as alpha.
      format = color_map_type == 1 ? TF_P8 : image_type == 3 ? TF_L8 : TF_A8;
      bytes_per_pixel = 1;
      break;
    case 16:
      format = TF_A1R5G5B5;
      bytes_per_pixel = 2;
      break;
    case 24:
      format = TF_R8G8B8;
      bytes_per_pixel = 3;
      break;
    case 32:
      format = TF_A8R8G8B8;
      bytes_per_pixel = 4;
      break;
    // Other depths, such as 15, give TF_UNKNOWN and 0 bytes per pixel, which a caller has to check
    // before using the size.
    default:
      format = TF_UNKNOWN;
      bytes_per_pixel = 0;
      break;
  }
}

// The format describes the pixels in the file and device_format those of the texture, so the two
// often differ and the pixels need converting. A 24-bit picture gives R8G8B8 with 3 bytes, but
// R5G6B5 for the device.
void Get_Targa_Texture_Format(const uint8_t (&header)[18], TextureFormat& format, int& bytes_per_pixel,
                              TextureFormat& device_format) {
  Get_Targa_Format(header, format, bytes_per_pixel);
  TextureFormat wanted = format;
  // Palette and grey pictures are made as full-colour textures, so the device is not asked for P8
  // or L8.
  if (wanted == TF_P8 || wanted == TF_L8) wanted = TF_X8R8G8B8;
  device_format = Get_Valid_Texture_Format(wanted, false);
}

TextureFormat Get_Valid_Texture_Format(TextureFormat format, bool allow_compression) {
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
  return Get_Valid_Texture_Format(format, allow_compression, DX8Wrapper::Get_Current_Caps(), bits);
}

// Works in three steps: settle compressed and 24-bit formats, reduce to 16 bits, then check what
// the device supports. The order matters, as the second step only knows the uncompressed formats
// that the first one produces.
TextureFormat Get_Valid_Texture_Format(TextureFormat format, bool allow_compression, const DX8CapsClass* caps,
                                       int display_bits) {
  auto supported = [caps](TextureFormat f) { return caps && caps->Support_Texture_Format(f); };
  const bool compression = caps && caps->Support_Texture_Compression();
  if (compression && allow_compression) {
    if (format == TF_DXT1) {
      // If neither DXT1 nor DXT2 is supported, DXT1 stays as it is and the fallback list at the
      // end replaces it.
      if (!supported(TF_DXT1) && supported(TF_DXT2)) format = TF_DXT2;
    } else if (Is_Dxt(format)) {
      if (!supported(format)) format = TF_A8R8G8B8;
    } else if (format == TF_R8G8B8) {
      format = TF_X8R8G8B8;
    }
  } else {
    // DXT1 becomes a format without alpha, the other DXT formats one with alpha.
    if (format == TF_DXT1) format = TF_X8R8G8B8;
    else if (Is_Dxt(format)) format = TF_A8R8G8B8;
    else if (format == TF_R8G8B8) format = TF_X8R8G8B8;
  }

  // Texture_Bit_Depth is a constant 16, so this step applies at any display depth. The 16-bit
  // replacements are returned at once, before the support check.
  if (Texture_Bit_Depth == 16 || display_bits <= 16) {
    if (format == TF_R8G8B8 || format == TF_X8R8G8B8) return TF_R5G6B5;
    if (format == TF_A8R8G8B8) return TF_A4R4G4B4;
  }
  if (supported(format)) return format;
  // Reached by formats such as A8 or L8 when the device lacks them. With null capabilities no
  // candidate passes, and the result is R5G6B5.
  for (TextureFormat f : {TF_A8R8G8B8, TF_A4R4G4B4, TF_X8R8G8B8})
    if (supported(f)) return f;
  return TF_R5G6B5;
}
