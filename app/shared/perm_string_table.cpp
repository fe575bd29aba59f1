#include "app/shared/perm_string_table.h"

#include <cstring>
#include <new>

#include "base/report/debug_report.h"

// The table lives in plain static storage, constant-initialised, so that the static objects of any
// module can intern texts during start-up whatever the order of initialisation. Its memory is managed
// by the user count: built by the first PermanentStringTableInit, released by the last.
struct PermanentStringTable::Entry {
  char* Text;
  uint32_t Hash;
  Entry* Next;
};

constinit PermanentStringTable::Entry** PermanentStringTable::s_Table = nullptr;
constinit uint32_t PermanentStringTable::BucketCount = 0;
constinit int32_t PermanentStringTable::UserCount = 0;

namespace {

// The first number from 1500 up that no j with 2 <= j < i divides.
uint32_t First_Prime_From(uint32_t start) {
  for (uint32_t i = start;; ++i) {
    bool prime = true;
    for (uint32_t j = 2; j < i; ++j) {
      if (i % j == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return i;
  }
}

}  // namespace

uint32_t PermanentStringTable::Hash(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    h += h << 10;
    h ^= h >> 6;
  }
  return h;
}

void PermanentStringTable::Build() {
  if (s_Table != nullptr) {
    G_ASSERT(s_Table == 0);
    return;
  }
  const uint32_t count = First_Prime_From(1500);
  s_Table = new (std::nothrow) Entry*[count]();
  G_ASSERT(s_Table);
  if (s_Table != nullptr) BucketCount = count;
}

void PermanentStringTable::Release() {
  if (s_Table == nullptr) {
    G_ASSERT(s_Table != 0);
    return;
  }
  for (uint32_t i = 0; i < BucketCount; ++i) {
    Entry* entry = s_Table[i];
    while (entry != nullptr) {
      Entry* next = entry->Next;
      delete[] entry->Text;
      delete entry;
      entry = next;
    }
  }
  delete[] s_Table;
  s_Table = nullptr;
  BucketCount = 0;
}

const char* PermanentStringTable::Intern(const char* text) {
  if (s_Table == nullptr) {
    G_ASSERT(s_Table != 0);
    return text;
  }
  if (text == nullptr) {
    G_ASSERT(text);
    return text;
  }
  const uint32_t h = Hash(text);
  Entry*& bucket = s_Table[h % BucketCount];
  for (Entry* e = bucket; e != nullptr; e = e->Next) {
    if (e->Hash == h && std::strcmp(e->Text, text) == 0) return e->Text;
  }
  const size_t length = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[length];
  Entry* entry = copy ? new (std::nothrow) Entry{copy, h, bucket} : nullptr;
  if (entry == nullptr) {
    delete[] copy;
    G_ASSERT(entry);
    return text;
  }
  std::memcpy(copy, text, length);
  bucket = entry;
  return copy;
}

PermanentStringTableInit::PermanentStringTableInit() {
  if (PermanentStringTable::UserCount++ == 0) PermanentStringTable::Build();
}

PermanentStringTableInit::~PermanentStringTableInit() {
  if (--PermanentStringTable::UserCount == 0) PermanentStringTable::Release();
}
