#include "platform/kernel/kernel.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/report/debug_report.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plat {
namespace {

std::atomic<bool> ManualOn{false};
// The manual clock in 64 bits: timeGetTime hands out its low 32, which wrap.
std::atomic<uint64_t> ManualNow{0};
// What Step_Calendar_Clock moved the calendar by.
std::atomic<int64_t> CalendarStep{0};
std::atomic<uint32_t> RandState{1};
// The thread that drives the manual clock: only its sleeps move it; other threads sleep for real, so a
// background thread's timed loop cannot jump the clock between two of the driver's steps.
std::atomic<std::thread::id> ManualOwner{};

int64_t Monotonic_Ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t System_Calendar_Ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
         CalendarStep.load(std::memory_order_acquire);
}

}  // namespace

uint32_t timeGetTime() { return static_cast<uint32_t>(static_cast<uint64_t>(Steady_Ms())); }

int64_t Steady_Ms() {
  if (ManualOn.load(std::memory_order_acquire))
    return static_cast<int64_t>(ManualNow.load(std::memory_order_acquire));
  return Monotonic_Ms();
}

int64_t Calendar_Ms() {
  if (ManualOn.load(std::memory_order_acquire))
    return MANUAL_CALENDAR_MS + static_cast<int64_t>(ManualNow.load(std::memory_order_acquire)) +
           CalendarStep.load(std::memory_order_acquire);
  return System_Calendar_Ms();
}

int64_t Steady_Calendar_Ms() {
  if (ManualOn.load(std::memory_order_acquire))
    return MANUAL_CALENDAR_MS + static_cast<int64_t>(ManualNow.load(std::memory_order_acquire));
  // The calendar is read once; from then on only the monotonic clock moves the value.
  static const int64_t offset = System_Calendar_Ms() - Monotonic_Ms();
  return offset + Monotonic_Ms();
}

void Step_Calendar_Clock(int64_t ms) { CalendarStep.fetch_add(ms, std::memory_order_acq_rel); }

void Set_Manual_Clock(bool on, uint32_t start_ms) {
  ManualOwner.store(std::this_thread::get_id(), std::memory_order_release);
  ManualNow.store(start_ms, std::memory_order_release);
  ManualOn.store(on, std::memory_order_release);
  // The reports' bound reads the program's time: minutes of a driven run pass in seconds, and a run
  // that moves its clock by the frame sees what a user would.
  Set_Debug_Report_Clock(on ? &timeGetTime : nullptr);
}

bool Is_Manual_Clock() { return ManualOn.load(std::memory_order_acquire); }

void Advance_Manual_Clock(uint32_t ms) {
  if (ManualOn.load(std::memory_order_acquire)) ManualNow.fetch_add(ms, std::memory_order_acq_rel);
}

void Sleep_Ms(uint32_t ms) {
  if (ManualOn.load(std::memory_order_acquire) &&
      ManualOwner.load(std::memory_order_acquire) == std::this_thread::get_id()) {
    Advance_Manual_Clock(ms);
    std::this_thread::yield();
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

int Rand() {
  uint32_t old = RandState.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = old * 214013u + 2531011u;
  } while (!RandState.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

void Srand(uint32_t seed) { RandState.store(seed, std::memory_order_relaxed); }

void Keep_Freed_Heap() {
#if defined(__GLIBC__)
  constexpr int MMAP_THRESHOLD = 32 << 20;
  constexpr int TRIM_THRESHOLD = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
  mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
#endif
}

int Wait_Ms_From(const char* setting, int default_ms, bool* valid) {
  if (valid != nullptr) *valid = true;
  if (setting == nullptr || *setting == '\0') return default_ms;
  const char* end = setting + std::strlen(setting);
  unsigned long ms = 0;
  const auto [stop, error] = std::from_chars(setting, end, ms);
  if (error != std::errc() || stop != end || ms < 1 || ms > static_cast<unsigned long>(WAIT_SETTING_MAX_MS)) {
    if (valid != nullptr) *valid = false;
    return default_ms;
  }
  return static_cast<int>(ms);
}

}  // namespace plat
