/*
 * Turns the system's millisecond timer into a time counted from the first reading after start or
 * reset.
 */
#include "app/dbgmgr/program_clock.h"

#include <atomic>

#include "platform/kernel/kernel.h"

namespace {
std::atomic<bool> FirstCall{true};
std::atomic<uint32_t> BaseMs{0};
}  // namespace

uint32_t Get_Program_Time_Ms() {
  const uint32_t now = plat::timeGetTime();
  bool expected = true;
  if (FirstCall.load(std::memory_order_acquire) &&
      FirstCall.compare_exchange_strong(expected, false, std::memory_order_acq_rel)) {
    BaseMs.store(now, std::memory_order_release);
    return 0;
  }
  // Unsigned subtraction survives a timer wrap: base 0xFFFFFFF0 and now 0x10 give 32.
  return now - BaseMs.load(std::memory_order_acquire);
}

void Reset_Program_Clock() { FirstCall.store(true, std::memory_order_release); }
