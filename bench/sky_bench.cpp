// The sky of the space scene through the 3D device on the software rasteriser (run headless with
// SDL_VIDEODRIVER=offscreen), 800 x 600:
// - BM_Debris_Frame: one frame of a debris field dense enough to fill its 10,000 particles: the
//   lattice walk, the fade and hash of every cell, and the point batch's draw; BM_Debris_Frame_Lines
//   the same as line prisms streaking along a drift.
// - BM_Debris_Particles: the field's own part of that frame, the particles made without a device.
// - BM_Stars_Frame: one frame of a star field at a full budget of 10,000 stars (6,000 triangles and
//   2,000 quads): the turn of every position into the camera frame and the point batches' draws.
// The figure to read is the counter share_of_16ms; BM_Empty_Frame gives the frame's own cost (begin,
// clear and end without present) to set against them. Each frame is finished (glFinish) inside its
// timing and not presented, so no wait for the display is counted.
//
// Run: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_sky

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/stars.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/temp_folder.h"

namespace {

enum class Sky { NOTHING, DEBRIS_POINTS, DEBRIS_LINES, STARS };

void Run(benchmark::State& state, Sky what) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  Install_Client_Engine_Hooks();
  TempFolder folder;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  if (QF3D::Init(nullptr) != 0 || QF3D::Set_Device_Resolution(0, 800, 600, 32, 1) != 0) {
    state.SkipWithError("no 3D device");
    Remove_Client_Engine_Hooks();
    return;
  }
  {
    auto assets = std::make_unique<ZLTAssetManager>();
    folder.Write_Text("stars.ini",
                      "[Default\\0]\nNumStars=6000\nMinSize=0.2\nMaxSize=0.6\n"
                      "[Default\\1]\nNumStars=2000\nQuads=1\nMinSize=0.4\nMaxSize=1.0\nQMCOffset=6000\n");
    auto* scene = new SceneClass;
    RenderObjClass* sky = nullptr;
    DebrisFieldClass* debris = nullptr;
    if (what == Sky::STARS) {
      auto* stars = new StarFieldClass(10000);
      stars->Load_Sector(1);
      sky = stars;
    } else if (what != Sky::NOTHING) {
      debris = new DebrisFieldClass(25.0f, 0.5f, 0.0f, 900.0f, 0.8f, 0.8f, 0.9f, 1.0f, true, nullptr, 0.8f, 0.2f,
                                    what == Sky::DEBRIS_LINES ? 3u : 0u, 0, 20.0f);
      sky = debris;
    }
    if (sky != nullptr) scene->Add_Render_Object(sky);
    CameraClass* camera = new CameraClass;
    camera->Set_Clip_Planes(1.0f, 5000.0f);
    Matrix3x4 m;
    m.Camera_Look_At(Vector3(0, 0, 0), Vector3(1, 0.2f, 0.1f), 0.0f);
    camera->Set_Transform(m);
    uint32_t now = 1000;
    float drift = 0.0f;
    auto frame = [&] {
      QF3D::Sync(now += 16);
      if (debris != nullptr) debris->Set_Offset(Vector3(drift += 3.0f, 0.0f, 0.0f));
      QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
      QF3D::Render(scene, camera);
      QF3D::End_Render(false);
      glFinish();
    };
    frame();  // buffers and tables made once
    double total = 0.0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      frame();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      total += seconds;
      state.SetIterationTime(seconds);
    }
    if (state.iterations() > 0) state.counters["share_of_16ms"] = total / double(state.iterations()) / 0.016;
    if (debris != nullptr) state.counters["particles"] = double(debris->Get_Count());
    if (what == Sky::STARS) state.counters["stars"] = double(static_cast<StarFieldClass*>(sky)->Get_Cost());
    camera->Release_Ref();
    if (sky != nullptr) sky->Release_Ref();
    scene->Release_Ref();
  }
  QF3D::Shutdown();
  Remove_Client_Engine_Hooks();
}

// The field's own part of a debris frame: the lattice walk, fade and hash of 10,000 particles, with no
// device to hand them to.
void BM_Debris_Particles(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  auto* debris = new DebrisFieldClass(25.0f, 0.5f, 0.0f, 900.0f, 0.8f, 0.8f, 0.9f, 1.0f, true, nullptr, 0.8f, 0.2f, 0u, 0,
                                      20.0f);
  CameraClass* camera = new CameraClass;
  camera->Set_Clip_Planes(1.0f, 5000.0f);
  Matrix3x4 m;
  m.Camera_Look_At(Vector3(0, 0, 0), Vector3(1, 0.2f, 0.1f), 0.0f);
  camera->Set_Transform(m);
  RenderContextClass context(*camera);
  float drift = 0.0f;
  double total = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    debris->Set_Offset(Vector3(drift += 3.0f, 0.0f, 0.0f));
    debris->Render(context);
    benchmark::DoNotOptimize(debris->Get_Count());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["particles"] = double(debris->Get_Count());
  if (state.iterations() > 0) state.counters["share_of_16ms"] = total / double(state.iterations()) / 0.016;
  camera->Release_Ref();
  debris->Release_Ref();
}

void BM_Empty_Frame(benchmark::State& state) { Run(state, Sky::NOTHING); }
void BM_Debris_Frame(benchmark::State& state) { Run(state, Sky::DEBRIS_POINTS); }
void BM_Debris_Frame_Lines(benchmark::State& state) { Run(state, Sky::DEBRIS_LINES); }
void BM_Stars_Frame(benchmark::State& state) { Run(state, Sky::STARS); }

}  // namespace

BENCHMARK(BM_Debris_Particles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Empty_Frame)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Debris_Frame)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Debris_Frame_Lines)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Stars_Frame)->Unit(benchmark::kMillisecond)->UseManualTime();
