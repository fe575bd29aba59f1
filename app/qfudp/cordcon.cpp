#include "app/qfudp/cordcon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/report/debug_report.h"
#include "libs/qfonline/wnet/udpsock.h"
#include "libs/qfonline/wnet/wnet_containers.h"
#include "libs/qfonline/wnet/wnet_shared.h"

namespace {

// The per-tick allowances that every connection shares: each restarts when the calling connection's
// tick count differs from the one seen last.
struct FlowAllowances {
  int GrowthTick = -1;
  int GrowthGranted = 0;
  int SampleTick = -1;
  int LossTick = -1;
};
FlowAllowances& Allowances() {
  static FlowAllowances allowances;
  return allowances;
}

ObjectPool<CordChannel>& Channel_Pool() { return ObjectPool<CordChannel>::Instance(); }

// Signed distance between two sequence numbers.
int32_t Distance(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

constexpr uint8_t MESSAGE_SPLIT = 1;
constexpr uint8_t MESSAGE_FIRST = 2;

static_assert(RESEND_SLOTS >= CordCon::RECEIVE_WINDOW, "numbers of one window share no request slot");
// A piece's slot number (plus one) is kept in a byte: the longest message a piece can name has 164 pieces.
static_assert((cord::MAX_SHORT_NUMBER + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE < 255, "slots fit a byte");
size_t Resend_Slot(uint32_t sequence) { return sequence % RESEND_SLOTS; }

// A received message's bookkeeping: its list node (two links), its index node (a link, the number and
// the position), the index's buckets (at most four a message: the index is made smaller below that),
// its entry in ReadyOrder and the heap block headers of both nodes, its bytes and its map of pieces
// (the blocks themselves count as they are).
static_assert(sizeof(CordMessage) + 2 * sizeof(void*) + 3 * sizeof(void*) + 4 * sizeof(void*) + sizeof(void*) +
                      4 * 16 <=
                  CordCon::RECEIVED_MESSAGE_COST,
              "a received message costs more than it is counted for");
// The indexes of an incomplete message that may give way: its node in the channel's Incomplete (four
// links and colour, the number, the entry) and IncompleteMissing (the same, two numbers), its node in
// the connection's order (two links, the entry) and the three heap block headers.
static_assert(4 * sizeof(void*) + sizeof(std::pair<const uint32_t, CordIncomplete>) + 4 * sizeof(void*) +
                      sizeof(std::pair<const uint32_t, uint32_t>) + 2 * sizeof(void*) + sizeof(CordBegun) + 3 * 16 <=
                  CordCon::INCOMPLETE_INDEX_COST,
              "an incomplete message's indexes cost more than they are counted for");

// A queued piece: its slot in the send queue or the list of sent pieces, its bytes' heap block header and
// an entry of its channel's count of priorities (a node of four links and colour, the pair and its block
// header) when its priority is the only one of its kind; then its wait for acknowledgement (a node of the
// same form holding the time).
static_assert(sizeof(CordMessage) + 16 + 4 * sizeof(void*) + sizeof(std::pair<const int, int>) + 16 +
                      4 * sizeof(void*) + sizeof(int64_t) + 16 <=
                  CordCon::QUEUED_MESSAGE_COST,
              "a queued piece costs more than it is counted for");

// An empty channel: the object with its pool link and its entries in Channels and ActiveChannels (a
// vector holds up to twice its entries), and the first blocks of its five queues (a map of eight and a
// block of 512 bytes each) with their heap block headers.
static_assert(sizeof(CordChannel) + sizeof(void*) + 4 * sizeof(void*) + 5 * (8 * sizeof(void*) + 512 + 2 * 16) <=
                  CordCon::CHANNEL_COST,
              "a channel costs more than it is counted for");

// Visits the entries of an index by sequence number whose number lies from `from` up to `to`, going
// round past the largest number when `to` is below `from`. Every entry looked at is a step.
template <typename Index, typename Visit>
void Visit_Numbers(const Index& index, uint32_t from, uint32_t to, int64_t& steps, Visit visit) {
  const auto walk = [&](uint32_t low, uint32_t high) {
    for (auto it = index.lower_bound(low); it != index.end(); ++it) {
      ++steps;
      if (it->first > high) return;
      visit(*it);
    }
  };
  if (from <= to) {
    walk(from, to);
  } else {
    walk(from, UINT32_MAX);
    walk(0, to);
  }
}

// A deque keeps the map of its blocks at the largest size it reached: a queue that held more than
// QUEUE_KEPT entries is made anew once it is empty.
template <typename T>
void Note_Queue_Peak(const std::deque<T>& queue, uint32_t& peak) {
  peak = std::max(peak, static_cast<uint32_t>(queue.size()));
}
template <typename T>
void Give_Back_Queue(std::deque<T>& queue, uint32_t& peak) {
  if (!queue.empty() || peak <= CordCon::QUEUE_KEPT) return;
  std::deque<T>().swap(queue);
  peak = 0;
}
// An index keeps its buckets as it empties: one with less than a quarter of them in use (and more than
// a few messages' worth) is made smaller, which costs what the erases since it grew cost.
template <typename Index>
void Give_Back_Index(Index& index) {
  if (index.bucket_count() > 16 && index.size() * 4 < index.bucket_count()) index.rehash(0);
}

// A placeholder holds the number of a later piece of a split message; a message is whole when it is not
// split or every piece of it has come (it is laid out whole then and holds no slots).
bool Is_Placeholder(const CordMessage& m) { return m.Data.empty() && m.PieceMap.empty(); }
bool Is_Whole(const CordMessage& m) { return (m.Flags & MESSAGE_SPLIT) == 0 || (m.Held == 0 && !m.Data.empty()); }

// The bytes of slots a split message being put back together has room for once its next piece is in:
// the block grows with what came (a quarter more at most, never past the message's slots), not with
// the length the first piece claims.
size_t Slot_Room(const CordMessage& m) {
  constexpr size_t SLOT = cord::PIECE_SIZE;
  const size_t slots = size_t(m.Held) / SLOT + 1;
  if (m.Data.capacity() >= slots * SLOT) return m.Data.capacity();
  return std::min(m.PieceMap.size(), slots + slots / 4) * SLOT;
}

// The channels a peer's datagram naming the index adds to those a connection has: eights of them, up to
// the index.
size_t Channels_To_Add(size_t have, uint32_t index) { return index < have ? 0 : (index + 1 - have + 7) / 8 * 8; }

// What a received message that waits counts against MAX_WAITING_BYTES (one that is ready counts nothing).
int Waiting_Charge(bool tracked, size_t data_bytes, size_t map_bytes) {
  return CordCon::RECEIVED_MESSAGE_COST + (tracked ? CordCon::INCOMPLETE_INDEX_COST : 0) +
         static_cast<int>(data_bytes + map_bytes);
}
// A split message's charge once the next piece fills it: its slots, or, when the piece completes it,
// the message laid out whole (no longer among the ones that may give way).
int Filled_Charge(const CordMessage& m, bool completes, bool tracked) {
  if (completes) return Waiting_Charge(false, size_t(m.TotalLength), m.PieceMap.capacity());
  return Waiting_Charge(tracked, Slot_Room(m), m.PieceMap.capacity());
}

// Whether the piece is the last one a split message being put back together misses.
bool Completes(const CordMessage& message, size_t index) {
  return message.PieceMap[index] == 0 &&
         std::count(message.PieceMap.begin(), message.PieceMap.end(), uint8_t(0)) == 1;
}

// The statistics counters are signed 32-bit and wrap in a long session instead of overflowing.
void Count(int& counter, int amount) {
  counter = static_cast<int>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

}  // namespace

void Reset_Flow_Allowances() { Allowances() = FlowAllowances(); }

// ---- flow control ----

void FlowControlClass::Tick(int64_t now_ms) {
  if (TickStart + SmoothedRtt < now_ms) {
    TickStart = now_ms;
    ++TickCount;
  }
}

bool FlowControlClass::Can_Send(uint32_t channel, int length, int send_count, int64_t now_ms) {
  if (now_ms - SecondStart > 999) {
    SecondBytes = 0;
    SecondStart = now_ms;
  }
  LastSecondBytes = SecondBytes;
  if (send_count != 0 || length <= 0 || channel == 0) return true;
  if (SecondBytes > RateLimit) return false;
  return Window - InFlight >= length && SecondWindow - InFlight >= length;
}

void FlowControlClass::Acknowledged(int length) {
  InFlight -= length;
  if (Window < Threshold) {
    Window = static_cast<int>(std::min<int64_t>(int64_t(Window) + 200, MaxWindow));
  } else {
    FlowAllowances& a = Allowances();
    if (a.GrowthTick != TickCount) {
      a.GrowthTick = TickCount;
      a.GrowthGranted = 0;
    }
    const int grow = std::min(std::max(1, 40000 / std::max(Window, 1)), 200 - a.GrowthGranted);
    if (grow > 0) {
      Window = static_cast<int>(std::min<int64_t>(int64_t(Window) + grow, MaxWindow));
      a.GrowthGranted += grow;
    }
  }
  Window = std::clamp(Window, 0, MaxWindow);
}

void FlowControlClass::Sample(int ms) {
  MaxInFlight = std::max(MaxInFlight, InFlight);
  FlowAllowances& a = Allowances();
  if (a.SampleTick == TickCount) return;
  a.SampleTick = TickCount;
  LastMaxInFlight = MaxInFlight;
  MaxInFlight = 0;
  const int sample = std::clamp(ms, 10, 3000);
  SmoothedRtt = (sample + 4 * SmoothedRtt) / 5;
}

void FlowControlClass::Loss(bool timeout) {
  // The allowance is the process's: a connection whose first loss comes in a tick that another
  // connection's loss has taken still has its starting threshold, whose half would open the window
  // to its maximum; and the floor of 400 would open a smaller window. A loss only ever takes from the
  // window.
  FlowAllowances& a = Allowances();
  int64_t window = Window;
  if (a.LossTick != TickCount) {
    a.LossTick = TickCount;
    Threshold = static_cast<int>(int64_t(Window) * 3 / 4);
    if (timeout) window = std::max<int64_t>(int64_t(Window) * 3 / 8, 400);
  } else if (timeout) {
    window = std::max<int64_t>(Threshold / 2, 400);
  }
  Window = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(window, Window), 0, MaxWindow));
}

// ---- construction and channels ----

CordCon::CordCon(uint32_t address, uint16_t port, uint16_t connection_number, int32_t listen_key, bool is_server,
                 UDPSocketClass* socket, int window, uint64_t key)
    : Address(address),
      Port(port),
      ConnectionNumber(connection_number),
      ListenKey(listen_key),
      Socket(socket),
      ConnectionKey(key),
      OpenTime(cord::Now_Ms()),
      Flow(window, OpenTime),
      LastReceiveTime(cord::Now_Seconds()),
      LastPumpTime(LastReceiveTime),
      IsServer(is_server) {
  for (int i = 0; i < START_CHANNELS; ++i) Channels.push_back(New_Channel(i));
  Channels[0]->Kind = 5;
  Channels[0]->ClosePending = false;
  ActiveChannels.push_back(Channels[0]);
}

void CordCon::Prepare_Channel_Pool() { Channel_Pool(); }

CordCon::~CordCon() {
  for (CordChannel* channel : Channels) Channel_Pool().Free(channel);
}

CordChannel* CordCon::New_Channel(int index) {
  CordChannel* channel = Channel_Pool().Allocate();
  Reset_Channel(channel, cord::Now_Seconds());
  channel->Index = index;
  return channel;
}

void CordCon::Reset_Channel(CordChannel* channel, int64_t now_s) {
  const uint32_t next = channel->NextSendSequence;
  const int index = channel->Index;
  *channel = CordChannel();
  channel->NextSendSequence = next;
  channel->Index = index;
  channel->LastActive = now_s;
}

bool CordCon::Grow_Channels(uint32_t index) {
  if (index >= static_cast<uint32_t>(MAX_CHANNELS)) return false;
  // By eights, but never past MAX_CHANNELS (openc adds its channels two at a time).
  const size_t added = std::min(Channels_To_Add(Channels.size(), index), size_t(MAX_CHANNELS) - Channels.size());
  if (added == 0) return true;
  const int cost = static_cast<int>(added) * CHANNEL_COST;
  if (!Can_Hold(cost)) return false;
  Channels.reserve(Channels.size() + added);
  for (size_t i = 0; i < added; ++i) Channels.push_back(New_Channel(static_cast<int>(Channels.size())));
  AddedChannelBytes += cost;
  CountedPeak = std::max(CountedPeak, Get_Counted_Bytes());
  return true;
}

const CordChannel* CordCon::Peek_Channel(int index) const {
  return index >= 0 && index < static_cast<int>(Channels.size()) ? Channels[size_t(index)] : nullptr;
}

int CordCon::openc(int kind, int priority) {
  const int parity = IsServer ? 0 : 1;
  for (;;) {
    // Only indexes the peer takes: a datagram naming a channel at or above MAX_CHANNELS is refused whole,
    // with the acknowledgements it carries.
    const size_t usable = std::min(Channels.size(), size_t(MAX_CHANNELS));
    CordChannel* best = nullptr;
    for (size_t i = 1; i < usable; ++i) {
      CordChannel* c = Channels[i];
      if (static_cast<int>(i % 2) != parity || c->Kind != 0) continue;
      if (best == nullptr || c->LastActive < best->LastActive) best = c;
    }
    if (best != nullptr) {
      Forget_Received(best);
      Reset_Channel(best, cord::Now_Seconds());
      best->Kind = kind;
      best->Priority = priority;
      best->ClosePending = false;
      best->Opened = true;
      ActiveChannels.push_back(best);
      ++OpenChannelCount;
      return best->Index;
    }
    // Two more channels, one of each side's, as long as the peer takes their indexes.
    const int added = std::min(2, MAX_CHANNELS - static_cast<int>(Channels.size()));
    if (added <= 0) {
      DEBUG_WARN("UDP", "connection %u has no free channel below %d (%d are open): no channel is opened",
                 ConnectionNumber, MAX_CHANNELS, OpenChannelCount);
      return -1;
    }
    if (!Hold_For_Peer(added * CHANNEL_COST)) return -1;
    for (int i = 0; i < added; ++i) Channels.push_back(New_Channel(static_cast<int>(Channels.size())));
    OpenedChannelBytes += added * CHANNEL_COST;
  }
}

void CordCon::Close_Channel(int index) {
  if (index <= 0 || index >= static_cast<int>(Channels.size())) return;
  Channels[size_t(index)]->ClosePending = true;
}

void CordCon::Make_Ready(CordChannel* channel, std::list<CordMessage>::iterator message) {
  if (message->Ready || Is_Placeholder(*message)) return;
  message->Ready = true;
  Recharge(*message);
  if (channel->ReadyOrder.empty()) ReadyChannels.push_back(channel);
  channel->ReadyOrder.push_back(message);
  Note_Queue_Peak(channel->ReadyOrder, channel->ReadyPeak);
}

void CordCon::Advance_Ready(CordChannel* c) {
  const auto none = c->ReceiveList.end();
  for (;;) {
    auto it = Find_Received(c, c->NextDeliverSequence);
    if (it == none) return;
    if (Is_Placeholder(*it)) {
      Erase_Received(c, it);
    } else if (Is_Whole(*it)) {
      Make_Ready(c, it);
    } else {
      return;  // a split message still missing a piece
    }
    ++c->NextDeliverSequence;
  }
}

void CordCon::Leave_Ready(CordChannel* channel) {
  if (channel->ReadyOrder.empty()) return;
  for (auto it : channel->ReadyOrder) it->Ready = false;
  channel->ReadyOrder.clear();
  Give_Back_Queue(channel->ReadyOrder, channel->ReadyPeak);
  ReadyChannels.erase(std::remove(ReadyChannels.begin(), ReadyChannels.end(), channel), ReadyChannels.end());
}

// ---- writing ----

bool CordCon::write(int channel, int length, const uint8_t* bytes, int priority) {
  if (Socket == nullptr) {
    FAIL_IF(Socket == nullptr && "Udp_ == NULL");
    return false;
  }
  if (CloseState != 0 || length < 0 || length > cord::MAX_MESSAGE) return false;
  // Every piece carries the message's length as a short number, which ends at 32767: a longer
  // message would reach the peer with a wrong length and stall the channel, so it is refused.
  if (length > static_cast<int>(cord::MAX_SHORT_NUMBER)) {
    DEBUG_WARN("UDP", "a message of %d bytes is longer than a datagram can name (%u)", length, cord::MAX_SHORT_NUMBER);
    return false;
  }
  if (channel < 0 || channel >= static_cast<int>(Channels.size())) return false;
  CordChannel* c = Channels[size_t(channel)];
  if (c->ClosePending || c->Kind == 0 || (length > 0 && bytes == nullptr)) return false;
  if (length == 0) return true;  // nothing to carry
  if (c->Kind == 4) {
    const size_t before = c->SendQueue.size();
    for (const CordMessage& m : c->SendQueue) {
      if (m.SendCount != 0) continue;
      Unqueue_Message(c, m);
      Drop_Outgoing(m);
    }
    std::erase_if(c->SendQueue, [](const CordMessage& m) { return m.SendCount == 0; });
    UnsentCount -= static_cast<int>(before - c->SendQueue.size());
  }
  const int pieces = (length + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE;
  // What the pieces will count (Queue_Message), weighed before any is queued.
  if (!Hold_For_Peer(Outgoing_Charge(length))) return false;
  for (int i = 0; i < pieces; ++i) {
    CordMessage m;
    m.Sequence = c->NextSendSequence++;
    m.PieceLength = std::min(cord::PIECE_SIZE, length - cord::PIECE_SIZE * i);
    m.Data.assign(bytes + cord::PIECE_SIZE * i, bytes + cord::PIECE_SIZE * i + m.PieceLength);
    m.TotalLength = length;
    m.Priority = priority;
    m.PieceIndex = static_cast<uint8_t>(i);
    m.Flags = static_cast<uint8_t>((pieces > 1 ? MESSAGE_SPLIT : 0) | (c->WrittenCount == 0 ? MESSAGE_FIRST : 0));
    Queue_Message(c, std::move(m));
    ++c->WrittenCount;
    ++UnsentCount;
  }
  c->LastActive = cord::Now_Seconds();
  return true;
}

void CordCon::Queue_Empty_Message(int64_t now_s) {
  CordChannel* c = Channels[0];
  CordMessage m;
  m.Sequence = c->NextSendSequence++;
  Queue_Message(c, std::move(m));
  c->LastActive = now_s;
  ++UnsentCount;
}

void CordCon::Queue_Message(CordChannel* c, CordMessage message) {
  ++c->QueuedPriorities[message.Priority];
  message.Charge = QUEUED_MESSAGE_COST + static_cast<int>(message.Data.capacity());
  OutgoingBytes += message.Charge;
  c->SendQueue.push_back(std::move(message));
}

void CordCon::Unqueue_Message(CordChannel* c, const CordMessage& message) {
  auto counted = c->QueuedPriorities.find(message.Priority);
  if (counted != c->QueuedPriorities.end() && --counted->second <= 0) c->QueuedPriorities.erase(counted);
}

void CordCon::Drop_Outgoing(const CordMessage& message) {
  OutgoingBytes -= message.Charge;
  if (message.FirstSentTime == 0) return;
  auto waiting = AckWaits.find(message.FirstSentTime);
  if (waiting != AckWaits.end()) AckWaits.erase(waiting);
}

bool CordCon::Hold_For_Peer(int bytes) {
  if (bytes <= MAX_OUTGOING_BYTES - Get_Outgoing_Bytes()) return true;
  const int64_t now_ms = cord::Now_Ms();
  char oldest[64] = "";
  if (!AckWaits.empty())
    std::snprintf(oldest, sizeof oldest, ", the first sent %lld s ago",
                  static_cast<long long>((now_ms - *AckWaits.begin()) / 1000));
  DEBUG_WARN("UDP",
             "connection %u lost: %d bytes wait to be sent or acknowledged, and %d more would pass the %d a "
             "connection keeps (sent pieces awaiting acknowledgement: %d%s). %s",
             ConnectionNumber, Get_Outgoing_Bytes(), bytes, MAX_OUTGOING_BYTES, Get_Awaited_Count(), oldest,
             Describe_Link(now_ms).c_str());
  Lose_Connection();
  return false;
}

std::string CordCon::Describe_Link(int64_t now_ms) const {
  char text[256];
  const int n = std::snprintf(
      text, sizeof text, "In %lld s the link carried %u bytes to their acknowledgement of %u sent (%u of them resent) "
      "and brought %u datagrams; ",
      static_cast<long long>((now_ms - OpenTime) / 1000), static_cast<uint32_t>(BytesAcked),
      static_cast<uint32_t>(BytesSent), static_cast<uint32_t>(BytesResent), static_cast<uint32_t>(DatagramsReceived));
  const size_t at = n > 0 ? std::min(size_t(n), sizeof text - 1) : 0;
  if (LastAckTime == 0)
    std::snprintf(text + at, sizeof text - at, "no acknowledgement came");
  else
    std::snprintf(text + at, sizeof text - at, "the last acknowledgement came %lld s ago",
                  static_cast<long long>((now_ms - LastAckTime) / 1000));
  return text;
}

// ---- sending ----

bool CordCon::getHighestPriorityMessage(int64_t limit_ms, int64_t now_ms, Choice* choice) {
  const bool HasRoom = Flow.Window - Flow.InFlight >= cord::PIECE_SIZE &&
                        Flow.SecondWindow - Flow.InFlight >= cord::PIECE_SIZE;
  const int64_t now_s = now_ms / 1000;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !HasRoom) break;
    int best = -999999;
    bool found = false;
    for (CordChannel* c : ActiveChannels) {
      std::deque<CordMessage>& list = pass == 0 ? c->SentList : c->SendQueue;
      if (list.empty()) continue;
      c->LastActive = now_s;
      if (pass == 0 && c->Kind == 1) continue;
      const size_t start = c->Kind == 4 ? list.size() - 1 : 0;
      const size_t end = pass == 0 ? start + 1 : list.size();
      // Every message of a send queue qualifies, so its first one of the highest priority is the
      // queue's best: the search stops there instead of going through a long queue on each choice.
      const int highest = pass == 1 && !c->QueuedPriorities.empty() ? c->QueuedPriorities.rbegin()->first : 0;
      for (size_t i = start; i < end; ++i) {
        CordMessage& m = list[i];
        if (m.SentTime != 0 && m.SentTime >= limit_ms) continue;
        // A reliable channel's messages go in their order: their own priorities count for nothing.
        const int priority = c->Kind == 3 ? 0 : m.Priority;
        const int score = priority + c->Priority;
        if (score > best) {
          best = score;
          found = true;
          *choice = Choice{c, pass == 0, static_cast<int>(i)};
        }
        if (c->Kind == 3 || (pass == 1 && m.Priority == highest)) break;
      }
      if (!HasRoom && found) return true;
    }
    if (found) return true;
  }
  return false;
}

