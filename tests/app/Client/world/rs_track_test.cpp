// Render-state tracks: chains and their limit, starting states, the primary state and the wrapped
// object, the transform, sharing of objects between tracks, durations, bone paths, link and message
// states, the projector scene's objects and the interface meshes' track objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/ui_mesh.h"
#include "app/Client/world/rs_robj.h"
#include "app/Client/world/rs_track.h"
#include "engine/core/rinfo.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "rs_fixtures.h"

using rstest::Active_Ids;
using rstest::CountingTrack;
using rstest::WorldTest;

namespace {

// SHIP01 has the two parts HULL and TURRET, SHIP02 only HULL, and POD has CASE. The bone tests
// need TURRET in SHIP01 and CASE in POD, so keep those names when changing the models.
class RenderStateTracks : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write_Model("SHIP01", {"HULL", "TURRET"});
    Write_Model("SHIP02", {"HULL"});
    Write_Model("POD", {"CASE"});
  }
};

// A chain of link states 0 -> 1 -> ... -> count-1 in list 0.
std::string Link_Chain(int count, int last_link) {
  std::string text;
  // The last state gets last_link instead of a following id: -1 ends the chain, 0 closes it into a
  // cycle, and an id at or past count names no state. Link_Chain(3, -1) gives the links 1, 2 and
  // -1.
  for (int i = 0; i < count; ++i)
    text += "[0\\STATE" + std::to_string(i) + "]\nTYPE=link\nLINK=" + std::to_string(i + 1 < count ? i + 1 : last_link) + "\n";
  return text;
}

