#pragma once
// The message stream over TCP, with a key exchange and RC4 in both directions.
//
// TCPConnectionClass frames messages (StreamConnectionClass) over one socket of the online library's
// TCP manager. Right after the TCP connection is made the peer sends its RSA public key; the client
// answers with a 64-bit connection key encrypted under it; from then on every byte in both directions
// passes through RC4 keyed with that key (8 bytes, least significant first), one cipher state per
// direction. Key exchange wire form (big-endian; neither message is ciphered):
//   public key (peer first):  u32 M, M bytes modulus, u32 E, E bytes exponent
//   connection key (reply):   u32 L, L bytes: the encrypted key
// Each integer is the shortest two's-complement big-endian form (leading zero bytes dropped, one zero
// put back when the next byte has its top bit set): a full 2048-bit number takes 257 bytes. Numbers
// are at most 2048 bits: longer forms (more than 257 bytes, or 257 without the leading zero) fail the
// exchange. The reply's integer is plain^e mod n, where plain holds the key in bits 0..63 and random
// bits up to bit (bits of n) - 2; a peer that sends a zero modulus or exponent gets the key itself.
// Peers rely on this exchange as it stands: the peer's key is not authenticated, the RSA is textbook
// and the stream has no integrity check. The key's 64 bits and the padding come from the operating
// system's random source; an exchange without it fails rather than use a guessable key.
//
// Connect(wait): the waiting form asks the TCP manager for the connection (15 seconds), puts the socket
//   in queued output with time-outs 0 and runs the exchange, pumping the listeners of this process
//   (TCPListenerClass::Pump_Waiting_Set) every 10 ms of the clock while it waits; true when the
//   connection and the exchange are made. The polling form takes one step a call: false while under
//   way, true once the attempt has ended (Is_Connected then tells how).
// The exchange ends after 15 seconds of the clock at the latest; a connect that the manager has not
// made within 15 seconds is given up, in both forms. A failed exchange logs "CONNECT RSA EXCH FAILED"
// (category "TCP") for a refused length, or reports why, and closes the socket.
// Transport_Write ciphers a copy of the bytes and, when the socket takes only part of them, winds the
// send cipher back to exactly the bytes that left. Transport_Read deciphers what arrived; a closed peer
// disconnects (-1), nothing there gives 0. Until the exchange has ended neither moves any byte.
//
// TCPListenerClass: the accepting side, for an in-process server. It takes its listening socket and its
// key pair from its creator (no key pair: the peer sends zeros and takes keys in clear). Accept(true)
// first finishes the exchanges of connections whose reply has arrived and hands out the first one ready;
// then (either form) it accepts one new connection, sends it the public key and keeps it waiting.
// Listeners in the waiting set are pumped by a client's waiting connect, so a server in the same
// process answers without threads.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/mpint.h"
#include "Qflib/rc4.h"
#include "app/Common/connect.h"
#include "libs/qfonline/wnet/tcpmgr.h"
#include "platform/net/net.h"

// ---- the exchange's numbers and messages ----

constexpr int KEY_NUMBER_WORDS = 64;          // 2048 bits
constexpr int MAX_KEY_NUMBER_BYTES = 257;     // the longest wire form of a 2048-bit number
constexpr int KEY_NUMBER_BUFFER = 4 * (KEY_NUMBER_WORDS + 1) + 1;

enum class KeyMessageStatus { INCOMPLETE, COMPLETE, REFUSED };

// Loads a wire-form integer of length bytes; false (number 0) when it is longer than 2048 bits.
bool Load_Key_Number(const uint8_t* bytes, int length, uint32_t number[KEY_NUMBER_WORDS]);
// The shortest two's-complement form of the (unsigned) number into out; its length.
int Encode_Key_Number(const uint32_t number[KEY_NUMBER_WORDS], uint8_t out[KEY_NUMBER_BUFFER]);

struct PublicKeyMessage {
  uint32_t Modulus[KEY_NUMBER_WORDS] = {};
  uint32_t Exponent[KEY_NUMBER_WORDS] = {};
  uint32_t ModulusLength = 0;   // M as sent
  uint32_t ExponentLength = 0;  // E as sent (0 when M was refused)
  int Consumed = 0;             // bytes of the message when complete
};
// Reads the public-key message from the first available bytes: INCOMPLETE until all of it is there,
// REFUSED for a length or number past 2048 bits.
KeyMessageStatus Read_Public_Key_Message(const uint8_t* bytes, int available, PublicKeyMessage* message);
std::vector<uint8_t> Write_Public_Key_Message(const uint32_t modulus[KEY_NUMBER_WORDS],
                                              const uint32_t exponent[KEY_NUMBER_WORDS]);
// The reply: its integer and the bytes it took.
KeyMessageStatus Read_Key_Reply(const uint8_t* bytes, int available, uint32_t number[KEY_NUMBER_WORDS], int* consumed);
std::vector<uint8_t> Write_Key_Reply(const uint32_t number[KEY_NUMBER_WORDS]);

// The client's side of the exchange once the public key is in: a connection key (0 without encrypt)
// and the reply's integer. False (reported) when the key cannot be made or sent safely: no random
// source, a modulus too small to hold the key, an exponent the modulus cannot take.
bool Make_Key_Reply(const PublicKeyMessage& key, bool encrypt, uint64_t* connection_key,
                    uint32_t reply[KEY_NUMBER_WORDS]);