void CordCon::buildHeader(std::vector<uint8_t>& datagram) {
  std::vector<cord::AckEntry> entries;
  int acks = 0;
  int requests = 0;
  for (CordChannel* c : ActiveChannels) {
    if (acks >= MAX_CUMULATIVE_ACKS) break;
    if (c->Kind != 3 || c->AckList.empty() || c->NextExpectedSequence <= 1) continue;
    const uint32_t upto = c->NextExpectedSequence - 2;
    const size_t before = c->AckList.size();
    std::erase_if(c->AckList, [upto](uint32_t s) { return Distance(s, upto) <= 0; });
    const int removed = static_cast<int>(before - c->AckList.size());
    Give_Back_Queue(c->AckList, c->AckPeak);
    if (removed > 0) {
      AcksPending -= removed;
      entries.push_back({2, static_cast<uint32_t>(c->Index), upto});
      ++acks;
    }
  }
  for (;;) {
    bool added = false;
    for (CordChannel* c : ActiveChannels) {
      if (acks < MAX_CUMULATIVE_ACKS && !c->AckList.empty()) {
        entries.push_back({0, static_cast<uint32_t>(c->Index), c->AckList.front()});
        c->AckList.pop_front();
        Give_Back_Queue(c->AckList, c->AckPeak);
        --AcksPending;
        ++acks;
        added = true;
      }
      if (requests < MAX_RESEND_REQUESTS && !c->ResendRequestList.empty()) {
        const uint32_t sequence = c->ResendRequestList.front();
        entries.push_back({1, static_cast<uint32_t>(c->Index), sequence});
        c->ResendRequestList.pop_front();
        Give_Back_Queue(c->ResendRequestList, c->RequestPeak);
        c->Requested.reset(Resend_Slot(sequence));
        --ResendRequestsPending;
        ++requests;
        added = true;
      }
    }
    if (!added || (acks >= MAX_CUMULATIVE_ACKS && requests >= MAX_RESEND_REQUESTS)) break;
  }
  datagram.clear();
  datagram.push_back(IsServer ? cord::KIND_DATA_FROM_SERVER : cord::KIND_DATA_FROM_CLIENT);
  datagram.push_back(static_cast<uint8_t>(ConnectionNumber >> 8));
  datagram.push_back(static_cast<uint8_t>(ConnectionNumber));
  const uint16_t sequence = static_cast<uint16_t>(DatagramsSent);
  datagram.push_back(static_cast<uint8_t>(sequence >> 8));
  datagram.push_back(static_cast<uint8_t>(sequence));
  datagram.insert(datagram.end(), 4, uint8_t(0));
  uint8_t flags = entries.empty() ? 0 : cord::FLAG_ACKS;
  if (CloseState == 2 || CloseState == 4) flags |= cord::FLAG_CLOSING;
  datagram.push_back(flags);
  if (!entries.empty()) datagram.push_back(static_cast<uint8_t>(entries.size()));
  datagram.push_back(static_cast<uint8_t>(LossFigure));
  for (const cord::AckEntry& e : entries) {
    uint8_t buffer[4];
    datagram.push_back(e.Kind);
    int n = cord::Write_Short_Number(buffer, e.Channel);
    datagram.insert(datagram.end(), buffer, buffer + n);
    n = cord::Write_Sequence_Number(buffer, e.Sequence);
    datagram.insert(datagram.end(), buffer, buffer + n);
  }
}

