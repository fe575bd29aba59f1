/*
 * Carries a byte stream over TCP, ciphered with a 64-bit key that the two ends agree on first. The
 * listener sends a modulus and an exponent; the connecting side picks the key, sends it back as
 * one number and loads it into its ciphers, and the listener does the same once it has recovered
 * the key from the reply. On the connecting side Connect drives Key_Exchange, which repeats
 * Exchange_Step; on the listening side Accept queues new connections in Waiting and
 * Process_Replies moves finished ones to Ready. ExchangeResult gates both directions:
 * Transport_Read and Transport_Write move bytes only while it is EXCHANGE_DONE.
 */
#include "app/Common/tcpconn.h"

#include <algorithm>
#include <cstring>

#include "Qflib/entropy.h"
#include "Qflib/mpint.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/kernel.h"

namespace net = plat::net;

namespace {

constexpr int N_WORDS = KEY_NUMBER_WORDS;

bool Is_Zero(const uint32_t* x) {
  for (int i = 0; i < N_WORDS; ++i)
    if (x[i] != 0) return false;
  return true;
}

uint32_t Read_BE32(const uint8_t* p) { return bytes::Get_BE32(p); }

void Append_BE32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  bytes::Put_BE32(b, value);
  out.insert(out.end(), b, b + 4);
}

// On the wire a number is a 4-byte big-endian length followed by that many bytes; both readers
// below rely on this form.
void Append_Number(std::vector<uint8_t>& out, const uint32_t* number) {
  uint8_t encoded[KEY_NUMBER_BUFFER];
  const int length = Encode_Key_Number(number, encoded);
  Append_BE32(out, static_cast<uint32_t>(length));
  out.insert(out.end(), encoded, encoded + length);
}

// Lowest byte first, so 0x0102030405060708 becomes 08 07 06 05 04 03 02 01. Both ends must use the
// same order, or their ciphers start from different keys.
void Key_Bytes(uint64_t key, uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(key >> (8 * i));
}

// The clock is 32 bits wide and may wrap between two readings, yet their unsigned difference stays
// right: 0x00000100 - 0xFFFFFF00 is 512 ms.
uint32_t Now_Ms() { return plat::timeGetTime(); }

}  // namespace

// ---- numbers and messages ----

bool Load_Key_Number(const uint8_t* bytes, int length, uint32_t number[KEY_NUMBER_WORDS]) {
  // Cleared before the checks, so a length that is turned down leaves zero and not stale words.
  std::fill(number, number + N_WORDS, 0u);
  if (length < 0 || length > MAX_KEY_NUMBER_BYTES || (length > 0 && bytes == nullptr)) return false;
  // Leading zero bytes carry no value and are not counted against the room in the number.
  int skip = 0;
  while (skip < length && bytes[skip] == 0) ++skip;
  if (length - skip > 4 * N_WORDS) return false;  // a 257-byte form must begin with its zero byte
  return MP_From_Bytes(number, bytes + skip, length - skip, N_WORDS) == 0;
}

int Encode_Key_Number(const uint32_t number[KEY_NUMBER_WORDS], uint8_t out[KEY_NUMBER_BUFFER]) {
  // One zero word above the number keeps the top bit from reading as a sign.
  uint32_t wide[N_WORDS + 1];
  std::copy(number, number + N_WORDS, wide);
  wide[N_WORDS] = 0;
  const int length = MP_To_Bytes(out, wide, N_WORDS + 1);
  // The copy can be the connection key itself, when Write_Key_Reply encodes a reply to a peer
  // without a public key, so it is not left on the stack.
  MP_Wipe(wide, sizeof wide);
  return length;
}

