// The reliable UDP (one connection's two ends, CordCon, over loopback datagram sockets) against ENet
// (Debian's libenet, reliable packets on one channel) and against TCP (the kernel's, over loopback,
// with the stream framing's 4-byte header before each message), in the same run and on the same work:
//   Stream/<bytes>/<count>  one side writes <count> messages of <bytes> bytes; the time ends when the
//                           other side has read all of them in order and the sender holds nothing
//                           unacknowledged (ENet: no reliable data in transit; TCP: all bytes read).
//                           Each writes as its own bound allows: ours as long as the message fits what
//                           a connection keeps for its peer (MAX_OUTGOING_BYTES; a write past it loses
//                           the connection), the rest as the connection takes them back; ENet, which
//                           queues without bound, all at once; TCP as far as the socket takes. Ours
//                           too writes all at once up to 3,679 messages of 1,000 bytes (23,563 of 100).
//   Round_Trip/<bytes>      one message there and one back.
// Every wait for data ends when the connection does (lost, closed, timed out or refused): the run is
// then reported as failed, with what was carried until then, and the program's exit status is 1.
// Both ends run in one thread, serviced in turn without any wait, so that no pacing, sleep or thread
// wake-up is measured: what is timed is each library's own work and its system calls. Our connection
// runs as the program runs it (connection key set: every datagram checksummed and ciphered) except
// for the UDP connection's rate limit of 65536 bytes a second, which would measure the limit.
// After the usual output: the time per message of each stream (it should stay flat as the stream
// grows) and the ratios peer time / our time (above 1: ours is faster) against ENet and against TCP.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordwire.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "platform/net/net.h"
#include "tests/support/peer_ratio.h"

namespace {

const int SIZES[] = {100, 1000};
const int COUNTS[] = {2000, 5000, 10000, 20000};
constexpr int SOCKET_BUFFER = 8 * 16384;  // as the manager sizes its sockets
constexpr uint64_t CONNECTION_KEY = 0x0123456789ABCDEFull;

std::vector<uint8_t> Message(int bytes, int seed) {
  std::vector<uint8_t> m(static_cast<size_t>(bytes));
  for (int i = 0; i < bytes; ++i) m[size_t(i)] = static_cast<uint8_t>(seed + i * 13);
  return m;
}

// ---- ours ----

// What became of a connection's end that carries nothing more: null while it is open.
const char* Cord_End(const CordCon& c) {
  if (c.Is_Lost()) return "lost";
  if (c.Is_Closed()) return "closed";
  if (c.Get_Close_State() != 0) return "closing";
  return nullptr;
}

class CordPair {
 public:
  CordPair() {
    for (UDPSocketClass* s : {&ClientSocket, &ServerSocket}) {
      if (s->Bind(plat::net::LOOPBACK_ADDRESS, 0) != 0) {
        Failure = "no datagram socket on the loopback address";
        return;
      }
      s->Set_Receive_Buffer(SOCKET_BUFFER);
      s->Set_Send_Buffer(SOCKET_BUFFER);
    }
    uint32_t address = 0;
    uint16_t client_port = 0, server_port = 0;
    ClientSocket.Get_Local(&address, &client_port);
    ServerSocket.Get_Local(&address, &server_port);
    Client = std::make_unique<CordCon>(plat::net::LOOPBACK_ADDRESS, server_port, 0x4242, 0, false, &ClientSocket,
                                       int(cord::DEFAULT_WINDOW), CONNECTION_KEY);
    Server = std::make_unique<CordCon>(plat::net::LOOPBACK_ADDRESS, client_port, 0x4242, 1, true, &ServerSocket,
                                       int(cord::DEFAULT_WINDOW), CONNECTION_KEY);
    ClientChannel = Client->openc(3, 0);
    ServerChannel = Server->openc(3, 0);
    if (ClientChannel < 0 || ServerChannel < 0) Failure = "no channel opened";
    Buffer.resize(cord::MAX_MESSAGE);
  }

