#pragma once
// The base of everything that watches one client object (the cockpit's loot and harvest targets, the power
// bars of the player's ship, the scanner, the verb menu, the multi-function display): it keeps a link node in
// the watched object's watcher list, and when the object dies it hears of it before it forgets the object,
// so it never touches a dead one. An observer stands in one list at most.

#include "app/Client/world/observer.h"

class ClientObjectInterface;

class ClientObjectObserverClass : public ObserverRootClass {
 public:
  ClientObjectObserverClass() = default;
  ClientObjectObserverClass(const ClientObjectObserverClass&) = delete;
  ClientObjectObserverClass& operator=(const ClientObjectObserverClass&) = delete;
  // Leaves the list it stands in without calling the hook.
  ~ClientObjectObserverClass() override;

  // The watched object's list tells that the object dies: the hook first (the object is still recorded),
  // then the observer becomes idle.
  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override;
  // Watches the object (moving the link to the head of its list) or, with null, nothing.
  virtual void Observe(ClientObjectInterface* object);
  // What a derived observer does when the watched object dies; nothing here.
  virtual int On_Client_Object_Destroyed() { return 0; }

  ClientObjectInterface* Peek_Object() const { return Object; }
  bool Is_Watching() const { return Object != nullptr; }
  const ObjectObserverLinkClass& Peek_Link() const { return Link; }

 private:
  ClientObjectInterface* Object = nullptr;
  ObjectObserverLinkClass Link;
};

// A window that shows one client object and drops it through its object-setting operation.
class ObservedObjectOwner {
 public:
  virtual void Set_Observed_Object(ClientObjectInterface* object) = 0;

 protected:
  ~ObservedObjectOwner() = default;
};

// The hook of observers embedded in such a window: the window is told to show no object.
int Observer_Forward_Destroyed_To_Owner(ObservedObjectOwner* owner);

// An observer whose hook forwards the death to its owning window.
class OwnerForwardingObserverClass : public ClientObjectObserverClass {
 public:
  explicit OwnerForwardingObserverClass(ObservedObjectOwner* owner) : Owner(owner) {}
  int On_Client_Object_Destroyed() override { return Observer_Forward_Destroyed_To_Owner(Owner); }

 private:
  ObservedObjectOwner* Owner;
};
