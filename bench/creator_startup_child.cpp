// The process that the start-up benchmark starts for each measurement: it starts, draws and presents
// its first frame, says "drawn" on its standard output and leaves at once (the shut-down is not
// part of a start-up). "creator": the creator on the sample set, as the program starts it (its
// first kernel cycle draws and presents the front screen). "sdlgl": a hidden 800 x 600 window with an
// OpenGL context, one clear and one present, on SDL and OpenGL alone.

#include <SDL.h>
#include <unistd.h>

#include <GL/gl.h>

#include <cstring>

#include "tests/support/creator_start.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "creator") == 0) {
    if (chdir(TESS_SAMPLE_DIR) != 0) return 3;
    creator_bench::Start_Creator();
  } else if (std::strcmp(argv[1], "sdlgl") == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 3;
    SDL_Window* window = SDL_CreateWindow("Tessival", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) return 3;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
  } else {
    return 2;
  }
  static const char DRAWN[] = "drawn\n";
  if (write(STDOUT_FILENO, DRAWN, sizeof DRAWN - 1) != ssize_t(sizeof DRAWN - 1)) return 4;
  _exit(0);
}