// Asks only for the ids 0 to count-1, so the caller has to pass the number of states the table was
// built with.
int Enabled_Count(RenderStateTrackClass* track, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += track->Is_State_Enabled(i) ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(RenderStateTracks, ChainsStopAfterFiftyOneStates) {
  struct Case {
    const char* what;
    int count;
    int last_link;
    int enabled;
  } cases[] = {
      {"a chain of 60", 60, -1, 51},
      {"a chain of 3", 3, -1, 3},
      {"a cycle of 2", 2, 0, 2},
      {"a link naming no state", 2, 99, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load_Table(Link_Chain(c.count, c.last_link));
    CountingTrack* track = Track();
    track->Activate_State(0);
    EXPECT_EQ(Enabled_Count(track, c.count), c.enabled);
    // The limit of 51 covers ids 0 to 50, which makes 51 the first id the walk does not reach.
    if (c.count == 60) {
      EXPECT_FALSE(track->Is_State_Enabled(51));
    }
    // Switching off walks the links just as switching on does, under the same limit, so nothing
    // the first walk turned on may stay on.
    track->Deactivate_State(0);
    EXPECT_EQ(Enabled_Count(track, c.count), 0);
    // Drops the track before the next pass loads another table, so that each case starts with a
    // track over its own list.
    Tracks.clear();
  }
  // A cycle of message states: every step of the 51 sends its message.
  Load_Table("[0\\STATE0]\nTYPE=message\nMESSAGE=5\nLINK=1\n[0\\STATE1]\nTYPE=message\nMESSAGE=6\nLINK=0\n");
  CountingTrack* track = Track();
  track->Activate_State(0);
  ASSERT_EQ(track->Messages.size(), 51u);
  EXPECT_EQ(track->Messages[0], 5);
  // Even steps are at state 0 and odd ones at state 1. Index 50 is even, so the 51st and last
  // message is a 5 again.
  EXPECT_EQ(track->Messages[50], 5);
  EXPECT_EQ(Active_Ids(track), std::vector<int>{}) << "message states never count as active";
  track->Activate_State(0);
  // 51 from the first walk and 51 from the second. A state that counted as active would have been
  // passed over the second time.
  EXPECT_EQ(track->Messages.size(), 102u) << "and so send again each time";
}

TEST_F(RenderStateTracks, StartingStatesAndThePrimaryState) {
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
      "[0\\STATE1]\nTYPE=object\nOBJECT=SHIP02\nFILE=SHIP02.Q3D\n"
      "[0\\STATE2]\nTYPE=link\nLINK=0\nRS_STARTS_ENABLED=1\n");
  CountingTrack* track = Track();
  EXPECT_EQ(track->Class_ID(), 0x10001);
  RenderObjClass* ship1 = track->Peek_Wrapped_Object();
  ASSERT_NE(ship1, nullptr);
  EXPECT_STREQ(track->Get_Name(), "SHIP01");
  EXPECT_EQ(ship1->Get_Container(), track);
  EXPECT_FALSE(ship1->Is_Hidden());
  // The order of the active states matters here, not only which ones are on, which is why the ids
  // are not sorted for the comparison.
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{2, 0})) << "the link came first in the chain";

  // The primary state's own id shows its object and changes nothing else.
  ship1->Set_Hidden(true);
  track->Activate_State(0);
  EXPECT_FALSE(ship1->Is_Hidden());
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{2, 0}));

  // Another object state takes over; the first is switched off and hidden.
  track->Activate_State(1);
  RenderObjClass* ship2 = track->Peek_Wrapped_Object();
  ASSERT_NE(ship2, nullptr);
  EXPECT_STREQ(track->Get_Name(), "SHIP02");
  EXPECT_TRUE(ship1->Is_Hidden());
  // The object that was replaced is let go by the track but still exists, because its state keeps
  // holding it. That is why the pointer ship1 can still be used here and below.
  EXPECT_EQ(ship1->Get_Container(), nullptr);
  EXPECT_FALSE(track->Is_State_Enabled(0));
  // The link state 2 stays on although the state it points at was switched off when state 1 took
  // over. Only the primary state is exchanged.
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{2, 1}));

  // A chain that passes the primary state again leaves it shown and enabled.
  track->Activate_State(0);
  // Coming back to state 0 brings the same object, not a new one.
  EXPECT_EQ(track->Peek_Wrapped_Object(), ship1);
  // Starts at the track's own copy of state 2, whose link leads to state 0, already the primary
  // state.
  track->Activate_Chain(track->Get_Render_State_List().Find_Instanced_State(2), RS_CHAIN_LIMIT);
  EXPECT_FALSE(ship1->Is_Hidden());
  EXPECT_TRUE(track->Is_State_Enabled(0));

  // A clone is a new track over the same prototype list, with its own starting states.
  RenderObjClass* clone = track->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Class_ID(), 0x10001);
  EXPECT_STREQ(clone->Get_Name(), "SHIP01");
  // State 0 does not share its object, so the clone has to create one of its own.
  EXPECT_NE(static_cast<RenderStateTrackClass*>(clone)->Peek_Wrapped_Object(), ship1);
  // The clone comes with a reference for the caller and was not made through Track(), so it is
  // released by hand.
  clone->Release_Ref();
}

