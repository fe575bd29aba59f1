// The math library against glm doing the same work in the same run: transforming points, multiplying
// transforms, spherical interpolation and culling boxes against a view frustum. Compare each pair
// (Ours_X against Glm_X); after the usual output come their ratios (glm's time / ours, medians of
// interleaved repetitions). The pairs:
//   Transform_Points   a 3x4 transform (glm's mat4x3: four columns of three) times 1,024 points
//   Multiply_Matrix4   4x4 times 4x4
//   Slerp              spherical interpolation of unit quaternions
//   Cull_Boxes         1,024 boxes classified against a view frustum's six planes
// Ours_Multiply_Transforms (3x4 times 3x4) and Ours_Fast_Slerp (table-driven) have no glm
// counterpart: they are measured for themselves and paired with nothing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/aabox.h"
#include "engine/math/colltest.h"
#include "engine/math/frustum.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "engine/math/qfmath.h"
#include "engine/math/quaternion.h"
#include "tests/support/peer_ratio.h"

namespace {

constexpr int kCount = 1024;

struct Rng {
  uint32_t x = 0x2545F491u;
  float Next() {  // in [-1, 1)
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
  }
};

Matrix3x4 Sample_Transform(Rng& rng) {
  Matrix3x4 m;
  m.Rotate_Z(rng.Next() * 3.0f);
  m.Rotate_Y(rng.Next() * 3.0f);
  m.Rotate_X(rng.Next() * 3.0f);
  m.Set_Translation({rng.Next() * 10.0f, rng.Next() * 10.0f, rng.Next() * 10.0f});
  return m;
}

// glm is column-major: element (row i, column j) is m[j][i].
glm::mat4 To_Glm(const Matrix3x4& m) {
  glm::mat4 g(1.0f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) g[j][i] = m[i][j];
  }
  return g;
}

// The same transform as glm's 3x4 form: four columns of three rows.
glm::mat4x3 To_Glm_3x4(const Matrix3x4& m) {
  glm::mat4x3 g(1.0f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) g[j][i] = m[i][j];
  }
  return g;
}

// ---- matrix times points ----

