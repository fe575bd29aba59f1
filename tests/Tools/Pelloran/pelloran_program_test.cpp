// The whole program as a child process: no display ends in the error box on standard error and exit
// status 1; a run on the sample set that is told to stop (the window closed by the system) shuts down
// cleanly with status 0 and opens no page; a sound server that never answers holds neither its start nor
// its end for long.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

struct Child {
  pid_t Pid = -1;
  int Err = -1;
  std::string Text;

  // With a shell command before, the program runs after it in the same shell (a limit set with ulimit).
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
             const std::string& shell_before = "") {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> all_env = env;
    // The given variables win over the test's own; a shell keeps only one of each.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string variable = *e;
      const std::string name = variable.substr(0, variable.find('=') + 1);
      bool given = false;
      for (const std::string& mine : env) given = given || mine.compare(0, name.size(), name) == 0;
      if (!given) all_env.push_back(variable);
    }
    std::vector<char*> argv, envp;
    std::string pelloran = TESS_PELLORAN;
    std::string program = shell_before.empty() ? pelloran : "/bin/sh";
    std::vector<std::string> copy = args;
    if (!shell_before.empty()) copy.insert(copy.begin(), {"-c", shell_before + " && exec \"$0\" \"$@\"", pelloran});
    argv.push_back(program.data());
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

// The environment of a fresh user under the folder: home, no XDG folders set.
std::vector<std::string> Fresh_User(const TempFolder& folder, std::vector<std::string> more) {
  more.push_back("HOME=" + folder.File("home"));
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TESSIVAL_DEBUG"})
    more.push_back(std::string(name) + "=");
  return more;
}

TEST(PelloranProgram, NoDisplayShowsTheErrorAndExitsWithOne) {
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  Child child;
  ASSERT_TRUE(child.Start({"-W"}, {"SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null"}, folder.Get_Path()));
  EXPECT_EQ(child.Finish(), 1);
  EXPECT_NE(child.Text.find("Application Error"), std::string::npos) << child.Text;
  EXPECT_NE(child.Text.find("800 by 600"), std::string::npos) << child.Text;
}

