// Fuzz entry for the bytes a TCP peer sends: the key exchange and the ciphered stream after it.
//
// The first byte chooses the side and the pieces: bit 0 set reads the input as a peer's first bytes to
// a client (the public-key message, then the message stream ciphered with the connection key); clear,
// as a client's reply to a listener (the encrypted connection key). Bit 1 turns encryption off on the
// client side. The other bits choose how the bytes arrive in pieces. The random source is fixed, so the
// client's connection key is always 0x0807060504030201 (8 bytes counting from 1).
// Properties: the readers never take more than arrived; a message once complete stays complete with
// the same length as more bytes arrive; the client's reply reads back to the integer it holds; every
// framed message builds again. The listener side decrypts with a small key pair made at start-up, and
// the key it finds encrypts back to the integer that was sent.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_transports (and what it brings).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Qflib/entropy.h"
#include "Qflib/mpint.h"
#include "Qflib/rc4.h"
#include "app/Common/tcpconn.h"
#include "app/Packets/packet_session.h"
#include "base/report/debug_report.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

int Quiet(int, const char*) { return 0; }

uint8_t g_next = 1;
bool Counting_Random(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) out[i] = g_next++;
  return true;
}

// A small key pair (two 32-bit primes), so that decrypting costs little.
const TCPListenerKeys& Small_Keys() {
  static const TCPListenerKeys keys = [] {
    TCPListenerKeys k;
    const uint64_t p = 4294967291ull, q = 4294967279ull, e = 65537;
    const unsigned __int128 n = static_cast<unsigned __int128>(p) * q;
    const unsigned __int128 phi = static_cast<unsigned __int128>(p - 1) * (q - 1);
    // d = e^-1 mod phi by the extended Euclidean algorithm.
    __int128 t = 0, new_t = 1, r = static_cast<__int128>(phi), new_r = e;
    while (new_r != 0) {
      const __int128 quotient = r / new_r;
      const __int128 next_t = t - quotient * new_t;
      t = new_t;
      new_t = next_t;
      const __int128 next_r = r - quotient * new_r;
      r = new_r;
      new_r = next_r;
    }
    if (t < 0) t += static_cast<__int128>(phi);
    const unsigned __int128 d = static_cast<unsigned __int128>(t);
    auto put = [](uint32_t* x, unsigned __int128 v) {
      for (int i = 0; i < 4; ++i) x[i] = static_cast<uint32_t>(v >> (32 * i));
    };
    put(k.N, n);
    put(k.E, e);
    put(k.D, d);
    put(k.P, p);
    put(k.Q, q);
    put(k.DP, d % (p - 1));
    put(k.DQ, d % (q - 1));
    uint32_t exponent[KEY_NUMBER_WORDS] = {};
    put(exponent, p - 1);
    MP_Exp_Mod(k.QP, k.Q, exponent, k.N, KEY_NUMBER_WORDS);
    put(exponent, q - 1);
    MP_Exp_Mod(k.PQ, k.P, exponent, k.N, KEY_NUMBER_WORDS);
    return k;
  }();
  return keys;
}

// The message stream after the exchange: the input deciphered as a TCP connection deciphers it.
class CipheredStream : public StreamConnectionClass {
 public:
  CipheredStream(const uint8_t* data, size_t size, uint64_t key, uint8_t pieces)
      : Data(data), Size(size), Keyed(key != 0), Pieces(pieces) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(key >> (8 * i));
    Cipher.Set_Key(bytes, 8);
  }
  int32_t Transport_Read(void* buffer, int32_t maximum) override {
    if (Offset >= Size || maximum <= 0) return Offset >= Size && !Up ? -1 : 0;
    const size_t want = static_cast<size_t>((Data[Offset] ^ Pieces) % 61) + 1;
    const size_t n = std::min({want, Size - Offset, static_cast<size_t>(maximum)});
    std::memcpy(buffer, Data + Offset, n);
    if (Keyed) Cipher.Crypt(static_cast<uint8_t*>(buffer), n);
    Offset += n;
    return static_cast<int32_t>(n);
  }
  int32_t Transport_Write(const void*, int32_t count) override { return count; }
  bool Is_Connected() override { return Up; }
  bool Disconnect() override {
    Up = false;
    return true;
  }
  bool Drained() const { return Offset >= Size; }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Offset = 0;
  bool Keyed;
  uint8_t Pieces;
  bool Up = true;
  RC4Class Cipher;
};

void Check_Message(PacketClass& packet) {
  char text[256];
  packet.Describe(text, sizeof text);
  if (std::strlen(text) >= sizeof text) Broken();
  if (!packet.Build_Raw_Packet()) Broken();
}

