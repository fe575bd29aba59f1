// 3D lines: the box geometry, colour packing and shader by opacity, bounds, scaling and Reset, and
// what one render draws.

#include <gtest/gtest.h>

#include <cmath>

#include "core_test_util.h"
#include "engine/core/line3d.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"

namespace {

// Builds Line3DObjClass objects and checks their eight box corners, packed colour, shader,
// transform and bounds. Local space runs along +X from the start point, so geometry checks read
// Get_Vertex, while placement checks push local points through Get_Transform. Reset and Scale are
// applied one after another to the same object, so later expectations depend on the earlier calls.
// The last test renders on the recording engine and counts the draw calls it logged.
void Expect_Vec(const Vector3& got, const Vector3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Line3D, BoxAlongXWithItsWidthAndBoundsOfTheCentreLine) {
  Line3DObjClass line(Vector3(0, 0, 0), Vector3(10, 0, 0), 2.0f, 1, 0, 0);
  EXPECT_EQ(line.Class_ID(), 6);
  EXPECT_EQ(line.Get_Num_Polys(), 12);
  EXPECT_EQ(line.Get_Shader(), Line3DObjClass::SHADER_OPAQUE);
  EXPECT_EQ(line.Get_Packed_Color(), 0xFFFF0000u);
  // The corner index is a bit pattern: bit 0 picks +Y, bit 1 picks +Z and bit 2 picks the far end.
  // Index 6 (binary 110) is therefore (10, -1, 1).
  const Vector3 want[8] = {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 1},
                           {10, -1, -1}, {10, 1, -1}, {10, -1, 1}, {10, 1, 1}};
  for (int i = 0; i < 8; ++i) Expect_Vec(line.Get_Vertex(i), want[i]);
  AlignedBoxClass box;
  line.Get_Local_Bounding_Box(box);
  Expect_Vec(box.Center, Vector3(5, 0, 0));
  // Y and Z extents are 0 although the box is 2 wide, because the bounds follow the centre line.
  // The sphere's radius is likewise half the length, 5.
  Expect_Vec(box.Extent, Vector3(5, 0, 0));
  SphereClass sphere;
  line.Get_Local_Bounding_Sphere(sphere);
  EXPECT_FLOAT_EQ(sphere.Radius, 5.0f);

  // The index table winds every triangle the same way round seen from outside the box.
  for (int t = 0; t < 12; ++t) {
    const Vector3& a = line.Get_Vertex(Line3DObjClass::Indices[3 * t]);
    const Vector3& b = line.Get_Vertex(Line3DObjClass::Indices[3 * t + 1]);
    const Vector3& c = line.Get_Vertex(Line3DObjClass::Indices[3 * t + 2]);
    const Vector3 n = Vector3::Cross_Product(b - a, c - a);
    // Takes the triangle's centroid relative to the box centre (5, 0, 0). The box is convex, so a
    // positive dot product with the normal means that the normal points outwards.
    const Vector3 centre = (a + b + c) * (1.0f / 3.0f) - Vector3(5, 0, 0);
    EXPECT_GT(Vector3::Dot_Product(n, centre), 0.0f) << "triangle " << t;
  }
}

TEST(Line3D, StandsAtTheStartLookingAtTheEnd) {
  Line3DObjClass line(Vector3(1, 2, 3), Vector3(1, 6, 3), 0.5f, 0, 0, 1, 0.5f);
  EXPECT_FLOAT_EQ(line.Get_Length(), 4.0f);
  Expect_Vec(line.Get_Transform() * Vector3(0, 0, 0), Vector3(1, 2, 3));
  // The length is held in the vertices and not in the transform, so local X = 4 lands exactly on
  // the end point.
  Expect_Vec(line.Get_Transform() * Vector3(4, 0, 0), Vector3(1, 6, 3));
  // Opacity 0.5: the alpha preset, A = 128.
  EXPECT_EQ(line.Get_Shader(), Line3DObjClass::SHADER_ALPHA);
  // The bytes run A, R, G, B from the top, so a blue of 1 fills the lowest byte.
  EXPECT_EQ(line.Get_Packed_Color(), 0x800000FFu);
  // Colours outside 0..1 stay in their own byte.
  Line3DObjClass bright(Vector3(0, 0, 0), Vector3(1, 0, 0), 1, 2.0f, -1.0f, 0.5f, 1.5f);
  // Red 2.0 is held at FF, green -1.0 at 00, blue 0.5 becomes 80, and opacity 1.5 is held at FF
  // and counts as opaque.
  EXPECT_EQ(bright.Get_Packed_Color(), 0xFFFF0080u);
  EXPECT_EQ(bright.Get_Shader(), Line3DObjClass::SHADER_OPAQUE);

  Line3DObjClass* copy = static_cast<Line3DObjClass*>(line.Clone());
  EXPECT_EQ(copy->Get_Packed_Color(), line.Get_Packed_Color());
  Expect_Vec(copy->Get_Vertex(7), line.Get_Vertex(7));
  copy->Release_Ref();
}

