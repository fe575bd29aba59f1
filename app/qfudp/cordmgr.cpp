/*
 * Carries out both ends of a UDP connection handshake and owns the resulting connections and their
 * sockets. Pump drives it: it drains the sockets through Dispatch, lets the connections do their
 * own work, then advances pending handshakes and due releases. A client goes from Connect through
 * SYN1, ACK1, SYN2 and ACK2 to an entry in Accepted, which Get_Connected hands out under the
 * handle from Connect. A server keeps nothing for a SYN1 and creates its connection when a SYN2
 * brings back a valid ticket. Connections owns the objects while Accepted and Releases hold bare
 * pointers to them, so the three must be kept in step.
 */
#include "app/qfudp/cordmgr.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Qflib/entropy.h"
#include "Qflib/mpint.h"
#include "base/report/debug_report.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "libs/qfonline/wnet/wnet_shared.h"
#include "platform/kernel/byte_order.h"
#include "platform/net/net.h"

namespace {

constexpr int W = cord::NUMBER_WORDS;

// A zero N or E means that there is no key, and callers use this test to choose between
// enciphering the connection key and sending it in clear.
bool Is_Zero(const uint32_t* x) {
  return std::all_of(x, x + W, [](uint32_t v) { return v == 0; });
}

// One number of the key file: a 16-bit bit count and (bits + 7) / 8 bytes.
bool Read_Key_File_Number(const uint8_t* bytes, int length, int* at, uint32_t number[W]) {
  // The offset moves as parts are accepted and is not put back on failure, so callers must stop at
  // the first false.
  if (length - *at < 2) return false;
  const int bits = bytes::Get_BE16(bytes + *at);
  *at += 2;
  // Rounds up to whole bytes: 1023 bits give (1023 + 7) / 8 = 128 bytes, and 0 bits give none.
  const int size = (bits + 7) / 8;
  // The size must fit both the fixed-width number and the bytes that are left, before anything is
  // loaded.
  if (size > cord::NUMBER_BYTES || length - *at < size) return false;
  if (!cord::Load_Number(bytes + *at, size, number)) return false;
  *at += size;
  return true;
}

const char KEY_FILE_IDENTIFICATION[] = "SSH PRIVATE KEY FILE FORMAT 1.1\n";

// Shows at most the first 16 bytes for a log line, printable ones quoted and the rest in decimal:
// bytes 65 and 7 become 'A'7 and a space.
std::string Dump_Bytes(const uint8_t* data, int length) {
  std::string text;
  // The longest piece is four characters, as for 255 and its space, plus the closing zero.
  char piece[8];
  for (int i = 0; i < std::min(length, 16); ++i) {
    if (std::isprint(data[i]) != 0)
      std::snprintf(piece, sizeof piece, "'%c'", data[i]);
    else
      std::snprintf(piece, sizeof piece, "%d ", data[i]);
    text += piece;
  }
  return text;
}

}  // namespace

// ---- keys ----

bool Read_SSH1_Private_Key(const uint8_t* bytes, int length, CordServerKey* key) {
  *key = CordServerKey();
  const int id_length = static_cast<int>(sizeof KEY_FILE_IDENTIFICATION);  // with its zero byte
  // The 9 extra bytes cover the cipher byte and the 8 bytes skipped below, so those need no length
  // check of their own.
  if (bytes == nullptr || length < id_length + 9 || std::memcmp(bytes, KEY_FILE_IDENTIFICATION, size_t(id_length)) != 0)
    return false;
  int at = id_length;
  if (bytes[at++] != 0) return false;  // the private part must not be enciphered
  at += 8;                             // reserved word and key size
  // Numbers gather in a local key, and the caller's key, already emptied, is filled after every
  // check has passed, so a failure never leaves a partial key.
  CordServerKey k;
  uint32_t u[W];
  bool ok = Read_Key_File_Number(bytes, length, &at, k.N) && Read_Key_File_Number(bytes, length, &at, k.E);
  if (ok && length - at >= 4) {
    const uint32_t comment = bytes::Get_BE32(bytes + at);
    at += 4;
    // Compared as unsigned with what is left, so a huge length fails here instead of turning
    // negative in the cast and moving the offset backwards.
    ok = comment <= static_cast<uint32_t>(length - at);
    if (ok) at += static_cast<int>(comment);
  } else {
    ok = false;
  }
  // The private part opens with two check bytes stored twice, such as 12 34 12 34. A mismatch
  // means that what follows is not plain numbers.
  ok = ok && length - at >= 4 && bytes[at] == bytes[at + 2] && bytes[at + 1] == bytes[at + 3];
  at += 4;
  // The number after D is read into u just to step over it, because QP and PQ are computed below.
  ok = ok && Read_Key_File_Number(bytes, length, &at, k.D) && Read_Key_File_Number(bytes, length, &at, u) &&
       Read_Key_File_Number(bytes, length, &at, k.P) && Read_Key_File_Number(bytes, length, &at, k.Q);
  // P and Q must be at least 2, since P - 1 and Q - 1 serve as divisors below and must not be
  // zero.
  ok = ok && !Is_Zero(k.N) && !Is_Zero(k.E) && MP_Significant_Bits(k.P, W) > 1 && MP_Significant_Bits(k.Q, W) > 1;
  if (ok) {
    // The larger prime goes into P whatever order the file has.
    if (MP_Compare(k.P, k.Q, W) < 0) std::swap(k.P, k.Q);
    uint32_t pm1[W], qm1[W], quotient[W];
    std::copy(k.P, k.P + W, pm1);
    std::copy(k.Q, k.Q + W, qm1);
    MP_Decrement(pm1, W);
    MP_Decrement(qm1, W);
    // DP and DQ are D reduced by P - 1 and Q - 1. QP is Q^(P-1) mod N, which is 1 modulo P and 0
    // modulo Q, and PQ is the reverse, so residues can be joined by a weighted sum. With P = 5 and
    // Q = 3, QP is 81 mod 15 = 6 and PQ is 25 mod 15 = 10.
    ok = MP_Divide(quotient, k.DP, k.D, pm1, W) == 0 && MP_Divide(quotient, k.DQ, k.D, qm1, W) == 0 &&
         MP_Exp_Mod(k.QP, k.Q, pm1, k.N, W) == 0 && MP_Exp_Mod(k.PQ, k.P, qm1, k.N, W) == 0;
  }
  MP_Wipe(u, sizeof u);
  if (ok) *key = k;
  MP_Wipe(&k, sizeof k);
  return ok;
}

