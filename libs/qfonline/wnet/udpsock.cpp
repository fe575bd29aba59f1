/*
 * Sends and receives datagrams through one socket handle, which Bind must open first: until then
 * sends and receives answer an error code and Wait answers 0. Results of the net layer are passed
 * on as they are, except that a reset becomes a zero-length result naming the peer, by way of
 * ResetList. The traffic hook is shared by all sockets of the process and is called only after a
 * successful transfer.
 */
#include "libs/qfonline/wnet/udpsock.h"

#include <cstdio>

namespace net = plat::net;

namespace {

UDPTrafficHook& Traffic_Hook() {
  static UDPTrafficHook hook = nullptr;
  return hook;
}

}  // namespace

UDPTrafficHook Set_UDP_Traffic_Hook(UDPTrafficHook hook) {
  const UDPTrafficHook previous = Traffic_Hook();
  Traffic_Hook() = hook;
  return previous;
}

UDPSocketClass::~UDPSocketClass() {
  Close();
  ResetList.clear();
}

// Also runs with nothing open, from the first Bind and from the destructor. Clearing the handle
// keeps a later call from using or closing a handle that is no longer ours.
void UDPSocketClass::Close() {
  net::Close(Socket);
  Socket = net::INVALID_SOCKET_HANDLE;
}

// The old socket goes before the new one is made, so a failed Bind leaves the object without a
// socket.
int UDPSocketClass::Bind(uint32_t address, uint16_t port) {
  Close();
  Socket = net::Open_Datagram();
  if (Socket == net::INVALID_SOCKET_HANDLE) return net::Last_Error(true);
  const int code = net::Bind(Socket, address, port);
  if (code != net::NET_OK) {
    Close();
    return code;
  }
  // Read back after binding, because for port 0 the system picks the port only then.
  net::Get_Local(Socket, &BoundAddress, &BoundPort);
  if (!net::Set_Non_Blocking(Socket)) std::fprintf(stderr, "Couldn't set nonblocking mode!\n");
  return net::NET_OK;
}

void UDPSocketClass::Get_Local(uint32_t* address, uint16_t* port) const {
  if (address != nullptr) *address = BoundAddress;
  if (port != nullptr) *port = BoundPort;
}

int UDPSocketClass::Send_To(const void* bytes, int length, uint32_t address, uint16_t port) {
  // Tested before the handle, so a zero address or port gives NET_NO_ADDRESS even when unbound.
  if (address == 0 || port == 0) return net::NET_NO_ADDRESS;
  if (Socket == net::INVALID_SOCKET_HANDLE) return net::NET_BAD_HANDLE;
  const int sent = net::Send_To(Socket, bytes, length, address, port);
  if (sent >= 0 && Traffic_Hook() != nullptr) Traffic_Hook()(1, sent, address, port);
  return sent;
}

int UDPSocketClass::Receive_From(void* buffer, int size, uint32_t* address, uint16_t* port) {
  if (Socket == net::INVALID_SOCKET_HANDLE) return net::NET_BAD_HANDLE;
  uint32_t from_address = 0;
  uint16_t from_port = 0;
  const int got = net::Receive_From(Socket, buffer, size, &from_address, &from_port);
  if (got >= 0) {
    if (address != nullptr) *address = from_address;
    if (port != nullptr) *port = from_port;
    if (Traffic_Hook() != nullptr) Traffic_Hook()(0, got, from_address, from_port);
    return got;
  }
  // A reset queued here also makes a notice due, so the same call answers it with 0 instead of the
  // error code.
  if (got == net::NET_RESET) ResetList.push_back({from_address, from_port});
  const bool notice_due = got == net::NET_RESET || got == net::NET_WOULD_BLOCK || got == net::NET_REFUSED || got == -5;
  if (notice_due && !ResetList.empty()) {
    // A zero-length result with an address: that peer's port was closed.
    const PeerAddress peer = ResetList.front();
    ResetList.pop_front();
    if (address != nullptr) *address = peer.Address;
    if (port != nullptr) *port = peer.Port;
    return 0;
  }
  return got;
}

int UDPSocketClass::Wait(int seconds, int microseconds, const net::SocketHandle* sockets, int count) {
  if (count > net::MAX_WAIT_SOCKETS) count = net::MAX_WAIT_SOCKETS;
  net::WaitEntry entries[net::MAX_WAIT_SOCKETS];
  for (int i = 0; i < count; ++i) {
    entries[i].Socket = sockets[i];
    entries[i].Want = net::WAIT_READ;
  }
  // Wait takes milliseconds, and microseconds round down: 1 and 500000 give 1500, while 0 and 999
  // give 0. Negative seconds give -1 whatever the microseconds are.
  const int timeout = seconds < 0 ? -1 : seconds * 1000 + (microseconds > 0 ? microseconds / 1000 : 0);
  return net::Wait(entries, count, timeout);
}

int UDPSocketClass::Wait(int seconds, int microseconds) {
  if (Socket == net::INVALID_SOCKET_HANDLE) return 0;
  return Wait(seconds, microseconds, &Socket, 1);
}

// The size goes to the current socket only; a later Bind opens a new one, so set it again after
// that.
bool UDPSocketClass::Set_Receive_Buffer(int bytes) {
  return Socket != net::INVALID_SOCKET_HANDLE && net::Set_Receive_Buffer(Socket, bytes);
}

bool UDPSocketClass::Set_Send_Buffer(int bytes) {
  return Socket != net::INVALID_SOCKET_HANDLE && net::Set_Send_Buffer(Socket, bytes);
}
