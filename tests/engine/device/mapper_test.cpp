// Texture mappers: matrices at chosen engine times, made from "[Args]" text as the vertex-material
// reader makes them, and what Apply sends to the recording device.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/random.h"
#include "device_test_util.h"
#include "engine/device/mapper.h"
#include "engine/math/qfmath.h"
#include "tests/support/report_capture.h"

// Mappers are built from a mapping code and argument text, moved through chosen times and compared
// with matrices worked out by hand. Time is one static clock that Make and At set, so a mapper
// sees only the difference between the times it was given. The device tests go on to Apply and
// read matrices and stage states back through the recording device and the wrapper. The clock, the
// table of makers and the random generator outlive a test, so a test that depends on one sets it
// first or puts it back.
extern "C" int Tess_Fuzz_Mapper_Args(const uint8_t* data, size_t size);

namespace {

// A mapper of a mapping code made from argument text at engine time `now`.
TextureMapperClass* Make(int code, const std::string& args, uint32_t now = 1000, unsigned stage = 0) {
  // The clock is set before the mapper is made, because animation counts from the time of
  // creation: a mapper made at 1000 and asked at 1100 has moved by 100 ms.
  TextureMapperClass::Set_Sync_Time(now);
  return Create_Texture_Mapper(code, args.data(), int(args.size()), stage);
}

// For an animated mapper this is a step, not a plain query: the mapper advances by the time since
// it was last asked. The order of At calls therefore matters, and some tests call it only to move
// the mapper on.
Matrix4 At(TextureMapperClass* mapper, uint32_t now) {
  TextureMapperClass::Set_Sync_Time(now);
  Matrix4 m;
  mapper->Calculate_Texture_Matrix(m);
  return m;
}

void Expect_Near(const Matrix4& got, const Matrix4& want, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << "entry " << r << "," << c;
}

// The last two rows default to those of the identity. Scrolling sits in the third column for
// mappers fed by 2D coordinates, whose third component is 1, and in the fourth column for those
// fed by a camera-space vector, whose fourth component is 1.
Matrix4 Rows(const Vector4& r0, const Vector4& r1, const Vector4& r2 = {0, 0, 1, 0},
             const Vector4& r3 = {0, 0, 0, 1}) {
  return Matrix4(r0, r1, r2, r3);
}

// The mapping code table: codes 1-4 make 3, 2, 4, 1; 6-20 make 8-22; 0, 5 and others make none.
TEST(TextureMapperFactory, CodesMakeTheirKindsAndStagesAboveOneBecomeOne) {
  const int codes[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const uint32_t kinds[] = {3, 2, 4, 1, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  for (size_t i = 0; i < std::size(codes); ++i) {
    for (unsigned stage : {0u, 1u, 5u}) {
      TextureMapperClass* m = Make(codes[i], "", 0, stage);
      ASSERT_NE(m, nullptr) << codes[i];
      EXPECT_EQ(m->Mapper_ID(), kinds[i]) << codes[i];
      EXPECT_EQ(m->Get_Stage(), stage > 1 ? 1u : stage);
      // The caller owns the single reference of a new mapper. A clone carries a reference of its
      // own, so both are released.
      EXPECT_EQ(m->Num_Refs(), 1);
      TextureMapperClass* copy = m->Clone();
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->Mapper_ID(), kinds[i]);
      EXPECT_EQ(copy->Get_Stage(), m->Get_Stage());
      copy->Release_Ref();
      m->Release_Ref();
    }
  }
  for (int code : {0, 5}) EXPECT_EQ(Make(code, "UScale=2"), nullptr);
  {
    // Each of the two codes outside the table adds one report besides giving no mapper.
    ReportCapture reports;
    EXPECT_EQ(Make(21, ""), nullptr);
    EXPECT_EQ(Make(-3, ""), nullptr);
    EXPECT_EQ(reports.Count(), 2u);
  }
  // Argument text need not end in a zero; bytes after the length are not read.
  const char text[] = "UScale=2\nVScale=3XXXX";
  // The length 17 is 8 characters, a newline and 8 more, which ends just after the 3.
  TextureMapperClass* m = Create_Texture_Mapper(6, text, 17, 0);
  Expect_Near(At(m, 0), Rows({2, 0, 0, 0}, {0, 3, 0, 0}));
  m->Release_Ref();
}

TEST(TextureMapperFactory, KindsAnswerTheirQueries) {
  struct Row {
    int code;
    bool time_variant, normals;
  };
  // The answers go by kind and not by arguments: code 10 made from empty text never moves, as its
  // step rate is 0, yet it still calls itself time-variant.
  const Row rows[] = {{4, true, false},  {2, false, true},  {1, false, true},   {3, true, false},
                      {6, false, false}, {7, true, false},  {8, true, false},   {9, true, false},
                      {10, true, false}, {11, true, false}, {12, false, true},  {13, false, true},
                      {14, true, true},  {15, true, true},  {16, true, false},  {17, true, true},
                      {18, true, false}, {19, true, true},  {20, true, true}};
  for (const Row& r : rows) {
    TextureMapperClass* m = Make(r.code, "");
    EXPECT_EQ(m->Is_Time_Variant(), r.time_variant) << r.code;
    EXPECT_EQ(m->Needs_Normals(), r.normals) << r.code;
    m->Release_Ref();
  }
}

TEST(TextureMapperFactory, ARegisteredMakerReplacesAKind) {
  // A static counter lets the maker count its calls without a capture.
  static int made = 0;
  Register_Texture_Mapper_Maker(2, [](const INIClass&, const char*, unsigned stage) -> TextureMapperClass* {
    ++made;
    return new ScaleTextureMapperClass(Vector2(1, 1), stage);
  });
  // Code 2 now yields kind 8, the plain scale mapper, which shows that the table decides the kind.
  TextureMapperClass* m = Make(2, "");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(m->Mapper_ID(), 8u);
  m->Release_Ref();
  // A null maker empties the entry, and the code then makes nothing.
  Register_Texture_Mapper_Maker(2, nullptr);
  EXPECT_EQ(Make(2, ""), nullptr);
  // The table outlives this test, and others use code 2, so its usual normal-environment maker is
  // put back.
  Register_Texture_Mapper_Maker(2, [](const INIClass&, const char*, unsigned stage) -> TextureMapperClass* {
    return new NormalEnvMapperClass(stage);
  });
}

TEST(TextureMappers, LinearOffsetScrollsAgainstTheSignWrapsAndRestarts) {
  // The offset is not multiplied by the scale: with VScale 2 and -0.5 per second, v still moves by
  // only 0.05 in 100 ms.
  TextureMapperClass* m = Make(4, "UPerSec=1\nVPerSec=-0.5\nUOffset=0.25\nVScale=2", 1000);
  Expect_Near(At(m, 1000), Rows({1, 0, 0.25f, 0}, {0, 2, 0, 0}));
  // 100 ms: u moves by -0.1, v by +0.05.
  Expect_Near(At(m, 1100), Rows({1, 0, 0.15f, 0}, {0, 2, 0.05f, 0}));
  // 200 ms more: u = -0.05 wraps to 0.95.
  Expect_Near(At(m, 1300), Rows({1, 0, 0.95f, 0}, {0, 2, 0.15f, 0}));
  TextureMapperClass* copy = m->Clone();
  m->Reset();
  Expect_Near(At(m, 1300), Rows({1, 0, 0, 0}, {0, 2, 0, 0}));     // reset: from 0, not UOffset
  Expect_Near(At(copy, 1300), Rows({1, 0, 0.25f, 0}, {0, 2, 0, 0}));  // clone: from UOffset
  copy->Release_Ref();
  m->Release_Ref();

  // ClampFix stops at +-scale instead of wrapping.
  m = Make(4, "UPerSec=-1\nUScale=0.5\nClampFix=yes", 0);
  // Minus the speed times 0.4 s gives 0.4, still under the limit of 0.5 set by UScale. After 5 s
  // the offset would be 5 and is held at 0.5.
  Expect_Near(At(m, 400), Rows({0.5f, 0, 0.4f, 0}, {0, 1, 0, 0}));
  Expect_Near(At(m, 5000), Rows({0.5f, 0, 0.5f, 0}, {0, 1, 0, 0}));
  m->Release_Ref();

  // No Make call sets the clock here, so it must be set before the constructor runs. The offset is
  // then 0.5 - 2 * 0.1 = 0.3, and stage 7 becomes 1.
  TextureMapperClass::Set_Sync_Time(0);
  LinearOffsetTextureMapperClass values(Vector2(2, 0), Vector2(0.5f, 0), false, Vector2(1, 1), 7);
  EXPECT_EQ(values.Get_Stage(), 1u);
  Expect_Near(At(&values, 100), Rows({1, 0, 0.3f, 0}, {0, 1, 0, 0}));
}

TEST(TextureMappers, GridPlaysFramesForwardBackwardAndHolds) {
  struct Case {
    const char* args;
    std::vector<unsigned> frames;  // at 0, 100, 200, ... ms (10 fps)
  };
  // Log2Width 2 gives 4 * 4 = 16 frames. Last is the number of frames, not the final index:
  // Last=10 played backward runs from 9 to 0 and starts again at 9. Offset=2 in a 2 x 2 grid runs
  // 2, 3 and wraps to 0, and a rate of 0 holds the offset frame.
  const Case cases[] = {
      {"FPS=10\nLog2Width=2", {0, 1, 2, 3, 4, 5}},
      {"FPS=-10\nLog2Width=2", {15, 14, 13, 12}},
      {"FPS=-10\nLog2Width=2\nLast=10", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8}},
      {"FPS=10\nLog2Width=1\nOffset=2", {2, 3, 0, 1, 2}},
      {"FPS=0\nLog2Width=2\nOffset=6", {6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    auto* m = static_cast<GridTextureMapperClass*>(Make(7, c.args, 0));
    for (size_t i = 0; i < c.frames.size(); ++i) {
      // The matrix is thrown away; the call is there to advance the frame.
      At(m, uint32_t(i * 100));
      EXPECT_EQ(m->Get_Current_Frame(), c.frames[i]) << c.args << " step " << i;
    }
    m->Release_Ref();
  }
  // 16 frames by default with Log2Width 2; frame 5 is column 1, row 1; the remainder carries over.
  auto* m = static_cast<GridTextureMapperClass*>(Make(7, "FPS=10\nLog2Width=2", 0));
  EXPECT_EQ(m->Get_Last_Frame(), 16u);
  Expect_Near(At(m, 550), Rows({1, 0, 0.25f, 0}, {0, 1, 0.25f, 0}));
  At(m, 600);
  // At 550 ms five frames had passed with 50 ms left over. Those and the 50 ms since then make the
  // sixth frame.
  EXPECT_EQ(m->Get_Current_Frame(), 6u);
  // 1600 ms later: a whole turn of 16 frames, back at 6.
  At(m, 2200);
  EXPECT_EQ(m->Get_Current_Frame(), 6u);
  m->Reset();
  EXPECT_EQ(m->Get_Current_Frame(), 0u);
  // Turning to backward play moves straight to the last frame, 15, without waiting for time to
  // pass. The time per frame stays positive: 1000 / 5 = 200 ms.
  m->Set_Frame_Per_Second(-5);
  EXPECT_EQ(m->Get_Current_Frame(), 15u);
  EXPECT_EQ(m->Get_Ms_Per_Frame(), 200u);
  m->Release_Ref();
}

// Rates and sizes from material text that would divide by zero or shift past the word: refused or
// held to the nearest sound value, with a report where the text is plainly wrong.
TEST(TextureMappers, GridTakesHostileNumbersSafely) {
  {
    // At 5000 frames a second a frame lasts 0.2 ms, which would be 0 in whole milliseconds; it is
    // held at 1, so 3 ms reach frame 3.
    auto* m = static_cast<GridTextureMapperClass*>(Make(7, "FPS=5000\nLog2Width=1", 0));
    EXPECT_EQ(m->Get_Ms_Per_Frame(), 1u);
    At(m, 3);
    EXPECT_EQ(m->Get_Current_Frame(), 3u);
    m->Release_Ref();
  }
  {
    ReportCapture reports;
    auto* m = static_cast<GridTextureMapperClass*>(Make(7, "FPS=1\nLog2Width=40", 0));
    EXPECT_EQ(reports.Count(), 1u);
    // The frame count is the width squared, so 1 << 30 means the width was held at 1 << 15, a
    // count that still fits a 32-bit word. A negative Log2Width ends at the same limit.
    EXPECT_EQ(m->Get_Last_Frame(), 1u << 30);
    At(m, 5000);
    EXPECT_EQ(m->Get_Current_Frame(), 5u);
    m->Release_Ref();
    m = static_cast<GridTextureMapperClass*>(Make(7, "FPS=1\nLog2Width=-1", 0));
    EXPECT_EQ(m->Get_Last_Frame(), 1u << 30);
    m->Release_Ref();
  }
  for (const char* args : {"FPS=1e-30", "FPS=-1e-30\nLast=-1", "FPS=1e30\nLast=3\nOffset=-7", "FPS=nan"}) {
    TextureMapperClass* m = Make(7, args, 0);
    // The last step takes the clock back from 4000000000 to 7, so an unsigned difference wraps
    // round. No particular frame is expected, only finite offsets.
    for (uint32_t t : {0u, 10u, 4000000000u, 7u}) {
      const Matrix4 mat = At(m, t);
      EXPECT_TRUE(std::isfinite(mat[0][2]) && std::isfinite(mat[1][2])) << args;
    }
    m->Release_Ref();
  }
}

TEST(TextureMappers, RotateTurnsAboutTheCentre) {
  // Default speed: one turn in 10 s.
  TextureMapperClass* m = Make(8, "UCenter=0.5\nVCenter=0.5", 0);
  Expect_Near(At(m, 10000), Rows({1, 0, 0, 0}, {0, 1, 0, 0}), 1e-4f);
  // A quarter turn later: (u, v) -> (-(v - 0.5) + 0.5, (u - 0.5) + 0.5).
  const Matrix4 q = At(m, 12500);
  Expect_Near(q, Rows({0, -1, 1, 0}, {1, 0, 0, 0}), 1e-4f);
  // The centre maps to itself: u = -0.5 + 1 = 0.5 and v = 0.5.
  const Vector4 centre = q * Vector4(0.5f, 0.5f, 1, 0);
  EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
  m->Release_Ref();
  // Negative speeds stay in [0, 2 pi).
  m = Make(8, "Speed=-1\nUScale=2", 0);
  const Matrix4 back = At(m, 250);  // -quarter turn = 3/4 turn
  // The scale multiplies the rotated row, not the incoming u: UScale 2 doubles the whole first
  // row, giving u = 2v, and leaves v = -u alone.
  Expect_Near(back, Rows({0, 2, 0, 0}, {-1, 0, 0, 0}), 1e-4f);
  m->Release_Ref();
}

TEST(TextureMappers, SineStepAndZigZag) {
  TextureMapperClass* sine = Make(9, "UAmp=0.5\nUFreq=2\nVAmp=1\nVPhase=0.5", 0);
  // 125 ms: time = pi/4; u = 0.5 sin(pi/2), v = sin(pi/4 + pi/2).
  const Matrix4 s = At(sine, 125);
  EXPECT_NEAR(s[0][2], 0.5f, 1e-5f);
  // Phase counts in units of pi: 0.25 pi of time plus a VPhase of 0.5 gives 0.75 pi.
  EXPECT_NEAR(s[1][2], std::sin(0.75f * 3.1415927f), 1e-5f);
  sine->Release_Ref();

  TextureMapperClass* step = Make(10, "UStep=0.25\nSPS=4", 0);
  Expect_Near(At(step, 200), Rows({1, 0, 0, 0}, {0, 1, 0, 0}));
  // Four steps a second means one every 250 ms, so 260 ms have made the first step and 200 ms had
  // made none.
  Expect_Near(At(step, 260), Rows({1, 0, 0.25f, 0}, {0, 1, 0, 0}));
  Expect_Near(At(step, 1010), Rows({1, 0, 0.0f, 0}, {0, 1, 0, 0}));  // four steps in all: wrapped
  step->Release_Ref();
  TextureMapperClass* still = Make(10, "UStep=0.25", 0);  // SPS 0 never moves
  Expect_Near(At(still, 100000), Rows({1, 0, 0, 0}, {0, 1, 0, 0}));
  still->Release_Ref();

  // Period 2 s: grows for one second and shrinks for the next.
  TextureMapperClass* zz = Make(11, "UPerSec=1\nVPerSec=-0.5\nPeriod=-2", 0);
  // These are the distances at 500 ms intervals: up to 1 after one second, back to 0 after two,
  // then up again. The negative period acts as its size, and the offset follows the sign of the
  // speed, where the linear mapper runs against it.
  const float u_at[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.5f};
  for (int i = 0; i < 5; ++i) {
    const Matrix4 z = At(zz, uint32_t(500 * (i + 1)));
    EXPECT_NEAR(z[0][2], u_at[i], 1e-4f) << i;
    EXPECT_NEAR(z[1][2], -0.5f * u_at[i], 1e-4f) << i;
  }
  zz->Release_Ref();
}

TEST(TextureMappers, RandomJumpDrawsThreeFloatsPerJump) {
  // The mapper draws from the shared generator. Restarting it from the seed that the twin uses
  // keeps the two in step, so the expected values can be drawn here.
  TextureMapperTwister = TwisterRandomClass(SHARED_TWISTER_SEED);
  TextureMapperClass* m = Make(16, "FPS=2\nUPerSec=1", 0);
  TwisterRandomClass twin(SHARED_TWISTER_SEED);
  auto expect_draws = [&](const Matrix4& got, float drift) {
    const float angle = float(twin.Get_Float()) * 6.2831855f;
    // The order of the draws is part of what is tested: angle first, then u, then v. Each use of
    // this lambda takes three floats from the twin, just as the constructor and each jump take
    // three from the shared generator.
    const float u = float(twin.Get_Float()), v = float(twin.Get_Float());
    EXPECT_NEAR(got[0][0], std::cos(angle), 1e-5f);
    EXPECT_NEAR(got[1][0], std::sin(angle), 1e-5f);
    EXPECT_NEAR(got[0][2], std::fmod(drift + u, 1.0f), 1e-5f);
    EXPECT_NEAR(got[1][2], v, 1e-5f);
  };
  expect_draws(At(m, 100), 0.1f);  // no jump yet: the constructor's draws, drifted 100 ms
  // Two frames a second means a jump every 500 ms. The drift starts again at the jump, so it is
  // 0.1 and not 0.6.
  expect_draws(At(m, 600), 0.1f);  // one jump at 500 ms; 100 ms left over
  m->Release_Ref();
}

TEST(TextureMappers, EnvironmentAndFacingScroll) {
  TextureMapperClass* env = Make(1, "");
  // Half the component plus a half brings a vector's range of -1 to 1 into 0 to 1.
  Expect_Near(At(env, 0), Rows({0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0.5f}));
  env->Release_Ref();

  TextureMapperClass* facing = Make(17, "VPerSec=0.5\nVStart=0.25", 0);
  Expect_Near(At(facing, 1000), Rows({0, 0, 0.5f, 0.5f}, {0, 0, 0, 0.75f}));
  // V has gone from 0.25 by 0.5 a second to 1.25, which wraps to 0.25. It does not depend on the
  // vector at all, while u comes from z.
  Expect_Near(At(facing, 2000), Rows({0, 0, 0.5f, 0.5f}, {0, 0, 0, 0.25f}));
  TextureMapperClass* copy = facing->Clone();  // keeps the current V
  Expect_Near(At(copy, 2000), Rows({0, 0, 0.5f, 0.5f}, {0, 0, 0, 0.25f}));
  facing->Reset();
  // Reset goes to 0 and not to VStart, so it does not bring back the state the mapper was made in.
  Expect_Near(At(facing, 2000), Rows({0, 0, 0.5f, 0.5f}, {0, 0, 0, 0}));
  copy->Release_Ref();
  facing->Release_Ref();
}

// The tests below need a device to record what Apply sends, or a view and projection set in the
// wrapper.
class MapperDevice : public devtest::RecordingDevice {};
using devtest::Device_Texture_Matrix;

TEST_F(MapperDevice, ApplySendsMatrixSourceAndFlagsThroughTheCache) {
  // The stage belongs to the mapper, here 1, while the argument of Apply picks the vertex's
  // coordinate set, here 3.
  TextureMapperClass* scale = Make(6, "UScale=2", 0, 1);
  scale->Apply(3);
  Expect_Near(Device_Texture_Matrix(1), Rows({2, 0, 0, 0}, {0, 1, 0, 0}));
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(1, D3DTSS_TEXCOORDINDEX), 3u);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
  const size_t stage_calls = devtest::Calls("SetTextureStageState").size();
  scale->Apply(3);  // equal states: no stage-state call
  EXPECT_EQ(devtest::Calls("SetTextureStageState").size(), stage_calls);
  scale->Release_Ref();

  struct Source {
    int code;
    DWORD source, flags;
  };
  // The plain 2 in the row for code 4 is the coordinate set passed to Apply; the other rows
  // replace the vertex's coordinates with a vector generated in camera space. Code 3 sends three
  // components and has the device divide by the last, as a projection needs.
  const Source sources[] = {{1, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2},
                            {2, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2},
                            {3, D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
                            {4, 2, D3DTTFF_COUNT2},
                            {12, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2},
                            {13, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2},
                            {15, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2},
                            {19, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2},
                            {17, D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2}};
  for (const Source& s : sources) {
    TextureMapperClass* m = Make(s.code, "", 0);
    m->Apply(2);
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX), s.source) << s.code;
    EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_TEXTURETRANSFORMFLAGS), s.flags) << s.code;
    m->Release_Ref();
  }
  // The same kind reads the normal by default and the reflection vector once UseReflect is set.
  TextureMapperClass* reflect = Make(17, "UseReflect=1", 0);
  reflect->Apply(0);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX),
            DWORD(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
  reflect->Release_Ref();
}