  // Takes every datagram waiting at the socket into the connection.
  static void Deliver(UDPSocketClass& socket, CordCon& to) {
    uint8_t datagram[2048];
    for (;;) {
      uint32_t address = 0;
      uint16_t port = 0;
      const int got = socket.Receive_From(datagram, sizeof datagram, &address, &port);
      if (got <= 0) break;
      to.handlePacket(datagram, got);
    }
  }
  // Messages read from the connection, checked against the expected length.
  int Read(CordCon& from, int length) {
    int count = 0;
    for (;;) {
      int channel = -1;
      int got = static_cast<int>(Buffer.size());
      if (!from.read(&channel, &got, Buffer.data(), false)) break;
      if (got != length) std::fprintf(stderr, "reliable_udp_bench: a message of %d bytes, not %d\n", got, length);
      ++count;
    }
    return count;
  }
  // One turn of both ends.
  void Turn() {
    const int64_t now = cord::Now_Ms();
    Client->pump(now);
    Deliver(ServerSocket, *Server);
    Server->pump(now);
    Deliver(ClientSocket, *Client);
  }
  // Empty while both ends are open; else what became of them.
  std::string Ended() const {
    const char* client = Cord_End(*Client);
    const char* server = Cord_End(*Server);
    if (client == nullptr && server == nullptr) return {};
    return std::string("the connection ended (client ") + (client ? client : "open") + ", server " +
           (server ? server : "open") + ")";
  }

