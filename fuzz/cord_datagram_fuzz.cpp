// Fuzz entry for the reliable-UDP datagrams as a peer sends them: the input is one datagram, handed
// to every reader (each checks its own kind), to a connection (number 0x4242, with and without a
// connection key) that applies it and hands out what it completed, and also read as a server's
// private-key file (a key that reads has its public half and its primes in order).
// Properties: a handshake datagram that reads writes back to bytes that read to the same values; a
// data datagram that parses has pieces and entries inside its bytes, and its payloads cover the
// datagram to its end; ciphering twice restores the bytes; a datagram a connection refuses is left
// as it came; a message read out fits the capacity given.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_qfudp (and what it brings).

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The connections live for the whole run, as a server's do, so state carries from input to input.
CordCon& Receiver(bool keyed) {
  static UDPSocketClass socket;  // never bound: nothing is sent
  static CordCon plain(0x7F000001, 3755, 0x4242, 1, true, &socket, 0x4000, 0);
  static CordCon ciphered(0x7F000001, 3755, 0x4242, 1, true, &socket, 0x4000, 0x0807060504030201ull);
  return keyed ? ciphered : plain;
}

void Apply(CordCon& receiver, const uint8_t* data, int size) {
  if (size <= 0 || size > cord::MAX_DATAGRAM) return;
  std::vector<uint8_t> copy(data, data + size);
  if (!receiver.handlePacket(copy.data(), size) && std::memcmp(copy.data(), data, size_t(size)) != 0) Broken();
  uint8_t buffer[1000];
  for (int i = 0; i < 64; ++i) {
    int channel = -1;
    int length = static_cast<int>(sizeof buffer);
    if (!receiver.read(&channel, &length, buffer, false)) break;
    if (length > static_cast<int>(sizeof buffer)) Broken();
  }
  if (receiver.Get_Channel_Count() > CordCon::MAX_CHANNELS) Broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const DebugReportCallback previous_reports = Set_Debug_Report_Callback(&Quiet);
  const int n = static_cast<int>(size);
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
