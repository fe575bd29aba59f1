/*
 * Finds the user's desktop folder and puts a screen shot of the poster into it. Desktop_Folder
 * asks an outside program through a pipe and falls back on the home folder; its result can go
 * straight to Save_Poster_Picture, which takes no picture when given an empty string. The shot's
 * file name is not handed back here, so the new file is found by comparing the folder's listings
 * from before and after. Failures come back as empty strings.
 */
#include "Tools/Pelloran/poster_picture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

extern char** environ;

namespace {

constexpr float POSTER_GAMMA = 1.3f;

// What the program prints on its standard output (first line), or empty when it cannot be run or fails.
std::string Run_For_Line(const std::string& program, const char* argument) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  std::string name = program;
  std::string arg = argument;
  char* argv[] = {name.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the loop, or read would never report the end
  // of the output.
  close(pipe_ends[1]);
  std::string out;
  if (started == 0) {
    char buffer[512];
    for (;;) {
      const ssize_t n = read(pipe_ends[0], buffer, sizeof(buffer));
      if (n > 0) {
        // Output past the cap is still read but dropped, so the child does not block on a full
        // pipe; at 4095 bytes held, one last full read makes 4607.
        if (out.size() < 4096) out.append(buffer, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  close(pipe_ends[0]);
  if (started != 0) return {};
  int status = 0;
  // Waiting also reaps the child; a signal only restarts the wait.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const size_t end = out.find('\n');
  if (end != std::string::npos) out.resize(end);
  return out;
}

// A listing error ends the loop without throwing, leaving the names gathered so far.
std::set<std::string> Poster_Files(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("Poster", 0) == 0) names.insert(name);
  }
  return names;
}

}  // namespace

std::string& Desktop_Folder_Program() {
  static std::string program = "xdg-user-dir";
  return program;
}

std::string Desktop_Folder() {
  std::string folder = Run_For_Line(Desktop_Folder_Program(), "DESKTOP");
  // A relative path is refused too, since it would depend on the working directory.
  if (folder.empty() || folder[0] != '/') {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      DEBUG_WARN("Creator", "no desktop folder: neither the desktop directory nor a home folder is known");
      return {};
    }
    folder = std::string(home) + "/Desktop";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // This check alone decides, whatever error creation gave.
  if (!std::filesystem::is_directory(folder, error)) {
    DEBUG_WARN("Creator", "the desktop folder \"%s\" cannot be made", folder.c_str());
    return {};
  }
  return folder;
}

std::string Save_Poster_Picture(const std::string& folder) {
  if (folder.empty()) return {};
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    DEBUG_WARN("Creator", "the poster picture is not saved: \"%s\" cannot be written", folder.c_str());
    return {};
  }
  const std::set<std::string> before = Poster_Files(folder);
  const std::string base = folder + "/Poster";
  QF3D::Make_Screen_Shot(base.c_str(), POSTER_GAMMA, 2);
  for (const std::string& name : Poster_Files(folder)) {
    // With Poster01.jpg there before and Poster02.jpg after, the first is skipped and the second
    // returned.
    if (before.count(name) != 0) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) return folder + "/" + name;
  }
  DEBUG_WARN("Creator", "the poster picture could not be written into \"%s\"", folder.c_str());
  return {};
}
