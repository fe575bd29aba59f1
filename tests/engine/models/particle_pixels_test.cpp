// Particle emitters drawn headless through the OpenGL device, end to end: emitters in a scene start
// in the visibility pass, put their buffers into the scene, emit on the engine clock, and their
// particles show as squares, as a ribbon along the path of a moving emitter, and as prisms with
// tails, each in its colour where it should be.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "gl_view_fixture.h"
#include "particle_fixtures.h"

using namespace parttest;
using glview::Pixel;
using glview::Rgb;

namespace {

ParticleEmitterClass* Emitter(uint32_t mode, const Vector3& color, float size, const Vector3& velocity,
                              const ParticleScalarTrack& blur = Scalar(0.0f)) {
  return new ParticleEmitterClass(20.0f, 1, nullptr, velocity, nullptr, 0.0f, 0.0f, Colors(color), Scalar(1.0f),
                                  Scalar(size), Scalar(0.0f), 0.0f, Scalar(0.0f), blur, Vector3(0, 0, 0), 10.0f,
                                  nullptr, ShaderClass::Preset_Additive_Untextured, 0, mode, 0,
                                  Q3DLinePropertiesStruct{});
}

}  // namespace

TEST(GLParticles, EmittersInASceneDrawTheirParticlesHeadless) {
  glview::GLView view;
  ASSERT_TRUE(view.Ready());
  Clock(0, 0);

  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  ParticleEmitterClass* squares = Emitter(ParticleEmitterDefClass::RENDER_QUADS, Vector3(1, 0, 0), 0.6f, Vector3(0, 0, 0));
  squares->Set_Position(Vector3(-3, 2.2f, -10));
  ParticleEmitterClass* ribbon = Emitter(ParticleEmitterDefClass::RENDER_LINE, Vector3(0, 1, 0), 0.4f, Vector3(0, 0, 0));
  ribbon->Set_Position(Vector3(-2, 1, -10));
  // Flying right at 20 units per second with tails 0.1 s long.
  ParticleEmitterClass* prisms =
      Emitter(ParticleEmitterDefClass::RENDER_PRISMS, Vector3(0, 0, 1), 0.3f, Vector3(20, 0, 0), Scalar(0.1f));
  prisms->Set_Position(Vector3(-3, -2, -10));
  for (ParticleEmitterClass* e : {squares, ribbon, prisms}) scene->Add_Render_Object(e);

  std::vector<uint32_t> px;
  for (uint32_t frame = 1; frame <= 4; ++frame) {
    QF3D::Sync(frame * 100);
    ribbon->Set_Position(Vector3(float(frame) - 2.0f, 1, -10));
    ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
    QF3D::Render(scene, camera);
    if (frame == 4) {
      ASSERT_TRUE(view.Read(px));
    }
    QF3D::End_Render(true);
  }
  for (ParticleEmitterClass* e : {squares, ribbon, prisms}) {
    EXPECT_TRUE(e->Is_Active());
    ASSERT_NE(e->Peek_Particle_Buffer(), nullptr);
    EXPECT_EQ(e->Peek_Particle_Buffer()->Peek_Scene(), scene);
    EXPECT_GT(e->Peek_Particle_Buffer()->Get_Particle_Count(), 2u);
  }

  const Rgb square = Pixel(px, *camera, Vector3(-3, 2.2f, -10));
  EXPECT_GT(square.r, 200);
  EXPECT_LT(square.g + square.b, 30);
  EXPECT_EQ(Pixel(px, *camera, Vector3(-3, 3.0f, -10)).r, 0) << "above the squares";

  // Emitted along the path from x = -0.5 on; the trail reaches the emitter at x = 2.
  for (float x : {0.0f, 1.0f, 1.8f}) EXPECT_GT(Pixel(px, *camera, Vector3(x, 1, -10)).g, 150) << "ribbon at x " << x;
  EXPECT_EQ(Pixel(px, *camera, Vector3(0.5f, 1.6f, -10)).g, 0) << "above the ribbon";
  EXPECT_EQ(Pixel(px, *camera, Vector3(2.6f, 1, -10)).g, 0) << "past the emitter";
  EXPECT_EQ(Pixel(px, *camera, Vector3(-1.0f, 1, -10)).g, 0) << "before the first particle";

  const Rgb streak = Pixel(px, *camera, Vector3(-1.0f, -2, -10));
  EXPECT_GT(streak.b, 60) << "the prisms' streak";
  EXPECT_LT(streak.r + streak.g, 30);
  EXPECT_EQ(Pixel(px, *camera, Vector3(-1.0f, -2.8f, -10)).b, 0) << "beside the streak";

  scene->Remove_All_Render_Objects();
  for (ParticleEmitterClass* e : {squares, ribbon, prisms}) e->Release_Ref();
  camera->Release_Ref();
  scene->Release_Ref();
}
