/*
 * Checks the box, sphere, shell and cylinder point sources for size clamping, scaling, creation by
 * id, cloning and the points they return. The sources draw from one shared generator, so a
 * Get_Vector call on one moves the sequence on for the others. Tests that predict or repeat points
 * therefore copy the generator state before drawing. The rest work from any state, checking
 * bounds, sizes or a counter difference.
 */
#include "engine/math/random_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A generator in the same state as the shared one, for reproducing its draws.
PseudoDESRandomClass Copy_Of_Shared() {
  return PseudoDESRandomClass(RandomVectorClass::Randomizer.Get_Seed(), RandomVectorClass::Randomizer.Get_Counter());
}

// The signed cast spreads the 32-bit draw over both signs, so the result runs from about -1 to 1.
// A raw draw of 1073741824 gives about 0.5.
float Draw_From(PseudoDESRandomClass& gen) {
  return static_cast<float>(static_cast<int32_t>(gen.Next())) * RANDOM_VECTOR_DRAW_SCALE;
}

}  // namespace

TEST(RandomVectors, SharedGeneratorStartsFromSeedZero) {
  EXPECT_EQ(RandomVectorClass::Randomizer.Get_Seed(), 0u);
  EXPECT_EQ(RANDOM_VECTOR_DRAW_SCALE, 4.656613e-10f);
}

TEST(RandomVectors, SizesAreClampedAtConstruction) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  BoxRandomVectorClass box(Vector3(-1.0f, 2.0f, 3.0f));
  EXPECT_EQ(box.Get_Extents(), Vector3(0.0f, 2.0f, 3.0f));
  EXPECT_EQ(box.Get_Maximum_Extent(), 3.0f);

  // The first argument is the height and the second the radius. The maximum extent is the larger
  // of the two after clamping, so (5, NaN) becomes height 5, radius 0, extent 5.
  struct Case {
    float a, b;
    float radius, height, max_extent;
  } cases[] = {
      {-1.0f, 2.0f, 2.0f, 0.0f, 2.0f},
      {nan, 4.0f, 4.0f, 0.0f, 4.0f},
      {5.0f, nan, 0.0f, 5.0f, 5.0f},
      {0.0f, -0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    CylinderRandomVectorClass cyl(c.a, c.b);
    EXPECT_EQ(cyl.Get_Height(), c.height);
    EXPECT_EQ(cyl.Get_Radius(), c.radius);
    EXPECT_EQ(cyl.Get_Maximum_Extent(), c.max_extent);
  }
  // NaN never compares equal to anything, so this passes only if the constructor replaced it.
  EXPECT_EQ(SphereRandomVectorClass(nan).Get_Radius(), 0.0f);
  EXPECT_EQ(ShellRandomVectorClass(-3.0f).Get_Radius(), 0.0f);
}

TEST(RandomVectors, ScaleClampsItsFactor) {
  BoxRandomVectorClass box(Vector3(1.0f, 2.0f, 3.0f));
  box.Scale(2.0f);
  EXPECT_EQ(box.Get_Extents(), Vector3(2.0f, 4.0f, 6.0f));
  // A negative factor counts as 0 and does not mirror the box: the current (2, 4, 6) collapses to
  // zero.
  box.Scale(-2.0f);
  EXPECT_EQ(box.Get_Extents(), Vector3(0.0f, 0.0f, 0.0f));

  CylinderRandomVectorClass cyl(3.0f, 4.0f);
  cyl.Scale(0.5f);
  EXPECT_EQ(cyl.Get_Height(), 1.5f);
  EXPECT_EQ(cyl.Get_Radius(), 2.0f);
  cyl.Scale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(cyl.Get_Height(), 0.0f);
  EXPECT_EQ(cyl.Get_Radius(), 0.0f);

  SphereRandomVectorClass sphere(2.0f);
  sphere.Scale(-2.0f);
  EXPECT_EQ(sphere.Get_Radius(), 0.0f);
  // 0 times infinity must not leave a NaN radius behind: the draw loop would never end.
  sphere.Scale(std::numeric_limits<float>::infinity());
  EXPECT_EQ(sphere.Get_Radius(), 0.0f);
  Vector3 p(9.0f, 9.0f, 9.0f);
  sphere.Get_Vector(p);
  EXPECT_EQ(p, Vector3(0.0f, 0.0f, 0.0f));
}

TEST(RandomVectors, ZeroSphereTakesOneRoundOfDraws) {
  SphereRandomVectorClass sphere(0.0f);
  const uint32_t before = RandomVectorClass::Randomizer.Get_Counter();
  Vector3 p(1.0f, 1.0f, 1.0f);
  sphere.Get_Vector(p);
  EXPECT_EQ(p, Vector3(0.0f, 0.0f, 0.0f));
  // One round is three draws, one per axis. A rise of exactly 3 shows that the first candidate was
  // accepted even though the radius is 0.
  EXPECT_EQ(RandomVectorClass::Randomizer.Get_Counter(), before + 3);
}

