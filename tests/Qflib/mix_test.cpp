/*
 * Checks reading files out of a MIX1 archive through a file factory. Each test lets mixtest::Build
 * make the archive bytes, damages them where needed, writes them to a temporary directory and
 * opens them by name through Disk. Entries are then looked up by the CRC of their name, without
 * regard to case, and read as files with their own size and position. Files obtained from Get_File
 * go back through Return_File. Damage to the header or index makes the whole archive invalid,
 * while a bad record costs only its own entry.
 */
#include "Qflib/mixfile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/crc.h"
#include "base/report/debug_report.h"
#include "tests/Qflib/mix_builder.h"
#include "tests/support/temp_dir.h"

namespace {

// The temporary directory is a base class, so it exists before Disk is constructed and is removed
// after Disk is gone. SetUp points Disk at it, which lets the tests pass bare file names.
class MixTest : public ::testing::Test, protected TempDir {
 protected:
  MixTest() : TempDir("tess_mix") {}
  void SetUp() override {
    ASSERT_TRUE(Made());
    Disk.Set_Sub_Directory((Root + "/").c_str());
  }
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) { mixtest::Write_File(Root + "/" + name, bytes); }
  // Copies the names out of the library's vector. The result of Read_Names goes to ok, which lets
  // a caller tell an empty name table from a failed read.
  static std::vector<StringClass> Names(MixArchiveFactoryClass& mix, bool* ok = nullptr) {
    GrowableVectorClass<StringClass> list;
    const bool result = mix.Read_Names(list);
    if (ok != nullptr) *ok = result;
    std::vector<StringClass> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }

  DiskFileFactoryClass Disk;
};

// Consecutive byte values make a position readable from the data: with first = 0, the byte at
// offset 90 is 90.
std::string Bytes(int n, int first) {
  std::string s(size_t(n), '\0');
  for (int i = 0; i < n; ++i) s[size_t(i)] = static_cast<char>(first + i);
  return s;
}

TEST_F(MixTest, EntriesReadAsFilesOfTheirOwn) {
  // The file is written as Art.mix and opened as ART.MIX, so opening must not depend on case
  // either.
  Write("Art.mix", mixtest::Build({{"Data\\Art\\Rock.tga", Bytes(100, 0)}, {"ui.ini", "[S]\r\na=1\r\n"}, {"Empty.bin", ""}}));
  MixArchiveFactoryClass mix("ART.MIX", &Disk);
  ASSERT_TRUE(mix.Is_Valid());
  EXPECT_EQ(mix.Entry_Count(), 3);

  for (const char* name : {"data\\art\\rock.tga", "DATA\\ART\\ROCK.TGA", "Data\\Art\\Rock.tga"}) {
    FileClass* f = mix.Get_File(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_TRUE(f->Is_Available());
    ASSERT_TRUE(f->Open(FileClass::READ));
    EXPECT_EQ(f->Size(), 100);
    unsigned char buf[200];
    EXPECT_EQ(f->Read(buf, 200), 100);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[99], 99);
    // Ten bytes before the end of a 100-byte entry is 90, and the next read gets just those ten,
    // although other entries follow in the archive.
    EXPECT_EQ(f->Seek(-10, FileClass::SEEK_FROM_END), 90);
    EXPECT_EQ(f->Read(buf, 200), 10);
    EXPECT_EQ(buf[0], 90);
    mix.Return_File(f);
  }
  // The key is the whole stored path, so the bare file name does not match.
  EXPECT_EQ(mix.Get_File("rock.tga"), nullptr);
  EXPECT_EQ(mix.Get_File(nullptr), nullptr);

  // Two entries open at once.
  FileClass* a = mix.Get_File("ui.ini");
  FileClass* b = mix.Get_File("data\\art\\rock.tga");
  ASSERT_TRUE(a->Open(FileClass::READ));
  ASSERT_TRUE(b->Open(FileClass::READ));
  char t[32] = {};
  EXPECT_EQ(a->Read(t, 3), 3);
  unsigned char u[4];
  EXPECT_EQ(b->Read(u, 4), 4);
  // Seven of the ten bytes are left after the first three; the read from b in between must not
  // have moved a's position.
  EXPECT_EQ(a->Read(t + 3, 32), 7);
  EXPECT_EQ(std::string(t, 10), "[S]\r\na=1\r\n");
  EXPECT_EQ(u[3], 3);
  mix.Return_File(a);
  mix.Return_File(b);

  FileClass* e = mix.Get_File("EMPTY.BIN");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Size(), 0);
  EXPECT_EQ(e->Read(t, 1), 0);
  mix.Return_File(e);

  bool ok = false;
  const auto names = Names(mix, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(names.size(), 3u);
  // The name table keeps the order given to Build, whereas the index is sorted by CRC.
  EXPECT_STREQ(names[0].Peek_Buffer(), "Data\\Art\\Rock.tga");
  EXPECT_STREQ(names[1].Peek_Buffer(), "ui.ini");
  EXPECT_STREQ(names[2].Peek_Buffer(), "Empty.bin");
}

