#pragma once
// CullPoolClass<T>: the pool from which the cull systems take their tree nodes and object links.
// Storage is taken in blocks of BLOCK_SIZE elements; freed elements go to a free list and are handed
// out again; the blocks are released only when the pool itself goes (at program exit for the
// module-wide pools). Several systems share one pool, so the free list is guarded by a spin lock.
// Blocks are allocated outside the lock, so the lock is never held across a call that may wait.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "Qflib/mutex.h"

template <class T, int BLOCK_SIZE = 256>
class CullPoolClass {
 public:
  CullPoolClass() = default;
  CullPoolClass(const CullPoolClass&) = delete;
  CullPoolClass& operator=(const CullPoolClass&) = delete;
  // The blocks go with the pool, one after the other.
  ~CullPoolClass() {
    while (Blocks != nullptr) Blocks = std::move(Blocks->Next);
  }

  // A new element built from the arguments.
  template <class... Args>
  T* Allocate(Args&&... args) {
    Slot* slot = Pop();
    while (slot == nullptr) {
      Add_Block();
      slot = Pop();
    }
    return ::new (static_cast<void*>(slot->Storage)) T(std::forward<Args>(args)...);
  }

  // Destroys the element and returns its storage to the free list. Null is ignored.
  void Free(T* element) {
    if (element == nullptr) return;
    element->~T();
    Slot* slot = reinterpret_cast<Slot*>(element);
    SpinLockClass::LockClass guard(Lock);
    slot->Next = FreeList;
    FreeList = slot;
    --LiveCount;
  }

  // Elements handed out and not yet freed.
  int Get_Live_Count() const {
    SpinLockClass::LockClass guard(Lock);
    return LiveCount;
  }
  int Get_Block_Count() const {
    SpinLockClass::LockClass guard(Lock);
    return BlockCount;
  }

 private:
  union Slot {
    Slot* Next;
    alignas(T) unsigned char Storage[sizeof(T)];
  };

  Slot* Pop() {
    SpinLockClass::LockClass guard(Lock);
    Slot* slot = FreeList;
    if (slot != nullptr) {
      FreeList = slot->Next;
      ++LiveCount;
    }
    return slot;
  }

  void Add_Block() {
    auto block = std::make_unique<Block>();
    for (int i = 0; i < BLOCK_SIZE - 1; ++i) block->Slots[i].Next = &block->Slots[i + 1];
    Slot* first = &block->Slots[0];
    Slot* last = &block->Slots[BLOCK_SIZE - 1];
    SpinLockClass::LockClass guard(Lock);
    block->Next = std::move(Blocks);
    Blocks = std::move(block);
    ++BlockCount;
    last->Next = FreeList;
    FreeList = first;
  }

  struct Block {
    std::unique_ptr<Block> Next;
    Slot Slots[BLOCK_SIZE];
  };

  mutable SpinLockClass Lock;
  Slot* FreeList = nullptr;
  std::unique_ptr<Block> Blocks;
  int BlockCount = 0;
  int LiveCount = 0;
};
