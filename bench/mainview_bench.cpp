// The main view's frame on the generated sample sector (SESSION.MIX: settings.ini with its debris
// field, stars.ini, orbital0001.ini with its sun, land0001.ini, the backdrops, the ship and the
// station), through the 3D device on the software rasteriser at 800 x 600 (run headless with
// SDL_VIDEODRIVER=offscreen):
// - BM_MainView_Space_Frame: a space frame: time of day and the light rig, the backdrop, the star
//   field, the sun, the debris field and the world scene with the station and four ships.
// - BM_MainView_Planet_Frame: a planet frame over the sample land seen from above its flank, the sun
//   up: time of day, the terrain's patch levels and its lightmap step, the sky colour, the sun, the
//   land under fog and four ships (no debris field on a planet).
// - BM_Empty_Frame: begin, clear and end of a frame alone, to set against them.
// - BM_MainView_Crowded_Sector_Frame: the space frame of the sample sector with 500 ships spread
//   through it (a grid 2,000 wide around and ahead of the camera, so that the view culls some) and 50
//   effects (the sample glow effect's model, 8 units, over 50 of the ships). Before the objects come,
//   the same view's frames of the empty sector are timed in the same run; the counter
//   ratio_to_empty_sector is the crowded frame's mean time over the empty sector's.
// - BM_MainView_Crowd/<ships>/<sorting>: the space frame of the sample sector with 0, 125, 250, 500,
//   1,000 and 2,000 ships on the same grid as above (a glow over every tenth), with the engine's
//   settings of the program (argument 0: sorting off, static sort lists on, as the program starts the
//   engine) and with depth sorting on (argument 1: the engine's default, which the session's debug key
//   switches to). Beside the frame's time: the draws of the frame (draws), the triangles per draw
//   (triangles_per_draw) and, against the frame with no ships of the same settings, the time per
//   added draw (us_per_added_draw). After the usual output, a table of the same figures.
// No library does this job, so the figures to read are the counters share_of_16ms (the frame's time
// as a share of a 60 Hz frame), the crowded sector's ratio to the empty one and the crowd's table.
// Each frame is finished (glFinish) inside its timing. The runs go on the manual clock (16 ms a frame),
// as scripted runs do: the device's present then waits for no display, so no pacing is measured.
//
// Run: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_mainview

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/Client/client_hooks.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/basset.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "platform/d3d8/d3d8.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int32_t kShip = 2001, kStation = 3001, kGlow = 1142;  // base assets of the sample session set
constexpr int kCrowdShips = 500, kCrowdEffects = 50;
constexpr int kBaselineFrames = 60;

// A session that has started, in the mode the frame draws.
class BenchSession : public SpaceClientClass {
 public:
  explicit BenchSession(int32_t mode) : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    NotStarted = false;
    ClientType = mode;
  }
};

BenchSession* Current = nullptr;

enum class Frame { EMPTY, SPACE, PLANET, CROWDED, CROWD };

// The crowd's figures by (ships, sorting): mean frame seconds and draws, for the table after the run.
struct CrowdFigures {
  double Seconds = 0.0;
  double CpuSeconds = 0.0;  // of the thread that runs the frame (the rasteriser's threads not counted)
  double Draws = 0.0;
  double Triangles = 0.0;
};
std::map<std::pair<int, int>, CrowdFigures> Crowd;

