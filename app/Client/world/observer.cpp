#include "app/Client/world/observer.h"

#include <algorithm>

#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"

ObserverListClass::ObserverListClass(int capacity) : GrowableVectorClass<ObserverClass*>(capacity > 0 ? capacity : 0) {
  Set_Growth_Step(std::clamp(capacity / 4, 2, 16));
}

ObserverListClass::~ObserverListClass() {
  int num;
  while ((num = Count()) != 0) {
    ObserverClass* observer = (*this)[num - 1];
    observer->Subject_Destroyed(*this);
    if (num > Count()) continue;
    // The observer stayed: report it and drop every entry of it, so it is not called again.
    G_Assert_Failed("num > Observers.Count()", TESS_SOURCE_NAME, __LINE__);
    while (Delete(observer)) {
    }
  }
}

void ObserverListClass::Notify(void* data) {
  for (int i = Count() - 1; i >= 0; --i) {
    // An observer may have taken more than itself out of the list.
    if (i >= Count()) i = Count() - 1;
    if (i < 0) break;
    (*this)[i]->Notify(*this, data);
  }
}

WatcherListClass::~WatcherListClass() {
  // The nodes there are now move to a list of their own and are taken from its head one by one: a
  // node is out of every list and free before its owner hears of it, so the owner may delete it,
  // delete other nodes (they leave the pending list as they go) or attach it elsewhere. Nodes linked
  // into this list during a call are let go by the list teardown without a call.
  ListClass pending;
  while (ListNodeClass* node = First()) pending.Add_Tail(node);
  while (ListNodeClass* node = pending.First()) {
    auto* link = static_cast<ObjectObserverLinkClass*>(node);
    ObserverRootClass* owner = link->Owner;
    link->Unlink();
    link->Owner = nullptr;
    if (owner != nullptr) owner->Client_Object_Destroyed(link);
  }
}

WatcherListClass* Attach_Observer_Link(ObserverRootClass* owner, ObjectObserverLinkClass* link,
                                       ClientObjectInterface* object) {
  if (REPORT_IF(link == nullptr)) return nullptr;
  if (link->Owner != nullptr) {
    link->Unlink();
    link->Owner = nullptr;
  }
  if (object == nullptr) return nullptr;
  WatcherListClass* list = object->Get_Watcher_List();
  if (REPORT_IF(list == nullptr)) return nullptr;
  link->Owner = owner;
  list->Add_Link(link);
  return list;
}
