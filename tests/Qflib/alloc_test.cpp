#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "Qflib/fastalloc.h"
#include "tests/support/sanitizer_heap.h"

namespace {

using Alloc = FastAllocatorClass;

// Sanitizer builds stop the process on an impossible request instead of letting malloc fail.
constexpr bool UNDER_SANITIZER = testheap::UNDER_SANITIZER_HEAP;
constexpr bool MALLOC_CAN_FAIL = !UNDER_SANITIZER;

bool Is_Aligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

// A private allocator, so that every figure is exact whatever else the process allocates.
std::unique_ptr<Alloc> Make_Allocator() { return std::make_unique<Alloc>(); }

TEST(FastAllocator, SizeClassesRoundTheRequestUpToSixteen) {
  struct Case {
    size_t n;
    int k;
  };
  const Case cases[] = {
      {0, 0},    {1, 0},     {16, 0},    {17, 1},     {24, 1},     {32, 1},      {33, 2},
      {100, 6},  {2032, 126}, {2033, 127}, {2048, 127}, {2049, -1}, {100000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Alloc::Class_Of(c.n), c.k) << "n = " << c.n;

  EXPECT_EQ(Alloc::Element_Size(0), 16u);
  EXPECT_EQ(Alloc::Element_Size(127), 2048u);
  EXPECT_EQ(Alloc::Elements_Per_Block(0), 4096u);
  EXPECT_EQ(Alloc::Elements_Per_Block(1), 2048u);
  EXPECT_EQ(Alloc::Elements_Per_Block(127), 32u);
}

TEST(FastAllocator, ZeroBytesComeFromTheSixteenByteClass) {
  auto a = Make_Allocator();
  void* p = a->Alloc(0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Is_Aligned(p, 16));
  std::memset(p, 0xAB, 16);  // the element holds 16 bytes

  const Alloc::ClassStatsStruct s = a->Get_Class_Stats(0);
  EXPECT_EQ(s.LiveCount, 1);
  EXPECT_EQ(s.UsedBytes, 16u);
  EXPECT_EQ(s.BlockCount, 1);
  EXPECT_EQ(s.ReservedBytes, Alloc::BLOCK_BYTES);
  EXPECT_EQ(a->Get_Total_Bytes(), 16u);
  a->Free(p);
  EXPECT_EQ(a->Get_Class_Stats(0).LiveCount, 0);
  EXPECT_EQ(a->Get_Total_Bytes(), 0u);
}

TEST(FastAllocator, LargestSmallRequestAndFirstLargeOne) {
  auto a = Make_Allocator();
  void* small = a->Alloc(2048);
  std::memset(small, 1, 2048);
  EXPECT_EQ(a->Get_Class_Stats(127).LiveCount, 1);
  EXPECT_EQ(a->Get_Used_Bytes(), 2048u);
  const size_t one_block = Alloc::BLOCK_BYTES + Alloc::AREA_RECORD_BYTES;  // and the records of its area
  EXPECT_EQ(a->Get_Reserved_Bytes(), one_block);

  void* large = a->Alloc(2049);
  std::memset(large, 2, 2049);
  EXPECT_TRUE(Is_Aligned(large, 16));
  const size_t large_bytes = 2049 + Alloc::LARGE_HEADER_BYTES;  // what the C library was asked for
  EXPECT_EQ(a->Get_Class_Stats(127).LiveCount, 1);  // not from a class
  EXPECT_EQ(a->Get_Used_Bytes(), 2048u + large_bytes);
  EXPECT_EQ(a->Get_Reserved_Bytes(), one_block + large_bytes);
  EXPECT_EQ(a->Get_Allocation_Count(), 2);

  a->Free(large);
  EXPECT_EQ(a->Get_Reserved_Bytes(), one_block);  // large blocks go back at once
  a->Free(small);
  EXPECT_EQ(a->Get_Reserved_Bytes(), one_block);  // class blocks are kept
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
}

TEST(FastAllocator, BlocksAreTakenAsClassesRunOut) {
  auto a = Make_Allocator();
  std::vector<void*> blocks;
  const struct {
    int allocations;
    int blocks;
  } steps[] = {{1, 1}, {2048, 1}, {2049, 2}, {4096, 2}, {4097, 3}, {4098, 3}};
  for (const auto& step : steps) {
    while (static_cast<int>(blocks.size()) < step.allocations) blocks.push_back(a->Alloc(24));  // 32-byte class
    const Alloc::ClassStatsStruct s = a->Get_Class_Stats(1);
    EXPECT_EQ(s.BlockCount, step.blocks) << step.allocations << " allocations";
    EXPECT_EQ(s.ReservedBytes, Alloc::BLOCK_BYTES * step.blocks);
    EXPECT_EQ(s.UsedBytes, 32u * step.allocations);
    EXPECT_EQ(s.LiveCount, step.allocations);
  }
  // The elements of a block lie side by side: 32 bytes each, no header between them.
  EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), 32);
  for (void* p : blocks) a->Free(p);
  EXPECT_EQ(a->Get_Class_Stats(1).BlockCount, 3);
  EXPECT_EQ(a->Get_Class_Stats(1).LiveCount, 0);
}

