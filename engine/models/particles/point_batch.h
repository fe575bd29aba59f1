#pragma once
// PointBatchClass: a set of points drawn in one pass as small camera-facing shapes: an equilateral
// triangle per point (mode 0), a square of two triangles (mode 1), or a triangle one or two screen
// pixels across (mode 2). Colour and alpha, size, orientation and texture frame of each point come
// from shared arrays or from one default for the group; an optional index remap picks the array
// entries drawn. The particle buffer draws its point particles with it, and the star and debris
// fields of the space scene too. Its owner calls Render from its own render step.
//
// The rotated corners of all 256 orientations, the texture coordinates of every frame and the index
// buffers are built once for all groups while the device exists (Init_Shared_Tables and
// Free_Shared_Tables, entered in the device hooks by Install_Hooks). Main thread only.

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "Qflib/vector.h"

class RenderContextClass;
class TextureClass;

class PointBatchClass {
 public:
  enum PointModeEnum : int { TRIS = 0, QUADS = 1, SCREENSPACE = 2 };
  enum FlagsType : unsigned { TRANSFORM = 0 };  // bit: positions are world space
  static constexpr unsigned MAX_FRAME_LOG2 = 4;
  static constexpr unsigned MAX_VB_VERTICES = 1200;

  PointBatchClass();
  PointBatchClass(const PointBatchClass&) = delete;
  PointBatchClass& operator=(const PointBatchClass&) = delete;
  virtual ~PointBatchClass();

  // Any array may be null. Without a remap, a negative count means every position. The view-plane
  // rectangle (extent of the camera's view plane at distance 1) places mode-2 points.
  void Set_Arrays(SharedArrayClass<Vector3>* positions, SharedArrayClass<Vector4>* colors = nullptr,
                  SharedArrayClass<uint32_t>* remap = nullptr, SharedArrayClass<float>* sizes = nullptr,
                  SharedArrayClass<uint8_t>* orientations = nullptr, SharedArrayClass<uint8_t>* frames = nullptr,
                  int active_count = -1, float vpxmin = 0.0f, float vpymin = 0.0f, float vpxmax = 0.0f,
                  float vpymax = 0.0f);
  void Set_Point_Size(float size) { DefaultPointSize = size; }
  void Set_Point_Color(const Vector3& color) { DefaultPointColor = color; }
  void Set_Point_Alpha(float alpha) { DefaultPointAlpha = alpha; }
  void Set_Point_Orientation(uint8_t orientation) { DefaultPointOrientation = orientation; }
  void Set_Point_Frame(uint8_t frame) { DefaultPointFrame = frame; }
  void Set_Point_Mode(int mode) { PointMode = mode; }
  void Set_Shader(uint32_t shader) { Shader = shader; }
  uint32_t Get_Shader() const { return Shader; }
  void Set_Texture(TextureClass* texture);
  TextureClass* Peek_Texture() const { return Texture; }
  void Set_Flag(unsigned bit, bool on);
  uint32_t Get_Flags() const { return Flags; }
  // Values of 4 or more (in the low byte) become 4: a 16 x 16 grid of frames.
  void Set_Frame_Row_Column_Count_Log2(unsigned value);
  unsigned Get_Frame_Row_Column_Count_Log2() const { return FrameRowColumnCountLog2; }
  int Get_Active_Count() const { return ActiveCount; }
  int Get_Polygon_Count() const;

  // Draws the group (nothing when no point is active).
  void Render(RenderContextClass* context = nullptr);

  static void Init_Shared_Tables();
  static void Free_Shared_Tables();
  // Enters the two table calls in the device's creation and release hooks; Remove clears them.
  static void Install_Hooks();
  static void Remove_Hooks();

 private:
  // Gathers the drawn points into the scratch arrays; returns how many there are.
  unsigned Gather();
  void Build_Geometry(unsigned count, const Vector3* positions);

  SharedArrayClass<Vector3>* PointLoc = nullptr;
  SharedArrayClass<Vector4>* PointDiffuse = nullptr;
  SharedArrayClass<uint32_t>* APT = nullptr;
  SharedArrayClass<float>* PointSize = nullptr;
  SharedArrayClass<uint8_t>* PointOrientation = nullptr;
  SharedArrayClass<uint8_t>* PointFrame = nullptr;
  int ActiveCount = 0;
  unsigned FrameRowColumnCountLog2 = 0;
  TextureClass* Texture = nullptr;
  uint32_t Shader;
  int PointMode = TRIS;
  uint32_t Flags = 0;
  float DefaultPointSize = 0.0f;
  Vector3 DefaultPointColor{1.0f, 1.0f, 1.0f};
  float DefaultPointAlpha = 1.0f;
  uint8_t DefaultPointOrientation = 0;
  uint8_t DefaultPointFrame = 0;
  float VPXMin = 0.0f, VPYMin = 0.0f, VPXMax = 0.0f, VPYMax = 0.0f;
};
