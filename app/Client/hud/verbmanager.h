#pragma once
// The space client's broker of verbs (the actions that the server offers the player for an object:
// land, loot, group, trade, dock ...). A menu that shows an object subscribes for the object's game id;
// the manager asks the server for the verbs (a verb request, action 1), and the verb lists and updates
// that arrive are handed to every menu subscribed to that id. Unsubscribing asks the server to stop
// (action 2).
//
// A menu stays subscribed until it unsubscribes, so the updates after the first list still reach the
// buttons on screen. Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <set>

#include "app/Client/session/session_areas.h"

class SpaceClientClass;

// What the manager hands verbs to (the verb menu; tests give fakes).
class VerbSubscriberClass {
 public:
  virtual ~VerbSubscriberClass() = default;
  // The object's whole verb list.
  virtual void Set_Verbs(const std::set<int32_t>& verbs) = 0;
  // Verbs newly offered and verbs no longer offered.
  virtual void Update_Verbs(const std::set<int32_t>& adds, const std::set<int32_t>& drops) = 0;
};

// A verb code: the verb type in the high 16 bits, a reason in the low 16 bits (0: available).
enum : int32_t {
  VERB_SCAN = 1,
  VERB_LAND = 2,
  VERB_LOOT = 3,
  VERB_GROUP = 4,
  VERB_MESSAGE = 5,
  VERB_TRADE = 6,
  VERB_TRACTOR = 7,
  VERB_DOCK = 8,
  VERB_PROSPECT = 9,
  VERB_GATE = 10,
  VERB_REGISTER = 11,
  VERB_JUMPSTART = 12,
  VERB_FOLLOW = 13,
};
constexpr int32_t Verb_Type(int32_t code) { return int32_t(uint32_t(code) >> 16); }
constexpr int32_t Verb_Reason(int32_t code) { return code & 0xFFFF; }
constexpr int32_t Make_Verb(int32_t type, int32_t reason) { return int32_t((uint32_t(type) << 16) | uint32_t(reason & 0xFFFF)); }

class VerbManagerClass : public SessionVerbs {
 public:
  explicit VerbManagerClass(SpaceClientClass* client) : Client(client) {}
  VerbManagerClass(const VerbManagerClass&) = delete;
  VerbManagerClass& operator=(const VerbManagerClass&) = delete;

  // Registers the menu and sends the request (action 1), also when it was registered already.
  void Subscribe(int32_t object_id, VerbSubscriberClass* menu);
  // Takes the menu off the id's list when it is there; the stop request (action 2) is sent in any case.
  void Unsubscribe(int32_t object_id, VerbSubscriberClass* menu);
  // False (reported) when the menu is on the id's list already.
  bool Register(int32_t object_id, VerbSubscriberClass* menu);
  // A verb list message: every menu subscribed to the id gets it, in subscription order.
  void Set_Verb_List(int32_t object_id, const std::set<int32_t>& verbs);
  // A verb update message: every menu subscribed to the id gets both lists.
  void Update_Verbs(int32_t object_id, const std::set<int32_t>& adds, const std::set<int32_t>& drops);

  // ---- the session's messages ----
  void Set_Object_Verbs(int32_t object_id, const std::set<int32_t>& list) override { Set_Verb_List(object_id, list); }
  void Change_Object_Verbs(int32_t object_id, const std::set<int32_t>& drops, const std::set<int32_t>& adds) override {
    Update_Verbs(object_id, adds, drops);
  }

  int Subscriber_Count(int32_t object_id) const;

 private:
  void Send_Request(int32_t object_id, int32_t action);

  SpaceClientClass* Client;
  std::map<int32_t, std::list<VerbSubscriberClass*>> Subscribers;
};
