// The radar's frame over a crowded sector:
// - BM_Radar_Frame: one RadarSystemClass::Update over 2,000 client objects (ships of every standing,
//   nav points, planets), with gutter and star-map consumers that only take what they are given: the
//   standings' tests, range tests, radar data and colours. The figure to read is share_of_16ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/motion/postate.h"
#include "engine/math/qfmath.h"

namespace {

constexpr int kObjects = 2000;

// Ignores the time argument throughout, so an object stands at the same point with zero velocity
// and rotation rate in each frame.
class StillState : public PositionalStateClass {
 public:
  explicit StillState(const Vector3& p) : Place(p) {}
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override {
    // Identity rotation plus the translation keeps this transform in agreement with Get_Position.
    Matrix3x4 m = Matrix3x4::Identity;
    m.Set_Translation(Place);
    return m;
  }
  Vector3 Get_Position(uint32_t) override { return Place; }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Vector3 Place;
};

int Taken = 0;

void BM_Radar_Frame(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count, so
  // setup has to tolerate being repeated.
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const RadarConsumerHooks previous = Get_Radar_Consumer_Hooks();
  RadarConsumerHooks hooks;
  // The lambdas capture nothing and ignore their void* argument; their one effect is the
  // namespace-scope count.
  hooks.Gutter_Add_Object = [](void*, RadarSystemDataCache&) { ++Taken; };
  hooks.Starmap_Update_Object = [](void*, RadarSystemDataCache&) { ++Taken; };
  Set_Radar_Consumer_Hooks(hooks);
  // The block below ends before the hooks are removed, so the radar, then the client it points to,
  // are destroyed while they are still installed.
  Install_Data_Binder_Hooks();
  {
    auto client = std::make_unique<SpaceClientClass>(nullptr, Absent_Session_Areas());
    client->Set_Player_ID(1);
    const int kinds[] = {0, 1, 2, 3, 11, 12};
    for (int i = 0; i < kObjects; ++i) {
      // Object 0 gets id 1, matching Set_Player_ID(1), and is forced to kind 1 where the cycle
      // would give 0.
      const int kind = i == 0 ? 1 : kinds[i % 6];
      auto* object = new ClientObjectClass(client->Get_Object_Session(), kind, i + 1);
      // Fifty to a row, 400 apart: object 1999 lands at (19600, 15600, 0).
      object->Set_Positional_State(
          std::make_unique<StillState>(Vector3(float(i % 50) * 400.0f, float(i / 50) * 400.0f, 0.0f)));
      object->Set_Radius(20.0f);
      object->Set_Relationship({i % 4, i % 7 == 0});
      if (kind == 11) DataBinder::Get_Navigation_Data(object, true)->Signature = 3000.0f;
      client->Add_Object(object);
    }
    RadarSystemClass radar(client.get());
    int gutter = 0;
    int starmap = 0;
    for (auto _ : state) {
      radar.Update(&gutter, &starmap, nullptr);
      benchmark::DoNotOptimize(Taken);
    }
    state.counters["shown"] = double(radar.Get_Shown_Count());
    // Inverting the rate gives time / (iterations * 0.016), so 800 microseconds a frame reads
    // 0.05.
    state.counters["share_of_16ms"] =
        benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  Remove_Data_Binder_Hooks();
  Set_Radar_Consumer_Hooks(previous);
}
BENCHMARK(BM_Radar_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
