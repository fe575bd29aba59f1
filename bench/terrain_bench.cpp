// The terrain's light work against the frame it has to fit in (run headless with SDL_VIDEODRIVER=offscreen).
// No library does this job, so the measure is the 16 ms frame; the figure to read is share_of_16ms.
// - BM_Land_Light_Data_256: the light data of a 256 x 256 height field (normals, horizon scans, sky
//   light), done once while a land loads when its cache is stale.
// - BM_Land_Lightmap_Step: one call of the spread-out lightmap update on that map with the default
//   8 x 8 region, in memory.
// - BM_Land_Lightmap_Step_Upload: the same on a land loaded from its files, the region going through
//   the staging texture to the 3D device.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/heightmap.h"
#include "app/Client/world/land.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 256;

int Height(int x, int y) {
  return 2000 + int(800.0 * std::sin(x * 0.05) * std::cos(y * 0.07) + 300.0 * std::sin((x + 2 * y) * 0.21));
}

std::string Pgm() {
  std::string text = "P2\n" + std::to_string(kWidth) + " " + std::to_string(kWidth) + "\n65535\n";
  for (int y = 0; y < kWidth; ++y)
    for (int x = 0; x < kWidth; ++x) text += std::to_string(Height(x, y)) + (x + 1 < kWidth ? " " : "\n");
  return text;
}

LandClass* Bare_Land() {
  auto map = std::make_unique<HeightMapClass>();
  const std::string text = Pgm();
  map->Load_PGM_From_Memory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true, 0);
  map->Set_Scales(2048.0f, 400.0f);
  auto* land = new LandClass;
  land->HeightMap = std::move(map);
  land->Allocate_Sample_Arrays();
  land->ColorMap.assign(size_t(kWidth) * kWidth * 3, 150);
  return land;
}

void Share_Of_Frame(benchmark::State& state) {
  state.counters["share_of_16ms"] =
      benchmark::Counter(double(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

LandLightStruct Sun() {
  LandLightStruct light;
  light.SunDirection = Vector3(0.6f, 0.0f, 0.8f);
  light.SunElevation = 0.9f;
  light.SunRed = light.SunGreen = 0.9f;
  light.SunBlue = 0.8f;
  return light;
}

void BM_Land_Light_Data_256(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  LandClass* land = Bare_Land();
  INIClass ini;
  for (auto _ : state) {
    land->Compute_Light_Data(ini);
    benchmark::DoNotOptimize(land->SkyRed.data());
  }
  Share_Of_Frame(state);
  land->Release_Ref();
}

void BM_Land_Lightmap_Step(benchmark::State& state) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  LandClass* land = Bare_Land();
  INIClass ini;
  land->Compute_Light_Data(ini);
  const LandLightStruct light = Sun();
  land->Update_Lightmap(light);
  for (auto _ : state) {
    land->Update_Lightmap_ManualThreaded(light);
    benchmark::DoNotOptimize(land->LightmapImage.data());
  }
  Share_Of_Frame(state);
  land->Release_Ref();
}

void BM_Land_Lightmap_Step_Upload(benchmark::State& state) {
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
    folder.Write_Text("h.pgm", Pgm());
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;
    tga[12] = tga[14] = 0;
    tga[13] = tga[15] = 1;  // 256
    tga[16] = 24;
    tga.resize(18 + size_t(kWidth) * kWidth * 3, 120);
    folder.Write_Bytes("c.tga", tga);
    folder.Write_Text("land.ini", "[HEIGHTMAP]\nHEIGHT_MAP=h.pgm\nHSCALE=2048\nVSCALE=400\n[LAND]\nCOLOR_MAP=c.tga\n");
    LandClass* land = LandClass::Create("land.ini", false);
    if (land == nullptr) {
      state.SkipWithError("the land did not load");
    } else {
      const LandLightStruct light = Sun();
      land->Update_Lightmap_ManualThreaded(light);  // the first call rebuilds the whole map
      for (auto _ : state) land->Update_Lightmap_ManualThreaded(light);
      Share_Of_Frame(state);
      land->Release_Ref();
    }
  }
  QF3D::Shutdown();
  Remove_Client_Engine_Hooks();
}

}  // namespace

BENCHMARK(BM_Land_Light_Data_256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Land_Lightmap_Step)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Land_Lightmap_Step_Upload)->Unit(benchmark::kMicrosecond)->UseRealTime();
