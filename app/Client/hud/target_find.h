#pragma once
// TargetFindClass: which object to target next. It lists the targetable objects around the player,
// nearest first, optionally only those of one set of categories, and steps through the list with wrap.
// It does not set the target: every choice goes to Target_Chosen (the session's target requester asks
// the server).

#include <cstdint>
#include <utility>
#include <vector>

class ClientObjectClass;
class SpaceClientClass;

class TargetFindClass {
 public:
  enum : uint32_t {
    FLAG_PLAYER = 2,
    FLAG_SHIP = 4,
    FLAG_NAV_POINT = 8,
    FLAG_OTHER = 16,
    FLAG_SELF = 32,
    FLAG_GROUP = 64,
    FLAG_ATTACKING = 128,
    FLAG_HOSTILE = 256,
    FLAG_FRIENDLY = 512,
  };
  static constexpr int MAX_VISIBLE_GROUP_MEMBERS = 5;
  using Candidate = std::pair<ClientObjectClass*, float>;

  explicit TargetFindClass(SpaceClientClass* client) : Client(client) {}
  virtual ~TargetFindClass() = default;
  // What a choice does; the base only answers the object.
  virtual ClientObjectClass* Target_Chosen(ClientObjectClass* object) { return object; }

  uint32_t Get_Flags(ClientObjectClass* object);
  void Collect_Candidates(std::vector<Candidate>& list);
  ClientObjectClass* Find_Next(ClientObjectClass* current);
  ClientObjectClass* Find_Previous(ClientObjectClass* current);

  ClientObjectClass* Choose(ClientObjectClass* object);
  ClientObjectClass* Choose_Next(ClientObjectClass* current);
  ClientObjectClass* Choose_Previous(ClientObjectClass* current);
  ClientObjectClass* Choose_Next_Same_Mode(ClientObjectClass* current);
  ClientObjectClass* Choose_Previous_Same_Mode(ClientObjectClass* current);
  ClientObjectClass* Choose_Nearest_Attacker() { return Choose_Nearest(FLAG_ATTACKING); }
  ClientObjectClass* Choose_Nearest_Hostile() { return Choose_Nearest(FLAG_HOSTILE); }
  ClientObjectClass* Choose_Nearest_Friendly() { return Choose_Nearest(FLAG_FRIENDLY); }
  ClientObjectClass* Choose_Nearest_Nav_Point() { return Choose_Nearest(FLAG_NAV_POINT); }
  ClientObjectClass* Choose_Nearest_Object() { return Choose_Nearest(FLAG_OTHER); }
  // The nearest other player (the first player in the list is the player's own ship).
  ClientObjectClass* Choose_Nearest_Player();
  ClientObjectClass* Choose_Self();
  ClientObjectClass* Get_Visible_Group_Member(int index);

  uint32_t Get_Mode() const { return Mode; }
  void Set_Mode(uint32_t mode) { Mode = mode; }

 private:
  ClientObjectClass* Choose_Nearest(uint32_t mode);

  SpaceClientClass* Client;
  uint32_t Mode = 0;
};
