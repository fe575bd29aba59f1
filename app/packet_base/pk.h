#pragma once
// Messages and their serialised form.
//
// Every message exchanged with the servers (and among them) is an object of a class derived from
// PacketClass. To travel, a message writes itself into a RawPacketClass: a 4-byte header and a
// payload built through the write primitives below. On arrival the factory (Packet_From_Bytes,
// Create_Packet) wraps the received bytes in a raw packet and constructs the class of the header's
// type through its reading constructor, which takes the fields back with the read primitives.
//
// Wire form of a message: the header, then Header.Size - 4 payload bytes.
//   Header: Size (uint16 little-endian, the whole message including the header), Type (int16
//   little-endian). Receivers read Size as a signed 16-bit value, so the largest message is 32767
//   bytes; a message that would be larger is never built (Build_Raw_Packet answers null).
// Payload field forms:
//   byte, int16/int32/float32 LE   the value's bytes, least significant first   Write_* / Read_*
//   int16/int32 BE                 most significant first                        *_Short_Net / *_Long_Net
//   float32 BE                     the float's 32 bits as a big-endian word      Read_Float_Net
//   int64 net                      high 32-bit word, then low word, each word little-endian:
//                                  01 02 03 04 05 06 07 08 travels as 04 03 02 01 08 07 06 05
//   C string                       the text's bytes and a zero                   *_String
//   string32                       int32 LE (length + 1), the text, a zero       *_Counted_String
//   string16                       uint16 LE length, that many bytes, no zero    *_Short_String
//   bytes[N]                       N bytes                                       Write / Read
//   record                         the record's own form                         *_Sub_Object
//
// Received input is checked: a read primitive that finds fewer bytes than its field needs, a
// counted string whose length is negative or longer than the bytes left, or a record that cannot
// read itself whole marks the raw packet as failed; the factory then reports the message and drops
// it. Nothing is allocated from a length the payload cannot back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "app/shared/linear_buffer.h"
#include "app/shared/serializable.h"
#include "platform/kernel/byte_order.h"

class ConnectionClass;
class PacketSessionClass;

constexpr int PACKET_HEADER_SIZE = 4;
constexpr int MAX_PACKET_SIZE = 32767;  // whole message, header included
constexpr int MAX_PACKET_PAYLOAD = MAX_PACKET_SIZE - PACKET_HEADER_SIZE;
constexpr int PACKET_GROW_STEP = 1024;

struct PacketHeaderStruct {
  uint16_t Size = PACKET_HEADER_SIZE;
  int16_t Type = 0;

  void Encode(uint8_t out[PACKET_HEADER_SIZE]) const;
  static PacketHeaderStruct Decode(const uint8_t in[PACKET_HEADER_SIZE]);
  // Size as receivers take it: a signed 16-bit value.
  int Signed_Size() const { return static_cast<int16_t>(Size); }
};

class RawPacketClass {
 public:
  static constexpr int DESCRIPTION_SIZE = 128;

  // A raw packet for sending: an owned payload block of payload_size bytes that grows in steps of
  // 1024; Header.Size = payload_size + 4.
  RawPacketClass(int16_t type, int payload_size);
  // A raw packet over received payload bytes, read in place: neither copied nor owned.
  RawPacketClass(const PacketHeaderStruct& header, const uint8_t* payload, int payload_size);
  ~RawPacketClass() = default;

  RawPacketClass(const RawPacketClass&) = delete;
  RawPacketClass& operator=(const RawPacketClass&) = delete;

  // A raw packet for sending a message of that type and payload size, or null (reported) when the
  // message would not fit the largest message or the size is negative.
  static std::unique_ptr<RawPacketClass> Create(int16_t type, int payload_size);