KeyMessageStatus Read_Public_Key_Message(const uint8_t* bytes, int available, PublicKeyMessage* message) {
  if (message == nullptr) return KeyMessageStatus::REFUSED;
  *message = PublicKeyMessage();
  if (bytes == nullptr || available < 4) return KeyMessageStatus::INCOMPLETE;
  const uint32_t m = Read_BE32(bytes);
  // The lengths are stored before they are judged, so that the caller can log the one that was
  // refused.
  message->ModulusLength = m;
  // Checked while still unsigned: beyond this point the length fits an int and the sums below
  // cannot overflow. It also ends the exchange at once when a length is too large, with no wait
  // for bytes that would not fit the caller's buffer.
  if (m > MAX_KEY_NUMBER_BYTES) return KeyMessageStatus::REFUSED;
  const int mi = static_cast<int>(m);
  // The 8 covers both length fields. With a modulus of 129 bytes and an exponent of 3, the second
  // length sits at offset 133 and needs 137 bytes, the exponent starts at 137, and the whole
  // message takes 140.
  if (available < mi + 8) return KeyMessageStatus::INCOMPLETE;
  const uint32_t e = Read_BE32(bytes + 4 + mi);
  message->ExponentLength = e;
  if (e > MAX_KEY_NUMBER_BYTES) return KeyMessageStatus::REFUSED;
  const int ei = static_cast<int>(e);
  if (available < mi + ei + 8) return KeyMessageStatus::INCOMPLETE;
  if (!Load_Key_Number(bytes + 4, mi, message->Modulus) || !Load_Key_Number(bytes + 8 + mi, ei, message->Exponent))
    return KeyMessageStatus::REFUSED;
  message->Consumed = mi + ei + 8;
  return KeyMessageStatus::COMPLETE;
}

std::vector<uint8_t> Write_Public_Key_Message(const uint32_t modulus[KEY_NUMBER_WORDS],
                                              const uint32_t exponent[KEY_NUMBER_WORDS]) {
  std::vector<uint8_t> out;
  Append_Number(out, modulus);
  Append_Number(out, exponent);
  return out;
}

KeyMessageStatus Read_Key_Reply(const uint8_t* bytes, int available, uint32_t number[KEY_NUMBER_WORDS],
                                int* consumed) {
  std::fill(number, number + N_WORDS, 0u);
  // Stays 0 unless the reply is complete, so an incomplete one is left in the input and read again
  // from its start.
  if (consumed != nullptr) *consumed = 0;
  if (bytes == nullptr || available < 4) return KeyMessageStatus::INCOMPLETE;
  const uint32_t length = Read_BE32(bytes);
  if (length > MAX_KEY_NUMBER_BYTES) return KeyMessageStatus::REFUSED;
  if (available < static_cast<int>(length) + 4) return KeyMessageStatus::INCOMPLETE;
  if (!Load_Key_Number(bytes + 4, static_cast<int>(length), number)) return KeyMessageStatus::REFUSED;
  if (consumed != nullptr) *consumed = static_cast<int>(length) + 4;
  return KeyMessageStatus::COMPLETE;
}

std::vector<uint8_t> Write_Key_Reply(const uint32_t number[KEY_NUMBER_WORDS]) {
  std::vector<uint8_t> out;
  Append_Number(out, number);
  return out;
}

