// One frame of a creator screen at 800 x 600 (a shown window, as the program's; on llvmpipe when run
// headless).
// ClassScreenFrame, AppearanceScreenFrame, ShipScreenFrame, PosterScreenFrame, SelectionScreenFrame:
// the creator started on the sample set as the program starts it, put in the class (3), appearance (4),
// ship (6), poster (13) or selection (2) state, given 60 cycles to settle, then timed per kernel cycle
// (input, the screen's update, the whole render and present). The argument 1 lets the device put back
// what of the frame stands still from its kept copies (as the program does), 0 has it draw every call
// of every frame. SdlGlFrame: one clear and present of the same window on SDL and OpenGL alone, the floor
// any frame pays. The figures to read: the creator's milliseconds per frame and the counter
// share_of_16ms (goal: below 1), and creator / floor.
// SdlGlTexturedScreens/N: the floor plus N screens of the cheapest textured pixels the creator draws
// (its backdrop's kind: a 128 x 128 R5G6B5 mip-mapped texture modulated by a colour, depth tested and
// written, one full-screen quad per screen): what drawing each pixel once costs, whatever is drawn.
// SdlGlTexturedScreens/N/1: the same pixels presented as the creator's device presents: the window is
// shown (the creator's is), the frame is drawn into an 800 x 600 colour texture with its own depth
// buffer (the device's back buffer, rows top first) and copied into the window turned upright before
// the swap. That copy is a full-screen pass of its own on the software rasteriser; the creator's
// frames are to be read against this side (N/0: hidden window, drawn straight into it, no copy).
// Both sides present without waiting for the display: the creator runs on the manual clock, moved on
// by 16 ms a cycle as a 60 Hz display would (its present then holds no frame back, as for scripted
// runs; the animations advance as they would), and the floor swaps with interval 0. Both draw a
// frame before the timing starts and finish every frame.
//
// Every frame bench also gives cpu_ms_per_frame: the CPU time of the whole process (every thread, the
// software rasteriser's too) per frame, what a frame costs in cores at a given frame rate.
//
// Run: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_creator_screens

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "engine/device/dx8wrapper.h"
#include "platform/kernel/kernel.h"
#include "tests/support/creator_start.h"

