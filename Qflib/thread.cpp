/*
 * Runs an object's virtual work method on its own std::thread, stops it cooperatively, and keeps a
 * process-wide list of threads keyed by name. Execute creates the thread; its start routine
 * publishes the id, applies the priority, registers the name, runs the work and finally sets
 * Finished, which a waiting Stop looks for. ControlLock serialises Execute and Stop, while
 * StateLock covers the facts they share with the worker. ControlLock is taken before StateLock,
 * and the worker must not wait for ControlLock, since a Stop holding it may be waiting for that
 * worker.
 */
#include "Qflib/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "Qflib/mutex.h"
#include "Qflib/stopwatch.h"
#include "base/report/debug_report.h"
#include "platform/kernel/kernel.h"

namespace {

// Copies at most size - 1 characters and terminates.
void Copy_Name(char* dest, size_t size, const char* src) {
  // size must be at least 1, because size - 1 would wrap round for 0.
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

void Report_Error(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Report_Error(int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Fail_If_Reported(text, TESS_SOURCE_NAME, line);
}

// --- the thread list -------------------------------------------------------------------------

struct ThreadListClass {
  CriticalSectionClass Lock;
  std::vector<ThreadRecordStruct> Records;
};

// Never destroyed: threads may still unregister while the program's static objects go away.
union ThreadListHolder {
  ThreadListClass List;
  ThreadListHolder() : List() {}
  ~ThreadListHolder() {}
};

// The holder is built on the first call, so the list is also usable from static constructors that
// run before this file's own.
ThreadListClass& Thread_List() {
  static ThreadListHolder holder;
  return holder.List;
}

// --- priorities ------------------------------------------------------------------------------

constexpr int NICE_STEPS_PER_LEVEL = 2;
constexpr int NICE_MIN = -20;
constexpr int NICE_MAX = 19;

// With base 0, priority 2 gives -4 and -1 gives 2; priority 15 gives -30, which is clamped to -20.
int Nice_For(int base_nice, int priority) {
  const long nice = static_cast<long>(base_nice) - static_cast<long>(priority) * NICE_STEPS_PER_LEVEL;
  return static_cast<int>(std::clamp<long>(nice, NICE_MIN, NICE_MAX));
}

}  // namespace

// --- ThreadClass -----------------------------------------------------------------------------

ThreadClass::ThreadClass(const char* name, ThreadExceptionHandlerType exception_handler)
    : ExceptionHandler(exception_handler) {
  if (name == nullptr) name = "No name";
  G_ASSERT(std::strlen(name) < MAX_NAME_LENGTH);
  Copy_Name(Name, sizeof(Name), name);
}

ThreadClass::~ThreadClass() {
  bool own_thread;
  {
    // The lock is confined to this block because Stop takes StateLock again and the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(StateLock);
    own_thread = SystemThreadID != 0 && SystemThreadID == Get_Current_Thread_ID();
  }
  if (own_thread) {
    // The work destroyed its own object; nothing can wait for it any more.
    Report_Error(__LINE__, "thread \"%s\" destroyed by its own work", Name);
    Running.store(false, std::memory_order_release);
    Handle.detach();
    return;
  }
  Stop(DEFAULT_STOP_MS);
}

uint32_t ThreadClass::Get_Current_Thread_ID() { return static_cast<uint32_t>(gettid()); }

void ThreadClass::Sleep_Ms(unsigned int milliseconds) { plat::Sleep_Ms(milliseconds); }

int ThreadClass::Get_Priority() const {
  std::lock_guard<std::mutex> lock(StateLock);
  return Priority;
}

void ThreadClass::Set_Priority(int priority) {
  std::lock_guard<std::mutex> lock(StateLock);
  Priority = priority;
  Apply_Priority_Locked();
}

// The caller holds StateLock. The test for 0 matters beyond the idle case: setpriority takes id 0
// as the caller, so the wrong thread would be changed.
void ThreadClass::Apply_Priority_Locked() {
  if (SystemThreadID == 0) return;
  // Best effort: a refusal (raising a thread needs privileges) leaves the nice value as it is.
  setpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadID), Nice_For(BaseNice, Priority));
}

