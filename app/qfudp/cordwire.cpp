/*
 * Builds and takes apart the reliable-UDP datagrams as plain byte buffers and keeps no state
 * between calls. The writers return a fresh big-endian vector; the readers check kind and size
 * before using the fields and return false for a datagram that does not hold together. Handshake
 * numbers share one length-prefixed form, while data datagrams are parsed into a view of offsets
 * into the caller's buffer. For data the order matters: the checksum is set over the finished
 * clear bytes and is then ciphered with the rest, so a receiver must decipher before it checks or
 * parses.
 */
#include "app/qfudp/cordwire.h"

#include <algorithm>
#include <cstring>

#include "Qflib/mpint.h"
#include "Qflib/rc4.h"
#include "libs/qfonline/wnet/wnet_shared.h"
#include "platform/kernel/byte_order.h"
#include "platform/kernel/kernel.h"

namespace cord {

namespace {

void Append_BE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Append_BE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A length-prefixed number at offset; false when it does not fit the datagram or the number.
bool Read_Number_Field(const uint8_t* data, int length, int* offset, uint32_t number[NUMBER_WORDS]) {
  if (length - *offset < 4) return false;
  const uint32_t size = bytes::Get_BE32(data + *offset);
  *offset += 4;
  // Compares the size with what is left instead of adding it to the offset, so a huge size such as
  // 0xFFFFFFFF cannot wrap around and pass. The check for four bytes above keeps the remainder
  // from being negative here.
  if (size > static_cast<uint32_t>(length - *offset)) return false;
  if (!Load_Number(data + *offset, static_cast<int>(size), number)) return false;
  *offset += static_cast<int>(size);
  return true;
}

}  // namespace

// ---- variable-length numbers ----

int Write_Short_Number(uint8_t* out, uint32_t value) {
  if (value < 0x80) {
    out[0] = static_cast<uint8_t>(value);
    return 1;
  }
  // The top bit of the first byte marks the two-byte form: 300 (0x012C) goes out as 81 2C. Only 15
  // bits are kept, so the caller must stay within MAX_SHORT_NUMBER; 32768 would read back as 0.
  const uint32_t v = (value & 0x7FFF) | 0x8000;
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
  return 2;
}

// Takes the form from the top bit of the first byte and returns the bytes used, so that the caller
// can advance by the result. When it returns 0, *value is left as it was.
int Read_Short_Number(const uint8_t* data, int available, uint32_t* value) {
  if (available < 1) return 0;
  if ((data[0] & 0x80) == 0) {
    *value = data[0];
    return 1;
  }
  if (available < 2) return 0;
  *value = ((uint32_t(data[0]) << 8) | data[1]) & 0x7FFF;
  return 2;
}

int Write_Sequence_Number(uint8_t* out, uint32_t value) {
  // Two bytes are used as long as the top bit stays free for the marker: 32767 is 7F FF, while
  // 40000 (0x9C40) needs four bytes, 80 00 9C 40.
  if (value <= 0x7FFF) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
    return 2;
  }
  bytes::Put_BE32(out, (value & 0x7FFFFFFF) | 0x80000000u);
  return 4;
}

int Read_Sequence_Number(const uint8_t* data, int available, uint32_t* value) {
  if (available < 2) return 0;
  if ((data[0] & 0x80) == 0) {
    *value = (uint32_t(data[0]) << 8) | data[1];
    return 2;
  }
  if (available < 4) return 0;
  *value = bytes::Get_BE32(data) & 0x7FFFFFFF;
  return 4;
}

// ---- big numbers ----

bool Load_Number(const uint8_t* data, int length, uint32_t number[NUMBER_WORDS]) {
  // Cleared first so that the early refusals below leave 0 and not an earlier value. An empty
  // field is accepted.
  std::fill(number, number + NUMBER_WORDS, 0u);
  if (length < 0 || (length > 0 && data == nullptr)) return false;
  int skip = 0;
  while (skip < length && data[skip] == 0) ++skip;
  // Measured after the leading zeros are dropped: a 257-byte field that starts with one zero byte
  // still fits, one with 257 significant bytes does not.
  if (length - skip > NUMBER_BYTES) return false;
  return MP_From_Bytes(number, data + skip, length - skip, NUMBER_WORDS) == 0;
}

