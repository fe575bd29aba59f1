#include "Qflib/fastalloc.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// The record of a block of a size class, written once when the block is taken and read by every
// release. The records of an area's blocks lie side by side in the area's first block, which holds
// nothing else (the pages past them are never touched), so that the records of blocks in use at once
// do not all fall into the same cache sets, as they would at the start of every 64 KiB block.
struct alignas(64) BlockRecord {
  uint32_t Class;  // size class k
  uint32_t Shard;  // the shard whose elements these are
  void* AreaLink;  // record 0 (the area's own block): the area mapped before it (null for the first)
};
constexpr size_t BLOCKS_PER_AREA = FastAllocatorClass::AREA_BYTES / FastAllocatorClass::BLOCK_BYTES;
static_assert(sizeof(BlockRecord) * BLOCKS_PER_AREA == FastAllocatorClass::AREA_RECORD_BYTES);
static_assert(FastAllocatorClass::AREA_RECORD_BYTES <= FastAllocatorClass::BLOCK_BYTES);

// The header in front of a block from the C library.
struct LargeHeader {
  uint64_t Bytes;   // asked of the C library
  uint64_t Offset;  // from the start of what the C library gave to this header
};
static_assert(sizeof(LargeHeader) == FastAllocatorClass::LARGE_HEADER_BYTES);
static_assert(alignof(std::max_align_t) >= FastAllocatorClass::ALIGNMENT,
              "the C library's heap must hand out 16-byte aligned blocks");

// The record of the block that holds p.
inline BlockRecord* Block_Of(const void* p) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  auto* records = reinterpret_cast<BlockRecord*>(address & ~(FastAllocatorClass::AREA_BYTES - 1));
  return records + ((address / FastAllocatorClass::BLOCK_BYTES) % BLOCKS_PER_AREA);
}

// --- the areas of every instance -----------------------------------------------------------------
// One bit per 4 MiB of the address space that user programs get (47 bits): set while the allocator
// has an area there. An address whose bit is clear came from the C library.

constexpr int ADDRESS_BITS = 47;
constexpr int AREA_SHIFT = 22;
static_assert(FastAllocatorClass::AREA_BYTES == size_t{1} << AREA_SHIFT);
constexpr size_t AREA_SLOTS = size_t{1} << (ADDRESS_BITS - AREA_SHIFT);

std::atomic<uint64_t> AreaMap[AREA_SLOTS / 64];

inline bool Is_Area_Address(const void* p) {
  const uintptr_t slot = reinterpret_cast<uintptr_t>(p) >> AREA_SHIFT;
  if (slot >= AREA_SLOTS) return false;
  return (AreaMap[slot / 64].load(std::memory_order_relaxed) >> (slot % 64)) & 1u;
}

void Mark_Area(void* area, bool present) {
  const uintptr_t slot = reinterpret_cast<uintptr_t>(area) >> AREA_SHIFT;
  const uint64_t bit = uint64_t{1} << (slot % 64);
  if (present) {
    AreaMap[slot / 64].fetch_or(bit, std::memory_order_release);
  } else {
    AreaMap[slot / 64].fetch_and(~bit, std::memory_order_release);
  }
}

// Maps an area aligned to its size, or null. Its pages are taken from the system only when touched.
char* Map_Area() {
  constexpr size_t AREA = FastAllocatorClass::AREA_BYTES;
  const int prot = PROT_READ | PROT_WRITE;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* p = mmap(nullptr, AREA, prot, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* area = static_cast<char*>(p);
  if (reinterpret_cast<uintptr_t>(area) % AREA != 0) {
    // Map twice the size and keep the aligned part.
    munmap(p, AREA);
    p = mmap(nullptr, 2 * AREA, prot, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    area = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + AREA - 1) & ~(uintptr_t{AREA} - 1));
    if (area > start) munmap(start, static_cast<size_t>(area - start));
    const size_t tail = static_cast<size_t>(start + 2 * AREA - (area + AREA));
    if (tail > 0) munmap(area + AREA, tail);
  }
  if ((reinterpret_cast<uintptr_t>(area) >> AREA_SHIFT) >= AREA_SLOTS) {
    munmap(area, AREA);
    return nullptr;
  }
#ifdef MADV_NOHUGEPAGE
  // Pages of 4 KiB, so that what the figures call reserved is what the system has given.
  madvise(area, AREA, MADV_NOHUGEPAGE);
#endif
  Mark_Area(area, true);
  return area;
}

