#pragma once
// 2D bitmaps: textures drawn as flat rectangles placed in normalised screen coordinates ((0, 0) the
// top-left corner of the screen, (1, 1) the bottom-right; sizes in pixels of the display mode).
//
// DynamicScreenMeshClass keeps quads whose vertex positions are given in those screen coordinates
// and stored in a square model space, (2x - 1, Aspect - 2 Aspect y, 0), that an orthographic camera
// of the interface scene shows. It carries the few vertex, strip and pass operations the bitmaps
// use. The engine core keeps no renderer of dynamic meshes: where one is present it draws the
// strips through Draw_Hook; without it the strips go straight through the device wrapper.
//
// Bitmap2DObjClass made from a file cuts the picture into square power-of-two tiles of at most
// 256 texels, each with its own texture, so that pictures of any size show on devices that need
// power-of-two textures.

#include <cstdint>
#include <vector>

#include "engine/core/rendobj.h"
#include "engine/device/formatconv.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class TextureClass;

class DynamicScreenMeshClass : public RenderObjClass {
 public:
  // Packed shader words of the bitmaps (depth test always passes, no depth writes, texturing and
  // culling on, texture colour only).
  static constexpr uint32_t ADDITIVE_SHADER = 0x00094037;
  static constexpr uint32_t OPAQUE_SHADER = 0x00094017;
  static constexpr uint32_t ALPHA_SHADER = 0x000980B7;
  // The primary-gradient field of the shader word (0 texture colour only, 1 modulate).
  static constexpr uint32_t PRIMARY_GRADIENT_MASK = 0x00001C00, PRIMARY_GRADIENT_SHIFT = 10;

  DynamicScreenMeshClass(int max_polys, int max_verts);
  DynamicScreenMeshClass(const DynamicScreenMeshClass& src);
  DynamicScreenMeshClass& operator=(const DynamicScreenMeshClass&) = delete;
  ~DynamicScreenMeshClass() override;

  RenderObjClass* Clone() const override { return new DynamicScreenMeshClass(*this); }
  int Class_ID() const override { return CLASSID_DYNASCREENMESH; }
  int Get_Num_Polys() const override { return int(PolyCount); }
  void Render(RenderContextClass& context) override;

  // Draws a screen mesh in place of its own drawing (the world transform is not yet set).
  using DrawHookType = void (*)(DynamicScreenMeshClass& mesh, RenderContextClass& context);
  static DrawHookType Draw_Hook;

  // Room for the polygons and vertices (the model is emptied).
  void Resize(int max_polys, int max_verts);
  // Adds a vertex at a screen point with the current UV and colour; false when the model is full.
  virtual bool Location(float x, float y, float z = 0.0f);
  virtual void Move_Vertex(int index, float x, float y, float z = 0.0f);
  void UV(float u, float v) { CurrentUV = Vector2(u, v); }
  void Color(uint32_t argb) { CurrentColor = argb; }
  // Strips of four vertices each (two triangles).
  void Begin_Tri_Strip();
  void End_Tri_Strip();
  virtual void Reset();
  // Places the mesh by a point in screen coordinates: the translation is that point's offset in model
  // space, (2x, -2 Aspect y, 0), so that a mesh built at the screen's corner shows at the point.
  void Set_Position(const Vector3& position) override;
  virtual void Set_Aspect(float aspect) { Aspect = aspect; }
  float Get_Aspect() const { return Aspect; }

  void Set_Shader(uint32_t shader) { Shader = shader; }
  uint32_t Get_Shader() const { return Shader; }
  // The texture of the strips begun from now on (a reference is taken).
  void Set_Texture(TextureClass* texture);
  void Set_Sort(bool on) { Sorted = on; }
  bool Is_Sorted() const { return Sorted; }
  void Set_Dirty() { Dirty = true; }
  bool Is_Dirty() const { return Dirty; }

  int Get_Vertex_Count() const { return int(Positions.size()); }
  int Get_Strip_Count() const { return int(Strips.size()); }
  const Vector3& Peek_Position(int i) const { return Positions[size_t(i)]; }
  const Vector2& Peek_UV(int i) const { return UVs[size_t(i)]; }
  uint32_t Peek_Color(int i) const { return Colors[size_t(i)]; }
  int Get_Strip_First(int strip) const { return Strips[size_t(strip)].First; }
  int Get_Strip_Vertex_Count(int strip) const { return Strips[size_t(strip)].Count; }
  TextureClass* Peek_Strip_Texture(int strip) const { return Strips[size_t(strip)].Texture; }

 protected:
  Vector3 To_Model(float x, float y) const { return Vector3(2.0f * x - 1.0f, Aspect - 2.0f * Aspect * y, 0.0f); }

  struct Strip {
    int First = 0;
    int Count = 0;
    TextureClass* Texture = nullptr;
  };
  float Aspect = 1.0f;
  int MaxPolys = 0;
  int MaxVerts = 0;
  unsigned PolyCount = 0;
  std::vector<Vector3> Positions;
  std::vector<Vector2> UVs;
  std::vector<uint32_t> Colors;
  std::vector<Strip> Strips;
  bool InStrip = false;
  Vector2 CurrentUV{0, 0};
  uint32_t CurrentColor = 0xFFFFFFFF;
  TextureClass* CurrentTexture = nullptr;
  uint32_t Shader = OPAQUE_SHADER;
  bool Sorted = false;
  bool Dirty = false;
};

class Bitmap2DObjClass : public DynamicScreenMeshClass {
 public:
  // The tiled bitmap of a picture file; width and height in pixels, -1 for the picture's own.
  Bitmap2DObjClass(const char* filename, float x, float y, bool center, bool additive, bool colorizable = false,
                   int width = -1, int height = -1, bool ignore_alpha = false);
  // One quad showing a whole texture.
  Bitmap2DObjClass(TextureClass* texture, float x, float y, bool center, bool additive, bool colorizable = false,
                   bool ignore_alpha = false);
  Bitmap2DObjClass(const Bitmap2DObjClass& src) : DynamicScreenMeshClass(src) {}

  RenderObjClass* Clone() const override { return new Bitmap2DObjClass(*this); }
  int Class_ID() const override { return CLASSID_BITMAP2D; }

  // The shader word for a texture format: additive, else opaque when alpha is ignored, else by
  // whether the format has alpha.
  static uint32_t Choose_Shader(TextureFormat format, bool additive, bool ignore_alpha);
  // The tile side for a picture: the smallest power of two not below the smaller side, at most 256.
  static int Tile_Size(int width, int height);

  // How a picture's texture is fetched by name (one reference for the caller), in place of the asset
  // manager's table. Optional: empty, the asset manager's is used, and without a manager a texture of
  // the name is made directly.
  static TextureClass* (*Fetch_Texture)(const char* name);

 private:
  void Set_Colorizable(bool on);
};
