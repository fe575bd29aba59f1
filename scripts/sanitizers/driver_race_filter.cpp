// Linked into every program of a ThreadSanitizer build (see the top CMakeLists.txt): drops the race
// reports that lie wholly inside the graphics driver, or wholly inside the sound library, and lets every
// other report through.
//
// The software rasteriser of Mesa's DRI driver runs threads of its own, and the driver is built
// without the sanitizer, so the only accesses of it that are seen are its calls into the C library
// (memcpy, free, pthread_*). Its fences are destroyed by the drawing thread right after a rasteriser
// thread signalled them, which the sanitizer reports as a race inside the driver. A suppression by
// library name cannot say "both sides": it drops a report as soon as one frame of one side lies in
// the driver, which also hides a race between a thread of ours and the driver on a buffer of ours
// (say, a thread writing pixels while the driver copies them). So the driver gets no suppression
// entry, and this hook, which the runtime calls before it prints a report, drops a race report only
// when each of its accesses was made by the driver itself: the first frame of the access that is not
// in the sanitizer's runtime lies in the driver. Everything else is printed and fails its test.
//
// The sound library (OpenAL Soft) is in the same case: its mixer thread hands buffers over with its own
// lock-free atomics, which the sanitizer cannot see, so a buffer the library allocated while a call of
// ours held its lock and that its mixer then copies shows as a race between two of the library's own
// accesses. Its reports are dropped by the same rule: every access made by the library itself.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" {
// The runtime's report inspection calls (its debugging interface).
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count, int* mop_count,
                           int* loc_count, int* mutex_count, int* thread_count, int* unique_tid_count,
                           void** sleep_trace, uintptr_t trace_size);
int __tsan_get_report_mop(void* report, uintptr_t idx, int* tid, void** addr, int* size, int* write, int* atomic,
                          void** trace, uintptr_t trace_size);
int __tsan_get_report_loc(void* report, uintptr_t idx, const char** type, void** addr, uintptr_t* start,
                          uintptr_t* size, int* tid, int* fd, int* suppressable, void** trace, uintptr_t trace_size);
}

namespace {

constexpr uintptr_t TRACE_SIZE = 64;

bool Module_Name_Has(const void* pc, const char* part) {
  Dl_info info{};
  if (dladdr(pc, &info) == 0 || info.dli_fname == nullptr) return false;
  return std::strstr(info.dli_fname, part) != nullptr;
}

bool In_Sanitizer_Runtime(const void* pc) { return Module_Name_Has(pc, "libtsan"); }

// The runtime's own functions in a program linked with it statically.
bool Runtime_Symbol(const char* name) {
  for (const char* prefix : {"__interceptor_", "__tsan", "_ZN6__tsan", "_ZN11__sanitizer"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// The libraries built without the sanitizer whose threads share data with their own atomics: Mesa's
// DRI drivers (one library under several names, *_dri.so) and OpenAL Soft. 0: none of them.
int Library_Of(const void* pc) {
  if (Module_Name_Has(pc, "_dri.so")) return 1;
  if (Module_Name_Has(pc, "libopenal.so")) return 2;
  return 0;
}

// Which of those libraries made the access: its first frame outside the runtime lies in it (0: none).
// A program linked with the runtime statically has the interceptors in its own image; their frames
// are passed over by name.
int Made_By(void* const* trace, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    if (trace[i] == nullptr) break;
    if (In_Sanitizer_Runtime(trace[i])) continue;
    Dl_info info{};
    if (dladdr(trace[i], &info) != 0 && info.dli_sname != nullptr && Runtime_Symbol(info.dli_sname)) continue;
    return Library_Of(trace[i]);
  }
  return 0;
}

bool Wholly_In_One_Library(void* report) {
  const char* description = nullptr;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep_trace[1] = {};
  if (__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids,
                             sleep_trace, 1) == 0)
    return false;
  if (description == nullptr || mops < 1) return false;
  // Races, also those with a free (reported as a use after free).
  if (std::strncmp(description, "data-race", 9) != 0 && std::strncmp(description, "heap-use-after-free", 19) != 0)
    return false;
  int library = 0;
  bool stack_lost = false;
  for (int i = 0; i < mops; ++i) {
    int tid = 0, size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    void* trace[TRACE_SIZE] = {};
    if (__tsan_get_report_mop(report, uintptr_t(i), &tid, &addr, &size, &write, &atomic, trace, TRACE_SIZE) == 0)
      return false;
    if (trace[0] == nullptr) {  // the runtime's history no longer holds this access's stack
      stack_lost = true;
      continue;
    }
    const int by = Made_By(trace, TRACE_SIZE);
    if (by == 0 || (library != 0 && by != library)) return false;
    library = by;
  }
  if (library == 0) return false;
  if (!stack_lost) return true;
  // An access whose stack is lost counts as the library's only when the memory is a heap block that the
  // same library allocated: such a block is its own, and our code holds no pointer into it.
  if (locs < 1) return false;
  const char* type = nullptr;
  void* addr = nullptr;
  uintptr_t start = 0, size = 0;
  int tid = 0, fd = 0, suppressable = 0;
  void* trace[TRACE_SIZE] = {};
  if (__tsan_get_report_loc(report, 0, &type, &addr, &start, &size, &tid, &fd, &suppressable, trace, TRACE_SIZE) == 0)
    return false;
  return type != nullptr && std::strcmp(type, "heap") == 0 && Made_By(trace, TRACE_SIZE) == library;
}

}  // namespace

// The runtime's hook: true drops the report. Reports already matched by the suppression file stay
// dropped.
namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc* rep, bool suppressed);
bool OnReport(const ReportDesc* rep, bool suppressed) {
  return suppressed || Wholly_In_One_Library(const_cast<ReportDesc*>(rep));
}
}  // namespace __tsan
