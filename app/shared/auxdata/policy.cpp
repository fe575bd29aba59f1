/*
 * Works out which replication rules apply to the nodes of a tree and keeps the result for reuse.
 * Rules sit in rule sets, a condition switches each set, and a policy holds the per-node lists
 * merged from the sets. PolicyRootNode::Attach_As_Root drives this in a fixed order: rule set,
 * list, Evaluate, Select_Policy, node table. Sets own the plain rules and policies own the merged
 * ones, while the lists hold bare pointers, so the sets must outlive the policies.
 */
#include "app/shared/auxdata/policy.h"

#include <algorithm>
#include <new>

#include "base/report/debug_report.h"

// ---- Rules and rule sets -------------------------------------------------------------------------

void ReplicationRuleSet::Add_Rule(const char* pattern, int32_t action, int32_t value) {
  if (action != EXCLUDE && action != INCLUDE && action != REDUNDANT) {
    G_Assert_Failed("action == EXCLUDE || action == INCLUDE || action == REDUNDANT", TESS_SOURCE_NAME, __LINE__);
  }
  uint32_t stored = static_cast<uint32_t>(value);
  // For INCLUDE and REDUNDANT a value of -1 becomes 0. For EXCLUDE it stays 4294967295, the
  // largest uint32_t, so it loses to any smaller value when Combine takes the minimum.
  if (value == -1 && action != EXCLUDE) {
    if (action != INCLUDE && action != REDUNDANT) G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    stored = 0;
  }
  // The rule points back at this set and its Active flag, so the set must keep its address while
  // its rules are in use.
  auto rule = std::unique_ptr<ReplicationRule>(new ReplicationRule{AuxNameClass(pattern), action, stored, &Active, this});
  rule->Pattern.Split();
  Rules.push_back(std::move(rule));
}

const ReplicationRule* ReplicationRuleSet::Match(AuxNameClass& path) const {
  // The first match in order of adding wins, so a narrow pattern has to be added before a broad
  // one that also covers it.
  for (const auto& rule : Rules) {
    if (rule->Pattern.Matches(path)) return rule.get();
  }
  return nullptr;
}

ReplicationEvaluation::~ReplicationEvaluation() {
  for (Entry& entry : Entries) {
    // Conditions are shared and may outlive the evaluation, so each is detached here; otherwise it
    // would keep a pointer to a destroyed object.
    if (entry.Condition) entry.Condition->Attach_Evaluation(nullptr, 0);
  }
}

// ---- Combining -----------------------------------------------------------------------------------