// Reverses Encrypt_Connection_Key on the server. A zero number means no key, a server without N or
// E takes the number as it stands, and otherwise it is deciphered first.
uint64_t Recover_Connection_Key(const CordServerKey& keys, const uint32_t number[W]) {
  if (Is_Zero(number)) return 0;
  uint32_t m[W];
  if (Is_Zero(keys.N) || Is_Zero(keys.E)) {
    std::copy(number, number + W, m);
  } else {
    MP_Decrypt_CRT(m, number, keys, W);
  }
  // Word 0 is the low half: m[0] = 1 and m[1] = 2 give 0x200000001. Higher words hold random
  // padding and are dropped.
  const uint64_t key = uint64_t(m[0]) | (uint64_t(m[1]) << 32);
  MP_Wipe(m, sizeof m);
  return key;
}

// Places the key in the low 64 bits, fills the space above with random bits and raises the whole
// to e modulo n. When it returns false, out is all zero.
bool Encrypt_Connection_Key(uint64_t connection_key, const uint32_t n[W], const uint32_t e[W], uint32_t out[W]) {
  std::fill(out, out + W, 0u);
  // A zero key stays a zero number, which Recover_Connection_Key reads as no key. Padding it would
  // produce a nonzero number.
  if (connection_key == 0 && !Is_Zero(n) && !Is_Zero(e)) return true;
  uint32_t plain[W] = {};
  plain[0] = static_cast<uint32_t>(connection_key);
  plain[1] = static_cast<uint32_t>(connection_key >> 32);
  // Without a full public key the number goes out unenciphered, matching the branch
  // Recover_Connection_Key takes when its own N or E is zero.
  if (Is_Zero(n) || Is_Zero(e)) {
    std::copy(plain, plain + W, out);
    MP_Wipe(plain, sizeof plain);
    return true;
  }
  const int bits = MP_Significant_Bits(n, W);
  // With 66 bits the plain number may use bits 0 to 64, which is the 64-bit key and one random
  // bit.
  if (bits < 66) {
    DEBUG_WARN("UDP", "a modulus of %d bits cannot carry the connection key", bits);
    return false;
  }
  // Random bits from bit 64 up to bit (bits - 2), so the plain number stays below the modulus.
  if (!Read_Entropy_Source(plain + 2, sizeof(uint32_t) * (W - 2))) {
    DEBUG_WARN("UDP", "the system's random source cannot be read; no connection key is sent");
    MP_Wipe(plain, sizeof plain);
    return false;
  }
  // Counts the low bits that may be set. For a 100-bit modulus it is 99: word 2 stays whole, word
  // 3 starts at bit 96 and is masked with (1 << 3) - 1 = 7, and higher words are cleared. The
  // result is below 2^99 and so below the modulus.
  const int keep = bits - 1;
  for (int w = 2; w < W; ++w) {
    const int low = 32 * w;
    if (low >= keep)
      plain[w] = 0;
    else if (low + 32 > keep)
      plain[w] &= (1u << (keep - low)) - 1u;
  }
  const int code = MP_Exp_Mod(out, plain, e, n, W);
  MP_Wipe(plain, sizeof plain);
  if (code != 0) {
    std::fill(out, out + W, 0u);
    return false;
  }
  return true;
}

// ---- the manager ----

CordMgr::CordMgr() {
  EntropyRandomClass random;
  // Drawn once and kept, because a ticket issued for a SYN1 is recomputed with the same secret
  // when the SYN2 arrives.
  TicketSecret = random.Next();
  NextConnectionNumber =
      static_cast<uint16_t>(random.Next() ^ static_cast<uint32_t>(cord::Now_Seconds()) ^ CONNECTION_NUMBER_MIX);
}

