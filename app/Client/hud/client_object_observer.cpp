#include "app/Client/hud/client_object_observer.h"

#include "base/report/debug_report.h"

ClientObjectObserverClass::~ClientObjectObserverClass() {
  // The node unlinks itself as it goes; an idle observer touches no list.
  if (Link.Is_Linked()) Link.Unlink();
  Object = nullptr;
}

void ClientObjectObserverClass::Client_Object_Destroyed(ObjectObserverLinkClass* /*link*/) {
  On_Client_Object_Destroyed();
  Observe(nullptr);
}

void ClientObjectObserverClass::Observe(ClientObjectInterface* object) {
  Object = object;
  Attach_Observer_Link(this, &Link, object);
  // An object without a watcher list cannot be watched: stay idle rather than keep a pointer unwatched.
  if (object != nullptr && !Link.Is_Linked()) Object = nullptr;
}

int Observer_Forward_Destroyed_To_Owner(ObservedObjectOwner* owner) {
  FAIL_IF(!owner);
  if (owner != nullptr) owner->Set_Observed_Object(nullptr);
  return 0;
}
