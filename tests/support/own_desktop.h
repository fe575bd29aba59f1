#pragma once
// An X server of the test's own (Xvfb), with or without a window manager (openbox) on it, and the
// programs a test starts on it. Every process started here ends with the test, however the test ends:
// each is stopped by its owner's destructor, and dies with the test's process should that end abruptly.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: the X library's macros (None, Bool, True...) reach nothing of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace own_desktop {

// How long a state may take to come before a test gives up on it (it never waits this long when the
// state comes; a busy machine is slow, not this slow).
constexpr auto STATE_WAIT = std::chrono::seconds(20);

// Polls `reached` until it holds or the wait is over; true when it held.
inline bool Wait_For(const std::function<bool()>& reached, std::chrono::seconds wait = STATE_WAIT) {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (reached()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Starts a program, silent unless told otherwise, that ends with the test's process should the test
// end abruptly. `env` entries ("NAME=value") are set in the program's environment on top of the test's.
inline pid_t Spawn(const std::vector<std::string>& args, int keep_fd = -1, const std::vector<std::string>& env = {},
                   const std::string& dir = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep_fd) close(fd);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Ends a program started with Spawn and waits for it: asked first, then killed should it not go.
inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  const bool gone = Wait_For([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10));
  if (!gone) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// An environment variable set for a while, then as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : Name(name) {
    if (const char* v = std::getenv(name)) Old = v;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (Old) {
      setenv(Name.c_str(), Old->c_str(), 1);
    } else {
      unsetenv(Name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string Name;
  std::optional<std::string> Old;
};

// Whether the window manager takes map requests: a plain top-level window of the test's own, mapped,
// comes up in a frame of the window manager's within `wait`. A window manager that has just claimed the
// display drops the map requests that came before it was ready, and the window that asked stays unmapped
// (SDL, whose window it is, waits for the map for ever): the request is made again while none is taken.
// The window goes again before this returns, its frame with it. Never blocks on the X connection: a
// window manager that does not answer makes this false, not a hang.
inline bool Window_Manager_Maps_Windows(Display* d, std::chrono::seconds wait) {
  const Window root = DefaultRootWindow(d);
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 16, 16, 0, 0, 0);
  XSelectInput(d, probe, StructureNotifyMask);
  bool mapped = false;
  Window frame = 0;
  auto asked = std::chrono::steady_clock::time_point();
  const bool framed = Wait_For(
      [&] {
        XEvent e;
        while (XCheckTypedWindowEvent(d, probe, ReparentNotify, &e))
          frame = e.xreparent.parent != root ? e.xreparent.parent : 0;
        while (XCheckTypedWindowEvent(d, probe, MapNotify, &e)) mapped = true;
        if (mapped && frame != 0) return true;
        // A request not taken within a good while for a window manager at work is taken as dropped.
        if (!mapped && std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500)) {
          XMapWindow(d, probe);
          XFlush(d);
          asked = std::chrono::steady_clock::now();
        }
        return false;
      },
      wait);
  XDestroyWindow(d, probe);
  XSync(d, False);
  // The window manager lets go of the frame, so that the test's own windows meet no trace of the probe.
  if (framed)
    Wait_For(
        [&] {
          Window r = 0, parent = 0, *children = nullptr;
          unsigned count = 0;
          bool held = false;
          if (XQueryTree(d, root, &r, &parent, &children, &count) != 0)
            for (unsigned i = 0; i < count; ++i) held = held || children[i] == frame;
          if (children != nullptr) XFree(children);
          return !held;
        },
        wait);
  return framed;
}

// An X server of the test's own, with openbox on it when asked; DISPLAY and SDL's video driver point
// at it while it lives.
class OwnDesktop {
 public:
  bool Start(std::string& error, const char* screen = "1024x768x24", bool window_manager = true) {
    int fds[2];
    if (pipe(fds) != 0) return error = "no pipe", false;
    // Xvfb names the display it took on the pipe once it takes connections.
    const std::string fd = std::to_string(fds[1]);
    Server = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (Server > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (Server <= 0 || number.empty()) return error = "Xvfb did not start (scripts/setup.sh installs it)", false;
    Name = ":" + number;
    DisplayEnv.emplace("DISPLAY", Name.c_str());
    DriverEnv.emplace("SDL_VIDEODRIVER", "x11");
    if (!window_manager) return true;
    Display* d = XOpenDisplay(Name.c_str());
    if (d == nullptr) return error = "no connection to " + Name, false;
    // A window manager that has claimed the display may not take map requests yet, and a program that
    // maps its window then (SDL waits for the map) would wait for ever. It counts as ready once it has
    // put a window of the test's own in a frame; one that does not within the wait is started again.
    constexpr int TRIES = 3;
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
      Wm = Spawn({"openbox", "--sm-disable"});
      if (Wm <= 0) {
        XCloseDisplay(d);
        return error = "openbox did not start (scripts/setup.sh installs it)", false;
      }
      if (Claimed(d) && Window_Manager_Maps_Windows(d, std::chrono::seconds(10))) {
        XCloseDisplay(d);
        return true;
      }
      Stop(Wm);
      Wm = -1;
      // Whatever the window manager left on the display goes with it before the next one starts.
      XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
      XSync(d, False);
    }
    XCloseDisplay(d);
    return error = "openbox did not take map requests on " + Name + " (" + std::to_string(TRIES) + " starts)", false;
  }
  ~OwnDesktop() {
    Stop(Wm);
    Stop(Server);
  }
  OwnDesktop() = default;
  OwnDesktop(const OwnDesktop&) = delete;
  OwnDesktop& operator=(const OwnDesktop&) = delete;

  // True for the processes of the desktop itself.
  bool Owns(pid_t pid) const { return pid == Server || pid == Wm; }
  // The X server ends, as when the user logs out; the window manager ends with it.
  void End_Server() {
    Stop(Server);
    Server = -1;
  }
  std::string Name;

 private:
  // The window manager has claimed the display: it names its check window on the root window.
  static bool Claimed(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    return Wait_For([&] {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      const bool has = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &left, &data) == Success &&
                       count == 1;
      if (data != nullptr) XFree(data);
      return has;
    });
  }
  pid_t Server = -1;
  pid_t Wm = -1;
  std::optional<ScopedEnv> DisplayEnv, DriverEnv;
};

}  // namespace own_desktop
