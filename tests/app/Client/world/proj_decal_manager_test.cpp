/*
 * Checks how decal kinds are read from an ini file, and how a request naming a kind, a direction
 * and a scale places a generator before an object and sets up its material pass. The fixture only
 * writes the file, so each test loads the table before making requests. Captured reports show
 * which condition rejected bad input.
 */
#include "app/Client/world/proj_decal_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Client/figures/client_assetmgr.h"
#include "engine/core/decal.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

struct DecalKinds : ::testing::Test {
  TempFolder Folder;
  ZLTAssetManager Assets;
  ProjectedDecalManagerClass Manager;
  DecalGeneratorClass Generator{1, nullptr};
  // Reference counted: the reference from new is given back in TearDown, so the model is not
  // deleted directly.
  RecordingRObj* Model = new RecordingRObj();

  void SetUp() override {
    // Number 002 is left out on purpose, which puts the complete section 003 behind a gap.
    Folder.Write_Text("proj_dec.ini",
                      "[Decal000]\nBaseSize=4\nTexture=scorch.tga\nLighting=true\n"
                      "[Decal001]\nBaseSize=2\nTexture=dent.tga\n"
                      "[Decal003]\nBaseSize=8\nTexture=hole.tga\n");
    // Radius 10 about a centre moved to (1, 2, 3); the expected positions below are worked out
    // from these numbers.
    Model->Set_Local_Sphere(SphereClass({0, 0, 0}, 10.0f));
    Model->Set_Transform(Translation(1, 2, 3));
  }
  void TearDown() override { Model->Release_Ref(); }

  static float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
};

}  // namespace

