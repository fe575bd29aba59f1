#pragma once
// The base of every unit of work that the kernel's main loop drives.
//
// A task keeps the two things the kernel records per task: the kernel that holds it (null until a
// kernel takes it) and the program time of its last run (0 after construction, so a new task is
// due at once). Every operation has a default, so a task that overrides nothing never takes the
// focus, is due at every kernel cycle and does nothing when run. The kernel lets a task go by
// removal or when it shuts all tasks down; it deletes the task only when Delete_When_Removed says
// true, otherwise the task's maker does. Destroying a task does not take it out of its kernel:
// remove it first.
//
// TaskKernelClass is what a task sees of the kernel that holds it: the task list and the focus
// (so that a task can hand over to a successor within its own step), the quit flag, and whether
// the kernel renders. The kernel derives from it and uses its helpers to record the owning kernel
// and the last-run time.

#include <cstdint>

class TaskClass;
class LoginTaskClass;
class ClientTask;
class CreatorTaskClass;

class TaskKernelClass {
 public:
  // The task that holds the input focus, null when no task has it.
  virtual TaskClass* Get_Focus_Task() const = 0;
  virtual bool Add_Task(TaskClass* task) = 0;
  virtual bool Remove_Task(TaskClass* task) = 0;
  virtual bool Set_Focus_Task(TaskClass* task) = 0;
  // Set when the main loop is to stop; never cleared.
  virtual void Set_Quit() = 0;
  virtual bool Is_Quitting() const = 0;
  // Rendering is enabled and the last device test found the device usable.
  virtual bool Can_Render() const = 0;
  // The two switches behind Can_Render. A frame that draws only to settle (its picture is not the one to
  // show) clears both for its span and puts them back after it.
  struct RenderSwitches {
    bool RenderingEnabled = false;
    bool DeviceReady = false;
  };
  virtual RenderSwitches Get_Render_Switches() const = 0;
  virtual void Set_Render_Switches(const RenderSwitches& switches) = 0;

 protected:
  TaskKernelClass() = default;
  ~TaskKernelClass() = default;
  TaskKernelClass(const TaskKernelClass&) = delete;
  TaskKernelClass& operator=(const TaskKernelClass&) = delete;

  // Adding a task makes this kernel its owner; removing it clears the owner.
  void Take_Task(TaskClass& task);
  static void Release_Task(TaskClass& task);
  // Records the program time at which the kernel runs the task.
  static void Set_Last_Run_Time(TaskClass& task, uint32_t program_time_ms);
};

class TaskClass {
 public:
  TaskClass() = default;
  TaskClass(const TaskClass&) = delete;
  TaskClass& operator=(const TaskClass&) = delete;

  // A hook that no task gives behaviour to; the kernel never calls it.
  virtual void Task_Hook(uint32_t value);
  virtual ~TaskClass() = default;

  // Kind queries: a task of the kind answers with itself.
  virtual LoginTaskClass* As_Login_Task() { return nullptr; }
  virtual ClientTask* As_Client_Task() { return nullptr; }
  // Kinds that no task of the system answers.
  virtual TaskClass* As_Reserved_Task_1() { return nullptr; }
  virtual TaskClass* As_Reserved_Task_2() { return nullptr; }
  virtual TaskClass* As_Reserved_Task_3() { return nullptr; }
  virtual TaskClass* As_Reserved_Task_4() { return nullptr; }
  virtual CreatorTaskClass* As_Creator_Task() { return nullptr; }
  virtual TaskClass* As_Reserved_Task_5() { return nullptr; }

  // Asked before the kernel makes this task its focus task; false refuses.
  virtual bool Accept_Focus() { return false; }
  // Asked of the focus task before the focus moves away, the task is removed or all tasks shut
  // down; false refuses to give the focus up.
  virtual bool Yield_Focus() { return true; }
  // The task's work for one kernel cycle.
  virtual void Run() {}
  // The least time between two runs, in milliseconds of the program clock.
  virtual int32_t Get_Interval() { return 0; }
  // Focus task only: right before its Run; the task takes its queued input events.
  virtual void Process_Input() {}
  // Focus task only: after its Run, when the kernel renders in that cycle.
  virtual void Render() {}
  // Called before the kernel deletes the task and on every task when all tasks shut down; the
  // kernel does not use the result.
  virtual bool Shutdown() { return true; }
  // True: the kernel deletes the task when it lets it go. False: whoever made it deletes it.
  virtual bool Delete_When_Removed() { return false; }

  // True when the task belongs to a kernel whose focus task is this task.
  bool Has_Focus() const;

  TaskKernelClass* Get_Kernel() const { return Kernel; }
  uint32_t Get_Last_Run_Time() const { return Last_Run_Time; }

 private:
  friend class TaskKernelClass;

  TaskKernelClass* Kernel = nullptr;
  uint32_t Last_Run_Time = 0;
};
