#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/math/castresult.h"
#include "engine/math/colltest.h"
#include "math_test_util.h"

namespace {

const Vector3 kHalf(0.5f, 0.5f, 0.5f);

// Three draws in a fixed order (function arguments are evaluated in no fixed order).
template <class Dist>
Vector3 Draw3(Dist& dist, std::mt19937& gen, float scale = 1.0f) {
  Vector3 v;
  v.x = dist(gen) * scale;
  v.y = dist(gen) * scale;
  v.z = dist(gen) * scale;
  return v;
}

OrientedBoxClass OBox(const Vector3& c, const Vector3& e, const Vector3& angles);

OrientedBoxClass OBox(const Vector3& c, const Vector3& e, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f) {
  Matrix3x4 m;
  m.Rotate_Z(yaw);
  m.Rotate_Y(pitch);
  m.Rotate_X(roll);
  return OrientedBoxClass(c, e, Matrix3(m));
}

OrientedBoxClass OBox(const Vector3& c, const Vector3& e, const Vector3& angles) {
  return OBox(c, e, angles.x, angles.y, angles.z);
}

// ---- boxes against boxes ----

TEST(BoxSweep, HeadOnHitFromBothSweeps) {
  const AlignedBoxClass a({0, 0, 0}, kHalf), b({2, 0, 0}, kHalf);
  CastResult r;
  ASSERT_TRUE(CollisionTests::Collide(a, Vector3(2, 0, 0), b, r));
  EXPECT_FLOAT_EQ(r.Fraction, 0.5f);
  EXPECT_EQ(r.Normal, Vector3(-1, 0, 0));
  EXPECT_FALSE(r.StartInside);

  CastResult o;
  o.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(2, 0, 0), OrientedBoxClass(b), Vector3(0, 0, 0), o));
  EXPECT_FLOAT_EQ(o.Fraction, 0.5f);
  EXPECT_TRUE(Near3(o.Normal, {-1, 0, 0}, 0.0f));
  EXPECT_TRUE(Near3(o.ContactPoint, {1.5f, 0, 0}, 1e-6f));  // the middle of b's facing side

  // The mixed forms give the same answer.
  CastResult m1, m2;
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(2, 0, 0), b, Vector3(0, 0, 0), m1));
  ASSERT_TRUE(CollisionTests::Collide(a, Vector3(2, 0, 0), OrientedBoxClass(b), Vector3(0, 0, 0), m2));
  EXPECT_FLOAT_EQ(m1.Fraction, 0.5f);
  EXPECT_FLOAT_EQ(m2.Fraction, 0.5f);

  // Only a strictly earlier hit is accepted.
  EXPECT_FALSE(CollisionTests::Collide(a, Vector3(2, 0, 0), b, r));
  EXPECT_FALSE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(2, 0, 0), OrientedBoxClass(b), Vector3(0, 0, 0), o));
  // b moving toward a meets it sooner: only the relative motion matters.
  CastResult both;
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(1, 0, 0), OrientedBoxClass(b), Vector3(-1, 0, 0), both));
  EXPECT_FLOAT_EQ(both.Fraction, 0.5f);
}

