#pragma once
// What the cull systems with pooled links (the box tree and the grid) share: the pool they take
// their tree nodes and object links from, the start and end of an object's membership, and the
// little-endian words of their saved records.
//
// CullPoolClass<T>: the pool from which the cull systems take their tree nodes and object links.
// Storage is taken in blocks of BLOCK_SIZE elements; freed elements go to a free list and are handed
// out again; the blocks are released only when the pool itself goes (at program exit for the
// module-wide pools). Several systems share one pool, so the free list is guarded by a spin lock.
// Blocks are allocated outside the lock, so the lock is never held across a call that may wait.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "Qflib/mutex.h"
#include "engine/math/cullsys.h"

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

// ---- object membership -------------------------------------------------------------------------------

// The object's link when the object is in `system`, else null.
template <class LinkClass>
LinkClass* Link_In_System(const CullSystemClass* system, const Cullable* obj) {
  if (obj == nullptr) return nullptr;
  CullLinkClass* link = obj->Get_Cull_Link();
  if (link == nullptr || link->System != system) return nullptr;
  return static_cast<LinkClass*>(link);
}

// Takes an object that is in no system into `system`: a new link from the pool, place (obj) files
// it, the system's object count grows and the system takes a reference. Returns the new reference
// count.
template <class LinkClass, int BLOCK_SIZE, class Place>
int Attach_To_System(CullSystemClass* system, Cullable* obj, CullPoolClass<LinkClass, BLOCK_SIZE>& pool,
                     int32_t& object_count, Place place) {
  obj->Set_Cull_Link(pool.Allocate(system));
  place(obj);
  ++object_count;
  obj->Add_Ref();
  return obj->Num_Refs();
}

// Ends the membership of an object already taken out of its system's lists: the link goes back to
// the pool and the system's reference is released (which may destroy the object).
template <class LinkClass, int BLOCK_SIZE>
void Release_From_System(Cullable* obj, LinkClass* link, CullPoolClass<LinkClass, BLOCK_SIZE>& pool) {
  obj->Set_Cull_Link(nullptr);
  pool.Free(link);
  obj->Release_Ref();
}