double Thread_Cpu_Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The engine as the program starts it (the creator's display set-up), or with depth sorting on.
struct EngineSettings {
  explicit EngineSettings(bool sorting) {
    QF3D::Enable_Static_Sort_Lists(!sorting);
    QF3D::Enable_Sorting(sorting);
  }
  ~EngineSettings() {
    QF3D::Enable_Static_Sort_Lists(false);
    QF3D::Enable_Sorting(true);
  }
};

void Run(benchmark::State& state, Frame what) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  // Scripted time: 16 ms a frame, and presents that wait for no display.
  plat::Set_Manual_Clock(true, 20u * 3600u * 1000u);
  const int crowd_ships = what == Frame::CROWD ? int(state.range(0)) : 0;
  const bool crowd_sorting = what == Frame::CROWD && state.range(1) != 0;
  TempFolder folder;
  plat::Set_Registry_Store_Path(folder.File("registry.ini"));
  Install_Client_Engine_Hooks();
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory(TESS_SAMPLE_DIR "/Data/Mixfiles/");
  MixArchiveFactoryClass mix("SESSION.MIX", &disk);
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &mix;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  if (QF3D::Init(nullptr) != 0 || QF3D::Set_Device_Resolution(0, kWidth, kHeight, 32, 1) != 0) {
    state.SkipWithError("no 3D device");
  } else {
    std::unique_ptr<EngineSettings> settings;
    if (what == Frame::CROWD) settings = std::make_unique<EngineSettings>(crowd_sorting);
    auto assets = std::make_unique<ZLTAssetManager>();
    auto session = std::make_unique<BenchSession>(what == Frame::PLANET ? MainView::MODE_PLANET : MainView::MODE_SPACE);
    Current = session.get();
    ClientViewHooks hooks;
    hooks.Get_Client = [](void*) -> void* { return Current; };
    Set_Client_View_Hooks(hooks);
    int task = 0;
    auto* view = new MainView(&task);
    view->Init();
    view->Create_Interface();
    auto* camera = new CameraClass;
    camera->Set_Clip_Planes(1.0f, 30000.0f);
    view->Set_Camera(camera);
    // The sector's parameters as the sample server sends them: fog from 3,000 to 30,000.
    ServerParametersStruct& parameters = session->Get_Server_Parameters();
    parameters.FogNear = 3000.0f;
    parameters.FogFar = 30000.0f;
    parameters.LightBackdrop = true;
    // Out of the session's first view into the mode, as the server's client type does it.
    view->Change_Mode(SpaceClientClass::CLIENT_TYPE_SECONDARY, session->Get_Client_Type());
    view->Load_Sector(1);
    view->Set_Backdrop(-1);
    if (what == Frame::PLANET) view->Load_Land(1);

    // The station and four ships in front of the camera.
    std::vector<RenderObjClass*> objects;
    auto place = [&](int32_t asset, const Vector3& at) {
      RenderObjClass* robj = Create_Asset_Render_Obj(asset, view->Get_Base_Asset_Client(), 1.0f, Vector3(0, 0, 0));
      if (robj == nullptr) return;
      Matrix3x4 m = Matrix3x4::Identity;
      m.Set_Translation(at);
      robj->Set_Transform(m);
      view->Get_World_Scene()->Add_Render_Object(robj);
      objects.push_back(robj);
    };
    Matrix3x4 look;
    double empty_sector = 0.0;  // mean seconds of the empty sector's frame (the crowded run only)
    uint32_t now = 20u * 3600u * 1000u;  // the sample sun is up over the planet from 14 to 62 hours
    auto frame = [&] {
      now += 16;
      plat::Advance_Manual_Clock(16);
      QF3D::Sync(now);
      session->Set_Current_Time(now);
      if (what == Frame::EMPTY) {
        QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
        QF3D::End_Render(false);
      } else {
        view->Render_Frame();
      }
      glFinish();
    };
    if (what == Frame::CROWDED) {
      look.Camera_Look_At(Vector3(-1500, -300, 150), Vector3(2000, 0, 0), 0.0f);
      camera->Set_Transform(look);
      for (int i = 0; i < 20; ++i) frame();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kBaselineFrames; ++i) frame();
      empty_sector = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kBaselineFrames;
      // 20 x 25 ships, 100 apart across and 80 apart ahead, from behind the camera to far ahead; a
      // glow over every tenth.
      for (int i = 0; i < kCrowdShips; ++i) {
        const Vector3 at(-2000.0f + 80.0f * float(i / 20), -1000.0f + 100.0f * float(i % 20), 30.0f * float(i % 7) - 90.0f);
        place(kShip, at);
        if (i % (kCrowdShips / kCrowdEffects) == 0) place(kGlow, at + Vector3(0, 0, 20));
      }
    } else if (what == Frame::CROWD) {
      look.Camera_Look_At(Vector3(-1500, -300, 150), Vector3(2000, 0, 0), 0.0f);
      // The crowded sector's grid, 20 ships across, as many rows as the crowd needs (80 apart ahead).
      for (int i = 0; i < crowd_ships; ++i) {
        const Vector3 at(-2000.0f + 80.0f * float(i / 20), -1000.0f + 100.0f * float(i % 20), 30.0f * float(i % 7) - 90.0f);
        place(kShip, at);
        if (i % 10 == 0) place(kGlow, at + Vector3(0, 0, 20));
      }
    } else if (what == Frame::PLANET) {
      const Vector3 eye(-6000, -5000, 2600), target(0, 0, 900);
      look.Camera_Look_At(eye, target, 0.0f);
      for (int i = 0; i < 4; ++i) place(kShip, Vector3(-4000 + 400 * float(i), -3000 + 300 * float(i), 2000));
    } else {
      const Vector3 eye(-1500, -300, 150), target(2000, 0, 0);
      look.Camera_Look_At(eye, target, 0.0f);
      place(kStation, Vector3(2000, 0, 0));
      for (int i = 0; i < 4; ++i) place(kShip, Vector3(300 + 250 * float(i), -200 + 120 * float(i), 40 * float(i)));
    }
    camera->Set_Transform(look);

    for (int i = 0; i < 20; ++i) frame();  // buffers, textures and the first lightmap passes made once
    double total = 0.0, cpu = 0.0, draws = 0.0, triangles = 0.0;
    for (auto _ : state) {
      const double cpu_start = Thread_Cpu_Seconds();
      const auto start = std::chrono::steady_clock::now();
      frame();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpu += Thread_Cpu_Seconds() - cpu_start;
      total += seconds;
      state.SetIterationTime(seconds);
      draws += double(DX8Wrapper::Get_Last_Frame_Draw_Calls());
      triangles += double(DX8Wrapper::Get_Last_Frame_Polygons());
    }
    if (state.iterations() > 0) {
      const double n = double(state.iterations());
      state.counters["share_of_16ms"] = total / n / 0.016;
      state.counters["draws"] = draws / n;
      if (draws > 0.0) state.counters["triangles_per_draw"] = triangles / draws;
      if (what == Frame::CROWD) {
        CrowdFigures& f = Crowd[{crowd_ships, crowd_sorting ? 1 : 0}];
        f.Seconds = total / n;
        f.CpuSeconds = cpu / n;
        f.Draws = draws / n;
        f.Triangles = triangles / n;
        const auto none = Crowd.find({0, crowd_sorting ? 1 : 0});
        if (crowd_ships > 0 && none != Crowd.end() && f.Draws > none->second.Draws) {
          const double added = f.Draws - none->second.Draws;
          state.counters["us_per_added_draw"] = (f.Seconds - none->second.Seconds) * 1e6 / added;
          state.counters["cpu_us_per_added_draw"] = (f.CpuSeconds - none->second.CpuSeconds) * 1e6 / added;
        }
      }
    }
    if (what == Frame::CROWDED && state.iterations() > 0 && empty_sector > 0.0) {
      state.counters["ratio_to_empty_sector"] = total / double(state.iterations()) / empty_sector;
      state.counters["empty_sector_share_of_16ms"] = empty_sector / 0.016;
    }
    state.counters["objects"] = double(objects.size());
    state.counters["land"] = view->Peek_Land() != nullptr ? 1.0 : 0.0;
    for (RenderObjClass* robj : objects) {
      robj->Remove();
      robj->Release_Ref();
    }
    view->Shutdown();
    delete view;
    camera->Release_Ref();
    Set_Client_View_Hooks(ClientViewHooks{});
    session.reset();
    Current = nullptr;
    assets.reset();
  }
  if (QF3D::Is_Initted()) QF3D::Shutdown();
  plat::Set_Manual_Clock(false);
  TheFileFactory = previous;
  Forget_Base_Asset_Files();
  Remove_Client_Engine_Hooks();
  plat::Set_Registry_Store_Path("");
}

