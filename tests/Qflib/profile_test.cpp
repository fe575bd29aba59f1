#include "Qflib/profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Qflib/ffactory.h"

namespace {

// The tree lives as long as the program, so every test names its scopes with texts of its own and
// looks only at those nodes.

uint64_t FakeNow = 0;
uint64_t Fake_Counter() { return FakeNow; }
constexpr double SECONDS_PER_TICK = 1.0 / 1024.0;

// A child of the node whose name is exactly this text (by address), or null.
const ProfileNodeClass* Child_Named(const ProfileNodeClass* parent, const char* name) {
  for (const ProfileNodeClass* c = parent->Get_First_Child(); c != nullptr; c = c->Get_Next_Sibling()) {
    if (c->Get_Name() == name) return c;
  }
  return nullptr;
}

// A copy of the text at an address no node has seen yet, kept for the rest of the program (nodes
// keep their name's address). For tests that need nodes made by this run, also when the tests are
// repeated in one process.
const char* Fresh_Name(const char* text) {
  static std::deque<std::string> names;
  return names.emplace_back(text).c_str();
}

const ProfileNodeClass* Root() {
  ProfileIteratorClass* it = Profile_Get_Iterator();
  const ProfileNodeClass* root = it->Get_Parent();
  Profile_Release_Iterator(it);
  return root;
}

class CaptureFactory : public FileFactoryClass {
 public:
  class CaptureFile : public FileClass {
   public:
    explicit CaptureFile(CaptureFactory* owner) : Owner(owner) {}
    bool Open(int rights) override { return rights == WRITE; }
    bool Is_Open() const override { return true; }
    int Write(const void* buffer, int count) override {
      Owner->Written.append(static_cast<const char*>(buffer), size_t(count));
      return count;
    }
    void Close() override { ++Owner->Closes; }
    CaptureFactory* Owner;
  };

  FileClass* Get_File(const char* name) override {
    Names.push_back(name);
    return new CaptureFile(this);
  }
  void Return_File(FileClass* file) override { delete file; }

  std::vector<std::string> Names;
  std::string Written;
  int Closes = 0;
};

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeNow = 1000000;
    Profile_Set_Clock(&Fake_Counter, SECONDS_PER_TICK);
    Profile_Reset();
    ProfilingEnabled = true;
    SavedFactory = TheWritingFileFactory;
    TheWritingFileFactory = &Capture;
  }
  void TearDown() override {
    ProfilingEnabled = false;
    Profile_Log_End(nullptr);
    TheWritingFileFactory = SavedFactory;
    Profile_Set_Clock(nullptr, 0.0);
  }

  // Records one frame per duration (in ticks) and writes the log; returns its text.
  std::string Log_Of_Frames(const std::vector<uint64_t>& durations) {
    Profile_Log_Begin();
    for (uint64_t d : durations) {
      FakeNow += d;
      Profile_Frame_End();
    }
    EXPECT_TRUE(Profile_Log_End("profile_log.qfprofile"));
    return Capture.Written;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
  }

  static std::vector<std::string> Frame_Lines(const std::string& text) {
    std::vector<std::string> frames;
    for (const std::string& line : Lines(text)) {
      if (line.rfind("FRAME: ", 0) == 0) frames.push_back(line);
    }
    return frames;
  }

  CaptureFactory Capture;
  FileFactoryClass* SavedFactory = nullptr;
};

TEST_F(ProfileTest, ScopesOpenedWhileOffRecordNothing) {
  const char* name = Fresh_Name("off scope");
  ProfilingEnabled = false;
  {
    ProfileScopeClass scope(name);
    ProfilingEnabled = true;  // turned on inside: the scope stays inactive and leaves nothing open
  }
  EXPECT_EQ(Child_Named(Root(), name), nullptr);
  {
    ProfileScopeClass scope(name);
    ProfilingEnabled = false;  // turned off inside: the scope still closes what it opened
  }
  const ProfileNodeClass* node = Child_Named(Root(), name);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Get_Calls(), 1);
  EXPECT_EQ(node->Get_Depth(), 0);
}

