// Animation states: names made from the tree, the end rule by flags, overshoot, fades, the blend of
// several states, pivot maps and the hand-over along NEXT.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Client/world/rs_hanim.h"
#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/htree.h"
#include "rs_fixtures.h"

using rstest::Active_Ids;
using rstest::CountingTrack;
using rstest::WorldTest;

namespace {

class AnimationStates : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write_Model("SHIP01", {"HULL", "TURRET"}, {{"IDLE", 30, 15}, {"WALK", 30, 15}, {"SHIP01_OPEN", 10, 15}, {"STILL", 30, 0}});
    Write_Model("SHIP02", {"HULL"}, {{"IDLE", 12, 30}});
  }
  // List 0: the ship shown by state 0, then the given state sections.
  CountingTrack* Ship_Track(const std::string& states) {
    Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n" + states);
    return Track();
  }
  RenderStateHAnimClass* Anim_State(RenderStateTrackClass* track, int id) {
    return dynamic_cast<RenderStateHAnimClass*>(track->Get_Render_State_List().Find_Instanced_State(id));
  }
};

const char* Motion_Name(const RenderStateHAnimClass* state) {
  const HAnimClass* anim = state->Peek_Combo_Data().Peek_Motion();
  return anim != nullptr ? anim->Get_Name() : "";
}

}  // namespace