namespace {

// The CPU time the process's threads have used so far.
double Process_Cpu_Seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Count_Cpu_Per_Frame(benchmark::State& state, double cpu_start) {
  if (state.iterations() > 0)
    state.counters["cpu_ms_per_frame"] = (Process_Cpu_Seconds() - cpu_start) * 1000.0 / double(state.iterations());
}

void Screen_Frame(benchmark::State& state, int screen_state) {
  if (chdir(TESS_SAMPLE_DIR) != 0) {
    state.SkipWithError("no sample set");
    return;
  }
  CreatorTaskClass* task = creator_bench::Start_Creator(true);
  KernelClass* kernel = PelloranApplication::Instance().Get_Kernel();
  plat::d3d8::Enable_Layer_Reuse(DX8Wrapper::_Get_D3D_Device8(), state.range(0) != 0);
  plat::Set_Manual_Clock(true, plat::timeGetTime());
  task->Set_State(screen_state);
  for (int n = 0; n < 60; ++n) {
    plat::Advance_Manual_Clock(16);
    kernel->Pump_Messages();
    kernel->Run_One_Cycle();
  }
  if (task->Get_State() != screen_state) state.SkipWithError("the screen was not reached");
  double total = 0.0;
  const double cpu_start = Process_Cpu_Seconds();
  for (auto _ : state) {
    plat::Advance_Manual_Clock(16);
    const auto start = std::chrono::steady_clock::now();
    kernel->Pump_Messages();
    kernel->Run_One_Cycle();
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  Count_Cpu_Per_Frame(state, cpu_start);
  if (state.iterations() > 0)
    state.counters["share_of_16ms"] = total / double(state.iterations()) / 0.016;
  plat::Set_Manual_Clock(false);
  creator_bench::Stop_Creator();
}

void ClassScreenFrame(benchmark::State& state) { Screen_Frame(state, LoginTaskClass::STATE_CLASS); }
BENCHMARK(ClassScreenFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void AppearanceScreenFrame(benchmark::State& state) { Screen_Frame(state, LoginTaskClass::STATE_APPEARANCE); }
BENCHMARK(AppearanceScreenFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void ShipScreenFrame(benchmark::State& state) { Screen_Frame(state, LoginTaskClass::STATE_SHIP); }
BENCHMARK(ShipScreenFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void PosterScreenFrame(benchmark::State& state) { Screen_Frame(state, LoginTaskClass::STATE_POSTER); }
BENCHMARK(PosterScreenFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void SelectionScreenFrame(benchmark::State& state) { Screen_Frame(state, LoginTaskClass::STATE_SELECT); }
BENCHMARK(SelectionScreenFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void SdlGlFrame(benchmark::State& state) {
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* window = SDL_CreateWindow("Tessival", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) state.SkipWithError("no OpenGL context");
  auto frame = [window] {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
  };
  if (context != nullptr) {
    SDL_GL_SetSwapInterval(0);
    frame();  // warm-up, as the creator's settling cycles
  }
  const double cpu_start = Process_Cpu_Seconds();
  for (auto _ : state) {
    if (context == nullptr) break;
    const auto start = std::chrono::steady_clock::now();
    frame();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Count_Cpu_Per_Frame(state, cpu_start);
  if (context != nullptr) SDL_GL_DeleteContext(context);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(SdlGlFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void SdlGlTexturedScreens(benchmark::State& state) {
  const bool copied = state.range(1) != 0;
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window =
      SDL_CreateWindow("Tessival", 0, 0, 800, 600, SDL_WINDOW_OPENGL | (copied ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  if (context == nullptr) state.SkipWithError("no OpenGL context");
  GLuint texture = 0;
  const int screens = int(state.range(0));
  if (context != nullptr) {
    std::vector<unsigned short> texels(128 * 128);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned short>((i * 2654435761u) >> 16);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int level = 0, size = 128; size >= 1; ++level, size /= 2)
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGB565, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, 800, 600);
  }
  // The device's back buffer: a colour texture and a depth buffer of their own.
  GLuint target = 0, depth = 0, framebuffer = 0;
  if (context != nullptr && copied) {
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 800, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 800, 600);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) state.SkipWithError("no framebuffer");
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  auto frame = [window, screens, framebuffer] {
    if (framebuffer != 0) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(0.9f, 0.8f, 0.7f, 1.0f);
    for (int n = 0; n < screens; ++n) {
      glBegin(GL_TRIANGLE_STRIP);
      glTexCoord2f(0, 0); glVertex3f(-1, -1, 0.5f);
      glTexCoord2f(1, 0); glVertex3f(1, -1, 0.5f);
      glTexCoord2f(0, 1); glVertex3f(-1, 1, 0.5f);
      glTexCoord2f(1, 1); glVertex3f(1, 1, 0.5f);
      glEnd();
    }
    if (framebuffer != 0) {  // into the window, turned upright
      glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, 800, 600, 0, 600, 800, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(window);
    glFinish();
  };
  if (context != nullptr) {
    SDL_GL_SetSwapInterval(0);
    frame();
  }
  const double cpu_start = Process_Cpu_Seconds();
  for (auto _ : state) {
    if (context == nullptr) break;
    const auto start = std::chrono::steady_clock::now();
    frame();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Count_Cpu_Per_Frame(state, cpu_start);
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (depth != 0) glDeleteRenderbuffers(1, &depth);
  if (target != 0) glDeleteTextures(1, &target);
  if (texture != 0) glDeleteTextures(1, &texture);
  if (context != nullptr) SDL_GL_DeleteContext(context);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(SdlGlTexturedScreens)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
