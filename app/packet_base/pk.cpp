/*
 * Builds and reads the program's binary messages and recycles the memory of message objects. A raw
 * packet pairs a four-byte header with a payload buffer; write calls append fields, and read calls
 * take them in the same order and mark the packet as failed when the bytes do not fit. A message
 * class announces its payload size in Begin_Raw_Packet, writes its fields, and passes the result
 * through Finish_Raw_Packet, which drops a packet whose real size differs. The size helpers
 * therefore have to agree byte for byte with the matching write methods.
 */
#include "app/packet_base/pk.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

namespace {

// Process-wide serial counter; messages are made on the main thread only.
uint32_t Next_Serial = 0;

}  // namespace

// ---- Header ----

void PacketHeaderStruct::Encode(uint8_t out[PACKET_HEADER_SIZE]) const {
  // The size counts the header too and comes first, low byte first. Type 5 with 10 payload bytes
  // becomes 0E 00 05 00.
  bytes::Put_LE16(out, Size);
  bytes::Put_LE16(out + 2, static_cast<uint16_t>(Type));
}

PacketHeaderStruct PacketHeaderStruct::Decode(const uint8_t in[PACKET_HEADER_SIZE]) {
  PacketHeaderStruct header;
  header.Size = bytes::Get_LE16(in);
  // The cast restores the sign that Encode dropped, so FF FF reads as type -1.
  header.Type = static_cast<int16_t>(bytes::Get_LE16(in + 2));
  return header;
}

// ---- Raw packet ----

LinearBuffer RawPacketClass::Make_Payload(const uint8_t* payload, int payload_size) {
  if (payload == nullptr || payload_size <= 0) return LinearBuffer(0, PACKET_GROW_STEP);
  // The buffer only reads these bytes; a received payload is never written.
  return LinearBuffer(const_cast<uint8_t*>(payload), payload_size, PACKET_GROW_STEP, false);
}

// A negative size counts as 0. The announced size is cut to 16 bits, so 65532 payload bytes would
// wrap to 0; Create turns oversized requests away before they get here.
RawPacketClass::RawPacketClass(int16_t type, int payload_size)
    : Payload(payload_size > 0 ? payload_size : 0, PACKET_GROW_STEP) {
  Description[0] = '\0';
  Header.Type = type;
  Header.Size = static_cast<uint16_t>((payload_size > 0 ? payload_size : 0) + PACKET_HEADER_SIZE);
}

// The header is kept as given, and its size is not compared with payload_size here.
RawPacketClass::RawPacketClass(const PacketHeaderStruct& header, const uint8_t* payload, int payload_size)
    : Header(header), Payload(Make_Payload(payload, payload_size)) {
  Description[0] = '\0';
}

// Returns null for a negative or too large size, so callers must test the result. The size is only
// announced at this point; the payload is still to be written.
std::unique_ptr<RawPacketClass> RawPacketClass::Create(int16_t type, int payload_size) {
  if (REPORT_IF(payload_size < 0)) return nullptr;
  if (payload_size > MAX_PACKET_PAYLOAD) {
    DEBUG_WARN("packet", "message type %d of %d payload bytes exceeds the largest message (%d bytes); not built",
               type, payload_size, MAX_PACKET_SIZE);
    return nullptr;
  }
  return std::make_unique<RawPacketClass>(type, payload_size);
}

int RawPacketClass::Write(const void* bytes, int length) { return Payload.Write(bytes, length); }

// The cast keeps the bit pattern, so -2 is written as FE FF.
int RawPacketClass::Write_Short(int16_t value) {
  uint8_t field[2];
  bytes::Put_LE16(field, static_cast<uint16_t>(value));
  return Write(field, 2);
}

int RawPacketClass::Write_Long(int32_t value) {
  uint8_t field[4];
  bytes::Put_LE32(field, static_cast<uint32_t>(value));
  return Write(field, 4);
}

int RawPacketClass::Write_Float(float value) {
  uint8_t field[4];
  bytes::Put_LE_Float(field, value);
  return Write(field, 4);
}

