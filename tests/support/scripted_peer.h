#pragma once
// A scripted peer for tests of the client over real TCP on the loopback address: the server's side of
// the key exchange (TCPListenerClass with the test key of tests/data/net, or without a key), messages
// decoded by the factory, and a script of steps run in order.
// With Options.ReliableUDP the peer is a reliable-UDP server instead: a listening socket of its own in
// the process's one CordMgr (the UDP connections' manager), the test key loaded from its private-key
// file form, and optionally a LossyRelay between client and peer. The peer pumps the manager (and
// the relay) in Pump, and moves the manual clock by UdpClockStepMs whenever a step has to wait, so
// resends happen. Send_Bytes sends the bytes as one reliable-UDP message.
//
// Set-up: the peer listens on 127.0.0.1 at a port the system chooses (Get_Port) and joins the
// listeners that a client's waiting connect pumps, so a client in the same thread connects without
// threads. Serve_As points a server name of "network.ini" at the peer.
//
// Steps (each returns the peer, so a script reads as a chain):
//   Expect(type[, check])  waits for the client's next message; it must be of that type (and pass the
//                          check). Anything else fails the script.
//   Expect_Passing_Others(type[, check])  the same, but messages of other types before it are passed over.
//   Send(message)          sends a message object.
//   Send_Raw(type, write)  sends a raw message whose payload the function writes with the raw
//                          packet's write primitives; the header announces what was written.
//   Send_Bytes(bytes)      sends bytes as they are (ciphered like every byte of the stream): a cut
//                          message, a header that lies.
//   Send_Split(bytes, cuts) the bytes in pieces cut at the given offsets, with a client step between
//                          pieces, so the client sees each part alone.
//   Close()                closes the connection (what was queued goes first).
//   Accept_Next()          lets go of the connection (closed or not) and waits for the client's next
//                          one, which the steps after it talk to: the client that connects again
//                          (the login screen after a session, a reconnect after a lost connection).
//   Advance_Clock(ms)      moves the manual clock.
//   Run_Client(n)          runs the client step n times (a kernel cycle when the peer was given a
//                          kernel, else the function set by Set_Client_Step).
//   Run_Kernel_Cycles(n)   pumps the window messages and runs n kernel cycles of the given kernel.
//   Post_Message(m, w, l)  posts a window message to the main window.
// Steps that talk to the client wait until the client has connected and finished the exchange.
//
// Running: Pump accepts, finishes the exchange, and runs steps until one has to wait; it answers true
// when the script has ended (done or failed). Run pumps and runs the client step while the script
// waits, until it ends; false when it failed or a step waited more than Budget client steps.
// The transcript holds one line per event: "connected", "recv <Describe text>", "send <Describe
// text>", "send raw <type> <size>", "send <n> bytes", "close", "client closed", "clock +<ms>",
// "kernel x<n>", "client x<n>", "post <message>", and the failure when there is one.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Qflib/ini.h"
#include "Qflib/mpint.h"
#include "app/Common/connect.h"
#include "app/Common/tcpconn.h"
#include "app/Common/udpconn.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/kernel/kernel.h"
#include "platform/kernel/kernel.h"
#include "platform/net/net.h"
#include "platform/window/window.h"
#include "tests/support/cord_key_file.h"
#include "tests/support/lossy_relay.h"

namespace netpeer {

inline std::string Test_Key_Path() { return std::string(TESS_TEST_DATA) + "/net/peer_rsa_key.txt"; }

// Reads "name = hex" lines (n, e, d, p, q, dp, dq, qp, pq); false when one is missing or longer than
// 2048 bits.
inline bool Load_Key_Text(const std::string& text, TCPListenerKeys* keys) {
  struct Field {
    const char* Name;
    uint32_t* Number;
    bool Seen;
  };
  Field fields[] = {{"n", keys->N, false},   {"e", keys->E, false},   {"d", keys->D, false},
                    {"p", keys->P, false},   {"q", keys->Q, false},   {"dp", keys->DP, false},
                    {"dq", keys->DQ, false}, {"qp", keys->QP, false}, {"pq", keys->PQ, false}};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    auto trim = [](std::string s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
      size_t start = 0;
      while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
      return s.substr(start);
    };
    const std::string name = trim(line.substr(0, equals));
    std::string hex = trim(line.substr(equals + 1));
    if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    for (Field& f : fields) {
      if (name != f.Name) continue;
      if (!Load_Key_Number(bytes.data(), static_cast<int>(bytes.size()), f.Number)) return false;
      f.Seen = true;
    }
  }
  for (const Field& f : fields)
    if (!f.Seen) return false;
  return true;
}

