#pragma once
// Replication policy: rule sets of (name pattern, action, value) rules, each active when its condition
// holds, and per container name the policy computed from them: for every node of the container's
// subtree, the rules that apply to it and its subtree, combined and sorted (action descending, then
// value ascending). A container whose subtree is not uniform gets a MIXED rule with the smallest value.
//
// The player's records build one policy when attached: a single rule set ("*", INCLUDE).

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shared/auxdata/delta.h"

enum ReplicationAction : int32_t { EXCLUDE = 1, MIXED = 2, INCLUDE = 3, REDUNDANT = 4 };

class ReplicationRuleSet;
class ReplicationEvaluation;

struct ReplicationRule {
  AuxNameClass Pattern;
  int32_t Action;
  uint32_t Value;
  const bool* Active;
  const ReplicationRuleSet* RuleSet;
};

// Decides whether a rule set applies. The base never does.
class ReplicationCondition {
 public:
  virtual ~ReplicationCondition() = default;
  virtual bool Evaluate(int32_t /*a*/, int32_t /*b*/) { return false; }
  virtual void Attach_Evaluation(ReplicationEvaluation* /*evaluation*/, int /*index*/) {}
};

class AlwaysTrueCondition : public ReplicationCondition {
 public:
  bool Evaluate(int32_t, int32_t) override { return true; }
};

class ReplicationRuleSet {
 public:
  explicit ReplicationRuleSet(std::shared_ptr<ReplicationCondition> condition = nullptr)
      : Condition(std::move(condition)) {}
  virtual ~ReplicationRuleSet() = default;

  void Add_Rule(const char* pattern, int32_t action, int32_t value);
  virtual std::shared_ptr<ReplicationCondition> Get_Condition(int32_t, int32_t) { return Condition; }

  // The first rule whose pattern matches the path, or null.
  const ReplicationRule* Match(AuxNameClass& path) const;

  bool Active = true;
  std::vector<std::unique_ptr<ReplicationRule>> Rules;

 private:
  std::shared_ptr<ReplicationCondition> Condition;
};

class ReplicationEvaluation {
 public:
  ~ReplicationEvaluation();
  struct Entry {
    std::shared_ptr<ReplicationCondition> Condition;
    bool Result = false;
  };
  std::vector<Entry> Entries;
  bool Changed = true;
};

class ReplicationRuleSetList;

class ReplicationPolicy {
 public:
  // Builds the lists for the container from every rule set of the list, in order.
  ReplicationPolicy(ReplicationRuleSetList& list, DeltaContainerClass* container, std::unique_ptr<ReplicationPolicy> next);

  const char* Get_Container_Name() const { return ContainerName; }
  int32_t Get_Count() const { return Count; }
  // The rules of the node at a position of the container's lookup, best first.
  const std::vector<const ReplicationRule*>& Get_List(int32_t index) const;
  ReplicationPolicy* Get_Next() const { return Next.get(); }
  int Get_Mixed_Count() const { return static_cast<int>(Mixed.size()); }

 private:
  friend class ReplicationRuleSetList;
  const char* ContainerName = nullptr;
  std::unique_ptr<ReplicationPolicy> Next;
  int32_t Count = 0;
  std::vector<std::vector<const ReplicationRule*>> Lists;
  std::vector<std::unique_ptr<ReplicationRule>> Mixed;  // the combined rules the lists hold
};

class ReplicationRuleSetList {
 public:
  void Add_Rule_Set(std::unique_ptr<ReplicationRuleSet> set);
  std::unique_ptr<ReplicationEvaluation> Evaluate(int32_t a, int32_t b);
  void Select_Policy(const ReplicationEvaluation& evaluation, DeltaContainerClass* container);

  ReplicationPolicy* Get_Current_Policy() const { return Current; }
  ReplicationPolicy* Get_Policy_Head() const { return PolicyHead.get(); }
  const std::vector<std::unique_ptr<ReplicationRuleSet>>& Get_Rule_Sets() const { return Sets; }

 private:
  std::vector<std::unique_ptr<ReplicationRuleSet>> Sets;
  std::unique_ptr<ReplicationPolicy> PolicyHead;
  ReplicationPolicy* Current = nullptr;
};

// One entry per node of a tree, by serial index: links to the parent, next sibling and first child
// (-1 for none) and the container's descendant count (0 for a leaf).
struct ReplicationNodeEntry {
  int32_t Parent = -1;
  int32_t NextSibling = -1;
  int32_t FirstChild = -1;
  int32_t DescendantCount = 0;
};

class ReplicationNodeTable {
 public:
  explicit ReplicationNodeTable(DeltaContainerClass* root);
  const std::vector<ReplicationNodeEntry>& Get_Entries() const { return Entries; }
  DeltaContainerClass* Get_Root() const { return Root; }

 private:
  DeltaContainerClass* Root;
  std::vector<ReplicationNodeEntry> Entries;
};

// A record root that builds its replication policy when attached: ("*", INCLUDE) for everything.
class PolicyRootNode : public AuxRecordRoot {
 public:
  PolicyRootNode(uint32_t owner_id, const char* name) : AuxRecordRoot(owner_id, name) {}
  void Attach_As_Root() override;

  ReplicationRuleSetList* Get_Rule_Set_List() const { return RuleSets.get(); }
  ReplicationEvaluation* Get_Evaluation() const { return Evaluation.get(); }
  ReplicationNodeTable* Get_Node_Table() const { return NodeTable.get(); }

 private:
  std::unique_ptr<ReplicationRuleSetList> RuleSets;
  std::unique_ptr<ReplicationEvaluation> Evaluation;
  std::unique_ptr<ReplicationNodeTable> NodeTable;
};
