/*
 * Runs TCP connections over plat::net without blocking in single calls: a socket class buffers
 * input and, if asked, output, while a manager tracks connects and accepted sockets as records.
 * Update moves a record from new through connecting to connected or failed, accepts arrivals and
 * flushes registered sockets. Find_Connection repeats Update until a record finishes, then hands
 * its handle to a new TCPSocketClass, which closes it from then on. Registering a socket turns on
 * queued output and links it to the manager, so each unhooks from the other when destroyed. The
 * socket's lock does not cover the manager's lists.
 */
#include "libs/qfonline/wnet/tcpmgr.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "platform/kernel/kernel.h"

namespace net = plat::net;

#define TCP_LOG(...) Debug_Say("", "log", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

namespace {

uint32_t Now_Ms() { return plat::timeGetTime(); }

// Milliseconds left of a span of seconds that began at start; 0 when used up.
int Time_Left_Ms(uint32_t start, int seconds) {
  const uint64_t span = uint64_t(seconds > 0 ? seconds : 0) * 1000u;
  // Unsigned subtraction stays right when the millisecond clock wraps: a start of 0xFFFFFF00 and a
  // present time of 0x100 give 512 ms.
  const uint32_t spent = Now_Ms() - start;
  return spent >= span ? 0 : static_cast<int>(span - spent);
}

// Tells "try again later" from a real failure. Send_All and Read wait and retry on these codes and
// give up on other errors.
bool Waits(int code) {
  return code == net::NET_WOULD_BLOCK || code == net::NET_INTERRUPTED || code == -5 || code == net::NET_IN_PROGRESS;
}

// Callers ignore the result and simply try the socket again, so an early wake-up costs no more
// than another turn of their loop.
int Wait_One(net::SocketHandle socket, uint8_t want, int timeout_ms) {
  net::WaitEntry entry;
  entry.Socket = socket;
  entry.Want = want;
  return net::Wait(&entry, 1, timeout_ms);
}

}  // namespace

// ---- TCPSocketClass ----

TCPSocketClass::TCPSocketClass(net::SocketHandle socket) : Socket(socket) {
  State = STATE_CONNECTED;
  // A handle that is already dead is closed at once, so a new object may start in STATE_CLOSED.
  // The peer is looked up while the handle is open and remains known after it closes.
  if (!Probe()) Close_Handle();
  if (Socket != net::INVALID_SOCKET_HANDLE) PeerKnown = net::Get_Peer(Socket, &PeerAddress, &PeerPort);
}

TCPSocketClass::~TCPSocketClass() {
  {
    LibCriticalSection::LockClass hold(Lock, UseLock);
    if (QueuedOutput) Flush_Until_Empty();
    Close_Handle();
    OutputQueue.Clear();
  }
  // Called after the lock is released. Register_Socket comes back through Set_Queued_Output, whose
  // flush finds a closed socket and an empty queue and so does not wait.
  if (Owner != nullptr) Owner->Register_Socket(this, false);
}

// InputQueue is left alone, so bytes received before the close can still be read.
void TCPSocketClass::Close_Handle() {
  net::Close(Socket);
  Socket = net::INVALID_SOCKET_HANDLE;
  State = STATE_CLOSED;
}

bool TCPSocketClass::Probe() {
  if (Socket == net::INVALID_SOCKET_HANDLE) return false;
  uint8_t byte;
  // Peeks, so the byte stays in the stream for a later Read. A code such as NET_WOULD_BLOCK only
  // means that no data is waiting and counts as alive.
  const int got = net::Receive(Socket, &byte, 1, true);
  if (got > 0) return true;
  if (got == 0) return false;  // the peer has closed
  return got != net::NET_RESET && got != net::NET_INVALID && got != net::NET_NOT_SOCKET && got != net::NET_BAD_HANDLE;
}

bool TCPSocketClass::Is_Alive() {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (State != STATE_CONNECTED) return false;
  if (Probe()) return true;
  Close_Handle();
  return false;
}

int TCPSocketClass::Write(const void* bytes, int length) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (State != STATE_CONNECTED) return 0;
  if (!QueuedOutput) return Send_All(bytes, length, WriteTimeout);
  OutputQueue.Add(bytes, length);
  // Flush returns 0 only when the socket is not connected, so -1, as when the system takes nothing
  // right now, still reports the whole length as accepted. Flush takes Lock again while it is held
  // here, so the lock must allow re-entry by the same thread.
  return Flush() != 0 ? length : 0;
}

