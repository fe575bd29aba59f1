#pragma once
// CordCon: one end of a reliable-UDP connection.
//
// Channels: numbered, each with a kind (3 reliable ordered, 4 unreliable newest-only, 1 unreliable,
// 5 channel 0, 0 free) and a priority. A client opens odd indexes, a server even ones; channel 0 carries
// only empty messages (acknowledgement carriers and keep-alives) and the close message "CLOSE".
// openc opens only indexes below MAX_CHANNELS, the ones a peer takes: when all of its side's are in
// use it opens none, with a report, and answers -1 (a write on it is refused). OpenChannelCount is
// the channels openc opened and not yet freed; a peer's piece on a free channel makes that channel
// active (and freed again once drained) without opening it.
// Messages of up to 32767 bytes (the largest length a piece can name; 256 pieces would allow 51200)
// are cut into pieces of 200 bytes, packed with the pieces of other
// channels into datagrams of under 500 bytes (cordwire.h), resent when not acknowledged within
// 2 * SmoothedRtt + 50 ms, and admitted by a congestion window (FlowControlClass).
// Receiving: a datagram is checked whole (examinePacket) before anything of it is applied; reliable
// channels deliver in order and ask for missing pieces again; split messages are put back together.
// Closing: CloseState 0 open, 1 closing (draining), 2 "CLOSE" sent, 3 the peer closed, 4 closed; only an
// acknowledgement entry of channel 0, which carries "CLOSE", that reaches its number takes 2 to 4.
//
// What waits to be sent or acknowledged is bounded too: without a bound, a connection whose datagrams
// still come (which refresh the silence rule) but whose pieces are not acknowledged, or a link that
// carries less than is written to it, would keep every write for ever. When what is queued and sent
// without acknowledgement would pass MAX_OUTGOING_BYTES, or a sent piece that is resent until
// acknowledged has waited ACK_WAIT_SECONDS, the connection is lost: closed at once with one report of
// what it measured (what waits and for how long, and what the link carried since it opened: the bytes
// acknowledged of those sent, the datagrams that came, the time of the last acknowledgement), and its
// user finds it closed.
//
// Bounds kept against a peer: channel indexes below MAX_CHANNELS; a piece of a split message fills
// only a stored message of the same length; read never copies past the capacity it is given (a
// longer message is dropped with a report). A reliable channel takes pieces only within
// RECEIVE_WINDOW sequence numbers of the first one it still misses: a piece further on is neither
// kept nor acknowledged, so the sender brings it again once the gap has closed (what the sender's
// window lets it have outstanding, however far empty pieces have moved the last number received).
// Resend requests are asked only for numbers inside that window, each once while it waits, and
// the acknowledgements and requests waiting on a connection stay below MAX_ACKS_PENDING and
// MAX_RESEND_REQUESTS_PENDING (what does not fit is asked for or acknowledged by a later piece).
// A split message being put back together holds only the pieces that came (one PIECE_SIZE slot
// each, laid out whole once the last one is in), and all the incomplete messages of a connection
// hold at most MAX_INCOMPLETE_BYTES: to keep a piece past that, the incomplete unreliable messages
// begun earliest are dropped; a reliable piece that finds no room is neither kept nor acknowledged
// (the sender brings it again), except the last piece of a message (which gives the room back) and
// the one the channel's stream waits for, up to INCOMPLETE_CEILING. An unreliable split
// message that can no longer complete is dropped: on a newest-only channel once a number it misses
// has been passed, on an unreliable channel once pieces RECEIVE_WINDOW numbers further on arrive.
// Every drop is reported. The messages that wait (behind a missing number, or for a missing piece)
// and the channels the peer's datagrams added hold at most MAX_WAITING_BYTES on a connection, at every
// step of a datagram: its channels are made, and each of its pieces kept, only when what they take
// stays within the bound. The first step that would pass it takes nothing (the datagram's channels are
// not made, the piece is not kept) and loses the connection there: closed at once with a report, and
// nothing more from the peer applied. A lost connection gives back at once what it held (every channel but channel 0, which carries
// the last datagram that tells the peer, with what they received and their queues); its state, figures
// and statistics stay readable until it is destroyed.
//
// Queues: the send queue, the list of sent pieces and the acknowledgement and request lists give
// up their front in constant time, so a long stream costs the same per message as a short one; a
// channel's received messages are found by their sequence number without a walk of the list. What is
// ready to be read is kept apart from what waits (ReadyOrder, ReadyChannels), so a read costs what it
// hands out, however much waits behind missing numbers. A piece costs the same however many
// incomplete split messages wait: the one to give way is the first of the connection's order of
// beginning, and the ones a piece leaves unable to complete are a range of their channel's indexes
// (by first number, by lowest missing number), found without a look at the others.
// What a channel's received messages took is given back as they go: its index of numbers is made
// smaller once it holds less than a quarter of its buckets, and a queue that held more than
// QUEUE_KEPT entries is made anew once it is empty, so a channel emptied after a burst keeps next to
// nothing: what a connection holds for its peer is what MAX_WAITING_BYTES counts.
//
// The congestion window's per-tick allowances are process-wide: connections whose tick counts are
// equal share them. Main thread only; the UDP connection holds the reliable-UDP lock around its calls.

