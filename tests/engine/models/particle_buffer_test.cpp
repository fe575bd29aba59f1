// Particle buffers: the ring and queue, the tracks and their random tables, the update cycle, the
// levels of detail and the tail colours of the line modes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/predlod.h"
#include "engine/models/particles/segline_renderer.h"
#include "particle_fixtures.h"

using namespace parttest;

namespace {

// Settings for one buffer, with defaults that hold every track constant, so a test sets only the
// fields it is about. Times here are in seconds, while the stamps given to Queue and Clock are in
// milliseconds: a lifetime of 1.0 ends at an age of 1000. The texture is a plain pointer, and the
// test that makes the texture releases it.
struct BufferSettings {
  unsigned size = 8;
  float lifetime = 1.0f;
  uint32_t mode = 0;
  ParticleVectorTrack color = Colors(Vector3(1, 1, 1));
  ParticleScalarTrack opacity = Scalar(1.0f);
  ParticleScalarTrack size_track = Scalar(0.5f);
  ParticleScalarTrack rotation = Scalar(0.0f);
  float start_angle = 0.0f;
  ParticleScalarTrack frame = Scalar(0.0f);
  ParticleScalarTrack blur = Scalar(0.0f);
  Vector3 acceleration{0, 0, 0};
  ShaderClass shader = ShaderClass::Preset_Additive;
  TextureClass* texture = nullptr;
};

// A new buffer, made with the engine clock at 0 (its updates count from there).
RefPtr<ParticleBufferClass> Make(const BufferSettings& s) {
  // This resets the engine clock as a side effect, so a test has to set its own frame after Make;
  // a Clock call before it has no lasting effect.
  Clock(0, 0);
  return RefPtr<ParticleBufferClass>::Adopt(new ParticleBufferClass(
      nullptr, s.size, s.color, s.opacity, s.size_track, s.rotation, s.start_angle, s.frame, s.blur, s.acceleration,
      s.lifetime, s.texture, s.shader, s.mode, 0, Q3DLinePropertiesStruct{}));
}

// Writes a record straight into the buffer's queue. The particle joins the ring only at the next
// Update_Bounding_Box, which judges its age by the stamp against the clock of that frame. All four
// fields are set, so nothing is left from whatever the slot held before.
void Queue(ParticleBufferClass& b, uint32_t stamp, const Vector3& at, const Vector3& velocity = Vector3(0, 0, 0),
           uint8_t group = 0) {
  NewParticleStruct& r = b.Next_Queue_Slot();
  r.TimeStamp = stamp;
  r.Position = at;
  r.Velocity = velocity;
  r.GroupID = group;
}

// The tests give each particle its own x, so these values tell which particles survive. They come
// in the order of Live_Slots, oldest first even when the ring has wrapped.
std::vector<float> Live_X(const ParticleBufferClass& b) {
  std::vector<float> xs;
  for (unsigned slot : b.Live_Slots()) xs.push_back(b.Peek_Position(slot).x);
  return xs;
}

}  // namespace