  // Write primitives: each appends at the payload's write position.
  int Write(const void* bytes, int length);
  int Write_Byte(uint8_t value) { return Write(&value, 1); }
  int Write_Short(int16_t value);   // int16 LE
  int Write_Long(int32_t value);    // int32 LE
  int Write_Float(float value);     // float32 LE
  int Write_Short_Net(int16_t value);
  int Write_Long_Net(int32_t value);
  int Write_Float_Net(float value);
  int Write_Int64_Net(int64_t value);
  int Write_String(const char* text);
  int Write_Counted_String(const char* text);
  int Write_Short_String(const std::string& text);
  bool Write_Sub_Object(SerializableClass& record);

  // Read primitives: each reads at the payload's read position and advances it. The fixed-width ones
  // are inline: one check of the bytes left and a load of the field's width.
  int Read(void* bytes, int length);
  bool Read_Byte(uint8_t& value) {
    const uint8_t* field = Payload.Take(1);
    if (field == nullptr) return Short_Field("payload ends before a byte");
    value = field[0];
    return true;
  }
  bool Read_Short(int16_t& value) {
    const uint8_t* field = Payload.Take(2);
    if (field == nullptr) return Short_Field("payload ends before a 16-bit value");
    value = static_cast<int16_t>(bytes::Get_LE16(field));
    return true;
  }
  bool Read_Long(int32_t& value) {
    const uint8_t* field = Payload.Take(4);
    if (field == nullptr) return Short_Field("payload ends before a 32-bit value");
    value = static_cast<int32_t>(bytes::Get_LE32(field));
    return true;
  }
  bool Read_Float(float& value) {
    const uint8_t* field = Payload.Take(4);
    if (field == nullptr) return Short_Field("payload ends before a float");
    value = bytes::Get_LE_Float(field);
    return true;
  }
  bool Read_Short_Net(int16_t& value) {
    const uint8_t* field = Payload.Take(2);
    if (field == nullptr) return Short_Field("payload ends before a 16-bit value");
    value = static_cast<int16_t>(bytes::Get_BE16(field));
    return true;
  }
  bool Read_Long_Net(int32_t& value) {
    const uint8_t* field = Payload.Take(4);
    if (field == nullptr) return Short_Field("payload ends before a 32-bit value");
    value = static_cast<int32_t>(bytes::Get_BE32(field));
    return true;
  }
  bool Read_Float_Net(float& value) {
    const uint8_t* field = Payload.Take(4);
    if (field == nullptr) return Short_Field("payload ends before a float");
    value = bytes::Get_BE_Float(field);
    return true;
  }
  bool Read_Int64_Net(int64_t& value) {
    const uint8_t* field = Payload.Take(8);
    if (field == nullptr) return Short_Field("payload ends before a 64-bit value");
    const uint64_t high = bytes::Get_LE32(field);
    const uint64_t low = bytes::Get_LE32(field + 4);
    value = static_cast<int64_t>((high << 32) | low);
    return true;
  }
  // The message's fixed fields at once: the next size bytes when that many remain (taken), else null
  // with nothing taken and nothing reported (the caller reads field by field, and the short payload
  // fails there as it would have).
  const uint8_t* Take_Fields(int size) { return Payload.Take(size); }
  // The bytes up to and including the next zero; all remaining bytes and an added zero when no zero
  // follows (reported); null when no byte remains.
  std::unique_ptr<char[]> Read_String();
  // A string32: the text, always ended by a zero; null (and the packet failed) when the length is
  // negative or longer than the bytes left.
  bool Read_Counted_String(std::unique_ptr<char[]>* text);
  // A string16: the text up to the first zero among its bytes replaces the string's content.
  bool Read_Short_String(std::string* text);
  bool Read_Sub_Object(SerializableClass* record);

  // True once a read found the payload short or malformed.
  bool Read_Failed() const { return Failed; }
  // Marks the payload as malformed (a reading constructor that finds a value it cannot accept).
  void Fail_Read(const char* what);
  int Remaining() const { return Payload.Get_Remaining(); }

  PacketHeaderStruct Header;
  LinearBuffer Payload;
  int32_t Channel = -1;
  int32_t Priority = 0;
  bool Reliable = true;
  bool Close_Channel = false;
  // An empty text until a sender fills it: only its first byte is set when a packet is made (a
  // received message's packet never prints it).
  char Description[DESCRIPTION_SIZE];

