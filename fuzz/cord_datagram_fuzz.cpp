// Fuzz entry for the reliable-UDP datagrams as a peer sends them. The first byte chooses how the rest
// is taken:
//   bit 0 clear  the rest is one datagram as it came off the wire: handed to every reader (each checks
//                its own kind), to a connection (number 0x4242, with and without a connection key)
//                that applies it and hands out what it completed, and also read as a server's
//                private-key file (a key that reads has its public half and its primes in order);
//   bit 0 set    the rest is a data datagram in the clear as a peer builds it: its kind and
//                connection number are set to the connections', its checksum is computed and, for
//                the keyed connection, it is ciphered with the connection's key and its own
//                sequence number, so that it passes the checks a stranger cannot and reaches the
//                acknowledgements, pieces, gaps and closing of the connections;
//   bit 1 set    each connection first writes the rest as a message on the channel it opened, so that
//                the peer's acknowledgements and requests find what it sent.
// The connections live for the whole run, as a server's do, so state carries from input to input; each
// opens one channel when it is made, as a server does for its session, and never closes it; a
// connection that has closed (the peer closed it, or broke its bounds and lost it) is made anew.
// Properties: a handshake datagram that reads writes back to bytes that read to the same values; a
// data datagram that parses has pieces and entries inside its bytes, and its payloads cover the
// datagram to its end; ciphering twice restores the bytes; a datagram a connection refuses is left
// as it came; a message read out fits the capacity given; a connection keeps its channels, its
// waiting acknowledgements, its resend requests, the pieces of its incomplete split messages and the
// messages waiting behind missing numbers (with the channels the peer added) within their bounds, the
// last at every step of a datagram, not only once it is applied; a connection lost for passing that
// bound holds nothing more than its channel 0 and sends nothing after its last datagram; what a
// connection counts as owed to the peer is what its channels in use carry; the channels it counts as
// open are the one it opened (none once lost), whatever channels the peer's pieces make active; what
// it counts as waiting for the peer is what its queues and lists of sent pieces hold, within
// MAX_OUTGOING_BYTES, and the pieces it counts as awaiting acknowledgement are those sent pieces; a
// datagram built as a peer builds it deciphers to bytes whose checksum holds.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_qfudp (and what it brings).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/qfudp/cordcon.h"
#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "base/report/debug_report.h"
#include "libs/qfonline/wnet/udpsock.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

template <class T, class Reader, class Writer>
void Round_Trip(const uint8_t* data, int size, Reader read, Writer write) {
  T first;
  if (!read(data, size, &first)) return;
  const std::vector<uint8_t> again = write(first);
  T second;
  if (!read(again.data(), static_cast<int>(again.size()), &second)) Broken();
  if (write(second) != again) Broken();
}

int Quiet(int, const char*) { return 0; }

// The channel each connection opens when it is made (a server's first).
constexpr int OPENED_CHANNEL = 2;

CordCon& Receiver(bool keyed) {
  static UDPSocketClass socket;  // never bound: nothing is sent
  // The channel pool outlives the connections that give their channels back to it at exit.
  [[maybe_unused]] static const bool pool_first = (CordCon::Prepare_Channel_Pool(), true);
  static std::unique_ptr<CordCon> plain;
  static std::unique_ptr<CordCon> ciphered;
  std::unique_ptr<CordCon>& receiver = keyed ? ciphered : plain;
  if (receiver == nullptr || receiver->Is_Closed()) {
    receiver = std::make_unique<CordCon>(0x7F000001, 3755, 0x4242, 1, true, &socket, 0x4000,
                                         keyed ? 0x0807060504030201ull : 0);
    if (receiver->openc(3, 0) != OPENED_CHANNEL) Broken();
  }
  return *receiver;
}

