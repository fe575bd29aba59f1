/*
 * Pins down how nodes join and leave an intrusive doubly linked list. The links live in the node
 * base, so the tests derive an item from it and hang local variables into a list, which keeps
 * pointers and owns nothing. Values walks from First by Get_Next, so comparing its result checks
 * membership and order in one step. A node stands in at most one list at a time.
 */
#include "Qflib/listclass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Item : ListNodeClass {
  explicit Item(int v) : Value(v) {}
  int Value;
};

std::vector<int> Values(const ListClass& list) {
  std::vector<int> out;
  for (ListNodeClass* n = list.First(); n != nullptr; n = n->Get_Next()) out.push_back(static_cast<Item*>(n)->Value);
  return out;
}

TEST(List, FirstOfEmptyAndOneNodeLists) {
  ListClass list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_TRUE(list.Is_Empty());
  Item a(1);
  list.Add_Tail(&a);
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Last(), &a);
  // Its next is the tail sentinel: the node whose next is null.
  ASSERT_NE(a.Next(), nullptr);
  EXPECT_EQ(a.Next()->Next(), nullptr);
  EXPECT_EQ(a.Get_Next(), nullptr);
  EXPECT_EQ(a.Get_Prev(), nullptr);
}

TEST(List, AddsAtBothEndsAndAfterANode) {
  ListClass list;
  Item a(1), b(2), c(3), d(4);
  list.Add_Tail(&b);
  list.Add_Head(&a);
  list.Add_Tail(&d);
  // The argument goes in behind the receiver: c lands between b and d.
  b.Link(&c);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(d.Get_Prev(), &c);
  c.Unlink();
  EXPECT_FALSE(c.Is_Linked());
  EXPECT_EQ(c.Next(), nullptr);
  EXPECT_EQ(c.Prev(), nullptr);
  c.Unlink();  // an unlinked node is left alone
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4}));
  // Re-linking a node where it already stands keeps the order.
  a.Link(&b);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4}));
}

TEST(List, LinkingANodeOfAnotherListMovesIt) {
  ListClass one, two;
  Item a(1), b(2), c(3);
  one.Add_Tail(&a);
  one.Add_Tail(&b);
  two.Add_Tail(&c);
  // a still stands in one here; adding it to two must take it out there first, because a node has
  // a single pair of links.
  two.Add_Tail(&a);
  EXPECT_EQ(Values(one), (std::vector<int>{2}));
  EXPECT_EQ(Values(two), (std::vector<int>{3, 1}));
}

TEST(List, LinkingAfterAnUnlinkedNodeOrItselfChangesNothing) {
  ListClass list;
  Item a(1), loose(2), other(3);
  list.Add_Tail(&a);
  loose.Link(&other);  // loose stands in no list
  EXPECT_FALSE(other.Is_Linked());
  a.Link(&a);
  a.Link(nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

TEST(List, DestroyingNodesOrTheListUnlinksWithoutDestroying) {
  // Declared before the list, so both nodes outlive it and can be inspected after its destructor
  // has unlinked them.
  Item a(1), c(3);
  {
    ListClass list;
    list.Add_Tail(&a);
    {
      Item b(2);
      list.Add_Tail(&b);
      list.Add_Tail(&c);
    }  // b unlinks itself
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  }
  EXPECT_FALSE(a.Is_Linked());
  EXPECT_EQ(a.Next(), nullptr);
  EXPECT_EQ(a.Prev(), nullptr);
  EXPECT_FALSE(c.Is_Linked());
  EXPECT_EQ(a.Value, 1);
  EXPECT_EQ(c.Value, 3);
}

}  // namespace