inline bool Load_Key_File(const std::string& path, TCPListenerKeys* keys) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return in.good() || in.eof() ? Load_Key_Text(text.str(), keys) : false;
}

// The type a received message was sent with: its rebuilt header's (-1 when it cannot be rebuilt).
inline int Type_Of(PacketClass& packet) {
  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  return raw ? raw->Header.Type : -1;
}

inline std::string Describe(PacketClass& packet) {
  char text[512] = {};
  packet.Describe(text, sizeof text);
  return text;
}

// The peer's end of a reliable-UDP connection as a connection of messages.
class CordPeerConnection : public ConnectionClass {
 public:
  CordPeerConnection(CordMgr* manager, CordCon* cord) : Manager(manager), Cord(cord) {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    Channel = Cord->openc(3, 0);
  }
  ~CordPeerConnection() override { Disconnect(); }

  bool Send_Raw_Packet(RawPacketClass* raw) override {
    std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
    raw->Header.Encode(bytes.data());
    bytes.insert(bytes.end(), raw->Payload.Get_Buffer(), raw->Payload.Get_Buffer() + raw->Payload.Get_Size());
    return Write_Bytes(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
  }
  bool Send_Packet(PacketClass* packet) override {
    std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
    return raw != nullptr && Send_Raw_Packet(raw.get());
  }
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Cord == nullptr) return nullptr;
    std::vector<uint8_t> buffer(UDP_DATABUFFER_SIZE);
    int length = UDP_DATABUFFER_SIZE;
    {
      LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
      if (!Cord->read(nullptr, &length, buffer.data(), false)) return nullptr;
    }
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(buffer.data(), length);
    if (packet) packet->Connection = this;
    return packet;
  }
  bool Is_Connected() override {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    return Cord != nullptr && !Cord->Is_Closed();
  }
  bool Is_Finished() override { return !Is_Connected(); }
  bool Disconnect() override {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    if (Cord != nullptr) Manager->Release(Cord);
    Cord = nullptr;
    return true;
  }
  int32_t Write_Bytes(const void* bytes, int32_t count) {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    if (Cord == nullptr || !Cord->write(Channel, count, static_cast<const uint8_t*>(bytes), 0)) return -1;
    return count;
  }
  CordCon* Peek_Cord() const { return Cord; }

 private:
  CordMgr* Manager;
  CordCon* Cord;
  int Channel = -1;
};

class ScriptedPeer {
 public:
  struct Options {
    bool UseKey = true;
    KernelClass* Kernel = nullptr;
    int Budget = 400;
    bool ReliableUDP = false;
    bool Relay = false;
    uint32_t RelaySeed = 1;
    LossyRelay::Odds RelayOdds;
    uint32_t UdpClockStepMs = 20;
  };

