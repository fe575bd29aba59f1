/*
 * Checks AviWriterClass from both ends: the bytes of finished movies on disk, and its behaviour
 * when opening or writing goes wrong. The first tests write into a temporary folder, read the file
 * back as a string and compare it with tables of expected fields. The later ones put a stub
 * factory into the global TheWritingFileFactory, so that the writer gets a file which counts bytes
 * and can run short. That makes a cut-off write or a movie near 2 GB testable without using the
 * disk. Error reports are captured and matched by a fragment of their text.
 */
#include "Qflib/aviwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// One field of the expected file: a four-character code, or a little-endian number of 2 or 4 bytes.
struct Field {
  size_t Offset;
  // Also used for the bounds check, so rows with a code carry 4 here.
  int Size;  // 2 or 4
  const char* Code;  // non-null: a four-character code
  // Ignored when Code is set; such rows put 0 here.
  uint32_t Value;
  const char* What;
};

// Compares each listed field with the file and labels a mismatch with its name and offset. The
// length check is an ASSERT because the number reads go through a raw pointer: on a file that is
// too short it leaves this helper before reading past the end. It ends only the helper, and the
// calling test carries on.
void Expect_Fields(const std::string& file, const std::vector<Field>& fields) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  for (const Field& f : fields) {
    ASSERT_LE(f.Offset + size_t(f.Size), file.size()) << f.What;
    if (f.Code != nullptr) {
      EXPECT_EQ(file.substr(f.Offset, 4), std::string(f.Code)) << f.What << " at " << f.Offset;
    } else if (f.Size == 2) {
      EXPECT_EQ(bytes::Get_LE16(data + f.Offset), f.Value) << f.What << " at " << f.Offset;
    } else {
      EXPECT_EQ(bytes::Get_LE32(data + f.Offset), f.Value) << f.What << " at " << f.Offset;
    }
  }
}

// A 2 by 2 frame: rows of 6 pixel bytes and 2 zero bytes, the bottom row first.
std::vector<uint8_t> Frame(uint8_t seed) {
  // The zero fill supplies the padding, since the loops set only bytes 0 to 5 and 8 to 13.
  // Frame(0x10) gives 0x10 to 0x15, two zeros, 0x16 to 0x1B, two zeros.
  std::vector<uint8_t> f(16, 0);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 6; ++i) f[size_t(row * 8 + i)] = uint8_t(seed + row * 6 + i);
  return f;
}

