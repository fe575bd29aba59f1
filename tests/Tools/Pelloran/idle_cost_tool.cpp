// What each creator screen costs while the user does nothing: the program's CPU time (every thread, the
// GL driver's among them) and the frames it presents into its shown window over a stretch of real time
// on each screen. Not a
// test: it runs only when TESS_IDLE_COST is set (scripts/idle_cost.sh sets it) and prints one line a
// screen; the figures depend on the machine and on what else runs on it. With TESS_IDLE_REUSE=0 the
// device draws every layer of every frame (no layer is put back from its kept copy).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e_fixture.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"

namespace {

using Clock = std::chrono::steady_clock;

double Cpu_Seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

double Env_Seconds(const char* name, double fallback) {
  const char* value = std::getenv(name);
  const double v = value != nullptr ? std::atof(value) : 0.0;
  return v > 0.0 ? v : fallback;
}

class IdleCost : public e2e::CreatorEndToEnd {
 protected:
  struct Mark {
    Clock::time_point Wall;
    double Cpu = 0.0;
    uint32_t Frames = 0;
  };
  static Mark Now() { return {Clock::now(), Cpu_Seconds(), QF3D::Get_Frame_Count()}; }

  // Lets the screen settle for `settle` seconds once `ready` holds, then measures `span` seconds of it.
  void Measure(std::vector<Step>& s, const std::string& name, std::function<bool()> ready) {
    auto start = std::make_shared<Mark>();
    Wait(s, name + ": shown", std::move(ready), [start] { *start = Now(); });
    Wait(s, name + ": settled", [start, this] { return Clock::now() - start->Wall >= Seconds(Settle); },
         [start] { *start = Now(); });
    Wait(s, name + ": measured", [start, this] { return Clock::now() - start->Wall >= Seconds(Span); },
         [start, name] {
           const Mark end = Now();
           const double wall = std::chrono::duration<double>(end.Wall - start->Wall).count();
           std::printf("idle %-12s cpu %.3f core  frames %.1f/s  (%.2f s cpu over %.2f s)\n", name.c_str(),
                       (end.Cpu - start->Cpu) / wall, double(end.Frames - start->Frames) / wall, end.Cpu - start->Cpu,
                       wall);
           std::fflush(stdout);
         });
  }
  static Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  double Settle = Env_Seconds("TESS_IDLE_SETTLE", 3.0);
  double Span = Env_Seconds("TESS_IDLE_SECONDS", 10.0);
};

TEST_F(IdleCost, Screens) {
  if (std::getenv("TESS_IDLE_COST") == nullptr) GTEST_SKIP() << "a measurement: scripts/idle_cost.sh runs it";
  // Real time: the screens run at their own pace, the driver looks in ten times a second.
  plat::Set_Manual_Clock(false);
  Driver.Interval = 100;
  Driver.Budget = 1000000;
  std::vector<Step> s;
  Measure(s, "front", [&] { return Settled(14); });
  Click(s, "front", [&] { return Settled(14); }, FrontInterface::COMMAND_NEXT);
  auto intro_ready = [&] {
    auto* intro = Screen_As<IntroductionInterface>();
    return Settled(1) && intro != nullptr && !intro->Is_Busy();
  };
  Measure(s, "introduction", intro_ready);
  Click(s, "introduction", intro_ready, IntroductionInterface::COMMAND_NEXT);
  auto on_class = [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; };
  Measure(s, "class", on_class);
  Click(s, "class", on_class, ClassSelectInterface::COMMAND_CONFIRM);
  auto on_appearance = [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; };
  Measure(s, "appearance", on_appearance);
  Click(s, "appearance", on_appearance, AvatarCreationInterface::COMMAND_CONFIRM);
  auto on_ship = [&] { return Settled(6) && Screen_As<CreatorShipCustomizeInterface>() != nullptr; };
  Measure(s, "ship", on_ship);
  Click(s, "ship", on_ship, ShipCustomizeInterface::COMMAND_CONFIRM);
  auto on_poster = [&] { return Settled(13) && Screen_As<PosterInterface>() != nullptr; };
  Measure(s, "poster", on_poster);
  Click(s, "poster", [&] { return on_poster() && Screen_As<PosterInterface>()->Are_Buttons_On(); },
        PosterInterface::COMMAND_NEXT);
  auto on_selection = [&] { return Settled(2); };
  Measure(s, "selection", on_selection);
  Key(s, "selection: quit", on_selection, VK_ESCAPE);
  Key(s, "quit: yes", [&] { return Box_Open(); }, VK_RETURN);
  Measure(s, "end", [&] { return Settled(0); });
  Wait(s, "done", nullptr, [&] { Task->Quit(); });
  Driver.Script = std::move(s);
  // The program's window is shown: its presents copy each frame into the window.
  Shown_Window = true;
  // TESS_IDLE_REUSE=0 draws every layer of every frame, for the figures without the device's reuse.
  if (const char* reuse = std::getenv("TESS_IDLE_REUSE"); reuse != nullptr && std::string(reuse) == "0") {
    Before_Task = [] { plat::d3d8::Enable_Layer_Reuse(DX8Wrapper::_Get_D3D_Device8(), false); };
    std::printf("idle: every layer drawn (TESS_IDLE_REUSE=0)\n");
  }
  if (std::getenv("TESS_IDLE_TRACE") != nullptr) {
    Driver.Every_Frame = [this, step = size_t(-1)]() mutable {
      if (Driver.Next == step) return;
      step = Driver.Next;
      std::printf("step %s\n", step < Driver.Script.size() ? Driver.Script[step].What.c_str() : "-");
      std::fflush(stdout);
    };
  }
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
}

}  // namespace
