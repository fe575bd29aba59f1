#pragma once
// UDPSocketClass: the online library's datagram socket, non-blocking once bound.
//
//   Bind        closes an earlier socket, makes a datagram socket, binds it (address and port in host
//               order, 0 = any) and reads back what was bound; 0 or the library's error code. A socket
//               that cannot be made non-blocking prints "Couldn't set nonblocking mode!\n" to the C
//               error stream.
//   Get_Local   the bound address and port (0xDEADBEEF and 0xDEAD until bound).
//   Send_To     the bytes sent or an error code; -7 for a zero address or port.
//   Receive_From
//               one datagram: its length and sender. A datagram sent earlier to a closed port comes
//               back as a reset notice: the call answers 0 with that peer as the address, once per
//               datagram refused, oldest first. Otherwise the error code (-13: nothing waits).
//   Wait        waits up to the time given for a datagram on this socket (or the ones given): the
//               number ready, 0 on time-out.
//   Set_Receive_Buffer, Set_Send_Buffer
//               true when the socket took the size.
// A process-wide traffic hook (direction 1 sent, 0 received; length, address, port) sees every
// datagram when installed; nothing installs one by default.

#include <cstdint>
#include <deque>

#include "platform/net/net.h"

using UDPTrafficHook = void (*)(int direction, int length, uint32_t address, uint16_t port);
UDPTrafficHook Set_UDP_Traffic_Hook(UDPTrafficHook hook);

class UDPSocketClass {
 public:
  static constexpr uint32_t UNBOUND_ADDRESS = 0xDEADBEEFu;
  static constexpr uint16_t UNBOUND_PORT = 0xDEAD;

  UDPSocketClass() = default;
  ~UDPSocketClass();
  UDPSocketClass(const UDPSocketClass&) = delete;
  UDPSocketClass& operator=(const UDPSocketClass&) = delete;

  int Bind(uint32_t address, uint16_t port);
  void Get_Local(uint32_t* address, uint16_t* port) const;
  int Send_To(const void* bytes, int length, uint32_t address, uint16_t port);
  int Receive_From(void* buffer, int size, uint32_t* address, uint16_t* port);
  int Wait(int seconds, int microseconds);
  static int Wait(int seconds, int microseconds, const plat::net::SocketHandle* sockets, int count);
  bool Set_Receive_Buffer(int bytes);
  bool Set_Send_Buffer(int bytes);

  plat::net::SocketHandle Get_Handle() const { return Socket; }
  int Get_Reset_Count() const { return static_cast<int>(ResetList.size()); }

 private:
  struct PeerAddress {
    uint32_t Address;
    uint16_t Port;
  };

  void Close();

  plat::net::SocketHandle Socket = plat::net::INVALID_SOCKET_HANDLE;
  uint32_t BoundAddress = UNBOUND_ADDRESS;
  uint16_t BoundPort = UNBOUND_PORT;
  std::deque<PeerAddress> ResetList;
};