TEST_F(ProfileTest, RecursiveScopeIsOneNodeTimedFromTheOutermostEntry) {
  static const char name[] = "recursive scope";
  std::vector<std::unique_ptr<ProfileScopeClass>> scopes;
  for (int i = 0; i < 5; ++i) {
    scopes.push_back(std::make_unique<ProfileScopeClass>(name));
    FakeNow += 10;
  }
  const ProfileNodeClass* node = Child_Named(Root(), name);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Get_First_Child(), nullptr);
  while (!scopes.empty()) {
    scopes.pop_back();
    FakeNow += 3;
  }
  EXPECT_EQ(node->Get_Calls(), 5);
  EXPECT_EQ(node->Get_Depth(), 0);
  // Entered at t, left at t + 50 + 4 * 3.
  EXPECT_EQ(node->Get_Seconds(), static_cast<float>(0.0 + 62.0 * SECONDS_PER_TICK));
}

TEST_F(ProfileTest, EqualTextsAtTwoAddressesAreTwoNodesWithOneId) {
  const char* first = Fresh_Name("twin name");
  const char* second = Fresh_Name("twin name");
  ASSERT_NE(static_cast<const void*>(first), static_cast<const void*>(second));
  { ProfileScopeClass a(first); }
  { ProfileScopeClass b(second); }
  const ProfileNodeClass* a = Child_Named(Root(), first);
  const ProfileNodeClass* b = Child_Named(Root(), second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Get_Id(), b->Get_Id());
  // New children go to the front.
  EXPECT_EQ(Root()->Get_First_Child(), b);
}

TEST_F(ProfileTest, SecondaryScopesWalkTheSameTreeWithTheirOwnCursor) {
  static const char main_scope[] = "primary cursor scope";
  static const char second_scope[] = "secondary cursor scope";
  static const char nested[] = "nested secondary scope";
  {
    ProfileScopeClass m(main_scope);
    ProfileScopeClass s(second_scope, true);  // opens below the root: the second cursor is there
    ProfileScopeClass n(nested, true);
  }
  const ProfileNodeClass* m = Child_Named(Root(), main_scope);
  const ProfileNodeClass* s = Child_Named(Root(), second_scope);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(m->Get_First_Child(), nullptr);
  EXPECT_NE(Child_Named(s, nested), nullptr);
  // Both cursors are back at the root: a new scope on either opens below it.
  static const char after[] = "after both cursors";
  { ProfileScopeClass a(after); }
  { ProfileScopeClass b(after, true); }
  ASSERT_NE(Child_Named(Root(), after), nullptr);
  EXPECT_EQ(Child_Named(Root(), after)->Get_Calls(), 2);
}

TEST_F(ProfileTest, AnotherThreadChangesNothing) {
  static const char outer[] = "main thread scope";
  static const char other[] = "other thread scope";
  ProfileScopeClass scope(outer);
  std::thread worker([] {
    ProfileScopeClass s(other);
    Profile_Enter_Secondary(other);
    Profile_Leave_Secondary();
  });
  worker.join();
  const ProfileNodeClass* node = Child_Named(Root(), outer);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Get_Calls(), 1);
  EXPECT_EQ(node->Get_First_Child(), nullptr);
  EXPECT_EQ(Child_Named(Root(), other), nullptr);
}

TEST_F(ProfileTest, IteratorWalksChildrenAndBack) {
  static const char top[] = "iterator top";
  static const char left[] = "iterator left";
  static const char right[] = "iterator right";
  {
    ProfileScopeClass t(top);
    { ProfileScopeClass l(left); }
    { ProfileScopeClass r(right); }
  }
  ProfileIteratorClass* it = Profile_Get_Iterator();
  int index = 0;
  for (it->First(); !it->Is_Done() && it->Get_Current()->Get_Name() != top; it->Next()) ++index;
  ASSERT_FALSE(it->Is_Done());
  EXPECT_EQ(it->Enter_Child(index)->Get_Name(), top);
  std::vector<const char*> names;
  for (it->First(); !it->Is_Done(); it->Next()) names.push_back(it->Get_Current()->Get_Name());
  EXPECT_EQ(names, (std::vector<const char*>{right, left}));
  EXPECT_EQ(it->Enter_Child(2), nullptr);  // no third child: nothing moves
  EXPECT_EQ(it->Get_Parent()->Get_Name(), top);
  it->Enter_Parent();
  EXPECT_EQ(it->Get_Parent(), Root());
  it->Enter_Parent();  // the root has no parent
  EXPECT_EQ(it->Get_Parent(), Root());
  EXPECT_EQ(it->Get_Current(), Root()->Get_First_Child());
  Profile_Release_Iterator(it);
}

