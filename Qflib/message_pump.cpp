/*
 * Holds the pump step in an atomic pointer, which Pump_Messages loads once so that test and call
 * agree.
 */
#include "Qflib/message_pump.h"

#include <atomic>

namespace {
std::atomic<PumpMessagesHook> PumpHook{nullptr};
}  // namespace

PumpMessagesHook Set_Pump_Messages_Hook(PumpMessagesHook hook) { return PumpHook.exchange(hook); }

PumpMessagesHook Get_Pump_Messages_Hook() { return PumpHook.load(); }

void Pump_Messages() {
  const PumpMessagesHook hook = PumpHook.load();
  if (hook != nullptr) hook();
}