void Ours_Transform_Points(benchmark::State& state) {
  Rng rng;
  const Matrix3x4 m = Sample_Transform(rng);
  std::vector<Vector3> src(kCount), dst(kCount);
  for (auto& p : src) p.Set(rng.Next(), rng.Next(), rng.Next());
  for (auto _ : state) {
    Matrix3x4::Transform_Vector_Array(dst.data(), src.data(), m, kCount);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void Glm_Transform_Points(benchmark::State& state) {
  Rng rng;
  const glm::mat4x3 m = To_Glm_3x4(Sample_Transform(rng));
  std::vector<glm::vec3> src(kCount), dst(kCount);
  for (auto& p : src) p = glm::vec3(rng.Next(), rng.Next(), rng.Next());
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) dst[i] = m * glm::vec4(src[i], 1.0f);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// ---- matrix times matrix ----

void Ours_Multiply_Transforms(benchmark::State& state) {
  Rng rng;
  std::vector<Matrix3x4> a(kCount), b(kCount), out(kCount);
  for (int i = 0; i < kCount; ++i) {
    a[i] = Sample_Transform(rng);
    b[i] = Sample_Transform(rng);
  }
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) Matrix3x4::Multiply(a[i], b[i], out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void Ours_Multiply_Matrix4(benchmark::State& state) {
  Rng rng;
  std::vector<Matrix4> a(kCount), b(kCount), out(kCount);
  for (int i = 0; i < kCount; ++i) {
    a[i] = Matrix4(Sample_Transform(rng));
    b[i] = Matrix4(Sample_Transform(rng));
  }
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) Matrix4::Multiply(a[i], b[i], out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void Glm_Multiply_Matrix4(benchmark::State& state) {
  Rng rng;
  std::vector<glm::mat4> a(kCount), b(kCount), out(kCount);
  for (int i = 0; i < kCount; ++i) {
    a[i] = To_Glm(Sample_Transform(rng));
    b[i] = To_Glm(Sample_Transform(rng));
  }
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = a[i] * b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// ---- spherical interpolation ----

struct QuatPairs {
  std::vector<Quaternion> p, q;
  std::vector<float> t;
  QuatPairs() : p(kCount), q(kCount), t(kCount) {
    Rng rng;
    for (int i = 0; i < kCount; ++i) {
      p[i] = Build_Quaternion_From_Matrix3x4(Sample_Transform(rng));
      q[i] = Build_Quaternion_From_Matrix3x4(Sample_Transform(rng));
      t[i] = rng.Next() * 0.5f + 0.5f;
    }
  }
};

void Ours_Slerp(benchmark::State& state) {
  const QuatPairs in;
  std::vector<Quaternion> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = Slerp(in.p[i], in.q[i], in.t[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void Ours_Fast_Slerp(benchmark::State& state) {
  QFMath::Init();
  const QuatPairs in;
  std::vector<Quaternion> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = Fast_Slerp(in.p[i], in.q[i], in.t[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void Glm_Slerp(benchmark::State& state) {
  const QuatPairs in;
  std::vector<glm::quat> p(kCount), q(kCount), out(kCount);
  for (int i = 0; i < kCount; ++i) {
    p[i] = glm::quat(in.p[i].w, in.p[i].x, in.p[i].y, in.p[i].z);
    q[i] = glm::quat(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
  }
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = glm::slerp(p[i], q[i], in.t[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// ---- frustum culling ----

struct Scene {
  FrustumClass frustum;
  std::vector<AlignedBoxClass> boxes;
  Scene() : boxes(kCount) {
    Matrix3x4 cam;
    cam.Camera_Look_At({0, 0, 0}, {10, 3, 1}, 0.0f);
    frustum.Init(cam, {-0.8f, -0.6f}, {0.8f, 0.6f}, -1.0f, -100.0f);
    Rng rng;
    for (auto& b : boxes) {
      b.Center.Set(rng.Next() * 100.0f, rng.Next() * 100.0f, rng.Next() * 20.0f);
      b.Extent.Set(rng.Next() * 2.0f + 2.5f, rng.Next() * 2.0f + 2.5f, rng.Next() * 2.0f + 2.5f);
    }
  }
};

void Ours_Cull_Boxes(benchmark::State& state) {
  const Scene scene;
  int visible = 0;
  for (auto _ : state) {
    visible = 0;
    for (const AlignedBoxClass& b : scene.boxes) visible += CollisionTests::Overlap_Test(scene.frustum, b) != OUTSIDE;
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// The same classification in glm's usual centre-and-radius form, with its own vector functions: along
// a plane's normal n the box reaches dot(|n|, extent) from its centre. Outside a plane when even the
// nearest point lies in front of it; the box overlaps when some plane passes through it.
int Glm_Overlap(const glm::vec4 (&planes)[6], const glm::vec3& c, const glm::vec3& e) {
  bool crossed = false;
  for (const glm::vec4& p : planes) {
    const glm::vec3 n(p);
    const float d = glm::dot(n, c) - p.w;
    const float r = glm::dot(glm::abs(n), e);
    if (d - r > 1e-6f) return 1;
    crossed = crossed || d + r >= -1e-6f;
  }
  return crossed ? 8 : 2;
}

void Glm_Cull_Boxes(benchmark::State& state) {
  const Scene scene;
  glm::vec4 planes[6];
  for (int i = 0; i < 6; ++i) {
    const PlaneClass& p = scene.frustum.Planes[i];
    planes[i] = glm::vec4(p.Normal.x, p.Normal.y, p.Normal.z, p.Distance);
  }
  std::vector<glm::vec3> centers(kCount), extents(kCount);
  for (int i = 0; i < kCount; ++i) {
    const AlignedBoxClass& b = scene.boxes[i];
    centers[i] = glm::vec3(b.Center.x, b.Center.y, b.Center.z);
    extents[i] = glm::vec3(b.Extent.x, b.Extent.y, b.Extent.z);
  }
  int visible = 0;
  for (auto _ : state) {
    visible = 0;
    for (int i = 0; i < kCount; ++i) visible += Glm_Overlap(planes, centers[i], extents[i]) != 1;
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

}  // namespace

BENCHMARK(Ours_Transform_Points);
BENCHMARK(Glm_Transform_Points);
BENCHMARK(Ours_Multiply_Transforms);
BENCHMARK(Ours_Multiply_Matrix4);
BENCHMARK(Glm_Multiply_Matrix4);
BENCHMARK(Ours_Slerp);
BENCHMARK(Ours_Fast_Slerp);
BENCHMARK(Glm_Slerp);
BENCHMARK(Ours_Cull_Boxes);
BENCHMARK(Glm_Cull_Boxes);

int main(int argc, char** argv) {
  return peer_ratio::Run_With_Ratios(argc, argv,
                                     {{"3x4 transform of points", "Ours_Transform_Points", "Glm_Transform_Points"},
                                      {"4x4 times 4x4", "Ours_Multiply_Matrix4", "Glm_Multiply_Matrix4"},
                                      {"slerp", "Ours_Slerp", "Glm_Slerp"},
                                      {"frustum culling of boxes", "Ours_Cull_Boxes", "Glm_Cull_Boxes"}},
                                     "glm");
}