// Bare pointers go before the connections they point to, and the data sockets go last because
// connections hold pointers to them.
CordMgr::~CordMgr() {
  ListenSockets.clear();
  Pending.clear();
  Accepted.clear();
  Releases.clear();
  Connections.clear();
  DataSockets.clear();
}

// One counter supplies both client handles and server numbers. It wraps at 16 bits, and a wrap
// that lands on zero is replaced at the next call.
uint16_t CordMgr::Take_Connection_Number() {
  // 0 stands for "no handshake" with the manager's users, so it is never handed out.
  if (NextConnectionNumber == 0) NextConnectionNumber = CONNECTION_NUMBER_STEP;
  const uint16_t number = NextConnectionNumber;
  NextConnectionNumber = static_cast<uint16_t>(NextConnectionNumber + CONNECTION_NUMBER_STEP);
  return number;
}

// BufferUnits is shared by all sockets. It starts at 8 units, or 131072 bytes, when unset and
// drops by one each time the system refuses a size, so later sockets begin at the last size
// reached. It also limits how many users share a data socket.
void CordMgr::Size_Buffers(UDPSocketClass& socket) {
  if (BufferUnits == 0) BufferUnits = 8;
  while (BufferUnits > 1) {
    const bool receive = socket.Set_Receive_Buffer(BufferUnits * 16384);
    const bool send = socket.Set_Send_Buffer(BufferUnits * 16384);
    if (receive && send) break;
    --BufferUnits;
  }
}

// Reuses a client socket with room for another user, or opens one on the first free port of the
// client range. Returns its index or -1; the caller must count the new user.
int CordMgr::Client_Socket_Entry() {
  for (size_t i = 0; i < DataSockets.size(); ++i)
    if (!DataSockets[i].Server && DataSockets[i].Users < BufferUnits) return static_cast<int>(i);
  auto socket = std::make_unique<UDPSocketClass>();
  bool bound = false;
  for (uint16_t port = CLIENT_PORT_FIRST; port <= CLIENT_PORT_LAST && !bound; ++port) bound = socket->Bind(0, port) == 0;
  // Port 0 lets the system choose, for when the whole client range is taken.
  if (!bound && socket->Bind(0, 0) != 0) {
    DEBUG_WARN("UDP", "no client socket can be bound");
    return -1;
  }
  Size_Buffers(*socket);
  DataSockets.push_back(DataSocketEntry{std::move(socket), 0, 0, false});
  return static_cast<int>(DataSockets.size()) - 1;
}

int CordMgr::Find_Socket_Entry(const UDPSocketClass* socket) const {
  for (size_t i = 0; i < DataSockets.size(); ++i)
    if (DataSockets[i].Socket.get() == socket) return static_cast<int>(i);
  return -1;
}

// Only queues the handshake; the first datagram leaves in Pump_Connections. The result is the
// connection number, used as the handle for Get_Connected and Cancel, and 0 means that no socket
// was available.
int CordMgr::Connect(uint32_t address, uint16_t port, bool encrypt) {
  const int entry = Client_Socket_Entry();
  if (entry < 0) return 0;
  // The user is counted from here on. The count passes to the connection when ACK2 arrives, and is
  // given back on cancel, timeout or deletion.
  ++DataSockets[size_t(entry)].Users;
  auto pending = std::make_unique<PendingConnect>();
  pending->Address = address;
  pending->Port = port;
  pending->Connection = Take_Connection_Number();
  pending->StartTime = cord::Now_Ms();
  pending->SocketEntry = entry;
  // This pointer survives growth of DataSockets, because the entry moves but the socket it owns
  // stays where it is.
  pending->Socket = DataSockets[size_t(entry)].Socket.get();
  if (encrypt) {
    EntropyRandomClass random;
    const uint32_t first = random.Next();
    const uint32_t second = random.Next();
    // The first draw fills bits 24 to 55 and the second is mixed into bits 0 to 31, so the key has
    // at most 56 bits.
    pending->ConnectionKey = (uint64_t(first) << 24) ^ second;
  }
  const int handle = pending->Connection;
  Pending.push_back(std::move(pending));
  return handle;
}

// Returns null while the handshake is running, and a connection closed from the start if it timed
// out. Connections still owns the object, so the caller ends with Release and must not delete it.
CordCon* CordMgr::Get_Connected(int handle) {
  for (auto it = Accepted.begin(); it != Accepted.end(); ++it) {
    if (!(*it)->Is_Server() && (*it)->Get_Connection_Number() == handle) {
      CordCon* c = *it;
      Accepted.erase(it);
      return c;
    }
  }
  return nullptr;
}

// Hands out server connections for one listen key, oldest first, under the same ownership rule as
// Get_Connected.
CordCon* CordMgr::Get_Accepted(int32_t listen_key) {
  for (auto it = Accepted.begin(); it != Accepted.end(); ++it) {
    if ((*it)->Is_Server() && (*it)->Get_Listen_Key() == listen_key) {
      CordCon* c = *it;
      Accepted.erase(it);
      return c;
    }
  }
  return nullptr;
}

