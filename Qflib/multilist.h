#pragma once
// Multi-link lists: lists whose objects may stand in any number of such lists at the same time (a
// render object stands in its scene's list of all objects and, at once, in its update list or light
// list).
//
// Each membership is one small node that sits both in the list's ring and in the object's own chain
// of memberships. So an object is removed from one list by a walk of its own short chain, asked
// whether it is in a list the same way, and taken out of every list when it dies.
//
//   MultiLinkObjectClass   the base of every object that can be listed; destroying it takes it out
//                          of every list.
//   MultiLinkListClass     the list: a ring through a sentinel node held inside the list. Lists hold
//                          no references; owners that count references add them themselves.
//   MultiListIteratorClass walks a list from head to tail. The object under the iterator must not be
//                          removed from the list while the iterator stands on it (step first).
//   FixedPoolClass         hands out the nodes, 256 to a block, from a free list guarded by a spin
//                          lock. Blocks are kept until program exit. The lock is held only while a
//                          node is taken or returned, never while links of lists change.
//
// Lists and objects belong to the main thread; only the node pool is shared between threads.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "Qflib/mutex.h"

// A pool of fixed-size nodes handed out zeroed. Free nodes are chained through their first pointer's
// worth of bytes. A block is one allocation: a link to the block allocated before it, then the
// nodes. Blocks are freed only by Release_At_Exit, and only when no node is in use then (a node
// still in a list may be touched by later destructors, so its block stays until the process ends).
template <class NodeType, int NODES_PER_BLOCK = 256>
class FixedPoolClass {
  static_assert(std::is_trivially_copyable_v<NodeType> && std::is_trivially_default_constructible_v<NodeType>);
  static_assert(sizeof(NodeType) >= sizeof(void*) && NODES_PER_BLOCK > 0);

 public:
  constexpr FixedPoolClass() = default;
  FixedPoolClass(const FixedPoolClass&) = delete;
  FixedPoolClass& operator=(const FixedPoolClass&) = delete;

  // A zeroed node. Throws std::bad_alloc when a new block cannot be had.
  NodeType* Allocate() {
    NodeType* node = nullptr;
    BlockStruct* spare = nullptr;
    while (node == nullptr) {
      {
        SpinLockClass::LockClass lock(Lock);
        if (spare != nullptr) {
          Link_Block(spare);
          spare = nullptr;
        }
        if (FreeHead != nullptr) {
          node = FreeHead;
          FreeHead = Get_Free_Link(node);
          --FreeCount;
        }
      }
      // A new block is allocated outside the lock (a spin-lock holder takes no other lock), then
      // linked in on the next turn.
      if (node == nullptr) spare = new BlockStruct;
    }
    std::memset(static_cast<void*>(node), 0, sizeof(NodeType));
    return node;
  }

  void Free(NodeType* node) {
    if (node == nullptr) return;
    SpinLockClass::LockClass lock(Lock);
    Set_Free_Link(node, FreeHead);
    FreeHead = node;
    ++FreeCount;
  }

  // Frees every block, once, when every node has come back; else leaves them (a later call may
  // free them once the nodes are back, or the process's end takes them).
  void Release_At_Exit() {
    SpinLockClass::LockClass lock(Lock);
    if (ReleaseDone || FreeCount != TotalCount) return;
    ReleaseDone = true;
    while (BlockHead != nullptr) {
      BlockStruct* previous = BlockHead->Previous;
      delete BlockHead;
      BlockHead = previous;
    }
    FreeHead = nullptr;
    FreeCount = 0;
    TotalCount = 0;
    BlockCount = 0;
  }

  int Get_Free_Count() const { return FreeCount; }
  int Get_Total_Count() const { return TotalCount; }
  int Get_Block_Count() const { return BlockCount; }

 private:
  struct BlockStruct {
    BlockStruct* Previous;
    NodeType Nodes[NODES_PER_BLOCK];
  };

  // Puts the block in front of the block list and its nodes, in address order, in front of the free
  // list. The caller holds the lock.
  void Link_Block(BlockStruct* block) {
    block->Previous = BlockHead;
    BlockHead = block;
    for (int i = 0; i < NODES_PER_BLOCK; ++i) {
      Set_Free_Link(&block->Nodes[i], i + 1 < NODES_PER_BLOCK ? &block->Nodes[i + 1] : FreeHead);
    }
    FreeHead = &block->Nodes[0];
    FreeCount += NODES_PER_BLOCK;
    TotalCount += NODES_PER_BLOCK;
    ++BlockCount;
  }

  static NodeType* Get_Free_Link(const NodeType* node) {
    NodeType* next;
    std::memcpy(&next, static_cast<const void*>(node), sizeof(next));
    return next;
  }
  static void Set_Free_Link(NodeType* node, NodeType* next) {
    std::memcpy(static_cast<void*>(node), &next, sizeof(next));
  }

