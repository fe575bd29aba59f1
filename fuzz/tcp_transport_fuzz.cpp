// Fuzz entry for the online library's TCP transport: the byte queue, a socket over a real loopback
// connection whose peer writes and reads what the input says, and the process's manager making,
// accepting and cancelling connections. The manager and its listening socket live for the whole run
// (as the program's do); each input gets a fresh connection. An input is a run of records, an
// operation byte and its bytes:
//   0 add       length (2), bytes: added to a byte queue       1 remove  count (2), to a buffer or not (1)
//   2 peek/clear which (1)                                      3 arrive  length (2), bytes: the peer writes them
//   4 read      count (2): the socket reads without waiting     5 write   length (2), bytes: queued output, flushed
//   6 manager   what (1): connect to the listener, update, take a connection, cancel, take an accepted one
//   7 close     which side (1)
// Properties: the queue holds exactly the bytes added and not removed, in order, its chunks and spares
// within their bounds; the socket hands out exactly what the peer wrote, in order, never more than
// asked; what the socket writes reaches the peer in order.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library qfonline (and what it brings). The tests build
// it with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Tcp_Transport.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "base/report/debug_report.h"
#include "libs/qfonline/wnet/tcpmgr.h"
#include "libs/qfonline/wnet/tcpqueue.h"

namespace {

[[noreturn]] void Tcp_Broken() { std::abort(); }
int Quiet_Tcp(int, const char*) { return 0; }

class TcpReader {
 public:
  TcpReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool More() const { return At < Size; }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  int Length() { return (Byte() << 8 | Byte()) % 6000; }
  // n bytes of the input, or a pattern once the input runs out.
  std::vector<uint8_t> Bytes(int n) {
    std::vector<uint8_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[size_t(i)] = At < Size ? Data[At++] : static_cast<uint8_t>(i * 7);
    return out;
  }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
};

// A listening socket on the loopback address: the manager's (it accepts on it, and its connects go to
// it), or the one the input's connection is made through.
struct Listener {
  explicit Listener(bool managers) {
    Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(Socket, 64) != 0)
      Tcp_Broken();
    socklen_t length = sizeof address;
    getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
    fcntl(Socket, F_SETFL, fcntl(Socket, F_GETFL) | O_NONBLOCK);
    if (managers) Get_TCP_Manager().Add_Listen_Socket(Socket);
  }
  int Socket = -1;
  uint16_t Port = 0;
};

Listener& The_Listener() {
  static Listener* listener = new Listener(true);
  return *listener;
}

Listener& Link_Listener() {
  static Listener* listener = new Listener(false);
  return *listener;
}

// A connected pair: the library's socket on one end, a plain descriptor as the peer.
struct Link {
  Link() {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(Link_Listener().Port);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Tcp_Broken();
    int accepted = -1;
    for (int i = 0; i < 1000 && accepted < 0; ++i) accepted = accept(Link_Listener().Socket, nullptr, nullptr);
    if (accepted < 0) Tcp_Broken();
    fcntl(accepted, F_SETFL, fcntl(accepted, F_GETFL) | O_NONBLOCK);
    fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    Peer = accepted;
    Socket = std::make_unique<TCPSocketClass>(client);
    Socket->Set_Timeouts(0, 0);
  }
  ~Link() {
    Socket->Close(true);  // what waits to go is dropped: the peer stops reading here
    Socket.reset();
    if (Peer >= 0) close(Peer);
  }
  // What the peer has received so far goes into Got.
  void Peer_Read() {
    uint8_t buffer[4096];
    for (;;) {
      const ssize_t n = recv(Peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      Got.insert(Got.end(), buffer, buffer + n);
    }
  }
  std::unique_ptr<TCPSocketClass> Socket;
  int Peer = -1;
  std::deque<uint8_t> Sent;   // written by the peer, not yet handed out by the socket
  std::deque<uint8_t> Wrote;  // written by the socket, not yet seen by the peer
  std::deque<uint8_t> Got;
};

void Check_Queue(const TCPQueueClass& queue, const std::deque<uint8_t>& model) {
  if (queue.Get_Length() != static_cast<int>(model.size())) Tcp_Broken();
  std::vector<uint8_t> front(model.size());
  if (queue.Peek_Front(front.data(), static_cast<int>(front.size())) != static_cast<int>(model.size())) Tcp_Broken();
  if (!std::equal(front.begin(), front.end(), model.begin())) Tcp_Broken();
  int total = 0;
  for (int i = 0; i < queue.Get_Chunk_Count(); ++i) {
    const int used = queue.Get_Chunk_Length(i);
    if (used <= 0 || used > TCPQueueClass::CHUNK_SIZE) Tcp_Broken();
    total += used;
  }
  if (total != queue.Get_Length()) Tcp_Broken();
  if (queue.Get_Spare_Count() > queue.Get_Chunk_Count() + TCPQueueClass::SPARE_ALLOWANCE + 1) Tcp_Broken();
}

void Manager_Step(TcpReader& in, std::vector<int32_t>& handles) {
  TCPManagerClass& manager = Get_TCP_Manager();
  const uint8_t what = in.Byte() % 5;
  if (what == 0 && handles.size() < 8) {
    int32_t handle = 0;
    if (manager.Connect(INADDR_LOOPBACK, The_Listener().Port, &handle)) handles.push_back(handle);
  } else if (what == 1) {
    manager.Update();
  } else if (what == 2 && !handles.empty()) {
    std::unique_ptr<TCPSocketClass> socket;
    const size_t at = in.Byte() % handles.size();
    if (manager.Get_Connected(&socket, handles[at], 0)) handles.erase(handles.begin() + static_cast<long>(at));
  } else if (what == 3 && !handles.empty()) {
    const size_t at = in.Byte() % handles.size();
    manager.Cancel(handles[at]);
    handles.erase(handles.begin() + static_cast<long>(at));
  } else if (what == 4) {
    std::unique_ptr<TCPSocketClass> socket;
    manager.Find_Connection(&socket, 0, 0, 0, TCPManagerClass::WHICH_INCOMING);
  }
}

}  // namespace