// Resident memory of the process, from the system's own figure.
size_t Resident_Bytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(FastAllocator, ALive24ByteBlockTakes32Bytes) {
  auto a = Make_Allocator();
  constexpr size_t N = 200 * 2048;  // whole blocks
  std::vector<void*> blocks(N, nullptr);  // its pages are in before the measure starts
  const size_t resident_before = Resident_Bytes();
  for (size_t i = 0; i < N; ++i) {
    void* p = a->Alloc(24);
    std::memset(p, static_cast<int>(i), 24);
    blocks[i] = p;
  }
  const size_t resident_after = Resident_Bytes();
  const size_t reserved = a->Get_Reserved_Bytes();
  EXPECT_EQ(a->Get_Used_Bytes(), 32 * N);
  // 64 KiB blocks of 2048 elements, 63 blocks to an area with 4 KiB of records: 32.03 bytes a block.
  EXPECT_LE(static_cast<double>(reserved) / N, 32.1);
  EXPECT_EQ(reserved, Alloc::BLOCK_BYTES * 200 + Alloc::AREA_RECORD_BYTES * ((200 + 62) / 63));
  // What the figures call reserved is what the system gave: the growth of the process's resident
  // memory matches it (the sanitizers' shadow memory grows with it, so they are left out).
  if (!UNDER_SANITIZER && resident_before != 0) {
    const double growth = static_cast<double>(resident_after - resident_before);
    EXPECT_GT(growth, 0.95 * static_cast<double>(reserved));
    EXPECT_LT(growth, 1.05 * static_cast<double>(reserved) + 256 * 1024);
  }
  for (void* p : blocks) a->Free(p);
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
}

TEST(FastAllocator, LastFreedIsHandedOutFirst) {
  auto a = Make_Allocator();
  void* p = a->Alloc(40);
  void* q = a->Alloc(40);
  a->Free(p);
  a->Free(q);
  EXPECT_EQ(a->Alloc(40), q);
  EXPECT_EQ(a->Alloc(40), p);
  // Sizes of one class share the free list.
  void* r = a->Alloc(33);  // 48-byte class, like 40
  a->Free(r);
  EXPECT_EQ(a->Alloc(48), r);
}

