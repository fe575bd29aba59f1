// Start-up to the first frame. CreatorStartup: the creator's whole start-up on the sample set (hidden
// 800 x 600 window, input, math, display, sound, fonts, managers, kernel, the creator task with its view
// and front screen) until the first kernel cycle has drawn, then the shut-down is excluded from the time.
// SdlGlStartup: the same hidden window with an OpenGL context, one clear and one present, on SDL and OpenGL
// alone. The figure to read is creator / baseline (and the creator's absolute time; the goal is below one
// second).
//
// Run from anywhere: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_creator_startup

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <GL/gl.h>

#include <chrono>
#include <string>

#include "tests/support/creator_start.h"

namespace {

void CreatorStartup(benchmark::State& state) {
  if (chdir(TESS_SAMPLE_DIR) != 0) {
    state.SkipWithError("no sample set");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    creator_bench::Start_Creator();
    const auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    creator_bench::Stop_Creator();
  }
}
BENCHMARK(CreatorStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SdlGlStartup(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window =
        SDL_CreateWindow("Tessival", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context != nullptr) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      SDL_GL_SwapWindow(window);
      glFinish();
    }
    const auto drawn = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}
BENCHMARK(SdlGlStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