  UDPSocketClass ClientSocket, ServerSocket;
  std::unique_ptr<CordCon> Client, Server;
  int ClientChannel = -1, ServerChannel = -1;
  std::vector<uint8_t> Buffer;
  std::string Failure;  // why the pair cannot run, empty when it can
};

// One stream: the client writes the messages as room allows and both ends turn until the server has
// read them all and the client holds nothing unacknowledged. False, with why, when the connection ended
// first or a write was refused.
bool Cord_Stream_Once(CordPair& pair, const std::vector<uint8_t>& m, int count, int64_t* turns, std::string* why) {
  const int bytes = static_cast<int>(m.size());
  constexpr int ROOM = CordCon::MAX_OUTGOING_BYTES;
  int written = 0;
  int read = 0;
  bool refused = false;
  while (read < count || pair.Client->Queued_Message_Count() > 0) {
    while (!refused && written < count && pair.Client->Get_Outgoing_Bytes() <= ROOM - CordCon::Outgoing_Charge(bytes)) {
      refused = !pair.Client->write(pair.ClientChannel, bytes, m.data(), 0);
      if (!refused) ++written;
    }
    pair.Turn();
    ++*turns;
    read += pair.Read(*pair.Server, bytes);
    std::string ended = pair.Ended();
    if (!ended.empty() || refused) {
      if (ended.empty()) ended = "a write was refused";
      *why = ended + " after " + std::to_string(written) + " of " + std::to_string(count) +
             " messages were written and " + std::to_string(read) + " read";
      return false;
    }
  }
  return true;
}

void Cord_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> m = Message(bytes, 1);
  CordPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  int64_t turns = 0;
  std::string why;
  for (auto _ : state) {
    if (!Cord_Stream_Once(pair, m, count, &turns, &why)) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  const double messages = double(state.iterations()) * count;
  state.counters["datagrams"] = (pair.Client->Get_Datagrams_Sent() + pair.Server->Get_Datagrams_Sent()) / messages;
  state.counters["turns"] = double(turns) / messages;
  state.counters["window"] = pair.Client->Get_Flow().Window;
}

void Cord_Round_Trip(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<uint8_t> m = Message(bytes, 2);
  CordPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  // While a message has not come whole, the receiving end takes its turn too, as ENet's receiving
  // host does in its service calls: a message of several pieces needs the receiver's
  // acknowledgements to open the sender's window (it starts at one piece), so a receiver that never
  // sent any would leave the sender waiting for ever. A message that comes at once is answered with
  // the acknowledgement riding on the answer, as before. False when the connection ended first.
  auto travel = [&pair, bytes](CordCon& from, UDPSocketClass& to_socket, CordCon& to, UDPSocketClass& back_socket) {
    for (;;) {
      from.pump(cord::Now_Ms());
      CordPair::Deliver(to_socket, to);
      if (pair.Read(to, bytes) > 0) return true;
      to.pump(cord::Now_Ms());
      CordPair::Deliver(back_socket, from);
      if (Cord_End(from) != nullptr || Cord_End(to) != nullptr) return false;
    }
  };
  for (auto _ : state) {
    const bool there = pair.Client->write(pair.ClientChannel, bytes, m.data(), 0) &&
                       travel(*pair.Client, pair.ServerSocket, *pair.Server, pair.ClientSocket);
    const bool back = there && pair.Server->write(pair.ServerChannel, bytes, m.data(), 0) &&
                      travel(*pair.Server, pair.ClientSocket, *pair.Client, pair.ServerSocket);
    if (!back) {
      const std::string ended = pair.Ended();
      state.SkipWithError((ended.empty() ? std::string("a write was refused") : ended).c_str());
      break;
    }
  }
}

// ---- ENet ----

class EnetPair {
 public:
  EnetPair() {
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    Server = enet_host_create(&address, 1, 1, 0, 0);
    Client = enet_host_create(nullptr, 1, 1, 0, 0);
    if (Server == nullptr || Client == nullptr) {
      Failure = "ENet made no host";
      return;
    }
    ENetAddress bound;
    enet_socket_get_address(Server->socket, &bound);
    bound.host = address.host;
    ClientPeer = enet_host_connect(Client, &bound, 1, 0);
    if (ClientPeer == nullptr) {
      Failure = "ENet started no connection";
      return;
    }
    // Until both ends are connected, or the attempt has failed (ENet gives up after its time-out).
    while (ClientPeer->state != ENET_PEER_STATE_CONNECTED || ServerPeer == nullptr) {
      if (Lost()) {
        Failure = "ENet did not connect over the loopback address";
        return;
      }
      Service();
    }
  }
  ~EnetPair() {
    if (Client != nullptr) enet_host_destroy(Client);
    if (Server != nullptr) enet_host_destroy(Server);
  }
  // Services both hosts once each, counting what each received.
  void Service() {
    ENetEvent event;
    while (enet_host_service(Server, &event, 0) > 0) Take(event, &ServerReceived, true);
    while (enet_host_service(Client, &event, 0) > 0) Take(event, &ClientReceived, false);
  }
  void Take(ENetEvent& event, int* received, bool server) {
    if (event.type == ENET_EVENT_TYPE_CONNECT && server) ServerPeer = event.peer;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) Disconnected = true;
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    ++*received;
    enet_packet_destroy(event.packet);
  }
  // Services the host until a message has come (true) or the connection has ended (false).
  bool Await_Message(ENetHost* host) {
    ENetEvent event;
    for (;;) {
      while (enet_host_service(host, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) Disconnected = true;
        if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        enet_packet_destroy(event.packet);
        return true;
      }
      if (Lost()) return false;
    }
  }
  // False when the message was not queued (the peer is not connected).
  static bool Send(ENetPeer* peer, const std::vector<uint8_t>& m) {
    ENetPacket* packet = enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, 0, packet) == 0) return true;
    enet_packet_destroy(packet);
    return false;
  }
  // Whether the connection has ended: an end reported the disconnection, or either peer is no longer
  // connected (timed out, refused).
  bool Lost() const {
    const auto gone = [](const ENetPeer* p) {
      return p != nullptr && (p->state == ENET_PEER_STATE_DISCONNECTED || p->state == ENET_PEER_STATE_ZOMBIE);
    };
    return Disconnected || gone(ClientPeer) || gone(ServerPeer);
  }
  std::string Ended(int received, int count) const {
    return "ENet's connection ended after " + std::to_string(received) + " of " + std::to_string(count) +
           " messages were received";
  }

  ENetHost* Server = nullptr;
  ENetHost* Client = nullptr;
  ENetPeer* ClientPeer = nullptr;
  ENetPeer* ServerPeer = nullptr;
  int ServerReceived = 0;
  int ClientReceived = 0;
  bool Disconnected = false;
  std::string Failure;  // why the pair cannot run, empty when it can
};

