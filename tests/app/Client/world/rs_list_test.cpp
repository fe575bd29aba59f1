// Render-state lists: reading "rs.ini" into the table, state numbering and order, the copies made for
// instance lists, the mutable flags, one-state lists for models, bad sections, and the walk over the
// active states.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Client/world/rs.h"
#include "app/Client/world/rs_robj.h"
#include "rs_fixtures.h"

using rstest::Active_Ids;
using rstest::WorldTest;

namespace {

// Feeds small ini texts to the render-state table and checks the lists that come out: which ids
// exist, in what order, and with which flags. Load_Table() returns a table of prototype lists; a
// RenderStateListClass built over one of them is an instance, which copies a state when
// Find_State() asks for it or the whole list through Instantiate_All(). One test then drives a
// track frame by frame to watch states leave and join the active ones. The closing test runs the
// ini fuzz entry over its stored seeds and damaged forms of them.
class RenderStateLists : public WorldTest {};

// Follows the chain from its head as it stands, without sorting or dropping duplicates, so a
// comparison with the result checks order and repeats as well as membership.
std::vector<int> Chain_Ids(const RenderStateListClass* list) {
  std::vector<int> ids;
  for (RenderStateClass* s = list->Peek_States(); s != nullptr; s = s->Get_Next()) ids.push_back(s->Get_ID());
  return ids;
}

}  // namespace

TEST_F(RenderStateLists, ListsAreReadWhileTheirFirstStateExists) {
  RenderStateListTableClass& table = Load_Table(
      "[0\\STATE0]\nTYPE=link\n[0\\STATE1]\nTYPE=link\n[1\\STATE0]\nTYPE=link\n[3\\STATE0]\nTYPE=link\n");
  EXPECT_NE(table.Get(0), nullptr);
  EXPECT_NE(table.Get(1), nullptr);
  EXPECT_EQ(table.Get(3), nullptr) << "list 2 is missing, so loading ended there";
  // The capacity is larger than the two lists loaded, so index 2 below is an empty slot inside the
  // table, while 10 is the first index past its end.
  EXPECT_EQ(table.Get_Capacity(), 10);
  // A list number from a record is checked at both ends.
  for (int index : {2, -1, -7, 10, 1000}) EXPECT_EQ(table.Get(index), nullptr) << index;
  // STATE1 was read last and therefore heads the chain.
  EXPECT_EQ(Chain_Ids(table.Get(0)), (std::vector<int>{1, 0}));

  RenderStateListTableClass empty;
  // The capture has to exist before Load() so that the report about the unreadable file is
  // counted.
  ReportCapture reports;
  EXPECT_FALSE(empty.Load("no-such-file.ini"));
  EXPECT_EQ(empty.Get(0), nullptr);
  EXPECT_GT(reports.Count(), 0u);
}

// States run to the first missing section; a section without TYPE or with an unknown one makes no
// state but keeps its number, which is the default id; the chain runs from the last section read.
TEST_F(RenderStateLists, NumberingGapsAndDefaultIds) {
  ReportCapture reports;
  RenderStateListTableClass& table = Load_Table(
      "[0\\STATE0]\nTYPE=MESSAGE\n"
      "[0\\STATE1]\nMESSAGE=4\n"
      "[0\\STATE2]\nTYPE=nonsense\n"
      "[0\\STATE3]\nTYPE=Link\n"
      "[0\\STATE4]\nTYPE=link\nID=40\n"
      "[0\\STATE6]\nTYPE=link\n"
      "[1\\STATE0]\nTYPE=link\n[1\\STATE2]\nTYPE=link\n");
  // STATE0 and STATE3 show that the case of TYPE does not matter. STATE1 and STATE2 make nothing
  // but use up their numbers, so STATE3 gets id 3 and not 1. STATE4 takes 40 from its ID key.
  // STATE5 is absent, which ends the list before STATE6.
  EXPECT_EQ(Chain_Ids(table.Get(0)), (std::vector<int>{40, 3, 0}));
  EXPECT_EQ(Chain_Ids(table.Get(1)), (std::vector<int>{0}));
}

