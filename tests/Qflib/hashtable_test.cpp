/*
 * Tests two hash tables: one that stores values under copied string keys and grows as needed, and
 * one that links objects owned by the caller into a fixed number of buckets. The first compares
 * keys exactly, the second ignores case. Both are also walked by iterators while the current entry
 * is removed, which must neither skip nor repeat entries. The hash itself is checked first,
 * because long keys collide by design and lookups then depend on comparing the keys.
 */
#include "Qflib/hashtable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(HashStringKey, ShortKeysHashEveryCharacterLongOnesOneWord) {
  EXPECT_EQ(Hash_String_Key(""), 0u);
  EXPECT_EQ(Hash_String_Key("a"), 97u);
  // Each character multiplies the hash so far by 38 and adds its code: 97 * 38 + 98 = 3784.
  EXPECT_EQ(Hash_String_Key("ab"), 97u * 38u + 98u);
  EXPECT_EQ(Hash_String_Key("abcdefg"), ((((((97u * 38 + 98) * 38 + 99) * 38 + 100) * 38 + 101) * 38 + 102) * 38 + 103));
  // 8 characters or more: the word of the 4 characters that start 8 before the end.
  const uint32_t v = 0x64636261u;  // "abcd" little-endian
  EXPECT_EQ(Hash_String_Key("abcdefgh"), v + (v >> 10) + (v >> 20) + (v >> 5));
  // Only "abcd" enters the hash; neither the last four characters nor anything before the word
  // counts, so these keys collide.
  EXPECT_EQ(Hash_String_Key("abcdWXYZ"), Hash_String_Key("abcdefgh"));
  EXPECT_EQ(Hash_String_Key("prefix-abcdQQQQ"), Hash_String_Key("abcdefgh"));
  EXPECT_NE(Hash_String_Key("abceefgh"), Hash_String_Key("abcdefgh"));
}

