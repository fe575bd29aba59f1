/*
 * Wraps the system's IPv4 socket calls so that callers see host-order addresses and NET_* codes
 * instead of sockaddr structures and errno. Addresses go down through Make_Address and come back
 * through Split_Address; failures pass from errno through Last_Error to Map_Error, so errno has to
 * be read before another system call replaces it. Open_Datagram switches on the error queue that
 * Receive_From later reads through Take_Port_Unreachable. Wait takes its time from the kernel
 * layer's clock.
 */
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace plat::net {

namespace {

sockaddr_in Make_Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// Either output may be null when the caller has no use for it, as Resolve_Host does with the port.
void Split_Address(const sockaddr_in& a, uint32_t* address, uint16_t* port) {
  if (address != nullptr) *address = ntohl(a.sin_addr.s_addr);
  if (port != nullptr) *port = ntohs(a.sin_port);
}

// The oldest unreachable-port notice of the socket's error queue; true with the peer that refused.
// Other queued errors are taken and dropped.
bool Take_Port_Unreachable(SocketHandle socket, uint32_t* address, uint16_t* port) {
  // Each successful recvmsg removes one notice, so the loop moves on through the queue; the bound
  // keeps it finite when new errors arrive as fast as they are taken.
  for (int tries = 0; tries < 16; ++tries) {
    sockaddr_in offender{};
    uint8_t data[64];
    iovec io{data, sizeof data};
    alignas(cmsghdr) uint8_t control[512];
    msghdr message{};
    // For an error-queue read the kernel puts here the address the failed datagram was sent to,
    // which is the peer to report.
    message.msg_name = &offender;
    message.msg_namelen = sizeof offender;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // An empty queue ends the search here. The failure overwrites errno, so a caller must have
    // saved its own error first.
    if (recvmsg(socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
      sock_extended_err error{};
      // The bytes are copied out because the control data need not be aligned for this structure.
      std::memcpy(&error, CMSG_DATA(c), sizeof error);
      if (error.ee_errno == ECONNREFUSED && message.msg_namelen >= sizeof(sockaddr_in)) {
        Split_Address(offender, address, port);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int Map_Error(int e, bool datagram) {
  switch (e) {
    case 0:
      return NET_OK;
    case EINTR:
      return NET_INTERRUPTED;
    case EBADF:
      return NET_BAD_HANDLE;
    case EINVAL:
      return NET_INVALID;
    // On Linux both names have the same value and a second case label would not compile, so it is
    // added only where they differ.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return NET_WOULD_BLOCK;
    case EINPROGRESS:
      return NET_IN_PROGRESS;
    case EALREADY:
      return NET_ALREADY;
    case ENOTSOCK:
      return NET_NOT_SOCKET;
    case ECONNRESET:
    case EPIPE:
      return NET_RESET;
    case EISCONN:
      return NET_IS_CONNECTED;
    case ENOTCONN:
      return datagram ? NET_ERROR : NET_RESET;
    case ETIMEDOUT:
      return NET_TIMED_OUT;
    case ECONNREFUSED:
      return NET_REFUSED;
    default:
      return NET_ERROR;
  }
}

int Last_Error(bool datagram) { return Map_Error(errno, datagram); }

namespace {

// Small writes leave at once instead of waiting for the peer's acknowledgement of earlier ones.
void No_Delay(int s) {
  const int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

SocketHandle Open_Stream() {
  // Setting both flags at creation leaves no moment in which another thread's fork and exec could
  // inherit the descriptor.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return INVALID_SOCKET_HANDLE;
  No_Delay(s);
  return s;
}

SocketHandle Open_Datagram() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return INVALID_SOCKET_HANDLE;
  const int on = 1;
  // With this option an unconnected UDP socket also fails later calls with ECONNREFUSED after an
  // ICMP port-unreachable; the retry in Send_To deals with that.
  setsockopt(s, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  return s;
}

bool Set_Non_Blocking(SocketHandle socket) {
  // The present flags are read first so that adding O_NONBLOCK leaves the others set.
  const int flags = fcntl(socket, F_GETFL, 0);
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool Set_Reuse_Address(SocketHandle socket) {
  const int on = 1;
  return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

namespace {

bool Set_Buffer(SocketHandle socket, int option, int bytes) {
  if (bytes < 0) return false;
  if (setsockopt(socket, SOL_SOCKET, option, &bytes, sizeof bytes) != 0) return false;
  // The system clamps silently: the size only counts when the socket kept at least that much.
  int granted = 0;
  // Linux doubles the size it is given to cover its own overhead and reports the doubled figure:
  // 65536, when within the limit, reads back as 131072 and passes.
  socklen_t length = sizeof granted;
  return getsockopt(socket, SOL_SOCKET, option, &granted, &length) == 0 && granted >= bytes;
}

}  // namespace

bool Set_Receive_Buffer(SocketHandle socket, int bytes) { return Set_Buffer(socket, SO_RCVBUF, bytes); }
bool Set_Send_Buffer(SocketHandle socket, int bytes) { return Set_Buffer(socket, SO_SNDBUF, bytes); }

int Bind(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = Make_Address(address, port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? NET_OK : Last_Error();
}

int Listen(SocketHandle socket, int backlog) { return listen(socket, backlog) == 0 ? NET_OK : Last_Error(); }

SocketHandle Accept(SocketHandle socket, uint32_t* peer_address, uint16_t* peer_port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  int s;
  do {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    s = accept4(socket, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) return INVALID_SOCKET_HANDLE;
  No_Delay(s);
  Split_Address(a, peer_address, peer_port);
  return s;
}

void Close(SocketHandle socket) {
  // close is not repeated after an interruption: Linux has already released the number, and a
  // second call could close a descriptor just given to another thread.
  if (socket != INVALID_SOCKET_HANDLE) close(socket);
}

int Connect(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = Make_Address(address, port);
  // Not repeated on EINTR, unlike Send: an interrupted connect carries on in the background, and a
  // second call would only report that one is under way.
  if (connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return NET_OK;
  return Last_Error();
}

int Connect_Status(SocketHandle socket) {
  pollfd p{socket, POLLOUT, 0};
  // A zero time-out only looks. The check must precede SO_ERROR, which also reads 0 while the
  // connect is still running and would pass for success.
  const int ready = poll(&p, 1, 0);
  if (ready < 0) return Last_Error();
  if (ready == 0) return NET_IN_PROGRESS;
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR clears it, so a failure's code is delivered once and the caller has to act on
  // it.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Last_Error();
  return Map_Error(error);
}

int Send(SocketHandle socket, const void* bytes, int count) {
  // A negative count would turn into a huge size in the cast below.
  if (count < 0) return NET_INVALID;
  ssize_t sent;
  do {
    sent = send(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return sent >= 0 ? static_cast<int>(sent) : Last_Error();
}

int Receive(SocketHandle socket, void* buffer, int count, bool peek) {
  if (count < 0) return NET_INVALID;
  ssize_t got;
  do {
    // MSG_DONTWAIT keeps this call from blocking whatever the socket's own mode is.
    got = recv(socket, buffer, static_cast<size_t>(count), MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
  } while (got < 0 && errno == EINTR);
  return got >= 0 ? static_cast<int>(got) : Last_Error();
}

int Send_To(SocketHandle socket, const void* bytes, int count, uint32_t address, uint16_t port) {
  if (count < 0) return NET_INVALID;
  const sockaddr_in a = Make_Address(address, port);
  ssize_t sent;
  int tries = 0;
  // Interruptions do not count as tries. Refusals do: the first three repeat the call, and a
  // fourth makes ++tries < 4 false, so NET_REFUSED is returned.
  do {
    sent = sendto(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a),
                  sizeof a);
    // A refusal of an earlier datagram is reported by the next call and stays in the error queue for
    // Receive_From; this datagram was not sent, so it goes again.
  } while (sent < 0 && (errno == EINTR || (errno == ECONNREFUSED && ++tries < 4)));
  return sent >= 0 ? static_cast<int>(sent) : Last_Error(true);
}

int Receive_From(SocketHandle socket, void* buffer, int count, uint32_t* address, uint16_t* port) {
  if (count < 0) return NET_INVALID;
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ssize_t got;
  do {
    // Without flags the call follows the socket's own mode. A datagram longer than count is cut to
    // fit, and the result is the cut length; 0 is a valid empty datagram.
    got = recvfrom(socket, buffer, static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&a), &length);
  } while (got < 0 && errno == EINTR);
  if (got >= 0) {
    Split_Address(a, address, port);
    return static_cast<int>(got);
  }
  // Saved now because reading the error queue overwrites errno. The queue is consulted after any
  // failure, so even NET_WOULD_BLOCK becomes NET_RESET when a notice is waiting, for instance one
  // whose pending error Send_To has already consumed.
  const int code = Last_Error(true);
  // A refused datagram: Linux names the peer in the error queue only.
  if (Take_Port_Unreachable(socket, address, port)) return NET_RESET;
  return code;
}

int Wait(WaitEntry* entries, int count, int timeout_ms) {
  if (count < 0 || count > MAX_WAIT_SOCKETS || (count > 0 && entries == nullptr)) return NET_INVALID;
  pollfd polls[MAX_WAIT_SOCKETS];
  for (int i = 0; i < count; ++i) {
    // poll skips negative descriptors, so an entry left at INVALID_SOCKET_HANDLE stays at Ready 0.
    polls[i].fd = entries[i].Socket;
    polls[i].events = static_cast<short>(((entries[i].Want & WAIT_READ) ? POLLIN : 0) |
                                         ((entries[i].Want & WAIT_WRITE) ? POLLOUT : 0));
    polls[i].revents = 0;
    entries[i].Ready = 0;
  }
  const bool manual = plat::Is_Manual_Clock();
  const uint32_t start = plat::timeGetTime();
  int ready;
  for (;;) {
    int wait = timeout_ms;
    if (manual) {
      wait = 0;
    } else if (timeout_ms > 0) {
      // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms spent,
      // so a 100 ms wait goes on for 68.
      const uint32_t spent = plat::timeGetTime() - start;
      wait = spent >= static_cast<uint32_t>(timeout_ms) ? 0 : timeout_ms - static_cast<int>(spent);
    }
    ready = poll(polls, static_cast<nfds_t>(count), wait);
    if (ready >= 0 || errno != EINTR) break;
  }
  if (ready < 0) return Last_Error();
  if (ready == 0) {
    // The sockets are not polled again after the sleep; what arrives meanwhile is found by the
    // next Wait. A zero time-out leaves the clock alone.
    if (manual && timeout_ms != 0) plat::Sleep_Ms(timeout_ms > 0 ? uint32_t(timeout_ms) : 1000u);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    const short r = polls[i].revents;
    // Bits combine: a peer that hung up with data still queued can give WAIT_READ and WAIT_ERROR
    // together, 5.
    entries[i].Ready = static_cast<uint8_t>(((r & POLLIN) ? WAIT_READ : 0) | ((r & POLLOUT) ? WAIT_WRITE : 0) |
                                            ((r & (POLLERR | POLLHUP | POLLNVAL)) ? WAIT_ERROR : 0));
  }
  return ready;
}

bool Parse_Dotted(const char* text, uint32_t* address) {
  if (text == nullptr) return false;
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  if (address != nullptr) *address = ntohl(a.s_addr);
  return true;
}

std::string Format_Dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  const in_addr a{htonl(address)};
  return inet_ntop(AF_INET, &a, text, sizeof text) != nullptr ? text : "0.0.0.0";
}

bool Resolve_Host(const char* name, uint32_t* address, std::string* official_name) {
  if (name == nullptr || name[0] == '\0') return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    Split_Address(*reinterpret_cast<const sockaddr_in*>(a->ai_addr), address, nullptr);
    // getaddrinfo sets the canonical name on the first entry only, hence found and not a.
    if (official_name != nullptr) *official_name = found->ai_canonname != nullptr ? found->ai_canonname : name;
    ok = true;
    break;
  }
  freeaddrinfo(found);
  return ok;
}

std::string Host_Name() {
  char name[256] = {};
  // The last byte stays zero, so a name cut to fit is still terminated.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

bool Get_Local(SocketHandle socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) return false;
  Split_Address(a, address, port);
  return true;
}

// Fails on a socket that has no connected peer; the outputs are written only on success.
bool Get_Peer(SocketHandle socket, uint32_t* address, uint16_t* port) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET) return false;
  Split_Address(a, address, port);
  return true;
}

}  // namespace plat::net