// Picks the connection key and turns it into the number to send. A key of 0 means that the
// connection is not ciphered, which is what comes out when encrypt is false. On failure
// *connection_key may already hold a value, so the caller must go by the return value.
bool Make_Key_Reply(const PublicKeyMessage& key, bool encrypt, uint64_t* connection_key,
                    uint32_t reply[KEY_NUMBER_WORDS]) {
  std::fill(reply, reply + N_WORDS, 0u);
  uint64_t chosen = 0;
  if (encrypt) {
    uint8_t random[8];
    if (!Read_Entropy_Source(random, sizeof random)) {
      DEBUG_WARN("TCP", "the system's random source cannot be read; no connection key is made");
      return false;
    }
    for (int i = 0; i < 8; ++i) chosen |= uint64_t(random[i]) << (8 * i);
    MP_Wipe(random, sizeof random);
  }
  *connection_key = chosen;
  uint32_t plain[N_WORDS] = {};
  plain[0] = static_cast<uint32_t>(chosen);
  plain[1] = static_cast<uint32_t>(chosen >> 32);
  // Key_From_Reply makes the same test on the listener's own numbers. The two must agree, or one
  // side would send a plain number and the other try to decrypt it.
  if (Is_Zero(key.Modulus) || Is_Zero(key.Exponent)) {
    // The peer has no key: the connection key travels as it is.
    std::copy(plain, plain + N_WORDS, reply);
    MP_Wipe(plain, sizeof plain);
    return true;
  }
  // The number to encrypt must be smaller than the modulus, or the remainder would lose part of
  // it. A modulus of 65 bits is at least 2^64 and so exceeds any 64-bit key.
  const int bits = MP_Significant_Bits(key.Modulus, N_WORDS);
  if (bits < 65) {
    DEBUG_WARN("TCP", "a modulus of %d bits cannot carry the connection key", bits);
    MP_Wipe(plain, sizeof plain);
    return false;
  }
  // Random bits from bit 64 up to bit (bits - 2), so the plain number stays below the modulus.
  if (bits - 1 > 64) {
    // Fills all the words above the key; the loop below then cuts away what reaches too high.
    if (!Read_Entropy_Source(plain + 2, sizeof(uint32_t) * (N_WORDS - 2))) {
      DEBUG_WARN("TCP", "the system's random source cannot be read; no connection key is made");
      MP_Wipe(plain, sizeof plain);
      return false;
    }
    // With a modulus of 1024 bits keep is 1023: word 31 covers bits 992 to 1023 and is masked to
    // its low 31 bits, and words from 32 on become zero.
    const int keep = bits - 1;  // bits 0 .. keep - 1 stay
    for (int w = 2; w < N_WORDS; ++w) {
      const int low = 32 * w;
      if (low >= keep) {
        plain[w] = 0;
      } else if (low + 32 > keep) {
        // Here keep - low lies between 1 and 31, so the shift is defined.
        plain[w] &= (1u << (keep - low)) - 1u;
      }
    }
  }
  const int code = MP_Exp_Mod(reply, plain, key.Exponent, key.Modulus, N_WORDS);
  MP_Wipe(plain, sizeof plain);
  if (code != 0) {
    DEBUG_WARN("TCP", "the peer's key cannot encrypt the connection key (code %d)", code);
    std::fill(reply, reply + N_WORDS, 0u);
    return false;
  }
  return true;
}

// Recovers the key that Make_Key_Reply chose, from the reply number and the listener's own keys.
uint64_t Key_From_Reply(const TCPListenerKeys& keys, const uint32_t reply[KEY_NUMBER_WORDS]) {
  if (Is_Zero(reply)) return 0;
  uint32_t m[N_WORDS];
  if (Is_Zero(keys.N) || Is_Zero(keys.E)) {
    std::copy(reply, reply + N_WORDS, m);
  } else {
    MP_Decrypt_CRT(m, reply, keys, N_WORDS);
  }
  // The key is the low 64 bits, and the random bits above it are dropped: words 0x55667788 and
  // 0x11223344 give 0x1122334455667788.
  const uint64_t key = uint64_t(m[0]) | (uint64_t(m[1]) << 32);
  MP_Wipe(m, sizeof m);
  return key;
}

// ---- TCPConnectionClass ----

TCPConnectionClass::TCPConnectionClass(const char* host, int32_t port, bool encrypt)
    : Encrypt(encrypt), Port(static_cast<uint16_t>(port)) {
  if (host == nullptr) host = "";
  uint32_t address = 0;
  // A dotted address needs no lookup and leaves HostName unset; a name goes through Resolve_Host,
  // which supplies both.
  if (net::Parse_Dotted(host, &address)) {
    Address = address;
  } else {
    std::string official;
    const bool h = net::Resolve_Host(host, &address, &official);
    G_ASSERT(h);
    if (h) {
      Address = address;
      HostName = official;
    }
  }
}

TCPConnectionClass::TCPConnectionClass(net::SocketHandle accepted)
    : TCPConnectionClass(accepted != net::INVALID_SOCKET_HANDLE ? std::make_unique<TCPSocketClass>(accepted) : nullptr) {}

// Without a socket the connection is still constructed but has a null Socket, which Accept checks
// for afterwards.
TCPConnectionClass::TCPConnectionClass(std::unique_ptr<TCPSocketClass> accepted) {
  const bool valid = accepted != nullptr;
  if (Report_If(!valid, "socket != INVALID_SOCKET", TESS_SOURCE_NAME, __LINE__)) return;
  Attach_Accepted(std::move(accepted));
}