// A listener's RSA key pair, numbers least significant word first.
using TCPListenerKeys = MPKeyPair;
static_assert(KEY_NUMBER_WORDS <= MP_MAX_MOD_WORDS);

// The connection key in the reply's integer: decrypted with the pair when its n and e are set (by the
// Chinese remainder theorem), taken as sent otherwise; a zero integer gives key 0.
uint64_t Key_From_Reply(const TCPListenerKeys& keys, const uint32_t reply[KEY_NUMBER_WORDS]);

// ---- the connection ----

class TCPConnectionClass : public StreamConnectionClass {
 public:
  static constexpr int CONNECT_SECONDS = 15;
  static constexpr uint32_t EXCHANGE_TIMEOUT_MS = 15000;
  static constexpr uint32_t EXCHANGE_POLL_MS = 10;
  static constexpr int STAGING_SIZE = 1024;

  static constexpr int EXCHANGE_DONE = 0;
  static constexpr int EXCHANGE_WAITING = 1;
  static constexpr int EXCHANGE_DEAD = -1;
  static constexpr int EXCHANGE_REFUSED = -2;
  static constexpr int EXCHANGE_TIMED_OUT = -3;

  // A host that is a dotted IPv4 address is taken as one (HostName "unknown"); any other name is
  // looked up (HostName the official name); an unknown name is reported ("h") and leaves the address
  // 0, so that connecting fails.
  TCPConnectionClass(const char* host, int32_t port, bool encrypt);
  // The accepting side: the socket of an accepted connection (Encrypt set, HostName "unknown").
  explicit TCPConnectionClass(plat::net::SocketHandle accepted);
  explicit TCPConnectionClass(std::unique_ptr<TCPSocketClass> accepted);
  ~TCPConnectionClass() override;

  uint32_t Get_Remote_Address() override;
  bool Connect(bool wait) override;
  bool Is_Connected() override;
  bool Disconnect() override;
  int32_t Transport_Write(const void* bytes, int32_t length) override;
  int32_t Transport_Read(void* buffer, int32_t length) override;

  const std::string& Get_Host_Name() const { return HostName; }
  uint32_t Get_Address() const { return Address; }  // host order
  uint16_t Get_Port() const { return Port; }
  uint64_t Get_Connection_Key() const { return ConnectionKey; }
  bool Is_Connect_Pending() const { return ConnectHandle != 0; }
  int Get_Exchange_Result() const { return ExchangeResult; }
  TCPSocketClass* Peek_Socket() const { return Socket.get(); }

 private:
  friend class TCPListenerClass;

  void Attach_Accepted(std::unique_ptr<TCPSocketClass> socket);
  // One look at the queued input: the exchange's result, or EXCHANGE_WAITING.
  int Exchange_Step();
  // The exchange, waiting up to its time-out or (polling) one step.
  int Key_Exchange(bool wait);
  void Fail_Exchange(int result);
  void Set_Connection_Key(uint64_t key);
  void Drop_Socket();

  std::unique_ptr<TCPSocketClass> Socket;
  int32_t ConnectHandle = 0;
  bool Encrypt = true;
  uint64_t ConnectionKey = 0;
  RC4Class SendCipher;
  RC4Class ReceiveCipher;
  std::string HostName = "unknown";
  uint32_t Address = 0;
  uint16_t Port = 0;
  uint32_t ConnectStart = 0;
  uint32_t ExchangeStart = 0;
  bool ExchangeRunning = false;
  int ExchangeResult = EXCHANGE_WAITING;
};

class TCPListenerClass {
 public:
  // Takes over the listening socket (closed with the listener); keys null: no key pair.
  TCPListenerClass(plat::net::SocketHandle listen_socket, const TCPListenerKeys* keys);
  virtual ~TCPListenerClass();
  TCPListenerClass(const TCPListenerClass&) = delete;
  TCPListenerClass& operator=(const TCPListenerClass&) = delete;

  std::unique_ptr<TCPConnectionClass> Accept(bool process_replies);
  // Finishes the exchanges whose reply has arrived; they wait for Accept(true).
  void Process_Replies();
  int Get_Waiting_Count() const { return static_cast<int>(Waiting.size()); }
  int Get_Ready_Count() const { return static_cast<int>(Ready.size()); }
  plat::net::SocketHandle Get_Listen_Socket() const { return ListenSocket; }

  // The process-wide set that a client's waiting connect pumps: each listener there finishes the
  // replies that have arrived and accepts one new connection.
  static void Join_Waiting_Set(TCPListenerClass* listener);
  static void Leave_Waiting_Set(TCPListenerClass* listener);
  static void Pump_Waiting_Set();

 protected:
  // The socket object of an accepted connection (a derived listener may wrap it differently).
  virtual std::unique_ptr<TCPSocketClass> Make_Socket(plat::net::SocketHandle accepted);

 private:
  plat::net::SocketHandle ListenSocket;
  bool HasKeys;
  TCPListenerKeys Keys;
  std::vector<std::unique_ptr<TCPConnectionClass>> Waiting;
  std::deque<std::unique_ptr<TCPConnectionClass>> Ready;
};