// Writes the four-byte length and then the number, the form Read_Number_Field takes back. A
// 2048-bit value with its top bit set takes 257 bytes, the first of them zero; Load_Number drops
// that byte again.
void Append_Number(std::vector<uint8_t>& out, const uint32_t number[NUMBER_WORDS]) {
  // One zero word above keeps a set top bit from reading as a sign.
  uint32_t wide[NUMBER_WORDS + 1];
  std::copy(number, number + NUMBER_WORDS, wide);
  wide[NUMBER_WORDS] = 0;
  uint8_t encoded[4 * (NUMBER_WORDS + 1) + 1];
  const int length = MP_To_Bytes(encoded, wide, NUMBER_WORDS + 1);
  Append_BE32(out, static_cast<uint32_t>(length));
  out.insert(out.end(), encoded, encoded + length);
}

// ---- handshake datagrams ----

std::vector<uint8_t> Write_SYN1(const HandshakeSYN1& d) {
  std::vector<uint8_t> out{KIND_SYN1, d.Version};
  Append_BE16(out, d.Connection);
  return out;
}

std::vector<uint8_t> Write_ACK1(const HandshakeACK1& d) {
  std::vector<uint8_t> out{KIND_ACK1, d.Version};
  Append_BE16(out, d.Connection);
  Append_BE32(out, d.ServerTime);
  Append_BE32(out, d.Ticket);
  Append_Number(out, d.Modulus);
  Append_Number(out, d.Exponent);
  return out;
}

std::vector<uint8_t> Write_SYN2(const HandshakeSYN2& d) {
  std::vector<uint8_t> out{KIND_SYN2, d.Version};
  Append_BE16(out, d.Connection);
  Append_BE32(out, d.ServerTime);
  Append_BE32(out, d.Ticket);
  Append_BE32(out, d.Window);
  Append_Number(out, d.Key);
  return out;
}

std::vector<uint8_t> Write_ACK2(const HandshakeACK2& d) {
  std::vector<uint8_t> out{KIND_ACK2, d.Version};
  Append_BE16(out, d.Connection);
  Append_BE16(out, d.ServerNumber);
  Append_BE16(out, d.DataPort);
  Append_BE32(out, d.Window);
  return out;
}

std::vector<uint8_t> Write_Go_Away(const GoAwayNotice& d) {
  std::vector<uint8_t> out{KIND_GO_AWAY};
  Append_BE32(out, d.Address);
  Append_BE16(out, d.Port);
  out.push_back(d.Kind);
  Append_BE16(out, d.Connection);
  return out;
}

GoAwayNotice Describe_Offender(const uint8_t* data, int length, uint32_t address, uint16_t port) {
  GoAwayNotice notice;
  notice.Address = address;
  notice.Port = port;
  // An empty datagram is reported as kind 0, the same value as a SYN1.
  notice.Kind = length > 0 ? data[0] : 0;
  // Three bytes are needed before the connection number can be read; for a shorter datagram or
  // another kind it stays 0 in the notice.
  if ((notice.Kind == KIND_DATA_FROM_SERVER || notice.Kind == KIND_DATA_FROM_CLIENT) && length >= 3)
    notice.Connection = bytes::Get_BE16(data + 1);
  return notice;
}

bool Read_SYN1(const uint8_t* data, int length, HandshakeSYN1* d) {
  if (data == nullptr || length != SYN1_SIZE || data[0] != KIND_SYN1) return false;
  d->Version = data[1];
  d->Connection = bytes::Get_BE16(data + 2);
  return true;
}

bool Read_ACK1(const uint8_t* data, int length, HandshakeACK1* d) {
  *d = HandshakeACK1();
  // 20 is the 12 fixed bytes plus the two four-byte lengths, which is the size with both numbers
  // empty. The fields may already be partly filled when a number is refused below, so the result
  // counts only on true.
  if (data == nullptr || length < 20 || data[0] != KIND_ACK1) return false;
  d->Version = data[1];
  d->Connection = bytes::Get_BE16(data + 2);
  d->ServerTime = bytes::Get_BE32(data + 4);
  d->Ticket = bytes::Get_BE32(data + 8);
  int offset = 12;
  if (!Read_Number_Field(data, length, &offset, d->Modulus)) return false;
  if (!Read_Number_Field(data, length, &offset, d->Exponent)) return false;
  return true;
}

bool Read_SYN2(const uint8_t* data, int length, HandshakeSYN2* d) {
  *d = HandshakeSYN2();
  // 16 fixed bytes plus the length of the key, so the reads up to the window stay inside the
  // datagram.
  if (data == nullptr || length < 20 || data[0] != KIND_SYN2) return false;
  d->Version = data[1];
  d->Connection = bytes::Get_BE16(data + 2);
  d->ServerTime = bytes::Get_BE32(data + 4);
  d->Ticket = bytes::Get_BE32(data + 8);
  d->Window = bytes::Get_BE32(data + 12);
  int offset = 16;
  return Read_Number_Field(data, length, &offset, d->Key);
}