  ScriptedPeer() : ScriptedPeer(Options()) {}
  explicit ScriptedPeer(const Options& options) : Opts(options) {
    if (Opts.ReliableUDP) {
      Start_UDP();
      return;
    }
    namespace net = plat::net;
    const net::SocketHandle socket = net::Open_Stream();
    if (socket == net::INVALID_SOCKET_HANDLE) {
      ADD_FAILURE() << "the peer has no socket";
      return;
    }
    net::Set_Reuse_Address(socket);
    if (net::Bind(socket, net::LOOPBACK_ADDRESS, 0) != net::NET_OK || net::Listen(socket, 8) != net::NET_OK ||
        !net::Get_Local(socket, nullptr, &Port)) {
      net::Close(socket);
      ADD_FAILURE() << "the peer cannot listen on the loopback address";
      return;
    }
    if (Opts.UseKey && !Load_Key_File(Test_Key_Path(), &Keys)) ADD_FAILURE() << "no test key at " << Test_Key_Path();
    Listener = std::make_unique<TCPListenerClass>(socket, Opts.UseKey ? &Keys : nullptr);
    TCPListenerClass::Join_Waiting_Set(Listener.get());
  }
  ~ScriptedPeer() {
    Connection.reset();
    Retired.clear();
    Listener.reset();  // leaves the waiting set
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  uint16_t Get_Port() const { return Port; }
  bool Is_Listening() const { return Listener != nullptr || Manager != nullptr; }

  // "network.ini": the server name's section names this peer.
  void Serve_As(const char* server_name) {
    INIClass& ini = Get_Network_INI();
    ini.Put_String(server_name, "Name", "127.0.0.1");
    ini.Put_Int(server_name, "Port", Port);
  }

  // ---- the script ----

  ScriptedPeer& Expect(int16_t type, std::function<bool(PacketClass&)> check = nullptr) {
    return Add("expect " + std::to_string(type), true, [this, type, check]() -> bool {
      std::unique_ptr<PacketClass> packet = Connection->Get_Packet();
      if (!packet) {
        if (!Connection->Is_Connected() && Connection->Is_Finished()) Fail("the client closed before type " + std::to_string(type));
        return false;
      }
      const int got = Type_Of(*packet);
      Note("recv " + Describe(*packet));
      if (got != type) {
        Fail("expected type " + std::to_string(type) + ", got " + std::to_string(got));
      } else if (check && !check(*packet)) {
        Fail("type " + std::to_string(type) + " failed its check");
      }
      Received.push_back(std::move(packet));
      return true;
    });
  }

  // Like Expect, but messages of other types before it are noted and passed over.
  ScriptedPeer& Expect_Passing_Others(int16_t type, std::function<bool(PacketClass&)> check = nullptr) {
    return Add("expect " + std::to_string(type) + " among others", true, [this, type, check]() -> bool {
      std::unique_ptr<PacketClass> packet = Connection->Get_Packet();
      if (!packet) {
        if (!Connection->Is_Connected() && Connection->Is_Finished()) Fail("the client closed before type " + std::to_string(type));
        return false;
      }
      const int got = Type_Of(*packet);
      Note("recv " + Describe(*packet));
      const bool found = got == type;
      if (found && check && !check(*packet)) Fail("type " + std::to_string(type) + " failed its check");
      Received.push_back(std::move(packet));
      return found;
    });
  }

  ScriptedPeer& Send(std::function<std::unique_ptr<PacketClass>()> make) {
    return Add("send", true, [this, make]() -> bool {
      std::unique_ptr<PacketClass> message = make();
      if (!message) {
        Fail("no message to send");
        return true;
      }
      Note("send " + Describe(*message));
      if (!Connection->Send_Packet(message.get())) Fail("the message was not sent");
      return true;
    });
  }

  ScriptedPeer& Send_Raw(int16_t type, std::function<void(RawPacketClass&)> write) {
    return Add("send raw", true, [this, type, write]() -> bool {
      RawPacketClass raw(type, 0);
      write(raw);
      raw.Header.Size = static_cast<uint16_t>(PACKET_HEADER_SIZE + raw.Payload.Get_Size());
      Note("send raw " + std::to_string(type) + " " + std::to_string(raw.Header.Size));
      if (!Connection->Send_Raw_Packet(&raw)) Fail("the raw message was not sent");
      return true;
    });
  }

  ScriptedPeer& Send_Bytes(std::vector<uint8_t> bytes) {
    return Add("send bytes", true, [this, bytes]() -> bool {
      Note("send " + std::to_string(bytes.size()) + " bytes");
      const int32_t written = Write_Bytes(bytes.data(), static_cast<int32_t>(bytes.size()));
      if (written != static_cast<int32_t>(bytes.size())) Fail("the bytes were not all sent");
      return true;
    });
  }

  ScriptedPeer& Send_Split(const std::vector<uint8_t>& bytes, std::vector<size_t> cuts) {
    size_t from = 0;
    cuts.push_back(bytes.size());
    for (size_t cut : cuts) {
      if (cut < from || cut > bytes.size()) continue;
      if (from > 0) Run_Client(1);
      Send_Bytes(std::vector<uint8_t>(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(cut)));
      from = cut;
    }
    return *this;
  }

  ScriptedPeer& Close() {
    return Add("close", true, [this]() -> bool {
      Note("close");
      Connection->Disconnect();
      Closed = true;
      return true;
    });
  }

  ScriptedPeer& Accept_Next() {
    return Add("next connection", false, [this]() -> bool {
      if (!AwaitingNext) {
        Note("await the next connection");
        if (Connection) Retired.push_back(std::move(Connection));
        Closed = false;
        AwaitingNext = true;
        Pump_Accept();
      }
      if (!Connection) return false;
      AwaitingNext = false;
      return true;
    });
  }
  // The connections let go of by Accept_Next, in order.
  int Get_Connection_Count() const { return int(Retired.size()) + (Connection ? 1 : 0); }

  ScriptedPeer& Advance_Clock(uint32_t ms) {
    return Add("clock", false, [this, ms]() -> bool {
      Note("clock +" + std::to_string(ms));
      plat::Advance_Manual_Clock(ms);
      return true;
    });
  }

  ScriptedPeer& Run_Client(int count) {
    return Add("client", false, [this, count]() -> bool {
      Note("client x" + std::to_string(count));
      for (int i = 0; i < count; ++i) Client_Step();
      return true;
    });
  }

  ScriptedPeer& Run_Kernel_Cycles(int count) {
    return Add("kernel", false, [this, count]() -> bool {
      Note("kernel x" + std::to_string(count));
      if (Opts.Kernel == nullptr) {
        Fail("no kernel to run");
        return true;
      }
      for (int i = 0; i < count; ++i) {
        Opts.Kernel->Pump_Messages();
        Opts.Kernel->Run_One_Cycle();
      }
      return true;
    });
  }

  ScriptedPeer& Post_Message(UINT message, WPARAM wparam, LPARAM lparam) {
    return Add("post", false, [this, message, wparam, lparam]() -> bool {
      Note("post " + std::to_string(message));
      PostMessageA(plat::window::Get_Main_Window(), message, wparam, lparam);
      return true;
    });
  }

  // ---- running ----

  void Set_Client_Step(std::function<void()> step) { ClientStep = std::move(step); }

  bool Pump() {
    if (Manager != nullptr) {
      Pump_UDP();
    } else {
      if (!Listener) return true;
      Pump_Accept();
    }
    while (!Failed && Next < Steps.size()) {
      Step& step = Steps[Next];
      if (step.NeedsClient) {
        if (!Connection) return false;
        if (Closed) {
          Fail(step.What + " after the connection was closed");
          break;
        }
      }
      if (!step.Run()) return false;
      ++Next;
      Waited = 0;
    }
    return true;
  }

  bool Run() {
    while (!Pump()) {
      if (++Waited > Opts.Budget) {
        Fail("step " + std::to_string(Next) + " (" + Steps[Next].What + ") waited too long");
        break;
      }
      if (Manager != nullptr && plat::Is_Manual_Clock()) plat::Advance_Manual_Clock(Opts.UdpClockStepMs);
      Client_Step();
    }
    return !Failed;
  }

  bool Is_Done() const { return !Failed && Next >= Steps.size(); }
  bool Has_Failed() const { return Failed; }
  const std::string& Get_Failure() const { return Failure; }
  const std::vector<std::string>& Get_Transcript() const { return Transcript; }
  std::string Transcript_Text() const {
    std::string text;
    for (const std::string& line : Transcript) text += line + "\n";
    return text;
  }
  TCPConnectionClass* Peek_Connection() const { return dynamic_cast<TCPConnectionClass*>(Connection.get()); }
  CordPeerConnection* Peek_UDP_Connection() const { return dynamic_cast<CordPeerConnection*>(Connection.get()); }
  LossyRelay* Peek_Relay() const { return Relay.get(); }
  TCPListenerClass* Peek_Listener() const { return Listener.get(); }
  // The messages received so far, in order.
  const std::vector<std::unique_ptr<PacketClass>>& Get_Received() const { return Received; }

 private:
  struct Step {
    std::string What;
    bool NeedsClient;
    std::function<bool()> Run;  // false: not yet, try again
  };

  ScriptedPeer& Add(std::string what, bool needs_client, std::function<bool()> run) {
    Steps.push_back(Step{std::move(what), needs_client, std::move(run)});
    return *this;
  }
  void Note(const std::string& line) { Transcript.push_back(line); }
  void Pump_Accept() {
    if (Listener && !Connection && !Closed) {
      Connection = Listener->Accept(true);
      if (Connection) Note("connected");
    }
  }
  void Fail(const std::string& why) {
    if (Failed) return;
    Failed = true;
    Failure = why;
    Note("failed: " + why);
  }
  int32_t Write_Bytes(const void* bytes, int32_t count) {
    if (auto* tcp = dynamic_cast<TCPConnectionClass*>(Connection.get())) return tcp->Transport_Write(bytes, count);
    if (auto* udp = dynamic_cast<CordPeerConnection*>(Connection.get())) return udp->Write_Bytes(bytes, count);
    return -1;
  }
  static int32_t& Next_Listen_Key() {
    static int32_t key = 5000;
    return key;
  }
  void Start_UDP() {
    Manager = Start_Reliable_UDP();
    ListenKey = ++Next_Listen_Key();
    if (Manager->Open_Listen_Socket(plat::net::LOOPBACK_ADDRESS, 0, ListenKey) != 0) {
      ADD_FAILURE() << "the peer cannot listen for reliable UDP on the loopback address";
      Manager = nullptr;
      return;
    }
    Port = Manager->Get_Listen_Port(ListenKey);
    if (Opts.UseKey) {
      const std::string path = (std::filesystem::temp_directory_path() /
                                ("tess_peer_key_" + std::to_string(::getpid()) + ".dat")).string();
      cordkey::Write_File(path, cordkey::Test_Key_File_Bytes());
      if (!Manager->Load_Server_Key(path.c_str())) ADD_FAILURE() << "the test key does not load";
      std::filesystem::remove(path);
    } else {
      Manager->Set_Server_Key(CordServerKey());
    }
    if (Opts.Relay) {
      Relay = std::make_unique<LossyRelay>(Port, Opts.RelaySeed, Opts.RelayOdds);
      Port = Relay->Get_Port();
    }
  }
  void Pump_UDP() {
    if (Relay) Relay->Pump();
    {
      LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
      Manager->Pump();
    }
    if (Relay) Relay->Pump();
    if (!Connection && !Closed) {
      CordCon* accepted = nullptr;
      {
        LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
        accepted = Manager->Get_Accepted(ListenKey);
      }
      if (accepted != nullptr) {
        Connection = std::make_unique<CordPeerConnection>(Manager, accepted);
        Note("connected");
      }
    }
  }
  void Client_Step() {
    if (ClientStep) {
      ClientStep();
    } else if (Opts.Kernel != nullptr) {
      Opts.Kernel->Pump_Messages();
      Opts.Kernel->Run_One_Cycle();
    }
  }

  Options Opts;
  TCPListenerKeys Keys;
  uint16_t Port = 0;
  std::unique_ptr<TCPListenerClass> Listener;
  std::unique_ptr<ConnectionClass> Connection;
  std::vector<std::unique_ptr<ConnectionClass>> Retired;
  bool AwaitingNext = false;
  CordMgr* Manager = nullptr;
  int32_t ListenKey = 0;
  std::unique_ptr<LossyRelay> Relay;
  std::vector<Step> Steps;
  size_t Next = 0;
  int Waited = 0;
  bool Failed = false;
  bool Closed = false;
  std::string Failure;
  std::vector<std::string> Transcript;
  std::vector<std::unique_ptr<PacketClass>> Received;
  std::function<void()> ClientStep;
};

// A test of messages over the peer: the program's clock stands still at 1000 ms for the test (messages
// that stamp a time on being built build alike on both sides), and the network settings read by the
// connections are released afterwards.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Set_Manual_Clock(true, 1000); }
  void TearDown() override {
    plat::Set_Manual_Clock(false);
    Release_Network_INI();
  }
};

}  // namespace netpeer
