#pragma once
// A subject and its observers: the subject calls every observer with a data pointer and tells each of them when
// it goes away. An observer's call may destroy the subject, or add and remove observers; a notification in
// progress then carries on with what is left, or stops cleanly.

#include <list>
#include <memory>

class EventSubjectClass;

class EventObserverClass {
 public:
  virtual ~EventObserverClass() = default;
  virtual void On_Event(void* data) = 0;
  virtual void Subject_Destroyed(EventSubjectClass* subject) = 0;
};

class EventSubjectClass {
 public:
  EventSubjectClass();
  virtual ~EventSubjectClass();
  EventSubjectClass(const EventSubjectClass&) = delete;
  EventSubjectClass& operator=(const EventSubjectClass&) = delete;

  void Notify(void* data);

  // The observing code puts itself into and takes itself out of the list; both are safe during a notification.
  void Add_Observer(EventObserverClass* observer);
  bool Remove_Observer(EventObserverClass* observer);
  size_t Observer_Count() const { return Data ? Data->size() : 0; }

  // How many notifications of any subject are running (for tests of the nesting).
  static size_t Notifications_In_Progress();

 private:
  using ObserverList = std::list<EventObserverClass*>;
  std::unique_ptr<ObserverList> Data;
};
