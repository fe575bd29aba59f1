#include "app/Client/nlp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/chat_edit_stream.h"
#include "app/shared/personality.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Every talk animation of every level, seated or not, has its own number: level L of "talk" is 10 + L,
// of "idle_talk" 20 + L, of "sit_talk" 30 + L.
std::string Personality_Text() {
  std::string text = "[HEADER]\nSpeechDelay=2\n[MOOD-1]\nMoodName=grumpy\nMoodNumber=3\n";
  int section = 0;
  auto anim = [&](const std::string& tag, int number) {
    text += "[BANIM-" + std::to_string(section++) + "]\nTag=" + tag + "\nAnimNumber=" + std::to_string(number) + "\n";
  };
  for (int level = 1; level <= 5; ++level) {
    anim("talk" + std::to_string(level), 10 + level);
    anim("idle_talk" + std::to_string(level), 20 + level);
    anim("sit_talk" + std::to_string(level), 30 + level);
  }
  anim("wave", 40);
  anim("nod_start", 41);
  anim("nod_mid", 42);
  anim("nod_end", 43);
  anim("nod_alone", 44);
  anim("bow", 45);
  return text;
}

const char* const Lexicon =
    "[LEXICON-0]\n"
    "Phrase0=hi\n"
    "Phrase1=hi there\n"
    "ContextBegin=nod_start\nContextMiddle=nod_mid\nContextEnd=nod_end\nContextAlone=nod_alone\nContextAlways=x\n"
    "[LEXICON-1]\n"
    "Phrase0=thanks\n"
    "ContextBegin=none\nContextMiddle=NONE\nContextEnd=bow\nContextAlone=missing_anim\n"
    "[LEXICON-3]\n"
    "Phrase0=never read\n"
    "ContextBegin=wave\n";

struct Record {
  int Type;
  int Attribute;
  std::string Text;
  bool operator==(const Record& o) const { return Type == o.Type && Attribute == o.Attribute && Text == o.Text; }
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{" << r.Type << "," << r.Attribute << ",\"" << r.Text << "\"}";
}

std::vector<Record> Records_Of(const ChatEditStreamClass& stream) {
  std::vector<Record> records;
  const uint8_t* data = stream.Get_Data();
  for (int at = 0; at < stream.Get_Size();) {
    const int size = ChatEditStreamClass::Record_Size(data + at, stream.Get_Size() - at);
    if (size == 0) break;
    const int n = size - 4;
    records.push_back({data[at], data[at + 1], n > 0 ? std::string(reinterpret_cast<const char*>(data + at + 4)) : ""});
    at += size;
  }
  return records;
}

// Talk animations are picked at random between "talk" and "idle_talk"; a test compares the level only.
int Level_Of(int attribute) { return attribute == 0 ? 0 : attribute % 10; }

class NLPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder.Write_Text("personalities/p.ini", Personality_Text());
    Folder.Write_Text("nlp/lexicon00.ini", Lexicon);
    ASSERT_TRUE(Speaker.Load("personalities\\p.ini"));
    auto lexicon = std::make_unique<NLPLexicon>();
    lexicon->Load("lexicon00.ini");
    ASSERT_EQ(lexicon->Get_Count(), 3);
    Parser.Set_Lexicon(std::move(lexicon));
    Parser.Set_Personality(&Speaker);
  }

  std::vector<Record> Parse(const std::string& text, int* mood = nullptr) {
    ChatEditStreamClass stream;
    Parser.Parse_Text(text.c_str(), static_cast<int>(text.size()), mood, stream);
    return Records_Of(stream);
  }

  TempFolder Folder;
  PersonalityClass Speaker;
  NLPClass Parser;
};

TEST(NLPLevels, ThresholdsAreSevenFifteenThirtyFortyFive) {
  const int cases[][2] = {{-3, 1}, {6, 1}, {7, 2}, {14, 2}, {15, 3}, {29, 3}, {30, 4}, {44, 4}, {45, 5}, {1000, 5}};
  for (const auto& c : cases) EXPECT_EQ(NLPClass::Talk_Level(c[0]), c[1]) << c[0];
}

TEST_F(NLPTest, PhrasesMatchWholeWordsLongestFirst) {
  NLPLexicon lexicon;
  lexicon.Load("nlp\\lexicon00.ini");  // the folder is not added twice
  const struct {
    const char* Text;
    const char* Phrase;  // null: none
  } cases[] = {{"hi there friend", "hi there"}, {"HI THERE", "hi there"}, {"hi, you", "hi"},
               {"his dog", nullptr},          {"hi therein", "hi"},      {"thanks!", "thanks"},
               {"never read", nullptr},       {"", nullptr},             {"\xE9t\xE9", nullptr}};
  for (const auto& c : cases) {
    const NLPPhraseRecord* found = lexicon.Find_Phrase(c.Text);
    if (c.Phrase == nullptr) {
      EXPECT_EQ(found, nullptr) << c.Text;
    } else {
      EXPECT_STREQ(found ? found->Phrase : "(none)", c.Phrase) << c.Text;
    }
  }
}

