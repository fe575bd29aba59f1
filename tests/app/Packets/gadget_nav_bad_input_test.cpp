// Received gadget, message-line, editor, server and navigation messages that are cut short or carry
// sizes and counts their payload cannot back: each is dropped with a report, nothing is read past
// the payload and nothing is allocated from the bad size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/packet_base/pk.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace gadget_nav_bad_input_test {

using namespace gnbytes;

// Builds one 536-byte record: ten bytes of numbers, two 256-byte texts, a 16-bit field and three
// 32-bit ones. With fill_text 0 the first text is "S" and zeros; with any other character that
// text has no zero in its whole field.
std::vector<uint8_t> Sector_Record(char fill_text) {
  std::vector<uint8_t> r;
  Put32(r, 1);
  Put32(r, 2);
  Put16(r, 3);
  std::vector<uint8_t> text(256, 0);
  if (fill_text) text.assign(256, static_cast<uint8_t>(fill_text));  // no zero anywhere
  else text[0] = 'S';
  r.insert(r.end(), text.begin(), text.end());
  // The second text is all zeros, so after an unended first text a zero comes at the very next
  // byte. A reader that looked for it beyond the 256-byte field would accept the record wrongly.
  std::vector<uint8_t> second(256, 0);
  r.insert(r.end(), second.begin(), second.end());
  Put16(r, 0);
  Put32(r, 4);
  Put32(r, 5);
  Put32(r, 6);
  return r;
}

// One well-formed message of every type with a payload.
std::vector<std::vector<uint8_t>> Samples() {
  // Each payload must be exactly what the message class would build, since the test compares the
  // rebuilt bytes with these. Sizes of texts count the ending zero: "OK" is sent with size 3.
  std::vector<std::vector<uint8_t>> all;
  auto add = [&all](int16_t type, const std::vector<uint8_t>& payload) { all.push_back(Message_Bytes(type, payload)); };
  add(98, {3, 0, 1, 0, 0, 0, 'O', 'K', 0});
  add(99, {3, 0, 16, 0, 0, 0, 'O', 'K', 0, 7, 0, 0, 0});
  add(20, {1, 0, 0, 0, 0xFF});
  add(21, {1, 0, 0, 0, 3});
  add(31, {'H', 'i', 0, 'x', 0, 0x88, 0x13, 0, 0});
  add(32, {'H', 'i', 0, 'x', 0, 0x88, 0x13, 0, 0});
  add(33, {'H', 'i', 0});
  add(30000, {3, 0, 0, 0});
  add(30005, {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'k', 0});
  add(30006, {1, 0, 0, 0});
  add(30008, {1, 0, 0, 0, 2, 0, 0, 0, 'k', 0});
  add(30009, {1, 0, 0, 0});
  add(30010, std::vector<uint8_t>(52, 1));
  add(30012, {2, 0, 0, 0, 'a', 0});
  add(30014, {2, 0, 0, 0, 'a', 0});
  add(30016, {2, 0, 0, 0, 'a', 0});
  add(30017, {2, 0, 0, 0, 'a', 0});
  // The name's size goes in after 52 bytes of fixed fields: 2 for "c" and its zero.
  std::vector<uint8_t> clone(52, 1);
  Put32(clone, 2);
  Put_Text(clone, "c");
  add(30021, clone);
  add(30025, {1, 0, 0, 0});
  const std::vector<uint8_t> sector = Sector_Record(0);
  // The first 528 bytes of the record are this message's whole payload; they leave out the last
  // two 32-bit fields.
  add(5000, std::vector<uint8_t>(sector.begin(), sector.begin() + 528));
  add(5001, sector);
  add(5002, {1, 0, 0, 0, 2, 0, 0, 0});
  add(5003, {1, 0, 0, 0, 2, 0, 0, 0});
  add(5004, {1, 0, 0, 0, 2, 0, 0, 0});
  add(5005, {1, 0, 0, 0x7F, 1, 0, 2, 0, 'p', 0});
  add(5006, {1, 0, 0, 0x7F, 1, 0, 2, 0, 'p', 0});
  // Two names, each after a length that counts its zero: 3 for "Al" and 2 for "b". Eight bytes
  // follow the first name and thirty the second, which makes 51 bytes.
  std::vector<uint8_t> status;
  Put32(status, 3);
  Put_Text(status, "Al");
  status.resize(status.size() + 8, 1);
  Put32(status, 2);
  Put_Text(status, "b");
  status.resize(status.size() + 8 + 4 + 2 + 4 + 4 + 8, 2);
  add(5009, status);
  std::vector<uint8_t> list;
  Put32(list, 1);
  list.insert(list.end(), sector.begin(), sector.end());
  add(5010, list);
  // The payload grows between the calls: type 200 takes four texts and one number, 201 the same
  // with a second number. Each add makes its own message from the payload as it is then, so the
  // order of these lines matters.
  std::vector<uint8_t> gps;
  for (const char* t : {"a", "b", "c", "d"}) Put_Text(gps, t);
  Put_BE32(gps, 1);
  add(200, gps);
  Put_BE32(gps, 2);
  add(201, gps);
  // Grown in steps as well: 22 bytes serve types 202 and 205, four more make 204, and another four
  // make 203. Adding 203 before 204 would give both the wrong length.
  std::vector<uint8_t> dir;
  Put_BE32(dir, 1);
  Put_Text(dir, "p");
  dir.resize(dir.size() + 16, 3);
  add(202, dir);
  add(205, dir);
  dir.resize(dir.size() + 4, 0);
  add(204, dir);
  dir.resize(dir.size() + 4, 0);
  add(203, dir);
  add(206, std::vector<uint8_t>(16, 1));
  add(207, std::vector<uint8_t>(16, 1));
  add(208, std::vector<uint8_t>(12, 1));
  // The data size is big-endian and counts raw bytes, so 2 stands for "zz" with no zero after it.
  // The text "t" before it has no size and ends at its zero.
  std::vector<uint8_t> box;
  Put_Net64(box, 1);
  Put_Text(box, "t");
  Put_Net64(box, 2);
  Put_BE32(box, 3);
  Put_BE32(box, 2);
  Put_Bytes(box, "zz");
  add(209, box);
  add(210, box);
  add(137, {1, 0, 0, 0, 2, 0, 0, 0, 'm', 'p'});
  add(138, {0, 0, 0, 0, 2, 0, 0, 0, 'm', 'p'});
  add(139, std::vector<uint8_t>(14, 1));
  add(140, {1, 0, 0, 0});
  add(141, {1, 0, 0, 0, 2, 0, 5, 0, 0, 0, 6, 0, 0, 0});
  add(142, {1, 0, 0, 0});
  add(143, std::vector<uint8_t>(28, 0));
  add(144, std::vector<uint8_t>(28, 0));
  add(145, std::vector<uint8_t>(12, 0));
  add(146, std::vector<uint8_t>(12, 0));
  return all;
}

