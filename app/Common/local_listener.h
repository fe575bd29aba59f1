#pragma once
// The registry of listeners of this process, for the "MEMORY" protocol: a server in the same process
// registers a listener under its port, and the connection factory asks it for a connection instead of
// opening a socket. Nothing in this program registers one, so the factory falls through to TCP or UDP.
//
//   Register_Local_Listener    puts the listener under the port; false (nothing changed) when the port
//                              has one already or the listener is null. The caller keeps the listener
//                              and unregisters it before it goes.
//   Unregister_Local_Listener  removes the port's entry when it is that listener.
//   Has_Local_Listener         true when a listener is registered for the port.
//   Connect_Local              the new connection the port's listener makes, or null when none is there.
// Main thread only.

#include <cstdint>
#include <memory>

class ConnectionClass;

class LocalListenerClass {
 public:
  virtual ~LocalListenerClass() = default;
  // A new connection to this listener.
  virtual std::unique_ptr<ConnectionClass> Create_Connection() = 0;
};

bool Register_Local_Listener(int32_t port, LocalListenerClass* listener);
void Unregister_Local_Listener(int32_t port, LocalListenerClass* listener);
bool Has_Local_Listener(int32_t port);
std::unique_ptr<ConnectionClass> Connect_Local(int32_t port);
