/*
 * Turns sections of an INI file into segmented lines and checks what arrives in the line: points,
 * width, colour, shader bits, mapping mode and texture. Each test writes its text through Load,
 * passes a section name, a scale and an HSV shift to Create_Segment_Line and reads the line back
 * from the holder. All loads of a test go into the same INI object, so the loops clear it after
 * each case to keep keys from carrying over.
 */
#include "app/Client/world/segline_create.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "engine/core/segline.h"
#include "engine/device/texture.h"
#include "engine/mesh/shader.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

struct LineSections : ::testing::Test {
  TempFolder Folder;
  INIClass Ini;
  void Load(const std::string& text) {
    Folder.Write_Text("lines.ini", text);
    // A failed assertion here leaves only this helper, and the test that called it runs on.
    ASSERT_TRUE(Ini.Load_File("lines.ini"));
  }
  static uint32_t Gradient(const SegmentedLineClass* line) { return ShaderClass(line->Get_Shader()).Get_Primary_Gradient(); }
};

// The shift takes colours through HSV and back, so they are compared with a small tolerance.
void Expect_Color(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

}  // namespace

TEST_F(LineSections, GeometryIsScaledAndAtMost32PointsAreRead) {
  std::string text = "[Beam]\nWidth=3.0\nNoise=-0.5\nSubDivs=9\nUVMode=1\nUVTile=2.5\nUVRate=0.5,-1\nFreeze=true\n";
  for (int i = 0; i <= 40; ++i) text += "Point" + std::to_string(i) + "=" + std::to_string(i) + ",1,-2\n";
  Load(text);
  SegmentedLineHolder holder(true);
  holder.Create_Segment_Line(Ini, "Beam", 2.0f, Vector3(0, 0, 0));
  SegmentedLineClass* line = holder.Peek();
  ASSERT_EQ(line->Get_Num_Points(), 32);
  // The text holds 41 points, but reading stops after Point31. Its 31,1,-2 times the scale 2 gives
  // 62,2,-4.
  EXPECT_EQ(line->Peek_Points()[31].x, 62.0f);
  EXPECT_EQ(line->Peek_Points()[31].y, 2.0f);
  EXPECT_EQ(line->Peek_Points()[31].z, -4.0f);
  EXPECT_EQ(line->Get_Width(), 6.0f);
  // The noise loses its sign and is scaled like the width: -0.5 becomes 0.5, times 2 is 1.0.
  EXPECT_EQ(line->Get_Noise_Amplitude(), 1.0f);
  EXPECT_EQ(line->Get_Subdivision_Levels(), SegmentedLineClass::MAX_SUBDIVISION_LEVELS);
  // Tiling and offset rate are not lengths, so the scale leaves them alone.
  EXPECT_EQ(line->Get_Texture_Tile_Factor(), 2.5f);
  EXPECT_NEAR(line->Get_UV_Offset_Rate().x, 0.5f, 1e-6f);
  EXPECT_NEAR(line->Get_UV_Offset_Rate().y, -1.0f, 1e-6f);
  const uint32_t bits = line->Peek_Settings().Bits;
  EXPECT_EQ(bits >> SegLineRendererSettings::TEXTURE_MAP_MODE_SHIFT, 2u);
  // The section has no key for this bit; it is set regardless.
  EXPECT_NE(bits & SegLineRendererSettings::MERGE_INTERSECTIONS, 0u);
  EXPECT_NE(bits & SegLineRendererSettings::FREEZE_RANDOM, 0u);
}

