#include "Qflib/fastalloc.h"

#include <pthread.h>

#include <cstdlib>
#include <new>

namespace {

// The 16 bytes in front of every block handed out.
struct ElementHeader {
  uint64_t Word;    // a (requested size + 4) while in use; the next free element while on a free list
  uint32_t Offset;  // blocks from the C library: distance from the start of its block to this header
  uint32_t Path;    // size class + 1, or 0 for a block from the C library
};
static_assert(sizeof(ElementHeader) == FastAllocatorClass::ALIGNMENT);
static_assert(alignof(std::max_align_t) >= FastAllocatorClass::ALIGNMENT,
              "the C library's heap must hand out 16-byte aligned blocks");

// A block of a size class starts with the link to the block taken before it, padded to 16 bytes so
// that the elements behind it stay aligned.
constexpr size_t BLOCK_LINK_SPACE = 16;

ElementHeader* Header_Of(void* p) {
  return reinterpret_cast<ElementHeader*>(static_cast<char*>(p) - sizeof(ElementHeader));
}

// The singleton sits in a union so that it is constant-initialised (ready before the first static
// constructor calls operator new) and its destructor never runs at exit.
union AllocatorHolder {
  FastAllocatorClass Allocator;
  constexpr AllocatorHolder() : Allocator() {}
  ~AllocatorHolder() {}
};

constinit AllocatorHolder Holder;

// The shard of the calling thread, chosen at its first allocation: the shard with the fewest live
// threads, so that up to SHARD_COUNT threads never share one. The thread's shard index is a plain
// thread-local word (no constructor, no destructor, usable at any moment of a thread's life); a
// thread-specific value of the C library leaves the shard's count when the thread ends.
std::atomic<int> ShardThreads[FastAllocatorClass::SHARD_COUNT];
thread_local int ThreadShard = -1;

void Leave_Shard(void* value) {
  const auto shard = reinterpret_cast<intptr_t>(value) - 1;
  if (shard >= 0 && shard < FastAllocatorClass::SHARD_COUNT) ShardThreads[shard].fetch_sub(1, std::memory_order_relaxed);
}

int Pick_Shard() {
  int best = 0;
  int best_count = ShardThreads[0].load(std::memory_order_relaxed);
  for (int s = 1; s < FastAllocatorClass::SHARD_COUNT; ++s) {
    const int count = ShardThreads[s].load(std::memory_order_relaxed);
    if (count < best_count) {
      best = s;
      best_count = count;
    }
  }
  ShardThreads[best].fetch_add(1, std::memory_order_relaxed);
  static pthread_key_t exit_key;
  static const bool have_key = pthread_key_create(&exit_key, &Leave_Shard) == 0;
  if (have_key) pthread_setspecific(exit_key, reinterpret_cast<void*>(static_cast<intptr_t>(best) + 1));
  return best;
}

inline int Current_Shard() {
  int shard = ThreadShard;
  if (shard < 0) {
    shard = Pick_Shard();
    ThreadShard = shard;
  }
  return shard;
}

}  // namespace

FastAllocatorClass& FastAllocatorClass::Get_Instance() { return Holder.Allocator; }

FastAllocatorClass::~FastAllocatorClass() {
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      void* block = c.BlockList;
      while (block != nullptr) {
        void* previous = *static_cast<void**>(block);
        std::free(block);
        block = previous;
      }
      c.BlockList = nullptr;
      c.FreeList = nullptr;
    }
  }
}