// High byte first: 0x1234 goes out as 12 34, where Write_Short sends 34 12. The reader has to use
// the matching order.
int RawPacketClass::Write_Short_Net(int16_t value) {
  uint8_t field[2];
  bytes::Put_BE16(field, static_cast<uint16_t>(value));
  return Write(field, 2);
}

int RawPacketClass::Write_Long_Net(int32_t value) {
  uint8_t field[4];
  bytes::Put_BE32(field, static_cast<uint32_t>(value));
  return Write(field, 4);
}

int RawPacketClass::Write_Float_Net(float value) {
  uint8_t field[4];
  bytes::Put_BE_Float(field, value);
  return Write(field, 4);
}

// The high half goes first, but each half is written low byte first. 0x0102030405060708 becomes 04
// 03 02 01 08 07 06 05, so a plain 64-bit read in either byte order does not give the value back.
int RawPacketClass::Write_Int64_Net(int64_t value) {
  const uint64_t v = static_cast<uint64_t>(value);
  uint8_t field[8];
  bytes::Put_LE32(field, static_cast<uint32_t>(v >> 32));
  bytes::Put_LE32(field + 4, static_cast<uint32_t>(v));
  return Write(field, 8);
}

int RawPacketClass::Write_String(const char* text) {
  if (text == nullptr) {
    G_ASSERT(text);
    text = "";
  }
  return Payload.Write_String(text);
}

// The count includes the closing zero: "abc" is written as 04 00 00 00 61 62 63 00 and returns 8.
// Null is asserted and then written as an empty text.
int RawPacketClass::Write_Counted_String(const char* text) {
  if (text == nullptr) {
    G_ASSERT(text);
    text = "";
  }
  const size_t length = std::strlen(text) + 1;
  // Tested before the count is written, so a text that is too long leaves the payload untouched.
  if (REPORT_IF(length > static_cast<size_t>(MAX_PACKET_PAYLOAD))) return -1;
  const int written = Write_Long(static_cast<int32_t>(length));
  if (written < 0) return written;
  const int text_written = Write(text, static_cast<int>(length));
  return text_written < 0 ? text_written : written + text_written;
}

// A 16-bit count without a closing zero: "abc" becomes 03 00 61 62 63 and returns 5. Longer texts
// are reported and cut to 65535 bytes, the same cut that Short_String_Size makes.
int RawPacketClass::Write_Short_String(const std::string& text) {
  size_t slen = text.size();
  if (slen > 0xFFFF) {
    FAIL_IF(slen > 0xFFFF);
    slen = 0xFFFF;
  }
  uint8_t field[2];
  bytes::Put_LE16(field, static_cast<uint16_t>(slen));
  const int written = Write(field, 2);
  if (written < 0 || slen == 0) return written;
  const int text_written = Write(text.data(), static_cast<int>(slen));
  return text_written < 0 ? text_written : written + text_written;
}

bool RawPacketClass::Write_Sub_Object(SerializableClass& record) { return record.Write(Payload); }

// Only the first failure is logged, since later ones usually follow from it. The flag stays set
// through the reads that come after.
void RawPacketClass::Fail_Read(const char* what) {
  if (!Failed) DEBUG_WARN("packet", "message type %d: %s", Header.Type, what);
  Failed = true;
}

bool RawPacketClass::Short_Field(const char* what) {
  // Nothing is taken from a short payload: the field keeps its value and the message is dropped.
  Fail_Read(what);
  // Moving to the end leaves nothing for later reads, so they do not pick up bytes from the middle
  // of a field.
  Payload.Seek(Payload.Get_Size());
  return false;
}

// All or nothing: either the whole field is copied or the destination is left as it was.
bool RawPacketClass::Read_Exact(void* bytes, int length, const char* what) {
  const uint8_t* field = Payload.Take(length);
  if (field == nullptr) return Short_Field(what);
  std::memcpy(bytes, field, static_cast<size_t>(length));
  return true;
}

