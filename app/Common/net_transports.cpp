/*
 * Wraps the making of TCP connections, packet logs and statistics in plain functions and enters
 * them, with the local listener functions, in the connection factory's hooks.
 */
#include "app/Common/net_transports.h"

#include "app/Common/connect.h"
#include "app/Common/dbgconn.h"
#include "app/Common/local_listener.h"
#include "app/Common/tcpconn.h"

namespace {

std::unique_ptr<ConnectionClass> Create_TCP(const char* host, int32_t port, bool encrypt) {
  return std::make_unique<TCPConnectionClass>(host, port, encrypt);
}

std::unique_ptr<ConnectionClass> Wrap_File_Log(std::unique_ptr<ConnectionClass>& inner, const char* log_name) {
  return std::make_unique<FileLogConnectionClass>(std::move(inner), log_name);
}

std::unique_ptr<ConnectionClass> Wrap_Statistics(std::unique_ptr<ConnectionClass>& inner) {
  return std::make_unique<DebugConnectionClass>(std::move(inner));
}

}  // namespace

void Install_Network_Transports() {
  // Swapping in empty hooks hands back the current set, so slots not assigned below return
  // unchanged with the second call. Between the two calls the factory has no hooks.
  ConnectionFactoryHooks hooks = Set_Connection_Factory_Hooks(ConnectionFactoryHooks{});
  hooks.Has_Local_Listener = &Has_Local_Listener;
  hooks.Connect_Local = &Connect_Local;
  hooks.Create_TCP = &Create_TCP;
  hooks.Wrap_File_Log = &Wrap_File_Log;
  hooks.Wrap_Statistics = &Wrap_Statistics;
  Set_Connection_Factory_Hooks(hooks);
}