void BM_Empty_Frame(benchmark::State& state) { Run(state, Frame::EMPTY); }
void BM_MainView_Space_Frame(benchmark::State& state) { Run(state, Frame::SPACE); }
void BM_MainView_Planet_Frame(benchmark::State& state) { Run(state, Frame::PLANET); }
void BM_MainView_Crowded_Sector_Frame(benchmark::State& state) { Run(state, Frame::CROWDED); }
void BM_MainView_Crowd(benchmark::State& state) { Run(state, Frame::CROWD); }

}  // namespace

BENCHMARK(BM_Empty_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Space_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Planet_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Crowded_Sector_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
// The ship counts in rising order for each setting: each run's time per added draw is taken against
// the run without ships before it.
BENCHMARK(BM_MainView_Crowd)
    ->ArgsProduct({{0, 125, 250, 500, 1000, 2000}, {0, 1}})
    ->ArgNames({"ships", "sorting"})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Crowd.empty()) return 0;
  std::printf("\nThe crowd's frames (mean of the timed frames): ships, draws, triangles per draw, frame time (wall,\n"
              "and CPU of the frame's thread: the engine and the driver's calls, without the rasteriser's threads),\n"
              "and the time per draw added to the frame with no ships of the same settings.\n");
  std::printf("%-8s %6s %8s %10s %10s %10s %14s %14s\n", "sorting", "ships", "draws", "tris/draw", "frame ms",
              "cpu ms", "us/added draw", "cpu us/added");
  for (const auto& [key, f] : Crowd) {
    const auto none = Crowd.find({0, key.second});
    const bool added = key.first > 0 && none != Crowd.end() && f.Draws > none->second.Draws;
    const double n = added ? f.Draws - none->second.Draws : 1.0;
    const double per_draw = added ? (f.Seconds - none->second.Seconds) * 1e6 / n : 0.0;
    const double cpu_per_draw = added ? (f.CpuSeconds - none->second.CpuSeconds) * 1e6 / n : 0.0;
    std::printf("%-8s %6d %8.0f %10.1f %10.2f %10.2f %14.2f %14.2f\n", key.second ? "on" : "off", key.first, f.Draws,
                f.Draws > 0.0 ? f.Triangles / f.Draws : 0.0, f.Seconds * 1e3, f.CpuSeconds * 1e3, per_draw,
                cpu_per_draw);
  }
  return 0;
}
