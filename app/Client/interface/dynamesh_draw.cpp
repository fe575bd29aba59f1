/*
 * Draws interface rectangles and texts by refilling two long-lived scratch meshes, one for each
 * kind, and rendering them immediately. Each draw empties or enlarges its mesh, adds triangle
 * strips, switches to layout transforms for the length of the call and empties the mesh again. The
 * install and remove functions connect these draws to the rectangle and text classes. The scratch
 * meshes are shared static state, created on first use and freed on removal.
 */
#include "app/Client/interface/dynamesh_draw.h"

#include <algorithm>
#include <vector>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/rect3d.h"
#include "app/Client/interface/text_device_draw.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/vertmat.h"

namespace {

DynamicMeshClass*& Rect_Scratch() {
  static DynamicMeshClass* mesh = nullptr;
  return mesh;
}

DynamicMeshClass*& Text_Scratch() {
  static DynamicMeshClass* mesh = nullptr;
  return mesh;
}

// The scratch mesh emptied, with room for the polygons and vertices (as far as a mesh can hold).
DynamicMeshClass& Scratch(DynamicMeshClass*& mesh, int polys, int verts) {
  if (!mesh) mesh = new DynamicMeshClass(polys, verts);
  if (mesh->Get_Max_Polys() < polys || mesh->Get_Max_Vertices() < verts) {
    // Each capacity only grows: after a text of 10 quads (20 polygons, 40 vertices), one of 4
    // quads just resets the mesh.
    mesh->Resize(std::max(polys, mesh->Get_Max_Polys()), std::max(verts, mesh->Get_Max_Vertices()));
  } else {
    mesh->Reset();
  }
  return *mesh;
}

// The result is in red, green, blue, alpha order: 0x80FF0000 gives (1, 0, 0, 0.502).
Vector4 Unpacked(uint32_t argb) {
  return Vector4(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f);
}

void Free(DynamicMeshClass*& mesh) {
  if (mesh) mesh->Release_Ref();
  // Cleared so that a later draw makes a new mesh and a second call does nothing.
  mesh = nullptr;
}

}  // namespace

void Draw_Rect_With_Dynamic_Mesh(Rect3DClass& rect, const Matrix3x4& transform) {
  DynamicMeshClass& mesh = Scratch(Rect_Scratch(), 2, 4);
  mesh.Set_Shader(ShaderClass(rect.Get_Shader_Word()));
  if (VertexMaterialClass* material = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR)) {
    mesh.Set_Vertex_Material(material);
    material->Release_Ref();
  }
  // Top left, top right, bottom left, bottom right: one strip.
  mesh.Begin_Tri_Strip();
  for (int i = 0; i < 4; ++i) {
    const Rect3DClass::VertexClass& v = rect.Get_Vertices()[i];
    mesh.Set_Color(v.Color);
    mesh.Location(v.X, v.Y, v.Z);
    mesh.End_Vertex();
  }
  mesh.End_Tri_Strip();
  // Declared before the layout transforms are set, so that it holds the scene's own and puts them
  // back when the function ends.
  LayoutTransformScope scene_camera;
  Set_Layout_Transforms(transform);
  mesh.Peek_Model()->Render();
  mesh.Reset();
}

void Draw_Text_With_Dynamic_Mesh(FontSys& text, const Matrix3x4& transform) {
  const std::vector<TextQuadClass>& quads = text.Get_Quads();
  // Two triangles and four vertices a quad, as many as one mesh holds.
  const size_t room = size_t(std::min(DynamicMeshModelClass::MAX_VERTICES / 4, (65535 / 3) / 2));
  // The second limit works out as 65535 / 3 = 21845 triangles, or 10922 quads; quads beyond the
  // smaller limit are not drawn.
  const size_t count = std::min(quads.size(), room);
  if (count == 0) return;
  DynamicMeshClass& mesh = Scratch(Text_Scratch(), int(count * 2), int(count * 4));
  mesh.Set_Shader(ShaderClass(text.Get_Blend_Shader()));
  for (size_t q = 0; q < count; ++q) {
    if (quads[q].Texture) mesh.Set_Texture(quads[q].Texture);
    // Each quad is a strip of its own, so no triangles join neighbouring characters.
    mesh.Begin_Tri_Strip();
    for (const TextVertexClass& v : quads[q].Vertex) {
      mesh.Set_Color(Unpacked(v.Color));
      mesh.Location(v.X, v.Y, v.Z);
      mesh.Set_UV(v.U, v.V);
      mesh.End_Vertex();
    }
    mesh.End_Tri_Strip();
  }
  LayoutTransformScope scene_camera;
  Set_Text_Device_State(text, transform);
  mesh.Peek_Model()->Render();
  // The textures are not kept past the draw.
  mesh.Reset();
  // The device's texture stage is cleared too, since emptying the mesh does not unbind what the
  // draw left set there.
  DX8Wrapper::Set_Texture(0, nullptr);
  Restore_After_Text();
}

void Install_Dynamic_Mesh_Draw_Hooks() {
  Rect3DClass::Set_Draw_Hook(&Draw_Rect_With_Dynamic_Mesh);
  FontSys::Set_Draw_Hook(&Draw_Text_With_Dynamic_Mesh);
}

void Remove_Dynamic_Mesh_Draw_Hooks() {
  // Setting a hook returns the previous one, so the current hook is read by swapping in null and
  // put back if it belongs to someone else.
  const Rect3DClass::DrawHookType rect = Rect3DClass::Set_Draw_Hook(nullptr);
  if (rect != &Draw_Rect_With_Dynamic_Mesh) Rect3DClass::Set_Draw_Hook(rect);
  const FontSys::DrawHookType text = FontSys::Set_Draw_Hook(nullptr);
  if (text != &Draw_Text_With_Dynamic_Mesh) FontSys::Set_Draw_Hook(text);
  // Freed after the hooks are out, so no hooked draw can create the meshes again.
  Free(Rect_Scratch());
  Free(Text_Scratch());
}