TEST_F(NLPTest, PhraseContextChoosesTheGesture) {
  // At the start of a line that goes on: begin.
  std::vector<Record> r = Parse("hi there friend");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (Record{1, 41, "hi there"}));
  EXPECT_EQ(r[1].Text, " friend");
  // The whole line: alone. Followed directly by a comma: no further word.
  EXPECT_EQ(Parse("hi"), (std::vector<Record>{{1, 44, "hi"}}));
  r = Parse("hi, you");
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], (Record{1, 44, "hi"}));
  EXPECT_EQ(r[1], (Record{1, 0, ","}));
  // Inside a line: middle, with the words before it in the same segment; at the end: end.
  r = Parse("well hi there you");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (Record{1, 42, "well hi there"}));
  r = Parse("oh hi");
  EXPECT_EQ(r, (std::vector<Record>{{1, 43, "oh hi"}}));
  // "none" and a missing animation give no gesture: the phrase stays ordinary text.
  r = Parse("thanks a lot");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Text, "thanks a lot");
  EXPECT_EQ(r[0].Type, 1);
  EXPECT_GT(Level_Of(r[0].Attribute), 0);
  EXPECT_EQ(Parse("thanks").size(), 1u);
}

TEST_F(NLPTest, PunctuationAndSlashWordsSplitTheLine) {
  // Three marks in a row: three one-character records with no animation.
  EXPECT_EQ(Parse("!?."), (std::vector<Record>{{1, 0, "!"}, {1, 0, "?"}, {1, 0, "."}}));

  // A slash word naming an animation: text, gesture, then the rest.
  std::vector<Record> r = Parse("look /wave over there");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Text, "look ");
  EXPECT_EQ(r[1], (Record{2, 40, ""}));
  EXPECT_EQ(r[2].Text, "over there");

  // A mood: the mood record and the mood out.
  int mood = -1;
  r = Parse("/grumpy fine.", &mood);
  EXPECT_EQ(mood, 3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (Record{0, 3, ""}));
  EXPECT_EQ(r[1].Text, "fine.");

  // Neither: ordinary text.
  r = Parse("a /shrug b");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Text, "a /shrug b");

  // A line without closing punctuation ends with its remaining characters.
  r = Parse("one two. three");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Text, "one two.");
  EXPECT_EQ(r[1].Text, " three");
}

TEST_F(NLPTest, TalkAnimationFollowsTheLengthOfTheText) {
  // value = speech delay 2 x (mouth shapes + 3): empty text 6 -> level 1; a long line -> level 5.
  EXPECT_EQ(Level_Of(Parser.Pick_Talk_Animation_For_Text("", 0)), 1);
  std::string long_line;
  for (int i = 0; i < 4; ++i) long_line += "the quick brown fox jumps over the lazy dog ";
  EXPECT_EQ(Level_Of(Parser.Pick_Talk_Animation_For_Text(long_line.c_str(), static_cast<int>(long_line.size()))), 5);
  // Only the first length characters count: "the" alone is short.
  EXPECT_LT(Level_Of(Parser.Pick_Talk_Animation_For_Text(long_line.c_str(), 3)), 3);
  EXPECT_EQ(Parser.Pick_Talk_Animation(44, true), 34);
  EXPECT_EQ(Parser.Pick_Talk_Animation(45, true), 35);
  for (int i = 0; i < 20; ++i) {
    const int picked = Parser.Pick_Talk_Animation(6, false);
    EXPECT_TRUE(picked == 11 || picked == 21) << picked;
  }
}

TEST_F(NLPTest, MissingPiecesGiveASafeResult) {
  ReportCapture reports;
  EXPECT_EQ(Parser.Get_Body_Anim("no_such_anim"), 0);
  EXPECT_GT(reports.Count(), 0u);

  // Without a lexicon (not loaded): the whole line as one text record.
  NLPClass bare;
  ChatEditStreamClass stream;
  bare.Parse_Text("hello, world", 12, nullptr, stream);
  EXPECT_EQ(Records_Of(stream), (std::vector<Record>{{1, 0, "hello, world"}}));
  bare.Parse_Text(nullptr, 5, nullptr, stream);
  EXPECT_EQ(Records_Of(stream).size(), 1u);

  // A missing lexicon file: initialised, no phrases; without a personality every animation is 0.
  NLPClass lonely;
  EXPECT_TRUE(lonely.Load(99, 7));
  EXPECT_TRUE(lonely.Is_Initialised());
  ChatEditStreamClass lonely_stream;
  lonely_stream.Clear();
  lonely.Parse_Text("hi there /wave.", 100, nullptr, lonely_stream);
  EXPECT_EQ(Records_Of(lonely_stream), (std::vector<Record>{{1, 0, "hi there /wave."}}));

  // Overlong phrases and names are cut to their fields.
  Folder.Write_Text("nlp/lexicon01.ini", "[LEXICON-0]\nPhrase0=" + std::string(300, 'p') +
                                            "\nContextBegin=" + std::string(40, 'q') + "\n");
  NLPLexicon lexicon;
  lexicon.Load("lexicon01.ini");
  const NLPPhraseRecord* found = lexicon.Find_Phrase(std::string(127, 'p').c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->Phrase).size(), 127u);
  EXPECT_EQ(std::string(found->Begin).size(), 31u);

  // Next word stops on punctuation and at the end.
  const char* line = "ab, cd";
  EXPECT_EQ(Parser.Next_Word(line, line + 6), line + 2);
  EXPECT_EQ(Parser.Next_Word(line + 4, line + 6), nullptr);
}

}  // namespace
