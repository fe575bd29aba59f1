#include "app/Client/event_subject.h"

#include <new>
#include <vector>

#include "base/report/debug_report.h"

namespace {

// The cursor of one notification in progress: the observer it calls next, and whether it must stop.
struct Cursor {
  std::list<EventObserverClass*>* List;
  std::list<EventObserverClass*>::iterator Next;
  bool Cleared;
};

// Shared by all subjects, innermost notification last.
std::vector<Cursor*>& Resume_Stack() {
  static std::vector<Cursor*> stack;
  return stack;
}

}  // namespace

EventSubjectClass::EventSubjectClass() : Data(new (std::nothrow) ObserverList) { G_ASSERT(Data); }

EventSubjectClass::~EventSubjectClass() {
  if (REPORT_IF(!Data)) return;
  ObserverList& list = *Data;
  // Each observer leaves the list before it hears of the destruction, so that it may take itself out or
  // notify again without meeting itself.
  while (!list.empty()) {
    auto first = list.begin();
    EventObserverClass* observer = *first;
    for (Cursor* cursor : Resume_Stack())
      if (cursor->List == &list && cursor->Next == first) cursor->Next = std::next(first);
    list.erase(first);
    observer->Subject_Destroyed(this);
  }
  for (Cursor* cursor : Resume_Stack())
    if (cursor->List == &list) cursor->Cleared = true;
  Data.reset();
}

void EventSubjectClass::Notify(void* data) {
  if (REPORT_IF(!Data)) return;
  ObserverList& list = *Data;
  std::vector<Cursor*>& stack = Resume_Stack();
  auto it = list.begin();
  while (it != list.end()) {
    Cursor cursor{&list, std::next(it), false};
    stack.push_back(&cursor);
    (*it)->On_Event(data);
    stack.pop_back();
    // Cleared: the subject is gone, so neither it nor its list is touched again.
    if (cursor.Cleared) return;
    it = cursor.Next;
  }
}

void EventSubjectClass::Add_Observer(EventObserverClass* observer) {
  if (REPORT_IF(!Data) || REPORT_IF(observer == nullptr)) return;
  Data->push_back(observer);
}

bool EventSubjectClass::Remove_Observer(EventObserverClass* observer) {
  if (!Data) return false;
  for (auto it = Data->begin(); it != Data->end(); ++it) {
    if (*it != observer) continue;
    for (Cursor* cursor : Resume_Stack())
      if (cursor->List == Data.get() && cursor->Next == it) cursor->Next = std::next(it);
    Data->erase(it);
    return true;
  }
  return false;
}

size_t EventSubjectClass::Notifications_In_Progress() { return Resume_Stack().size(); }
