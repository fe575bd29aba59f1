#pragma once
// One step of the window message loop.
//
// Pump_Messages translates and dispatches every window message that is waiting, stopping at the
// quit message, and returns. The window layer does the work: it installs its pump step with
// Set_Pump_Messages_Hook when it creates the program's message queue. Until a step is installed
// (programs and tests without a window) Pump_Messages does nothing.
//
// The entry point and the program's exit handler run a step after the window has been destroyed,
// before they show a fatal error, so the installed step must cope with a queue that has no window.

using PumpMessagesHook = void (*)();

// Installs the pump step (null removes it) and returns the one installed before.
PumpMessagesHook Set_Pump_Messages_Hook(PumpMessagesHook hook);
PumpMessagesHook Get_Pump_Messages_Hook();

void Pump_Messages();