void TCPConnectionClass::Attach_Accepted(std::unique_ptr<TCPSocketClass> socket) {
  Socket = std::move(socket);
  Encrypt = true;
  Get_TCP_Manager().Register_Socket(Socket.get(), true);
  Socket->Set_Timeouts(0, 0);
  uint32_t address = 0;
  uint16_t port = 0;
  if (Socket->Get_Peer(&address, &port)) {
    Address = address;
    Port = port;
  }
  // The accepting side finishes its exchange through its listener.
  ExchangeResult = EXCHANGE_DONE;
}

TCPConnectionClass::~TCPConnectionClass() {
  if (ConnectHandle != 0) Get_TCP_Manager().Cancel(ConnectHandle);
  ConnectHandle = 0;
  Drop_Socket();
}

void TCPConnectionClass::Drop_Socket() {
  if (Socket) {
    Socket->Close(false);
    Socket.reset();
  }
}

// Asks the live socket and not the Address field, so the answer is 0 before a connection is made
// and after it is dropped.
uint32_t TCPConnectionClass::Get_Remote_Address() {
  uint32_t address = 0;
  if (Socket && Socket->Get_Peer(&address, nullptr)) return address;
  return 0;
}

// Both ciphers start from the same key and then advance separately, each by the bytes of its own
// direction. Setting a key restarts both, so it must happen at the same point of the stream on
// both ends.
void TCPConnectionClass::Set_Connection_Key(uint64_t key) {
  uint8_t bytes[8];
  Key_Bytes(key, bytes);
  SendCipher.Set_Key(bytes, sizeof bytes);
  ReceiveCipher.Set_Key(bytes, sizeof bytes);
  MP_Wipe(bytes, sizeof bytes);
  ConnectionKey = key;
}

// The closed socket object is kept. A later polling Connect therefore finds Socket set and reports
// the attempt as ended, while Is_Connected stays false because of the result stored here.
void TCPConnectionClass::Fail_Exchange(int result) {
  ExchangeResult = result;
  ExchangeRunning = false;
  if (Socket) Socket->Close(true);
}

// One try at the connecting side's part of the exchange, repeatable while it answers
// EXCHANGE_WAITING. The input is only peeked at until the whole public key message is there, so a
// partial message loses nothing between tries.
int TCPConnectionClass::Exchange_Step() {
  if (!Socket) return EXCHANGE_DEAD;
  Socket->Pump_Input();
  // Room for two numbers of the largest accepted length and their two length fields; a smaller
  // buffer could leave an acceptable message incomplete for good.
  uint8_t head[2 * MAX_KEY_NUMBER_BYTES + 8];
  const int available = Socket->Peek_Input(head, static_cast<int>(sizeof head));
  PublicKeyMessage key;
  const KeyMessageStatus status = Read_Public_Key_Message(head, available, &key);
  if (status == KeyMessageStatus::INCOMPLETE) return Socket->Is_Alive() ? EXCHANGE_WAITING : EXCHANGE_DEAD;
  if (status == KeyMessageStatus::REFUSED) {
    Debug_Say("TCP", "log", TESS_SOURCE_NAME, __LINE__, "CONNECT RSA EXCH FAILED: %d : %d",
              static_cast<int>(key.ModulusLength), static_cast<int>(key.ExponentLength));
    return EXCHANGE_REFUSED;
  }
  Socket->Consume_Input(key.Consumed);
  uint64_t chosen = 0;
  uint32_t reply_number[KEY_NUMBER_WORDS];
  if (!Make_Key_Reply(key, Encrypt, &chosen, reply_number)) return EXCHANGE_REFUSED;
  const std::vector<uint8_t> reply = Write_Key_Reply(reply_number);
  MP_Wipe(reply_number, sizeof reply_number);
  // The reply goes out unciphered; the key holds from the next byte on.
  const int32_t written = Socket->Write(reply.data(), static_cast<int>(reply.size()));
  // A reply written only in part is not resumed, since nothing keeps its remainder; the exchange
  // ends here.
  if (written != static_cast<int32_t>(reply.size())) return EXCHANGE_DEAD;
  Set_Connection_Key(chosen);
  chosen = 0;
  return EXCHANGE_DONE;
}