 private:
  static LinearBuffer Make_Payload(const uint8_t* payload, int payload_size);
  bool Read_Exact(void* bytes, int length, const char* what);
  // A field that the payload cannot hold: nothing is taken, the field keeps its value, the packet
  // fails and the rest of the payload is skipped. Always false.
  [[gnu::cold, gnu::noinline]] bool Short_Field(const char* what);

  bool Failed = false;
};

// Sizes of the variable fields, as Get_Payload_Size adds them up.
int Short_String_Size(const std::string& text);  // length cut to 65535, plus 2
int C_String_Size(const char* text);             // length + 1
int Counted_String_Size(const char* text);       // length + 5

class PacketClass {
 public:
  PacketClass();
  virtual ~PacketClass() = default;

  PacketClass(const PacketClass&) = delete;
  PacketClass& operator=(const PacketClass&) = delete;

  // The serialised message, owned by the caller; null when it cannot be built.
  virtual std::unique_ptr<RawPacketClass> Build_Raw_Packet();
  // Handles a received message against the session; false leaves it queued for the next drain.
  virtual bool Process_Packet(PacketSessionClass* instance);
  // Exactly the number of payload bytes that Build_Raw_Packet writes.
  virtual int32_t Get_Payload_Size();
  // One line naming the message, at most size characters with the terminator; the count written.
  virtual int32_t Describe(char* buffer, int32_t size);
  virtual int32_t Describe_Extended(char* buffer, int32_t size);
  virtual int32_t Get_Channel() { return -1; }
  virtual int32_t Get_Priority() { return 0; }
  virtual bool Is_Reliable() { return true; }
  virtual bool Close_Channel_After_Send() { return false; }

  ConnectionClass* Connection = nullptr;  // the connection that delivered it; not owned
  uint32_t Serial = 0;

  // Messages arrive and go at the rate of the stream: the blocks of small message objects are kept
  // for reuse by the thread that frees them, so a received message of a hot type (a positional
  // update) takes nothing from the heap once the stream runs.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
  // A message built in storage of the caller's.
  static void* operator new(size_t, void* storage) noexcept { return storage; }
  static void operator delete(void*, void*) noexcept {}

  // The serial number the next message will take.
  static uint32_t Peek_Next_Serial();

 protected:
  // The raw packet of a message of this type sized by Get_Payload_Size, transport values taken from
  // the message; null (reported) when it would be too large.
  std::unique_ptr<RawPacketClass> Begin_Raw_Packet(int16_t type);
  // Checks that the message wrote exactly what Get_Payload_Size announced; null (reported) if not.
  static std::unique_ptr<RawPacketClass> Finish_Raw_Packet(std::unique_ptr<RawPacketClass> raw);
  // Writes text into buffer, cut to size - 1 characters; the count written.
  static int32_t Describe_Text(char* buffer, int32_t size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
};

// Fixed-width name fields (65 bytes: at most 64 characters, a zero, zero padding).
void Copy_Name_Field(char* field, int field_size, const char* text);

// The factory.
// A new message from the bytes of one complete message (header and payload, length bytes at hand),
// owned by the caller; null (reported) for a header below 4 bytes or longer than the bytes, a type
// with no class, or a payload the class cannot read. The message keeps no pointer into the bytes.
std::unique_ptr<PacketClass> Packet_From_Bytes(const uint8_t* bytes, int length);
// A new message of the raw packet's type, read from its payload; null as above.
std::unique_ptr<PacketClass> Create_Packet(RawPacketClass& raw);

// The table of message types: true for the 235 types the protocol defines.
bool Is_Known_Packet_Type(int type);
// The class name of a type ("VersionRequestPacketClass"), or null for a type with no class.
const char* Get_Packet_Class_Name(int type);
// True when the class of a known type is built in this program (others are dropped on arrival).
bool Is_Packet_Type_Built(int type);
