// Fuzz entry for the UDP connection as a whole: the client's UDPConnectionClass over the process's
// reliable-UDP manager, connected through a real handshake on the loopback address to a listening
// socket of the same manager (no server key: the connection key travels in clear). The pair lives
// for the whole run, as a session's connection does; when the input has closed it, the next input
// connects again. An input is a run of records, an operation byte and its bytes:
//   0 datagram  length (2), bytes: a data datagram in the clear as the server builds it (kind,
//               connection number, checksum and cipher set), handed to the client's connection
//   1 message   length (2), bytes: sent by the server's end as one reliable-UDP message (a message
//               header that lies, a cut payload, an unknown type: what a server can send)
//   2 receive   the client takes every message waiting (Get_Packet until nothing is left, going on
//               past dropped ones)
//   3 send      channel (1), reliable and close-after (1), type (2): the client sends a message
//   4 pump      the manager pumps (both ends send and receive)
// Properties: every message the client hands out names the connection; a null answer that is not a
// dropped message means nothing complete waits; the statistics answer; the reliable-UDP connection
// keeps its waiting acknowledgements and requests within their bounds, and after every record counts as
// open the channels it opened and has not freed: those a send made active among its free ones (odd,
// a client's), until they go free again, whatever channels the server's pieces make active.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_transports (and what it brings). The
// tests build it with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Udp_Connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "app/Common/udpconn.h"
#include "app/packet_base/pk.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "base/report/debug_report.h"
#include "platform/net/net.h"

namespace {

constexpr int32_t UDP_FUZZ_LISTEN_KEY = 7707;

int Quiet_Udp(int, const char*) { return 0; }

class UdpReader {
 public:
  UdpReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool More() const { return At < Size; }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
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

// A message of the client's own sending: a type and nothing else.
class FuzzSendPacket : public PacketClass {
 public:
  FuzzSendPacket(int16_t type, int channel, bool reliable, bool close_after)
      : Type(type), Channel(channel), Reliable(reliable), CloseAfter(close_after) {}
  std::unique_ptr<RawPacketClass> Build_Raw_Packet() override {
    auto raw = std::make_unique<RawPacketClass>(Type, 0);
    raw->Write_Long(0x01020304);
    raw->Header.Size = static_cast<uint16_t>(PACKET_HEADER_SIZE + raw->Payload.Get_Size());
    return raw;
  }
  int32_t Get_Channel() override { return Channel; }
  bool Is_Reliable() override { return Reliable; }
  bool Close_Channel_After_Send() override { return CloseAfter; }

