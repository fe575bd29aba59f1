/*
 * Checks byte sources, which are pulled from, and byte sinks, which are pushed into, along with
 * line reading, text helpers and buffer ownership. A source chain is linked from its reading end
 * with Get_From and a sink chain from its writing end with Put_To, so a Get travels back to the
 * far source and a Put travels forward to the far sink. Two test doubles stand at the far ends:
 * one delivers small pieces, the other records text and flushes. Links are known from both sides,
 * so the tests look at both neighbours after a link dies or moves.
 */
#include "Qflib/bytesource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Qflib/rawfile.h"
#include "Qflib/textutil.h"
#include "tests/support/temp_dir.h"

namespace {

// Hands out its bytes a few at a time, so that callers must loop.
class TrickleSource : public DataSourceClass {
 public:
  TrickleSource(std::string bytes, int step) : Bytes(std::move(bytes)), Step(step) {}
  int Get(void* buffer, int length) override {
    // Counted before the early return, so even a call that delivers nothing shows up;
    // ReadLineCases relies on this to prove that a source was left alone.
    ++Calls;
    // The smallest of request, step and remainder wins: with 10 bytes, step 3 and position 9, a
    // request for 5 gives 1. At the end the remainder is 0, and a negative length also lands in
    // the early return, so memcpy never gets a negative count.
    const int n = std::min({length, Step, static_cast<int>(Bytes.size()) - Position});
    if (n <= 0) return 0;
    std::memcpy(buffer, Bytes.data() + Position, static_cast<size_t>(n));
    Position += n;
    return n;
  }
  std::string Bytes;
  int Step;
  int Position = 0;
  int Calls = 0;
};

// Collects what reaches it.
class CollectSink : public DataSinkClass {
 public:
  int Put(const void* buffer, int length) override {
    Text.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
  }
  int Flush() override {
    ++Flushes;
    return 0;
  }
  std::string Text;
  int Flushes = 0;
};

// Binary mode keeps line ends as they were written. The writer should have closed the file first,
// or bytes still held in a buffer could be missing. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ByteSourceTest, BufferSourceDeliversItsBytesOnce) {
  const char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  BufferSourceClass source(data, 10);
  char out[16] = {};
  EXPECT_EQ(source.Get(out, 16), 10);
  EXPECT_EQ(std::string(out, 10), "0123456789");
  EXPECT_EQ(source.Get(out, 16), 0);

  // No block, no size, no output: nothing is read from anywhere.
  BufferSourceClass none(nullptr, 10);
  EXPECT_EQ(none.Get(out, 4), 0);
  BufferSourceClass unsized(data, 0);
  EXPECT_EQ(unsized.Get(out, 4), 0);
  BufferSourceClass negative(data, 10);
  EXPECT_EQ(negative.Get(out, -1), 0);
  EXPECT_EQ(negative.Get(nullptr, 4), 0);
}

