// Dynamic meshes drawn headless through the OpenGL device: two quads of their own vertex colours
// over the background, and a blended quad that the sorting renderer draws over an opaque one.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/bitmap2d.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "mesh_pixels_fixture.h"

namespace {

using pixels::Expect;

// A quad from (x, y) to (x + w, y + h) at depth 0 in one colour, unlit and untextured.
void Quad(DynamicMeshClass& mesh, float x, float y, float w, float h, const Vector4& color) {
  // The colour comes first because a vertex takes the colour in force when it is ended. Set after
  // the strip, it would reach only the next quad.
  mesh.Set_Color(color);
  mesh.Begin_Tri_Strip();
  // The corners go left, right, left, right, row by row. The strip turns them into triangles 0 1 2
  // and 1 3 2, which both face +z; listing the corners around the edge instead would fold the
  // quad.
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  for (int k = 0; k < 4; ++k) {
    mesh.Location(xs[k], ys[k], 0.0f);
    mesh.End_Vertex();
  }
  mesh.End_Tri_Strip();
}

// Room for 8 triangles and 16 vertices. A quad takes 2 and 4, so the two quads of the first test
// fit without a vertex being refused.
DynamicMeshClass* Unlit_Mesh(ShaderClass shader) {
  auto* mesh = new DynamicMeshClass(8, 16);
  VertexMaterialClass* unlit = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  mesh->Set_Vertex_Material(unlit);
  // The preset arrives with a reference of its own, given up here once the mesh has the material.
  if (unlit) unlit->Release_Ref();
  mesh->Set_Shader(shader);
  return mesh;
}

class DynamicMeshPixels : public meshtest::PixelScene {};

}  // namespace

TEST_F(DynamicMeshPixels, QuadsInTheirVertexColours) {
  DynamicMeshClass* mesh = Unlit_Mesh(ShaderClass::Preset_Opaque_Untextured);
  Quad(*mesh, -2.0f, -1.0f, 2.0f, 2.0f, Vector4(1, 0, 0, 1));  // left: red
  Quad(*mesh, 0.0f, -1.0f, 2.0f, 2.0f, Vector4(0, 1, 0, 1));   // right: green
  Add(mesh, -5.0f);
  Draw();
  // The quads meet at x = 0, the middle column of the picture. Sampling 40 pixels to either side
  // keeps clear of that seam, and (5, 5) lies outside both quads, where the blue background must
  // remain.
  Expect(At(WIDTH / 2 - 40, HEIGHT / 2), {255, 0, 0}, "left");
  Expect(At(WIDTH / 2 + 40, HEIGHT / 2), {0, 255, 0}, "right");
  Expect(At(5, 5), {0, 0, 255}, "corner");
}

TEST_F(DynamicMeshPixels, SortedBlendedQuadOverAnOpaqueOne) {
  DynamicMeshClass* back = Unlit_Mesh(ShaderClass::Preset_Opaque_Untextured);
  Quad(*back, -1.0f, -1.0f, 2.0f, 2.0f, Vector4(1, 0, 0, 1));
  Add(back, -5.0f);
  DynamicMeshClass* glass = Unlit_Mesh(ShaderClass::Preset_Additive_Untextured);
  Quad(*glass, -1.0f, -1.0f, 2.0f, 2.0f, Vector4(0, 1, 0, 1));
  // The flag sends the mesh through the sorting renderer instead of drawing it directly, which is
  // the path this test is about.
  glass->Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  Add(glass, -3.0f);
  Draw();
  // Additive blending sums the two: (255, 0, 0) + (0, 255, 0) gives yellow. Pure green would mean
  // that the glass replaced the red, pure red that it was never drawn.
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 255, 0}, "glass over red");
}

TEST_F(DynamicMeshPixels, ScreenMeshesDrawAsDynamicMeshesAsTheyDrewThemselves) {
  // Left half red, right half green, in screen coordinates over the whole target.
  DynamicScreenMeshClass screen(4, 8);
  screen.Set_Shader(ShaderClass::Preset_Opaque_Untextured.Get_Bits());
  const float lefts[2] = {0.0f, 0.5f};
  const uint32_t colors[2] = {0xFFFF0000u, 0xFF00FF00u};
  for (int q = 0; q < 2; ++q) {
    screen.Color(colors[q]);
    screen.Begin_Tri_Strip();
    screen.Location(lefts[q], 0.0f);
    screen.Location(lefts[q] + 0.5f, 0.0f);
    screen.Location(lefts[q], 1.0f);
    screen.Location(lefts[q] + 0.5f, 1.0f);
    screen.End_Tri_Strip();
  }
  RenderContextClass context(*Camera);
  auto draw = [&] {
    // The background is blue, which neither half expects, so a half left undrawn fails its check.
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4());
    DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Matrix4());
    screen.Render(context);
    QF3D::End_Render(false);
    ASSERT_TRUE(Pixels.Read());
  };
  // The pass without the hook has to come first: installing sets a static pointer that stays set
  // until Remove_Hooks.
  for (bool hooked : {false, true}) {
    if (hooked) DynamicMeshClass::Install_Hooks();
    ASSERT_EQ(DynamicScreenMeshClass::Draw_Hook != nullptr, hooked);
    draw();
    const char* what = hooked ? "as a dynamic mesh" : "by itself";
    Expect(At(WIDTH / 4, HEIGHT / 2), {255, 0, 0}, what);
    Expect(At(3 * WIDTH / 4, HEIGHT / 2), {0, 255, 0}, what);
  }
  // The hook is shared by the whole process and would otherwise carry over into later tests.
  DynamicMeshClass::Remove_Hooks();
  EXPECT_EQ(DynamicScreenMeshClass::Draw_Hook, nullptr);
}
