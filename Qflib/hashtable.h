#pragma once
// The hash tables of the program.
//
//   KeyedHashTableClass<T>   values keyed by StringClass text, compared exactly (callers that want
//                            case-blind names lower-case them first). Entries live in one array with
//                            index chains and a free list; the capacity (entries = buckets) is 0 or a
//                            power of two, at least 4 once anything is stored, and doubles when the
//                            free list runs out. A key may be entered more than once; lookups find one
//                            of its entries.
//   HashTableClass           named objects (HashableClass) that chain through themselves, bucketed by
//                            the CRC-32 of the upper-cased name; lookups ignore case. The table does
//                            not own its objects.
//
// Both iterators look one entry ahead, so the current entry may be removed during a walk; other
// entries must not be added or removed until the walk is over.

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "Qflib/wwstring.h"

// The hash of a KeyedHashTableClass key: keys of 8 characters or more hash the 32-bit little-endian
// word that starts 8 characters before the end; shorter keys hash every character.
uint32_t Hash_String_Key(const char* key);

template <class T>
class HashTemplateIteratorClass;

template <class T>
class KeyedHashTableClass {
 public:
  KeyedHashTableClass() = default;
  KeyedHashTableClass(const KeyedHashTableClass&) = delete;
  KeyedHashTableClass& operator=(const KeyedHashTableClass&) = delete;
  ~KeyedHashTableClass() = default;

  // Enters the value under the key (a null key counts as empty).
  void Insert(const char* key, const T& value) {
    const int index = Alloc_Entry();
    Entry& e = Entries[index];
    e.Key = key == nullptr ? "" : key;
    e.Value = value;
    Push(index, Bucket_Of(e.Key));
    ++EntryCount;
  }

  // The value under the key, or `fallback` when there is none.
  T Find(const char* key, const T& fallback = T()) const {
    const int index = Find_Index(key);
    return index < 0 ? fallback : Entries[index].Value;
  }
  // Copies the value under the key into `value`; false (value untouched) when there is none.
  bool Get(const char* key, T& value) const {
    const int index = Find_Index(key);
    if (index < 0) return false;
    value = Entries[index].Value;
    return true;
  }
  bool Exists(const char* key) const { return Find_Index(key) >= 0; }

  // Removes one entry under the key; false when there is none.
  bool Remove(const char* key) {
    if (Capacity == 0) return false;
    if (key == nullptr) key = "";
    int* link = &Buckets[Bucket_Of(key)];
    while (*link != -1) {
      Entry& e = Entries[*link];
      if (std::strcmp(e.Key.Peek_Buffer(), key) == 0) {
        const int index = *link;
        *link = e.Next;
        Free_Entry(index);
        return true;
      }
      link = &e.Next;
    }
    return false;
  }

  // Removes every entry; the capacity stays.
  void Remove_All() {
    if (Capacity == 0) return;
    for (int b = 0; b < Capacity; ++b) Buckets[b] = -1;
    for (int i = 0; i < Capacity; ++i) {
      Entries[i].Key.Free_String();
      Entries[i].Value = T();
      Entries[i].Next = i + 1 < Capacity ? i + 1 : -1;
    }
    FirstFree = 0;
    EntryCount = 0;
  }

  int Get_Count() const { return EntryCount; }
  int Get_Capacity() const { return Capacity; }

 private:
  friend class HashTemplateIteratorClass<T>;

  struct Entry {
    int32_t Next = -1;
    StringClass Key;
    T Value = T();
  };

  int Bucket_Of(const char* key) const { return static_cast<int>(Hash_String_Key(key) & static_cast<uint32_t>(Capacity - 1)); }

  void Push(int index, int bucket) {
    Entries[index].Next = Buckets[bucket];
    Buckets[bucket] = index;
  }

  int Find_Index(const char* key) const {
    if (Capacity == 0) return -1;
    if (key == nullptr) key = "";
    for (int i = Buckets[Bucket_Of(key)]; i != -1; i = Entries[i].Next) {
      if (std::strcmp(Entries[i].Key.Peek_Buffer(), key) == 0) return i;
    }
    return -1;
  }

  void Free_Entry(int index) {
    Entry& e = Entries[index];
    e.Key.Free_String();
    e.Value = T();
    e.Next = FirstFree;
    FirstFree = index;
    --EntryCount;
  }

  // Takes an entry off the free list, doubling the table (at least 4) and rehashing every entry
  // into the new arrays when the list is empty.
  int Alloc_Entry() {
    if (FirstFree == -1) {
      const int capacity = Capacity * 2 < 4 ? 4 : Capacity * 2;
      auto buckets = std::make_unique<int32_t[]>(static_cast<size_t>(capacity));
      auto entries = std::make_unique<Entry[]>(static_cast<size_t>(capacity));
      for (int b = 0; b < capacity; ++b) buckets[b] = -1;
      const uint32_t mask = static_cast<uint32_t>(capacity - 1);
      int used = 0;
      for (int b = 0; b < Capacity; ++b) {
        for (int i = Buckets[b]; i != -1; i = Entries[i].Next) {
          Entry& to = entries[used];
          to.Key = std::move(Entries[i].Key);
          to.Value = Entries[i].Value;
          const int bucket = static_cast<int>(Hash_String_Key(to.Key.Peek_Buffer()) & mask);
          to.Next = buckets[bucket];
          buckets[bucket] = used;
          ++used;
        }
      }
      Buckets = std::move(buckets);
      Entries = std::move(entries);
      Capacity = capacity;
      // The entries the rehash did not use form the free list, in ascending order.
      for (int i = used; i < capacity; ++i) Entries[i].Next = i + 1 < capacity ? i + 1 : -1;
      FirstFree = used < capacity ? used : -1;
    }
    const int index = FirstFree;
    FirstFree = Entries[index].Next;
    Entries[index].Next = -1;
    return index;
  }