TEST_F(RenderStateTracks, IdsTheListDoesNotHoldDoNothing) {
  Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\n[0\\STATE1]\nTYPE=link\nLINK=0\n");
  CountingTrack* track = Track();
  // One id below and one above the two that the list holds, 0 and 1.
  for (int id : {-1, 5}) {
    track->Activate_State(id);
    track->Deactivate_State(id);
    track->Restart_State(id, 0);
    track->Activate_Next_Once(id);
    track->Fade_Out_State(id, 10.0f);
    track->Activate_State_Fade_In(id, 10.0f);
    EXPECT_FALSE(track->Is_State_Enabled(id));
  }
  // No state starts enabled and none of the calls above hit one, so the track wraps nothing. The
  // calls that follow show what it answers in that condition.
  EXPECT_EQ(track->Peek_Wrapped_Object(), nullptr);
  ReportCapture reports;
  const SphereClass& sphere = track->Get_Bounding_Sphere();
  EXPECT_EQ(sphere.Radius, 0.0f);
  EXPECT_TRUE(reports.Has("ERROR: !primary"));
  EXPECT_STREQ(track->Get_Name(), "UNNAMED");
  // Without an object the cost is tiny but not zero.
  EXPECT_EQ(track->Get_Cost(), 1.0e-7f);

  // A state never used is not copied by a fade-in; a restart of a state that is off only restarts it.
  track->Activate_State_Fade_In(1, 10.0f);
  // A track makes its own copy of a prototype state only when the state is first used. Until then
  // the lookup gives null, so callers have to check it.
  EXPECT_EQ(track->Get_Render_State_List().Find_Instanced_State(1), nullptr);
  track->Restart_State(1, 0);
  // A restart does make the copy, but it enables neither the state nor state 0, to which it links.
  ASSERT_NE(track->Get_Render_State_List().Find_Instanced_State(1), nullptr);
  EXPECT_FALSE(track->Is_State_Enabled(1));
  EXPECT_FALSE(track->Is_State_Enabled(0));
}

TEST_F(RenderStateTracks, TheTransformIsPushedWhenDirtyOrShared) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared object" : "own object");
    Load_Table(std::string("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n") +
               (shared ? "RS_INSTANCE_DATA=1\n" : ""));
    CountingTrack* track = Track();
    RenderObjClass* ship = track->Peek_Wrapped_Object();
    ASSERT_NE(ship, nullptr);
    Matrix3x4 place;
    place.Set_Translation(Vector3(1, 2, 3));
    track->Set_Transform(place);
    EXPECT_EQ(ship->Peek_Transform().Get_Translation(), Vector3(1, 2, 3));
    // Pushing the transform to the object clears the dirty mark. The refresh further down
    // therefore finds a clean track.
    EXPECT_FALSE(track->Is_Transform_Dirty());
    // Another track moving the same object.
    Matrix3x4 elsewhere;
    elsewhere.Set_Translation(Vector3(9, 9, 9));
    ship->Set_Transform(elsewhere);
    // A clean track leaves its own object where it is, at 9,9,9. A shared object is placed again
    // even so, since another track may have moved it in the meantime, and it returns to 1,2,3.
    track->Refresh_Transform();
    EXPECT_EQ(ship->Peek_Transform().Get_Translation(), shared ? Vector3(1, 2, 3) : Vector3(9, 9, 9));
    track->Set_Position(Vector3(4, 5, 6));
    // A real move marks the track dirty, so the position arrives in both cases.
    EXPECT_EQ(ship->Peek_Transform().Get_Translation(), Vector3(4, 5, 6));
    Tracks.clear();
  }
}