TEST_F(LineSections, ColourShiftAndThePrimaryGradient) {
  struct Case {
    const char* keys;
    Vector3 shift;
    Vector3 colour;
    uint32_t gradient;
  };
  // The gradient is 0 only for a white, fully opaque line. Hue wraps: red at 0 shifted by -30, or
  // by -750, lands on 330, which is 1,0,0.5. Grey has no saturation to shift and only gets
  // brighter, from 0.5 to 0.75. A value below 0 stops at black.
  const Case cases[] = {
      {"Color=1,1,1\nOpacity=1.0\n", {0, 0, 0}, {1, 1, 1}, 0},
      {"Color=1,1,1\nOpacity=0.99\n", {0, 0, 0}, {1, 1, 1}, 1},
      {"Opacity=1\n", {0, 0, 0}, {1, 1, 1}, 0},  // white by default
      {"Color=0.5,0.5,0.5\n", {120, 0.5f, 0.25f}, {0.75f, 0.75f, 0.75f}, 1},
      {"Color=1,0,0\n", {-30, 0, 0}, {1, 0, 0.5f}, 1},
      {"Color=1,0,0\n", {-750, 0, 0}, {1, 0, 0.5f}, 1},  // more than a turn still lands in 0..360
      {"Color=0,0,1\n", {0, 0, -2}, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    Load(std::string("[L]\nPoint0=0,0,0\nPoint1=1,0,0\n") + c.keys);
    SegmentedLineHolder holder(true);
    holder.Create_Segment_Line(Ini, "L", 1.0f, c.shift);
    Expect_Color(holder.Peek()->Peek_Settings().Color, c.colour, c.keys);
    EXPECT_EQ(Gradient(holder.Peek()), c.gradient) << c.keys;
    Ini.Clear();
  }
}

TEST_F(LineSections, ShaderAndMappingTables) {
  EXPECT_EQ(SegmentedLineHolder::Shader_For(0), 0x8441Bu);
  EXPECT_EQ(SegmentedLineHolder::Shader_For(2), 0x980B3u);
  EXPECT_EQ(SegmentedLineHolder::Shader_For(6), 0x90053u);
  // Numbers outside the table, on either side, get the entry for 0.
  EXPECT_EQ(SegmentedLineHolder::Shader_For(7), 0x8441Bu);
  EXPECT_EQ(SegmentedLineHolder::Shader_For(-1), 0x8441Bu);
  const unsigned modes[] = {0, 2, 1};
  // Modes 1 and 2 of the file are swapped in the renderer's numbering.
  for (int m = 0; m < 3; ++m) EXPECT_EQ(SegmentedLineHolder::Mapping_Mode_For(m), modes[m]);

  ReportCapture reports;
  Load("[L]\nUVMode=3\nShader=4\nColor=0.2,0.4,0.6\n");
  SegmentedLineHolder holder(true);
  holder.Create_Segment_Line(Ini, "L", 1.0f, Vector3(0, 0, 0));
  // An unknown mode is reported and falls back to 0.
  EXPECT_EQ(holder.Peek()->Peek_Settings().Bits >> SegLineRendererSettings::TEXTURE_MAP_MODE_SHIFT, 0u);
  EXPECT_TRUE(reports.Contains("UVMode 3"));
  // The table's shader with the gradient field set for a coloured line.
  ShaderClass expected(0xD80BB);
  expected.Set_Primary_Gradient(1);
  EXPECT_EQ(holder.Peek()->Get_Shader(), expected.Get_Bits());
}

TEST_F(LineSections, TooFewPointsGiveTwoAtTheOriginAndAnEmptyHolderIsReported) {
  struct Case {
    const char* points;
    bool reported;
  };
  // Points are read from Point0 up to the first gap. Point1 alone therefore counts as no points
  // and is not reported, while a single Point0 is.
  for (const Case c : {Case{"", false}, Case{"Point0=4,5,6\n", true}, Case{"Point1=4,5,6\n", false}}) {
    ReportCapture reports;
    Load(std::string("[L]\nWidth=1\n") + c.points);
    SegmentedLineHolder holder(true);
    holder.Create_Segment_Line(Ini, "L", 3.0f, Vector3(0, 0, 0));
    ASSERT_EQ(holder.Peek()->Get_Num_Points(), 2) << c.points;
    // The lone point 4,5,6 is dropped too, and both points lie at the origin.
    EXPECT_EQ(holder.Peek()->Peek_Points()[0].x, 0.0f);
    EXPECT_EQ(holder.Peek()->Peek_Points()[1].z, 0.0f);
    EXPECT_EQ(reports.Has("pcount == 0"), c.reported) << c.points;
    Ini.Clear();
  }
  ReportCapture reports;
  // Made with false, the holder has no line, so creation only reports.
  SegmentedLineHolder empty(false);
  empty.Create_Segment_Line(Ini, "L", 1.0f, Vector3(0, 0, 0));
  EXPECT_EQ(empty.Peek(), nullptr);
  EXPECT_TRUE(reports.Has("!Line"));
}

TEST_F(LineSections, TheTextureComesRecolouredFromTheClientAssetManager) {
  ZLTAssetManager assets;
  // The second name has 304 characters, over the limit of 254.
  Load("[L]\nTexture=beam.tga\nPoint0=0,0,0\nPoint1=0,0,1\n[Long]\nTexture=" + std::string(300, 'b') + ".tga\n");
  SegmentedLineHolder holder(true);
  holder.Create_Segment_Line(Ini, "L", 1.0f, Vector3(30, 0, 0));
  TextureClass* texture = holder.Peek()->Get_Texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Get_HSV_Shift().x, 30.0f);
  // Get_Texture added a reference for the caller, which is given back here.
  texture->Release_Ref();

  // Copies share the line; an over-long name leaves it untextured.
  ReportCapture reports;
  SegmentedLineHolder copy = holder;
  EXPECT_EQ(copy.Peek(), holder.Peek());
  copy.Create_Segment_Line(Ini, "Long", 1.0f, Vector3(0, 0, 0));
  // Read through the first holder although the copy was filled, which shows that the shared line
  // lost its earlier texture.
  EXPECT_EQ(holder.Peek()->Get_Texture(), nullptr);
  EXPECT_TRUE(reports.Contains("longer than 254"));
}