TEST(FastAllocator, BlocksDoNotOverlapAndKeepTheirContents) {
  auto a = Make_Allocator();
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> size(0, 5000);
  struct Item {
    unsigned char* p;
    size_t n;
    unsigned char fill;
  };
  std::vector<Item> items;
  for (int i = 0; i < 3000; ++i) {
    const size_t n = size(rng);
    auto* p = static_cast<unsigned char*>(a->Alloc(n));
    ASSERT_TRUE(Is_Aligned(p, 16));
    const auto fill = static_cast<unsigned char>(i);
    std::memset(p, fill, n);
    items.push_back({p, n, fill});
    if (i % 3 == 2) {  // free one from the middle now and then
      const size_t j = rng() % items.size();
      for (size_t b = 0; b < items[j].n; ++b) ASSERT_EQ(items[j].p[b], items[j].fill);
      a->Free(items[j].p);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
  for (const Item& it : items) {
    for (size_t b = 0; b < it.n; ++b) ASSERT_EQ(it.p[b], it.fill);
    a->Free(it.p);
  }
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);
  EXPECT_EQ(a->Get_Total_Bytes(), 0u);
}

TEST(FastAllocator, AlignedRequests) {
  auto a = Make_Allocator();
  const size_t alignments[] = {1, 8, 16, 32, 64, 256, 4096};
  const size_t sizes[] = {0, 1, 100, 2043, 2044, 10000};
  std::vector<void*> blocks;
  for (size_t al : alignments) {
    for (size_t n : sizes) {
      void* p = a->Alloc_Aligned(n, al);
      EXPECT_TRUE(Is_Aligned(p, al < 16 ? 16 : al)) << "alignment " << al << ", size " << n;
      std::memset(p, 0x5A, n);
      blocks.push_back(p);
    }
  }
  EXPECT_EQ(a->Get_Allocation_Count(), static_cast<int>(blocks.size()));
  for (void* p : blocks) a->Free(p);
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);
  // An alignment that is not a power of two is refused.
  EXPECT_EQ(a->Alloc_Aligned_Or_Null(10, 48), nullptr);
}

TEST(FastAllocator, ExhaustionThrowsAndChangesNothing) {
  if (!MALLOC_CAN_FAIL) GTEST_SKIP() << "the sanitizer's heap does not fail";
  auto a = Make_Allocator();
  void* keep = a->Alloc(100);
  const size_t used = a->Get_Used_Bytes();
  const size_t reserved = a->Get_Reserved_Bytes();
  const size_t huge_sizes[] = {std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max() - 8,
                               std::numeric_limits<size_t>::max() / 2};
  for (size_t n : huge_sizes) {
    EXPECT_THROW(a->Alloc(n), std::bad_alloc);
    EXPECT_EQ(a->Alloc_Or_Null(n), nullptr);
    EXPECT_THROW(a->Alloc_Aligned(n, 64), std::bad_alloc);
  }
  EXPECT_EQ(a->Get_Used_Bytes(), used);
  EXPECT_EQ(a->Get_Reserved_Bytes(), reserved);
  EXPECT_EQ(a->Get_Allocation_Count(), 1);
  a->Free(keep);
  a->Free(nullptr);  // ignored
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
}

TEST(FastAllocator, FrameCounters) {
  auto a = Make_Allocator();
  void* p[5];
  for (int i = 0; i < 3; ++i) p[i] = a->Alloc(static_cast<size_t>(i) * 1500);  // 3000 bytes: large ones count too
  EXPECT_EQ(a->Get_Frame_Alloc_Count(), 3);
  a->Next_Frame();
  EXPECT_EQ(a->Get_Prev_Frame_Alloc_Count(), 3);
  EXPECT_EQ(a->Get_Frame_Alloc_Count(), 0);
  p[3] = a->Alloc(8);
  p[4] = a->Alloc(9000);
  a->Free(p[0]);  // releases do not count
  EXPECT_EQ(a->Get_Frame_Alloc_Count(), 2);
  a->Next_Frame();
  EXPECT_EQ(a->Get_Prev_Frame_Alloc_Count(), 2);
  a->Next_Frame();
  EXPECT_EQ(a->Get_Prev_Frame_Alloc_Count(), 0);
  for (int i = 1; i < 5; ++i) a->Free(p[i]);
}