TEST(RandomVectors, BoxPointsFollowTheSharedSequence) {
  BoxRandomVectorClass box(Vector3(1.0f, 2.0f, 4.0f));
  // The copy must be taken before the first Get_Vector, or the two sequences would be out of step.
  PseudoDESRandomClass gen = Copy_Of_Shared();
  for (int i = 0; i < 20; ++i) {
    // Separate statements fix the order x, y, z. Drawing inside the Vector3 arguments would leave
    // that order to the compiler.
    const float rx = Draw_From(gen);
    const float ry = Draw_From(gen);
    const float rz = Draw_From(gen);
    Vector3 p;
    box.Get_Vector(p);
    EXPECT_EQ(p, Vector3(rx * 1.0f, ry * 2.0f, rz * 4.0f));
  }
}

TEST(RandomVectors, SequenceDependsOnlyOnTheGeneratorState) {
  // Two sources of the same size drawing from the same generator state give the same points.
  SphereRandomVectorClass sphere(3.0f);
  // Restoring a saved state rewinds the sequence without having to know how many draws the eight
  // points used.
  const PseudoDESRandomClass saved = RandomVectorClass::Randomizer;
  Vector3 first[8];
  for (Vector3& p : first) sphere.Get_Vector(p);
  RandomVectorClass::Randomizer = saved;
  std::unique_ptr<RandomVectorClass> copy = sphere.Clone();
  for (const Vector3& p : first) {
    Vector3 q;
    copy->Get_Vector(q);
    EXPECT_EQ(p, q);
  }
}

TEST(RandomVectors, PointsStayInsideTheirVolumes) {
  SphereRandomVectorClass sphere(2.0f);
  ShellRandomVectorClass shell(5.0f);
  CylinderRandomVectorClass cyl(3.0f, 0.5f);
  BoxRandomVectorClass box(Vector3(1.0f, 0.0f, 2.0f));
  for (int i = 0; i < 500; ++i) {
    Vector3 p;
    sphere.Get_Vector(p);
    EXPECT_LE(p.Length2(), 4.0f);
    shell.Get_Vector(p);
    // The shell gets a tolerance because its points must lie at distance 5 itself, where rounding
    // can fall on either side.
    EXPECT_NEAR(p.Length(), 5.0f, 5.0e-5f);
    cyl.Get_Vector(p);
    EXPECT_LE(std::fabs(p.x), 3.0f);
    // The cylinder's axis is x: height bounds x in both directions, and the radius bounds y and z
    // together (0.5 squared is 0.25).
    EXPECT_LE(p.y * p.y + p.z * p.z, 0.25f);
    box.Get_Vector(p);
    EXPECT_LE(std::fabs(p.x), 1.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_LE(std::fabs(p.z), 2.0f);
  }
}

TEST(RandomVectors, CreateFromEmitterRecord) {
  // The 9s mark arguments that the kind must ignore; if one were used, the maximum extent would
  // come out as 9.
  struct Case {
    uint32_t id;
    float a, b, c;
    float max_extent;
  } cases[] = {
      {0, 1.0f, 5.0f, 2.0f, 5.0f},
      {1, 3.0f, 9.0f, 9.0f, 3.0f},
      {2, 4.0f, 9.0f, 9.0f, 4.0f},
      {3, 2.0f, 6.0f, 9.0f, 6.0f},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RandomVectorClass> v = RandomVectorClass::Create(c.id, c.a, c.b, c.c);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Class_ID(), c.id);
    EXPECT_EQ(v->Get_Maximum_Extent(), c.max_extent);
  }
  auto cyl = RandomVectorClass::Create(3, 2.0f, 6.0f, 9.0f);
  EXPECT_EQ(static_cast<CylinderRandomVectorClass*>(cyl.get())->Get_Height(), 2.0f);
  EXPECT_EQ(static_cast<CylinderRandomVectorClass*>(cyl.get())->Get_Radius(), 6.0f);
  auto box = RandomVectorClass::Create(0, 1.0f, 5.0f, 2.0f);
  EXPECT_EQ(static_cast<BoxRandomVectorClass*>(box.get())->Get_Extents(), Vector3(1.0f, 5.0f, 2.0f));

  // 4 is the first id past the known kinds, and 0xFFFFFFFF is -1 stored unsigned. Both give a null
  // pointer, so callers must check the result.
  EXPECT_EQ(RandomVectorClass::Create(4, 1.0f, 1.0f, 1.0f), nullptr);
  EXPECT_EQ(RandomVectorClass::Create(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f), nullptr);
}

TEST(RandomVectors, CloneCopiesKindAndSize) {
  CylinderRandomVectorClass cyl(2.0f, 7.0f);
  std::unique_ptr<RandomVectorClass> copy = cyl.Clone();
  // This must stop the test on a mismatch, since the static_cast below does no check of its own.
  ASSERT_EQ(copy->Class_ID(), RandomVectorClass::CLASSID_CYLINDER);
  auto* c = static_cast<CylinderRandomVectorClass*>(copy.get());
  EXPECT_EQ(c->Get_Height(), 2.0f);
  EXPECT_EQ(c->Get_Radius(), 7.0f);
  // Doubling the copy would show as 14 in the source if the two shared their size.
  c->Scale(2.0f);
  EXPECT_EQ(cyl.Get_Radius(), 7.0f);

  ShellRandomVectorClass shell(1.5f);
  auto shell_copy = shell.Clone();
  EXPECT_EQ(shell_copy->Class_ID(), RandomVectorClass::CLASSID_SHELL);
  EXPECT_EQ(static_cast<ShellRandomVectorClass*>(shell_copy.get())->Get_Radius(), 1.5f);
}
