// The whole program as a child process: no display ends in the error box on standard error and exit
// status 1; a run on the sample set that is told to stop (the window closed by the system) shuts down
// cleanly with status 0 and opens no page.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

struct Child {
  pid_t Pid = -1;
  int Err = -1;
  std::string Text;

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e != nullptr; ++e) all_env.push_back(*e);
    std::vector<char*> argv, envp;
    std::string program = TESS_PELLORAN;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : all_env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr || chdir(dir.c_str()) != 0) return false;
    const int started = posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    if (chdir(cwd) != 0) return false;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    Err = pipe_fds[0];
    return started == 0;
  }
  // Reads standard error until the text appears or the time is up.
  bool Wait_For(const std::string& wanted, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Text.find(wanted) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{Err, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(Err, buffer, sizeof(buffer));
      if (n <= 0) return Text.find(wanted) != std::string::npos;
      Text.append(buffer, size_t(n));
    }
    return true;
  }
  int Finish() {
    Wait_For("\x01never", 20);  // read to the end
    int status = 0;
    waitpid(Pid, &status, 0);
    close(Err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(PelloranProgram, NoDisplayShowsTheErrorAndExitsWithOne) {
  TempFolder folder;
  Child child;
  ASSERT_TRUE(child.Start({"-W"}, {"SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null"}, folder.Get_Path()));
  EXPECT_EQ(child.Finish(), 1);
  EXPECT_NE(child.Text.find("Application Error"), std::string::npos) << child.Text;
}

TEST(PelloranProgram, StoppedRunShutsDownCleanlyWithoutAPage) {
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  folder.Write_Text("bin/xdg-open", "#!/bin/sh\necho OPENED \"$@\" >&2\n");
  ASSERT_EQ(chmod(folder.File("bin/xdg-open").c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  Child child;
  ASSERT_TRUE(child.Start({"-W"},
                          {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "HOME=" + folder.File("home"),
                           "XDG_CONFIG_HOME=" + folder.File("config"), "XDG_DATA_HOME=" + folder.File("data"),
                           "PATH=" + folder.File("bin") + ":" + (path != nullptr ? path : "")},
                          folder.Get_Path()));
  ASSERT_TRUE(child.Wait_For("LoginTask: accepting focus.", 60)) << child.Text;
  kill(child.Pid, SIGTERM);
  EXPECT_EQ(child.Finish(), 0) << child.Text;
  EXPECT_NE(child.Text.find("LoginTask: yielding focus."), std::string::npos) << "the task let go when the kernel stopped";
  EXPECT_EQ(child.Text.find("OPENED"), std::string::npos);
}

}  // namespace
