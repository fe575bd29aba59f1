/*
 * Checks INIClass from the outside: texts go in through a memory buffer or a file, and the tests
 * compare lookups, changes and saved bytes with what the rules of the format give. The IniTest
 * fixture collects two separate channels, the duplicate-entry messages that arrive through a hook
 * and the diagnostic reports held by a ReportCapture. Most inputs are small literals, while the
 * later tests build large or noisy texts by formula, so every run sees the same data. IniFileTest
 * adds a temporary folder for the one test that goes through real files.
 */
#include "Qflib/ini.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// The hook is installed as the address of a static method with no object behind it, so what it
// records is static as well. The lists therefore outlive a test and SetUp has to empty them. Texts
// and Captions grow together, so one index names one message in both.
struct MessageLog {
  static std::vector<std::string> Texts;
  static std::vector<std::string> Captions;
  static void Hook(const char* text, const char* caption) {
    Texts.emplace_back(text);
    Captions.emplace_back(caption);
  }
};
std::vector<std::string> MessageLog::Texts;
std::vector<std::string> MessageLog::Captions;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Texts.clear();
    MessageLog::Captions.clear();
    // The former hook is kept so that TearDown can put it back; otherwise messages from later
    // tests would still land in MessageLog.
    PreviousHook = Set_INI_Message_Box_Hook(&MessageLog::Hook);
  }
  void TearDown() override { Set_INI_Message_Box_Hook(PreviousHook); }

  // The length is passed beside the pointer, so zero bytes inside the text reach the loader
  // instead of ending it. Called again on an object that already holds data, it merges the new
  // text into the old.
  static bool Load_Text(INIClass& ini, const std::string& text) {
    BufferSourceClass source(text.data(), static_cast<int>(text.size()));
    return ini.Load(source);
  }
  bool Any_Report(const char* fragment) const { return Reports.Contains(fragment); }

  ReportCapture Reports;
  INIMessageBoxHookType PreviousHook = nullptr;
};

// Collects the saved bytes in memory. Put returns the full length to say that everything was
// taken, and End counts its calls so a test can see that saving finishes the sink exactly once.
class StringSink : public DataSinkClass {
 public:
  int Put(const void* buffer, int length) override {
    Text.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
  }
  int End() override {
    ++Ends;
    return 0;
  }
  std::string Text;
  int Ends = 0;
};

// Plain local types: the vector calls are handed these and work with their x, y and z members.
struct Vec3 {
  float x, y, z;
};
struct Vec2 {
  float x, y;
};

TEST_F(IniTest, EntryLinesCommentsAndEmptyParts) {
  INIClass ini;
  // In [A] just x is stored: its value ends at the semicolon and is trimmed to "1", "y=" has no
  // value and "=3" has no key. [Empty] gains no entry from its lines, so the section is not kept
  // at all, which leaves a section count of 1.
  ASSERT_TRUE(Load_Text(ini, "junk before\n[A]\nx = 1 ; note\ny=\n=3\n; only a comment\n[Empty]\nno equals\n;c\n"));
  EXPECT_EQ(ini.Section_Count(), 1);
  EXPECT_EQ(ini.Entry_Count("A"), 1);
  EXPECT_STREQ(ini.Get_Value("A", "x"), "1");
  EXPECT_EQ(ini.Find_Section("Empty"), nullptr);
  EXPECT_TRUE(Any_Report("without \"=\""));
  EXPECT_TRUE(Any_Report("without a key"));

  INIClass none;
  // A header without its closing bracket opens no section, so neither a=1 nor b=2 has a place to
  // go and the load fails, just as it does for an empty text.
  EXPECT_FALSE(Load_Text(none, "a=1\n[unclosed\nb=2"));
  EXPECT_FALSE(none.Is_Loaded());
  EXPECT_FALSE(Load_Text(none, ""));

  // A header on the last line without a line feed, and a header name taken as it stands.
  INIClass last;
  EXPECT_TRUE(Load_Text(last, "[ Spaced Name ; x ] trailing\r\nk=v\r\n[Last]"));
  // The name is what stands between the brackets with the outer spaces trimmed. A semicolon inside
  // it starts no comment, and the text after the closing bracket is ignored.
  EXPECT_STREQ(last.Get_Value("Spaced Name ; x", "k"), "v");
}

