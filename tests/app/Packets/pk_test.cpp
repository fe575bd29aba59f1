/*
 * Tests the layers beneath the concrete messages. Raw packets are written, compared byte for byte
 * and read back through ReceivedRaw, including fields whose length or data is wrong. Next come the
 * defaults of the packet base class, serial numbers and size limits. The last part covers the
 * factory: which types it knows, which headers it refuses, and that a message does not depend on
 * the caller's bytes after it is made.
 */
#include "app/packet_base/pk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Packets/pkversion.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

// Copies the payload alone, without the header, so it can be fed straight to a ReceivedRaw.
std::vector<uint8_t> Payload_Of(const RawPacketClass& raw) {
  return std::vector<uint8_t>(raw.Payload.Get_Buffer(), raw.Payload.Get_Buffer() + raw.Payload.Get_Size());
}

// A raw packet reading the given payload bytes in place.
struct ReceivedRaw {
  explicit ReceivedRaw(std::vector<uint8_t> payload_bytes, int16_t type = 0)
      : Bytes(std::move(payload_bytes)), Raw(Header_For(type, Bytes.size()), Bytes.data(), static_cast<int>(Bytes.size())) {}
  static PacketHeaderStruct Header_For(int16_t type, size_t size) {
    PacketHeaderStruct h;
    h.Type = type;
    // The header size counts the header itself as well as the payload.
    h.Size = static_cast<uint16_t>(size + PACKET_HEADER_SIZE);
    return h;
  }
  // Must stay declared before Raw. Members are initialised in declaration order, and Raw takes its
  // pointer and length from this vector.
  std::vector<uint8_t> Bytes;
  RawPacketClass Raw;
};

TEST(RawPacketTest, FixedFormsAreByteExact) {
  RawPacketClass raw(0, 0);
  // The 64-bit form is neither plain big-endian nor little-endian: the high word comes first, and
  // each word is written low byte first, giving 04 03 02 01 08 07 06 05.
  raw.Write_Int64_Net(0x0102030405060708LL);
  raw.Write_Long_Net(0x01020304);
  raw.Write_Long(0x01020304);
  raw.Write_Short_Net(0x0102);
  raw.Write_Short(0x0102);
  raw.Write_Float_Net(1.0f);
  EXPECT_EQ(Payload_Of(raw), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,  // int64 net
                                                   0x01, 0x02, 0x03, 0x04, 0x04, 0x03, 0x02, 0x01,  // BE, LE
                                                   0x01, 0x02, 0x02, 0x01,                          // short BE, LE
                                                   0x3F, 0x80, 0x00, 0x00}));                       // float BE

  ReceivedRaw in(Payload_Of(raw));
  int64_t v64 = 0;
  int32_t be = 0, le = 0;
  int16_t sbe = 0, sle = 0;
  float f = 0;
  // Fields carry no tags, so the reads must follow the order of the writes above.
  EXPECT_TRUE(in.Raw.Read_Int64_Net(v64));
  EXPECT_TRUE(in.Raw.Read_Long_Net(be));
  EXPECT_TRUE(in.Raw.Read_Long(le));
  EXPECT_TRUE(in.Raw.Read_Short_Net(sbe));
  EXPECT_TRUE(in.Raw.Read_Short(sle));
  EXPECT_TRUE(in.Raw.Read_Float_Net(f));
  EXPECT_EQ(v64, 0x0102030405060708LL);
  EXPECT_EQ(be, 0x01020304);
  EXPECT_EQ(le, 0x01020304);
  EXPECT_EQ(sbe, 0x0102);
  EXPECT_EQ(sle, 0x0102);
  EXPECT_EQ(f, 1.0f);
  EXPECT_FALSE(in.Raw.Read_Failed());
}