TEST(BoxSweep, StartInsideAndTouchingCases) {
  const AlignedBoxClass a({0, 0, 0}, kHalf);
  // Overlapping by half: start inside, fraction 0, normal not written.
  CastResult r;
  r.Normal.Set(7, 7, 7);
  ASSERT_TRUE(CollisionTests::Collide(a, Vector3(1, 0, 0), AlignedBoxClass({0.5f, 0, 0}, kHalf), r));
  EXPECT_TRUE(r.StartInside);
  EXPECT_EQ(r.Fraction, 0.0f);
  EXPECT_EQ(r.Normal, Vector3(7, 7, 7));
  CastResult o;
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(1, 0, 0),
                                      OrientedBoxClass(AlignedBoxClass({0.5f, 0, 0}, kHalf)), Vector3(0, 0, 0), o));
  EXPECT_TRUE(o.StartInside);

  // Touching face to face and moving apart: no hit.
  const AlignedBoxClass touching({1, 0, 0}, kHalf);
  for (const Vector3& move : {Vector3(-1, 0, 0), Vector3(-1, 3, 0)}) {
    CastResult aa, ob;
    EXPECT_FALSE(CollisionTests::Collide(a, move, touching, aa));
    EXPECT_FALSE(CollisionTests::Collide(OrientedBoxClass(a), move, OrientedBoxClass(touching), Vector3(0, 0, 0), ob));
    EXPECT_EQ(aa.Fraction, 1.0f);
  }
  // Touching and pressing on, or sliding along the face: a hit at 0, normal along the touching axis.
  for (const Vector3& move : {Vector3(1, 0, 0), Vector3(0.5f, 0.2f, 0), Vector3(0, 0.3f, 0)}) {
    CastResult aa, ob;
    ASSERT_TRUE(CollisionTests::Collide(a, move, touching, aa));
    EXPECT_EQ(aa.Fraction, 0.0f);
    EXPECT_FALSE(aa.StartInside);
    EXPECT_EQ(aa.Normal, Vector3(-1, 0, 0));
    ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(a), move, OrientedBoxClass(touching), Vector3(0, 0, 0), ob));
    EXPECT_EQ(ob.Fraction, 0.0f);
    EXPECT_TRUE(Near3(ob.Normal, {-1, 0, 0}, 0.0f));
  }
  // No move between boxes that are apart: no hit.
  CastResult still;
  EXPECT_FALSE(CollisionTests::Collide(a, Vector3(0, 0, 0), AlignedBoxClass({3, 0, 0}, kHalf), still));
  EXPECT_FALSE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(0, 0, 0),
                                       OrientedBoxClass(AlignedBoxClass({3, 0, 0}, kHalf)), Vector3(0, 0, 0), still));
}

TEST(BoxSweep, BoxesPassingDiagonallyDoNotHit) {
  // a moves (3, -6, 0) past b at (2, 0, 0): x would be entered at 1/3, but y is left at 1/6.
  const AlignedBoxClass a({0, 0, 0}, kHalf), b({2, 0, 0}, kHalf);
  CastResult aa, ob;
  EXPECT_FALSE(CollisionTests::Collide(a, Vector3(3, -6, 0), b, aa));
  EXPECT_EQ(aa.Fraction, 1.0f);
  EXPECT_FALSE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(3, -6, 0), OrientedBoxClass(b), Vector3(0, 0, 0), ob));
  // Both moving, so that the move axes of a alone cannot tell: still no hit.
  CastResult both;
  EXPECT_FALSE(CollisionTests::Collide(OrientedBoxClass(a), Vector3(3, 0, 0), OrientedBoxClass(b), Vector3(0, 6, 0), both));
  // A diagonal move that does meet b.
  CastResult hit;
  ASSERT_TRUE(CollisionTests::Collide(a, Vector3(3, 0.6f, 0), b, hit));
  EXPECT_NEAR(hit.Fraction, 1.0f / 3.0f, 1e-6f);
  EXPECT_EQ(hit.Normal, Vector3(-1, 0, 0));
}

TEST(BoxSweep, EdgeContactOfTurnedBoxes) {
  // b turned 45 degrees about z presents an edge to a moving along +x.
  const OrientedBoxClass a = OBox({0, 0, 0}, kHalf);
  const OrientedBoxClass b = OBox({3, 0, 0}, kHalf, 0.7853982f);
  CastResult r;
  r.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(a, Vector3(3, 0, 0), b, Vector3(0, 0, 0), r));
  const float reach = 0.5f * std::sqrt(2.0f);
  EXPECT_NEAR(r.Fraction, (3.0f - 0.5f - reach) / 3.0f, 1e-5f);
  EXPECT_TRUE(Near3(r.Normal, {-1, 0, 0}, 1e-5f));
  // b's leading edge: x = 3 - reach, on the face of a at the contact time.
  EXPECT_NEAR(r.ContactPoint.x, 3.0f - reach, 1e-5f);
  EXPECT_NEAR(r.ContactPoint.y, 0.0f, 1e-5f);
}