#include <bitset>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/qfudp/cordwire.h"

class UDPSocketClass;

struct CordMessage {
  int64_t SentTime = 0;  // milliseconds since 1970; 0 = never sent, or asked for again
  // Sending, on a channel that resends until acknowledged: when the piece first left (milliseconds
  // since 1970), 0 before; it waits for its acknowledgement from then on.
  int64_t FirstSentTime = 0;
  int SendCount = 0;
  int PieceLength = 0;
  int TotalLength = 0;
  int Priority = 0;
  uint32_t Sequence = 0;
  std::vector<uint8_t> Data;
  // Receiving a split message: per piece, 0 while missing, else 1 + the slot of Data that holds it
  // (slots in the order the pieces came) until the message is complete and laid out whole.
  std::vector<uint8_t> PieceMap;
  int64_t ArrivalTime = 0;  // receiving: seconds; 0 while the first piece is missing
  int Held = 0;             // receiving: bytes of the slots while the split message is incomplete
  uint8_t PieceIndex = 0;
  uint8_t Flags = 0;  // bit 0 part of a split message, bit 1 first message written on the channel
  bool Ready = false;  // receiving: in its channel's ReadyOrder, to be handed out
  bool Tracked = false;  // receiving: an incomplete split message that may give way (CordIncomplete)
  // What the message counts against its connection's bounds: received, in WaitingBytes; queued or
  // sent and not yet acknowledged, in OutgoingBytes.
  int Charge = 0;
};

// Resend requests waiting on a channel, by the low bits of their number: RECEIVE_WINDOW numbers in a
// row never share them.
constexpr int RESEND_SLOTS = 1024;

struct CordChannel;
// The incomplete split messages of a connection that may give way (those of channels that are not
// reliable), in the order they were begun: the oldest is the first.
struct CordBegun {
  CordChannel* Channel = nullptr;
  std::list<CordMessage>::iterator Message;
};
using CordBegunList = std::list<CordBegun>;
// Such a message in its channel's indexes.
struct CordIncomplete {
  std::list<CordMessage>::iterator Message;
  CordBegunList::iterator Begun;
  std::multimap<uint32_t, uint32_t>::iterator Missing;  // its entry in the channel's IncompleteMissing
  uint32_t Lowest = 0;                                  // the index of the lowest piece it misses
};

