/*
 * Checks the byte stream that a chat line is built in: records are appended, then the raw bytes,
 * the gathered text or a walk over the records is compared with what is expected. Bytes_Of turns a
 * stream into a comparable vector, and Spoken_Line supplies the line that the gathering, joining
 * and cutting tests share. The tests build their own streams, so their order does not matter. The
 * last one feeds cut and false input, where a record's length field must not lead the reader past
 * the bytes given.
 */
#include "app/Client/interface/chat_edit_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

// An empty stream has null data; it becomes an empty vector, so that callers can compare without a
// check of their own.
std::vector<uint8_t> Bytes_Of(const ChatEditStreamClass& stream) {
  const uint8_t* data = stream.Get_Data();
  return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + stream.Get_Size());
}

// A mood, two texts and the end record.
ChatEditStreamClass Spoken_Line() {
  ChatEditStreamClass stream;
  stream.Append_Record(ChatEditStreamClass::MOOD, 2, nullptr, 0);
  stream.Append_Record(ChatEditStreamClass::TEXT, 4, "Hello ", 6);
  // The gesture separates the two texts, so gathering them has to step over a record of another
  // type. The whole line takes 4 + 11 + 4 + 11 + 4 = 34 bytes, a text being a 4-byte header, six
  // characters and a zero.
  stream.Append_Record(ChatEditStreamClass::GESTURE, 9, nullptr, 0);
  stream.Append_Record(ChatEditStreamClass::TEXT, 0, "there.", 6);
  stream.Terminate();
  return stream;
}

TEST(ChatEditStream, RecordsHaveTheirByteLayout) {
  // A header is type, attribute and a 16-bit length, low byte first. The length counts the closing
  // zero: "hi" is stored as 3.
  const struct {
    int Type, Attribute;
    const char* Data;
    int Length;
    std::vector<uint8_t> Expected;
  } cases[] = {
      {1, 5, "hi", 2, {0x01, 0x05, 0x03, 0x00, 'h', 'i', 0x00}},
      {2, 7, nullptr, 0, {0x02, 0x07, 0x00, 0x00}},
      {8, 0, nullptr, 0, {0x08, 0x00, 0x00, 0x00}},
      {1, 0, "abc", 0, {0x01, 0x00, 0x00, 0x00}},  // a zero length carries no payload
  };
  for (const auto& c : cases) {
    ChatEditStreamClass stream;
    stream.Append_Record(c.Type, c.Attribute, c.Data, c.Length);
    EXPECT_EQ(Bytes_Of(stream), c.Expected) << c.Type;
  }
  ChatEditStreamClass ended;
  ended.Terminate();
  EXPECT_EQ(Bytes_Of(ended), (std::vector<uint8_t>{0x08, 0, 0, 0}));
  EXPECT_EQ(ChatEditStreamClass().Get_Data(), nullptr);
}

TEST(ChatEditStream, TypeAboveHighwaterIsReportedAndWritten) {
  ReportCapture reports;
  ChatEditStreamClass stream;
  stream.Append_Record(10, 1, nullptr, 0);
  EXPECT_EQ(Bytes_Of(stream), (std::vector<uint8_t>{10, 1, 0, 0}));
  EXPECT_TRUE(reports.Contains("type <= HIGHWATER"));
}

TEST(ChatEditStream, PayloadTooLongForTheLengthFieldIsLeftOut) {
  ReportCapture reports;
  const std::string longest(ChatEditStreamClass::MAX_PAYLOAD, 'a');
  ChatEditStreamClass stream;
  stream.Append_Record(ChatEditStreamClass::TEXT, 0, longest.data(), ChatEditStreamClass::MAX_PAYLOAD);
  // The stored length is MAX_PAYLOAD + 1 = 0xFFFF, the closing zero included, so the field is
  // full.
  ASSERT_EQ(stream.Get_Size(), 4 + ChatEditStreamClass::MAX_PAYLOAD + 1);
  EXPECT_EQ(stream.Get_Data()[2], 0xFF);
  EXPECT_EQ(stream.Get_Data()[3], 0xFF);

  const std::string too_long(65535, 'b');
  // One character more would need a length of 65536, which 16 bits cannot hold, so the record is
  // dropped whole and the size stays.
  stream.Append_Record(ChatEditStreamClass::TEXT, 0, too_long.data(), 65535);
  EXPECT_EQ(stream.Get_Size(), 4 + ChatEditStreamClass::MAX_PAYLOAD + 1);
  EXPECT_GT(reports.Count(), 0u);
  stream.Terminate();
  EXPECT_TRUE(stream.Has_Text());
}

