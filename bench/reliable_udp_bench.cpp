// The reliable UDP (one connection's two ends, CordCon, over loopback datagram sockets) against ENet
// (Debian's libenet, reliable packets on one channel) and against TCP (the kernel's, over loopback,
// with the stream framing's 4-byte header before each message), in the same run and on the same work:
//   Stream/<bytes>/<count>  one side writes <count> messages of <bytes> bytes at once; the time ends when
//                           the other side has read all of them in order and the sender holds nothing
//                           unacknowledged (ENet: no reliable data in transit; TCP: all bytes read).
//   Round_Trip/<bytes>      one message there and one back.
// Both ends run in one thread, serviced in turn without any wait, so that no pacing, sleep or thread
// wake-up is measured: what is timed is each library's own work and its system calls. Our connection
// runs as the program runs it (connection key set: every datagram checksummed and ciphered) except
// for the UDP connection's rate limit of 65536 bytes a second, which would measure the limit.
// After the usual output: the time per message of each stream (it should stay flat as the stream
// grows) and the ratios peer time / our time (above 1: ours is faster) against ENet and against TCP.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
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

class CordPair {
 public:
  CordPair() {
    ClientSocket.Bind(plat::net::LOOPBACK_ADDRESS, 0);
    ServerSocket.Bind(plat::net::LOOPBACK_ADDRESS, 0);
    for (UDPSocketClass* s : {&ClientSocket, &ServerSocket}) {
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

  UDPSocketClass ClientSocket, ServerSocket;
  std::unique_ptr<CordCon> Client, Server;
  int ClientChannel = -1, ServerChannel = -1;
  std::vector<uint8_t> Buffer;
};

void Cord_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> m = Message(bytes, 1);
  CordPair pair;
  int64_t turns = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) pair.Client->write(pair.ClientChannel, bytes, m.data(), 0);
    int read = 0;
    while (read < count || pair.Client->Queued_Message_Count() > 0) {
      pair.Turn();
      ++turns;
      read += pair.Read(*pair.Server, bytes);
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
  // While a message has not come whole, the receiving end takes its turn too, as ENet's receiving
  // host does in its service calls: a message of several pieces needs the receiver's
  // acknowledgements to open the sender's window (it starts at one piece), so a receiver that never
  // sent any would leave the sender waiting for ever. A message that comes at once is answered with
  // the acknowledgement riding on the answer, as before.
  auto travel = [&pair, bytes](CordCon& from, UDPSocketClass& to_socket, CordCon& to, UDPSocketClass& back_socket) {
    for (;;) {
      from.pump(cord::Now_Ms());
      CordPair::Deliver(to_socket, to);
      if (pair.Read(to, bytes) > 0) return;
      to.pump(cord::Now_Ms());
      CordPair::Deliver(back_socket, from);
    }
  };
  for (auto _ : state) {
    pair.Client->write(pair.ClientChannel, bytes, m.data(), 0);
    travel(*pair.Client, pair.ServerSocket, *pair.Server, pair.ClientSocket);
    pair.Server->write(pair.ServerChannel, bytes, m.data(), 0);
    travel(*pair.Server, pair.ClientSocket, *pair.Client, pair.ServerSocket);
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
    ENetAddress bound;
    enet_socket_get_address(Server->socket, &bound);
    bound.host = address.host;
    Client = enet_host_create(nullptr, 1, 1, 0, 0);
    ClientPeer = enet_host_connect(Client, &bound, 1, 0);
    while (ClientPeer->state != ENET_PEER_STATE_CONNECTED || ServerPeer == nullptr) Service();
  }
  ~EnetPair() {
    enet_host_destroy(Client);
    enet_host_destroy(Server);
  }
  // Services both hosts once each, counting what each received.
  void Service() {
    ENetEvent event;
    while (enet_host_service(Server, &event, 0) > 0) Take(event, &ServerReceived, true);
    while (enet_host_service(Client, &event, 0) > 0) Take(event, &ClientReceived, false);
  }
  void Take(ENetEvent& event, int* received, bool server) {
    if (event.type == ENET_EVENT_TYPE_CONNECT && server) ServerPeer = event.peer;
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    ++*received;
    enet_packet_destroy(event.packet);
  }
  static void Send(ENetPeer* peer, const std::vector<uint8_t>& m) {
    enet_peer_send(peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
  }

  ENetHost* Server = nullptr;
  ENetHost* Client = nullptr;
  ENetPeer* ClientPeer = nullptr;
  ENetPeer* ServerPeer = nullptr;
  int ServerReceived = 0;
  int ClientReceived = 0;
};

void Enet_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> m = Message(bytes, 1);
  EnetPair pair;
  for (auto _ : state) {
    pair.ServerReceived = 0;
    for (int i = 0; i < count; ++i) EnetPair::Send(pair.ClientPeer, m);
    while (pair.ServerReceived < count || pair.ClientPeer->reliableDataInTransit > 0) pair.Service();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void Enet_Round_Trip(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<uint8_t> m = Message(bytes, 2);
  EnetPair pair;
  ENetEvent event;
  for (auto _ : state) {
    EnetPair::Send(pair.ClientPeer, m);
    enet_host_flush(pair.Client);
    bool got = false;
    while (!got)
      while (!got && enet_host_service(pair.Server, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(event.packet);
          got = true;
        }
    EnetPair::Send(pair.ServerPeer, m);
    enet_host_flush(pair.Server);
    got = false;
    while (!got)
      while (!got && enet_host_service(pair.Client, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_packet_destroy(event.packet);
          got = true;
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
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    Client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(Client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::perror("connect");
    Server = accept(listener, nullptr, nullptr);
    close(listener);
    for (int s : {Client, Server}) {
      fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
      const int one = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    Incoming.resize(1 << 16);
  }
  ~TcpPair() {
    close(Client);
    close(Server);
  }
  // Writes as much of the bytes as the socket takes; the count written.
  static size_t Write(int socket, const uint8_t* bytes, size_t length) {
    const ssize_t n = send(socket, bytes, length, MSG_NOSIGNAL);
    return n > 0 ? size_t(n) : 0;
  }
  // Reads what has arrived and counts the whole messages in it (4-byte header: size with the header,
  // then the payload).
  int Read(int socket) {
    int messages = 0;
    for (;;) {
      const ssize_t n = recv(socket, Incoming.data() + Held, Incoming.size() - Held, 0);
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
};

void Tcp_Stream(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const std::vector<uint8_t> framed = TcpPair::Framed(Message(bytes, 1));
  TcpPair pair;
  for (auto _ : state) {
    int written = 0;
    size_t part = 0;  // bytes of the current message already written
    int read = 0;
    while (read < count) {
      while (written < count) {
        const size_t n = TcpPair::Write(pair.Client, framed.data() + part, framed.size() - part);
        if (n == 0) break;
        part += n;
        if (part == framed.size()) {
          part = 0;
          ++written;
        }
      }
      read += pair.Read(pair.Server);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void Tcp_Round_Trip(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<uint8_t> framed = TcpPair::Framed(Message(bytes, 2));
  TcpPair pair;
  for (auto _ : state) {
    TcpPair::Write(pair.Client, framed.data(), framed.size());
    while (pair.Read(pair.Server) == 0) {
    }
    TcpPair::Write(pair.Server, framed.data(), framed.size());
    while (pair.Read(pair.Client) == 0) {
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
  return 0;
}
