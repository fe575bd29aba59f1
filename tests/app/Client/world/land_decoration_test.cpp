// Terrain decorations: the decoration file, the seeded scattering of "decoration.ini", and the shadow
// turn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/world/land_decoration.h"

using namespace land_decorations;

namespace {

// The tests that write, cut and place records take their expected numbers from these values.
// Record 0 turns by 90 degrees about z, since sin 45 = cos 45 = 0.70710677, and fields left unset
// keep the defaults of FileRecord.
std::vector<FileRecord> Three_Records() {
  std::vector<FileRecord> r(3);
  r[0].ProtoIndex = 1;
  r[0].Rotation = Quaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f);
  r[0].X = 10.0f;
  r[0].Y = -4.0f;
  r[0].Scale = 1.5f;
  r[1].ProtoIndex = 5;  // beyond the names
  r[1].X = -2.0f;
  r[1].Y = 3.0f;
  r[2].ProtoIndex = 0;
  r[2].Scale = 0.25f;
  return r;
}

void Load_Ini_Text(INIClass& ini, const std::string& text) {
  // The source is built over the bytes of the text itself, and the text outlives it because Load
  // runs before this function returns.
  BufferSourceClass source(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  ini.Load(source);
}

}  // namespace

TEST(LandDecorationFile, ReadsWhatTheWriterWrote) {
  // The third name fills its 32-byte field to the end and leaves no room in the file for a closing
  // zero, so the reader has to stop at the field's width.
  const std::vector<std::string> names = {"TDTREE01A", "ROCK", std::string(32, 'N')};
  const std::vector<uint8_t> bytes = Write_Decoration_File(names, Three_Records());
  // Magic, name count, 3 names of 32 bytes, record count, 3 records of 32 bytes: 204 bytes in all.
  ASSERT_EQ(bytes.size(), 4u + 4u + 3u * 32u + 4u + 3u * 32u);
  // A writer and a reader that both swapped the byte order would still agree with each other, so
  // the first and last byte of the magic are checked by themselves.
  EXPECT_EQ(bytes[0], 0xC0);
  EXPECT_EQ(bytes[3], 0xDE);
  std::vector<std::string> read_names;
  std::vector<FileRecord> records;
  ASSERT_EQ(Parse_Decoration_File(bytes.data(), bytes.size(), read_names, records), ParseResult::COMPLETE);
  EXPECT_EQ(read_names, names) << "a name filling its whole field is taken whole and terminated";
  ASSERT_EQ(records.size(), 3u);
  // The parser hands on index 5 although there are 3 names; the clamping belongs to
  // Place_File_Records.
  EXPECT_EQ(records[1].ProtoIndex, 5);
  EXPECT_EQ(records[0].X, 10.0f);
  EXPECT_EQ(records[0].Rotation.z, 0.70710677f);
  EXPECT_EQ(records[2].Scale, 0.25f);
}

TEST(LandDecorationFile, DamagedFilesKeepWhatWasWholeAndNothingMore) {
  const std::vector<std::string> names = {"A", "B"};
  // With 2 names the magic is at 0, the name count at 4, the names at 8, the record count at 72
  // and the records at 76. The cuts and the patched bytes below rely on these offsets.
  const std::vector<uint8_t> whole = Write_Decoration_File(names, Three_Records());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ParseResult result;
    size_t names, records;
  };
  // The copy has a buffer of exactly n bytes, so a read past the cut leaves the buffer instead of
  // finding the rest of the file.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)); };
  std::vector<uint8_t> foreign = whole;
  foreign[0] = 0;
  std::vector<uint8_t> many_names = whole;
  // The count is stored low byte first: 0x01 + 0x01 x 256 = 257.
  many_names[4] = 0x01;  // 257 names
  many_names[5] = 0x01;
  std::vector<uint8_t> endless_names = whole;
  for (int i = 4; i < 8; ++i) endless_names[size_t(i)] = 0xFF;
  std::vector<uint8_t> endless_records = whole;
  for (size_t i = 72; i < 76; ++i) endless_records[i] = 0xFF;  // D = 0xFFFFFFFF, three records present
  // The two counts at the end of a case say what survives. A cut at 8 + 32 + 10 = 50 bytes keeps
  // one name, and a cut at 124 keeps one record, but a refused name count keeps no names although
  // two are present. The empty case may pass a null pointer with size 0.
  const Case cases[] = {
      {"empty", {}, ParseResult::NOT_DECORATIONS, 0, 0},
      {"foreign magic", foreign, ParseResult::NOT_DECORATIONS, 0, 0},
      {"no name count", cut(6), ParseResult::SHORT_NAMES, 0, 0},
      {"half a name", cut(8 + 32 + 10), ParseResult::SHORT_NAMES, 1, 0},
      {"no record count", cut(8 + 64 + 2), ParseResult::SHORT_RECORDS, 2, 0},
      {"a record and a half", cut(8 + 64 + 4 + 32 + 16), ParseResult::SHORT_RECORDS, 2, 1},
      {"more names than an index reaches", many_names, ParseResult::TOO_MANY_NAMES, 0, 0},
      {"a name count of 4 billion", endless_names, ParseResult::TOO_MANY_NAMES, 0, 0},
      {"a record count of 4 billion", endless_records, ParseResult::SHORT_RECORDS, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> read_names;
    std::vector<FileRecord> records;
    EXPECT_EQ(Parse_Decoration_File(c.bytes.data(), c.bytes.size(), read_names, records), c.result);
    EXPECT_EQ(read_names.size(), c.names);
    EXPECT_EQ(records.size(), c.records);
  }
}