// Unlike Read_Exact, this can deliver part of a field: with 3 bytes left and 8 asked for, the
// count returned can be below 8, and the packet is then marked as failed. A null target or
// negative length returns 0 without marking it.
int RawPacketClass::Read(void* bytes, int length) {
  if (length < 0 || bytes == nullptr) {
    G_ASSERT(bytes != nullptr && length >= 0);
    return 0;
  }
  const int count = Payload.Read(bytes, length);
  if (count < length) Fail_Read("payload ends inside a field");
  return count > 0 ? count : 0;
}

std::unique_ptr<char[]> RawPacketClass::Read_String() { return Payload.Read_String(); }

bool RawPacketClass::Read_Counted_String(std::unique_ptr<char[]>* text) {
  if (text == nullptr) {
    G_ASSERT(text);
    return false;
  }
  // Cleared first, so that the caller holds null after any failure below.
  text->reset();
  int32_t len = 0;
  if (!Read_Long(len)) return false;
  if (len < 0) {
    G_ASSERT(len >= 0);
    Fail_Read("counted string of negative length");
    return false;
  }
  // Comes before the allocation, so a damaged count such as 2000000000 with 20 bytes left costs no
  // memory.
  if (len > Payload.Get_Remaining()) {
    Fail_Read("counted string longer than the payload");
    Payload.Seek(Payload.Get_Size());
    return false;
  }
  // One byte more than the wire length, so the text always ends even when the sender's zero is
  // missing.
  std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(len) + 1]);
  if (!block) {
    G_ASSERT(block);
    Fail_Read("no memory for a counted string");
    return false;
  }
  // A count of 0 skips the read and yields an empty text, not null.
  if (len > 0 && Payload.Read(block.get(), len) != len) {
    Fail_Read("payload ends inside a counted string");
    return false;
  }
  block[len] = '\0';
  *text = std::move(block);
  return true;
}

bool RawPacketClass::Read_Short_String(std::string* text) {
  if (text == nullptr) {
    FAIL_IF(!text);
    return false;
  }
  uint8_t field[2];
  if (!Read_Exact(field, 2, "payload ends before a short string")) return false;
  const int len = bytes::Get_LE16(field);
  // The code below works on the buffer's raw pointer, so the length has to be proved to fit first.
  if (len > Payload.Get_Remaining()) {
    Fail_Read("short string longer than the payload");
    Payload.Seek(Payload.Get_Size());
    return false;
  }
  const uint8_t* start = Payload.Get_Buffer() + Payload.Get_Position();
  // The text ends at the first zero inside the field, if there is one: a count of 5 over 'a' 'b' 0
  // 'c' 'd' gives "ab".
  const void* zero = len > 0 ? std::memchr(start, 0, static_cast<size_t>(len)) : nullptr;
  const size_t text_len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : static_cast<size_t>(len);
  text->assign(reinterpret_cast<const char*>(start), text_len);
  // Skips the full count, not just the text kept, so the next read starts at the next field.
  Payload.Seek_Relative(len);
  return true;
}

// A null record counts as success and takes no bytes. The record's full size is checked
// beforehand, so it is not started on a payload that is too short.
bool RawPacketClass::Read_Sub_Object(SerializableClass* record) {
  if (record == nullptr) return true;
  if (Payload.Get_Remaining() < record->Get_Size()) {
    Fail_Read("payload ends inside a record");
    Payload.Seek(Payload.Get_Size());
    return false;
  }
  if (!record->Read(Payload)) {
    // The read position stays where the record stopped; only the failure flag tells the caller.
    Fail_Read("a record could not read itself");
    return false;
  }
  return true;
}

// Two count bytes plus the text, cut just as Write_Short_String cuts it; "abc" gives 5.
int Short_String_Size(const std::string& text) {
  size_t length = text.size();
  if (length > 0xFFFF) {
    FAIL_IF(length > 0xFFFF);
    length = 0xFFFF;
  }
  return static_cast<int>(length) + 2;
}

int C_String_Size(const char* text) {
  if (text == nullptr) return 1;
  const size_t length = std::strlen(text);
  // Stops at the largest int instead of wrapping to a negative size, so that Create sees a size it
  // can refuse as too large.
  return length >= static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length) + 1;
}