TEST(ParticleBuffer, TheRingKeepsTheNewestParticlesWhenItOverflows) {
  Clock(0, 0);
  BufferSettings s;
  s.size = 4;
  // Long enough that no particle dies of age, so only the overflow can remove one.
  s.lifetime = 10.0f;
  {
    // Six queued in one frame: the queue holds four, so the first two never enter.
    auto b = Make(s);
    for (int i = 1; i <= 6; ++i) Queue(*b, 0, Vector3(float(i), 0, 0));
    Clock(0, 10);
    b->Update_Bounding_Box();
    EXPECT_EQ(Live_X(*b), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(b->Get_Particle_Count(), 4u);
  }
  {
    // Four, then two more: the ring overwrites its two oldest; start is the third one admitted.
    auto b = Make(s);
    for (int i = 1; i <= 4; ++i) Queue(*b, 10, Vector3(float(i), 0, 0));
    Clock(0, 10);
    b->Update_Bounding_Box();
    for (int i = 5; i <= 6; ++i) Queue(*b, 20, Vector3(float(i), 0, 0));
    // Each frame begins where the last one ended, so the buffer sees an unbroken run of time.
    Clock(10, 20);
    b->Update_Bounding_Box();
    EXPECT_EQ(Live_X(*b), (std::vector<float>{3, 4, 5, 6}));
    // Particles 5 and 6 take slots 0 and 1, so the oldest survivor, 3, sits in slot 2 and the live
    // order is slots 2, 3, 0, 1.
    EXPECT_EQ(b->Get_Start(), 2u);
  }
}

TEST(ParticleBuffer, ParticlesTooOldOnArrivalAreDroppedWithoutHarmingTheRing) {
  Clock(0, 500);
  BufferSettings s;
  s.size = 2;
  s.lifetime = 1.0f;
  auto b = Make(s);
  Queue(*b, 500, Vector3(1, 0, 0));
  Queue(*b, 500, Vector3(2, 0, 0));
  Clock(500, 600);
  b->Update_Bounding_Box();
  ASSERT_EQ(Live_X(*b), (std::vector<float>{1, 2}));
  // The ring is full; a stale record must not count as the slot's new birth time.
  Queue(*b, 0, Vector3(9, 0, 0));
  // At 1050 the record stamped 0 is 1050 ms old, past the 1000 ms limit, while the two in the ring
  // are only 550 ms old and must stay.
  Clock(600, 1050);
  b->Update_Bounding_Box();
  EXPECT_EQ(Live_X(*b), (std::vector<float>{1, 2}));
  // Born at 500, both are exactly 1000 ms old here, so reaching the max age is already enough to
  // die.
  Clock(1050, 1500);
  b->Update_Bounding_Box();
  EXPECT_EQ(b->Get_Particle_Count(), 0u) << "both die at their max age";
}

TEST(ParticleBuffer, ParticlesMoveWithTheirVelocityAndAcceleration) {
  Clock(0, 0);
  BufferSettings s;
  s.acceleration = Vector3(0, -0.001f, 0);  // units per ms squared
  s.lifetime = 5.0f;
  auto b = Make(s);
  Queue(*b, 0, Vector3(0, 0, 0), Vector3(0.01f, 0.02f, 0));
  Clock(0, 100);
  b->Update_Bounding_Box();
  // The second frame is twice as long as the first, so the result must not depend on how the 300
  // ms are split.
  Clock(100, 300);
  b->Update_Bounding_Box();
  const unsigned slot = b->Live_Slots().at(0);
  const double t = 300.0;
  EXPECT_NEAR(b->Peek_Position(slot).x, 0.01 * t, 1e-4);
  // The exact motion gives 6 - 45 = -39. Moving each frame by its starting velocity alone would
  // give -14, and by its ending velocity alone -64, so the step has to include the half a t
  // squared term.
  EXPECT_NEAR(b->Peek_Position(slot).y, 0.02 * t - 0.0005 * t * t, 1e-4);
  EXPECT_NEAR(b->Peek_Velocity(slot).y, 0.02 - 0.001 * t, 1e-6);
  AlignedBoxClass box;
  b->Get_Local_Bounding_Box(box);
  EXPECT_NEAR(box.Center.x, 3.0, 1e-4);
  EXPECT_NEAR(box.Extent.x, 0.5, 1e-6) << "a single particle's box is its largest size";
}

TEST(ParticleBuffer, RandomPartsBelowTheirThresholdLeaveATrackConstant) {
  struct Case {
    Vector3 random;
    unsigned size;
    bool per_particle;
    // The expected table size is a power of two that covers the buffer, up to 32: 3 slots give 4,
    // 20 give 32 and 180 still give 32. A constant track reports 1.
    unsigned entries;
  } cases[] = {{{0.0037f, -0.0037f, 0.0037f}, 20, false, 1}, {{0.0038f, 0, 0}, 20, true, 32},
               {{0, 0, -0.5f}, 3, true, 4},                 {{0, 0.5f, 0}, 180, true, 32}};
  // The first two cases lie on either side of the threshold, 0.0037 and 0.0038. The others show
  // that one component is enough, whichever it is, and that a negative random part counts by its
  // magnitude.
  for (const Case& c : cases) {
    BufferSettings s;
    s.size = c.size;
    s.color = Colors(Vector3(0.5f, 0.5f, 0.5f), c.random);
    auto b = Make(s);
    // A null array means that one colour serves all particles, so code that reads the array has to
    // allow for null.
    EXPECT_EQ(b->Peek_Color_Array() != nullptr, c.per_particle) << c.random.x << " " << c.random.z;
    EXPECT_EQ(b->Get_Color_Random_Entries(), c.entries) << "buffer of " << c.size;
  }
}

TEST(ParticleBuffer, RandomTablesAreDrawnFromTheSharedGeneratorInOrder) {
  // The twister is shared by the whole program, so draws made by earlier tests would shift the
  // sequence; the reset has to come before the buffer is made.
  Reset_Generators();
  Clock(0, 0);
  BufferSettings s;
  // Four slots give random tables of four entries, which is why the checks below can index them
  // with slot & 3.
  s.size = 4;
  s.lifetime = 10.0f;
  s.color = Colors(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.25f, 0.125f));
  s.opacity = Scalar(0.5f, 0.25f);
  auto b = Make(s);
  for (int i = 0; i < 4; ++i) Queue(*b, 0, Vector3(0, 0, 0));
  Clock(0, 10);
  b->Update_Bounding_Box();
  b->Evaluate_Properties();

  // The same draws from a generator of our own: colour entries y, x, z, then the opacity table.
  TwisterRandomClass twister(4357);
  // Reading the bits as signed spreads the draws from -part to +part: 0x40000000 gives half of
  // part, 0x80000000 gives -part. The generator is captured by reference, so the colour and
  // opacity draws continue one sequence. Keep the order of the float operations, since the results
  // are compared exactly.
  auto draw = [&twister](float part) { return float(int32_t(twister.Next())) * part / 2147483648.0f; };
  Vector3 color_entries[4];
  for (Vector3& e : color_entries) {
    // One statement for each draw fixes their order; as arguments of a single constructor call,
    // C++ would leave the order open.
    e.y = draw(0.25f);
    e.x = draw(0.5f);
    e.z = draw(0.125f);
  }
  float alpha_entries[4];
  for (float& e : alpha_entries) e = draw(0.25f);
  for (unsigned slot : b->Live_Slots()) {
    const Vector3 expected = Vector3(0.5f, 0.5f, 0.5f) + color_entries[slot & 3];
    EXPECT_EQ(b->Peek_Color_Array()->Array[slot], expected) << "slot " << slot;
    EXPECT_EQ(b->Peek_Opacity_Array()->Array[slot], 0.5f + alpha_entries[slot & 3]) << "slot " << slot;
  }
}

