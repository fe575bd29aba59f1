// The sockets stand-in on the loopback address: connects that succeed and fail (told apart by the
// pending error, not by writability), stream traffic and the peer's close, refused datagrams coming back
// as reset notices with the peer's address, waits that follow the manual clock, names and error codes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/net/net.h"

namespace {

namespace net = plat::net;

// A listener on a port the system picks: binding to port 0 asks for a free one and Get_Local reads
// back which it was. The checks are EXPECT because gtest's ASSERT macros return from the function
// and cannot be used in a constructor. The destructor closes the handle, so a copy would close it
// twice.
struct Listening {
  net::SocketHandle Socket = net::INVALID_SOCKET_HANDLE;
  uint16_t Port = 0;
  Listening() {
    Socket = net::Open_Stream();
    EXPECT_NE(Socket, net::INVALID_SOCKET_HANDLE);
    EXPECT_EQ(net::Bind(Socket, net::LOOPBACK_ADDRESS, 0), net::NET_OK);
    EXPECT_EQ(net::Listen(Socket, 4), net::NET_OK);
    EXPECT_TRUE(net::Get_Local(Socket, nullptr, &Port));
  }
  ~Listening() { net::Close(Socket); }
};

// A port on which nothing listens: bound once and closed again.
uint16_t Closed_Port(bool datagram) {
  // The kind of socket matters: stream and datagram ports are separate number spaces, so the port
  // has to be freed in the one the caller will aim at.
  const net::SocketHandle s = datagram ? net::Open_Datagram() : net::Open_Stream();
  EXPECT_EQ(net::Bind(s, net::LOOPBACK_ADDRESS, 0), net::NET_OK);
  uint16_t port = 0;
  net::Get_Local(s, nullptr, &port);
  net::Close(s);
  return port;
}

TEST(NetTest, StreamConnectTrafficAndClose) {
  Listening server;
  const net::SocketHandle client = net::Open_Stream();
  const int started = net::Connect(client, net::LOOPBACK_ADDRESS, server.Port);
  // A non-blocking connect on loopback may finish at once or still be under way, and both are
  // fine. The wait below serves both cases, since a connected socket is writable too.
  ASSERT_TRUE(started == net::NET_OK || started == net::NET_IN_PROGRESS) << started;
  net::WaitEntry wait{client, net::WAIT_WRITE, 0};
  ASSERT_EQ(net::Wait(&wait, 1, 1000), 1);
  EXPECT_EQ(net::Connect_Status(client), net::NET_OK);

  uint32_t peer_address = 0;
  uint16_t peer_port = 0;
  // No wait is needed before this call: the client's connect has completed, so the connection is
  // already in the listener's queue.
  const net::SocketHandle accepted = net::Accept(server.Socket, &peer_address, &peer_port);
  ASSERT_NE(accepted, net::INVALID_SOCKET_HANDLE);
  EXPECT_EQ(peer_address, net::LOOPBACK_ADDRESS);
  uint16_t client_port = 0;
  ASSERT_TRUE(net::Get_Local(client, nullptr, &client_port));
  // Matching ports prove that the accepted socket is the other end of this client and not some
  // other connection.
  EXPECT_EQ(peer_port, client_port);
  // Nothing else waits to be accepted.
  EXPECT_EQ(net::Accept(server.Socket, nullptr, nullptr), net::INVALID_SOCKET_HANDLE);
  EXPECT_EQ(net::Last_Error(), net::NET_WOULD_BLOCK);

  char buffer[16] = {};
  // The accepted socket must not block either: with nothing sent yet, the call answers at once
  // instead of hanging the test.
  EXPECT_EQ(net::Receive(accepted, buffer, sizeof buffer), net::NET_WOULD_BLOCK);
  EXPECT_EQ(net::Send(client, "hello", 5), 5);
  EXPECT_EQ(net::Receive(accepted, buffer, 1, true), 1);  // a peek leaves the byte queued
  // All 5 bytes arrive, including the 'h' the peek has already returned.
  EXPECT_EQ(net::Receive(accepted, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");

  // The peer's close reads as 0; writing to it afterwards is a reset, never a signal.
  net::Close(client);
  EXPECT_EQ(net::Receive(accepted, buffer, sizeof buffer), 0);
  int code = 0;
  // The first send after the close can still succeed, because the peer's reset only comes back in
  // answer to it; a later one then fails. The loop stops at the first negative code and gives up
  // after 4 tries. Whether the system says ECONNRESET or EPIPE makes no difference, as Map_Error
  // gives both the same code.
  for (int i = 0; i < 4 && code >= 0; ++i) code = net::Send(accepted, "x", 1);
  EXPECT_EQ(code, net::NET_RESET);
  net::Close(accepted);
}

TEST(NetTest, RefusedConnectEndsWithItsCodeThoughItPollsWritable) {
  const uint16_t port = Closed_Port(false);
  const net::SocketHandle client = net::Open_Stream();
  const int started = net::Connect(client, net::LOOPBACK_ADDRESS, port);
  // The refusal may come from Connect itself or only later as the socket's pending error,
  // depending on the system's timing; either way the code has to be the same.
  if (started == net::NET_IN_PROGRESS) {
    net::WaitEntry wait{client, net::WAIT_WRITE, 0};
    ASSERT_EQ(net::Wait(&wait, 1, 1000), 1);
    EXPECT_NE(wait.Ready & net::WAIT_WRITE, 0);  // a failed connect looks writable too
    EXPECT_EQ(net::Connect_Status(client), net::NET_REFUSED);
  } else {
    EXPECT_EQ(started, net::NET_REFUSED);
  }
  net::Close(client);
}

TEST(NetTest, RefusedDatagramsComeBackOnceEachWithTheirPeer) {
  const net::SocketHandle socket = net::Open_Datagram();
  ASSERT_EQ(net::Bind(socket, net::LOOPBACK_ADDRESS, 0), net::NET_OK);
  // Without this the last Receive_From on the empty queue would wait instead of answering
  // NET_WOULD_BLOCK.
  ASSERT_TRUE(net::Set_Non_Blocking(socket));
  const uint16_t first = Closed_Port(true);
  const uint16_t second = Closed_Port(true);
  ASSERT_EQ(net::Send_To(socket, "a", 1, net::LOOPBACK_ADDRESS, first), 1);
  // Has to succeed although the refusal of the first datagram may already be pending on the
  // socket; an earlier peer's error must not be charged to this send.
  ASSERT_EQ(net::Send_To(socket, "b", 1, net::LOOPBACK_ADDRESS, second), 1);
  char buffer[8];
  uint32_t address = 0;
  uint16_t port = 0;
  // The notice fills in the address and port the refused datagram was sent to, which is how a
  // caller with many peers on one socket tells which one is gone. Notices come in the order of the
  // sends.
  EXPECT_EQ(net::Receive_From(socket, buffer, sizeof buffer, &address, &port), net::NET_RESET);
  EXPECT_EQ(address, net::LOOPBACK_ADDRESS);
  EXPECT_EQ(port, first);
  EXPECT_EQ(net::Receive_From(socket, buffer, sizeof buffer, &address, &port), net::NET_RESET);
  EXPECT_EQ(port, second);
  // Two sends gave two notices; a third call finds nothing, so a refusal is not reported twice.
  EXPECT_EQ(net::Receive_From(socket, buffer, sizeof buffer, &address, &port), net::NET_WOULD_BLOCK);

  // A datagram that arrives is delivered with its sender.
  const net::SocketHandle other = net::Open_Datagram();
  ASSERT_EQ(net::Bind(other, net::LOOPBACK_ADDRESS, 0), net::NET_OK);
  uint16_t own_port = 0, other_port = 0;
  net::Get_Local(socket, nullptr, &own_port);
  net::Get_Local(other, nullptr, &other_port);
  ASSERT_EQ(net::Send_To(other, "data", 4, net::LOOPBACK_ADDRESS, own_port), 4);
  // The same output arguments now carry the sender, so a caller must look at the result first to
  // know what they mean.
  EXPECT_EQ(net::Receive_From(socket, buffer, sizeof buffer, &address, &port), 4);
  EXPECT_EQ(port, other_port);
  EXPECT_TRUE(net::Set_Receive_Buffer(socket, 16384));
  EXPECT_TRUE(net::Set_Send_Buffer(socket, 16384));
  EXPECT_FALSE(net::Set_Receive_Buffer(socket, 1 << 30));  // clamped by the system: not taken
  net::Close(other);
  net::Close(socket);
}

TEST(NetTest, WaitsFollowTheManualClock) {
  const net::SocketHandle socket = net::Open_Datagram();
  ASSERT_EQ(net::Bind(socket, net::LOOPBACK_ADDRESS, 0), net::NET_OK);
  // From here to the switch back there are only EXPECT checks. A failed ASSERT would leave the
  // test early, with the manual clock still on for the tests that follow.
  plat::Set_Manual_Clock(true, 5000);
  net::WaitEntry wait{socket, net::WAIT_READ, 0};
  // Nothing arrives, so the wait runs out and moves the clock from 5000 to 5000 + 1500 = 6500.
  EXPECT_EQ(net::Wait(&wait, 1, 1500), 0);
  EXPECT_EQ(plat::timeGetTime(), 6500u);  // no real sleep: the clock moved by the time-out
  // A time-out of 0 only polls and must not move the clock.
  EXPECT_EQ(net::Wait(&wait, 1, 0), 0);
  EXPECT_EQ(plat::timeGetTime(), 6500u);
  // Something ready answers at once and leaves the clock.
  net::WaitEntry writable{socket, net::WAIT_WRITE, 0};
  EXPECT_EQ(net::Wait(&writable, 1, 2000), 1);
  EXPECT_EQ(writable.Ready & net::WAIT_WRITE, net::WAIT_WRITE);
  EXPECT_EQ(plat::timeGetTime(), 6500u);
  plat::Set_Manual_Clock(false);
  // The count is rejected before the entries matter: the pointer is null here, and the result is
  // an error code, not a time-out's 0.
  EXPECT_EQ(net::Wait(nullptr, net::MAX_WAIT_SOCKETS + 1, 0), net::NET_INVALID);
  net::Close(socket);
}

TEST(NetTest, DottedAddressesAndNames) {
  struct Case {
    const char* Text;
    bool Ok;
    uint32_t Address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001u}, {"10.9.8.7", true, 0x0A090807u}, {"255.255.255.255", true, 0xFFFFFFFFu},
      {"1host.example", false, 0},      {"3com.example", false, 0},      {"10.1", false, 0},
      {"300.1.1.1", false, 0},          {"", false, 0},                  {"1.2.3.4 ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    uint32_t address = 0;
    EXPECT_EQ(net::Parse_Dotted(c.Text, &address), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(address, c.Address);
    }
  }
  EXPECT_EQ(net::Format_Dotted(0x0A090807u), "10.9.8.7");
  uint32_t address = 0;
  std::string official;
  ASSERT_TRUE(net::Resolve_Host("localhost", &address, &official));
  EXPECT_EQ(address >> 24, 127u);
  EXPECT_FALSE(official.empty());
  EXPECT_FALSE(net::Resolve_Host("", &address, &official));
  // The .invalid domain is reserved so that no name in it ever resolves.
  EXPECT_FALSE(net::Resolve_Host("no-such-host.invalid", &address, &official));
  EXPECT_FALSE(net::Host_Name().empty());
}

TEST(NetTest, ErrorCodesOfTheLibrary) {
  struct Case {
    int Errno;
    int Stream;
    int Datagram;
  };
  // The codes are written as numbers, so renumbering the library's constants fails here. ENOTCONN
  // is the one row whose columns differ: on a stream it counts as a reset (-16), on a datagram
  // socket it gives -1, the same as ENOMEM.
  const Case cases[] = {
      {0, 0, 0},          {EINTR, -10, -10},        {EBADF, -8, -8},        {EINVAL, -14, -14},
      {EAGAIN, -13, -13}, {EINPROGRESS, -3, -3},    {EALREADY, -4, -4},     {ENOTSOCK, -11, -11},
      {ECONNRESET, -16, -16}, {EPIPE, -16, -16},    {EISCONN, -2, -2},      {ENOTCONN, -16, -1},
      {ETIMEDOUT, -15, -15},  {ECONNREFUSED, -9, -9}, {ENOMEM, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Errno);
    EXPECT_EQ(net::Map_Error(c.Errno, false), c.Stream);
    EXPECT_EQ(net::Map_Error(c.Errno, true), c.Datagram);
  }
}

}  // namespace