// Started away from its data, or beside an archive that is not the creator's (the game session's), the
// program says where it looked and what to do, instead of opening a black window that takes no key;
// the text also goes to standard error and to the log, for a box that was never seen.
TEST(PelloranProgram, MissingDataIsSaidAndTheProgramStops) {
  for (const bool other_archive : {false, true}) {
    SCOPED_TRACE(other_archive ? "only the session's archive" : "no archive");
    TempFolder folder;
    if (other_archive) {
      std::filesystem::create_directories(folder.File("Data/Mixfiles"));
      ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data/Mixfiles/SESSION.MIX", folder.File("Data/Mixfiles/SESSION.MIX").c_str()), 0);
    }
    Child child;
    ASSERT_TRUE(child.Start({"-W"}, Fresh_User(folder, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"}),
                            folder.Get_Path()));
    EXPECT_EQ(child.Finish(), 1);
    const std::string text = "The program's data was not found in " + folder.Get_Path();
    EXPECT_NE(child.Text.find("Application Error: " + text), std::string::npos) << child.Text;
    EXPECT_NE(child.Text.find("Pelloran: error: Creator error pelloran_app.cpp"), std::string::npos) << child.Text;
    const std::string log = Read_Text_File(folder.File("home/.local/state/tessival/pelloran.log"));
    EXPECT_NE(log.find(text), std::string::npos) << log;
    if (other_archive) {
      EXPECT_NE(child.Text.find("not the creator's: they lack "), std::string::npos) << child.Text;
      EXPECT_NE(child.Text.find("FE_Front.q3d"), std::string::npos) << child.Text;
    } else {
      EXPECT_NE(child.Text.find("Data/Mixfiles holds no archive"), std::string::npos) << child.Text;
    }
  }
}

TEST(PelloranProgram, HelpListsTheSwitchesAndStops) {
  TempFolder folder;
  Child child;
  ASSERT_TRUE(child.Start({"--help"}, {}, folder.Get_Path()));
  EXPECT_EQ(child.Finish(), 0);
  // Standard output is not captured; the help text must not go to standard error, nor start anything.
  EXPECT_EQ(child.Text, "");
  EXPECT_FALSE(std::filesystem::exists(folder.File("home")));
}

TEST(PelloranProgram, StoppedRunShutsDownCleanlyWithoutAPage) {
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  folder.Write_Text("bin/xdg-open", "#!/bin/sh\necho OPENED \"$@\" >&2\n");
  ASSERT_EQ(chmod(folder.File("bin/xdg-open").c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  Child child;
  ASSERT_TRUE(child.Start({"-W", "-DEBUG"},
                          Fresh_User(folder, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null",
                                              "PATH=" + folder.File("bin") + ":" + (path != nullptr ? path : "")}),
                          folder.Get_Path()));
  ASSERT_TRUE(child.Wait_For("LoginTask: accepting focus.", 60)) << child.Text;
  kill(child.Pid, SIGTERM);
  EXPECT_EQ(child.Finish(), 0) << child.Text;
  EXPECT_NE(child.Text.find("LoginTask: yielding focus."), std::string::npos) << "the task let go when the kernel stopped";
  EXPECT_EQ(child.Text.find("OPENED"), std::string::npos);
  // Asked for, the debug lines are in the log too, which is made with its folders on a new account.
  const std::string log = Read_Text_File(folder.File("home/.local/state/tessival/pelloran.log"));
  EXPECT_NE(log.find(" debug: "), std::string::npos) << log;
  EXPECT_NE(log.find(": LoginTask: accepting focus.\n"), std::string::npos) << log;
}

// A sound server that takes the connection and never answers (stopped, or starved on a busy machine)
// holds the sound's part of the start for a few seconds only, or for what TESS_SOUND_DEVICE_WAIT_MS
// gives: the program goes on silent and says so, and its end does not wait for the unanswered opening
// either. The start's stages are timed in the debug log.
TEST(PelloranProgram, ASoundServerThatNeverAnswersHoldsNeitherTheStartNorTheEnd) {
  const struct {
    const char* Setting;  // the wait's setting; empty is the program's own three seconds
    const char* Said;
    double Least;  // seconds the sound's stage takes at least
  } cases[] = {{"", "did not answer within 3 seconds", 2.9}, {"1000", "did not answer within 1 second", 0.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("TESS_SOUND_DEVICE_WAIT_MS=") + c.Setting);
    TempFolder folder;
    ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
    const std::string socket_path = folder.File("sound-server");
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(server, 16), 0);  // connections wait in the queue, never taken, never answered
    Child child;
    ASSERT_TRUE(child.Start({"-W", "-DEBUG"},
                            Fresh_User(folder, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=pulse",
                                                "PULSE_SERVER=unix:" + socket_path,
                                                std::string("TESS_SOUND_DEVICE_WAIT_MS=") + c.Setting}),
                            folder.Get_Path()));
    const bool drawn = child.Wait_For("start: the first frame after", 120);
    close(server);
    ASSERT_TRUE(drawn) << child.Text;
    // Each stage's own time is in its line; the sound's stays near the bound, whatever the others took.
    const size_t at = child.Text.find("start: the sound after ");
    ASSERT_NE(at, std::string::npos) << child.Text;
    const double sound_seconds = std::atof(child.Text.c_str() + at + std::strlen("start: the sound after "));
    EXPECT_LT(sound_seconds, 15.0) << child.Text;
    if (child.Text.find("sound output device did not answer") == std::string::npos) {
      kill(child.Pid, SIGTERM);
      child.Finish();
      GTEST_SKIP() << "OpenAL has no sound-server client here, so nothing waited: " << child.Text;
    }
    EXPECT_NE(child.Text.find(c.Said), std::string::npos) << child.Text;
    EXPECT_GE(sound_seconds, c.Least) << "the program gave the server its time";
    for (const char* stage : {"start: the window after", "start: the 3D device after",
                              "start: the front screen's data after"})
      EXPECT_NE(child.Text.find(stage), std::string::npos) << stage;
    kill(child.Pid, SIGTERM);
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(child.Finish(), 0) << child.Text;
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(20)) << child.Text;
    EXPECT_NE(child.Text.find("exit: the window after"), std::string::npos) << child.Text;
  }
}

