#pragma once
// The online library's containers.
//
// LibVector<T>: a growable array {count, capacity, elements}. Inserting into a full vector doubles
//   the capacity (at least 10). After a removal, when the capacity is at least three times the count
//   left, it halves, to no fewer than 10 and only when that is smaller than before. Indexes outside
//   the array are reported and change nothing (Get answers a default value).
//
// LibList<T>: a doubly linked list that remembers the node of the last index it reached. Reaching
//   index i starts from the remembered node when i equals its index or is next to it, else walks
//   from the head; insertion and removal at an index keep the remembered place valid.
//
// ObjectPool<T>: a process-wide pool of objects (Instance) handed out from blocks of 1024. An empty
//   free list gets a new block (one allocation); Free puts an object back. The blocks live until the
//   pool is destroyed at exit. A spin lock guards the pool, so any thread may use it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Qflib/mutex.h"
#include "base/report/debug_report.h"

template <class T>
class LibVector {
 public:
  static constexpr int MIN_CAPACITY = 10;

  int Length() const { return Count; }
  int Capacity() const { return static_cast<int>(Elements.size()); }

  bool Insert(int index, T value) {
    if (Report_If(index < 0 || index > Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return false;
    if (Count == Capacity()) Resize(Capacity() * 2 > MIN_CAPACITY ? Capacity() * 2 : MIN_CAPACITY);
    for (int i = Count; i > index; --i) Elements[size_t(i)] = std::move(Elements[size_t(i - 1)]);
    Elements[size_t(index)] = std::move(value);
    ++Count;
    return true;
  }
  bool Add(T value) { return Insert(Count, std::move(value)); }

  bool Remove(int index) {
    if (Report_If(index < 0 || index >= Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return false;
    for (int i = index; i + 1 < Count; ++i) Elements[size_t(i)] = std::move(Elements[size_t(i + 1)]);
    --Count;
    Elements[size_t(Count)] = T();
    if (Capacity() >= 3 * Count) {
      const int half = Capacity() / 2 > MIN_CAPACITY ? Capacity() / 2 : MIN_CAPACITY;
      if (half < Capacity()) Resize(half);
    }
    return true;
  }

  T Get(int index) const {
    if (Report_If(index < 0 || index >= Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return T();
    return Elements[size_t(index)];
  }
  T& operator[](int index) { return Elements[size_t(index)]; }

  void Clear() {
    Elements.clear();
    Count = 0;
  }

 private:
  void Resize(int capacity) {
    std::vector<T> next(static_cast<size_t>(capacity));
    for (int i = 0; i < Count; ++i) next[size_t(i)] = std::move(Elements[size_t(i)]);
    Elements = std::move(next);
  }

  int Count = 0;
  std::vector<T> Elements;
};

template <class T>
class LibList {
 public:
  LibList() = default;
  LibList(const LibList&) = delete;
  LibList& operator=(const LibList&) = delete;
  ~LibList() { Clear(); }

  int Length() const { return Count; }

  bool Insert(int index, T value) {
    if (Report_If(index < 0 || index > Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return false;
    auto node = std::make_unique<Node>();
    node->Value = std::move(value);
    Node* after = index < Count ? Reach(index) : nullptr;  // the node that will follow the new one
    Node* before = after != nullptr ? after->Prev : Tail;
    std::unique_ptr<Node>& link = before != nullptr ? before->Next : Head;
    node->Prev = before;
    node->Next = std::move(link);
    if (after != nullptr) after->Prev = node.get(); else Tail = node.get();
    link = std::move(node);
    ++Count;
    // The remembered node keeps its own index, which moves up by one at or after the insertion.
    if (Remembered != nullptr && RememberedIndex >= index) ++RememberedIndex;
    return true;
  }
  bool Add_Tail(T value) { return Insert(Count, std::move(value)); }
  bool Add_Head(T value) { return Insert(0, std::move(value)); }

  bool Remove(int index) {
    if (Report_If(index < 0 || index >= Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return false;
    Node* node = Reach(index);
    // Remember a neighbour instead of the removed node.
    if (node->Next != nullptr) {
      Remembered = node->Next.get();
      RememberedIndex = index;
    } else if (node->Prev != nullptr) {
      Remembered = node->Prev;
      RememberedIndex = index - 1;
    } else {
      Remembered = nullptr;
      RememberedIndex = -1;
    }
    Node* before = node->Prev;
    if (node->Next != nullptr) node->Next->Prev = before; else Tail = before;
    std::unique_ptr<Node>& link = before != nullptr ? before->Next : Head;
    link = std::move(node->Next);  // frees the node
    --Count;
    return true;
  }

  // The element at the index, or null (reported) outside the list.
  T* Get(int index) {
    if (Report_If(index < 0 || index >= Count, "index out of range", TESS_SOURCE_NAME, __LINE__)) return nullptr;
    return &Reach(index)->Value;
  }

  void Clear() {
    // One node at a time, so a long list does not free itself recursively.
    while (Head != nullptr) Head = std::move(Head->Next);
    Tail = nullptr;
    Remembered = nullptr;
    RememberedIndex = -1;
    Count = 0;
  }

  // Where the last access ended (-1 for none), for tests.
  int Get_Remembered_Index() const { return RememberedIndex; }

 private:
  struct Node {
    T Value{};
    std::unique_ptr<Node> Next;
    Node* Prev = nullptr;
  };

  Node* Reach(int index) {
    Node* node;
    if (Remembered != nullptr && index == RememberedIndex) {
      node = Remembered;
    } else if (Remembered != nullptr && index == RememberedIndex + 1) {
      node = Remembered->Next.get();
    } else if (Remembered != nullptr && index == RememberedIndex - 1) {
      node = Remembered->Prev;
    } else {
      node = Head.get();
      for (int i = 0; i < index; ++i) node = node->Next.get();
    }
    Remembered = node;
    RememberedIndex = index;
    return node;
  }

  int Count = 0;
  std::unique_ptr<Node> Head;
  Node* Tail = nullptr;
  Node* Remembered = nullptr;
  int RememberedIndex = -1;
};

template <class T>
class ObjectPool {
 public:
  static constexpr int BLOCK_COUNT = 1024;

  static ObjectPool& Instance() {
    static ObjectPool pool;
    return pool;
  }

  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() = default;

  // A new object built from the arguments.
  template <class... Args>
  T* Allocate(Args&&... args) {
    void* place;
    {
      SpinLockClass::LockClass hold(Lock);
      if (FreeList == nullptr) Add_Block();
      Slot* slot = FreeList;
      FreeList = slot->Next;
      --FreeCount;
      place = slot->Storage;
    }
    return new (place) T(std::forward<Args>(args)...);
  }

  void Free(T* object) {
    if (object == nullptr) return;
    object->~T();
    Slot* slot = reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(object) - offsetof(Slot, Storage));
    SpinLockClass::LockClass hold(Lock);
    slot->Next = FreeList;
    FreeList = slot;
    ++FreeCount;
  }

  int Get_Free_Count() const { return FreeCount; }
  int Get_Total_Count() const { return TotalCount; }

 private:
  struct Slot {
    Slot* Next;
    alignas(T) unsigned char Storage[sizeof(T)];
  };

  void Add_Block() {
    Blocks.push_back(std::make_unique<Slot[]>(BLOCK_COUNT));
    Slot* block = Blocks.back().get();
    for (int i = BLOCK_COUNT - 1; i >= 0; --i) {
      block[i].Next = FreeList;
      FreeList = &block[i];
    }
    FreeCount += BLOCK_COUNT;
    TotalCount += BLOCK_COUNT;
  }

  SpinLockClass Lock;
  Slot* FreeList = nullptr;
  std::vector<std::unique_ptr<Slot[]>> Blocks;
  int FreeCount = 0;
  int TotalCount = 0;
};