TEST(AviWriterClass, TwoFrameMovieFieldByField) {
  TempDir dir("avi");
  const std::string name = dir.P("movie.avi");
  AviWriterClass writer;
  ASSERT_TRUE(writer.Open(name.c_str(), 2, 2, 25));
  EXPECT_EQ(writer.Row_Size(), 8);
  EXPECT_EQ(writer.Frame_Size(), 16);
  const std::vector<uint8_t> first = Frame(0x10), second = Frame(0x80);
  EXPECT_TRUE(writer.Write_Frame(first.data()));
  EXPECT_TRUE(writer.Write_Frame(second.data()));
  ASSERT_TRUE(writer.Close());
  EXPECT_FALSE(writer.Close());  // nothing open any more

  const std::string file = dir.Get("movie.avi");
  ASSERT_EQ(file.size(), 312u);
  // The sizes depend on each other, so a change in the layout moves several rows. A frame chunk is
  // 8 bytes of code and size plus 16 of pixels, 24 in all. The movi size is 4 + 2 * 24 = 52, the
  // second index offset 4 + 24 = 28, and the riff size 312 - 8 = 304. At 25 frames a second a
  // frame lasts 1000000 / 25 = 40000 microseconds, and 16 * 25 = 400 bytes pass each second.
  Expect_Fields(file, {
      {0, 4, "RIFF", 0, "riff"},          {4, 4, nullptr, 304, "riff size"},
      {8, 4, "AVI ", 0, "form"},          {12, 4, "LIST", 0, "hdrl list"},
      {16, 4, nullptr, 192, "hdrl size"}, {20, 4, "hdrl", 0, "hdrl"},
      {24, 4, "avih", 0, "avih"},         {28, 4, nullptr, 56, "avih size"},
      {32, 4, nullptr, 40000, "microseconds per frame"},
      {36, 4, nullptr, 400, "bytes per second"},
      {40, 4, nullptr, 0, "padding"},     {44, 4, nullptr, 0x10, "flags: index"},
      {48, 4, nullptr, 2, "total frames"}, {52, 4, nullptr, 0, "initial frames"},
      {56, 4, nullptr, 1, "streams"},     {60, 4, nullptr, 16, "suggested buffer"},
      {64, 4, nullptr, 2, "width"},       {68, 4, nullptr, 2, "height"},
      {72, 4, nullptr, 0, "reserved"},    {84, 4, nullptr, 0, "reserved"},
      {88, 4, "LIST", 0, "strl list"},    {92, 4, nullptr, 116, "strl size"},
      {96, 4, "strl", 0, "strl"},         {100, 4, "strh", 0, "strh"},
      {104, 4, nullptr, 56, "strh size"}, {108, 4, "vids", 0, "stream type"},
      {112, 4, "DIB ", 0, "handler"},     {116, 4, nullptr, 0, "stream flags"},
      {120, 2, nullptr, 0, "priority"},   {122, 2, nullptr, 0, "language"},
      {124, 4, nullptr, 0, "initial frames"}, {128, 4, nullptr, 1, "scale"},
      {132, 4, nullptr, 25, "rate"},      {136, 4, nullptr, 0, "start"},
      {140, 4, nullptr, 2, "length"},     {144, 4, nullptr, 16, "suggested buffer"},
      {148, 4, nullptr, 0xFFFFFFFFu, "quality"}, {152, 4, nullptr, 0, "sample size"},
      {156, 2, nullptr, 0, "frame left"}, {158, 2, nullptr, 0, "frame top"},
      {160, 2, nullptr, 2, "frame right"}, {162, 2, nullptr, 2, "frame bottom"},
      {164, 4, "strf", 0, "strf"},        {168, 4, nullptr, 40, "strf size"},
      {172, 4, nullptr, 40, "bitmap header size"}, {176, 4, nullptr, 2, "bitmap width"},
      {180, 4, nullptr, 2, "bitmap height"}, {184, 2, nullptr, 1, "planes"},
      {186, 2, nullptr, 24, "bits"},      {188, 4, nullptr, 0, "compression"},
      {192, 4, nullptr, 16, "image size"}, {196, 4, nullptr, 0, "x resolution"},
      {200, 4, nullptr, 0, "y resolution"}, {204, 4, nullptr, 0, "colours used"},
      {208, 4, nullptr, 0, "important colours"},
      {212, 4, "LIST", 0, "movi list"},   {216, 4, nullptr, 52, "movi size"},
      {220, 4, "movi", 0, "movi"},
      {224, 4, "00db", 0, "frame 0"},     {228, 4, nullptr, 16, "frame 0 size"},
      {248, 4, "00db", 0, "frame 1"},     {252, 4, nullptr, 16, "frame 1 size"},
      {272, 4, "idx1", 0, "index"},       {276, 4, nullptr, 32, "index size"},
      {280, 4, "00db", 0, "entry 0"},     {284, 4, nullptr, 0x10, "entry 0 key frame"},
      {288, 4, nullptr, 4, "entry 0 offset"}, {292, 4, nullptr, 16, "entry 0 size"},
      {296, 4, "00db", 0, "entry 1"},     {300, 4, nullptr, 0x10, "entry 1 key frame"},
      {304, 4, nullptr, 28, "entry 1 offset"}, {308, 4, nullptr, 16, "entry 1 size"},
  });
  EXPECT_EQ(file.substr(232, 16), std::string(first.begin(), first.end()));
  EXPECT_EQ(file.substr(256, 16), std::string(second.begin(), second.end()));
  // The index offsets count from the "movi" word and land on the frame chunks.
  EXPECT_EQ(file.substr(220 + 4, 4), "00db");
  EXPECT_EQ(file.substr(220 + 28, 4), "00db");
}

