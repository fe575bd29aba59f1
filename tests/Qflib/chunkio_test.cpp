/*
 * Checks the chunk format from both ends, on files held in memory. A chunk has an 8-byte header,
 * id then size in little-endian words, and bit 31 of the size marks a payload of sub-chunks; a
 * micro-chunk has one byte of id and one of length. The writer learns a size only when the chunk
 * is ended, so Begin and End must pair up and End goes back to rewrite the header. The reader
 * keeps a stack of open chunks, holds each size against the space around it, and skips unread
 * payload on closing. Malformed input is refused with a report and without moving the file
 * position.
 */
#include "Qflib/chunkio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

void Append(std::vector<unsigned char>& out, const std::vector<unsigned char>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// A chunk with the size word as given, right or not.
std::vector<unsigned char> Chunk(uint32_t id, uint32_t size_word, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> out = Le32(id);
  Append(out, Le32(size_word));
  Append(out, payload);
  return out;
}

TEST(ChunkWriter, NestedChunkGoldenBytes) {
  MemoryFile f;
  ChunkWriterClass w(&f);
  ASSERT_TRUE(w.Begin_Chunk(1));
  ASSERT_TRUE(w.Begin_Chunk(2));
  EXPECT_EQ(w.Write("\x01\x02\x03\x04", 4), 4u);
  ASSERT_TRUE(w.End_Chunk());
  ASSERT_TRUE(w.End_Chunk());
  // The outer size is 0x8000000C: 12 bytes, which are the inner header of 8 and its 4 of data,
  // plus bit 31 because a chunk lies inside. The inner size is a plain 4.
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 0x0C, 0, 0, 0x80, 2, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_EQ(f.Data, expected);
  // Ending a chunk moves back to its header, so the position has to return to the end afterwards,
  // or the next chunk would overwrite this one.
  EXPECT_EQ(f.Pos, 20);
  EXPECT_EQ(w.Cur_Chunk_Depth(), 0);
}

TEST(ChunkWriter, MicroChunksAndRawDataGoldenBytes) {
  MemoryFile f;
  ChunkWriterClass w(&f);
  ASSERT_TRUE(w.Begin_Chunk(0x0750));
  ASSERT_TRUE(w.Begin_Micro_Chunk(7));
  EXPECT_EQ(w.Write("abc", 3), 3u);
  ASSERT_TRUE(w.End_Micro_Chunk());
  EXPECT_EQ(w.Write("Z", 1), 1u);
  ASSERT_TRUE(w.Begin_Micro_Chunk(8));
  ASSERT_TRUE(w.End_Micro_Chunk());
  ASSERT_TRUE(w.End_Chunk());
  // payload: micro 7 (2 + 3), raw 1, empty micro 8 (2) = 8 bytes.
  const std::vector<unsigned char> expected = {0x50, 0x07, 0, 0, 8, 0, 0, 0, 7, 3, 'a', 'b', 'c', 'Z', 8, 0};
  EXPECT_EQ(f.Data, expected);
}

TEST(ChunkWriter, RefusesWhatDoesNotFit) {
  ReportCapture reports;
  MemoryFile f;
  ChunkWriterClass w(&f);
  // Outside any chunk.
  EXPECT_EQ(w.Write("x", 1), 0u);
  EXPECT_FALSE(w.End_Chunk());
  EXPECT_FALSE(w.Begin_Micro_Chunk(1));
  EXPECT_TRUE(f.Data.empty());

  // A micro-chunk holds at most 255 bytes; a refused write changes nothing.
  ASSERT_TRUE(w.Begin_Chunk(9));
  ASSERT_TRUE(w.Begin_Micro_Chunk(1));
  const std::vector<unsigned char> big(256, 0xAB);
  EXPECT_EQ(w.Write(big.data(), 256), 0u);
  EXPECT_EQ(w.Write(big.data(), 200), 200u);
  // 200 bytes are in already and 56 more would make 256, one more than a length byte can express.
  // The 55 that follow fill it to exactly 255, which also shows that the refused writes added
  // nothing.
  EXPECT_EQ(w.Write(big.data(), 56), 0u);
  EXPECT_EQ(w.Write(big.data(), 55), 55u);
  EXPECT_FALSE(w.Begin_Micro_Chunk(2));  // no nesting
  EXPECT_FALSE(w.Begin_Chunk(10));       // no chunk inside a micro-chunk
  ASSERT_TRUE(w.End_Micro_Chunk());
  ASSERT_TRUE(w.End_Chunk());
  ASSERT_EQ(f.Data.size(), 8u + 2u + 255u);
  // Bytes 4 to 7 are the chunk's size word: 257, without bit 31, since micro-chunks do not count
  // as sub-chunks. Byte 9 is the micro-chunk's length.
  EXPECT_EQ(std::vector<unsigned char>(f.Data.begin() + 4, f.Data.begin() + 8), Le32(2u + 255u));
  EXPECT_EQ(f.Data[9], 255u);

  // Nesting deeper than the stack.
  MemoryFile g;
  ChunkWriterClass deep(&g);
  for (int i = 0; i < ChunkWriterClass::MAX_CHUNK_DEPTH; ++i) ASSERT_TRUE(deep.Begin_Chunk(uint32_t(i)));
  EXPECT_FALSE(deep.Begin_Chunk(999));
  // A Begin refused for depth does not add a level, so exactly MAX_CHUNK_DEPTH calls to End_Chunk
  // balance the stack.
  EXPECT_EQ(deep.Cur_Chunk_Depth(), ChunkWriterClass::MAX_CHUNK_DEPTH);
  for (int i = 0; i < ChunkWriterClass::MAX_CHUNK_DEPTH; ++i) ASSERT_TRUE(deep.End_Chunk());
  EXPECT_EQ(g.Data.size(), 8u * ChunkWriterClass::MAX_CHUNK_DEPTH);
  EXPECT_FALSE(reports.Texts().empty());
}

TEST(ChunkWriter, ShortWritesFail) {
  MemoryFile f;
  // The header takes 8 of these 10 bytes. A partly written piece counts as failed, so Write
  // answers 0 and not 2.
  f.WriteLimit = 10;
  ChunkWriterClass w(&f);
  ASSERT_TRUE(w.Begin_Chunk(1));
  EXPECT_EQ(w.Write("abcd", 4), 0u);  // only 2 of 4 fit
  f.WriteLimit = 4;
  EXPECT_FALSE(w.End_Chunk());  // the header rewrite falls short
}

TEST(ChunkWriter, TryBeginClosesAChunkWhoseHeaderFailed) {
  MemoryFile f;
  ChunkWriterClass w(&f);
  ASSERT_TRUE(w.Try_Begin_Chunk(1));
  EXPECT_EQ(w.Cur_Chunk_Depth(), 1);
  f.WriteLimit = 3;  // the inner header cannot be written whole
  // After a false from this form the caller must not call End_Chunk, which would end the outer
  // chunk instead. The plain form, when its header fails, has already gone one level deeper and
  // still needs its End_Chunk.
  EXPECT_FALSE(w.Try_Begin_Chunk(2));
  EXPECT_EQ(w.Cur_Chunk_Depth(), 1);  // nothing owed: the outer chunk is the open one
  EXPECT_FALSE(w.Begin_Chunk(3));     // the plain form leaves the failed chunk open
  EXPECT_EQ(w.Cur_Chunk_Depth(), 2);
}

// A file of: chunk 0x100 {chunk 0x101 of 100 bytes, chunk 0x102 {micro 1 (4 bytes), raw 2}}, chunk 0x200 (6 bytes).
std::vector<unsigned char> Sample_File() {
  MemoryFile f;
  ChunkWriterClass w(&f);
  w.Begin_Chunk(0x100);
  w.Begin_Chunk(0x101);
  for (int i = 0; i < 100; ++i) {
    const unsigned char b = static_cast<unsigned char>(i);
    w.Write(&b, 1);
  }
  w.End_Chunk();
  w.Begin_Chunk(0x102);
  w.Begin_Micro_Chunk(1);
  w.Write("WXYZ", 4);
  w.End_Micro_Chunk();
  w.Write("rr", 2);
  w.End_Chunk();
  w.End_Chunk();
  w.Begin_Chunk(0x200);
  w.Write("sixsix", 6);
  w.End_Chunk();
  return f.Data;
}

TEST(ChunkReader, WalksTheTreeAndSkipsWhatIsNotRead) {
  MemoryFile f(Sample_File());
  ChunkReaderClass r(&f);
  ASSERT_TRUE(r.Open_Chunk());
  EXPECT_EQ(r.Cur_Chunk_ID(), 0x100u);
  EXPECT_EQ(r.Cur_Chunk_Length(), 8u + 100u + 8u + 8u);  // bit 31 not included
  // The same call goes down a level here because 0x100 is still open. After a Close_Chunk it finds
  // the next sibling instead.
  ASSERT_TRUE(r.Open_Chunk());
  EXPECT_EQ(r.Cur_Chunk_ID(), 0x101u);
  EXPECT_EQ(r.Cur_Chunk_Length(), 100u);
  ASSERT_TRUE(r.Close_Chunk());  // nothing read: skipped whole
  ASSERT_TRUE(r.Open_Chunk());
  EXPECT_EQ(r.Cur_Chunk_ID(), 0x102u);
  ASSERT_TRUE(r.Open_Micro_Chunk());
  EXPECT_EQ(r.Cur_Micro_Chunk_ID(), 1u);
  EXPECT_EQ(r.Cur_Micro_Chunk_Length(), 4u);
  char buf[8] = {};
  // A request that does not fit is refused whole rather than shortened, so the next Read still
  // starts at 'W'.
  EXPECT_EQ(r.Read(buf, 5), 0u);  // more than the micro-chunk holds
  EXPECT_EQ(r.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'W');
  // Skips "XYZ", which puts the position on the raw "rr" behind the micro-chunk.
  ASSERT_TRUE(r.Close_Micro_Chunk());  // the rest is skipped
  EXPECT_EQ(r.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "rr");
  // The whole payload is consumed: no further chunk, and the file is not touched.
  const int pos = f.Pos;
  EXPECT_FALSE(r.Open_Chunk());
  EXPECT_FALSE(r.Open_Micro_Chunk());
  EXPECT_EQ(f.Pos, pos);
  ASSERT_TRUE(r.Close_Chunk());
  EXPECT_FALSE(r.Open_Chunk());  // 0x100 holds nothing more
  ASSERT_TRUE(r.Close_Chunk());
  ASSERT_TRUE(r.Open_Chunk());
  EXPECT_EQ(r.Cur_Chunk_ID(), 0x200u);
  // 10 bytes with 6 left: nothing consumed.
  EXPECT_EQ(r.Read(buf, 10), 0u);
  EXPECT_EQ(r.Seek(7), 0u);
  // Seek moves forward from the present position: after 3 bytes the second "six" is next. The
  // refused Seek(7) must not have moved anything.
  EXPECT_EQ(r.Seek(3), 3u);
  EXPECT_EQ(r.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "six");
  ASSERT_TRUE(r.Close_Chunk());
  EXPECT_FALSE(r.Open_Chunk());  // end of the file
  EXPECT_EQ(r.Cur_Chunk_Depth(), 0);
}

TEST(ChunkReader, AFailedReadLeavesTheReaderAligned) {
  MemoryFile f(Chunk(5, 8, {1, 2, 3, 4, 5, 6, 7, 8}));
  ChunkReaderClass r(&f);
  ASSERT_TRUE(r.Open_Chunk());
  f.ReadLimit = 3;  // the file fails part way through the next read
  unsigned char buf[8] = {};
  // Three bytes were reached before the failure, yet the next Read has to start at byte 1 again.
  // If the position or the count of used bytes kept those three, later reads and Close_Chunk would
  // be out of step with the chunk.
  EXPECT_EQ(r.Read(buf, 6), 0u);
  f.ReadLimit = -1;
  EXPECT_EQ(r.Read(buf, 2), 2u);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(r.Read(buf, 6), 6u);
  EXPECT_EQ(buf[5], 8);
  EXPECT_TRUE(r.Close_Chunk());
}

TEST(ChunkReader, RefusesSizesPastTheirBounds) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool outer_opens;
    bool micro;
  };
  // The outer chunk holds 12 bytes. The inner header takes 8, which leaves 4, but the inner size
  // claims 5.
  std::vector<unsigned char> inner_too_big = Chunk(1, 0x80000000u | 12, Chunk(2, 5, {1, 2, 3, 4}));
  // Four bytes less the 2-byte micro header leave 2, but the length byte says 3.
  std::vector<unsigned char> micro_too_big = Chunk(1, 4, {7, 3, 'a', 'b'});
  // Only 5 bytes are left inside the outer chunk, too few for a header of 8.
  std::vector<unsigned char> header_cut = Chunk(1, 0x80000000u | 5, {2, 0, 0, 0, 1});
  // 0x7FFFFFFF is the largest size without bit 31; adding it to a signed 32-bit position past the
  // header would overflow, so the bound has to be tested without such a sum.
  const Case cases[] = {
      {"payload past the end of the file", Chunk(1, 50, {1, 2, 3}), false, false},
      {"huge size", Chunk(1, 0x7FFFFFFF, {}), false, false},
      {"header cut short", {1, 0, 0, 0, 4}, false, false},
      {"sub-chunk past its enclosing chunk", inner_too_big, true, false},
      {"sub-chunk header past its enclosing chunk", header_cut, true, false},
      {"micro-chunk past its chunk", micro_too_big, true, true},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    MemoryFile f(c.bytes);
    ChunkReaderClass r(&f);
    const bool opened = r.Open_Chunk();
    EXPECT_EQ(opened, c.outer_opens) << c.what;
    if (!opened) {
      EXPECT_EQ(f.Pos, 0) << c.what;  // nothing consumed
    } else {
      const int pos = f.Pos;
      EXPECT_FALSE(c.micro ? r.Open_Micro_Chunk() : r.Open_Chunk()) << c.what;
      EXPECT_EQ(f.Pos, pos) << c.what;
      EXPECT_TRUE(r.Close_Chunk()) << c.what;
      // Closing relies on the outer size alone, so it reaches the end of the chunk even though the
      // content could not be opened.
      EXPECT_EQ(f.Pos, int(c.bytes.size())) << c.what;
    }
    EXPECT_FALSE(reports.Texts().empty()) << c.what;
  }
}

