// Fuzz entry for the movie viewer's "movie3d.ini": the input is read as the INI file and its plan is
// made for every row of the movie table with a fixed seed. Every model index of a plan must name one
// of its models, the section name must stay within its 255 characters and every animation must sit
// on one of its object's channels.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_movies. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Movie3D_Ini.

#include <cstddef>
#include <cstdint>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/movies/movie3d_ini.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check_Index(int32_t index, size_t count) {
  if (index < -1 || (index >= 0 && size_t(index) >= count)) Broken();
}

}  // namespace

extern "C" int Tess_Fuzz_Movie3D_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  INIClass ini;
  BufferSourceClass source(data, int(size));
  ini.Load(source);
  for (int32_t row = 0; row < MOVIE3D_ROW_COUNT; ++row) {
    RandomClass random(uint32_t(row) * 2654435761u + uint32_t(size));
    const Movie3DPlan plan = Read_Movie3D_Plan(ini, row, random);
    if (plan.Row.Section.size() > size_t(MOVIE3D_SECTION_MAX)) Broken();
    if (plan.MovieIndex < 0 || plan.MovieIndex >= MOVIE3D_ROW_COUNT) Broken();
    if (!plan.Loaded && !plan.Objects.empty()) Broken();
    Check_Index(plan.LightIndex, plan.Objects.size());
    Check_Index(plan.ShipIndex, plan.Objects.size());
    Check_Index(plan.CameraIndex, plan.Objects.size());
    for (const Movie3DObject& object : plan.Objects) {
      if (object.Mesh.empty()) Broken();
      for (const Movie3DAnimation& anim : object.Animations)
        if (anim.Channel < 0 || anim.Channel >= object.ChannelCount || anim.Name.empty()) Broken();
    }
  }
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Movie3D_Ini(data, size); }
#endif
