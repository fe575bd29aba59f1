#pragma once
// Connections: how messages travel between this program and one server.
//
// ConnectionClass is the interface of every transport (the stream connection below, whose TCP form
// comes with the transports; UDP; in-process memory) and of every wrapper, which owns an inner
// connection and forwards to it (the look-ahead wrapper below; packet logging and statistics come
// with the transports). Users send message objects, poll Get_Packet for received ones and hand each
// to its Process_Packet.
//
// Stream framing: every message travels as its 4-byte header (size uint16 LE including the header,
// type int16 LE) and size - 4 payload bytes. Received bytes collect in a 100000-byte ring, read from
// the transport 4096 at a time and only while more than 128 bytes are free; Get_Packet reads a batch
// and then more until a whole message is in the ring or nothing more has arrived, so a large message
// comes in one call and not 4096 bytes a frame. A header whose
// size is below 4 (every size of 32768 and up reads as negative) closes the connection; what the ring
// held after it is dropped, since the stream can no longer be framed. A message of a type the factory
// does not know, or whose payload is malformed, is dropped and reading goes on with the next header:
// Get_Packet answers null for it and Dropped_Message tells that answer from "nothing complete yet".
// A send that the transport takes only in part keeps the rest, in order, and writes it before anything
// else (at the next send or poll, or Flush_Pending): a stream never carries half a message followed by
// another one. More than MAX_PENDING_BYTES waiting closes the connection.
//
// The factory turns a server name or an address into a connection, choosing the host from
// "network.ini" (a section per server name: "Name", default "localhost"; "Port", default 6666) and the
// switches "-SERVER_ADDR", "-GLOBAL_ADDR", "-PROTOCOL", "-NET_DEBUG", "-PACKET_STATS". The transports
// and the logging and statistics wrappers are reached through ConnectionFactoryHooks; a missing hook
// is reported and gives no connection.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/hook_census.h"
#include "app/Common/circbuff.h"
#include "app/packet_base/pk.h"

class INIClass;

class ConnectionClass {
 public:
  ConnectionClass() = default;
  virtual ~ConnectionClass() = default;
  ConnectionClass(const ConnectionClass&) = delete;
  ConnectionClass& operator=(const ConnectionClass&) = delete;

  // Header and payload sent (or, for a stream, queued in order behind earlier bytes).
  virtual bool Send_Raw_Packet(RawPacketClass*) { return false; }
  // The message serialised and sent; the caller keeps the message.
  virtual bool Send_Packet(PacketClass*) { return false; }
  // A new received message owned by the caller, or null: when no complete message waits, or when the
  // complete message that came first was dropped (reported), which Dropped_Message tells apart.
  virtual std::unique_ptr<PacketClass> Get_Packet() { return nullptr; }
  // True when the last Get_Packet answered null because it dropped a message: more may wait behind it.
  virtual bool Dropped_Message() { return false; }
  virtual uint32_t Get_Remote_Address() { return 0; }
  virtual bool Connect(bool /*wait*/) { return true; }
  virtual bool Is_Connected() { return true; }
  virtual bool Disconnect() { return true; }
  // The connection is down and nothing received is left to deliver.
  virtual bool Is_Finished() { return false; }
  virtual void Set_Flag(bool flag) { Flag = flag; }
  virtual bool Get_Flag() { return Flag; }
  // Bytes sent and received per second and five transport figures; true when filled.
  virtual bool Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                                   int32_t* count);
  // Operations 0/1 read the send/receive latency, 2/3 set them; true when carried out.
  virtual bool Latency_Control(int32_t operation, uint32_t* value);

 private:
  bool Flag = true;
};

// A connection over a byte stream; the concrete stream supplies the two transport operations.
class StreamConnectionClass : public ConnectionClass {
 public:
  static constexpr int RING_SIZE = 100000;
  static constexpr int READ_CHUNK = 4096;
  static constexpr int READ_THRESHOLD = 128;  // read from the transport only while more bytes are free
  static constexpr int MAX_PENDING_BYTES = 262144;