void Enet_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> m = Message(bytes, 1);
  EnetPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  for (auto _ : state) {
    pair.ServerReceived = 0;
    bool sent = true;
    for (int i = 0; i < count && sent; ++i) sent = EnetPair::Send(pair.ClientPeer, m);
    while (sent && !pair.Lost() && (pair.ServerReceived < count || pair.ClientPeer->reliableDataInTransit > 0))
      pair.Service();
    if (!sent || pair.Lost()) {
      state.SkipWithError(pair.Ended(pair.ServerReceived, count).c_str());
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void Enet_Round_Trip(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<uint8_t> m = Message(bytes, 2);
  EnetPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  for (auto _ : state) {
    bool carried = EnetPair::Send(pair.ClientPeer, m);
    if (carried) {
      enet_host_flush(pair.Client);
      carried = pair.Await_Message(pair.Server) && EnetPair::Send(pair.ServerPeer, m);
    }
    if (carried) {
      enet_host_flush(pair.Server);
      carried = pair.Await_Message(pair.Client);
    }
    if (!carried) {
      state.SkipWithError("ENet's connection ended during a round trip");
      break;
    }
  }
}

// ---- TCP ----

class TcpPair {
 public:
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Failure = std::string("no TCP listener on the loopback address: ") + std::strerror(errno);
      if (listener >= 0) close(listener);
      return;
    }
    Client = socket(AF_INET, SOCK_STREAM, 0);
    if (Client < 0 || connect(Client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Failure = std::string("no TCP connection over the loopback address: ") + std::strerror(errno);
      close(listener);
      return;
    }
    Server = accept(listener, nullptr, nullptr);
    if (Server < 0) Failure = std::string("the TCP connection was not accepted: ") + std::strerror(errno);
    close(listener);
    for (int s : {Client, Server}) {
      if (s < 0) continue;
      fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
      const int one = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    Incoming.resize(1 << 16);
  }
  ~TcpPair() {
    if (Client >= 0) close(Client);
    if (Server >= 0) close(Server);
  }
  // Writes as much of the bytes as the socket takes; the count written. A socket that fails for any
  // other reason than being full marks the connection lost.
  size_t Write(int socket, const uint8_t* bytes, size_t length) {
    const ssize_t n = send(socket, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost = true;
    return n > 0 ? size_t(n) : 0;
  }
  // Reads what has arrived and counts the whole messages in it (4-byte header: size with the header,
  // then the payload). The end of the stream, or a failure, marks the connection lost.
  int Read(int socket) {
    int messages = 0;
    for (;;) {
      const ssize_t n = recv(socket, Incoming.data() + Held, Incoming.size() - Held, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Lost = true;
      if (n <= 0) break;
      Held += size_t(n);
      size_t at = 0;
      while (Held - at >= 4) {
        const size_t size = size_t(Incoming[at]) | size_t(Incoming[at + 1]) << 8;
        if (Held - at < size) break;
        at += size;
        ++messages;
      }
      std::memmove(Incoming.data(), Incoming.data() + at, Held - at);
      Held -= at;
    }
    return messages;
  }
  static std::vector<uint8_t> Framed(const std::vector<uint8_t>& m) {
    std::vector<uint8_t> out = {uint8_t((m.size() + 4) & 0xFF), uint8_t((m.size() + 4) >> 8), 1, 0};
    out.insert(out.end(), m.begin(), m.end());
    return out;
  }

  int Client = -1, Server = -1;
  std::vector<uint8_t> Incoming;
  size_t Held = 0;
  bool Lost = false;
  std::string Failure;  // why the pair cannot run, empty when it can
};

void Tcp_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> framed = TcpPair::Framed(Message(bytes, 1));
  TcpPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  for (auto _ : state) {
    int written = 0;
    size_t part = 0;  // bytes of the current message already written
    int read = 0;
    while (read < count && !pair.Lost) {
      while (written < count) {
        const size_t n = pair.Write(pair.Client, framed.data() + part, framed.size() - part);
        if (n == 0) break;
        part += n;
        if (part == framed.size()) {
          part = 0;
          ++written;
        }
      }
      read += pair.Read(pair.Server);
    }
    if (read < count) {
      const std::string why = "the TCP connection ended after " + std::to_string(written) + " of " +
                              std::to_string(count) + " messages were written and " + std::to_string(read) + " read";
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void Tcp_Round_Trip(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<uint8_t> framed = TcpPair::Framed(Message(bytes, 2));
  TcpPair pair;
  if (!pair.Failure.empty()) return state.SkipWithError(pair.Failure.c_str());
  // One message each way: a socket that takes only part of it has failed as far as the trip goes.
  auto travel = [&pair, &framed](int from, int to) {
    if (pair.Write(from, framed.data(), framed.size()) != framed.size()) return false;
    while (pair.Read(to) == 0)
      if (pair.Lost) return false;
    return true;
  };
  for (auto _ : state) {
    if (!travel(pair.Client, pair.Server) || !travel(pair.Server, pair.Client)) {
      state.SkipWithError("the TCP connection ended during a round trip");
      break;
    }
  }
}

struct Entry {
  const char* Name;
  void (*Function)(benchmark::State&);
};

}  // namespace

int main(int argc, char** argv) {
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "reliable_udp_bench: ENet did not start\n");
    return 1;
  }
  std::vector<peer_ratio::Pair> enet_pairs, tcp_pairs;
  std::vector<std::pair<std::string, int>> streams;
  for (const int bytes : SIZES) {
    for (const int count : COUNTS) {
      for (const Entry& e : {Entry{"Stream", &Cord_Stream}, Entry{"Enet_Stream", &Enet_Stream},
                             Entry{"Tcp_Stream", &Tcp_Stream}})
        benchmark::RegisterBenchmark(e.Name, e.Function)->Args({bytes, count})->Unit(benchmark::kMillisecond);
      const std::string args = std::to_string(bytes) + "/" + std::to_string(count);
      const std::string label = "stream " + std::to_string(count) + " x " + std::to_string(bytes) + " B";
      enet_pairs.push_back({label, "Stream/" + args, "Enet_Stream/" + args});
      tcp_pairs.push_back({label, "Stream/" + args, "Tcp_Stream/" + args});
      streams.push_back({args, count});
    }
    for (const Entry& e : {Entry{"Round_Trip", &Cord_Round_Trip}, Entry{"Enet_Round_Trip", &Enet_Round_Trip},
                           Entry{"Tcp_Round_Trip", &Tcp_Round_Trip}})
      benchmark::RegisterBenchmark(e.Name, e.Function)->Arg(bytes)->Unit(benchmark::kMicrosecond);
    const std::string arg = std::to_string(bytes);
    enet_pairs.push_back({"round trip " + arg + " B", "Round_Trip/" + arg, "Enet_Round_Trip/" + arg});
    tcp_pairs.push_back({"round trip " + arg + " B", "Round_Trip/" + arg, "Tcp_Round_Trip/" + arg});
  }

  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  auto given = [&](const char* prefix) {
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]).rfind(prefix, 0) == 0) return true;
    return false;
  };
  if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  peer_ratio::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nTime per message of each stream (microseconds, CPU; flat as the stream grows):\n");
  std::printf("%-14s %10s %10s %10s\n", "", "ours", "ENet", "TCP");
  for (const auto& [stream, n] : streams) {
    const double per = 1000.0 / n;  // milliseconds per stream -> microseconds per message
    std::printf("%-14s %10.3f %10.3f %10.3f\n", stream.c_str(), reporter.Median("Stream/" + stream, true) * per,
                reporter.Median("Enet_Stream/" + stream, true) * per, reporter.Median("Tcp_Stream/" + stream, true) * per);
  }
  reporter.Print_Ratios(enet_pairs, "ENet");
  reporter.Print_Ratios(tcp_pairs, "TCP");
  enet_deinitialize();
  return reporter.Failed().empty() ? 0 : 1;
}
