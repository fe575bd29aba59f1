// Fuzz entry for the reliable-UDP manager's handshake and routing, from a peer on the loopback address.
// One manager lives for the whole run (as the process's does) with a listening socket, and a peer
// socket speaks to it; the manual clock moves only when an input says so. An input is a run of
// records, each an operation byte and its bytes:
//   0 SYN1      connection number (2): to the listening socket
//   1 SYN2      connection number (2), window (4), key length (1) and key bytes: to the listening
//               socket, with the server time of now and the ticket the manager's secret gives, so
//               that it passes the replay and ticket checks and opens a connection
//   2 data      connection index (1), length (1), bytes: a data datagram in the clear to the data
//               socket of one of the connections the SYN2 records opened, with its kind, number,
//               checksum and cipher set as that peer sets them
//   3 raw       target (1: listening socket or the first data socket), length (1), bytes: as they are
//   4 connect   encrypt (1): the manager starts a handshake to the peer socket
//   5 ACK1      time (4), ticket (4), key length (1) and bytes: the peer's answer to the latest
//               handshake, with its connection number
//   6 ACK2      window (4): the peer's last answer to the latest handshake, naming its own port
//   7 clock     milliseconds (2): the manual clock moves; the manager pumps
//   8 release   connection index (1): the connection is released (deleted 30 seconds later)
// After each record the manager pumps (reads its sockets and dispatches), and the connections it
// finished are taken. Properties: a SYN2 as a peer sends it opens (or finds) its connection; the
// manager keeps its connections and handshakes within the bounds the run gives them.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_qfudp (and what it brings). The tests
// build it with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Cord_Manager.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "base/report/debug_report.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "libs/qfonline/wnet/wnet_containers.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"

namespace {

constexpr int32_t LISTEN_KEY = 3;
constexpr uint32_t LOOP = plat::net::LOOPBACK_ADDRESS;

int Quiet_Manager(int, const char*) { return 0; }

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool More() const { return At < Size; }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  uint32_t Word(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
    return v;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> out;
    while (n-- > 0 && At < Size) out.push_back(Data[At++]);
    return out;
  }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
};

struct Opened {
  uint16_t Connection;
  uint64_t Key;
};

struct World {
  World() {
    plat::Set_Manual_Clock(true, Clock);
    Manager = std::make_unique<CordMgr>();
    if (Manager->Open_Listen_Socket(LOOP, 0, LISTEN_KEY) != 0) std::abort();
    ListenPort = Manager->Get_Listen_Port(LISTEN_KEY);
    if (Peer.Bind(LOOP, 0) != 0) std::abort();
    uint32_t address = 0;
    Peer.Get_Local(&address, &PeerPort);
  }
  std::unique_ptr<CordMgr> Manager;
  UDPSocketClass Peer;
  uint16_t ListenPort = 0;
  uint16_t PeerPort = 0;
  std::vector<Opened> Server;  // connections SYN2 records opened
  std::vector<int> Handles;    // handshakes the manager started and has not handed over
  int Handle = 0;              // the latest of them
  uint32_t Clock = 1000000;    // the run's manual clock between inputs
};

World& The_World() {
  // The channel pool is made first, so that it outlives the manager's connections at exit.
  static ObjectPool<CordChannel>& pool = ObjectPool<CordChannel>::Instance();
  (void)pool;
  static World world;  // lives to the end of the process, like the program's manager
  return world;
}

void Drain_Peer(World& w) {
  uint8_t buffer[2048];
  for (int i = 0; i < 256; ++i) {
    uint32_t address = 0;
    uint16_t port = 0;
    if (w.Peer.Receive_From(buffer, sizeof buffer, &address, &port) <= 0) break;
  }
}

void Send(World& w, const std::vector<uint8_t>& bytes, uint16_t port) {
  if (!bytes.empty()) w.Peer.Send_To(bytes.data(), static_cast<int>(bytes.size()), LOOP, port);
}

void Load_Key_Field(Reader& in, uint32_t number[cord::NUMBER_WORDS]) {
  const std::vector<uint8_t> key = in.Bytes(in.Byte() % 12);
  cord::Load_Number(key.data(), static_cast<int>(key.size()), number);
}