// The order matters: bare pointers are dropped and the socket is looked up while the connection is
// alive, and the last erase destroys it. The caller's pointer is dead afterwards.
void CordMgr::Delete_Connection(CordCon* connection) {
  Accepted.erase(std::remove(Accepted.begin(), Accepted.end(), connection), Accepted.end());
  std::erase_if(Releases, [connection](const ReleaseEntry& r) { return r.Connection == connection; });
  // A connection made for a failed handshake has no socket, so no entry is found and no count
  // changes.
  const int entry = Find_Socket_Entry(connection->Get_Socket());
  if (entry >= 0) --DataSockets[size_t(entry)].Users;
  std::erase_if(Connections, [connection](const std::unique_ptr<CordCon>& c) { return c.get() == connection; });
}

// Covers finished handshakes that nobody has collected and those still pending. A connection
// already handed out by Get_Connected is no longer in either list and is ended with Release.
bool CordMgr::Cancel(int handle) {
  for (CordCon* c : Accepted) {
    if (!c->Is_Server() && c->Get_Connection_Number() == handle) {
      c->close(true);
      // This erases from Accepted, which the loop is walking, so the method must return at once.
      Delete_Connection(c);
      return true;
    }
  }
  for (auto it = Pending.begin(); it != Pending.end(); ++it) {
    if ((*it)->Connection == handle) {
      if ((*it)->SocketEntry >= 0) --DataSockets[size_t((*it)->SocketEntry)].Users;
      Pending.erase(it);
      return true;
    }
  }
  return false;
}

// Destruction is put off by RELEASE_SECONDS. Until then the connection stays in Connections, where
// it is still pumped and still matched with incoming packets.
void CordMgr::Release(CordCon* connection) {
  if (connection == nullptr) return;
  connection->close(false);
  Releases.push_back(ReleaseEntry{connection, cord::Now_Seconds() + RELEASE_SECONDS});
}

int CordMgr::Get_Pending_Message_Count() const {
  int count = 0;
  for (const auto& c : Connections) count += c->Queued_Message_Count();
  return count;
}

int CordMgr::Wait(int seconds, int microseconds) {
  std::vector<plat::net::SocketHandle> handles;
  // Data sockets take the places first. Sockets beyond the limit cannot end the wait early, but
  // Pump still drains them.
  for (const DataSocketEntry& d : DataSockets)
    if (handles.size() < plat::net::MAX_WAIT_SOCKETS) handles.push_back(d.Socket->Get_Handle());
  for (const ListenSocketEntry& l : ListenSockets)
    if (handles.size() < plat::net::MAX_WAIT_SOCKETS) handles.push_back(l.Socket->Get_Handle());
  // With no sockets the time is slept away, so 1 second and 500000 microseconds become 1500 ms.
  // The max keeps a negative time from becoming a huge unsigned one.
  if (handles.empty()) {
    Library_Sleep_Ms(static_cast<uint32_t>(std::max(0, seconds * 1000 + microseconds / 1000)));
    return 0;
  }
  return UDPSocketClass::Wait(seconds, microseconds, handles.data(), static_cast<int>(handles.size()));
}

int CordMgr::Open_Listen_Socket(uint32_t address, uint16_t port, int32_t listen_key) {
  auto socket = std::make_unique<UDPSocketClass>();
  // A nonzero bind code goes back to the caller, and the new socket is dropped without being
  // registered.
  const int code = socket->Bind(address, port);
  if (code != 0) return code;
  Size_Buffers(*socket);
  ListenSocketEntry entry;
  entry.Socket = std::move(socket);
  entry.ListenKey = listen_key;
  ListenSockets.push_back(std::move(entry));
  return 0;
}

uint16_t CordMgr::Get_Listen_Port(int32_t listen_key) const {
  for (const ListenSocketEntry& l : ListenSockets) {
    if (l.ListenKey != listen_key) continue;
    uint32_t address = 0;
    uint16_t port = 0;
    l.Socket->Get_Local(&address, &port);
    return port;
  }
  return 0;
}

// Every failure leaves the key empty. The server can still take connections then, but ACK1 offers
// no public key and clients send theirs in clear.
bool CordMgr::Load_Server_Key(const char* path) {
  ServerKey = CordServerKey();
  if (path == nullptr) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DEBUG_WARN("UDP", "the server key file cannot be opened");
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested first, so the cast to int cannot overflow.
  if (bytes.size() > 65536 || !Read_SSH1_Private_Key(bytes.data(), static_cast<int>(bytes.size()), &ServerKey)) {
    DEBUG_WARN("UDP", "the server key file is not a whole unenciphered key; keys will travel in clear");
    ServerKey = CordServerKey();
    return false;
  }
  return true;
}

bool CordMgr::Has_Server_Key() const { return !Is_Zero(ServerKey.N) && !Is_Zero(ServerKey.E); }

