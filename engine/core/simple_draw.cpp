/*
 * Sends plain material colours to the device and draws one indexed triangle list through the
 * dynamic buffers. Draw_Simple_Triangles binds only those buffers, so the caller sets shader,
 * texture, material and transforms beforehand. The hook pointers defined here start out null, and
 * a caller has to test them before calling through.
 */
#include "engine/core/simple_draw.h"

#include <algorithm>

#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"

uint32_t (*Convert_Q3D_Shader_Record)(const uint8_t* record) = nullptr;
uint32_t (*Enable_Shader_Fog)(uint32_t shader, const char* loader_name) = nullptr;
VisRasterizerHooks VisRasterizer;
int (*Guess_Shader_Sort_Level)(uint32_t shader) = nullptr;

void SimpleMaterialClass::Apply() {
  D3DMATERIAL8 m{};
  m.Ambient = {Ambient.x, Ambient.y, Ambient.z, Opacity};
  m.Diffuse = {Diffuse.x, Diffuse.y, Diffuse.z, Opacity};
  m.Specular = {Specular.x, Specular.y, Specular.z, Opacity};
  m.Emissive = {Emissive.x, Emissive.y, Emissive.z, Opacity};
  m.Power = Shininess;
  DX8Wrapper::_Get_D3D_Device8()->SetMaterial(&m);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, Lighting ? TRUE : FALSE);
  // With vertex colour off, the lighting stage takes its colours from the material set above, not
  // from the Diffuse value in the vertices.
  DX8Wrapper::Set_DX8_Render_State(D3DRS_COLORVERTEX, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
}

uint32_t Color_To_ARGB(const Vector3& rgb, float alpha) {
  // Clamping first keeps an out-of-range channel from spilling into its neighbour's bits; the cast
  // truncates, so 0.5 gives 127.
  auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
  return (byte(alpha) << 24) | (byte(rgb.x) << 16) | (byte(rgb.y) << 8) | byte(rgb.z);
}

void Draw_Simple_Triangles(const SimpleVertex* vertices, int vertex_count, const uint16_t* indices,
                           int triangle_count, bool sorting) {
  // Indices and the vertex count are 16 bits wide, so a list with more than 65535 vertices is
  // dropped whole, as is an empty one.
  if (vertex_count <= 0 || triangle_count <= 0 || vertex_count > 0xFFFF) return;
  const uint32_t type = sorting ? BUFFER_TYPE_DYNAMIC_SORTING : BUFFER_TYPE_DYNAMIC_DX8;
  VertexBufferLockClass vb(type, SORTING_FVF, uint16_t(vertex_count));
  IndexBufferLockClass ib(type, uint16_t(triangle_count * 3));
  {
    // Both write locks end with this block, before the buffers are bound and drawn.
    VertexBufferLockClass::WriteLockClass v(&vb);
    IndexBufferLockClass::WriteLockClass i(&ib);
    VertexFormatXYZNDUV2* out = v.Get_Formatted_Vertex_Array();
    if (out == nullptr || i.Get_Index_Array() == nullptr) return;
    for (int k = 0; k < vertex_count; ++k) {
      const SimpleVertex& s = vertices[k];
      out[k] = {s.Position.x, s.Position.y, s.Position.z, s.Normal.x, s.Normal.y, s.Normal.z, s.Diffuse,
                s.U,          s.V,          0.0f,         0.0f};
    }
    std::copy(indices, indices + triangle_count * 3, i.Get_Index_Array());
  }
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vb);
  DX8Wrapper::Set_Dynamic_Index_Buffer(ib);
  DX8Wrapper::Draw_Triangles(type, 0, unsigned(triangle_count), 0, unsigned(vertex_count));
}
