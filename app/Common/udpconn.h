#pragma once
// UDPConnectionClass: the connection for the protocol "UDP". Each message travels as one message of
// the reliable UDP (app/qfudp) on a channel chosen from the message's own delivery settings, and each
// received message becomes a message object again.
//
// Channels: game channel -1 (and 0, and every channel while the connection's flag is clear, which
// sends everything on -4) goes on the channel opened when the handshake finishes; -2 .. -15 each
// have a reserved channel opened on first use (priority 128 for -4, -127 for -5, 0 otherwise); below
// -15 the default channel; 0 and above one channel per (channel, reliable) pair, reliable ordered or
// newest-only, kept in ChannelHashTable. Close-after-send on a channel of 0 and above closes both of
// its pairs (never the default or a reserved one) and forgets them. A channel is freed once what it
// carries is acknowledged; while every channel the peer takes is in use, a message that needs a new one
// is refused with a report (not sent, nothing entered in the map).
// A reliable-UDP connection that is lost (its peer acknowledges nothing, or passes a bound) is closed:
// the next send, receive or Is_Connected finds it so and disconnects, as for a silent peer.
// Messages above UDP_DATABUFFER_SIZE bytes are refused; the reliable UDP itself carries at most
// 32767 bytes a message (the largest a message header can announce).
// Process-wide: one CordMgr, created with the first UDP connection with the kernel task that pumps
// it every 100 ms (kept by this module when no kernel runs); the reliable-UDP lock (recursive) taken
// around every use of a CordCon; the shared data buffer that messages are read into.
// Get_Link_Statistics: send and receive rate (bytes a second), acknowledgement time (ms), window,
// bytes in flight, mean loss figure, and the seconds since the last datagram from the server.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/task.h"
#include "app/Common/connect.h"
#include "libs/qfonline/wnet/wnet_shared.h"

class CordMgr;
class CordCon;

constexpr int UDP_DATABUFFER_SIZE = 32768;

// (game channel, reliable) -> reliable-UDP channel index, with a power-of-two number of buckets:
// 128 at least, doubled when entries / buckets reaches 0.8, halved after a removal when
// (entries - 1) / buckets is at most 0.2.
class ChannelHashTable {
 public:
  static constexpr int MIN_BUCKETS = 128;

  ChannelHashTable();
  bool Find(int32_t channel, bool reliable, int32_t* index) const;
  void Add(int32_t channel, bool reliable, int32_t index);
  bool Remove(int32_t channel, bool reliable);
  int Get_Entry_Count() const { return EntryCount; }
  int Get_Bucket_Count() const { return static_cast<int>(Buckets.size()); }
  bool Frozen = false;

 private:
  struct Entry {
    int32_t Channel;
    bool Reliable;
    int32_t Index;
  };
  static uint32_t Hash(int32_t channel, bool reliable) { return static_cast<uint32_t>(channel + (reliable ? 1 : 0)); }
  void Rehash(int buckets);

  std::vector<std::vector<Entry>> Buckets;  // each bucket's newest entry first
  int EntryCount = 0;
};

// Bytes a second: kind 2 keeps its own figures (kinds 0 and 1 are process-wide meters of all traffic).
class RateMeterClass {
 public:
  explicit RateMeterClass(int kind = 2) : Kind(kind) {}
  void Add(int bytes);
  float Read();

 private:
  void Fold(int64_t now_s);
  RateMeterClass& Target();

  int Kind;
  uint32_t Sum = 0;
  float Average = 0;
  int64_t Start = 0;
  int64_t Interval = 1;
};

class CordMgrTaskClass : public TaskClass {
 public:
  CordMgrTaskClass();
  ~CordMgrTaskClass() override;
  void Run() override;
  int32_t Get_Interval() override { return 100; }
  bool Shutdown() override { return false; }
  bool Delete_When_Removed() override { return true; }
  CordMgr* Get_Manager() { return Manager.get(); }

 private:
  std::unique_ptr<CordMgr> Manager;
};

class UDPConnectionClass : public ConnectionClass {
 public:
  static constexpr int RESERVED_COUNT = 16;

  UDPConnectionClass(const char* host, int32_t port, bool encrypt);
  ~UDPConnectionClass() override;

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* packet) override;
  std::unique_ptr<PacketClass> Get_Packet() override;
  bool Dropped_Message() override { return Dropped; }
  uint32_t Get_Remote_Address() override;
  bool Connect(bool wait) override;
  bool Is_Connected() override;
  bool Disconnect() override;
  bool Is_Finished() override { return !Is_Connected(); }
  bool Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                           int32_t* count) override;

  CordCon* Peek_Cord() const { return Cord; }
  int32_t Get_Default_Channel() const { return DefaultChannel; }
  int32_t Get_Reserved_Channel(int game_channel) const;
  const ChannelHashTable& Get_Channel_Map() const { return ChannelMap; }
  const std::string& Get_Host_Name() const { return HostName; }
  uint32_t Get_Address() const { return Address; }

 private:
  bool Send(const uint8_t* bytes, int size, int32_t channel, int32_t priority, bool reliable, bool close_after);
  bool Connect_Step();
  // False (and the connection forgotten) when the manager this connection used has gone.
  bool Manager_Alive();
  int32_t Choose_Channel(int32_t game_channel, bool reliable);

  ChannelHashTable ChannelMap;
  RateMeterClass ReceiveRate{2};
  RateMeterClass SendRate{2};
  int32_t LastBytesSent = 0;
  int32_t LastBytesRead = 0;
  bool Encrypt;
  CordMgr* Manager;
  uint32_t Generation = 0;
  CordCon* Cord = nullptr;
  int32_t ConnectHandle = 0;
  int32_t ReservedChannels[RESERVED_COUNT];
  int32_t DefaultChannel = -1;
  std::string HostName = "unknown";
  uint32_t Address = 0;
  uint16_t Port = 0;
  bool Dropped = false;  // the last Get_Packet dropped a message
};

// Process-wide: the manager's pending messages (0 without a manager); the manager itself (null
// before the first UDP connection); the reliable-UDP lock.
int Reliable_UDP_Pending_Count();
CordMgr* Get_Reliable_UDP_Manager();
LibCriticalSection& Reliable_UDP_Lock();
// The manager, made with its task (added to the running kernel, if any) when there is none yet.
CordMgr* Start_Reliable_UDP();
// Deletes the manager and its task when no kernel holds the task (tests, and exit without a kernel).
void Shutdown_Reliable_UDP();
