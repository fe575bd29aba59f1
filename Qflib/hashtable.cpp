/*
 * Hashes strings and keeps named objects in buckets chained through a link inside each object. The
 * table does not own its objects: destroying or resetting it leaves them alive. Adding, removing
 * and finding all pick the bucket from the key, so a key must not change while its object is in
 * the table. The iterator walks the chains bucket by bucket, one object ahead of its caller.
 */
#include "Qflib/hashtable.h"

#include "Qflib/crc.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

uint32_t Hash_String_Key(const char* key) {
  if (key == nullptr) return 0;
  const size_t n = std::strlen(key);
  const auto* text = reinterpret_cast<const unsigned char*>(key);
  // Longer keys are hashed from the four bytes at n - 8 to n - 5 alone, so "abcdefgh" counts as
  // "abcd"; the length test keeps that offset from going below zero.
  if (n > 7) {
    const uint32_t v = bytes::Get_LE32(text + n - 8);
    return v + (v >> 10) + (v >> 20) + (v >> 5);
  }
  uint32_t h = 0;
  for (size_t i = 0; i < n; ++i) h = h * 38 + text[i];
  return h;
}

// ---------------------------------------------------------------------------------------------------

HashTableClass::HashTableClass(int bucket_count) : BucketCount(bucket_count) {
  G_ASSERT(bucket_count >= 1);
  if (BucketCount < 1) BucketCount = 1;
  Buckets = std::make_unique<HashableClass*[]>(static_cast<size_t>(BucketCount));
  Reset();
}

HashTableClass::~HashTableClass() = default;

void HashTableClass::Reset() {
  for (int i = 0; i < BucketCount; ++i) Buckets[i] = nullptr;
}

int HashTableClass::Bucket_Of(const char* name) const {
  // The mask reaches every bucket when the count is a power of two: 8 buckets give mask 7 and
  // indices 0 to 7.
  return static_cast<int>(CRC_String_No_Case(name, 0) & static_cast<uint32_t>(BucketCount - 1));
}

void HashTableClass::Add(HashableClass* object) {
  if (object == nullptr) return;
  const int bucket = Bucket_Of(object->Get_Key());
  // Goes in at the head, so of two objects with the same name Find returns the later one.
  object->NextHash = Buckets[bucket];
  Buckets[bucket] = object;
}

bool HashTableClass::Remove(HashableClass* object) {
  if (object == nullptr) return false;
  // link addresses the pointer that leads to the current object, so the head of a chain and an
  // inner object are unlinked alike.
  HashableClass** link = &Buckets[Bucket_Of(object->Get_Key())];
  while (*link != nullptr) {
    if (*link == object) {
      *link = object->NextHash;
      object->NextHash = nullptr;
      return true;
    }
    link = &(*link)->NextHash;
  }
  return false;
}

namespace {

// Folds ASCII letters only, and a null name equals an empty one.
bool Equal_No_Case(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca -= 'a' - 'A';
    if (cb >= 'a' && cb <= 'z') cb -= 'a' - 'A';
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

}  // namespace

HashableClass* HashTableClass::Find(const char* name) const {
  for (HashableClass* o = Buckets[Bucket_Of(name)]; o != nullptr; o = o->NextHash) {
    if (Equal_No_Case(o->Get_Key(), name)) return o;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------

void HashTableIteratorClass::First() {
  Current = nullptr;
  NextObject = nullptr;
  BucketIndex = 0;
  while (BucketIndex < Table.BucketCount && Table.Buckets[BucketIndex] == nullptr) ++BucketIndex;
  if (BucketIndex < Table.BucketCount) Current = Table.Buckets[BucketIndex];
  Look_Ahead();
}

void HashTableIteratorClass::Next() {
  Current = NextObject;
  BucketIndex = NextBucket;
  Look_Ahead();
}

// Finds the successor before the caller handles Current, so Current may be removed from the table
// before Next, although Remove clears its link.
void HashTableIteratorClass::Look_Ahead() {
  NextObject = nullptr;
  NextBucket = Table.BucketCount;
  if (Current == nullptr) return;
  if (Current->NextHash != nullptr) {
    NextObject = Current->NextHash;
    NextBucket = BucketIndex;
    return;
  }
  for (int b = BucketIndex + 1; b < Table.BucketCount; ++b) {
    if (Table.Buckets[b] != nullptr) {
      NextObject = Table.Buckets[b];
      NextBucket = b;
      return;
    }
  }
}