TEST(ParticleBuffer, KeysPastTheMaxAgeAreDroppedAndTheTrackHeadsForThem) {
  BufferSettings s;
  s.lifetime = 1.0f;
  // The lifetime of 1 s falls between the two keys, at 0.5 s and 1.5 s.
  s.color = Colors(Vector3(0, 0, 0), Vector3(0, 0, 0), {0.5f, 1.5f}, {Vector3(1, 0, 0), Vector3(1, 1, 0)});
  auto b = Make(s);
  ParticleVectorTrack keys;
  b->Get_Color_Keys(keys);
  ASSERT_EQ(keys.Key_Count(), 2u);
  EXPECT_EQ(keys.KeyTimes[0], 0.5f);
  // The key beyond the end is replaced by one at the max age, holding the value the track would
  // have there: (1.0 - 0.5) / (1.5 - 0.5) = 0.5 of the way, so y rises from 0 to 0.5.
  EXPECT_EQ(keys.KeyTimes[1], 1.0f);
  EXPECT_EQ(keys.Values[0], Vector3(1, 0, 0));
  EXPECT_NEAR(keys.Values[1].y, 0.5f, 1e-6) << "half way to the dropped key";
}

TEST(ParticleBuffer, KeysInTheSameMillisecondGiveNoInfiniteSlopes) {
  Clock(0, 0);
  BufferSettings s;
  s.lifetime = 2.0f;
  // The first two keys both fall on millisecond 500, so a slope between them would divide by zero.
  s.color = Colors(Vector3(0, 0, 0), Vector3(0, 0, 0), {0.5f, 0.5004f, 1.0f},
                   {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)});
  // Here both keys fall on millisecond 0, together with the start value itself.
  s.size_track = Scalar(1.0f, 0.0f, {0.0f, 0.0002f}, {2.0f, 3.0f});
  s.rotation = Scalar(1.0f, 0.0f, {0.3f, 0.3f}, {2.0f, 4.0f});
  auto b = Make(s);
  // At time 1000 these stamps give ages of 1000, 700, 501, 500 and 300 ms, which are on, just
  // after and well to both sides of the coinciding keys.
  for (uint32_t stamp : {0u, 300u, 499u, 500u, 700u}) Queue(*b, stamp, Vector3(0, 0, 0));
  Clock(0, 1000);
  b->Update_Bounding_Box();
  // The property arrays are filled here from the ages that the update has left, so this has to
  // follow Update_Bounding_Box.
  b->Evaluate_Properties();
  for (unsigned slot : b->Live_Slots()) {
    const Vector3& c = b->Peek_Color_Array()->Array[slot];
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) << "slot " << slot;
    EXPECT_TRUE(std::isfinite(b->Peek_Size_Array()->Array[slot]));
  }
  EXPECT_TRUE(std::isfinite(b->Get_Max_Particle_Size()));
  // Rotation: 1 turn/s, then 2 at 0.3 s and 4 at 0.3 s; by 0.3 s the particle has turned 0.45.
  // After that it turns at 4 turns/s: aged 700 ms, 0.45 + 1.6 turns; aged 500 ms, 0.45 + 0.8.
  for (unsigned slot : b->Live_Slots()) {
    const uint32_t age = 1000 - b->Peek_Birth_Time(slot);
    const uint8_t turned = b->Peek_Orientation_Array()->Array[slot];
    if (age == 700) {
      // Orientation is kept in 256ths of a turn and wraps: 256 * 2.05 is cut to 524, which leaves
      // 12 in a byte. The cast goes through int because converting a floating value too large for
      // uint8_t directly is undefined.
      EXPECT_EQ(turned, uint8_t(int(256 * 2.05)));
    } else if (age == 500) {
      // 256 * 1.25 is 320, which wraps to 64, a quarter turn.
      EXPECT_EQ(turned, uint8_t(int(256 * 1.25)));
    }
  }
  ParticleVectorTrack keys;
  b->Get_Color_Keys(keys);
  for (const Vector3& v : keys.Values) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(ParticleBuffer, SizesStayAtLeastZeroAndTheLargestSizeCountsTheRandomPart) {
  Clock(0, 0);
  BufferSettings s;
  s.lifetime = 1.0f;
  // The size falls from 1 to -1 by 0.5 s. Even with the largest random part it is then at most
  // -0.75, so the check at 900 ms expects exactly 0 whatever was drawn.
  s.size_track = Scalar(1.0f, 0.25f, {0.5f}, {-1.0f});
  auto b = Make(s);
  // The largest size is the highest track value plus the full random part, 1 + 0.25, known before
  // any particle exists.
  EXPECT_FLOAT_EQ(b->Get_Max_Particle_Size(), 1.25f);
  Queue(*b, 0, Vector3(0, 0, 0));
  Clock(0, 900);
  b->Update_Bounding_Box();
  b->Evaluate_Properties();
  EXPECT_EQ(b->Peek_Size_Array()->Array[b->Live_Slots().at(0)], 0.0f);
}