// What the connection counts against its own figures: the channels open (the one it opened, until it
// is lost) and what waits for the peer (its queues and sent pieces, and the channels openc added).
void Check_Counts(const CordCon& receiver) {
  if (receiver.Get_Open_Channel_Count() != (receiver.Is_Lost() ? 0 : 1)) Broken();
  long long waiting = receiver.Get_Opened_Channel_Bytes();
  int awaited = 0;
  for (int i = 0; i < receiver.Get_Channel_Count(); ++i) {
    const CordChannel* channel = receiver.Peek_Channel(i);
    for (const CordMessage& m : channel->SendQueue) waiting += m.Charge;
    for (const CordMessage& m : channel->SentList) {
      waiting += m.Charge;
      awaited += m.FirstSentTime != 0 ? 1 : 0;
    }
  }
  if (waiting != receiver.Get_Outgoing_Bytes() || awaited != receiver.Get_Awaited_Count()) Broken();
  if (receiver.Get_Outgoing_Bytes() > CordCon::MAX_OUTGOING_BYTES) Broken();
}

void Apply(CordCon& receiver, const uint8_t* data, int size) {
  if (size <= 0 || size > cord::MAX_DATAGRAM) return;
  std::vector<uint8_t> copy(data, data + size);
  if (!receiver.handlePacket(copy.data(), size) && std::memcmp(copy.data(), data, size_t(size)) != 0) Broken();
  Check_Counts(receiver);
  uint8_t buffer[1000];
  for (int i = 0; i < 64; ++i) {
    int channel = -1;
    int length = static_cast<int>(sizeof buffer);
    if (!receiver.read(&channel, &length, buffer, false)) break;
    if (length > static_cast<int>(sizeof buffer)) Broken();
  }
  if (receiver.Get_Channel_Count() > CordCon::MAX_CHANNELS) Broken();
  if (receiver.Get_Acks_Pending() > CordCon::MAX_ACKS_PENDING) Broken();
  if (receiver.Get_Resend_Requests_Pending() > CordCon::MAX_RESEND_REQUESTS_PENDING) Broken();
  if (receiver.Get_Incomplete_Bytes() < 0 ||
      receiver.Get_Incomplete_Bytes() > CordCon::INCOMPLETE_CEILING + cord::PIECE_SIZE)
    Broken();
  if (receiver.Get_Waiting_Bytes() < 0 || receiver.Get_Counted_Bytes() > CordCon::MAX_WAITING_BYTES) Broken();
  // The highest the count reached at any step of the datagrams so far, channels made and pieces kept.
  if (receiver.Get_Counted_Peak() > CordCon::MAX_WAITING_BYTES) Broken();
  if (receiver.Is_Lost() &&
      (receiver.Get_Channel_Count() != 1 || receiver.Get_Counted_Bytes() != 0 || receiver.Get_Waiting_Bytes() != 0 ||
       receiver.Get_Incomplete_Bytes() != 0 || receiver.Get_Acks_Pending() != 0 ||
       receiver.Get_Resend_Requests_Pending() != 0))
    Broken();
  // The connection answers: what it owes goes out (to a socket that sends nowhere).
  receiver.pump(cord::Now_Ms());
  Check_Counts(receiver);
  if (receiver.Get_Acks_Pending() < 0 || receiver.Get_Resend_Requests_Pending() < 0) Broken();
  // What it counts as owed is what its channels in use carry (only those send it); a free channel,
  // never active or freed, carries nothing.
  int acks = 0;
  int requests = 0;
  for (int i = 0; i < receiver.Get_Channel_Count(); ++i) {
    const CordChannel* channel = receiver.Peek_Channel(i);
    if (channel->Kind == 0 && (!channel->AckList.empty() || !channel->ResendRequestList.empty())) Broken();
    acks += static_cast<int>(channel->AckList.size());
    requests += static_cast<int>(channel->ResendRequestList.size());
  }
  if (acks != receiver.Get_Acks_Pending() || requests != receiver.Get_Resend_Requests_Pending()) Broken();
  // A lost connection has sent its last datagram: a pump after it sends nothing more.
  if (receiver.Is_Lost()) {
    const int sent = receiver.Get_Datagrams_Sent();
    receiver.pump(cord::Now_Ms());
    if (receiver.Get_Datagrams_Sent() != sent) Broken();
    Check_Counts(receiver);
  }
}

// The connection writes the bytes on the channel it opened (refused once it has closed).
void Write(CordCon& receiver, const uint8_t* data, int size) {
  receiver.write(OPENED_CHANNEL, size, data, 0);
  Check_Counts(receiver);
}

