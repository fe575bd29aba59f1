#pragma once
// CordMgr: the reliable-UDP manager. It owns the UDP sockets and every CordCon, runs both ends of the
// four-datagram handshake (SYN1, ACK1, SYN2, ACK2), routes data datagrams to their connections, answers
// strangers with Go_Away and deletes released connections 30 seconds after release. Nothing runs on a
// thread of its own: the work happens in Pump and the calls below (main thread only).
//
// Client: Connect returns a handle; SYN1 leaves every second until an ACK1 comes, then SYN2 every second
// until the ACK2; Get_Connected hands the connection over. A handshake without an answer becomes, after
// 60 seconds, a connection that is closed from birth, so the caller learns of the failure.
// Server: a listening socket is opened by its creator (Open_Listen_Socket, with a listen key); SYN1 is
// answered without keeping state (the ticket proves the ACK1 in the SYN2); a SYN2 older than 60
// seconds or with a wrong ticket is refused; Get_Accepted hands out new connections.
//
// The server's RSA key is loaded only by a server role, from the file its creator names
// (Load_Server_Key, the SSH protocol 1 private-key file form, cipher 0); a client never reads one. A
// key that does not read whole leaves the manager without a key (keys then travel in clear).
// Go_Away datagrams and the socket's reset notices carry no proof of their sender: on a connection
// with a connection key they are logged and ignored (the 90-second silence rule still ends a dead
// link); on unkeyed connections and handshakes they act as the protocol says. A Go_Away is never
// answered with another.
// The ticket is SHA-1 over the handshake facts and a 32-bit secret, folded to 32 bits; only this
// server checks it, so a server may key it more strongly without any client noticing.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/mpint.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordwire.h"

class UDPSocketClass;

// The server's RSA key: n, e, d, p, q, d mod (p - 1), d mod (q - 1), q^(p - 1) mod n, p^(q - 1) mod n.
using CordServerKey = MPKeyPair;
static_assert(cord::NUMBER_WORDS <= MP_MAX_MOD_WORDS);

// Reads a private key in the SSH protocol 1 file form (version 1.1, cipher 0) and completes its CRT
// numbers; false (key zero) when any part is missing or malformed or a number exceeds 2048 bits.
bool Read_SSH1_Private_Key(const uint8_t* bytes, int length, CordServerKey* key);
// The connection key inside a SYN2's number: 0 for 0, decrypted (CRT) when the key has n and e, else
// bits 0..63 as sent.
uint64_t Recover_Connection_Key(const CordServerKey& key, const uint32_t number[cord::NUMBER_WORDS]);
// The SYN2 number for a connection key and the server's n and e (zero n or e: the key in clear; zero
// key: zero); false when no random padding can be read or the modulus is too small.
bool Encrypt_Connection_Key(uint64_t connection_key, const uint32_t n[cord::NUMBER_WORDS],
                            const uint32_t e[cord::NUMBER_WORDS], uint32_t out[cord::NUMBER_WORDS]);

class CordMgr {
 public:
  static constexpr uint16_t CLIENT_PORT_FIRST = 3755;
  static constexpr uint16_t CLIENT_PORT_LAST = 3759;
  static constexpr int DATA_PORT_FIRST = 3000;
  static constexpr int DATA_PORT_LAST = 3499;
  static constexpr int HANDSHAKE_SECONDS = 60;
  static constexpr int RELEASE_SECONDS = 30;
  static constexpr int REPLAY_SECONDS = 61;
  static constexpr uint16_t CONNECTION_NUMBER_STEP = 4919;
  static constexpr uint16_t CONNECTION_NUMBER_MIX = 0x5EC7;
  static constexpr int RECEIVE_SIZE = 1024;

  struct PendingConnect {
    uint32_t Address = 0;
    uint16_t Port = 0;
    uint16_t Connection = 0;
    uint32_t ServerTime = 0;
    uint32_t Ticket = 0;
    int64_t StartTime = 0;     // milliseconds since 1970
    int64_t LastSendTime = 0;  // 0: send on the next pump
    int SocketEntry = -1;
    UDPSocketClass* Socket = nullptr;
    int State = 1;  // 1 SYN1 sent, 3 SYN2 sent, 5 finished, 0 refused
    uint32_t EncryptedKey[cord::NUMBER_WORDS] = {};
    uint64_t ConnectionKey = 0;
  };