void Client_Side(const uint8_t* data, size_t size, bool encrypt, uint8_t pieces) {
  // The public key arrives in pieces; each look sees a longer prefix.
  PublicKeyMessage key;
  KeyMessageStatus status = KeyMessageStatus::INCOMPLETE;
  size_t have = 0;
  while (status == KeyMessageStatus::INCOMPLETE && have < size) {
    have = std::min(size, have + 1 + (pieces % 37) + (have % 5));
    status = Read_Public_Key_Message(data, static_cast<int>(have), &key);
  }
  if (status != KeyMessageStatus::COMPLETE) return;
  if (key.Consumed <= 0 || static_cast<size_t>(key.Consumed) > have) Broken();
  // Complete stays complete, with the same length, whatever follows.
  PublicKeyMessage again;
  if (Read_Public_Key_Message(data, static_cast<int>(size), &again) != KeyMessageStatus::COMPLETE ||
      again.Consumed != key.Consumed)
    Broken();

  g_next = 1;
  uint64_t connection_key = 0;
  uint32_t reply[KEY_NUMBER_WORDS];
  if (!Make_Key_Reply(key, encrypt, &connection_key, reply)) return;
  if (encrypt != (connection_key != 0)) Broken();
  // The reply's wire form reads back to the same integer.
  const std::vector<uint8_t> wire = Write_Key_Reply(reply);
  uint32_t read_back[KEY_NUMBER_WORDS];
  int consumed = 0;
  if (Read_Key_Reply(wire.data(), static_cast<int>(wire.size()), read_back, &consumed) != KeyMessageStatus::COMPLETE ||
      consumed != static_cast<int>(wire.size()) || MP_Compare(read_back, reply, KEY_NUMBER_WORDS) != 0)
    Broken();

  const size_t rest = size - static_cast<size_t>(key.Consumed);
  CipheredStream stream(data + key.Consumed, rest, connection_key, pieces);
  for (size_t calls = 0; calls < 2 * rest + 16; ++calls) {
    std::unique_ptr<PacketClass> packet = stream.Get_Packet();
    if (packet) {
      if (packet->Connection != &stream) Broken();
      Check_Message(*packet);
    }
    if (!packet && stream.Drained() && stream.Get_Ring_Used() < PACKET_HEADER_SIZE) break;
  }
  stream.Disconnect();
  for (int i = 0; i < 4 && !stream.Is_Finished(); ++i) stream.Get_Packet();
}

void Listener_Side(const uint8_t* data, size_t size, uint8_t pieces) {
  uint32_t number[KEY_NUMBER_WORDS];
  int consumed = 0;
  KeyMessageStatus status = KeyMessageStatus::INCOMPLETE;
  size_t have = 0;
  while (status == KeyMessageStatus::INCOMPLETE && have < size) {
    have = std::min(size, have + 1 + (pieces % 23));
    status = Read_Key_Reply(data, static_cast<int>(have), number, &consumed);
  }
  if (status != KeyMessageStatus::COMPLETE) return;
  if (consumed < 4 || static_cast<size_t>(consumed) > have) Broken();
  Key_From_Reply(TCPListenerKeys(), number);
  const uint64_t key = Key_From_Reply(Small_Keys(), number);
  // Below the small modulus, the key is the number decrypted: encrypting it again gives the number back
  // reduced by the modulus.
  uint32_t m[KEY_NUMBER_WORDS] = {static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32)};
  uint32_t c[KEY_NUMBER_WORDS], quotient[KEY_NUMBER_WORDS], reduced[KEY_NUMBER_WORDS];
  if (MP_Compare(m, Small_Keys().N, KEY_NUMBER_WORDS) >= 0) Broken();
  MP_Exp_Mod(c, m, Small_Keys().E, Small_Keys().N, KEY_NUMBER_WORDS);
  MP_Divide(quotient, reduced, number, Small_Keys().N, KEY_NUMBER_WORDS);
  if (MP_Compare(c, reduced, KEY_NUMBER_WORDS) != 0) Broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DebugReportCallback previous_reports = Set_Debug_Report_Callback(&Quiet);
  const EntropySourceReader previous = Set_Entropy_Source_Reader(&Counting_Random);
  if (size > 0) {
    const uint8_t mode = data[0];
    if ((mode & 1) != 0) {
      Client_Side(data + 1, size - 1, (mode & 2) == 0, static_cast<uint8_t>(mode >> 2));
    } else {
      Listener_Side(data + 1, size - 1, static_cast<uint8_t>(mode >> 2));
    }
  }
  Set_Entropy_Source_Reader(previous);
  Set_Debug_Report_Callback(previous_reports);
  return 0;
}
