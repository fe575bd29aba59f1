// The terrain's lightmap: one texel per height sample holding the light the sample receives, already
// multiplied by the colour map. Two textures alternate: the front one is drawn while the back one is
// filled, at once or in square regions of LightmapChunk samples spread over many frames.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Qflib/profile.h"
#include "app/Client/world/land.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"

namespace {

// Upper limit of the angles stored in the sun tables. It is a single-precision value, so the
// product with ANGLE_UNITS has to stay within a 16-bit integer.
constexpr float HALF_PI = 1.5707964f;
// Converts radians to the 16-bit scale shared by the horizon maps and the sun limits: 0 stays 0
// and a right angle becomes 65535.
constexpr float ANGLE_UNITS = 41720.875f;  // 65535 / (pi / 2)

// A colour channel of 0..1 as a byte. Values outside 0..1 are clamped, so that a bright light cannot
// carry into the neighbouring channel of the packed colour.
uint32_t Channel_Byte(float value) {
  // Written as a negated test so that NaN, for which every comparison is false, also ends up as 0
  // instead of reaching the integer cast.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return uint32_t(255.0f * value);
}

uint32_t Pack(float r, float g, float b) { return Channel_Byte(r) << 16 | Channel_Byte(g) << 8 | Channel_Byte(b); }

}  // namespace

void LandClass::Prepare_Sun_Tables() {
  // A non-finite angle becomes 0 and the rest are clamped to 0..pi/2, because converting an
  // out-of-range float to uint16_t is undefined.
  auto angle = [](float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, HALF_PI) : 0.0f; };
  const float lower = angle(Light.SunElevation - Light.SunHalfSize);
  const float upper = angle(Light.SunElevation + Light.SunHalfSize);
  LowerSunAngle = uint16_t(lower * ANGLE_UNITS);
  UpperSunAngle = uint16_t(upper * ANGLE_UNITS);
  AmbientColor = Pack(Light.AmbientRed, Light.AmbientGreen, Light.AmbientBlue);
  UseMinusXHorizon = Light.SunDirection.x < 0.0f;
  const float steps = std::ceil(Light.SunHalfSize * ANGLE_UNITS);
  // The penumbra spans twice the sun's half size, so this factor turns a distance within it into a
  // fraction of 0 to about 1. A half size of 0.01 gives 417.2, rounded up to 418, and a factor of
  // 1/836. With a half size of 0 both limits coincide and the factor is not needed, hence no
  // division.
  PenumbraFactor = steps > 0.0f ? 1.0f / (2.0f * steps) : 0.0f;
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const float d = Vector3::Dot_Product(NormalPalette[size_t(i)], Light.SunDirection);
    // The sun's colour is worked out once per palette normal, so Light_Region only looks it up by
    // index. Normals facing away from the sun get black.
    SunColors[size_t(i)] = d > 0.0f ? Pack(d * Light.SunRed, d * Light.SunGreen, d * Light.SunBlue) : 0;
  }
}

// Overwrites the texels of LightRegion, whose second corner is exclusive. It relies on the tables
// of the last Prepare_Sun_Tables. Bytes are stored blue, green, red, alpha, matching the channel
// order of the packed colours.
void LandClass::Light_Region() {
  const int w = Get_Width();
  const uint32_t ambient[3] = {AmbientColor & 0xFF, (AmbientColor >> 8) & 0xFF, (AmbientColor >> 16) & 0xFF};
  for (int y = LightRegion[0].Y; y < LightRegion[1].Y; ++y) {
    for (int x = LightRegion[0].X; x < LightRegion[1].X; ++x) {
      const size_t p = size_t(x) + size_t(w) * size_t(y);
      const uint32_t sky[3] = {SkyBlue[p], SkyGreen[p], SkyRed[p]};
      uint8_t* pixel = &LightmapImage[p * 4];
      if (Light.SunEnabled) {
        const uint16_t h = UseMinusXHorizon ? HorizonMinusX[p] : HorizonPlusX[p];
        const uint32_t sun = SunColors[NormalIndices[p]];
        const uint32_t sun_channel[3] = {sun & 0xFF, (sun >> 8) & 0xFF, (sun >> 16) & 0xFF};
        // The horizon lies below the whole sun disc, so the texel gets full sun. Sky 200 and
        // ambient 128 give 100; a sun channel of 180 makes 280, which is capped at 255.
        if (h < LowerSunAngle) {
          for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(std::min(255u, sun_channel[c] + sky[c] * ambient[c] / 256));
        } else if (h < UpperSunAngle) {
          // Part of the disc is hidden. With an upper limit of 10000, a horizon of 9791 and a
          // factor of 1/836, f is 0.25, so a sun channel of 200 adds 50.
          const float f = PenumbraFactor * float(UpperSunAngle - h);
          for (int c = 0; c < 3; ++c) {
            const float v = float((sky[c] * ambient[c]) >> 8) + f * float(sun_channel[c]);
            pixel[c] = uint8_t(std::min(255u, uint32_t(v)));
          }
        } else {
          for (int c = 0; c < 3; ++c) pixel[c] = uint8_t((ambient[c] * sky[c]) >> 8);
        }
        pixel[3] = 255;
      } else {
        for (int c = 0; c < 3; ++c) pixel[c] = uint8_t((ambient[c] * sky[c]) >> 8);
        pixel[3] = uint8_t(AmbientColor >> 24);
      }
    }
  }
}