TEST_F(AnimationStates, NamesAreMadeFromTheTree) {
  const std::string tree130(130, 'T');
  const std::string tree129(129, 'T');
  struct Case {
    const char* anim;
    const char* suffix;
    std::string tree;
    std::string name;     // looked up; empty: refused
    const char* report;   // an assertion expected, or null
  } cases[] = {
      {"IDLE", "", "SHIP01", "SHIP01.IDLE", nullptr},
      {"OTHER.IDLE", "", "SHIP01", "OTHER.IDLE", nullptr},
      {"", "_OPEN", "SHIP01", "SHIP01.SHIP01_OPEN", nullptr},
      {"", "", tree129, tree129 + "." + tree129, nullptr},
      {"", "", tree130, "", "(strlen(c) * 2 + strlen(HAnimSuffix) * 2) < MAX_PATH"},
      {"IDLE", "", std::string(253, 'T'), std::string(253, 'T') + ".IDLE", nullptr},
      {"IDLE", "", std::string(254, 'T'), std::string(254, 'T') + ".IDLE", "(strlen(c)+strlen(HAnimName) + 2) < MAX_PATH"},
      {"IDLE", "", std::string(255, 'T'), "", "(strlen(c)+strlen(HAnimName) + 2) < MAX_PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.anim) + "/" + c.suffix + "/" + std::to_string(c.tree.size()));
    RenderStateHAnimClass state(nullptr, 0, -1, 0, c.anim, c.suffix, -1, nullptr);
    ReportCapture reports;
    EXPECT_EQ(state.Compose_Anim_Name(c.tree.c_str()), c.name);
    if (c.report != nullptr) {
      EXPECT_TRUE(reports.Has(std::string("ASSERTION FAILED: ") + c.report));
    }
    EXPECT_EQ(reports.Contains("refused"), c.name.empty());
  }
}

// The animation is looked up when the state is activated on a tree: kept on the same tree, looked up
// again on another.
TEST_F(AnimationStates, TheAnimationFollowsTheTree) {
  CountingTrack* track = Ship_Track(
      "[0\\STATE1]\nTYPE=anim\nANIM=IDLE\n"
      "[0\\STATE2]\nTYPE=anim\nSUFFIX=_OPEN\n"
      "[0\\STATE3]\nTYPE=object\nOBJECT=SHIP02\nFILE=SHIP02.Q3D\n"
      "[0\\STATE4]\nTYPE=anim\nANIM=NOSUCH\n");
  ASSERT_NE(track->Peek_Wrapped_Object()->Get_HTree(), nullptr);
  track->Activate_State(1);
  track->Activate_State(2);
  RenderStateHAnimClass* idle = Anim_State(track, 1);
  EXPECT_STREQ(Motion_Name(idle), "SHIP01.IDLE");
  EXPECT_STREQ(Motion_Name(Anim_State(track, 2)), "SHIP01.SHIP01_OPEN");
  const HAnimClass* first = idle->Peek_Combo_Data().Peek_Motion();
  track->Deactivate_State(1);
  track->Activate_State(1);
  EXPECT_EQ(idle->Peek_Combo_Data().Peek_Motion(), first);
  track->Activate_State(3);
  track->Deactivate_State(1);
  track->Activate_State(1);
  EXPECT_STREQ(Motion_Name(idle), "SHIP02.IDLE");
  // An animation the asset manager does not know: no animation, nothing in the blend, no end.
  track->Activate_State(4);
  EXPECT_EQ(Anim_State(track, 4)->Peek_Combo_Data().Peek_Motion(), nullptr);
  for (int i = 0; i < 5; ++i) Frame(track, 500);
  EXPECT_TRUE(track->Is_State_Enabled(4));
  ASSERT_NE(track->Peek_Anim_Combo(), nullptr);
  EXPECT_EQ(track->Peek_Anim_Combo()->Get_Num_Anims(), 2) << "states 1 and 2; state 4 adds nothing";
}

// 30 frames at 15 frames a second, from frame 28 with a step of 0.2 s: the end is passed by
// 0.2 - 2/15 s, and what follows depends on the flags.
TEST_F(AnimationStates, TheEndRuleByFlags) {
  const float overshoot = 0.2f - (30.0f - 28.0f) / 15.0f;
  struct Case {
    const char* flags;
    bool once;            // Activate_Next_Once before the end
    bool enabled;         // after the end
    float frame;
    bool next_on;
  } cases[] = {
      {"", false, true, 1.0f, false},
      {"RS_STOP=1\n", false, true, 29.0f, false},
      {"RS_DEACTIVATE=1\n", false, false, 0.0f, false},
      {"RS_ACTIVATE_NEXT=1\n", false, false, 0.0f, true},
      {"", true, false, 0.0f, true},
      {"RS_DELETE=1\n", false, true, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + (c.once ? "once" : ""));
    CountingTrack* track = Ship_Track(std::string("[0\\STATE1]\nTYPE=anim\nANIM=IDLE\nNEXT=2\nLINK=3\n") + c.flags +
                                      "[0\\STATE2]\nTYPE=anim\nANIM=WALK\n[0\\STATE3]\nTYPE=link\n");
    track->Activate_State(1);
    RenderStateHAnimClass* state = Anim_State(track, 1);
    if (c.once) track->Activate_Next_Once(1);
    state->Get_Combo_Data().Frame = 28.0f;
    state->Update(track, 0.2f);
    EXPECT_NEAR(state->Get_Last_Overshoot(), overshoot, 1e-6f);
    EXPECT_EQ(state->Is_Enabled(), c.enabled);
    EXPECT_EQ(track->Is_State_Enabled(3), c.enabled) << "the link chain goes with the state";
    EXPECT_FLOAT_EQ(state->Peek_Combo_Data().Frame, c.frame);
    EXPECT_FLOAT_EQ(state->Peek_Combo_Data().PrevFrame, 28.0f);
    EXPECT_EQ(track->Is_State_Enabled(2), c.next_on);
    if (c.next_on) {
      EXPECT_NEAR(Anim_State(track, 2)->Peek_Combo_Data().Frame, 15.0f * overshoot, 1e-5f) << "started at the overshoot";
    }
    if (c.once) {
      // Used up: the next end loops.
      track->Activate_State(1);
      state->Get_Combo_Data().Frame = 28.0f;
      state->Update(track, 0.2f);
      EXPECT_TRUE(state->Is_Enabled());
    }
    Tracks.clear();
  }
}

// A frame rate of 0 cannot pass the end by any time: the overshoot is 0, never infinite.
TEST_F(AnimationStates, AnAnimationWithoutFrameRate) {
  CountingTrack* track = Ship_Track("[0\\STATE1]\nTYPE=anim\nANIM=STILL\nRS_ACTIVATE_NEXT=1\nNEXT=2\n"
                                    "[0\\STATE2]\nTYPE=anim\nANIM=IDLE\n");
  track->Activate_State(1);
  RenderStateHAnimClass* state = Anim_State(track, 1);
  state->Get_Combo_Data().Frame = 29.0f;
  state->Update(track, 0.1f);
  EXPECT_EQ(state->Get_Last_Overshoot(), 0.0f);
  EXPECT_TRUE(track->Is_State_Enabled(2));
  EXPECT_TRUE(std::isfinite(Anim_State(track, 2)->Peek_Combo_Data().Frame));
  EXPECT_EQ(Anim_State(track, 2)->Peek_Combo_Data().Frame, 0.0f);
}

TEST_F(AnimationStates, FadesRunOnTheEngineClock) {
  CountingTrack* track = Ship_Track("[0\\STATE1]\nTYPE=anim\nANIM=IDLE\nLINK=2\n[0\\STATE2]\nTYPE=link\n");
  track->Activate_State(1);
  RenderStateHAnimClass* state = Anim_State(track, 1);
  EXPECT_EQ(state->Get_Fade_Weight(), -1.0f);
  track->Fade_Out_State(1, 500.0f);
  EXPECT_EQ(state->Get_Fade_Weight(), 1.0f);
  EXPECT_FLOAT_EQ(state->Get_Fade_Rate(), -1.0f / 500.0f);
  Frame(track, 100);
  EXPECT_FLOAT_EQ(state->Get_Fade_Weight(), 0.8f);
  // A fade started during another keeps the weight and changes the rate.
  track->Activate_State_Fade_In(1, 1000.0f);
  EXPECT_FLOAT_EQ(state->Get_Fade_Weight(), 0.8f);
  EXPECT_FLOAT_EQ(state->Get_Fade_Rate(), 0.001f);
  track->Fade_Out_State(1, 500.0f);
  for (int i = 0; i < 3; ++i) Frame(track, 100);
  EXPECT_TRUE(state->Is_Enabled());
  EXPECT_NEAR(state->Get_Fade_Weight(), 0.2f, 1e-5f);
  Frame(track, 100);
  Frame(track, 100);
  EXPECT_FALSE(state->Is_Enabled()) << "faded out, with its chain";
  EXPECT_FALSE(track->Is_State_Enabled(2));

  // A fade-in over almost no time is full after one millisecond.
  track->Activate_State_Fade_In(1, 0.00005f);
  EXPECT_EQ(state->Get_Fade_Weight(), 0.0f);
  EXPECT_EQ(state->Get_Fade_Rate(), 1.0f);
  Frame(track, 1);
  EXPECT_EQ(state->Get_Fade_Weight(), 1.0f);
}

// Two animation states blend half and half; the blend is built again only when the set of states
// changes, and without any the model has none.
TEST_F(AnimationStates, ActiveAnimationsAreBlended) {
  CountingTrack* track = Ship_Track("[0\\STATE1]\nTYPE=anim\nANIM=IDLE\n[0\\STATE2]\nTYPE=anim\nANIM=WALK\n");
  Frame(track, 10);
  EXPECT_EQ(track->Peek_Anim_Combo(), nullptr);
  track->Activate_State(1);
  track->Activate_State(2);
  EXPECT_EQ(track->Get_Track_Flags() & RST_COMBO_CURRENT, 0);
  Frame(track, 100);
  HAnimComboClass* combo = track->Peek_Anim_Combo();
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->Get_Num_Anims(), 2);
  EXPECT_EQ(combo->Peek_Entry(0), &Anim_State(track, 1)->Peek_Combo_Data());
  EXPECT_FLOAT_EQ(combo->Get_Weight(0), 0.5f);
  EXPECT_FLOAT_EQ(combo->Get_Weight(1), 0.5f);
  EXPECT_NE(track->Get_Track_Flags() & RST_COMBO_CURRENT, 0);
  // In between the states advance their entries in place, and the weights stay at a sum of 1.
  Frame(track, 100);
  EXPECT_EQ(track->Peek_Anim_Combo(), combo);
  EXPECT_FLOAT_EQ(combo->Get_Frame(0), 3.0f);
  EXPECT_FLOAT_EQ(combo->Get_Weight(0) + combo->Get_Weight(1), 1.0f);
  track->Deactivate_State(1);
  Frame(track, 100);
  ASSERT_EQ(track->Peek_Anim_Combo()->Get_Num_Anims(), 1);
  track->Deactivate_State(2);
  Frame(track, 100);
  EXPECT_EQ(track->Peek_Anim_Combo(), nullptr);
}