struct CordChannel {
  int Kind = 0;
  int64_t LastActive = 0;  // seconds
  uint32_t NextSendSequence = 0;
  int Priority = 0;
  std::deque<CordMessage> SendQueue;
  // How many messages of SendQueue have each priority: the first message of the highest one ends the
  // search of the queue.
  std::map<int, int> QueuedPriorities;
  std::deque<CordMessage> SentList;
  int WrittenCount = 0;
  uint32_t NextDeliverSequence = 0;
  uint32_t NextExpectedSequence = 0;
  uint32_t NextUnreliableSequence = 0;
  uint32_t LastReceivedSequence = 0;
  std::list<CordMessage> ReceiveList;
  // The messages of ReceiveList by sequence number (each number is there at most once).
  std::unordered_map<uint32_t, std::list<CordMessage>::iterator> ReceiveIndex;
  // The whole messages of ReceiveList that read hands out, in their order: a reliable channel's as
  // NextDeliverSequence reaches them (it counts what has been passed on to this order), another
  // channel's as they become whole. The rest of ReceiveList waits: behind a missing number, or for
  // a missing piece.
  std::deque<std::list<CordMessage>::iterator> ReadyOrder;
  // The incomplete split messages that may give way, by their first number, and their first numbers
  // by the lowest number each misses: the ones a piece leaves unable to complete lie in one range of
  // numbers of the one or the other.
  std::map<uint32_t, CordIncomplete> Incomplete;
  std::multimap<uint32_t, uint32_t> IncompleteMissing;
  std::deque<uint32_t> AckList;
  std::deque<uint32_t> ResendRequestList;
  // The most entries ReadyOrder, AckList and ResendRequestList held since each was last made anew.
  uint32_t ReadyPeak = 0;
  uint32_t AckPeak = 0;
  uint32_t RequestPeak = 0;
  std::bitset<RESEND_SLOTS> Requested;  // slot of each number in ResendRequestList
  int Index = 0;
  bool ClosePending = true;
  // Opened by openc and not yet freed (a peer's piece on a free channel makes it active, not opened).
  bool Opened = false;
};

class FlowControlClass {
 public:
  // A window below 0 counts as 0. Window stays within 0 .. MaxWindow whatever the losses and
  // acknowledgements, and a loss never makes it larger (also when another connection's loss took
  // this tick's allowance, or when the window is below the floor a time-out leaves).
  FlowControlClass(int max_window, int64_t now_ms) : MaxWindow(max_window > 0 ? max_window : 0), SecondStart(now_ms) {}

  void Tick(int64_t now_ms);
  bool Can_Send(uint32_t channel, int length, int send_count, int64_t now_ms);
  void Acknowledged(int length);
  void Sample(int ms);
  void Loss(bool timeout);

  int Window = 200;
  int SecondWindow = 0x0FFFFFFF;
  int Threshold = 0x7FFFFFFF;
  int MaxWindow;
  int InFlight = 0;
  int RateLimit = 0x0FFFFFFF;
  int64_t TickStart = 0;
  int TickCount = 0;
  int SmoothedRtt = 300;
  int LastMaxInFlight = 0;
  int MaxInFlight = 0;
  int64_t SecondStart;
  int LastSecondBytes = 0;
  int SecondBytes = 0;
};
// Starts the process-wide per-tick allowances over (tests).
void Reset_Flow_Allowances();

struct CordStatistics {
  int MessagesSent = 0;
  int DatagramsReceived = 0;
  int BytesSent = 0;
  int BytesRead = 0;
  int Resends = 0;
  int DuplicateAcks = 0;
  int Window = 0;  // min(Window, SecondWindow, MaxWindow)
  int InFlight = 0;
  int SmoothedRtt = 0;
  int LossFigure = 0;  // (peer's + own) / 2
  int SecondsSinceReceive = 0;
};

// Work a connection has done on the receiving side, in steps rather than time: the messages and
// channels its reads looked at, the numbers the gap walks of reliable pieces went over, and the
// incomplete split messages looked at to find the oldest or the ones that can no longer complete.
struct CordWork {
  int64_t ReadSteps = 0;
  int64_t GapSteps = 0;
  int64_t IncompleteSteps = 0;
};