TEST(RawPacketTest, StringFormsAreByteExact) {
  RawPacketClass raw(0, 0);
  // The counted form stores length 4 for "abc" because its zero is included. The short form stores
  // 2 for "hi" and writes no zero, and an empty plain string is a single zero byte.
  raw.Write_Counted_String("abc");
  raw.Write_String("");
  raw.Write_Short_String("");
  raw.Write_Short_String("hi");
  EXPECT_EQ(Payload_Of(raw), (std::vector<uint8_t>{0x04, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0x02, 0x00, 'h', 'i'}));
  EXPECT_EQ(Counted_String_Size("abc"), 8);
  EXPECT_EQ(C_String_Size(""), 1);
  EXPECT_EQ(Short_String_Size("hi"), 4);

  ReceivedRaw in(Payload_Of(raw));
  std::unique_ptr<char[]> counted;
  EXPECT_TRUE(in.Raw.Read_Counted_String(&counted));
  EXPECT_STREQ(counted.get(), "abc");
  EXPECT_STREQ(in.Raw.Read_String().get(), "");
  // Starts with other text, so reading an empty string has to replace it rather than leave it
  // alone.
  std::string s = "old";
  EXPECT_TRUE(in.Raw.Read_Short_String(&s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(in.Raw.Read_Short_String(&s));
  EXPECT_EQ(s, "hi");
  EXPECT_EQ(in.Raw.Read_String(), nullptr);  // nothing left
  // Asking for a string at the very end gives null but does not mark the packet as failed.
  EXPECT_FALSE(in.Raw.Read_Failed());
}

TEST(RawPacketTest, LongShortStringIsCutWithOneReport) {
  ReportCapture reports;
  const std::string text(70000, 'x');
  // The 16-bit length allows 65535 bytes of text, and its own two bytes make 65537. The size
  // function must apply the same cut as the writer, or the announced size and the written bytes
  // would disagree.
  EXPECT_EQ(Short_String_Size(text), 65537);
  EXPECT_EQ(reports.Count(), 1u);
  // Sizing and writing each report the cut once, so the count is cleared between them.
  reports.Clear();
  RawPacketClass raw(0, 0);
  raw.Write_Short_String(text);
  EXPECT_EQ(reports.Count(), 1u);
  ASSERT_EQ(raw.Payload.Get_Size(), 65537);
  EXPECT_EQ(raw.Payload.Get_Buffer()[0], 0xFF);
  EXPECT_EQ(raw.Payload.Get_Buffer()[1], 0xFF);
}

TEST(RawPacketTest, ShortStringEndsAtItsFirstZero) {
  // The length 5 covers 'a', 'b', the zero, 'c' and 'd'. The text stops at the zero, but the
  // position moves over all 2 + 5 bytes, so the next read starts at 'z'.
  ReceivedRaw in({0x05, 0x00, 'a', 'b', 0x00, 'c', 'd', 'z'});
  std::string s;
  EXPECT_TRUE(in.Raw.Read_Short_String(&s));
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(in.Raw.Payload.Get_Position(), 7);
}

// A plain string that runs into the end of the payload is still returned, with a terminator added,
// but it causes a report.
TEST(RawPacketTest, UnterminatedLastTextIsReadWhole) {
  ReportCapture reports;
  ReceivedRaw in({'h', 'e', 'y'});
  std::unique_ptr<char[]> text = in.Raw.Read_String();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "hey");
  EXPECT_GE(reports.Count(), 1u);
}

// Malformed fields: each marks the packet failed, allocates nothing from the wire length and reports.
TEST(RawPacketTest, MalformedFieldsFailTheRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    // Returns true when the field was wrongly accepted or its output was touched, so the test
    // expects false from every row.
    bool (*read)(RawPacketClass&);
  };
  // The extra conditions check the output too: no text may be handed out, and the int32 must keep
  // its 7. For cut bytes, Read has to deliver the 2 it has of the 4 requested and still mark the
  // packet as failed.
  const Case cases[] = {
      {"counted string of negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},
       [](RawPacketClass& r) { std::unique_ptr<char[]> t; return r.Read_Counted_String(&t) || t != nullptr; }},
      {"counted string of 2 GB", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
       [](RawPacketClass& r) { std::unique_ptr<char[]> t; return r.Read_Counted_String(&t) || t != nullptr; }},
      {"counted string one byte short", {0x04, 0, 0, 0, 'a', 'b', 'c'},
       [](RawPacketClass& r) { std::unique_ptr<char[]> t; return r.Read_Counted_String(&t) || t != nullptr; }},
      {"counted string length cut", {0x04, 0},
       [](RawPacketClass& r) { std::unique_ptr<char[]> t; return r.Read_Counted_String(&t); }},
      {"short string longer than the payload", {0x10, 0x00, 'a'},
       [](RawPacketClass& r) { std::string s; return r.Read_Short_String(&s); }},
      {"int32 cut", {1, 2, 3}, [](RawPacketClass& r) { int32_t v = 7; return r.Read_Long_Net(v) || v != 7; }},
      {"int64 cut", {1, 2, 3, 4, 5, 6, 7}, [](RawPacketClass& r) { int64_t v = 0; return r.Read_Int64_Net(v); }},
      {"bytes cut", {1, 2}, [](RawPacketClass& r) { uint8_t b[4]; return r.Read(b, 4) != 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    ReceivedRaw in(c.payload);
    EXPECT_FALSE(c.read(in.Raw));
    EXPECT_TRUE(in.Raw.Read_Failed());
    EXPECT_GE(reports.Count(), 1u);
  }
}

// The reader adds a terminator itself when the counted bytes lack one. Being stricter is left to
// the message: the sound message refuses such a name.
TEST(RawPacketTest, CountedStringWithoutItsZeroStillEnds) {
  ReceivedRaw in({0x03, 0, 0, 0, 'a', 'b', 'c'});
  std::unique_ptr<char[]> text;
  EXPECT_TRUE(in.Raw.Read_Counted_String(&text));
  EXPECT_STREQ(text.get(), "abc");
}

TEST(PacketTest, SerialsAreConsecutiveForSentAndReadMessages) {
  // Peeking does not use up a number. No other packet may be created before the two below, or the
  // expected values would shift.
  const uint32_t first = PacketClass::Peek_Next_Serial();
  VersionRequestPacketClass sent(1, 2);
  ReceivedRaw in({0, 0, 0, 1, 0, 0, 0, 2});
  VersionRequestPacketClass read(in.Raw);
  EXPECT_EQ(sent.Serial, first);
  EXPECT_EQ(read.Serial, first + 1);
  EXPECT_EQ(read.Connection, nullptr);
}

TEST(PacketTest, BaseOperationsReportAndAnswerNeutrally) {
  // Overrides nothing, so each call below reaches the base class.
  struct Bare : PacketClass {};
  ReportCapture reports;
  Bare bare;
  char text[8] = "x";
  EXPECT_EQ(bare.Build_Raw_Packet(), nullptr);
  EXPECT_FALSE(bare.Process_Packet(nullptr));
  EXPECT_EQ(bare.Get_Payload_Size(), 0);
  EXPECT_EQ(bare.Describe(text, 8), 0);
  EXPECT_EQ(bare.Describe_Extended(text, 8), 0);
  // One report for each of the five calls above. The getters that follow are plain defaults and
  // come after this count.
  EXPECT_EQ(reports.Count(), 5u);
  EXPECT_EQ(bare.Get_Channel(), -1);
  EXPECT_EQ(bare.Get_Priority(), 0);
  EXPECT_TRUE(bare.Is_Reliable());
  EXPECT_FALSE(bare.Close_Channel_After_Send());
}

TEST(PacketTest, DescribeIsCutToTheBuffer) {
  VersionRequestPacketClass request(1, 2);
  char text[64];
  // The result is the number of characters without the terminating zero.
  EXPECT_EQ(request.Describe(text, sizeof text), 34);
  EXPECT_STREQ(text, "VersionRequest { Major=1 Minor=2 }");
  char small[8];
  // Eight bytes hold seven characters and the zero, and the result is the length after cutting,
  // not the 34 of the full text.
  EXPECT_EQ(request.Describe(small, sizeof small), 7);
  EXPECT_STREQ(small, "Version");
}

// A message that would not fit the largest message is never built.
TEST(PacketTest, OversizeMessagesAreNotBuilt) {
  ReportCapture reports;
  // Tests both sides of the limit: one byte over is refused, the limit itself is accepted, and a
  // negative size is refused as well.
  EXPECT_EQ(RawPacketClass::Create(0, MAX_PACKET_PAYLOAD + 1), nullptr);
  EXPECT_NE(RawPacketClass::Create(0, MAX_PACKET_PAYLOAD), nullptr);
  EXPECT_EQ(RawPacketClass::Create(0, -1), nullptr);
  EXPECT_GE(reports.Count(), 2u);
}

// ---- Factory ----

TEST(PacketFactoryTest, TypeTableHoldsTheProtocol) {
  int known = 0;
  // The range goes beyond 16 bits on purpose. A lookup that cut its argument to 16 bits would
  // count 30027 a second time at 30027 - 65536 = -35509 and change the total. Adding or removing a
  // type changes 235.
  for (int type = -40000; type <= 40000; ++type) known += Is_Known_Packet_Type(type) ? 1 : 0;
  EXPECT_EQ(known, 235);
  EXPECT_STREQ(Get_Packet_Class_Name(0), "VersionRequestPacketClass");
  EXPECT_STREQ(Get_Packet_Class_Name(34), "ClearMessageLinePacketClass");
  EXPECT_STREQ(Get_Packet_Class_Name(5011), "RequestSectorListPacketClass");
  EXPECT_STREQ(Get_Packet_Class_Name(30027), "GameEditorSaveSectorPacketClass");
  // Numbers in gaps next to or between known types, and a negative one; both lookups must agree
  // that they are unknown.
  for (int type : {53, 73, 211, 4999, 5007, 5008, 5012, 30002, -1}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(Is_Known_Packet_Type(type));
    EXPECT_EQ(Get_Packet_Class_Name(type), nullptr);
  }
  for (int type : {0, 1, 68, 69, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}) EXPECT_TRUE(Is_Packet_Type_Built(type));
}

TEST(PacketFactoryTest, TypesWithoutClassYieldNullAfterOneReport) {
  for (int16_t type : {int16_t(53), int16_t(211), int16_t(5007), int16_t(-1)}) {
    SCOPED_TRACE(type);
    ReportCapture reports;
    const std::vector<uint8_t> bytes = Message_Bytes(type, {});
    EXPECT_EQ(Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size())), nullptr);
    // Exactly one report, so a type without a class is not reported again further along the path.
    EXPECT_EQ(reports.Count(), 1u);
  }
}