// Two tracks over one list show two objects unless the state shares its object.
TEST_F(RenderStateTracks, ObjectsAreSharedOnlyWithInstanceData) {
  struct Case {
    const char* flags;
    bool same;
  } cases[] = {{"", false}, {"RS_PRECACHED=1\n", false}, {"RS_INSTANCE_DATA=1\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Load_Table(std::string("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n") + c.flags);
    CountingTrack* a = Track();
    CountingTrack* b = Track();
    // The third track checks that sharing, or the lack of it, holds beyond the first pair. An
    // object given away once must not turn up again for a later track.
    CountingTrack* c3 = Track();
    ASSERT_NE(a->Peek_Wrapped_Object(), nullptr);
    ASSERT_NE(b->Peek_Wrapped_Object(), nullptr);
    EXPECT_EQ(a->Peek_Wrapped_Object() == b->Peek_Wrapped_Object(), c.same);
    EXPECT_EQ(b->Peek_Wrapped_Object() == c3->Peek_Wrapped_Object(), c.same);
    auto* prototype = static_cast<RenderStateRObjClass*>(Table->Get(0)->Find_State(0));
    // An unshared object belongs to the track's copy of the state, so the prototype in the table
    // must not hold it as well.
    if (!c.same) {
      EXPECT_NE(prototype->Peek_Held_Object(), a->Peek_Wrapped_Object());
    }
    Tracks.clear();
  }
}

TEST_F(RenderStateTracks, DurationsEndObjectStates) {
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nDURATION=2.0\nRS_DEACTIVATE=1\nLINK=3\n"
      "[0\\STATE1]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nDURATION=1.0\nRS_ACTIVATE_NEXT=1\nRS_DEACTIVATE=1\n"
      "NEXT=2\n"
      "[0\\STATE2]\nTYPE=object\nOBJECT=SHIP02\nFILE=SHIP02.Q3D\nDURATION=0.5\nRS_ACTIVATE_NEXT=1\n"
      "[0\\STATE3]\nTYPE=link\n");
  CountingTrack* track = Track();
  track->Activate_State(0);
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{0, 3}));
  // Four frames of 500 ms make exactly 2.0 s. A state ends only when its time is greater than its
  // duration, so the extra 100 ms below is what ends it.
  for (int i = 0; i < 4; ++i) Frame(track, 500);
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{0, 3})) << "2.0 s is not past 2.0 s";
  Frame(track, 100);
  EXPECT_EQ(Active_Ids(track), std::vector<int>{}) << "the state and its link chain";

  track->Activate_State(1);
  // Two frames of 600 ms make 1.2 s, past the 1.0 s of state 1. Its flags then switch on state 2,
  // named by NEXT, and switch state 1 itself off.
  Frame(track, 600);
  Frame(track, 600);
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{2}));
  EXPECT_STREQ(track->Get_Name(), "SHIP02");
  // RS_ACTIVATE_NEXT alone never ends a render-object state.
  for (int i = 0; i < 5; ++i) Frame(track, 500);
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(static_cast<RenderStateRObjClass*>(track->Get_Render_State_List().Find_Instanced_State(2))
                      ->Get_Elapsed(),
                  2.5f);
}

TEST_F(RenderStateTracks, AHiddenObjectIsNeitherUpdatedNorDrawn) {
  // State 1 names no model and serves as a clock: its elapsed time tells whether an update reached
  // the states.
  Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
             "[0\\STATE1]\nTYPE=bone\nDURATION=10\nRS_STOP=1\n");
  ReportCapture reports;
  CountingTrack* track = Track();
  track->Activate_State(1);
  track->Peek_Wrapped_Object()->Set_Hidden(true);
  // With the wrapped object hidden the update gives up and returns false, so no state gets any
  // time.
  EXPECT_FALSE(track->Update_States());
  Frame(track, 100);
  auto* bone = static_cast<RenderStateRObjClass*>(track->Get_Render_State_List().Find_Instanced_State(1));
  EXPECT_EQ(bone->Get_Elapsed(), 0.0f);
  track->Peek_Wrapped_Object()->Set_Hidden(false);
  Frame(track, 100);
  // Only the 100 ms frame after showing the object counts. The time that passed while it was
  // hidden is not made up.
  EXPECT_FLOAT_EQ(bone->Get_Elapsed(), 0.1f);
}