TEST(Line3D, ResetStretchesAlongXAndKeepsTheWidth) {
  Line3DObjClass line(Vector3(0, 0, 0), Vector3(2, 0, 0), 1.0f, 1, 1, 1);
  // The new line points along world Z, yet its vertices still stretch along local X; the change of
  // direction goes into the transform.
  line.Reset(Vector3(0, 0, 1), Vector3(0, 0, 9));
  EXPECT_FLOAT_EQ(line.Get_Length(), 8.0f);
  EXPECT_FLOAT_EQ(line.Get_Width(), 1.0f);
  Expect_Vec(line.Get_Vertex(7), Vector3(8, 0.5f, 0.5f));
  Expect_Vec(line.Get_Vertex(0), Vector3(0, -0.5f, -0.5f));
  Expect_Vec(line.Get_Transform() * Vector3(8, 0, 0), Vector3(0, 0, 9));
  // Equal points: length 0.001.
  line.Reset(Vector3(3, 3, 3), Vector3(3, 3, 3));
  EXPECT_FLOAT_EQ(line.Get_Length(), 0.001f);
  Expect_Vec(line.Get_Vertex(5), Vector3(0.001f, 0.5f, -0.5f));

  line.Scale(2.0f);
  EXPECT_FLOAT_EQ(line.Get_Width(), 2.0f);
  // The uniform scale took the width from 1 to 2. This one triples Y alone, so Get_Width gives 6
  // while Z stays 2 wide, which puts vertex 3 at Y = 3 and Z = 1.
  line.Scale(1.0f, 3.0f, 1.0f);
  EXPECT_FLOAT_EQ(line.Get_Width(), 6.0f);
  Expect_Vec(line.Get_Vertex(3), Vector3(0, 3.0f, 1.0f));
}

// A line made from two equal points has length 0; a later Reset must still give finite vertices
// at the new length (scaling by new / old length would divide by zero).
TEST(Line3D, ZeroLengthLineResetsToFiniteVertices) {
  Line3DObjClass line(Vector3(1, 1, 1), Vector3(1, 1, 1), 1.0f, 1, 1, 1);
  // The constructor keeps an exact 0 here, whereas Reset with equal points gives 0.001.
  EXPECT_EQ(line.Get_Length(), 0.0f);
  line.Reset(Vector3(0, 0, 0), Vector3(5, 0, 0));
  EXPECT_FLOAT_EQ(line.Get_Length(), 5.0f);
  for (int i = 0; i < 8; ++i) {
    const Vector3& v = line.Get_Vertex(i);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
  }
  Expect_Vec(line.Get_Vertex(6), Vector3(5, -0.5f, 0.5f));
  AlignedBoxClass box;
  line.Get_Local_Bounding_Box(box);
  Expect_Vec(box.Extent, Vector3(2.5f, 0, 0));
  // Scaled to nothing and reset again: the same.
  line.Scale(0.0f, 1.0f, 1.0f);
  line.Reset(Vector3(0, 0, 0), Vector3(0, 2, 0));
  Expect_Vec(line.Get_Vertex(4), Vector3(2, -0.5f, -0.5f));
}

class Line3DRender : public coretest::RecordingEngine {};

struct PresetMaterial : VertexMaterialBaseClass {
  void Apply() override {}
};
// The hook's lambda captures nothing, so it reaches the preset and the counter through these
// globals.
PresetMaterial* Preset = nullptr;
int PresetRequests = 0;

TEST_F(Line3DRender, DrawsTwelveTrianglesWithItsShaderAndNoTexture) {
  PresetMaterial preset;  // lives on the stack: the test holds its one reference throughout
  Preset = &preset;
  QF3DHooks.Get_Vertex_Material_Preset = [](int index) -> VertexMaterialBaseClass* {
    EXPECT_EQ(index, 0);
    ++PresetRequests;
    // The hook hands out a reference of its own with each request. The final count of 1 checks
    // that they were all given back.
    Preset->Add_Ref();
    return Preset;
  };
  CameraClass* camera = new CameraClass;
  Line3DObjClass* line = new Line3DObjClass(Vector3(0, 0, 0), Vector3(3, 0, 0), 0.2f, 1, 1, 1, 0.25f);
  {
    // The inner scope ends the context before the camera it was built on is released.
    RenderContextClass context(*camera);
    line->Render(context);
    EXPECT_EQ(PresetRequests, 1);
    EXPECT_EQ(DX8Wrapper::Get_Shader(), Line3DObjClass::SHADER_ALPHA);
    const std::vector<std::string> draws = coretest::Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // Recorded calls are text, so the triangle count is looked for as a substring.
    EXPECT_NE(draws[0].find("12"), std::string::npos) << draws[0];
    line->Set_Hidden(true);
    line->Render(context);
    // The log keeps growing, so a total that is still 1 means the hidden line added no draw.
    EXPECT_EQ(coretest::Calls("DrawIndexedPrimitive").size(), 1u);
  }
  line->Release_Ref();
  camera->Release_Ref();
  // Makes the wrapper drop the material set during the render, so that it holds no pointer to the
  // stack object once the test returns.
  DX8Wrapper::Set_Material(nullptr);
  EXPECT_EQ(preset.Num_Refs(), 1);
}

}  // namespace
