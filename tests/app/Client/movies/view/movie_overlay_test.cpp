// The screen fade and letterbox overlay: channels gliding to their targets, jumps for tiny times,
// clamped colours, the quads of the fade and the bars; and the movie camera's frame transform, which
// must not keep turning a camera that rides no bone.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/movies/view/movie_overlay.h"
#include "app/Client/movies/view/movie_view.h"

namespace {

void Expect_Rect(const Rect2D& r, float l, float t, float rr, float b) {
  EXPECT_FLOAT_EQ(r.Left, l);
  EXPECT_FLOAT_EQ(r.Top, t);
  EXPECT_FLOAT_EQ(r.Right, rr);
  EXPECT_FLOAT_EQ(r.Bottom, b);
}

bool Near(const Matrix3x4& a, const Matrix3x4& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a[r][c] - b[r][c]) > 1e-5f) return false;
  return true;
}

}  // namespace

TEST(ScreenFade, ChannelsGlideAtTheirRateAndJumpForTinyTimes) {
  ScreenFadeClass fade;
  fade.Set_Opacity(1.0f, 2.0f);
  fade.Update(500);
  EXPECT_NEAR(fade.Channel(ScreenFadeClass::OPACITY).Current, 0.25f, 1e-5f);
  fade.Update(1000);
  EXPECT_NEAR(fade.Channel(ScreenFadeClass::OPACITY).Current, 0.75f, 1e-5f);
  // A step past the target lands on it; the rate stays.
  fade.Update(5000);
  EXPECT_FLOAT_EQ(fade.Channel(ScreenFadeClass::OPACITY).Current, 1.0f);
  EXPECT_NE(fade.Channel(ScreenFadeClass::OPACITY).Rate, 0.0f);

  // Below 0.0001 s the channel is at its target at once.
  fade.Set_Color(0.5f, 0.25f, 1.0f, 0.00005f);
  EXPECT_FLOAT_EQ(fade.Channel(ScreenFadeClass::RED).Current, 0.5f);
  EXPECT_FLOAT_EQ(fade.Channel(ScreenFadeClass::GREEN).Rate, 0.0f);
}

TEST(ScreenFade, QuadsOfTheFadeAndTheLetterbox) {
  struct Case {
    const char* name;
    float opacity, red, green, blue;
    bool letterbox;
    size_t quads;
    uint32_t fade_color;
  };
  const Case cases[] = {
      {"nothing drawn at rest", 0.0f, 1.0f, 1.0f, 1.0f, false, 0, 0},
      {"half black", 0.5f, 0.0f, 0.0f, 0.0f, false, 1, 0x7F000000u},
      {"colours above 1 drawn as 1, below 0 as 0", 1.0f, 3.0f, -2.0f, 0.5f, false, 1, 0xFFFF007Fu},
      {"letterbox alone", 0.0f, 0.0f, 0.0f, 0.0f, true, 2, 0},
      {"fade and letterbox", 1.0f, 1.0f, 0.0f, 0.0f, true, 3, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFadeClass fade;
    fade.Set_Color(c.red, c.green, c.blue, 0.0f);
    fade.Set_Opacity(c.opacity, 0.0f);
    fade.Set_Letterbox(c.letterbox, 0.0f);
    fade.Update(16);
    ASSERT_EQ(fade.Quads().size(), c.quads);
    size_t next = 0;
    if (c.opacity > 0.0f) {
      Expect_Rect(fade.Quads()[0].Rect, -1.0f, -1.0f, 1.0f, 1.0f);
      EXPECT_EQ(fade.Quads()[0].Color, c.fade_color);
      next = 1;
    }
    if (c.letterbox) {
      // Each bar is an opaque eighth of the screen's height.
      Expect_Rect(fade.Quads()[next].Rect, 0.0f, 0.0f, 1.0f, 0.125f);
      Expect_Rect(fade.Quads()[next + 1].Rect, 0.0f, 0.875f, 1.0f, 1.0f);
      EXPECT_EQ(fade.Quads()[next].Color, 0xFF000000u);
    }
  }
}

TEST(ScreenFade, LetterboxBarsGrowWithTheChannel) {
  ScreenFadeClass fade;
  fade.Set_Letterbox(true, 1.0f);
  fade.Update(500);
  ASSERT_EQ(fade.Quads().size(), 2u);
  EXPECT_NEAR(fade.Quads()[0].Rect.Bottom, 0.0625f, 1e-5f);
  EXPECT_NEAR(fade.Quads()[1].Rect.Top, 1.0f - 0.0625f, 1e-5f);
}

TEST(MovieCamera, CorrectionsApplyToTheBaseAndNeverAccumulate) {
  Matrix3x4 base = Matrix3x4::Identity;
  base.Set_Translation(Vector3(10.0f, 20.0f, 30.0f));
  base.Rotate_Z(0.3f);

  // MAX camera on, no mouse: the base as it is.
  EXPECT_TRUE(Near(Movie_Camera_Transform(base, true, false, 0.0f, 0.0f, 1.0f), base));

  // MAX camera off: a quarter turn about Y, then about Z, of the base.
  Matrix3x4 turned = base;
  turned.Rotate_Y(-1.5707963f);
  turned.Rotate_Z(-1.5707963f);
  const Matrix3x4 first = Movie_Camera_Transform(base, false, false, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(Near(first, turned));
  // A camera on no bone keeps its base: the next frames give the same transform, not a further turn.
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Near(Movie_Camera_Transform(base, false, false, 0, 0, 1), first));

  // Mouse look: the centre turns nothing; the mouse range scales the turn only with MAX camera on.
  EXPECT_TRUE(Near(Movie_Camera_Transform(base, true, true, 0.5f, 0.5f, 2.0f), base));
  Matrix3x4 yawed = base;
  yawed.Rotate_Y(-(0.75f - 0.5f) * 2.0f);
  yawed.Rotate_X(-(0.5f - 0.5f) * 2.0f);
  EXPECT_TRUE(Near(Movie_Camera_Transform(base, true, true, 0.75f, 0.5f, 2.0f), yawed));
  Matrix3x4 unscaled = turned;
  unscaled.Rotate_Y(-(0.75f - 0.5f));
  unscaled.Rotate_X(-(0.25f - 0.5f));
  EXPECT_TRUE(Near(Movie_Camera_Transform(base, false, true, 0.75f, 0.25f, 2.0f), unscaled));
}
