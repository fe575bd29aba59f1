#pragma once
// The base of the display state that the HUD attaches to a client object from outside (radar colours,
// the screen-edge icon, the star-map icon, navigation-point facts): it remembers the object it belongs
// to and leads to the object's game session. DataBinder (data_binder.h) binds, makes and deletes them.

class ClientClass;
class ClientObjectClass;
class SpaceClientClass;

class ClientObjectDataClass {
 public:
  explicit ClientObjectDataClass(ClientObjectClass* object);
  virtual ~ClientObjectDataClass() = default;
  ClientObjectDataClass(const ClientObjectDataClass&) = delete;
  ClientObjectDataClass& operator=(const ClientObjectDataClass&) = delete;

  ClientObjectClass* Peek_Client_Object() const { return ClientObject; }
  // The session that owns the object; null (reported) without an object, null without a session.
  ClientClass* Get_Client() const;
  // The same session as a space client; null when it is none.
  SpaceClientClass* Get_Space_Client() const;

 private:
  ClientObjectClass* ClientObject;
};
