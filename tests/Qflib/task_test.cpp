/*
 * Checks what a task knows about the kernel that holds it: its owner, whether it has the focus and
 * when it last ran. TestKernel is a small kernel whose Add and Remove pass ownership on through
 * Take_Task and Release_Task. The tests then read the result back from the task with Get_Kernel,
 * Has_Focus and Get_Last_Run_Time. Having the focus takes two things: being held by a kernel and
 * being that kernel's focus task.
 */
#include "Qflib/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The smallest kernel: holds tasks, keeps a focus task, records run times.
class TestKernel : public TaskKernelClass {
 public:
  TaskClass* Get_Focus_Task() const override { return Focus; }
  // The comma runs Add first and then yields true. The pointer is dereferenced unchecked, so null
  // is not allowed.
  bool Add_Task(TaskClass* task) override { return Add(*task), true; }
  bool Remove_Task(TaskClass* task) override { return Remove(*task), true; }
  bool Set_Focus_Task(TaskClass* task) override { return Set_Focus(task), true; }
  void Set_Quit() override { Quit = true; }
  bool Is_Quitting() const override { return Quit; }
  bool Can_Render() const override { return false; }
  RenderSwitches Get_Render_Switches() const override { return {}; }
  void Set_Render_Switches(const RenderSwitches&) override {}
  bool Quit = false;

  void Add(TaskClass& task) {
    Tasks.push_back(&task);
    Take_Task(task);
    // The first task that accepts the focus gets it; later ones are not even asked while it is
    // held. Take_Task has run by now, so Accept_Focus can already see the kernel.
    if (Focus == nullptr && task.Accept_Focus()) Focus = &task;
  }
  void Remove(TaskClass& task) {
    // Dropped first, so that the kernel does not go on naming a task it no longer holds. The focus
    // is not passed to another task.
    if (Focus == &task) Focus = nullptr;
    Tasks.erase(std::remove(Tasks.begin(), Tasks.end(), &task), Tasks.end());
    Release_Task(task);
  }
  // Neither asks Accept_Focus nor checks that the task is held here; the focus test relies on
  // both.
  void Set_Focus(TaskClass* task) { Focus = task; }
  void Run_Task(TaskClass& task, uint32_t now) {
    // Recorded before Run, so the task sees the time of the current run while it runs.
    Set_Last_Run_Time(task, now);
    task.Run();
  }

 private:
  // The kernel does not own these tasks and deletes none of them.
  std::vector<TaskClass*> Tasks;
  TaskClass* Focus = nullptr;
};

class FocusTask : public TaskClass {
 public:
  bool Accept_Focus() override { return true; }
  void Run() override { ++Runs; }
  int Runs = 0;
};

TEST(TaskClass, DefaultsOfATaskThatOverridesNothing) {
  TaskClass task;
  EXPECT_EQ(task.Get_Kernel(), nullptr);
  EXPECT_EQ(task.Get_Last_Run_Time(), 0u);
  EXPECT_FALSE(task.Has_Focus());

  EXPECT_FALSE(task.Accept_Focus());
  EXPECT_TRUE(task.Yield_Focus());
  EXPECT_EQ(task.Get_Interval(), 0);
  EXPECT_TRUE(task.Shutdown());
  EXPECT_FALSE(task.Delete_When_Removed());
  EXPECT_EQ(task.As_Login_Task(), nullptr);
  EXPECT_EQ(task.As_Client_Task(), nullptr);
  EXPECT_EQ(task.As_Creator_Task(), nullptr);
  EXPECT_EQ(task.As_Reserved_Task_1(), nullptr);
  EXPECT_EQ(task.As_Reserved_Task_2(), nullptr);
  EXPECT_EQ(task.As_Reserved_Task_3(), nullptr);
  EXPECT_EQ(task.As_Reserved_Task_4(), nullptr);
  EXPECT_EQ(task.As_Reserved_Task_5(), nullptr);
  task.Task_Hook(42);
  task.Run();
  task.Process_Input();
  task.Render();
  EXPECT_EQ(task.Get_Kernel(), nullptr) << "the default operations change nothing";
  EXPECT_EQ(task.Get_Last_Run_Time(), 0u);
}

TEST(TaskClass, FocusFollowsTheOwningKernel) {
  TestKernel kernel;
  FocusTask first;
  TaskClass second;  // refuses the focus

  kernel.Add(first);
  kernel.Add(second);
  EXPECT_EQ(first.Get_Kernel(), &kernel);
  EXPECT_EQ(second.Get_Kernel(), &kernel);
  EXPECT_TRUE(first.Has_Focus());
  EXPECT_FALSE(second.Has_Focus()) << "held by a kernel whose focus task is another task";

  kernel.Set_Focus(&second);
  EXPECT_TRUE(second.Has_Focus());
  EXPECT_FALSE(first.Has_Focus());

  kernel.Remove(second);
  EXPECT_EQ(second.Get_Kernel(), nullptr);
  EXPECT_FALSE(second.Has_Focus());

  // A task that is the focus of some kernel but not held by it does not have the focus.
  TestKernel other;
  other.Set_Focus(&first);
  kernel.Remove(first);
  EXPECT_FALSE(first.Has_Focus());
}

TEST(TaskClass, KernelRecordsLastRunTime) {
  TestKernel kernel;
  FocusTask task;
  kernel.Add(task);
  kernel.Run_Task(task, 1500);
  EXPECT_EQ(task.Get_Last_Run_Time(), 1500u);
  kernel.Run_Task(task, 0xFFFFFFF0u);  // program time wraps modulo 2^32
  EXPECT_EQ(task.Get_Last_Run_Time(), 0xFFFFFFF0u);
  EXPECT_EQ(task.Runs, 2);
  kernel.Remove(task);
  EXPECT_EQ(task.Get_Last_Run_Time(), 0xFFFFFFF0u) << "removal keeps the last-run time";
}

TEST(TaskClass, DeletedThroughTheBase) {
  // Static because a local class cannot use automatic variables of the function around it. The
  // assignment below resets it when the test is repeated in one process.
  static int destroyed;
  destroyed = 0;
  struct Counted : TaskClass {
    ~Counted() override { ++destroyed; }
    bool Delete_When_Removed() override { return true; }
  };
  TaskClass* task = new Counted;
  EXPECT_TRUE(task->Delete_When_Removed());
  // Reaches the destructor of Counted only because the destructor of TaskClass is virtual.
  delete task;
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