TEST(LandDecorationFile, RecordsStandOnTheTerrainWithTheirPrototypeClamped) {
  // The two coordinates weigh differently, so swapping them would show: record 0 at (10, -4)
  // stands at 10 - 8 = 2, while the swapped pair would give 16.
  const auto height = [](float x, float y) { return x + 2.0f * y; };
  const std::vector<DecorationRecord> placed = Place_File_Records(Three_Records(), 3, height);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].ProtoIndex, 1);
  EXPECT_EQ(placed[1].ProtoIndex, 0) << "prototype 5 of 3 becomes prototype 0";
  EXPECT_EQ(placed[0].Transform.Get_Translation().x, 10.0f);
  EXPECT_EQ(placed[0].Transform.Get_Translation().z, 2.0f);
  EXPECT_EQ(placed[1].Transform.Get_Translation().z, 4.0f);
  EXPECT_EQ(placed[0].Scale, 1.5f);
  // A quarter turn about z takes x to y.
  const Vector3 x = placed[0].Transform.Rotate_Vector(Vector3(1, 0, 0));
  EXPECT_NEAR(x.x, 0.0f, 1e-5f);
  EXPECT_NEAR(x.y, 1.0f, 1e-5f);
}

TEST(LandDecorationGeneration, SettingsComeFromTheLandsSection) {
  INIClass ini;
  // PROTO1 and MAX_SCALE are left out on purpose, so the expected "TDTREE01A" and 2.0 are the
  // defaults. Section 8 asks for 3 copies but gives no prototype count.
  Load_Ini_Text(ini, "[7]\nNUM_DECOS=40\nMIN_SCALE=0.5\nNUM_PROTOS=3\nPROTO0=FIR\nPROTO2=ROCK\n[8]\nNUM_DECOS=3\n");
  const GenerationSettings seven = Read_Generation_Settings(ini, 7);
  EXPECT_EQ(seven.NumDecos, 40);
  EXPECT_EQ(seven.MinScale, 0.5f);
  EXPECT_EQ(seven.MaxScale, 2.0f);
  EXPECT_EQ(seven.Names, (std::vector<std::string>{"FIR", "TDTREE01A", "ROCK"}));
  EXPECT_EQ(Read_Generation_Settings(ini, 9).NumDecos, 0) << "no section: bare land";
  const GenerationSettings eight = Read_Generation_Settings(ini, 8);
  EXPECT_TRUE(eight.Names.empty());
  EXPECT_TRUE(Generate_Records(eight, [](float, float) { return Vector3(); }, false, 0.0f).empty())
      << "copies without prototypes: nothing is placed";
}

TEST(LandDecorationGeneration, OnePrototypeDrawsScalePlaceAndHeadingInThatOrder) {
  GenerationSettings s;
  s.NumDecos = 3;
  s.MinScale = 1.0f;
  s.MaxScale = 3.0f;
  s.Names = {"TREE"};
  // Maps the unit square to 100 x 100 units around the origin, so a draw of 0.75 lands at 25.
  const auto point = [](float u, float v) { return Vector3((u - 0.5f) * 100.0f, (v - 0.5f) * 100.0f, 5.0f); };
  const std::vector<DecorationRecord> records = Generate_Records(s, point, false, 0.0f);
  ASSERT_EQ(records.size(), 3u);
  // The seed has to equal the generator's, because the loop below replays the same sequence beside
  // the records.
  TwisterRandomClass twister(4357);
  for (const DecorationRecord& r : records) {
    // A record uses four draws, and with a single prototype none goes to choosing it. One draw
    // more or less would shift all later values. Separate statements fix the order, which C++
    // leaves open between the arguments of one call.
    const float scale = float(twister.Get_Float());
    const float f1 = float(twister.Get_Float());
    const float f2 = float(twister.Get_Float());
    const float angle = float(twister.Get_Float()) * 6.2831855f;
    EXPECT_EQ(r.ProtoIndex, 0);
    EXPECT_FLOAT_EQ(r.Scale, 1.0f + scale * 2.0f);
    // The first place draw goes to v and so to y, the second to u and so to x.
    EXPECT_FLOAT_EQ(r.Transform.Get_Translation().x, (f2 - 0.5f) * 100.0f);
    EXPECT_FLOAT_EQ(r.Transform.Get_Translation().y, (f1 - 0.5f) * 100.0f);
    // The first column of the matrix is the turned x axis, (cos, sin) for a heading about z.
    EXPECT_FLOAT_EQ(r.Transform.Row[1].x, std::sin(angle));
    EXPECT_FLOAT_EQ(r.Transform.Row[0].x, std::cos(angle));
  }
}

