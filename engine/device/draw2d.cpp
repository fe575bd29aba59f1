/*
 * Collects coloured, textured quads on the CPU and draws them in one call. Positions are converted
 * to clip space as they are added, so a later change of coordinate range affects only new
 * vertices, and Render can draw with identity transforms. Vertices, UVs and Colors run in
 * parallel, one entry each per vertex, while Indices refers to them by number. Render keeps the
 * contents, so the same batch is drawn again until Reset empties it. The text class feeds the same
 * arrays, one quad per visible character, moving a cursor as it goes.
 */
#include "engine/device/draw2d.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/report/debug_report.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/font3d.h"
#include "engine/device/texture.h"

Rect2D Draw2DClass::ScreenResolution{0.0f, 0.0f, 800.0f, 600.0f};
bool Draw2DClass::ScreenBias = false;

namespace {
constexpr size_t INLINE_ENTRIES = 60;
// The dynamic buffers take 16-bit vertex numbers.
constexpr size_t MAX_VERTICES = 65532;
}  // namespace

// Shared by all renderers, but an existing one picks up the new size only when its biased offsets
// are next computed, in Reset or Set_Coordinate_Range.
void Draw2DClass::Set_Screen_Resolution(const RECT& rect) {
  ScreenResolution = Rect2D{float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
}

Draw2DClass::Draw2DClass(TextureClass* texture) {
  // Room for 15 quads of vertices or 10 quads of indices before the arrays have to grow.
  Indices.reserve(INLINE_ENTRIES);
  Vertices.reserve(INLINE_ENTRIES);
  UVs.reserve(INLINE_ENTRIES);
  Colors.reserve(INLINE_ENTRIES);
  Set_Texture(texture);
  Draw2DClass::Reset();
}

Draw2DClass::~Draw2DClass() {
  if (Texture) Texture->Release_Ref();
}

void Draw2DClass::Reset() {
  Indices.clear();
  Vertices.clear();
  UVs.clear();
  Colors.clear();
  Update_Biased_Offsets();
}

void Draw2DClass::Update_Biased_Offsets() {
  BiasedOffsetX = OffsetX;
  BiasedOffsetY = OffsetY;
  if (ScreenBias) {
    // Clip space is 2 units wide, so 1/w is half a pixel. At 800x600 the picture moves 0.00125
    // left and about 0.00167 up. A zero side keeps its plain offset, avoiding a division by zero.
    const float w = ScreenResolution.Width(), h = ScreenResolution.Height();
    if (w != 0.0f) BiasedOffsetX = OffsetX - 0.5f / (w * 0.5f);
    if (h != 0.0f) BiasedOffsetY = OffsetY - 0.5f / (h * -0.5f);
  }
}

void Draw2DClass::Set_Coordinate_Range(const Rect2D& range) {
  if (REPORT_IF(range.Width() == 0.0f || range.Height() == 0.0f)) return;
  ScaleX = 2.0f / range.Width();
  ScaleY = -2.0f / range.Height();
  OffsetX = -(range.Left * ScaleX) - 1.0f;
  OffsetY = 1.0f - range.Top * ScaleY;
  Update_Biased_Offsets();
}

void Draw2DClass::Enable_Alpha(bool on) {
  const uint32_t src = on ? 2 : 1, dst = on ? 5 : 0;
  // Only the two blend fields are replaced; the other shader bits are kept.
  Shader = (Shader & ~(SRC_BLEND_MASK | DST_BLEND_MASK)) | (src << SRC_BLEND_SHIFT) | (dst << DST_BLEND_SHIFT);
}

void Draw2DClass::Set_Texture(TextureClass* texture) {
  if (texture == Texture) return;
  if (texture) texture->Add_Ref();
  if (Texture) Texture->Release_Ref();
  Texture = texture;
}

// Expects the corners in the order top left, bottom left, top right, bottom right from n on. A
// mapping that mirrors one axis reverses the winding, so the two orders are opposite and the
// triangles face the same way in clip space.
void Draw2DClass::Add_Quad_Indices(uint16_t n) {
  if (ScaleX * ScaleY < 0.0f) {
    const uint16_t order[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 3)};
    Indices.insert(Indices.end(), order, order + 6);
  } else {
    const uint16_t order[6] = {uint16_t(n + 1), n, uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 3)};
    Indices.insert(Indices.end(), order, order + 6);
  }
}

void Draw2DClass::Add_Vertex(const Vector2& p, const Vector2& uv, uint32_t color) {
  Vertices.push_back(Convert_Vert(p));
  UVs.push_back(uv);
  Colors.push_back(color);
}