namespace {

// One entry of a match result: the rule that stands for the node and its subtree, and the combined
// rule the entry owns, if it is one.
struct MatchEntry {
  const ReplicationRule* Rule = nullptr;
  std::unique_ptr<ReplicationRule> Owned;
};

std::unique_ptr<ReplicationRule> Mixed_Copy(const ReplicationRule& from, uint32_t value) {
  std::unique_ptr<ReplicationRule> copy(new (std::nothrow) ReplicationRule{from});
  if (!copy) {
    // Without the combined rule the entry keeps the rule it had: never a missing one.
    G_Assert_Failed("combined rule", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // Pattern, Active pointer and RuleSet stay as in the source, so the merged rule still follows
  // its set's switch.
  copy->Action = MIXED;
  copy->Value = value;
  return copy;
}

// Combines the rule added into the entry.
void Combine(MatchEntry& entry, const ReplicationRule* added) {
  const ReplicationRule* current = entry.Rule;
  if (current == nullptr) {
    if (added != nullptr && added->Action == MIXED) {
      // A combined rule belongs to one entry: this one gets its own copy.
      if (auto copy = Mixed_Copy(*added, added->Value)) {
        entry.Owned = std::move(copy);
        entry.Rule = entry.Owned.get();
      }
      return;
    }
    entry.Rule = added;
    return;
  }
  if (added != nullptr) {
    if (current->RuleSet != added->RuleSet) G_Assert_Failed("current->RuleSet == mod->RuleSet", TESS_SOURCE_NAME, __LINE__);
    if (current->Action == MIXED) {
      // A mixed entry stays mixed, and its value can only sink. The rule is changed in place,
      // which is allowed because this entry owns it.
      if (entry.Owned.get() == current) entry.Owned->Value = std::min(current->Value, added->Value);
      return;
    }
    // Equal rules leave the entry alone. INCLUDE 5 met by INCLUDE 3 becomes MIXED 3, because one
    // plain rule no longer describes the whole subtree.
    if (current->Action != added->Action || current->Value != added->Value) {
      if (auto copy = Mixed_Copy(*current, std::min(current->Value, added->Value))) {
        entry.Owned = std::move(copy);
        entry.Rule = entry.Owned.get();
      }
    }
    return;
  }
  // Here a node without a rule is merged into an entry that has one: the entry turns MIXED with
  // its value kept, unless it is EXCLUDE or already MIXED.
  if (current->Action != EXCLUDE && current->Action != MIXED) {
    if (auto copy = Mixed_Copy(*current, current->Value)) {
      entry.Owned = std::move(copy);
      entry.Rule = entry.Owned.get();
    }
  }
}

}  // namespace

// ---- Policy --------------------------------------------------------------------------------------

ReplicationPolicy::ReplicationPolicy(ReplicationRuleSetList& list, DeltaContainerClass* container,
                                     std::unique_ptr<ReplicationPolicy> next)
    : Next(std::move(next)) {
  if (container == nullptr) {
    G_Assert_Failed("c", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ContainerName = container->Get_Name().Get_Text();
  Count = container->Get_Descendant_Count();
  DeltaLookupClass* lookup = container->Get_Lookup();
  if (lookup == nullptr || Count <= 0) return;
  Count = std::min(Count, lookup->Get_Count());
  Lists.resize(static_cast<size_t>(Count));
  const int32_t base = container->Get_Serial_Index();
  for (const auto& set : list.Get_Rule_Sets()) {
    std::vector<MatchEntry> result(static_cast<size_t>(Count));
    // Counting down relies on children having higher serial indices than their parent: a node's
    // subtree is then fully merged before its result is passed up.
    for (int32_t index = Count - 1; index >= 0; --index) {
      DeltaClass* node = lookup->Get(index);
      if (node == nullptr) continue;
      Combine(result[index], set->Match(node->Get_Path()));
      if (node != container && node->Get_Parent() != nullptr) {
        const int32_t parent = node->Get_Parent()->Get_Serial_Index() - base;
        if (parent >= 0 && parent < Count) Combine(result[parent], result[index].Rule);
      }
    }
    for (int32_t i = 0; i < Count; ++i) {
      MatchEntry& entry = result[i];
      if (entry.Rule == nullptr) continue;
      std::vector<const ReplicationRule*>& rules = Lists[i];
      // Keeps a list sorted by falling action, then rising value. With the same action, 5 goes
      // between 2 and 7, and equal rules stay in rule-set order.
      auto at = std::find_if(rules.begin(), rules.end(), [&](const ReplicationRule* r) {
        return r->Action < entry.Rule->Action || (r->Action == entry.Rule->Action && r->Value > entry.Rule->Value);
      });
      rules.insert(at, entry.Rule);
      // The heap object does not move, so the pointer just inserted stays valid while the policy
      // owns the rule.
      if (entry.Owned) Mixed.push_back(std::move(entry.Owned));
    }
  }
}

const std::vector<const ReplicationRule*>& ReplicationPolicy::Get_List(int32_t index) const {
  static const std::vector<const ReplicationRule*> none;
  return (index >= 0 && index < static_cast<int32_t>(Lists.size())) ? Lists[index] : none;
}

// ---- Rule-set list -------------------------------------------------------------------------------

void ReplicationRuleSetList::Add_Rule_Set(std::unique_ptr<ReplicationRuleSet> set) {
  // Policies are built from the sets present at that time, so sets have to be added before the
  // first Select_Policy.
  if (PolicyHead) G_Assert_Failed("PolicyHead == 0", TESS_SOURCE_NAME, __LINE__);
  if (set) Sets.push_back(std::move(set));
}

std::unique_ptr<ReplicationEvaluation> ReplicationRuleSetList::Evaluate(int32_t a, int32_t b) {
  auto evaluation = std::make_unique<ReplicationEvaluation>();
  for (const auto& set : Sets) {
    std::shared_ptr<ReplicationCondition> condition = set->Get_Condition(a, b);
    // A set without a condition still gets an entry, which evaluates to false, so that entry i
    // keeps belonging to set i.
    evaluation->Entries.push_back({condition, false});
    if (condition) condition->Attach_Evaluation(evaluation.get(), static_cast<int>(evaluation->Entries.size()) - 1);
  }
  for (ReplicationEvaluation::Entry& entry : evaluation->Entries) {
    const bool result = entry.Condition ? entry.Condition->Evaluate(a, b) : false;
    if (result != entry.Result) {
      entry.Result = result;
      evaluation->Changed = true;
    }
  }
  return evaluation;
}

void ReplicationRuleSetList::Select_Policy(const ReplicationEvaluation& evaluation, DeltaContainerClass* container) {
  // Rules read this flag through their Active pointer, so policies built earlier follow the switch
  // without a rebuild.
  for (size_t i = 0; i < Sets.size() && i < evaluation.Entries.size(); ++i) Sets[i]->Active = evaluation.Entries[i].Result;
  if (container == nullptr) {
    G_Assert_Failed("c", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const char* name = container->Get_Name().Get_Text();
  if (Current && Current->Get_Container_Name() == name) return;
  // The container name is the whole key: a second container of the same name in this list reuses
  // the first one's policy.
  for (ReplicationPolicy* p = PolicyHead.get(); p; p = p->Get_Next()) {
    if (p->Get_Container_Name() == name) {
      Current = p;
      return;
    }
  }
  // The new policy takes the old head as its Next, so the chain owns all of them and Current may
  // be a plain pointer.
  PolicyHead = std::make_unique<ReplicationPolicy>(*this, container, std::move(PolicyHead));
  Current = PolicyHead.get();
}

// ---- Node table and policy root ------------------------------------------------------------------

ReplicationNodeTable::ReplicationNodeTable(DeltaContainerClass* root) : Root(root) {
  if (root == nullptr) return;
  DeltaLookupClass* lookup = root->Get_Lookup();
  if (lookup == nullptr) return;
  Entries.resize(static_cast<size_t>(lookup->Get_Count()));
  for (int32_t i = 0; i < lookup->Get_Count(); ++i) {
    DeltaClass* node = lookup->Get(i);
    ReplicationNodeEntry& entry = Entries[i];
    if (node->Get_Parent()) entry.Parent = node->Get_Parent()->Get_Serial_Index();
    if (DeltaContainerClass* c = node->As_Container()) {
      entry.DescendantCount = c->Get_Descendant_Count();
      if (c->Get_Child_Count() > 0) entry.FirstChild = c->Get_Child(0)->Get_Serial_Index();
      // A sibling link is written while the parent is visited, and the last child keeps its
      // default. Entries already has its full size, so the reference taken above stays valid.
      for (int k = 0; k + 1 < c->Get_Child_Count(); ++k) {
        const int32_t at = c->Get_Child(k)->Get_Serial_Index();
        if (at >= 0 && at < lookup->Get_Count()) Entries[at].NextSibling = c->Get_Child(k + 1)->Get_Serial_Index();
      }
    }
  }
}

void PolicyRootNode::Attach_As_Root() {
  // The base attach comes first, since the steps below read the tree's lookup and serial indices.
  AuxRecordRoot::Attach_As_Root();
  auto set = std::make_unique<ReplicationRuleSet>(std::make_shared<AlwaysTrueCondition>());
  // Stored as INCLUDE with value 0. With a single rule there is nothing to differ from, so where
  // the pattern matches, the node keeps this plain rule.
  set->Add_Rule("*", INCLUDE, -1);
  RuleSets = std::make_unique<ReplicationRuleSetList>();
  RuleSets->Add_Rule_Set(std::move(set));
  Evaluation = RuleSets->Evaluate(0, 0);
  RuleSets->Select_Policy(*Evaluation, this);
  NodeTable = std::make_unique<ReplicationNodeTable>(this);
}