// Box b at time t of the relative motion, for checks by sampling.
OrientedBoxClass At(const OrientedBoxClass& box, const Vector3& move, float t, float grow) {
  OrientedBoxClass out = box;
  out.Center = box.Center + move * t;
  out.Extent = box.Extent + Vector3(grow, grow, grow);
  return out;
}

// Random pairs of turned boxes and moves: whenever the sweep reports a hit at f, the boxes are
// apart before f and touch at f; when it reports none, they never meet.
TEST(BoxSweep, AgreesWithSampledIntersection) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), ang(-3.1f, 3.1f), ext(0.2f, 1.2f);
  int hits = 0, misses = 0;
  for (int n = 0; n < 400; ++n) {
    const Vector3 ea = Draw3(ext, gen), aa = Draw3(ang, gen);
    const OrientedBoxClass a = OBox({0, 0, 0}, ea, aa);
    const Vector3 cb = Draw3(pos, gen), eb = Draw3(ext, gen), ab = Draw3(ang, gen);
    const OrientedBoxClass b = OBox(cb, eb, ab);
    const Vector3 move = Draw3(pos, gen, 2.0f);
    if (CollisionTests::Intersection_Test(At(a, move, 0.0f, 0.01f), b)) continue;  // starts touching
    CastResult r;
    const bool hit = CollisionTests::Collide(a, move, b, Vector3(0, 0, 0), r);
    ASSERT_FALSE(r.StartInside);
    const float end = hit ? r.Fraction : 1.0f;
    for (int k = 0; k <= 200; ++k) {
      const float t = end * static_cast<float>(k) / 200.0f - 0.002f;
      if (t < 0.0f) continue;
      ASSERT_FALSE(CollisionTests::Intersection_Test(At(a, move, t, -0.001f), b)) << "case " << n << " t " << t;
    }
    if (hit) {
      ++hits;
      ASSERT_TRUE(CollisionTests::Intersection_Test(At(a, move, r.Fraction, 0.002f), b)) << "case " << n;
      EXPECT_NEAR(r.Normal.Length(), 1.0f, 1e-4f);
      EXPECT_LE(Vector3::Dot_Product(r.Normal, move), 1e-4f) << "the normal faces the mover";
    } else {
      ++misses;
    }
  }
  EXPECT_GT(hits, 20);
  EXPECT_GT(misses, 20);
}

TEST(BoxSweep, AlignedSweepAgreesWithSampledIntersection) {
  std::mt19937 gen(777);
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), ext(0.2f, 1.2f);
  int hits = 0;
  for (int n = 0; n < 400; ++n) {
    const AlignedBoxClass a({0, 0, 0}, Draw3(ext, gen));
    const Vector3 cb = Draw3(pos, gen);
    const AlignedBoxClass b(cb, Draw3(ext, gen));
    const Vector3 move = Draw3(pos, gen, 2.0f);
    auto at = [&](float t, float grow) {
      return AlignedBoxClass(a.Center + move * t, a.Extent + Vector3(grow, grow, grow));
    };
    if (CollisionTests::Intersection_Test(at(0.0f, 0.01f), b)) continue;
    CastResult r;
    const bool hit = CollisionTests::Collide(a, move, b, r);
    const float end = hit ? r.Fraction : 1.0f;
    for (int k = 0; k <= 200; ++k) {
      const float t = end * static_cast<float>(k) / 200.0f - 0.002f;
      if (t < 0.0f) continue;
      ASSERT_FALSE(CollisionTests::Intersection_Test(at(t, -0.001f), b)) << "case " << n;
    }
    if (hit) {
      ++hits;
      ASSERT_TRUE(CollisionTests::Intersection_Test(at(r.Fraction, 0.002f), b)) << "case " << n;
      // The normal is the face of b that was met, facing a.
      const int axis = r.Normal.x != 0.0f ? 0 : (r.Normal.y != 0.0f ? 1 : 2);
      EXPECT_EQ(std::fabs(r.Normal[axis]), 1.0f);
      EXPECT_LE(r.Normal[axis] * move[axis], 0.0f);
    }
  }
  EXPECT_GT(hits, 20);
}