TEST_F(RenderStateLists, TheLaterDuplicateWinsAndInstancesRunInFileOrder) {
  RenderStateListTableClass& table = Load_Table(
      "[0\\STATE0]\nTYPE=message\nID=7\nMESSAGE=1\n"
      "[0\\STATE1]\nTYPE=message\nID=7\nMESSAGE=2\n"
      "[0\\STATE2]\nTYPE=link\nID=9\n");
  RenderStateListClass* prototype = table.Get(0);
  auto* found = dynamic_cast<RenderStateMessageClass*>(prototype->Find_State(7));
  ASSERT_NE(found, nullptr);
  // Both states with id 7 stay in the prototype. The search starts at the head of the chain, where
  // the later section stands, so message 2 is met before message 1.
  EXPECT_EQ(found->Get_Message(), 2);
  EXPECT_EQ(prototype->Find_State(-1), nullptr);
  EXPECT_EQ(prototype->Find_State(8), nullptr);

  RenderStateListClass instance(prototype);
  // Find_Instanced_State() only looks among the copies already made, while Find_State() makes the
  // missing copy from the prototype. Swapping the two calls would make this check fail.
  EXPECT_EQ(instance.Find_Instanced_State(9), nullptr) << "nothing copied before it is asked for";
  RenderStateClass* copy = instance.Find_State(9);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, prototype->Find_State(9));
  EXPECT_EQ(copy->Get_Render_State_List(), &instance);
  EXPECT_EQ(instance.Find_Instanced_State(9), copy);
  EXPECT_EQ(instance.Find_State(9), copy) << "copied once";

  RenderStateListClass all(prototype);
  all.Instantiate_All(1.0f, HSV_NO_SHIFT);
  // The prototype chain reads 9, 7, 7 and the full copy reads the other way round. That also
  // changes which duplicate is found: id 7 gives message 2 in the prototype but message 1 here.
  EXPECT_EQ(Chain_Ids(&all), (std::vector<int>{7, 7, 9}));
  EXPECT_EQ(dynamic_cast<RenderStateMessageClass*>(all.Find_State(7))->Get_Message(), 1);
}

TEST_F(RenderStateLists, FlagsOfTheFileAndWhatInstancesKeep) {
  RenderStateListTableClass& table = Load_Table(
      "[0]\nRST_SIMPLE_SHADOW=true\nRST_HINT_STATIONARY=1\n"
      "[0\\STATE0]\nTYPE=link\nRS_STARTS_ENABLED=1\nRS_STATIONARY=1\nRS_STOP_ONCE=1\nRS_DELETE=1\n"
      "RS_DEACTIVATE=1\nRS_STOP=1\nRS_ACTIVATE_NEXT=1\nRS_ACTIVATE_NEXT_ONCE=1\nRS_INSTANCE_DATA=1\n"
      "RS_REMOVE_PROTOTYPE=1\nRS_DONT_STOP_SOUND=1\nRS_DONT_LOOP_SOUND=1\n"
      "[1]\nRST_PROJECTION_TARGET=1\n[1\\STATE0]\nTYPE=link\n"
      "[2]\nRST_USE_CULLING=1\n[2\\STATE0]\nTYPE=link\n");
  // The section sets only the simple shadow and the stationary hint; the shadow-source and culling
  // flags are added by the loader. In list 1 the projection target brings culling with it in the
  // same way.
  EXPECT_EQ(table.Get(0)->Get_Track_Flags(), RST_SIMPLE_SHADOW | RST_SHADOW_SOURCE | RST_USE_CULLING | RST_HINT_STATIONARY);
  EXPECT_EQ(table.Get(1)->Get_Track_Flags(), RST_PROJECTION_TARGET | RST_USE_CULLING);
  EXPECT_EQ(table.Get(2)->Get_Track_Flags(), RST_USE_CULLING);

  RenderStateClass* prototype = table.Get(0)->Find_State(0);
  // Twelve keys are set in the section and this value has twelve bits on, one for each key.
  EXPECT_EQ(prototype->Get_Flags(), 0x74C6Fu);
  RenderStateListClass instance(table.Get(0));
  EXPECT_EQ(instance.Get_Track_Flags(), table.Get(0)->Get_Track_Flags());
  const uint32_t kept = instance.Find_State(0)->Get_Flags();
  // The copy loses 0x14860, which is 0x74C6F without 0x6040F: five bits, matching the five flags
  // named in the loop below. Seven of the twelve remain.
  EXPECT_EQ(kept, 0x6040Fu);
  for (uint32_t dropped : {RS_STARTS_ENABLED, RS_STATIONARY, RS_STOP_ONCE, RS_ACTIVATE_NEXT_ONCE, RS_REMOVE_PROTOTYPE})
    EXPECT_EQ(kept & dropped, 0u) << std::hex << dropped;
}