TEST(AviWriterClass, MovieWithoutFramesIsComplete) {
  TempDir dir("avi");
  AviWriterClass writer;
  // Width and rate are picked for their rounding: 801 * 3 = 2403 bytes go up to a row of 2404, and
  // 1000000 / 15 is cut down to 66666.
  ASSERT_TRUE(writer.Open(dir.P("empty.avi").c_str(), 801, 3, 15));
  EXPECT_EQ(writer.Row_Size(), 2404);
  ASSERT_TRUE(writer.Close());
  const std::string file = dir.Get("empty.avi");
  // 224 bytes up to the end of the movi word, then an index chunk of 8 bytes with no entries.
  ASSERT_EQ(file.size(), 232u);
  Expect_Fields(file, {{4, 4, nullptr, 224, "riff size"},
                       {32, 4, nullptr, 66666, "microseconds per frame"},
                       {48, 4, nullptr, 0, "total frames"},
                       {192, 4, nullptr, 2404 * 3, "image size"},
                       {216, 4, nullptr, 4, "movi size"},
                       {224, 4, "idx1", 0, "index"},
                       {228, 4, nullptr, 0, "index size"}});
}

TEST(AviWriterClass, RefusesWhatItCannotWrite) {
  TempDir dir("avi");
  struct Case {
    const char* Rel;
    int Width, Height, Rate;
    const char* Report;
  };
  // The last case has sides that are accepted one by one, but its single frame is 98304 * 32767
  // bytes, about 3.2 GB, hence the different report.
  const Case cases[] = {
      {"missing/folder/movie.avi", 4, 4, 10, "could not be opened"},
      {"zero.avi", 0, 4, 10, "cannot be written"},
      {"tall.avi", 4, 40000, 10, "cannot be written"},
      {"rate.avi", 4, 4, 0, "cannot be written"},
      {"huge.avi", 32767, 32767, 10, "too large"},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    AviWriterClass writer;
    EXPECT_FALSE(writer.Open(dir.P(c.Rel).c_str(), c.Width, c.Height, c.Rate)) << c.Rel;
    EXPECT_FALSE(writer.Is_Open()) << c.Rel;
    EXPECT_TRUE(reports.Contains(c.Report)) << c.Rel;
    // A refused movie must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::ifstream(dir.P(c.Rel)).good()) << c.Rel;
    // Large enough for a 4 by 4 frame, which takes 4 rows of 12 bytes, 48 in all.
    const uint8_t pixel[64] = {};
    EXPECT_FALSE(writer.Write_Frame(pixel)) << c.Rel;
  }
}

// A file that takes a given number of bytes and then comes up short; it never reads what it is given.
class LimitedFile : public FileClass {
 public:
  bool Open(int) override { return Opened = true; }
  bool Is_Open() const override { return Opened; }
  int Write(const void*, int count) override {
    // Once Room is used up this is 0, so later writes take nothing. The result never exceeds
    // count, so it fits the int returned below.
    const int64_t take = std::min<int64_t>(count, Room - Written);
    Written += take;
    return int(take);
  }
  // Reports success without moving anything, so bytes written over earlier ones are added to
  // Written again.
  int Seek(int offset, int) override { return offset; }
  void Close() override { Closed = true; }
  bool Opened = false;
  bool Closed = false;
  int64_t Room = INT64_MAX;
  int64_t Written = 0;
};

class LimitedFactory : public FileFactoryClass {
 public:
  // Hands out the address of a member whatever the name, so the factory keeps ownership and
  // returning the file only counts.
  FileClass* Get_File(const char*) override { return &File; }
  void Return_File(FileClass*) override { ++Returned; }
  LimitedFile File;
  int Returned = 0;
};