TEST(ChunkReader, RefusesNestingDeeperThanItsStack) {
  const int depth = ChunkReaderClass::MAX_CHUNK_DEPTH + 1;
  // depth nested chunks, the innermost empty.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < depth; ++i) {
    Append(bytes, Le32(uint32_t(i)));
    // Each size covers the headers still to come. With a depth of 3 the sizes would be 16, 8 and
    // 0, each with bit 31 set.
    Append(bytes, Le32(0x80000000u | uint32_t(8 * (depth - 1 - i))));
  }
  ReportCapture reports;
  MemoryFile f(bytes);
  ChunkReaderClass r(&f);
  for (int i = 0; i < ChunkReaderClass::MAX_CHUNK_DEPTH; ++i) ASSERT_TRUE(r.Open_Chunk()) << i;
  EXPECT_FALSE(r.Open_Chunk());
  EXPECT_FALSE(reports.Texts().empty());
  for (int i = 0; i < ChunkReaderClass::MAX_CHUNK_DEPTH; ++i) ASSERT_TRUE(r.Close_Chunk());
  // The level that could not be opened is stepped over when its parent closes, so the reader ends
  // up exactly at the end of the file.
  EXPECT_EQ(f.Pos, int(bytes.size()));
  EXPECT_FALSE(r.Open_Chunk());
}