// Bone states hang their models on a path of the wrapped object and take them off again; a new
// primary object receives them.
TEST_F(RenderStateTracks, BoneStatesFollowTheirPath) {
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
      "[0\\STATE1]\nTYPE=bone\nOBJECT=POD\nFILE=POD.Q3D\nBONE=TURRET\nMESSAGE=3\n"
      "[0\\STATE2]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\n");
  CountingTrack* track = Track();
  RenderObjClass* ship = track->Peek_Wrapped_Object();
  const int turret = ship->Get_Bone_Index("TURRET");
  // Index 0 is the root and also the answer for a bone that is missing, so only a greater index
  // proves that TURRET was found.
  ASSERT_GT(turret, 0);
  // The checks compare with this count instead of a fixed number, so they do not depend on what
  // the model already has on the bone.
  const int before = ship->Get_Num_Sub_Objects_On_Bone(turret);
  track->Activate_State(1);
  auto* bone = static_cast<RenderStateBoneClass*>(track->Get_Render_State_List().Find_Instanced_State(1));
  // The bone state goes on holding its model while it is off, which lets the pointer be checked
  // after the deactivation at the end.
  RenderObjClass* pod = bone->Peek_Held_Object();
  ASSERT_NE(pod, nullptr);
  EXPECT_EQ(ship->Get_Num_Sub_Objects_On_Bone(turret), before + 1);
  EXPECT_NE(pod->Get_Container(), nullptr);
  EXPECT_FALSE(pod->Is_Hidden());

  // Another primary object: the pod moves over to it.
  track->Activate_State(2);
  RenderObjClass* other = track->Peek_Wrapped_Object();
  ASSERT_NE(other, ship);
  // Both counts are needed: one shows that the pod left the old ship, the other that it arrived on
  // the new one.
  EXPECT_EQ(ship->Get_Num_Sub_Objects_On_Bone(turret), before);
  EXPECT_EQ(other->Get_Num_Sub_Objects_On_Bone(turret), before + 1);

  // Switching off has to find the pod on the present primary object, not on the one it was first
  // attached to. It also hides the pod.
  track->Deactivate_State(1);
  EXPECT_EQ(other->Get_Num_Sub_Objects_On_Bone(turret), before);
  EXPECT_EQ(pod->Get_Container(), nullptr);
  EXPECT_TRUE(pod->Is_Hidden());
}

TEST_F(RenderStateTracks, BonePathsThatDoNotLeadAnywhereAttachNothing) {
  Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n");
  CountingTrack* track = Track();
  RenderObjClass* ship = track->Peek_Wrapped_Object();
  Load_Model("POD");
  // The reference that comes with the new object is the test's own. It keeps the pod alive through
  // every attach and detach until the release at the end.
  RenderObjClass* pod = Assets->Create_Render_Obj("POD");
  ASSERT_NE(pod, nullptr);
  ReportCapture reports;
  struct Case {
    std::string path;
    bool attached;
  } cases[] = {
      {"NOSUCH\\TURRET", false},  // the first bone is missing
      {"TURRET\\NOSUCH", false},  // nothing hangs on the first bone
      {"NOSUCH", false},
      {"ROOT", false},  // the root stands for a missing bone
      {std::string(300, 'A'), false},
      {"TURRET", true},
  };
  // The path that succeeds has to come last, because an object that is already held is refused
  // whatever its path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 20));
    // With null as the first argument the path starts at the object the track wraps.
    EXPECT_EQ(track->Attach_To_Bone_Path(nullptr, c.path.c_str(), pod, 0), c.attached);
    EXPECT_EQ(pod->Get_Container() != nullptr, c.attached);
  }
  EXPECT_TRUE(reports.Contains("bone path of 300 characters refused"));
  // Held already, or nothing to hang.
  EXPECT_FALSE(track->Attach_To_Bone_Path(nullptr, "HULL", pod, 0));
  EXPECT_FALSE(track->Attach_To_Bone_Path(nullptr, "HULL", nullptr, 0));
  EXPECT_TRUE(track->Detach_From_Bone_Path(pod, "TURRET"));
  EXPECT_EQ(pod->Get_Container(), nullptr);
  EXPECT_FALSE(track->Detach_From_Bone_Path(pod, "TURRET")) << "not held";

  // A two-part path through a model hanging on a bone.
  RenderObjClass* inner = Assets->Create_Render_Obj("POD");
  // Each further part of a path is looked up in a model hanging on the bone before it. Something
  // with a CASE bone must therefore be on TURRET before the two-part path can work.
  ASSERT_TRUE(track->Attach_To_Bone_Path(nullptr, "TURRET", inner, 0));
  const int on_case = inner->Get_Num_Sub_Objects_On_Bone(inner->Get_Bone_Index("CASE"));
  EXPECT_TRUE(track->Attach_To_Bone_Path(nullptr, "TURRET\\CASE", pod, 0));
  EXPECT_EQ(inner->Get_Num_Sub_Objects_On_Bone(inner->Get_Bone_Index("CASE")), on_case + 1);
  // The pod is taken off before the inner model, since its path leads through that model and would
  // end at TURRET once it was gone.
  EXPECT_TRUE(track->Detach_From_Bone_Path(pod, "TURRET\\CASE"));
  EXPECT_EQ(pod->Get_Container(), nullptr);
  EXPECT_TRUE(track->Detach_From_Bone_Path(inner, "TURRET"));
  // An empty path hangs the object on the model as a plain sub-object.
  const int subs = ship->Get_Num_Sub_Objects();
  EXPECT_TRUE(track->Attach_To_Bone_Path(nullptr, "", pod, 0));
  EXPECT_EQ(ship->Get_Num_Sub_Objects(), subs + 1);
  // Returns false although the object is taken off, as the count on the next line shows. For an
  // empty path the result does not tell whether anything was detached.
  EXPECT_FALSE(track->Detach_From_Bone_Path(pod, ""));
  EXPECT_EQ(ship->Get_Num_Sub_Objects(), subs);
  inner->Release_Ref();
  pod->Release_Ref();
}