class CordCon {
 public:
  static constexpr int START_CHANNELS = 64;
  static constexpr int MAX_CHANNELS = 1024;
  static constexpr int SEQUENCE_REACH = 1000;
  static constexpr int RECEIVE_WINDOW = SEQUENCE_REACH;
  static constexpr int MAX_ACKS_PENDING = static_cast<int>(cord::DEFAULT_WINDOW);
  static constexpr int MAX_RESEND_REQUESTS_PENDING = static_cast<int>(cord::DEFAULT_WINDOW);
  // What the incomplete split messages of a connection may hold: the receive window's pieces.
  static constexpr int MAX_INCOMPLETE_BYTES = RECEIVE_WINDOW * cord::PIECE_SIZE;
  // Past it, only a piece that completes its message, or one a reliable stream waits for while the
  // messages hold less than this, is kept.
  static constexpr int INCOMPLETE_CEILING = 2 * MAX_INCOMPLETE_BYTES;
  // What a received message that waits counts for its bookkeeping (its list and index entries and
  // heap blocks), on top of its bytes.
  static constexpr int RECEIVED_MESSAGE_COST = 256;
  // What the received messages of a connection that are not ready to be read may hold, counted as
  // the blocks of their bytes (an incomplete split message's slots and its map of pieces too) and
  // RECEIVED_MESSAGE_COST each, together with the channels the peer's datagrams added beyond
  // START_CHANNELS (CHANNEL_COST each, 3.9 MB for all of them). A reliable channel keeps at most
  // RECEIVE_WINDOW numbers behind its first missing one; with the sender's pieces of 200 bytes a full
  // window counts 456,000 bytes, so the bound takes a full window on each of 18 channels at once, or
  // 3.7 MB of such pieces: nearly a minute of a sender at the UDP connection's rate limit of 64 KB a
  // second, behind gaps that stay open while every pump asks for them again and the sender's own
  // timer (at most 6 s) resends them. A legitimate session does not come near; a peer that passes it
  // loses the connection.
  static constexpr int MAX_WAITING_BYTES = 8 << 20;
  // What the indexes of an incomplete split message that may give way take (CordIncomplete), on top of
  // RECEIVED_MESSAGE_COST.
  static constexpr int INCOMPLETE_INDEX_COST = 192;
  // The entries a queue of a channel may have held and be kept as it is once empty (a block's worth).
  static constexpr uint32_t QUEUE_KEPT = 64;
  // What a channel takes while it exists, empty: the object and the first blocks of its queues.
  static constexpr int CHANNEL_COST = 4096;
  static constexpr int IDLE_SECONDS = 90;
  static constexpr int STALL_SECONDS = 45;
  // What waits for the peer: the pieces queued and those sent and not yet acknowledged, each counted as
  // its bytes and QUEUED_MESSAGE_COST, with the channels openc added beyond START_CHANNELS (CHANNEL_COST
  // each, 3.9 MB for all it may add). A peer acknowledges within its acknowledgement time and what it
  // misses is resent within 6 s: a session's client keeps some tens of kilobytes waiting, a server that
  // sends as fast as its window lets it under a megabyte, and the bound is eight times that. A write (or
  // an open) that would take the connection past it loses the connection, as the stream transport
  // closes past its own bound.
  static constexpr int MAX_OUTGOING_BYTES = 8 << 20;
  // What a queued piece counts for its bookkeeping (its entry in the queue, its heap block's header and
  // its priority's entry), on top of its bytes.
  static constexpr int QUEUED_MESSAGE_COST = 256;
  // What a message of so many bytes counts against MAX_OUTGOING_BYTES from its write until its last
  // piece is acknowledged: its bytes and QUEUED_MESSAGE_COST for each of its pieces. A writer that
  // writes only while this fits the room left never passes the bound.
  static constexpr int Outgoing_Charge(int length) {
    return length + (length + cord::PIECE_SIZE - 1) / cord::PIECE_SIZE * QUEUED_MESSAGE_COST;
  }
  // The longest a sent piece that is resent until acknowledged (a reliable channel's, and the close
  // message) waits for its acknowledgement: as long as a silent peer is given, so that a connection
  // whose datagrams still come (the silence rule never ends it) but whose piece goes unacknowledged
  // that long is lost. A stalled process (STALL_SECONDS) starts the wait again, as it does the silence.
  static constexpr int ACK_WAIT_SECONDS = IDLE_SECONDS;
  static constexpr int KEEP_ALIVE_SECONDS = 5;
  static constexpr int MAX_CUMULATIVE_ACKS = 8;
  static constexpr int MAX_RESEND_REQUESTS = 32;

