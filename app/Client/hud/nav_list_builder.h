#pragma once
// Routes to a target: a chain of nav points (objects with navigation data of kind 1 that the star map
// knows) in which every hop is shorter than the reach of the point flown to (its signature, plus the
// ship's radius and a margin). When no chain exists, the margin is doubled (from 1 when it was 0) and the
// search repeated. The result is a nav list: game ids from the first hop to the destination, with a
// current index at the first hop.

#include <atomic>
#include <cstdint>
#include <vector>

class ClientObjectClass;
class SpaceClientClass;

// A list of game ids with a current entry (the warp route and the route to the target).
class NavListClass {
 public:
  virtual ~NavListClass() = default;
  virtual uint32_t Clear();
  std::vector<int32_t>& Ids() { return IDs; }
  const std::vector<int32_t>& Ids() const { return IDs; }
  int32_t Get_Index() const { return Index; }
  void Set_Index(int32_t index) { Index = index; }
  // The current id, 0 past the end.
  int32_t Get_Current_ID() const;
  bool Is_Last() const { return Index + 1 >= static_cast<int32_t>(IDs.size()); }
  // As a route: the id at the current index, -1 when the index lies outside the list; and whether the
  // current index is the list's last (for an empty list, whether it is -1).
  int32_t Get_Current_Waypoint() const {
    return Index >= 0 && Index < static_cast<int32_t>(IDs.size()) ? IDs[static_cast<size_t>(Index)] : -1;
  }
  bool Is_Last_Waypoint() const { return IDs.empty() ? Index == -1 : Index == static_cast<int32_t>(IDs.size()) - 1; }
  // Whether the id is at or after the current entry.
  bool Contains_From_Current(int32_t id) const;

 protected:
  std::vector<int32_t> IDs;
  int32_t Index = 0;
};

struct NavPointNode;
struct NavPointLink {
  NavPointNode* Node;
  float Distance;
};
struct NavPointNode {
  ClientObjectClass* Object = nullptr;
  float Reach = 0.0f;
  std::vector<NavPointLink> Links;
  float Distance = 0.0f;
  NavPointNode* Parent = nullptr;
  NavPointNode* NextFree = nullptr;
};

// The program's pool of route nodes: blocks of 16 that are never returned, under a spin lock.
class NavPointNodePool {
 public:
  static NavPointNodePool& Instance();
  NavPointNode* Allocate(ClientObjectClass* object, float reach);
  void Release(NavPointNode* node);
  int Free_Count() const { return FreeCount; }
  int Total_Count() const { return TotalCount; }

 private:
  static constexpr int BLOCK_SIZE = 16;
  std::atomic_flag Lock = ATOMIC_FLAG_INIT;
  NavPointNode* FreeList = nullptr;
  std::vector<NavPointNode*> Blocks;
  int FreeCount = 0;
  int TotalCount = 0;
};

class NavListBuilderClass : public NavListClass {
 public:
  // The most times the margin is doubled before the search gives up.
  static constexpr int MAX_MARGIN_DOUBLINGS = 128;

  explicit NavListBuilderClass(SpaceClientClass* client) : Client(client) {}
  ~NavListBuilderClass() override = default;

  // Empties the list and advances the generation (returned).
  uint32_t Clear() override;
  uint32_t Get_Generation() const { return Generation; }
  // True when the list holds a route or the destination itself (or nothing, without a destination);
  // false when fewer than two route nodes exist or no route can be found (a start or destination
  // without a finite place).
  bool Build(float margin, ClientObjectClass* from, ClientObjectClass* dest);
  // Copies ids, current index and generation (the warp route into the target route).
  void Copy_From(const NavListBuilderClass& other);

  // The steps of a build, open for tests.
  void Gather(std::vector<NavPointNode*>& nodes, ClientObjectClass* from, float margin, ClientObjectClass* dest);
  static void Link(std::vector<NavPointNode*>& nodes, float ship_radius, float margin);
  static bool Find_Route(std::vector<NavPointNode*>& nodes, std::vector<NavPointNode*>& result);
  static void Release_Nodes(std::vector<NavPointNode*>& nodes);

 private:
  SpaceClientClass* Client;
  uint32_t Generation = 0;
};