void ThreadClass::Execute() {
  {
    std::lock_guard<std::mutex> lock(StateLock);
    // Tested before ControlLock is taken: a Stop in another thread may hold that lock until this
    // very work returns, and both would then wait forever.
    if (SystemThreadID != 0 && SystemThreadID == Get_Current_Thread_ID()) {
      Report_Error(__LINE__, "thread \"%s\" executed from its own work", Name);
      return;
    }
  }
  std::lock_guard<std::mutex> control(ControlLock);
  {
    std::lock_guard<std::mutex> lock(StateLock);
    if (!Finished) {
      Report_Error(__LINE__, "thread \"%s\" executed while it runs", Name);
      return;
    }
  }
  // Assigning to a std::thread that is still joinable terminates the program, so the old handle is
  // joined first. Finished is already set, so the wait is short.
  if (Handle.joinable()) Handle.join();  // the previous run ended by itself

  // The flag is raised here, not by the new thread, so that a Stop issued before the thread gets
  // going is not undone by it.
  {
    std::lock_guard<std::mutex> lock(StateLock);
    // Must come before the thread is created; otherwise very short work could set Finished to true
    // first, and this store would then leave Stop waiting forever.
    Finished = false;
  }
  Running.store(true, std::memory_order_release);
  try {
    Handle = std::thread([this] { Thread_Start(); });
  } catch (const std::system_error& e) {
    // Both flags go back to their idle values, so a later Stop finds nothing to wait for and
    // Execute may be tried again.
    Running.store(false, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(StateLock);
      Finished = true;
    }
    Report_Error(__LINE__, "thread \"%s\" could not be started: %s", Name, e.what());
  }
}

void ThreadClass::Stop(unsigned int milliseconds) {
  {
    std::lock_guard<std::mutex> lock(StateLock);
    if (SystemThreadID != 0 && SystemThreadID == Get_Current_Thread_ID()) {
      // The work cannot wait for itself; it sees the cleared flag and returns.
      Running.store(false, std::memory_order_release);
      return;
    }
  }
  std::lock_guard<std::mutex> control(ControlLock);
  Running.store(false, std::memory_order_release);
  if (!Handle.joinable()) return;

  // Started only once ControlLock is held, so time spent behind another Stop or Execute does not
  // count towards the limit.
  MillisecondClockClass clock;
  clock.Start();
  bool reported = false;
  std::unique_lock<std::mutex> lock(StateLock);
  while (!Finished) {
    // The wait wakes at least about every millisecond to look at the clock; Finished alone decides
    // when the loop ends, so a spurious wake-up does no harm.
    Ended.wait_for(lock, std::chrono::milliseconds(1));
    if (!Finished && !reported && clock.Elapsed() > milliseconds) {
      reported = true;
      // The worker needs StateLock to set Finished, so the lock is not held during the report. The
      // loop then tests Finished afresh.
      lock.unlock();
      Report_Error(__LINE__, "thread \"%s\" did not stop within %u ms; still waiting for it", Name, milliseconds);
      lock.lock();
    }
  }
  lock.unlock();
  // Finished is set shortly before the thread really exits; the join covers that remainder and
  // leaves the handle empty for the next Execute.
  Handle.join();
}

void ThreadClass::Thread_Start() {
  const uint32_t id = Get_Current_Thread_ID();
  {
    std::lock_guard<std::mutex> lock(StateLock);
    // The id and the stored priority are handled under one lock, so a concurrent Set_Priority
    // either stored its value in time to be applied below or sees the id and applies it itself.
    SystemThreadID = id;
    // getpriority may return -1 as a valid nice value, so only errno, cleared beforehand, tells a
    // failure; the base is then taken as 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    BaseNice = errno == 0 ? nice : 0;
    Apply_Priority_Locked();
  }
  ThreadID.store(id, std::memory_order_release);

  char system_name[16];  // the system keeps 15 characters of a thread's name
  Copy_Name(system_name, sizeof(system_name), Name);
  pthread_setname_np(pthread_self(), system_name);

  Register_Thread(id, Name, 0);
  Run_Work();
  Unregister_Thread(id, Name);

  Running.store(false, std::memory_order_release);
  ThreadID.store(0, std::memory_order_release);
  // Finished comes last because it lets Stop go on. Stop still joins afterwards, so the object
  // outlives the unlocking at the end of this function.
  std::lock_guard<std::mutex> lock(StateLock);
  SystemThreadID = 0;
  Finished = true;
  Ended.notify_all();
}