TEST_F(MixTest, ChunkFileInsideAnArchiveStopsAtTheEntry) {
  // A chunk file followed in the archive by other bytes: the reader sees only the entry.
  std::vector<unsigned char> chunk;
  // A chunk is an id, the length of its payload and then the payload, here three bytes.
  mixtest::Put32(chunk, 0x0750);
  mixtest::Put32(chunk, 3);
  chunk.insert(chunk.end(), {'a', 'b', 'c'});
  Write("models.mix", mixtest::Build({{"box.q3d", std::string(chunk.begin(), chunk.end())}, {"after.bin", "XXXXXXXXXXXX"}}));
  MixArchiveFactoryClass mix("models.mix", &Disk);
  FileClass* f = mix.Get_File("BOX.Q3D");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Open(FileClass::READ));
  ChunkReaderClass reader(f);
  ASSERT_TRUE(reader.Open_Chunk());
  EXPECT_EQ(reader.Cur_Chunk_ID(), 0x0750u);
  EXPECT_TRUE(reader.Close_Chunk());
  EXPECT_FALSE(reader.Open_Chunk());  // the end of the entry, not of the archive
  mix.Return_File(f);
}

// A name whose no-case CRC is the wanted value: a prefix and four bytes that steer the CRC there.
std::string Name_With_Crc(uint32_t wanted) {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string prefix = "NAME" + std::to_string(attempt) + "_";
    // CRC_String returns the complemented register, so inverting it gives the running state after
    // the prefix. The prefix has no lower-case letters, so the no-case CRC passes through the same
    // state.
    const uint32_t reg = ~CRC_String(prefix.c_str(), 0);
    uint32_t want = ~wanted;
    for (int k = 0; k < 4; ++k) {
      // Runs the CRC backwards one byte. The top bytes of the 256 table entries are all different,
      // so the top byte of want identifies the entry used last.
      uint32_t index = 0;
      while ((table[index] >> 24) != (want >> 24)) ++index;
      want = ((want ^ table[index]) << 8) | index;
    }
    // Feeding four bytes equals XORing them into the register, low byte first, and then feeding
    // four zeros. The XOR of both states is therefore the tail.
    const uint32_t tail = want ^ reg;
    std::string name = prefix;
    bool usable = true;
    for (int k = 0; k < 4; ++k) {
      const unsigned char b = static_cast<unsigned char>(tail >> (8 * k));
      // A zero would end the C string early, and a lower-case letter would be folded to upper case
      // and change the CRC. Another prefix gives another tail.
      if (b == 0 || (b >= 'a' && b <= 'z')) usable = false;
      name.push_back(static_cast<char>(b));
    }
    if (usable && CRC_String_No_Case(name.c_str(), 0) == wanted) return name;
  }
  return {};
}

TEST_F(MixTest, SearchComparesCrcsUnsigned) {
  // Read as signed numbers the last two are negative and would sort before 1. A signed binary
  // search for 1 would start at 0x80000000, go right and miss it.
  const uint32_t crcs[] = {1u, 0x80000000u, 0xFFFFFFFFu};
  std::vector<mixtest::Entry> entries;
  for (uint32_t c : crcs) {
    const std::string name = Name_With_Crc(c);
    ASSERT_FALSE(name.empty());
    entries.push_back({name, std::to_string(c)});
  }
  Write("crc.mix", mixtest::Build(entries));
  MixArchiveFactoryClass mix("crc.mix", &Disk);
  ASSERT_TRUE(mix.Is_Valid());
  EXPECT_EQ(mix.Get_Entry(0).CRC, 1u);
  EXPECT_EQ(mix.Get_Entry(2).CRC, 0xFFFFFFFFu);
  for (const auto& e : entries) {
    FileClass* f = mix.Get_File(e.name.c_str());
    ASSERT_NE(f, nullptr) << e.data;
    char buf[16] = {};
    ASSERT_TRUE(f->Open(FileClass::READ));
    EXPECT_EQ(f->Read(buf, 16), int(e.data.size()));
    EXPECT_EQ(std::string(buf), e.data);
    mix.Return_File(f);
  }
}

TEST_F(MixTest, EmptyIndexFindsNothing) {
  Write("none.mix", mixtest::Build({}));
  MixArchiveFactoryClass mix("none.mix", &Disk);
  EXPECT_TRUE(mix.Is_Valid());
  EXPECT_EQ(mix.Get_File("anything"), nullptr);
  bool ok = false;
  EXPECT_TRUE(Names(mix, &ok).empty());
  EXPECT_TRUE(ok);
}