void Draw2DClass::Add_Quad(const Rect2D& r, uint32_t color) {
  if (Vertices.size() + 4 > MAX_VERTICES) {
    DEBUG_WARN("2D", "quad dropped: more than %zu vertices in one 2D renderer", MAX_VERTICES);
    return;
  }
  // Must come before the vertices are added, since the current count is the number of the quad's
  // first vertex.
  Add_Quad_Indices(uint16_t(Vertices.size()));
  Add_Vertex({r.Left, r.Top}, {0, 0}, color);
  Add_Vertex({r.Left, r.Bottom}, {0, 1}, color);
  Add_Vertex({r.Right, r.Top}, {1, 0}, color);
  Add_Vertex({r.Right, r.Bottom}, {1, 1}, color);
}

void Draw2DClass::Render() {
  if (Indices.empty() || Hidden) return;
  IDirect3DDevice8* device = DX8Wrapper::_Get_D3D_Device8();
  if (!device) return;

  Matrix4 saved_view;
  if (DX8Wrapper::Is_View_Identity())
    saved_view.Make_Identity();
  else
    DX8Wrapper::Get_Transform(D3DTS_VIEW, saved_view);
  // Read from the device itself and put back the same way at the end, because the identity below
  // is also set directly on the device.
  D3DMATRIX saved_projection{};
  device->GetTransform(D3DTS_PROJECTION, &saved_projection);
  DX8Wrapper::Count_Device_Call();

  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  DX8Wrapper::Get_Device_Resolution(width, height, bits, windowed);
  // The clamp keeps a negative size from turning into a huge unsigned one.
  D3DVIEWPORT8 viewport{0, 0, DWORD(std::max(width, 0)), DWORD(std::max(height, 0)), 0.0f, 1.0f};
  DX8Wrapper::Set_Viewport(&viewport);

  DX8Wrapper::Set_Shader(Shader);
  DX8Wrapper::Set_Texture(0, Texture);
  DX8Wrapper::Set_Material(nullptr);
  DX8Wrapper::Set_World_Identity();
  DX8Wrapper::Set_View_Identity();
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  device->SetTransform(D3DTS_PROJECTION, &identity);
  DX8Wrapper::Count_Device_Call();
  DX8Wrapper::Set_Projection(DX8Wrapper::Get_Projection(), 0.0f, 0.0f);

  const unsigned short vertex_count = (unsigned short)Vertices.size();
  // Capped at 65535 indices, which is 21845 whole triangles; indices beyond that are neither
  // copied nor drawn.
  const unsigned short index_count = (unsigned short)std::min<size_t>(Indices.size(), 0xFFFF);
  {
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, vertex_count);
    IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, index_count);
    {
      // The inner block ends the lives of both lock objects before the buffers are handed to the
      // wrapper.
      VertexBufferLockClass::WriteLockClass v(&vertices);
      IndexBufferLockClass::WriteLockClass i(&indices);
      VertexFormatXYZNDUV2* out = v.Get_Formatted_Vertex_Array();
      unsigned short* idx = i.Get_Index_Array();
      if (out && idx) {
        for (size_t k = 0; k < Vertices.size(); ++k) {
          // Clears the fields not set below, such as the normal and the second UV pair.
          out[k] = VertexFormatXYZNDUV2{};
          out[k].x = Vertices[k].x;
          out[k].y = Vertices[k].y;
          out[k].z = Depth;
          out[k].diffuse = Colors[k];
          out[k].u1 = UVs[k].x;
          out[k].v1 = UVs[k].y;
        }
        std::copy(Indices.begin(), Indices.begin() + index_count, idx);
      }
    }
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices, 0);
    DX8Wrapper::Draw_Triangles(0, index_count / 3, 0, vertex_count);
  }

  DX8Wrapper::Set_Transform(D3DTS_VIEW, saved_view);
  device->SetTransform(D3DTS_PROJECTION, &saved_projection);
  DX8Wrapper::Count_Device_Call();
}

// ---------------------------------------------------------------------------------------------
// Draw2DTextClass

Draw2DTextClass::Draw2DTextClass(Font3DInstanceClass* font) : Draw2DClass(nullptr) {
  // Until a coordinate range is set, units are those of a 640x480 screen, and the zero offsets put
  // (0, 0) at the centre.
  ScaleX = 2.0f / 640.0f;
  ScaleY = -2.0f / 480.0f;
  OffsetX = 0.0f;
  OffsetY = 0.0f;
  Update_Biased_Offsets();
  Set_Font(font);
  Draw2DTextClass::Reset();
}