TEST_F(RenderStateTracks, LinksAreReAimedAndMessagesSentFromChains) {
  Load_Table(
      "[0\\STATE0]\nTYPE=link\nLINK=1\n"
      "[0\\STATE1]\nTYPE=message\nMESSAGE=77\nLINK=2\n"
      "[0\\STATE2]\nTYPE=link\nLINK=3\n"
      "[0\\STATE3]\nTYPE=link\n"
      "[0\\STATE4]\nTYPE=link\n");
  CountingTrack* track = Track();
  track->Activate_State(0);
  EXPECT_EQ(track->Messages, std::vector<int>{77});
  // The message state 1 passes the chain on to 2 but does not itself appear among the active
  // states.
  EXPECT_EQ(Active_Ids(track), (std::vector<int>{0, 2, 3}));
  track->Deactivate_State(0);
  track->Activate_State(0);
  // The message is sent each time the chain is switched on, and not when it is switched off.
  EXPECT_EQ(track->Messages, (std::vector<int>{77, 77}));

  // Re-aiming state 2 from 3 to 4 while the chain is on: 3 goes off, 4 comes on.
  auto* link = track->Get_Render_State_List().Find_Instanced_State(2);
  // For a link state the second argument of Restart is the id of its new target.
  link->Restart(track, 4);
  EXPECT_FALSE(track->Is_State_Enabled(3));
  EXPECT_TRUE(track->Is_State_Enabled(4));
  link->Restart(track, 4);  // the same id: nothing
  EXPECT_TRUE(track->Is_State_Enabled(4));
  // Through the track: a restart switches the state and its chain off, re-aims it and on again.
  track->Restart_State(2, 3);
  EXPECT_TRUE(track->Is_State_Enabled(2));
  EXPECT_TRUE(track->Is_State_Enabled(3));
  // State 4 goes off with the chain of state 2, because it is what that state points at when the
  // restart begins.
  EXPECT_FALSE(track->Is_State_Enabled(4));
}

TEST_F(RenderStateTracks, LinkStatesShowTheObjectTheyPointAtAndCyclesEnd) {
  Load_Table(
      "[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\n"
      "[0\\STATE1]\nTYPE=link\nLINK=0\n"
      "[0\\STATE2]\nTYPE=link\nLINK=3\n"
      "[0\\STATE3]\nTYPE=link\nLINK=2\n");
  CountingTrack* track = Track();
  track->Activate_State(1);
  RenderStateClass* one = track->Get_Render_State_List().Find_Instanced_State(1);
  // A link state has no object of its own and answers with that of the state it points at.
  EXPECT_EQ(one->Peek_Render_Object(), track->Peek_Wrapped_Object());
  track->Activate_State(2);
  // States 2 and 3 point at each other. The search for an object has to give up with null here and
  // must not go round forever.
  EXPECT_EQ(track->Get_Render_State_List().Find_Instanced_State(2)->Peek_Render_Object(), nullptr);
}

