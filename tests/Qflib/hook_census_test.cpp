// The census of hook slots: which empty slots a check names after the client's install and after the
// whole start-up, how it reports them, and the tables' joining and completeness helpers.

#include "Qflib/hook_census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"

namespace {

// Stands in for a real table of hooks, with two differently typed slots.
struct Probe {
  void (*First)() = nullptr;
  int (*Second)(int) = nullptr;
};
Probe Probes;
void (*Single)() = nullptr;
void Nothing() {}
int Same(int x) { return x; }

constexpr std::array PROBE_SLOTS = {
    TESS_HOOK_MEMBER(Probe, Probes, First, Client),
    TESS_HOOK_MEMBER(Probe, Probes, Second, StartUp),
};
// Checked while compiling: both members of Probe are listed, and a table with a single blank entry
// does not pass as complete.
static_assert(Every_Member_Listed<Probe>(PROBE_SLOTS));
static_assert(!Every_Member_Listed<Probe>(std::array<HookSlot, 1>{}));
constexpr std::array SINGLE_SLOTS = {TESS_HOOK_SLOT("Single", Single, Platform)};
// Joining keeps the order, so Single comes third, at index 2.
constexpr auto SLOTS = Join_Hook_Slots(PROBE_SLOTS, SINGLE_SLOTS);

// Turned into strings so that names are compared by text and not by pointer.
std::vector<std::string> Names(const std::vector<const char*>& names) { return {names.begin(), names.end()}; }

}  // namespace

TEST(HookCensus, EmptyRequiredSlotsByNeedAndStage) {
  const HookSlotTable tables[] = {SLOTS};
  ASSERT_EQ(SLOTS.size(), 3u);
  EXPECT_STREQ(SLOTS[0].Name, "Probe::First");
  EXPECT_STREQ(SLOTS[2].Name, "Single");

  struct Case {
    bool first, second, single, after_start_up;
    std::vector<std::string> empty;
  };
  // An empty Client slot is named at both stages, a StartUp slot only once start-up is over, and a
  // Platform slot at neither.
  const Case cases[] = {
      {false, false, false, false, {"Probe::First"}},
      {false, false, false, true, {"Probe::First", "Probe::Second"}},
      {true, false, false, false, {}},
      {true, false, false, true, {"Probe::Second"}},
      {true, true, false, true, {}},  // a missing platform part's slot stays empty
      {false, true, true, true, {"Probe::First"}},
  };
  for (const Case& c : cases) {
    Probes.First = c.first ? &Nothing : nullptr;
    Probes.Second = c.second ? &Same : nullptr;
    Single = c.single ? &Nothing : nullptr;
    EXPECT_EQ(Names(Empty_Required_Hook_Slots(tables, c.after_start_up)), c.empty)
        << c.first << c.second << c.single << c.after_start_up;
  }
  Probes.First = &Nothing;
  // The table is constant but Peek reads the variable as it is now, so a hook set later is seen.
  EXPECT_EQ(SLOTS[0].Peek(), Hook_Value(&Nothing));
  // The slots are globals shared with the next test, which expects to find them empty.
  Probes = Probe{};
  Single = nullptr;
}

TEST(HookCensus, TheCheckReportsEachEmptySlotByName) {
  // Single is empty and appears in both tables, yet it adds nothing to the two reports.
  const HookSlotTable tables[] = {SLOTS, SINGLE_SLOTS};
  ReportCapture reports;
  EXPECT_FALSE(Report_Empty_Hook_Slots(tables, true));
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_TRUE(reports.Contains("hook slot left empty: Probe::First"));
  EXPECT_TRUE(reports.Contains("hook slot left empty: Probe::Second"));
  EXPECT_FALSE(reports.Contains("Single"));

  reports.Clear();
  Probes.First = &Nothing;
  Probes.Second = &Same;
  EXPECT_TRUE(Report_Empty_Hook_Slots(tables, true));
  EXPECT_EQ(reports.Count(), 0u);
  Probes = Probe{};
}
