// Particle emitters: period, bursts and limits, the emission step over a frame, the sources and the
// motion of the emitter, the life cycle in a scene with its buffer, and particle positions after a
// number of frames checked against the same motion computed here.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "particle_fixtures.h"
#include "tests/support/report_capture.h"

using namespace parttest;

namespace {

struct EmitterSettings {
  float rate = 20.0f;
  uint32_t burst = 3;
  std::unique_ptr<RandomVectorClass> volume;
  Vector3 velocity{0, 0, 0};
  std::unique_ptr<RandomVectorClass> velocity_random;
  float outward = 0.0f;
  float inherit = 0.0f;
  Vector3 acceleration{0, 0, 0};
  float lifetime = 2.0f;
  int max_emissions = 0;
  uint32_t mode = 0;
};

// A new emitter, made with the engine clock at 0 (its buffer's updates count from there).
ParticleEmitterClass* Make(EmitterSettings s) {
  Clock(0, 0);
  return new ParticleEmitterClass(s.rate, s.burst, std::move(s.volume), s.velocity, std::move(s.velocity_random),
                                  s.outward, s.inherit, Colors(Vector3(1, 1, 1)), Scalar(1.0f), Scalar(0.25f),
                                  Scalar(0.0f), 0.0f, Scalar(0.0f), Scalar(0.0f), s.acceleration, s.lifetime,
                                  nullptr, ShaderClass::Preset_Additive, s.max_emissions, s.mode, 0,
                                  Q3DLinePropertiesStruct{});
}

// One frame from `from` to `to`: the emitter emits, the buffer updates.
void Frame(ParticleEmitterClass& e, uint32_t from, uint32_t to) {
  Clock(from, to);
  e.Emit();
  e.Peek_Particle_Buffer()->Update_Bounding_Box();
}

}  // namespace

TEST(ParticleEmitter, RateBurstAndLifetimeSetThePeriodAndTheBufferSize) {
  struct Case {
    float rate;
    uint32_t burst;
    float lifetime;
    int max_emissions;
    uint32_t period;
    unsigned buffer;
  } cases[] = {
      {20.0f, 3, 2.0f, 0, 50, 180},   {0.0f, 1, 1.0f, 0, 1000, 2},   {-5.0f, 0, -1.0f, 0, 1000, 2},
      {20.0f, 3, 2.0f, 100, 50, 100}, {3.0f, 2, 0.0f, 0, 333, 12},  {1e9f, 2, 1.0f, 0, 1, ParticleBufferClass::MAX_BUFFER_SIZE},
      {std::nanf(""), 1, 1.0f, 0, 1000, 2},
  };
  ReportCapture reports;
  for (const Case& c : cases) {
    EmitterSettings s;
    s.rate = c.rate;
    s.burst = c.burst;
    s.lifetime = c.lifetime;
    s.max_emissions = c.max_emissions;
    ParticleEmitterClass* e = Make(std::move(s));
    EXPECT_EQ(e->Get_Emission_Period(), c.period) << "rate " << c.rate;
    ASSERT_NE(e->Peek_Particle_Buffer(), nullptr);
    EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Buffer_Size(), c.buffer) << "rate " << c.rate;
    e->Release_Ref();
  }
}

TEST(ParticleEmitter, HugeSettingsFromAFileStayBoundedAndTheEmissionEnds) {
  ReportCapture reports;
  EmitterSettings s;
  s.rate = 1e30f;
  s.burst = 0xFFFFFFFFu;
  s.lifetime = 1e30f;
  ParticleEmitterClass* e = Make(std::move(s));
  EXPECT_EQ(e->Get_Burst_Size(), ParticleEmitterClass::MAX_BURST_SIZE);
  EXPECT_EQ(e->Get_Emission_Period(), 1u);
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  EXPECT_EQ(b->Get_Buffer_Size(), ParticleBufferClass::MAX_BUFFER_SIZE);
  EXPECT_EQ(b->Get_Max_Age(), 0xFFFFFFFFu);
  EXPECT_TRUE(reports.Contains("burst"));
  e->Release_Ref();

  // A period of a millisecond with a modest burst: a frame of 3 ms emits two bursts and returns.
  EmitterSettings fast;
  fast.rate = 5000.0f;
  fast.burst = 2;
  e = Make(std::move(fast));
  Clock(0, 0);
  e->Restart();
  Frame(*e, 0, 3);
  EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Particle_Count(), 4u);
  e->Release_Ref();
}

