// The message line: queued and pushed lines in their order, effect lines for one frame, split texts
// with "..." joins, the 30-line history paged with two keys, ephemeral lines by weight and the mission
// lines (the first change after activation only syncs).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/Client/hud/ui_line_display.h"
#include "app/Client/interface/font_sys.h"
#include "engine/core/qf3d.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// The three pointers lead to members of the fixture, so a test can change the missions between
// frames and read the sounds after handing the link over. They have to be set before the display
// makes its first call. With HasRecord false the outputs stay untouched.
class FakeLineLink : public LineDisplayLink {
 public:
  bool Is_Line_View(ViewClass* view) override { return view != nullptr; }
  void Play_Sound(const char* name) override { Sounds->push_back(name); }
  bool Read_Missions(bool& changed, std::vector<LineDisplayMission>& missions) override {
    if (!HasRecord) return false;
    changed = *Changed;
    missions = *Missions;
    return true;
  }
  std::vector<std::string>* Sounds = nullptr;
  bool* Changed = nullptr;
  std::vector<LineDisplayMission>* Missions = nullptr;
  bool HasRecord = true;
};

class LineDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are written before Load_Layout, which reads its styles and ephemeral lines from
    // them. The first gives the two style names that the tests use, and a line asking for another
    // style is dropped.
    Folder.Write_Text("fc_line_display.ini", "[STR-1]\nStringID=MessageLine\n[STR-2]\nStringID=QuickLine\n");
    // In the first entry QuickLine has weight 1 and MessageLine weight 0, so the random choice can
    // name no style but QuickLine. The second entry has no font at all, for the test of bad input.
    Folder.Write_Text("ephemeral.ini",
                      "[Ephemeral-00]\nType=calm\nText=The stars are quiet.\nFontType00=QuickLine\nFontChance00=1\n"
                      "FontType01=MessageLine\nFontChance01=0\n"
                      "[Ephemeral-01]\nType=nofont\nText=Nothing shows this.\n");
    Missions.resize(12);
    for (LineDisplayMission& m : Missions) m.Present = true;
    auto* link = new FakeLineLink;
    link->Sounds = &Sounds;
    link->Changed = &MissionsChanged;
    link->Missions = &Missions;
    Display = new LineDisplayClass(link);
    Display->Load_Layout();
    Display->Set_View(&View, true);
    // Two syncs at the same time leave no step between them, so the first Frame measures its
    // milliseconds from here and not from the clock of an earlier test.
    QF3D::Sync(Now);
    QF3D::Sync(Now);
  }
  void TearDown() override {
    Display->Set_View(nullptr, false);
    Display->Release_Ref();
  }
  // One frame of ms milliseconds; the text shown after it ("" for none).
  std::string Frame(uint32_t ms = 16) {
    QF3D::Sync(Now += ms);
    Display->Think();
    return Shown();
  }
  std::string Shown() const {
    const LineDisplayEntry* current = Display->Peek_Current();
    if (current == nullptr) return "";
    // The text is read from the style's own text object and not from the entry, so the tests see
    // what is really on display, including the "(1) " put before a history line. "?" marks a
    // current line whose style has no text object, to keep it apart from no line at all.
    FontSys* text = Display->Peek_Style_Text(Display->Get_Current_Style().c_str());
    return text != nullptr ? text->Get_Text() : "?";
  }
  std::vector<std::string> History() const {
    std::vector<std::string> out;
    for (const LineDisplayEntry* e : Display->Peek_History()) out.push_back(e->Text);
    return out;
  }

  TempFolder Folder;
  UITestView View;
  LineDisplayClass* Display = nullptr;
  std::vector<std::string> Sounds;
  bool MissionsChanged = false;
  std::vector<LineDisplayMission> Missions;
  uint32_t Now = 1000;
};

TEST_F(LineDisplay, ReadsItsStylesAndEphemeralLines) {
  EXPECT_EQ(Display->Get_Style_Count(), 2u);
  EXPECT_EQ(Display->Get_Ephemeral_Count(), 2u);
}

