#pragma once
// 2D drawing in screen space: Draw2DClass collects textured, coloured quads and draws them in one
// indexed call through the shared dynamic buffers; Draw2DTextClass lays strings of a bitmap font out
// as glyph quads, with wrapping, clipping and extents.
//
// Coordinates are mapped onto clip space by a scale and an offset (Set_Coordinate_Range). With the
// screen bias on, everything moves half a pixel left and up, so that a pixel's integer coordinate
// lands on its centre as the device's rasterisation rules expect.

#include <cstdint>
#include <vector>

#include "engine/math/vector2.h"
#include "engine/math/matrix4.h"
#include "platform/kernel/win_types.h"

class TextureClass;
class Font3DInstanceClass;

// A rectangle of floats: left, top, right, bottom.
struct Rect2D {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
};

class Draw2DClass {
 public:
  // The packed shader words: the default one, and the 2D preset (depth test always passes, no depth
  // writes, texturing on, blending source alpha over inverse source alpha).
  static constexpr uint32_t DEFAULT_SHADER = 0x0008441B;
  static constexpr uint32_t PRESET_2D_SHADER = (DEFAULT_SHADER & ~0x00005B48u) | 0x000184A7u;
  static constexpr uint32_t SRC_BLEND_MASK = 0x0000C000, SRC_BLEND_SHIFT = 14;
  static constexpr uint32_t DST_BLEND_MASK = 0x000000E0, DST_BLEND_SHIFT = 5;

  explicit Draw2DClass(TextureClass* texture = nullptr);
  virtual ~Draw2DClass();
  Draw2DClass(const Draw2DClass&) = delete;
  Draw2DClass& operator=(const Draw2DClass&) = delete;

  virtual void Reset();
  void Set_Coordinate_Range(const Rect2D& range);
  void Enable_Alpha(bool on);
  void Set_Texture(TextureClass* texture);
  TextureClass* Peek_Texture() const { return Texture; }
  void Add_Quad(const Rect2D& rect, uint32_t color);
  void Render();
  void Set_Hidden(bool hidden) { Hidden = hidden; }
  bool Is_Hidden() const { return Hidden; }
  void Set_Depth(float z) { Depth = z; }
  uint32_t Get_Shader() const { return Shader; }

  // The point in clip space.
  Vector2 Convert_Vert(const Vector2& p) const {
    return Vector2(p.x * ScaleX + BiasedOffsetX, p.y * ScaleY + BiasedOffsetY);
  }
  size_t Get_Vertex_Count() const { return Vertices.size(); }
  size_t Get_Index_Count() const { return Indices.size(); }
  const std::vector<uint16_t>& Peek_Indices() const { return Indices; }
  const std::vector<Vector2>& Peek_Vertices() const { return Vertices; }
  const std::vector<Vector2>& Peek_UVs() const { return UVs; }

  // The whole display; the device wrapper sets it at start and at every mode change.
  static void Set_Screen_Resolution(const RECT& rect);
  static const Rect2D& Get_Screen_Resolution() { return ScreenResolution; }
  // Half-pixel correction of every 2D renderer made or reset after the change.
  static void Set_Screen_Bias(bool on) { ScreenBias = on; }
  static bool Get_Screen_Bias() { return ScreenBias; }

 protected:
  void Update_Biased_Offsets();
  void Add_Quad_Indices(uint16_t first);
  void Add_Vertex(const Vector2& p, const Vector2& uv, uint32_t color);

  float ScaleX = 1.0f, ScaleY = 1.0f;
  float OffsetX = 0.0f, OffsetY = 0.0f;
  float BiasedOffsetX = 0.0f, BiasedOffsetY = 0.0f;
  TextureClass* Texture = nullptr;
  uint32_t Shader = PRESET_2D_SHADER;
  std::vector<uint16_t> Indices;
  std::vector<Vector2> Vertices;
  std::vector<Vector2> UVs;
  std::vector<uint32_t> Colors;
  bool Hidden = false;
  float Depth = 0.0f;

  static Rect2D ScreenResolution;
  static bool ScreenBias;
};

class Draw2DTextClass : public Draw2DClass {
 public:
  explicit Draw2DTextClass(Font3DInstanceClass* font);
  ~Draw2DTextClass() override;

  void Reset() override;
  void Set_Font(Font3DInstanceClass* font);
  Font3DInstanceClass* Peek_Font() const { return Font; }
  void Draw_Text(const char* text, uint32_t color = 0xFFFFFFFF);
  void Draw_Text(const char16_t* text, uint32_t color = 0xFFFFFFFF);

  void Set_Location(const Vector2& p) {
    Location = p;
    Cursor = p;
  }
  const Vector2& Get_Location() const { return Location; }
  void Set_Cursor(const Vector2& p) { Cursor = p; }
  const Vector2& Get_Cursor() const { return Cursor; }
  void Set_Wrapping_Width(float width) { WrapWidth = width; }
  void Set_Clipping_Rect(const Rect2D& rect) {
    ClipRect = rect;
    IsClippedEnabled = true;
  }
  void Enable_Clipping(bool on) { IsClippedEnabled = on; }
  const Rect2D& Get_Draw_Extents() const { return DrawExtents; }
  const Rect2D& Get_Total_Extents() const { return TotalExtents; }

 private:
  void Draw_Char(char16_t c, uint32_t color);
  void New_Line();
  static void Grow(Rect2D& r, const Rect2D& quad);

  Font3DInstanceClass* Font = nullptr;
  Vector2 Location{0, 0};
  Vector2 Cursor{0, 0};
  float WrapWidth = 0.0f;
  Rect2D DrawExtents;
  Rect2D TotalExtents;
  Rect2D ClipRect;
  bool IsClippedEnabled = false;
};