// The pointer is good until the entry is erased by Cancel, an ACK2 or the timeout.
const CordMgr::PendingConnect* CordMgr::Peek_Pending(int handle) const {
  for (const auto& p : Pending)
    if (p->Connection == handle) return p.get();
  return nullptr;
}

uint16_t CordMgr::Get_Data_Socket_Port(int index) const {
  if (index < 0 || index >= static_cast<int>(DataSockets.size())) return 0;
  uint32_t address = 0;
  uint16_t port = 0;
  DataSockets[size_t(index)].Socket->Get_Local(&address, &port);
  return port;
}

// The side is needed because client numbers are chosen here and those on the server side by the
// remote client, so the two can be equal.
CordCon* CordMgr::Find_Connection(uint16_t connection_number, bool server_side) const {
  for (const auto& c : Connections)
    if (c->Get_Connection_Number() == connection_number && c->Is_Server() == server_side) return c.get();
  return nullptr;
}

// Server connections share data sockets opened for the same listen key, up to BufferUnits users
// each, and when none has room another port is bound. The caller counts the user.
UDPSocketClass* CordMgr::Get_Data_Socket(int32_t listen_key) {
  for (DataSocketEntry& d : DataSockets)
    if (d.Server && d.ListenKey == listen_key && d.Users < BufferUnits) return d.Socket.get();
  if (NextDataPort == 0) {
    EntropyRandomClass random;
    NextDataPort = DATA_PORT_FIRST + static_cast<int32_t>(random.Next() % (DATA_PORT_LAST - DATA_PORT_FIRST + 1));
  }
  // Each port of the range is tried once at most.
  auto socket = std::make_unique<UDPSocketClass>();
  for (int tries = 0; tries <= DATA_PORT_LAST - DATA_PORT_FIRST; ++tries) {
    // Steps before binding, so the starting port is tried last. In a range of 10 to 12 starting at
    // 11, the order is 12, 10, 11. The position is kept for the next call.
    NextDataPort = NextDataPort >= DATA_PORT_LAST ? DATA_PORT_FIRST : NextDataPort + 1;
    if (socket->Bind(0, static_cast<uint16_t>(NextDataPort)) == 0) {
      Size_Buffers(*socket);
      DataSockets.push_back(DataSocketEntry{std::move(socket), 0, listen_key, true});
      return DataSockets.back().Socket.get();
    }
  }
  DEBUG_WARN("UDP", "every data port from %d to %d is taken", DATA_PORT_FIRST, DATA_PORT_LAST);
  return nullptr;
}

// ---- the pump ----

void CordMgr::Pump() {
  const int64_t now_ms = cord::Now_Ms();
  uint8_t buffer[RECEIVE_SIZE];
  auto drain = [&](UDPSocketClass& socket, bool listening, int32_t listen_key) {
    for (;;) {
      uint32_t address = 0;
      uint16_t port = 0;
      const int got = socket.Receive_From(buffer, sizeof buffer, &address, &port);
      if (got < 0) break;
      // A zero result is taken as word that the far end was reset, and unlike a negative one it
      // does not end the drain.
      if (got == 0) {
        Reset_Notice(address, port);
        continue;
      }
      Dispatch(socket, listening, listen_key, buffer, got, address, port);
    }
  };
  // Handlers may add sockets; index loops stay valid.
  for (size_t i = 0; i < DataSockets.size(); ++i) drain(*DataSockets[i].Socket, false, DataSockets[i].ListenKey);
  // A data socket opened while handling a SYN2 here is first read in the next Pump.
  for (size_t i = 0; i < ListenSockets.size(); ++i) drain(*ListenSockets[i].Socket, true, ListenSockets[i].ListenKey);
  for (size_t i = 0; i < Connections.size(); ++i) Connections[i]->pump(now_ms);
  // Runs after the drain, so a reply that has just arrived counts before a resend or timeout is
  // decided.
  Pump_Connections(now_ms);
  Pump_Releases(now_ms / 1000);
}

// A notice does not close anything by itself; it moves clocks so that the peer seems silent for
// longer. Keyed connections are left alone.
void CordMgr::Reset_Notice(uint32_t address, uint16_t port) {
  const int64_t now_s = cord::Now_Seconds();
  for (const auto& c : Connections) {
    if (c->Get_Address() != address || c->Get_Port() != port) continue;
    if (c->Get_Connection_Key() != 0) {
      WNET_LOG("Reset notice ignored on a keyed connection");
      continue;
    }
    // At second 1000, a last receive time of 990 becomes 920, while 900 stays because it is
    // already older.
    c->Set_Last_Receive_Time(std::min(c->Get_Last_Receive_Time(), now_s - 80));
  }
  // Each notice ages the handshake by 5 seconds, bringing its timeout nearer.
  for (const auto& p : Pending)
    if (p->Address == address && p->Port == port) p->StartTime -= 5000;
}

