/*
 * Picks an object to target by category and distance. Collect_Candidates filters the client's
 * object list by Mode and sorts it from the player outward; the Find methods rebuild that list on
 * every call, so a step follows the distances of the moment. The Choose methods set or keep Mode
 * and return what Target_Chosen makes of the pick. Mode outlasts the call: Choose takes it from
 * the object given, and the Same_Mode steps then stay within it.
 */
#include "app/Client/hud/target_find.h"

#include <algorithm>

#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/distance_calc_client.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/player_records.h"
#include "base/report/debug_report.h"

uint32_t TargetFindClass::Get_Flags(ClientObjectClass* object) {
  if (REPORT_IF(!object)) return 0;
  uint32_t flags = 0;
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  if (object->Is_Player()) {
    flags |= FLAG_PLAYER;
    RadarDataClass* radar = DataBinder::Get_Radar_Data(object, true);
    if (radar != nullptr && radar->Is_Group_Member()) flags |= FLAG_GROUP;
  } else if (DataBinder::Get_Navigation_Data(object, false) != nullptr) {
    flags |= FLAG_NAV_POINT;
  } else if (Is_Neutral_Kind(object)) {
    flags |= FLAG_OTHER;
  } else {
    // Reached only when the object is no player, nav point or neutral kind, so just ships get a
    // hostile or friendly bit: reactions 0 and 1 count as hostile, every other value as friendly.
    flags |= FLAG_SHIP;
    const int32_t reaction = object->Get_Relationship().Reaction;
    flags |= (reaction == 0 || reaction == 1) ? FLAG_HOSTILE : FLAG_FRIENDLY;
  }
  if (object == player) {
    flags |= FLAG_SELF;
    if (Client->Is_Grouped()) flags |= FLAG_GROUP;
  }
  if (object->Get_Relationship().IsAttacking) flags |= FLAG_ATTACKING;
  return flags;
}

void TargetFindClass::Collect_Candidates(std::vector<Candidate>& list) {
  list.clear();
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  if (REPORT_IF(!player)) return;
  for (ClientObjectClass* co : Client->Peek_Object_List().Values()) {
    if (co == nullptr) {
      G_ASSERT(co);
      continue;
    }
    if (!Is_Targetable_Object(co)) continue;
    // An object must carry every bit of Mode, not just one. With Mode 4 + 256 = 260 from a hostile
    // ship, a friendly ship (4 + 512 = 516) drops out, while a hostile one that is also attacking
    // (388) stays.
    if (Mode != 0 && (Get_Flags(co) & Mode) != Mode) continue;
    list.emplace_back(co, Get_Object_Distance_Squared(player, co));
  }
  // Squared distances sort in the same order as plain ones. The stable sort leaves objects at
  // equal distance in object list order, so ties do not change places between steps.
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.second < b.second; });
}

ClientObjectClass* TargetFindClass::Find_Next(ClientObjectClass* current) {
  std::vector<Candidate> list;
  Collect_Candidates(list);
  if (list.empty()) return current;
  if (current == nullptr) return list.front().first;
  // Stops one short of the end, so the last candidate and a current object outside the list both
  // fall through to the nearest one.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i].first == current) return list[i + 1].first;
  return list.front().first;
}

ClientObjectClass* TargetFindClass::Find_Previous(ClientObjectClass* current) {
  std::vector<Candidate> list;
  Collect_Candidates(list);
  if (list.empty()) return current;
  // Starts at 1 because the first candidate has none before it; that one, null and an unlisted
  // object all wrap to the farthest.
  for (size_t i = 1; i < list.size(); ++i)
    if (current != nullptr && list[i].first == current) return list[i - 1].first;
  return list.back().first;
}

ClientObjectClass* TargetFindClass::Choose(ClientObjectClass* object) {
  if (object != nullptr) Mode = Get_Flags(object);
  return Target_Chosen(object);
}

ClientObjectClass* TargetFindClass::Choose_Next(ClientObjectClass* current) {
  Mode = 0;
  return Target_Chosen(Find_Next(current));
}

ClientObjectClass* TargetFindClass::Choose_Previous(ClientObjectClass* current) {
  Mode = 0;
  return Target_Chosen(Find_Previous(current));
}

ClientObjectClass* TargetFindClass::Choose_Next_Same_Mode(ClientObjectClass* current) {
  return Target_Chosen(Find_Next(current));
}

ClientObjectClass* TargetFindClass::Choose_Previous_Same_Mode(ClientObjectClass* current) {
  return Target_Chosen(Find_Previous(current));
}

ClientObjectClass* TargetFindClass::Choose_Nearest(uint32_t mode) {
  Mode = mode;
  std::vector<Candidate> list;
  Collect_Candidates(list);
  return Target_Chosen(list.empty() ? nullptr : list.front().first);
}

ClientObjectClass* TargetFindClass::Choose_Nearest_Player() {
  Mode = FLAG_PLAYER;
  std::vector<Candidate> list;
  Collect_Candidates(list);
  return Target_Chosen(list.size() >= 2 ? list[1].first : nullptr);
}

ClientObjectClass* TargetFindClass::Choose_Self() {
  if (Client == nullptr) return Target_Chosen(nullptr);
  // The player's own object carries FLAG_GROUP while grouped, so later Same_Mode steps walk
  // through the group, and otherwise through all players.
  Mode = Client->Is_Grouped() ? FLAG_GROUP : FLAG_PLAYER;
  return Target_Chosen(Client->Get_Player_Object());
}

ClientObjectClass* TargetFindClass::Get_Visible_Group_Member(int index) {
  Mode = FLAG_GROUP;
  int idx = index;
  if (REPORT_IF(idx >= MAX_VISIBLE_GROUP_MEMBERS || idx < 0)) return nullptr;
  PlayerRecordClass* aux = Client != nullptr ? Client->Peek_Player_Record() : nullptr;
  auto* group = aux != nullptr ? Find_Delta<GroupInfoRecord>(aux, "GroupInfo") : nullptr;
  if (group == nullptr || !group->Is_Valid() || group->Members == nullptr) return nullptr;
  // The member list gives only a game id, and 0 means an empty place. Up to here a failure returns
  // null without calling Target_Chosen; after it, Target_Chosen gets whatever Find_Object answers.
  const GroupMemberRecord* member = group->Members->Get_Element(index);
  const int32_t id = member != nullptr && member->GameID != nullptr ? member->GameID->Get() : 0;
  if (id == 0) return nullptr;
  ClientObjectClass* object = Client->Find_Object(id);
  return Target_Chosen(object);
}
