/*
 * Builds spline files and change messages in memory, feeds them to the spline database and checks
 * the resulting records by evaluating their curves. A file load creates records by name and ties
 * references together through CRCs of those names; a message then addresses records by such a CRC
 * and changes them or adds new ones. Most tests start from the same Lighting() set, so its order
 * and values are part of their expectations. A failed load keeps the splines read before the
 * failure, while a failed message entry leaves its target curve as it was.
 */
#include "app/shared/spln_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"
#include "tests/support/spline_file_writer.h"
#include "tests/support/temp_dir.h"

// Declared by hand with C linkage, which does not encode parameter types: a signature that drifts
// from the definition would still link, so both must be changed together.
extern "C" int Tess_Fuzz_Splines(const uint8_t* data, size_t size);

namespace {

using splinefile::Key;
using splinefile::Spline;

// The -999 start value lies outside the curves used here, so an Evaluate that writes nothing shows
// up as a wrong number.
float Eval(Curve1DClass* c, float t) {
  float v = -999.0f;
  c->Evaluate(t, &v);
  return v;
}

// The keys sit at times 0 and 1, so the value at t is v0 + (v1 - v0) * t. For 0.2 and 0.4 that
// gives 0.3 at t = 0.5.
Spline Linear(const std::string& name, float v0, float v1) {
  Spline s;
  s.Type = 3;
  s.Name = name;
  s.Keys = {{v0, 0.0f}, {v1, 1.0f}};
  return s;
}

// Sector lighting: a colour triple over three linear components, a hermite curve with a
// description and a referencing curve written both ways.
std::vector<Spline> Lighting() {
  Spline triple;
  triple.Type = 1;
  triple.Name = "sector_light";
  // Wider than a byte on purpose: the load test expects the record to keep just the low byte,
  // 0xA2.
  triple.Flag = 0x1A2;
  triple.Words[0] = 7;
  Spline hermite;
  hermite.Type = 4;
  hermite.Name = "fade";
  hermite.Described = true;
  hermite.Description = "fade in";
  hermite.Looping = true;
  // The third number of each key is the extra word that Get_Key hands back; the second key's 4 is
  // checked after loading.
  hermite.Keys = {{0.0f, 0.0f, 3, 0.0f, 1.0f}, {1.0f, 2.0f, 4, 1.0f, 0.0f}};
  Spline ref;
  ref.Type = 2;
  ref.Name = "mix";
  ref.Keys = {{0.5f, 0.0f}};
  // References are given by name here and end up as CRCs in the loaded record. They may point at
  // any curve of the set, including a component of the colour triple.
  ref.FirstRef = "fade";
  ref.SecondRef = "sector_light_R";
  Spline ref_described = ref;
  ref_described.Name = "mix2";
  ref_described.Described = true;
  return {triple, Linear("sector_light_R", 0.0f, 1.0f), Linear("sector_light_G", 0.2f, 0.4f),
          Linear("sector_light_B", 1.0f, 0.0f), hermite, ref, ref_described};
}

TEST(SplineDatabase, LoadsEveryKindAndResolvesReferences) {
  const auto bytes = splinefile::File(Lighting(), {"alpha", "", "beta"});
  SplineDatabase db;
  ASSERT_TRUE(db.Load_From_Memory("splines.wsd", bytes.data(), bytes.size()));
  EXPECT_EQ(db.Count(), 7u);
  EXPECT_TRUE(db.Is_Changed());
  EXPECT_STREQ(db.Get_Name(), "splines.wsd");
  // Three strings were written but four slots come back: slot 0 holds no value, so the first
  // written string is at index 1. The empty string also loads as no value and still takes up its
  // slot, which keeps later indices in step.
  ASSERT_EQ(db.Get_Strings().size(), 4u);
  EXPECT_FALSE(db.Get_Strings()[0].has_value());
  EXPECT_EQ(*db.Get_Strings()[1], "alpha");
  EXPECT_FALSE(db.Get_Strings()[2].has_value());

  SplineRecord* triple = db.Find("sector_light");
  ASSERT_NE(triple, nullptr);
  EXPECT_EQ(triple->Type, 1);
  // The triple has no curve of its own. It holds references to the splines named after it with _R,
  // _G and _B, and Get_Colour_Curves follows them.
  EXPECT_EQ(triple->Curve, nullptr);
  EXPECT_EQ(triple->FileFlag, 0xA2);
  EXPECT_EQ(triple->Words[0], 7u);
  EXPECT_EQ(triple->BlueRef, CRC_String("sector_light_B"));
  // The load marks a spline that serves as a component of a triple; an independent curve such as
  // "fade" stays unmarked.
  EXPECT_TRUE(db.Find("sector_light_G")->ComponentFlag);
  EXPECT_FALSE(db.Find("fade")->ComponentFlag);

  Curve1DClass *r = nullptr, *g = nullptr, *b = nullptr;
  ASSERT_TRUE(db.Get_Colour_Curves("sector_light", &r, &g, &b));
  EXPECT_FLOAT_EQ(Eval(r, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(Eval(g, 0.5f), 0.3f);
  EXPECT_FLOAT_EQ(Eval(b, 0.25f), 0.75f);

  SplineRecord* fade = db.Find("fade");
  ASSERT_TRUE(fade->Description.has_value());
  EXPECT_EQ(*fade->Description, "fade in");
  EXPECT_TRUE(fade->Curve->Is_Looping());
  float v = 0, t = 0;
  uint32_t extra = 0;
  fade->Curve->Get_Key(1, &v, &t, &extra);
  EXPECT_EQ(extra, 4u);
  for (const char* name : {"mix", "mix2"}) {
    SplineRecord* mix = db.Find(name);
    ASSERT_NE(mix, nullptr) << name;
    EXPECT_EQ(mix->FirstRef, CRC_String("fade")) << name;
    EXPECT_EQ(mix->SecondRef, CRC_String("sector_light_R")) << name;
  }
}

// Each case must fail to load, yet the count shows how far reading got. Problems in the header
// leave nothing, a bad or cut spline keeps those before it, and an unresolved component is noticed
// with all the six splines present already in the table.
TEST(SplineDatabase, RefusedFilesReportAndKeepWhatWasRead) {
  ReportCapture reports;
  const auto good = splinefile::File(Lighting());
  struct Case {
    const char* what;
    splinefile::Bytes bytes;
    size_t splines_left;
  };
  auto without_blue = Lighting();
  // Index 3 is sector_light_B: the triple comes first, followed by R, G and B.
  without_blue.erase(without_blue.begin() + 3);
  Spline long_name = Linear(std::string(200, 'n'), 0, 1);
  Spline bad_type = Linear("odd", 0, 1);
  bad_type.Type = 9;
  // Offset of the third spline: the 36-byte header plus the chunks of the first two. Cutting 30
  // bytes later leaves two complete splines and a broken third.
  const size_t third = 36 + splinefile::Spline_Chunk(Lighting()[0]).size() + splinefile::Spline_Chunk(Lighting()[1]).size();
  const std::vector<Case> cases = {
      {"version 0x101", splinefile::File(Lighting(), {}, 0x101), 0},
      {"empty", {}, 0},
      {"cut in the third spline", splinefile::Bytes(good.begin(), good.begin() + long(third) + 30), 2},
      {"blue component missing", splinefile::File(without_blue), 6},
      {"name over 128 bytes", splinefile::File({Linear("a", 0, 1), long_name}), 1},
      {"unknown type", splinefile::File({Linear("a", 0, 1), bad_type}), 1},
  };
  for (const Case& c : cases) {
    SplineDatabase db;
    EXPECT_FALSE(db.Load_From_Memory("splines.wsd", c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(db.Count(), c.splines_left) << c.what;
  }
  // The triple without its blue component: the others stay usable, the colour look-up fails at blue.
  SplineDatabase db;
  const auto bytes = splinefile::File(without_blue);
  db.Load_From_Memory("x", bytes.data(), bytes.size());
  Curve1DClass *r = nullptr, *g = nullptr, *b = nullptr;
  // The outputs are filled as far as the look-up gets, so a false result can leave red and green
  // set. Callers must test the result and not just one of the pointers.
  EXPECT_FALSE(db.Get_Colour_Curves("sector_light", &r, &g, &b));
  EXPECT_NE(g, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_FLOAT_EQ(Eval(db.Find("fade")->Curve.get(), 0.0f), 0.0f);
}

TEST(SplineDatabase, KeyCountBeyondTheChunkIsRefused) {
  Spline s = Linear("a", 0, 1);
  auto bytes = splinefile::File({s});
  // The key count sits after the 36-byte header, the name "a\0" and the looping byte.
  const size_t count_at = bytes.size() - 2 * 12 - 4;
  // Found from the end of the file: two keys of 12 bytes, preceded by the four-byte count.
  // Changing the count's last byte makes it claim far more keys than the two that follow, and the
  // spline must be refused without leaving a record.
  bytes[count_at + 3] = 0x7F;
  SplineDatabase db;
  EXPECT_FALSE(db.Load_From_Memory("x", bytes.data(), bytes.size()));
  EXPECT_EQ(db.Count(), 0u);
}

// Records are keyed by name, so the repeat does not add a second one; the later curve, constant at
// 5, wins over the earlier.
TEST(SplineDatabase, SecondSplineOfTheSameNameReplacesTheCurve) {
  const auto bytes = splinefile::File({Linear("glow", 0, 1), Linear("glow", 5, 5)});
  SplineDatabase db;
  ASSERT_TRUE(db.Load_From_Memory("x", bytes.data(), bytes.size()));
  EXPECT_EQ(db.Count(), 1u);
  EXPECT_FLOAT_EQ(Eval(db.Find("glow")->Curve.get(), 0.5f), 5.0f);
}

TEST(SplineDatabase, LoadGoesThroughTheFileFactoryAndReplacesTheTable) {
  TempDir dir{"splines"};
  ASSERT_TRUE(dir.Made());
  const auto bytes = splinefile::File(Lighting());
  {
    // The inner block closes the stream, which flushes the bytes to disk before Load opens the
    // file.
    std::ofstream out(dir.Root + "/splines.wsd", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  DiskFileFactoryClass files;
  files.Set_Sub_Directory((dir.Root + "/").c_str());
  FileFactoryClass* previous = TheFileFactory;
  // The factory is a local object, so the global pointer has to be put back before the test
  // returns or it would dangle.
  TheFileFactory = &files;
  SplineDatabase db;
  const auto first = splinefile::File({Linear("old", 0, 1)});
  db.Load_From_Memory("x", first.data(), first.size());
  EXPECT_TRUE(db.Load("splines.wsd"));
  // Load drops what the table held before, so "old" is gone and the count is 7, not 8.
  EXPECT_EQ(db.Find("old"), nullptr);
  EXPECT_EQ(db.Count(), 7u);
  EXPECT_FALSE(db.Load("missing.wsd"));
  TheFileFactory = previous;
}

// A message is a 16-bit entry count followed by the entries back to back, with no length per
// entry. A reader finds the next entry only by parsing the current one in full.
splinefile::Bytes Message(const std::vector<splinefile::Bytes>& entries) {
  splinefile::Bytes b;
  splinefile::U16(b, uint16_t(entries.size()));
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// Lays out key, type, one zero byte, a 32-bit key count and then 8 bytes per key, value before
// time. Unlike the 12-byte keys of the file form, a message key has no extra word.
splinefile::Bytes Linear_Entry(uint32_t key, uint8_t type, std::initializer_list<std::pair<float, float>> keys) {
  splinefile::Bytes b;
  splinefile::U32(b, key);
  splinefile::U8(b, type);
  splinefile::U8(b, 0);
  splinefile::U32(b, uint32_t(keys.size()));
  for (auto [v, t] : keys) {
    splinefile::F32(b, v);
    splinefile::F32(b, t);
  }
  return b;
}

TEST(SplineDatabase, MessagesChangeAndAddSplines) {
  const auto file = splinefile::File(Lighting());
  SplineDatabase db;
  ASSERT_TRUE(db.Load_From_Memory("x", file.data(), file.size()));
  // Loading marks the table as changed, so the mark is cleared to show that the message sets it
  // again.
  db.Clear_Changed();
  const uint32_t red = CRC_String("sector_light_R");
  // An entry with key 0 consists of these four bytes alone. It is skipped without ending the
  // message, as the three entries after it still take effect.
  splinefile::Bytes zero_key;
  splinefile::U32(zero_key, 0);
  splinefile::Bytes triple;
  // No spline has this key, so the entry creates one. A message carries no name or description,
  // hence the placeholder texts on the new record. Its references 1, 2 and 3 are stored although
  // no such splines exist.
  splinefile::U32(triple, 12345);
  splinefile::U8(triple, 1);
  for (uint32_t ref : {1u, 2u, 3u}) splinefile::U32(triple, ref);
  splinefile::Bytes referencing;
  splinefile::U32(referencing, CRC_String("mix"));
  splinefile::U8(referencing, 2);
  splinefile::F32(referencing, 0.75f);
  splinefile::U32(referencing, 9);
  splinefile::U32(referencing, 10);
  const auto msg = Message({zero_key, Linear_Entry(red, 3, {{2.0f, 0.0f}, {4.0f, 1.0f}}), triple, referencing});
  EXPECT_TRUE(db.Apply_Message(msg.data(), msg.size()));
  EXPECT_FLOAT_EQ(Eval(db.Find(red)->Curve.get(), 0.5f), 3.0f);
  SplineRecord* made = db.Find(12345u);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name, "<no name>");
  EXPECT_EQ(*made->Description, "<no description>");
  EXPECT_EQ(made->Type, 1);
  EXPECT_EQ(made->GreenRef, 2u);
  EXPECT_TRUE(db.Is_Changed());
  SplineRecord* mix = db.Find("mix");
  EXPECT_FLOAT_EQ(Eval(mix->Curve.get(), 0.5f), 0.75f);
  EXPECT_EQ(mix->SecondRef, 10u);
}

TEST(SplineDatabase, RefusedOrShortMessagesStopWithoutLosingData) {
  ReportCapture reports;
  const auto file = splinefile::File(Lighting());
  SplineDatabase db;
  db.Load_From_Memory("x", file.data(), file.size());
  const uint32_t red = CRC_String("sector_light_R");
  const uint32_t green = CRC_String("sector_light_G");
  // A type change for red: refused, and the entry after it is not read.
  auto msg = Message({Linear_Entry(red, 4, {{9.0f, 0.0f}}), Linear_Entry(green, 3, {{7.0f, 0.0f}})});
  // The refusal ends the whole message, because the length of the rejected entry's body depends on
  // its type. Green therefore keeps 0.3 at the middle instead of becoming 7.
  EXPECT_FALSE(db.Apply_Message(msg.data(), msg.size()));
  EXPECT_TRUE(reports.Has("false"));
  EXPECT_EQ(db.Find(red)->Type, 3);
  EXPECT_FLOAT_EQ(Eval(db.Find(red)->Curve.get(), 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(Eval(db.Find(green)->Curve.get(), 0.5f), 0.3f);
  // Unknown types, for a known spline and for a new key: refused, and no record is left behind for the
  // new key, nor does the table count as changed.
  db.Clear_Changed();
  const size_t count = db.Count();
  for (uint8_t bad : {uint8_t(0), uint8_t(5), uint8_t(7), uint8_t(255)}) {
    // The type has to be checked before a record is made for a new key; otherwise 4242 would
    // remain in the table as an empty record.
    for (uint32_t key : {green, 4242u}) {
      msg = Message({Linear_Entry(key, bad, {})});
      EXPECT_FALSE(db.Apply_Message(msg.data(), msg.size())) << int(bad) << " " << key;
    }
    EXPECT_FLOAT_EQ(Eval(db.Find(green)->Curve.get(), 0.5f), 0.3f) << int(bad);
    EXPECT_EQ(db.Find(4242u), nullptr) << int(bad);
    EXPECT_EQ(db.Count(), count) << int(bad);
    EXPECT_FALSE(db.Is_Changed()) << int(bad);
  }
  // Every cut of a good message stops inside its bytes and keeps the old curve whole.
  msg = Message({Linear_Entry(green, 3, {{7.0f, 0.0f}, {7.0f, 1.0f}})});
  for (size_t n = 0; n < msg.size(); ++n) {
    // Zero bytes count as an empty message and succeed; every other cut fails. At n = 20 the
    // count, the 10-byte entry head and one full key are present, yet the old curve stays, so a
    // new curve takes over only once all its keys are read.
    EXPECT_EQ(db.Apply_Message(msg.data(), n), n == 0) << n;
    EXPECT_FLOAT_EQ(Eval(db.Find(green)->Curve.get(), 0.5f), 0.3f) << n;
  }
  // A key count larger than the bytes left.
  auto big = msg;
  // Skips the entry count (2), key (4), type (1) and zero byte (1) to reach the last byte of the
  // key count at offset 11.
  big[2 + 4 + 1 + 1 + 3] = 0x40;
  EXPECT_FALSE(db.Apply_Message(big.data(), big.size()));
  EXPECT_TRUE(db.Apply_Message(msg.data(), msg.size()));
  EXPECT_FLOAT_EQ(Eval(db.Find(green)->Curve.get(), 0.5f), 7.0f);
}

// The fuzz entry's seeds: spline files and messages as the writer writes them.
std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "splines";
}

// The seeds are built with the same helpers as the tests above, so a change to Lighting() or to an
// entry layout changes the bytes expected in the seed folder as well. The second step passes data
// to the fuzz entry and ignores its result: refusal is acceptable there, a crash is not.
TEST(SplineDatabase, FuzzSeedsAreTheWritersOutputAndLoadSafely) {
  ReportCapture reports;
  std::map<std::string, splinefile::Bytes> seeds;
  seeds["lighting"] = splinefile::File(Lighting(), {"alpha", "", "beta"});
  seeds["message"] = Message({Linear_Entry(1, 3, {{1.0f, 0.0f}, {2.0f, 1.0f}}), Linear_Entry(2, 4, {{3.0f, 0.5f}})});
  fuzzseeds::Expect_Seeds_Match(Seed_Folder(), seeds);
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), [](const uint8_t* d, size_t n) { Tess_Fuzz_Splines(d, n); });
}

}  // namespace
