/*
 * Records textured triangle strips in screen coordinates and draws them through the device
 * wrapper. The mesh is filled in a fixed order: Set_Texture, Begin_Tri_Strip, then UV before
 * Location for each vertex, then End_Tri_Strip. Render later turns the strips into dynamic vertex
 * and index buffers and draws them one by one, unless Draw_Hook takes over. The bitmap
 * constructors do this recording themselves, either as one quad over a given texture or as a grid
 * of tiles cut from a named image. Each strip holds its own texture reference until Reset.
 */
#include "engine/core/bitmap2d.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

TextureClass* (*Bitmap2DObjClass::Fetch_Texture)(const char* name) = nullptr;
DynamicScreenMeshClass::DrawHookType DynamicScreenMeshClass::Draw_Hook = nullptr;

// ---------------------------------------------------------------------------------------------
// DynamicScreenMeshClass

DynamicScreenMeshClass::DynamicScreenMeshClass(int max_polys, int max_verts) { Resize(max_polys, max_verts); }

// Copying Strips copies only the texture pointers, so each copied strip needs a reference of its
// own for its later Reset to release. CurrentTexture is not carried over, so nothing is added for
// it.
DynamicScreenMeshClass::DynamicScreenMeshClass(const DynamicScreenMeshClass& src)
    : RenderObjClass(src), Aspect(src.Aspect), MaxPolys(src.MaxPolys), MaxVerts(src.MaxVerts),
      PolyCount(src.PolyCount), Positions(src.Positions), UVs(src.UVs), Colors(src.Colors), Strips(src.Strips),
      CurrentUV(src.CurrentUV), CurrentColor(src.CurrentColor), Shader(src.Shader), Sorted(src.Sorted),
      Dirty(true) {
  for (Strip& s : Strips)
    if (s.Texture) s.Texture->Add_Ref();
}

DynamicScreenMeshClass::~DynamicScreenMeshClass() {
  Reset();
  Set_Texture(nullptr);
}

void DynamicScreenMeshClass::Resize(int max_polys, int max_verts) {
  Reset();
  MaxPolys = std::max(max_polys, 0);
  MaxVerts = std::max(max_verts, 0);
  Positions.reserve(size_t(MaxVerts));
  UVs.reserve(size_t(MaxVerts));
  Colors.reserve(size_t(MaxVerts));
}

// Drops the strips with their texture references but keeps CurrentTexture and the current UV,
// colour and shader for whatever is recorded next. Sorted goes back to false, so sorting has to be
// chosen after a Reset or Resize.
void DynamicScreenMeshClass::Reset() {
  for (Strip& s : Strips)
    if (s.Texture) s.Texture->Release_Ref();
  Strips.clear();
  Positions.clear();
  UVs.clear();
  Colors.clear();
  PolyCount = 0;
  InStrip = false;
  Sorted = false;
  Dirty = true;
}

void DynamicScreenMeshClass::Set_Texture(TextureClass* texture) {
  if (texture == CurrentTexture) return;
  if (texture) texture->Add_Ref();
  if (CurrentTexture) CurrentTexture->Release_Ref();
  CurrentTexture = texture;
}

void DynamicScreenMeshClass::Begin_Tri_Strip() {
  Strip s;
  s.First = int(Positions.size());
  // The texture is fixed when the strip begins; a later Set_Texture affects only strips begun
  // after it.
  s.Texture = CurrentTexture;
  if (s.Texture) s.Texture->Add_Ref();
  Strips.push_back(s);
  InStrip = true;
}

void DynamicScreenMeshClass::End_Tri_Strip() { InStrip = false; }

bool DynamicScreenMeshClass::Location(float x, float y, float /*z*/) {
  if (int(Positions.size()) >= MaxVerts) {
    DEBUG_WARN("screen mesh", "vertex dropped: the mesh holds %d", MaxVerts);
    return false;
  }
  // A vertex outside a strip opens one by itself. This follows the capacity test, so a dropped
  // vertex leaves no empty strip behind.
  if (!InStrip) Begin_Tri_Strip();
  Positions.push_back(To_Model(x, y));
  UVs.push_back(CurrentUV);
  Colors.push_back(CurrentColor);
  Strip& s = Strips.back();
  if (++s.Count >= 3) ++PolyCount;
  Dirty = true;
  return true;
}

void DynamicScreenMeshClass::Move_Vertex(int index, float x, float y, float /*z*/) {
  if (index < 0 || index >= int(Positions.size())) return;
  Positions[size_t(index)] = To_Model(x, y);
  Dirty = true;
}

// Turns an offset in screen fractions into model units, where the screen is 2 wide and y points
// up: with Aspect 0.75, (0.5, 0.5) becomes (1, -0.75, 0).
void DynamicScreenMeshClass::Set_Position(const Vector3& position) {
  RenderObjClass::Set_Position(Vector3(2.0f * position.x, -2.0f * Aspect * position.y, 0.0f));
}

