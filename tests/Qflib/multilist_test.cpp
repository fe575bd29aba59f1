/*
 * Checks a list whose objects may sit in several lists at once, and the block pool that supplies
 * list nodes. The list tests add ItemClass objects and read the order back through Ids, so an
 * expected order is a plain row of numbers. The pool tests drive FixedPoolClass directly with
 * TestNode, first on one thread and then on four. The lists reach their node pool through a static
 * call, so the test that counts free nodes compares with a reading of its own instead of a fixed
 * number.
 */
#include "Qflib/multilist.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ItemClass : public MultiLinkObjectClass {
 public:
  explicit ItemClass(int id = 0) : Id(id) {}
  int Id;
};

std::vector<int> Ids(const MultiLinkListClass& list) {
  std::vector<int> ids;
  for (MultiListIteratorClass it(list); !it.Is_Done(); it.Next()) {
    // The cast is unchecked: a list passed to Ids may hold nothing but ItemClass objects.
    ids.push_back(static_cast<ItemClass*>(it.Get_Obj())->Id);
  }
  return ids;
}

TEST(MultiListTest, HeadTailAfterAndIterationOrder) {
  ItemClass a(1), b(2), c(3), d(4), stranger(9);
  MultiLinkListClass list;
  EXPECT_TRUE(list.Is_Empty());
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_TRUE(list.Add_Tail(&c));
  // Add puts an object at the head and Add_Tail at the end, so 1, then 2, then 3 reads 2, 1, 3.
  EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 3}));
  EXPECT_TRUE(list.Add_After(&d, &b));
  EXPECT_EQ(Ids(list), (std::vector<int>{2, 4, 1, 3}));
  ItemClass e(5);
  // The anchor is in no list, so the insert must fail and leave the new object outside as well.
  EXPECT_FALSE(list.Add_After(&e, &stranger));
  EXPECT_FALSE(list.Contains(&e));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.Peek_Head(), &b);

  MultiListIteratorClass it(list);
  it.Next();
  EXPECT_EQ(it.Get_Obj(), &d);
  it.First();
  EXPECT_EQ(it.Get_Obj(), &b);

  // Null ends the loop without ambiguity, because the list refuses null objects.
  while (list.Remove_Head() != nullptr) {
  }
  EXPECT_EQ(list.Remove_Head(), nullptr);
  EXPECT_FALSE(list.Contains(&a));
  MultiListIteratorClass empty(list);
  EXPECT_TRUE(empty.Is_Done());
  EXPECT_EQ(empty.Get_Obj(), nullptr);
}

TEST(MultiListTest, DuplicatesRefusedOrAllowed) {
  ItemClass a(1), b(2);
  MultiLinkListClass list;
  EXPECT_TRUE(list.Add(&a, true));
  EXPECT_FALSE(list.Add(&a, true));
  EXPECT_FALSE(list.Add_Tail(&a, true));
  EXPECT_FALSE(list.Add_After(&a, &a, true));
  EXPECT_EQ(Ids(list), (std::vector<int>{1}));

  EXPECT_TRUE(list.Add_Tail(&b, false));
  EXPECT_TRUE(list.Add(&a, false));
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 1, 2}));
  // Remove takes out one entry per call, so an object added twice needs two calls before the list
  // lets go of it.
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
  EXPECT_TRUE(list.Contains(&a));
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_FALSE(list.Remove(&a));
  EXPECT_FALSE(list.Is_In_List(&a));
  EXPECT_EQ(Ids(list), (std::vector<int>{2}));
  list.Remove(&b);
}

TEST(MultiListTest, DyingObjectLeavesEveryListAndDyingListLeavesObjects) {
  {
    // Make sure the pool holds a block, so that its free count measures only this test's nodes.
    MultiLinkListClass warm;
    ItemClass w(0);
    warm.Add(&w);
    warm.Remove(&w);
  }
  // Six nodes are taken from here on, four for gone and two for keep; the last line expects all
  // six back.
  const int free_before = MultiLinkListClass::Get_Node_Pool().Get_Free_Count();
  MultiLinkListClass one, two, three;
  ItemClass keep(7);
  {
    ItemClass gone(1);
    one.Add(&gone);
    two.Add_Tail(&keep);
    two.Add_Tail(&gone);
    three.Add(&gone);
    three.Add(&gone, false);
    EXPECT_EQ(Ids(two), (std::vector<int>{7, 1}));
  }
  EXPECT_TRUE(one.Is_Empty());
  EXPECT_EQ(Ids(two), (std::vector<int>{7}));
  EXPECT_TRUE(three.Is_Empty());
  {
    MultiLinkListClass dying;
    dying.Add(&keep);
    EXPECT_TRUE(dying.Contains(&keep));
  }
  // The object no longer points at the dead list: removing it from the others still works.
  EXPECT_TRUE(two.Remove(&keep));
  EXPECT_EQ(MultiLinkListClass::Get_Node_Pool().Get_Free_Count(), free_before);
}

struct TestNode {
  void* A;
  void* B;
  int C;
};

TEST(MultiListTest, NodePoolGrowsByBlocksAndHandsOutZeroedNodes) {
  FixedPoolClass<TestNode, 256> pool;
  std::vector<TestNode*> nodes;
  for (int i = 0; i < 256; ++i) nodes.push_back(pool.Allocate());
  EXPECT_EQ(pool.Get_Block_Count(), 1);
  EXPECT_EQ(pool.Get_Free_Count(), 0);
  // Request 257 finds the first block used up and adds a second: 512 nodes in total, 255 still
  // free.
  nodes.push_back(pool.Allocate());
  EXPECT_EQ(pool.Get_Block_Count(), 2);
  EXPECT_EQ(pool.Get_Free_Count(), 255);
  EXPECT_EQ(pool.Get_Total_Count(), 512);

  // A returned node comes back first, zeroed.
  nodes[3]->A = nodes[3];
  nodes[3]->C = 42;
  pool.Free(nodes[3]);
  TestNode* again = pool.Allocate();
  EXPECT_EQ(again, nodes[3]);
  EXPECT_EQ(again->A, nullptr);
  EXPECT_EQ(again->C, 0);

  // Blocks stay while nodes are out.
  pool.Release_At_Exit();
  EXPECT_EQ(pool.Get_Block_Count(), 2);
  // The vector still names each of the 257 nodes once, since the reallocated node kept its
  // address.
  for (TestNode* node : nodes) pool.Free(node);
  pool.Release_At_Exit();
  EXPECT_EQ(pool.Get_Block_Count(), 0);
  FixedPoolClass<TestNode, 4> small;
  // The braced list is built before the loop starts, so both nodes are out together.
  for (TestNode* n : {small.Allocate(), small.Allocate()}) small.Free(n);
  small.Release_At_Exit();
  EXPECT_EQ(small.Get_Block_Count(), 0);
  EXPECT_EQ(small.Get_Total_Count(), 0);
}

TEST(MultiListTest, NodePoolSharedBetweenThreads) {
  FixedPoolClass<TestNode, 16> pool;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool] {
      for (int round = 0; round < 200; ++round) {
        TestNode* held[8];
        for (auto& n : held) n = pool.Allocate();
        for (auto& n : held) pool.Free(n);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(pool.Get_Free_Count(), pool.Get_Total_Count());
  // At most 4 * 8 = 32 nodes are out at once, which is two blocks; the limit leaves room for four
  // more.
  EXPECT_LE(pool.Get_Total_Count(), 4 * 8 + 4 * 16);
  pool.Release_At_Exit();
  EXPECT_EQ(pool.Get_Block_Count(), 0);
}

}  // namespace