TEST_F(IniTest, DuplicateKeysFirstLoadKeepsFirstMergeKeepsLast) {
  const std::string text = "[S]\nk=1\nk=2\n";
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, text));
  EXPECT_EQ(ini.Get_Int("S", "k"), 1);
  ASSERT_EQ(MessageLog::Texts.size(), 1u);
  // The text came from a buffer and not from a named file, hence the placeholder name in the
  // message.
  EXPECT_EQ(MessageLog::Texts[0], "INIClass::Load - Duplicate Entry \"k\" in section \"S\" (<unknown>)\n");
  EXPECT_EQ(MessageLog::Captions[0], "Duplicate CRC in INI file.");

  // The second load of the same text is a merge, where a later value replaces an earlier one: k
  // becomes 1, then 2. Replacing is normal there, so the message count stays at one.
  ASSERT_TRUE(Load_Text(ini, text));
  EXPECT_EQ(ini.Get_Int("S", "k"), 2);
  EXPECT_EQ(ini.Entry_Count("S"), 1);
  EXPECT_EQ(MessageLog::Texts.size(), 1u);
}

TEST_F(IniTest, NamesSharingACrcStayApart) {
  // Two different texts with the same CRC-32.
  ASSERT_EQ(CRC_String("plumless"), CRC_String("buckeroo"));
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, "[plumless]\nplumless=1\nbuckeroo=2\n[buckeroo]\nplumless=3\n"));
  EXPECT_TRUE(MessageLog::Texts.empty());
  EXPECT_EQ(ini.Section_Count(), 2);
  EXPECT_EQ(ini.Get_Int("plumless", "plumless"), 1);
  EXPECT_EQ(ini.Get_Int("plumless", "buckeroo"), 2);
  EXPECT_EQ(ini.Get_Int("buckeroo", "plumless"), 3);
  // Section buckeroo holds just the key plumless. A lookup that compared CRCs without comparing
  // the names would return its 3 here instead of the default.
  EXPECT_EQ(ini.Get_Int("buckeroo", "buckeroo", -1), -1);

  EXPECT_TRUE(ini.Put_String("plumless", "buckeroo", "20"));
  EXPECT_EQ(ini.Get_Int("plumless", "plumless"), 1);
  EXPECT_EQ(ini.Get_Int("plumless", "buckeroo"), 20);
  ini.Clear("buckeroo");
  EXPECT_NE(ini.Find_Section("plumless"), nullptr);
  EXPECT_EQ(ini.Find_Section("buckeroo"), nullptr);
  EXPECT_TRUE(MessageLog::Texts.empty());
}

TEST_F(IniTest, RepeatedSectionNameGivesTwoSectionsFirstFound) {
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, "[A]\nx=1\n[B]\nz=0\n[A]\ny=2\nx=9\n"));
  EXPECT_EQ(ini.Section_Count(), 3);
  EXPECT_EQ(ini.Entry_Count("A"), 1);
  EXPECT_EQ(ini.Get_Int("A", "x"), 1);
  EXPECT_EQ(ini.Get_Int("A", "y", -1), -1);
  // The same key in two sections of one name is no duplicate.
  EXPECT_TRUE(MessageLog::Texts.empty());

  // Saving keeps both; removing the first makes the second the one found.
  StringSink sink;
  ini.Save_To(sink);
  EXPECT_EQ(sink.Text, "[A]\r\nx=1\r\n\r\n[B]\r\nz=0\r\n\r\n[A]\r\ny=2\r\nx=9\r\n\r\n");
  // Clear by name removes the first section of that name and leaves the other, so x changes from 1
  // to 9 and y becomes reachable.
  ini.Clear("A");
  EXPECT_EQ(ini.Section_Count(), 2);
  EXPECT_EQ(ini.Get_Int("A", "x"), 9);
  EXPECT_EQ(ini.Get_Int("A", "y"), 2);

  // Many sections of one name, past the point where the index sorts itself: still the first.
  std::string many;
  // Each round adds one [S] and one [T<i>], 200 sections in all. The k of [S] counts up from 0, so
  // reading any value but 0 shows that a later [S] was found.
  for (int i = 0; i < 100; ++i) many += "[S]\nk=" + std::to_string(i) + "\n[T" + std::to_string(i) + "]\nk=0\n";
  INIClass big;
  ASSERT_TRUE(Load_Text(big, many));
  EXPECT_EQ(big.Section_Count(), 200);
  EXPECT_EQ(big.Get_Int("S", "k", -1), 0);
  EXPECT_EQ(big.Get_Int("T99", "k", -1), 0);
  // Asked again after another name was looked up, since a lookup must not change which of the
  // equal names comes first.
  EXPECT_EQ(big.Get_Int("S", "k", -1), 0);
  EXPECT_TRUE(MessageLog::Texts.empty());
}

TEST_F(IniTest, IntegerFloatAndBoolForms) {
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini,
                        "[N]\ndollar=$1F\nsuffix=1Fh\nupper=1FH\nprefix=12abc\nword=abc\nneg=-5\nbare=$\n"
                        "all=$FFFFFFFF\nhuge=99999999999\nhalf=50%\nplain=1.5\nbad=x1\nbadpct=x%\n"
                        "b1=yes\nb2=True\nb3=1\nb4=no\nb5=False\nb6=0\nb7=maybe\n"));
  const struct {
    const char* key;
    // Both hex forms give 1 * 16 + 15 = 31. Digits are read up to the first unfit character, so
    // 12abc is 12 and abc is 0, not the default. A lone dollar sign does give the default, eight F
    // digits wrap to -1, and a decimal value too large stops at INT_MAX.
    int expected;
  } ints[] = {{"dollar", 31}, {"suffix", 31}, {"upper", 31}, {"prefix", 12}, {"word", 0}, {"neg", -5},
              {"bare", 77},   {"all", -1},    {"huge", INT_MAX}, {"missing", 77}};
  for (const auto& c : ints) EXPECT_EQ(ini.Get_Int("N", c.key, 77), c.expected) << c.key;

  // Written as the same product and not as 0.5f, because the comparison is exact and must round
  // the same way.
  EXPECT_EQ(ini.Get_Float("N", "half", 9.0f), 50.0f * 0.01f);
  EXPECT_EQ(ini.Get_Float("N", "plain", 9.0f), 1.5f);
  EXPECT_EQ(ini.Get_Float("N", "bad", 9.0f), 9.0f);
  // The percent sign scales the default too when the value does not parse.
  EXPECT_EQ(ini.Get_Float("N", "badpct", 9.0f), 9.0f * 0.01f);
  EXPECT_EQ(ini.Get_Float("N", "missing", 9.0f), 9.0f);

  const struct {
    const char* key;
    bool expected;
  } bools[] = {{"b1", true}, {"b2", true}, {"b3", true}, {"b4", false}, {"b5", false}, {"b6", false}};
  for (const auto& c : bools) {
    // The default is the opposite of the expected answer, so a word that is not recognised fails
    // here instead of passing by luck.
    EXPECT_EQ(ini.Get_Bool("N", c.key, !c.expected), c.expected) << c.key;
  }
  EXPECT_TRUE(ini.Get_Bool("N", "b7", true));
  EXPECT_FALSE(ini.Get_Bool("N", "b7", false));
  EXPECT_EQ(ini.Get_Int(nullptr, "dollar", 5), 5);
}

TEST_F(IniTest, PutFormsAndEntryOrder) {
  INIClass ini;
  // The last argument picks the notation: 1 writes FFh, 2 writes $FF, and without it the number is
  // decimal. Get_Int reads both hex forms back as 255.
  ini.Put_Int("P", "hex", 255, 1);
  ini.Put_Int("P", "dollar", 255, 2);
  ini.Put_Int("P", "dec", -255);
  ini.Put_Float("P", "f", 0.5f);
  ini.Put_Bool("P", "yes", true);
  ini.Put_Bool("P", "no", false);
  ini.Put_Vector3("P", "v", Vec3{1.0f, -2.5f, 3.0f});
  EXPECT_STREQ(ini.Get_Value("P", "hex"), "FFh");
  EXPECT_STREQ(ini.Get_Value("P", "dollar"), "$FF");
  EXPECT_STREQ(ini.Get_Value("P", "dec"), "-255");
  EXPECT_STREQ(ini.Get_Value("P", "f"), "0.500000");
  EXPECT_STREQ(ini.Get_Value("P", "yes"), "yes");
  EXPECT_STREQ(ini.Get_Value("P", "no"), "no");
  EXPECT_STREQ(ini.Get_Value("P", "v"), "1.000000,-2.500000,3.000000");
  EXPECT_EQ(ini.Get_Int("P", "hex"), 255);
  EXPECT_EQ(ini.Get_Int("P", "dollar"), 255);

  // A replaced entry moves to the end; an empty value removes it.
  EXPECT_EQ(ini.Entry_Count("P"), 7);
  // The new text lies inside the very entry being replaced, so it must be copied before the old
  // entry is released.
  ini.Put_String("P", "hex", ini.Get_Value("P", "hex"));  // its own text as the new value
  // Seven entries have indexes 0 to 6. With hex moved to 6, dollar slides down to 0, and an index
  // outside that range gives null.
  EXPECT_STREQ(ini.Get_Entry("P", 6), "hex");
  EXPECT_STREQ(ini.Get_Value("P", "hex"), "FFh");
  EXPECT_STREQ(ini.Get_Entry("P", 0), "dollar");
  EXPECT_EQ(ini.Get_Entry("P", 7), nullptr);
  EXPECT_EQ(ini.Get_Entry("P", -1), nullptr);
  EXPECT_TRUE(ini.Put_String("P", "dec", ""));
  EXPECT_EQ(ini.Entry_Count("P"), 6);
  EXPECT_EQ(ini.Find_Entry("P", "dec"), nullptr);
  EXPECT_FALSE(ini.Put_String(nullptr, "k", "v"));
  EXPECT_FALSE(ini.Put_String("P", nullptr, "v"));
}

TEST_F(IniTest, StringGetters) {
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, "[S]\nsix=abcdef\nspaced=ab cdef\nlist=Medium\n"));
  char buffer[16];
  // The size counts the terminating zero, so 4 leaves room for three characters.
  EXPECT_EQ(ini.Get_String("S", "six", "", buffer, 4), 3);
  EXPECT_STREQ(buffer, "abc");
  // Cutting comes before trimming: "ab cdef" is cut to "ab " and then trimmed to "ab", so the
  // returned length is 2.
  EXPECT_EQ(ini.Get_String("S", "spaced", "", buffer, 4), 2);  // "ab " trimmed
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(ini.Get_String("S", "none", "  dflt ", buffer, 16), 4);
  EXPECT_STREQ(buffer, "dflt");
  std::strcpy(buffer, "self");
  // The default may be the output buffer itself, so the copy has to cope with source and target
  // being the same memory.
  EXPECT_EQ(ini.Get_String("S", "none", buffer, buffer, 16), 4);
  EXPECT_STREQ(buffer, "self");
  EXPECT_EQ(ini.Get_String("S", "none", nullptr, buffer, 16), 0);
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "keep");
  // A size of 1 has no room for text; the call returns 0 and does not touch the buffer.
  EXPECT_EQ(ini.Get_String("S", "six", "", buffer, 1), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(ini.Get_String(nullptr, "six", "", buffer, 16), 0);
  EXPECT_EQ(ini.Get_String("S", "six", "", nullptr, 16), 0);

  StringClass s("old");
  EXPECT_STREQ(ini.Get_String(s, "S", "six"), "abcdef");
  EXPECT_STREQ(ini.Get_String(s, "S", "none", "d"), "d");
  EXPECT_STREQ(ini.Get_String(s, "S", "none"), "");
  // A null section is not the same as a missing entry: it gives an empty string even though a
  // default was passed.
  EXPECT_STREQ(ini.Get_String(s, nullptr, "six", "d"), "");
  EXPECT_STREQ(ini.Get_String("S", "none", "fallback"), "fallback");

  // The caller owns the returned text and frees it with operator delete. The default is handed out
  // as a copy too, so both results are released the same way.
  char* copy = ini.Get_Alloc_String("S", "six", "d");
  EXPECT_STREQ(copy, "abcdef");
  ::operator delete(copy);
  copy = ini.Get_Alloc_String("S", "none", "d");
  EXPECT_STREQ(copy, "d");
  ::operator delete(copy);
  EXPECT_EQ(ini.Get_Alloc_String("S", "none", nullptr), nullptr);
  EXPECT_EQ(ini.Get_Alloc_String(nullptr, "six", "d"), nullptr);

  // The null pointer ends the list. Matching ignores case, so Medium finds MEDIUM at index 1; a
  // value not in the list gives the default 9, but a null section gives 0.
  const char* const names[] = {"low", "MEDIUM", "high", nullptr};
  EXPECT_EQ(ini.Get_List_Index("S", "list", 9, names), 1);
  EXPECT_EQ(ini.Get_List_Index("S", "six", 9, names), 9);
  EXPECT_EQ(ini.Get_List_Index("S", "none", 9, names), 9);
  EXPECT_EQ(ini.Get_List_Index(nullptr, "list", 9, names), 0);
}

TEST_F(IniTest, ListGettersTakeMissingPartsFromTheDefault) {
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini,
                        "[L]\nfull=1,2,3\nspaced=4, 5, 6\ntwo=7,8\nbad=x\nbadcomma=1 ,2,3\n"
                        "v=1.5, 2.5, -3\nv2=0.25\nlong=" + std::string(70, '9') + "\n"));
  const IntTripleStruct dflt{-1, -2, -3};
  const struct {
    const char* key;
    int i, j, k;
  } cases[] = {{"full", 1, 2, 3}, {"spaced", 4, 5, 6}, {"two", 7, 8, -3},  {"bad", -1, -2, -3},
               {"badcomma", 1, -2, -3}, {"missing", -1, -2, -3}, {"long", INT_MAX, -2, -3}};
  for (const auto& c : cases) {
    const IntTripleStruct t = ini.Get_Int_Triple("L", c.key, dflt);
    EXPECT_EQ(t.I, c.i) << c.key;
    EXPECT_EQ(t.J, c.j) << c.key;
    EXPECT_EQ(t.K, c.k) << c.key;
  }
  const Vec3 v = ini.Get_Vector3("L", "v", Vec3{9, 9, 9});
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, 2.5f);
  EXPECT_EQ(v.z, -3.0f);
  const Vec3 partial = ini.Get_Vector3("L", "v2", Vec3{9, 8, 7});
  EXPECT_EQ(partial.x, 0.25f);
  EXPECT_EQ(partial.y, 8.0f);
  EXPECT_EQ(partial.z, 7.0f);
  const Vec2 w = ini.Get_Vector2("L", "two", Vec2{0, 0});
  EXPECT_EQ(w.x, 7.0f);
  EXPECT_EQ(w.y, 8.0f);
}

TEST_F(IniTest, SaveToWritesSectionsWithCrlf) {
  INIClass ini;
  ini.Put_String("S", "a", "1");
  ini.Put_String("S", "b", "2");
  StringSink sink;
  // Three lines of 5 bytes, each with its CR and LF, and the 2 bytes of the blank line after the
  // section make 17.
  EXPECT_EQ(ini.Save_To(sink), 17);
  EXPECT_EQ(sink.Text, "[S]\r\na=1\r\nb=2\r\n\r\n");
  EXPECT_EQ(sink.Ends, 1);

  INIClass empty;
  StringSink nothing;
  EXPECT_EQ(empty.Save_To(nothing), 0);
  EXPECT_EQ(nothing.Ends, 1);
}

TEST_F(IniTest, NamesAreCaseSensitiveAndClearWorksAtEachLevel) {
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, "[Sound]\nVolume=3\nPan=1\n[Other]\nx=1\n"));
  EXPECT_NE(ini.Find_Section("Sound"), nullptr);
  EXPECT_EQ(ini.Find_Section("sound"), nullptr);
  EXPECT_EQ(ini.Find_Entry("Sound", "volume"), nullptr);

  EXPECT_TRUE(ini.Clear("Sound", "Volume"));
  EXPECT_EQ(ini.Entry_Count("Sound"), 1);
  // Clearing something that is absent, or naming a null section, counts as success and removes
  // nothing: both sections are still there afterwards.
  EXPECT_TRUE(ini.Clear("Sound", "absent"));
  EXPECT_TRUE(ini.Clear("absent"));
  EXPECT_TRUE(ini.Clear(nullptr, "x"));
  EXPECT_EQ(ini.Section_Count(), 2);
  EXPECT_TRUE(ini.Clear("Sound"));
  EXPECT_EQ(ini.Section_Count(), 1);
  EXPECT_EQ(ini.Find_Section("Sound"), nullptr);
  EXPECT_STREQ(ini.First_Section()->Get_Name(), "Other");
  EXPECT_TRUE(ini.Clear());
  EXPECT_FALSE(ini.Is_Loaded());
  EXPECT_EQ(ini.Section_Count(), 0);
  EXPECT_STREQ(ini.Get_Filename(), "<unknown>");
}

TEST_F(IniTest, JunkOverlongLinesAndZeroBytesAreReportedAndBounded) {
  std::string text = "[J]\n";
  text += "long=" + std::string(5000, 'v') + "\n";
  // The explicit length of 11 keeps the bytes after the zero, which a plain literal would lose.
  // The loaded value ends at the zero byte.
  text += std::string("zero=ab\0cd\n", 11);
  text += "\x01\x02\xff\xfe\n";
  // Bytes above 127 are ordinary text. Trimming has to compare them as unsigned, or they would
  // count as below the space and vanish.
  text += "\xff=\x80\x81\n";
  text += "after=ok";
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, text));
  const char* value = ini.Get_Value("J", "long");
  ASSERT_NE(value, nullptr);
  // The line is cut to MAX_LINE_LENGTH - 1 characters, the 4095 named in the report; "long=" takes
  // 5 of them, so 4090 are left for the value.
  EXPECT_EQ(std::strlen(value), static_cast<size_t>(INIClass::MAX_LINE_LENGTH - 1 - 5));
  EXPECT_STREQ(ini.Get_Value("J", "zero"), "ab");
  EXPECT_STREQ(ini.Get_Value("J", "\xff"), "\x80\x81");
  EXPECT_STREQ(ini.Get_Value("J", "after"), "ok");
  EXPECT_TRUE(Any_Report("longer than 4095"));
  EXPECT_TRUE(Any_Report("zero byte"));
  EXPECT_TRUE(Any_Report("(4)"));  // the junk line is named by its number

  // Binary noise with a few brackets, equals signs and line feeds mixed in: whatever loads is made of
  // whole, trimmed, non-empty keys and values, and nothing is read out of bounds.
  std::string noise = "[N]\n";
  // A fixed seed and wrapping 32-bit arithmetic make the same noise on every run. The upper 16
  // bits are used because the low bits of such a generator repeat after short periods. About one
  // byte in five comes from specials, so that headers and entries do form.
  uint32_t x = 12345;
  const char specials[] = {'[', ']', '=', '\n', ';', '\r', ' '};
  for (int i = 0; i < 50000; ++i) {
    x = x * 1103515245u + 12345u;
    const uint32_t r = x >> 16;
    noise += (r % 5 == 0) ? specials[r % sizeof(specials)] : static_cast<char>(r >> 8);
  }
  INIClass junk;
  EXPECT_TRUE(Load_Text(junk, noise));
  int entries = 0;
  for (INISectionClass* section = junk.First_Section(); section != nullptr; section = section->Next_Section()) {
    // This holds while no section name occurs twice in the noise, since a lookup finds the first
    // one. Another seed or length could produce a repeated name and fail here.
    EXPECT_EQ(junk.Find_Section(section->Get_Name()), section);
    for (INIEntryClass* entry = section->First_Entry(); entry != nullptr; entry = entry->Next_Entry()) {
      ++entries;
      const std::string key = entry->Get_Key();
      const std::string value = entry->Get_Value();
      ASSERT_FALSE(key.empty());
      ASSERT_FALSE(value.empty());
      EXPECT_GT(static_cast<unsigned char>(key.front()), 32u);
      EXPECT_GT(static_cast<unsigned char>(value.back()), 32u);
      EXPECT_EQ(key.find('='), std::string::npos);
      EXPECT_EQ(value.find(';'), std::string::npos);
      EXPECT_EQ(section->Find_Entry(key.c_str()), entry);
    }
  }
  EXPECT_GT(entries, 0);
}