  StreamConnectionClass();
  ~StreamConnectionClass() override;

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* message) override;
  std::unique_ptr<PacketClass> Get_Packet() override;
  bool Dropped_Message() override { return Dropped; }
  bool Is_Finished() override;

  // Writes bytes held back by an earlier partial send; true when none remain.
  bool Flush_Pending();
  int Get_Pending_Bytes() const { return static_cast<int>(Pending.size()); }
  int Get_Ring_Used() const { return Ring.Get_Bytes_Used(); }
  int Get_Ring_Free() const { return Ring.Get_Free_Space(); }

  // Bytes actually written (0 or less: none).
  virtual int32_t Transport_Write(const void* /*bytes*/, int32_t /*count*/) { return 0; }
  // Bytes actually read, 0 or less when none.
  virtual int32_t Transport_Read(void* /*buffer*/, int32_t /*maximum*/) { return 0; }

 private:
  bool Send_Bytes(const uint8_t* header, const uint8_t* payload, int payload_size);
  // Bytes taken from the transport into the ring (0 when none came).
  int Read_Transport(int limit);
  // A whole message (or a header that cannot be framed) starts the ring.
  bool Message_At_Hand();
  // The size of the message whose header starts the ring (0 when fewer than 4 bytes are there); the
  // header stays in the ring.
  int Peek_Message_Size();

  CircularBufferClass Ring;
  std::unique_ptr<uint8_t[]> ReadChunk;
  std::vector<uint8_t> Pending;  // bytes of accepted messages not yet written, in order
  std::vector<uint8_t> Incoming;  // the message being read (kept, so its block is reused)
  bool Dropped = false;           // the last Get_Packet dropped a message
};

// Owns an inner connection and forwards every operation to it.
class ConnectionWrapperClass : public ConnectionClass {
 public:
  explicit ConnectionWrapperClass(std::unique_ptr<ConnectionClass> inner);

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* message) override;
  // The message names the wrapper as the connection that delivered it.
  std::unique_ptr<PacketClass> Get_Packet() override;
  bool Dropped_Message() override;
  uint32_t Get_Remote_Address() override;
  bool Connect(bool wait) override;
  bool Is_Connected() override;
  bool Disconnect() override;
  bool Is_Finished() override;
  void Set_Flag(bool flag) override;
  bool Get_Flag() override;
  bool Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                           int32_t* count) override;
  bool Latency_Control(int32_t operation, uint32_t* value) override;

  ConnectionClass* Get_Inner() { return Inner.get(); }

 protected:
  std::unique_ptr<ConnectionClass> Inner;
};

// Fetches one message ahead, so a user can look at it and leave it queued.
// Draining: Peek_Packet; at null go on when Dropped_Message (a bad message was dropped and more may
// wait), else stop; Process_Packet; stop when it answers false (the message stays for the next
// drain); else Get_Packet and delete the message.
class LookAheadConnectionClass : public ConnectionWrapperClass {
 public:
  explicit LookAheadConnectionClass(std::unique_ptr<ConnectionClass> inner);

  std::unique_ptr<PacketClass> Get_Packet() override;
  bool Dropped_Message() override;
  bool Is_Finished() override;
  // The waiting message, not consumed; null when none.
  virtual PacketClass* Peek_Packet();

 private:
  std::unique_ptr<PacketClass> Last_Packet;
};

// Writes one text row for every message sent and received while LogFile is open (a derived class
// opens it): "%8s\t" and the raw message's text, or "%8s\t" and the message's Describe text, with the
// direction "Sent" or "Received"; each row is written with a line end and flushed.
class LogConnectionClass : public ConnectionWrapperClass {
 public:
  static constexpr int ROW_SIZE = 2048;

  explicit LogConnectionClass(std::unique_ptr<ConnectionClass> inner);
  ~LogConnectionClass() override;

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* message) override;
  std::unique_ptr<PacketClass> Get_Packet() override;

  // Each writes a row into RowText and returns its length.
  virtual int Format_Raw_Row(RawPacketClass* raw, const char* direction);
  virtual int Format_Packet_Row(PacketClass* packet, const char* direction);

  const char* Get_Row_Text() const { return RowText; }
  bool Is_Logging() const { return LogFile != nullptr; }

 protected:
  void Write_Row();

  std::FILE* LogFile = nullptr;
  char RowText[ROW_SIZE] = {};
};

