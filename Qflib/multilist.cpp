/*
 * Each membership is a pooled node linked into two structures at once: the ring of its list and
 * the chain of its object. Adding searches the object's chain for a duplicate, takes a zeroed node
 * from the shared pool and splices it into the ring; removing undoes both links before the node
 * goes back. The destructors of objects and lists each clear the memberships left on their side,
 * so either may die first.
 */
#include "Qflib/multilist.h"

namespace {

// Zero-initialised before any constructor runs, so lists built by static constructors of other
// modules find it ready; its blocks are freed by the exit object below.
constinit MultiLinkNodePoolClass NodePool;
FixedPoolExitClass<MultiLinkNodePoolClass> NodePoolExit(NodePool);

}  // namespace

const MultiLinkNodePoolClass& MultiLinkListClass::Get_Node_Pool() { return NodePool; }

// ---------------------------------------------------------------------------------------------
// MultiLinkObjectClass

MultiLinkObjectClass::~MultiLinkObjectClass() {
  MultiLinkNodeStruct* node = ListNode;
  while (node != nullptr) {
    // Read before Free: once back in the pool, the node can be handed out again and zeroed, even
    // by another thread.
    MultiLinkNodeStruct* next = node->NextInObject;
    MultiLinkListClass::Unlink_Node(node);
    NodePool.Free(node);
    node = next;
  }
  ListNode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// MultiLinkListClass

MultiLinkListClass::MultiLinkListClass() {
  // An empty ring is the sentinel linked to itself, so inserting and unlinking need no null checks
  // at the ends.
  Head.Prev = &Head;
  Head.Next = &Head;
  Head.NextInObject = nullptr;
  Head.Object = nullptr;
  Head.List = nullptr;
}

MultiLinkListClass::~MultiLinkListClass() {
  while (Remove_Head() != nullptr) {
  }
}

void MultiLinkListClass::Insert_After(MultiLinkNodeStruct* where, MultiLinkNodeStruct* node) {
  // The node's own links are set first, while where->Next still leads to the old successor.
  node->Prev = where;
  node->Next = where->Next;
  where->Next->Prev = node;
  where->Next = node;
}

void MultiLinkListClass::Unlink_Node(MultiLinkNodeStruct* node) {
  node->Prev->Next = node->Next;
  node->Next->Prev = node->Prev;
  node->Prev = nullptr;
  node->Next = nullptr;
}

MultiLinkNodeStruct* MultiLinkListClass::Find_Node(const MultiLinkObjectClass* obj) const {
  if (obj == nullptr) return nullptr;
  // The cost grows with the number of the object's memberships, not with the length of this list.
  for (MultiLinkNodeStruct* node = obj->ListNode; node != nullptr; node = node->NextInObject) {
    if (node->List == this) return node;
  }
  return nullptr;
}

MultiLinkNodeStruct* MultiLinkListClass::Make_Node(MultiLinkObjectClass* obj) {
  MultiLinkNodeStruct* node = NodePool.Allocate();
  node->Object = obj;
  node->List = this;
  // The newest membership goes to the front of the chain, so Find_Node and Remove meet it before
  // older ones.
  node->NextInObject = obj->ListNode;
  obj->ListNode = node;
  return node;
}

bool MultiLinkListClass::Add(MultiLinkObjectClass* obj, bool onlyonce) {
  if (obj == nullptr) return false;
  if (onlyonce && Contains(obj)) return false;
  Insert_After(&Head, Make_Node(obj));
  return true;
}

bool MultiLinkListClass::Add_Tail(MultiLinkObjectClass* obj, bool onlyonce) {
  if (obj == nullptr) return false;
  if (onlyonce && Contains(obj)) return false;
  // Head.Prev is the last node, or the sentinel itself when the list is empty, so both cases work
  // alike.
  Insert_After(Head.Prev, Make_Node(obj));
  return true;
}

bool MultiLinkListClass::Add_After(MultiLinkObjectClass* obj, const MultiLinkObjectClass* existing, bool onlyonce) {
  if (obj == nullptr) return false;
  if (onlyonce && Contains(obj)) return false;
  // Looked up before a node is made, so a refusal takes nothing from the pool.
  MultiLinkNodeStruct* where = Find_Node(existing);
  if (where == nullptr) return false;
  Insert_After(where, Make_Node(obj));
  return true;
}

bool MultiLinkListClass::Contains(const MultiLinkObjectClass* obj) const { return Find_Node(obj) != nullptr; }

bool MultiLinkListClass::Remove(MultiLinkObjectClass* obj) {
  if (obj == nullptr) return false;
  MultiLinkNodeStruct* previous = nullptr;
  for (MultiLinkNodeStruct* node = obj->ListNode; node != nullptr; node = node->NextInObject) {
    if (node->List == this) {
      // Without a previous node, the match is the chain's head and the object's own pointer must
      // move on.
      if (previous != nullptr) {
        previous->NextInObject = node->NextInObject;
      } else {
        obj->ListNode = node->NextInObject;
      }
      Unlink_Node(node);
      NodePool.Free(node);
      return true;
    }
    previous = node;
  }
  return false;
}

MultiLinkObjectClass* MultiLinkListClass::Remove_Head() {
  if (Head.Next == &Head) return nullptr;
  MultiLinkObjectClass* obj = Head.Next->Object;
  Remove(obj);
  return obj;
}