TEST_F(MixTest, BrokenArchivesAreInvalid) {
  const std::vector<unsigned char> good = mixtest::Build({{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
  // Two bytes of the little-endian offset are enough for so small an archive: 12 header bytes and
  // 8 data bytes give 20.
  const uint32_t index_offset = good[4] | (good[5] << 8);
  struct Case {
    std::string what;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 4; ++i) {
    auto bad = good;
    bad[size_t(i)] ^= 0x20;
    cases.push_back({"magic byte " + std::to_string(i), bad});
  }
  cases.push_back({"short header", std::vector<unsigned char>(good.begin(), good.begin() + 8)});
  {
    auto bad = good;
    mixtest::Set32(bad, 4, 0xFFFFFFF0u);
    cases.push_back({"index offset past the end", bad});
  }
  {
    auto bad = good;
    // At 12 bytes a record this count needs 0x180000000 bytes, which no longer fits in 32 bits.
    mixtest::Set32(bad, index_offset, 0x20000000u);
    cases.push_back({"count past the end", bad});
  }
  // Keeps the count, the first record and five bytes of the second.
  cases.push_back({"records cut short", std::vector<unsigned char>(good.begin(), good.begin() + index_offset + 4 + 12 + 5)});
  cases.push_back({"empty file", {}});

  for (const Case& c : cases) {
    Write("bad.mix", c.bytes);
    MixArchiveFactoryClass mix("bad.mix", &Disk);
    EXPECT_FALSE(mix.Is_Valid()) << c.what;
    EXPECT_EQ(mix.Entry_Count(), 0) << c.what;
    EXPECT_EQ(mix.Get_File("a.txt"), nullptr) << c.what;
    // Starts as true, so the false below must come from Read_Names.
    bool ok = true;
    EXPECT_TRUE(Names(mix, &ok).empty()) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  MixArchiveFactoryClass missing("missing.mix", &Disk);
  EXPECT_FALSE(missing.Is_Valid());
  EXPECT_EQ(missing.Get_File("a.txt"), nullptr);
  MixArchiveFactoryClass no_parent("bad.mix", nullptr);
  EXPECT_FALSE(no_parent.Is_Valid());
}

TEST_F(MixTest, EntriesOutsideTheArchiveAreRefused) {
  auto bytes = mixtest::Build({{"a.txt", "aaaa"}, {"b.txt", "bbbb"}, {"c.txt", "cccc"}});
  const uint32_t index_offset = bytes[4] | (bytes[5] << 8);
  // Find the records of a.txt and b.txt and break them: one past the end, one at offset 0.
  for (uint32_t i = 0; i < 3; ++i) {
    // The index is sorted by CRC, so the records have to be found by value. In each, the offset is
    // at byte 4 and the size at byte 8.
    const size_t rec = index_offset + 4 + 12 * i;
    const uint32_t crc = bytes[rec] | (bytes[rec + 1] << 8) | (bytes[rec + 2] << 16) | (uint32_t(bytes[rec + 3]) << 24);
    if (crc == CRC_String_No_Case("a.txt")) mixtest::Set32(bytes, rec + 8, 0xFFFFFF00u);
    if (crc == CRC_String_No_Case("b.txt")) mixtest::Set32(bytes, rec + 4, 0);
  }
  Write("entries.mix", bytes);
  std::vector<std::string> reports;
  // A lambda used as a plain function pointer cannot capture, so it reaches the local vector
  // through a static pointer.
  static std::vector<std::string>* sink = nullptr;
  sink = &reports;
  const auto previous = Set_Debug_Report_Callback([](int, const char* text) {
    sink->push_back(text);
    return 0;
  });
  MixArchiveFactoryClass mix("entries.mix", &Disk);
  ASSERT_TRUE(mix.Is_Valid());
  EXPECT_EQ(mix.Get_File("a.txt"), nullptr);
  EXPECT_EQ(mix.Get_File("b.txt"), nullptr);
  Set_Debug_Report_Callback(previous);
  // One report for each refused lookup; opening the archive adds none.
  EXPECT_EQ(reports.size(), 2u);
  FileClass* c = mix.Get_File("c.txt");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Size(), 4);
  mix.Return_File(c);
}

TEST_F(MixTest, NameTableThatEndsEarlyYieldsTheNamesSoFar) {
  auto bytes = mixtest::Build({{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
  // Removes "txt" and the closing zero of three.txt.
  bytes.resize(bytes.size() - 4);  // the last name is cut short
  Write("names.mix", bytes);
  MixArchiveFactoryClass mix("names.mix", &Disk);
  ASSERT_TRUE(mix.Is_Valid());
  bool ok = false;
  const auto names = Names(mix, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[1].Peek_Buffer(), "two.txt");

  // A length byte that claims more than the name's zero: the name ends at its zero.
  auto odd = mixtest::Build({{"x.txt", "x"}});
  const uint32_t names_offset = odd[8] | (odd[9] << 8);
  odd.insert(odd.end(), {'j', 'u', 'n', 'k'});
  // The length byte follows the four-byte count. It was 6 for x.txt and its zero, and now takes in
  // the four junk bytes too.
  odd[names_offset + 4] = static_cast<unsigned char>(6 + 4);
  Write("odd.mix", odd);
  MixArchiveFactoryClass odd_mix("odd.mix", &Disk);
  const auto odd_names = Names(odd_mix);
  ASSERT_EQ(odd_names.size(), 1u);
  EXPECT_STREQ(odd_names[0].Peek_Buffer(), "x.txt");
}

}  // namespace
