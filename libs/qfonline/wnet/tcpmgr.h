#pragma once
// The online library's TCP layer: non-blocking connections without threads.
//
// TCPManagerClass (one for the process, Get_TCP_Manager) starts connects and polls them to the end,
// accepts on its listening sockets, and flushes the output of the sockets registered with it.
//   Connect          makes a non-blocking stream socket bound to any address and starts a record
//                    (State 0) under a new handle; false when no socket could be made.
//   Cancel           logs "CANCEL_CON", closes the record's socket and forgets it; false for an
//                    unknown handle.
//   Update           one polling step: records in State 0 connect (made: 2; refused, reset or timed
//                    out: "CONNRESET2", closed, -1; under way: 1; other errors: "ERRCLOSE" and a fresh
//                    socket, staying 0); records in State 1 whose connect has ended become 2 ("Select
//                    says we're connected:") or fail as above (the failure read from the socket's
//                    pending error, since a failed connect also looks writable); listening sockets
//                    accept every waiting connection as an incoming record in State 2; registered
//                    sockets flush their output.
//   Find_Connection  runs Update and takes out the first record in State 2 or -1 that fits `which`
//                    (1 incoming, 2 outgoing, 3 both), the handle and the port (0 = any): State -1
//                    hands out no socket, State 2 a new TCPSocketClass; true. Otherwise it waits for a
//                    connect or an accept to move, up to the seconds given from the call's start, and
//                    looks again; false when the time is up (0 seconds: one look).
//   Get_Connected    Find_Connection over outgoing records.
//   Register_Socket  takes the socket out of the registered ones (flushing it, direct output again);
//                    with add, puts it back in queued-output mode owned by this manager.
//   Add_Listen_Socket, Remove_Listen_Socket
//                    the listening sockets whose connections Update accepts (the caller keeps them).
//   Wait_Sockets     waits on up to 64 sockets for reading or writing (-1 and -1: no limit).
// The manager's logs go to the debug log with an empty category. Times follow the kernel's clock.
//
// TCPSocketClass wraps one connected socket:
//   State 2 connected, 0 closed. The constructor's one-byte peek decides: data, or any error but
//   reset, invalid, not-a-socket and bad-handle, means connected; a closed peer or those errors close
//   it. Time-outs are in seconds, 15 at construction; no more is read while InputQueue holds MaxInput
//   (65536) bytes.
//   Write            0 when closed; direct output: Send_All with WriteTimeout; queued output: appends
//                    to OutputQueue and flushes, answering the length (the bytes are taken: what did
//                    not go yet leaves with later flushes, in order), 0 only for a closed socket.
//   Flush            closed: empties OutputQueue, 0; empty queue: -1; else sends chunk after chunk
//                    without waiting (a send of 0 bytes empties the queue, a partial send stops):
//                    the bytes sent, or -1 when nothing went.
//   Send_All         sends everything, waiting for writability for up to the seconds given (below 0:
//                    WriteTimeout; 0: one attempt); the bytes sent (those sent before a reset), or -1
//                    when nothing went.
//   Read             takes up to length bytes, receiving 1024-byte blocks while fewer are queued and
//                    waiting for up to the seconds given (below 0: ReadTimeout) when nothing is there;
//                    bytes already queued come first; 0 when the peer has closed (or reset) and nothing
//                    is left, -1 on an error or when nothing came in time.
//   Pump_Input       while InputQueue is below MaxInput (checked once), receives 1024-byte blocks until
//                    the socket has nothing more; the last receive result, a reset or close as 0.
//   Peek             the first chunk of InputQueue (0 bytes when empty). Peek_Input copies up to max
//                    queued bytes across chunks. Consume_Input drops queued bytes from the front.
//   Is_Alive         the constructor's peek again; a dead socket is closed.
//   Close            unless immediate, queued output is flushed first (1 ms between tries); then the
//                    socket is closed and OutputQueue emptied; InputQueue keeps what was read.
//   Set_Queued_Output
//                    on: queued output owned by the manager; off: flushes first, then direct output.
// Flushing until empty (Close, Set_Queued_Output off, the destructor) gives up when nothing has gone
// out for FLUSH_GIVE_UP_MS of the clock, reporting the bytes dropped: a peer that stopped reading
// cannot hold the program.
// Every operation takes Lock when UseLock is set (never in this program: main thread only).

#include <cstdint>
#include <memory>
#include <vector>

#include "libs/qfonline/wnet/tcpqueue.h"
#include "libs/qfonline/wnet/wnet_shared.h"
#include "platform/net/net.h"

class TCPManagerClass;

class TCPSocketClass {
 public:
  static constexpr int STATE_CLOSED = 0;
  static constexpr int STATE_CONNECTED = 2;
  static constexpr int DEFAULT_TIMEOUT = 15;
  static constexpr int MAX_INPUT_BYTES = 65536;
  static constexpr int BLOCK_SIZE = 1024;
  static constexpr uint32_t FLUSH_GIVE_UP_MS = 15000;

