/*
 * Checks how rules become a policy, which is an ordered list of rules for each node of a tree.
 * Rule sets go into a ReplicationRuleSetList, Evaluate tests their conditions, and Select_Policy
 * applies the result to an attached root and leaves the policy to be read by serial index. Rule
 * sets have to be in the list before the first policy is selected.
 */
#include "app/shared/auxdata/policy.h"

#include <gtest/gtest.h>

#include "app/shared/auxdata/delta_template.h"
#include "tests/support/report_capture.h"

namespace {

// "Hull" { Name, Owner, Stats { A, B } }
struct PolicyTree : PolicyRootNode {
  // Once attached, the nodes are numbered Hull 0, Name 1, Owner 2, Stats 3, A 4 and B 5; the tests
  // use these numbers as indexes.
  PolicyTree() : PolicyRootNode(0, "Hull") {
    Name = Add<DeltaStringClass>("Name");
    Owner = Add<DeltaStringClass>("Owner");
    Stats = Add<DeltaRecordClass>("Stats");
    Stats->Add<DeltaTemplateClass<int32_t>>("A");
    Stats->Add<DeltaTemplateClass<int32_t>>("B");
  }
  DeltaStringClass* Name;
  DeltaStringClass* Owner;
  DeltaRecordClass* Stats;
};

TEST(ReplicationPolicy, IncludeEverythingGivesOneEntryPerNode) {
  PolicyTree tree;
  tree.Attach_As_Root();
  ReplicationRuleSetList* list = tree.Get_Rule_Set_List();
  ASSERT_NE(list, nullptr);
  ReplicationPolicy* policy = list->Get_Current_Policy();
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->Get_Count(), 6);
  for (int i = 0; i < policy->Get_Count(); ++i) {
    ASSERT_EQ(policy->Get_List(i).size(), 1u) << i;
    EXPECT_EQ(policy->Get_List(i)[0]->Action, INCLUDE);
    EXPECT_EQ(policy->Get_List(i)[0]->Value, 0u);
  }
  EXPECT_EQ(policy->Get_Mixed_Count(), 0);

  // Selecting again for the same root reuses the policy.
  list->Select_Policy(*tree.Get_Evaluation(), &tree);
  EXPECT_EQ(list->Get_Current_Policy(), policy);
  EXPECT_EQ(policy->Get_Next(), nullptr);

  // Links are indexes with -1 for none, and a count includes the node itself: Stats has 3 for
  // itself, A and B.
  const auto& entries = tree.Get_Node_Table()->Get_Entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].FirstChild, 1);
  EXPECT_EQ(entries[1].NextSibling, 2);
  EXPECT_EQ(entries[3].FirstChild, 4);
  EXPECT_EQ(entries[3].DescendantCount, 3);
  EXPECT_EQ(entries[5].Parent, 3);
  EXPECT_EQ(entries[5].NextSibling, -1);
}

TEST(ReplicationPolicy, FirstMatchWinsAndMixedSubtreesCombine) {
  PolicyTree tree;
  // The qualified call attaches the tree without the policy step of PolicyRootNode, so the test
  // can supply its own rule sets.
  tree.DeltaContainerClass::Attach_As_Root();
  ReplicationRuleSetList list;
  auto set = std::make_unique<ReplicationRuleSet>(std::make_shared<AlwaysTrueCondition>());
  // This rule has to come before "*", which matches Name too. Its value -1 is kept as 0xFFFFFFFF.
  set->Add_Rule("*.Name", EXCLUDE, -1);
  set->Add_Rule("*", INCLUDE, -1);
  list.Add_Rule_Set(std::move(set));
  auto evaluation = list.Evaluate(0, 0);
  EXPECT_TRUE(evaluation->Changed);
  list.Select_Policy(*evaluation, &tree);
  ReplicationPolicy* policy = list.Get_Current_Policy();
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->Get_List(1)[0]->Action, EXCLUDE);
  EXPECT_EQ(policy->Get_List(1)[0]->Value, 0xFFFFFFFFu);
  EXPECT_EQ(policy->Get_List(2)[0]->Action, INCLUDE);
  EXPECT_EQ(policy->Get_List(3)[0]->Action, INCLUDE) << "a uniform subtree keeps its rule";
  ASSERT_EQ(policy->Get_List(0).size(), 1u);
  // Name is excluded and the rest included, so the root's subtree disagrees and the root's list
  // becomes one MIXED entry with value 0.
  EXPECT_EQ(policy->Get_List(0)[0]->Action, MIXED);
  EXPECT_EQ(policy->Get_List(0)[0]->Value, 0u);
  EXPECT_TRUE(list.Get_Rule_Sets()[0]->Active);

  ReportCapture reports;
  // Once a policy has been selected, adding a rule set is reported.
  list.Add_Rule_Set(std::make_unique<ReplicationRuleSet>());
  EXPECT_TRUE(reports.Contains("PolicyHead == 0"));
}

TEST(ReplicationPolicy, ListsRunByActionThenValue) {
  PolicyTree tree;
  tree.DeltaContainerClass::Attach_As_Root();
  ReplicationRuleSetList list;
  const struct {
    int32_t action;
    int32_t value;
  } sets[] = {{INCLUDE, 7}, {REDUNDANT, 9}, {INCLUDE, 3}, {EXCLUDE, 1}};
  for (const auto& s : sets) {
    auto set = std::make_unique<ReplicationRuleSet>(std::make_shared<AlwaysTrueCondition>());
    set->Add_Rule("*", s.action, s.value);
    list.Add_Rule_Set(std::move(set));
  }
  list.Select_Policy(*list.Evaluate(0, 0), &tree);
  // Action decides first, REDUNDANT before INCLUDE before EXCLUDE, and the value sorts equal
  // actions: INCLUDE 3 precedes INCLUDE 7, while EXCLUDE 1 still comes last.
  const auto& rules = list.Get_Current_Policy()->Get_List(2);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0]->Action, REDUNDANT);
  EXPECT_EQ(rules[1]->Value, 3u);
  EXPECT_EQ(rules[2]->Value, 7u);
  EXPECT_EQ(rules[3]->Action, EXCLUDE);
}

TEST(ReplicationPolicy, BadRulesAreReportedAndKept) {
  ReportCapture reports;
  ReplicationRuleSet set;
  set.Add_Rule("*", MIXED, -1);
  EXPECT_TRUE(reports.Contains("action == EXCLUDE || action == INCLUDE || action == REDUNDANT"));
  EXPECT_TRUE(reports.Has("0"));
  // The refused action is reported but the rule stays, with its value -1 turned into 0.
  ASSERT_EQ(set.Rules.size(), 1u);
  EXPECT_EQ(set.Rules[0]->Value, 0u);

  // A condition that never holds leaves its rule set inactive.
  ReplicationRuleSetList list;
  list.Add_Rule_Set(std::make_unique<ReplicationRuleSet>(std::make_shared<ReplicationCondition>()));
  PolicyTree tree;
  tree.DeltaContainerClass::Attach_As_Root();
  list.Select_Policy(*list.Evaluate(0, 0), &tree);
  EXPECT_FALSE(list.Get_Rule_Sets()[0]->Active);
  // Earlier reports are cleared so that the match below belongs to the selection without a root.
  reports.Clear();
  list.Select_Policy(*list.Evaluate(0, 0), nullptr);
  EXPECT_TRUE(reports.Contains("c"));
}

}  // namespace
