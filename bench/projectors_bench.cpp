// Shadows of the space scene through the 3D device on the software rasteriser (run headless with
// SDL_VIDEODRIVER=offscreen):
// - BM_Projectors_Frame: one frame's projector work for 200 shadow-casting tracks in view: finding
//   the visible targets, laying each projector on the targets it reaches (rendering its caster's
//   silhouette into its 64 x 64 target), and each target pushing and popping its passes around its
//   draw. The figure to read is the counter share_of_16ms.
// - BM_Projectors_Frame_Simple: the same with blob shadows (no silhouettes).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/proj_man.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_track.h"
#include "app/Client/world/zltscene.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/temp_folder.h"
#include "sample_gen/q3d_builder.h"

namespace {

constexpr int kTracks = 200;

void Run(benchmark::State& state, bool simple) {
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
    Q3DModel model;
    model.Name = "CRATE";
    model.Tree = Q3DTree("CRATE");
    Q3DMesh box = Make_Box({0, 0, 0}, {1, 1, 1});
    box.Name = "BODY";
    box.Container = "CRATE";
    model.Add_Part(box);
    ByteVector bytes;
    Encode_Model(model, bytes, nullptr);
    folder.Write_Bytes("CRATE.Q3D", bytes);
    // The blob of the simple shadows: a 64 x 64 grey picture, uncompressed.
    std::vector<uint8_t> blob(18, 0);
    blob[2] = 2;
    blob[12] = blob[14] = 64;
    blob[16] = 24;
    blob.insert(blob.end(), 64 * 64 * 3, 0x40);
    folder.Write_Bytes(ProjectorManagerClass::SHADOW_BLOB_TEXTURE, blob);
    folder.Write_Text("rs.ini", std::string("[0]\nRST_SHADOW_SOURCE=1\nRST_PROJECTION_TARGET=1\n") +
                                    (simple ? "RST_SIMPLE_SHADOW=1\n" : "") +
                                    "[0\\STATE0]\nTYPE=object\nOBJECT=CRATE\nFILE=CRATE.Q3D\nRS_STARTS_ENABLED=1\n");
    RenderStateListTableClass table;
    table.Load("rs.ini");
    auto* scene = new ZLTSceneClass;
    scene->Peek_Projector_Manager()->Set_Shadow_Direction(Vector3(0.6f, 0.0f, -0.8f));
    std::vector<RenderStateTrackClass*> tracks;
    // 20 x 10 crates, close enough that neighbours shadow each other, all in view.
    for (int i = 0; i < kTracks; ++i) {
      auto* track = new RenderStateTrackClass(table.Get(0));
      scene->Add_Render_Object(track);
      track->Set_Position(Vector3(float(i % 20) * 1.2f - 12.0f, float(i / 20) * 1.2f - 6.0f, float(i % 3) * 0.5f));
      tracks.push_back(track);
    }
    CameraClass* camera = new CameraClass;
    Matrix3x4 m;
    m.Camera_Look_At(Vector3(0, -5, 30), Vector3(0, 0, 0), 0.0f);
    camera->Set_Transform(m);
    uint32_t now = 1000;
    for (auto _ : state) {
      QF3D::Sync(now += 16);
      scene->Update_Projectors(camera);
      RenderContextClass context(*camera);
      for (RenderStateTrackClass* track : tracks) {
        if (TrackProjectionTargetClass* target = track->Peek_Projection_Target()) {
          target->Pre_Render(context);
          target->Post_Render(context);
        }
      }
    }
    state.counters["share_of_16ms"] =
        benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["setups"] = double(scene->Peek_Projector_Manager()->Get_Setup_Count());
    camera->Release_Ref();
    for (RenderStateTrackClass* track : tracks) track->Release_Ref();
    scene->Release_Ref();
  }
  QF3D::Shutdown();
  Remove_Client_Engine_Hooks();
}

void BM_Projectors_Frame(benchmark::State& state) { Run(state, false); }
void BM_Projectors_Frame_Simple(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_Projectors_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Projectors_Frame_Simple)->Unit(benchmark::kMillisecond)->UseRealTime();
