/*
 * Passes verb lists and changes from the session to the menus subscribed for an object's id, and
 * sends the matching start and stop requests to the server. Subscribers is keyed by that id, and
 * messages for an id that was not registered are dropped. The manager stores plain menu pointers,
 * so a menu must unsubscribe before it is destroyed.
 */
#include "app/Client/hud/verbmanager.h"

#include <algorithm>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Packets/pkverb.h"
#include "base/report/debug_report.h"

void VerbManagerClass::Send_Request(int32_t object_id, int32_t action) {
  if (Client == nullptr) {
    Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  VerbRequestPacketClass request(Client->Get_Player_ID(), object_id, action);
  Client->Send_Packet(&request);
}

bool VerbManagerClass::Register(int32_t object_id, VerbSubscriberClass* menu) {
  // Indexing creates an empty list for a new id, so the first menu needs no special case.
  std::list<VerbSubscriberClass*>& list = Subscribers[object_id];
  if (std::find(list.begin(), list.end(), menu) != list.end()) {
    G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  list.push_back(menu);
  return true;
}

void VerbManagerClass::Subscribe(int32_t object_id, VerbSubscriberClass* menu) {
  Register(object_id, menu);
  Send_Request(object_id, 1);
}

void VerbManagerClass::Unsubscribe(int32_t object_id, VerbSubscriberClass* menu) {
  auto it = Subscribers.find(object_id);
  // When the last menu leaves, the id stays in the map with an empty list, which later messages
  // walk without effect.
  if (it != Subscribers.end()) it->second.remove(menu);
  Send_Request(object_id, 2);
}

void VerbManagerClass::Set_Verb_List(int32_t object_id, const std::set<int32_t>& verbs) {
  auto it = Subscribers.find(object_id);
  if (it == Subscribers.end()) return;
  // A copy: a menu may unsubscribe while it takes the list.
  const std::vector<VerbSubscriberClass*> menus(it->second.begin(), it->second.end());
  for (VerbSubscriberClass* menu : menus) menu->Set_Verbs(verbs);
}

void VerbManagerClass::Update_Verbs(int32_t object_id, const std::set<int32_t>& adds, const std::set<int32_t>& drops) {
  auto it = Subscribers.find(object_id);
  if (it == Subscribers.end()) return;
  // Copied for the same reason as in Set_Verb_List: removing an entry would invalidate a live list
  // iterator.
  const std::vector<VerbSubscriberClass*> menus(it->second.begin(), it->second.end());
  for (VerbSubscriberClass* menu : menus) menu->Update_Verbs(adds, drops);
}

int VerbManagerClass::Subscriber_Count(int32_t object_id) const {
  auto it = Subscribers.find(object_id);
  return it == Subscribers.end() ? 0 : int(it->second.size());
}