TEST_F(ProfileTest, LogWritesFramesWithNestedNodeTexts) {
  static const char outer[] = "log outer\tscope,a;b";
  static const char inner[] = "log inner";
  Profile_Log_Begin();
  EXPECT_TRUE(Profile_Is_Recording());
  // Frame 0, 256 ticks: outer from 0 to 128 holding inner from 32 to 64.
  {
    ProfileScopeClass o(outer);
    FakeNow += 32;
    {
      ProfileScopeClass i(inner);
      FakeNow += 32;
    }
    FakeNow += 64;
  }
  FakeNow += 128;
  EXPECT_EQ(Profile_Frame_End(), 1);
  // Frame 1, 256 ticks, nothing timed.
  FakeNow += 256;
  Profile_Frame_End();
  // Frame 2, 1024 ticks: outer is still open at the frame end, inner took 64 ticks.
  auto o = std::make_unique<ProfileScopeClass>(outer);
  {
    ProfileScopeClass i(inner);
    FakeNow += 64;
  }
  FakeNow += 960;
  Profile_Frame_End();
  o.reset();  // its calls were cleared by the frame end: no time is added
  EXPECT_EQ(Profile_Get_Recorded_Frame_Count(), 3);

  const ProfileNodeClass* outer_node = Child_Named(Root(), outer);
  ASSERT_NE(outer_node, nullptr);
  EXPECT_EQ(outer_node->Get_Seconds(), 0.0f);
  const int outer_id = outer_node->Get_Id();
  const int inner_id = Child_Named(outer_node, inner)->Get_Id();

  ASSERT_TRUE(Profile_Log_End("profile_log.qfprofile"));
  EXPECT_FALSE(Profile_Is_Recording());
  EXPECT_EQ(Profile_Get_Recorded_Frame_Count(), 0);
  EXPECT_EQ(Capture.Names, std::vector<std::string>{"profile_log.qfprofile"});
  EXPECT_EQ(Capture.Closes, 1);

  const std::string& text = Capture.Written;
  const std::string header =
      "Total frames: 3, average frame time: 500.000000ms\r\n"
      "All frames taking more than twice the average frame time are marked with keyword SPIKE.\r\n\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const size_t frames_at = text.find("\r\n\r\nFRAME: ");
  ASSERT_NE(frames_at, std::string::npos);
  const std::string ids = text.substr(header.size(), frames_at - header.size());
  const std::string frames = text.substr(frames_at + 4);

  // Every name of the table once, in the tab/blank/comma/semicolon-free form.
  EXPECT_NE(ids.find("ID: " + std::to_string(outer_id) + " log_outer-scope.a:b\r\n"), std::string::npos) << ids;
  EXPECT_NE(ids.find("ID: " + std::to_string(inner_id) + " log_inner\r\n"), std::string::npos) << ids;
  const std::regex id_line("ID: [0-9]+ [^ \t,;\r\n]*");
  for (const std::string& line : Lines(ids)) EXPECT_TRUE(std::regex_match(line, id_line)) << line;

  const std::string o_id = std::to_string(outer_id);
  const std::string i_id = std::to_string(inner_id);
  EXPECT_EQ(frames,
            "FRAME: 0 250.00 OK 0 1 250.00;{" + o_id + " 1 125.00;{" + i_id + " 1 31.25;}}\r\n"
            "FRAME: 1 250.00 OK 0 1 250.00;\r\n"
            "FRAME: 2 1000.00 OK 0 1 1000.00;{{" + i_id + " 1 62.50;}}\r\n");
}

TEST_F(ProfileTest, SpikeIsMoreThanTwiceTheAverage) {
  struct Case {
    std::vector<uint64_t> ticks;
    const char* last_mark;
  };
  const Case cases[] = {
      {{256, 256, 1024}, "OK"},     // exactly twice the average
      {{256, 256, 1025}, "SPIKE"},  // slightly more
  };
  for (const Case& c : cases) {
    Capture.Written.clear();
    const std::vector<std::string> frames = Frame_Lines(Log_Of_Frames(c.ticks));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].substr(0, 20), "FRAME: 0 250.00 OK 0");
    EXPECT_NE(frames[2].find(std::string(" ") + c.last_mark + " 0 1 "), std::string::npos) << frames[2];
  }
}