// A counter changed by one writer at a time (the shard's owner, or the holder of the shared
// shard's lock) and read by anyone: a plain load and store, no locked instruction.
template <class T, class D>
inline void Add(std::atomic<T>& counter, D delta) {
  counter.store(counter.load(std::memory_order_relaxed) + static_cast<T>(delta), std::memory_order_relaxed);
}

inline void* Next_Of(void* element) { return *static_cast<void**>(element); }
inline void Set_Next(void* element, void* next) { *static_cast<void**>(element) = next; }

// --- shard ownership ---------------------------------------------------------------------------
// Owned shard s belongs to at most one living thread in every instance at once. The thread keeps
// its shard index in a plain thread-local word (no constructor, no destructor, usable at any moment
// of its life); a thread-specific value of the C library gives the shard back when the thread ends.

constexpr int SHARED_SHARD = FastAllocatorClass::SHARD_COUNT - 1;

std::atomic<bool> ShardTaken[FastAllocatorClass::OWNED_SHARDS];
thread_local int ThreadShard = -1;

inline bool Is_Owned(int shard) {
  return static_cast<unsigned>(shard) < static_cast<unsigned>(FastAllocatorClass::OWNED_SHARDS);
}

void Leave_Shard(void* value) {
  const intptr_t shard = reinterpret_cast<intptr_t>(value) - 1;
  ThreadShard = SHARED_SHARD;  // whatever the ending thread still frees goes through the shared shard
  if (shard >= 0 && shard < FastAllocatorClass::OWNED_SHARDS) ShardTaken[shard].store(false, std::memory_order_release);
}

int Take_Shard() {
  static pthread_key_t exit_key;
  static const bool have_key = pthread_key_create(&exit_key, &Leave_Shard) == 0;
  if (!have_key) return SHARED_SHARD;
  for (int s = 0; s < FastAllocatorClass::OWNED_SHARDS; ++s) {
    if (ShardTaken[s].load(std::memory_order_relaxed)) continue;
    if (ShardTaken[s].exchange(true, std::memory_order_acquire)) continue;
    if (pthread_setspecific(exit_key, reinterpret_cast<void*>(static_cast<intptr_t>(s) + 1)) != 0) {
      ShardTaken[s].store(false, std::memory_order_release);  // could not give it back at the end
      return SHARED_SHARD;
    }
    return s;
  }
  return SHARED_SHARD;
}

inline int Current_Shard() {
  int shard = ThreadShard;
  if (shard < 0) {
    shard = Take_Shard();
    ThreadShard = shard;
  }
  return shard;
}

}  // namespace

// Ready before the first static constructor calls operator new.
constinit FastAllocatorHolder TheFastAllocator;

FastAllocatorClass::~FastAllocatorClass() {
  void* area = AreaList;
  while (area != nullptr) {
    void* older = static_cast<BlockRecord*>(area)->AreaLink;
    Mark_Area(area, false);
    munmap(area, AREA_BYTES);
    area = older;
  }
  AreaList = nullptr;
}

namespace {
[[noreturn, gnu::noinline, gnu::cold]] void Throw_Bad_Alloc() { throw std::bad_alloc(); }
}  // namespace

void* FastAllocatorClass::Alloc(size_t n) {
  void* p = Alloc_Or_Null(n);
  if (p == nullptr) [[unlikely]] Throw_Bad_Alloc();
  return p;
}

void* FastAllocatorClass::Alloc_Aligned(size_t n, size_t alignment) {
  void* p = Alloc_Aligned_Or_Null(n, alignment);
  if (p == nullptr) [[unlikely]] Throw_Bad_Alloc();
  return p;
}

// The common case stays small enough to need no stack frame: a request of 1..2048 bytes from a
// thread that owns a shard whose free list has an element. Everything else is Alloc_Small's.
void* FastAllocatorClass::Alloc_Or_Null(size_t n) noexcept {
  const size_t less_one = n - 1;  // 0 wraps round to the largest value
  if (less_one < SMALL_LIMIT) [[likely]] {
    const int k = static_cast<int>(less_one / CLASS_STEP);
    const int shard = ThreadShard;
    if (Is_Owned(shard)) [[likely]] {
      ClassRecord& c = Shards[shard][k];
      void* p = c.FreeList;
      if (p != nullptr) [[likely]] {
        c.FreeList = Next_Of(p);
        Add(c.AllocTotal, 1);
        return p;
      }
    }
    return Alloc_Small(k);
  }
  if (n == 0) return Alloc_Small(0);
  return Alloc_Large(n, ALIGNMENT);
}