// A data datagram as a peer builds it for the connection: kind, connection number, checksum and cipher.
void Apply_As_Peer(CordCon& receiver, const uint8_t* data, int size) {
  if (size < cord::MIN_DATAGRAM || size > cord::MAX_DATAGRAM) return;
  std::vector<uint8_t> d(data, data + size);
  d[0] = cord::KIND_DATA_FROM_CLIENT;
  d[1] = static_cast<uint8_t>(receiver.Get_Connection_Number() >> 8);
  d[2] = static_cast<uint8_t>(receiver.Get_Connection_Number());
  cord::Set_Header_CRC(d.data(), size);
  cord::Encrypt_Data(d.data(), size, receiver.Get_Connection_Key());
  // What the connection will see once it deciphers the datagram passes the checksum.
  std::vector<uint8_t> check = d;
  cord::Encrypt_Data(check.data(), size, receiver.Get_Connection_Key());
  if (!cord::Check_Checksum(check.data(), size)) Broken();
  Apply(receiver, d.data(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
  if (input_size < 1 || input_size > 4096) return 0;
  const DebugReportCallback previous_reports = Set_Debug_Report_Callback(&Quiet);
  const uint8_t mode = input[0];
  const uint8_t* data = input + 1;
  const size_t size = input_size - 1;
  const int n = static_cast<int>(size);
  if ((mode & 2) != 0) {
    Write(Receiver(false), data, n);
    Write(Receiver(true), data, n);
  }
  if ((mode & 1) != 0) {
    Apply_As_Peer(Receiver(false), data, n);
    Apply_As_Peer(Receiver(true), data, n);
    Set_Debug_Report_Callback(previous_reports);
    return 0;
  }
  Apply(Receiver(false), data, n);
  Apply(Receiver(true), data, n);
  Round_Trip<cord::HandshakeSYN1>(data, n, cord::Read_SYN1, cord::Write_SYN1);
  Round_Trip<cord::HandshakeACK1>(data, n, cord::Read_ACK1, cord::Write_ACK1);
  Round_Trip<cord::HandshakeSYN2>(data, n, cord::Read_SYN2, cord::Write_SYN2);
  Round_Trip<cord::HandshakeACK2>(data, n, cord::Read_ACK2, cord::Write_ACK2);
  Round_Trip<cord::GoAwayNotice>(data, n, cord::Read_Go_Away, cord::Write_Go_Away);

  std::vector<uint8_t> copy(data, data + size);
  cord::DatagramView view;
  if (cord::Parse_Datagram(copy.data(), n, &view)) {
    int end = 0;
    for (const cord::PieceView& piece : view.Pieces) {
      if (piece.PayloadOffset < 0 || piece.PayloadOffset + piece.PayloadLength > n) Broken();
      end = piece.PayloadOffset + piece.PayloadLength;
    }
    if (!view.Pieces.empty() && end != n) Broken();
    if (view.Acks.size() > cord::MAX_ACK_ENTRIES) Broken();
  }
  if (n >= 5) {
    cord::Encrypt_Data(copy.data(), n, 0x0123456789ABCDEFull);
    cord::Encrypt_Data(copy.data(), n, 0x0123456789ABCDEFull);
    if (std::memcmp(copy.data(), data, size) != 0) Broken();
  }
  CordServerKey key;
  if (Read_SSH1_Private_Key(data, n, &key)) {
    // A key that reads is whole: its public half is there and its primes are in order.
    bool n_set = false, e_set = false;
    for (int i = 0; i < cord::NUMBER_WORDS; ++i) {
      n_set = n_set || key.N[i] != 0;
      e_set = e_set || key.E[i] != 0;
    }
    if (!n_set || !e_set) Broken();
    for (int i = cord::NUMBER_WORDS - 1; i >= 0; --i) {
      if (key.P[i] == key.Q[i]) continue;
      if (key.P[i] < key.Q[i]) Broken();
      break;
    }
  }
  Set_Debug_Report_Callback(previous_reports);
  return 0;
}