TEST(ParticleEmitter, ALimitEndsTheRunAndRestartAllowsAnother) {
  SceneClass* scene = new SceneClass;
  EmitterSettings s;
  s.rate = 20.0f;
  s.burst = 4;
  s.max_emissions = 10;
  s.lifetime = 10.0f;
  ParticleEmitterClass* e = Make(std::move(s));
  Clock(0, 0);
  scene->Add_Render_Object(e);
  EXPECT_TRUE(e->Is_Idle()) << "added to a scene, not started";
  e->Restart();
  e->On_Frame_Update();
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  EXPECT_EQ(b->Peek_Scene(), scene) << "the first update puts the buffer in the emitter's scene";

  std::vector<unsigned> counts;
  uint32_t t = 0;
  for (int f = 0; f < 4; ++f, t += 50) {
    Frame(*e, t, t + 50);
    counts.push_back(b->Get_Particle_Count());
  }
  // The first frame fills the accumulator to exactly one period: no burst yet.
  EXPECT_EQ(counts, (std::vector<unsigned>{0, 4, 8, 10}));
  EXPECT_TRUE(e->Is_Complete());
  e->On_Frame_Update();
  bool on_release_list = false;
  for (MultiListIteratorClass it(scene->Peek_Release_List()); !it.Is_Done(); it.Next())
    on_release_list |= it.Get_Obj() == static_cast<MultiLinkObjectClass*>(e);
  EXPECT_TRUE(on_release_list);

  const uint8_t run = e->Get_Group_ID();
  e->Restart();
  EXPECT_FALSE(e->Is_Complete());
  EXPECT_EQ(e->Get_Remaining_Emissions(), 10);
  EXPECT_EQ(e->Get_Group_ID(), uint8_t(run + 1));
  EXPECT_EQ(b->Get_Current_Group_ID(), e->Get_Group_ID());
  Frame(*e, t, t + 50);
  Frame(*e, t + 50, t + 100);
  EXPECT_EQ(e->Get_Remaining_Emissions(), 2);
  EXPECT_EQ(b->Get_Particle_Count(), 10u) << "a buffer as large as the limit, full";
  scene->Release_Ref();
  e->Release_Ref();
}

TEST(ParticleEmitter, ALongStallEmitsOnlyWhatOneCycleOfTheBufferLeaves) {
  EmitterSettings s;  // period 50 ms, burst 3, buffer 180
  ParticleEmitterClass* e = Make(std::move(s));
  Clock(0, 0);
  e->Restart();
  Frame(*e, 0, 6500);
  // 6500 ms > 100 periods: gcd(180, 3) = 3, cycle 50 * 60 = 3000 ms, 500 ms left: nine bursts.
  EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Particle_Count(), 27u);
  // The same millisecond again: nothing has passed, nothing is emitted, nothing divides by zero.
  Frame(*e, 6500, 6500);
  EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Particle_Count(), 27u);
  // 50 ms were left over: the next 50 ms make one more burst.
  Frame(*e, 6500, 6550);
  EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Particle_Count(), 30u);
  e->Release_Ref();
}

