#pragma once
// What the world services need of the session's client objects, of the table that holds them and of
// the session clock. The client objects and the space client fill these interfaces; the services take
// them as constructor arguments (a mount part its owner, an observer or a buff icon its client), so
// nothing here waits for a hook to be installed.

#include <cstdint>

#include "engine/math/matrix3x4.h"

class RenderObjClass;
class WatcherListClass;
class MountableObjectClass;
class WorldClientInterface;

class ClientObjectInterface {
 public:
  virtual ~ClientObjectInterface() = default;

  virtual int32_t Get_Game_ID() const = 0;
  // The object kind (29: a part fixed to a larger object).
  virtual int Get_Object_Kind() const = 0;
  // The render object with one reference added for the caller, or null.
  virtual RenderObjClass* Get_Render_Obj() = 0;
  // The object's size value (its scale); Set_Scale stores it.
  virtual float Get_Scale() const = 0;
  virtual void Set_Scale(float scale) = 0;
  // The object's world transform at the client's current time.
  virtual Matrix3x4 Get_Transform() = 0;
  // The list of the objects that watch this one, made empty on first use; the object deletes it
  // when it goes away, which tells every watcher.
  virtual WatcherListClass* Get_Watcher_List() = 0;
  // The object's mount part, or null when it carries none.
  virtual MountableObjectClass* Get_Mount_Part() = 0;
  // The session the object belongs to (may be null for an object outside any session).
  virtual WorldClientInterface* Get_Client() = 0;
};

class WorldClientInterface {
 public:
  virtual ~WorldClientInterface() = default;

  // The client object with that game id, or null.
  virtual ClientObjectInterface* Find_Object(int32_t game_id) = 0;
  // Takes the object with that game id out of the table and deletes it; false when the table does
  // not hold it (the object is then left alone).
  virtual bool Remove_Object(int32_t game_id) = 0;
  // The client's current time: milliseconds of the program clock, wrapping at 32 bits.
  virtual uint32_t Get_Client_Time() const = 0;
};
