#pragma once
// The hierarchical frame profiler.
//
// Timed scopes (ProfileScopeClass on the stack) build a tree of nodes under the root node "Root",
// one node per distinct call path, with call counts and time measured by the processor's
// time-stamp counter. Nodes are found by the address of their name text: two scopes whose names
// have equal text at different addresses make two nodes, which share one Id (the name table numbers
// every distinct text from 0 in order of first appearance). A scope that re-enters itself keeps its
// node; only its outermost entry and exit are timed.
//
// Only the thread registered as the main thread records: Profile_Reset registers the calling
// thread, and every enter and leave on another thread returns after one comparison. Nothing is
// recorded before the first reset, nor by scopes opened while ProfilingEnabled is off. Recording
// takes no lock and must stay on that one thread.
//
// Once a kernel cycle Profile_Frame_End ends a frame. Between Profile_Log_Begin and Profile_Log_End
// every frame is kept as a copy of the tree; Profile_Log_End writes them to a text file through the
// writing file factory:
//
//   Total frames: <n>, average frame time: <ms>ms
//   All frames taking more than twice the average frame time are marked with keyword SPIKE.
//
//   ID: <id> <name>                       one line per name, in the name table's bucket order
//   ...
//
//
//   FRAME: <i> <ms> OK|SPIKE <node text>  one line per frame
//
// Lines end in CR LF. In names a tab becomes '-', a blank '_', ',' '.' and ';' ':'. The node text of
// a node and its following siblings gives, for each in turn, "<id> <calls> <ms>;" when its time is
// not 0, then "{" + the node text of its children + "}" when that is not empty, for example
// "0 1 16.67;{3 1 2.10;5 2 0.35;}". A frame is a SPIKE when it took more than twice the average.

#include <atomic>
#include <cstdint>

class ProfileNodeClass {
 public:
  constexpr explicit ProfileNodeClass(const char* name, ProfileNodeClass* parent = nullptr, int32_t id = 0)
      : Name(name), Id(id), Parent(parent) {}
  // Deletes the node's children (and theirs).
  ~ProfileNodeClass();
  ProfileNodeClass(const ProfileNodeClass&) = delete;
  ProfileNodeClass& operator=(const ProfileNodeClass&) = delete;

  const char* Get_Name() const { return Name; }
  int32_t Get_Calls() const { return Calls; }
  float Get_Seconds() const { return Seconds; }
  int32_t Get_Depth() const { return Depth; }
  int32_t Get_Id() const { return Id; }
  const ProfileNodeClass* Get_Parent() const { return Parent; }
  const ProfileNodeClass* Get_First_Child() const { return FirstChild; }
  const ProfileNodeClass* Get_Next_Sibling() const { return NextSibling; }

  const char* Name;            // not copied; the node's identity is this address
  int32_t Calls = 0;           // entries since the last reset
  float Seconds = 0.0f;        // time since the last reset
  uint64_t EnterTicks = 0;     // counter at the outermost entry
  int32_t Depth = 0;           // open entries of the node's scope
  int32_t Id = 0;              // number of the name text
  ProfileNodeClass* Parent = nullptr;
  ProfileNodeClass* FirstChild = nullptr;  // newest child first
  ProfileNodeClass* NextSibling = nullptr;
};

// The global switch read by every scope guard; off at start.
extern std::atomic<bool> ProfilingEnabled;

// The scope guard. The switch is sampled once, when the scope opens.
class ProfileScopeClass {
 public:
  explicit ProfileScopeClass(const char* name, bool secondary = false);
  ~ProfileScopeClass();
  ProfileScopeClass(const ProfileScopeClass&) = delete;
  ProfileScopeClass& operator=(const ProfileScopeClass&) = delete;

 private:
  bool Secondary;
  bool Active;
};

// Enter and leave a scope on the main cursor, or on the second cursor (both walk the same tree).
void Profile_Enter(const char* name);
void Profile_Leave();
void Profile_Enter_Secondary(const char* name);
void Profile_Leave_Secondary();

// Makes the calling thread the profiled thread, clears every node's calls and time, the frame
// counter, and restarts the frame clock.
void Profile_Reset();
// Ends a frame (keeping a copy of the tree while a log is recorded); returns the frames since the
// last reset.
int32_t Profile_Frame_End();
// Seconds since the last reset or recorded frame end.
double Profile_Elapsed_Seconds();
// Frames since the last reset.
int32_t Profile_Get_Frame_Count();

// Starts keeping frames for the log (with a reset).
void Profile_Log_Begin();
// Writes the kept frames to the named file when a name is given and frames were kept, then drops
// them and stops keeping. False when the file could not be written.
bool Profile_Log_End(const char* file_name);
bool Profile_Is_Recording();
int Profile_Get_Recorded_Frame_Count();

// The counter behind the profiler and its rate: by default the time-stamp counter and the rate the
// processor survey measured. A null counter restores the default.
void Profile_Set_Clock(uint64_t (*counter)(), double seconds_per_tick);

class ProfileIteratorClass {
 public:
  explicit ProfileIteratorClass(ProfileNodeClass* parent);

  // Current = the first child of Parent.
  void First();
  // Current = its next sibling.
  void Next();
  bool Is_Done() const { return Current == nullptr; }
  // The n-th child of Parent becomes Parent (Current its first child); null (nothing changed) when
  // there is no such child.
  ProfileNodeClass* Enter_Child(int index);
  // Parent's parent becomes Parent when there is one; Current = the first child of Parent.
  void Enter_Parent();

  const ProfileNodeClass* Get_Current() const { return Current; }
  const ProfileNodeClass* Get_Parent() const { return Parent; }

 private:
  ProfileNodeClass* Parent;
  ProfileNodeClass* Current;
};

// An iterator over the live tree, from the root; hand it back with Profile_Release_Iterator.
ProfileIteratorClass* Profile_Get_Iterator();
void Profile_Release_Iterator(ProfileIteratorClass* iterator);

// Memory accounting categories of the debug memory page. Nothing books memory to them, so every
// count reads 0.
int Get_Memory_Category_Count();
// The name of the category, or null for an index outside 0..22.
const char* Get_Memory_Category_Name(int index);
// The bytes booked to the category (0 outside the range).
int64_t Get_Memory_Category_Bytes(int index);
int32_t Get_Frame_Alloc_Count();
int32_t Get_Frame_Free_Count();
void Reset_Frame_Alloc_Counters();
