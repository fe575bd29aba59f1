/*
 * Checks a singly linked list that holds pointers to the caller's items, and the node pool that
 * lists draw from. Since a node is separate from its item, one item can be in a list twice or in
 * several lists at once. The tests compare the order of the items by walking the nodes, and check
 * the tail separately, because that walk never reads it.
 */
#include "app/input/slist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Follows Next from the first node to null and copies the values the items point to, so the result
// shows order and not addresses.
std::vector<int> Items(const SListClass<int>& list) {
  std::vector<int> out;
  for (SListNodeStruct* n = list.First_Node(); n != nullptr; n = n->Next) out.push_back(*SListClass<int>::Item_Of(n));
  return out;
}

TEST(SList, AddRemoveAndInsert) {
  int v[6] = {0, 1, 2, 3, 4, 5};
  SListClass<int> list;
  EXPECT_TRUE(list.Is_Empty());
  EXPECT_EQ(list.Remove_Head(), nullptr);
  EXPECT_EQ(list.Remove_Tail(), nullptr);
  EXPECT_FALSE(list.Add_Head(nullptr));
  EXPECT_FALSE(list.Add_Tail(nullptr));
  EXPECT_TRUE(list.Add_Tail(&v[2]));
  EXPECT_TRUE(list.Add_Head(&v[1]));
  EXPECT_TRUE(list.Add_Tail(&v[4]));
  // The new item comes first and the one already listed second: 1, 2, 4 becomes 1, 2, 3, 4. With
  // null as the second argument, Insert_Before puts the item at the head.
  EXPECT_TRUE(list.Insert_Before(&v[3], &v[4]));
  EXPECT_TRUE(list.Insert_Before(&v[0], nullptr));
  EXPECT_TRUE(list.Insert_After(&v[5], &v[4]));
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list.Peek_Tail(), &v[5]) << "inserting after the tail moves the tail";
  int stranger = 9;
  // An anchor that is not in the list makes both inserts fail, and the count stays 6.
  EXPECT_FALSE(list.Insert_Before(&v[0], &stranger));
  EXPECT_FALSE(list.Insert_After(&v[0], &stranger));
  EXPECT_EQ(list.Get_Count(), 6);

  EXPECT_TRUE(list.Remove(&v[3]));
  EXPECT_FALSE(list.Remove(&v[3]));
  EXPECT_EQ(list.Remove_Head(), &v[0]);
  EXPECT_EQ(list.Remove_Tail(), &v[5]);
  EXPECT_EQ(list.Peek_Tail(), &v[4]);
  EXPECT_TRUE(list.Remove(&v[4]));
  EXPECT_EQ(list.Peek_Tail(), &v[2]) << "removing the tail moves the tail back";
  // After the tail 4 was removed, the new node has to be linked behind 2. A stale tail would lose
  // it from the walk.
  EXPECT_TRUE(list.Add_Tail(&v[5]));
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 5}));
  list.Remove_All();
  EXPECT_TRUE(list.Is_Empty());
  EXPECT_TRUE(list.Insert_After(&v[1], nullptr));
  EXPECT_EQ(list.Peek_Tail(), &v[1]);
}

TEST(SList, DuplicatesAndWholeLists) {
  int a = 1, b = 2, c = 3;
  SListClass<int> list, other, empty;
  list.Add_Tail(&a);
  list.Add_Tail(&b);
  list.Add_Tail(&a);
  // The list is a, b, a. Removing the first node that holds the tail's item would leave 2, 1
  // instead of 1, 2.
  EXPECT_EQ(list.Remove_Tail(), &a);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2})) << "the tail node itself goes";
  EXPECT_TRUE(list.Remove(&a) && list.Get_Count() == 1);

  other.Add_Tail(&a);
  other.Add_Tail(&c);
  EXPECT_FALSE(list.Add_Head(empty));
  EXPECT_FALSE(list.Add_Tail(empty));
  EXPECT_TRUE(list.Add_Head(other));
  EXPECT_TRUE(list.Add_Tail(other));
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3, 2, 1, 3}));
  // The append has to stop at the old end, 5 nodes, or it would keep following the nodes it adds.
  EXPECT_TRUE(list.Add_Tail(list));
  EXPECT_EQ(list.Get_Count(), 10) << "a list appended to itself doubles once";
  EXPECT_TRUE(empty.Add_Head(other));
  EXPECT_EQ(empty.Peek_Tail(), &c);
}

TEST(SList, NodesGoBackToThePool) {
  int x = 0;
  // The pool's counts are static and may already be above zero from other lists, so only
  // differences are compared.
  const int free_before = GenericSListClass::Get_Pool_Free_Count();
  const int total_before = GenericSListClass::Get_Pool_Total_Count();
  {
    SListClass<int> list;
    for (int i = 0; i < 300; ++i) list.Add_Tail(&x);
    // Free nodes are used up first: with 50 free before, 300 additions need a pool at least 250
    // larger.
    EXPECT_GE(GenericSListClass::Get_Pool_Total_Count(), total_before + 300 - free_before);
  }
  // The list is destroyed at the end of the block. If the pool grew by 256 nodes, the free count
  // must have risen by 256 too.
  EXPECT_EQ(GenericSListClass::Get_Pool_Free_Count() - free_before,
            GenericSListClass::Get_Pool_Total_Count() - total_before)
      << "every node handed out came back";
}

}  // namespace
