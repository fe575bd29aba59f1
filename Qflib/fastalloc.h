#pragma once
// The program's small-block allocator. Every operator new and delete of the program (and of the
// libraries in the process that allocate through operator new) goes through the one instance that
// FastAllocatorClass::Get_Instance returns, unless the build turns the replacement off
// (TESS_FAST_ALLOCATOR=OFF, which sanitizer builds force).
//
// Sizes. A request of n bytes up to 2048 (0 counts as 1) is served from size class k = (n - 1) / 16
// (0..127), whose elements hold 16 * (k + 1) bytes, so a request of 24 bytes takes a 32-byte element.
// Larger requests and requests aligned to more than 16 bytes go straight to the C library's heap.
//
// Layout. An element carries no header of its own. A class takes its elements from blocks of 64 KiB,
// each aligned to its own size. Blocks are carved from areas of 4 MiB, aligned to their size, that
// the allocator maps from the system itself, so an address tells at once whether it is one of ours.
// The first 4 KiB of an area hold a record per block (which size class and which shard the block
// belongs to), and the rest of the area's first block stays unused; release finds the record from
// the address alone. The pages of an area are touched only as blocks are taken, and a block's
// elements are handed out from its start, so untouched pages stay with the system. Blocks are never
// given back, and the element a thread freed last is the next one it gets. A block from the C
// library has a 16-byte header in front of it (its size and its start).
//
// Figures. Reserved bytes are what is really taken: 64 KiB per block of every class, the 4 KiB of
// records of every area, and the bytes asked of the C library for large blocks. Used bytes are the
// element size of every live element plus the large blocks.
//
// Failure. When the system cannot supply memory, Alloc throws std::bad_alloc (the operator new forms
// follow the standard: they call the installed new-handler first, and the nothrow forms return
// null); no counter changes.
//
// Threads. Any thread may allocate and free. Each size class is kept in shards: OWNED_SHARDS shards
// that belong to one thread at a time, and one shared shard whose size classes each have their own
// spin lock. A thread takes a free owned shard at its first allocation and gives it back when it
// ends (the next thread inherits its blocks, its free elements and the elements still out); while
// it owns one, its allocations and releases take no lock at all. Threads that find every owned
// shard taken use the shared shard. An element always goes back to the shard its block belongs to:
// at once when the freeing thread works on that shard, else onto the shard's list of returns (a
// lock-free stack) that the shard's user takes over when its free list runs dry. The counters of a
// release are kept on the releasing thread's shard; the figures of a class are the sums over all
// shards. Every counter is an atomic word with one writer, so the queries take no lock of an
// allocating thread. The frame counters have the statistics lock, which no allocation takes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Qflib/mutex.h"

class FastAllocatorClass {
 public:
  static constexpr int CLASS_COUNT = 128;
  static constexpr int OWNED_SHARDS = 32;
  static constexpr int SHARD_COUNT = OWNED_SHARDS + 1;  // the last one is the shared shard
  static constexpr uint32_t CLASS_STEP = 16;
  static constexpr size_t SMALL_LIMIT = CLASS_STEP * CLASS_COUNT;  // largest request served by a class
  static constexpr size_t BLOCK_BYTES = size_t{1} << 16;           // a block, aligned to its size
  static constexpr size_t AREA_BYTES = size_t{1} << 22;            // mapped from the system at once, aligned
  static constexpr size_t AREA_RECORD_BYTES = 4096;                // the block records at the start of an area
  static constexpr size_t LARGE_HEADER_BYTES = 16;                 // in front of a block from the C library
  static constexpr size_t ALIGNMENT = 16;                          // of every block handed out

  // The element size and the number of elements a block holds, for size class k (0..127).
  static constexpr uint32_t Element_Size(int k) { return CLASS_STEP * static_cast<uint32_t>(k + 1); }
  static constexpr uint32_t Elements_Per_Block(int k) {
    return static_cast<uint32_t>(BLOCK_BYTES / Element_Size(k));
  }
  // The size class that serves a request of n bytes, or -1 when it goes to the C library.
  static constexpr int Class_Of(size_t n) {
    return n > SMALL_LIMIT ? -1 : n == 0 ? 0 : static_cast<int>((n - 1) / CLASS_STEP);
  }

  // The instance behind operator new: ready before any static constructor runs, never destroyed.
  static FastAllocatorClass& Get_Instance();  // below, inline