TEST(GadgetNavBadInputTest, EveryCutPayloadIsDropped) {
  for (const std::vector<uint8_t>& wire : Samples()) {
    const int16_t type = static_cast<int16_t>(wire[2] | wire[3] << 8);
    SCOPED_TRACE(type);
    // Stops the test if a sample is not readable whole, as its cuts would then show nothing.
    ASSERT_NE(Read_Any(wire), nullptr);
    // Reading and building again must give the same bytes, which shows that no field is lost,
    // moved or changed in width on the way.
    EXPECT_EQ(Rebuilt(wire), wire);
    const std::vector<uint8_t> payload = Payload_Of(wire);
    // The last cut lacks a single byte, so a message whose final field is not checked against the
    // payload's end fails here.
    for (size_t cut = 0; cut < payload.size(); ++cut) {
      ReportCapture reports;
      EXPECT_EQ(Read_Any(Message_Bytes(type, std::vector<uint8_t>(payload.begin(), payload.begin() + cut))), nullptr)
          << "cut to " << cut << " bytes";
      EXPECT_GE(reports.Count(), 1u);
    }
  }
}

TEST(GadgetNavBadInputTest, SizesAndCountsBeyondThePayloadAreDropped) {
  auto with = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The largest positive signed 32-bit count, 2147483647. Multiplied by the record size it would
  // overflow 32 bits, so the count has to be checked before such a product is trusted.
  std::vector<uint8_t> huge_list;
  Put32(huge_list, 0x7FFFFFFF);
  std::vector<uint8_t> list_62;
  // At 536 bytes a record, 62 sectors need 33232 bytes, while the payload ends right after the
  // count.
  Put32(list_62, 62);
  const std::vector<uint8_t> sector = Sector_Record(0);
  // The count says 2 and 536 bytes follow, so the first record is read in full and the second has
  // nothing left.
  std::vector<uint8_t> list_two_one_present;
  Put32(list_two_one_present, 2);
  list_two_one_present.insert(list_two_one_present.end(), sector.begin(), sector.end());
  // Count and length agree here; just the missing zero in the first text makes the record bad.
  std::vector<uint8_t> list_unended;
  Put32(list_unended, 1);
  const std::vector<uint8_t> unended = Sector_Record('t');
  list_unended.insert(list_unended.end(), unended.begin(), unended.end());
  // The length is -16. Padding to 64 bytes makes the payload longer than the 51-byte valid sample,
  // so the message is dropped for its length and not for being short.
  std::vector<uint8_t> status_negative;
  Put32(status_negative, 0xFFFFFFF0u);
  Put_Text(status_negative, "Al");
  status_negative.resize(64, 0);

  struct Case {
    const char* name;
    int16_t type;
    std::vector<uint8_t> payload;
  };
  // Sizes are little-endian except in the container messages, where 7F FF FF FF is the 2 GB case.
  // Some sizes miss by one: 4 for the three bytes of "OK" and its zero, or 3 before 'a' and 'b'. A
  // route announcing two ids needs eight bytes and has four. The cases without a size test the
  // zero alone: "Hi" must not be taken as ended by the end of the payload.
  const Case cases[] = {
      {"gadget name size -1", 98, {0xFF, 0xFF, 1, 0, 0, 0, 'a', 0}},
      {"gadget name size 32767", 98, {0xFF, 0x7F, 1, 0, 0, 0, 'a', 0}},
      {"gadget request name one past the end", 99, {4, 0, 1, 0, 0, 0, 'O', 'K', 0}},
      {"queued line without any zero", 31, {'H', 'i', 'x'}},
      {"super line without its zero", 33, {'H', 'i'}},
      {"key names size -1", 30005, {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"key names size 2 GB", 30005, {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'k'}},
      {"modify data size -5", 30008, {1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}},
      {"template list size 2 GB", 30012, {0, 0, 0, 0x7F}},
      {"create block size -1", 30014, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"spawn defaults size -1", 30017, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"clone name size -1", 30021, with(std::vector<uint8_t>(52, 0), {0xFF, 0xFF, 0xFF, 0xFF})},
      {"clone name size beyond", 30021, with(std::vector<uint8_t>(52, 0), {9, 0, 0, 0, 'a', 0})},
      {"ping data size -1", 5005, {1, 0, 0, 0, 1, 0, 0xFF, 0xFF}},
      {"pong data size 32767", 5006, {1, 0, 0, 0, 1, 0, 0xFF, 0x7F, 0}},
      {"player name length negative", 5009, status_negative},
      {"sector count 2 GB", 5010, huge_list},
      {"sector count 62 without records", 5010, list_62},
      {"sector count -1", 5010, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"two sectors announced, one present", 5010, list_two_one_present},
      {"sector text without a zero in a list", 5010, list_unended},
      {"sector text without a zero in a greeting", 5001, unended},
      {"task greeting text without a zero", 5000, std::vector<uint8_t>(unended.begin(), unended.begin() + 528)},
      {"GPS text without its zero", 200, {'a', 0, 'b', 0, 'c', 0, 'd'}},
      {"directory lock text without its zero", 202, {0, 0, 0, 1, 'p', 'a', 't', 'h'}},
      {"container data size -1", 209, with({0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"container data size 2 GB", 210, with({0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0x7F, 0xFF, 0xFF, 0xFF})},
      {"warp route of 65535 with two ids", 141, {1, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"warp route one id short", 141, {1, 0, 0, 0, 2, 0, 1, 0, 0, 0}},
      {"galaxy map size -1", 137, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"galaxy map size 2 GB", 137, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}},
      {"galaxy map request size beyond", 138, {0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    // Read_Any takes a message of any class, so one loop serves all the types and a null means
    // that no object came of the bytes.
    EXPECT_EQ(Read_Any(Message_Bytes(c.type, c.payload)), nullptr);
    EXPECT_GE(reports.Count(), 1u);
  }
}

}  // namespace gadget_nav_bad_input_test
