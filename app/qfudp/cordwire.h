#pragma once
// The reliable-UDP datagrams, byte for byte. All multi-byte integers are big-endian.
//
//   kind 0 SYN1 (4 bytes)   client -> server's listening port: kind, version, connection number
//   kind 1 ACK1 (20+M+E)    server -> client: kind, version, connection, server time, ticket,
//                           u32 M, modulus, u32 E, exponent
//   kind 2 SYN2 (20+L)      client -> listening port: kind, version, connection, time, ticket (both
//                           echoed from ACK1), window, u32 L, the connection key as a number
//   kind 3 ACK2 (12 bytes)  server -> client: kind, version, connection, server's number, data port,
//                           window granted
//   kind 4/5 CORD data      server/client side of a connection: see below
//   kind 6 Go_Away (10)     to the sender of a datagram nobody took: kind, its sender's address and
//                           port, its kind, its connection number (kinds 4 and 5 only)
//
// CORD data, 14 to 500 bytes: kind, connection (2), datagram sequence (2), CRC-32 (4, computed with
// these bytes zero, before ciphering), flags (bit 0 acknowledgements follow, bit 1 the sender is
// closing or closed), [ack count, at most 40], loss figure (0..100), acknowledgement entries
// {kind 0..2, channel (short), sequence}, then message pieces {length (short), channel (short),
// sequence, flags (kind in bits 0-3, bit 4 split, bit 5 first on the channel), [piece index], payload}.
// A short number is 0..127 in one byte or 128..32767 in two (value | 0x8000); a sequence number is
// 0..32767 in two bytes or up to 2^31 - 1 in four (value | 0x80000000).
//
// Numbers of the handshake (modulus, exponent, key) travel in the shortest two's-complement form and
// load into 2048-bit numbers: leading zero bytes are dropped on reading, and a field whose
// significant bytes do not fit 256 bytes is refused (never loaded past the number).

#include <cstdint>
#include <vector>

