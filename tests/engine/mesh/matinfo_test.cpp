// Material info: the owned lists of vertex materials and textures, their references and copies.

#include <gtest/gtest.h>

#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "tests/support/report_capture.h"

TEST(MaterialInfo, HoldsOneReferenceEachAndCopiesMaterials) {
  auto* info = new MaterialInfoClass;
  auto* mat = new VertexMaterialClass;
  mat->Set_Name("Stone");
  auto* tex = new TextureClass("stone.tga", "stone.tga", 0);
  EXPECT_EQ(info->Add_Vertex_Material(mat), 0);
  EXPECT_EQ(info->Add_Texture(tex), 0);
  EXPECT_EQ(info->Add_Texture(tex), 1);
  EXPECT_EQ(mat->Num_Refs(), 2);
  EXPECT_EQ(tex->Num_Refs(), 3);

  TextureClass* got = info->Get_Texture(1);
  EXPECT_EQ(got, tex);
  EXPECT_EQ(tex->Num_Refs(), 4);
  got->Release_Ref();

  auto* copy = new MaterialInfoClass(*info);
  ASSERT_EQ(copy->Vertex_Material_Count(), 1);
  EXPECT_NE(copy->Peek_Vertex_Material(0), mat);  // a material of its own
  EXPECT_EQ(copy->Peek_Vertex_Material(0)->Get_Name(), "Stone");
  EXPECT_EQ(copy->Peek_Texture(0), tex);  // textures shared
  EXPECT_EQ(tex->Num_Refs(), 5);

  info->Free();
  EXPECT_EQ(info->Texture_Count(), 0);
  EXPECT_EQ(mat->Num_Refs(), 1);
  EXPECT_EQ(tex->Num_Refs(), 3);
  copy->Release_Ref();
  EXPECT_EQ(tex->Num_Refs(), 1);
  info->Release_Ref();
  mat->Release_Ref();
  tex->Release_Ref();
}

TEST(MaterialInfo, IndicesOutsideTheListsAndNullElements) {
  MaterialInfoClass info;
  ReportCapture reports;
  EXPECT_EQ(info.Get_Texture(0), nullptr);
  EXPECT_EQ(info.Get_Vertex_Material(-1), nullptr);
  EXPECT_EQ(info.Peek_Texture(3), nullptr);
  EXPECT_EQ(info.Add_Texture(nullptr), -1);
  EXPECT_EQ(info.Add_Vertex_Material(nullptr), -1);
  EXPECT_EQ(info.Texture_Count(), 0);
  EXPECT_EQ(info.Vertex_Material_Count(), 0);
  EXPECT_EQ(reports.Count(), 4u);
}

// A private copy of a model: its description is carried over to the copy's own materials; a
// texture the source info does not list becomes none, and kinds the info lists none of stay.
TEST(MaterialRemap, CarriesADescriptionOverToTheCopy) {
  auto* src_info = new MaterialInfoClass;
  auto* dst_info = new MaterialInfoClass;
  auto* a = new VertexMaterialClass;
  auto* b = new VertexMaterialClass;
  TextureClass* t[3] = {new TextureClass("a.tga", "a.tga", 0), new TextureClass("b.tga", "b.tga", 0),
                        new TextureClass("x.tga", "x.tga", 0)};
  TextureClass* u[2] = {new TextureClass("c.tga", "c.tga", 0), new TextureClass("d.tga", "d.tga", 0)};
  src_info->Add_Vertex_Material(a);
  dst_info->Add_Vertex_Material(b);
  src_info->Add_Texture(t[0]), src_info->Add_Texture(t[1]);
  dst_info->Add_Texture(u[0]), dst_info->Add_Texture(u[1]);

  MeshMaterialDescClass src;
  src.Reset(3, 3, 2);
  src.Set_Single_Material(a, 0);
  src.Set_Material(1, a, 1);
  for (int p = 0; p < 3; ++p) src.Set_Texture(p, t[p], 0, 0);
  src.Set_Single_Texture(t[1], 1, 1);
  MeshMaterialDescClass dst(src);
  {
    MaterialRemapClass remap(src_info, dst_info);
    EXPECT_EQ(src_info->Num_Refs(), 2);
    remap.Remap(src, dst);
  }
  EXPECT_EQ(src_info->Num_Refs(), 1);
  EXPECT_EQ(dst.Peek_Material(0, 0), b);
  EXPECT_EQ(dst.Peek_Material(1, 1), b);
  EXPECT_EQ(dst.Peek_Material(0, 1), nullptr);
  EXPECT_EQ(dst.Peek_Texture(0, 0, 0), u[0]);
  EXPECT_EQ(dst.Peek_Texture(1, 0, 0), u[1]);
  EXPECT_EQ(dst.Peek_Texture(2, 0, 0), nullptr);  // not in the source's list
  EXPECT_EQ(dst.Peek_Texture(0, 1, 1), u[1]);
  EXPECT_EQ(src.Peek_Texture(1, 0, 0), t[1]);     // the source keeps its own

  // A source info that lists no textures leaves the destination's textures alone.
  auto* no_textures = new MaterialInfoClass;
  no_textures->Add_Vertex_Material(a);
  MeshMaterialDescClass kept(src);
  {
    MaterialRemapClass remap(no_textures, dst_info);
    remap.Remap(src, kept);
  }
  EXPECT_EQ(kept.Peek_Texture(2, 0, 0), t[2]);
  EXPECT_EQ(kept.Peek_Material(0, 0), b);

  src.Reset(0, 0, 0), dst.Reset(0, 0, 0), kept.Reset(0, 0, 0);
  for (MaterialInfoClass* i : {src_info, dst_info, no_textures}) i->Release_Ref();
  for (VertexMaterialClass* m : {a, b}) {
    EXPECT_EQ(m->Num_Refs(), 1);
    m->Release_Ref();
  }
  for (TextureClass* x : {t[0], t[1], t[2], u[0], u[1]}) {
    EXPECT_EQ(x->Num_Refs(), 1);
    x->Release_Ref();
  }
}