TEST(ParticleBuffer, EachLevelOfDetailDrawsItsShareOfTheSlots) {
  Clock(0, 0);
  BufferSettings s;
  s.size = 16;
  s.lifetime = 10.0f;
  auto b = Make(s);
  for (int i = 0; i < 16; ++i) Queue(*b, 0, Vector3(float(i), 0, 0));
  Clock(0, 10);
  b->Update_Bounding_Box();
  bool all = false;
  EXPECT_EQ(b->Build_Visible_List(all), 16u);
  EXPECT_TRUE(all) << "a full ring at the finest level is handed over whole";

  b->Set_LOD_Level(12);  // threshold 4
  EXPECT_EQ(b->Get_Decimation_Threshold(), 4u);
  // Level 12 leaves out 4 of the 16 slots, here 1, 4, 6 and 7. They are scattered over the ring
  // rather than cut from one end, so the thinning does not fall on the oldest or newest particles
  // alone.
  const unsigned count = b->Build_Visible_List(all);
  EXPECT_FALSE(all);
  std::vector<uint32_t> listed(b->Peek_Visible_Indices(), b->Peek_Visible_Indices() + count);
  EXPECT_EQ(listed, (std::vector<uint32_t>{0, 2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15}));

  // Levels run from 0 to 16, and a request outside that range is brought to the nearest end.
  b->Set_LOD_Level(17);
  EXPECT_EQ(b->Get_LOD_Level(), 16);
  EXPECT_EQ(b->Build_Visible_List(all), 16u);
  b->Set_LOD_Level(-3);
  EXPECT_EQ(b->Build_Visible_List(all), 0u) << "the coarsest level draws nothing";
  b->Decrement_LOD();
  EXPECT_EQ(b->Get_LOD_Level(), 0) << "no level below the coarsest";
  b->Set_LOD_Level(16);
  // The value of -1 marks that there is no finer level to move to.
  EXPECT_EQ(b->Get_Value_If_Finer(), -1.0f);
  b->Increment_LOD();
  EXPECT_EQ(b->Get_LOD_Level(), 16);

  // A ring not yet full lists its particles in age order.
  auto partial = Make(s);
  for (int i = 0; i < 3; ++i) Queue(*partial, 0, Vector3(float(i), 0, 0));
  Clock(10, 20);
  partial->Update_Bounding_Box();
  EXPECT_EQ(partial->Build_Visible_List(all), 3u);
  EXPECT_FALSE(all);
}