// The packet log of "-NET_DEBUG". The rows begin with the time since the log was opened
// ("%02u:%02u.%03u": minutes, seconds, milliseconds), then "\t%8s\t%8u\t%4d\t" with the direction, the
// message's serial number (0 for a raw message) and its size with the header, the Describe text (or
// the raw message's text), and "\t time=%u" with the millisecond clock.
// The file: "<folder>/<name>-<nnn>.log", the first nnn from 000 whose file does not exist (999 when all
// do), name "netlog" by default, with every "/" and "\" of the name turned into "_". The folder is
// chosen once per process: the first of Get_Network_Log_Path() + "000" .. "999" that this process
// creates; when none can be made (all exist, or the folder above cannot be made) the folder above it.
// A user without a state folder of its own (see Get_Network_Log_Path) has no packet logs (said once).
// Folders are made private (0700), the file readable by its owner only (0600). A file that cannot be
// opened leaves the connection without logging; so does anything in its place that is not a plain file
// of the user's own with one name (a link, a FIFO, a device, a hard-linked or another user's file),
// which is left alone and reported.
class FileLogConnectionClass : public LogConnectionClass {
 public:
  FileLogConnectionClass(std::unique_ptr<ConnectionClass> inner, const char* name);
  ~FileLogConnectionClass() override;

  int Format_Raw_Row(RawPacketClass* raw, const char* direction) override;
  int Format_Packet_Row(PacketClass* packet, const char* direction) override;

  const std::string& Get_File_Name() const { return FileName; }

 private:
  // The time prefix and the row's fields; the length written.
  int Format_Row(const char* direction, uint32_t serial, int size, const char* text, PacketClass* packet);

  uint32_t StartTime;
  std::string FileName;
};

// The folder the packet logs of this process go to, chosen on first use; Forget_Network_Log_Folder
// makes the next use choose again (tests).
std::string Get_Network_Log_Folder();
void Forget_Network_Log_Folder();

// Transports and wrappers that come with the platform's network layer. A wrapping hook takes the
// inner connection from `inner` when it wraps it; when it gives null, what it left in `inner` is kept.
// Filled by the client's hook installation (Install_Network_Transports).
struct ConnectionFactoryHooks {
  bool (*Has_Local_Listener)(int32_t port) = nullptr;
  std::unique_ptr<ConnectionClass> (*Connect_Local)(int32_t port) = nullptr;
  std::unique_ptr<ConnectionClass> (*Create_TCP)(const char* host, int32_t port, bool option) = nullptr;
  std::unique_ptr<ConnectionClass> (*Create_UDP)(const char* host, int32_t port, bool option) = nullptr;
  std::unique_ptr<ConnectionClass> (*Wrap_File_Log)(std::unique_ptr<ConnectionClass>& inner,
                                                    const char* log_name) = nullptr;
  std::unique_ptr<ConnectionClass> (*Wrap_Statistics)(std::unique_ptr<ConnectionClass>& inner) = nullptr;
};

// Installs the hooks and returns the previous ones.
ConnectionFactoryHooks Set_Connection_Factory_Hooks(const ConnectionFactoryHooks& hooks);
const ConnectionFactoryHooks& Get_Connection_Factory_Hooks();
// The connection factory's slots for the start-up check (Qflib/hook_census.h).
HookSlotTable Connection_Hook_Slots();

std::unique_ptr<ConnectionClass> Create_Connection_By_Name(const char* server_name, bool connect_now);
// address: IPv4 in host byte order.
std::unique_ptr<ConnectionClass> Create_Connection_By_Address(uint32_t address, int32_t port, bool option,
                                                              bool connect_now);
std::unique_ptr<ConnectionClass> Create_Connection(const char* host, int32_t port, bool option, bool log,
                                                   const char* server_name, bool connect_now);
// True for "localhost" and the machine's name (any case), "127.0.0.1", and the machine's first IPv4
// address in dotted form.
bool Is_Local_Address(const char* host);
// Replaces the machine's name and address that Is_Local_Address compares with (null: look them up
// again on the next use).
void Set_Local_Address_Identity(const char* host_name, const char* dotted_address);

// "network.ini", loaded on first use.
INIClass& Get_Network_INI();
// Empties it, so that the next use loads the file again.
void Release_Network_INI();
// The base folder of the packet logs: "Network" / "LogPath" of "network.ini", else "tessival/glog" in
// the user's state folder ($XDG_STATE_HOME, or ~/.local/state with the home from $HOME or the password
// database). Empty when the user has neither: never a folder that other users may share.
std::string Get_Network_Log_Path();