// Multiplies in place, so it must run exactly once after Light_Region has refreshed the same
// region; a second run would tint the texels twice.
void LandClass::Apply_Color_Map() {
  const int w = Get_Width();
  const bool glow = !GlowMap.empty();
  for (int y = LightRegion[0].Y; y < LightRegion[1].Y; ++y) {
    for (int x = LightRegion[0].X; x < LightRegion[1].X; ++x) {
      const size_t p = size_t(x) + size_t(w) * size_t(y);
      uint8_t* pixel = &LightmapImage[p * 4];
      for (int c = 0; c < 3; ++c) {
        const uint32_t color = ColorMap.empty() ? 255u : ColorMap[p * 3 + size_t(c)];
        if (glow) {
          // Glow is added before the multiplication and so takes the map's colour. (100 + 50) *
          // 128 >> 8 gives 75, while (200 + 100) * 255 is 76500, past the 16 bits that fit a byte
          // after the shift, and becomes 255.
          const uint32_t v = (uint32_t(pixel[c]) + GlowMap[p]) * color;
          pixel[c] = v >= 65536 ? 255 : uint8_t(v >> 8);
        } else {
          pixel[c] = uint8_t((color * pixel[c]) >> 8);
        }
      }
    }
  }
}

void LandClass::Upload_Region() {
  const int w = Get_Width();
  if (Lightmap16Bit) {
    // The region's pixels become 16-bit A4R4G4B4 at the same index of the same buffer, which is from
    // then on read as a 16-bit image of width w (earlier indices only, so no unread pixel is touched).
    for (int y = LightRegion[0].Y; y < LightRegion[1].Y; ++y) {
      for (int x = LightRegion[0].X; x < LightRegion[1].X; ++x) {
        const size_t p = size_t(x) + size_t(w) * size_t(y);
        const uint8_t* pixel = &LightmapImage[p * 4];
        // Keeps the high four bits of each channel: alpha FF, red 80, green 40 and blue 20 pack to
        // F842.
        const uint16_t packed = uint16_t((pixel[3] >> 4) << 12 | (pixel[2] >> 4) << 8 | (pixel[1] & 0xF0) | pixel[0] >> 4);
        std::memcpy(&LightmapImage[p * 2], &packed, 2);
      }
    }
  }
  if (LightmapStaging == nullptr || Lightmaps[BackLightmap] == nullptr) return;
  SurfaceClass* surface = LightmapStaging->Get_Surface_Level(0);
  if (surface == nullptr) return;
  surface->Copy_Rect_From_Memory({LightRegion[0].X, LightRegion[0].Y}, {LightRegion[1].X, LightRegion[1].Y},
                                 LightmapImage.data());
  DX8Wrapper::Update_Texture(LightmapStaging, Lightmaps[BackLightmap]);
  surface->Release_Ref();
}

void LandClass::Finish_Lightmap() {
  ++LightmapSerial;
  // Must precede the swap, while BackLightmap still names the texture that was just filled.
  if (Lightmaps[BackLightmap] != nullptr) Lightmaps[BackLightmap]->Set_Recreated(false);
  std::swap(FrontLightmap, BackLightmap);
}

void LandClass::Update_Lightmap(const LandLightStruct& light) {
  const int w = Get_Width();
  if (w <= 0 || LightmapImage.size() != size_t(w) * size_t(w) * 4) return;
  Light = light;
  Prepare_Sun_Tables();
  LightRegion[0] = {0, 0};
  LightRegion[1] = {w, w};
  Light_Region();
  Apply_Color_Map();
  Upload_Region();
  Finish_Lightmap();
}

void LandClass::Update_Lightmap_ManualThreaded(const LandLightStruct& light) {
  ProfileScopeClass scope("Land::Update_Lightmap_ManualThreaded");
  const int w = Get_Width();
  if (w <= 0 || LightmapImage.size() != size_t(w) * size_t(w) * 4) return;
  TextureClass* front = Lightmaps[FrontLightmap];
  if (front != nullptr && front->Is_Recreated()) {
    Update_Lightmap(light);
    return;
  }
  // The pass is complete, so this call only swaps the textures and starts the next pass. The new
  // light is taken here and not per chunk, so that the chunks of a pass do not mix two lights.
  if (ChunkCursor.Y >= w) {
    Finish_Lightmap();
    ChunkCursor = {0, 0};
    Light = light;
    Prepare_Sun_Tables();
    return;
  }
  // At least 1, or the cursor would never advance. A width of 100 with chunks of 32 takes 16
  // calls, the last column and row being cut to 4 samples, plus one call for the swap.
  const int c = std::max(1, LightmapChunk);
  LightRegion[0] = ChunkCursor;
  LightRegion[1] = {std::min(ChunkCursor.X + c, w), std::min(ChunkCursor.Y + c, w)};
  Light_Region();
  Apply_Color_Map();
  Upload_Region();
  ChunkCursor.X += c;
  if (ChunkCursor.X >= w) {
    ChunkCursor.X = 0;
    ChunkCursor.Y += c;
  }
}