  CordCon(uint32_t address, uint16_t port, uint16_t connection_number, int32_t listen_key, bool is_server,
          UDPSocketClass* socket, int window, uint64_t key);
  ~CordCon();
  CordCon(const CordCon&) = delete;
  CordCon& operator=(const CordCon&) = delete;

  // Makes the process's pool of channels now: an owner of connections that lives to the process's
  // exit calls it before it is made itself, so that the pool outlives the connections it ends with.
  static void Prepare_Channel_Pool();

  int openc(int kind, int priority);
  void Close_Channel(int index);
  bool write(int channel, int length, const uint8_t* bytes, int priority);
  bool Is_Closed() const { return Socket == nullptr || CloseState == 4; }
  CordStatistics Get_Statistics() const;
  int Queued_Message_Count() const;
  void pumpInternal(int64_t now_ms);

  bool handlePacket(uint8_t* datagram, int length);
  bool examinePacket(const uint8_t* datagram, int length, cord::DatagramView* view);
  // One message: its channel and length. *length comes in as the destination's capacity and goes
  // out as the message's length; a message longer than the capacity is dropped with a report. With a
  // null destination nothing is copied. peek leaves the message queued.
  bool read(int* channel, int* length, uint8_t* destination, bool peek);
  bool pump(int64_t now_ms);
  bool close(bool discard);
  void pumpClose(int64_t now_ms);

  uint32_t Get_Address() const { return Address; }
  uint16_t Get_Port() const { return Port; }
  void Set_Port(uint16_t port) { Port = port; }
  uint16_t Get_Connection_Number() const { return ConnectionNumber; }
  int32_t Get_Listen_Key() const { return ListenKey; }
  UDPSocketClass* Get_Socket() const { return Socket; }
  uint16_t Get_Server_Number() const { return ServerNumber; }
  void Set_Server_Number(uint16_t number) { ServerNumber = number; }
  uint64_t Get_Connection_Key() const { return ConnectionKey; }
  bool Is_Server() const { return IsServer; }
  int Get_Close_State() const { return CloseState; }
  int64_t Get_Last_Receive_Time() const { return LastReceiveTime; }
  void Set_Last_Receive_Time(int64_t seconds) { LastReceiveTime = seconds; }
  FlowControlClass& Get_Flow() { return Flow; }
  int Get_Open_Channel_Count() const { return OpenChannelCount; }
  int Get_Channel_Count() const { return static_cast<int>(Channels.size()); }
  const CordChannel* Peek_Channel(int index) const;
  int Get_Unsent_Count() const { return UnsentCount; }
  int Get_Acks_Pending() const { return AcksPending; }
  int Get_Resend_Requests_Pending() const { return ResendRequestsPending; }
  int Get_Incomplete_Bytes() const { return IncompleteBytes; }
  int Get_Waiting_Bytes() const { return WaitingBytes; }
  // What counts against MAX_WAITING_BYTES: the waiting messages and the channels the peer added.
  int Get_Counted_Bytes() const { return WaitingBytes + AddedChannelBytes; }
  // The most Get_Counted_Bytes has been at any step.
  int Get_Counted_Peak() const { return CountedPeak; }
  // What counts against MAX_OUTGOING_BYTES: the messages queued or awaiting acknowledgement and the
  // channels openc added.
  int Get_Outgoing_Bytes() const { return OutgoingBytes + OpenedChannelBytes; }
  int Get_Opened_Channel_Bytes() const { return OpenedChannelBytes; }
  // The sent pieces that wait for their acknowledgement (resent until it comes).
  int Get_Awaited_Count() const { return static_cast<int>(AckWaits.size()); }
  // Closed at once as a bound was passed: what the peer's datagrams would have it hold passed
  // MAX_WAITING_BYTES, or what waits to be sent or acknowledged MAX_OUTGOING_BYTES, or a piece waited
  // ACK_WAIT_SECONDS for its acknowledgement.
  bool Is_Lost() const { return Lost; }
  uint32_t Get_Loss_Figure() const { return LossFigure; }
  int Get_Datagrams_Sent() const { return DatagramsSent; }
  const CordWork& Get_Work() const { return Work; }