int Tess_Fuzz_Tcp_Transport(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const DebugReportCallback previous = Set_Debug_Report_Callback(&Quiet_Tcp);
  The_Listener();
  TcpReader in(data, size);
  TCPQueueClass queue;
  std::deque<uint8_t> model;
  Link link;
  std::vector<int32_t> handles;
  bool peer_open = true;
  for (int records = 0; in.More() && records < 64; ++records) {
    switch (in.Byte() % 8) {
      case 0: {
        const std::vector<uint8_t> bytes = in.Bytes(in.Length());
        if (queue.Add(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) Tcp_Broken();
        model.insert(model.end(), bytes.begin(), bytes.end());
        break;
      }
      case 1: {
        const int count = in.Length();
        std::vector<uint8_t> out(static_cast<size_t>(count));
        const bool copy = (in.Byte() & 1) != 0;
        const int taken = queue.Remove(copy ? out.data() : nullptr, count);
        if (taken != std::min(count, static_cast<int>(model.size()))) Tcp_Broken();
        if (copy && !std::equal(out.begin(), out.begin() + taken, model.begin())) Tcp_Broken();
        model.erase(model.begin(), model.begin() + taken);
        break;
      }
      case 2: {
        if ((in.Byte() & 1) != 0) {
          queue.Clear();
          model.clear();
        } else {
          const uint8_t* first = nullptr;
          int length = 0;
          if (queue.Peek(&first, &length) != !model.empty()) Tcp_Broken();
          if (length > static_cast<int>(model.size()) || (length > 0 && *first != model.front())) Tcp_Broken();
        }
        break;
      }
      case 3: {
        const std::vector<uint8_t> bytes = in.Bytes(in.Length());
        if (!peer_open) break;
        const ssize_t n = send(link.Peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) link.Sent.insert(link.Sent.end(), bytes.begin(), bytes.begin() + n);
        link.Socket->Pump_Input();
        break;
      }
      case 4: {
        const int count = in.Length() + 1;
        std::vector<uint8_t> out(static_cast<size_t>(count));
        const int got = link.Socket->Read(out.data(), count, 0);
        if (got > count) Tcp_Broken();
        if (got > 0) {
          if (got > static_cast<int>(link.Sent.size())) Tcp_Broken();
          if (!std::equal(out.begin(), out.begin() + got, link.Sent.begin())) Tcp_Broken();
          link.Sent.erase(link.Sent.begin(), link.Sent.begin() + got);
        }
        break;
      }
      case 5: {
        const std::vector<uint8_t> bytes = in.Bytes(in.Length());
        if (!link.Socket->Is_Queued_Output()) Get_TCP_Manager().Register_Socket(link.Socket.get(), true);
        const int written = link.Socket->Write(bytes.data(), static_cast<int>(bytes.size()));
        if (written > 0) link.Wrote.insert(link.Wrote.end(), bytes.begin(), bytes.end());
        link.Socket->Flush();
        if (peer_open) link.Peer_Read();
        break;
      }
      case 6:
        Manager_Step(in, handles);
        break;
      case 7:
        if ((in.Byte() & 1) != 0 && peer_open) {
          shutdown(link.Peer, SHUT_WR);
          peer_open = false;
        } else {
          link.Socket->Is_Alive();
        }
        break;
    }
    Check_Queue(queue, model);
  }
  // What the socket wrote reached the peer in order (a prefix while some still waits in the queue).
  if (peer_open) link.Peer_Read();
  if (link.Got.size() > link.Wrote.size() || !std::equal(link.Got.begin(), link.Got.end(), link.Wrote.begin()))
    Tcp_Broken();
  for (int32_t handle : handles) Get_TCP_Manager().Cancel(handle);
  // Incoming connections the manager accepted are let go.
  for (int i = 0; i < 16; ++i) {
    std::unique_ptr<TCPSocketClass> socket;
    if (!Get_TCP_Manager().Find_Connection(&socket, 0, 0, 0, TCPManagerClass::WHICH_INCOMING)) break;
  }
  Set_Debug_Report_Callback(previous);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Tcp_Transport(data, size); }
#endif