TEST_F(ProfileTest, LogEndWithoutFramesWritesNothingButStopsRecording) {
  Profile_Log_Begin();
  EXPECT_TRUE(Profile_Log_End("profile_log.qfprofile"));
  EXPECT_FALSE(Profile_Is_Recording());
  EXPECT_TRUE(Capture.Names.empty());

  // With frames but no name: nothing written, frames dropped.
  Profile_Log_Begin();
  FakeNow += 10;
  Profile_Frame_End();
  EXPECT_TRUE(Profile_Log_End(nullptr));
  EXPECT_TRUE(Capture.Names.empty());
  EXPECT_EQ(Profile_Get_Recorded_Frame_Count(), 0);
  // Later frames are not kept.
  Profile_Frame_End();
  EXPECT_EQ(Profile_Get_Recorded_Frame_Count(), 0);
}

TEST_F(ProfileTest, LogThatCannotBeOpenedIsReported) {
  class RefusingFactory : public FileFactoryClass {};  // hands out no file
  RefusingFactory refusing;
  TheWritingFileFactory = &refusing;
  Profile_Log_Begin();
  Profile_Frame_End();
  EXPECT_FALSE(Profile_Log_End("profile_log.qfprofile"));
  EXPECT_FALSE(Profile_Is_Recording());
  EXPECT_EQ(Profile_Get_Recorded_Frame_Count(), 0);
}

TEST_F(ProfileTest, FramesCountFromTheLastReset) {
  EXPECT_EQ(Profile_Frame_End(), 1);
  EXPECT_EQ(Profile_Frame_End(), 2);
  FakeNow += 512;
  EXPECT_EQ(Profile_Elapsed_Seconds(), 512 * SECONDS_PER_TICK);
  Profile_Reset();
  EXPECT_EQ(Profile_Get_Frame_Count(), 0);
  EXPECT_EQ(Profile_Elapsed_Seconds(), 0.0);
  // Recorded frames restart the count each time.
  Profile_Log_Begin();
  EXPECT_EQ(Profile_Frame_End(), 1);
  EXPECT_EQ(Profile_Frame_End(), 1);
}

TEST_F(ProfileTest, UnbalancedLeaveAtTheRootIsHarmless) {
  static const char name[] = "after unbalanced leave";
  Profile_Leave();
  Profile_Leave_Secondary();
  { ProfileScopeClass s(name); }
  const ProfileNodeClass* node = Child_Named(Root(), name);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Get_Calls(), 1);
}

TEST(ProfileClockTest, TimeStampCounterMeasuresRealTime) {
  static const char outer[] = "real clock outer";
  static const char inner[] = "real clock inner";
  Profile_Set_Clock(nullptr, 0.0);
  Profile_Reset();
  ProfilingEnabled = true;
  const auto before = std::chrono::steady_clock::now();
  {
    ProfileScopeClass o(outer);
    ProfileScopeClass i(inner);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double seen = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  ProfilingEnabled = false;
  const ProfileNodeClass* o = Child_Named(Root(), outer);
  ASSERT_NE(o, nullptr);
  const ProfileNodeClass* i = Child_Named(o, inner);
  ASSERT_NE(i, nullptr);
  // In seconds: at least the sleep, and within twice what the monotonic clock saw pass around the scopes
  // (the counter's rate is surveyed, not exact), however long a busy machine kept the thread waiting.
  EXPECT_GE(i->Get_Seconds(), 0.015f);
  EXPECT_LE(i->Get_Seconds(), seen * 2.0 + 0.005);
  EXPECT_GE(o->Get_Seconds(), i->Get_Seconds());
}

TEST(ProfileMemoryTest, CategoriesHaveNamesAndNoBytes) {
  ASSERT_EQ(Get_Memory_Category_Count(), 23);
  EXPECT_STREQ(Get_Memory_Category_Name(0), "UNKNOWN");
  EXPECT_STREQ(Get_Memory_Category_Name(12), "StaticAllocations");
  EXPECT_STREQ(Get_Memory_Category_Name(22), "Particles");
  EXPECT_EQ(Get_Memory_Category_Name(23), nullptr);
  EXPECT_EQ(Get_Memory_Category_Name(-1), nullptr);
  for (int i = -1; i <= 23; ++i) EXPECT_EQ(Get_Memory_Category_Bytes(i), 0) << i;
  Reset_Frame_Alloc_Counters();
  EXPECT_EQ(Get_Frame_Alloc_Count(), 0);
  EXPECT_EQ(Get_Frame_Free_Count(), 0);
}

}  // namespace
