#pragma once
// The intrusive doubly linked list of the program.
//
// ListNodeClass is the base of every object that stands in such a list; it holds its next and
// previous links, both null while the node is in no list. ListClass keeps a head and a tail sentinel
// node inside itself, so an empty list costs no allocation and a node can unlink itself without
// knowing its list. The list does not own its nodes: destroying a node unlinks it, and destroying a
// list unlinks every node and leaves it alive.
//
// Walking: First() (null when empty), then Get_Next() until null. Next() and Prev() are the raw
// links, which reach the sentinels (the tail sentinel is the node whose Next() is null).

class ListNodeClass {
 public:
  ListNodeClass() = default;
  // A copy stands in no list.
  ListNodeClass(const ListNodeClass&) {}
  ListNodeClass& operator=(const ListNodeClass&) { return *this; }
  virtual ~ListNodeClass() { Unlink(); }

  // Inserts `node` directly after this node, taking it out of any list it stands in first.
  // This node must stand in a list and must not be the tail sentinel.
  void Link(ListNodeClass* node);
  // Takes the node out of its list; a node in no list is left alone.
  void Unlink();
  bool Is_Linked() const { return NextNode != nullptr && PrevNode != nullptr; }

  ListNodeClass* Next() const { return NextNode; }
  ListNodeClass* Prev() const { return PrevNode; }
  // The following or preceding real node, or null at either end of the list.
  ListNodeClass* Get_Next() const;
  ListNodeClass* Get_Prev() const;

 private:
  ListNodeClass* NextNode = nullptr;
  ListNodeClass* PrevNode = nullptr;

  friend class ListClass;
};

class ListClass {
 public:
  ListClass();
  ListClass(const ListClass&) = delete;
  ListClass& operator=(const ListClass&) = delete;
  virtual ~ListClass();

  // The first or last node, or null when the list is empty.
  ListNodeClass* First() const;
  ListNodeClass* Last() const;
  bool Is_Empty() const { return HeadNode.NextNode == &TailNode; }

  void Add_Head(ListNodeClass* node) { HeadNode.Link(node); }
  void Add_Tail(ListNodeClass* node) { TailNode.PrevNode->Link(node); }

 private:
  ListNodeClass HeadNode;
  ListNodeClass TailNode;
};
