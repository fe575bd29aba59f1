#pragma once
// Pixel format conversion on plain memory (no device call, no state; safe on any thread): texel
// decoding and encoding through one 32-bit intermediate texel (alpha 24..31, red 16..23, green
// 8..15, blue 0..7), whole pictures with nearest-texel scaling, the half-size picture of the next
// mip level, bump maps from luminance, DXT1 and DXT5 blocks, and the hue/saturation/value shift of
// the colour variants. Also the colour helpers: one pixel as a colour, RGB <-> HSV.
//
// Colours are three floats 0..1 (red, green, blue). HSV colours: hue in degrees 0..360 (-1 when
// the saturation is 0), saturation and value 0..1. A shift (hue, saturation, value) is present
// when any component is not 0. Every float-to-byte conversion truncates toward zero.

#include <cstdint>

#include "engine/device/formatconv.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

// ---- colours ----------------------------------------------------------------------------------
// R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5 and A4R4G4B4; other formats leave the colour.
void Pixel_To_Color(Vector3& color, TextureFormat format, const uint8_t* pixel);
void RGB_To_HSV(Vector3& hsv, const Vector3& rgb);
// A hue below 0 or above 360 leaves the output unchanged; exactly 360 counts as 0.
void HSV_To_RGB(Vector3& rgb, const Vector3& hsv);
void Shift_Color_HSV(Vector3& color, const Vector3& shift);
float Clamp_Float(float x, float low, float high);
void Color_ARGB_To_Vector4(Vector4& out, uint32_t color);

inline bool Has_HSV_Shift(const Vector3& shift) { return shift.x != 0.0f || shift.y != 0.0f || shift.z != 0.0f; }

// ---- texels -----------------------------------------------------------------------------------
// The intermediate texel of one stored texel. P8 reads palette entry c (3-byte entries blue, green,
// red in memory as the Targa colour map holds them; 4-byte entries blue, green, red, alpha); a
// null palette reads as black. Formats the converters do not read give 0.
uint32_t Decode_Texel(const uint8_t* texel, TextureFormat format, const uint8_t* palette, int palette_entry_size);
// Writes the intermediate texel in the format; formats the converters do not write are left.
void Encode_Texel(uint8_t* texel, TextureFormat format, uint32_t argb);
// The shift applied to red, green and blue of an intermediate texel; alpha is kept.
uint32_t Shift_Texel(uint32_t argb, const Vector3& shift);
// L8 of an intermediate texel: (13926 R + 46885 G + 4725 B) >> 16.
inline uint8_t Texel_Luminance(uint32_t argb) {
  return uint8_t((13926u * ((argb >> 16) & 0xFF) + 46885u * ((argb >> 8) & 0xFF) + 4725u * (argb & 0xFF)) >> 16);
}

// ---- pictures ---------------------------------------------------------------------------------
// Converts a whole picture. Bump destinations (U8V8, L6V5U5, X8L8V8U8) are built from the
// luminance of the source read at the destination's size. Otherwise different sizes scale by the
// nearest texel toward the top-left; equal sizes convert texel by texel, and with `next_level` the
// half-size picture for the next call is also left in the top-left quarter of the source buffer
// (source format, same pitch). Rows and columns that a 2 x 2 walk does not reach are converted
// one by one.
void Convert_Pixels(uint8_t* dst, unsigned dst_width, unsigned dst_height, int dst_pitch, TextureFormat dst_format,
                    uint8_t* src, unsigned src_width, unsigned src_height, int src_pitch, TextureFormat src_format,
                    const uint8_t* palette, int palette_entry_size, bool next_level, const Vector3& shift);

// Converts a picture into a destination of the same size and writes its half-size picture (the
// per-channel quarter sums of each 2 x 2 block) in the destination format into `next`. Nothing is
// done when the height is below 2.
void Convert_Level_And_Half(unsigned width, unsigned height, uint8_t* dst, int dst_pitch, TextureFormat dst_format,
                            const uint8_t* src, int src_pitch, TextureFormat src_format, uint8_t* next,
                            int next_pitch, const Vector3& shift);

// Decodes one 4 x 4 DXT1 or DXT5 block (8 or 16 bytes) into the destination at texel (x, y); only
// texels inside dst_width x dst_height are written. DXT2 to DXT4 blocks write nothing.
void Decode_DXT_Block(const uint8_t* block, TextureFormat block_format, uint8_t* dst, int dst_pitch,
                      TextureFormat dst_format, unsigned x, unsigned y, unsigned dst_width, unsigned dst_height,
                      const Vector3& shift);

// Recolours the two endpoint colours of a DXT1 colour block (8 bytes) in place with the shift.
void Shift_DXT_Color_Block(uint8_t* block, const Vector3& shift);