TEST(ByteSourceTest, BufferedSourceRefillsAndHandsOutAnyPieceSize) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  // Pieces of 37 do not line up with a 64-byte buffer, and 1000 = 27 * 37 + 1 makes the last piece
  // a single byte.
  TrickleSource trickle(text, 37);
  BufferedSourceClass buffered(64);
  buffered.Get_From(&trickle);
  std::string got;
  char piece[100];
  // The sizes lie below, at and above the buffer's 64 bytes; 100 is also the most that piece can
  // hold. Together they ask for 240 bytes, so the loop after this one has the larger part left to
  // drain.
  for (int size : {1, 7, 100, 3, 64, 65}) {
    const int n = buffered.Get(piece, size);
    got.append(piece, static_cast<size_t>(n));
  }
  while (true) {
    const int n = buffered.Get(piece, 50);
    if (n == 0) break;
    got.append(piece, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(buffered.Get(piece, 10), 0);
  EXPECT_EQ(buffered.Get(nullptr, 10), 0);
}

TEST(ByteSourceTest, ChainLinksAndSplicesWhenTheMiddleDies) {
  const char data[] = "xyz";
  BufferSourceClass first(data, 3);
  DataSourceClass last;
  {
    DataSourceClass middle;
    // Null here means that no earlier source was displaced, not that the link failed.
    EXPECT_EQ(middle.Get_From(&first), nullptr);
    EXPECT_EQ(last.Get_From(&middle), nullptr);
    EXPECT_EQ(middle.Get_From(&first), nullptr);  // already linked: nothing changes
    EXPECT_EQ(first.Get_Reader(), &middle);
  }
  // Leaving the scope destroyed middle, so its two neighbours must now point at each other. A
  // stale pointer on either side would lead the next Get or relink into a dead object.
  EXPECT_EQ(last.Get_Source(), &first);
  EXPECT_EQ(first.Get_Reader(), &last);
  char out[4] = {};
  EXPECT_EQ(last.Get(out, 4), 3);

  // A source that feeds another link is taken from it; the previous source is returned, detached.
  DataSourceClass other;
  EXPECT_EQ(other.Get_From(&first), nullptr);
  EXPECT_EQ(last.Get_Source(), nullptr);
  BufferSourceClass second(data, 3);
  EXPECT_EQ(other.Get_From(&second), &first);
  EXPECT_EQ(first.Get_Reader(), nullptr);
  EXPECT_EQ(last.Get(out, 4), 0);  // reads from nothing

  // Loops are refused.
  EXPECT_EQ(second.Get_From(&other), nullptr);
  EXPECT_EQ(second.Get_Source(), nullptr);
  EXPECT_EQ(other.Get_From(&other), nullptr);
  EXPECT_EQ(other.Get_Source(), &second);
}

TEST(ByteSourceTest, SinkChainForwardsSplicesAndCountsWithoutTarget) {
  DataSinkClass lone;
  // Without a target the bytes go nowhere, yet all 3 are reported as taken, so a writer does not
  // see a short count.
  EXPECT_EQ(lone.Put("abc", 3), 3);
  EXPECT_EQ(lone.Flush(), 0);

  CollectSink collect;
  DataSinkClass front;
  {
    DataSinkClass middle;
    front.Put_To(&middle);
    middle.Put_To(&collect);
    EXPECT_EQ(front.Put("ab", 2), 2);
    front.End();
    // Checked while middle is still alive: the one flush came from End through both links, not
    // from taking middle out of the chain.
    EXPECT_EQ(collect.Flushes, 1);
    EXPECT_EQ(collect.Put_To(&front), nullptr);  // would loop
  }
  EXPECT_EQ(front.Get_Target(), &collect);
  EXPECT_EQ(collect.Get_Writer(), &front);
  front.Put("cd", 2);
  EXPECT_EQ(collect.Text, "abcd");
}

TEST(ByteSourceTest, FileSourceOpensOnFirstGetAndClosesWhenDestroyed) {
  TempDir dir("tess_bytesource");
  const std::string path = dir.P("source.txt");
  std::ofstream(path, std::ios::binary) << "hello file";
  DiskFileClass file(path.c_str());
  char out[32] = {};
  {
    FileSourceClass source(file);
    EXPECT_FALSE(file.Is_Open());
    EXPECT_EQ(source.Get(out, 5), 5);
    EXPECT_TRUE(file.Is_Open());
    // 20 bytes are asked for but 5 remain, so the answer is short. out was zeroed at the start,
    // which is what ends the ten bytes as a string.
    EXPECT_EQ(source.Get(out + 5, 20), 5);
    EXPECT_EQ(std::string(out), "hello file");
  }
  EXPECT_FALSE(file.Is_Open());

  // A file that was open already stays open.
  ASSERT_TRUE(file.Open(FileClass::READ));
  {
    FileSourceClass source(&file);
    EXPECT_EQ(source.Get(out, 5), 5);
  }
  EXPECT_TRUE(file.Is_Open());
  file.Close();

  // A file that cannot be opened and a null file both answer 0, which a caller cannot tell from
  // the end of the data.
  DiskFileClass missing(dir.P("missing.txt").c_str());
  FileSourceClass none(missing);
  EXPECT_EQ(none.Get(out, 5), 0);
  FileSourceClass no_file(nullptr);
  EXPECT_EQ(no_file.Get(out, 5), 0);
}

TEST(ByteSourceTest, FileSinkWritesOnceOpenedAndEndCloses) {
  TempDir dir("tess_bytesource");
  const std::string path = dir.P("sink.txt");
  std::ofstream(path, std::ios::binary) << "old contents that must go";
  DiskFileClass file(path.c_str());
  FileSinkClass sink(file);
  DataSinkClass front;
  front.Put_To(&sink);
  // The first Put to reach sink opens the file and drops its old contents; the second must go to
  // the same open file. Opening anew for each Put would leave only "two".
  EXPECT_EQ(front.Put("one ", 4), 4);
  EXPECT_EQ(front.Put("two", 3), 3);
  EXPECT_EQ(sink.Put(nullptr, 3), 0);
  EXPECT_EQ(sink.Put("x", 0), 0);
  EXPECT_TRUE(file.Is_Open());
  front.End();  // the base end only flushes down the chain
  EXPECT_TRUE(file.Is_Open());
  sink.End();
  EXPECT_FALSE(file.Is_Open());
  EXPECT_EQ(Read_All(path), "one two");
}

struct LineCase {
  const char* name;
  std::string bytes;
  // Capacity of the line buffer with its terminator counted in: size 8 keeps at most 7 characters,
  // size 1 keeps none.
  int size;
  std::string line;
  int returned;
  // True when the data ran out before a line feed, as with "tail". A line closed by a feed leaves
  // it false even if nothing follows.
  bool end;
  std::string rest;  // what the source still holds after the line
};

TEST(ByteSourceTest, ReadLineCases) {
  const LineCase cases[] = {
      {"long line cut", std::string(20, 'q') + "\nnext", 8, "qqqqqqq", 7, false, "next"},
      {"last line without feed", "tail", 64, "tail", 4, true, ""},
      {"carriage return and feed", "\r\nx", 64, "", 0, false, "x"},
      {"carriage returns inside", "a\rb\r\rc\n", 64, "abc", 3, false, ""},
      {"trimmed", " \t key = v \t\r\n", 64, "key = v", 7, false, ""},
      {"empty data", "", 64, "", 0, true, ""},
      {"size one", "abc\nd", 1, "", 0, false, "d"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int buffered = 0; buffered < 2; ++buffered) {
      SCOPED_TRACE(buffered ? "buffered" : "plain");
      TrickleSource trickle(c.bytes, 3);
      // Five bytes of buffer against pieces of 3 make most of the lines span a refill.
      BufferedSourceClass buffer(5);
      DataSourceClass* source = &trickle;
      if (buffered) {
        buffer.Get_From(&trickle);
        source = &buffer;
      }
      char line[64];
      // Filling with a visible character exposes a missing terminator, since the comparison would
      // then run on into the '#' signs.
      std::memset(line, '#', sizeof(line));
      bool end = false;
      EXPECT_EQ(Read_Line(*source, line, c.size, end), c.returned);
      EXPECT_EQ(std::string(line), c.line);
      EXPECT_EQ(end, c.end);
      std::string rest;
      char piece[64];
      // The remainder is drawn from the same source that served the line, because the buffered one
      // may already hold bytes past the line feed. For the cut line it must be "next": the 13
      // letters that did not fit are consumed, not left behind.
      for (int n; (n = source->Get(piece, 63)) > 0;) rest.append(piece, static_cast<size_t>(n));
      EXPECT_EQ(rest, c.rest);
    }
  }
  TrickleSource trickle("abc", 3);
  bool end = false;
  // A null buffer or a size of 0 is refused before the source is asked, hence no calls.
  EXPECT_EQ(Read_Line(trickle, nullptr, 10, end), 0);
  char line[4];
  EXPECT_EQ(Read_Line(trickle, line, 0, end), 0);
  EXPECT_EQ(trickle.Calls, 0);
}

TEST(ByteSourceTest, ReadLineCheckedTellsWhatWasDroppedOrCut) {
  std::string bytes = "ab";
  // Appended as a single character, since a zero inside a plain literal would end the string
  // there.
  bytes += '\0';
  bytes += "cd\n0123456789\n";
  BufferSourceClass memory(bytes.data(), static_cast<int>(bytes.size()));
  BufferedSourceClass source(4);
  source.Get_From(&memory);
  char line[6];
  bool end = false;
  LineReadInfo info;
  // The line holds five bytes, "ab", zero, "cd", and so fits in 6 with nothing dropped, but the
  // returned length stops at the zero.
  EXPECT_EQ(Read_Line_Checked(source, line, 6, end, &info), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_TRUE(info.HasZero);
  EXPECT_EQ(info.Dropped, 0);
  // Of ten digits five fit beside the terminator and five are dropped. HasZero must be false
  // again, so the info describes this call and not the one before.
  EXPECT_EQ(Read_Line_Checked(source, line, 6, end, &info), 5);
  EXPECT_STREQ(line, "01234");
  EXPECT_FALSE(info.HasZero);
  EXPECT_EQ(info.Dropped, 5);
  EXPECT_FALSE(end);
}

TEST(TextUtilTest, TrimDuplicateAndDivisor) {
  const struct {
    const char* in;
    const char* out;
  } trims[] = {{" \t \t ", ""}, {"", ""}, {"  a b  ", "a b"}, {"x", "x"}, {"\x01\x1f" "y\x20", "y"}, {"\xa0z", "\xa0z"}};
  for (const auto& t : trims) {
    char buffer[32];
    // Trimming works in place and returns the same address, so each text is copied into writable
    // memory first. Control characters such as 0x01 go like blanks, while 0xA0 stays, even though
    // it is negative where char is signed.
    std::strcpy(buffer, t.in);
    EXPECT_EQ(Trim_String(buffer), buffer);
    EXPECT_STREQ(buffer, t.out);
  }
  EXPECT_EQ(Trim_String(nullptr), nullptr);

  // The copy belongs to the caller and is given back with ::operator delete, not with free or
  // delete[].
  char* copy = Duplicate_String("copy me");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "copy me");
  ::operator delete(copy);
  EXPECT_EQ(Duplicate_String(nullptr), nullptr);

  EXPECT_EQ(Greatest_Common_Divisor(12, 18), 6u);
  EXPECT_EQ(Greatest_Common_Divisor(7, 0), 7u);
  EXPECT_EQ(Greatest_Common_Divisor(0, 9), 9u);
  // 4294967295 = 65535 * 65537. The value needs all 32 bits, so signed arithmetic would take it
  // for -1.
  EXPECT_EQ(Greatest_Common_Divisor(4294967295u, 65535u), 65535u);
}

TEST(ByteSourceTest, BufferClassOwnsOnlyWhatItAllocated) {
  char mine[4];
  BufferClass borrowed(mine, 4);
  EXPECT_EQ(borrowed.Get_Buffer(), mine);
  EXPECT_FALSE(borrowed.Is_Owned());
  // A null block with a size asks the class to allocate its own. The first object was given stack
  // memory, which it must not release.
  BufferClass made(nullptr, 8);
  EXPECT_TRUE(made.Is_Valid());
  EXPECT_TRUE(made.Is_Owned());
  BufferClass empty(0);
  EXPECT_FALSE(empty.Is_Valid());
  EXPECT_EQ(empty.Get_Size(), 0);
}

}  // namespace
