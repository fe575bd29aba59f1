// Line batches on the recording device: tetrahedra and prisms written for given points, sizes,
// colours and U values; remaps; the shader fields; sorted and direct drawing; world-space lines
// facing the camera; batches too large for one 16-bit draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/device/texture.h"
#include "engine/mesh/line_batch.h"
#include "engine/mesh/shader.h"
#include "tests/engine/mesh/batch_fixture.h"
#include "tests/support/sorted_draw_capture.h"

namespace {

using batchtest::Shared;

// Checks what a line batch sends out for given points. A test wraps its data in shared arrays,
// hands them to the batch with null for those it leaves out, draws, and compares the captured
// vertices and indices with values worked out by hand. The last argument of Set_Arrays is the
// number of lines, with -1 for the whole array. Only sorted draws show up in what Draw returns;
// direct ones are looked for in the device log. The tests release their own references to the
// arrays at the end.
class LineBatchTest : public batchtest::PresetDevice {
 protected:
  // The capture has to be in place before Render and last until the batches are fetched; the
  // return value is made before the scope ends.
  std::vector<sortcapture::Batch> Draw(LineBatchClass& lines) {
    sortcapture::Scope capture;
    lines.Render();
    return sortcapture::Batches();
  }
};

void Expect_Vertex(const VertexFormatXYZNDUV2& v, const Vector3& p, const std::string& what) {
  EXPECT_NEAR(v.x, p.x, 1e-5f) << what;
  EXPECT_NEAR(v.y, p.y, 1e-5f) << what;
  EXPECT_NEAR(v.z, p.z, 1e-5f) << what;
}

// The corners of the cross-section, size 1: 90, 210 and 330 degrees.
const Vector3 CORNER[3] = {{0, 1, 0}, {-0.8660254f, -0.5f, 0}, {0.8660254f, -0.5f, 0}};

}  // namespace