int TCPConnectionClass::Key_Exchange(bool wait) {
  // The first call starts the clock and later polls carry on with it, so the time limit covers the
  // whole exchange and not a single call.
  if (!ExchangeRunning) {
    ExchangeRunning = true;
    ExchangeStart = Now_Ms();
    ExchangeResult = EXCHANGE_WAITING;
  }
  for (;;) {
    const int result = Exchange_Step();
    if (result == EXCHANGE_DONE) {
      ExchangeRunning = false;
      ExchangeResult = EXCHANGE_DONE;
      return result;
    }
    if (result != EXCHANGE_WAITING) {
      Fail_Exchange(result);
      return result;
    }
    if (Now_Ms() - ExchangeStart >= EXCHANGE_TIMEOUT_MS) {
      DEBUG_WARN("TCP", "no public key from the peer within %u ms", EXCHANGE_TIMEOUT_MS);
      Fail_Exchange(EXCHANGE_TIMED_OUT);
      return EXCHANGE_TIMED_OUT;
    }
    if (!wait) return EXCHANGE_WAITING;
    Library_Sleep_Ms(EXCHANGE_POLL_MS);
    // A listener of this same process may be the peer. It has to accept and send its public key
    // while this loop holds the thread, or the wait would run into the time limit.
    TCPListenerClass::Pump_Waiting_Set();
  }
}

// The answer depends on wait. With wait, true means connected with the key agreed. Without it, the
// call is polled: false means still under way and true means ended, well or badly, and
// Is_Connected then tells which.
bool TCPConnectionClass::Connect(bool wait) {
  TCPManagerClass& manager = Get_TCP_Manager();
  if (wait) {
    const bool Con = Socket != nullptr;
    G_ASSERT(Con == 0);
    if (Con) return Is_Connected();
    if (Address == 0) return false;  // the host was not found: nowhere to connect to
    // A handle left by earlier polling calls is taken over, so the attempt is not started twice.
    if (ConnectHandle == 0 && !manager.Connect(Address, Port, &ConnectHandle)) return false;
    std::unique_ptr<TCPSocketClass> socket;
    const bool ended = manager.Get_Connected(&socket, ConnectHandle, CONNECT_SECONDS);
    if (!ended) manager.Cancel(ConnectHandle);
    ConnectHandle = 0;
    if (!socket) return false;
    Socket = std::move(socket);
    manager.Register_Socket(Socket.get(), true);
    Socket->Set_Timeouts(0, 0);
    ExchangeRunning = false;
    return Key_Exchange(true) == EXCHANGE_DONE;
  }

  if (ConnectHandle == 0) {
    if (Socket) return true;
    if (Address == 0) return true;  // ended: there is nothing to connect to
    // An attempt that cannot even start counts as ended, so the caller stops polling.
    if (!manager.Connect(Address, Port, &ConnectHandle)) return true;
    ConnectStart = Now_Ms();
    ExchangeRunning = false;
    ExchangeResult = EXCHANGE_WAITING;
    return false;
  }
  if (!Socket) {
    std::unique_ptr<TCPSocketClass> socket;
    if (!manager.Get_Connected(&socket, ConnectHandle, 0)) {
      // Get_Connected is polled without waiting here, so the limit that the waiting form passes to
      // it is kept by hand.
      if (Now_Ms() - ConnectStart < uint32_t(CONNECT_SECONDS) * 1000u) return false;
      manager.Cancel(ConnectHandle);
      ConnectHandle = 0;
      return true;
    }
    // The attempt ended without giving a socket: the connection failed.
    if (!socket) {
      ConnectHandle = 0;
      return true;
    }
    Socket = std::move(socket);
  }
  // ConnectHandle stays set until the exchange ends and marks the attempt as running. The next
  // poll then skips the starting branch, and Is_Connected and Transport_Read hold back meanwhile.
  if (Key_Exchange(false) == EXCHANGE_WAITING) return false;
  ConnectHandle = 0;
  return true;
}

bool TCPConnectionClass::Is_Connected() {
  return Socket != nullptr && ConnectHandle == 0 && ExchangeResult == EXCHANGE_DONE && Socket->Is_Alive();
}

bool TCPConnectionClass::Disconnect() {
  if (ConnectHandle != 0) Get_TCP_Manager().Cancel(ConnectHandle);
  ConnectHandle = 0;
  ExchangeRunning = false;
  Drop_Socket();
  return true;
}