TEST_F(RenderStateTracks, ProjectorObjectsComeFromTheWorldSceneHooks) {
  Load_Table("[0]\nRST_PROJECTION_TARGET=1\n[0\\STATE0]\nTYPE=object\nOBJECT=NULL\nRS_STARTS_ENABLED=1\n");
  CountingTrack* track = Track();
  // The table sets only the projection flag. The culling flag comes with it, because a target
  // needs a cull object.
  EXPECT_EQ(track->Get_Track_Flags() & (RST_PROJECTION_TARGET | RST_USE_CULLING), RST_PROJECTION_TARGET | RST_USE_CULLING);
  // Without the hooks: a plain cull object, no shadow source, no target.
  {
    ReportCapture reports;
    // The cull object has to exist before the target is made. In the wrong order the call reports
    // and creates nothing.
    track->Create_Projection_Target(nullptr);
    EXPECT_TRUE(reports.Has("ASSERTION FAILED: CullingObject != 0"));
  }
  track->Create_Culling_Object();
  TrackCullObjectClass* cull = track->Peek_Culling_Object();
  ASSERT_NE(cull, nullptr);
  EXPECT_EQ(cull->Peek_Track(), track);
  EXPECT_EQ(cull->Peek_Target(), nullptr);
  track->Create_Culling_Object();
  EXPECT_EQ(track->Peek_Culling_Object(), cull) << "only one";
  track->Create_Shadow_Source(nullptr, nullptr);
  EXPECT_EQ(track->Peek_Shadow_Source(), nullptr);

  struct Shadow : TrackShadowSourceClass {
    void Update() override { ++Updates; }
    int Updates = 0;
  };
  struct Target : TrackProjectionTargetClass {
    void Pre_Render(RenderContextClass&) override { ++Pre; }
    void Post_Render(RenderContextClass&) override { ++Post; }
    int Pre = 0, Post = 0;
  };
  // Static, so that the lambdas below can reach them without a capture.
  static Shadow* made_shadow;
  static Target* made_target;
  RenderStateTrackHooks hooks;
  hooks.Create_Shadow_Source = [](RenderStateTrackClass*, ProjectionDefClass*, ProjectorManagerClass*) -> TrackShadowSourceClass* {
    return made_shadow = new Shadow;
  };
  hooks.Create_Projection_Target = [](RenderStateTrackClass*, TrackCullObjectClass* cull,
                                      ProjectorManagerClass*) -> TrackProjectionTargetClass* {
    made_target = new Target;
    // The hook itself ties the target to the cull object. The check of Peek_Target further down
    // depends on this line.
    cull->Set_Target(made_target);
    return made_target;
  };
  Set_Render_State_Track_Hooks(hooks);
  track->Create_Shadow_Source(nullptr, nullptr);
  track->Create_Projection_Target(nullptr);
  // The hooks are set for all tracks, so they are emptied as soon as both objects exist and before
  // a failing check could leave the test.
  Set_Render_State_Track_Hooks(RenderStateTrackHooks{});
  ASSERT_EQ(track->Peek_Shadow_Source(), made_shadow);
  ASSERT_EQ(track->Peek_Projection_Target(), made_target);
  EXPECT_EQ(cull->Peek_Target(), made_target);

  // A move updates the shadow and the cull box; drawing wraps the object in the target's steps.
  track->Set_Position(Vector3(10, 0, 0));
  EXPECT_EQ(made_shadow->Updates, 1);
  EXPECT_EQ(cull->Get_Cull_Box().Center, track->Get_Bounding_Box().Center);
  CameraClass* camera = new CameraClass;
  {
    // The context was built on the camera, so the inner block ends it before the camera is
    // released.
    RenderContextClass context(*camera);
    track->Render(context);
  }
  EXPECT_EQ(made_target->Pre, 1);
  EXPECT_EQ(made_target->Post, 1);
  camera->Release_Ref();
}

