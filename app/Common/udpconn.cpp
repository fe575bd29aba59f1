/*
 * Carries game packets over the reliable UDP library, whose one process-wide manager is started by
 * the first connection object and pumped by a task. A connection object asks the manager for a
 * link step by step and then opens library channels on it as messages need them. Outgoing packets
 * are flattened to bytes, matched to a channel through the reserved slots or the hash table, and
 * written; incoming bytes land in a shared buffer and are decoded from there. Connection objects
 * hold bare pointers into the manager, so they check its generation before following them.
 */
#include "app/Common/udpconn.h"

#include <algorithm>
#include <cstring>

#include "app/kernel/kernel.h"
#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "base/report/debug_report.h"
#include "platform/net/net.h"

namespace {

// Task is set for as long as a manager exists, whoever owns the task; Kept is filled only when the
// kernel did not take it. Generation lets connection objects notice that the manager they point
// into has gone.
struct ReliableUDPState {
  CordMgrTaskClass* Task = nullptr;           // the task that owns the manager
  std::unique_ptr<CordMgrTaskClass> Kept;     // the task itself when no kernel holds it
  uint32_t Generation = 0;                    // advanced whenever a manager goes
};

ReliableUDPState& State() {
  // A manager still kept at the process's exit goes with the state, and its connections give their
  // channels back to the pool then: the pool is made first, so that it goes after the state.
  static const bool pool_first = (CordCon::Prepare_Channel_Pool(), true);
  (void)pool_first;
  static ReliableUDPState state;
  return state;
}

// The shared buffer: a header word's room and the data.
uint8_t* Data_Buffer() {
  // One buffer serves every connection, so a message has to be decoded before the next read
  // overwrites it.
  static uint8_t buffer[4 + UDP_DATABUFFER_SIZE];
  return buffer + 4;
}

}  // namespace

// Held by the task while it pumps and by the connection methods while they work on a Cord. Some of
// them call Disconnect with the lock held, and Disconnect takes it again, so the lock must be
// re-entrant within a thread.
LibCriticalSection& Reliable_UDP_Lock() {
  static LibCriticalSection lock;
  return lock;
}

CordMgr* Get_Reliable_UDP_Manager() { return State().Task != nullptr ? State().Task->Get_Manager() : nullptr; }

int Reliable_UDP_Pending_Count() {
  CordMgr* manager = Get_Reliable_UDP_Manager();
  return manager != nullptr ? manager->Get_Pending_Message_Count() : 0;
}

// Ends only a manager kept here; a task that the kernel took is the kernel's to delete. The task's
// destructor clears Task, so a later Start_Reliable_UDP makes a new manager.
void Shutdown_Reliable_UDP() { State().Kept.reset(); }

CordMgr* Start_Reliable_UDP() {
  ReliableUDPState& state = State();
  if (state.Task == nullptr) {
    auto task = std::make_unique<CordMgrTaskClass>();
    state.Task = task.get();
    KernelClass* kernel = KernelClass::Get_Instance();
    // Ownership moves only if the kernel accepts the task: until then the local pointer still owns
    // it, and on refusal it goes to Kept, so exactly one owner deletes it.
    if (kernel != nullptr && kernel->Add_Task(task.get())) {
      task.release();  // the kernel deletes it
    } else {
      state.Kept = std::move(task);
    }
  }
  return state.Task->Get_Manager();
}

// ---- the manager's task ----

CordMgrTaskClass::CordMgrTaskClass() : Manager(std::make_unique<CordMgr>()) {}

CordMgrTaskClass::~CordMgrTaskClass() {
  ReliableUDPState& state = State();
  if (state.Task == this) {
    state.Task = nullptr;
    // Advanced before the manager is destroyed, so that connection objects drop their pointers at
    // their next Manager_Alive instead of following them into freed memory.
    ++state.Generation;
  }
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  Manager.reset();
}

void CordMgrTaskClass::Run() {
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  Manager->Pump();
}

// ---- channel map ----

ChannelHashTable::ChannelHashTable() : Buckets(MIN_BUCKETS) {}

bool ChannelHashTable::Find(int32_t channel, bool reliable, int32_t* index) const {
  // Masking with size - 1 picks a bucket only when the bucket count is a power of two; doubling
  // and halving keep it so.
  const auto& bucket = Buckets[Hash(channel, reliable) & (Buckets.size() - 1)];
  for (const Entry& e : bucket) {
    if (e.Channel == channel && e.Reliable == reliable) {
      *index = e.Index;
      return true;
    }
  }
  return false;
}