TEST(FastAllocator, ThreadsShareOneAllocator) {
  auto a = Make_Allocator();
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&a, t] {
      std::mt19937 rng(static_cast<unsigned>(t) + 1);
      std::vector<std::pair<unsigned char*, size_t>> live;
      for (int i = 0; i < ROUNDS; ++i) {
        if (live.size() < 64 && (rng() & 1)) {
          const size_t n = (rng() % 8 == 0) ? 2044 + rng() % 3000 : rng() % 300;
          auto* p = static_cast<unsigned char*>(a->Alloc(n));
          std::memset(p, t + 1, n);
          live.emplace_back(p, n);
        } else if (!live.empty()) {
          const size_t j = rng() % live.size();
          for (size_t b = 0; b < live[j].second; ++b) {
            if (live[j].first[b] != t + 1) {
              ADD_FAILURE() << "block overwritten";
              break;
            }
          }
          a->Free(live[j].first);
          live[j] = live.back();
          live.pop_back();
        }
        if (i % 5000 == 0) (void)a->Get_Used_Bytes();  // statistics read while others allocate
      }
      for (auto& [p, n] : live) a->Free(p);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);
  EXPECT_EQ(a->Get_Total_Bytes(), 0u);
}

TEST(FastAllocator, BlocksFreedByAnotherThreadGoBackToTheirOwner) {
  auto a = Make_Allocator();
  const int k = Alloc::Class_Of(100);
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(a->Alloc(100));
  const int taken = a->Get_Class_Stats(k).BlockCount;
  EXPECT_EQ(taken, 1000 / static_cast<int>(Alloc::Elements_Per_Block(k)) + 1);

  std::thread other([&] {
    for (void* p : blocks) a->Free(p);
  });
  other.join();
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);

  // The allocating thread gets every element back without taking a block.
  std::vector<void*> again;
  for (int i = 0; i < 1000; ++i) again.push_back(a->Alloc(100));
  EXPECT_EQ(a->Get_Class_Stats(k).BlockCount, taken);
  for (void* p : again) a->Free(p);
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
}

TEST(FastAllocator, ProducerAndConsumerThreadsDoNotGrowTheHeap) {
  // One thread allocates, another frees: the memory must come back to the allocating thread.
  auto a = Make_Allocator();
  constexpr int ROUNDS = 200;
  constexpr int BATCH = 500;
  std::vector<void*> batch(BATCH);
  std::atomic<int> stage{0};  // even: the producer's turn, odd: the consumer's
  std::thread consumer([&] {
    for (int r = 0; r < ROUNDS; ++r) {
      while (stage.load(std::memory_order_acquire) != 2 * r + 1) std::this_thread::yield();
      for (void* p : batch) a->Free(p);
      stage.store(2 * r + 2, std::memory_order_release);
    }
  });
  for (int r = 0; r < ROUNDS; ++r) {
    while (stage.load(std::memory_order_acquire) != 2 * r) std::this_thread::yield();
    for (void*& p : batch) p = a->Alloc(40);
    stage.store(2 * r + 1, std::memory_order_release);
  }
  consumer.join();
  const int k = Alloc::Class_Of(40);
  EXPECT_EQ(a->Get_Class_Stats(k).LiveCount, 0);
  // Two batches' worth at most (one in use, one waiting to come back), not one per round.
  EXPECT_LE(a->Get_Class_Stats(k).BlockCount, 2 * (BATCH / static_cast<int>(Alloc::Elements_Per_Block(k)) + 1));
}

TEST(FastAllocator, AThreadsElementsPassToTheNextThread) {
  auto a = Make_Allocator();
  const auto fill_and_release = [&] {
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) blocks.push_back(a->Alloc(500));
    for (void* p : blocks) a->Free(p);
  };
  std::thread first(fill_and_release);
  first.join();
  const Alloc::ClassStatsStruct after_first = a->Get_Class_Stats(Alloc::Class_Of(500));
  EXPECT_EQ(after_first.LiveCount, 0);
  EXPECT_EQ(after_first.BlockCount, 3);  // 127 elements of 512 bytes a block
  std::thread second(fill_and_release);  // takes over the shard the first thread gave back
  second.join();
  EXPECT_EQ(a->Get_Class_Stats(Alloc::Class_Of(500)).BlockCount, after_first.BlockCount);
}

