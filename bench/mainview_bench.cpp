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
// No library does this job, so the figures to read are the counters share_of_16ms (the frame's time
// as a share of a 60 Hz frame) and the crowded sector's ratio to the empty one. Each frame is finished (glFinish) inside its timing; the view ends its frame
// with the swap of the offscreen window, which waits for no display.
//
// Run: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_mainview

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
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
  explicit BenchSession(int32_t mode) : SpaceClientClass(nullptr) {
    NotStarted = false;
    ClientType = mode;
  }
};

BenchSession* Current = nullptr;

enum class Frame { EMPTY, SPACE, PLANET, CROWDED };

void Run(benchmark::State& state, Frame what) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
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
    double total = 0.0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      frame();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      total += seconds;
      state.SetIterationTime(seconds);
    }
    if (state.iterations() > 0) state.counters["share_of_16ms"] = total / double(state.iterations()) / 0.016;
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
  TheFileFactory = previous;
  Forget_Base_Asset_Files();
  Remove_Client_Engine_Hooks();
  plat::Set_Registry_Store_Path("");
}

void BM_Empty_Frame(benchmark::State& state) { Run(state, Frame::EMPTY); }
void BM_MainView_Space_Frame(benchmark::State& state) { Run(state, Frame::SPACE); }
void BM_MainView_Planet_Frame(benchmark::State& state) { Run(state, Frame::PLANET); }
void BM_MainView_Crowded_Sector_Frame(benchmark::State& state) { Run(state, Frame::CROWDED); }

}  // namespace

BENCHMARK(BM_Empty_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Space_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Planet_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainView_Crowded_Sector_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
