/*
 * Builds a line as an eight-vertex box in object space and draws it through dynamic buffers with
 * the colour in every vertex. The transform places the box at the start point and turns it towards
 * the end, so Reset has to change both the box and the transform. Length must stay equal to the x
 * of the far vertices, because Reset stretches the box by the ratio of new to old length.
 */
#include "engine/core/line3d.h"

#include <cmath>

#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"

// Three indices per triangle, two triangles per side of the box. They rely on the vertex numbering
// set up in the constructor.
const uint16_t Line3DObjClass::Indices[36] = {3, 5, 1, 7, 5, 3, 1, 5, 0, 5, 4, 0, 4, 2, 0, 4, 6, 2,
                                              7, 3, 2, 6, 7, 2, 7, 6, 5, 5, 6, 4, 2, 3, 1, 2, 1, 0};

Line3DObjClass::Line3DObjClass(const Vector3& start, const Vector3& end, float width, float r, float g, float b,
                               float opacity)
    : Length((end - start).Length()),
      Width(width),
      Shader(opacity >= 1.0f ? SHADER_OPAQUE : SHADER_ALPHA),
      Color{r, g, b},
      Opacity(opacity) {
  const float h = width * 0.5f;
  // The bits of the index pick the corner: 4 is the far end, 1 is positive y, 2 is positive z.
  // Vertex 5 is therefore (Length, h, -h).
  for (int i = 0; i < 8; ++i) Vertices[i] = Vector3(i < 4 ? 0.0f : Length, (i & 1) ? h : -h, (i & 2) ? h : -h);
  Matrix3x4 m;
  m.Object_Look_At(start, end, 0.0f);
  Set_Transform(m);
}

Line3DObjClass::Line3DObjClass(const Line3DObjClass& src)
    : RenderObjClass(src),
      Length(src.Length),
      Width(src.Width),
      Shader(src.Shader),
      Color{src.Color[0], src.Color[1], src.Color[2]},
      Opacity(src.Opacity) {
  for (int i = 0; i < 8; ++i) Vertices[i] = src.Vertices[i];
}

// Alpha takes the top byte, then red, green and blue. Pure red at opacity 0.5 gives 0x80FF0000,
// since 127.5 rounds to 128.
uint32_t Line3DObjClass::Get_Packed_Color() const {
  auto channel = [](float v) {
    const float f = std::round(v * 255.0f);
    return uint32_t(f >= 255.0f ? 255.0f : (f > 0.0f ? f : 0.0f));  // NaN gives 0
  };
  return (channel(Opacity) << 24) | (channel(Color[0]) << 16) | (channel(Color[1]) << 8) | channel(Color[2]);
}

void Line3DObjClass::Render(RenderContextClass& /*context*/) {
  if (!Is_Shown()) return;
  DX8Wrapper::Set_Shader(Shader);
  DX8Wrapper::Set_Texture(0, nullptr);
  VertexMaterialBaseClass* material =
      QF3DHooks.Get_Vertex_Material_Preset ? QF3DHooks.Get_Vertex_Material_Preset(0) : nullptr;
  DX8Wrapper::Set_Material(material);
  // The reference obtained from the preset hook is given back here, after the material has been
  // set.
  if (material) material->Release_Ref();
  DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));

  const uint32_t color = Get_Packed_Color();
  VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 8);
  IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 36);
  {
    // The inner scope ends both write locks before the buffers are set and drawn.
    VertexBufferLockClass::WriteLockClass v(&vertices);
    IndexBufferLockClass::WriteLockClass i(&indices);
    VertexFormatXYZNDUV2* out = v.Get_Formatted_Vertex_Array();
    for (int k = 0; k < 8; ++k) out[k] = {Vertices[k].x, Vertices[k].y, Vertices[k].z, 0, 0, 0, color, 0, 0, 0, 0};
    for (int k = 0; k < 36; ++k) i.Get_Index_Array()[k] = Indices[k];
  }
  DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
  DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
  DX8Wrapper::Draw_Triangles(0, 12, 0, 8);
}

void Line3DObjClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  sphere = SphereClass(Vector3(Length * 0.5f, 0.0f, 0.0f), Length * 0.5f);
}

void Line3DObjClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  box = AlignedBoxClass(Vector3(Length * 0.5f, 0.0f, 0.0f), Vector3(Length * 0.5f, 0.0f, 0.0f));
}

void Line3DObjClass::Bounds_Changed() {
  Invalidate_Cached_Bounding_Volumes();
  // A container keeps bounds that include this line, so it has to refresh them too.
  if (Container) Container->Refresh_Local_Bounds();
}

void Line3DObjClass::Scale(float factor) {
  for (Vector3& v : Vertices) v = v * factor;
  Length *= factor;
  Width *= factor;
  Bounds_Changed();
}

void Line3DObjClass::Scale(float x, float y, float z) {
  for (Vector3& v : Vertices) v = Vector3(v.x * x, v.y * y, v.z * z);
  Length *= x;
  // The recorded width follows the y factor; z changes the vertices only.
  Width *= y;
  Bounds_Changed();
}

void Line3DObjClass::Reset(const Vector3& start, const Vector3& end) {
  float b = (end - start).Length();
  // Equal points get a small length, so the next Reset has something to divide by.
  if (b == 0.0f) b = MIN_LENGTH;
  if (Length != 0.0f) {
    // Going from length 4 to 10 scales x by 2.5 and leaves y and z, and so the width, alone.
    Scale(b / Length, 1.0f, 1.0f);
  } else {
    // A line made from equal points (or scaled to nothing) has no length to stretch: its far end
    // is put at the new length directly.
    for (int i = 4; i < 8; ++i) Vertices[i].x = b;
  }
  // Sets the exact value, which the multiplication in Scale may miss by rounding and the other
  // branch has not set at all.
  Length = b;
  Matrix3x4 m;
  m.Object_Look_At(start, end, 0.0f);
  Set_Transform(m);
  Bounds_Changed();
}
