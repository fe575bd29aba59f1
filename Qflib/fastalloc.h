#pragma once
// The program's small-block allocator. Every operator new and delete of the program (and of the
// libraries in the process that allocate through operator new) goes through the one instance that
// FastAllocatorClass::Get_Instance returns, unless the build turns the replacement off
// (TESS_FAST_ALLOCATOR=OFF, which sanitizer builds force).
//
// Sizes. A request of n bytes counts as a = n + 4 bytes. When a < 2048 (n <= 2043) it is served from
// size class k = a / 16 (0..127), whose elements hold 16 * (k + 1) bytes, so a request of 12 bytes
// (a = 16) takes a 32-byte element. A class takes its elements from blocks of 8180 bytes, carved
// into floor(8176 / element size) elements (511 of 16 bytes, 255 of 32, 3 of 2048); blocks are never
// given back, and the element a thread freed last is the next one it gets. Larger requests (n >= 2044)
// and requests aligned to more than 16 bytes go straight to the C library's heap.
//
// Layout. Every block handed out is 16-byte aligned and preceded by a 16-byte header that records
// a and the release path, so operator delete needs no size. The figures below are the allocator's
// own units: a block counts 8180 bytes and an element its class size, although each element also
// carries its 16-byte header in memory.
//
// Failure. When the C library's heap cannot supply memory, Alloc throws std::bad_alloc (the
// operator new forms follow the standard: they call the installed new-handler first, and the
// nothrow forms return null); no counter changes.
//
// Threads. Any thread may allocate and free. Each size class is kept in shards: OWNED_SHARDS shards
// that belong to one thread at a time, and one shared shard whose size classes each have their own
// spin lock. A thread takes a free owned shard at its first allocation and gives it back when it
// ends (the next thread inherits its free elements and blocks); while it owns one, its allocations
// and releases take no lock at all. Threads that find every owned shard taken use the shared shard.
// An element always goes back to the shard it came from: at once when the freeing thread works on
// that shard, else onto the shard's list of returns (a lock-free stack) that the shard's user takes
// over when its free list runs dry. So memory that one thread allocates and another frees is
// reused, and the newest element a thread freed is the next one that thread gets. The counters of
// a release are kept on the releasing thread's shard; the figures of a class are the sums over all
// shards. Every counter is an atomic word, so the queries need no lock and take no lock of an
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
  static constexpr uint32_t BLOCK_BYTES = 8180;
  static constexpr uint32_t BLOCK_LINK_BYTES = 4;
  static constexpr size_t HEADER_BYTES = 4;         // added to every request in the figures
  static constexpr size_t LARGE_LIMIT = 2048;       // a >= LARGE_LIMIT goes to the C library
  static constexpr size_t ALIGNMENT = 16;           // of every block handed out

  // The element size and the number of elements a block holds, for size class k (0..127).
  static constexpr uint32_t Element_Size(int k) { return CLASS_STEP * static_cast<uint32_t>(k + 1); }
  static constexpr uint32_t Elements_Per_Block(int k) { return (BLOCK_BYTES - BLOCK_LINK_BYTES) / Element_Size(k); }
  // The size class that serves a request of n bytes, or -1 when it goes to the C library.
  static constexpr int Class_Of(size_t n) {
    return n >= LARGE_LIMIT - HEADER_BYTES ? -1 : static_cast<int>((n + HEADER_BYTES) / CLASS_STEP);
  }

  // The instance behind operator new: ready before any static constructor runs, never destroyed.
  static FastAllocatorClass& Get_Instance();

  // An instance of its own (tests). Destroying it returns its blocks to the C library; blocks it
  // handed out must not be used or freed afterwards.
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

  // Bytes taken from the C library: large blocks plus 8180 per block of every class.
  size_t Get_Reserved_Bytes();
  // Bytes in use: large blocks plus the element size of every live element.
  size_t Get_Used_Bytes();
  // Live blocks, large ones included.
  int Get_Allocation_Count();
  // Bytes of all live blocks counted as requested size + 4.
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
  // Lock) changes a record; the counters are atomic so that the queries can read them at any time.
  struct ClassRecord {
    void* BlockList = nullptr;  // newest block; each block's first word points to the one before
    void* FreeList = nullptr;   // first free element (its header); linked through the header
    std::atomic<void*> ReturnList{nullptr};  // elements freed by threads working on other shards
    std::atomic<uint32_t> LiveCount{0};   // modulo 2^32: a shard that mostly releases runs "below 0"
    std::atomic<int32_t> BlockCount{0};
    std::atomic<uint64_t> RequestBytes{0};  // sum of a over the elements counted live here (mod 2^64)
    std::atomic<uint64_t> AllocTotal{0};    // allocations ever made from this record
    SpinLockClass Lock;                     // taken in the shared shard only
  };

  void* Alloc_Small(int k, size_t a) noexcept;
  void* Alloc_Large(size_t n, size_t alignment) noexcept;
  uint64_t Alloc_Total();

  ClassRecord Shards[SHARD_COUNT][CLASS_COUNT];
  std::atomic<size_t> LargeBytes{0};
  std::atomic<int> LargeCount{0};
  std::atomic<uint64_t> LargeAllocTotal{0};
  std::mutex StatsLock;
  uint64_t FrameMark = 0;           // total allocations at the last Next_Frame
  int PrevFrameAllocCount = 0;
};
