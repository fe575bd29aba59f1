#pragma once
// Sockets of the program on POSIX: what the online library's TCP and UDP layers and the connections
// call instead of the operating system. Everything above platform/ reaches the network through
// these calls. Addresses are IPv4 in host byte order and ports in host order; the layer converts.
//
// Results
//   Calls that can fail answer a library code: 0 or a byte count on success, else one of the NET_*
//   codes below, mapped from the operating system's error (Map_Error). Calls that make something
//   (sockets) answer INVALID_SOCKET_HANDLE and leave the code for Last_Error.
//
// Sockets
//   Open_Stream         a TCP socket, non-blocking. Stream sockets (also accepted ones) send small
//                       writes at once rather than holding them until earlier bytes are acknowledged,
//                       so a peer sees every write without a real-time delay.
//   Open_Datagram       a UDP socket, blocking until Set_Non_Blocking; it reports unreachable
//                       peers (below).
//   Set_Non_Blocking    true when the socket is now non-blocking.
//   Set_Reuse_Address   lets a listening socket take a port whose earlier connections linger.
//   Set_Receive_Buffer, Set_Send_Buffer
//                       asks for a buffer size; true when the socket accepted it and keeps at least
//                       that many bytes (the system may grant more, never less).
//   Bind                to an address and port (0 = any); then Get_Local tells what was chosen.
//   Listen              starts listening with the given backlog.
//   Accept              one waiting connection, made non-blocking, with its peer; INVALID when none
//                       waits (Last_Error then NET_WOULD_BLOCK).
//   Close               closes; the handle is dead afterwards. INVALID is ignored.
//
// Stream traffic
//   Connect             starts a connect: 0 when it is made at once, NET_IN_PROGRESS while it runs
//                       (then Wait for writing and ask Connect_Status), or the failure's code.
//   Connect_Status      how a started connect ended, read from the socket's pending error
//                       (SO_ERROR): 0 connected, NET_IN_PROGRESS still running, else the failure.
//                       A failed connect also polls writable, so writability alone proves nothing.
//   Send                bytes sent (possibly fewer than offered), or a code; never raises SIGPIPE: a
//                       peer that has gone answers NET_RESET.
//   Receive             bytes received, 0 when the peer closed, or a code (NET_WOULD_BLOCK: nothing
//                       waits). With peek the bytes stay queued.
//
// Datagram traffic
//   Send_To             bytes sent or a code; interrupted calls are retried, and so are calls that
//                       only report the refusal of an earlier datagram (Receive_From tells of it).
//   Receive_From        one datagram: its length and sender, or a code. An earlier datagram that
//                       found its peer's port closed is reported once, in order, as NET_RESET with
//                       that peer as the sender (taken from the socket's error queue, which Linux
//                       fills for datagram sockets only when asked; Open_Datagram asks).
//
// Waiting
//   Wait                polls up to MAX_WAIT_SOCKETS sockets for reading and/or writing (and always
//                       for errors) for up to timeout_ms (-1 = no limit); fills each entry's Ready
//                       bits and answers how many are ready, 0 on time-out, or a code. Interrupted
//                       waits go on with the time left. While the kernel's manual clock is on, the
//                       wait looks once without blocking and, when nothing is ready, sleeps the
//                       time-out through the kernel's Sleep_Ms, which moves the manual clock instead
//                       when called by the thread that drives it (a wait without limit counts as one
//                       second): time follows the clock that the test drives.
//
// Names
//   Parse_Dotted        a strict dotted IPv4 address ("10.0.0.1"); false for anything else
//                       ("1host.example", "10.1", "300.1.1.1").
//   Format_Dotted       the dotted text of an address.
//   Resolve_Host        looks a name up (IPv4 only): the first address and the official
//                       (canonical) name; false when the name is unknown.
//   Host_Name           the machine's name; empty when unknown.
//   Get_Local, Get_Peer the socket's own or its peer's address and port; false on failure.
//
// Error codes (Map_Error), as the library's callers test them: interrupted -10, bad handle -8,
// invalid argument -14, would block -13, in progress -3, already in progress -4, not a socket -11,
// reset -16 (also a broken pipe), is connected -2, not connected -16 for streams and -1 for
// datagrams, timed out -15, refused -9, anything else -1. -7 is the datagram layer's own code for a
// zero address or port.
//
// Threads: the calls keep no state of their own (Wait reads the kernel's clock), so several threads
// may use different sockets at once.

#include <cstdint>
#include <string>

namespace plat::net {

using SocketHandle = int;
constexpr SocketHandle INVALID_SOCKET_HANDLE = -1;

constexpr int NET_OK = 0;
constexpr int NET_ERROR = -1;
constexpr int NET_IS_CONNECTED = -2;
constexpr int NET_IN_PROGRESS = -3;
constexpr int NET_ALREADY = -4;
constexpr int NET_NO_ADDRESS = -7;
constexpr int NET_BAD_HANDLE = -8;
constexpr int NET_REFUSED = -9;
constexpr int NET_INTERRUPTED = -10;
constexpr int NET_NOT_SOCKET = -11;
constexpr int NET_WOULD_BLOCK = -13;
constexpr int NET_INVALID = -14;
constexpr int NET_TIMED_OUT = -15;
constexpr int NET_RESET = -16;

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;
constexpr int MAX_WAIT_SOCKETS = 64;

// The library code of an errno value; datagram sockets take "not connected" as -1.
int Map_Error(int errno_value, bool datagram = false);
// The code of the calling thread's last failed call.
int Last_Error(bool datagram = false);

SocketHandle Open_Stream();
SocketHandle Open_Datagram();
bool Set_Non_Blocking(SocketHandle socket);
bool Set_Reuse_Address(SocketHandle socket);
bool Set_Receive_Buffer(SocketHandle socket, int bytes);
bool Set_Send_Buffer(SocketHandle socket, int bytes);
int Bind(SocketHandle socket, uint32_t address, uint16_t port);
int Listen(SocketHandle socket, int backlog);
SocketHandle Accept(SocketHandle socket, uint32_t* peer_address, uint16_t* peer_port);
void Close(SocketHandle socket);

int Connect(SocketHandle socket, uint32_t address, uint16_t port);
int Connect_Status(SocketHandle socket);
int Send(SocketHandle socket, const void* bytes, int count);
int Receive(SocketHandle socket, void* buffer, int count, bool peek = false);

int Send_To(SocketHandle socket, const void* bytes, int count, uint32_t address, uint16_t port);
int Receive_From(SocketHandle socket, void* buffer, int count, uint32_t* address, uint16_t* port);

constexpr uint8_t WAIT_READ = 1;
constexpr uint8_t WAIT_WRITE = 2;
constexpr uint8_t WAIT_ERROR = 4;  // only in Ready: the socket has failed or its peer hung up

struct WaitEntry {
  SocketHandle Socket = INVALID_SOCKET_HANDLE;
  uint8_t Want = 0;   // WAIT_READ and/or WAIT_WRITE
  uint8_t Ready = 0;  // filled by Wait
};
int Wait(WaitEntry* entries, int count, int timeout_ms);

bool Parse_Dotted(const char* text, uint32_t* address);
std::string Format_Dotted(uint32_t address);
bool Resolve_Host(const char* name, uint32_t* address, std::string* official_name);
std::string Host_Name();
bool Get_Local(SocketHandle socket, uint32_t* address, uint16_t* port);
bool Get_Peer(SocketHandle socket, uint32_t* address, uint16_t* port);

}  // namespace plat::net
