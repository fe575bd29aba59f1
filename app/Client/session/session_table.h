#pragma once
// The session's tables keyed by a 32-bit integer (objects by game id, effects by effect id, proximity
// volumes by client-made id, item records by template id).
//
// 257 buckets, bucket = key mod 257 taken unsigned. Every entry stands in one doubly linked list, the
// entries of one bucket next to each other; each bucket knows its first and last entry. A new entry goes
// right after its bucket's first entry (the bucket's last when the first was also its last), or at the
// tail of the list when its bucket is empty. A key may be entered more than once; Find gives the first
// entry of the key in its bucket. The table does not own what it holds.

#include <cstdint>
#include <memory>
#include <vector>

template <class T>
class SessionHashTable {
 public:
  static constexpr uint32_t BUCKET_COUNT = 257;

  struct Node {
    int32_t Key = 0;
    T* Value = nullptr;
    Node* Prev = nullptr;
    Node* Next = nullptr;
  };

  SessionHashTable() : Buckets(BUCKET_COUNT) {}
  ~SessionHashTable() { Remove_All(); }
  SessionHashTable(const SessionHashTable&) = delete;
  SessionHashTable& operator=(const SessionHashTable&) = delete;

  static uint32_t Bucket_Of(int32_t key) { return static_cast<uint32_t>(key) % BUCKET_COUNT; }

  void Add(int32_t key, T* value) {
    Node* node = new Node;
    node->Key = key;
    node->Value = value;
    Bucket& bucket = Buckets[Bucket_Of(key)];
    if (bucket.First == nullptr) {
      // At the tail of the list.
      node->Prev = Tail;
      if (Tail != nullptr) Tail->Next = node; else Head = node;
      Tail = node;
      bucket.First = bucket.Last = node;
      ++UsedBuckets;
    } else {
      // Right after the bucket's first entry.
      Node* first = bucket.First;
      node->Prev = first;
      node->Next = first->Next;
      if (first->Next != nullptr) first->Next->Prev = node; else Tail = node;
      first->Next = node;
      if (bucket.Last == first) bucket.Last = node;
    }
    ++Count;
  }

  // The first value of the key in its bucket, null when none.
  T* Find(int32_t key) const {
    const Node* node = Find_Node(key);
    return node != nullptr ? node->Value : nullptr;
  }

  // Removes the first entry of the key and gives its value; null when none.
  T* Remove(int32_t key) {
    Node* node = Find_Node(key);
    if (node == nullptr) return nullptr;
    T* value = node->Value;
    Unlink(node);
    return value;
  }

  // Removes the entry of that key and value; false when there is none.
  bool Remove_Value(int32_t key, const T* value) {
    const Bucket& bucket = Buckets[Bucket_Of(key)];
    for (Node* node = bucket.First; node != nullptr; node = node == bucket.Last ? nullptr : node->Next) {
      if (node->Key == key && node->Value == value) {
        Unlink(node);
        return true;
      }
    }
    return false;
  }

  // Empties the table (the values stay with their owners).
  void Remove_All() {
    while (Head != nullptr) Unlink(Head);
  }

  // The values in list order (a copy, so the caller may change the table while walking it).
  std::vector<T*> Values() const {
    std::vector<T*> values;
    values.reserve(static_cast<size_t>(Count));
    for (const Node* node = Head; node != nullptr; node = node->Next) values.push_back(node->Value);
    return values;
  }

  const Node* Get_Head() const { return Head; }
  int Get_Count() const { return Count; }
  int Get_Used_Buckets() const { return UsedBuckets; }
  bool Is_Empty() const { return Count == 0; }

 private:
  struct Bucket {
    Node* First = nullptr;
    Node* Last = nullptr;
  };

  Node* Find_Node(int32_t key) const {
    const Bucket& bucket = Buckets[Bucket_Of(key)];
    for (Node* node = bucket.First; node != nullptr; node = node == bucket.Last ? nullptr : node->Next)
      if (node->Key == key) return node;
    return nullptr;
  }

  void Unlink(Node* node) {
    Bucket& bucket = Buckets[Bucket_Of(node->Key)];
    if (bucket.First == node && bucket.Last == node) {
      bucket.First = bucket.Last = nullptr;
      --UsedBuckets;
    } else if (bucket.First == node) {
      bucket.First = node->Next;
    } else if (bucket.Last == node) {
      bucket.Last = node->Prev;
    }
    if (node->Prev != nullptr) node->Prev->Next = node->Next; else Head = node->Next;
    if (node->Next != nullptr) node->Next->Prev = node->Prev; else Tail = node->Prev;
    delete node;
    --Count;
  }

  std::vector<Bucket> Buckets;
  Node* Head = nullptr;
  Node* Tail = nullptr;
  int Count = 0;
  int UsedBuckets = 0;
};