// ---- boxes against triangles ----

struct Tri {
  Vector3 n, v0, v1, v2;
  TriangleClass get() const { return TriangleClass(&n, &v0, &v1, &v2); }
};

const Tri kFloor{{0, 0, 1}, {-10, -10, -1}, {10, -10, -1}, {0, 10, -1}};

TEST(TriangleSweep, BoxDroppedOntoAFloor) {
  const AlignedBoxClass box({0, 0, 0}, kHalf);
  CastResult aa;
  aa.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(box, Vector3(0, 0, -2), kFloor.get(), aa));
  EXPECT_FLOAT_EQ(aa.Fraction, 0.25f);
  EXPECT_TRUE(Near3(aa.Normal, {0, 0, 1}, 1e-6f));
  EXPECT_EQ(aa.ContactPoint, Vector3(0, 0, 0));  // never written by the axis-aligned test

  CastResult ob;
  ob.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(box), Vector3(0, 0, -2), kFloor.get(), Vector3(0, 0, 0), ob));
  EXPECT_FLOAT_EQ(ob.Fraction, 0.25f);
  EXPECT_TRUE(Near3(ob.Normal, {0, 0, 1}, 1e-6f));
  EXPECT_TRUE(Near3(ob.ContactPoint, {0, 0, -1}, 1e-6f));
}

TEST(TriangleSweep, RestingSinkingAndMovingAway) {
  const AlignedBoxClass resting({0, 0, -0.5f}, kHalf);
  // Sliding along the plane: no hit. Pressing into it: a hit at 0 with the face normal.
  for (bool oriented : {false, true}) {
    CastResult slide, press;
    auto collide = [&](const AlignedBoxClass& b, const Vector3& move, CastResult& r) {
      return oriented ? CollisionTests::Collide(OrientedBoxClass(b), move, kFloor.get(), Vector3(0, 0, 0), r)
                      : CollisionTests::Collide(b, move, kFloor.get(), r);
    };
    EXPECT_FALSE(collide(resting, Vector3(1, 0, 0), slide)) << oriented;
    ASSERT_TRUE(collide(resting, Vector3(0, 0, -1), press)) << oriented;
    EXPECT_EQ(press.Fraction, 0.0f);
    EXPECT_FALSE(press.StartInside);
    EXPECT_TRUE(Near3(press.Normal, {0, 0, 1}, 1e-6f));
    // Sunk in deeper than the tolerance on every axis: start inside with the stored normal.
    CastResult sunk;
    ASSERT_TRUE(collide(AlignedBoxClass({0, 0, -1}, kHalf), Vector3(1, 0, 0), sunk));
    EXPECT_TRUE(sunk.StartInside);
    EXPECT_EQ(sunk.Fraction, 0.0f);
    EXPECT_EQ(sunk.Normal, kFloor.n);
    // Moving away from the plane: never a hit.
    CastResult away;
    EXPECT_FALSE(collide(AlignedBoxClass({0, 0, 1}, kHalf), Vector3(0, 0, 1), away));
    EXPECT_FALSE(collide(AlignedBoxClass({0, 0, 1}, kHalf), Vector3(3, -2, 0.1f), away));
    EXPECT_EQ(away.Fraction, 1.0f);
    // Passing beside the triangle: ruled out by the move axes.
    CastResult beside;
    EXPECT_FALSE(collide(AlignedBoxClass({20, 0, 0}, kHalf), Vector3(0, 0, -5), beside));
  }
}