void* FastAllocatorClass::Alloc(size_t n) {
  void* p = Alloc_Or_Null(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* FastAllocatorClass::Alloc_Aligned(size_t n, size_t alignment) {
  void* p = Alloc_Aligned_Or_Null(n, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* FastAllocatorClass::Alloc_Or_Null(size_t n) noexcept {
  const int k = Class_Of(n);
  if (k >= 0) return Alloc_Small(k, n + HEADER_BYTES);
  return Alloc_Large(n, ALIGNMENT);
}

void* FastAllocatorClass::Alloc_Aligned_Or_Null(size_t n, size_t alignment) noexcept {
  if (alignment <= ALIGNMENT) return Alloc_Or_Null(n);
  return Alloc_Large(n, alignment);
}

void* FastAllocatorClass::Alloc_Small(int k, size_t a) noexcept {
  ClassRecord& c = Shards[Current_Shard()][k];
  c.Lock.Lock();
  if (c.FreeList == nullptr) {
    // Take a new block and thread all of its elements onto the free list.
    const uint32_t count = Elements_Per_Block(k);
    const size_t slot = sizeof(ElementHeader) + c.ElementSize;
    char* block = static_cast<char*>(std::malloc(BLOCK_LINK_SPACE + count * slot));
    if (block == nullptr) {
      c.Lock.Unlock();
      return nullptr;
    }
    *reinterpret_cast<void**>(block) = c.BlockList;
    c.BlockList = block;
    c.ReservedBytes += BLOCK_BYTES;
    char* element = block + BLOCK_LINK_SPACE;
    for (uint32_t i = 0; i < count; ++i, element += slot) {
      auto* h = reinterpret_cast<ElementHeader*>(element);
      h->Word = i + 1 < count ? reinterpret_cast<uintptr_t>(element + slot) : 0;
    }
    c.FreeList = block + BLOCK_LINK_SPACE;
  }
  auto* h = static_cast<ElementHeader*>(c.FreeList);
  c.FreeList = reinterpret_cast<void*>(static_cast<uintptr_t>(h->Word));
  c.UsedBytes += c.ElementSize;
  c.LiveCount += 1;
  c.RequestBytes += a;
  c.AllocTotal += 1;
  c.Lock.Unlock();

  h->Word = a;
  h->Offset = 0;
  h->Path = static_cast<uint32_t>(k + 1);
  return h + 1;
}

void* FastAllocatorClass::Alloc_Large(size_t n, size_t alignment) noexcept {
  // Alignments are powers of two; the header's offset field limits them to 2^31.
  if ((alignment & (alignment - 1)) != 0 || alignment > (size_t{1} << 31)) return nullptr;
  const size_t extra = alignment > ALIGNMENT ? alignment - ALIGNMENT : 0;
  if (n > SIZE_MAX - sizeof(ElementHeader) - extra) return nullptr;
  char* raw = static_cast<char*>(std::malloc(sizeof(ElementHeader) + extra + n));
  if (raw == nullptr) return nullptr;

  uintptr_t user = reinterpret_cast<uintptr_t>(raw) + sizeof(ElementHeader);
  user = (user + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
  auto* h = reinterpret_cast<ElementHeader*>(user - sizeof(ElementHeader));
  const size_t a = n + HEADER_BYTES;
  h->Word = a;
  h->Offset = static_cast<uint32_t>(reinterpret_cast<char*>(h) - raw);
  h->Path = 0;
  LargeBytes.fetch_add(a, std::memory_order_relaxed);
  LargeCount.fetch_add(1, std::memory_order_relaxed);
  LargeAllocTotal.fetch_add(1, std::memory_order_relaxed);
  return h + 1;
}

void FastAllocatorClass::Free(void* p) noexcept {
  if (p == nullptr) return;
  ElementHeader* h = Header_Of(p);
  const size_t a = static_cast<size_t>(h->Word);
  if (h->Path == 0) {
    LargeCount.fetch_sub(1, std::memory_order_relaxed);
    LargeBytes.fetch_sub(a, std::memory_order_relaxed);
    std::free(reinterpret_cast<char*>(h) - h->Offset);
    return;
  }
  ClassRecord& c = Shards[Current_Shard()][h->Path - 1];
  c.Lock.Lock();
  c.UsedBytes -= c.ElementSize;
  c.LiveCount -= 1;
  c.RequestBytes -= a;
  h->Word = reinterpret_cast<uintptr_t>(c.FreeList);
  c.FreeList = h;
  c.Lock.Unlock();
}

size_t FastAllocatorClass::Get_Reserved_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      SpinLockClass::LockClass lock(c.Lock);
      total += c.ReservedBytes;
    }
  }
  return total;
}

size_t FastAllocatorClass::Get_Used_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      SpinLockClass::LockClass lock(c.Lock);
      total += c.UsedBytes;
    }
  }
  return total;
}

int FastAllocatorClass::Get_Allocation_Count() {
  int total = LargeCount.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      SpinLockClass::LockClass lock(c.Lock);
      total += c.LiveCount;
    }
  }
  return total;
}

size_t FastAllocatorClass::Get_Total_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      SpinLockClass::LockClass lock(c.Lock);
      total += c.RequestBytes;
    }
  }
  return total;
}

uint64_t FastAllocatorClass::Alloc_Total() {
  uint64_t total = LargeAllocTotal.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) {
      SpinLockClass::LockClass lock(c.Lock);
      total += c.AllocTotal;
    }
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
  stats.ElementSize = Element_Size(k);
  for (auto& shard : Shards) {
    ClassRecord& c = shard[k];
    SpinLockClass::LockClass lock(c.Lock);
    stats.ReservedBytes += c.ReservedBytes;
    stats.UsedBytes += c.UsedBytes;
    stats.LiveCount += c.LiveCount;
  }
  stats.BlockCount = static_cast<int>(stats.ReservedBytes / BLOCK_BYTES);
  return stats;
}