TEST_F(DecalKinds, TheTableEndsAtTheFirstGapWhichIsReported) {
  ReportCapture reports;
  Manager.Load("proj_dec.ini");
  ASSERT_EQ(Manager.Kind_Count(), 2);
  EXPECT_EQ(Manager.Peek_Kind(0).BaseSize, 4.0f);
  EXPECT_TRUE(Manager.Peek_Kind(0).Lighting);
  // The second section has no Lighting entry, which reads as false.
  EXPECT_FALSE(Manager.Peek_Kind(1).Lighting);
  ASSERT_NE(Manager.Peek_Kind(1).Texture, nullptr);
  EXPECT_STREQ(Manager.Peek_Kind(1).Texture->Get_Texture_Name().Peek_Buffer(), "dent.tga");
  // Clamping repeats the edge texels outside the 0 to 1 range instead of tiling the picture.
  EXPECT_EQ(Manager.Peek_Kind(1).Texture->Get_U_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  EXPECT_EQ(Manager.Peek_Kind(1).Texture->Get_V_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  EXPECT_TRUE(reports.Contains("Decal003"));

  // Bad kinds are reported and kept; loading again replaces the table.
  Folder.Write_Text("bad.ini", "[Decal000]\nBaseSize=0\n[Decal001]\nTexture=" + std::string(300, 't') + "\n");
  // Drops the reports of the first load, so the checks below can only be met by the second.
  reports.Clear();
  Manager.Load("bad.ini");
  EXPECT_EQ(Manager.Kind_Count(), 2);
  EXPECT_TRUE(reports.Has("asset.BaseSize > 0.0f"));
  EXPECT_TRUE(reports.Has("asset.Texture"));
  EXPECT_TRUE(reports.Contains("longer than 254"));
}

TEST_F(DecalKinds, TheGeneratorLooksBackAtTheObjectAlongTheDirection) {
  Manager.Load("proj_dec.ini");
  struct Case {
    Vector3 direction;
    float side_length;
  };
  // The side axes are as long as the horizontal part of the direction: (0.8, 0, 0.6) gives 0.8, so
  // the frame is not normalised. Straight up and down have no horizontal part and still need
  // sides, of length 1.
  for (const Case c : {Case{{1, 0, 0}, 1.0f}, Case{{0, -1, 0}, 1.0f}, Case{{0.8f, 0, 0.6f}, 0.8f},
                       Case{{0, 0, 1}, 1.0f}, Case{{0, 0, -1}, 1.0f}}) {
    ProjDecalStruct request;
    request.Direction = c.direction;
    request.ProjDecalAssetID = 0;
    request.Scale = 1.5f;
    Manager.Setup_Generator(&Generator, request, Model);
    const Matrix3x4& m = Generator.Get_Transform();
    // The axes are the columns of the matrix, so each is gathered across the three rows.
    const Vector3 x(m.Row[0].x, m.Row[1].x, m.Row[2].x);
    const Vector3 y(m.Row[0].y, m.Row[1].y, m.Row[2].y);
    const Vector3 z(m.Row[0].z, m.Row[1].z, m.Row[2].z);
    EXPECT_NEAR(x.Length(), c.side_length, 1e-6f);
    EXPECT_NEAR(y.Length(), c.side_length, 1e-6f);
    EXPECT_EQ(z.x, c.direction.x);
    EXPECT_EQ(z.z, c.direction.z);
    // A right-handed frame: x × y lies along z.
    const Vector3 cross(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x);
    // Only the sign is compared, because sides of 0.8 do not give a cross product of length 1.
    EXPECT_GT(cross.x * z.x + cross.y * z.y + cross.z * z.z, 0.0f);
    // Twice the radius out from the centre; the projection is Scale × BaseSize wide, r/2 .. 2r deep.
    const Vector3 at = m.Get_Translation();
    EXPECT_FLOAT_EQ(at.x, 1.0f + 20.0f * c.direction.x);
    EXPECT_FLOAT_EQ(at.z, 3.0f + 20.0f * c.direction.z);
    // Extents are half sizes: 1.5 x 4 is 6 wide, so 3.
    EXPECT_FLOAT_EQ(Generator.Get_Local_Bounding_Box().Extent.x, 3.0f);
    // With radius 10 the depth runs from 5 to 20, which is 15, so half is 7.5.
    EXPECT_FLOAT_EQ(Generator.Get_Local_Bounding_Box().Extent.z, 7.5f);
  }
}

TEST_F(DecalKinds, LitAndUnlitKindsDressThePass) {
  Manager.Load("proj_dec.ini");
  ProjDecalStruct request;
  request.Direction = Vector3(1, 0, 0);
  // Fetched before the setup, so the checks rely on the generator's existing pass being changed in
  // place, not replaced.
  MaterialPassClass* pass = Generator.Get_Material();
  // The request names no kind; the texture check below expects the default to be kind 0.
  Manager.Setup_Generator(&Generator, request, Model);
  EXPECT_EQ(pass->Peek_Shader(), 0x984B3u);
  EXPECT_NE(pass->Peek_Material(), nullptr);
  EXPECT_EQ(pass->Peek_Texture(0), Manager.Peek_Kind(0).Texture);

  DecalGeneratorClass unlit(2, nullptr);
  request.ProjDecalAssetID = 1;
  Manager.Setup_Generator(&unlit, request, Model);
  EXPECT_EQ(unlit.Get_Material()->Peek_Shader(), 0x980B3u);
  EXPECT_EQ(unlit.Get_Material()->Peek_Material(), nullptr);
  EXPECT_EQ(unlit.Get_Material()->Peek_Texture(0), Manager.Peek_Kind(1).Texture);
}

TEST_F(DecalKinds, BadRequestsAreReportedAndLeaveTheGeneratorAlone) {
  Manager.Load("proj_dec.ini");
  // A recognisable position: any change a rejected request made to it would show.
  Generator.Set_Transform(Translation(7, 7, 7));
  struct Case {
    int id;
    Vector3 direction;
    float scale;
    bool null_generator;
    const char* report;
  };
  // Each row breaks one thing. The table holds two kinds, so 2 is the first number past its end.
  // The condition !(h > 0.0f) rejects zero and negative values and would also catch NaN, which h
  // <= 0.0f would let through.
  const Case cases[] = {
      {2, {1, 0, 0}, 1, false, "proj_decal.ProjDecalAssetID >= (int)ProjectedDecalAssetTable.size()"},
      {-1, {1, 0, 0}, 1, false, "proj_decal.ProjDecalAssetID < 0"},
      {0, {1, 0, 0}, 1, true, "!generator"},
      {0, {0, 0, 0}, 1, false, "u.Length2() == 0.0f"},
      {0, {1, 0, 0}, 0, false, "!(h > 0.0f)"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so an earlier case's report cannot satisfy a later one.
    ReportCapture reports;
    ProjDecalStruct request;
    request.ProjDecalAssetID = c.id;
    request.Direction = c.direction;
    request.Scale = c.scale;
    Manager.Setup_Generator(c.null_generator ? nullptr : &Generator, request, Model);
    EXPECT_TRUE(reports.Contains(c.report)) << c.report;
    EXPECT_EQ(Generator.Get_Transform().Get_Translation().x, 7.0f) << c.report;
    // No texture on the pass means the request was turned down before the pass was touched.
    EXPECT_EQ(Generator.Get_Material()->Peek_Texture(0), nullptr) << c.report;
  }
}