Draw2DTextClass::~Draw2DTextClass() {
  if (Font) Font->Release_Ref();
}

// Also switches off wrapping and clipping, so both have to be set again after each Reset; Location
// and the font stay.
void Draw2DTextClass::Reset() {
  Draw2DClass::Reset();
  Cursor = Location;
  WrapWidth = 0.0f;
  DrawExtents = Rect2D{};
  TotalExtents = Rect2D{};
  ClipRect = Rect2D{};
  IsClippedEnabled = false;
}

void Draw2DTextClass::Set_Font(Font3DInstanceClass* font) {
  if (font != Font) {
    if (font) font->Add_Ref();
    if (Font) Font->Release_Ref();
    Font = font;
  }
  // One texture serves the whole batch, so changing the font while text is queued also changes
  // what the queued quads are drawn with.
  Set_Texture(Font ? Font->Peek_Texture() : nullptr);
}

void Draw2DTextClass::Draw_Text(const char* text, uint32_t color) {
  if (!text) return;
  std::u16string wide;
  // Each byte becomes one character. Going through uint8_t keeps 0xE9 as 0x00E9 instead of
  // sign-extending it.
  for (const char* p = text; *p; ++p) wide.push_back(char16_t(uint8_t(*p)));
  Draw_Text(wide.c_str(), color);
}

void Draw2DTextClass::New_Line() {
  Cursor.x = Location.x;
  Cursor.y += Font ? Font->Char_Height() : 0.0f;
}

void Draw2DTextClass::Grow(Rect2D& r, const Rect2D& q) {
  r.Left = std::min(r.Left, q.Left);
  r.Top = std::min(r.Top, q.Top);
  r.Right = std::max(r.Right, q.Right);
  r.Bottom = std::max(r.Bottom, q.Bottom);
}

void Draw2DTextClass::Draw_Text(const char16_t* text, uint32_t color) {
  if (!text || !Font) return;
  DrawExtents = Rect2D{Location.x, Location.y, Location.x, Location.y};
  // Starts the total at the text's location while it has no width; otherwise growing it would
  // stretch it from (0, 0).
  if (TotalExtents.Width() == 0.0f) TotalExtents = DrawExtents;
  for (const char16_t* p = text; *p; ++p) {
    const char16_t c = *p;
    if (c == 32 && WrapWidth > 0.0f) {
      // Measures the space plus the word after it. With Location.x 0, WrapWidth 100, the cursor at
      // 70 and 35 measured, 100 > 105 fails, so a new line replaces the space. An exact fit wraps
      // too.
      float word = Font->Char_Spacing(32);
      for (const char16_t* q = p + 1; *q > 32; ++q) word += Font->Char_Spacing(*q);
      if (Location.x + WrapWidth > Cursor.x + word)
        Draw_Char(c, color);
      else
        New_Line();
    } else if (c == 10) {
      New_Line();
    } else {
      Draw_Char(c, color);
    }
  }
}

void Draw2DTextClass::Draw_Char(char16_t c, uint32_t color) {
  const float advance = Font->Char_Spacing(c);
  const float height = Font->Char_Height();
  bool clipped = false;
  if (IsClippedEnabled) {
    // A character is drawn whole or not at all: its full advance and height must lie inside the
    // clip rectangle.
    clipped = !(Cursor.x >= ClipRect.Left && Cursor.y >= ClipRect.Top && Cursor.x + advance <= ClipRect.Right &&
                Cursor.y + height <= ClipRect.Bottom);
  }
  if (c != 32 && !clipped && Vertices.size() + 4 <= MAX_VERTICES) {
    const Rect2D quad{Cursor.x, Cursor.y, Cursor.x + Font->Char_Width(c), Cursor.y + height};
    float u0, v0, u1, v1;
    Font->Char_UV(c, u0, v0, u1, v1);
    Add_Quad_Indices(uint16_t(Vertices.size()));
    Add_Vertex({quad.Left, quad.Top}, {u0, v0}, color);
    Add_Vertex({quad.Left, quad.Bottom}, {u0, v1}, color);
    Add_Vertex({quad.Right, quad.Top}, {u1, v0}, color);
    Add_Vertex({quad.Right, quad.Bottom}, {u1, v1}, color);
    Grow(DrawExtents, quad);
    Grow(TotalExtents, quad);
  }
  // Advances for spaces, clipped characters and those that found no room too, so the following
  // text keeps its place.
  Cursor.x += advance;
}
