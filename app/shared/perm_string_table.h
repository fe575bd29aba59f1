#pragma once
// PermanentStringTable: texts interned for the life of the process.
//
// Intern returns the table's own copy of a text, the same pointer for every equal text (compared
// byte for byte, case-sensitive), so that keys can be compared by pointer and need no owner. Copies
// are never freed one by one: the whole table goes when its last user goes.
//
// Every source module that interns texts defines one static PermanentStringTableInit; the first one
// built brings the table up, the last one destroyed takes it down. While the table is down, Intern
// reports and hands the caller's own pointer back.

#include <cstdint>

class PermanentStringTable {
 public:
  static const char* Intern(const char* text);

  // The hash of a text: bytes as signed 8-bit values, h += c; h += h << 10; h ^= h >> 6.
  static uint32_t Hash(const char* text);
  static uint32_t Get_Bucket_Count() { return BucketCount; }
  static bool Is_Up() { return s_Table != nullptr; }
  static int32_t Get_User_Count() { return UserCount; }

 private:
  friend class PermanentStringTableInit;
  struct Entry;

  static void Build();
  static void Release();

  static Entry** s_Table;
  static uint32_t BucketCount;
  static int32_t UserCount;
};

class PermanentStringTableInit {
 public:
  PermanentStringTableInit();
  ~PermanentStringTableInit();
  PermanentStringTableInit(const PermanentStringTableInit&) = delete;
  PermanentStringTableInit& operator=(const PermanentStringTableInit&) = delete;
};
