#include "app/kernel/kernel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Qflib/profile.h"
#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"
#include "app/input/input.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"

namespace {

KernelClass* Instance = nullptr;
KernelEngineHooks Hooks;

// Opens a profile scope while the profiler is on.
class KernelScope {
 public:
  explicit KernelScope(const char* name) : Open(ProfilingEnabled.load(std::memory_order_relaxed)) {
    if (Open) Profile_Enter(name);
  }
  ~KernelScope() {
    if (Open) Profile_Leave();
  }
  KernelScope(const KernelScope&) = delete;
  KernelScope& operator=(const KernelScope&) = delete;

 private:
  bool Open;
};

// Clears the cycle's current task on every way out of the cycle.
class CurrentTaskReset {
 public:
  explicit CurrentTaskReset(TaskClass*& current) : Current(current) {}
  ~CurrentTaskReset() { Current = nullptr; }
  CurrentTaskReset(const CurrentTaskReset&) = delete;
  CurrentTaskReset& operator=(const CurrentTaskReset&) = delete;

 private:
  TaskClass*& Current;
};

// Distance from now to the time the task is due (0: due). The time since the task's last run (since the
// program's start for a new task, whose last-run time is 0) is taken as an unsigned 32-bit difference,
// right for up to 49.7 days: a signed difference of the two times would put a moment 2^31 ms (24.8 days)
// or more ago in the future, so that a task added to a program that has run that long, or one not run
// for that long, would wait weeks for its turn.
int32_t Due_In(TaskClass* task, uint32_t now) {
  const int32_t interval = task->Get_Interval();
  const uint32_t since_run = now - task->Get_Last_Run_Time();
  if (interval <= 0 || since_run >= static_cast<uint32_t>(interval)) return 0;
  return interval - static_cast<int32_t>(since_run);
}

}  // namespace

KernelEngineHooks Set_Kernel_Engine_Hooks(const KernelEngineHooks& hooks) {
  const KernelEngineHooks previous = Hooks;
  Hooks = hooks;
  return previous;
}

const KernelEngineHooks& Get_Kernel_Engine_Hooks() { return Hooks; }

HookSlotTable Kernel_Hook_Slots() {
  static constexpr std::array SLOTS = {
      TESS_HOOK_MEMBER(KernelEngineHooks, Get_Kernel_Engine_Hooks(), Check_Device, Client),
      TESS_HOOK_MEMBER(KernelEngineHooks, Get_Kernel_Engine_Hooks(), Set_Load_On_Demand, Client),
      TESS_HOOK_MEMBER(KernelEngineHooks, Get_Kernel_Engine_Hooks(), Free_Unused_Assets, Client),
  };
  static_assert(Every_Member_Listed<KernelEngineHooks>(SLOTS));
  return SLOTS;
}

KernelClass::KernelClass() {
  G_ASSERT(Instance == nullptr);
  Instance = this;
}

KernelClass::~KernelClass() {
  if (Instance == this) Instance = nullptr;
  for (const Entry& e : Tasks) Release_Task(*e.Task);
  Tasks.clear();
  // A task that removed itself in a step that never ended (left by an exception) is still owed its
  // deletion.
  if (PendingDelete != nullptr) Delete_Task(std::exchange(PendingDelete, nullptr));
}

KernelClass* KernelClass::Get_Instance() { return Instance; }

bool KernelClass::Start() {
  Next_Focus_Task();
  if (Hooks.Set_Load_On_Demand != nullptr) Hooks.Set_Load_On_Demand(true);
  return true;
}

KernelClass::TaskList::iterator KernelClass::Find(const TaskClass* task) {
  return std::find_if(Tasks.begin(), Tasks.end(), [task](const Entry& e) { return e.Task == task; });
}

KernelClass::TaskList::const_iterator KernelClass::Find(const TaskClass* task) const {
  return std::find_if(Tasks.begin(), Tasks.end(), [task](const Entry& e) { return e.Task == task; });
}

bool KernelClass::Contains_Task(const TaskClass* task) const { return task != nullptr && Find(task) != Tasks.end(); }

void KernelClass::Delete_Task(TaskClass* task) {
  task->Shutdown();
  delete task;
}

bool KernelClass::Add_Task(TaskClass* task) {
  if (REPORT_IF(task == nullptr)) return false;
  if (Contains_Task(task)) {
    G_ASSERT(false);
    return false;
  }
  Tasks.push_back(Entry{task, NextNumber++});
  Take_Task(*task);
  if (Focus == nullptr && task->Accept_Focus()) Focus = task;
  return true;
}

bool KernelClass::Remove_Task(TaskClass* task) {
  const auto it = Find(task);
  if (task == nullptr || it == Tasks.end()) {
    G_ASSERT(false);
    return true;
  }
  if (Focus == task) {
    if (!task->Yield_Focus()) return false;
    Focus = nullptr;
  }
  Tasks.erase(it);
  Release_Task(*task);
  const bool is_current = task == Current;
  if (task->Delete_When_Removed()) {
    if (is_current) {
      if (PendingDelete != nullptr) {
        G_ASSERT(PendingDelete == nullptr);
        Delete_Task(PendingDelete);  // never lose a parked task
      }
      PendingDelete = task;
    } else {
      Delete_Task(task);
    }
  }
  if (is_current) Current = nullptr;
  if (Focus == nullptr) Next_Focus_Task();
  return true;
}