TEST(ParticleBuffer, CostsFollowTheRenderModeAndTheLevel) {
  struct Case {
    uint32_t mode;
    unsigned size;
    // For 100 particles: one polygon each in mode 0, two in mode 1, 2 * 100 - 1 in mode 2, four in
    // mode 3 and eight in mode 4. Mode 7 is not a known mode and counts none.
    int polys_at_finest;
  } cases[] = {{0, 100, 100}, {1, 100, 200}, {2, 100, 199}, {3, 100, 400}, {4, 100, 800}, {7, 100, 0}};
  for (const Case& c : cases) {
    BufferSettings s;
    s.mode = c.mode;
    s.size = c.size;
    auto b = Make(s);
    EXPECT_EQ(b->Get_Num_Polys(), c.polys_at_finest) << "mode " << c.mode;
    b->Set_LOD_Level(0);
    EXPECT_EQ(b->Get_Cost(), 0.000001f) << "the coarsest level costs next to nothing";
  }
  BufferSettings s;
  auto b = Make(s);
  // There is one cost for each level from 0 to 16, and one value more: the first is the largest
  // float and the last is -1, so the two ends bound the list.
  float values[18], costs[17];
  EXPECT_EQ(b->Fill_LOD_Tables(4.0f, values, costs), 0);
  EXPECT_EQ(values[0], 3.4028235e38f);
  EXPECT_EQ(values[17], -1.0f);
  for (int j = 1; j < 17; ++j) {
    const float c = costs[j];
    // Each value is the benefit for its cost. With a cost of 8 the factor is 1 - 0.5 / 64 =
    // 0.9921875, and the value is 0.9921875 * 4 / 8, about 0.496. The guard keeps a cost near zero
    // out of the division by its square.
    const float f = c > 0.0001f ? 1.0f - 0.5f / (c * c) : 0.0f;
    EXPECT_EQ(values[j], f * 1.0f * 4.0f / c) << "level " << j;
  }
}