TEST(TriangleSweep, EqualFractionsKeepTheNormalOpposingTheMoveMore) {
  // A box moving down and along +x meets a floor and a wall at the same time (0.5).
  const Tri wall{{-1, 0, 0}, {0.75f, -10, -5}, {0.75f, 10, -5}, {0.75f, 0, 10}};
  const Tri flat{{0, 0, 1}, {-10, -10, -1}, {10, 0, -1}, {-10, 10, -1}};
  const Vector3 move(0.5f, 0, -1);
  const AlignedBoxClass box({0, 0, 0}, kHalf);
  for (bool wall_first : {true, false}) {
    CastResult aa, ob;
    const Tri& first = wall_first ? wall : flat;
    const Tri& second = wall_first ? flat : wall;
    ASSERT_TRUE(CollisionTests::Collide(box, move, first.get(), aa));
    ASSERT_TRUE(CollisionTests::Collide(box, move, second.get(), aa));
    ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(box), move, first.get(), Vector3(0, 0, 0), ob));
    ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(box), move, second.get(), Vector3(0, 0, 0), ob));
    EXPECT_NEAR(aa.Fraction, 0.5f, 1e-5f);
    EXPECT_NEAR(ob.Fraction, 0.5f, 1e-5f);
    // (0, 0, 1) . move = -1 opposes the move more than (-1, 0, 0) . move = -0.5.
    EXPECT_TRUE(Near3(aa.Normal, {0, 0, 1}, 1e-5f)) << wall_first;
    EXPECT_TRUE(Near3(ob.Normal, {0, 0, 1}, 1e-5f)) << wall_first;
  }
  // A later hit does not replace an earlier one.
  CastResult r;
  ASSERT_TRUE(CollisionTests::Collide(box, Vector3(2, 0, 0), wall.get(), r));
  EXPECT_NEAR(r.Fraction, 0.125f, 1e-6f);
  EXPECT_FALSE(CollisionTests::Collide(box, Vector3(2, 0, -2), flat.get(), r));  // floor at 0.25
  EXPECT_NEAR(r.Fraction, 0.125f, 1e-6f);
  EXPECT_TRUE(Near3(r.Normal, {-1, 0, 0}, 1e-6f));
}

TEST(TriangleSweep, NormalFacesTheBoxWhateverTheWinding) {
  // The same floor wound the other way: E0 x E1 points down while the stored normal points up.
  const Tri reversed{{0, 0, 1}, {-10, -10, -1}, {0, 10, -1}, {10, -10, -1}};
  const AlignedBoxClass box({0, 0, 0}, kHalf);
  CastResult aa, ob;
  ASSERT_TRUE(CollisionTests::Collide(box, Vector3(0, 0, -2), reversed.get(), aa));
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(box), Vector3(0, 0, -2), reversed.get(), Vector3(0, 0, 0), ob));
  EXPECT_TRUE(Near3(aa.Normal, {0, 0, 1}, 1e-6f));
  EXPECT_TRUE(Near3(ob.Normal, {0, 0, 1}, 1e-6f));
  // From below, the normal faces down toward the box in both.
  CastResult aa2, ob2;
  ASSERT_TRUE(CollisionTests::Collide(AlignedBoxClass({0, 0, -3}, kHalf), Vector3(0, 0, 2), kFloor.get(), aa2));
  ASSERT_TRUE(CollisionTests::Collide(OrientedBoxClass(AlignedBoxClass({0, 0, -3}, kHalf)), Vector3(0, 0, 2),
                                      kFloor.get(), Vector3(0, 0, 0), ob2));
  EXPECT_TRUE(Near3(aa2.Normal, {0, 0, -1}, 1e-6f));
  EXPECT_TRUE(Near3(ob2.Normal, {0, 0, -1}, 1e-6f));
  EXPECT_FLOAT_EQ(aa2.Fraction, 0.75f);
}