TEST(FastAllocator, BlocksOutliveTheThreadThatTookThem) {
  // A thread allocates and ends with its blocks still out; two other threads free them later, and a
  // thread after them gets the same memory back without taking a block.
  auto a = Make_Allocator();
  constexpr int COUNT = 3000;
  std::vector<std::pair<unsigned char*, size_t>> out;
  std::thread owner([&] {
    for (int i = 0; i < COUNT; ++i) {
      const size_t n = 8 + static_cast<size_t>(i % 31) * 8;  // 8..248
      auto* p = static_cast<unsigned char*>(a->Alloc(n));
      std::memset(p, i & 0xFF, n);
      out.emplace_back(p, n);
    }
  });
  owner.join();
  ASSERT_EQ(a->Get_Allocation_Count(), COUNT);
  const size_t reserved = a->Get_Reserved_Bytes();

  const auto free_half = [&](int parity) {
    for (int i = parity; i < COUNT; i += 2) {
      auto [p, n] = out[static_cast<size_t>(i)];
      if (p[0] != (i & 0xFF) || p[n - 1] != (i & 0xFF)) ADD_FAILURE() << "block " << i << " overwritten";
      a->Free(p);
    }
  };
  std::thread even(free_half, 0);
  std::thread odd(free_half, 1);
  even.join();
  odd.join();
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);

  std::thread again([&] {
    std::vector<void*> blocks;
    for (int i = 0; i < COUNT; ++i) blocks.push_back(a->Alloc(8 + static_cast<size_t>(i % 31) * 8));
    EXPECT_EQ(a->Get_Reserved_Bytes(), reserved);
    for (void* p : blocks) a->Free(p);
  });
  again.join();
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
}

TEST(FastAllocator, ElementsFreedOnAnotherThreadAreReusedInAnyOrderOfSizes) {
  // Elements come back through the list of returns, are handed out again, freed locally and
  // remotely in turn; no element is ever handed out twice at once.
  auto a = Make_Allocator();
  std::mt19937 rng(11);
  std::vector<void*> live;
  std::vector<void*> to_other;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 500; ++i) {
      void* p = a->Alloc(8 + rng() % 249);
      live.push_back(p);
    }
    std::vector<void*> sorted(live);
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an element handed out twice";
    std::shuffle(live.begin(), live.end(), rng);
    to_other.assign(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
    live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
    std::thread other([&] {
      for (void* p : to_other) a->Free(p);
    });
    other.join();
    for (size_t i = 0; i < live.size() / 3; ++i) {
      a->Free(live.back());
      live.pop_back();
    }
  }
  for (void* p : live) a->Free(p);
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  // The live window never passed 1500 elements: the blocks stay few.
  EXPECT_LE(a->Get_Reserved_Bytes(), 40 * Alloc::BLOCK_BYTES);
}

TEST(FastAllocator, MoreThreadsThanOwnedShards) {
  auto a = Make_Allocator();
  constexpr int THREADS = Alloc::OWNED_SHARDS + 12;  // the last ones share the locked shard
  std::barrier all_started(THREADS);
  std::barrier all_done(THREADS);
  std::vector<std::thread> threads;
  std::vector<void*> handed(THREADS, nullptr);
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      all_started.arrive_and_wait();
      std::mt19937 rng(static_cast<unsigned>(t) + 100);
      std::vector<std::pair<unsigned char*, size_t>> live;
      for (int i = 0; i < 3000; ++i) {
        if (live.size() < 32 && (rng() & 1)) {
          const size_t n = rng() % 600;
          auto* p = static_cast<unsigned char*>(a->Alloc(n));
          std::memset(p, t + 1, n);
          live.emplace_back(p, n);
        } else if (!live.empty()) {
          auto [p, n] = live.back();
          live.pop_back();
          if (n > 0 && (p[0] != t + 1 || p[n - 1] != t + 1)) ADD_FAILURE() << "block overwritten";
          a->Free(p);
        }
      }
      for (auto& [p, n] : live) a->Free(p);
      handed[t] = a->Alloc(64);  // freed by the next thread: releases cross threads and shards
      all_done.arrive_and_wait();
      a->Free(handed[(t + 1) % THREADS]);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(a->Get_Allocation_Count(), 0);
  EXPECT_EQ(a->Get_Used_Bytes(), 0u);
  EXPECT_EQ(a->Get_Total_Bytes(), 0u);
}

