// Start-up to the first presented frame, each measured as a new process: from starting it until it
// says that its first frame is presented (bench/creator_startup_child.cpp; its shut-down is not
// timed). CreatorStartup: the creator's whole start-up on the sample set (hidden 800 x 600 window,
// input, math, display, sound, fonts, managers, kernel, the creator task with its view and front
// screen) until its first kernel cycle has drawn and presented; its presents wait for vertical blanks
// as the program asks. SdlGlStartup: the same hidden window with an OpenGL context, one clear and one
// present, on SDL and OpenGL alone. Both include loading the program and its libraries. The figure
// to read is creator / baseline (and the creator's absolute time; the goal is below one second).
//
// Run from anywhere: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_creator_startup

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

namespace {

// Seconds from starting the child in the given mode to its "drawn"; negative when it failed.
double Time_To_First_Frame(const char* mode) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* const argv[] = {const_cast<char*>(TESS_STARTUP_CHILD), const_cast<char*>(mode), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TESS_STARTUP_CHILD, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string said;
  char buf[64];
  ssize_t n = 0;
  while (spawned == 0 && said.find("drawn\n") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) {
    said.append(buf, size_t(n));
  }
  const auto drawn = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  if (spawned != 0 || said.find("drawn\n") == std::string::npos) return -1;
  return std::chrono::duration<double>(drawn - start).count();
}

void Startup(benchmark::State& state, const char* mode) {
  if (Time_To_First_Frame(mode) < 0) {  // also the warm-up: the files are in the page cache
    state.SkipWithError("the start-up process did not present a frame");
    return;
  }
  for (auto _ : state) {
    const double seconds = Time_To_First_Frame(mode);
    if (seconds < 0) {
      state.SkipWithError("the start-up process did not present a frame");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void CreatorStartup(benchmark::State& state) { Startup(state, "creator"); }
BENCHMARK(CreatorStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SdlGlStartup(benchmark::State& state) { Startup(state, "sdlgl"); }
BENCHMARK(SdlGlStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
