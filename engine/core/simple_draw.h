#pragma once
// What the engine's own simple objects (boxes, spheres, rings) share for drawing: a vertex material
// of plain colours, and one indexed triangle list sent through the dynamic buffers.

#include <cstdint>

#include "engine/device/dx8hooks.h"
#include "engine/math/vector3.h"

class TextureBaseClass;

// Ambient, diffuse, specular and emissive colours, opacity, shininess and the lighting switch.
class SimpleMaterialClass : public VertexMaterialBaseClass {
 public:
  void Apply() override;

  Vector3 Ambient{0, 0, 0};
  Vector3 Diffuse{0, 0, 0};
  Vector3 Specular{0, 0, 0};
  Vector3 Emissive{1, 1, 1};
  float Opacity = 1.0f;
  float Shininess = 0.0f;
  bool Lighting = true;
};

struct SimpleVertex {
  Vector3 Position;
  Vector3 Normal;
  uint32_t Diffuse = 0xFFFFFFFFu;
  float U = 0, V = 0;
};

// Fills the dynamic vertex and index buffers (the sorting kind when `sorting`) and draws the list.
void Draw_Simple_Triangles(const SimpleVertex* vertices, int vertex_count, const uint16_t* indices,
                           int triangle_count, bool sorting);

// 255 times each channel, truncated, as 0xAARRGGBB.
uint32_t Color_To_ARGB(const Vector3& rgb, float alpha);

// The fields of a packed shader word that the simple objects read or change.
namespace ShaderBits {
constexpr uint32_t DST_BLEND_MASK = 0xE0;  // bits 5..7; 0 the zero factor, 1 one
constexpr uint32_t DST_BLEND_SHIFT = 5;
constexpr uint32_t DST_BLEND_ZERO = 0;
constexpr uint32_t DST_BLEND_ONE = 1;
constexpr uint32_t TEXTURING_BIT = 0x10000;   // bit 16
constexpr uint32_t ALPHA_TEST_BIT = 0x40000;  // bit 18
constexpr uint32_t CULL_BIT = 0x80000;        // bit 19
// Source alpha and inverse source alpha blending, depth test less-or-equal, no depth write, culling
// on; textured and untextured.
constexpr uint32_t PRESET_ALPHA_TEXTURED = 0x984B3;
constexpr uint32_t PRESET_ALPHA_UNTEXTURED = 0x884B3;
inline uint32_t Dst_Blend(uint32_t shader) { return (shader & DST_BLEND_MASK) >> DST_BLEND_SHIFT; }
}  // namespace ShaderBits

// The packed shader word of a 16-byte shader record of a model file; filled by the shader module
// (until then records give the textured alpha preset).
extern uint32_t (*Convert_Q3D_Shader_Record)(const uint8_t* record);
// The static sort level of a shader word (0: none); filled by the shader module, empty until then
// (no object is then handed to the static sort lists).
extern int (*Guess_Shader_Sort_Level)(uint32_t shader);
// Lets the shader module turn on fog in a shader loaded by the named loader (the asset manager's
// mesh load option); empty until then.
extern uint32_t (*Enable_Shader_Fog)(uint32_t shader, const char* loader_name);

struct Matrix3x4;
struct AlignedBoxClass;
// The visibility pass's software rasterizer (the first serving object of a special render context
// of kind 0), reached through these entries; filled by the mesh subsystem that owns it.
struct VisRasterizerHooks {
  void (*Set_Model_Transform)(void* rasterizer, const Matrix3x4& m) = nullptr;
  void (*Render_Triangles)(void* rasterizer, const Vector3* vertices, int vertex_count, const uint16_t* indices,
                           int triangle_count, const AlignedBoxClass& world_bounds) = nullptr;
};
extern VisRasterizerHooks VisRasterizer;