  std::unique_ptr<int32_t[]> Buckets;
  std::unique_ptr<Entry[]> Entries;
  int32_t FirstFree = -1;
  int32_t Capacity = 0;
  int32_t EntryCount = 0;
};

// Walks a KeyedHashTableClass bucket by bucket, each chain from its head.
template <class T>
class HashTemplateIteratorClass {
 public:
  explicit HashTemplateIteratorClass(KeyedHashTableClass<T>& table) : Table(table) { First(); }

  void First() {
    BucketIndex = -1;
    EntryIndex = -1;
    Advance_Bucket(0);
    Look_Ahead();
  }
  void Next() {
    BucketIndex = NextBucket;
    EntryIndex = NextEntry;
    Look_Ahead();
  }
  bool Is_Done() const { return EntryIndex == -1; }
  const StringClass& Get_Key() const { return Table.Entries[EntryIndex].Key; }
  T& Get_Value() const { return Table.Entries[EntryIndex].Value; }
  // Removes the current entry; the walk goes on with the entry after it.
  void Remove_Current() {
    if (EntryIndex == -1) return;
    int* link = &Table.Buckets[BucketIndex];
    while (*link != -1 && *link != EntryIndex) link = &Table.Entries[*link].Next;
    if (*link == EntryIndex) {
      *link = Table.Entries[EntryIndex].Next;
      Table.Free_Entry(EntryIndex);
    }
  }

 private:
  // Moves to the head of the first non-empty bucket from `bucket` on, or to the end.
  void Advance_Bucket(int bucket) {
    for (int b = bucket; b < Table.Capacity; ++b) {
      if (Table.Buckets[b] != -1) {
        BucketIndex = b;
        EntryIndex = Table.Buckets[b];
        return;
      }
    }
    BucketIndex = Table.Capacity;
    EntryIndex = -1;
  }
  // Finds the entry after the current one before the current one is handed out.
  void Look_Ahead() {
    NextBucket = Table.Capacity;
    NextEntry = -1;
    if (EntryIndex == -1) return;
    const int next = Table.Entries[EntryIndex].Next;
    if (next != -1) {
      NextBucket = BucketIndex;
      NextEntry = next;
      return;
    }
    for (int b = BucketIndex + 1; b < Table.Capacity; ++b) {
      if (Table.Buckets[b] != -1) {
        NextBucket = b;
        NextEntry = Table.Buckets[b];
        return;
      }
    }
  }

  KeyedHashTableClass<T>& Table;
  int BucketIndex = -1;
  int EntryIndex = -1;
  int NextBucket = -1;
  int NextEntry = -1;
};

// ---------------------------------------------------------------------------------------------------

// An object that stands in a HashTableClass under the name Get_Key returns. It stands in one table at
// a time, and its name must not change while it does.
class HashableClass {
 public:
  HashableClass() = default;
  HashableClass(const HashableClass&) {}
  HashableClass& operator=(const HashableClass&) { return *this; }
  virtual ~HashableClass() = default;
  virtual const char* Get_Key() = 0;

 private:
  HashableClass* NextHash = nullptr;
  friend class HashTableClass;
  friend class HashTableIteratorClass;
};

class HashTableClass {
 public:
  // The bucket count should be a power of two; below 1 it is taken as 1.
  explicit HashTableClass(int bucket_count);
  HashTableClass(const HashTableClass&) = delete;
  HashTableClass& operator=(const HashTableClass&) = delete;
  ~HashTableClass();

  // Empties every bucket; the objects are not destroyed.
  void Reset();
  // Puts the object at the front of its bucket's chain.
  void Add(HashableClass* object);
  // Takes the object out of its bucket; false when it is not there.
  bool Remove(HashableClass* object);
  // The first object whose name equals `name` ignoring case, or null.
  HashableClass* Find(const char* name) const;

  int Get_Bucket_Count() const { return BucketCount; }

 private:
  int Bucket_Of(const char* name) const;

  int32_t BucketCount;
  std::unique_ptr<HashableClass*[]> Buckets;

  friend class HashTableIteratorClass;
};

// Walks a HashTableClass. The object after the current one is found before the current one is handed
// out, so the current object may be removed (or the table's other objects left alone) during a walk.
class HashTableIteratorClass {
 public:
  explicit HashTableIteratorClass(HashTableClass& table) : Table(table) { First(); }

  void First();
  void Next();
  bool Is_Done() const { return Current == nullptr; }
  HashableClass* Get_Current() const { return Current; }

 private:
  // Looks for the object after Current: its chain successor, else the head of the next non-empty
  // bucket (BucketIndex moves there).
  void Look_Ahead();

  HashTableClass& Table;
  int BucketIndex = 0;
  HashableClass* Current = nullptr;
  HashableClass* NextObject = nullptr;
  int NextBucket = 0;
};