// A limit on the size of files below the log's own bound (ulimit -f 500) does not end the
// program: a log already past the limit takes no line, so it is moved aside and the line goes to a new
// one, and that is said once.
TEST(PelloranProgram, ALimitOnFileSizesBelowTheLogsBoundDoesNotEndTheProgram) {
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  folder.Write_Text("footsteps.ini", "[Default]\nSoundWalking=Step_Hard_Walk\n");
  std::string old_log;
  while (old_log.size() < 600000) old_log += "2026-12-01 10:00:00 warning: a line of an earlier run\n";
  folder.Write_Text("home/.local/state/tessival/pelloran.log", old_log);
  Child child;
  ASSERT_TRUE(child.Start({"-W"}, Fresh_User(folder, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"}),
                          folder.Get_Path(), "ulimit -f 500"));
  const bool warned = child.Wait_For("Pelloran: warning: sound warning footsteps.cpp", 60);
  // The first line for the log is the warning's: once it is there, the program has met the limit.
  const bool logged = warned && child.Wait_For("could not be written to the log", 20);
  kill(child.Pid, SIGTERM);
  EXPECT_EQ(child.Finish(), 0) << child.Text;
  ASSERT_TRUE(warned && logged) << child.Text;
  EXPECT_EQ(Read_Text_File(folder.File("home/.local/state/tessival/pelloran.log.1")), old_log);
  const std::string log = Read_Text_File(folder.File("home/.local/state/tessival/pelloran.log"));
  EXPECT_NE(log.find(" warning: sound warning footsteps.cpp"), std::string::npos) << log;
}

// Without "-DEBUG" standard error holds no debug lines; a warning goes there and to the log.
TEST(PelloranProgram, ReportsGoToStandardErrorAndTheLogDebugOnlyWhenAsked) {
  TempFolder folder;
  ASSERT_EQ(symlink(TESS_SAMPLE_DIR "/Data", folder.File("Data").c_str()), 0);
  // A file in the working folder wins over the archive: footsteps for one surface type, not 32.
  folder.Write_Text("footsteps.ini", "[Default]\nSoundWalking=Step_Hard_Walk\n");
  Child child;
  ASSERT_TRUE(child.Start({"-W"}, Fresh_User(folder, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"}),
                          folder.Get_Path()));
  // The front screen is up once the window has had a moment; then the program is told to stop.
  child.Wait_For("\x01never", 8);
  kill(child.Pid, SIGTERM);
  EXPECT_EQ(child.Finish(), 0) << child.Text;
  EXPECT_EQ(child.Text.find("LoginTask:"), std::string::npos) << child.Text;
  EXPECT_EQ(child.Text.find("AL lib"), std::string::npos) << child.Text;
  const std::string log = Read_Text_File(folder.File("home/.local/state/tessival/pelloran.log"));
  EXPECT_EQ(log.find("debug:"), std::string::npos) << log;
  EXPECT_NE(child.Text.find("Pelloran: warning: sound warning footsteps.cpp"), std::string::npos) << child.Text;
  // Whatever was reported as a warning is in both places, one line each.
  for (size_t at = child.Text.find("Pelloran: warning: "); at != std::string::npos;
       at = child.Text.find("Pelloran: warning: ", at + 1)) {
    const size_t end = child.Text.find('\n', at);
    const std::string line = child.Text.substr(at + 19, end - at - 19);
    EXPECT_NE(log.find("warning: " + line), std::string::npos) << line;
  }
}

}  // namespace
