// Mesh material description: shared coordinate arrays, single and per-element materials, textures
// and shaders, copies, and the checks on passes, stages and element indices.

#include <gtest/gtest.h>

#include <vector>

#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "tests/support/report_capture.h"

TEST(MeshMaterialDesc, CoordinateArraysAreSharedByContent) {
  MeshMaterialDescClass d;
  d.Reset(2, 3, 2);
  EXPECT_EQ(d.Get_UV_Source(0, 0), -1);
  const std::vector<Vector2> a = {{0, 0}, {1, 0}, {1, 1}}, b = {{0, 0}, {0, 1}, {1, 1}};
  d.Add_UV_Array(0, 0, a.data(), 3);
  d.Add_UV_Array(1, 1, std::vector<Vector2>(a).data(), 3);
  d.Add_UV_Array(0, 1, b.data(), 3);
  EXPECT_EQ(d.Get_UV_Source(0, 0), 0);
  EXPECT_EQ(d.Get_UV_Source(1, 1), 0);  // equal coordinates: the same array
  EXPECT_EQ(d.Get_UV_Source(0, 1), 1);
  EXPECT_EQ(d.Get_UV_Array(1)[1].y, 1.0f);
  EXPECT_FALSE(d.Is_Empty());

  // Eight arrays in use: a ninth distinct one leaves the stage's source as it was.
  for (int i = 2; i < 8; ++i) {
    const std::vector<Vector2> c = {{float(i), 0}, {0, 0}, {0, 0}};
    d.Add_UV_Array(1, 0, c.data(), 3);
    EXPECT_EQ(d.Get_UV_Source(1, 0), i);
  }
  const std::vector<Vector2> ninth = {{9, 9}, {9, 9}, {9, 9}};
  ReportCapture reports;
  d.Add_UV_Array(1, 0, ninth.data(), 3);
  EXPECT_EQ(d.Get_UV_Source(1, 0), 7);
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_EQ(d.Get_UV_Array(8), nullptr);  // no ninth slot
}

TEST(MeshMaterialDesc, ShadersSingleOrPerPolygon) {
  MeshMaterialDescClass d;
  d.Reset(3, 3, 1);
  EXPECT_EQ(d.Get_Shader(0).Get_Bits(), 0u);
  d.Set_Single_Shader(ShaderClass(0x1234), 0);
  EXPECT_EQ(d.Get_Shader(2).Get_Bits(), 0x1234u);
  d.Set_Shader(1, ShaderClass(0x77), 0);
  EXPECT_EQ(d.Get_Shader(1).Get_Bits(), 0x77u);
  EXPECT_EQ(d.Get_Shader(0).Get_Bits(), 0u);  // the array starts with every word 0
  EXPECT_TRUE(d.Is_Empty());                  // shaders are not looked at
}

TEST(MeshMaterialDesc, ReferencesCopiesAndReset) {
  auto* mat = new VertexMaterialClass;
  auto* tex = new TextureClass("rock.tga", "rock.tga", 0);
  {
    MeshMaterialDescClass d;
    d.Reset(2, 4, 1);
    d.Set_Single_Material(mat);
    d.Set_Texture(1, tex);
    EXPECT_EQ(d.Peek_Material(3), mat);
    EXPECT_EQ(d.Peek_Texture(1), tex);
    EXPECT_EQ(d.Peek_Texture(0), nullptr);  // per polygon replaces the single texture
    EXPECT_EQ(mat->Num_Refs(), 2);
    EXPECT_EQ(tex->Num_Refs(), 2);
    uint32_t* colors = d.Get_Color_Array(0, true);
    ASSERT_NE(colors, nullptr);
    colors[0] = 0xFF102030u;

    MeshMaterialDescClass copy(d);
    EXPECT_EQ(tex->Num_Refs(), 3);
    EXPECT_EQ(mat->Num_Refs(), 3);
    copy.Set_Texture(1, nullptr);  // its own texture array
    EXPECT_EQ(d.Peek_Texture(1), tex);
    EXPECT_EQ(copy.Get_Color_Array(0), d.Get_Color_Array(0));  // colours shared until made unique
    copy.Make_Color_Array_Unique(0);
    copy.Get_Color_Array(0)[0] = 0;
    EXPECT_EQ(d.Get_Color_Array(0)[0], 0xFF102030u);

    TextureClass* got = d.Get_Texture(1);
    EXPECT_EQ(tex->Num_Refs(), 3);
    got->Release_Ref();
    d.Reset(0, 0, 1);
    EXPECT_TRUE(d.Is_Empty());
    EXPECT_EQ(mat->Num_Refs(), 2);
  }
  EXPECT_EQ(mat->Num_Refs(), 1);
  EXPECT_EQ(tex->Num_Refs(), 1);
  mat->Release_Ref();
  tex->Release_Ref();
}

TEST(MeshMaterialDesc, ArgumentsOutsideTheirRangesAreRefused) {
  MeshMaterialDescClass d;
  d.Reset(2, 2, 1);
  ReportCapture reports;
  d.Set_Shader(2, ShaderClass(1));
  d.Set_Material(-1, nullptr);
  d.Set_Texture(0, nullptr, 4);
  d.Set_Single_Texture(nullptr, 0, 2);
  EXPECT_EQ(d.Get_UV_Source(0, 5), -1);
  EXPECT_EQ(d.Get_Color_Array(2, true), nullptr);
  d.Add_UV_Array(0, 0, nullptr, 2);
  EXPECT_FALSE(d.Has_Shader_Array(0));
  EXPECT_EQ(reports.Count(), 7u);
  d.Reset(70000, 2, 1);
  EXPECT_EQ(d.Get_Polygon_Count(), 0);
  EXPECT_EQ(reports.Count(), 8u);
}

TEST(MeshMaterialDesc, NormalsNeededByAMapperOfAUsedMaterial) {
  auto* plain = new VertexMaterialClass;
  auto* shiny = new VertexMaterialClass;
  auto* mapper = new NormalEnvMapperClass(1);
  shiny->Set_Mapper(mapper, 1);
  mapper->Release_Ref();
  {
    MeshMaterialDescClass d;
    d.Reset(1, 4, 2);
    EXPECT_FALSE(d.Needs_Normals());
    d.Set_Single_Material(plain, 0);
    d.Set_Single_Material(shiny, 3);  // a pass beyond the count is not used
    EXPECT_FALSE(d.Needs_Normals());
    for (int v = 0; v < 4; ++v) d.Set_Material(v, plain, 1);
    EXPECT_FALSE(d.Needs_Normals());
    d.Set_Material(3, shiny, 1);  // per vertex, last in the array
    EXPECT_TRUE(d.Needs_Normals());
  }
  plain->Release_Ref();
  shiny->Release_Ref();
}