TEST(KeyedHashTable, GrowsFromFourAndFindsEveryKeyAfterRehash) {
  KeyedHashTableClass<int> table;
  EXPECT_EQ(table.Get_Capacity(), 0);
  EXPECT_FALSE(table.Exists("x"));
  table.Insert("k0", 0);
  EXPECT_EQ(table.Get_Capacity(), 4);
  for (int i = 1; i < 4; ++i) table.Insert(("k" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(table.Get_Capacity(), 4);
  // The table doubles only when an entry no longer fits: the fourth key still fits in 4, the fifth
  // makes it 8, and 100 keys end at 128.
  table.Insert("k4", 4);
  EXPECT_EQ(table.Get_Capacity(), 8);
  // These keys yield just two hash values, from "numb" for one digit and "umbe" for two. Finding
  // all of them therefore tests long chains of colliding keys.
  for (int i = 5; i < 100; ++i) table.Insert(("a much longer key number " + std::to_string(i)).c_str(), i);
  EXPECT_EQ(table.Get_Capacity(), 128);
  EXPECT_EQ(table.Get_Count(), 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table.Find(("k" + std::to_string(i)).c_str(), -1), i);
  for (int i = 5; i < 100; ++i) EXPECT_EQ(table.Find(("a much longer key number " + std::to_string(i)).c_str(), -1), i);
}

TEST(KeyedHashTable, KeysCompareExactly) {
  KeyedHashTableClass<int> table;
  table.Insert("rock.tga", 1);
  EXPECT_TRUE(table.Exists("rock.tga"));
  EXPECT_FALSE(table.Exists("Rock.tga"));
  int value = 55;
  EXPECT_FALSE(table.Get("ROCK.TGA", value));
  // A failed Get leaves the caller's variable as it was.
  EXPECT_EQ(value, 55);
  EXPECT_TRUE(table.Get("rock.tga", value));
  EXPECT_EQ(value, 1);
  table.Insert(StringClass("empty key check"), 2);
  table.Insert(nullptr, 3);  // a null key counts as empty
  EXPECT_EQ(table.Find("", 0), 3);
}

TEST(KeyedHashTable, RemovedEntriesAreReused) {
  KeyedHashTableClass<int> table;
  for (int i = 0; i < 4; ++i) table.Insert(std::to_string(i).c_str(), i);
  EXPECT_TRUE(table.Remove("2"));
  EXPECT_FALSE(table.Remove("2"));
  EXPECT_FALSE(table.Exists("2"));
  EXPECT_EQ(table.Get_Count(), 3);
  table.Insert("new", 9);  // takes the freed entry: no growth
  EXPECT_EQ(table.Get_Capacity(), 4);
  EXPECT_EQ(table.Find("new"), 9);
  EXPECT_EQ(table.Find("3"), 3);

  table.Remove_All();
  EXPECT_EQ(table.Get_Count(), 0);
  EXPECT_FALSE(table.Exists("new"));
  for (int i = 0; i < 4; ++i) table.Insert(std::to_string(i).c_str(), i);
  // Remove_All frees the entries but keeps the room, so four keys fit again without growth.
  EXPECT_EQ(table.Get_Capacity(), 4);
}

TEST(KeyedHashTable, IteratorVisitsEveryEntryAndToleratesRemovingTheCurrentOne) {
  KeyedHashTableClass<int> table;
  std::set<std::string> keys;
  for (int i = 0; i < 37; ++i) {
    const std::string key = "entry" + std::to_string(i);
    keys.insert(key);
    table.Insert(key.c_str(), i);
  }
  std::set<std::string> seen;
  for (HashTemplateIteratorClass<int> it(table); !it.Is_Done(); it.Next()) {
    seen.insert(it.Get_Key().Peek_Buffer());
    // Next must still find its way after the current entry is gone. Of the values 0 to 36, 19 are
    // even and go, which leaves 18.
    if (it.Get_Value() % 2 == 0) it.Remove_Current();
  }
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(table.Get_Count(), 18);
  int remaining = 0;
  for (HashTemplateIteratorClass<int> it(table); !it.Is_Done(); it.Next()) {
    EXPECT_EQ(it.Get_Value() % 2, 1);
    ++remaining;
  }
  EXPECT_EQ(remaining, 18);

  KeyedHashTableClass<int> empty;
  // A table that never had an insert has capacity 0, and the walk over it is done at once.
  HashTemplateIteratorClass<int> none(empty);
  EXPECT_TRUE(none.Is_Done());
}

// The key points into the object's own Name, so the object must outlive its stay in the table and
// keep its name.
struct Named : HashableClass {
  explicit Named(const char* name) : Name(name) {}
  const char* Get_Key() override { return Name.Peek_Buffer(); }
  StringClass Name;
};

TEST(HashTable, FindsNamesIgnoringCase) {
  HashTableClass table(8);
  Named a("walk_cycle"), b("Idle"), c("RUN");
  table.Add(&a);
  table.Add(&b);
  table.Add(&c);
  EXPECT_EQ(table.Find("WALK_CYCLE"), &a);
  EXPECT_EQ(table.Find("idle"), &b);
  EXPECT_EQ(table.Find("run"), &c);
  EXPECT_EQ(table.Find("jump"), nullptr);
  EXPECT_TRUE(table.Remove(&b));
  EXPECT_FALSE(table.Remove(&b));
  EXPECT_EQ(table.Find("idle"), nullptr);
  table.Reset();
  EXPECT_EQ(table.Find("run"), nullptr);
  EXPECT_EQ(a.Name, "walk_cycle");  // objects are not destroyed

  HashTableClass odd(0);  // taken as one bucket
  odd.Add(&a);
  EXPECT_EQ(odd.Find("Walk_Cycle"), &a);
}

TEST(HashTable, RemovingTheCurrentObjectDoesNotDisturbTheWalk) {
  HashTableClass table(4);  // few buckets, so chains are long
  std::vector<std::unique_ptr<Named>> objects;
  for (int i = 0; i < 20; ++i) {
    objects.push_back(std::make_unique<Named>(("obj" + std::to_string(i)).c_str()));
    table.Add(objects.back().get());
  }
  std::set<std::string> seen;
  for (HashTableIteratorClass it(table); !it.Is_Done(); it.Next()) {
    seen.insert(it.Get_Current()->Get_Key());
    // Removed through the table, not the iterator, so the iterator's next step must not depend on
    // the removed object's link. With 20 objects in 4 buckets, many removals happen in the middle
    // of a chain.
    EXPECT_TRUE(table.Remove(it.Get_Current()));
  }
  EXPECT_EQ(seen.size(), 20u);
  HashTableIteratorClass after(table);
  EXPECT_TRUE(after.Is_Done());
}

}  // namespace