TEST_F(RenderStateLists, OnlyThePrecachedAndDataBitsChangeByNumber) {
  RenderStateListTableClass& table = Load_Table("[0\\STATE0]\nTYPE=link\nRS_STOP=1\n");
  RenderStateClass* state = table.Get(0)->Find_State(0);
  ReportCapture reports;
  // Set_Flag() and Clear_Flag() take a bit number, not a mask. These three numbers are outside the
  // mutable mask, so the calls are reported and the flags keep their value.
  state->Set_Flag(4);
  state->Set_Flag(40);
  state->Clear_Flag(2);
  EXPECT_EQ(state->Get_Flags(), uint32_t(RS_STOP));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: ((1<<flag) & RS_MUTABLE_FLAG_MASK)"));
  state->Set_Flag(RS_PRECACHED_BIT);
  state->Set_Flag(RS_DATA_PRESENT_BIT);
  EXPECT_EQ(state->Get_Flags(), uint32_t(RS_STOP | RS_PRECACHED | RS_DATA_PRESENT));
  state->Clear_Flag(RS_PRECACHED_BIT);
  EXPECT_EQ(state->Get_Flags(), uint32_t(RS_STOP | RS_DATA_PRESENT));
}

TEST_F(RenderStateLists, EachModelNameGetsANewOneStateList) {
  RenderStateListTableClass table;
  RenderStateListClass* a = table.Create_For_Object("POD");
  RenderStateListClass* b = table.Create_For_Object("POD");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The table does not look for an earlier list of the same model; a repeated name takes the next
  // slot.
  EXPECT_NE(a, b);
  EXPECT_EQ(table.Get(0), a);
  EXPECT_EQ(table.Get(1), b);
  for (RenderStateListClass* list : {a, b}) {
    EXPECT_EQ(Chain_Ids(list), (std::vector<int>{0}));
    auto* state = dynamic_cast<RenderStateRObjClass*>(list->Find_State(0));
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->Get_Render_Obj_Name(), "POD");
    EXPECT_STREQ(state->Get_Source_Filename(), "POD.Q3D");
  }
  EXPECT_EQ(table.Create_For_Object(""), nullptr);
  EXPECT_EQ(table.Create_For_Object(nullptr), nullptr);
  ReportCapture reports;
  // With ".Q3D" added, 256 letters become 260 characters before the terminator.
  EXPECT_EQ(table.Create_For_Object(std::string(256, 'M').c_str()), nullptr) << "the file name would not fit";
  EXPECT_GT(reports.Count(), 0u);
  // Only the two successful calls used a slot; the empty, null and overlong names left the table
  // as it was.
  EXPECT_EQ(table.Get_Capacity(), 2);
  table.Release_All();
  EXPECT_EQ(table.Get(0), nullptr);
}

