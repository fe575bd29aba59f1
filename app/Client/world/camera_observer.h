#pragma once
// Client-side objects that follow where the viewer is. The space client keeps them in a table keyed
// by a local id and, once every AI step, tells each the main camera's position; one that answers false
// is taken out of the table and destroyed.
//
// ObjectSphereObserverClass adds what a volume tied to a world object needs: it watches one client
// object by game id and keeps the world bounding sphere of that object's model, or of a named
// sub-object of it. When the object goes away the sphere keeps its last value.

#include <cstdint>
#include <optional>
#include <string>

#include "Qflib/listclass.h"
#include "app/Client/world/observer.h"
#include "engine/math/sphere.h"
#include "engine/math/vector3.h"

class ClientObjectInterface;
class ObjectSphereObserverClass;
class CameraPositionObserverClass;
class WorldClientInterface;

// The node by which the table holds an observer; it leaves the table when destroyed.
class CameraObserverNodeClass : public ListNodeClass {
 public:
  explicit CameraObserverNodeClass(CameraPositionObserverClass* observer) : Observer(observer) {}
  CameraPositionObserverClass* Peek_Observer() const { return Observer; }

 private:
  CameraPositionObserverClass* Observer;
};

class CameraPositionObserverClass : public ObserverRootClass {
 public:
  CameraPositionObserverClass(WorldClientInterface* client, int32_t id) : Client(client), ID(id) {}
  CameraPositionObserverClass(const CameraPositionObserverClass&) = delete;
  CameraPositionObserverClass& operator=(const CameraPositionObserverClass&) = delete;
  ~CameraPositionObserverClass() override = default;

  void Client_Object_Destroyed(ObjectObserverLinkClass* /*link*/) override {}
  // Whether to stay in the table; the plain observer leaves at once.
  virtual bool Update_Camera_Position(const Vector3& /*camera_position*/) { return false; }
  virtual ObjectSphereObserverClass* As_Object_Sphere_Observer() { return nullptr; }

  int32_t Get_ID() const { return ID; }
  WorldClientInterface* Peek_Client() const { return Client; }
  bool Is_In_Table() const { return Node.Is_Linked(); }

 private:
  CameraObserverNodeClass Node{this};
  WorldClientInterface* Client;
  int32_t ID;

  friend class CameraObserverTableClass;
};

class ObjectSphereObserverClass : public CameraPositionObserverClass {
 public:
  ObjectSphereObserverClass(WorldClientInterface* client, int32_t id) : CameraPositionObserverClass(client, id) {}

  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override;
  // Refreshes the sphere while the object is there; stays in the table in every case.
  bool Update_Camera_Position(const Vector3& camera_position) override;
  ObjectSphereObserverClass* As_Object_Sphere_Observer() override { return this; }
  // Watches the client's object of that game id (none when the client has none).
  virtual void Set_Object(int32_t game_id);
  virtual void Set_Sphere(const SphereClass& sphere) { Sphere = sphere; }
  // Null forgets the name.
  virtual void Set_Sub_Object_Name(const char* name);

  ClientObjectInterface* Peek_Object() const { return Object; }
  const ObjectObserverLinkClass& Peek_Object_Link() const { return ObjectLink; }
  const SphereClass& Get_Sphere() const { return Sphere; }
  const char* Peek_Sub_Object_Name() const { return SubObjectName ? SubObjectName->c_str() : nullptr; }

 protected:
  void Refresh_Sphere();

 private:
  ClientObjectInterface* Object = nullptr;
  ObjectObserverLinkClass ObjectLink;
  SphereClass Sphere{{0.0f, 0.0f, 0.0f}, 0.0f};
  std::optional<std::string> SubObjectName;
};

// The space client's table of camera position observers; it owns them.
class CameraObserverTableClass {
 public:
  CameraObserverTableClass() = default;
  CameraObserverTableClass(const CameraObserverTableClass&) = delete;
  CameraObserverTableClass& operator=(const CameraObserverTableClass&) = delete;
  ~CameraObserverTableClass();

  // Takes the observer at the tail, filed under its id; false (nothing taken) for null, one standing
  // in a table already, or an id in use.
  bool Add(CameraPositionObserverClass* observer);
  CameraPositionObserverClass* Find(int32_t id) const;
  int Count() const;
  // Tells every observer, in table order, where the camera is; those that answer false are taken out
  // and destroyed.
  void Update_Camera_Position(const Vector3& camera_position);

 private:
  ListClass Nodes;
};
