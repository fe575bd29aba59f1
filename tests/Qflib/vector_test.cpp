/*
 * Checks the array classes for who owns the block, how it grows and shrinks, and what happens to
 * requests that can't be met. Plain ints show sizes and order, StringClass elements show that
 * elements are properly copied, and small structs cover missing equality and checksums over raw
 * bytes. The fixed and growable vectors may sit on storage lent by the caller, while the shared
 * arrays are counted by reference and copied before a change. The tests are independent of each
 * other.
 */
#include "Qflib/vector.h"

#include <gtest/gtest.h>

#include <vector>

#include "Qflib/crc.h"
#include "Qflib/wwstring.h"

namespace {

// Takes just the elements below Count, so spare room in the block does not enter the comparison.
template <class T>
std::vector<T> Active(const GrowableVectorClass<T>& v) {
  std::vector<T> out;
  for (int i = 0; i < v.Count(); ++i) out.push_back(v[i]);
  return out;
}

TEST(FixedVector, OwnsOrBorrowsItsBlockAndResizesKeepingTheFront) {
  int storage[3] = {7, 8, 9};
  FixedVectorClass<int> borrowed(3, storage);
  EXPECT_FALSE(borrowed.Is_Allocated());
  EXPECT_EQ(borrowed[1], 8);
  EXPECT_EQ(borrowed.ID(9), 2);
  EXPECT_EQ(borrowed.ID(5), -1);
  // ID has two forms: a value is searched for by equality, while a pointer is turned into its
  // index.
  EXPECT_EQ(borrowed.ID(&storage[1]), 1);
  int elsewhere = 0;
  EXPECT_EQ(borrowed.ID(&elsewhere), -1);  // a pointer outside the array has no index

  // The three old elements are copied to the new block; elements 3 and 4 are not looked at here.
  EXPECT_TRUE(borrowed.Resize(5));  // moves to a block of its own
  EXPECT_TRUE(borrowed.Is_Allocated());
  EXPECT_EQ(borrowed.Length(), 5);
  EXPECT_EQ(borrowed[2], 9);
  storage[0] = 100;  // no longer used
  EXPECT_EQ(borrowed[0], 7);
  EXPECT_TRUE(borrowed.Resize(2));
  EXPECT_EQ(borrowed.Length(), 2);
  EXPECT_EQ(borrowed[1], 8);
  // Size 0 gives the block up altogether, whereas a negative size is refused.
  EXPECT_TRUE(borrowed.Resize(0));
  EXPECT_EQ(borrowed.Length(), 0);
  EXPECT_FALSE(borrowed.Is_Allocated());
  EXPECT_FALSE(borrowed.Resize(-1));

  FixedVectorClass<StringClass> names(2);
  names[0] = "a";
  names[1] = "b";
  // The copy has elements of its own: changing copy[1] leaves names[1] at "b".
  FixedVectorClass<StringClass> copy(names);
  EXPECT_TRUE(copy == names);
  copy[1] = "c";
  EXPECT_FALSE(copy == names);
  EXPECT_STREQ(names[1], "b");
}

TEST(GrowableVector, CallerStorageRefusesToGrowAnOwnedBlockGrowsByTheStep) {
  int storage[4];
  GrowableVectorClass<int> fixed(4, storage);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fixed.Add(i));
  EXPECT_FALSE(fixed.Add(4));
  EXPECT_EQ(fixed.Count(), 4);

  GrowableVectorClass<int> owned(4);
  EXPECT_EQ(owned.Growth_Step(), 10);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(owned.Add(i));
  // The fifth element does not fit in 4, so the block grows by the step: 4 + 10 = 14.
  EXPECT_EQ(owned.Length(), 14);
  EXPECT_EQ(Active(owned), (std::vector<int>{0, 1, 2, 3, 4}));

  GrowableVectorClass<int> empty;  // no block at all may grow
  EXPECT_TRUE(empty.Add(1));
  EXPECT_EQ(empty.Length(), 10);

