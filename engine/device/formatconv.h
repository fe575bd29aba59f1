#pragma once
// The engine's own pixel-format numbers (TextureFormat, DepthFormat), used instead of the device's
// format codes and stored in thumbnail files; their names, the conversions both ways, per-format
// sizes, the format of a Targa picture and the rule that turns a wanted texture format into one
// the device can use.

#include <cstdint>

#include "Qflib/wwstring.h"
#include "platform/d3d8/d3d8.h"

class DX8CapsClass;

enum TextureFormat : uint32_t {
  TF_UNKNOWN = 0,
  TF_R8G8B8 = 1,
  TF_A8R8G8B8 = 2,
  TF_X8R8G8B8 = 3,
  TF_R5G6B5 = 4,
  TF_X1R5G5B5 = 5,
  TF_A1R5G5B5 = 6,
  TF_A4R4G4B4 = 7,
  TF_R3G3B2 = 8,
  TF_A8 = 9,
  TF_A8R3G3B2 = 10,
  TF_X4R4G4B4 = 11,
  TF_A8P8 = 12,
  TF_P8 = 13,
  TF_L8 = 14,
  TF_A8L8 = 15,
  TF_A4L4 = 16,
  TF_U8V8 = 17,
  TF_L6V5U5 = 18,
  TF_X8L8V8U8 = 19,
  TF_DXT1 = 20,
  TF_DXT2 = 21,
  TF_DXT3 = 22,
  TF_DXT4 = 23,
  TF_DXT5 = 24,
  TF_COUNT = 25,
};

enum DepthFormat : uint32_t {
  DF_UNKNOWN = 0,
  DF_D16_LOCKABLE = 1,
  DF_D32 = 2,
  DF_D15S1 = 3,
  DF_D24S8 = 4,
  DF_D16 = 5,
  DF_D24X8 = 6,
  DF_D24X4S4 = 7,
  DF_COUNT = 8,
};

// The colour depth textures are stored at (the wrapper's static setting; nothing changes it).
constexpr int Texture_Bit_Depth = 16;

// Fills the device-code-to-engine table; called once at engine start-up (also safe to call again).
void Init_Format_Tables();

D3DFORMAT Texture_Format_To_D3DFormat(TextureFormat format);  // 0 for 25 and above
TextureFormat D3DFormat_To_Texture_Format(D3DFORMAT format);  // 0 for codes the engine does not name
D3DFORMAT Depth_Format_To_D3DFormat(DepthFormat format);      // 0 for 8 and above
int Depth_Format_Bits(DepthFormat format);                    // 0 outside 1..7
int Texture_Format_Bytes_Per_Pixel(TextureFormat format);     // 0 where the pixel converters do not go

// Write the format's name ("Unknown" for values outside the tables) into the string.
void Get_Texture_Format_Name(TextureFormat format, StringClass& name);
void Get_Depth_Format_Name(DepthFormat format, StringClass& name);

// The engine format and bytes per pixel of a Targa picture, from its 18-byte file header.
void Get_Targa_Format(const uint8_t (&header)[18], TextureFormat& format, int& bytes_per_pixel);
// The same, plus the format a texture of the picture is made in on the current device.
void Get_Targa_Texture_Format(const uint8_t (&header)[18], TextureFormat& format, int& bytes_per_pixel,
                              TextureFormat& device_format);

// A format the current device can use for a wanted one (capabilities and display depth of the
// Direct3D wrapper).
TextureFormat Get_Valid_Texture_Format(TextureFormat format, bool allow_compression);
// The same rule against a given capabilities object (null: nothing supported) and display depth.
TextureFormat Get_Valid_Texture_Format(TextureFormat format, bool allow_compression, const DX8CapsClass* caps,
                                       int display_bits);