TEST_F(MapperDevice, ScreenMapperScalesAndScrollsTheProjection) {
  Matrix4 p;
  p[0] = Vector4(2, 0, 0.5f, 0);
  p[1] = Vector4(0, 3, 0.25f, 0);
  p[2] = Vector4(0, 0, -1, -0.2f);
  p[3] = Vector4(0, 0, -1, 0);
  DX8Wrapper::Set_Projection(p, 0.1f, 100.0f);
  TextureMapperClass* m = Make(3, "UScale=0.5\nUOffset=0.25\nVOffset=0.5", 0);
  m->Apply(0);
  // The scale multiplies the whole first row, giving 2 * 0.5 = 1 and 0.5 * 0.5 = 0.25. The offset
  // is added as a multiple of the last row, whose z entry is -1, hence the subtraction; after the
  // divide by that row it becomes a constant shift of +0.25 in u and +0.5 in v.
  const Matrix4 want = Rows({1, 0, 0.25f - 0.25f, 0}, {0, 3, 0.25f - 0.5f, 0}, {0, 0, -1, -0.2f}, {0, 0, -1, 0});
  Expect_Near(Device_Texture_Matrix(0), want);
  m->Release_Ref();
}

// The axis kinds read world components whatever the camera's orientation: the view rotation is
// taken back out of the camera-space vector.
TEST_F(MapperDevice, AxisMappersUndoTheViewRotation) {
  Matrix3x4 camera_to_world;
  camera_to_world.Rotate_X(0.7f);
  camera_to_world.Rotate_Z(1.1f);
  Matrix3x4 world_to_camera;
  camera_to_world.Get_Orthogonal_Inverse(world_to_camera);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4(world_to_camera));

  const Vector3 world(0.2f, -0.6f, 0.7f);
  // This stands for what the device feeds the texture matrix: the world vector turned into camera
  // space.
  const Vector3 cam = world_to_camera.Rotate_Vector(world);
  struct Case {
    const char* axis;
    float u, v;
  };
  // The named axis is the one left out, its letter may be of either case, and without an argument
  // it is z.
  const Case cases[] = {{"Axis=x", world.y, world.z}, {"Axis=Y", world.x, world.z}, {"", world.x, world.y}};
  for (const Case& c : cases) {
    TextureMapperClass* m = Make(12, c.axis, 0);
    const Vector4 uv = At(m, 0) * Vector4(cam.x, cam.y, cam.z, 1.0f);
    EXPECT_NEAR(uv.x, 0.5f * c.u + 0.5f, 1e-5f) << c.axis;
    EXPECT_NEAR(uv.y, 0.5f * c.v + 0.5f, 1e-5f) << c.axis;
    m->Release_Ref();
  }
  // Grid axis: frame 5 of a 4x4 grid (column 1, row 1), axis Y: u from x, v from z within the cell.
  GridAxisNormalMapperClass grid(0.0f, 2, 0, 5, 1, 0);
  // Half of a quarter-wide cell is 0.125, so a component from -1 to 1 covers 0 to 0.25, and column
  // 1 adds another 0.25.
  const Vector4 uv = At(&grid, 0) * Vector4(cam.x, cam.y, cam.z, 1.0f);
  EXPECT_NEAR(uv.x, 0.125f * world.x + 0.125f + 0.25f, 1e-5f);
  EXPECT_NEAR(uv.y, 0.125f * world.z + 0.125f + 0.25f, 1e-5f);
  // With the view flagged identity, the rows stay in world form.
  DX8Wrapper::Set_View_Identity();
  Expect_Near(At(&grid, 0), Rows({0.125f, 0, 0, 0.375f}, {0, 0, 0.125f, 0.375f}));
  // Grid environment (16): the camera-space x, y land in the current cell.
  TextureMapperClass* ge = Make(14, "FPS=0\nLog2Width=1\nOffset=3", 0);
  // Frame 3 of a 2 x 2 grid is column 1, row 1: the scale is 0.5 / 2 = 0.25 and the offset 0.25 +
  // 0.5 = 0.75.
  Expect_Near(At(ge, 0), Rows({0.25f, 0, 0, 0.75f}, {0, 0.25f, 0, 0.75f}));
  ge->Release_Ref();
}

