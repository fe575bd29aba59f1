#pragma once
// Worker threads and the list of running threads.
//
// ThreadClass is a named worker. Derive from it and put the work in Thread_Function; the work
// polls Is_Running and returns when it turns false. Execute starts the thread, Stop asks it to stop
// and waits for it to end. A thread is never killed: when it has not ended within the time given
// to Stop, the delay is reported (FAIL_IF) and Stop keeps waiting until the work returns. An object
// is idle after construction, running from Execute until its work returns, and can be executed
// again afterwards.
//
// A derived class must call Stop in its own destructor: by the time the base destructor runs (it
// calls Stop(3000) as a last resort) the derived part of the object is already gone.
//
// Priorities are the classic thread levels (-2 lowest .. 0 normal .. 2 highest, 15 time-critical,
// -15 idle; other values are accepted). They are applied best effort as the thread's nice value,
// relative to the nice value the thread started with: two nice steps per level, lower priority =
// nicer. Raising a thread above its start value needs privileges and is then silently skipped.
//
// Exceptions. A C++ exception that escapes Thread_Function is caught at the thread's start routine.
// When the object has an exception handler, the handler gets THREAD_EXCEPTION_CPP and a
// ThreadExceptionInfoStruct; its result THREAD_EXCEPTION_HANDLED means the handler dealt with it.
// Any other result, or no handler, reports the exception (FAIL_IF). Either way the thread then ends
// as if its work had returned, so the process carries on and Stop does not wait in vain.
//
// Thread list: every thread started here registers its name and id at its start and unregisters at
// its end; other threads may register themselves with a flag of their own. The list has its own
// lock, so any thread may change or read it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

// Handler results and the exception code of a C++ exception.
constexpr int THREAD_EXCEPTION_NOT_HANDLED = 0;
constexpr int THREAD_EXCEPTION_HANDLED = 1;
constexpr unsigned int THREAD_EXCEPTION_CPP = 0xE0000001u;

struct ThreadExceptionInfoStruct {
  const char* ThreadName;        // the name of the thread whose work raised the exception
  std::exception_ptr Exception;  // the exception itself
  const char* What;              // its what() text, or "unknown exception"
};

using ThreadExceptionHandlerType = int (*)(unsigned int code, ThreadExceptionInfoStruct* info);

class ThreadClass {
 public:
  static constexpr int MAX_NAME_LENGTH = 67;  // with the terminator
  static constexpr unsigned int DEFAULT_STOP_MS = 3000;

  // The name is copied (cut to 66 characters, which is reported); null gives "No name".
  explicit ThreadClass(const char* name = nullptr, ThreadExceptionHandlerType exception_handler = nullptr);
  virtual ~ThreadClass();
  ThreadClass(const ThreadClass&) = delete;
  ThreadClass& operator=(const ThreadClass&) = delete;

  // Starts the thread and applies the stored priority. A call while the thread still runs is
  // reported and ignored; a thread that could not be created is reported and the object stays idle.
  void Execute();
  // Stores the priority and applies it at once when the thread runs.
  void Set_Priority(int priority);
  int Get_Priority() const;
  // Clears the running flag and waits until the work has returned. Returns at once when no thread
  // runs. After `milliseconds` (measured on the library's millisecond clock) a thread that is still
  // running is reported, once, and waited for further. Called from the thread itself, it only
  // clears the flag.
  void Stop(unsigned int milliseconds = DEFAULT_STOP_MS);
  // Puts the calling thread to sleep (0 gives up the time slice).
  static void Sleep_Ms(unsigned int milliseconds);

  // The running flag: set by Execute, cleared by Stop and when the work ends.
  bool Is_Running() const { return Running.load(std::memory_order_acquire); }
  const char* Get_Name() const { return Name; }
  // The operating system's id of the running thread; 0 when no thread runs.
  uint32_t Get_Thread_ID() const { return ThreadID.load(std::memory_order_acquire); }
  // The operating system's id of the calling thread (never 0).
  static uint32_t Get_Current_Thread_ID();

 protected:
  // The work; the base does nothing.
  virtual void Thread_Function() {}

 private:
  void Thread_Start();
  void Run_Work();
  void Apply_Priority_Locked();
  void Join_Finished_Locked();

  std::atomic<bool> Running{false};
  char Name[MAX_NAME_LENGTH];
  std::atomic<uint32_t> ThreadID{0};
  ThreadExceptionHandlerType ExceptionHandler;
  std::thread Handle;
  int Priority = 0;

  std::mutex ControlLock;          // held by Execute and Stop for their whole run
  mutable std::mutex StateLock;    // guards the fields below and Priority
  std::condition_variable Ended;   // signalled when the work has returned
  bool Finished = true;
  uint32_t SystemThreadID = 0;     // the thread's id while it runs, for Set_Priority
  int BaseNice = 0;                // the nice value the thread started with
};

// One record of the thread list.
struct ThreadRecordStruct {
  static constexpr int MAX_NAME_LENGTH = 128;  // with the terminator
  char Name[MAX_NAME_LENGTH];
  uint32_t ThreadID;
  int32_t Reserved;  // -1
  uint8_t Flag;      // 0 for threads started by ThreadClass
};

// Adds a thread to the list: nothing for a null name; when a record of that name exists (names
// compare exactly) only its id changes; otherwise a record (name cut to 127 characters, id, -1,
// flag) is appended, or not added when the list cannot grow.
void Register_Thread(uint32_t thread_id, const char* name, uint8_t flag);
// Removes the first record of that name (the id is not compared); nothing for a null name.
void Unregister_Thread(uint32_t thread_id, const char* name);
// Reading the list: the number of records, and the record of a name (false when there is none).
int Get_Registered_Thread_Count();
bool Find_Registered_Thread(const char* name, ThreadRecordStruct& record);
