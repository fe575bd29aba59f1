#include "Qflib/fastalloc.h"

#include <pthread.h>

#include <cstdlib>
#include <new>

namespace {

// The 16 bytes in front of every block handed out.
struct ElementHeader {
  uint64_t Word;    // a (requested size + 4) while in use; the next free element while on a free list
  uint32_t Offset;  // blocks from the C library: distance from the start of its block to this header;
                    // elements of a size class: the shard they belong to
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

// A counter changed by one writer at a time (the shard's owner, or the holder of the shared
// shard's lock) and read by anyone: a plain load and store, no locked instruction.
template <class T, class D>
inline void Add(std::atomic<T>& counter, D delta) {
  counter.store(counter.load(std::memory_order_relaxed) + static_cast<T>(delta), std::memory_order_relaxed);
}

// The singleton sits in a union so that it is constant-initialised (ready before the first static
// constructor calls operator new) and its destructor never runs at exit.
union AllocatorHolder {
  FastAllocatorClass Allocator;
  constexpr AllocatorHolder() : Allocator() {}
  ~AllocatorHolder() {}
};

constinit AllocatorHolder Holder;

// --- shard ownership ---------------------------------------------------------------------------
// Owned shard s belongs to at most one living thread in every instance at once. The thread keeps
// its shard index in a plain thread-local word (no constructor, no destructor, usable at any moment
// of its life); a thread-specific value of the C library gives the shard back when the thread ends.

constexpr int SHARED_SHARD = FastAllocatorClass::SHARD_COUNT - 1;

std::atomic<bool> ShardTaken[FastAllocatorClass::OWNED_SHARDS];
thread_local int ThreadShard = -1;

void Leave_Shard(void* value) {
  const intptr_t shard = reinterpret_cast<intptr_t>(value) - 1;
  ThreadShard = SHARED_SHARD;  // whatever the ending thread still frees goes to the shared shard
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
  const int shard = Current_Shard();
  const bool shared = shard == SHARED_SHARD;
  ClassRecord& c = Shards[shard][k];
  if (shared) c.Lock.Lock();
  if (c.FreeList == nullptr && c.ReturnList.load(std::memory_order_relaxed) != nullptr) {
    c.FreeList = c.ReturnList.exchange(nullptr, std::memory_order_acquire);
  }
  if (c.FreeList == nullptr) {
    // Take a new block and thread all of its elements onto the free list.
    const uint32_t count = Elements_Per_Block(k);
    const size_t slot = sizeof(ElementHeader) + Element_Size(k);
    char* block = static_cast<char*>(std::malloc(BLOCK_LINK_SPACE + count * slot));
    if (block == nullptr) {
      if (shared) c.Lock.Unlock();
      return nullptr;
    }
    *reinterpret_cast<void**>(block) = c.BlockList;
    c.BlockList = block;
    Add(c.BlockCount, 1);
    char* element = block + BLOCK_LINK_SPACE;
    for (uint32_t i = 0; i < count; ++i, element += slot) {
      auto* h = reinterpret_cast<ElementHeader*>(element);
      h->Word = i + 1 < count ? reinterpret_cast<uintptr_t>(element + slot) : 0;
    }
    c.FreeList = block + BLOCK_LINK_SPACE;
  }
  auto* h = static_cast<ElementHeader*>(c.FreeList);
  c.FreeList = reinterpret_cast<void*>(static_cast<uintptr_t>(h->Word));
  Add(c.LiveCount, 1);
  Add(c.RequestBytes, a);
  Add(c.AllocTotal, 1);
  if (shared) c.Lock.Unlock();

  h->Word = a;
  h->Offset = static_cast<uint32_t>(shard);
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
  const int k = static_cast<int>(h->Path) - 1;
  const int home = static_cast<int>(h->Offset);
  const int shard = Current_Shard();
  const bool shared = shard == SHARED_SHARD;
  ClassRecord& c = Shards[shard][k];
  if (shared) c.Lock.Lock();
  Add(c.LiveCount, -1);
  Add(c.RequestBytes, 0 - static_cast<uint64_t>(a));
  if (home == shard) {
    h->Word = reinterpret_cast<uintptr_t>(c.FreeList);
    c.FreeList = h;
  }
  if (shared) c.Lock.Unlock();
  if (home != shard) {
    // Back to the shard it came from, through that shard's list of returns.
    std::atomic<void*>& returns = Shards[home][k].ReturnList;
    void* head = returns.load(std::memory_order_relaxed);
    do {
      h->Word = reinterpret_cast<uintptr_t>(head);
    } while (!returns.compare_exchange_weak(head, h, std::memory_order_release, std::memory_order_relaxed));
  }
}

size_t FastAllocatorClass::Get_Reserved_Bytes() {
  size_t total = LargeBytes.load(std::memory_order_relaxed);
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

size_t FastAllocatorClass::Get_Total_Bytes() {
  uint64_t total = LargeBytes.load(std::memory_order_relaxed);
  for (auto& shard : Shards) {
    for (ClassRecord& c : shard) total += c.RequestBytes.load(std::memory_order_relaxed);
  }
  return static_cast<size_t>(total);
}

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
  uint32_t live_sum = 0;  // the shards' counts wrap; their sum is the class's count
  for (auto& shard : Shards) {
    blocks += shard[k].BlockCount.load(std::memory_order_relaxed);
    live_sum += shard[k].LiveCount.load(std::memory_order_relaxed);
  }
  const int live = static_cast<int32_t>(live_sum);
  stats.ElementSize = Element_Size(k);
  stats.BlockCount = blocks;
  stats.LiveCount = live;
  stats.ReservedBytes = static_cast<size_t>(blocks) * BLOCK_BYTES;
  // Read while other threads work, a release seen before the allocation it undoes can make the
  // sum dip below zero for a moment; the byte figure never does.
  stats.UsedBytes = live > 0 ? static_cast<size_t>(live) * Element_Size(k) : 0;
  return stats;
}