TEST_F(MapperDevice, BumpEnvironmentTurnsTheBumpMatrix) {
  QFMath::Init();
  // Half a turn per second, scale 2: a quarter turn after 500 ms.
  TextureMapperClass* m = Make(18, "BumpRotation=0.5\nBumpScale=2", 0, 0);
  TextureMapperClass::Set_Sync_Time(500);
  // Apply reads the clock itself, with no matrix asked for first. Half a turn a second for 0.5 s
  // is a quarter turn, so the scaled rotation is 0, -2, 2, 0.
  m->Apply(1);
  // Stage states are 32-bit words, so a float travels as its bit pattern and has to be cast back,
  // not converted.
  auto stage_float = [](D3DTEXTURESTAGESTATETYPE s) {
    return std::bit_cast<float>(DX8Wrapper::Get_DX8_Texture_Stage_State(0, s));
  };
  EXPECT_NEAR(stage_float(D3DTSS_BUMPENVMAT00), 0.0f, 1e-3f);
  EXPECT_NEAR(stage_float(D3DTSS_BUMPENVMAT01), -2.0f, 1e-3f);
  EXPECT_NEAR(stage_float(D3DTSS_BUMPENVMAT10), 2.0f, 1e-3f);
  EXPECT_NEAR(stage_float(D3DTSS_BUMPENVMAT11), 0.0f, 1e-3f);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(0, D3DTSS_TEXCOORDINDEX), 1u);
  m->Release_Ref();
}

