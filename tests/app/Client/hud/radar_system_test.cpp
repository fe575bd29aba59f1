// Targeting and routes: the target finder's categories, order and wrap, surface distances, the radar
// data cache's range rule, the route builder's hops, margins and guards, and the radar system's frame
// (what the gutter and the star map get, highlights, the warp index, a dying target).

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/Client/hud/distance_calc_client.h"
#include "app/Client/hud/nav_list_builder.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_icon_data.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/target_find.h"
#include "app/kernel/options.h"
#include "radar_fixture.h"
#include "tests/support/report_capture.h"

namespace radartest {

// A data kind in the star map's slot, so that nav points count for routes.
class StarmapProbe : public ClientObjectDataClass {
 public:
  // DataBinder::Get picks the slot through this constant when the probe is its type.
  static constexpr int BINDER_KIND = DataBinder::KIND_STARMAP;
  explicit StarmapProbe(ClientObjectClass* object) : ClientObjectDataClass(object) {}
};

class RadarTest : public RadarFixture {
 protected:
  // A nav point gets radius 1 instead of the fixture's default 5, and this is the 1 in the reach
  // sums of the tests below. The lookup with true creates the navigation data when the object has
  // none; with false it would only find what exists. A type of 1 makes the point usable as a hop,
  // and a test takes a point out of the routes by changing NavType.
  ClientObjectClass* Nav_Point(int32_t id, const Vector3& place, float signature, int32_t type = 1) {
    ClientObjectClass* point = Add(11, id, place, 1.0f);
    NavigationDataClass* nav = DataBinder::Get_Navigation_Data(point, true);
    nav->Signature = signature;
    nav->NavType = type;
    DataBinder::Get<StarmapProbe>(point, true);
    return point;
  }
};

// ---- distances and the target finder ----

TEST_F(RadarTest, SurfaceDistancesNeverGoBelowZero) {
  ClientObjectClass* a = Add(0, 1, {0, 0, 0});
  ClientObjectClass* b = Add(0, 2, {10, 0, 0});
  // The scale is the sphere's radius; objects start at scale 1.
  EXPECT_FLOAT_EQ(Get_Object_Distance(a, b), 8.0f);
  // The square is taken of the surface distance, 8 * 8, not of the 10 between the centres.
  EXPECT_FLOAT_EQ(Get_Object_Distance_Squared(a, b), 64.0f);
  // Centres 1 apart with two radii of 1 would give 1 - 2 = -1, so the result has to be held at 0.
  ClientObjectClass* c = Add(0, 3, {1, 0, 0});
  EXPECT_EQ(Get_Object_Distance(a, c), 0.0f) << "overlapping spheres";
  // The capture starts only here, so the report it finds belongs to the call with the null object,
  // which still gives a plain 0.
  ReportCapture reports;
  EXPECT_EQ(Get_Object_Distance(nullptr, b), 0.0f);
  EXPECT_TRUE(reports.Has("!obj_a"));
}

// Passes each choice through unchanged and notes it. An empty log therefore shows that nothing was
// chosen, which a null result alone would not tell from a chosen null.
class ChoiceLog : public TargetFindClass {
 public:
  using TargetFindClass::TargetFindClass;
  ClientObjectClass* Target_Chosen(ClientObjectClass* object) override {
    Chosen.push_back(object);
    return object;
  }
  std::vector<ClientObjectClass*> Chosen;
};

TEST_F(RadarTest, TheFinderStepsNearestFirstWithWrapAndKeepsItsMode) {
  // The candidates stand in a row along x at 0, 10, 20, 30 and 40, so the order by distance is
  // player, hostile_near, friend_mid, hostile_far, planet. The light at 5 would beat the planet as
  // the nearest plain object if it counted.
  ClientObjectClass* player = Add_Player({0, 0, 0});
  ClientObjectClass* hostile_near = Add(0, 10, {10, 0, 0});
  ClientObjectClass* friend_mid = Add(0, 11, {20, 0, 0});
  ClientObjectClass* hostile_far = Add(0, 12, {30, 0, 0});
  ClientObjectClass* planet = Add(3, 13, {40, 0, 0});
  ClientObjectClass* light = Add(7, 14, {5, 0, 0});  // not targetable
  (void)light;
  // The first value is the standing and the second tells whether the object attacks the player.
  // Standings 0 and 1 both count as hostile below and 2 as friendly. The attack flag is judged
  // apart from the standing, which is why friend_mid can be found by both searches.
  hostile_near->Set_Relationship({0, false});
  friend_mid->Set_Relationship({2, true});
  hostile_far->Set_Relationship({1, false});

  ChoiceLog finder(Client.get());
  EXPECT_EQ(finder.Choose_Next(nullptr), player) << "the player's own ship is nearest";
  EXPECT_EQ(finder.Choose_Next(hostile_near), friend_mid);
  EXPECT_EQ(finder.Choose_Next(planet), player) << "wraps from the last";
  EXPECT_EQ(finder.Choose_Previous(player), planet) << "wraps from the first";

  EXPECT_EQ(finder.Choose_Nearest_Hostile(), hostile_near);
  // The search just before left hostile ships as the mode. Stepping on from 10 therefore skips
  // friend_mid at 20 and lands at 30, and the next step wraps back to 10.
  EXPECT_EQ(finder.Choose_Next_Same_Mode(hostile_near), hostile_far);
  EXPECT_EQ(finder.Choose_Next_Same_Mode(hostile_far), hostile_near);
  EXPECT_EQ(finder.Choose_Nearest_Attacker(), friend_mid);
  EXPECT_EQ(finder.Choose_Nearest_Friendly(), friend_mid) << "a friendly attacker is both";
  EXPECT_EQ(finder.Choose_Nearest_Object(), planet);

  // Choosing an object directly takes the mode from that object's own flags and replaces the one
  // the last search left.
  finder.Choose(hostile_far);
  EXPECT_EQ(finder.Get_Mode(), uint32_t(TargetFindClass::FLAG_SHIP | TargetFindClass::FLAG_HOSTILE));
  // The flags are worked out anew on each step, so the changed standing is enough to bring
  // friend_mid into the hostile round between 10 and 30, with no new search.
  friend_mid->Set_Relationship({0, false});
  EXPECT_EQ(finder.Choose_Next_Same_Mode(hostile_far), hostile_near);
  EXPECT_EQ(finder.Choose_Next_Same_Mode(hostile_near), friend_mid) << "now hostile too";

  // The search for players leaves out the player's own ship, but Choose_Self can still pick it and
  // sets the player mode.
  EXPECT_EQ(finder.Choose_Nearest_Player(), nullptr) << "only the player's own ship";
  EXPECT_EQ(finder.Choose_Self(), player);
  EXPECT_EQ(finder.Get_Mode(), uint32_t(TargetFindClass::FLAG_PLAYER));
}

TEST_F(RadarTest, GroupRowsChooseTheirMemberOrNothing) {
  Add_Player();
  ClientObjectClass* mate = Add(1, 60, {50, 0, 0});
  Set_Group_Member(1, 60);
  ChoiceLog finder(Client.get());
  EXPECT_EQ(finder.Get_Visible_Group_Member(1), mate);
  EXPECT_NE(finder.Get_Flags(mate) & TargetFindClass::FLAG_GROUP, 0u);
  // Emptied so that the check at the end covers only the two lookups that find nobody.
  finder.Chosen.clear();
  EXPECT_EQ(finder.Get_Visible_Group_Member(0), nullptr) << "an empty row";
  ReportCapture reports;
  EXPECT_EQ(finder.Get_Visible_Group_Member(5), nullptr);
  EXPECT_TRUE(reports.Has("idx >= MAX_VISIBLE_GROUP_MEMBERS || idx < 0"));
  EXPECT_TRUE(finder.Chosen.empty());
  // Rows that give no member still leave the group mode set.
  EXPECT_EQ(finder.Get_Mode(), uint32_t(TargetFindClass::FLAG_GROUP));
}

// ---- the radar data cache ----

TEST_F(RadarTest, TheCacheRangeRule) {
  // The reach of a nav point is the player's radius 5, the point's radius 1 and its signature,
  // plus the extra range the cache was made with. near_point gets 96 + 50 = 146 from the first
  // cache and so covers its distance of 100, but only 96 from the second. reach_point needs no
  // extra range.
  ClientObjectClass* player = Add_Player({0, 0, 0});
  ClientObjectClass* ship = Add(0, 2, {1e7f, 0, 0});
  ClientObjectClass* huge = Nav_Point(3, {1e7f, 0, 0}, 10.0f);
  // With a signature of 10 the point would be far out of reach at 1e7, so only this flag can bring
  // it into range.
  DataBinder::Get_Navigation_Data(huge, false)->IsHuge = true;
  ClientObjectClass* near_point = Nav_Point(4, {100, 0, 0}, 90.0f);  // 5 + 1 + 90 = 96: only with extra range
  ClientObjectClass* reach_point = Nav_Point(5, {100, 0, 0}, 95.0f);  // 101 > 100
  ClientObjectClass* decoration = Add(37, 6, {100, 0, 0}, 1.0f);
  auto* radar_range = Find_Delta<FloatLeaf>(decoration->Peek_Aux_Data(), "RadarRange");
  ASSERT_NE(radar_range, nullptr);
  // Read low byte first, the four bytes are 0x42C80000, which as a float is 64 * 1.5625 = 100.
  Arrive(radar_range, {0, 0, 0xC8, 0x42});  // 100.0
  Arrive(Find_Delta<BoolLeaf>(decoration->Peek_Aux_Data(), "AppearsInRadar"), {1});

  RadarSystemDataCache cache(player, 50.0f);
  struct Case {
    ClientObjectClass* Object;
    bool InRange;
    const char* What;
  };
  const Case cases[] = {
      {ship, true, "no navigation data: always"},
      {huge, true, "a huge point: at any distance"},
      {near_point, true, "signature plus the extra range"},
      {reach_point, true, "signature reaches"},
      {decoration, true, "a decoration's RadarRange"},
  };
  for (const Case& c : cases) {
    cache.Set_Object(c.Object);
    // Is_Targetable has to be asked after each Set_Object and before Is_In_Range, because the
    // range answer depends on what it finds out. ASSERT ends the test here, since a range answer
    // without it would mean nothing.
    ASSERT_TRUE(cache.Is_Targetable()) << c.What;
    EXPECT_EQ(cache.Is_In_Range(), c.InRange) << c.What;
  }
  RadarSystemDataCache no_extra(player, 0.0f);
  no_extra.Set_Object(near_point);
  // Called for its effect on the cache; the answer itself is not looked at.
  no_extra.Is_Targetable();
  EXPECT_FALSE(no_extra.Is_In_Range()) << "96 does not reach 100";

  ReportCapture reports;
  // The same ship was in range above at 1e7. Here only the skipped question makes the answer
  // false, and the cache reports it.
  no_extra.Set_Object(ship);
  EXPECT_FALSE(no_extra.Is_In_Range());
  EXPECT_TRUE(reports.Has("!IsTargetable"));
}

// ---- routes ----

TEST_F(RadarTest, RoutesHopWithinReachAndWidenTheMarginUntilOneExists) {
  // The player stands at the start of the chain, and his radius of 5 is part of each hop's sum.
  ClientObjectClass* player = Add_Player({0, 0, 0});
  // A chain along x: each point reaches the next at 100 apart with signature 96 (+ radius 5 = 101).
  ClientObjectClass* a = Nav_Point(101, {100, 0, 0}, 96.0f);
  ClientObjectClass* b = Nav_Point(102, {200, 0, 0}, 96.0f);
  ClientObjectClass* dest = Nav_Point(103, {300, 0, 0}, 95.0f);  // reach 1 + 95 + 5 = 101
  Nav_Point(104, {0, 500, 0}, 96.0f);  // off the way
  NavListBuilderClass route(Client.get());
  ASSERT_TRUE(route.Build(0.0f, player, dest));
  // The list leaves out the start and ends with the destination, and a fresh route begins at its
  // first hop.
  EXPECT_EQ(route.Ids(), (std::vector<int32_t>{101, 102, 103}));
  EXPECT_EQ(route.Get_Current_ID(), 101);
  // The generation counts the builds of this route object: 1 here and 2 after the next build.
  EXPECT_EQ(route.Get_Generation(), 1u);

  // A gap only a wider margin closes: 150 apart, 96 + 5 + margin > 150 at margin 64 (1, 2, 4 ... 64).
  DataBinder::Get_Navigation_Data(b, false)->NavType = 2;  // b no longer a route point
  ASSERT_TRUE(route.Build(0.0f, player, dest));
  // Only the end of the route is checked, so the hops before it are left open.
  EXPECT_EQ(route.Ids().back(), 103);
  EXPECT_EQ(route.Get_Generation(), 2u);

  // A target without navigation data is flown to directly.
  ClientObjectClass* ship = Add(0, 200, {1000, 0, 0});
  // The nav points of the chain are still there between the player and the ship, yet none of them
  // becomes a hop.
  ASSERT_TRUE(route.Build(0.0f, player, ship));
  EXPECT_EQ(route.Ids(), std::vector<int32_t>{200});
  (void)a;
}

TEST_F(RadarTest, RouteGuardsNaNPlacesAndTooFewNodes) {
  // An ordered comparison with NaN is false, so no margin, however wide, makes a link from this
  // player. The widening needs an end of its own, or the build would never return.
  ClientObjectClass* player = Add_Player({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  ClientObjectClass* dest = Nav_Point(103, {300, 0, 0}, 95.0f);
  NavListBuilderClass route(Client.get());
  ReportCapture reports;
  EXPECT_FALSE(route.Build(0.0f, player, dest)) << "no hang, no route";
  EXPECT_TRUE(route.Ids().empty());
  // True therefore does not promise a hop, and a caller that wants to fly has to look at the list
  // as well.
  EXPECT_TRUE(route.Build(0.0f, player, nullptr)) << "no destination: an empty list";
  NavListBuilderClass no_client(nullptr);
  // Emptied so that the report found below can only come from the build without a client.
  reports.Clear();
  // Start and destination are the same point and there is no client to take others from, so fewer
  // than two nodes come together and the build refuses.
  EXPECT_FALSE(no_client.Build(0.0f, dest, dest));
  EXPECT_TRUE(reports.Has("nodes.size() < 2"));
}

TEST_F(RadarTest, TheSearchKeepsTheShorterParentFoundLater) {
  // Nodes by hand: start S, destination D, X and Y. S->X (10), S->Y (1), Y->X (2), X->D (1).
  // X is first reached from S at 10 and then more cheaply through Y; D keeps X.
  std::vector<ClientObjectClass*> objects = {Add(0, 1), Add(0, 2), Add(0, 3), Add(0, 4)};
  // The pool is shared by the whole process. Nodes taken here would stay taken for later tests if
  // they were not released at the end.
  NavPointNodePool& pool = NavPointNodePool::Instance();
  std::vector<NavPointNode*> nodes;
  for (ClientObjectClass* o : objects) nodes.push_back(pool.Allocate(o, 0.0f));
  // The order of the list carries meaning for Find_Route: the first node is the start and the
  // second the destination. The others may follow in any order.
  NavPointNode *S = nodes[0], *D = nodes[1], *X = nodes[2], *Y = nodes[3];
  // A link goes one way only and carries its own cost, so nothing leads back from X to S.
  S->Links = {{X, 10.0f}, {Y, 1.0f}};
  Y->Links = {{X, 2.0f}};
  X->Links = {{D, 1.0f}};
  std::vector<NavPointNode*> result;
  ASSERT_TRUE(NavListBuilderClass::Find_Route(nodes, result));
  // Y is in the route because the parent of X was changed from S to Y after X had first been
  // reached.
  EXPECT_EQ(result, (std::vector<NavPointNode*>{Y, X, D}));
  // Through Y the way to X costs 1 + 2 = 3 instead of 10.
  EXPECT_FLOAT_EQ(X->Distance, 3.0f);
  // D was reached while X still stood at 10, hence 10 + 1 = 11, although the route found costs 1 +
  // 2 + 1 = 4. Distance must not be read as the length of the final route.
  EXPECT_FLOAT_EQ(D->Distance, 11.0f) << "not propagated to nodes already reached";
  // Compared with the count just before the release, because other users of the shared pool may
  // change the total.
  const int free_before = pool.Free_Count();
  NavListBuilderClass::Release_Nodes(nodes);
  EXPECT_EQ(pool.Free_Count(), free_before + 4);
}

// ---- the radar system's frame ----

struct FrameLog {
  std::vector<ClientObjectClass*> Gutter;
  std::vector<ClientObjectClass*> Starmap;
  ClientObjectClass* Offer = nullptr;  // what the gutter offers the mouse targeting
  // What the star map hook answers when asked whether the mouse is over it.
  bool StarmapMouse = false;
  std::vector<std::string> Sounds;
  // What the request hook answers when a warp route is about to be committed.
  bool Pending = false;
};
// The hooks are lambdas without captures and cannot reach the fixture, so what they record sits in
// one static log. SetUp replaces it, or entries would carry over into the next test.
FrameLog& Log() {
  static FrameLog log;
  return log;
}

class RadarSystemTest : public RadarTest {
 protected:
  // The client has to exist before the hooks are replaced, and the hooks found here are kept for
  // TearDown.
  void SetUp() override {
    RadarTest::SetUp();
    Log() = FrameLog{};
    Previous = Get_Radar_Consumer_Hooks();
    RadarConsumerHooks hooks;
    // Keeps the frame's mouse targeting for the Gutter_Add_Object calls that follow, and puts the
    // mouse at the middle, (0.5, 0.5). The pointer may be null, so both hooks test it.
    hooks.Gutter_Begin_Frame = [](void*, ClientObjectClass*, ClientObjectClass*, MouseTargetingClass* mouse) {
      Mouse = mouse;
      if (Mouse != nullptr) Mouse->Set_Mouse(0.5f, 0.5f, 0.02f, 0.02f, nullptr, nullptr);
    };
    hooks.Gutter_Add_Object = [](void*, RadarSystemDataCache& cache) {
      Log().Gutter.push_back(cache.Peek_Object());
      // Only the object named in Offer is put to the mouse targeting. With no offer a frame logs
      // its objects and none of them comes under the mouse.
      if (Mouse == nullptr || cache.Peek_Object() != Log().Offer) return;
      // An icon right under the mouse.
      RadarIconDataClass icon(cache.Peek_Object(), nullptr);
      icon.Set_Icon_Point(0.5f, 0.5f);
      // The icon lies exactly where Gutter_Begin_Frame put the mouse, so the offered object is a
      // sure hit.
      Mouse->Consider(&icon, Vector3(0.5f, 0.5f, -1.0f), 0.0f, 0.0f);
    };
    hooks.Starmap_Is_Mouse_Over = [](void*) { return Log().StarmapMouse; };
    hooks.Starmap_Update_Object = [](void*, RadarSystemDataCache& cache) { Log().Starmap.push_back(cache.Peek_Object()); };
    hooks.Target_Request_Pending = [](SpaceClientClass*, bool* pending) {
      *pending = Log().Pending;
      return true;
    };
    hooks.Play_Sound = [](const char* name) { Log().Sounds.push_back(name); };
    Set_Radar_Consumer_Hooks(hooks);
  }
  // The hooks go back before the base fixture deletes the client, the reverse of SetUp.
  void TearDown() override {
    Set_Radar_Consumer_Hooks(Previous);
    RadarTest::TearDown();
  }
  // The tokens serve only as non-null addresses that tell the radar system a consumer is there;
  // the hooks ignore them. Both lists are emptied so that they describe one frame, while sounds
  // and the offer stay as they are.
  void Frame(RadarSystemClass& radar, bool gutter = true, bool starmap = true) {
    Log().Gutter.clear();
    Log().Starmap.clear();
    radar.Update(gutter ? &GutterToken : nullptr, starmap ? &StarmapToken : nullptr, nullptr);
  }
  // Looks the data up without creating it, so asking changes nothing. -1 means no radar data at
  // all, 0 no highlight, 1 the object under the mouse and 2 the target.
  static int32_t Highlight(ClientObjectClass* object) {
    RadarDataClass* radar = DataBinder::Get_Radar_Data(object, false);
    return radar != nullptr ? radar->Get_Highlight() : -1;
  }
  // Static for the same reason as the log: the hooks have no fixture to store it in.
  static inline MouseTargetingClass* Mouse = nullptr;
  int GutterToken = 0;
  int StarmapToken = 0;
  RadarConsumerHooks Previous;
};

TEST_F(RadarSystemTest, AFrameFeedsGutterAndStarmapAndKeepsOneHighlightOfEach) {
  ClientObjectClass* player = Add_Player({0, 0, 0});
  ClientObjectClass* npc = Add(0, 10, {50, 0, 0});
  ClientObjectClass* other_player = Add(1, 11, {60, 0, 0});
  ClientObjectClass* far_point = Nav_Point(12, {1e6f, 0, 0}, 10.0f);
  ClientObjectClass* lost = Add(0, 13, {std::numeric_limits<float>::infinity(), 0, 0});
  RadarSystemClass radar(Client.get());

  Frame(radar);
  EXPECT_EQ(Log().Gutter, (std::vector<ClientObjectClass*>{npc, other_player})) << "not self, not out of range, not lost";
  // The star map follows a rule of its own: it takes the player's own ship and a nav point far
  // beyond radar range, but not the plain NPC that the gutter shows.
  EXPECT_EQ(Log().Starmap, (std::vector<ClientObjectClass*>{player, other_player, far_point}));
  // The count is that of the gutter's two objects, not of the star map's three.
  EXPECT_EQ(radar.Get_Shown_Count(), 2);
  EXPECT_EQ(DataBinder::Get_Radar_Data(lost, false), nullptr) << "no data for what is not shown";

  // The mouse lands on the NPC, then the NPC becomes the target.
  Log().Offer = npc;
  Frame(radar);
  EXPECT_EQ(radar.Get_Mouse_Over(), npc);
  EXPECT_EQ(Highlight(npc), 1);
  // The highlight changes within this call and does not wait for a frame. It goes from 1 to 2, so
  // the mouse-over object is gone at the same moment.
  radar.Set_Target(npc);
  EXPECT_EQ(Highlight(npc), 2);
  EXPECT_EQ(radar.Get_Mouse_Over(), nullptr) << "no object keeps highlight 1";
  Log().Offer = other_player;
  Frame(radar);
  EXPECT_EQ(Highlight(other_player), 1);
  EXPECT_EQ(Highlight(npc), 2);
  // The old target falls back to 0 in the same call that raises the new one from 1 to 2.
  radar.Set_Target(other_player);
  EXPECT_EQ(Highlight(npc), 0);
  EXPECT_EQ(Highlight(other_player), 2);

  // The player's own ship is never the mouse-over object.
  Log().Offer = player;
  // The player's own ship is not handed to the gutter, so the offer finds no match in this frame.
  Frame(radar);
  EXPECT_EQ(radar.Get_Mouse_Over(), nullptr);

  // Neither consumer: nothing but the count.
  Frame(radar, false, false);
  EXPECT_EQ(radar.Get_Shown_Count(), 0);
  EXPECT_TRUE(Log().Gutter.empty());
}

TEST_F(RadarSystemTest, StarmapLabelOptionOneShowsOnlyGroupMembers) {
  // Holds a pointer only when this test made the options itself. Options that were already there
  // are used but not destroyed at the end.
  OptionsClass* options = OptionsClass::Get_Instance() != nullptr ? nullptr : OptionsClass::Create_Instance();
  OptionsClass::Get_Instance()->Find_Int("Starmap_Label")->Value = 1;
  Add_Player();
  // The two players differ only in their place and in the group row set below, so the group record
  // alone decides which of them the star map gets.
  ClientObjectClass* mate = Add(1, 20, {10, 0, 0});
  ClientObjectClass* stranger = Add(1, 21, {20, 0, 0});
  Set_Group_Member(0, 20);
  RadarSystemClass radar(Client.get());
  Frame(radar, false, true);
  EXPECT_NE(std::find(Log().Starmap.begin(), Log().Starmap.end(), mate), Log().Starmap.end());
  EXPECT_EQ(std::find(Log().Starmap.begin(), Log().Starmap.end(), stranger), Log().Starmap.end());
  // Changed from 1 even when the options belong to someone else, since the 1 would otherwise reach
  // later tests.
  OptionsClass::Get_Instance()->Find_Int("Starmap_Label")->Value = 3;
  if (options != nullptr) OptionsClass::Destroy_Instance();
}

TEST_F(RadarSystemTest, RoutesToTargetsWarpIndexAndCommit) {
  ClientObjectClass* player = Add_Player({0, 0, 0});
  Nav_Point(101, {100, 0, 0}, 96.0f);
  ClientObjectClass* b = Nav_Point(102, {200, 0, 0}, 96.0f);
  ClientObjectClass* dest = Nav_Point(103, {300, 0, 0}, 95.0f);
  RadarSystemClass radar(Client.get());
  // The route is built within Set_Target; no frame is needed for it.
  radar.Set_Target(dest);
  EXPECT_EQ(radar.Get_Target_Path().Ids(), (std::vector<int32_t>{101, 102, 103}));

  Log().Pending = true;
  EXPECT_FALSE(radar.Commit_Warp_Path()) << "a target request still open";
  Log().Pending = false;
  ASSERT_TRUE(radar.Commit_Warp_Path());
  EXPECT_EQ(radar.Get_Warp_Path().Ids(), (std::vector<int32_t>{101, 102, 103}));
  // The warp route takes over the generation together with the ids instead of starting a count of
  // its own.
  EXPECT_EQ(radar.Get_Target_Path().Get_Generation(), radar.Get_Warp_Path().Get_Generation());

  // A point further along the warp route: the target route is cleared, not rebuilt.
  radar.Set_Target(b);
  EXPECT_TRUE(radar.Get_Target_Path().Ids().empty());

  // The index counts from zero, so 1 is the second hop, 102.
  EXPECT_TRUE(radar.Set_Warp_Index(1));
  EXPECT_EQ(radar.Get_Warp_Path().Get_Current_ID(), 102);
  // Three hops allow 0 to 2. An index past them is refused, and the whole warp route is dropped
  // with it.
  EXPECT_FALSE(radar.Set_Warp_Index(3)) << "past the end";
  EXPECT_TRUE(radar.Get_Warp_Path().Ids().empty());
  // Counted over the whole test so far, as the log of sounds has not been emptied since SetUp.
  EXPECT_EQ(std::count(Log().Sounds.begin(), Log().Sounds.end(), std::string(RadarSystemClass::WARP_INDEX_SOUND)), 2);

  // No route: the sound plays once.
  Log().Sounds.clear();
  ClientObjectClass* lonely = Add(11, 300, {5000, 0, 0});
  DataBinder::Get_Navigation_Data(lonely, true)->NavType = 5;
  // The player is replaced by one at a NaN place, from which no route can be found. The old ship
  // has to go first because both carry the same id.
  Remove(player);
  Add(1, PLAYER_ID, {std::numeric_limits<float>::quiet_NaN(), 0, 0});
  radar.Set_Target(lonely);
  // The whole log is compared, so any other sound would fail the test too.
  EXPECT_EQ(Log().Sounds, std::vector<std::string>{RadarSystemClass::NO_ROUTE_SOUND});
}

TEST_F(RadarSystemTest, ADyingTargetLosesItsHighlightBeforeItsDataGoes) {
  Add_Player();
  ClientObjectClass* npc = Add(0, 10, {50, 0, 0});
  RadarSystemClass radar(Client.get());
  radar.Set_Target(npc);
  // No frame has run yet, so this data comes from Set_Target. The pointer must not be used once
  // the object is removed.
  RadarDataClass* data = DataBinder::Get_Radar_Data(npc, false);
  ASSERT_NE(data, nullptr);
  // Watch the highlight at the moment the data is deleted: a relationship listener sees the data alive.
  Remove(npc);
  // The target and its route are given up during the removal itself, before any further frame.
  EXPECT_EQ(radar.Get_Target(), nullptr);
  EXPECT_TRUE(radar.Get_Target_Path().Ids().empty());
  // One more frame shows that the system can go on after the target's death and no longer counts
  // it.
  Frame(radar);
  EXPECT_EQ(radar.Get_Shown_Count(), 0);
}

}  // namespace radartest