// Adds the four count bytes of Write_Counted_String: "abc" gives 8, and null gives 5, the size of
// a counted empty text.
int Counted_String_Size(const char* text) {
  const int size = C_String_Size(text);
  return size > INT_MAX - 4 ? INT_MAX : size + 4;
}

// Clearing the whole field keeps old memory out of the unused bytes and supplies the closing zero.
// A field of 8 keeps at most 7 characters. The field size must be at least 1, because one is
// subtracted from it.
void Copy_Name_Field(char* field, int field_size, const char* text) {
  std::memset(field, 0, static_cast<size_t>(field_size));
  if (text == nullptr) return;
  const size_t length = strnlen(text, static_cast<size_t>(field_size - 1));
  std::memcpy(field, text, length);
}

// ---- Message blocks ----

// Sanitizer builds take every message from the heap, so that a use after release is still found.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESS_MESSAGE_BLOCKS_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TESS_MESSAGE_BLOCKS_KEPT 0
#endif
#endif
#ifndef TESS_MESSAGE_BLOCKS_KEPT
#define TESS_MESSAGE_BLOCKS_KEPT 1
#endif

namespace {

#if TESS_MESSAGE_BLOCKS_KEPT

// Freed message blocks of one thread, by size in steps of 32 bytes up to 512; at most 256 of a size
// are kept, the others go back to the heap. Blocks freed on another thread than the one that made
// them join the freeing thread's lists; each list goes back to the heap when its thread ends.
constexpr size_t BLOCK_STEP = 32;
constexpr size_t BLOCK_SIZES = 16;
// With every list full, a thread holds 256 * (32 + 64 + ... + 512) = 1114112 bytes.
constexpr int BLOCKS_KEPT = 256;

// The link is stored inside the freed block itself, so the lists need no memory of their own; even
// the smallest step of 32 bytes has room for it.
struct KeptBlock {
  KeptBlock* Next;
};

// One set per thread, so taking and keeping blocks needs no lock.
struct KeptBlocks {
  KeptBlock* First[BLOCK_SIZES] = {};
  int Count[BLOCK_SIZES] = {};
  bool Closed = false;  // the thread is ending: blocks go straight to the heap

  ~KeptBlocks() {
    Closed = true;
    for (size_t k = 0; k < BLOCK_SIZES; ++k) {
      while (KeptBlock* block = First[k]) {
        // The link has to be read before the block that holds it is freed.
        First[k] = block->Next;
        ::operator delete(block);
      }
      Count[k] = 0;
    }
  }
};

thread_local KeptBlocks Kept;

// The size step of a block of that size, or BLOCK_SIZES for one that is not kept.
inline size_t Block_Step(size_t size) { return size == 0 ? 0 : (size - 1) / BLOCK_STEP; }

// Sizes 1 to 32 use list 0, 33 to 64 list 1, and 481 to 512 list 15; 513 gives 16 and is not
// served. Null means the caller must go to the heap.
void* Take_Block(size_t size) {
  const size_t k = Block_Step(size);
  if (k >= BLOCK_SIZES) return nullptr;
  KeptBlocks& kept = Kept;
  KeptBlock* block = kept.First[k];
  if (block == nullptr) return nullptr;
  kept.First[k] = block->Next;
  --kept.Count[k];
  return block;
}

// The heap size of a new block of that size: whole steps for the kept sizes.
inline size_t Heap_Size(size_t size) {
  // A 40-byte request gets 64 bytes. The rounding is needed because the block may later serve a
  // 60-byte request from the same list.
  const size_t k = Block_Step(size);
  return k < BLOCK_SIZES ? (k + 1) * BLOCK_STEP : size;
}

// False leaves the block with the caller, who must free it. The size must lie in the same step as
// the one it was allocated with, or the block would join a list for larger objects.
bool Keep_Block(void* block, size_t size) {
  const size_t k = Block_Step(size);
  if (k >= BLOCK_SIZES) return false;
  KeptBlocks& kept = Kept;
  if (kept.Closed || kept.Count[k] >= BLOCKS_KEPT) return false;
  auto* kept_block = static_cast<KeptBlock*>(block);
  kept_block->Next = kept.First[k];
  kept.First[k] = kept_block;
  ++kept.Count[k];
  return true;
}

#else

inline void* Take_Block(size_t) { return nullptr; }
inline size_t Heap_Size(size_t size) { return size; }
inline bool Keep_Block(void*, size_t) { return false; }

#endif

}  // namespace