TEST(ParticleEmitter, NewParticlesInheritTheEmittersMotion) {
  EmitterSettings s;  // period 50 ms
  s.burst = 1;
  s.inherit = 1.0f;
  ParticleEmitterClass* e = Make(std::move(s));
  Clock(0, 0);
  e->Restart();
  e->Set_Position(Vector3(10, 0, 0));
  Frame(*e, 0, 100);
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  ASSERT_EQ(b->Get_Particle_Count(), 1u);
  const unsigned slot = b->Live_Slots()[0];
  EXPECT_NEAR(b->Peek_Velocity(slot).x, 0.1f, 1e-7) << "10 units over 100 ms";
  // Emitted half way along the frame's motion at 50 ms, then moved for 50 ms.
  EXPECT_NEAR(b->Peek_Position(slot).x, 5.0f + 0.1f * 50.0f, 1e-5);
  e->Release_Ref();
}

TEST(ParticleEmitter, OutwardSpeedWithoutAnOffsetPointsAlongTheEmittersX) {
  EmitterSettings s;
  s.burst = 1;
  s.volume = std::make_unique<BoxRandomVectorClass>(Vector3(0, 0, 0));
  s.outward = 2.0f;  // units per second
  ParticleEmitterClass* e = Make(std::move(s));
  Matrix3x4 turned;
  turned.Rotate_Z(float(M_PI / 2));
  e->Set_Transform(turned);
  Clock(0, 0);
  e->Restart();
  Frame(*e, 0, 100);
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  ASSERT_GT(b->Get_Particle_Count(), 0u);
  const Vector3 v = b->Peek_Velocity(b->Live_Slots()[0]);
  EXPECT_NEAR(v.x, 0.0f, 1e-7);
  EXPECT_NEAR(v.y, 0.002f, 1e-7) << "local x turned onto world y";
  e->Release_Ref();
}

TEST(ParticleEmitter, PositionsAfterSomeFramesMatchTheMotionComputedHere) {
  Reset_Generators();
  EmitterSettings s;
  s.rate = 10.0f;  // a burst every 100 ms
  s.burst = 2;
  s.volume = std::make_unique<BoxRandomVectorClass>(Vector3(1, 2, 3));
  s.velocity = Vector3(0, 0, 10);
  s.velocity_random = std::make_unique<BoxRandomVectorClass>(Vector3(1, 1, 1));
  s.acceleration = Vector3(0, 0, -10);
  s.lifetime = 5.0f;
  ParticleEmitterClass* e = Make(std::move(s));
  e->Set_Position(Vector3(5, 0, 0));
  Clock(0, 0);
  e->Restart();
  for (uint32_t f = 1; f <= 6; ++f) Frame(*e, (f - 1) * 100, f * 100);

  // The same particles from a generator of our own: a burst of two at the end of every frame after
  // the first, stamped one period back; each draws its offset, then its velocity.
  PseudoDESRandomClass des(0, 0);
  auto draw = [&des] { return double(int32_t(des.Next())) / 2147483648.0; };
  struct Expected {
    double p[3], v[3];
    uint32_t stamp;
  };
  std::vector<Expected> expected;
  for (uint32_t f = 2; f <= 6; ++f) {
    for (int i = 0; i < 2; ++i) {
      Expected x{};
      x.stamp = f * 100 - 100;
      const double ox = draw() * 1, oy = draw() * 2, oz = draw() * 3;
      x.p[0] = 5 + ox;
      x.p[1] = oy;
      x.p[2] = oz;
      x.v[0] = draw() * 0.001;
      x.v[1] = draw() * 0.001;
      x.v[2] = draw() * 0.001 + 0.01;
      expected.push_back(x);
    }
  }
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  const std::vector<unsigned> slots = b->Live_Slots();
  ASSERT_EQ(slots.size(), expected.size());
  const double now = 600.0, a = -10.0 / 1e6;
  for (size_t i = 0; i < slots.size(); ++i) {
    const Expected& x = expected[i];
    const double t = now - x.stamp;
    const Vector3& p = b->Peek_Position(slots[i]);
    EXPECT_EQ(b->Peek_Birth_Time(slots[i]), x.stamp);
    EXPECT_NEAR(p.x, x.p[0] + x.v[0] * t, 1e-4) << "particle " << i;
    EXPECT_NEAR(p.y, x.p[1] + x.v[1] * t, 1e-4) << "particle " << i;
    EXPECT_NEAR(p.z, x.p[2] + x.v[2] * t + a * t * t / 2, 1e-4) << "particle " << i;
    EXPECT_EQ(b->Peek_Group_ID(slots[i]), 1);
  }
  e->Release_Ref();
}

