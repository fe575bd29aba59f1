#pragma once
// Locks shared by every thread of the program.
//
//   SpinLockClass         one word, for holds of a few instructions (string pools, list-node pools,
//                         the allocator). Not recursive. A waiter retries a few times with the
//                         processor's spin hint, then sleeps up to 1 ms per attempt. Holders take
//                         no second lock and call nothing that could wait while they hold it.
//   CriticalSectionClass  a recursive lock for longer holds (the search path, the audio lists),
//                         taken through the scoped CriticalSectionClass::LockClass.

#include <atomic>
#include <cstdint>
#include <mutex>

class SpinLockClass {
 public:
  SpinLockClass() = default;
  SpinLockClass(const SpinLockClass&) = delete;
  SpinLockClass& operator=(const SpinLockClass&) = delete;

  void Lock();
  bool Try_Lock() { return (Word.fetch_or(1u, std::memory_order_acquire) & 1u) == 0; }
  void Unlock() { Word.store(0, std::memory_order_release); }
  bool Is_Locked() const { return (Word.load(std::memory_order_relaxed) & 1u) != 0; }

  // Scope guard.
  class LockClass {
   public:
    explicit LockClass(SpinLockClass& lock) : Lock_(lock) { Lock_.Lock(); }
    ~LockClass() { Lock_.Unlock(); }
    LockClass(const LockClass&) = delete;
    LockClass& operator=(const LockClass&) = delete;

   private:
    SpinLockClass& Lock_;
  };

 private:
  std::atomic<uint32_t> Word{0};
};

class CriticalSectionClass {
 public:
  CriticalSectionClass() = default;
  CriticalSectionClass(const CriticalSectionClass&) = delete;
  CriticalSectionClass& operator=(const CriticalSectionClass&) = delete;

  // Scope guard: enters the section for its lifetime.
  class LockClass {
   public:
    explicit LockClass(CriticalSectionClass& section) : Section(section) {
      Section.Mutex.lock();
      ++Section.Depth;
    }
    ~LockClass() {
      --Section.Depth;
      Section.Mutex.unlock();
    }
    LockClass(const LockClass&) = delete;
    LockClass& operator=(const LockClass&) = delete;

   private:
    CriticalSectionClass& Section;
  };

  // The number of LockClass objects currently holding the section (meaningful to its holder).
  int Get_Depth() const { return Depth; }

 private:
  std::recursive_mutex Mutex;
  int Depth = 0;
};
