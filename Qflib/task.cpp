/*
 * Keeps the holding kernel and last run time inside each task, which TaskKernelClass reaches as a
 * friend.
 */
#include "Qflib/task.h"

void TaskKernelClass::Take_Task(TaskClass& task) { task.Kernel = this; }

void TaskKernelClass::Release_Task(TaskClass& task) { task.Kernel = nullptr; }

void TaskKernelClass::Set_Last_Run_Time(TaskClass& task, uint32_t program_time_ms) {
  task.Last_Run_Time = program_time_ms;
}

void TaskClass::Task_Hook(uint32_t) {}

// A task without a kernel has no focus.
bool TaskClass::Has_Focus() const { return Kernel != nullptr && Kernel->Get_Focus_Task() == this; }