  // An instance of its own (tests). Destroying it returns its areas to the system; blocks it handed
  // out must not be used or freed afterwards, and large ones still out are lost.
  constexpr FastAllocatorClass() = default;
  ~FastAllocatorClass();
  FastAllocatorClass(const FastAllocatorClass&) = delete;
  FastAllocatorClass& operator=(const FastAllocatorClass&) = delete;

  // A block of at least n bytes, 16-byte aligned. Throws std::bad_alloc when memory runs out.
  void* Alloc(size_t n);
  // The same aligned to `alignment` (a power of two); alignments above 16 come from the C library.
  void* Alloc_Aligned(size_t n, size_t alignment);
  // Alloc and Alloc_Aligned without the exception: null when memory runs out.
  void* Alloc_Or_Null(size_t n) noexcept;
  void* Alloc_Aligned_Or_Null(size_t n, size_t alignment) noexcept;
  // Releases a block that came from this instance; null is ignored.
  void Free(void* p) noexcept;

  // Bytes taken from the system: 64 KiB per block of every class, 4 KiB per area, the large blocks.
  size_t Get_Reserved_Bytes();
  // Bytes in use: large blocks plus the element size of every live element.
  size_t Get_Used_Bytes();
  // Live blocks, large ones included.
  int Get_Allocation_Count();
  // Bytes of all live blocks as they lie in memory (the same figure as the used bytes: an element
  // no longer records the size it was asked for).
  size_t Get_Total_Bytes();
  // Allocations since the last Next_Frame, and during the frame before it.
  int Get_Frame_Alloc_Count();
  int Get_Prev_Frame_Alloc_Count();
  // Marks the end of a frame: the count since the last mark becomes the previous frame's count.
  void Next_Frame();

  // The figures of one size class (tests and the debug memory page).
  struct ClassStatsStruct {
    uint32_t ElementSize;
    size_t ReservedBytes;
    size_t UsedBytes;
    int LiveCount;
    int BlockCount;
  };
  ClassStatsStruct Get_Class_Stats(int k);

 private:
  // One size class of one shard. Only the owning thread (or, in the shared shard, the holder of
  // Lock) changes the first part; other threads push onto ReturnList, which has a cache line of its
  // own so that their pushes do not disturb the owner's work.
  struct alignas(64) ClassRecord {
    void* FreeList = nullptr;  // first free element; each free element's first word points to the next
    char* Bump = nullptr;      // the part of the newest block never handed out: [Bump, BumpEnd)
    char* BumpEnd = nullptr;
    std::atomic<uint64_t> AllocTotal{0};  // allocations ever made from this record
    std::atomic<uint64_t> FreeTotal{0};   // releases made by the users of this shard
    alignas(64) std::atomic<void*> ReturnList{nullptr};  // elements freed by threads on other shards
    std::atomic<int32_t> BlockCount{0};
    SpinLockClass Lock;  // taken in the shared shard only
  };

  [[gnu::noinline]] void* Alloc_Small(int k) noexcept;
  void* Alloc_Refill(ClassRecord& c, int k, int shard) noexcept;
  [[gnu::noinline]] void* Alloc_Large(size_t n, size_t alignment) noexcept;
  [[gnu::noinline]] void Free_Slow(void* p, int k, int home, int shard) noexcept;
  [[gnu::noinline]] void Free_Large(void* p) noexcept;
  char* Take_Block(int k, int shard) noexcept;
  uint64_t Alloc_Total();

  ClassRecord Shards[SHARD_COUNT][CLASS_COUNT];
  SpinLockClass AreaLock;        // guards the area being carved
  char* AreaNext = nullptr;      // the next block of the newest area
  char* AreaEnd = nullptr;
  void* AreaList = nullptr;      // newest area; its first record links the one before
  std::atomic<size_t> AreaCount{0};
  std::atomic<size_t> LargeBytes{0};
  std::atomic<int> LargeCount{0};
  std::atomic<uint64_t> LargeAllocTotal{0};
  std::mutex StatsLock;
  uint64_t FrameMark = 0;  // total allocations at the last Next_Frame
  int PrevFrameAllocCount = 0;
};

// The instance behind Get_Instance sits in a union so that it is constant-initialised and its
// destructor never runs at exit.
union FastAllocatorHolder {
  FastAllocatorClass Allocator;
  constexpr FastAllocatorHolder() : Allocator() {}
  ~FastAllocatorHolder() {}
};
extern FastAllocatorHolder TheFastAllocator;

inline FastAllocatorClass& FastAllocatorClass::Get_Instance() { return TheFastAllocator.Allocator; }
