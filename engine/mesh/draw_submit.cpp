/*
 * Turns float colours into packed vertex colours, picks the shader settings for a batch, and sends
 * the batch to one of the two draw paths of the device layer.
 */
#include "engine/mesh/draw_submit.h"

#include "engine/core/qf3d.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shader.h"

// NaN fails both comparisons and so ends at the last 0.0f; a rewrite with min and max could let it
// through to the integer casts.
void Clamp_Color(Vector4& color) {
  for (float* c : {&color.x, &color.y, &color.z, &color.w}) *c = *c >= 1.0f ? 1.0f : (*c > 0.0f ? *c : 0.0f);
}

uint32_t Pack_Vertex_Color(const Vector4& color) {
  Vector4 c = color;
  Clamp_Color(c);
  // RGBA (1, 0.5, 0, 1) gives 0xFFFF7F00, as 0.5 * 255 = 127.5 truncates to 127.
  return uint32_t(c.w * 255.0f) << 24 | uint32_t(c.x * 255.0f) << 16 | uint32_t(c.y * 255.0f) << 8 |
         uint32_t(c.z * 255.0f);
}

void Set_Batch_Shading(ShaderClass& shader, bool per_element_colors, const Vector4& default_color, bool textured) {
  const float opaque = 0.9961f;
  const bool white = default_color.x > opaque && default_color.y > opaque && default_color.z > opaque &&
                     default_color.w > opaque;
  shader.Set_Primary_Gradient(!per_element_colors && white && textured ? ShaderClass::GRADIENT_DISABLE
                                                                       : ShaderClass::GRADIENT_MODULATE);
  shader.Set_Texturing(textured ? 1 : 0);
}

void Submit_Triangles(bool sorted, unsigned start_index, unsigned polygon_count, unsigned min_vertex_index,
                      unsigned vertex_count) {
  // With sorting switched off in the engine, a batch marked as sorted goes straight to the device.
  if (sorted && QF3D::Is_Sorting_Enabled())
    DX8Wrapper::Draw_Triangles(BUFFER_TYPE_DYNAMIC_SORTING, start_index, polygon_count, min_vertex_index,
                               vertex_count);
  else
    DX8Wrapper::Draw_Triangles(start_index, polygon_count, min_vertex_index, vertex_count);
}