// Routes by the first byte. SYN packets count on listening sockets alone and data on data sockets
// alone. A handler returns false for a packet it does not recognise, which is then logged and may
// be answered with a go-away notice.
void CordMgr::Dispatch(UDPSocketClass& socket, bool listening, int32_t listen_key, const uint8_t* data, int length,
                       uint32_t address, uint16_t port) {
  if (length < 4) return;
  const uint8_t kind = data[0];
  bool handled = false;
  switch (kind) {
    case cord::KIND_SYN1:
      handled = listening && Process_SYN1_Packet(socket, data, length, address, port);
      break;
    case cord::KIND_SYN2:
      handled = listening && Process_SYN2_Packet(socket, listen_key, data, length, address, port);
      break;
    case cord::KIND_DATA_FROM_SERVER:
    case cord::KIND_DATA_FROM_CLIENT:
      handled = !listening && Process_CORD_Packet(data, length, address, port);
      break;
    case cord::KIND_ACK1:
      handled = Process_ACK1_Packet(data, length, address, port);
      break;
    case cord::KIND_ACK2:
      handled = Process_ACK2_Packet(data, length, address, port);
      break;
    case cord::KIND_GO_AWAY:
      handled = Process_Go_Away_Packet(socket, data, length, address, port);
      break;
    default:
      break;
  }
  if (handled) return;
  uint32_t local_address = 0;
  uint16_t local_port = 0;
  socket.Get_Local(&local_address, &local_port);
  Debug_Say("UDP", "info", TESS_SOURCE_NAME, __LINE__, "Unexpected packet: (%d) (%s : %d) -> (%d [%d]) (%s)", length,
            plat::net::Format_Dotted(address).c_str(), port, local_port, listen_key, Dump_Bytes(data, length).c_str());
  // Replies and notices get no notice in return, or two peers that do not know each other could
  // answer back and forth without end.
  if (kind == cord::KIND_ACK1 || kind == cord::KIND_ACK2 || kind == cord::KIND_GO_AWAY) return;
  const std::vector<uint8_t> notice = cord::Write_Go_Away(cord::Describe_Offender(data, length, address, port));
  socket.Send_To(notice.data(), static_cast<int>(notice.size()), address, port);
}

// Nothing is stored for the client: the ticket binds its number, the time and both endpoints to
// the secret, and the client must send it back. A repeated SYN1 just gets a fresh ACK1.
bool CordMgr::Process_SYN1_Packet(UDPSocketClass& socket, const uint8_t* data, int length, uint32_t address,
                                  uint16_t port) {
  cord::HandshakeSYN1 syn1;
  if (!cord::Read_SYN1(data, length, &syn1) || syn1.Version != Version) return false;
  uint32_t local_address = 0;
  uint16_t local_port = 0;
  socket.Get_Local(&local_address, &local_port);
  cord::HandshakeACK1 ack1;
  ack1.Version = Version;
  ack1.Connection = syn1.Connection;
  ack1.ServerTime = static_cast<uint32_t>(cord::Now_Seconds());
  ack1.Ticket = cord::Compute_Ticks(syn1.Connection, ack1.ServerTime, address, port, local_address, local_port,
                                     TicketSecret);
  std::copy(ServerKey.N, ServerKey.N + W, ack1.Modulus);
  std::copy(ServerKey.E, ServerKey.E + W, ack1.Exponent);
  const std::vector<uint8_t> reply = cord::Write_ACK1(ack1);
  socket.Send_To(reply.data(), static_cast<int>(reply.size()), address, port);
  return true;
}

bool CordMgr::Process_ACK1_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port) {
  cord::HandshakeACK1 ack1;
  if (!cord::Read_ACK1(data, length, &ack1) || ack1.Version != Version) return false;
  PendingConnect* pending = nullptr;
  // State 1 is required, so a second ACK1 cannot change the ticket or enciphered key once SYN2 is
  // being sent.
  for (const auto& p : Pending)
    if (p->Address == address && p->Port == port && p->Connection == ack1.Connection && p->State == 1) pending = p.get();
  if (pending == nullptr) return false;
  // An ACK1 with neither time nor ticket stops the handshake. In state 0 nothing more is sent, and
  // Pump_Connections later reports the failure.
  if (ack1.ServerTime == 0 && ack1.Ticket == 0) {
    pending->State = 0;
    return true;
  }
  if (!Encrypt_Connection_Key(pending->ConnectionKey, ack1.Modulus, ack1.Exponent, pending->EncryptedKey)) {
    // Without a way to send the key safely the handshake is left to time out.
    pending->State = 0;
    return true;
  }
  pending->ServerTime = ack1.ServerTime;
  pending->Ticket = ack1.Ticket;
  pending->State = 3;
  // Makes the last send look long past, so SYN2 does not wait out the resend interval.
  pending->LastSendTime = 0;
  return true;
}