TEST(TriangleSweep, EdgeAndVertexContacts) {
  // A turned box moving down onto a small triangle meets it with its lowest edge.
  const Tri small{{0, 0, 1}, {-0.2f, -0.2f, -2}, {0.2f, -0.2f, -2}, {0, 0.2f, -2}};
  const OrientedBoxClass box = OBox({0, 0, 0}, kHalf, 0.0f, 0.0f, 0.7853982f);  // rolled: an edge points down
  CastResult r;
  r.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(box, Vector3(0, 0, -3), small.get(), Vector3(0, 0, 0), r));
  const float reach = 0.5f * std::sqrt(2.0f);
  EXPECT_NEAR(r.Fraction, (2.0f - reach) / 3.0f, 1e-5f);
  EXPECT_NEAR(r.Normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(r.ContactPoint.z, -2.0f, 1e-4f);
  EXPECT_NEAR(r.ContactPoint.y, 0.0f, 1e-4f);
  EXPECT_LE(std::fabs(r.ContactPoint.x), 0.5f + 1e-5f);

  // A box moving sideways into the tip of an upright triangle: the box face meets the vertex.
  const Tri tip{{0, -1, 0}, {2, 0, -1}, {2, 0, 1}, {1, 0, 0}};
  CastResult s;
  s.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(OBox({0, 0, 0}, kHalf), Vector3(2, 0, 0), tip.get(), Vector3(0, 0, 0), s));
  EXPECT_NEAR(s.Fraction, 0.25f, 1e-5f);
  EXPECT_TRUE(Near3(s.Normal, {-1, 0, 0}, 1e-5f));
  EXPECT_TRUE(Near3(s.ContactPoint, {1, 0, 0}, 1e-5f));

  // A triangle leaning over the box: the box's top edge meets the triangle's edge (2,0,-1)-(1,0,1).
  const Tri lean{{0, -1, 0}, {2, 0, -1}, {4, 0, -1}, {1, 0, 1}};
  CastResult e;
  e.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(OBox({0, 0, 0}, kHalf), Vector3(2, 0, 0), lean.get(), Vector3(0, 0, 0), e));
  EXPECT_NEAR(e.Fraction, 0.375f, 1e-5f);
  EXPECT_TRUE(Near3(e.Normal, Vector3(-2, 0, -1) / std::sqrt(5.0f), 1e-5f));
  EXPECT_TRUE(Near3(e.ContactPoint, {1.25f, 0, 0.5f}, 1e-5f));
}

// Random triangles and moving boxes: a reported hit at f means no intersection before f.
TEST(TriangleSweep, NoHitIsReportedAfterTheShapesAlreadyMet) {
  std::mt19937 gen(4242);
  std::uniform_real_distribution<float> pos(-2.0f, 2.0f), ang(-3.1f, 3.1f), ext(0.2f, 1.0f);
  int hits = 0;
  for (int n = 0; n < 1500; ++n) {
    Tri t;
    t.v0 = Draw3(pos, gen);
    t.v1 = Draw3(pos, gen);
    t.v2 = Draw3(pos, gen);
    t.n = Vector3::Cross_Product(t.v1 - t.v0, t.v2 - t.v0);
    if (t.n.Length2() < 0.01f) continue;
    t.n.Normalize();
    const Vector3 c = Draw3(pos, gen, 2.0f), e = Draw3(ext, gen), angles = Draw3(ang, gen);
    const OrientedBoxClass box = OBox(c, e, angles);
    const Vector3 move = Draw3(pos, gen, 3.0f);
    if (CollisionTests::Intersection_Test(At(box, move, 0.0f, 0.01f), t.get())) continue;
    CastResult r;
    const bool hit = CollisionTests::Collide(box, move, t.get(), Vector3(0, 0, 0), r);
    ASSERT_FALSE(r.StartInside) << n;
    const float end = hit ? r.Fraction : 1.0f;
    for (int k = 0; k <= 200; ++k) {
      const float s = end * static_cast<float>(k) / 200.0f - 0.002f;
      if (s < 0.0f) continue;
      ASSERT_FALSE(CollisionTests::Intersection_Test(At(box, move, s, -0.002f), t.get())) << "case " << n;
    }
    if (hit) {
      ++hits;
      EXPECT_LE(Vector3::Dot_Product(r.Normal, move), 1e-4f) << "case " << n;
      EXPECT_TRUE(CollisionTests::Intersection_Test(At(box, move, r.Fraction, 0.01f), t.get())) << "case " << n;
    }
  }
  EXPECT_GT(hits, 20);
}

}  // namespace