bool Read_ACK2(const uint8_t* data, int length, HandshakeACK2* d) {
  if (data == nullptr || length != ACK2_SIZE || data[0] != KIND_ACK2) return false;
  d->Version = data[1];
  d->Connection = bytes::Get_BE16(data + 2);
  d->ServerNumber = bytes::Get_BE16(data + 4);
  d->DataPort = bytes::Get_BE16(data + 6);
  d->Window = bytes::Get_BE32(data + 8);
  return true;
}

bool Read_Go_Away(const uint8_t* data, int length, GoAwayNotice* d) {
  if (data == nullptr || length != GO_AWAY_SIZE || data[0] != KIND_GO_AWAY) return false;
  d->Address = bytes::Get_BE32(data + 1);
  d->Port = bytes::Get_BE16(data + 5);
  d->Kind = data[7];
  d->Connection = bytes::Get_BE16(data + 8);
  return true;
}

// ---- CORD data datagrams ----

int Piece_Payload_Length(uint32_t message_length, bool split, int index) {
  if (!split) return static_cast<int>(message_length);
  // Signed 64-bit arithmetic lets the rest go below zero for an index past the end, where the
  // clamp makes it 0. A split message of 450 bytes gives 200, 200 and 50 for indexes 0 to 2, and 0
  // for index 3.
  const int64_t rest = int64_t(message_length) - int64_t(PIECE_SIZE) * index;
  return static_cast<int>(std::clamp<int64_t>(rest, 0, PIECE_SIZE));
}

int Append_Piece_Header(std::vector<uint8_t>& out, uint32_t message_length, uint32_t channel, uint32_t sequence,
                        uint8_t flags, uint8_t index) {
  // The largest header fills it exactly: 2 for the length, 2 for the channel, 4 for the sequence,
  // 1 for the flags and 1 for the index.
  uint8_t header[PIECE_HEADER_MAX];
  int n = Write_Short_Number(header, message_length);
  n += Write_Short_Number(header + n, channel);
  n += Write_Sequence_Number(header + n, sequence);
  header[n++] = flags;
  // The index is sent only with PIECE_SPLIT and is otherwise dropped. Parse_Datagram relies on the
  // same flag to know whether the byte is there.
  if ((flags & PIECE_SPLIT) != 0) header[n++] = index;
  out.insert(out.end(), header, header + n);
  return n;
}

bool Parse_Datagram(const uint8_t* data, int length, DatagramView* view) {
  *view = DatagramView();
  // The least size also covers the fixed fields read below, which reach at most byte 11, so they
  // need no checks of their own. From the first entry on, each read is checked against the length.
  if (data == nullptr || length < MIN_DATAGRAM || length > MAX_DATAGRAM) return false;
  if (data[0] != KIND_DATA_FROM_SERVER && data[0] != KIND_DATA_FROM_CLIENT) return false;
  view->Kind = data[0];
  view->Connection = bytes::Get_BE16(data + 1);
  view->Sequence = bytes::Get_BE16(data + 3);
  view->Checksum = bytes::Get_BE32(data + 5);
  view->Flags = data[9];
  if (view->Flags >= 4) return false;
  int at = 10;
  int count = 0;
  if ((view->Flags & FLAG_ACKS) != 0) {
    count = data[at++];
    if (count > MAX_ACK_ENTRIES) return false;
  }
  view->LossFigure = data[at++];
  if (view->LossFigure > 100) return false;
  for (int i = 0; i < count; ++i) {
    AckEntry entry;
    if (at >= length) return false;
    entry.Kind = data[at++];
    if (entry.Kind > 2) return false;
    int n = Read_Short_Number(data + at, length - at, &entry.Channel);
    if (n == 0) return false;
    at += n;
    n = Read_Sequence_Number(data + at, length - at, &entry.Sequence);
    if (n == 0) return false;
    at += n;
    view->Acks.push_back(entry);
  }
  while (at < length) {
    PieceView piece;
    int n = Read_Short_Number(data + at, length - at, &piece.Length);
    if (n == 0) return false;
    at += n;
    n = Read_Short_Number(data + at, length - at, &piece.Channel);
    if (n == 0) return false;
    at += n;
    n = Read_Sequence_Number(data + at, length - at, &piece.Sequence);
    if (n == 0) return false;
    at += n;
    if (at >= length) return false;
    piece.Flags = data[at++];
    const int kind = piece.Flags & PIECE_KIND_MASK;
    if (kind == 0 || kind > 5) return false;
    const bool split = (piece.Flags & PIECE_SPLIT) != 0;
    if (split) {
      if (at >= length) return false;
      piece.Index = data[at++];
      // The piece must begin before the message ends: with a length of 400, index 1 starts at 200
      // and passes, index 2 starts at 400 and is refused. A split piece of an empty message is
      // refused too.
      if (uint32_t(PIECE_SIZE) * piece.Index >= piece.Length) return false;
    }
    piece.PayloadLength = Piece_Payload_Length(piece.Length, split, piece.Index);
    if (piece.PayloadLength > length - at) return false;
    // The payload is not copied; the offset counts from the start of data, so the view is of use
    // only while that buffer is kept.
    piece.PayloadOffset = at;
    at += piece.PayloadLength;
    view->Pieces.push_back(piece);
  }
  return at == length;
}