  GrowableVectorClass<int> stuck(2);
  // A step of 0 forbids growth even for an owned block, so the third Add fails and the count stays
  // 2.
  stuck.Set_Growth_Step(0);
  EXPECT_TRUE(stuck.Add(1));
  EXPECT_TRUE(stuck.Add(2));
  EXPECT_FALSE(stuck.Add(3));
  EXPECT_EQ(stuck.Count(), 2);
}

TEST(GrowableVector, AddingItsOwnElementWhileGrowing) {
  // Room for one element, so the second Add has to grow while its argument still refers into the
  // old block.
  GrowableVectorClass<StringClass> v(1);
  v.Add(StringClass("first"));
  EXPECT_TRUE(v.Add(v[0]));  // the block moves while the element is copied
  EXPECT_STREQ(v[1], "first");
}

TEST(GrowableVector, ResizeDeleteInsertAndSearchOfActiveElements) {
  GrowableVectorClass<int> v;
  for (int x : {5, 6, 7, 8, 9}) v.Add(x);
  // On this class Resize also cuts the active count, here from 5 to 3.
  EXPECT_TRUE(v.Resize(3));
  EXPECT_EQ(Active(v), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(v.ID(8), -1);  // beyond the active count

  EXPECT_TRUE(v.Delete(5));
  EXPECT_FALSE(v.Delete(42));
  EXPECT_EQ(Active(v), (std::vector<int>{6, 7}));
  EXPECT_TRUE(v.Insert(1, 10));
  // An index equal to the count, here 3, appends; 9 lies beyond the count of 4 and is refused.
  EXPECT_TRUE(v.Insert(3, 11));
  EXPECT_FALSE(v.Insert(9, 12));
  EXPECT_EQ(Active(v), (std::vector<int>{6, 10, 7, 11}));
  EXPECT_TRUE(v.Delete_Index(0));
  EXPECT_FALSE(v.Delete_Index(3));
  EXPECT_EQ(Active(v), (std::vector<int>{10, 7, 11}));

  // With false the elements go but the block stays for reuse; with true the block is freed too.
  v.Delete_All(false);
  EXPECT_EQ(v.Count(), 0);
  EXPECT_GT(v.Length(), 0);
  v.Delete_All(true);
  EXPECT_EQ(v.Length(), 0);
}

struct Plain {
  int A;
};

TEST(GrowableVector, ElementsWithoutEqualityCanBeStoredButNotSearched) {
  GrowableVectorClass<Plain> v;
  EXPECT_TRUE(v.Add(Plain{1}));
  EXPECT_TRUE(v.Add(Plain{2}));
  EXPECT_EQ(v[1].A, 2);
  // Without an operator== a search by value finds nothing, even though an equal element is stored.
  // Search by pointer still works.
  EXPECT_EQ(v.ID(Plain{1}), -1);
  EXPECT_EQ(v.ID(&v[1]), 1);
  EXPECT_TRUE(v.Delete_Index(0));
  EXPECT_EQ(v[0].A, 2);
  GrowableVectorClass<Plain> w(v);
  // For such elements a vector equals itself, but a copy with the same contents does not count as
  // equal.
  EXPECT_TRUE(v == v);
  EXPECT_FALSE(w == v);
}

TEST(DynamicArray, GrowthSteps) {
  struct Case {
    int Capacity;
    int Request;
    int Expected;
  };
  // The rows fit a growth of a quarter of the capacity, at least 4, raised to the request if that
  // is larger: 100 + 25 = 125, 3 + 4 = 7, and 10 + 4 = 14 gives way to 50.
  const Case cases[] = {{0, 1, 4}, {100, 1, 125}, {10, 50, 50}, {3, 1, 7}};
  for (const Case& c : cases) {
    DynamicArrayClass<int> a(c.Capacity);
    a.Grow(c.Request);
    EXPECT_EQ(a.Capacity(), c.Expected) << c.Capacity << " " << c.Request;
  }
}

TEST(DynamicArray, ResizeAddDeleteAndDeleteAll) {
  DynamicArrayClass<int> a;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(a.Add(i * 10));
  EXPECT_EQ(a.Count(), 6);
  EXPECT_EQ(a.Capacity(), 8);  // 0 -> 4 -> 8
  a.Resize(5);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a[4], 40);

  // Removals shrink the array to its count once that falls below a quarter of the capacity.
  a.Resize(40);
  // Leaves 4 elements, fewer than a quarter of 40, so the capacity drops from 40 to 4.
  EXPECT_TRUE(a.Delete(0));
  EXPECT_EQ(a.Capacity(), 4);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a[0], 10);
  EXPECT_FALSE(a.Delete(4));

  a.Delete_All(false);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 4);
  a.Delete_All(true);
  EXPECT_EQ(a.Capacity(), 0);

  DynamicArrayClass<int> small(3);
  small.Delete_All(true);  // a capacity below 4 is kept
  EXPECT_EQ(small.Capacity(), 3);
  small.Uninitialized_Resize(2);
  EXPECT_EQ(small.Capacity(), 3);
  // Grows to exactly the size asked for, without the extra room that Grow adds.
  small.Uninitialized_Resize(9);
  EXPECT_EQ(small.Capacity(), 9);
  small.Resize(0);
  EXPECT_EQ(small.Get_Array(), nullptr);
}