  CordMgr();
  ~CordMgr();
  CordMgr(const CordMgr&) = delete;
  CordMgr& operator=(const CordMgr&) = delete;

  int Connect(uint32_t address, uint16_t port, bool encrypt);
  CordCon* Get_Connected(int handle);
  CordCon* Get_Accepted(int32_t listen_key);
  bool Cancel(int handle);
  void Release(CordCon* connection);
  int Get_Pending_Message_Count() const;
  int Wait(int seconds, int microseconds);
  void Pump();

  // A server role: opens a listening socket (address and port in host order; 0 = any) with its key;
  // 0 or the socket's error code.
  int Open_Listen_Socket(uint32_t address, uint16_t port, int32_t listen_key);
  uint16_t Get_Listen_Port(int32_t listen_key) const;
  bool Load_Server_Key(const char* path);
  void Set_Server_Key(const CordServerKey& key) { ServerKey = key; }
  bool Has_Server_Key() const;

  // For tests and statistics.
  int Get_Connection_Count() const { return static_cast<int>(Connections.size()); }
  int Get_Pending_Count() const { return static_cast<int>(Pending.size()); }
  const PendingConnect* Peek_Pending(int handle) const;
  int Get_Release_Count() const { return static_cast<int>(Releases.size()); }
  int Get_Data_Socket_Count() const { return static_cast<int>(DataSockets.size()); }
  int Get_Buffer_Units() const { return BufferUnits; }
  uint16_t Get_Data_Socket_Port(int index) const;
  UDPSocketClass* Get_Data_Socket(int32_t listen_key);
  uint32_t Get_Ticket_Secret() const { return TicketSecret; }
  CordCon* Find_Connection(uint16_t connection_number, bool server_side) const;

 private:
  struct DataSocketEntry {
    std::unique_ptr<UDPSocketClass> Socket;
    int Users = 0;
    int32_t ListenKey = 0;
    bool Server = false;
  };
  struct ListenSocketEntry {
    std::unique_ptr<UDPSocketClass> Socket;
    uint32_t Word1 = 0;
    uint32_t Word2 = 0;
    int32_t ListenKey = 0;
  };
  struct ReleaseEntry {
    CordCon* Connection;
    int64_t Time;  // seconds
  };

  void Size_Buffers(UDPSocketClass& socket);
  int Client_Socket_Entry();
  int Find_Socket_Entry(const UDPSocketClass* socket) const;
  void Dispatch(UDPSocketClass& socket, bool listening, int32_t listen_key, const uint8_t* data, int length,
                uint32_t address, uint16_t port);
  void Reset_Notice(uint32_t address, uint16_t port);
  bool Process_SYN1_Packet(UDPSocketClass& socket, const uint8_t* data, int length, uint32_t address, uint16_t port);
  bool Process_ACK1_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port);
  bool Process_SYN2_Packet(UDPSocketClass& socket, int32_t listen_key, const uint8_t* data, int length,
                           uint32_t address, uint16_t port);
  bool Process_ACK2_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port);
  bool Process_CORD_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port);
  bool Process_Go_Away_Packet(UDPSocketClass& socket, const uint8_t* data, int length, uint32_t address,
                              uint16_t port);
  void Pump_Connections(int64_t now_ms);
  void Pump_Releases(int64_t now_s);
  void Delete_Connection(CordCon* connection);
  uint16_t Take_Connection_Number();

  uint8_t Version = cord::PROTOCOL_VERSION;
  uint32_t TicketSecret = 0;
  uint16_t NextConnectionNumber = 0;
  int32_t NextDataPort = 0;
  std::vector<std::unique_ptr<PendingConnect>> Pending;
  std::vector<ReleaseEntry> Releases;
  std::vector<CordCon*> Accepted;
  std::vector<std::unique_ptr<CordCon>> Connections;
  std::vector<DataSocketEntry> DataSockets;
  std::vector<ListenSocketEntry> ListenSockets;
  int BufferUnits = 8;
  CordServerKey ServerKey;
};