// Returns the bytes sent, -1 if the queue was empty or nothing went out, and 0 if the socket is
// not connected.
int TCPSocketClass::Flush() {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (State != STATE_CONNECTED) {
    OutputQueue.Clear();
    return 0;
  }
  if (OutputQueue.Get_Length() == 0) return -1;
  int sent_total = 0;
  const uint8_t* chunk = nullptr;
  int length = 0;
  while (OutputQueue.Peek(&chunk, &length)) {
    const int sent = net::Send(Socket, chunk, length);
    if (sent == 0) {
      OutputQueue.Clear();
      break;
    }
    if (sent < 0) break;
    // Only what was sent leaves the queue. If 300 bytes of a 1000-byte chunk go out, the other 700
    // stay in front for the next Flush, and the loop stops because the system took less than
    // offered.
    OutputQueue.Remove(nullptr, sent);
    sent_total += sent;
    if (sent < length) break;
  }
  return sent_total > 0 ? sent_total : -1;
}

// The give-up time runs from the last progress, not from the start, so a slow peer that keeps
// taking bytes can hold the caller, and the lock it holds, for longer than FLUSH_GIVE_UP_MS.
void TCPSocketClass::Flush_Until_Empty() {
  uint32_t last_progress = Now_Ms();
  while (State == STATE_CONNECTED && OutputQueue.Get_Length() > 0) {
    if (Flush() > 0) {
      last_progress = Now_Ms();
      continue;
    }
    // Nothing went: a gone peer ends it at once, a full one after the give-up time.
    uint8_t byte;
    const int probe = net::Receive(Socket, &byte, 1, true);
    if (probe == 0 || probe == net::NET_RESET || Now_Ms() - last_progress >= FLUSH_GIVE_UP_MS) {
      DEBUG_WARN("TCP", "%d bytes of output could not be sent and are dropped", OutputQueue.Get_Length());
      OutputQueue.Clear();
      break;
    }
    Library_Sleep_Ms(1);
  }
}

int TCPSocketClass::Send_All(const void* bytes, int length, int seconds) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (State != STATE_CONNECTED || bytes == nullptr || length <= 0) return State == STATE_CONNECTED && length == 0 ? 0 : -1;
  // Negative seconds select WriteTimeout; zero sends what fits now and does not wait.
  if (seconds < 0) seconds = WriteTimeout;
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  int sent_total = 0;
  bool waited = false;
  uint32_t wait_start = 0;
  while (sent_total < length) {
    const int sent = net::Send(Socket, from + sent_total, length - sent_total);
    if (sent > 0) {
      sent_total += sent;
      continue;
    }
    // A reset returns the count so far, which may be 0, while other failures with nothing sent
    // return -1.
    if (sent == net::NET_RESET) return sent_total;
    if (!Waits(sent) || seconds == 0) break;
    if (!waited) {
      waited = true;
      // The clock starts at the first blocked send and is not restarted by progress. With 5
      // seconds and a first block at 1000 ms, waiting ends at 6000 ms even if bytes went out at
      // 4000 ms.
      wait_start = Now_Ms();
    }
    const int left = Time_Left_Ms(wait_start, seconds);
    if (left <= 0) break;
    Wait_One(Socket, net::WAIT_WRITE, left);
  }
  return sent_total > 0 ? sent_total : -1;
}

// Returns as soon as any input is queued, so it may give less than asked: with 4 bytes waiting, a
// request for 10 returns 4 at once. Zero means the connection has ended and the queue is empty; -1
// means a timeout, a failure or bad arguments.
int TCPSocketClass::Read(void* buffer, int length, int seconds) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (buffer == nullptr || length <= 0) return -1;
  if (seconds < 0) seconds = ReadTimeout;
  uint8_t block[BLOCK_SIZE];
  bool peer_gone = State != STATE_CONNECTED;
  bool failed = false;
  const uint32_t start = Now_Ms();
  for (;;) {
    while (!peer_gone && !failed && InputQueue.Get_Length() < length) {
      const int got = net::Receive(Socket, block, BLOCK_SIZE);
      if (got > 0) {
        // A block may bring more than the caller asked for; the surplus stays queued for the next
        // call.
        InputQueue.Add(block, got);
        continue;
      }
      if (got == 0 || got == net::NET_RESET) {
        peer_gone = true;
      } else if (!Waits(got)) {
        failed = true;
      }
      break;
    }
    // Queued bytes are handed over before a close or failure is reported, so the end of the stream
    // is not lost.
    if (InputQueue.Get_Length() > 0) return InputQueue.Remove(buffer, length);
    if (peer_gone) {
      if (State == STATE_CONNECTED) Close_Handle();
      return 0;
    }
    if (failed) return -1;
    const int left = Time_Left_Ms(start, seconds);
    if (left <= 0) return -1;
    // The lock is held during this wait, so with UseLock on, other threads calling this socket
    // block until it ends.
    Wait_One(Socket, net::WAIT_READ, left);
  }
}