TEST_F(LineDisplay, AQueuedLineOfTimeZeroShowsForOneFrame) {
  Display->Queue_Line("brief", 0, "MessageLine");
  ASSERT_EQ(Display->Peek_Queue().size(), 1u);
  // Queue_Line raises a time of 0 to 1, because 0 is the mark of an effect line. The first frame
  // shows the line, and the next, 16 ms later, finds its 1 ms used up and moves it to the history.
  EXPECT_EQ(Display->Peek_Queue()[0]->DisplayTimeMS, 1);
  EXPECT_EQ(Frame(), "brief");
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(History(), std::vector<std::string>{"brief"});
}

TEST_F(LineDisplay, APushedLineGoesBeforeTimedLinesAndAfterWaitingEffectLines) {
  Display->Queue_Line("first", 1000, "MessageLine");
  EXPECT_EQ(Frame(), "first");
  // Pushed with time 0 this is an effect line, shown for one frame. It stays ahead of the timed
  // line that is pushed after it.
  Display->Push_Line("effect", 0, "QuickLine");
  Display->Push_Line("pushed", 500, "MessageLine");
  // The queue: the effect line, the pushed line, then the first line, which goes back to waiting.
  ASSERT_EQ(Display->Peek_Queue().size(), 3u);
  EXPECT_EQ(Display->Peek_Queue()[0]->Text, "effect");
  EXPECT_EQ(Display->Peek_Queue()[1]->Text, "pushed");
  EXPECT_EQ(Display->Peek_Queue()[2]->Text, "first");
  EXPECT_EQ(Frame(), "effect");
  EXPECT_EQ(Frame(), "pushed");
  EXPECT_EQ(Frame(500), "first");
  // Lines enter the history as they finish. "first" was interrupted and is now showing again, so
  // it is not there yet.
  EXPECT_EQ(History(), (std::vector<std::string>{"effect", "pushed"}));
}

TEST_F(LineDisplay, ALongTextSplitsIntoJoinedPieces) {
  const std::string a(500, 'a'), b(500, 'b'), c(100, 'c');
  // The text of 500 + 1 + 500 + 1 + 100 = 1102 characters is cut at its two spaces, which are
  // dropped. Each cut puts "..." on both sides, so the middle piece has 506 characters.
  const std::vector<std::string> pieces = LineDisplayClass::Split_Pieces((a + " " + b + " " + c).c_str(), nullptr);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], a + "...");
  EXPECT_EQ(pieces[1], "..." + b + "...");
  EXPECT_EQ(pieces[2], "..." + c);
  EXPECT_EQ(LineDisplayClass::Split_Pieces("short", nullptr), std::vector<std::string>{"short"});

  Display->Queue_Line((a + " " + b + " " + c).c_str(), 100, "MessageLine");
  // Each piece is a line of its own with the full 100 ms, so the text as a whole stays for three
  // times the time asked for.
  EXPECT_EQ(Frame(), a + "...");
  EXPECT_EQ(Frame(100), "..." + b + "...");
  EXPECT_EQ(Frame(100), "..." + c);
}

TEST_F(LineDisplay, TheHistoryPagesBackNewestFirstInTheAlternateFont) {
  for (const char* text : {"one", "two", "three"}) Display->Queue_Line(text, 10, "MessageLine");
  // Each line's 10 ms run out within one frame of 16 ms, so the fourth frame has nothing left to
  // show. Six frames leave some to spare.
  for (int i = 0; i < 6; ++i) Frame(16);
  ASSERT_EQ(History(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Frame(), "");

  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  EXPECT_EQ(Frame(), "(1) three");
  EXPECT_TRUE(Display->Is_Showing_History());
  EXPECT_EQ(Display->Peek_Style_Text("MessageLine")->Get_Alt_Font_Index(), 1);
  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  EXPECT_EQ(Frame(), "(2) two");
  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  EXPECT_EQ(Frame(), "(3) one");
  // Past the oldest line paging ends.
  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  // An index of -1 means that no paging is going on, so the next COMMAND_PREVIOUS starts again
  // from the newest line.
  EXPECT_EQ(Display->Get_History_Index(), -1);
  EXPECT_EQ(Frame(), "");
  // A history line stays for 5 seconds.
  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  EXPECT_EQ(Frame(), "(1) three");
  // The line has been up for 4900 ms here and for 5100 ms after the next frame, one on each side
  // of the 5 second limit.
  EXPECT_EQ(Frame(4900), "(1) three");
  EXPECT_EQ(Frame(200), "");
  EXPECT_EQ(Display->Get_History_Index(), -1);
}

TEST_F(LineDisplay, NextWithoutPagingEndsTheTimedLineNextFrame) {
  Display->Queue_Line("long", 60000, "MessageLine");
  EXPECT_EQ(Frame(), "long");
  Display->Handle_Command(LineDisplayClass::COMMAND_NEXT);
  // The command does not remove the line but cuts its 60000 ms down to 1, and the next frame lets
  // it expire in the usual way into the history.
  EXPECT_EQ(Display->Peek_Current()->DisplayTimeMS, 1);
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(History(), std::vector<std::string>{"long"});
}

TEST_F(LineDisplay, PagingAnEmptyHistoryShowsNothing) {
  Display->Handle_Command(LineDisplayClass::COMMAND_PREVIOUS);
  EXPECT_EQ(Display->Get_History_Index(), -1);
  EXPECT_EQ(Frame(), "");
  Display->Handle_Command(LineDisplayClass::COMMAND_NEXT);
  EXPECT_EQ(Frame(), "");
}

TEST_F(LineDisplay, ExpiryKeepsThirtyLinesButClearingAppendsAll) {
  for (int i = 0; i < 31; ++i) Display->Queue_Line(("line " + std::to_string(i)).c_str(), 10, "MessageLine");
  for (int i = 0; i < 70; ++i) Frame(16);
  ASSERT_EQ(History().size(), 30u);
  EXPECT_EQ(History().front(), "line 1");
  EXPECT_EQ(History().back(), "line 30");
  for (int i = 0; i < 5; ++i) Display->Queue_Line("waiting", 1000, "MessageLine");
  EXPECT_EQ(Frame(), "waiting");
  // One of the five lines is showing and four are waiting, and clearing moves them all into the
  // history without applying the limit: 30 + 5 = 35.
  Display->Clear_Lines();
  EXPECT_EQ(History().size(), 35u);
  EXPECT_TRUE(Display->Peek_Queue().empty());
  EXPECT_EQ(Display->Peek_Current(), nullptr);
}

TEST_F(LineDisplay, BadInputIsIgnored) {
  Display->Queue_Line(nullptr, 100, "MessageLine");
  Display->Queue_Line("text", 100, nullptr);
  Display->Queue_Line("text", 100, "NoSuchStyle");
  Display->Push_Line("text", 100, "NoSuchStyle");
  Display->Show_Ephemeral("unknown");
  Display->Show_Ephemeral("nofont");  // no font: the empty style is not found
  Display->Show_Ephemeral(nullptr);
  EXPECT_TRUE(Display->Peek_Queue().empty());
  EXPECT_EQ(Frame(), "");
}

TEST_F(LineDisplay, AnEphemeralLinePicksItsStyleByWeightAndShowsAsAnEffectLine) {
  EphemeralDefClass def;
  // Weights 0, 5 and 5: "A" is never picked, r = 10 (the total) picks none.
  def.Fonts = {"A", "B", "C"};
  def.Thresholds = {0, 5, 10};
  def.Total = 10;
  // The fixed seed makes the draws repeatable, so 200 of them find both "B" and "C" on every run
  // or on none.
  RandomClass random(7);
  std::set<std::string> picked;
  for (int i = 0; i < 200; ++i) picked.insert(def.Pick_Font(random));
  EXPECT_EQ(picked.count("A"), 0u);
  EXPECT_EQ(picked.count("B"), 1u);
  EXPECT_EQ(picked.count("C"), 1u);
  // A nameless font with weight is passed over for the next named one.
  def.Fonts = {"", "B"};
  // The thresholds are running sums, and a total of 9 keeps each draw below the first one, 10. The
  // choice therefore lands on the nameless font each time and has to move on to "B".
  def.Thresholds = {10, 10};
  def.Total = 9;
  for (int i = 0; i < 20; ++i) EXPECT_NE(def.Pick_Font(random), "");
  Display->Show_Ephemeral("calm");
  ASSERT_EQ(Display->Peek_Queue().size(), 1u);
  EXPECT_EQ(Display->Peek_Queue()[0]->Style, "QuickLine");
  EXPECT_EQ(Display->Peek_Queue()[0]->DisplayTimeMS, 0);
  EXPECT_EQ(Frame(), "The stars are quiet.");
}

TEST_F(LineDisplay, TheFirstMissionChangeOnlySyncsTheLaterOnesSpeak) {
  Missions[2].Name = "Salvage Run";
  Missions[2].Stage = 3;
  Missions[2].StageCount = 5;
  Missions[2].StageChanged = true;
  Missions[2].StageDescription = "Bring the <b>cargo</b> home";
  MissionsChanged = true;
  Frame();
  EXPECT_TRUE(Display->Peek_Queue().empty());
  EXPECT_TRUE(Sounds.empty());

  // The link still reports the same change, since nothing resets its flags. The display has now
  // synced, so the same data makes it speak.
  Frame();
  std::vector<std::string> texts;
  // The new lines may be waiting, showing or already finished after this frame, so all three
  // places are searched. The test thus checks what is said and not in what order.
  for (const LineDisplayEntry* e : Display->Peek_Queue()) texts.push_back(e->Text);
  for (const LineDisplayEntry* e : Display->Peek_History()) texts.push_back(e->Text);
  if (Display->Peek_Current() != nullptr && std::find(texts.begin(), texts.end(), Display->Peek_Current()->Text) == texts.end())
    texts.push_back(Display->Peek_Current()->Text);
  // The stage is now 3, so the one just completed is 3 - 1 = 2. The line after it gives the new
  // stage out of 5, with the bold tags taken out of the description.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Completed Stage 2 of Salvage Run."), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "(3/5) Bring the cargo home"), texts.end());
  // Two lines were added but one sound was played for the update.
  EXPECT_EQ(Sounds, std::vector<std::string>{"Mission_Updated"});

  Sounds.clear();
  // The flags stay as the test leaves them, so the stage flag is cleared here. Otherwise the stage
  // would be announced again along with the completion.
  Missions[2].StageChanged = false;
  Missions[2].Completed = Missions[2].CompletedChanged = true;
  Frame();
  bool completed = false;
  for (const LineDisplayEntry* e : Display->Peek_Queue()) completed = completed || e->Text == "Salvage Run Completed!";
  EXPECT_TRUE(completed || Shown() == "Salvage Run Completed!");
  EXPECT_EQ(Sounds, std::vector<std::string>{"Mission_Accomplished"});

  // A new mission (stage 1) keeps the stage's own sound over the later choice.
  Sounds.clear();
  Missions[2].CompletedChanged = false;
  Missions[4].Name = "Escort";
  Missions[4].Stage = 1;
  Missions[4].StageChanged = true;
  Frame();
  EXPECT_EQ(Sounds, std::vector<std::string>{"Mission_New"});
}

}  // namespace

extern "C" int Tess_Fuzz_Ephemeral_Ini(const uint8_t* data, size_t size);

namespace {

TEST(EphemeralIniFuzz, SeedAndCuts) {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/ephemeral_ini/seed_0", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string seed = bytes.str();
  // A file that cannot be opened gives an empty string, and the loop below would then pass without
  // having tried anything.
  ASSERT_FALSE(seed.empty());
  ReportCapture reports;
  // Each cut feeds in the first bytes of the seed, starting with none at all, so the text breaks
  // off in the middle of sections, keys and values. The loop stops short of the full length, which
  // the last call covers.
  for (size_t cut = 0; cut < seed.size(); cut += 3)
    EXPECT_EQ(Tess_Fuzz_Ephemeral_Ini(reinterpret_cast<const uint8_t*>(seed.data()), cut), 0);
  EXPECT_EQ(Tess_Fuzz_Ephemeral_Ini(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), 0);
}

}  // namespace