void ChannelHashTable::Add(int32_t channel, bool reliable, int32_t index) {
  auto& bucket = Buckets[Hash(channel, reliable) & (Buckets.size() - 1)];
  // New entries go in front and no duplicate check is made: for a repeated pair, Find and Remove
  // meet the newest entry first.
  bucket.insert(bucket.begin(), Entry{channel, reliable, index});
  ++EntryCount;
  // Doubles at a load of 0.8: with 16 buckets the 13th entry gives 13/16 = 0.81 and the table
  // grows to 32. Frozen holds the size in both directions.
  if (!Frozen && double(EntryCount) / double(Buckets.size()) >= 0.8) Rehash(static_cast<int>(Buckets.size()) * 2);
}

bool ChannelHashTable::Remove(int32_t channel, bool reliable) {
  auto& bucket = Buckets[Hash(channel, reliable) & (Buckets.size() - 1)];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->Channel != channel || it->Reliable != reliable) continue;
    bucket.erase(it);
    --EntryCount;
    // EntryCount is already lowered here, and the test takes one more off: with 32 buckets, a
    // removal that leaves 7 entries gives 6/32 = 0.19 and halves the table to 16. Rehash replaces
    // the buckets, so the reference and iterator above are dead after it.
    if (!Frozen && double(EntryCount - 1) / double(Buckets.size()) <= 0.2 &&
        static_cast<int>(Buckets.size()) > MIN_BUCKETS)
      Rehash(static_cast<int>(Buckets.size()) / 2);
    return true;
  }
  return false;
}

void ChannelHashTable::Rehash(int buckets) {
  std::vector<std::vector<Entry>> next(static_cast<size_t>(buckets));
  for (const auto& bucket : Buckets)
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      // Walking each bucket backwards while inserting in front keeps its entries in their old
      // order, so the newest of a repeated pair is still found first.
      auto& target = next[Hash(it->Channel, it->Reliable) & (next.size() - 1)];
      target.insert(target.begin(), *it);
    }
  Buckets = std::move(next);
}

// ---- rate meter ----

RateMeterClass& RateMeterClass::Target() {
  // Kinds 0 and 1 lead to one shared meter each for the whole process; a meter of another kind
  // counts for itself.
  static RateMeterClass all_sent(2), all_received(2);
  if (Kind == 0) return all_sent;
  if (Kind == 1) return all_received;
  return *this;
}

void RateMeterClass::Fold(int64_t now_s) {
  // The first fold only starts the clock: what was summed before has no known time span and is
  // discarded.
  if (Start == 0) {
    Average = 0;
  } else {
    // The new average is halfway between the last period's rate and the old average: 3000 bytes in
    // 3 seconds on an average of 500 give (1000 + 500) / 2 = 750. Counting at least one second
    // avoids a division by zero.
    const int64_t elapsed = std::max<int64_t>(1, now_s - Start);
    Average = (static_cast<float>(Sum) / static_cast<float>(elapsed) + Average) / 2.0f;
  }
  Sum = 0;
  Start = now_s;
}

void RateMeterClass::Add(int bytes) {
  RateMeterClass& m = Target();
  // Folding above this bound leaves room for any int added next without passing 32 bits.
  if (m.Sum > 0x0FFFFFFF) m.Fold(cord::Now_Seconds());
  if (bytes >= 1) m.Sum += static_cast<uint32_t>(bytes);
}

float RateMeterClass::Read() {
  RateMeterClass& m = Target();
  const int64_t now_s = cord::Now_Seconds();
  // Between folds the last average is returned unchanged, so frequent reading does not distort it.
  if (m.Sum > 0x0FFFFFFF || now_s - m.Start >= m.Interval) m.Fold(now_s);
  return m.Average;
}

// ---- the connection ----

UDPConnectionClass::UDPConnectionClass(const char* host, int32_t port, bool encrypt)
    : Encrypt(encrypt), Port(static_cast<uint16_t>(port)) {
  // -1 marks a reserved channel that has not been opened yet.
  std::fill(std::begin(ReservedChannels), std::end(ReservedChannels), -1);
  if (host == nullptr) host = "";
  uint32_t address = 0;
  if (plat::net::Parse_Dotted(host, &address)) {
    Address = address;
  } else {
    std::string official;
    const bool h = plat::net::Resolve_Host(host, &address, &official);
    G_ASSERT(h);
    if (h) {
      Address = address;
      HostName = official;
    }
  }
  Manager = Start_Reliable_UDP();
  Generation = State().Generation;
}

UDPConnectionClass::~UDPConnectionClass() {
  // With the manager gone its connections are gone too, so nothing is left to release.
  if (!Manager_Alive()) return;
  bool closed = false;
  if (Cord != nullptr) {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    closed = Cord->Is_Closed();
  }
  if (closed) {
    Disconnect();
    return;
  }
  if (ConnectHandle != 0) Manager->Cancel(ConnectHandle);
  if (Cord != nullptr) {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    Manager->Release(Cord);
  }
}