int TCPSocketClass::Pump_Input() {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  // The limit is checked only on entry; the loop below then drains the socket, so one call can
  // take the queue past MaxInput. Zero is returned here as well as when the peer has gone, so by
  // itself it does not prove a disconnect.
  if (State != STATE_CONNECTED || InputQueue.Get_Length() >= MaxInput) return 0;
  uint8_t block[BLOCK_SIZE];
  int got;
  for (;;) {
    got = net::Receive(Socket, block, BLOCK_SIZE);
    if (got <= 0) break;
    InputQueue.Add(block, got);
  }
  return got == net::NET_RESET ? 0 : got;
}

// The pointer comes from the queue and outlives the lock, so use it before anything reads or
// consumes input.
int TCPSocketClass::Peek(const uint8_t** buffer) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  int length = 0;
  if (buffer == nullptr || !InputQueue.Peek(buffer, &length)) return 0;
  return length;
}

int TCPSocketClass::Peek_Input(void* destination, int max) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  return InputQueue.Peek_Front(destination, max);
}

int TCPSocketClass::Consume_Input(int count) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  return InputQueue.Remove(nullptr, count);
}

bool TCPSocketClass::Get_Peer(uint32_t* address, uint16_t* port) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  // Tries again if the lookup in the constructor failed; once known, the address is still given
  // after the socket closes.
  if (!PeerKnown && Socket != net::INVALID_SOCKET_HANDLE) PeerKnown = net::Get_Peer(Socket, &PeerAddress, &PeerPort);
  if (!PeerKnown) return false;
  if (address != nullptr) *address = PeerAddress;
  if (port != nullptr) *port = PeerPort;
  return true;
}

void TCPSocketClass::Close(bool immediate) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  // A normal close may wait for queued output to drain; an immediate one drops it.
  if (!immediate && QueuedOutput) Flush_Until_Empty();
  Close_Handle();
  OutputQueue.Clear();
}

void TCPSocketClass::Set_Queued_Output(TCPManagerClass* manager, bool on) {
  LibCriticalSection::LockClass hold(Lock, UseLock);
  if (on) {
    QueuedOutput = true;
    Owner = manager;
    return;
  }
  // Older bytes must go out before the mode changes, or a following Write would send directly and
  // overtake them.
  Flush_Until_Empty();
  QueuedOutput = false;
  Owner = nullptr;
}

// ---- TCPManagerClass ----

TCPManagerClass& Get_TCP_Manager() {
  static TCPManagerClass manager;
  return manager;
}

TCPManagerClass::~TCPManagerClass() {
  // Passing true with no manager clears Owner without the flush that false would trigger, so
  // shutdown does not wait on each peer.
  for (TCPSocketClass* socket : Sockets) socket->Set_Queued_Output(nullptr, true);  // forget the owner
  for (ConnectRecord& record : Records) net::Close(record.Socket);
}

// Only opens a socket and files a record; the connect itself starts in the next Update. True
// therefore does not mean connected.
bool TCPManagerClass::Connect(uint32_t address, uint16_t port, int32_t* handle) {
  const net::SocketHandle socket = net::Open_Stream();
  if (socket == net::INVALID_SOCKET_HANDLE) return false;
  if (net::Bind(socket, 0, 0) != net::NET_OK) {
    net::Close(socket);
    return false;
  }
  ConnectRecord record;
  record.Socket = socket;
  record.StartTime = Now_Ms();
  // Find_Connection treats handle 0 as "any", so a record numbered 0 could not be asked for by
  // itself.
  record.Handle = NextHandle++;
  record.State = STATE_NEW;
  record.PeerAddress = address;
  record.PeerPort = port;
  Records.push_back(record);
  if (handle != nullptr) *handle = record.Handle;
  return true;
}

