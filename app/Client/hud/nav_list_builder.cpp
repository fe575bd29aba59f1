/*
 * Finds a chain of nav points from a start object to a destination and stores it as game ids.
 * Build repeats Gather, Link and Find_Route with a growing margin until a chain appears, and hands
 * the nodes back to the shared pool after each attempt. The start sits in slot 0 of the node
 * vector and the destination in slot 1; Link and Find_Route depend on that order.
 */
#include "app/Client/hud/nav_list_builder.h"

#include <cmath>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

namespace {

bool Finite_Place(ClientObjectClass* object) {
  const Vector3 p = object->Get_Position();
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Holds the flag for one scope by busy waiting, so the guarded code should stay short. The acquire
// and release orders pair up: the next holder sees the list changes of the previous one. A copy
// would clear the flag a second time, perhaps while another thread holds it, hence the deleted
// copies.
class SpinGuard {
 public:
  explicit SpinGuard(std::atomic_flag& flag) : Flag(flag) {
    while (Flag.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinGuard() { Flag.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_flag& Flag;
};

}  // namespace

// ---- the nav list ----

uint32_t NavListClass::Clear() {
  IDs.clear();
  Index = 0;
  return 0;
}

int32_t NavListClass::Get_Current_ID() const {
  // Set_Index accepts any value, so both ends are checked here.
  return Index >= 0 && Index < static_cast<int32_t>(IDs.size()) ? IDs[static_cast<size_t>(Index)] : 0;
}

bool NavListClass::Contains_From_Current(int32_t id) const {
  // A negative index searches the whole list; one past the end skips the loop and yields false.
  for (size_t i = Index < 0 ? 0 : static_cast<size_t>(Index); i < IDs.size(); ++i)
    if (IDs[i] == id) return true;
  return false;
}

// ---- the node pool ----

NavPointNodePool& NavPointNodePool::Instance() {
  static NavPointNodePool pool;
  return pool;
}

NavPointNode* NavPointNodePool::Allocate(ClientObjectClass* object, float reach) {
  NavPointNode* node = nullptr;
  {
    SpinGuard guard(Lock);
    // An empty free list grows by a block of 16. Each node is pushed on the front, so the last of
    // the block is handed out first and FreeCount goes from 0 to 16 and then to 15.
    if (FreeList == nullptr) {
      auto* block = new NavPointNode[BLOCK_SIZE];
      Blocks.push_back(block);
      for (int i = 0; i < BLOCK_SIZE; ++i) {
        block[i].NextFree = FreeList;
        FreeList = &block[i];
      }
      FreeCount += BLOCK_SIZE;
      TotalCount += BLOCK_SIZE;
    }
    node = FreeList;
    FreeList = node->NextFree;
    --FreeCount;
  }
  // The node is off the list now, so the lock is no longer needed. Every field is reset because a
  // recycled node still carries the distance and parent of its former search.
  node->Object = object;
  node->Reach = reach;
  node->Links.clear();
  node->Distance = 0.0f;
  node->Parent = nullptr;
  node->NextFree = nullptr;
  return node;
}

void NavPointNodePool::Release(NavPointNode* node) {
  if (node == nullptr) return;
  // Swapping with a temporary frees the link storage; clear() would leave its capacity attached to
  // the pooled node.
  std::vector<NavPointLink>().swap(node->Links);
  node->Object = nullptr;
  SpinGuard guard(Lock);
  node->NextFree = FreeList;
  FreeList = node;
  ++FreeCount;
}

// ---- the builder ----

uint32_t NavListBuilderClass::Clear() {
  NavListClass::Clear();
  // A holder of an older number can tell that the list was emptied since.
  return ++Generation;
}

void NavListBuilderClass::Copy_From(const NavListBuilderClass& other) {
  IDs = other.IDs;
  Index = other.Index;
  Generation = other.Generation;
}

void NavListBuilderClass::Release_Nodes(std::vector<NavPointNode*>& nodes) {
  for (NavPointNode* node : nodes) NavPointNodePool::Instance().Release(node);
  nodes.clear();
}

bool NavListBuilderClass::Build(float margin, ClientObjectClass* from, ClientObjectClass* dest) {
  // Emptying first means that a failed build leaves no ids of the previous route behind.
  Clear();
  if (dest == nullptr) return true;
  const ClientObjectClass* co_from = from;
  if (REPORT_IF(!co_from)) return true;
  NavigationDataClass* dest_nav = DataBinder::Get_Navigation_Data(dest, false);
  // A destination without navigation data needs no search: the route is the destination alone.
  if (dest_nav == nullptr) {
    IDs.push_back(dest->Get_Game_ID());
    return true;
  }
  // Without a finite place at either end no margin ever links them.
  if (REPORT_IF(!Finite_Place(from) || !Finite_Place(dest))) return false;
  if (!std::isfinite(margin) || margin < 0.0f) margin = 0.0f;
  std::vector<NavPointNode*> nodes;
  // Up to 129 attempts. Starting from margin 0 they use 0, 1, 2, 4 and so on.
  for (int attempt = 0; attempt <= MAX_MARGIN_DOUBLINGS; ++attempt) {
    Gather(nodes, from, margin, dest);
    if (REPORT_IF(nodes.size() < 2)) {
      Release_Nodes(nodes);
      return false;
    }
    Link(nodes, from->Get_Radius(), margin);
    std::vector<NavPointNode*> result;
    if (Find_Route(nodes, result)) {
      // The ids are read before the nodes go back, because Release clears Object.
      for (NavPointNode* node : result) IDs.push_back(node->Object->Get_Game_ID());
      Release_Nodes(nodes);
      return true;
    }
    margin = margin > 0.0f ? margin * 2.0f : 1.0f;
    Release_Nodes(nodes);
  }
  Fail_If_Reported("no route within the largest margin", TESS_SOURCE_NAME, __LINE__);
  return false;
}

void NavListBuilderClass::Gather(std::vector<NavPointNode*>& nodes, ClientObjectClass* from, float margin,
                                 ClientObjectClass* dest) {
  if (REPORT_IF(!nodes.empty())) return;
  if (REPORT_IF(!Client)) return;
  if (REPORT_IF(!from)) return;
  if (REPORT_IF(!dest)) return;
  NavPointNodePool& pool = NavPointNodePool::Instance();
  // The start's reach plays no part in the search, since Link makes no link that leads to the
  // start.
  nodes.push_back(pool.Allocate(from, margin));
  float dest_reach = dest->Get_Radius();
  if (NavigationDataClass* nav = DataBinder::Get_Navigation_Data(dest, false)) dest_reach += nav->Signature;
  nodes.push_back(pool.Allocate(dest, dest_reach));
  for (ClientObjectClass* co : Client->Peek_Object_List().Values()) {
    if (REPORT_IF(!co)) continue;
    // The destination already has slot 1; a second node for it would split its links.
    if (co == dest) continue;
    NavigationDataClass* nav = DataBinder::Get_Navigation_Data(co, false);
    if (nav == nullptr || nav->NavType != 1) continue;
    if (!DataBinder::Has_Data(co, DataBinder::KIND_STARMAP)) continue;
    nodes.push_back(pool.Allocate(co, nav->Signature));
  }
}

void NavListBuilderClass::Link(std::vector<NavPointNode*>& nodes, float ship_radius, float margin) {
  if (REPORT_IF(nodes.size() < 2)) return;
  for (size_t i = 0; i < nodes.size(); ++i) {
    NavPointNode* a = nodes[i];
    const Vector3 pa = a->Object->Get_Position();
    for (size_t j = i + 1; j < nodes.size(); ++j) {
      NavPointNode* b = nodes[j];
      const Vector3 diff = b->Object->Get_Position() - pa;
      const float d = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
      // Reach belongs to the point flown to, so a link can run one way. With reaches 100 for a and
      // 500 for b, ship radius 20, margin 0 and distance 300, b is reachable from a (300 < 520)
      // but a is not from b (300 < 120 fails).
      const bool b_from_a = d < b->Reach + ship_radius + margin;
      const bool a_from_b = d < a->Reach + ship_radius + margin;
      // Slot 1 gets no outgoing links and slot 0 no incoming ones, so routes end at the
      // destination and do not return to the start.
      if (i != 1 && b_from_a) a->Links.push_back({b, d});
      if (i != 0 && a_from_b) b->Links.push_back({a, d});
    }
  }
}

bool NavListBuilderClass::Find_Route(std::vector<NavPointNode*>& nodes, std::vector<NavPointNode*>& result) {
  if (REPORT_IF(!result.empty())) result.clear();
  if (REPORT_IF(nodes.size() < 2)) return false;
  NavPointNode* from = nodes[0];
  NavPointNode* dest = nodes[1];
  if (REPORT_IF(!from)) return false;
  if (REPORT_IF(!dest)) return false;
  std::vector<NavPointNode*> frontier{from};
  std::vector<NavPointNode*> next;
  // Expands the nodes hop by hop and expects fresh ones, with a null Parent and zero Distance. A
  // null Parent marks a node as not yet reached, so each node enters the frontier at most once and
  // the loop ends. A shorter way found later changes parent and distance without queueing the node
  // again.
  while (!frontier.empty()) {
    for (NavPointNode* node : frontier) {
      for (const NavPointLink& link : node->Links) {
        if (REPORT_IF(link.Node == from)) continue;
        const float candidate = node->Distance + link.Distance;
        NavPointNode* target = link.Node;
        if (target->Parent == nullptr) {
          target->Parent = node;
          target->Distance = candidate;
          next.push_back(target);
        } else if (candidate < target->Distance) {
          target->Parent = node;
          target->Distance = candidate;
        }
      }
    }
    frontier.swap(next);
    next.clear();
  }
  // The walk back is never longer than the node count (a guard against a parent loop).
  for (NavPointNode* node = dest; node->Parent != nullptr && result.size() < nodes.size(); node = node->Parent)
    result.insert(result.begin(), node);
  // The start has no parent, so the walk stops before adding it. An unreached destination has none
  // either, which leaves the result empty.
  return !result.empty();
}