void* FastAllocatorClass::Alloc_Aligned_Or_Null(size_t n, size_t alignment) noexcept {
  if (alignment <= ALIGNMENT) [[likely]] return Alloc_Or_Null(n);
  return Alloc_Large(n, alignment);
}

void* FastAllocatorClass::Alloc_Small(int k) noexcept {
  const int shard = Current_Shard();
  ClassRecord& c = Shards[shard][k];
  const bool shared = !Is_Owned(shard);
  if (shared) c.Lock.Lock();
  void* p = c.FreeList;
  if (p != nullptr) {
    c.FreeList = Next_Of(p);
  } else {
    p = Alloc_Refill(c, k, shard);
  }
  if (p != nullptr) Add(c.AllocTotal, 1);
  if (shared) c.Lock.Unlock();
  return p;
}

// The free list of c is empty: take the returns of other threads, else the part of the newest block
// never handed out, else a new block.
void* FastAllocatorClass::Alloc_Refill(ClassRecord& c, int k, int shard) noexcept {
  if (c.ReturnList.load(std::memory_order_relaxed) != nullptr) {
    void* p = c.ReturnList.exchange(nullptr, std::memory_order_acquire);
    c.FreeList = Next_Of(p);
    return p;
  }
  const uint32_t size = Element_Size(k);
  if (c.Bump == c.BumpEnd) {
    char* block = Take_Block(k, shard);
    if (block == nullptr) return nullptr;
    c.Bump = block;
    c.BumpEnd = block + size_t{size} * Elements_Per_Block(k);
    Add(c.BlockCount, 1);
  }
  void* p = c.Bump;
  c.Bump += size;
  return p;
}

char* FastAllocatorClass::Take_Block(int k, int shard) noexcept {
  char* block;
  {
    SpinLockClass::LockClass hold(AreaLock);
    block = AreaNext != AreaEnd ? AreaNext : nullptr;
    if (block != nullptr) AreaNext += BLOCK_BYTES;
  }
  if (block == nullptr) {
    // Map outside the lock; the area of a thread that mapped meanwhile is left with blocks never
    // taken (pages never touched), and still given back with the others.
    char* area = Map_Area();
    if (area == nullptr) return nullptr;
    SpinLockClass::LockClass hold(AreaLock);
    static_cast<BlockRecord*>(static_cast<void*>(area))->AreaLink = AreaList;
    AreaList = area;
    Add(AreaCount, 1);
    block = area + BLOCK_BYTES;  // the first block holds the records
    AreaNext = block + BLOCK_BYTES;
    AreaEnd = area + AREA_BYTES;
  }
  BlockRecord* record = Block_Of(block);
  record->Class = static_cast<uint32_t>(k);
  record->Shard = static_cast<uint32_t>(shard);
  return block;
}