TEST(ParticleEmitter, TheBufferOutlivesItsEmitterUntilTheLastParticleDies) {
  SceneClass* scene = new SceneClass;
  EmitterSettings s;
  s.lifetime = 1.0f;
  ParticleEmitterClass* e = Make(std::move(s));
  Clock(0, 0);
  scene->Add_Render_Object(e);
  e->Restart();
  e->On_Frame_Update();
  ParticleBufferClass* b = e->Peek_Particle_Buffer();
  b->Add_Ref();
  Frame(*e, 0, 100);
  ASSERT_GT(b->Get_Particle_Count(), 0u);
  scene->Remove_Render_Object(e);
  e->Release_Ref();  // the emitter is gone

  EXPECT_FALSE(b->Is_Complete()) << "particles still alive";
  EXPECT_EQ(b->Peek_Scene(), scene);
  Clock(100, 1200);
  b->On_Frame_Update();
  b->Update_Bounding_Box();
  EXPECT_TRUE(b->Is_Complete());
  b->On_Frame_Update();
  bool on_release_list = false;
  for (MultiListIteratorClass it(scene->Peek_Release_List()); !it.Is_Done(); it.Next())
    on_release_list |= it.Get_Obj() == static_cast<MultiLinkObjectClass*>(b);
  EXPECT_TRUE(on_release_list);
  b->Release_Ref();
  scene->Release_Ref();
}

TEST(ParticleEmitter, ClonesEmitOnceTheyAreInAScene) {
  SceneClass* scene = new SceneClass;
  EmitterSettings s;
  ParticleEmitterClass* e = Make(std::move(s));
  auto* clone = static_cast<ParticleEmitterClass*>(e->Clone());
  EXPECT_TRUE(clone->Is_Active());
  ASSERT_NE(clone->Peek_Particle_Buffer(), nullptr);
  EXPECT_NE(clone->Peek_Particle_Buffer(), e->Peek_Particle_Buffer());
  Clock(0, 0);
  clone->On_Frame_Update();
  EXPECT_EQ(clone->Peek_Particle_Buffer()->Peek_Scene(), nullptr) << "not in a scene yet";
  scene->Add_Render_Object(clone);
  clone->On_Frame_Update();
  EXPECT_EQ(clone->Peek_Particle_Buffer()->Peek_Scene(), scene);
  Frame(*clone, 0, 200);
  EXPECT_GT(clone->Peek_Particle_Buffer()->Get_Particle_Count(), 0u);
  scene->Remove_All_Render_Objects();
  clone->Release_Ref();
  e->Release_Ref();
  scene->Release_Ref();
}

TEST(ParticleEmitter, ASuspendedEmitterMakesNoParticlesUntilResumed) {
  EmitterSettings s;
  s.rate = 20.0f;
  s.burst = 1;
  s.lifetime = 10.0f;
  ParticleEmitterClass* e = Make(std::move(s));
  Clock(0, 0);
  e->Restart();
  e->Set_Suspended(true);
  Frame(*e, 0, 100);
  Frame(*e, 100, 200);
  EXPECT_EQ(e->Peek_Particle_Buffer()->Get_Particle_Count(), 0u);
  e->Set_Suspended(false);
  // Resuming emits for the frame that follows, not for the 200 ms spent suspended (four bursts).
  Frame(*e, 200, 300);
  EXPECT_GE(e->Peek_Particle_Buffer()->Get_Particle_Count(), 1u);
  EXPECT_LE(e->Peek_Particle_Buffer()->Get_Particle_Count(), 2u);
  e->Release_Ref();
}