TEST(PacketFactoryTest, ExtraPayloadIsIgnoredAndBytesStayTheCallers) {
  // Status takes the first four bytes; AA BB are left over and must not cause a refusal.
  std::vector<uint8_t> bytes = Message_Bytes(1, {0x02, 0, 0, 0, 0xAA, 0xBB});
  std::unique_ptr<VersionResponsePacketClass> response = Read_Back<VersionResponsePacketClass>(bytes);
  ASSERT_NE(response, nullptr);
  // Overwrites the source after reading. Status must still be 2, so the message cannot be looking
  // at the caller's bytes.
  std::fill(bytes.begin(), bytes.end(), 0);
  EXPECT_EQ(response->Status, 2);
}

// Headers the factory refuses: no message, one report, no read outside the bytes.
TEST(PacketFactoryTest, BadHeadersAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The size is the first little-endian word and includes the header, so anything under 4 is
  // impossible. 00 80 is 32768, and 0C 00 claims 12 bytes where 8 are given.
  const Case cases[] = {
      {"fewer than 4 bytes", {0x04, 0x00, 0x01}},
      {"size 3", {0x03, 0x00, 0x01, 0x00, 0, 0, 0, 0}},
      {"size 0", {0x00, 0x00, 0x01, 0x00}},
      {"size 32768", {0x00, 0x80, 0x01, 0x00, 0, 0, 0, 0}},
      {"size 65535", {0xFF, 0xFF, 0x01, 0x00, 0, 0, 0, 0}},
      {"size beyond the bytes", {0x0C, 0x00, 0x01, 0x00, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    EXPECT_EQ(Packet_From_Bytes(c.bytes.data(), static_cast<int>(c.bytes.size())), nullptr);
    EXPECT_EQ(reports.Count(), 1u);
  }
  // A null pointer must be refused whatever length comes with it.
  EXPECT_EQ(Packet_From_Bytes(nullptr, 10), nullptr);
}

}  // namespace
