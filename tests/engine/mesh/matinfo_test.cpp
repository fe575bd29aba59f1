// Material info: the owned lists of vertex materials and textures, their references and copies.

#include <gtest/gtest.h>

#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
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