TEST(ParticleBuffer, LineModesChooseTheirTailColourFromShaderAndTexture) {
  TextureClass* texture = new TextureClass(4, 4, TF_A8R8G8B8);
  ShaderClass alpha_test = ShaderClass::Preset_Opaque;
  // With alpha testing on, the opaque preset is expected to join the alpha blend case, 3, and not
  // the untextured opaque one, 2.
  alpha_test.Set_Alpha_Test(1);
  struct Case {
    ShaderClass shader;
    TextureClass* texture;
    // The expected tail colour mode, not the render mode, which is 4 for all the cases.
    int mode;
  } cases[] = {{ShaderClass::Preset_Additive_Untextured, nullptr, 0},
               {ShaderClass::Preset_Screen_Unlit, nullptr, 0},
               {ShaderClass::Preset_Multiply_Unlit, nullptr, 1},
               {ShaderClass::Preset_Alpha_Blend_Untextured, nullptr, 3},
               {alpha_test, nullptr, 3},
               {ShaderClass::Preset_Opaque_Untextured, nullptr, 2},
               {ShaderClass::Preset_Additive, texture, 2}};
  for (const Case& c : cases) {
    BufferSettings s;
    s.mode = 4;
    s.shader = c.shader;
    s.texture = c.texture;
    auto b = Make(s);
    EXPECT_EQ(b->Choose_Tail_Color_Mode(), c.mode) << "shader " << std::hex << c.shader.Get_Bits();
    EXPECT_TRUE(b->Is_Always_Visible());
    ASSERT_NE(b->Peek_Tail_Position_Array(), nullptr);
  }
  // The settings hold only a plain pointer, so the test keeps its own reference until the last
  // buffer has gone.
  texture->Release_Ref();
}

TEST(ParticleBuffer, TailsTrailBehindByTheBlurTime) {
  Clock(0, 0);
  BufferSettings s;
  s.mode = 3;
  s.lifetime = 5.0f;
  s.blur = Scalar(0.05f);  // seconds
  auto b = Make(s);
  Queue(*b, 0, Vector3(0, 0, 0), Vector3(0.01f, 0, 0));
  Clock(0, 200);
  b->Update_Bounding_Box();
  b->Evaluate_Properties();
  const unsigned slot = b->Live_Slots().at(0);
  EXPECT_NEAR(b->Peek_Position(slot).x, 2.0f, 1e-5);
  // Velocity is per millisecond and blur is in seconds, so 0.05 becomes 50 ms: the head is at 2.0
  // and the tail 0.5 behind it, at 1.5.
  EXPECT_NEAR(b->Peek_Tail_Position_Array()->Array[slot].x, 2.0f - 0.01f * 50.0f, 1e-5);
}

TEST(ParticleBuffer, CopiesStartEmptyWithTheSameTracks) {
  Clock(0, 0);
  BufferSettings s;
  s.size = 6;
  // The random part makes the colour vary by particle; without it the track would be constant and
  // there would be no colour array to compare.
  s.color = Colors(Vector3(1, 0, 0), Vector3(0.5f, 0, 0));
  auto b = Make(s);
  Queue(*b, 0, Vector3(1, 0, 0));
  Clock(0, 10);
  // The update admits the queued particle, so the original has one alive when it is cloned and the
  // copy's count of 0 means something.
  b->Update_Bounding_Box();
  auto copy = RefPtr<ParticleBufferClass>::Adopt(static_cast<ParticleBufferClass*>(b->Clone()));
  EXPECT_EQ(copy->Get_Particle_Count(), 0u);
  EXPECT_EQ(copy->Get_LOD_Count(), 6) << "no more levels than slots";
  EXPECT_NE(copy->Peek_Color_Array(), nullptr);
  // Each buffer needs an array of its own, or evaluating one would overwrite the colours of the
  // other.
  EXPECT_NE(copy->Peek_Color_Array(), b->Peek_Color_Array());
  ParticleVectorTrack a, c;
  b->Get_Color_Keys(a);
  copy->Get_Color_Keys(c);
  EXPECT_EQ(a.Start, c.Start);
  EXPECT_EQ(a.Random, c.Random);
  ASSERT_NE(copy->Peek_Point_Group(), nullptr);
}

