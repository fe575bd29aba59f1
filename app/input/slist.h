#pragma once
// A singly linked list of pointers with head and tail. Its nodes {next, item} come from one
// program-wide pool (256 to a block, under a spin lock), so adding and removing allocate only when
// the pool grows. Null items are never stored. Main thread only (the pool alone is shared).
//
// Walk a list with First_Node() and SListNodeStruct::Next; a list must not change while a walk
// stands on a node that the change removes.

#include <cstddef>

struct SListNodeStruct {
  SListNodeStruct* Next;
  void* Item;
};

// The untyped list; SListClass<T> below gives it types.
class GenericSListClass {
 public:
  GenericSListClass() = default;
  ~GenericSListClass() { Remove_All(); }
  GenericSListClass(const GenericSListClass&) = delete;
  GenericSListClass& operator=(const GenericSListClass&) = delete;

  // The other list's items, in their order, in front of this list's; false when it is empty.
  bool Add_Head(const GenericSListClass& other);
  bool Add_Head(void* item);  // false for null
  // Appends every item of the other list; true when any was added.
  bool Add_Tail(const GenericSListClass& other);
  bool Add_Tail(void* item);  // false for null
  void* Remove_Head();        // null when empty
  void* Remove_Tail();        // null when empty
  bool Remove(void* item);    // unlinks the first node holding the item
  void Remove_All();
  // In front of the node holding "before" (in front of all when it is null); false when not found.
  bool Insert_Before(void* item, void* before);
  // After the node holding "after" (at the head when it is null or the list is empty); false when
  // not found.
  bool Insert_After(void* item, void* after);
  bool Is_Empty() const { return Head == nullptr; }
  int Get_Count() const;  // counts by walking
  SListNodeStruct* First_Node() const { return Head; }
  void* Peek_Head() const { return Head != nullptr ? Head->Item : nullptr; }
  void* Peek_Tail() const { return Tail != nullptr ? Tail->Item : nullptr; }

  // The nodes of every list in use, and in the pool's free list (tests).
  static int Get_Pool_Free_Count();
  static int Get_Pool_Total_Count();

 private:
  static SListNodeStruct* New_Node(void* item, SListNodeStruct* next);
  static void Free_Node(SListNodeStruct* node);

  SListNodeStruct* Head = nullptr;
  SListNodeStruct* Tail = nullptr;
};

template <class T>
class SListClass : public GenericSListClass {
 public:
  bool Add_Head(const SListClass& other) { return GenericSListClass::Add_Head(other); }
  bool Add_Head(T* item) { return GenericSListClass::Add_Head(static_cast<void*>(item)); }
  bool Add_Tail(const SListClass& other) { return GenericSListClass::Add_Tail(other); }
  bool Add_Tail(T* item) { return GenericSListClass::Add_Tail(static_cast<void*>(item)); }
  T* Remove_Head() { return static_cast<T*>(GenericSListClass::Remove_Head()); }
  T* Remove_Tail() { return static_cast<T*>(GenericSListClass::Remove_Tail()); }
  bool Remove(T* item) { return GenericSListClass::Remove(static_cast<void*>(item)); }
  bool Insert_Before(T* item, T* before) { return GenericSListClass::Insert_Before(item, before); }
  bool Insert_After(T* item, T* after) { return GenericSListClass::Insert_After(item, after); }
  T* Peek_Head() const { return static_cast<T*>(GenericSListClass::Peek_Head()); }
  T* Peek_Tail() const { return static_cast<T*>(GenericSListClass::Peek_Tail()); }
  static T* Item_Of(const SListNodeStruct* node) { return static_cast<T*>(node->Item); }
};