TEST(ChatEditStream, TextsAreGatheredUpToTheEndRecord) {
  ChatEditStreamClass stream = Spoken_Line();
  stream.Append_Record(ChatEditStreamClass::TEXT, 0, "after end", 9);
  char out[64] = "";
  EXPECT_TRUE(stream.Append_Text_To(out, sizeof(out)));
  EXPECT_STREQ(out, "Hello there.");
  EXPECT_TRUE(stream.Has_Text());

  // The output is cut to its size.
  char small[8] = "<";
  // Seven characters fit beside the terminator: the "<" already there and the six of "Hello ".
  // Nothing is left for "there.", and false tells of the cut.
  EXPECT_FALSE(stream.Append_Text_To(small, sizeof(small)));
  EXPECT_STREQ(small, "<Hello ");

  ChatEditStreamClass gesture_only;
  gesture_only.Append_Record(ChatEditStreamClass::GESTURE, 3, nullptr, 0);
  gesture_only.Terminate();
  EXPECT_FALSE(gesture_only.Has_Text());
  EXPECT_FALSE(ChatEditStreamClass().Has_Text());
}

TEST(ChatEditStream, StreamsJoinWithOneEndRecord) {
  ChatEditStreamClass joined;
  joined.Append_Stream(Spoken_Line(), true);
  joined.Append_Stream(Spoken_Line(), true);
  joined.Terminate();
  const std::vector<uint8_t> bytes = Bytes_Of(joined);
  int ends = 0;
  // Steps by each record's own size; counting all bytes equal to END instead could also hit
  // attributes, lengths or payload.
  for (int at = 0; at < joined.Get_Size(); at += ChatEditStreamClass::Record_Size(&bytes[at], joined.Get_Size() - at))
    ends += bytes[static_cast<size_t>(at)] == ChatEditStreamClass::END;
  EXPECT_EQ(ends, 1);
  char out[64] = "";
  joined.Append_Text_To(out, sizeof(out));
  EXPECT_STREQ(out, "Hello there.Hello there.");

  // Without skipping, copying stops after the first end record.
  ChatEditStreamClass copy;
  copy.Append_Stream(joined, false);
  EXPECT_EQ(Bytes_Of(copy), bytes);
  // Source and target are one object, so the bytes being read belong to the buffer that grows. Its
  // own end record stays in the middle and the copied one is skipped, which gives twice the size
  // less 4.
  copy.Append_Stream(copy, true);  // onto itself
  EXPECT_EQ(copy.Get_Size(), 2 * joined.Get_Size() - 4);
}

TEST(ChatEditStream, RecordsFromOutsideStayInsideTheirBytes) {
  ReportCapture reports;
  const std::vector<uint8_t> line = Bytes_Of(Spoken_Line());

  // Every cut of a valid line keeps only its whole records; nothing is read past the cut.
  for (size_t cut = 0; cut <= line.size(); ++cut) {
    std::vector<uint8_t> part(line.begin(), line.begin() + static_cast<long>(cut));
    ChatEditStreamClass stream;
    stream.Assign_Records(part.empty() ? nullptr : part.data(), static_cast<int>(part.size()), false);
    ASSERT_LE(stream.Get_Size(), static_cast<int>(cut));
    // memcmp must not be given a null pointer even for zero bytes, so the line stands in for an
    // empty stream.
    EXPECT_EQ(memcmp(stream.Get_Data() ? stream.Get_Data() : line.data(), line.data(), static_cast<size_t>(stream.Get_Size())), 0);
    char out[64] = "";
    stream.Append_Text_To(out, sizeof(out));
    stream.Has_Text();
  }

  // A length that claims more than the message holds ends the walk.
  const uint8_t lying[] = {1, 0, 0xF0, 0xFF, 'x', 0};
  ChatEditStreamClass stream;
  // The length bytes F0 FF mean 65520, yet two bytes follow the header; the record is refused
  // whole, not shortened.
  stream.Assign_Records(lying, sizeof(lying), false);
  EXPECT_EQ(stream.Get_Size(), 0);
  EXPECT_FALSE(stream.Append_Record_Copy(lying, sizeof(lying)));
  EXPECT_FALSE(stream.Append_Record_Copy(nullptr, 4));

  // A stream set from raw bytes without an end record or with a bad length is still read safely.
  ChatEditStreamClass raw(lying, sizeof(lying));
  char out[8] = "";
  // True means only that nothing was cut: the walk ends at the false length before any text is
  // added.
  EXPECT_TRUE(raw.Append_Text_To(out, sizeof(out)));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(raw.Has_Text());
}

}  // namespace