 private:
  int16_t Type;
  int Channel;
  bool Reliable;
  bool CloseAfter;
};

struct UdpPair {
  std::unique_ptr<UDPConnectionClass> Client;
  CordCon* Server = nullptr;
  int ServerChannel = -1;
  CordMgr* Manager = nullptr;
  std::set<int> Opened;  // the channels the client's connection opened and has not freed
};

bool Client_Channel_Free(const CordCon& cord, int index) {
  const CordChannel* channel = cord.Peek_Channel(index);
  return channel == nullptr || channel->Kind == 0;
}

// The client's free channels before a send, and those the send opened.
std::vector<int> Free_Client_Channels(const CordCon* cord) {
  std::vector<int> free;
  if (cord == nullptr) return free;
  for (int i = 1; i < CordCon::MAX_CHANNELS; i += 2)
    if (Client_Channel_Free(*cord, i)) free.push_back(i);
  return free;
}
void Note_Opened(UdpPair& p, const std::vector<int>& free_before) {
  const CordCon* cord = p.Client->Peek_Cord();
  if (cord == nullptr) return;
  for (const int i : free_before)
    if (!Client_Channel_Free(*cord, i)) p.Opened.insert(i);
}

// The count the connection keeps against the channels it opened and has not freed.
void Check_Open_Count(UdpPair& p) {
  const CordCon* cord = p.Client->Peek_Cord();
  if (cord == nullptr) return;
  std::erase_if(p.Opened, [cord](int i) { return Client_Channel_Free(*cord, i); });
  if (cord->Get_Open_Channel_Count() != static_cast<int>(p.Opened.size())) std::abort();
}

UdpPair& The_Pair() {
  static UdpPair* pair = new UdpPair();
  return *pair;
}

bool Connect(UdpPair& p) {
  // A manager that went (the process shut the reliable UDP down) took the server's end with it.
  if (p.Manager != Get_Reliable_UDP_Manager()) p.Server = nullptr;
  p.Manager = Start_Reliable_UDP();
  if (p.Manager->Get_Listen_Port(UDP_FUZZ_LISTEN_KEY) == 0) {
    if (p.Manager->Open_Listen_Socket(plat::net::LOOPBACK_ADDRESS, 0, UDP_FUZZ_LISTEN_KEY) != 0) return false;
    p.Manager->Set_Server_Key(CordServerKey());
  }
  if (p.Server != nullptr) {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    p.Manager->Release(p.Server);
    p.Server = nullptr;
  }
  p.Client = std::make_unique<UDPConnectionClass>("127.0.0.1", p.Manager->Get_Listen_Port(UDP_FUZZ_LISTEN_KEY), true);
  p.Opened.clear();
  if (!p.Client->Connect(true)) return false;
  p.Opened.insert(p.Client->Get_Default_Channel());
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  p.Manager->Pump();
  p.Server = p.Manager->Get_Accepted(UDP_FUZZ_LISTEN_KEY);
  if (p.Server == nullptr) return false;
  p.ServerChannel = p.Server->openc(3, 0);
  return true;
}

void Pump(UdpPair& p) {
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  p.Manager->Pump();
}

void Receive_All(UdpPair& p) {
  for (int i = 0; i < 512; ++i) {
    std::unique_ptr<PacketClass> packet = p.Client->Get_Packet();
    if (packet) {
      if (packet->Connection != p.Client.get()) std::abort();
      continue;
    }
    if (!p.Client->Dropped_Message()) break;
  }
}

void Udp_Record(UdpPair& p, UdpReader& in) {
  switch (in.Byte() % 5) {
    case 0: {
      const size_t length = (size_t(in.Byte()) << 8 | in.Byte()) % 600;
      std::vector<uint8_t> d = in.Bytes(length);
      CordCon* cord = p.Client->Peek_Cord();
      if (cord == nullptr || d.size() < size_t(cord::MIN_DATAGRAM) || d.size() > size_t(cord::MAX_DATAGRAM)) break;
      d[0] = cord::KIND_DATA_FROM_SERVER;
      d[1] = static_cast<uint8_t>(cord->Get_Connection_Number() >> 8);
      d[2] = static_cast<uint8_t>(cord->Get_Connection_Number());
      cord::Set_Header_CRC(d.data(), static_cast<int>(d.size()));
      cord::Encrypt_Data(d.data(), static_cast<int>(d.size()), cord->Get_Connection_Key());
      LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
      cord->handlePacket(d.data(), static_cast<int>(d.size()));
      if (cord->Get_Acks_Pending() > CordCon::MAX_ACKS_PENDING ||
          cord->Get_Resend_Requests_Pending() > CordCon::MAX_RESEND_REQUESTS_PENDING)
        std::abort();
      break;
    }
    case 1: {
      const size_t length = (size_t(in.Byte()) << 8 | in.Byte()) % 40000;
      const std::vector<uint8_t> m = in.Bytes(length);
      LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
      if (p.Server != nullptr && !p.Server->Is_Closed())
        p.Server->write(p.ServerChannel, static_cast<int>(m.size()), m.data(), 0);
      break;
    }
    case 2:
      Receive_All(p);
      break;
    case 3: {
      const int channel = static_cast<int8_t>(in.Byte());
      const uint8_t flags = in.Byte();
      const int16_t type = static_cast<int16_t>(in.Byte() << 8 | in.Byte());
      FuzzSendPacket packet(type, channel, (flags & 1) != 0, (flags & 2) != 0);
      p.Client->Set_Flag((flags & 4) == 0);
      const std::vector<int> free_before = Free_Client_Channels(p.Client->Peek_Cord());
      p.Client->Send_Packet(&packet);
      Note_Opened(p, free_before);
      break;
    }
    case 4:
      Pump(p);
      break;
  }
}

}  // namespace

int Tess_Fuzz_Udp_Connection(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const DebugReportCallback previous = Set_Debug_Report_Callback(&Quiet_Udp);
  UdpPair& p = The_Pair();
  if ((!p.Client || !p.Client->Is_Connected()) && !Connect(p)) {
    Set_Debug_Report_Callback(previous);
    return 0;
  }
  UdpReader in(data, size);
  for (int records = 0; in.More() && records < 64 && p.Client->Is_Connected(); ++records) {
    Udp_Record(p, in);
    Check_Open_Count(p);
  }
  float sent = 0, received = 0, rtt = 0, window = 0, flight = 0, loss = 0;
  int32_t silent = 0;
  if (p.Client->Is_Connected() && !p.Client->Get_Link_Statistics(&sent, &received, &rtt, &window, &flight, &loss, &silent))
    std::abort();
  Pump(p);
  Check_Open_Count(p);
  Receive_All(p);
  Set_Debug_Report_Callback(previous);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Udp_Connection(data, size); }
#endif