void KernelClass::Next_Focus_Task() {
  TaskClass* const old = Focus;
  if (old != nullptr && !old->Yield_Focus()) return;
  auto start = Tasks.begin();
  if (old != nullptr) {
    start = Find(old);
    if (start != Tasks.end()) ++start;
  }
  for (auto it = start; it != Tasks.end(); ++it) {
    if (it->Task->Accept_Focus()) {
      Focus = it->Task;
      return;
    }
  }
  for (const Entry& e : Tasks) {
    TaskClass* const t = e.Task;
    if (t->Accept_Focus()) {
      Focus = t;
      return;
    }
    if (t == old) {
      Focus = nullptr;
      return;
    }
  }
}

bool KernelClass::Set_Focus_Task(TaskClass* task) {
  if (!Contains_Task(task)) {
    // A focus task outside the list would never run and could never hand the focus on.
    G_ASSERT(Contains_Task(task));
    return false;
  }
  if (Focus != nullptr && !Focus->Yield_Focus()) return false;
  Focus = nullptr;
  if (task->Accept_Focus()) {
    Focus = task;
    return true;
  }
  Next_Focus_Task();
  return Focus == task;
}

int KernelClass::Run(const std::function<void()>& after_cycle) {
  if (!Pump_Messages()) return 0;
  while (Run_One_Cycle() && Keep_Running() && Pump_Messages()) {
    if (after_cycle) after_cycle();
  }
  return 0;
}

bool KernelClass::Pump_Messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      Quit = true;
      continue;
    }
    if (got < 0) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  InputEvent event;
  if (Input_Peek_Event(event)) {
    const bool used = Handle_Kernel_Input(event);
    if (used || Focus == nullptr) Input_Get_Event(event);
  }
  return true;
}

bool KernelClass::Handle_Kernel_Input(const InputEvent& event) {
  if (event.Flags & INPUT_FLAG_RELEASE) return false;
  if (event.Code == VK_ESCAPE) {
    if (Focus != nullptr) return false;
    Shutdown_All_Tasks();
    return true;
  }
  if (event.Code == VK_MULTIPLY) {
    TaskClass* const old = Focus;
    Next_Focus_Task();
    return Focus != old;
  }
  return false;
}

bool KernelClass::Keep_Running() { return !Quit && !Tasks.empty(); }

bool KernelClass::Run_One_Cycle() {
  // A step left by an exception ends the cycle as well: its task is no longer the current one, so that
  // a later removal or shut-down lets it go as any other task. The guard comes first: standing after the
  // profile scope, its store on the exception path was dropped by g++ 12's dead-store elimination at -O2
  // (KernelTest.AStepLeftByAnExceptionEndsAsAStep shows it).
  const CurrentTaskReset current_reset(Current);
  KernelScope cycle_scope("KernelClass::Run_One_Cycle");
  Profile_Frame_End();
  if (Tasks.empty()) return true;

  uint32_t now = Get_Program_Time_Ms();
  int32_t wait = INT32_MAX;
  for (const Entry& e : Tasks) {
    Current = e.Task;
    wait = std::min(wait, Due_In(e.Task, now));
  }
  Current = nullptr;
  if (wait >= 1) {
    KernelScope sleep_scope("Kernel::Sleep");
    plat::Sleep_Ms(static_cast<uint32_t>(wait));
    now = Get_Program_Time_Ms();
  }

  uint64_t visited = 0;
  for (;;) {
    // The next task in list order: the first added after the one visited last.
    const auto next = std::find_if(Tasks.begin(), Tasks.end(), [visited](const Entry& e) { return e.Number > visited; });
    if (next == Tasks.end()) break;
    visited = next->Number;
    TaskClass* const t = next->Task;
    Current = t;
    if (Due_In(t, now) > 0) continue;
    Set_Last_Run_Time(*t, now);
    if (t == Focus) {
      t->Process_Input();
      if (Current != nullptr) {
        KernelScope scope("Current_Task->Run()");
        t->Run();
      }
      if (Current != nullptr && RenderingEnabled) {
        DeviceReady = Hooks.Check_Device != nullptr ? Hooks.Check_Device() : true;
        if (DeviceReady) {
          KernelScope scope("Current_Task->Render()");
          t->Render();
        }
      }
    } else {
      KernelScope scope("Background_Task->Run()");
      t->Run();
    }
    if (PendingDelete != nullptr) {
      KernelScope scope("Pending_Delete->Shutdown()");
      TaskClass* const parked = PendingDelete;
      PendingDelete = nullptr;
      Delete_Task(parked);
    }
    now = Get_Program_Time_Ms();
  }
  Current = nullptr;
  return true;
}

bool KernelClass::Shutdown_All_Tasks() {
  if (Focus != nullptr && !Focus->Yield_Focus()) return false;
  Focus = nullptr;
  TaskList tasks;
  tasks.swap(Tasks);  // a cycle that is running ends after its current step
  for (const Entry& e : tasks) {
    TaskClass* const t = e.Task;
    Release_Task(*t);
    if (t == Current) {
      // The running task is let go after its step, as a task that removes itself.
      if (t->Delete_When_Removed()) {
        if (PendingDelete != nullptr) Delete_Task(PendingDelete);
        PendingDelete = t;
      } else {
        t->Shutdown();
      }
      Current = nullptr;
      continue;
    }
    if (t->Delete_When_Removed())
      Delete_Task(t);
    else
      t->Shutdown();
  }
  if (Hooks.Free_Unused_Assets != nullptr) Hooks.Free_Unused_Assets();
  // The heap check of development builds is left to the sanitizer builds on this platform.
  return true;
}