// The cheap tests of time and ticket come before deciphering and allocation, so that work is done
// just for a client that has received an ACK1 at its address.
bool CordMgr::Process_SYN2_Packet(UDPSocketClass& socket, int32_t listen_key, const uint8_t* data, int length,
                                  uint32_t address, uint16_t port) {
  cord::HandshakeSYN2 syn2;
  if (!cord::Read_SYN2(data, length, &syn2) || syn2.Version != Version) return false;
  const uint32_t window = std::min<uint32_t>(syn2.Window, cord::DEFAULT_WINDOW);
  const int64_t now_s = cord::Now_Seconds();
  // Signed 64-bit arithmetic lets a time ahead of this clock give a negative age. Both directions
  // are limited, and exactly REPLAY_SECONDS is already refused.
  const int64_t age = now_s - int64_t(syn2.ServerTime);
  if (age >= REPLAY_SECONDS || age <= -REPLAY_SECONDS) {
    Debug_Say("UDP", "info", TESS_SOURCE_NAME, __LINE__, "Possible SYN replay attack from: %d", static_cast<int>(address));
    return false;
  }
  uint32_t local_address = 0;
  uint16_t local_port = 0;
  socket.Get_Local(&local_address, &local_port);
  // The inputs and their order must match those in Process_SYN1_Packet, or no ticket will compare
  // equal.
  if (syn2.Ticket != cord::Compute_Ticks(syn2.Connection, syn2.ServerTime, address, port, local_address, local_port,
                                          TicketSecret)) {
    Debug_Say("UDP", "info", TESS_SOURCE_NAME, __LINE__, "Forged ticket from: %d", static_cast<int>(address));
    return false;
  }
  cord::HandshakeACK2 ack2;
  ack2.Version = Version;
  ack2.Connection = syn2.Connection;
  CordCon* existing = nullptr;
  for (const auto& c : Connections)
    if (c->Is_Server() && c->Get_Connection_Number() == syn2.Connection && c->Get_Address() == address &&
        c->Get_Port() == port)
      existing = c.get();
  // A client repeats SYN2 when ACK2 was lost. It must get the existing connection's values again,
  // because a second connection would take another number and another socket user.
  if (existing != nullptr) {
    Debug_Say("UDP", "info", TESS_SOURCE_NAME, __LINE__, "Dup SYN2 packet!");
    uint32_t a = 0;
    uint16_t data_port = 0;
    if (existing->Get_Socket() != nullptr) existing->Get_Socket()->Get_Local(&a, &data_port);
    ack2.ServerNumber = existing->Get_Server_Number();
    ack2.DataPort = data_port;
    ack2.Window = static_cast<uint32_t>(existing->Get_Flow().MaxWindow);
  } else {
    UDPSocketClass* data_socket = Get_Data_Socket(listen_key);
    if (data_socket == nullptr) return false;
    const uint64_t key = Recover_Connection_Key(ServerKey, syn2.Key);
    auto connection = std::make_unique<CordCon>(address, port, syn2.Connection, listen_key, true, data_socket,
                                                static_cast<int>(window), key);
    ack2.ServerNumber = Take_Connection_Number();
    connection->Set_Server_Number(ack2.ServerNumber);
    uint32_t a = 0;
    data_socket->Get_Local(&a, &ack2.DataPort);
    ack2.Window = window;
    Accepted.push_back(connection.get());
    Connections.push_back(std::move(connection));
    // Counted once the connection is registered, so the failing exits above leave no count to
    // undo.
    ++DataSockets[size_t(Find_Socket_Entry(data_socket))].Users;
  }
  const std::vector<uint8_t> reply = cord::Write_ACK2(ack2);
  // Sent from the listening socket, since the client matches ACK2 by the port it first contacted;
  // the data port travels inside.
  socket.Send_To(reply.data(), static_cast<int>(reply.size()), address, port);
  return true;
}

bool CordMgr::Process_ACK2_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port) {
  cord::HandshakeACK2 ack2;
  if (!cord::Read_ACK2(data, length, &ack2) || ack2.Version != Version) return false;
  for (auto it = Pending.begin(); it != Pending.end(); ++it) {
    PendingConnect& p = **it;
    if (p.Address != address || p.Port != port || p.Connection != ack2.Connection) continue;
    p.State = 5;
    // The server grants at most what was asked for.
    const uint32_t window = std::min<uint32_t>(ack2.Window, cord::DEFAULT_WINDOW);
    // Data goes to the server's data port instead of the listening port. The socket user counted
    // in Connect carries over, so no count changes.
    auto connection = std::make_unique<CordCon>(address, ack2.DataPort, p.Connection, 0, false, p.Socket,
                                                static_cast<int>(window), p.ConnectionKey);
    Accepted.push_back(connection.get());
    Connections.push_back(std::move(connection));
    // Here p refers to the entry being destroyed and must not be used after this.
    Pending.erase(it);
    return true;
  }
  return false;
}

