/*
 * Display data finds its session through the object it belongs to: object, client side, session,
 * then the space-client view of it.
 */
#include "app/Client/hud/co_data.h"

#include "app/Client/session/client.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

ClientObjectDataClass::ClientObjectDataClass(ClientObjectClass* object) : ClientObject(object) {
  const ClientObjectClass* co = object;
  G_ASSERT(co);
}

ClientClass* ClientObjectDataClass::Get_Client() const {
  if (REPORT_IF(!ClientObject)) return nullptr;
  // An object without a client side is an ordinary null result; only a missing object is reported.
  ClientObjectSessionInterface* side = ClientObject->Peek_Client();
  return side != nullptr ? side->Peek_Session() : nullptr;
}

SpaceClientClass* ClientObjectDataClass::Get_Space_Client() const {
  ClientClass* client = Get_Client();
  return client != nullptr ? client->As_Space_Client() : nullptr;
}