// The fuzz entry over its seeds, cut short and with single bytes changed (the code byte among them,
// so every kind meets every other kind's text).
TEST(TextureMapperFactory, FuzzEntryOverItsSeeds) {
  const std::filesystem::path dir = std::filesystem::path(TESS_TEST_DATA) / "../../fuzz/corpus/mapper_args";
  int seeds = 0;
  // Broken text and unknown codes make reports, which are captured here and not checked.
  ReportCapture quiet;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Mapper_Args(b.data(), b.size()), 0);
    // The cuts run from no bytes at all up to one byte short of the seed.
    for (size_t cut = 0; cut < b.size(); ++cut) EXPECT_EQ(Tess_Fuzz_Mapper_Args(b.data(), cut), 0);
    // The first byte is the mapping code. The range runs past both ends of the table, and -2
    // arrives as the byte 254.
    for (int code = -2; code < 24; ++code) {
      std::vector<uint8_t> other = b;
      other[0] = uint8_t(code);
      EXPECT_EQ(Tess_Fuzz_Mapper_Args(other.data(), other.size()), 0);
    }
    for (size_t at = 1; at < b.size(); ++at) {
      // These bytes flip signs, enlarge numbers, put a zero inside the text, add a byte outside
      // ASCII and split lines.
      for (uint8_t v : {uint8_t('-'), uint8_t('9'), uint8_t(0), uint8_t(0xFF), uint8_t('\n')}) {
        std::vector<uint8_t> changed = b;
        changed[at] = v;
        EXPECT_EQ(Tess_Fuzz_Mapper_Args(changed.data(), changed.size()), 0);
      }
    }
  }
  // An empty folder would let the loop pass without testing anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace
