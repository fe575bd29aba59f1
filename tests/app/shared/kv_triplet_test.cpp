/*
 * Checks how INI sections under a base name are flattened into a list of key, value and type
 * texts. Most tests feed the reader from an in-memory section source, while the last one parses
 * INI text with INIClass and passes a pointer to it. The section path below the base becomes the
 * front of the key, and a type in braces is split off the value. ReportCapture gathers assertion
 * reports, so a test can tell a quiet result from a reported one.
 */
#include "app/shared/kv_triplet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "tests/support/report_capture.h"

namespace {

// An INI file made in code: sections in order, each with its entries in order.
class FakeIni : public KVSectionSource {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Sections with the same name stay separate and in the order added, which SameKeyTwice relies
  // on.
  void Add(std::string name, Entries entries) { Sections.push_back({std::move(name), std::move(entries)}); }

  int Section_Count() const override { return static_cast<int>(Sections.size()); }
  // The returned pointer points into the stored string, so it dies with the next change to
  // Sections. Indices are not checked here.
  const char* Section_Name(int s) const override { return Sections[static_cast<size_t>(s)].first.c_str(); }
  int Entry_Count(int s) const override { return static_cast<int>(Sections[static_cast<size_t>(s)].second.size()); }
  const char* Entry_Name(int s, int e) const override {
    return Sections[static_cast<size_t>(s)].second[static_cast<size_t>(e)].first.c_str();
  }
  const char* Entry_Value(int s, int e) const override {
    return Sections[static_cast<size_t>(s)].second[static_cast<size_t>(e)].second.c_str();
  }

 private:
  std::vector<std::pair<std::string, Entries>> Sections;
};

// A section counts when its name is the base itself or continues it after a backslash, with case
// respected. So "AbilitiesX" and "abilities\Lower" add nothing, while X in
// "Abilities\Passive\Deep" gets the key "Passive.Deep.X".
TEST(KVTriplets, LoadsTheTreeUnderABase) {
  ReportCapture reports;
  FakeIni ini;
  ini.Add("Abilities", {{"12", "{int}5"}, {"Name", "plain:text:with:colons"}});
  // The colon after the closing brace is optional and is dropped from the value. An empty value
  // and a bare "{}" give no triplet.
  ini.Add("Abilities\\Passive", {{"12", "{float}:1.5"}, {"Empty", ""}, {"Braces", "{}"}});
  ini.Add("Abilities\\Passive\\Deep", {{"X", "{bool}true"}});
  ini.Add("AbilitiesX", {{"1", "{int}1"}});
  ini.Add("abilities\\Lower", {{"1", "{int}1"}});
  ini.Add("Other", {{"1", "{int}1"}});

  KVTripletList list;
  EXPECT_TRUE(KV_Read_Sections(list, ini, "Abilities"));

  struct Expected {
    const char* key;
    const char* value;
    const char* type;
  };
  const Expected table[] = {
      {"12", "5", "int"},
      {"Name", "plain:text:with:colons", "unknown"},
      {"Passive.12", "1.5", "float"},
      {"Passive.Deep.X", "true", "bool"},
  };
  // This has to stop the test on a mismatch, because the loop below indexes the table by list
  // position.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(table)));
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_STREQ(list.Get(i)->Key, table[i].key);
    EXPECT_STREQ(list.Get(i)->Value, table[i].value) << table[i].key;
    EXPECT_STREQ(list.Get(i)->Type, table[i].type) << table[i].key;
    EXPECT_EQ(list.Find(table[i].key), list.Get(i));
  }
  EXPECT_EQ(list.Find("X"), nullptr);
  EXPECT_EQ(reports.Count(), 0u);

  KVTripletList none;
  // A base that matches nothing returns false without adding entries; a null base is reported as
  // well.
  EXPECT_FALSE(KV_Read_Sections(none, ini, "Missing"));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(KV_Read_Sections(none, ini, nullptr));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: section_base"));
}

// Duplicate keys are both kept, hence a count of 3. Find gives the later one, while Get(0) still
// shows the first.
TEST(KVTriplets, SameKeyTwice) {
  FakeIni ini;
  ini.Add("Base", {{"A", "{int}1"}});
  ini.Add("Base\\Sub", {{"B", "x"}});
  ini.Add("Base", {{"A", "{int}2"}});
  KVTripletList list;
  EXPECT_TRUE(KV_Read_Sections(list, ini, "Base"));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.Find("A")->Value, "2");
  EXPECT_STREQ(list.Get(0)->Value, "1");
}

TEST(KVTriplets, OverlongTextsAreCutOrRefused) {
  ReportCapture reports;
  // 511 characters plus the terminator fill the 512 bytes of Value, the longest text that passes
  // unreported.
  KVTriplet fits("k", std::string(511, 'v').c_str(), "t");
  EXPECT_EQ(std::strlen(fits.Value), 511u);
  EXPECT_EQ(reports.Count(), 0u);

  // One report comes from each of the three texts. The type is only one character too long: 64 are
  // given and 63 fit.
  KVTriplet cut(std::string(300, 'k').c_str(), std::string(600, 'v').c_str(), std::string(64, 't').c_str());
  EXPECT_EQ(std::strlen(cut.Key), 255u);
  EXPECT_EQ(std::strlen(cut.Value), 511u);
  EXPECT_EQ(std::strlen(cut.Type), 63u);
  EXPECT_EQ(reports.Count(), 3u);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: strlen(value) < member_size"));

  KVTriplet nulls(nullptr, nullptr, nullptr);
  EXPECT_STREQ(nulls.Key, "");

  // A path beyond the scratch limit is refused; a long value is cut, then reported at the member.
  reports.Clear();
  FakeIni ini;
  // The 1100-character key is dropped with its entry, so "Long" is the only triplet left.
  ini.Add("Base", {{std::string(1100, 'e'), "{int}1"}, {"Long", "{text}" + std::string(2000, 'z')}});
  KVTripletList list;
  EXPECT_TRUE(KV_Read_Sections(list, ini, "Base"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.Get(0)->Key, "Long");
  EXPECT_EQ(std::strlen(list.Get(0)->Value), 511u);
  EXPECT_GE(reports.Count(), 2u);

  // Adding null leaves the list unchanged, and Get(1), one past the last entry, gives null.
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(nullptr), nullptr);
  EXPECT_EQ(list.Get(1), nullptr);
}

TEST(KVTriplets, ReadsAnIniDatabase) {
  ReportCapture reports;
  const std::string text =
      "[Abilities]\r\n12={int}5\r\n"
      "[Abilities\\Passive]\r\nShield={float}:1.5\r\nNote=a:b\r\n"
      "[AbilitiesX]\r\n1={int}1\r\n";
  BufferSourceClass source(text.data(), static_cast<int>(text.size()));
  INIClass ini;
  ASSERT_TRUE(ini.Load(source));

  KVTripletList list;
  EXPECT_TRUE(KV_Read_Sections(list, &ini, "Abilities"));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.Find("12")->Value, "5");
  EXPECT_STREQ(list.Find("12")->Type, "int");
  EXPECT_STREQ(list.Find("Passive.Shield")->Value, "1.5");
  EXPECT_STREQ(list.Find("Passive.Shield")->Type, "float");
  EXPECT_STREQ(list.Find("Passive.Note")->Value, "a:b");
  EXPECT_STREQ(list.Find("Passive.Note")->Type, "unknown");
  EXPECT_EQ(reports.Count(), 0u);

  // The typed null picks the overload that takes an INIClass pointer.
  EXPECT_FALSE(KV_Read_Sections(list, static_cast<const INIClass*>(nullptr), "Abilities"));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: ini"));
}

}  // namespace