TEST_F(IniTest, MergeLoadKeepsLongSectionNamesWhole) {
  const std::string long_a = std::string(100, 'a');
  // Both names are 100 characters long and differ in the last one, so a loader that shortened
  // names would mix up the two sections.
  const std::string long_b = std::string(99, 'a') + "b";
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, "[First]\nk=1\n"));
  ASSERT_TRUE(Load_Text(ini, "[" + long_a + "]\nx=1\n[" + long_b + "]\nx=2\n[First]\nj=2\n[Nothing]\n;\n"));
  EXPECT_EQ(ini.Get_Int(long_a.c_str(), "x"), 1);
  EXPECT_EQ(ini.Get_Int(long_b.c_str(), "x"), 2);
  // While merging, a known section name adds to the existing section, so First ends up with k and
  // j. A section without entries is not created.
  EXPECT_EQ(ini.Entry_Count("First"), 2);
  EXPECT_EQ(ini.Find_Section("Nothing"), nullptr);
  EXPECT_EQ(ini.Section_Count(), 3);
}

TEST_F(IniTest, IndexAgreesWithAMapThroughManyChanges) {
  std::string text = "[Big]\n";
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // 3001 is prime, so the 3000 products leave 3000 different remainders: the keys are all
    // distinct but come in scattered order.
    const std::string key = "key" + std::to_string(i * 7919 % 3001);
    if (expected.count(key) == 0) expected[key] = std::to_string(i);
    text += key + "=" + std::to_string(i) + "\n";
  }
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, text));
  // Of the 1000 keys visited, the 500 even ones are replaced and the 500 odd ones removed, which
  // leaves 2500 of the 3000.
  for (int i = 0; i < 3000; i += 3) {
    const std::string key = "key" + std::to_string(i);
    if (i % 2 == 0) {
      ini.Put_String("Big", key.c_str(), "p");
      expected[key] = "p";
    } else {
      ini.Clear("Big", key.c_str());
      expected.erase(key);
    }
    // Looking up a key in the middle of the changes makes the index answer between edits, not just
    // once after all of them.
    if (i % 300 == 0) {
      const std::string probe = "key" + std::to_string(i + 1);
      const char* value = ini.Get_Value("Big", probe.c_str());
      auto it = expected.find(probe);
      EXPECT_EQ(value != nullptr, it != expected.end()) << probe;
    }
  }
  EXPECT_EQ(ini.Entry_Count("Big"), static_cast<int>(expected.size()));
  for (const auto& [key, value] : expected) {
    const char* got = ini.Get_Value("Big", key.c_str());
    ASSERT_NE(got, nullptr) << key;
    EXPECT_EQ(value, got) << key;
  }
  // Remainders stop at 3000, so this key was never in the text.
  EXPECT_EQ(ini.Get_Value("Big", "key3001"), nullptr);
}