TEST(ChunkReader, ReadsWhatTheWriterWrote) {
  MemoryFile f;
  {
    ChunkWriterClass w(&f);
    for (uint32_t id = 10; id < 13; ++id) {
      w.Begin_Chunk(id);
      for (uint32_t k = 0; k < id; ++k) {
        w.Begin_Micro_Chunk(static_cast<uint8_t>(k));
        // Each value names its place, 1003 for micro-chunk 3 of chunk 10, so a swapped or repeated
        // one is noticed.
        const uint32_t v = id * 100 + k;
        w.Write(&v, 4);
        w.End_Micro_Chunk();
      }
      w.End_Chunk();
    }
  }
  // The writer leaves the position at the end, where the reader would find nothing.
  f.Pos = 0;
  ChunkReaderClass r(&f);
  uint32_t expected_id = 10;
  while (r.Open_Chunk()) {
    EXPECT_EQ(r.Cur_Chunk_ID(), expected_id);
    uint32_t k = 0;
    while (r.Open_Micro_Chunk()) {
      EXPECT_EQ(r.Cur_Micro_Chunk_ID(), k);
      uint32_t v = 0;
      EXPECT_EQ(r.Read(&v, 4), 4u);
      EXPECT_EQ(v, expected_id * 100 + k);
      r.Close_Micro_Chunk();
      ++k;
    }
    EXPECT_EQ(k, expected_id);
    r.Close_Chunk();
    ++expected_id;
  }
  // Guards against a walk that stops early: without this check a first Open_Chunk that failed
  // would pass unnoticed.
  EXPECT_EQ(expected_id, 13u);
}

}  // namespace