// Feeds four zero bytes in place of the checksum field, so the result is the same before and after
// the field is filled, and the buffer is not changed. Bytes 0 to 4 are read without a check; both
// callers here first make sure of 9 bytes.
uint32_t Datagram_Checksum(const uint8_t* data, int length) {
  uint32_t crc = CRC32_Update(data, 5, 0xFFFFFFFFu);
  static constexpr uint8_t ZERO[4] = {};
  crc = CRC32_Update(ZERO, 4, crc);
  if (length > 9) crc = CRC32_Update(data + 9, length - 9, crc);
  return crc;
}

// Call this once all other bytes are final, the sequence included, and before Encrypt_Data, which
// ciphers the checksum field as well.
void Set_Header_CRC(uint8_t* data, int length) {
  if (length < 9) return;
  bytes::Put_BE32(data + 5, Datagram_Checksum(data, length));
}

bool Check_Checksum(const uint8_t* data, int length) {
  return length >= 9 && bytes::Get_BE32(data + 5) == Datagram_Checksum(data, length);
}

// Mixes the connection key with values a receiver can see before deciphering: the length and the
// sequence, which lies in the clear in bytes 3 and 4. For 20 bytes and sequence 0x1234, key[8] is
// 15 (20 - 5), key[12] is 0x34 and key[13] is 0x12. Shifts fix the byte order whatever the host's
// is.
void Datagram_Cipher_Key(uint64_t connection_key, int length, uint16_t sequence, uint8_t key[16]) {
  const uint32_t words[3] = {static_cast<uint32_t>(connection_key), static_cast<uint32_t>(connection_key >> 32),
                             static_cast<uint32_t>(length - 5)};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) key[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  key[12] = static_cast<uint8_t>(sequence);
  key[13] = static_cast<uint8_t>(sequence >> 8);
  key[14] = 0;
  key[15] = 0;
}

void Encrypt_Data(uint8_t* data, int length, uint64_t connection_key) {
  // The first five bytes stay clear because the receiver needs the connection number to find the
  // key and the sequence to derive the cipher key.
  if (connection_key == 0 || length <= 5) return;
  uint8_t key[16];
  Datagram_Cipher_Key(connection_key, length, bytes::Get_BE16(data + 3), key);
  RC4Class cipher;
  cipher.Set_Key(key, sizeof key);
  cipher.Crypt(data + 5, static_cast<size_t>(length - 5));
  std::memset(key, 0, sizeof key);
}

// The inputs must be the same when a ticket is issued and when it is checked; a changed port or
// server time gives another digest. The fields are packed without gaps: 2 + 4 + 4 + 2 + 4 + 2 + 4
// = 22 bytes.
uint32_t Compute_Ticks(uint16_t connection, uint32_t server_time, uint32_t client_address, uint16_t client_port,
                       uint32_t server_address, uint16_t server_port, uint32_t secret) {
  uint8_t input[22];
  bytes::Put_BE16(input, connection);
  bytes::Put_BE32(input + 2, server_time);
  bytes::Put_BE32(input + 6, client_address);
  bytes::Put_BE16(input + 10, client_port);
  bytes::Put_BE32(input + 12, server_address);
  bytes::Put_BE16(input + 16, server_port);
  bytes::Put_BE32(input + 18, secret);
  uint32_t words[5];
  SHA1_Digest(input, sizeof input, words);
  const auto* digest = reinterpret_cast<const uint8_t*>(words);
  uint32_t ticket = 0;
  // Each bit of the ticket combines five digest bits, one from each word, so no part of the digest
  // is left out.
  for (int g = 0; g < 5; ++g) ticket ^= bytes::Get_LE32(digest + 4 * g);
  return ticket;
}

int64_t Now_Ms() { return plat::Steady_Calendar_Ms(); }

}  // namespace cord