TEST_F(LineBatchTest, PrismsAndTetrahedraAroundEachLine) {
  // The line runs along z, and the cross-section lies in the x-y plane, so the head corners are
  // CORNER itself and a prism's tail corners are the same points moved by 10.
  SharedArrayClass<Vector3>* starts = Shared(std::vector<Vector3>{{0, 0, 0}});
  SharedArrayClass<Vector3>* ends = Shared(std::vector<Vector3>{{0, 0, 10}});
  // A prism has head corners 0 to 2 and tail corners 3 to 5; its 24 indices are two end caps and
  // two triangles for each of three sides. A tetrahedron has the tail point as vertex 0 and the
  // head corners as 1 to 3, which makes four triangles. The index order is compared exactly, since
  // it fixes the winding.
  struct Case {
    uint32_t mode;
    std::vector<Vector3> positions;
    std::vector<uint16_t> indices;
  } cases[] = {
      {LineBatchClass::PRISMS,
       {CORNER[0], CORNER[1], CORNER[2], CORNER[0] + Vector3(0, 0, 10), CORNER[1] + Vector3(0, 0, 10),
        CORNER[2] + Vector3(0, 0, 10)},
       {0, 1, 2, 0, 3, 1, 1, 3, 4, 1, 4, 5, 1, 5, 2, 0, 2, 5, 0, 5, 3, 3, 5, 4}},
      {LineBatchClass::TETRAHEDRA,
       {{0, 0, 10}, CORNER[0], CORNER[1], CORNER[2]},
       {0, 2, 1, 0, 3, 2, 0, 1, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    LineBatchClass lines;
    lines.Set_Arrays(starts, ends, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    lines.Set_Line_Size(1.0f);
    lines.Set_Line_Mode(c.mode);
    lines.Set_Default_Color(1.0f, 0.5f, 0.0f);
    lines.Set_Default_Alpha(0.5f);
    lines.Set_Default_Tail_Color(0, 0, 1, 1);
    lines.Set_Default_U(0.25f);
    const auto batches = Draw(lines);
    const std::string at = "mode " + std::to_string(c.mode);
    ASSERT_EQ(batches.size(), 1u) << at;
    EXPECT_EQ(batches[0].Indices, c.indices) << at;
    EXPECT_EQ(batches[0].Polygons, unsigned(lines.Get_Polygon_Count())) << at;
    ASSERT_EQ(batches[0].Vertices.size(), c.positions.size()) << at;
    for (size_t k = 0; k < c.positions.size(); ++k) {
      const auto& v = batches[0].Vertices[k];
      Expect_Vertex(v, c.positions[k], at + " vertex " + std::to_string(k));
      // Heads lie at z = 0 and tails at z = 10, so 5 separates them whatever the vertex order of
      // the mode.
      const bool tail = v.z > 5.0f;
      // Components are cut, not rounded: 0.5 x 255 = 127.5 becomes 0x7F, both in the head's alpha
      // and in its green.
      EXPECT_EQ(v.diffuse, tail ? 0xFF0000FFu : 0x7FFF7F00u) << at << " " << k;
      EXPECT_EQ(v.u1, 0.25f);
      // V runs from 0 at the head to 1 at the tail, while U is the same along the whole line.
      EXPECT_EQ(v.v1, tail ? 1.0f : 0.0f);
    }
    // Without the TRANSFORM flag the batch goes out under identity matrices, so its points are
    // taken as they stand.
    EXPECT_EQ(batches[0].View, Matrix4());
    EXPECT_EQ(batches[0].World, Matrix4());
  }
  starts->Release_Ref();
  ends->Release_Ref();
}

TEST_F(LineBatchTest, RemapPicksElementsAndPerLineArraysWin) {
  std::vector<Vector3> s, e;
  std::vector<float> sizes, us;
  std::vector<Vector4> heads, tails;
  // Line i gets x = i, size 0.1 (i + 1), U 0.125 i and head alpha 0.2 i, so each value tells which
  // source element was picked.
  for (int i = 0; i < 6; ++i) {
    s.push_back(Vector3(float(i), 0, -5));
    e.push_back(Vector3(float(i), 0, -6));
    sizes.push_back(0.1f * float(i + 1));
    us.push_back(0.125f * float(i));
    heads.push_back(Vector4(0, 0, 0, 0.2f * float(i)));
    tails.push_back(Vector4(1, 1, 1, 1));
  }
  auto* as = Shared(s);
  auto* ae = Shared(e);
  auto* asz = Shared(sizes);
  auto* au = Shared(us);
  auto* ah = Shared(heads);
  auto* at = Shared(tails);
  auto* remap = Shared(std::vector<uint32_t>{5, 2, 99});  // 99 lies past the arrays
  LineBatchClass lines;
  lines.Set_Arrays(as, ae, ah, at, remap, asz, au, 3);
  lines.Set_Line_Mode(LineBatchClass::TETRAHEDRA);
  // The count stays at the three lines asked for, although the one remapped to 99 is left out when
  // drawing: the 8 vertices below are two tetrahedra of four.
  EXPECT_EQ(lines.Get_Line_Count(), 3);
  const auto batches = Draw(lines);
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].Vertices.size(), 8u);
  Expect_Vertex(batches[0].Vertices[0], e[5], "tail of 5");
  // Element 5 has size 0.1 x 6 = 0.6, head alpha 0.2 x 5 = 1 and U 0.125 x 5 = 0.625.
  Expect_Vertex(batches[0].Vertices[1], s[5] + CORNER[0] * 0.6f, "head of 5");
  EXPECT_EQ(batches[0].Vertices[1].diffuse, 0xFF000000u);
  EXPECT_EQ(batches[0].Vertices[1].u1, 0.625f);
  Expect_Vertex(batches[0].Vertices[4], e[2], "tail of 2");
  // The second tetrahedron starts at vertex 4, so vertex 6 is its second head corner. Element 2
  // has size 0.3, and its alpha of 0.4 x 255 = 102 is 0x66.
  Expect_Vertex(batches[0].Vertices[6], s[2] + CORNER[1] * 0.3f, "head of 2");
  EXPECT_EQ(batches[0].Vertices[6].diffuse, 0x66000000u);
  for (auto* a : {as, ae}) a->Release_Ref();
  for (auto* a : {asz, au}) a->Release_Ref();
  for (auto* a : {ah, at}) a->Release_Ref();
  remap->Release_Ref();
}

TEST_F(LineBatchTest, ShaderFieldsAndTheSortedPath) {
  TextureClass* texture = new TextureClass(4, 4, TF_A8R8G8B8);
  auto* s = Shared(std::vector<Vector3>{{0, 0, -5}});
  auto* e = Shared(std::vector<Vector3>{{1, 0, -5}});
  // The gradient is switched off only where there is a texture and the default colour is full
  // white; a red of 0.99 or a missing texture brings it back. The additive shader goes to the
  // sorting renderer until bit 18 is set as well, and the opaque one is drawn directly.
  struct Case {
    uint32_t shader;
    bool texture;
    float red;
    uint32_t gradient;
    bool sorted;
  } cases[] = {{ShaderClass::Preset_Additive_Unlit.Get_Bits(), true, 1.0f, ShaderClass::GRADIENT_DISABLE, true},
               {ShaderClass::Preset_Additive_Unlit.Get_Bits(), true, 0.99f, ShaderClass::GRADIENT_MODULATE, true},
               {ShaderClass::Preset_Additive_Unlit.Get_Bits(), false, 1.0f, ShaderClass::GRADIENT_MODULATE, true},
               {ShaderClass::Preset_Additive_Unlit.Get_Bits() | (1u << 18), true, 1.0f,
                ShaderClass::GRADIENT_DISABLE, false},
               {ShaderClass::Preset_Opaque_Unlit.Get_Bits(), false, 1.0f, ShaderClass::GRADIENT_MODULATE, false}};
  for (const Case& c : cases) {
    LineBatchClass lines;
    lines.Set_Arrays(s, e, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    lines.Set_Shader(c.shader);
    lines.Set_Texture(c.texture ? texture : nullptr);
    lines.Set_Default_Color(c.red, 1, 1);
    // Cleared for each case, so that the draw calls counted below belong to this one alone.
    devtest::Log()->Clear();
    const auto batches = Draw(lines);
    EXPECT_EQ(batches.size(), c.sorted ? 1u : 0u) << c.shader;
    EXPECT_EQ(devtest::Calls("DrawIndexedPrimitive").size(), c.sorted ? 0u : 1u) << c.shader;
    // The shader left on the device shows the fields the batch adjusted for drawing. The batch's
    // own shader must still read back unchanged, as the last check of the loop makes sure.
    const ShaderClass drawn(DX8Wrapper::Get_Shader());
    EXPECT_EQ(drawn.Get_Cull_Back_Faces(), 1u);
    EXPECT_EQ(drawn.Get_Primary_Gradient(), c.gradient) << c.red;
    EXPECT_EQ(drawn.Get_Texturing(), c.texture ? 1u : 0u);
    EXPECT_EQ(lines.Get_Shader(), c.shader);
  }
  s->Release_Ref();
  e->Release_Ref();
  texture->Release_Ref();
}

TEST_F(LineBatchTest, WorldLinesFaceTheCameraUnderItsView) {
  // A camera turned a quarter about y and moved: the cross-section must lie in the camera's x-y
  // plane, so the view maps each head corner to the same camera depth as the start point.
  Matrix4 view(Vector4(0, 0, -1, 2), Vector4(0, 1, 0, 0), Vector4(1, 0, 0, -3), Vector4(0, 0, 0, 1));
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  auto* s = Shared(std::vector<Vector3>{{4, 1, 2}});
  auto* e = Shared(std::vector<Vector3>{{6, 1, 2}});
  LineBatchClass lines;
  lines.Set_Arrays(s, e, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
  lines.Set_Line_Size(0.5f);
  lines.Set_Line_Mode(LineBatchClass::PRISMS);
  // With this flag the points are in world space and the batch is drawn under the view in force,
  // not under identity.
  lines.Set_Flag(LineBatchClass::TRANSFORM, true);
  const auto batches = Draw(lines);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].View, view);
  auto to_camera = [&view](const VertexFormatXYZNDUV2& v) {
    const Vector4 p = view * Vector4(v.x, v.y, v.z, 1);
    return Vector3(p.x, p.y, p.z);
  };
  // The view gives camera x = 2 - z and camera z = x - 3, so the start (4, 1, 2) lands at (0, 1,
  // 1).
  const Vector4 sc = view * Vector4(4, 1, 2, 1);
  // The first three prism vertices are the head corners. Seen from the camera they must be offset
  // by CORNER x 0.5, the line size, with no change in depth.
  for (int k = 0; k < 3; ++k) {
    const Vector3 c = to_camera(batches[0].Vertices[k]);
    EXPECT_NEAR(c.z, sc.z, 1e-5f) << k;
    EXPECT_NEAR(c.x - sc.x, CORNER[k].x * 0.5f, 1e-5f) << k;
    EXPECT_NEAR(c.y - sc.y, CORNER[k].y * 0.5f, 1e-5f) << k;
  }
  Matrix4 after;
  // Drawing must leave the view transform as it found it.
  DX8Wrapper::Get_Transform(D3DTS_VIEW, after);
  EXPECT_EQ(after, view);
  s->Release_Ref();
  e->Release_Ref();
}

TEST_F(LineBatchTest, CountsModesAndLargeBatches) {
  std::vector<Vector3> pts(3000, Vector3(0, 0, -5));
  auto* s = Shared(pts);
  LineBatchClass lines;
  // The same array serves as starts and ends because only counts matter here. Ten of its 3000
  // points are used, and 10 prisms of 8 triangles make 80.
  lines.Set_Arrays(s, s, nullptr, nullptr, nullptr, nullptr, nullptr, 10);
  lines.Set_Line_Mode(LineBatchClass::PRISMS);
  EXPECT_EQ(lines.Get_Polygon_Count(), 80);
  // 7 is neither of the two modes, so there are no polygons and nothing is drawn.
  lines.Set_Line_Mode(7);
  EXPECT_EQ(lines.Get_Polygon_Count(), 0);
  devtest::Log()->Clear();
  EXPECT_TRUE(Draw(lines).empty());
  // A count of 0 means no lines, unlike -1, which takes the whole array.
  lines.Set_Arrays(s, s, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  lines.Set_Line_Mode(LineBatchClass::PRISMS);
  EXPECT_TRUE(Draw(lines).empty());
  // The log was last cleared before the draw in mode 7, so this covers both empty draws: neither
  // reaches the device.
  EXPECT_TRUE(devtest::All_Calls().empty());

  // 3000 prisms need 72000 indices: drawn as 2048 and 952 lines so no count passes 16 bits.
  lines.Set_Arrays(s, s, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
  const auto batches = Draw(lines);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].Vertices.size(), 2048u * 6);
  EXPECT_EQ(batches[0].Polygons, 2048u * 8);
  EXPECT_EQ(batches[1].Vertices.size(), 952u * 6);
  // Each batch numbers its vertices from 0 again: the highest index of the second is 952 x 6 - 1 =
  // 5711, its own last vertex.
  EXPECT_EQ(*std::max_element(batches[1].Indices.begin(), batches[1].Indices.end()), 952u * 6 - 1);
  s->Release_Ref();
}
