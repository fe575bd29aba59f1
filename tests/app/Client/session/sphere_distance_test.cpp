/*
 * Checks the gap between two spheres' surfaces, the range tests on the same spheres, and the
 * removal of markup tags from text, each mostly from a table of cases with exact expected values.
 */
#include "app/Client/session/sphere_distance.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Client/session/text_markup.h"

namespace {

TEST(SphereDistance, SurfaceGapIsNeverNegative) {
  struct Case {
    Vector3 b;
    float ra, rb, gap;
  };
  // The gap is the centre distance less both radii: 5 - 1 - 1 = 3, while 1 - 1 - 1 is held at 0. A
  // negative radius widens it: 5 + 1 = 6.
  for (const Case& c : {Case{{5, 0, 0}, 1, 1, 3}, Case{{0, 1, 0}, 1, 1, 0}, Case{{0, 0, 0}, 0, 0, 0},
                        Case{{0, 3, 4}, -1, 0, 6}}) {
    EXPECT_EQ(Get_Surface_Distance({0, 0, 0}, c.ra, c.b, c.rb), c.gap);
    EXPECT_EQ(Get_Surface_Distance_Squared({0, 0, 0}, c.ra, c.b, c.rb), c.gap * c.gap);
    EXPECT_EQ(Get_Surface_Distance(c.b, c.rb, {0, 0, 0}, c.ra), c.gap);  // order does not matter
  }
  // 32-bit arithmetic: a gap below the float resolution of the centre distance vanishes.
  EXPECT_EQ(Get_Surface_Distance({0, 0, 0}, 0.0f, {16777216.0f, 0, 0}, 16777215.0f), 1.0f);
  // 16777217 has no float of its own and rounds to 16777216, which equals the radius.
  EXPECT_EQ(Get_Surface_Distance({0, 0, 0}, 0.0f, {16777217.0f, 0, 0}, 16777216.0f), 0.0f);
}

TEST(SphereDistance, RangesCompareSquaresStrictly) {
  // The squares are equal, 5 * 5 against (1 + 1 + 3) squared, and equality is not within range.
  EXPECT_FALSE(Spheres_Within_Range({0, 0, 0}, 1, {5, 0, 0}, 1, 3.0f));
  EXPECT_TRUE(Spheres_Within_Range({0, 0, 0}, 1, {5, 0, 0}, 1, 3.5f));
  EXPECT_TRUE(Spheres_Within_Range({0, 0, 0}, 1, {5, 0, 0}, 1, -8.0f));  // negative sum counts by magnitude

  struct Case {
    float ra, rb, e1, e2;
    int result;
    float distance;
  };
  // The result reads as two bits, 1 for the first sphere and 2 for the second. The -7 cases show
  // that distance stays untouched when the result is 0.
  for (const Case& c : {Case{9, 2, 0.5f, 1, 1, 10}, Case{9, 9, 0.5f, 1, 3, 10}, Case{2, 9, 0.5f, 1, 2, 10},
                        Case{1, 1, 0, 0, 0, -7}, Case{10, 10, 0, 0, 0, -7}}) {
    float distance = -7.0f;
    EXPECT_EQ(Test_Sphere_Ranges({0, 0, 0}, c.ra, {0, 0, 10}, c.rb, c.e1, c.e2, &distance), c.result);
    EXPECT_EQ(distance, c.distance);
    EXPECT_EQ(Test_Sphere_Ranges({0, 0, 0}, c.ra, {0, 0, 10}, c.rb, c.e1, c.e2, nullptr), c.result);
  }
}

TEST(TextMarkup, StripsClosedTagsOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A tag runs from the first '<' to the next '>', so "<<a>b>" leaves "b>".
  for (const Case& c : {Case{"Go <b>now</b>!", "Go now!"}, Case{"a < b", "a < b"}, Case{"no tags", "no tags"},
                        Case{"x<i>y<z", "xy"}, Case{"a>b", "a>b"}, Case{"<>", ""}, Case{"", ""},
                        Case{"<<a>b>", "b>"}}) {
    std::string text = c.in;
    Strip_Markup(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

}  // namespace