bool TCPManagerClass::Cancel(int32_t handle) {
  for (auto it = Records.begin(); it != Records.end(); ++it) {
    if (it->Handle != handle) continue;
    TCP_LOG("CANCEL_CON");
    net::Close(it->Socket);
    Records.erase(it);
    return true;
  }
  return false;
}

void TCPManagerClass::Fail_Record(ConnectRecord& record, int code) {
  if (code == net::NET_RESET || code == net::NET_TIMED_OUT || code == net::NET_REFUSED) {
    TCP_LOG("CONNRESET2: %d", code);
  } else {
    TCP_LOG("EXCEPTION SET: %d", code);
  }
  net::Close(record.Socket);
  // The record stays in the list as failed, without a socket, so that Find_Connection can report
  // the outcome and remove it.
  record.Socket = net::INVALID_SOCKET_HANDLE;
  record.State = STATE_FAILED;
}

void TCPManagerClass::Update() {
  for (ConnectRecord& record : Records) {
    if (record.State != STATE_NEW) continue;
    const int code = net::Connect(record.Socket, record.PeerAddress, record.PeerPort);
    if (code == net::NET_OK || code == net::NET_IS_CONNECTED) {
      record.State = STATE_CONNECTED;
      continue;
    }
    TCP_LOG("CONNECT STAT: %d", code);
    if (code == net::NET_RESET || code == net::NET_TIMED_OUT || code == net::NET_REFUSED) {
      Fail_Record(record, code);
    } else if (code == net::NET_WOULD_BLOCK || code == net::NET_ALREADY || code == net::NET_IN_PROGRESS) {
      record.State = STATE_CONNECTING;
    } else {
      TCP_LOG("ERRCLOSE: %d", code);
      // Any other code gets a fresh socket and leaves the record in STATE_NEW, so the next Update
      // tries the connect again.
      net::Close(record.Socket);
      record.Socket = net::Open_Stream();
      if (record.Socket != net::INVALID_SOCKET_HANDLE) net::Bind(record.Socket, record.BindAddress, record.BindPort);
    }
  }
  // A separate pass, so a connect started above can already be found complete in the same Update.
  for (ConnectRecord& record : Records) {
    if (record.State != STATE_CONNECTING) continue;
    const int status = net::Connect_Status(record.Socket);
    if (status == net::NET_IN_PROGRESS) continue;
    if (status == net::NET_OK) {
      TCP_LOG("Select says we're connected:");
      record.State = STATE_CONNECTED;
    } else {
      Fail_Record(record, status);
    }
  }
  for (const ListenEntry& listen : ListenSockets) {
    // Accepts until nothing is pending, so a burst of arrivals is taken in one Update.
    for (;;) {
      uint32_t address = 0;
      uint16_t port = 0;
      const net::SocketHandle accepted = net::Accept(listen.Socket, &address, &port);
      if (accepted == net::INVALID_SOCKET_HANDLE) break;
      ConnectRecord record;
      record.Socket = accepted;
      record.StartTime = Now_Ms();
      record.Handle = NextHandle++;
      record.State = STATE_CONNECTED;
      record.Incoming = true;
      record.PeerAddress = address;
      record.PeerPort = port;
      Records.push_back(record);
    }
  }
  for (TCPSocketClass* socket : Sockets)
    if (socket->Get_Output_Length() > 0) socket->Flush();
}