struct UV {
  float U;
  float V;
};

TEST(SharedArray, StartsWithOneReferenceAndCopiesBeforeAChange) {
  auto* shared = new SharedArrayClass<int>(3);
  EXPECT_EQ(shared->Num_Refs(), 1);
  EXPECT_EQ(shared->Count, 3);
  ASSERT_NE(shared->Array, nullptr);
  for (int i = 0; i < 3; ++i) shared->Array[i] = i + 1;

  SharedArrayClass<int>* mine = shared;
  mine->Add_Ref();  // a second owner
  // Two references exist, so mine is pointed at a fresh copy and its reference to the old array is
  // given back, which returns shared to 1.
  Unshare_Array(mine);
  ASSERT_NE(mine, shared);
  EXPECT_EQ(shared->Num_Refs(), 1);
  EXPECT_EQ(mine->Num_Refs(), 1);
  mine->Array[0] = 99;
  EXPECT_EQ(shared->Array[0], 1);
  EXPECT_EQ((*mine)[2], 3);

  // Only another name for mine, with no reference of its own, so the array is released once.
  SharedArrayClass<int>* only = mine;
  Unshare_Array(only);  // sole owner: no copy
  EXPECT_EQ(only, mine);
  mine->Release_Ref();
  shared->Release_Ref();

  SharedArrayClass<int> none(0);
  EXPECT_EQ(none.Array, nullptr);
  EXPECT_EQ(none.Count, 0);
}

TEST(SharedArray, CrcArraysStartWithoutACrcAndPoolByContents) {
  auto* a = new CrcSharedArrayClass<UV>(2);
  EXPECT_EQ(a->Num_Refs(), 1);
  EXPECT_EQ(a->Count, 2);
  // All bits set stands for a checksum that has not been computed yet.
  EXPECT_EQ(a->CRC, 0xFFFFFFFFu);
  a->Array[0] = {0.0f, 1.0f};
  a->Array[1] = {0.5f, 0.25f};
  const uint32_t crc = a->Compute_CRC();
  // The checksum runs over the raw bytes of both elements, starting from 0, so equal bytes give
  // equal results in separate arrays.
  EXPECT_EQ(crc, CRC_Memory(a->Array, 2 * sizeof(UV), 0));

  auto* b = new CrcSharedArrayClass<UV>(2);
  b->Array[0] = {0.0f, 1.0f};
  b->Array[1] = {0.5f, 0.25f};
  EXPECT_EQ(b->Compute_CRC(), crc);
  b->Array[1].V = 0.75f;
  EXPECT_NE(b->Compute_CRC(), crc);

  CrcSharedArrayClass<UV>* c = a;
  a->Add_Ref();
  Unshare_Array(c);
  EXPECT_EQ(c->CRC, crc);  // same contents, same CRC
  c->Release_Ref();
  a->Release_Ref();
  b->Release_Ref();
}

}  // namespace