void DynamicScreenMeshClass::Render(RenderContextClass& context) {
  if (!Is_Shown() || Positions.empty() || !DX8Wrapper::_Get_D3D_Device8()) return;
  if (Draw_Hook) {
    Draw_Hook(*this, context);
    return;
  }
  const unsigned short vertex_count = (unsigned short)std::min<size_t>(Positions.size(), 0xFFFF);
  VertexBufferLockClass vb(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, vertex_count);
  {
    VertexBufferLockClass::WriteLockClass lock(&vb);
    VertexFormatXYZNDUV2* v = lock.Get_Formatted_Vertex_Array();
    if (!v) return;
    for (size_t i = 0; i < vertex_count; ++i) {
      v[i] = VertexFormatXYZNDUV2{};
      v[i].x = Positions[i].x;
      v[i].y = Positions[i].y;
      v[i].z = Positions[i].z;
      v[i].nz = 1.0f;
      v[i].diffuse = Colors[i];
      v[i].u1 = UVs[i].x;
      v[i].v1 = UVs[i].y;
    }
  }
  // Each strip as triangles: (k, k+1, k+2) with every other one turned to keep the facing; the y
  // axis is mirrored from screen to model space, so the strips start the other way round.
  size_t index_count = 0;
  // A strip of n vertices takes 3 * (n - 2) indexes, so a quad takes 6. Strips under three
  // vertices take none, and the draw loop must skip the same ones to keep its start index right.
  for (const Strip& s : Strips) index_count += size_t(std::max(s.Count - 2, 0)) * 3;
  if (index_count == 0 || index_count > 0xFFFF) return;
  IndexBufferLockClass ib(BUFFER_TYPE_DYNAMIC_DX8, (unsigned short)index_count);
  {
    IndexBufferLockClass::WriteLockClass lock(&ib);
    unsigned short* idx = lock.Get_Index_Array();
    if (!idx) return;
    for (const Strip& s : Strips)
      for (int k = 0; k + 2 < s.Count; ++k) {
        // A strip with First 4 and Count 4 gives 5, 4, 6 and then 5, 6, 7.
        const unsigned short a = (unsigned short)(s.First + k);
        const bool flip = (k % 2) == 0;
        *idx++ = flip ? (unsigned short)(a + 1) : a;
        *idx++ = flip ? a : (unsigned short)(a + 1);
        *idx++ = (unsigned short)(a + 2);
      }
  }
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
  DX8Wrapper::Set_Shader(Shader);
  DX8Wrapper::Set_Material(nullptr);
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vb);
  DX8Wrapper::Set_Dynamic_Index_Buffer(ib, 0);
  unsigned first = 0;
  for (const Strip& s : Strips) {
    const unsigned tris = unsigned(std::max(s.Count - 2, 0));
    if (tris == 0) continue;
    DX8Wrapper::Set_Texture(0, s.Texture);
    DX8Wrapper::Draw_Triangles(first, tris, unsigned(s.First), unsigned(s.Count));
    first += tris * 3;
  }
}

// ---------------------------------------------------------------------------------------------
// Bitmap2DObjClass

uint32_t Bitmap2DObjClass::Choose_Shader(TextureFormat format, bool additive, bool ignore_alpha) {
  // The additive flag wins over ignore_alpha, and the format counts only when neither is set.
  if (additive) return ADDITIVE_SHADER;
  if (ignore_alpha) return OPAQUE_SHADER;
  switch (int(format)) {
    case 2: case 6: case 7: case 9: case 10: case 12: case 15: case 16: case 21: case 22: case 23: case 24:
      return ALPHA_SHADER;
    default: return OPAQUE_SHADER;
  }
}

// The smallest power of two that covers the shorter side, at most 256: 100 by 60 gives 64, 640 by
// 480 gives 256, and a zero side gives 1.
int Bitmap2DObjClass::Tile_Size(int width, int height) {
  const int side = std::max(std::min(width, height), 1);
  int t = 1;
  while (t < side && t < 256) t *= 2;
  return t;
}

void Bitmap2DObjClass::Set_Colorizable(bool on) {
  // Off leaves the shader as it is and does not undo an earlier on. This edits Shader in place, so
  // it has to follow the Choose_Shader assignment.
  if (!on) return;
  Shader = (Shader & ~PRIMARY_GRADIENT_MASK) | (1u << PRIMARY_GRADIENT_SHIFT);
}