bool TCPManagerClass::Find_Connection(std::unique_ptr<TCPSocketClass>* socket, int32_t handle, uint16_t port,
                                      int seconds, int which) {
  const uint32_t start = Now_Ms();
  // Zero for the handle or the port matches any record, but the direction must always fit.
  auto fits = [&](const ConnectRecord& r) {
    const bool direction_fits = r.Incoming ? (which & WHICH_INCOMING) != 0 : (which & WHICH_OUTGOING) != 0;
    return direction_fits && (handle == 0 || r.Handle == handle) && (port == 0 || r.PeerPort == port);
  };
  for (;;) {
    Update();
    for (auto it = Records.begin(); it != Records.end(); ++it) {
      // A failed record also ends the search: the result is true but *socket is empty, so callers
      // must check the pointer as well.
      if ((it->State != STATE_CONNECTED && it->State != STATE_FAILED) || !fits(*it)) continue;
      // Copied because the erase destroys the record whose socket and state are still needed.
      const ConnectRecord record = *it;
      Records.erase(it);
      if (socket != nullptr) {
        socket->reset();
        if (record.State == STATE_CONNECTED) *socket = std::make_unique<TCPSocketClass>(record.Socket);
      } else {
        // With nowhere to put the connection, it is closed and discarded.
        net::Close(record.Socket);
      }
      return true;
    }
    const int left = Time_Left_Ms(start, seconds);
    // Tested after the search, so zero seconds still gives one Update and one look through the
    // records.
    if (left <= 0) return false;
    // Wait for a running connect or a listening socket to move.
    net::WaitEntry entries[net::MAX_WAIT_SOCKETS];
    int count = 0;
    // Sockets beyond MAX_WAIT_SOCKETS are not waited on, but the next Update still checks them.
    for (const ConnectRecord& r : Records)
      if (r.State == STATE_CONNECTING && fits(r) && count < net::MAX_WAIT_SOCKETS)
        entries[count++] = net::WaitEntry{r.Socket, net::WAIT_WRITE, 0};
    if ((which & WHICH_INCOMING) != 0)
      for (const ListenEntry& l : ListenSockets)
        if (count < net::MAX_WAIT_SOCKETS) entries[count++] = net::WaitEntry{l.Socket, net::WAIT_READ, 0};
    if (count > 0) {
      net::Wait(entries, count, left);
    } else {
      // Sleeps in short steps so that records still in STATE_NEW are retried: with 2500 ms left it
      // sleeps 100, with 30 left it sleeps 30.
      Library_Sleep_Ms(static_cast<uint32_t>(std::min(left, 100)));
    }
  }
}

bool TCPManagerClass::Get_Connected(std::unique_ptr<TCPSocketClass>* socket, int32_t handle, int seconds) {
  return Find_Connection(socket, handle, 0, seconds, WHICH_OUTGOING);
}

void TCPManagerClass::Register_Socket(TCPSocketClass* socket, bool add) {
  if (socket == nullptr) return;
  auto it = std::find(Sockets.begin(), Sockets.end(), socket);
  if (it != Sockets.end()) {
    Sockets.erase(it);
    // Leaving the list flushes first and may wait. Adding a registered socket again passes through
    // here too and moves it to the end of the list.
    socket->Set_Queued_Output(nullptr, false);
  }
  if (add) {
    socket->Set_Queued_Output(this, true);
    Sockets.push_back(socket);
  }
}

bool TCPManagerClass::Is_Registered(const TCPSocketClass* socket) const {
  return std::find(Sockets.begin(), Sockets.end(), socket) != Sockets.end();
}

// Only the handle is noted, once per socket; the manager does not close it, so that remains with
// the caller.
void TCPManagerClass::Add_Listen_Socket(net::SocketHandle socket) {
  for (const ListenEntry& l : ListenSockets)
    if (l.Socket == socket) return;
  ListenSockets.push_back(ListenEntry{socket});
}

void TCPManagerClass::Remove_Listen_Socket(net::SocketHandle socket) {
  ListenSockets.erase(std::remove_if(ListenSockets.begin(), ListenSockets.end(),
                                     [socket](const ListenEntry& l) { return l.Socket == socket; }),
                      ListenSockets.end());
}

// The result points into Records, so do not keep it across calls that add or erase records.
const ConnectRecord* TCPManagerClass::Find_Record(int32_t handle) const {
  for (const ConnectRecord& r : Records)
    if (r.Handle == handle) return &r;
  return nullptr;
}

int TCPManagerClass::Wait_Sockets(int seconds, int microseconds, const net::SocketHandle* sockets, int count,
                                  bool for_reading) {
  // Capped to the size of the array below; sockets past the cap are silently left out of the wait.
  if (count > net::MAX_WAIT_SOCKETS) count = net::MAX_WAIT_SOCKETS;
  if (count < 0 || (count > 0 && sockets == nullptr)) return net::NET_INVALID;
  net::WaitEntry entries[net::MAX_WAIT_SOCKETS];
  for (int i = 0; i < count; ++i) entries[i] = net::WaitEntry{sockets[i], for_reading ? net::WAIT_READ : net::WAIT_WRITE, 0};
  // Only two negative values give -1; a single negative one counts as zero. 2 seconds and 500000
  // microseconds make 2500 ms, while 999 microseconds alone round down to 0.
  const int timeout = (seconds < 0 && microseconds < 0) ? -1
                                                         : (seconds > 0 ? seconds * 1000 : 0) + (microseconds > 0 ? microseconds / 1000 : 0);
  return net::Wait(entries, count, timeout);
}