 private:
  CordChannel* New_Channel(int index);
  void Reset_Channel(CordChannel* channel, int64_t now_s);
  // The channels up to the index, made by eights for the peer: false, with none made, when they would
  // take the connection past MAX_WAITING_BYTES.
  bool Grow_Channels(uint32_t index);
  // Whether the connection may take so many bytes more for its peer within MAX_WAITING_BYTES.
  bool Can_Hold(int bytes) const { return bytes <= MAX_WAITING_BYTES - Get_Counted_Bytes(); }
  // ReadyOrder: a whole message joins it; a reliable channel passes on what NextDeliverSequence reaches.
  void Make_Ready(CordChannel* channel, std::list<CordMessage>::iterator message);
  void Advance_Ready(CordChannel* channel);
  void Leave_Ready(CordChannel* channel);
  void Queue_Empty_Message(int64_t now_s);
  struct Choice {
    CordChannel* Channel = nullptr;
    bool Resend = false;
    int Index = 0;
  };
  bool getHighestPriorityMessage(int64_t limit_ms, int64_t now_ms, Choice* choice);
  void buildHeader(std::vector<uint8_t>& datagram);
  void Finish_Datagram(std::vector<uint8_t>& datagram);
  void Remove_Expired(int64_t now_ms);
  void Apply_Ack(const cord::AckEntry& entry, int64_t now_ms);
  // 0, or what keeping the piece would take when that passes MAX_WAITING_BYTES: nothing of it is kept
  // then, and the connection is to be lost.
  int Apply_Piece(const cord::PieceView& piece, const uint8_t* datagram, int64_t now_s);
  void Fill_Piece(CordChannel* channel, CordMessage& message, const cord::PieceView& piece, const uint8_t* payload,
                  int64_t now_s, uint32_t first);
  // Incomplete split messages: room for one more piece (false: none, the piece is not kept), a drop
  // with its placeholders, and the ones that can no longer complete.
  bool Room_For_Piece(bool waited_for, bool completes, const CordMessage* keep);
  void Drop_Incomplete(CordChannel* channel, std::list<CordMessage>::iterator message, const char* why);
  void Drop_Stale_Incomplete(CordChannel* channel, uint32_t sequence);
  // The incomplete messages that may give way: one joins the order and the indexes, its lowest
  // missing piece follows the pieces that come, and it leaves once whole or erased.
  void Track_Incomplete(CordChannel* channel, std::list<CordMessage>::iterator message);
  void Note_Filled(CordChannel* channel, CordMessage& message);
  void Untrack_Incomplete(CordChannel* channel, CordMessage& message);
  void Forget_Received(CordChannel* channel);
  // WaitingBytes: a message's charge follows it as it is stored, filled, made ready and erased.
  void Recharge(CordMessage& message);
  // The peer broke the bounds of the protocol (the caller has reported how): the connection is closed
  // at once, what it holds given back.
  void Lose_Connection();
  // What the peer made the receiving side hold would pass MAX_WAITING_BYTES by `more`.
  void Lose_For_Waiting(int more);
  // Whether so many bytes more may wait for the peer within MAX_OUTGOING_BYTES; when not, the
  // connection is lost with a report of what waits.
  bool Hold_For_Peer(int bytes);
  // What the link carried since the connection opened, for the report of a loss: the bytes acknowledged
  // of those sent and resent, the datagrams that came, and when the last acknowledgement came.
  std::string Describe_Link(int64_t now_ms) const;
  void Queue_Message(CordChannel* channel, CordMessage message);
  void Unqueue_Message(CordChannel* channel, const CordMessage& message);
  // A queued or sent message leaves: what it counted in OutgoingBytes, and its wait for acknowledgement.
  void Drop_Outgoing(const CordMessage& message);
  // Drops every message this side queued, on every channel, and what it owes the peer.
  void Discard_Queues();
  // The channel's acknowledgements and resend requests leave it, and the connection's counts of them.
  void Drop_Owed(CordChannel* channel);
  // ReceiveList with its index.
  std::list<CordMessage>::iterator Find_Received(CordChannel* channel, uint32_t sequence);
  std::list<CordMessage>::iterator Append_Received(CordChannel* channel, CordMessage message);
  std::list<CordMessage>::iterator Erase_Received(CordChannel* channel, std::list<CordMessage>::iterator at);
  // False when the connection's requests are full and the number is not asked for.
  bool Request_Resend(CordChannel* channel, uint32_t sequence);