void CordCon::Finish_Datagram(std::vector<uint8_t>& datagram) {
  const int length = static_cast<int>(datagram.size());
  cord::Set_Header_CRC(datagram.data(), length);
  cord::Encrypt_Data(datagram.data(), length, ConnectionKey);
  if (Socket != nullptr) Socket->Send_To(datagram.data(), length, Address, Port);
  Count(DatagramsSent, 1);
  datagram.clear();
}

void CordCon::Remove_Expired(int64_t now_ms) {
  for (CordChannel* c : ActiveChannels) {
    if (c->Kind != 1 && c->Kind != 4) continue;
    for (size_t i = 0; i < c->SentList.size();) {
      CordMessage& m = c->SentList[i];
      if (m.SendCount > 0 && m.SentTime != 0 && now_ms - m.SentTime > 6 * int64_t(Flow.SmoothedRtt)) {
        Flow.InFlight -= m.PieceLength;
        Flow.Loss(true);
        WNET_LOG("Removing unreliable");
        Drop_Outgoing(m);
        c->SentList.erase(c->SentList.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
}

void CordCon::pumpInternal(int64_t now_ms) {
  const int64_t now_s = now_ms / 1000;
  pumpClose(now_ms);
  Flow.Tick(now_ms);
  const int64_t rto = 2 * int64_t(Flow.SmoothedRtt) + 50;
  const int64_t limit = now_ms - rto;
  if (--ExpireCountdown <= 0) {
    ExpireCountdown = 8;
    Remove_Expired(now_ms);
  }
  std::vector<uint8_t> datagram;
  bool open = false;
  int reliable_sent = 0;
  int reliable_resent = 0;
  Choice choice;
  while (getHighestPriorityMessage(limit, now_ms, &choice)) {
    CordChannel* c = choice.Channel;
    std::deque<CordMessage>& list = choice.Resend ? c->SentList : c->SendQueue;
    CordMessage& m = list[size_t(choice.Index)];
    if (!Flow.Can_Send(static_cast<uint32_t>(c->Index), m.PieceLength, m.SendCount, now_ms)) break;
    Count(MessagesSent, 1);
    Count(BytesSent, m.PieceLength);
    Flow.SecondBytes += m.PieceLength;
    const bool first_send = m.SendCount == 0;
    if (!first_send) {
      Count(Resends, 1);
      Count(BytesResent, m.PieceLength);
      Flow.Loss(m.SentTime != 0);
      if (c->Kind == 3 && m.PieceLength > 0) {
        ++reliable_sent;
        ++reliable_resent;
      }
    } else {
      if (c->Kind == 3 && m.PieceLength > 0) ++reliable_sent;
      Flow.InFlight += m.PieceLength;
    }
    if (!open) {
      buildHeader(datagram);
      open = true;
    } else if (static_cast<int>(datagram.size()) + m.PieceLength + cord::PIECE_HEADER_MAX >= cord::MAX_DATAGRAM) {
      Finish_Datagram(datagram);
      buildHeader(datagram);
    }
    const bool split = (m.Flags & MESSAGE_SPLIT) != 0;
    const uint8_t flags = static_cast<uint8_t>((c->Kind & cord::PIECE_KIND_MASK) | (split ? cord::PIECE_SPLIT : 0) |
                                               ((m.Flags & MESSAGE_FIRST) != 0 ? cord::PIECE_FIRST : 0));
    cord::Append_Piece_Header(datagram, static_cast<uint32_t>(m.TotalLength), static_cast<uint32_t>(c->Index),
                              m.Sequence, flags, m.PieceIndex);
    datagram.insert(datagram.end(), m.Data.begin(), m.Data.end());
    if (first_send) --UnsentCount;
    // The chosen piece is nearly always the list's first: taking it costs nothing for a long queue.
    auto chosen = list.begin() + choice.Index;
    if (!choice.Resend) Unqueue_Message(c, m);
    if (m.PieceLength > 0) {
      m.SentTime = now_ms;
      ++m.SendCount;
      // A piece that is resent until acknowledged (not an unreliable channel's, which expires) waits for
      // its acknowledgement from its first send.
      if (first_send && c->Kind != 1 && c->Kind != 4) {
        m.FirstSentTime = now_ms;
        AckWaits.insert(now_ms);
      }
      CordMessage moved = std::move(m);
      list.erase(chosen);
      c->SentList.push_back(std::move(moved));
    } else {
      Drop_Outgoing(m);
      list.erase(chosen);
    }
  }
  if (open) {
    Finish_Datagram(datagram);
    LastSendTime = now_s;
  }
  if (reliable_sent > 0) {
    const int e = 100 - (100 * reliable_sent - 100 * reliable_resent) / reliable_sent;
    for (int i = 0; i < reliable_sent; ++i) LossFigure = (LossFigure * 19 + static_cast<uint32_t>(e)) / 20;
  }
}

// ---- receiving ----

bool CordCon::examinePacket(const uint8_t* datagram, int length, cord::DatagramView* view) {
  if (!cord::Parse_Datagram(datagram, length, view)) return false;
  if (view->Connection != ConnectionNumber) return false;
  if (!cord::Check_Checksum(datagram, length)) return false;
  for (const cord::AckEntry& a : view->Acks) {
    if (a.Channel >= Channels.size()) return false;
    if (Distance(a.Sequence, Channels[a.Channel]->NextSendSequence) > 0) return false;
  }
  // The channels a piece names are made only once the whole datagram has passed (handlePacket): one
  // not made yet has received nothing, number 0.
  for (const cord::PieceView& p : view->Pieces) {
    if (p.Channel >= static_cast<uint32_t>(MAX_CHANNELS)) return false;
    const uint32_t last = p.Channel < Channels.size() ? Channels[p.Channel]->LastReceivedSequence : 0;
    const int32_t reach = Distance(p.Sequence, last);
    if (reach < -SEQUENCE_REACH || reach > SEQUENCE_REACH) return false;
  }
  return true;
}

bool CordCon::handlePacket(uint8_t* datagram, int length) {
  if (datagram == nullptr || length < cord::MIN_DATAGRAM || length > cord::MAX_DATAGRAM) return false;
  if (Lost) return false;
  cord::Encrypt_Data(datagram, length, ConnectionKey);
  cord::DatagramView view;
  if (!examinePacket(datagram, length, &view)) {
    cord::Encrypt_Data(datagram, length, ConnectionKey);
    return false;
  }
  const int64_t now_ms = cord::Now_Ms();
  const int64_t now_s = now_ms / 1000;
  Count(DatagramsReceived, 1);
  LastReceiveTime = now_s;
  // The channels the datagram names come first, within the bound or not at all.
  uint32_t highest = 0;
  for (const cord::PieceView& p : view.Pieces) highest = std::max(highest, p.Channel);
  if (!Grow_Channels(highest)) {
    Lose_For_Waiting(static_cast<int>(Channels_To_Add(Channels.size(), highest)) * CHANNEL_COST);
    return true;
  }
  if ((view.Flags & cord::FLAG_CLOSING) != 0) CloseState = (CloseState == 1 || CloseState == 2) ? 4 : 3;
  PeerLossFigure = view.LossFigure;
  for (const cord::AckEntry& a : view.Acks) Apply_Ack(a, now_ms);
  for (const cord::PieceView& p : view.Pieces) {
    if (const int more = Apply_Piece(p, datagram, now_s)) {
      Lose_For_Waiting(more);
      return true;
    }
  }
  return true;
}

void CordCon::Lose_For_Waiting(int more) {
  DEBUG_WARN("UDP",
             "connection %u closed: the peer's messages that wait behind missing numbers hold %d bytes and the "
             "channels it added %d; its datagram would take them past the %d a connection keeps (%d more)",
             ConnectionNumber, WaitingBytes, AddedChannelBytes, MAX_WAITING_BYTES, more);
  Lose_Connection();
}

void CordCon::Lose_Connection() {
  Discard_Queues();
  for (CordChannel* c : Channels) Forget_Received(c);
  // Every channel but channel 0 goes back to the pool; channel 0 is made anew, to carry the last datagram.
  for (size_t i = 1; i < Channels.size(); ++i) Channel_Pool().Free(Channels[i]);
  Channels.resize(1);
  Channels.shrink_to_fit();
  CordChannel* zero = Channels[0];
  Reset_Channel(zero, cord::Now_Seconds());
  zero->Kind = 5;
  zero->ClosePending = false;
  ActiveChannels.assign(1, zero);
  ActiveChannels.shrink_to_fit();
  decltype(ReadyChannels)().swap(ReadyChannels);
  OpenChannelCount = 0;
  AddedChannelBytes = 0;
  OpenedChannelBytes = 0;
  AckWaitFloor = 0;
  CloseState = 4;
  Lost = true;
  // One last datagram tells the peer, by its closing flag.
  Queue_Empty_Message(cord::Now_Seconds());
}

void CordCon::Apply_Ack(const cord::AckEntry& a, int64_t now_ms) {
  if (CloseState == 2) {
    // "CLOSE" travels on channel 0: another channel's numbers say nothing of it.
    if (a.Channel == 0 &&
        ((a.Kind == 0 && a.Sequence == CloseSequence) || (a.Kind == 2 && Distance(a.Sequence, CloseSequence) >= 0)))
      CloseState = 4;
    else
      WNET_LOG("This is probably a bug! ACK for non-close message recvd");
  }
  CordChannel* c = Channels[a.Channel];
  std::deque<CordMessage>& sent = c->SentList;
  // Every message acknowledged here leaves the list.
  auto acknowledge = [&](CordMessage& m, bool sample) {
    if (sample && m.SendCount == 1) Flow.Sample(static_cast<int>(now_ms - m.SentTime));
    Flow.Acknowledged(m.PieceLength);
    Count(BytesAcked, m.PieceLength);
    LastAckTime = now_ms;
    Drop_Outgoing(m);
  };
  if (a.Kind == 0) {
    auto it = std::find_if(sent.begin(), sent.end(), [&](const CordMessage& m) { return m.Sequence == a.Sequence; });
    if (it == sent.end()) {
      Flow.Loss(false);
      Flow.Sample(2 * Flow.SmoothedRtt);
      Count(DuplicateAcks, 1);
      WNET_LOG("Dup ack");
      return;
    }
    acknowledge(*it, true);
    sent.erase(it);
  } else if (a.Kind == 2) {
    // The list is in sending order: the acknowledged ones are mostly its front.
    auto covered = [&a](const CordMessage& m) { return Distance(m.Sequence, a.Sequence) <= 0; };
    while (!sent.empty() && covered(sent.front())) {
      acknowledge(sent.front(), false);
      sent.pop_front();
    }
    bool more = false;
    for (CordMessage& m : sent) {
      if (!covered(m)) continue;
      acknowledge(m, false);
      more = true;
    }
    if (more) std::erase_if(sent, covered);
  } else {
    auto it = std::find_if(sent.begin(), sent.end(), [&](const CordMessage& m) { return m.Sequence == a.Sequence; });
    if (it == sent.end()) return;
    CordMessage m = std::move(*it);
    sent.erase(it);
    m.SentTime = 0;
    sent.push_front(std::move(m));
  }
}

void CordCon::Fill_Piece(CordChannel* c, CordMessage& message, const cord::PieceView& piece, const uint8_t* payload,
                         int64_t now_s, uint32_t first) {
  if (piece.Sequence == first && message.ArrivalTime == 0) message.ArrivalTime = now_s;
  if (message.Held == 0 && !message.Data.empty()) return;  // complete already
  if (message.PieceMap[piece.Index] != 0) return;         // this piece is kept already
  constexpr size_t SLOT = cord::PIECE_SIZE;
  if (!Completes(message, piece.Index)) {
    // The piece takes the next slot.
    const size_t slot = size_t(message.Held) / SLOT;
    message.Data.reserve(Slot_Room(message));
    message.Data.resize((slot + 1) * SLOT);
    std::memcpy(message.Data.data() + slot * SLOT, payload, size_t(piece.PayloadLength));
    message.PieceMap[piece.Index] = static_cast<uint8_t>(slot + 1);
    message.Held += static_cast<int>(SLOT);
    IncompleteBytes += static_cast<int>(SLOT);
    if (message.Tracked) Note_Filled(c, message);
    Recharge(message);
    return;
  }
  // The last piece came: the message is laid out whole, this piece straight into its place.
  std::vector<uint8_t> whole(size_t(message.TotalLength));
  for (size_t i = 0; i < message.PieceMap.size(); ++i) {
    const size_t at = i * SLOT;
    const size_t length = std::min(SLOT, whole.size() - at);
    if (i == piece.Index)
      std::memcpy(whole.data() + at, payload, std::min(length, size_t(piece.PayloadLength)));
    else
      std::memcpy(whole.data() + at, message.Data.data() + (message.PieceMap[i] - 1u) * SLOT, length);
  }
  message.PieceMap[piece.Index] = static_cast<uint8_t>(message.PieceMap.size());
  message.Data.swap(whole);
  IncompleteBytes -= message.Held;
  message.Held = 0;
  if (message.Tracked) Untrack_Incomplete(c, message);
  Recharge(message);
}

void CordCon::Recharge(CordMessage& m) {
  WaitingBytes -= m.Charge;
  m.Charge = m.Ready ? 0 : Waiting_Charge(m.Tracked, m.Data.capacity(), m.PieceMap.capacity());
  WaitingBytes += m.Charge;
  CountedPeak = std::max(CountedPeak, Get_Counted_Bytes());
}

bool CordCon::Room_For_Piece(bool waited_for, bool completes, const CordMessage* keep) {
  // The last missing piece of a message gives the message's room back at once.
  if (completes) return true;
  while (IncompleteBytes + cord::PIECE_SIZE > MAX_INCOMPLETE_BYTES) {
    // The unreliable message begun earliest, over every channel, gives way.
    auto oldest = IncompleteOrder.begin();
    for (; oldest != IncompleteOrder.end(); ++oldest) {
      ++Work.IncompleteSteps;
      if (&*oldest->Message != keep) break;
    }
    if (oldest == IncompleteOrder.end()) return waited_for && IncompleteBytes + cord::PIECE_SIZE <= INCOMPLETE_CEILING;
    Drop_Incomplete(oldest->Channel, oldest->Message, "to make room for newer pieces");
  }
  return true;
}

void CordCon::Drop_Incomplete(CordChannel* c, std::list<CordMessage>::iterator message, const char* why) {
  const uint32_t first = message->Sequence;
  const size_t pieces = message->PieceMap.size();
  DEBUG_WARN("UDP", "the incomplete message %u of %d bytes on channel %d is dropped %s", first, message->TotalLength,
             c->Index, why);
  Erase_Received(c, message);
  for (size_t j = 1; j < pieces; ++j) {
    auto placeholder = Find_Received(c, first + static_cast<uint32_t>(j));
    if (placeholder != c->ReceiveList.end() && placeholder->Data.empty() && placeholder->PieceMap.empty())
      Erase_Received(c, placeholder);
  }
}

void CordCon::Drop_Stale_Incomplete(CordChannel* c, uint32_t sequence) {
  if (c->Incomplete.empty()) return;
  std::vector<uint32_t> stale;
  // A message whose first number lies more than the receive window before the piece: its pieces come
  // no later than that.
  Visit_Numbers(c->Incomplete, sequence - uint32_t(INT32_MAX), sequence - uint32_t(RECEIVE_WINDOW + 1),
                Work.IncompleteSteps, [&](const auto& entry) { stale.push_back(entry.first); });
  // A newest-only channel skips every number below the next one it takes: a piece missing there
  // never comes.
  if (c->Kind == 4) {
    const uint32_t next = c->NextUnreliableSequence;
    Visit_Numbers(c->IncompleteMissing, next - 0x80000000u, next - 1, Work.IncompleteSteps,
                  [&](const auto& entry) { stale.push_back(entry.second); });
  }
  for (const uint32_t first : stale) {
    auto found = c->Incomplete.find(first);
    if (found != c->Incomplete.end()) Drop_Incomplete(c, found->second.Message, "as it can no longer complete");
  }
}

void CordCon::Track_Incomplete(CordChannel* c, std::list<CordMessage>::iterator message) {
  CordIncomplete entry;
  entry.Message = message;
  while (message->PieceMap[entry.Lowest] != 0) ++entry.Lowest;
  entry.Begun = IncompleteOrder.insert(IncompleteOrder.end(), CordBegun{c, message});
  entry.Missing = c->IncompleteMissing.emplace(message->Sequence + entry.Lowest, message->Sequence);
  c->Incomplete.emplace(message->Sequence, entry);
  message->Tracked = true;
  Recharge(*message);
}

void CordCon::Note_Filled(CordChannel* c, CordMessage& message) {
  CordIncomplete& entry = c->Incomplete.find(message.Sequence)->second;
  if (message.PieceMap[entry.Lowest] == 0) return;
  // The pieces come one at a time: the lowest missing one only moves up, over each piece once.
  while (message.PieceMap[entry.Lowest] != 0) ++entry.Lowest;
  c->IncompleteMissing.erase(entry.Missing);
  entry.Missing = c->IncompleteMissing.emplace(message.Sequence + entry.Lowest, message.Sequence);
}

void CordCon::Untrack_Incomplete(CordChannel* c, CordMessage& message) {
  auto found = c->Incomplete.find(message.Sequence);
  if (found != c->Incomplete.end()) {
    c->IncompleteMissing.erase(found->second.Missing);
    IncompleteOrder.erase(found->second.Begun);
    c->Incomplete.erase(found);
  }
  message.Tracked = false;
  Recharge(message);
}

void CordCon::Forget_Received(CordChannel* c) {
  Leave_Ready(c);
  for (const auto& entry : c->Incomplete) IncompleteOrder.erase(entry.second.Begun);
  c->Incomplete.clear();
  c->IncompleteMissing.clear();
  for (const CordMessage& m : c->ReceiveList) {
    IncompleteBytes -= m.Held;
    WaitingBytes -= m.Charge;
  }
  c->ReceiveList.clear();
  decltype(c->ReceiveIndex)().swap(c->ReceiveIndex);
}

std::list<CordMessage>::iterator CordCon::Find_Received(CordChannel* c, uint32_t sequence) {
  auto found = c->ReceiveIndex.find(sequence);
  return found == c->ReceiveIndex.end() ? c->ReceiveList.end() : found->second;
}

std::list<CordMessage>::iterator CordCon::Append_Received(CordChannel* c, CordMessage message) {
  const uint32_t sequence = message.Sequence;
  c->ReceiveList.push_back(std::move(message));
  auto at = std::prev(c->ReceiveList.end());
  c->ReceiveIndex[sequence] = at;
  Recharge(*at);
  return at;
}

std::list<CordMessage>::iterator CordCon::Erase_Received(CordChannel* c, std::list<CordMessage>::iterator at) {
  if (at->Tracked) Untrack_Incomplete(c, *at);
  IncompleteBytes -= at->Held;
  WaitingBytes -= at->Charge;
  auto indexed = c->ReceiveIndex.find(at->Sequence);
  if (indexed != c->ReceiveIndex.end() && indexed->second == at) c->ReceiveIndex.erase(indexed);
  Give_Back_Index(c->ReceiveIndex);
  return c->ReceiveList.erase(at);
}

bool CordCon::Request_Resend(CordChannel* c, uint32_t sequence) {
  if (ResendRequestsPending >= MAX_RESEND_REQUESTS_PENDING) return false;
  const size_t slot = Resend_Slot(sequence);
  if (c->Requested.test(slot)) return true;
  c->Requested.set(slot);
  c->ResendRequestList.push_back(sequence);
  Note_Queue_Peak(c->ResendRequestList, c->RequestPeak);
  ++ResendRequestsPending;
  return true;
}

int CordCon::Apply_Piece(const cord::PieceView& p, const uint8_t* datagram, int64_t now_s) {
  CordChannel* c = Channels[p.Channel];
  const uint32_t s = p.Sequence;
  const int kind = p.Flags & cord::PIECE_KIND_MASK;
  if (c->Kind != 0 && c->Kind != kind && kind == 3) {
    if ((p.Flags & cord::PIECE_FIRST) == 0) {
      c->LastReceivedSequence = s;
      return 0;  // not acknowledged, so the peer sends it again
    }
    c->NextExpectedSequence = c->NextDeliverSequence = s;
    // The split messages the channel was putting together before can no longer complete.
    while (!c->Incomplete.empty())
      Drop_Incomplete(c, c->Incomplete.begin()->second.Message, "as its channel starts again");
  }
  // A reliable piece beyond the window after the first missing one is left for the sender to bring
  // again: neither kept nor acknowledged, no gap before it is asked for, and the last number
  // received stays where the stream is, so that the missing piece is still within reach.
  if (kind == 3 && Distance(s, c->NextExpectedSequence) >= RECEIVE_WINDOW) return 0;
  c->LastReceivedSequence = s;
  if (c->Kind == 0 && kind != 0 &&
      std::find(ActiveChannels.begin(), ActiveChannels.end(), c) == ActiveChannels.end())
    ActiveChannels.push_back(c);
  c->Kind = kind;

  const bool split = (p.Flags & cord::PIECE_SPLIT) != 0;
  const uint32_t first = split ? s - p.Index : s;
  const uint8_t* payload = datagram + p.PayloadOffset;
  const auto none = c->ReceiveList.end();
  // The piece the reliable stream waits for is always kept: without it nothing after it is handed out.
  const bool waited_for = kind == 3 && s == c->NextExpectedSequence;
  const bool acknowledged = p.PayloadLength > 0 && AcksPending < MAX_ACKS_PENDING;
  if (acknowledged) {
    c->AckList.push_back(s);
    Note_Queue_Peak(c->AckList, c->AckPeak);
    ++AcksPending;
  }
  // A piece not kept for want of room is not acknowledged either: the sender brings it again.
  auto not_kept = [&]() {
    if (acknowledged) {
      c->AckList.pop_back();
      --AcksPending;
    }
    DEBUG_WARN("UDP", "a piece of message %u on channel %d is not kept: incomplete messages hold %d bytes", first,
               c->Index, IncompleteBytes);
    return 0;
  };
  // What keeping the piece takes is weighed before it is taken: past the bound, nothing is.
  auto past_bound = [this](int take) { return take > 0 && !Can_Hold(take) ? take : 0; };
  const int placeholder_take = kind == 3 && s != first ? RECEIVED_MESSAGE_COST : 0;
  if (kind == 3) {
    // The gap before this piece, down to the first number present or already asked for (the numbers
    // below that one were asked for with it), or to where the connection's requests are full: what
    // is left of the gap then is asked for by a later piece once requests have left (its walk stops
    // at the requests still waiting), so a full list costs each piece a step, not a walk of the gap.
    for (uint32_t q = s - 1; Distance(q, c->NextExpectedSequence) >= 0; --q) {
      ++Work.GapSteps;
      if (Find_Received(c, q) != none || c->Requested.test(Resend_Slot(q))) break;
      if (!Request_Resend(c, q)) break;
    }
  }
  const bool duplicate = Find_Received(c, s) != none;
  if (kind == 3) {
    if (c->NextExpectedSequence == s) ++c->NextExpectedSequence;
    for (;;) {
      auto it = Find_Received(c, c->NextExpectedSequence);
      if (it == none || it->ArrivalTime == 0) break;
      ++c->NextExpectedSequence;
    }
  }
  if (duplicate) {
    if (split && s == first) {
      auto it = Find_Received(c, first);
      if (it->TotalLength == static_cast<int>(p.Length) && it->Held > 0 && it->PieceMap[p.Index] == 0) {
        const bool completes = Completes(*it, p.Index);
        if (!Room_For_Piece(waited_for, completes, &*it)) return not_kept();
        if (const int more = past_bound(Filled_Charge(*it, completes, it->Tracked) - it->Charge)) return more;
        Fill_Piece(c, *it, p, payload, now_s, first);
        if (kind == 3) {
          Advance_Ready(c);
        } else if (Is_Whole(*it)) {
          Make_Ready(c, it);
        }
      }
    }
    return 0;
  }
  if (p.Channel == 0) return 0;
  if (kind == 4) {
    if (Distance(s, c->NextUnreliableSequence) < 0) return 0;
    c->NextUnreliableSequence = s + 1;
  }
  if (p.Length == 0) return 0;
  // A reliable number below NextDeliverSequence has been passed on to the reader already.
  if (kind == 3 && Distance(s, c->NextDeliverSequence) < 0) return 0;
  if (split) {
    auto it = Find_Received(c, first);
    const bool begun = it == none;
    if (begun) {
      if (Distance(first, c->NextDeliverSequence) < 0) return 0;
      const bool completes = p.Length <= uint32_t(cord::PIECE_SIZE);
      if (!Room_For_Piece(waited_for, completes, nullptr)) return not_kept();
      CordMessage m;
      m.Sequence = first;
      m.PieceMap.assign((p.Length + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE, 0);
      m.PieceLength = m.TotalLength = static_cast<int>(p.Length);
      m.Flags = MESSAGE_SPLIT;
      // The message with the piece in, among the ones that may give way unless it is reliable or whole at
      // once, and the placeholder of a reliable message's later piece.
      const int take = Filled_Charge(m, completes, kind != 3 && !completes) + placeholder_take;
      if (const int more = past_bound(take)) return more;
      it = Append_Received(c, std::move(m));
    } else {
      const bool fills = it->TotalLength == static_cast<int>(p.Length) && it->Held > 0 && it->PieceMap[p.Index] == 0;
      const bool completes = fills && Completes(*it, p.Index);
      if (fills && !Room_For_Piece(waited_for, completes, &*it)) return not_kept();
      const int take = (fills ? Filled_Charge(*it, completes, it->Tracked) - it->Charge : 0) + placeholder_take;
      if (const int more = past_bound(take)) return more;
    }
    // A piece fills only the message of its own length: a piece that claims another length would
    // write past the stored message.
    if (it->TotalLength != static_cast<int>(p.Length) || it->PieceMap.empty()) {
      DEBUG_WARN("UDP", "a piece of %u bytes does not belong to the message %u of %d bytes", p.Length, first,
                 it->TotalLength);
    } else {
      Fill_Piece(c, *it, p, payload, now_s, first);
    }
    // A message that is not reliable may give way to newer pieces, or go once it can no longer complete.
    if (begun && kind != 3 && it->Held > 0) Track_Incomplete(c, it);
    // A reliable channel accounts for every number of the message; another channel hands out a
    // message once it is whole, in no order of numbers, and needs no placeholder.
    if (kind == 3 && s != first) {
      CordMessage placeholder;
      placeholder.Sequence = s;
      placeholder.ArrivalTime = now_s;
      Append_Received(c, std::move(placeholder));
    }
    if (kind != 3 && Is_Whole(*it)) Make_Ready(c, it);
  } else {
    if (const int more = past_bound(Waiting_Charge(false, size_t(p.PayloadLength), 0))) return more;
    CordMessage m;
    m.Sequence = s;
    m.Data.assign(payload, payload + p.PayloadLength);
    m.PieceLength = m.TotalLength = p.PayloadLength;
    m.ArrivalTime = now_s;
    auto it = Append_Received(c, std::move(m));
    if (kind != 3) Make_Ready(c, it);
  }
  if (kind == 3) Advance_Ready(c);
  if (kind == 1 || kind == 4) Drop_Stale_Incomplete(c, s);
  return 0;
}

bool CordCon::read(int* channel, int* length, uint8_t* destination, bool peek) {
  if (Socket == nullptr) {
    FAIL_IF(Socket == nullptr && "Udp_ == NULL");
    return false;
  }
  const int capacity = length != nullptr ? *length : 0;
  // The first ready channel's first ready message: what waits is never looked at.
  while (!ReadyChannels.empty()) {
    CordChannel* c = ReadyChannels.front();
    ++Work.ReadSteps;
    const auto it = c->ReadyOrder.front();
    const int size = static_cast<int>(it->Data.size());
    const bool fits = destination == nullptr || size <= capacity;
    if (fits) {
      if (destination != nullptr) std::memcpy(destination, it->Data.data(), size_t(size));
      if (length != nullptr) *length = size;
      if (channel != nullptr) *channel = c->Index;
      if (peek) return true;
      Count(BytesRead, size);
    } else {
      DEBUG_WARN("UDP", "a message of %d bytes on channel %d does not fit %d bytes and is dropped", size, c->Index,
                 capacity);
    }
    c->ReadyOrder.pop_front();
    Erase_Received(c, it);
    if (c->ReadyOrder.empty()) {
      ReadyChannels.pop_front();
      Give_Back_Queue(c->ReadyOrder, c->ReadyPeak);
    }
    if (fits) return true;
  }
  if (CloseState == 3) CloseState = 4;
  return false;
}

// ---- pump and closing ----

bool CordCon::pump(int64_t now_ms) {
  if (Socket == nullptr) return false;
  const int64_t now_s = now_ms / 1000;
  if (now_s - LastPumpTime > STALL_SECONDS) {
    LastReceiveTime = now_s;
    AckWaitFloor = now_ms;
  }
  LastPumpTime = now_s;
  // A peer that keeps the connection alive but acknowledges nothing: the silence rule never ends it.
  if (CloseState != 4 && !AckWaits.empty()) {
    const int64_t waited = now_ms - std::max(*AckWaits.begin(), AckWaitFloor);
    if (waited > int64_t(ACK_WAIT_SECONDS) * 1000) {
      DEBUG_WARN("UDP",
                 "connection %u lost: a piece has waited %lld s for its acknowledgement, past the %d s a piece "
                 "waits; %d bytes wait to be sent or acknowledged (sent pieces awaiting acknowledgement: %d). %s",
                 ConnectionNumber, static_cast<long long>(waited / 1000), ACK_WAIT_SECONDS, Get_Outgoing_Bytes(),
                 Get_Awaited_Count(), Describe_Link(now_ms).c_str());
      Lose_Connection();
    }
  }
  pumpInternal(now_ms);
  // Acknowledgements leave even without data; bounded, in case a pass cannot send.
  for (int guard = 0; guard < 64 && UnsentCount == 0 && (AcksPending > 0 || ResendRequestsPending > 0); ++guard) {
    Queue_Empty_Message(now_s);
    pumpInternal(now_ms);
  }
  if ((now_s - LastSendTime > KEEP_ALIVE_SECONDS || (DatagramsReceived == 0 && now_s != LastSendTime)) &&
      CloseState != 3 && CloseState != 4) {
    Queue_Empty_Message(now_s);
    LastSendTime = now_s;
  }
  if (now_s - LastReceiveTime > IDLE_SECONDS && CloseState == 0) close(true);
  const int parity = IsServer ? 0 : 1;
  for (size_t i = 1; i < ActiveChannels.size();) {
    CordChannel* c = ActiveChannels[i];
    if (c->ClosePending && c->SendQueue.empty() && c->SentList.empty() && c->Index % 2 == parity) {
      c->Kind = 0;
      // Nothing reads a freed channel: what it received goes with it, and what was owed the peer for it.
      Drop_Owed(c);
      Forget_Received(c);
      ActiveChannels.erase(ActiveChannels.begin() + static_cast<long>(i));
      // Only a channel openc opened counts: a peer's piece on a free channel makes it active, not open.
      if (c->Opened) --OpenChannelCount;
      c->Opened = false;
    } else {
      ++i;
    }
  }
  return true;
}

void CordCon::Discard_Queues() {
  // Every channel, not only the active ones: the counts must end at what the channels carry.
  for (CordChannel* c : Channels) {
    for (const CordMessage& m : c->SendQueue) {
      if (m.SendCount == 0) --UnsentCount;
      Drop_Outgoing(m);
    }
    c->SendQueue.clear();
    c->QueuedPriorities.clear();
    for (const CordMessage& m : c->SentList) {
      Flow.InFlight -= m.PieceLength;
      Drop_Outgoing(m);
    }
    c->SentList.clear();
    Drop_Owed(c);
  }
}

void CordCon::Drop_Owed(CordChannel* c) {
  AcksPending -= static_cast<int>(c->AckList.size());
  c->AckList.clear();
  Give_Back_Queue(c->AckList, c->AckPeak);
  ResendRequestsPending -= static_cast<int>(c->ResendRequestList.size());
  c->ResendRequestList.clear();
  Give_Back_Queue(c->ResendRequestList, c->RequestPeak);
  c->Requested.reset();
}

bool CordCon::close(bool discard) {
  if (CloseState == 4) return true;
  if (discard) Discard_Queues();
  if (CloseState == 0) {
    CloseState = 1;
    pumpClose(cord::Now_Ms());
  } else if (CloseState == 3) {
    CloseState = 4;
  }
  return true;
}

void CordCon::pumpClose(int64_t now_ms) {
  const int64_t now_s = now_ms / 1000;
  CordChannel* zero = Channels[0];
  if (CloseState == 2) {
    if (zero->SendQueue.empty() && zero->SentList.empty()) {
      WNET_LOG("This isn't good... waiting for an ACK on a non-existant msg....");
      CloseState = 1;
    } else if (now_s - LastReceiveTime > IDLE_SECONDS) {
      CloseState = 4;
    }
  }
  if (CloseState != 1) return;
  if (UnsentCount != 0 || AcksPending != 0 || ResendRequestsPending != 0) return;
  for (const CordChannel* c : ActiveChannels)
    if (!c->SendQueue.empty() || !c->SentList.empty()) return;
  WNET_LOG("All data sent, queueing close packet.");
  CordMessage m;
  m.Sequence = zero->NextSendSequence++;
  static constexpr uint8_t CLOSE_TEXT[5] = {'C', 'L', 'O', 'S', 'E'};
  m.Data.assign(CLOSE_TEXT, CLOSE_TEXT + 5);
  m.PieceLength = m.TotalLength = 5;
  CloseSequence = m.Sequence;
  Queue_Message(zero, std::move(m));
  zero->LastActive = now_s;
  ++zero->WrittenCount;
  ++UnsentCount;
  CloseState = 2;
}

CordStatistics CordCon::Get_Statistics() const {
  CordStatistics s;
  s.MessagesSent = MessagesSent;
  s.DatagramsReceived = DatagramsReceived;
  s.BytesSent = BytesSent;
  s.BytesRead = BytesRead;
  s.Resends = Resends;
  s.DuplicateAcks = DuplicateAcks;
  s.Window = std::min({Flow.Window, Flow.SecondWindow, Flow.MaxWindow});
  s.InFlight = Flow.InFlight;
  s.SmoothedRtt = Flow.SmoothedRtt;
  s.LossFigure = static_cast<int>((PeerLossFigure + LossFigure) / 2);
  s.SecondsSinceReceive = static_cast<int>(cord::Now_Seconds() - LastReceiveTime);
  return s;
}

int CordCon::Queued_Message_Count() const {
  int count = 0;
  for (const CordChannel* c : ActiveChannels) count += static_cast<int>(c->SendQueue.size() + c->SentList.size());
  return count;
}