TEST(LandDecorationGeneration, PrototypesAreDrawnUnderAMaskAndPlacesAvoidTheSea) {
  GenerationSettings s;
  s.NumDecos = 200;
  s.Names = {"A", "B", "C"};
  // Land only where u > 0.5; the sea lies at 0.
  const auto point = [](float u, float v) { return Vector3(u, v, u > 0.5f ? 1.0f : -1.0f); };
  const std::vector<DecorationRecord> first = Generate_Records(s, point, true, 0.0f);
  // About half of the places fall in the sea, yet the full count arrives: a wet place costs
  // another draw, not a copy.
  ASSERT_EQ(first.size(), 200u);
  int used[3] = {};
  for (const DecorationRecord& r : first) {
    ASSERT_GE(r.ProtoIndex, 0);
    ASSERT_LT(r.ProtoIndex, 3);
    ++used[r.ProtoIndex];
    EXPECT_GT(r.Transform.Get_Translation().x, 0.5f) << "never in the sea";
  }
  // An even share would be about 67 of 200. The floor of 30 is loose, but it catches a prototype
  // that is hardly drawn.
  for (int n : used) EXPECT_GT(n, 30);
  // The same settings place the same copies on every run.
  const std::vector<DecorationRecord> again = Generate_Records(s, point, true, 0.0f);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].ProtoIndex, first[i].ProtoIndex);
    EXPECT_EQ(again[i].Transform.Get_Translation().x, first[i].Transform.Get_Translation().x);
  }
  // A land wholly under the sea places nothing and ends.
  const auto drowned = [](float u, float v) { return Vector3(u, v, -1.0f); };
  // The search for dry ground has to give up after a limited number of tries, or this call would
  // not return.
  EXPECT_TRUE(Generate_Records(s, drowned, true, 0.0f).empty());
}

TEST(LandDecorationGeneration, AShadowLiesOnTheSlopeAboveTheGround) {
  const Matrix3x4 upright(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30);
  // The normal has length 1, as 0.36 + 0.64 = 1, so the lift below can be read off directly.
  const Vector3 slope = Vector3(0.6f, 0.0f, 0.8f);
  const Matrix3x4 shadow = Shadow_Transform(upright, slope);
  const Vector3 up = shadow.Get_Z_Vector();
  EXPECT_NEAR(up.x, 0.6f, 1e-5f);
  EXPECT_NEAR(up.z, 0.8f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot_Product(shadow.Get_X_Vector(), up), 0.0f, 1e-5f) << "the axes stay square";
  // The shadow moves 3 units along the normal, not straight up: 3 x 0.6 = 1.8 in x and 3 x 0.8 =
  // 2.4 in z.
  EXPECT_NEAR(shadow.Get_Translation().x, 10.0f + 1.8f, 1e-5f);
  EXPECT_NEAR(shadow.Get_Translation().z, 30.0f + 2.4f, 1e-5f);
  // On flat ground only the lift changes.
  const Matrix3x4 flat = Shadow_Transform(upright, Vector3(0, 0, 1));
  EXPECT_EQ(flat.Get_X_Vector().x, 1.0f);
  EXPECT_EQ(flat.Get_Translation().z, 33.0f);
}

// ---- the fuzz entry over its seeds ------------------------------------------------------------

extern "C" int Tess_Fuzz_Decoration_File(const uint8_t* data, size_t size);

TEST(LandDecorationFileFuzzSeeds, SeedsAndTheirCutsRunClean) {
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "decoration_file";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Decoration_File(b.data(), b.size()), 0);
    // Cuts at every seventh length, starting with 0, end inside different fields of the file.
    for (size_t cut = 0; cut < b.size(); cut += 7) EXPECT_EQ(Tess_Fuzz_Decoration_File(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // The size stays the same while every fifth byte changes, which reaches counts and contents
    // that a cut leaves intact.
    for (size_t i = 0; i < flipped.size(); i += 5) flipped[i] ^= 0x5A;
    EXPECT_EQ(Tess_Fuzz_Decoration_File(flipped.data(), flipped.size()), 0);
  }
  // An empty folder would pass the loop without testing anything. Adding a seed means raising this
  // number.
  EXPECT_EQ(seeds, 3);
}
