// Effects of the space scene, processed as the session's frame step does:
// - BM_Effects_Frame: one frame of 1,000 running effects on 100 moving objects: 400 glows that follow
//   their object, 400 beams between two objects (offsets, growth, the player's near-plane bend for
//   those that touch the player's ship) and 200 straight seekers flying between objects. The figure
//   to read is the counter share_of_16ms. There is no well-known library doing this job, so the
//   figure is a share of a 60 Hz frame rather than a ratio against one.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_line.h"
#include "app/Client/world/eff_robj.h"
#include "app/Client/world/eff_seek.h"
#include "engine/core/camera.h"
#include "engine/core/nullobj.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "engine/math/qfmath.h"
#include "tests/app/Client/world/world_fakes.h"

namespace {

constexpr int kObjects = 100;
constexpr int kGlows = 400;
constexpr int kBeams = 400;
constexpr int kSeekers = 200;

class BenchClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override { return Table.Find_Object(game_id); }
  bool Remove_Object(int32_t game_id) override { return Table.Remove_Object(game_id); }
  uint32_t Get_Client_Time() const override { return Table.Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return 0; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  worldtest::FakeClient Table;
};

void BM_Effects_Frame(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  BenchClient client;
  std::vector<worldtest::FakeObject*> objects;
  for (int i = 0; i < kObjects; ++i) {
    worldtest::FakeObject* o = client.Table.Add(i);
    o->ScaleValue = 2.0f + float(i % 5);
    o->Place = worldtest::Translation(float(i % 10) * 40.0f, float(i / 10) * 40.0f, 0.0f);
    objects.push_back(o);
  }
  auto* scene = new SceneClass();
  auto* camera = new CameraClass();
  Matrix3x4 view;
  view.Camera_Look_At(Vector3(-20, 180, 30), Vector3(200, 180, 0), 0.0f);
  camera->Set_Transform(view);
  camera->Set_Clip_Planes(1.0f, 5000.0f);

  std::vector<EffectObjectClass*> effects;
  for (int i = 0; i < kGlows; ++i) {
    auto* model = new NullRenderObjClass();
    auto* glow = new RObjEffectClass(&client, i, 0, INFINITE_DURATION, 0, model);
    model->Release_Ref();
    glow->Set_Flag(RObjEffectClass::FLAG_IN_FRONT_OF_OBJECT | RObjEffectClass::FLAG_FACE_CAMERA, true);
    glow->Set_Source_Object_ID(i % kObjects);
    effects.push_back(glow);
  }
  for (int i = 0; i < kBeams; ++i) {
    auto* line = new SegmentedLineClass();
    line->Set_Width(0.5f);
    auto* beam = new LineEffectClass(&client, kGlows + i, 0, 60000, 0, line, 1.0f, 1.0f, 500, 500, 0.5f, 0.5f);
    line->Release_Ref();
    beam->Set_Source_Object_ID(i % kObjects);
    beam->Set_Target_Object_ID((i * 7 + 3) % kObjects);
    effects.push_back(beam);
  }
  for (int i = 0; i < kSeekers; ++i) {
    auto* model = new NullRenderObjClass();
    auto* seeker = new StraightSeekEffectClass(&client, kGlows + kBeams + i, 0, 60000, 0, model);
    model->Release_Ref();
    seeker->Set_Source_Object_ID(i % kObjects);
    seeker->Set_Target_Object_ID((i * 13 + 1) % kObjects);
    effects.push_back(seeker);
  }
  for (EffectObjectClass* e : effects) {
    e->Set_Scene(scene);
    e->Set_Camera(camera);
  }
  uint32_t now = 0;
  for (auto _ : state) {
    client.Table.Time = (now += 16) % 50000;
    // The objects move a little each frame, so every effect has new places to follow.
    for (worldtest::FakeObject* o : objects) o->Place.Set_Translation(o->Place.Get_Translation() + Vector3(0.1f, 0, 0));
    for (EffectObjectClass* e : effects) benchmark::DoNotOptimize(e->Process());
  }
  state.counters["share_of_16ms"] =
      benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["effects"] = double(effects.size());
  for (EffectObjectClass* e : effects) e->Destroy();
  camera->Release_Ref();
  scene->Release_Ref();
}

}  // namespace

BENCHMARK(BM_Effects_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
