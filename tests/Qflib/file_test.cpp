/*
 * Exercises the disk file classes against real files: opening and sharing, ranges, sizes, seeking,
 * writing, dates, handing over handles and reading ahead. Most tests put a file with known bytes
 * in a temporary directory, work on it through DiskFileClass or ReadAheadFileClass, and compare
 * the bytes, the position or the file left on disk. Positions are relative to the range in force,
 * and a read-ahead file's own position can lag behind that of its handle. Several tests depend on
 * the order of their calls, since position, measured size and buffer carry over from one call to
 * the next.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qflib/rawfile.h"
#include "Qflib/readahead.h"
#include "platform/kernel/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test, protected TempDir {
 protected:
  FileTest() : TempDir("tess_file") {}
  void SetUp() override { ASSERT_TRUE(Made()); }
  // 0, 1, 2, ... 255, 0, 1, ...
  static std::string Counting(int n) {
    std::string s(size_t(n), '\0');
    // Values wrap at 256, so the byte at offset n is n modulo 256 and a byte read back tells where
    // it came from.
    for (int i = 0; i < n; ++i) s[size_t(i)] = static_cast<char>(i);
    return s;
  }
  // Seeking by 0 from the current position moves nothing and returns where the handle itself
  // stands, which Tell does not show once bytes are buffered.
  static int64_t Disk_Position(const FileClass& f) { return plat::Seek_File(f.Get_File_Handle(), 0, 1); }
};

// Replaces the error handler with a counter, so a test can tell one report from repeated ones.
class CountingErrorsFile : public DiskFileClass {
 public:
  using DiskFileClass::DiskFileClass;
  void Error(int, bool, const char*) override { ++Errors; }
  int Errors = 0;
};

TEST_F(FileTest, OpenRightsAndSharing) {
  Put("Art/Rock.tga", "rock");
  DiskFileClass a(P("art/ROCK.TGA").c_str());
  // Cleared first, so that the 22 checked below (EINVAL) must come from this Open. The value 4 is
  // not an accepted access right.
  errno = 0;
  EXPECT_FALSE(a.Open(4));
  EXPECT_EQ(errno, 22);
  EXPECT_FALSE(a.Is_Open());

  ASSERT_TRUE(a.Open(FileClass::READ));
  DiskFileClass b(P("Art/rock.tga").c_str());
  EXPECT_TRUE(b.Open(FileClass::READ));  // read sharing
  b.Close();
  // A reader shares the file with other readers only; a writer is refused until it closes.
  EXPECT_FALSE(b.Open(FileClass::WRITE));
  a.Close();

  ASSERT_TRUE(a.Open(FileClass::WRITE));
  EXPECT_FALSE(b.Open(FileClass::READ));  // a file open for writing cannot be opened again
  EXPECT_FALSE(b.Is_Available());
  a.Close();
  EXPECT_TRUE(b.Is_Available());

  DiskFileClass unnamed;
  EXPECT_FALSE(unnamed.Open(FileClass::READ));
  EXPECT_FALSE(unnamed.Is_Available());
  EXPECT_EQ(std::string(unnamed.Get_Name()), "");
}

TEST_F(FileTest, ReadOnAClosedFileOpensReadsAndCloses) {
  Put("t.txt", "hello world");
  DiskFileClass f(P("T.TXT").c_str());
  char buf[32] = {};
  // Read opens the file for this one call and closes it again. A file that does not exist reads as
  // 0 bytes and has size 0.
  EXPECT_EQ(f.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_FALSE(f.Is_Open());
  EXPECT_EQ(f.Size(), 11);
  DiskFileClass missing(P("nothing.txt").c_str());
  EXPECT_EQ(missing.Read(buf, 5), 0);
  EXPECT_EQ(missing.Size(), 0);
}

TEST_F(FileTest, SubRangeClipsSizeSeeksAndReads) {
  Put("arc.bin", Counting(300));
  DiskFileClass f(P("arc.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::READ));
  // Bytes 100 to 149 of the file become the whole visible file, with positions counted from 0 at
  // byte 100.
  f.Set_Range(100, 50);
  EXPECT_EQ(f.Size(), 50);
  EXPECT_EQ(f.Tell(), 0);
  struct SeekCase {
    int offset;
    int origin;
    int position;
  };
  // The order matters, as seeks from the current position start where the previous case ended.
  // After -5 is clipped to 0, 45 leads to 45, and 20 more would be 65 but stops at 50. The last
  // case leaves the position at 3 for the read below.
  const SeekCase seeks[] = {
      {60, FileClass::SEEK_FROM_START, 50}, {-10, FileClass::SEEK_FROM_END, 40}, {-100, FileClass::SEEK_FROM_CURRENT, 0},
      {-5, FileClass::SEEK_FROM_START, 0},  {45, FileClass::SEEK_FROM_CURRENT, 45}, {20, FileClass::SEEK_FROM_CURRENT, 50},
      {10, FileClass::SEEK_FROM_END, 50},   {3, FileClass::SEEK_FROM_START, 3},
  };
  for (const SeekCase& s : seeks) EXPECT_EQ(f.Seek(s.offset, s.origin), s.position) << s.offset << "/" << s.origin;
  unsigned char buf[100] = {};
  // From position 3 of 50, 47 bytes remain: file offsets 103 to 149.
  EXPECT_EQ(f.Read(buf, 100), 47);  // stops at the range's end
  EXPECT_EQ(buf[0], 103);
  EXPECT_EQ(buf[46], 149);
  EXPECT_EQ(f.Read(buf, 1), 0);

  // Nested ranges stay inside the enclosing one; -1 takes the rest of it.
  f.Set_Range(10, -1);
  // The new start counts from the enclosing range: 100 + 10 = 110, which leaves 40 bytes up to
  // 150.
  EXPECT_EQ(f.Size(), 40);
  EXPECT_EQ(f.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 110);
  f.Set_Range(30, 100);
  // Again relative to the latest range: 110 + 30 = 140. Of the 100 bytes asked for only 10 fit
  // before 150.
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Read(buf, 100), 10);
  EXPECT_EQ(buf[0], 140);
  EXPECT_EQ(buf[9], 149);
  f.Set_Range(500, 5);  // past the end: an empty range
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Read(buf, 5), 0);

  // A start of 0 removes the range.
  f.Set_Range(0, 7);
  // The length of 7 is ignored and the full 300 bytes are visible again.
  EXPECT_EQ(f.Size(), 300);
  EXPECT_EQ(f.Seek(0, FileClass::SEEK_FROM_START), 0);
}

TEST_F(FileTest, SizeIsMeasuredOnceAndClipsLaterReads) {
  Put("grow.bin", "12345");
  DiskFileClass f(P("grow.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::READ));
  EXPECT_EQ(f.Size(), 5);
  // Four bytes are appended behind the file object's back. It still believes in the 5 it measured,
  // so the read below stops there.
  std::ofstream(P("grow.bin"), std::ios::binary | std::ios::app) << "6789";
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 16), 5);
  f.Set_Name(P("grow.bin").c_str());  // forgets the measured size
  f.Close();
  // Measured anew on the closed file: 5 + 4 = 9.
  EXPECT_EQ(f.Size(), 9);
}

TEST_F(FileTest, WritesToAClosedFileFollowOneAnother) {
  DiskFileClass f(P("out.txt").c_str());
  EXPECT_EQ(f.Write("abc", 3), 3);
  // Were the file closed and reopened for writing between the two calls, the first three bytes
  // would be lost and only "def" would remain.
  EXPECT_EQ(f.Write("def", 3), 3);
  f.Close();
  EXPECT_EQ(Get("out.txt"), "abcdef");
  // Opening for writing empties the file; the earlier contents stay until the file is closed.
  ASSERT_TRUE(f.Open(FileClass::WRITE));
  EXPECT_EQ(f.Write("x", 1), 1);
  EXPECT_EQ(Get("out.txt"), "abcdef");
  f.Close();
  EXPECT_EQ(Get("out.txt"), "x");
}

TEST_F(FileTest, AFailingReadEnds) {
  Put("w.bin", "data");
  CountingErrorsFile f(P("w.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::WRITE));  // a handle that cannot be read
  char buf[8];
  // The failure is reported once and the read gives up with 0 bytes instead of trying again.
  EXPECT_EQ(f.Read(buf, 8), 0);
  EXPECT_EQ(f.Errors, 1);
  f.Close();
}

TEST_F(FileTest, WritingInsideARangeGrowsIt) {
  Put("r.bin", Counting(64));
  DiskFileClass f(P("r.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::READ_WRITE));
  // The range covers the last two bytes, 62 - 60 = 2, short of the file's end at 64.
  f.Set_Range(60, 2);
  EXPECT_EQ(f.Seek(0, FileClass::SEEK_FROM_END), 2);
  // Writing starts at file offset 62, replaces the last two bytes and adds two more. The range
  // grows from 2 to 6 bytes and the file from 64 to 66.
  EXPECT_EQ(f.Write("WXYZ", 4), 4);
  EXPECT_EQ(f.Size(), 6);
  f.Close();
  // Offsets 60 and 61 keep their counted values, 0x3c and 0x3d; the written text follows.
  EXPECT_EQ(Get("r.bin").substr(60), "\x3c\x3dWXYZ");
}

TEST_F(FileTest, CreateDeleteAndAvailability) {
  DiskFileClass f(P("Made.dat").c_str());
  EXPECT_FALSE(f.Is_Available());
  EXPECT_FALSE(f.Is_Available(true));
  EXPECT_FALSE(f.Delete());
  EXPECT_TRUE(f.Create());
  EXPECT_TRUE(fs::exists(P("Made.dat")));
  EXPECT_EQ(fs::file_size(P("Made.dat")), 0u);
  // A name that differs only in case finds the same file, also for deleting it.
  DiskFileClass other(P("made.DAT").c_str());
  EXPECT_TRUE(other.Is_Available());
  EXPECT_TRUE(other.Is_Available(true));
  EXPECT_FALSE(other.Is_Open());
  EXPECT_TRUE(other.Delete());
  EXPECT_FALSE(fs::exists(P("Made.dat")));
  DiskFileClass nowhere(P("no/such/dir/f.dat").c_str());
  // Create makes the file but not the directories that lead to it.
  EXPECT_FALSE(nowhere.Create());
}

TEST_F(FileTest, DateAndTime) {
  Put("d.bin", "x");
  tm noon{};
  noon.tm_year = 2002 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  // Lets mktime work out whether daylight saving applies, so noon is local noon.
  noon.tm_isdst = -1;
  const time_t t = mktime(&noon);
  // The DOS format has the date in the high word and the time in the low one. The year counts from
  // 1980: 22 << 9 is 0x2C00, and with month 1 << 5 and day 1 this gives 0x2C21. Hour 12 << 11 is
  // 0x6000.
  const uint32_t dos = (uint32_t((22u << 9) | (1u << 5) | 1u) << 16) | (12u << 11);
  // Stamps the file with the present time, so the date read back later can only come from
  // Set_Date_Time.
  fs::last_write_time(P("d.bin"), fs::file_time_type::clock::now());
  DiskFileClass f(P("d.bin").c_str());
  EXPECT_FALSE(f.Set_Date_Time(dos));  // only an open file
  ASSERT_TRUE(f.Open(FileClass::READ_WRITE));
  EXPECT_TRUE(f.Set_Date_Time(dos));
  EXPECT_EQ(f.Get_Date_Time(), dos);
  EXPECT_EQ(f.Get_Date_Time() >> 16, 0x2C21u);
  EXPECT_EQ(f.Get_Date_Time() & 0xFFFFu, 0x6000u);
  f.Close();
  EXPECT_EQ(f.Get_Date_Time(), dos);  // closed: opened, read and closed again
  EXPECT_FALSE(f.Is_Open());
  EXPECT_EQ(plat::Time_From_Dos_Date_Time(dos), t);
  DiskFileClass missing(P("none.bin").c_str());
  EXPECT_EQ(missing.Get_Date_Time(), 0u);
}

TEST_F(FileTest, AttachAndDetachHandOverTheOpenHandle) {
  Put("h.bin", "abcdef");
  DiskFileClass a(P("h.bin").c_str());
  ASSERT_TRUE(a.Open(FileClass::READ));
  char buf[4] = {};
  EXPECT_EQ(a.Read(buf, 2), 2);
  // Taken before Detach, after which the object reports -1 and the handle could no longer be
  // reached through it.
  const int handle = a.Get_File_Handle();
  a.Detach();
  EXPECT_FALSE(a.Is_Open());
  EXPECT_EQ(a.Get_File_Handle(), -1);
  DiskFileClass b;
  b.Attach(handle, FileClass::READ);
  EXPECT_TRUE(b.Is_Open());
  // The position travels with the handle: two bytes were read through a, so b goes on at the
  // third.
  EXPECT_EQ(b.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  b.Close();
  // Opening for writing would be refused if the handle were still open for reading somewhere.
  EXPECT_TRUE(a.Open(FileClass::WRITE));  // the handle was closed by its new owner
}

TEST_F(FileTest, FilesReadThroughOneSharedHandleEachAtItsOwnPosition) {
  Put("shared.bin", Counting(1000));
  ReadAheadFileClass owner(P("shared.bin").c_str());
  EXPECT_EQ(owner.Share_Handle(), nullptr);  // not open
  ASSERT_TRUE(owner.Open(FileClass::READ));
  unsigned char buf[64];
  EXPECT_EQ(owner.Read(buf, 10), 10);
  auto handle = owner.Share_Handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(owner.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 10);  // the owner reads on where it stood

  DiskFileClass whole(P("shared.bin").c_str()), part(P("shared.bin").c_str());
  // The arguments after the handle are start and length; -1 takes everything up to the end.
  whole.Read_Through(handle, 0, -1);
  part.Read_Through(handle, 100, 50);
  EXPECT_TRUE(part.Is_Available());
  ASSERT_TRUE(whole.Open(FileClass::READ));
  ASSERT_TRUE(part.Open(FileClass::READ));
  // Both files use one handle but keep separate positions, so the reads below alternate between
  // them without disturbing each other.
  EXPECT_EQ(whole.Get_File_Handle(), part.Get_File_Handle());
  EXPECT_EQ(whole.Size(), 1000);
  EXPECT_EQ(part.Size(), 50);
  EXPECT_EQ(part.Read(buf, 4), 4);
  EXPECT_EQ(buf[0], 100);
  // 1000 - 3 = 997, so only three bytes remain, the last being 999 modulo 256.
  EXPECT_EQ(whole.Seek(-3, FileClass::SEEK_FROM_END), 997);
  EXPECT_EQ(whole.Read(buf, 64), 3);
  EXPECT_EQ(buf[2], static_cast<unsigned char>(999));
  EXPECT_EQ(part.Read(buf, 64), 46);  // on from its own position, up to the range's end
  EXPECT_EQ(buf[0], 104);
  // The file stands at 50; going back 60 is clipped to the range's start.
  EXPECT_EQ(part.Seek(-60, FileClass::SEEK_FROM_CURRENT), 0);
  EXPECT_EQ(whole.Seek(-2000, FileClass::SEEK_FROM_CURRENT), 0);  // clipped to the size measured
  EXPECT_EQ(owner.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 11);
  EXPECT_EQ(part.Write("x", 1), 0);  // the shared handle only reads
  part.Close();
  whole.Close();

  // Still open while any reader holds it; closed with the last.
  owner.Close();
  EXPECT_FALSE(plat::Delete_File(P("shared.bin")));
  // Closing the files does not give up the shared handle: even with this reference gone the file
  // cannot be deleted. Set_Name and Detach do let go, and deletion succeeds only after the owner
  // has done so as the last.
  handle.reset();
  EXPECT_FALSE(plat::Delete_File(P("shared.bin")));
  part.Set_Name(P("other.bin").c_str());  // another name: a file of its own again
  EXPECT_FALSE(part.Is_Reading_Through());
  EXPECT_FALSE(part.Is_Available());
  whole.Detach();
  EXPECT_FALSE(plat::Delete_File(P("shared.bin")));  // the owner reads through it still
  owner.Set_Name(P("shared.bin").c_str());
  EXPECT_TRUE(plat::Delete_File(P("shared.bin")));
}

TEST_F(FileTest, ReadAheadServesSmallReadsFromOneDiskRead) {
  Put("big.bin", Counting(40000));
  ReadAheadFileClass f(P("big.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::READ));
  unsigned char buf[20000];
  EXPECT_EQ(f.Read(buf, 8), 8);
  // Reading 8 bytes filled the whole buffer, so the handle is a full buffer ahead of the 8 bytes
  // consumed.
  EXPECT_EQ(Disk_Position(f), ReadAheadFileClass::DEFAULT_BUFFER_SIZE);
  EXPECT_EQ(f.Read(buf + 8, 8), 8);
  EXPECT_EQ(Disk_Position(f), ReadAheadFileClass::DEFAULT_BUFFER_SIZE);  // no second disk read
  EXPECT_EQ(f.Get_Buffered_Bytes(), ReadAheadFileClass::DEFAULT_BUFFER_SIZE - 16);
  EXPECT_EQ(buf[15], 15);
  EXPECT_EQ(f.Tell(), 16);

  // Forward seeks consume buffered bytes; backward ones drop the buffer.
  EXPECT_EQ(f.Seek(100, FileClass::SEEK_FROM_CURRENT), 116);
  EXPECT_EQ(f.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 116);
  // The one-byte read left the position at 117, and 117 - 17 = 100.
  EXPECT_EQ(f.Seek(-17, FileClass::SEEK_FROM_CURRENT), 100);
  EXPECT_EQ(f.Get_Buffered_Bytes(), 0);
  EXPECT_EQ(f.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 100);

  // A read larger than the buffer goes straight to the disk.
  EXPECT_EQ(f.Seek(0, FileClass::SEEK_FROM_START), 0);
  EXPECT_EQ(f.Read(buf, 20000), 20000);
  // Exactly the bytes asked for: had the buffer been refilled, the handle would stand further on.
  EXPECT_EQ(Disk_Position(f), 20000);
  EXPECT_EQ(f.Get_Buffered_Bytes(), 0);
  EXPECT_EQ(buf[19999], static_cast<unsigned char>(19999));

  // Buffered bytes, then the rest from a refill, up to the end of the file.
  EXPECT_EQ(f.Seek(39990, FileClass::SEEK_FROM_START), 39990);
  EXPECT_EQ(f.Read(buf, 4), 4);
  // 39990 + 4 leaves 6 of the 40000 bytes; the next read returns 0 to mark the end.
  EXPECT_EQ(f.Read(buf, 100), 6);
  EXPECT_EQ(f.Read(buf, 100), 0);
  f.Close();
  EXPECT_EQ(f.Get_Buffered_Bytes(), 0);
}

TEST_F(FileTest, ReadAheadWritesWhereTheReaderStands) {
  Put("rw.bin", Counting(100));
  ReadAheadFileClass f(P("rw.bin").c_str());
  ASSERT_TRUE(f.Open(FileClass::READ_WRITE));
  unsigned char buf[10];
  EXPECT_EQ(f.Read(buf, 10), 10);
  // The first read buffered all 100 bytes and left the handle at the end. The write has to go back
  // to offset 10, where the caller stands, or it would append instead.
  EXPECT_EQ(f.Write("AB", 2), 2);
  EXPECT_EQ(f.Tell(), 12);
  f.Close();
  const std::string data = Get("rw.bin");
  ASSERT_EQ(data.size(), 100u);
  EXPECT_EQ(data.substr(10, 2), "AB");
  EXPECT_EQ(static_cast<unsigned char>(data[12]), 12);
}

TEST_F(FileTest, ReadAheadOfAClosedFileReadsThroughTheBuffer) {
  Put("c.bin", "abcdef");
  ReadAheadFileClass f(P("c.bin").c_str());
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_FALSE(f.Is_Open());
  // The first read fetched all six bytes and closed the file, yet the four unread ones stay
  // buffered. The next reads continue from there rather than starting over at "ab".
  EXPECT_EQ(f.Get_Buffered_Bytes(), 4);
  EXPECT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "cd");
  EXPECT_EQ(f.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_FALSE(f.Is_Open());
}

}  // namespace