void* FastAllocatorClass::Alloc_Large(size_t n, size_t alignment) noexcept {
  if ((alignment & (alignment - 1)) != 0 || alignment > (size_t{1} << 31)) return nullptr;
  const size_t extra = alignment > ALIGNMENT ? alignment - ALIGNMENT : 0;
  if (n > SIZE_MAX - LARGE_HEADER_BYTES - extra) return nullptr;
  const size_t bytes = LARGE_HEADER_BYTES + extra + n;
  char* raw = static_cast<char*>(std::malloc(bytes));
  if (raw == nullptr) return nullptr;

  uintptr_t user = reinterpret_cast<uintptr_t>(raw) + LARGE_HEADER_BYTES;
  user = (user + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
  auto* h = reinterpret_cast<LargeHeader*>(user - LARGE_HEADER_BYTES);
  h->Bytes = bytes;
  h->Offset = static_cast<uint64_t>(reinterpret_cast<char*>(h) - raw);
  LargeBytes.fetch_add(bytes, std::memory_order_relaxed);
  LargeCount.fetch_add(1, std::memory_order_relaxed);
  LargeAllocTotal.fetch_add(1, std::memory_order_relaxed);
  return h + 1;
}

void FastAllocatorClass::Free(void* p) noexcept {
  if (!Is_Area_Address(p)) [[unlikely]] {
    if (p != nullptr) Free_Large(p);
    return;
  }
  const BlockRecord* block = Block_Of(p);
  const int k = static_cast<int>(block->Class);
  const int home = static_cast<int>(block->Shard);
  const int shard = ThreadShard;
  if (shard == home && Is_Owned(shard)) [[likely]] {
    ClassRecord& c = Shards[shard][k];
    Set_Next(p, c.FreeList);
    c.FreeList = p;
    Add(c.FreeTotal, 1);
    return;
  }
  Free_Slow(p, k, home, shard);
}

void FastAllocatorClass::Free_Large(void* p) noexcept {
  LargeHeader* h = static_cast<LargeHeader*>(p) - 1;
  LargeCount.fetch_sub(1, std::memory_order_relaxed);
  LargeBytes.fetch_sub(static_cast<size_t>(h->Bytes), std::memory_order_relaxed);
  std::free(reinterpret_cast<char*>(h) - h->Offset);
}

void FastAllocatorClass::Free_Slow(void* p, int k, int home, int shard) noexcept {
  if (shard < 0) shard = Current_Shard();
  ClassRecord& mine = Shards[shard][k];
  const bool shared = !Is_Owned(shard);
  if (shared) mine.Lock.Lock();
  Add(mine.FreeTotal, 1);
  if (home == shard) {
    Set_Next(p, mine.FreeList);
    mine.FreeList = p;
  }
  if (shared) mine.Lock.Unlock();
  if (home != shard) {
    // Back to the shard it came from, through that shard's list of returns.
    std::atomic<void*>& returns = Shards[home][k].ReturnList;
    void* head = returns.load(std::memory_order_relaxed);
    do {
      Set_Next(p, head);
    } while (!returns.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
  }
}

size_t FastAllocatorClass::Get_Reserved_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed) + AreaCount.load(std::memory_order_relaxed) * AREA_RECORD_BYTES;
  for (int k = 0; k < CLASS_COUNT; ++k) total += Get_Class_Stats(k).ReservedBytes;
  return total;
}

size_t FastAllocatorClass::Get_Used_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed);
  for (int k = 0; k < CLASS_COUNT; ++k) total += Get_Class_Stats(k).UsedBytes;
  return total;
}

int FastAllocatorClass::Get_Allocation_Count() {
  int total = LargeCount.load(std::memory_order_relaxed);
  for (int k = 0; k < CLASS_COUNT; ++k) total += Get_Class_Stats(k).LiveCount;
  return total;
}

size_t FastAllocatorClass::Get_Total_Bytes() { return Get_Used_Bytes(); }

uint64_t FastAllocatorClass::Alloc_Total() {
  uint64_t total = LargeAllocTotal.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) total += c.AllocTotal.load(std::memory_order_relaxed);
  }
  return total;
}

int FastAllocatorClass::Get_Frame_Alloc_Count() {
  std::lock_guard<std::mutex> lock(StatsLock);
  return static_cast<int>(Alloc_Total() - FrameMark);
}

int FastAllocatorClass::Get_Prev_Frame_Alloc_Count() {
  std::lock_guard<std::mutex> lock(StatsLock);
  return PrevFrameAllocCount;
}

void FastAllocatorClass::Next_Frame() {
  std::lock_guard<std::mutex> lock(StatsLock);
  const uint64_t total = Alloc_Total();
  PrevFrameAllocCount = static_cast<int>(total - FrameMark);
  FrameMark = total;
}

FastAllocatorClass::ClassStatsStruct FastAllocatorClass::Get_Class_Stats(int k) {
  ClassStatsStruct stats{};
  if (k < 0 || k >= CLASS_COUNT) return stats;
  int blocks = 0;
  uint64_t allocs = 0;
  uint64_t frees = 0;
  for (auto& shard : Shards) {
    blocks += shard[k].BlockCount.load(std::memory_order_relaxed);
    frees += shard[k].FreeTotal.load(std::memory_order_relaxed);
  }
  for (auto& shard : Shards) allocs += shard[k].AllocTotal.load(std::memory_order_relaxed);
  // Read while other threads work, a release can be seen before the allocation it undoes; the
  // count never goes below zero.
  const int live = allocs > frees ? static_cast<int>(allocs - frees) : 0;
  stats.ElementSize = Element_Size(k);
  stats.BlockCount = blocks;
  stats.LiveCount = live;
  stats.ReservedBytes = static_cast<size_t>(blocks) * BLOCK_BYTES;
  stats.UsedBytes = static_cast<size_t>(live) * Element_Size(k);
  return stats;
}