int32_t TCPConnectionClass::Transport_Write(const void* bytes, int32_t length) {
  const bool buf = bytes != nullptr;
  G_ASSERT(buf);
  if (!buf || !Socket || length < 0) return -1;
  if (ExchangeResult != EXCHANGE_DONE) return 0;  // nothing moves before the key
  if (length == 0) return 0;
  // The bytes are ciphered in a copy, because the caller's buffer is const and may be offered
  // again after a partial write.
  uint8_t local[STAGING_SIZE];
  std::vector<uint8_t> heap;
  uint8_t* staging = local;
  if (length > STAGING_SIZE) {
    heap.resize(static_cast<size_t>(length));
    staging = heap.data();
  }
  std::memcpy(staging, bytes, static_cast<size_t>(length));
  RC4Class saved;
  if (ConnectionKey != 0) {
    // How much the socket will take is known only after ciphering, and the cipher has then moved
    // on by the full length; this copy is the way back.
    saved = SendCipher;
    SendCipher.Crypt(staging, static_cast<size_t>(length));
  }
  const int32_t written = Socket->Write(staging, length);
  if (written < length && ConnectionKey != 0) {
    // Only the bytes that left may move the cipher on.
    SendCipher = saved;
    // If 600 of 1000 bytes left, the cipher is put back and run over those 600 again, so the next
    // write starts at the 601st keystream byte, which the peer expects. The bytes are copied
    // afresh because the staging area already holds ciphered ones.
    if (written > 0) {
      std::memcpy(staging, bytes, static_cast<size_t>(written));
      SendCipher.Crypt(staging, static_cast<size_t>(written));
    }
  }
  MP_Wipe(staging, static_cast<size_t>(length));
  return written;
}

int32_t TCPConnectionClass::Transport_Read(void* buffer, int32_t length) {
  const bool buf = buffer != nullptr;
  G_ASSERT(buf);
  if (!buf || !Socket) return -1;
  if (ExchangeResult != EXCHANGE_DONE || ConnectHandle != 0) return 0;
  Socket->Flush();
  const int got = Socket->Read(buffer, length, 0);
  // A count of 0 is taken as the end of the stream and drops the socket; a negative count means
  // nothing to read now and is passed on as 0, which keeps the connection.
  if (got == 0) {
    Disconnect();
    return -1;
  }
  if (got < 0) return 0;
  // Exactly the bytes received are deciphered, in place, which keeps this cipher level with the
  // sender's.
  if (ConnectionKey != 0) ReceiveCipher.Crypt(static_cast<uint8_t*>(buffer), static_cast<size_t>(got));
  return got;
}

// ---- TCPListenerClass ----

namespace {

// Plain pointers that own nothing; a listener's destructor takes it out, so pumping does not reach
// a destroyed one.
std::vector<TCPListenerClass*>& Waiting_Set() {
  static std::vector<TCPListenerClass*> set;
  return set;
}

}  // namespace

// The keys are copied, so the caller's structure need not outlive the listener.
TCPListenerClass::TCPListenerClass(net::SocketHandle listen_socket, const TCPListenerKeys* keys)
    : ListenSocket(listen_socket), HasKeys(keys != nullptr) {
  if (keys != nullptr) Keys = *keys;
}

TCPListenerClass::~TCPListenerClass() {
  Leave_Waiting_Set(this);
  Waiting.clear();
  Ready.clear();
  // The listener owns the handle it was given and closes it here.
  net::Close(ListenSocket);
  MP_Wipe(&Keys, sizeof Keys);
}