void* PacketClass::operator new(size_t size) {
  if (void* block = Take_Block(size)) return block;
  return ::operator new(Heap_Size(size));
}

void* PacketClass::operator new(size_t size, const std::nothrow_t&) noexcept {
  if (void* block = Take_Block(size)) return block;
  return ::operator new(Heap_Size(size), std::nothrow);
}

// The size picks the list, so it has to be that of the whole object that was allocated.
void PacketClass::operator delete(void* block, size_t size) noexcept {
  if (block == nullptr || Keep_Block(block, size)) return;
  ::operator delete(block);
}

// The language calls this form when a constructor throws after the nothrow new. No size is passed,
// so the block cannot be put on a list; the global delete fits because recycled blocks came from
// the global new as well.
void PacketClass::operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

// ---- Packet base ----

PacketClass::PacketClass() : Serial(Next_Serial++) {}

// Shows the number the next message will get without using it up.
uint32_t PacketClass::Peek_Next_Serial() { return Next_Serial; }

// This and the next four are base versions that assert and return a neutral result; a message type
// supplies its own for the calls it takes part in.
std::unique_ptr<RawPacketClass> PacketClass::Build_Raw_Packet() {
  G_ASSERT(0);
  return nullptr;
}

bool PacketClass::Process_Packet(PacketSessionClass*) {
  G_ASSERT(0);
  return false;
}

int32_t PacketClass::Get_Payload_Size() {
  G_ASSERT(0);
  return 0;
}

int32_t PacketClass::Describe(char*, int32_t) {
  G_ASSERT(0);
  return 0;
}

int32_t PacketClass::Describe_Extended(char*, int32_t) {
  G_ASSERT(0);
  return 0;
}

// The size announced here must equal the bytes the caller then writes, or Finish_Raw_Packet drops
// the packet. The delivery settings are copied over, so the raw packet carries them itself.
std::unique_ptr<RawPacketClass> PacketClass::Begin_Raw_Packet(int16_t type) {
  std::unique_ptr<RawPacketClass> raw = RawPacketClass::Create(type, Get_Payload_Size());
  if (!raw) return nullptr;
  raw->Channel = Get_Channel();
  raw->Priority = Get_Priority();
  raw->Reliable = Is_Reliable();
  raw->Close_Channel = Close_Channel_After_Send();
  return raw;
}

// Null passes straight through, so a failed Begin_Raw_Packet needs no separate test. A packet that
// announced 10 bytes has a header size of 14; with 9 written, 9 differs from 14 - 4 and the result
// is null.
std::unique_ptr<RawPacketClass> PacketClass::Finish_Raw_Packet(std::unique_ptr<RawPacketClass> raw) {
  if (!raw) return nullptr;
  // The connections send Header.Size - 4 payload bytes: a message that wrote any other count would
  // break the stream for every message after it.
  if (raw->Payload.Get_Size() != raw->Header.Size - PACKET_HEADER_SIZE) {
    DEBUG_WARN("packet", "message type %d wrote %d payload bytes but announced %d; not sent", raw->Header.Type,
               raw->Payload.Get_Size(), raw->Header.Size - PACKET_HEADER_SIZE);
    return nullptr;
  }
  return raw;
}

int32_t PacketClass::Describe_Text(char* buffer, int32_t size, const char* format, ...) {
  if (buffer == nullptr || size <= 0) return 0;
  va_list args;
  va_start(args, format);
  const int written = Debug_Format_V(buffer, static_cast<size_t>(size), format, args);
  va_end(args);
  // A negative formatting result becomes 0, so callers can add the return value to a position in
  // the buffer.
  return written > 0 ? written : 0;
}