// Called before each use of Manager or Cord. Generation is fixed at construction, so an object
// whose manager has gone stays unconnected even if a new manager is started.
bool UDPConnectionClass::Manager_Alive() {
  if (Generation == State().Generation && Manager != nullptr) return true;
  // The manager went (and took its connections with it).
  Manager = nullptr;
  Cord = nullptr;
  ConnectHandle = 0;
  return false;
}

uint32_t UDPConnectionClass::Get_Remote_Address() {
  if (!Manager_Alive() || Cord == nullptr) return 0;
  return Cord->Get_Address();
}

int32_t UDPConnectionClass::Get_Reserved_Channel(int game_channel) const {
  // Game channels -1, -2, ... map to slots 0, 1, ...: -4 is slot 3. The result is also -1 for a
  // slot not opened yet.
  const int slot = -game_channel - 1;
  return slot >= 0 && slot < RESERVED_COUNT ? ReservedChannels[slot] : -1;
}

// One step of the attempt: the first call requests a connection and keeps its handle, later calls
// pump until the manager hands the connection over. True means the attempt has ended, which
// includes ending in a closed connection.
bool UDPConnectionClass::Connect_Step() {
  if (!Manager_Alive()) return false;
  if (ConnectHandle == 0) {
    if (Cord != nullptr) return true;
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    ConnectHandle = Manager->Connect(Address, Port, Encrypt);
    return false;
  }
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  Manager->Pump();
  CordCon* connected = Manager->Get_Connected(ConnectHandle);
  if (connected == nullptr) return false;
  ConnectHandle = 0;
  Cord = connected;
  if (!Cord->Is_Closed()) {
    DefaultChannel = Cord->openc(3, 0);
    Cord->Get_Flow().RateLimit = 65536;
  }
  return true;
}

bool UDPConnectionClass::Connect(bool wait) {
  if (!wait) return Connect_Step();
  if (!Manager_Alive()) return false;
  // Ends: the handshake finishes or times out (60 seconds) into a closed connection.
  while (!Connect_Step()) {
    // Connect_Step also returns false when the manager has gone, and Manager is null then, so this
    // must come before the wait.
    if (!Manager_Alive()) return false;
    if (ConnectHandle == 0 && Cord == nullptr) return false;  // no socket could be had
    Manager->Wait(0, 1000);
  }
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  // A closed connection is released here, so that the next Connect starts a fresh attempt. The
  // polling form leaves that to Is_Connected.
  if (Cord != nullptr && Cord->Is_Closed()) {
    Manager->Release(Cord);
    Cord = nullptr;
    return false;
  }
  return Cord != nullptr;
}

// More than a query: finding the connection closed, it releases it through Disconnect.
bool UDPConnectionClass::Is_Connected() {
  if (!Manager_Alive() || Cord == nullptr) return false;
  bool closed;
  {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    closed = Cord->Is_Closed();
  }
  if (closed) {
    Disconnect();
    return false;
  }
  return true;
}

bool UDPConnectionClass::Disconnect() {
  if (!Manager_Alive()) return true;
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  if (ConnectHandle != 0) {
    Manager->Cancel(ConnectHandle);
    ConnectHandle = 0;
  }
  if (Cord != nullptr) {
    Manager->Release(Cord);
    Cord = nullptr;
  }
  return true;
}

// The caller holds the lock and has a live Cord. -1 and anything below -15 share the default
// channel, -2 to -15 get a reserved channel opened at first use, and channels from 0 up get one
// per pair of number and reliability.
int32_t UDPConnectionClass::Choose_Channel(int32_t game_channel, bool reliable) {
  if (game_channel == -1 || game_channel < -15) return DefaultChannel;
  if (game_channel < 0) {
    int32_t& reserved = ReservedChannels[-game_channel - 1];
    if (reserved < 0) {
      const int priority = game_channel == -4 ? 128 : game_channel == -5 ? -127 : 0;
      reserved = Cord->openc(3, priority);
    }
    return reserved;
  }
  int32_t index = -1;
  if (ChannelMap.Find(game_channel, reliable, &index)) return index;
  index = Cord->openc(reliable ? 3 : 4, 0);
  // Without a channel the message is refused, which openc has reported: a connection whose peer takes no
  // more channels refuses it by design, so it is no failed assertion. The next message on this game
  // channel tries again.
  if (index > 0) ChannelMap.Add(game_channel, reliable, index);
  return index;
}

