// The physics sweep list (PxList) against Bullet's axis-sweep broadphase (btAxisSweep3) on the same
// work in the same run: 1,000 boxes of sizes 1 to 3 in a cube of 200 units, every box moved each
// frame by its own velocity (bouncing off the cube's walls), every overlapping pair kept up to date.
// One iteration is one frame of 1,000 moves. Before timing, both sides must agree on the number of
// overlapping pairs after the same frames (Bullet's rounding may add near misses). After the usual output come the ratios (Bullet's time /
// ours, medians of interleaved repetitions).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/shared/physics/px.h"
#include "tests/support/peer_ratio.h"

namespace {

constexpr int BOXES = 1000;
constexpr float WORLD = 200.0f;

struct Mover {
  float Low[3];
  float Size[3];
  float Vel[3];
};

std::vector<Mover> Make_Movers() {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(0.0f, WORLD - 3.0f), size(1.0f, 3.0f), vel(-0.5f, 0.5f);
  std::vector<Mover> movers(BOXES);
  for (Mover& m : movers) {
    for (int a = 0; a < 3; ++a) {
      m.Low[a] = pos(rng);
      m.Size[a] = size(rng);
      m.Vel[a] = vel(rng);
    }
  }
  return movers;
}

void Move(Mover& m) {
  for (int a = 0; a < 3; ++a) {
    m.Low[a] += m.Vel[a];
    if (m.Low[a] < 0.0f || m.Low[a] + m.Size[a] > WORLD) {
      m.Vel[a] = -m.Vel[a];
      m.Low[a] += 2.0f * m.Vel[a];
    }
  }
}

// A box that counts its overlapping neighbours.
class CountingBox : public PxBox {
 public:
  explicit CountingBox(int64_t* pairs) : PxBox(nullptr), Pairs(pairs) {
    Set_Type(1);
    Set_Interest(1, 1);
  }
  void On_Enter(PxBox*) override { ++*Pairs; }
  void On_Exit(PxBox*) override { --*Pairs; }
  int64_t* Pairs;
};

struct OurWorld {
  OurWorld() : Movers(Make_Movers()) {
    for (const Mover& m : Movers) {
      Boxes.push_back(std::make_unique<CountingBox>(&Pairs));
      Place(*Boxes.back(), m);
      List.Insert(Boxes.back().get());
    }
  }
  ~OurWorld() {
    for (auto& b : Boxes) List.Remove(b.get());
  }
  static void Place(PxBox& b, const Mover& m) {
    b.Set_Corners(Vector3(m.Low[0], m.Low[1], m.Low[2]),
                  Vector3(m.Low[0] + m.Size[0], m.Low[1] + m.Size[1], m.Low[2] + m.Size[2]));
  }
  void Frame() {
    for (size_t i = 0; i < Movers.size(); ++i) {
      Move(Movers[i]);
      Place(*Boxes[i], Movers[i]);
    }
  }
  // Each pair is counted once from each side.
  int64_t Pair_Count() const { return Pairs / 2; }

  int64_t Pairs = 0;
  PxList List;
  std::vector<Mover> Movers;
  std::vector<std::unique_ptr<CountingBox>> Boxes;
};

struct BulletWorld {
  BulletWorld()
      : Movers(Make_Movers()),
        Broadphase(btVector3(-1, -1, -1), btVector3(WORLD + 1, WORLD + 1, WORLD + 1), BOXES + 1) {
    for (const Mover& m : Movers) {
      btVector3 lo, hi;
      Bounds(m, &lo, &hi);
      Proxies.push_back(Broadphase.createProxy(lo, hi, 0, nullptr, 1, 1, nullptr));
    }
  }
  ~BulletWorld() {
    for (btBroadphaseProxy* p : Proxies) Broadphase.destroyProxy(p, nullptr);
  }
  static void Bounds(const Mover& m, btVector3* lo, btVector3* hi) {
    *lo = btVector3(m.Low[0], m.Low[1], m.Low[2]);
    *hi = btVector3(m.Low[0] + m.Size[0], m.Low[1] + m.Size[1], m.Low[2] + m.Size[2]);
  }
  void Frame() {
    for (size_t i = 0; i < Movers.size(); ++i) {
      Move(Movers[i]);
      btVector3 lo, hi;
      Bounds(Movers[i], &lo, &hi);
      Broadphase.setAabb(Proxies[i], lo, hi, nullptr);
    }
  }
  int64_t Pair_Count() { return Broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }

  std::vector<Mover> Movers;
  btAxisSweep3 Broadphase;
  std::vector<btBroadphaseProxy*> Proxies;
};

void Sweep_List_Frame(benchmark::State& state) {
  OurWorld world;
  for (auto _ : state) {
    world.Frame();
    benchmark::DoNotOptimize(world.Pairs);
  }
  state.counters["pairs"] = double(world.Pair_Count());
}

void Bullet_Axis_Sweep_Frame(benchmark::State& state) {
  BulletWorld world;
  for (auto _ : state) {
    world.Frame();
    benchmark::ClobberMemory();
  }
  state.counters["pairs"] = double(world.Pair_Count());
}

int64_t Exact_Pairs(const std::vector<Mover>& movers) {
  int64_t n = 0;
  for (size_t i = 0; i < movers.size(); ++i) {
    for (size_t j = i + 1; j < movers.size(); ++j) {
      bool overlap = true;
      for (int a = 0; a < 3 && overlap; ++a) {
        overlap = movers[i].Low[a] <= movers[j].Low[a] + movers[j].Size[a] &&
                  movers[j].Low[a] <= movers[i].Low[a] + movers[i].Size[a];
      }
      n += overlap ? 1 : 0;
    }
  }
  return n;
}

// On the same frames, ours must find exactly the overlapping pairs and Bullet at least those (its
// sweep rounds the boxes outward to 16-bit grid steps, so it may add near misses).
bool Same_Pairs() {
  OurWorld ours;
  BulletWorld theirs;
  for (int frame = 0; frame < 200; ++frame) {
    if (ours.Pair_Count() != Exact_Pairs(ours.Movers) || theirs.Pair_Count() < ours.Pair_Count()) {
      std::fprintf(stderr, "sweep_bench: frame %d: %lld pairs against Bullet's %lld\n", frame,
                   static_cast<long long>(ours.Pair_Count()), static_cast<long long>(theirs.Pair_Count()));
      return false;
    }
    ours.Frame();
    theirs.Frame();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Same_Pairs()) return 1;
  benchmark::RegisterBenchmark("Sweep_List_Frame", Sweep_List_Frame);
  benchmark::RegisterBenchmark("Bullet_Axis_Sweep_Frame", Bullet_Axis_Sweep_Frame);
  const std::vector<peer_ratio::Pair> pairs = {{"1,000 moving boxes, one frame", "Sweep_List_Frame", "Bullet_Axis_Sweep_Frame"}};
  return peer_ratio::Run_With_Ratios(argc, argv, pairs, "Bullet");
}
