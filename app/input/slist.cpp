/*
 * Implements the untyped pointer list on nodes drawn from one shared pool. Adding takes a node
 * through New_Node and removing gives it back through Free_Node; the items themselves are neither
 * copied nor deleted. Head and Tail are both null or both set, and the last node's Next is null;
 * each change has to keep this.
 */
#include "app/input/slist.h"

#include "Qflib/multilist.h"

namespace {

FixedPoolClass<SListNodeStruct>& Pool() {
  static FixedPoolClass<SListNodeStruct> pool;
  return pool;
}

}  // namespace

SListNodeStruct* GenericSListClass::New_Node(void* item, SListNodeStruct* next) {
  SListNodeStruct* node = Pool().Allocate();
  node->Item = item;
  node->Next = next;
  return node;
}

// The node must not be read after this call, because the pool may hand it out again.
void GenericSListClass::Free_Node(SListNodeStruct* node) { Pool().Free(node); }

int GenericSListClass::Get_Pool_Free_Count() { return Pool().Get_Free_Count(); }
int GenericSListClass::Get_Pool_Total_Count() { return Pool().Get_Total_Count(); }

bool GenericSListClass::Add_Head(const GenericSListClass& other) {
  if (other.Is_Empty()) return false;
  if (&other == this) return Add_Tail(other);  // the same items twice over, either way
  // Copy the other list in order, then put the copy in front.
  SListNodeStruct* first = nullptr;
  SListNodeStruct* last = nullptr;
  for (SListNodeStruct* n = other.Head; n != nullptr; n = n->Next) {
    SListNodeStruct* copy = New_Node(n->Item, nullptr);
    if (last != nullptr)
      last->Next = copy;
    else
      first = copy;
    last = copy;
  }
  // The copy has at least one node here, so last is set. If this list was empty, Head is null and
  // the copy's last node also becomes the tail.
  last->Next = Head;
  if (Tail == nullptr) Tail = last;
  Head = first;
  return true;
}

bool GenericSListClass::Add_Head(void* item) {
  if (item == nullptr) return false;
  Head = New_Node(item, Head);
  if (Tail == nullptr) Tail = Head;
  return true;
}

// With [A, B] appended to itself the count is 2, so the walk stops before the nodes it has just
// added and leaves [A, B, A, B].
bool GenericSListClass::Add_Tail(const GenericSListClass& other) {
  // Counted first, so that a list appended to itself doubles once.
  const int count = other.Get_Count();
  SListNodeStruct* n = other.Head;
  for (int i = 0; i < count; ++i, n = n->Next) Add_Tail(n->Item);
  return count > 0;
}

bool GenericSListClass::Add_Tail(void* item) {
  if (item == nullptr) return false;
  SListNodeStruct* node = New_Node(item, nullptr);
  if (Tail != nullptr)
    Tail->Next = node;
  else
    Head = node;
  Tail = node;
  return true;
}

void* GenericSListClass::Remove_Head() {
  if (Head == nullptr) return nullptr;
  SListNodeStruct* node = Head;
  void* item = node->Item;
  Head = node->Next;
  if (Head == nullptr) Tail = nullptr;
  Free_Node(node);
  return item;
}

// Nodes have no backward link, so the one before the tail is found by walking from the head; the
// cost grows with the length.
void* GenericSListClass::Remove_Tail() {
  if (Tail == nullptr) return nullptr;
  SListNodeStruct* before = nullptr;
  for (SListNodeStruct* n = Head; n != Tail; n = n->Next) before = n;
  void* item = Tail->Item;
  Free_Node(Tail);
  Tail = before;
  if (before != nullptr)
    before->Next = nullptr;
  else
    Head = nullptr;
  return item;
}

// Later duplicates stay: removing A from [A, B, A] leaves [B, A].
bool GenericSListClass::Remove(void* item) {
  if (item == nullptr) return false;
  SListNodeStruct* before = nullptr;
  for (SListNodeStruct* n = Head; n != nullptr; before = n, n = n->Next) {
    if (n->Item != item) continue;
    if (before != nullptr)
      before->Next = n->Next;
    else
      Head = n->Next;
    // Removing the only node sets Tail to null here, matching the Head just cleared.
    if (Tail == n) Tail = before;
    Free_Node(n);
    return true;
  }
  return false;
}

void GenericSListClass::Remove_All() {
  while (Head != nullptr) {
    // Next is read before the node goes back to the pool.
    SListNodeStruct* next = Head->Next;
    Free_Node(Head);
    Head = next;
  }
  Tail = nullptr;
}

bool GenericSListClass::Insert_Before(void* item, void* before) {
  if (item == nullptr) return false;
  // The head is tested apart because the loop below looks one node ahead, to have the predecessor
  // whose link must change.
  if (before == nullptr || (Head != nullptr && Head->Item == before)) return Add_Head(item);
  for (SListNodeStruct* n = Head; n != nullptr && n->Next != nullptr; n = n->Next) {
    if (n->Next->Item == before) {
      n->Next = New_Node(item, n->Next);
      return true;
    }
  }
  return false;
}

bool GenericSListClass::Insert_After(void* item, void* after) {
  if (item == nullptr) return false;
  if (after == nullptr || Head == nullptr) return Add_Head(item);
  // A match at the tail goes through Add_Tail so that Tail moves along; the loop below can then
  // insert without touching Tail. It also means that a tail match wins over an earlier duplicate.
  if (Tail->Item == after) return Add_Tail(item);
  for (SListNodeStruct* n = Head; n != nullptr; n = n->Next) {
    if (n->Item == after) {
      n->Next = New_Node(item, n->Next);
      return true;
    }
  }
  return false;
}

int GenericSListClass::Get_Count() const {
  int count = 0;
  for (SListNodeStruct* n = Head; n != nullptr; n = n->Next) ++count;
  return count;
}