  uint32_t Address;
  uint16_t Port;
  uint16_t ConnectionNumber;
  int32_t ListenKey;
  UDPSocketClass* Socket;
  uint16_t ServerNumber = 0;
  uint64_t ConnectionKey;
  int OpenChannelCount = 0;
  std::vector<CordChannel*> Channels;
  std::vector<CordChannel*> ActiveChannels;
  std::deque<CordChannel*> ReadyChannels;  // the channels whose ReadyOrder is not empty
  int UnsentCount = 0;
  int AcksPending = 0;
  int ResendRequestsPending = 0;
  int IncompleteBytes = 0;
  int WaitingBytes = 0;
  int AddedChannelBytes = 0;  // CHANNEL_COST for each channel the peer's datagrams added
  int CountedPeak = 0;
  int OutgoingBytes = 0;       // the Charge of every message queued or awaiting acknowledgement
  int OpenedChannelBytes = 0;  // CHANNEL_COST for each channel openc added
  // FirstSentTime of every sent piece that waits for its acknowledgement: the first is the oldest.
  std::multiset<int64_t> AckWaits;
  int64_t AckWaitFloor = 0;  // milliseconds; a stalled process counts the waits from here
  int64_t OpenTime;          // milliseconds; when the connection was made
  int64_t LastAckTime = 0;   // milliseconds; when an acknowledgement last took a sent piece, 0 before
  bool Lost = false;  // closed at once as a bound was passed: nothing more from the peer is applied
  CordBegunList IncompleteOrder;
  FlowControlClass Flow;
  int BytesSent = 0;
  int BytesResent = 0;
  int BytesRead = 0;
  int BytesAcked = 0;
  int Resends = 0;
  int DuplicateAcks = 0;
  int MessagesSent = 0;
  int DatagramsReceived = 0;
  int DatagramsSent = 0;
  uint32_t LossFigure = 0;
  uint32_t PeerLossFigure = 0;
  int ExpireCountdown = 0;
  int64_t LastSendTime = 0;
  int64_t LastReceiveTime;
  int64_t LastPumpTime;
  int CloseState = 0;
  uint32_t CloseSequence = 0;
  bool IsServer;
  CordWork Work;
};