// Tracks in a scene are updated every frame and take their object along.
TEST_F(RenderStateTracks, AScenePassesOnToTheWrappedObject) {
  Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n");
  CountingTrack* track = Track();
  auto* scene = new SceneClass;
  scene->Add_Render_Object(track);
  EXPECT_EQ(track->Peek_Wrapped_Object()->Peek_Scene(), scene);
  // Entering the scene also puts the track on the update list. Without that its states would get
  // no time.
  EXPECT_FALSE(scene->Peek_Update_List().Is_Empty());
  int data = 0;
  // The user data is handed down to the wrapped object, so code that finds the inner object gets
  // the same data as from the track.
  track->Set_User_Data(&data, true);
  EXPECT_EQ(track->Peek_Wrapped_Object()->Get_User_Data(), &data);
  scene->Remove_Render_Object(track);
  EXPECT_EQ(track->Peek_Wrapped_Object()->Peek_Scene(), nullptr);
  EXPECT_TRUE(scene->Peek_Update_List().Is_Empty());
  scene->Release_Ref();
}

// The interface meshes' track objects, through the hook the client's install fills.
TEST_F(RenderStateTracks, InterfaceMeshesGetTrackObjects) {
  ASSERT_EQ(Get_UI_Mesh_Hooks().Create_Track_Object, &Create_Track_Object);
  // Static, so that the hook's lambda can hand out the table without a capture.
  static RenderStateListTableClass* client_table;
  RenderStateListTableClass table;
  client_table = &table;
  // A stand-in client whose table the test hands out; without a lookup no client has a table.
  Set_Render_State_Table_Hooks(RenderStateTableHooks{});
  int client = 0;
  // A non-null mark that is never dereferenced. The null found after the failed call then proves
  // that the function wrote its output.
  RenderObjClass* object = reinterpret_cast<RenderObjClass*>(1);
  EXPECT_EQ(Create_Track_Object(&client, "SHIP01", &object), 1) << "no client table yet";
  EXPECT_EQ(object, nullptr);

  RenderStateTableHooks hooks;
  hooks.Get_Client_Table = [](void*) { return client_table; };
  Set_Render_State_Table_Hooks(hooks);
  // Returns 0 for success and 1 for failure. Nothing was loaded into the table, so the list for
  // SHIP01 is made on demand, with a state 0 that is on from the start.
  ASSERT_EQ(Create_Track_Object(&client, "SHIP01", &object), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Class_ID(), 0x10001);
  EXPECT_STREQ(object->Get_Name(), "SHIP01");
  EXPECT_TRUE(static_cast<RenderStateTrackClass*>(object)->Is_State_Enabled(0));
  object->Release_Ref();
  // The lambda ignores its argument and would give a table for null too, so it is
  // Create_Track_Object that refuses a null client.
  EXPECT_EQ(Create_Track_Object(nullptr, "SHIP01", &object), 1);

  {
    UIMeshClass mesh("SHIP02", &client);
    ASSERT_NE(mesh.Peek_Render_Obj(), nullptr);
    EXPECT_EQ(mesh.Peek_Render_Obj()->Class_ID(), 0x10001);
    EXPECT_STREQ(mesh.Peek_Render_Obj()->Get_Name(), "SHIP02");
  }
  // One list each for SHIP01 and SHIP02; the refused call added none.
  EXPECT_EQ(table.Get_Capacity(), 2);
  // The table is local to this test, so the hook that hands it out must not outlive it.
  Set_Render_State_Table_Hooks(RenderStateTableHooks{});
}
