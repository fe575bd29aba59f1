#pragma once
// LineBatchClass: a batch of thick line segments drawn as small solids in one pass. Each line from
// a start point to an end point becomes a tetrahedron (mode 0: 4 vertices, 4 triangles) or a
// triangular prism (mode 1: 6 vertices, 8 triangles) whose cross-section is an equilateral
// triangle with its corners at the line's size from the end points. Colours, tail colours, sizes
// and texture U come from shared per-line arrays or from defaults; an optional remap picks the
// elements drawn. The particle buffer's line modes and the world scene's debris field use it; the
// owner calls Render from its own render step. Main thread only.

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "Qflib/vector.h"

class RenderContextClass;
class TextureClass;

class LineBatchClass {
 public:
  enum : unsigned { TRANSFORM = 0 };  // option bit: world positions, cross-section turned to the camera
  enum LineModeType : uint32_t { TETRAHEDRA = 0, PRISMS = 1 };

  LineBatchClass();
  LineBatchClass(const LineBatchClass&) = delete;
  LineBatchClass& operator=(const LineBatchClass&) = delete;
  virtual ~LineBatchClass();

  // Any array may be null (both point arrays are needed to draw). With a remap the count is taken
  // as given; without one a negative count means every start point.
  void Set_Arrays(SharedArrayClass<Vector3>* start_points, SharedArrayClass<Vector3>* end_points,
                  SharedArrayClass<Vector4>* colors, SharedArrayClass<Vector4>* tail_colors,
                  SharedArrayClass<uint32_t>* remap, SharedArrayClass<float>* sizes,
                  SharedArrayClass<float>* u_coords, int count);
  void Set_Line_Size(float size) { LineSize = size; }
  void Set_Default_Color(float r, float g, float b) { DefaultColor = Vector3(r, g, b); }
  void Set_Default_Alpha(float alpha) { DefaultAlpha = alpha; }
  void Set_Default_U(float u) { DefaultU = u; }
  void Set_Default_Tail_Color(float r, float g, float b, float a) { DefaultTailColor = Vector4(r, g, b, a); }
  void Set_Flag(unsigned bit, bool on);
  uint32_t Get_Flags() const { return Options; }
  void Set_Texture(TextureClass* texture);
  TextureClass* Get_Texture() const;  // with a reference added
  TextureClass* Peek_Texture() const { return Texture; }
  void Set_Shader(uint32_t shader) { Shader = shader; }
  uint32_t Get_Shader() const { return Shader; }
  void Set_Line_Mode(uint32_t mode) { LineMode = mode; }
  uint32_t Get_Line_Mode() const { return LineMode; }
  int Get_Line_Count() const { return LineCount; }
  int Get_Polygon_Count() const;

  void Render(RenderContextClass* context = nullptr);

  // Lines drawn in one draw at most, so that vertices and indices stay within 16 bits.
  static constexpr unsigned MAX_LINES_PER_DRAW = 2048;

 private:
  SharedArrayClass<Vector3>* StartPoints = nullptr;
  SharedArrayClass<Vector3>* EndPoints = nullptr;
  SharedArrayClass<Vector4>* Colors = nullptr;
  SharedArrayClass<Vector4>* TailColors = nullptr;
  SharedArrayClass<uint32_t>* Remap = nullptr;
  SharedArrayClass<float>* Sizes = nullptr;
  SharedArrayClass<float>* UCoords = nullptr;
  int LineCount = 0;
  TextureClass* Texture = nullptr;
  uint32_t Shader;
  uint32_t Options = 0;
  float LineSize = 0.0f;
  Vector3 DefaultColor{1.0f, 1.0f, 1.0f};
  float DefaultAlpha = 1.0f;
  float DefaultU = 0.0f;
  Vector4 DefaultTailColor{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t LineMode = TETRAHEDRA;
};
