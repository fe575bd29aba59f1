#pragma once
// Two ways for one object to learn that another changed or went away without owning it.
//
// ObserverListClass is kept by a subject: the subject tells all its observers about an event, and
// when the list goes away every observer is told and must take itself out of the list during that
// call. An observer that stays is reported ("num > Observers.Count()") and dropped, so the teardown
// always ends.
//
// The object observer link lets anything watch one client object: the link node stands in the
// object's watcher list, and when the object goes away (its watcher list is deleted) the node's owner
// hears of it through Client_Object_Destroyed with the node, which tells the owner which of its links
// fired. The owner may unlink or delete any link node of the list during that call.

#include "Qflib/listclass.h"
#include "Qflib/vector.h"

class ClientObjectInterface;
class ObserverListClass;

// Anything that listens to a subject's observer list.
class ObserverClass {
 public:
  // The subject reports an event; what data points at is the subject's affair.
  virtual void Notify(ObserverListClass& list, void* data) = 0;
  // The subject is going away: the observer takes itself out of the list during this call.
  virtual void Subject_Destroyed(ObserverListClass& list) = 0;

 protected:
  ~ObserverClass() = default;
};

class ObserverListClass : public GrowableVectorClass<ObserverClass*> {
 public:
  // Capacity slots are allocated when capacity is above 0; the list grows by capacity / 4 slots at a
  // time, at least 2 and at most 16.
  explicit ObserverListClass(int capacity = 0);
  ObserverListClass(const ObserverListClass&) = delete;
  ObserverListClass& operator=(const ObserverListClass&) = delete;
  // Tells every observer, last first, that the subject goes away.
  ~ObserverListClass() override;

  // Tells every observer, from the last to the first, so that an observer may leave during the call.
  void Notify(void* data);
};

class ObjectObserverLinkClass;
class WatcherListClass;

// The common base of the objects that watch client objects.
class ObserverRootClass {
 public:
  virtual ~ObserverRootClass() = default;
  // The watched object behind link goes away. Nothing in the root.
  virtual void Client_Object_Destroyed(ObjectObserverLinkClass* /*link*/) {}
};

// One node per watched object; it unlinks itself when destroyed.
class ObjectObserverLinkClass : public ListNodeClass {
 public:
  ObjectObserverLinkClass() = default;
  ObjectObserverLinkClass(const ObjectObserverLinkClass&) = delete;
  ObjectObserverLinkClass& operator=(const ObjectObserverLinkClass&) = delete;

  ObserverRootClass* Peek_Owner() const { return Owner; }
  // Free: owned by nobody and in no list.
  bool Is_Free() const { return Owner == nullptr && !Is_Linked(); }

 private:
  ObserverRootClass* Owner = nullptr;  // the watching object; null while the node is in no list

  friend class WatcherListClass;
  friend WatcherListClass* Attach_Observer_Link(ObserverRootClass*, ObjectObserverLinkClass*, ClientObjectInterface*);
};

// The list of the link nodes of the objects that watch one client object. Deleting it tells every
// owner, from the head towards the tail, that the object is gone.
class WatcherListClass : private ListClass {
 public:
  WatcherListClass() = default;
  ~WatcherListClass() override;

  using ListClass::Is_Empty;
  ObjectObserverLinkClass* First_Link() const { return static_cast<ObjectObserverLinkClass*>(First()); }
  // Inserts the node at the head, taking it out of any list it stands in first.
  void Add_Link(ObjectObserverLinkClass* link) { Add_Head(link); }
};

// Moves link into the watcher list of object on behalf of owner and returns that list. The link is
// first taken out of any list it stands in; with a null object it is left free and null is returned.
WatcherListClass* Attach_Observer_Link(ObserverRootClass* owner, ObjectObserverLinkClass* link,
                                       ClientObjectInterface* object);