TEST(ParticleBuffer, RibbonsTakeTheirSettingsBoundedAndTexturesGoToTheRenderer) {
  Q3DLinePropertiesStruct props;
  props.SubdivisionLevel = 12;  // past the deepest level
  props.TextureTileFactor = 1e9f;
  BufferSettings s;
  s.mode = 2;
  s.size_track = Scalar(0.75f);
  // Built directly because Make passes default line properties, and this test needs its own.
  auto b = RefPtr<ParticleBufferClass>::Adopt(new ParticleBufferClass(
      nullptr, 8, s.color, s.opacity, s.size_track, s.rotation, 0.0f, s.frame, s.blur, Vector3(0, 0, 0), 1.0f,
      nullptr, ShaderClass::Preset_Additive, 2, 0, props));
  SegmentedLineRendererClass* line = b->Peek_Line_Renderer();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Get_Subdivision_Level(), SegmentedLineRendererClass::MAX_SUBDIVISION_LEVEL);
  EXPECT_LE(line->TextureTileFactor, SegmentedLineRendererClass::MAX_TILE_FACTOR);
  EXPECT_EQ(line->Width, 0.75f) << "the first size is the ribbon's width";

  TextureClass* texture = new TextureClass(4, 4, TF_A8R8G8B8);
  b->Set_Texture(texture);
  EXPECT_EQ(b->Peek_Texture(), texture);
  EXPECT_EQ(line->Peek_Texture(), texture);
  TextureClass* got = b->Get_Texture();
  EXPECT_EQ(got, texture);
  // Get_Texture hands out a reference that the caller must release, unlike Peek_Texture. The next
  // release gives up the one from creation.
  got->Release_Ref();
  texture->Release_Ref();
}

TEST(ParticleBuffer, VisibleBuffersRegisterWithTheOptimizerAndSmoothTheirScreenArea) {
  BufferSettings s;
  s.size = 16;
  s.lifetime = 10.0f;
  auto b = Make(s);
  for (int i = 0; i < 4; ++i) Queue(*b, 0, Vector3(float(i), 0, -10));
  Clock(0, 10);
  b->Update_Bounding_Box();
  CameraClass* camera = new CameraClass;

  // The optimizer's list is static, so whatever an earlier test left in it would upset the counts.
  PredictiveLODOptimizerClass::Clear();
  const int refs = b->Num_Refs();
  b->Register_With_LOD_Optimizer(camera);
  ASSERT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 1);
  EXPECT_EQ(b->Num_Refs(), refs + 1) << "the optimizer holds it for the view";
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Total_Cost(), b->Get_Cost());
  const float first = b->Get_Value();
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 3.4028235e38f);
  // The same view again: the smoothed area is this frame's tenth plus nine tenths of the last.
  b->Register_With_LOD_Optimizer(camera);
  // The smoothed area starts at zero. For a screen area A the first call gives 0.1 A and the
  // second 0.1 A + 0.09 A = 0.19 A, and the value grows in proportion, hence 1.9.
  EXPECT_NEAR(b->Get_Value() / first, 1.9f, 1e-4f);

  // Registering the same buffer twice makes two entries, as nothing filters out duplicates; a view
  // has to register each buffer once.
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 2);
  PredictiveLODOptimizerClass::Clear();
  b->Set_Hidden(true);
  b->Register_With_LOD_Optimizer(camera);
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 0) << "a hidden buffer takes no part";
  // Back at the starting count: Clear gave up both references, and the hidden buffer added none.
  EXPECT_EQ(b->Num_Refs(), refs);

  // Under a budget too small for every particle, the optimizer draws fewer of them.
  b->Set_Hidden(false);
  // Starting from the finest level makes half the current cost a budget that cannot be met without
  // dropping a level.
  b->Set_LOD_Level(16);
  b->Register_With_LOD_Optimizer(camera);
  PredictiveLODOptimizerClass::Optimize_LODs(b->Get_Cost() / 2.0f);
  EXPECT_LT(b->Get_LOD_Level(), 16);
  // Optimizing also empties the list, so buffers have to register again for the next view.
  EXPECT_EQ(PredictiveLODOptimizerClass::Get_Object_Count(), 0);
  camera->Release_Ref();
}