namespace {

void Screen_Size(int& w, int& h) {
  int bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(w, h, bits, windowed);
  w = std::max(w, 1);
  h = std::max(h, 1);
}

void Load_Now(TextureClass* texture) {
  if (texture && !texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
}

}  // namespace

Bitmap2DObjClass::Bitmap2DObjClass(TextureClass* texture, float x, float y, bool center, bool additive,
                                   bool colorizable, bool ignore_alpha)
    : DynamicScreenMeshClass(2, 4) {
  int sw = 0, sh = 0;
  Screen_Size(sw, sh);
  // Loaded before going on, since the width, height and format are read right below.
  Load_Now(texture);
  const float w = texture ? float(texture->Get_Width()) / float(sw) : 0.0f;
  const float h = texture ? float(texture->Get_Height()) / float(sh) : 0.0f;
  if (center) {
    x -= w / 2.0f;
    y -= h / 2.0f;
  }
  Shader = Choose_Shader(texture ? texture->Get_Texture_Format() : TF_UNKNOWN, additive, ignore_alpha);
  Set_Sort(false);
  Set_Colorizable(colorizable);
  Set_Texture(texture);
  Begin_Tri_Strip();
  UV(0, 0);
  Location(x, y);
  UV(1, 0);
  Location(x + w, y);
  UV(0, 1);
  Location(x, y + h);
  UV(1, 1);
  Location(x + w, y + h);
  End_Tri_Strip();
  Set_Texture(nullptr);
  Set_Dirty();
}

Bitmap2DObjClass::Bitmap2DObjClass(const char* filename, float x, float y, bool center, bool additive,
                                   bool colorizable, int width, int height, bool ignore_alpha)
    : DynamicScreenMeshClass(2, 4) {
  int sw = 0, sh = 0;
  Screen_Size(sw, sh);
  const char* name = filename ? filename : "";
  TextureClass* texture = nullptr;
  // Whichever source answers, its texture is taken to carry a reference for this constructor,
  // which is released after the tiles are made.
  if (Fetch_Texture)
    texture = Fetch_Texture(name);
  else if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance())
    texture = assets->Get_Texture(name, 1, TF_UNKNOWN, true);
  else
    texture = new TextureClass(name, nullptr, 1, TF_UNKNOWN, true);
  Load_Now(texture);
  SurfaceClass* image = texture ? texture->Get_Surface_Level(0) : nullptr;
  if (!image) image = new SurfaceClass(32, 32, TF_R8G8B8);
  SurfaceClass::SurfaceDescription desc;
  image->Get_Description(desc);
  // Only -1 means the size of the image. Another value sets how many pixels are cut from the top
  // left corner, without scaling, and zero or less gives no tiles.
  const int w = width == -1 ? int(desc.Width) : width;
  const int h = height == -1 ? int(desc.Height) : height;
  if (center) {
    x -= (float(w) / float(sw)) / 2.0f;
    y -= (float(h) / float(sh)) / 2.0f;
  }
  const int t = Tile_Size(w, h);
  // Rounds up, so a partly filled last column or row still gets a tile: 640 by 480 with t = 256
  // gives 3 by 2 tiles, hence room for 12 triangles and 24 vertices.
  const int nx = w > 0 ? (w + t - 1) / t : 0, ny = h > 0 ? (h + t - 1) / t : 0;
  Resize(2 * nx * ny, 4 * nx * ny);
  Shader = Choose_Shader(desc.Format, additive, ignore_alpha);
  Set_Colorizable(colorizable);
  for (int r = 0; r < ny; ++r)
    for (int c = 0; c < nx; ++c) {
      const int tw = std::min(t, w - c * t), th = std::min(t, h - r * t);
      // The tile surface is a square power of two that covers the piece. The last tile of 640 by
      // 480 holds 128 by 224 pixels in a 256 square, so its UVs end at 0.5 and 0.875 and the
      // unused part stays out of the quad.
      int s = 1;
      while (s < std::max(tw, th)) s *= 2;
      SurfaceClass* tile = new SurfaceClass(unsigned(s), unsigned(s), desc.Format);
      tile->Copy(0, 0, unsigned(c * t), unsigned(r * t), unsigned(tw), unsigned(th), image);
      TextureClass* tile_texture = new TextureClass(tile, 1);
      tile_texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
      tile_texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
      tile->Release_Ref();
      Set_Texture(tile_texture);
      const float x0 = x + float(c * t) / float(sw), y0 = y + float(r * t) / float(sh);
      const float qw = float(tw) / float(sw), qh = float(th) / float(sh);
      const float u1 = float(tw) / float(s), v1 = float(th) / float(s);
      Begin_Tri_Strip();
      UV(0, 0);
      Location(x0, y0);
      UV(u1, 0);
      Location(x0 + qw, y0);
      UV(0, v1);
      Location(x0, y0 + qh);
      UV(u1, v1);
      Location(x0 + qw, y0 + qh);
      End_Tri_Strip();
      Set_Texture(nullptr);
      // With the current texture cleared and this reference gone, the strip's own reference keeps
      // the tile texture alive.
      tile_texture->Release_Ref();
    }
  Set_Sort(true);
  if (texture) texture->Release_Ref();
  image->Release_Ref();
  Set_Dirty();
}