// Sections that cannot make a state are reported where the state needs a key, and leave the rest of
// the list intact.
TEST_F(RenderStateLists, SectionsMissingWhatTheyNeedMakeNoState) {
  ReportCapture reports;
  RenderStateListTableClass& table = Load_Table(
      "[0\\STATE0]\nTYPE=object\nFILE=x.Q3D\n"
      "[0\\STATE1]\nTYPE=effect_pass\nLINK=2\n"
      "[0\\STATE2]\nTYPE=effect_pass\nFILE=missing.ini\n"
      "[0\\STATE3]\nTYPE=sound\n"
      "[0\\STATE4]\nTYPE=bone\nBONE=A\n"
      "[0\\STATE5]\nTYPE=anim\nFILE=missing.Q3D\n");
  // States 0, 1 and 2 are dropped for want of OBJECT, FILE and a readable description file. A
  // sound without SOUND, a bone without a model and an anim whose file is missing still become
  // states.
  EXPECT_EQ(Chain_Ids(table.Get(0)), (std::vector<int>{5, 4, 3}));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0")) << "an effect pass without FILE";
  EXPECT_TRUE(reports.Contains("missing.ini"));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: RenderObjName")) << "a bone state without a model";
}

// Active states A, B and C: A ends in its own update and leaves; B and C are still updated in the
// same frame, and a state switched on during the walk waits for the next one.
TEST_F(RenderStateLists, AStateEndingInItsUpdateDoesNotRobTheOthers) {
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=NULL\nRS_STARTS_ENABLED=1\n"
      "[0\\STATE1]\nTYPE=bone\nDURATION=0.05\nRS_ACTIVATE_NEXT=1\nRS_DEACTIVATE=1\nNEXT=4\n"
      "[0\\STATE2]\nTYPE=bone\nDURATION=100\nRS_STOP=1\n"
      "[0\\STATE3]\nTYPE=bone\nDURATION=100\nRS_STOP=1\n"
      "[0\\STATE4]\nTYPE=bone\nDURATION=100\nRS_STOP=1\n");
  ReportCapture reports;  // bone states without a model
  rstest::CountingTrack* track = Track();
  for (int id : {1, 2, 3}) track->Activate_State(id);
  ASSERT_EQ(Active_Ids(track), (std::vector<int>{0, 1, 2, 3}));
  // The frame lasts 0.1 s, past the 0.05 s of state 1, so it ends inside its own update, leaves,
  // and switches on state 4 through NEXT.
  Frame(track, 100);
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{0, 2, 3, 4}));
  // The cast is unchecked and the lookup makes no copy, so pass only ids of bone states that have
  // already been activated.
  auto elapsed = [&](int id) {
    return static_cast<RenderStateRObjClass*>(track->Get_Render_State_List().Find_Instanced_State(id))->Get_Elapsed();
  };
  // If the walk lost its place when state 1 left, a state behind it would miss its update and
  // still read 0 here.
  EXPECT_FLOAT_EQ(elapsed(2), 0.1f);
  EXPECT_FLOAT_EQ(elapsed(3), 0.1f);
  EXPECT_FLOAT_EQ(elapsed(4), 0.0f) << "switched on during the walk";
  Frame(track, 100);
  EXPECT_FLOAT_EQ(elapsed(4), 0.1f);
}

// ---- the fuzz entry over its seeds ------------------------------------------------------------

extern "C" int Tess_Fuzz_Render_State_Ini(const uint8_t* data, size_t size);

TEST(RenderStateIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "rs_ini";
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Render_State_Ini(b.data(), b.size()), 0);
    // The cuts start with an empty input and grow by 13 bytes: a seed of 30 bytes is run at
    // lengths 0, 13 and 26.
    for (size_t cut = 0; cut < b.size(); cut += 13) EXPECT_EQ(Tess_Fuzz_Render_State_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // Changes bytes 0, 11, 22 and so on while keeping the length, so the parser meets damaged text
    // in otherwise familiar input.
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Render_State_Ini(flipped.data(), flipped.size()), 0);
  }
  // Without this an empty seed folder would pass with nothing run.
  EXPECT_GT(seeds, 0);
}