void Record(World& w, Reader& in) {
  CordMgr& m = *w.Manager;
  const uint8_t op = in.Byte() % 9;
  switch (op) {
    case 0: {
      cord::HandshakeSYN1 syn1;
      syn1.Connection = static_cast<uint16_t>(in.Word(2));
      Send(w, cord::Write_SYN1(syn1), w.ListenPort);
      break;
    }
    case 1: {
      cord::HandshakeSYN2 syn2;
      syn2.Connection = static_cast<uint16_t>(in.Word(2));
      syn2.Window = in.Word(4);
      Load_Key_Field(in, syn2.Key);
      syn2.ServerTime = static_cast<uint32_t>(cord::Now_Seconds());
      syn2.Ticket = cord::Compute_Ticks(syn2.Connection, syn2.ServerTime, LOOP, w.PeerPort, LOOP, w.ListenPort,
                                        m.Get_Ticket_Secret());
      Send(w, cord::Write_SYN2(syn2), w.ListenPort);
      m.Pump();
      // Keys travel in clear (the manager has no key): the connection key is the number's low bits.
      const uint64_t key = uint64_t(syn2.Key[0]) | uint64_t(syn2.Key[1]) << 32;
      CordCon* opened = m.Find_Connection(syn2.Connection, true);
      if (opened == nullptr) std::abort();  // a SYN2 as a peer sends it opens its connection
      bool known = false;
      for (const Opened& o : w.Server) known = known || o.Connection == syn2.Connection;
      if (!known) w.Server.push_back({syn2.Connection, key});
      break;
    }
    case 2: {
      const uint8_t index = in.Byte();
      std::vector<uint8_t> d = in.Bytes(in.Byte());
      if (w.Server.empty() || d.size() < size_t(cord::MIN_DATAGRAM)) break;
      const Opened& o = w.Server[index % w.Server.size()];
      CordCon* c = m.Find_Connection(o.Connection, true);
      if (c == nullptr || c->Get_Socket() == nullptr) break;
      d[0] = cord::KIND_DATA_FROM_CLIENT;
      d[1] = static_cast<uint8_t>(o.Connection >> 8);
      d[2] = static_cast<uint8_t>(o.Connection);
      cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
      cord::Encrypt_Data(d.data(), static_cast<int>(d.size()), c->Get_Connection_Key());
      uint32_t address = 0;
      uint16_t port = 0;
      c->Get_Socket()->Get_Local(&address, &port);
      Send(w, d, port);
      break;
    }
    case 3: {
      const bool listening = (in.Byte() & 1) == 0;
      const std::vector<uint8_t> d = in.Bytes(in.Byte());
      const uint16_t port = listening || m.Get_Data_Socket_Count() == 0 ? w.ListenPort : m.Get_Data_Socket_Port(0);
      Send(w, d, port);
      break;
    }
    case 4:
      if (m.Get_Pending_Count() < 8) {
        w.Handle = m.Connect(LOOP, w.PeerPort, (in.Byte() & 1) != 0);
        w.Handles.push_back(w.Handle);
      }
      break;
    case 5: {
      cord::HandshakeACK1 ack1;
      const CordMgr::PendingConnect* p = m.Peek_Pending(w.Handle);
      ack1.Connection = p != nullptr ? p->Connection : 0;
      ack1.ServerTime = in.Word(4);
      ack1.Ticket = in.Word(4);
      Load_Key_Field(in, ack1.Modulus);
      Load_Key_Field(in, ack1.Exponent);
      if (p != nullptr) {
        uint32_t address = 0;
        uint16_t port = 0;
        p->Socket->Get_Local(&address, &port);
        Send(w, cord::Write_ACK1(ack1), port);
      }
      break;
    }
    case 6: {
      cord::HandshakeACK2 ack2;
      const CordMgr::PendingConnect* p = m.Peek_Pending(w.Handle);
      ack2.Connection = p != nullptr ? p->Connection : 0;
      ack2.DataPort = w.PeerPort;
      ack2.Window = in.Word(4);
      if (p != nullptr) {
        uint32_t address = 0;
        uint16_t port = 0;
        p->Socket->Get_Local(&address, &port);
        Send(w, cord::Write_ACK2(ack2), port);
      }
      break;
    }
    case 7:
      plat::Advance_Manual_Clock(in.Word(2));
      break;
    case 8: {
      const uint8_t index = in.Byte();
      if (w.Server.empty()) break;
      const size_t at = index % w.Server.size();
      if (CordCon* c = m.Find_Connection(w.Server[at].Connection, true)) m.Release(c);
      w.Server.erase(w.Server.begin() + static_cast<long>(at));
      break;
    }
  }
  m.Pump();
  while (m.Get_Accepted(LISTEN_KEY) != nullptr) {
  }
  // Finished handshakes (or ones that timed out into a closed connection) are taken and let go.
  for (size_t i = 0; i < w.Handles.size();) {
    if (CordCon* c = m.Get_Connected(w.Handles[i])) {
      m.Release(c);
      w.Handles.erase(w.Handles.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  Drain_Peer(w);
}

}  // namespace

int Tess_Fuzz_Cord_Manager(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const DebugReportCallback previous = Set_Debug_Report_Callback(&Quiet_Manager);
  const bool was_manual = plat::Is_Manual_Clock();
  const uint32_t was_time = plat::timeGetTime();
  World& w = The_World();
  plat::Set_Manual_Clock(true, w.Clock);
  Reader in(data, size);
  for (int records = 0; in.More() && records < 64; ++records) Record(w, in);
  // Between inputs the connections the run opened are let go, so the manager's load stays bounded.
  if (w.Manager->Get_Connection_Count() > 64) {
    for (const Opened& o : w.Server)
      if (CordCon* c = w.Manager->Find_Connection(o.Connection, true)) w.Manager->Release(c);
    w.Server.clear();
    plat::Advance_Manual_Clock(31000);
    w.Manager->Pump();
  }
  w.Clock = plat::timeGetTime();
  plat::Set_Manual_Clock(was_manual, was_time);
  Set_Debug_Report_Callback(previous);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Cord_Manager(data, size); }
#endif