TEST_F(AnimationStates, PivotMapsWeighBonesByName) {
  CountingTrack* track = Ship_Track(
      "[0\\STATE1]\nTYPE=anim\nANIM=IDLE\n"
      "[0\\STATE1\\PIVOTMAP0]\nBONE=TURRET\nWEIGHT=0.25\n"
      "[0\\STATE1\\PIVOTMAP1]\nWEIGHT=0.5\n"
      "[0\\STATE1\\PIVOTMAP2]\nBONE=HULL\n");
  track->Activate_State(1);
  const PivotWeightMapClass* map = Anim_State(track, 1)->Peek_Combo_Data().Peek_Pivot_Weights();
  ASSERT_NE(map, nullptr);
  const HTreeClass* tree = track->Peek_Wrapped_Object()->Get_HTree();
  EXPECT_EQ(map->Count(), tree->Num_Pivots());
  EXPECT_EQ(map->Get(tree->Get_Bone_Index("TURRET")), 0.25f);
  EXPECT_EQ(map->Get(tree->Get_Bone_Index("HULL")), 0.0f);
  EXPECT_EQ(map->Get(0), 1.0f);
}

// With RS_DELETE the hand-over is passed along NEXT, and a cycle of such states ends.
TEST_F(AnimationStates, ActivateNextOnceIsPassedOnByDeletingStates) {
  CountingTrack* track = Ship_Track(
      "[0\\STATE1]\nTYPE=anim\nANIM=IDLE\nRS_DELETE=1\nNEXT=2\n"
      "[0\\STATE2]\nTYPE=anim\nANIM=WALK\n"
      "[0\\STATE3]\nTYPE=anim\nANIM=IDLE\nRS_DELETE=1\nNEXT=4\n"
      "[0\\STATE4]\nTYPE=anim\nANIM=IDLE\nRS_DELETE=1\nNEXT=3\n"
      "[0\\STATE5]\nTYPE=anim\nANIM=IDLE\nRS_DELETE=1\nNEXT=9\n");
  track->Activate_Next_Once(1);
  EXPECT_EQ(track->Get_Render_State_List().Find_State(1)->Get_Flags() & RS_ACTIVATE_NEXT_ONCE, 0u);
  EXPECT_NE(track->Get_Render_State_List().Find_State(2)->Get_Flags() & RS_ACTIVATE_NEXT_ONCE, 0u);
  track->Activate_Next_Once(3);
  EXPECT_EQ(track->Get_Render_State_List().Find_State(4)->Get_Flags() & RS_ACTIVATE_NEXT_ONCE, 0u);
  ReportCapture reports;
  track->Activate_Next_Once(5);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: NextRenderState"));
}
