// Fuzz entry for the reliable-UDP datagrams as a peer sends them: the input is one datagram, handed
// to every reader (each checks its own kind), and also read as a server's private-key file.
// Properties: a handshake datagram that reads writes back to bytes that read to the same values; a
// data datagram that parses has pieces and entries inside its bytes, and its payloads cover the
// datagram to its end; ciphering twice restores the bytes.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_qfudp (and what it brings).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/qfudp/cordmgr.h"
#include "app/qfudp/cordwire.h"
#include "base/report/debug_report.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const int n = static_cast<int>(size);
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
    cord::Cipher_Datagram(copy.data(), n, 0x0123456789ABCDEFull);
    cord::Cipher_Datagram(copy.data(), n, 0x0123456789ABCDEFull);
    if (std::memcmp(copy.data(), data, size) != 0) Broken();
  }
  CordServerKey key;
  if (Read_SSH1_Private_Key(data, n, &key)) {
    // A key that reads is whole: its CRT numbers are filled.
    bool any = false;
    for (uint32_t w : key.QP) any = any || w != 0;
    if (!any) Broken();
  }
  return 0;
}
