#pragma once
// The program's main loop.
//
// The kernel owns an ordered list of tasks, gives one of them the focus, and alternates two steps
// on the main thread until it is told to stop: a message pump, which dispatches every waiting
// window message and offers the oldest queued input event to the kernel's own keys, and a task
// cycle, which sleeps until the earliest task is due and then runs every due task once. Only the
// focus task takes input and renders; the others only run. A task that removes itself while it
// runs is deleted right after its step, so that it can hand over to a successor mid-cycle. A step left
// by an exception ends the cycle; no task is current after it.
//
// The kernel's keys: Escape (a press) with no focus task shuts every task down; the keypad's
// multiply key moves the focus to the next task that accepts it.
//
// Calling order: construct, Start, Add_Task(first), Set_Focus_Task(first), Run; at shut-down
// Shutdown_All_Tasks and destruction. There is one kernel (Get_Instance). Main thread only.
//
// The engine is reached through hooks that do nothing until the engine installs them: the device
// test before a render (default: usable), the asset manager's load-on-demand switch (at Start) and
// its release of assets nobody holds (at Shutdown_All_Tasks).

#include <cstdint>
#include <functional>
#include <list>

#include "Qflib/hook_census.h"
#include "Qflib/task.h"
#include "app/input/input_event.h"

// What the kernel asks of the engine; the client's hook install fills them.
struct KernelEngineHooks {
  bool (*Check_Device)() = nullptr;            // restores a lost device when it can; true when usable
  void (*Set_Load_On_Demand)(bool on) = nullptr;
  void (*Free_Unused_Assets)() = nullptr;
};
// Installs the hooks (members left null do nothing) and returns the ones before.
KernelEngineHooks Set_Kernel_Engine_Hooks(const KernelEngineHooks& hooks);
const KernelEngineHooks& Get_Kernel_Engine_Hooks();
// The kernel's slots for the start-up check (Qflib/hook_census.h).
HookSlotTable Kernel_Hook_Slots();

class KernelClass final : public TaskKernelClass {
 public:
  // A second kernel is reported and becomes the instance.
  KernelClass();
  // Frees the list; the tasks are neither shut down nor deleted, and no longer name this kernel. A task
  // that removed itself in a step left by an exception, and so still waits for its deletion, is deleted.
  ~KernelClass();

  static KernelClass* Get_Instance();

  virtual bool Start();
  virtual bool Shutdown_All_Tasks();
  virtual bool Pump_Messages();
  virtual bool Run_One_Cycle();
  virtual bool Keep_Running();
  virtual bool Handle_Kernel_Input(const InputEvent& event);

  // The main loop; returns 0 when the quit flag is set or no task is left. `after_cycle`, when given, is
  // called after each cycle that goes on.
  int Run(const std::function<void()>& after_cycle = nullptr);

  // False (reported) for a null task or one already in the list.
  bool Add_Task(TaskClass* task) override;
  // False when the task holds the focus and refuses to yield it; true otherwise (a task not in the
  // list is reported).
  bool Remove_Task(TaskClass* task) override;
  bool Contains_Task(const TaskClass* task) const;
  int Get_Task_Count() const { return static_cast<int>(Tasks.size()); }

  TaskClass* Get_Focus_Task() const override { return Focus; }
  // False when the holder refuses to yield, or when the task does not get the focus; a task that
  // is not in the list is reported and refused.
  bool Set_Focus_Task(TaskClass* task) override;
  void Next_Focus_Task();

  void Set_Quit() override { Quit = true; }
  bool Is_Quitting() const override { return Quit; }
  bool Can_Render() const override { return RenderingEnabled && DeviceReady; }
  void Set_Rendering_Enabled(bool on) { RenderingEnabled = on; }
  bool Is_Rendering_Enabled() const { return RenderingEnabled; }
  bool Is_Device_Ready() const { return DeviceReady; }
  RenderSwitches Get_Render_Switches() const override { return {RenderingEnabled, DeviceReady}; }
  void Set_Render_Switches(const RenderSwitches& switches) override {
    RenderingEnabled = switches.RenderingEnabled;
    DeviceReady = switches.DeviceReady;
  }
  // The task whose step the cycle is calling; null outside the cycle.
  TaskClass* Get_Current_Task() const { return Current; }

 private:
  // Each task carries the number of its addition, so that the cycle finds the next task to visit
  // (the first one added after the last visited) whatever left the list meanwhile.
  struct Entry {
    TaskClass* Task;
    uint64_t Number;
  };
  using TaskList = std::list<Entry>;
  TaskList::iterator Find(const TaskClass* task);
  TaskList::const_iterator Find(const TaskClass* task) const;
  void Delete_Task(TaskClass* task);

  TaskClass* Focus = nullptr;
  TaskClass* PendingDelete = nullptr;
  bool Quit = false;
  bool RenderingEnabled = false;
  bool DeviceReady = false;
  TaskList Tasks;
  TaskClass* Current = nullptr;
  uint64_t NextNumber = 1;
};