#if defined(TESS_FAST_ALLOCATOR_ON)
// A new-expression whose result never leaves the function may be left out together with its
// delete (clang does so); passing the pointer to this opaque use keeps the allocation real.
void Keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Kept out of line so that the compiler cannot pair and drop the allocation.
__attribute__((noinline)) void* New_Bytes(size_t n) { return ::operator new(n); }
__attribute__((noinline)) void Delete_Bytes(void* p) { ::operator delete(p); }

struct alignas(64) CacheLine {
  unsigned char Bytes[64];
};

TEST(FastAllocatorOperators, OperatorNewIsServedByTheAllocator) {
  Alloc& a = Alloc::Get_Instance();
  const int count = a.Get_Allocation_Count();
  void* p = New_Bytes(100);
  EXPECT_EQ(a.Get_Allocation_Count(), count + 1);
  EXPECT_TRUE(Is_Aligned(p, 16));
  Delete_Bytes(p);
  EXPECT_EQ(a.Get_Allocation_Count(), count);

  void* q = New_Bytes(5000);
  EXPECT_EQ(a.Get_Allocation_Count(), count + 1);
  Delete_Bytes(q);
  EXPECT_EQ(a.Get_Allocation_Count(), count);

  const size_t used = a.Get_Used_Bytes();
  Delete_Bytes(nullptr);
  EXPECT_EQ(a.Get_Allocation_Count(), count);
  EXPECT_EQ(a.Get_Used_Bytes(), used);
}

TEST(FastAllocatorOperators, EveryFormIsAlignedAndPaired) {
  Alloc& a = Alloc::Get_Instance();
  const int count = a.Get_Allocation_Count();
  {
    auto lines = std::make_unique<CacheLine[]>(7);
    Keep(lines.get());
    EXPECT_TRUE(Is_Aligned(lines.get(), 64));
    auto one = std::make_unique<CacheLine>();
    Keep(one.get());
    EXPECT_TRUE(Is_Aligned(one.get(), 64));
    auto chars = std::make_unique<char[]>(3);
    Keep(chars.get());
    EXPECT_TRUE(Is_Aligned(chars.get(), 16));
    void* nt = ::operator new(24, std::nothrow);
    EXPECT_TRUE(Is_Aligned(nt, 16));
    ::operator delete(nt, std::nothrow);
    void* al = ::operator new(24, std::align_val_t{128});
    EXPECT_TRUE(Is_Aligned(al, 128));
    ::operator delete(al, 24, std::align_val_t{128});
    EXPECT_EQ(a.Get_Allocation_Count(), count + 3);
    // Sized releases, small and large, whatever size the caller passes with them.
    const size_t sizes[] = {1, 24, 2048, 2049, 70000};
    for (size_t n : sizes) {
      void* p = New_Bytes(n);
      EXPECT_EQ(a.Get_Allocation_Count(), count + 4);
      ::operator delete(p, n);
      void* q = ::operator new[](n);
      ::operator delete[](q, n);
      void* r = ::operator new(n, std::align_val_t{32});
      EXPECT_TRUE(Is_Aligned(r, 32));
      ::operator delete(r, n, std::align_val_t{32});
      EXPECT_EQ(a.Get_Allocation_Count(), count + 3) << "size " << n;
    }
  }
  EXPECT_EQ(a.Get_Allocation_Count(), count);
}

TEST(FastAllocatorOperators, ExhaustionFollowsTheStandard) {
  const size_t huge = std::numeric_limits<size_t>::max() / 2;
  EXPECT_THROW(New_Bytes(huge), std::bad_alloc);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](huge, std::align_val_t{64}, std::nothrow), nullptr);

  // The new-handler is called before giving up.
  static int handler_calls = 0;
  handler_calls = 0;
  std::new_handler old = std::set_new_handler([] {
    ++handler_calls;
    std::set_new_handler(nullptr);  // the second attempt then throws
  });
  EXPECT_THROW(New_Bytes(huge), std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);
  std::set_new_handler(old);
}

#endif

}  // namespace