void ThreadClass::Run_Work() {
  try {
    Thread_Function();
  } catch (...) {
    // The info and the text it points to live only until this catch block ends, so a handler that
    // wants to keep the text must copy it.
    ThreadExceptionInfoStruct info{Name, std::current_exception(), "unknown exception"};
    std::string what;
    try {
      // Rethrowing is how the type is found out: a std::exception supplies its text, anything else
      // keeps "unknown exception".
      std::rethrow_exception(info.Exception);
    } catch (const std::exception& e) {
      what = e.what();
      info.What = what.c_str();
    } catch (...) {
    }
    int result = THREAD_EXCEPTION_NOT_HANDLED;
    if (ExceptionHandler != nullptr) {
      try {
        result = ExceptionHandler(THREAD_EXCEPTION_CPP, &info);
      } catch (...) {
        // A handler that throws counts as one that declined, so the original exception is still
        // reported and nothing escapes the thread.
        result = THREAD_EXCEPTION_NOT_HANDLED;
      }
    }
    if (result != THREAD_EXCEPTION_HANDLED) {
      Report_Error(__LINE__, "thread \"%s\" ended by an exception: %s", Name, info.What);
    }
  }
}

// --- the thread list -------------------------------------------------------------------------

void Register_Thread(uint32_t thread_id, const char* name, uint8_t flag) {
  if (name == nullptr) return;
  ThreadRecordStruct record{};
  Copy_Name(record.Name, sizeof(record.Name), name);
  record.ThreadID = thread_id;
  record.Reserved = -1;
  record.Flag = flag;

  ThreadListClass& list = Thread_List();
  CriticalSectionClass::LockClass lock(list.Lock);
  for (ThreadRecordStruct& r : list.Records) {
    // The cut name is compared, so names that agree in their first 127 characters share one
    // record. An existing record keeps its old flag.
    if (std::strcmp(r.Name, record.Name) == 0) {
      r.ThreadID = thread_id;
      return;
    }
  }
  try {
    list.Records.push_back(record);
  } catch (const std::bad_alloc&) {
    // The list cannot grow: the thread stays unlisted.
  }
}

void Unregister_Thread(uint32_t /*thread_id*/, const char* name) {
  if (name == nullptr) return;
  char key[ThreadRecordStruct::MAX_NAME_LENGTH];
  // Cut exactly as in Register_Thread; comparing the full name would miss a record whose name had
  // been shortened.
  Copy_Name(key, sizeof(key), name);

  ThreadListClass& list = Thread_List();
  CriticalSectionClass::LockClass lock(list.Lock);
  auto it = std::find_if(list.Records.begin(), list.Records.end(),
                         [&](const ThreadRecordStruct& r) { return std::strcmp(r.Name, key) == 0; });
  if (it != list.Records.end()) list.Records.erase(it);
}

int Get_Registered_Thread_Count() {
  ThreadListClass& list = Thread_List();
  CriticalSectionClass::LockClass lock(list.Lock);
  return static_cast<int>(list.Records.size());
}

bool Find_Registered_Thread(const char* name, ThreadRecordStruct& record) {
  if (name == nullptr) return false;
  char key[ThreadRecordStruct::MAX_NAME_LENGTH];
  Copy_Name(key, sizeof(key), name);

  ThreadListClass& list = Thread_List();
  CriticalSectionClass::LockClass lock(list.Lock);
  for (const ThreadRecordStruct& r : list.Records) {
    if (std::strcmp(r.Name, key) == 0) {
      // Copied out under the lock, as a reference into the vector could dangle after the next
      // change. On false the caller's record is untouched.
      record = r;
      return true;
    }
  }
  return false;
}