// Swaps the global factory for the stub during one test and puts the former one back afterwards,
// so that other tests still write real files. A writer local to the test body is destroyed before
// TearDown runs, while the stub is still in place.
class AviWriterOnStubFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Previous = TheWritingFileFactory;
    TheWritingFileFactory = &Factory;
  }
  void TearDown() override { TheWritingFileFactory = Previous; }
  LimitedFactory Factory;
  FileFactoryClass* Previous = nullptr;
};

TEST_F(AviWriterOnStubFile, ShortWriteGivesTheMovieUp) {
  // 24 bytes are the whole first chunk; the 10 left cover the second chunk's 8-byte head and 2
  // pixel bytes.
  Factory.File.Room = AviWriterClass::HEADER_SIZE + 24 + 10;  // the first frame and part of the second
  ReportCapture reports;
  AviWriterClass writer;
  ASSERT_TRUE(writer.Open("movie.avi", 2, 2, 10));
  const std::vector<uint8_t> frame = Frame(1);
  EXPECT_TRUE(writer.Write_Frame(frame.data()));
  EXPECT_FALSE(writer.Write_Frame(frame.data()));
  EXPECT_TRUE(writer.Has_Failed());
  EXPECT_TRUE(reports.Contains("could not be written whole"));
  const int64_t written = Factory.File.Written;
  EXPECT_FALSE(writer.Write_Frame(frame.data()));  // refused: nothing more is written
  EXPECT_EQ(Factory.File.Written, written);
  // Close reports the earlier failure, yet the file must still be closed and given back exactly
  // once.
  EXPECT_FALSE(writer.Close());
  EXPECT_TRUE(Factory.File.Closed);
  EXPECT_EQ(Factory.Returned, 1);
}

TEST_F(AviWriterOnStubFile, ShortHeaderFailsTheOpen) {
  // Less than the header needs, so the failure comes inside Open, which has to release the file
  // itself.
  Factory.File.Room = 100;
  ReportCapture reports;
  AviWriterClass writer;
  EXPECT_FALSE(writer.Open("movie.avi", 2, 2, 10));
  EXPECT_FALSE(writer.Is_Open());
  EXPECT_TRUE(Factory.File.Closed);
  EXPECT_EQ(Factory.Returned, 1);
  EXPECT_TRUE(reports.Contains("could not be written whole"));
}

TEST_F(AviWriterOnStubFile, FramesPastTheSizeLimitAreRefusedAndTheMovieKept) {
  // Frames of about 1 GB: one fits below 2 GB, a second does not.
  ReportCapture reports;
  AviWriterClass writer;
  // A row is 32767 * 3 = 98301 bytes, padded to 98304, and 10923 rows make 1073774592 bytes. Two
  // frames would come to 2147549184, just past 0x7FFFFFFF.
  ASSERT_TRUE(writer.Open("movie.avi", 32767, 10923, 1));
  const uint8_t stand_in = 0;  // the file never reads the bytes it is given
  EXPECT_TRUE(writer.Write_Frame(&stand_in));
  EXPECT_FALSE(writer.Write_Frame(&stand_in));
  EXPECT_FALSE(writer.Write_Frame(&stand_in));
  EXPECT_FALSE(writer.Has_Failed());
  // Two frames were refused but only one report is expected, so a full movie does not repeat it
  // for every further frame.
  EXPECT_EQ(reports.Count(), 1u);
  EXPECT_TRUE(reports.Contains("is full after 1 frames"));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(writer.Get_Frame_Count(), 1);
  // The allowance of one header is there because Written counts bytes passed to Write, not the
  // length of the file.
  EXPECT_LE(Factory.File.Written, int64_t(0x7FFFFFFF) + AviWriterClass::HEADER_SIZE);
}

}  // namespace
