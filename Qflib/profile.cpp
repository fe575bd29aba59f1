/*
 * Measures named scopes as a tree under RootNode, holding call counts and seconds for the one
 * thread that last called Profile_Reset. Entering a scope finds or makes a child below a cursor
 * and moves the cursor there; leaving adds the elapsed time and climbs back. While recording, each
 * Profile_Frame_End stores a copy of the tree and resets the counts, and Profile_Log_End turns the
 * copies into text and frees them. Scopes are ignored until the first Profile_Reset or
 * Profile_Log_Begin names the thread. The memory category and allocation counters at the end are
 * independent of the tree.
 */
#include "Qflib/profile.h"

#include <cstdarg>
#include <string>

#include "Qflib/cpudetect.h"
#include "Qflib/ffactory.h"
#include "Qflib/hashtable.h"
#include "Qflib/thread.h"
#include "Qflib/vector.h"
#include "base/report/debug_report.h"
#include "platform/kernel/text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define PROFILE_HAS_TSC 1
#else
#define PROFILE_HAS_TSC 0
#endif

std::atomic<bool> ProfilingEnabled{false};

namespace {

// Marks that no thread is being measured: the state before the first reset and again after
// shutdown.
constexpr uint32_t NO_THREAD = 0xFFFFFFFFu;

constinit ProfileNodeClass RootNode("Root");
// The two cursors move independently but share one tree, so an equal name under the same parent
// leads both to the same node.
constinit ProfileNodeClass* MainCursor = &RootNode;
constinit ProfileNodeClass* SecondCursor = &RootNode;
std::atomic<uint32_t> MainThreadId{NO_THREAD};

constinit int32_t FrameCounter = 0;
constinit uint64_t FrameStartTicks = 0;

// The counter and its rate. The rate comes from the processor survey the first time it is needed
// (the survey measures for 400 ms or more), which is the first reset.
using CounterFunction = uint64_t (*)();
// Null selects the processor's own counter; Profile_Set_Clock can put another in its place.
constinit CounterFunction CounterSource = nullptr;
constinit double SecondsPerTick = 0.0;
constinit bool RateKnown = false;

// Name text -> Id.
constinit KeyedHashTableClass<int32_t> NameTable;
// Ids follow the order in which names are first seen and are not restarted by a reset.
constinit int32_t NextId = 0;

// The log.
constinit bool Recording = false;
constinit double RecordedSeconds = 0.0;

// Frees the snapshots of a recording that was never ended.
struct SnapshotsStruct {
  ~SnapshotsStruct() {
    for (int i = 0; i < Frames.Count(); ++i) delete Frames[i];
  }
  DynamicArrayClass<ProfileNodeClass*> Frames;
};
// Defined before Shutdown and so destroyed after it: statics of one file die in reverse order,
// which switches profiling off before the snapshots go.
SnapshotsStruct FrameSnapshots;

// Turns recording off for good once the profiler's statics are being destroyed.
struct ShutdownStruct {
  ~ShutdownStruct() {
    ProfilingEnabled.store(false, std::memory_order_relaxed);
    MainThreadId.store(NO_THREAD, std::memory_order_relaxed);
  }
} Shutdown;

inline uint64_t Ticks() {
  if (CounterSource != nullptr) return CounterSource();
#if PROFILE_HAS_TSC
  return __rdtsc();
#else
  return Read_Time_Stamp_Counter();
#endif
}

double Seconds_Per_Tick() {
  if (!RateKnown) {
    SecondsPerTick = CPU_Survey().SecondsPerTick;
    RateKnown = true;
  }
  return SecondsPerTick;
}

// Ticks from `start` to now; 0 when the counter reads earlier than start.
inline uint64_t Ticks_Since(uint64_t start) {
  const uint64_t now = Ticks();
  // The values are unsigned, so a plain subtraction would wrap to a huge number if the counter had
  // gone back.
  return now > start ? now - start : 0;
}

inline bool On_Main_Thread() {
  // Fetched once per thread and kept, so that later checks cost one atomic load and a compare.
  static thread_local const uint32_t this_thread = ThreadClass::Get_Current_Thread_ID();
  return this_thread == MainThreadId.load(std::memory_order_relaxed);
}

// The id belongs to the name, not to the node: the same name in two places of the tree shares one
// id, and the log explains it once.
int32_t Name_Id(const char* name) {
  int32_t id = 0;
  if (NameTable.Get(name, id)) return id;
  id = NextId++;
  NameTable.Insert(name, id);
  return id;
}

void Enter_On(ProfileNodeClass*& cursor, const char* name) {
  if (name == nullptr) name = "";
  ProfileNodeClass* node = cursor;
  // A name equal to the current node's is direct recursion: no child is made, only Calls and Depth
  // grow. Entering A twice in a row gives one node with Calls 2 and Depth 2, and it takes two
  // leaves to climb out.
  if (name != node->Name) {
    ProfileNodeClass* child = node->FirstChild;
    while (child != nullptr && child->Name != name) child = child->NextSibling;
    if (child == nullptr) {
      child = new ProfileNodeClass(name, node, Name_Id(name));
      // New children go in front, so siblings stand newest first in the iterator and in the log.
      child->NextSibling = node->FirstChild;
      node->FirstChild = child;
    }
    node = child;
    cursor = child;
  }
  ++node->Calls;
  // Only the outermost entry, where Depth goes from 0 to 1, starts the clock; restarting it in a
  // recursive call would lose the time already spent.
  if (node->Depth++ == 0) node->EnterTicks = Ticks();
}

void Leave_On(ProfileNodeClass*& cursor) {
  ProfileNodeClass* node = cursor;
  if (node == &RootNode || node->Depth <= 0) {
    // A leave without its enter (for example across a reset from inside a scope).
    static bool reported = false;
    // Reported once only, since a mismatch in a scope that runs each frame would flood the log.
    if (!reported) {
      reported = true;
      DEBUG_WARN("profile", "profile scope left without being entered");
    }
    if (node != &RootNode) cursor = node->Parent;
    return;
  }
  if (--node->Depth == 0) {
    // Zero calls here means that a reset cleared the counts while the scope was open. Its time
    // began before the reset, so it is not added to the new counts.
    if (node->Calls != 0) {
      node->Seconds = static_cast<float>(node->Seconds +
                                         static_cast<double>(Ticks_Since(node->EnterTicks)) * Seconds_Per_Tick());
    }
    cursor = node->Parent;
  }
}

// Depth and EnterTicks are left alone, so that scopes open during a reset still match their
// leaves. The nodes stay in the tree for reuse.
void Clear_Counts(ProfileNodeClass* first) {
  for (ProfileNodeClass* node = first; node != nullptr; node = node->NextSibling) {
    node->Calls = 0;
    node->Seconds = 0.0f;
    Clear_Counts(node->FirstChild);
  }
}

// A copy of the node and everything below it, its children in the same order.
ProfileNodeClass* Clone_Tree(const ProfileNodeClass& source, ProfileNodeClass* parent) {
  auto* copy = new ProfileNodeClass(source.Name, parent, source.Id);
  copy->Calls = source.Calls;
  copy->Seconds = source.Seconds;
  copy->EnterTicks = source.EnterTicks;
  copy->Depth = source.Depth;
  // Points at the link to fill next. Appending this way keeps the order of the children, which
  // insertion at the front would reverse.
  ProfileNodeClass** tail = &copy->FirstChild;
  for (const ProfileNodeClass* child = source.FirstChild; child != nullptr; child = child->NextSibling) {
    *tail = Clone_Tree(*child, copy);
    tail = &(*tail)->NextSibling;
  }
  return copy;
}

void Append_Format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append_Format(std::string& out, const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first formatting uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  const int length = plat::Format_Text_V(buffer, sizeof(buffer), format, args);
  va_end(args);
  // The result is taken as the full length without the terminator: 127 characters still fit the
  // buffer, 128 take the second path.
  if (length >= 0 && static_cast<size_t>(length) < sizeof(buffer)) {
    out.append(buffer, static_cast<size_t>(length));
  } else if (length > 0) {
    std::string big(static_cast<size_t>(length) + 1, '\0');
    plat::Format_Text_V(big.data(), big.size(), format, again);
    out.append(big.data(), static_cast<size_t>(length));
  }
  va_end(again);
}

// Writes id, calls and milliseconds for each sibling, with its children in braces after it. Id 3
// with 2 calls and 0.0025 s, over a child with id 5, 1 call and 0.001 s, gives "3 2 2.50;{5 1
// 1.00;}". A node with zero time is left out, but its children are still visited.
void Append_Node_Text(std::string& out, const ProfileNodeClass* node) {
  for (; node != nullptr; node = node->NextSibling) {
    if (node->Seconds != 0.0f) {
      Append_Format(out, "%d %d %2.2f;", node->Id, node->Calls, static_cast<double>(node->Seconds) * 1000.0);
    }
    if (node->FirstChild != nullptr) {
      // Built apart so that a subtree without any measured time leaves no empty braces.
      std::string inner;
      Append_Node_Text(inner, node->FirstChild);
      if (!inner.empty()) {
        out += '{';
        out += inner;
        out += '}';
      }
    }
  }
}

std::string Log_Text() {
  const int count = FrameSnapshots.Frames.Count();
  // Needs at least one snapshot; Profile_Log_End checks that before it asks for a log.
  const double average = RecordedSeconds / count;
  std::string text;
  Append_Format(text,
                "Total frames: %d, average frame time: %fms\r\nAll frames taking more than twice the average frame "
                "time are marked with keyword SPIKE.\r\n\r\n",
                count, average * 1000.0);
  for (HashTemplateIteratorClass<int32_t> it(NameTable); !it.Is_Done(); it.Next()) {
    std::string name = it.Get_Key().Peek_Buffer();
    // Spaces and semicolons separate fields in the log, so a name must not contain them. The
    // change is made in a copy: "a b;c" is logged as "a_b:c" while the table keeps the original.
    for (char& c : name) {
      if (c == '\t') c = '-';
      else if (c == ' ') c = '_';
      else if (c == ',') c = '.';
      else if (c == ';') c = ':';
    }
    Append_Format(text, "ID: %d %s\r\n", it.Get_Value(), name.c_str());
  }
  text += "\r\n\r\n";
  for (int i = 0; i < count; ++i) {
    const ProfileNodeClass* frame = FrameSnapshots.Frames[i];
    // With frames of 10, 10, 10 and 50 ms the average is 20 ms, the limit is 40 ms and only the
    // last frame is a spike.
    const bool spike = static_cast<double>(frame->Seconds) > 2.0 * average;
    Append_Format(text, "FRAME: %d %2.2f %s ", i, static_cast<double>(frame->Seconds) * 1000.0, spike ? "SPIKE" : "OK");
    Append_Node_Text(text, frame);
    text += "\r\n";
  }
  return text;
}

bool Write_Log(const char* file_name) {
  const std::string text = Log_Text();
  FileFactoryClass* factory = TheWritingFileFactory;
  FileClass* file = factory != nullptr ? factory->Get_File(file_name) : nullptr;
  if (file == nullptr) {
    DEBUG_WARN("profile", "profile log \"%s\" could not be made", file_name);
    return false;
  }
  bool ok = file->Open(FileClass::WRITE);
  if (ok) {
    ok = file->Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    file->Close();
  }
  // Reached whether or not the file could be opened, so that the factory gets its file object back
  // in both cases.
  factory->Return_File(file);
  if (!ok) DEBUG_WARN("profile", "profile log \"%s\" could not be written", file_name);
  return ok;
}

constexpr const char* MEMORY_CATEGORY_NAMES[] = {
    "UNKNOWN",  "Geometry",    "Animation",   "Texture",           "Pathfind", "Vis",      "Sound",    "CullingData",
    "Strings",  "GameData",    "PhysicsData", "Q3dData",           "StaticAllocations",   "GameInit", "Renderer", "Network",
    "BINK",     "ClientObject", "Effects",    "Prototypes",        "MakeUnique", "Meshes",  "Particles"};
constexpr int MEMORY_CATEGORY_COUNT = static_cast<int>(sizeof(MEMORY_CATEGORY_NAMES) / sizeof(MEMORY_CATEGORY_NAMES[0]));
// Callers address categories by index, so a name added or dropped by accident stops the build.
static_assert(MEMORY_CATEGORY_COUNT == 23);

std::atomic<int32_t> FrameAllocCount{0};
std::atomic<int32_t> FrameFreeCount{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nodes and scopes

ProfileNodeClass::~ProfileNodeClass() {
  ProfileNodeClass* child = FirstChild;
  FirstChild = nullptr;
  while (child != nullptr) {
    // Read first, because the sibling link is gone once the child is deleted. Each child deletes
    // its own children in the same way, but not its siblings.
    ProfileNodeClass* next = child->NextSibling;
    delete child;
    child = next;
  }
}

// Active keeps the switch as it stood on entry. If profiling is turned on or off inside the scope,
// the destructor still leaves exactly when the constructor entered.
ProfileScopeClass::ProfileScopeClass(const char* name, bool secondary)
    : Secondary(secondary), Active(ProfilingEnabled.load(std::memory_order_relaxed)) {
  if (!Active) return;
  if (Secondary) {
    Profile_Enter_Secondary(name);
  } else {
    Profile_Enter(name);
  }
}

ProfileScopeClass::~ProfileScopeClass() {
  if (!Active) return;
  if (Secondary) {
    Profile_Leave_Secondary();
  } else {
    Profile_Leave();
  }
}

void Profile_Enter(const char* name) {
  // Other threads turn back here, before they touch the cursors or the tree, which have no lock.
  if (!On_Main_Thread()) return;
  Enter_On(MainCursor, name);
}

void Profile_Leave() {
  if (!On_Main_Thread()) return;
  Leave_On(MainCursor);
}

void Profile_Enter_Secondary(const char* name) {
  if (!On_Main_Thread()) return;
  Enter_On(SecondCursor, name);
}

void Profile_Leave_Secondary() {
  if (!On_Main_Thread()) return;
  Leave_On(SecondCursor);
}

// ---------------------------------------------------------------------------------------------
// Frames

void Profile_Reset() {
  // The calling thread becomes the one whose scopes are measured.
  MainThreadId.store(ThreadClass::Get_Current_Thread_ID(), std::memory_order_relaxed);
  // Called for its side effect: a first-time survey of the counter rate happens here, before the
  // frame start is taken, and so does not count as frame time.
  Seconds_Per_Tick();
  RootNode.Calls = 0;
  RootNode.Seconds = 0.0f;
  Clear_Counts(RootNode.FirstChild);
  FrameCounter = 0;
  FrameStartTicks = Ticks();
}

int32_t Profile_Frame_End() {
  if (Recording) {
    // Taken before the tree is copied. The reset below starts the next frame after the copy, so
    // copying is charged to neither frame.
    const double elapsed = static_cast<double>(Ticks_Since(FrameStartTicks)) * Seconds_Per_Tick();
    RecordedSeconds += elapsed;
    ProfileNodeClass* snapshot = Clone_Tree(RootNode, nullptr);
    // The root of the copy stands for the whole frame: one call, lasting as long as the frame did.
    // The log reads its time for the spike test.
    snapshot->Calls = 1;
    snapshot->Seconds = static_cast<float>(elapsed);
    // A full array grows to the larger of capacity + 4 and capacity + capacity / 4.
    if (!FrameSnapshots.Frames.Add(snapshot)) delete snapshot;
    Profile_Reset();
  }
  // Counts frames since the last reset. While recording, the reset above has just zeroed the
  // counter, so the result is 1 for each recorded frame.
  return ++FrameCounter;
}

double Profile_Elapsed_Seconds() { return static_cast<double>(Ticks_Since(FrameStartTicks)) * Seconds_Per_Tick(); }

int32_t Profile_Get_Frame_Count() { return FrameCounter; }

void Profile_Log_Begin() {
  // Starts the first recorded frame here, with no counts left from before.
  Profile_Reset();
  Recording = true;
  RecordedSeconds = 0.0;
}

bool Profile_Log_End(const char* file_name) {
  bool ok = true;
  DynamicArrayClass<ProfileNodeClass*>& frames = FrameSnapshots.Frames;
  // A null name drops the recording unwritten. That, like a recording without frames, counts as
  // success.
  if (file_name != nullptr && frames.Count() > 0) ok = Write_Log(file_name);
  // The array holds plain pointers, so the copies must be deleted before it is emptied.
  for (int i = 0; i < frames.Count(); ++i) delete frames[i];
  frames.Delete_All(true);
  Recording = false;
  return ok;
}

bool Profile_Is_Recording() { return Recording; }

int Profile_Get_Recorded_Frame_Count() { return FrameSnapshots.Frames.Count(); }

void Profile_Set_Clock(uint64_t (*counter)(), double seconds_per_tick) {
  // Tick values already stored came from the previous counter and cannot be compared with the new
  // one, so a Profile_Reset should follow the switch.
  CounterSource = counter;
  if (counter != nullptr) {
    SecondsPerTick = seconds_per_tick;
    RateKnown = true;
  } else {
    // The rate set for the replaced counter no longer applies; the next use asks the processor
    // survey again.
    RateKnown = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Iterator

ProfileIteratorClass::ProfileIteratorClass(ProfileNodeClass* parent)
    : Parent(parent), Current(parent != nullptr ? parent->FirstChild : nullptr) {}

void ProfileIteratorClass::First() { Current = Parent->FirstChild; }

void ProfileIteratorClass::Next() {
  if (Current != nullptr) Current = Current->NextSibling;
}

// Counts children from 0 in sibling order. A negative index or one past the last child returns
// null and leaves the iterator where it was.
ProfileNodeClass* ProfileIteratorClass::Enter_Child(int index) {
  if (index < 0) return nullptr;
  ProfileNodeClass* child = Parent->FirstChild;
  for (int i = 0; i < index && child != nullptr; ++i) child = child->NextSibling;
  if (child == nullptr) return nullptr;
  Parent = child;
  Current = child->FirstChild;
  return child;
}

void ProfileIteratorClass::Enter_Parent() {
  // At the root the parent stays the same, but Current still goes back to its first child.
  if (Parent->Parent != nullptr) Parent = Parent->Parent;
  Current = Parent->FirstChild;
}

// Walks the live tree, not a snapshot, so counts may change between steps. The caller owns the
// iterator and gives it back through Profile_Release_Iterator.
ProfileIteratorClass* Profile_Get_Iterator() { return new ProfileIteratorClass(&RootNode); }

void Profile_Release_Iterator(ProfileIteratorClass* iterator) { delete iterator; }

// ---------------------------------------------------------------------------------------------
// Memory categories

int Get_Memory_Category_Count() { return MEMORY_CATEGORY_COUNT; }

const char* Get_Memory_Category_Name(int index) {
  // Valid indices run from 0 to 22; anything else gives null, which callers must expect.
  return (index >= 0 && index < MEMORY_CATEGORY_COUNT) ? MEMORY_CATEGORY_NAMES[index] : nullptr;
}

int64_t Get_Memory_Category_Bytes(int index) {
  // Built, zeroed, on the first call (the initialisation of a local static is guarded).
  static const std::atomic<int64_t>* const counts = [] {
    static std::atomic<int64_t> table[MEMORY_CATEGORY_COUNT];
    for (auto& c : table) c.store(0, std::memory_order_relaxed);
    return table;
  }();
  if (index < 0 || index >= MEMORY_CATEGORY_COUNT) return 0;
  return counts[index].load(std::memory_order_relaxed);
}

int32_t Get_Frame_Alloc_Count() { return FrameAllocCount.load(std::memory_order_relaxed); }

int32_t Get_Frame_Free_Count() { return FrameFreeCount.load(std::memory_order_relaxed); }

void Reset_Frame_Alloc_Counters() {
  FrameAllocCount.store(0, std::memory_order_relaxed);
  FrameFreeCount.store(0, std::memory_order_relaxed);
}