// Looks once at each waiting connection without blocking. Finished ones move to Ready; refused or
// dead ones are reset. Either way the entry is left null and swept out after the loop, since
// erasing inside it would upset the iteration.
void TCPListenerClass::Process_Replies() {
  for (std::unique_ptr<TCPConnectionClass>& connection : Waiting) {
    TCPSocketClass* socket = connection->Socket.get();
    if (socket == nullptr) {
      connection.reset();
      continue;
    }
    socket->Pump_Input();
    uint8_t bytes[MAX_KEY_NUMBER_BYTES + 4];
    const int available = socket->Peek_Input(bytes, static_cast<int>(sizeof bytes));
    uint32_t number[KEY_NUMBER_WORDS];
    int consumed = 0;
    const KeyMessageStatus status = Read_Key_Reply(bytes, available, number, &consumed);
    if (status == KeyMessageStatus::REFUSED) {
      DEBUG_WARN("TCP", "a connection key of %u bytes refused", available >= 4 ? bytes::Get_BE32(bytes) : 0u);
      connection.reset();
      continue;
    }
    if (status == KeyMessageStatus::INCOMPLETE) {
      if (!socket->Is_Alive()) connection.reset();
      continue;
    }
    socket->Consume_Input(consumed);
    const uint64_t key = HasKeys ? Key_From_Reply(Keys, number) : Key_From_Reply(TCPListenerKeys(), number);
    MP_Wipe(number, sizeof number);
    // The key goes in before the state changes to done, so no message can pass unciphered in
    // between.
    connection->Set_Connection_Key(key);
    connection->ExchangeResult = TCPConnectionClass::EXCHANGE_DONE;
    Ready.push_back(std::move(connection));
  }
  Waiting.erase(std::remove(Waiting.begin(), Waiting.end(), nullptr), Waiting.end());
}

// Meant to be called again and again: each call hands out at most one connection whose exchange is
// finished, or else takes in at most one new socket and answers null. With process_replies false,
// finished connections stay in Ready.
std::unique_ptr<TCPConnectionClass> TCPListenerClass::Accept(bool process_replies) {
  if (ListenSocket == net::INVALID_SOCKET_HANDLE) return nullptr;
  if (process_replies) {
    Process_Replies();
    if (!Ready.empty()) {
      std::unique_ptr<TCPConnectionClass> ready = std::move(Ready.front());
      Ready.pop_front();
      return ready;
    }
  }
  const net::SocketHandle accepted = net::Accept(ListenSocket, nullptr, nullptr);
  if (accepted == net::INVALID_SOCKET_HANDLE) return nullptr;
  // The exchange is polled, so a socket that could block would stall the other connections as
  // well.
  if (!net::Set_Non_Blocking(accepted)) {
    net::Close(accepted);
    return nullptr;
  }
  auto new_connection = std::make_unique<TCPConnectionClass>(Make_Socket(accepted));
  if (Report_If(!new_connection->Socket, "!new_connection", TESS_SOURCE_NAME, __LINE__)) return nullptr;
  const TCPListenerKeys none;
  const TCPListenerKeys& keys = HasKeys ? Keys : none;
  const std::vector<uint8_t> message = Write_Public_Key_Message(keys.N, keys.E);
  // The key is still 0: the public key goes out unciphered.
  new_connection->Transport_Write(message.data(), static_cast<int32_t>(message.size()));
  // Attaching the socket marked the exchange as done, which let Transport_Write send the public
  // key. Only after that does the state go to waiting, and messages are held until Process_Replies
  // has the reply.
  new_connection->ExchangeResult = TCPConnectionClass::EXCHANGE_WAITING;
  Waiting.push_back(std::move(new_connection));
  return nullptr;
}

std::unique_ptr<TCPSocketClass> TCPListenerClass::Make_Socket(net::SocketHandle accepted) {
  return std::make_unique<TCPSocketClass>(accepted);
}

void TCPListenerClass::Join_Waiting_Set(TCPListenerClass* listener) {
  std::vector<TCPListenerClass*>& set = Waiting_Set();
  // A listener is entered once, so it is not pumped twice in a round.
  if (listener != nullptr && std::find(set.begin(), set.end(), listener) == set.end()) set.push_back(listener);
}

void TCPListenerClass::Leave_Waiting_Set(TCPListenerClass* listener) {
  std::vector<TCPListenerClass*>& set = Waiting_Set();
  set.erase(std::remove(set.begin(), set.end(), listener), set.end());
}

void TCPListenerClass::Pump_Waiting_Set() {
  // A copy: a listener may leave the set while it is pumped.
  const std::vector<TCPListenerClass*> set = Waiting_Set();
  for (TCPListenerClass* listener : set) {
    listener->Process_Replies();
    // Passing false keeps finished connections in Ready for the listener's user; with true, one
    // would be returned here and destroyed at once.
    listener->Accept(false);
  }
}