  NodeType* FreeHead = nullptr;
  BlockStruct* BlockHead = nullptr;
  int FreeCount = 0;
  int TotalCount = 0;
  int BlockCount = 0;
  SpinLockClass Lock;
  bool ReleaseDone = false;
};

// Frees a static pool's blocks at program exit (define one next to each static pool).
template <class PoolType>
class FixedPoolExitClass {
 public:
  explicit FixedPoolExitClass(PoolType& pool) : Pool(pool) {}
  ~FixedPoolExitClass() { Pool.Release_At_Exit(); }
  FixedPoolExitClass(const FixedPoolExitClass&) = delete;
  FixedPoolExitClass& operator=(const FixedPoolExitClass&) = delete;

 private:
  PoolType& Pool;
};

class MultiLinkObjectClass;
class MultiLinkListClass;

// One membership, in the list's ring and in the object's chain.
struct MultiLinkNodeStruct {
  MultiLinkNodeStruct* Prev;        // in the list's ring
  MultiLinkNodeStruct* Next;        // in the list's ring
  MultiLinkNodeStruct* NextInObject;  // in the object's chain of memberships
  MultiLinkObjectClass* Object;
  MultiLinkListClass* List;
};

using MultiLinkNodePoolClass = FixedPoolClass<MultiLinkNodeStruct, 256>;

class MultiLinkObjectClass {
 public:
  MultiLinkObjectClass() = default;
  // A copy stands in no list.
  MultiLinkObjectClass(const MultiLinkObjectClass&) {}
  MultiLinkObjectClass& operator=(const MultiLinkObjectClass&) { return *this; }
  // Takes the object out of every list it stands in.
  virtual ~MultiLinkObjectClass();

 private:
  MultiLinkNodeStruct* ListNode = nullptr;  // head of the chain of memberships; null = in no list

  friend class MultiLinkListClass;
};

class MultiLinkListClass {
 public:
  MultiLinkListClass();
  MultiLinkListClass(const MultiLinkListClass&) = delete;
  MultiLinkListClass& operator=(const MultiLinkListClass&) = delete;
  // Owners empty their lists before destroying them; any membership still left is taken out here,
  // so that the objects never point at a list that is gone.
  virtual ~MultiLinkListClass();

  // Puts the object at the head of the list. With `onlyonce`, an object already in this list is
  // refused (false, nothing changes). A null object is refused.
  bool Add(MultiLinkObjectClass* obj, bool onlyonce = true);
  // The same at the tail.
  bool Add_Tail(MultiLinkObjectClass* obj, bool onlyonce = true);
  // The same directly after `existing`; false when `existing` is not in this list.
  bool Add_After(MultiLinkObjectClass* obj, const MultiLinkObjectClass* existing, bool onlyonce = true);
  bool Contains(const MultiLinkObjectClass* obj) const;
  bool Is_In_List(const MultiLinkObjectClass* obj) const { return Contains(obj); }
  // Removes one membership of the object (its latest); false when it is not in this list.
  bool Remove(MultiLinkObjectClass* obj);
  // Removes the head object and returns it; null when the list is empty.
  MultiLinkObjectClass* Remove_Head();
  // The head object, or null.
  MultiLinkObjectClass* Peek_Head() const { return Head.Next != &Head ? Head.Next->Object : nullptr; }
  bool Is_Empty() const { return Head.Next == &Head; }

  // The pool every multi-link list takes its nodes from.
  static const MultiLinkNodePoolClass& Get_Node_Pool();

 private:
  MultiLinkNodeStruct* Find_Node(const MultiLinkObjectClass* obj) const;
  MultiLinkNodeStruct* Make_Node(MultiLinkObjectClass* obj);
  static void Insert_After(MultiLinkNodeStruct* where, MultiLinkNodeStruct* node);
  static void Unlink_Node(MultiLinkNodeStruct* node);

  MultiLinkNodeStruct Head;  // the sentinel: object and list are null

  friend class MultiListIteratorClass;
  friend class MultiLinkObjectClass;
};

class MultiListIteratorClass {
 public:
  explicit MultiListIteratorClass(const MultiLinkListClass& list) : List(&list), CurNode(list.Head.Next) {}

  void First() { CurNode = List->Head.Next; }
  void Next() {
    if (!Is_Done()) CurNode = CurNode->Next;
  }
  bool Is_Done() const { return CurNode == &List->Head; }
  // The object under the iterator; null when the walk is done.
  MultiLinkObjectClass* Get_Obj() const { return Is_Done() ? nullptr : CurNode->Object; }

 private:
  const MultiLinkListClass* List;
  const MultiLinkNodeStruct* CurNode;
};