  // Takes over the socket handle.
  explicit TCPSocketClass(plat::net::SocketHandle socket);
  virtual ~TCPSocketClass();
  TCPSocketClass(const TCPSocketClass&) = delete;
  TCPSocketClass& operator=(const TCPSocketClass&) = delete;

  virtual int Write(const void* bytes, int length);

  int Flush();
  int Send_All(const void* bytes, int length, int seconds);
  int Read(void* buffer, int length, int seconds);
  int Pump_Input();
  int Peek(const uint8_t** buffer);
  int Peek_Input(void* destination, int max);
  int Consume_Input(int count);
  int Get_Input_Length() const { return InputQueue.Get_Length(); }
  int Get_Output_Length() const { return OutputQueue.Get_Length(); }
  bool Get_Peer(uint32_t* address, uint16_t* port);
  bool Is_Alive();
  void Close(bool immediate);
  void Set_Queued_Output(TCPManagerClass* manager, bool on);
  bool Is_Queued_Output() const { return QueuedOutput; }
  TCPManagerClass* Get_Owner() const { return Owner; }

  void Set_Timeouts(int read_seconds, int write_seconds) {
    ReadTimeout = read_seconds;
    WriteTimeout = write_seconds;
  }
  int Get_Read_Timeout() const { return ReadTimeout; }
  int Get_Write_Timeout() const { return WriteTimeout; }
  int Get_State() const { return State; }
  plat::net::SocketHandle Get_Handle() const { return Socket; }
  void Set_Use_Lock(bool on) { UseLock = on; }

 protected:
  // Flushes until the queue is empty, the socket closes, or nothing goes out for FLUSH_GIVE_UP_MS.
  void Flush_Until_Empty();
  // The one-byte peek: true while the peer is there.
  bool Probe();
  void Close_Handle();

  int ReadTimeout = DEFAULT_TIMEOUT;
  int WriteTimeout = DEFAULT_TIMEOUT;
  int State = STATE_CLOSED;
  plat::net::SocketHandle Socket = plat::net::INVALID_SOCKET_HANDLE;
  TCPQueueClass InputQueue;
  int MaxInput = MAX_INPUT_BYTES;
  bool QueuedOutput = false;
  TCPQueueClass OutputQueue;
  TCPManagerClass* Owner = nullptr;
  LibCriticalSection Lock;
  bool UseLock = false;
  uint32_t PeerAddress = 0;
  uint16_t PeerPort = 0;
  bool PeerKnown = false;
};

struct ConnectRecord {
  plat::net::SocketHandle Socket = plat::net::INVALID_SOCKET_HANDLE;
  uint32_t BindAddress = 0;
  uint16_t BindPort = 0;
  uint32_t StartTime = 0;  // the clock in milliseconds
  int32_t Handle = 0;
  int32_t State = 0;  // 0 new, 1 connecting, 2 connected, -1 failed
  bool Incoming = false;
  uint32_t PeerAddress = 0;
  uint16_t PeerPort = 0;
};

class TCPManagerClass {
 public:
  static constexpr int STATE_NEW = 0;
  static constexpr int STATE_CONNECTING = 1;
  static constexpr int STATE_CONNECTED = 2;
  static constexpr int STATE_FAILED = -1;
  static constexpr int WHICH_INCOMING = 1;
  static constexpr int WHICH_OUTGOING = 2;
  static constexpr int WHICH_BOTH = 3;

  TCPManagerClass() = default;
  ~TCPManagerClass();
  TCPManagerClass(const TCPManagerClass&) = delete;
  TCPManagerClass& operator=(const TCPManagerClass&) = delete;

  bool Connect(uint32_t address, uint16_t port, int32_t* handle);
  bool Cancel(int32_t handle);
  bool Get_Connected(std::unique_ptr<TCPSocketClass>* socket, int32_t handle, int seconds);
  bool Find_Connection(std::unique_ptr<TCPSocketClass>* socket, int32_t handle, uint16_t port, int seconds, int which);
  void Update();
  void Register_Socket(TCPSocketClass* socket, bool add);
  void Add_Listen_Socket(plat::net::SocketHandle socket);
  void Remove_Listen_Socket(plat::net::SocketHandle socket);
  static int Wait_Sockets(int seconds, int microseconds, const plat::net::SocketHandle* sockets, int count,
                          bool for_reading);

  // The record of a handle (null when none), for tests.
  const ConnectRecord* Find_Record(int32_t handle) const;
  int Get_Record_Count() const { return static_cast<int>(Records.size()); }
  bool Is_Registered(const TCPSocketClass* socket) const;

 private:
  struct ListenEntry {
    plat::net::SocketHandle Socket;
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
  };
  // A connect failed with the code: closes the record's socket and sets its state.
  void Fail_Record(ConnectRecord& record, int code);

  std::vector<ListenEntry> ListenSockets;
  std::vector<TCPSocketClass*> Sockets;
  std::vector<ConnectRecord> Records;
  int32_t NextHandle = 1;
};

// The process's TCP manager.
TCPManagerClass& Get_TCP_Manager();