namespace cord {

constexpr uint8_t KIND_SYN1 = 0;
constexpr uint8_t KIND_ACK1 = 1;
constexpr uint8_t KIND_SYN2 = 2;
constexpr uint8_t KIND_ACK2 = 3;
constexpr uint8_t KIND_DATA_FROM_SERVER = 4;
constexpr uint8_t KIND_DATA_FROM_CLIENT = 5;
constexpr uint8_t KIND_GO_AWAY = 6;

constexpr uint8_t PROTOCOL_VERSION = 20;
constexpr int SYN1_SIZE = 4;
constexpr int ACK2_SIZE = 12;
constexpr int GO_AWAY_SIZE = 10;
constexpr int MIN_DATAGRAM = 14;
constexpr int MAX_DATAGRAM = 500;
constexpr int PIECE_SIZE = 200;
constexpr int MAX_PIECES = 256;
constexpr int MAX_MESSAGE = PIECE_SIZE * MAX_PIECES;  // 51200
constexpr int MAX_ACK_ENTRIES = 40;
constexpr int PIECE_HEADER_MAX = 10;
constexpr uint32_t MAX_SHORT_NUMBER = 32767;
constexpr uint32_t MAX_SEQUENCE_NUMBER = 0x7FFFFFFF;
constexpr uint32_t DEFAULT_WINDOW = 0x4000;

constexpr uint8_t FLAG_ACKS = 1;
constexpr uint8_t FLAG_CLOSING = 2;
constexpr uint8_t PIECE_KIND_MASK = 0x0F;
constexpr uint8_t PIECE_SPLIT = 0x10;
constexpr uint8_t PIECE_FIRST = 0x20;

constexpr int NUMBER_WORDS = 64;  // 2048 bits
constexpr int NUMBER_BYTES = 4 * NUMBER_WORDS;

// ---- variable-length numbers: bytes written (out needs 2 or 4), or bytes read (0: too short) ----
int Write_Short_Number(uint8_t* out, uint32_t value);
int Read_Short_Number(const uint8_t* bytes, int available, uint32_t* value);
int Write_Sequence_Number(uint8_t* out, uint32_t value);
int Read_Sequence_Number(const uint8_t* bytes, int available, uint32_t* value);

// ---- big numbers ----
// Loads a field into a 2048-bit number (least significant word first); false, with 0, when its
// significant bytes do not fit.
bool Load_Number(const uint8_t* bytes, int length, uint32_t number[NUMBER_WORDS]);
// Appends the shortest two's-complement form of the number.
void Append_Number(std::vector<uint8_t>& out, const uint32_t number[NUMBER_WORDS]);

// ---- handshake datagrams ----
struct HandshakeSYN1 {
  uint8_t Version = PROTOCOL_VERSION;
  uint16_t Connection = 0;
};
struct HandshakeACK1 {
  uint8_t Version = PROTOCOL_VERSION;
  uint16_t Connection = 0;
  uint32_t ServerTime = 0;
  uint32_t Ticket = 0;
  uint32_t Modulus[NUMBER_WORDS] = {};
  uint32_t Exponent[NUMBER_WORDS] = {};
};
struct HandshakeSYN2 {
  uint8_t Version = PROTOCOL_VERSION;
  uint16_t Connection = 0;
  uint32_t ServerTime = 0;
  uint32_t Ticket = 0;
  uint32_t Window = 0;
  uint32_t Key[NUMBER_WORDS] = {};
};
struct HandshakeACK2 {
  uint8_t Version = PROTOCOL_VERSION;
  uint16_t Connection = 0;
  uint16_t ServerNumber = 0;
  uint16_t DataPort = 0;
  uint32_t Window = 0;
};
struct GoAwayNotice {
  uint32_t Address = 0;  // the offending datagram's sender, host order
  uint16_t Port = 0;
  uint8_t Kind = 0;
  uint16_t Connection = 0;
};

std::vector<uint8_t> Write_SYN1(const HandshakeSYN1& d);
std::vector<uint8_t> Write_ACK1(const HandshakeACK1& d);
std::vector<uint8_t> Write_SYN2(const HandshakeSYN2& d);
std::vector<uint8_t> Write_ACK2(const HandshakeACK2& d);
std::vector<uint8_t> Write_Go_Away(const GoAwayNotice& d);
// The notice describing an offending datagram from address:port.
GoAwayNotice Describe_Offender(const uint8_t* bytes, int length, uint32_t address, uint16_t port);

// Readers check the kind, the exact or least size and every length against the datagram; the
// version is handed back for the caller to compare.
bool Read_SYN1(const uint8_t* bytes, int length, HandshakeSYN1* d);
bool Read_ACK1(const uint8_t* bytes, int length, HandshakeACK1* d);
bool Read_SYN2(const uint8_t* bytes, int length, HandshakeSYN2* d);
bool Read_ACK2(const uint8_t* bytes, int length, HandshakeACK2* d);
bool Read_Go_Away(const uint8_t* bytes, int length, GoAwayNotice* d);

// ---- CORD data datagrams ----
struct AckEntry {
  uint8_t Kind = 0;  // 0 acknowledges this sequence, 1 asks for it again, 2 acknowledges up to it
  uint32_t Channel = 0;
  uint32_t Sequence = 0;
};
struct PieceView {
  uint32_t Length = 0;  // of the whole message
  uint32_t Channel = 0;
  uint32_t Sequence = 0;
  uint8_t Flags = 0;
  uint8_t Index = 0;
  int PayloadOffset = 0;
  int PayloadLength = 0;
};
struct DatagramView {
  uint8_t Kind = 0;
  uint16_t Connection = 0;
  uint16_t Sequence = 0;
  uint32_t Checksum = 0;
  uint8_t Flags = 0;
  uint8_t LossFigure = 0;
  std::vector<AckEntry> Acks;
  std::vector<PieceView> Pieces;
};
// Parses a deciphered datagram and checks everything that depends on it alone: 14..500 bytes, kind 4
// or 5, flags below 4, at most 40 entries, loss at most 100, entry kinds at most 2, piece kinds 1 to 5
// (0 is a free channel's, which no piece carries), a split piece starting inside its message, the last
// piece ending at the datagram's end. The checksum is not checked here (Check_Checksum).
bool Parse_Datagram(const uint8_t* bytes, int length, DatagramView* view);

// The payload length of a piece of a message of the given length.
int Piece_Payload_Length(uint32_t message_length, bool split, int index);
// Appends one piece header (without payload); the bytes written.
int Append_Piece_Header(std::vector<uint8_t>& out, uint32_t message_length, uint32_t channel, uint32_t sequence,
                        uint8_t flags, uint8_t index);

// CRC-32 (0xEDB88320, start 0xFFFFFFFF, no final inversion) of the datagram with bytes 5-8 zero.
uint32_t Datagram_Checksum(const uint8_t* bytes, int length);
void Set_Header_CRC(uint8_t* bytes, int length);
bool Check_Checksum(const uint8_t* bytes, int length);
// RC4 over bytes 5 to the end under the datagram's own key (connection key low and high words, the
// count of ciphered bytes, the datagram sequence and two zero bytes, little-endian); nothing for key 0.
// Ciphering twice restores the bytes.
void Encrypt_Data(uint8_t* bytes, int length, uint64_t connection_key);
// The 16-byte RC4 key of one datagram.
void Datagram_Cipher_Key(uint64_t connection_key, int length, uint16_t sequence, uint8_t key[16]);

// The handshake ticket: SHA-1 over the 22 big-endian bytes (connection, time, client address and
// port, server socket's address and port, secret), folded by XOR of its five words read
// little-endian.
uint32_t Compute_Ticks(uint16_t connection, uint32_t server_time, uint32_t client_address, uint16_t client_port,
                       uint32_t server_address, uint16_t server_port, uint32_t secret);

// The clock of the reliable UDP in milliseconds since 1970, which never steps: the calendar read once and
// advanced by the monotonic clock (plat::Steady_Calendar_Ms; while the kernel's manual clock runs, a fixed
// calendar moment plus the manual clock, so that tests drive it). Every timer of a connection and of the
// manager measures on it, so that a step of the system's calendar (a time service's correction, a resume)
// neither holds back a resend or a keep-alive nor counts against a wait; the handshake's server time is
// taken from it as well and only ever compared with it.
int64_t Now_Ms();
inline int64_t Now_Seconds() { return Now_Ms() / 1000; }

}  // namespace cord