TEST_F(IniTest, RepeatedNamesStayInFileOrderAcrossManyRemovals) {
  // 150 sections of one name among 300, then sections added between lookups: the index holds its
  // pairs in pieces, and each removal of the first must leave the next in file order the one found.
  std::string text;
  for (int i = 0; i < 150; ++i) text += "[S]\nk=" + std::to_string(i) + "\n[U" + std::to_string(i) + "]\nk=1\n";
  INIClass ini;
  ASSERT_TRUE(Load_Text(ini, text));
  ASSERT_EQ(ini.Section_Count(), 300);
  for (int i = 0; i < 150; ++i) {
    // In round i the first i sections named S are gone, so the one found must hold k=i.
    ASSERT_EQ(ini.Get_Int("S", "k", -1), i);
    EXPECT_EQ(ini.Get_Int(("U" + std::to_string(149 - i)).c_str(), "k", -1), 1);
    ini.Clear("S");
    // One section goes and one new name comes in each round, so the total is still 300 at the end
    // and the index keeps taking additions between removals.
    ini.Put_Int(("V" + std::to_string(i)).c_str(), "k", i);
  }
  EXPECT_EQ(ini.Find_Section("S"), nullptr);
  EXPECT_EQ(ini.Section_Count(), 300);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(ini.Get_Int(("V" + std::to_string(i)).c_str(), "k", -1), i);
  EXPECT_TRUE(MessageLog::Texts.empty());
}

class IniFileTest : public IniTest, protected TempDir {
 protected:
  IniFileTest() : TempDir("tess_ini") {}
  void SetUp() override {
    // The base SetUp installs the message hook and must still run. The folder is checked here and
    // not in the constructor, where a fatal assertion cannot be used.
    IniTest::SetUp();
    ASSERT_TRUE(Made());
  }
};

TEST_F(IniFileTest, SaveAndLoadThroughTheFactories) {
  const std::string path = Root + "/saved.ini";
  {
    INIClass ini;
    ini.Put_String("S", "a", "1");
    ini.Put_String("S", "b", "2");
    EXPECT_EQ(ini.Save(path.c_str()), 17);
    EXPECT_EQ(path, ini.Get_Filename());
  }
  // Opened as binary so that the CR and LF pairs are compared exactly as they were written.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "[S]\r\na=1\r\nb=2\r\n\r\n");

  INIClass by_name(path.c_str());
  EXPECT_TRUE(by_name.Is_Loaded());
  EXPECT_EQ(by_name.Get_Int("S", "b"), 2);

  INIClass loaded;
  EXPECT_TRUE(loaded.Load_File(path.c_str()));
  EXPECT_EQ(loaded.Get_Int("S", "a"), 1);
  EXPECT_EQ(path, loaded.Get_Filename());

  ReadAheadFileClass file(path.c_str());
  INIClass from_file(file);
  EXPECT_EQ(from_file.Entry_Count("S"), 2);
  // The test never opens the file itself; the load does so and leaves it closed again.
  EXPECT_FALSE(file.Is_Open());

  const std::string missing = Root + "/missing.ini";
  INIClass absent(missing.c_str());
  EXPECT_FALSE(absent.Is_Loaded());
  EXPECT_FALSE(loaded.Load_File(missing.c_str()));
  EXPECT_EQ(loaded.Get_Int("S", "a"), 1);  // a failed load changes nothing
}

}  // namespace