bool UDPConnectionClass::Send(const uint8_t* bytes, int size, int32_t channel, int32_t priority, bool reliable,
                              bool close_after) {
  if (size > UDP_DATABUFFER_SIZE) {
    Fail_If_Reported("packet->Header.Size > UDP_DATABUFFER_SIZE", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (!Manager_Alive() || Cord == nullptr) return false;
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  if (Cord->Is_Closed()) {
    Disconnect();
    return false;
  }
  // Without the flag every message goes to reserved channel -4, whatever the caller asked for, and
  // close_after then has no effect. With it, 0 becomes -1, the default channel, and 7 stays 7.
  const int32_t game_channel = Get_Flag() ? (channel == 0 ? -1 : channel) : -4;
  const int32_t index = Choose_Channel(game_channel, reliable);
  const bool written = Cord->write(index, size, bytes, priority);
  if (close_after && game_channel >= 0) {
    // A game channel can have an unreliable and a reliable library channel, so both are looked up.
    // The map entry goes even if the library channel stays open, and the next message on that
    // number opens a new one.
    for (const bool which : {false, true}) {
      int32_t mapped = -1;
      if (!ChannelMap.Find(game_channel, which, &mapped)) continue;
      const bool reserved = std::find(std::begin(ReservedChannels), std::end(ReservedChannels), mapped) !=
                            std::end(ReservedChannels);
      if (mapped != DefaultChannel && !reserved) Cord->Close_Channel(mapped);
      ChannelMap.Remove(game_channel, which);
    }
  }
  // A message the reliable UDP refused is not reported as sent.
  return written;
}

bool UDPConnectionClass::Send_Raw_Packet(RawPacketClass* raw) {
  if (raw == nullptr) return false;
  const int size = raw->Header.Size;
  if (size > UDP_DATABUFFER_SIZE) {
    Fail_If_Reported("packet->Header.Size > UDP_DATABUFFER_SIZE", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Header.Size counts header and payload together; a payload buffer shorter than it claims would
  // be read past its end by the copy below.
  if (size < PACKET_HEADER_SIZE || raw->Payload.Get_Size() < size - PACKET_HEADER_SIZE) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  raw->Header.Encode(bytes.data());
  if (size > PACKET_HEADER_SIZE)
    std::memcpy(bytes.data() + PACKET_HEADER_SIZE, raw->Payload.Get_Buffer(), size_t(size - PACKET_HEADER_SIZE));
  return Send(bytes.data(), size, raw->Channel, raw->Priority, raw->Reliable, raw->Close_Channel);
}

bool UDPConnectionClass::Send_Packet(PacketClass* packet) {
  if (packet == nullptr) return false;
  std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
  if (!raw) return false;
  // Send_Raw_Packet takes the routing from the raw packet, so it is carried over from the packet
  // here.
  raw->Channel = packet->Get_Channel();
  raw->Priority = packet->Get_Priority();
  raw->Reliable = packet->Is_Reliable();
  raw->Close_Channel = packet->Close_Channel_After_Send();
  return Send_Raw_Packet(raw.get());
}

std::unique_ptr<PacketClass> UDPConnectionClass::Get_Packet() {
  // Tells the two null results apart: Dropped is set when a message arrived but could not be
  // decoded, and stays false when there was none.
  Dropped = false;
  if (!Manager_Alive() || Cord == nullptr) return nullptr;
  int length = UDP_DATABUFFER_SIZE;
  {
    LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
    if (Cord->Is_Closed()) {
      Disconnect();
      return nullptr;
    }
    // Metered before the read, so the rates advance even when no message is waiting. Only the
    // growth since the last call is added.
    const CordStatistics s = Cord->Get_Statistics();
    // The counters wrap in a long session: their difference is taken as such.
    ReceiveRate.Add(static_cast<int>(static_cast<uint32_t>(s.BytesRead) - static_cast<uint32_t>(LastBytesRead)));
    SendRate.Add(static_cast<int>(static_cast<uint32_t>(s.BytesSent) - static_cast<uint32_t>(LastBytesSent)));
    LastBytesRead = s.BytesRead;
    LastBytesSent = s.BytesSent;
    if (!Cord->read(nullptr, &length, Data_Buffer(), false)) return nullptr;
  }
  std::unique_ptr<PacketClass> packet = Packet_From_Bytes(Data_Buffer(), length);
  if (packet) packet->Connection = this;
  Dropped = packet == nullptr;
  return packet;
}

bool UDPConnectionClass::Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                                             int32_t* count) {
  if (!Manager_Alive() || Cord == nullptr) return false;
  LibCriticalSection::LockClass hold(Reliable_UDP_Lock());
  const CordStatistics s = Cord->Get_Statistics();
  // Reading a rate may fold its meter, so this call can change the averages. A null output pointer
  // skips that figure.
  if (sent != nullptr) *sent = SendRate.Read();
  if (received != nullptr) *received = ReceiveRate.Read();
  if (f3 != nullptr) *f3 = static_cast<float>(s.SmoothedRtt);
  if (f4 != nullptr) *f4 = static_cast<float>(s.Window);
  if (f5 != nullptr) *f5 = static_cast<float>(s.InFlight);
  if (f6 != nullptr) *f6 = static_cast<float>(s.LossFigure);
  if (count != nullptr) *count = s.SecondsSinceReceive;
  return true;
}
