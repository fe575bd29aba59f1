#include "app/Client/signal_map.h"

#include <vector>

#include "Qflib/profile.h"

namespace {

// The resume points of every emit in progress, innermost last. Program-wide, so that an emit whose map is
// destroyed during a call finds its cleared point without touching the map again.
template <class Point>
std::vector<Point*>& Resume_Stack() {
  static std::vector<Point*> stack;
  return stack;
}

}  // namespace

SignalMap::~SignalMap() {
  for (auto& [sender, list] : Senders) Clear_List(list);
  Senders.clear();
}

void SignalMap::Clear_List(ReceiverList& list) {
  for (ResumePoint* point : Resume_Stack<ResumePoint>())
    if (point->Map == this && point->List == &list) point->Cleared = true;
  list.clear();
}

void SignalMap::connect(const void* sender, std::unique_ptr<SignalBaseClass> receiver) {
  ProfileScopeClass scope("SignalMap::connect");
  if (!receiver) return;
  // Appending keeps every resume point valid: list positions survive insertion.
  Senders[sender].push_back(std::move(receiver));
}

bool SignalMap::disconnect(const void* sender, const SignalBaseClass& probe) {
  ProfileScopeClass scope("SignalMap::disconnect");
  auto entry = Senders.find(sender);
  if (entry == Senders.end()) return false;
  ReceiverList& list = entry->second;
  bool removed = false;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!probe.Is_Same(**it)) continue;
    auto next = std::next(it);
    for (ResumePoint* point : Resume_Stack<ResumePoint>())
      if (point->List == &list && !point->Cleared && point->Next == it) point->Next = next;
    list.erase(it);
    removed = true;
    break;
  }
  if (list.empty()) {
    for (ResumePoint* point : Resume_Stack<ResumePoint>())
      if (point->List == &list) point->Cleared = true;
    Senders.erase(entry);
  }
  return removed;
}

void SignalMap::emit(const void* sender, void* event, SignalTypeId, SignalTypeId event_type) {
  ProfileScopeClass scope("SignalMap::emit");
  auto entry = Senders.find(sender);
  if (entry == Senders.end()) return;
  ReceiverList& list = entry->second;
  std::vector<ResumePoint*>& stack = Resume_Stack<ResumePoint>();
  auto it = list.begin();
  while (it != list.end()) {
    if (!Same_Signal_Type((*it)->Get_Event_Type(), event_type)) {
      ++it;
      continue;
    }
    ResumePoint point{this, &list, std::next(it), false};
    stack.push_back(&point);
    (*it)->Invoke(const_cast<void*>(sender), event);
    stack.pop_back();
    // A cleared point means the list (or the whole map) is gone: touch neither again.
    if (point.Cleared) return;
    it = point.Next;
  }
}

size_t SignalMap::Receiver_Count(const void* sender) const {
  auto entry = Senders.find(sender);
  return entry == Senders.end() ? 0 : entry->second.size();
}

SignalMap& Get_Signal_Map() {
  static SignalMap map;
  return map;
}

SignalMap& Get_Global_Signal_Map() {
  static SignalMap map;
  return map;
}
