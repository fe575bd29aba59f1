/*
 * Keeps one process-wide map from port to listener, through which a connection is made without a
 * socket. Ports are range-checked before they are narrowed to the 16-bit key; otherwise 65536
 * would land on port 0.
 */
#include "app/Common/local_listener.h"

#include <map>

#include "app/Common/connect.h"

namespace {

std::map<uint16_t, LocalListenerClass*>& LocalListenerRegistry() {
  static std::map<uint16_t, LocalListenerClass*> registry;
  return registry;
}

bool Is_Port(int32_t port) { return port >= 0 && port <= 0xFFFF; }

}  // namespace

bool Register_Local_Listener(int32_t port, LocalListenerClass* listener) {
  if (listener == nullptr || !Is_Port(port)) return false;
  // emplace leaves an existing entry alone and then answers false in second.
  return LocalListenerRegistry().emplace(static_cast<uint16_t>(port), listener).second;
}

void Unregister_Local_Listener(int32_t port, LocalListenerClass* listener) {
  if (!Is_Port(port)) return;
  auto it = LocalListenerRegistry().find(static_cast<uint16_t>(port));
  // The listener is compared too, so one whose registration was refused cannot remove the port's
  // holder.
  if (it != LocalListenerRegistry().end() && it->second == listener) LocalListenerRegistry().erase(it);
}

bool Has_Local_Listener(int32_t port) {
  return Is_Port(port) && LocalListenerRegistry().count(static_cast<uint16_t>(port)) != 0;
}

std::unique_ptr<ConnectionClass> Connect_Local(int32_t port) {
  if (!Is_Port(port)) return nullptr;
  auto it = LocalListenerRegistry().find(static_cast<uint16_t>(port));
  return it != LocalListenerRegistry().end() ? it->second->Create_Connection() : nullptr;
}