bool CordMgr::Process_CORD_Packet(const uint8_t* data, int length, uint32_t address, uint16_t port) {
  if (length < 3) return false;
  const uint16_t number = bytes::Get_BE16(data + 1);
  const bool from_server = data[0] == cord::KIND_DATA_FROM_SERVER;
  // The connection deciphers in place and restores the bytes when it refuses them.
  std::vector<uint8_t> copy(data, data + length);
  bool matched = false;
  for (const auto& c : Connections) {
    // The port is left out of the match because it may change. The kind tells the direction: data
    // from a server belongs to a client-side connection, and the reverse.
    if (c->Get_Address() != address || c->Get_Connection_Number() != number || c->Is_Server() == from_server) continue;
    matched = true;
    if (c->handlePacket(copy.data(), length)) {
      // The port follows the latest accepted packet, so a peer whose port is remapped on the way
      // keeps its connection. A refused packet must not change it.
      c->Set_Port(port);
      return true;
    }
    Debug_Say("UDP", "info", TESS_SOURCE_NAME, __LINE__, "Packet failed validation (%s : %d (key=%s))",
              plat::net::Format_Dotted(address).c_str(), port, c->Get_Connection_Key() != 0 ? "set" : "none");
  }
  // A packet that matched but failed validation still counts as handled, so Dispatch sends no
  // go-away notice that could close a working connection.
  return matched;
}

bool CordMgr::Process_Go_Away_Packet(UDPSocketClass& socket, const uint8_t* data, int length, uint32_t address,
                                     uint16_t port) {
  cord::GoAwayNotice notice;
  if (!cord::Read_Go_Away(data, length, &notice)) return false;
  uint32_t local_address = 0;
  uint16_t local_port = 0;
  socket.Get_Local(&local_address, &local_port);
  // The notice names the port the refused packet came from, so one that names another port does
  // not concern this socket.
  if (notice.Port != local_port) return false;
  bool matched = false;
  if (notice.Kind == cord::KIND_SYN1 || notice.Kind == cord::KIND_SYN2) {
    for (const auto& p : Pending) {
      if (p->Address == address && p->Port == port && p->Socket == &socket) {
        // Makes the handshake overdue instead of erasing it, so Pump_Connections reports the
        // failure and gives back the socket user in one place.
        p->StartTime = 0;
        matched = true;
      }
    }
  } else if (notice.Kind == cord::KIND_DATA_FROM_SERVER || notice.Kind == cord::KIND_DATA_FROM_CLIENT) {
    for (const auto& c : Connections) {
      if (c->Get_Address() != address || c->Get_Port() != port || c->Get_Connection_Number() != notice.Connection)
        continue;
      matched = true;
      if (c->Get_Connection_Key() != 0) {
        WNET_LOG("Go_Away ignored on a keyed connection");
        continue;
      }
      c->close(true);
    }
  }
  return matched;
}

void CordMgr::Pump_Connections(int64_t now_ms) {
  // The index advances only when the entry stays, because erasing moves the next one into its
  // place.
  for (size_t i = 0; i < Pending.size();) {
    PendingConnect& p = *Pending[i];
    if (now_ms - p.StartTime > int64_t(HANDSHAKE_SECONDS) * 1000) {
      // A connection closed from birth tells the waiting client that the handshake failed.
      auto closed = std::make_unique<CordCon>(p.Address, p.Port, p.Connection, 0, false, nullptr, 0, 0);
      Accepted.push_back(closed.get());
      Connections.push_back(std::move(closed));
      // The closed connection has no socket, so its later deletion cannot give this user back.
      if (p.SocketEntry >= 0) --DataSockets[size_t(p.SocketEntry)].Users;
      Pending.erase(Pending.begin() + static_cast<long>(i));
      continue;
    }
    // State 1 repeats SYN1 and state 3 repeats SYN2, about once a second, until a reply or the
    // timeout. Other states send nothing.
    if ((p.State == 1 || p.State == 3) && now_ms - p.LastSendTime > 1000) {
      std::vector<uint8_t> datagram;
      if (p.State == 1) {
        cord::HandshakeSYN1 syn1;
        syn1.Version = Version;
        syn1.Connection = p.Connection;
        datagram = cord::Write_SYN1(syn1);
      } else {
        cord::HandshakeSYN2 syn2;
        syn2.Version = Version;
        syn2.Connection = p.Connection;
        syn2.ServerTime = p.ServerTime;
        syn2.Ticket = p.Ticket;
        syn2.Window = cord::DEFAULT_WINDOW;
        std::copy(p.EncryptedKey, p.EncryptedKey + W, syn2.Key);
        datagram = cord::Write_SYN2(syn2);
      }
      p.Socket->Send_To(datagram.data(), static_cast<int>(datagram.size()), p.Address, p.Port);
      p.LastSendTime = now_ms;
    }
    ++i;
  }
}

// Destroys released connections whose delay has run out.
void CordMgr::Pump_Releases(int64_t now_s) {
  for (size_t i = 0; i < Releases.size();) {
    if (Releases[i].Time > now_s) {
      ++i;
      continue;
    }
    // Copied out because the deletion removes this entry; the next one then takes index i, which
    // is why i does not advance.
    CordCon* c = Releases[i].Connection;
    Delete_Connection(c);  // also drops its release entry
    WNET_LOG("%d UDP connections managed", static_cast<int>(Connections.size()));
  }
}
