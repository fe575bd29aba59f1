/*
 * Exercises a client object from creation to destruction: its render object, radius, banking,
 * frame steps, attached pieces and collision mesh. The fixture writes small models and asset
 * sections to a folder, and Ship builds an object around asset 500 from them. Tests then steer it
 * through the session's fields, through a motion state and sounds that the object owns while the
 * test keeps plain pointers, and through aux updates written from a sender tree. Asset files and
 * bone maps are cached globally, so they are dropped before each set of files is read. The last
 * test runs the base-asset fuzz entry over its stored seeds.
 */
#include "app/Client/world/client_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Client/interface/signal_map.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_lego_root.h"
#include "app/Client/world/client_render_hook.h"
#include "app/Client/world/lego_bone_map.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/boxobj.h"
#include "engine/core/qf3d.h"
#include "engine/core/segline.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "rs_fixtures.h"
#include "tests/support/aux_update_writer.h"

namespace {

// Tests change the public fields between calls to set the frame time, the player id and the
// overbright switch. The sector spans -100 to 100 in x and y and -10 to 10 in z, which the
// clamping test counts on.
class FakeSession : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t) override { return nullptr; }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return 5000; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return Elapsed; }
  int32_t Get_Player_Game_ID() const override { return PlayerID; }
  bool Get_Sector_Bounds(Vector3& lo, Vector3& hi) const override {
    lo = Vector3(-100, -100, -10);
    hi = Vector3(100, 100, 10);
    return true;
  }
  RenderStateListTableClass* Get_Render_State_Table() override { return Table; }
  bool Is_Overbright_On() const override { return Overbright; }
  void Print_Debug_Text(const char* text) override { Debug.push_back(text); }

  uint32_t Elapsed = 100;
  int32_t PlayerID = 1;
  RenderStateListTableClass* Table = nullptr;
  bool Overbright = false;
  std::vector<std::string> Debug;
};

// Ignores the time it is asked for and returns its fields as they stand, so a test sets the motion
// by writing to them. The z parts of Rate and Desired are the yaw rate and the desired turn.
class TurnMotion : public PositionalStateClass {
 public:
  int Get_Type() override { return Type; }
  Matrix3x4 Get_Transform(uint32_t) override { return M; }
  Vector3 Get_Position(uint32_t) override { return M.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return Rate; }
  Vector3 Get_Desired_Rotation(uint32_t) override { return Desired; }
  int Type = 3;
  Matrix3x4 M;
  Vector3 Rate{0, 0, 0};
  Vector3 Desired{0, 0, 0};
};

// Records what the object asks of a sound. Bound is a plain pointer without a reference, there to
// be compared and not followed.
class FakeSound : public ObjectLoopSoundInterface {
 public:
  bool Is_Playing() const override { return Playing; }
  void Play() override { Playing = true; }
  void Stop() override { Playing = false; }
  void Bind(RenderObjClass* robj, int) override { Bound = robj; }
  bool Playing = false;
  RenderObjClass* Bound = nullptr;
};

class ObjectTest : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // GUN is the fifth bone in the list, which is what BoneIndex=5 of asset 500 refers to in
    // "cbasset.ini".
    Write_Model("SHIP", {"~FL", "~FR", "~BL", "~BR", "GUN"});
    Write_Model("THR", {"T"});
    Write_Model("PART", {"ATTACH", "TIP"});
    Write_Model("missing", {"M"});
    // The fallback for assets that cannot be made is this model, so it has to be loaded before any
    // test asks for a bad asset.
    Load_Model("missing");
    Folder.Write_Text("basset.ini",
                      "[BASE-500]\nFILE=SHIP.Q3D\nNAME=SHIP\n[BASE-1559]\nFILE=THR.Q3D\nNAME=THR\n"
                      "[BASE-1560]\nFILE=THR.Q3D\nNAME=THR\n[BASE-1855]\nFILE=THR.Q3D\nNAME=THR\n"
                      "[BASE-600]\nNULLOBJECT=1\n[BASE-601]\nWidth=2\n[BASE-602]\nRSLID=0\nRSID=0\n"
                      "[BASE-603]\nIcon=x\n[BASE-604]\nFILE=NOPE.Q3D\nNAME=NOPE\n"
                      "[BASE-605]\nOverbrightOff=1\nFILE=PART.Q3D\nNAME=PART\n[BASE-700]\nFILE=PART.Q3D\nNAME=PART\n");
    Folder.Write_Text("cbasset.ini",
                      "[BASE-500]\nRadius=3\nRadiusAdjust=1\n[BASE-500/Mount00]\nBoneName=GUN\nBoneIndex=5\n"
                      "[BASE-700]\nRadius=1\n");
    // Each test writes its own files under the same names, so whatever an earlier test read is
    // dropped before the bone maps are loaded again.
    Forget_Base_Asset_Files();
    Shutdown_Lego_Bone_Maps();
    Init_Lego_Bone_Maps("cbasset.ini");
    // The hooks are global, not per object; an empty set keeps those of another test from running
    // here.
    Set_Client_Object_Hooks({});
  }
  void TearDown() override {
    Set_Client_Object_Hooks({});
    Shutdown_Lego_Bone_Maps();
    Forget_Base_Asset_Files();
    WorldTest::TearDown();
  }
  std::unique_ptr<ClientObjectClass> Ship(int kind = 0, int32_t id = 7) {
    auto object = std::make_unique<ClientObjectClass>(&Session, kind, id);
    RenderObjClass* robj = Create_Asset_Render_Obj(500, &Session, 1.0f, HSV_NO_SHIFT);
    object->Set_Render_Obj(robj, 500, 1.0f);
    // Set_Render_Obj takes a reference of its own, so the one that came with creation is given
    // back here.
    if (robj != nullptr) robj->Release_Ref();
    return object;
  }
  TurnMotion* Turn(ClientObjectClass& object) {
    auto motion = std::make_unique<TurnMotion>();
    // The raw pointer is taken before the move and stays usable as long as the object keeps this
    // state.
    TurnMotion* raw = motion.get();
    object.Set_Positional_State(std::move(motion));
    return raw;
  }
  // Sends the sender tree's nodes as one update into the object's tree.
  static void Send(ClientObjectClass& object, AuxRecordNode& sender, std::vector<DeltaClass*> nodes) {
    AuxUpdateWriter w;
    // The listed nodes travel in one update, so a record and its values reach the object together,
    // before its next frame.
    for (DeltaClass* n : nodes) w.Send(n);
    auto bytes = w.Tree(&sender);
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(object.Peek_Aux_Data(), in, nullptr));
  }

  FakeSession Session;
};

// Writes a null pointer as "(null)", which keeps it apart from the real render object called
// "NULL" that assets -1 and 600 give.
std::string Name_Of(RenderObjClass* robj) { return robj != nullptr ? robj->Get_Name() : "(null)"; }

}  // namespace

TEST_F(ObjectTest, BaseAssetsBecomeTheRenderObjectTheirSectionNames) {
  ReportCapture reports;
  Load_Table("[0\\STATE0]\nTYPE=message\nMESSAGE=5\n");
  Session.Table = Table.get();
  struct Case {
    // Asset 604 names a file that does not exist and 9999 has no section; both end as the
    // "missing" model. Asset 603 has a section that describes nothing to draw and gives a null
    // pointer. Asset 602 is a render state track, which needs a client, so without one it becomes
    // "missing" as well.
    int id;
    bool with_client;
    std::string name;  // "" for a segmented line or a track, checked by class below
  } cases[] = {
      {-1, true, "NULL"}, {600, true, "NULL"}, {500, true, "SHIP"}, {604, true, "missing"}, {9999, true, "missing"},
      {602, false, "missing"}, {603, true, "(null)"},
  };
  for (const Case& c : cases) {
    RenderObjClass* robj = Create_Asset_Render_Obj(c.id, c.with_client ? &Session : nullptr, 1.0f, HSV_NO_SHIFT);
    EXPECT_EQ(Name_Of(robj), c.name) << c.id;
    if (robj != nullptr) robj->Release_Ref();
  }
  EXPECT_TRUE(reports.Contains("Could not create render object NOPE from file NOPE.Q3D"));

  // A section with a Width and no file makes a segmented line.
  RenderObjClass* line = Create_Asset_Render_Obj(601, &Session, 1.0f, HSV_NO_SHIFT);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(dynamic_cast<SegmentedLineClass*>(line), nullptr);
  line->Release_Ref();
  RenderObjClass* track = Create_Asset_Render_Obj(602, &Session, 1.0f, HSV_NO_SHIFT);
  ASSERT_NE(track, nullptr);
  EXPECT_NE(dynamic_cast<RenderStateTrackClass*>(track), nullptr);
  track->Release_Ref();

  // The overbright switch holds only while one creation runs.
  Session.Overbright = true;
  RenderObjClass* part = Create_Asset_Render_Obj(700, &Session, 1.0f, HSV_NO_SHIFT);
  // The session asks for overbright, yet the global switch has to be off again once the call
  // returns, or later loads would be modified too.
  EXPECT_FALSE(QF3D::Is_Overbright_Modify_On_Load_Enabled());
  part->Release_Ref();
}

TEST_F(ObjectTest, KindsBuildTheirTreesAndAnswerThePredicates) {
  // The columns are independent: kind 35 has no tree and is still a component that shows in radar,
  // while kind 41 has a tree and does not show. Kind 99 stands for an unknown kind and answers
  // false throughout.
  struct Case {
    int kind;
    bool tree, ship, component, radar;
  } cases[] = {
      {0, true, true, false, true},    {1, true, true, false, true},   {3, true, false, false, true},
      {4, true, false, true, true},    {10, false, false, false, false}, {25, true, false, false, true},
      {34, true, false, false, true},  {35, false, false, true, true},  {37, true, false, false, false},
      {41, true, false, false, false}, {99, false, false, false, false},
  };
  for (const Case& c : cases) {
    ClientObjectClass object(&Session, c.kind, 3);
    EXPECT_EQ(object.Peek_Aux_Data() != nullptr, c.tree) << c.kind;
    EXPECT_EQ(object.Is_Ship(), c.ship) << c.kind;
    EXPECT_EQ(object.Is_Component(), c.component) << c.kind;
    EXPECT_EQ(object.Appears_In_Radar(), c.radar) << c.kind;
    // Also run for the kinds without a tree, where it has to cope with having nothing to clear.
    object.Clear_Aux_Changes();
  }
  // Kind 37 follows its "AppearsInRadar" value.
  ClientObjectClass decoration(&Session, 37, 3);
  Find_Delta<BoolLeaf>(decoration.Peek_Aux_Data(), "AppearsInRadar")->Value = true;
  EXPECT_TRUE(decoration.Appears_In_Radar());
  ClientObjectClass ship(&Session, 1, 3);
  // State 2 counts as being in warp.
  ship.Set_Warp_State(2);
  EXPECT_TRUE(ship.Is_In_Warp());
}

// A new object starts with the display state of its kind's table; the client lists it through its node,
// which leads back to it and leaves the list with it.
TEST_F(ObjectTest, NewObjectStartsAsTabledAndLeavesTheClientsList) {
  // Declared outside the inner scope so that it outlives the object; only then can the last check
  // show that the node unlinked itself when the object was destroyed.
  ListClass listed;
  {
    ClientObjectClass object(&Session, 0, 3);
    EXPECT_EQ(object.Get_List_Node().Object, &object);
    EXPECT_EQ(object.Get_List_Node().ID, -1);
    EXPECT_EQ(object.Get_List_Node().Type, 4);
    // The radius is 1 only until a render object is set or removed; from then on it is computed,
    // and is 0 without one.
    EXPECT_FLOAT_EQ(object.Get_Radius(), 1.0f);
    EXPECT_FLOAT_EQ(object.Get_Scale(), 1.0f);
    EXPECT_EQ(object.Get_Base_Asset_ID(), -1);
    EXPECT_EQ(object.Peek_Render_Obj(), nullptr);
    EXPECT_EQ(object.Engine_Flicker_Countdown(), -1);
    EXPECT_EQ(object.Fill_Level(), -1);
    EXPECT_EQ(object.Warp_Effect_ID(), 0);
    EXPECT_FALSE(object.Warp_Effects_Suppressed());
    EXPECT_FALSE(object.Are_Engines_Lit());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(object.Damage_Levels()[i], 1);
    EXPECT_EQ(object.Get_Relationship().Reaction, 1);
    EXPECT_STREQ(object.Get_Name_Text().Peek_Buffer(), "");
    object.Set_Name_Text("Kestrel");
    EXPECT_STREQ(object.Get_Name_Text().Peek_Buffer(), "Kestrel");
    listed.Add_Tail(&object.Get_List_Node());
    EXPECT_EQ(static_cast<ClientObjectListNode*>(listed.First())->Object, &object);
  }
  EXPECT_TRUE(listed.Is_Empty());
}

namespace {
// Keeps the old and the new reaction of each event in the order they arrive.
struct RelationshipListener {
  std::vector<std::pair<int, int>> Seen;
  void On(PlayerObjectRelationshipChangeEvent* e, ClientObjectClass*) { Seen.push_back({e->Old.Reaction, e->New.Reaction}); }
};
}  // namespace

TEST_F(ObjectTest, RelationshipEventGoesOutEvenWhenUnchanged) {
  ClientObjectClass object(&Session, 0, 3);
  RelationshipListener listener;
  Get_Global_Signal_Map().Connect<ClientObjectClass, RelationshipListener, PlayerObjectRelationshipChangeEvent>(
      &object, &listener, &RelationshipListener::On);
  object.Set_Relationship({3, false});
  object.Set_Relationship({3, false});
  // The signal map is global and was given the address of a local listener, so the connection has
  // to go before the listener does.
  Get_Global_Signal_Map().Disconnect<ClientObjectClass, RelationshipListener, PlayerObjectRelationshipChangeEvent>(
      &object, &listener, &RelationshipListener::On);
  // The object starts at reaction 1, so the first call reports 1 to 3 and the repeated one 3 to 3.
  EXPECT_EQ(listener.Seen, (std::vector<std::pair<int, int>>{{1, 3}, {3, 3}}));
}

// Follows one ship through gaining a render object, being given a bad scale and losing the render
// object, in that order; the last checks rely on it being gone.
TEST_F(ObjectTest, RenderObjectBringsRadiusHookAndBankThrusters) {
  ReportCapture reports;
  std::unique_ptr<ClientObjectClass> ship = Ship();
  RenderObjClass* robj = ship->Peek_Render_Obj();
  ASSERT_NE(robj, nullptr);
  EXPECT_NE(dynamic_cast<MaterialPassHookClass*>(robj->Get_Render_Hook()), nullptr);
  // This is the RadiusAdjust=1 of asset 500 in "cbasset.ini".
  EXPECT_FLOAT_EQ(ship->Get_Radius_Adjust(), 1.0f);
  EXPECT_TRUE(ship->Bank_Thrusters_Ready());
  for (int i = 0; i < ClientObjectClass::BANK_THRUSTERS; ++i) {
    ASSERT_NE(ship->Peek_Bank_Thruster(i), nullptr);
    EXPECT_TRUE(ship->Peek_Bank_Thruster(i)->Is_Hidden());
    // The thrusters hang on the ship's render object from the start, hidden until a bank shows
    // them.
    EXPECT_EQ(ship->Peek_Bank_Thruster(i)->Get_Container(), robj) << i;
  }
  // A bad scale is reported and becomes 1.
  reports.Clear();
  // Get_Render_Obj adds a reference, unlike Peek_Render_Obj, hence the release below. Setting the
  // same object again has to work while the ship already holds it.
  RenderObjClass* again = ship->Get_Render_Obj();
  ship->Set_Render_Obj(again, 500, 0.0f);
  again->Release_Ref();
  EXPECT_TRUE(reports.Has("Scale <= 0.0f"));
  EXPECT_FLOAT_EQ(ship->Get_Scale(), 1.0f);

  // No render object: radius 0, sphere at the origin, sounds unbound.
  auto sound = std::make_unique<FakeSound>();
  FakeSound* s = sound.get();
  ship->Set_Sound(ClientObjectClass::ENGINE_SOUND, std::move(sound));
  // A sound given to an object that already has a render object is bound at once, without waiting
  // for a frame.
  EXPECT_NE(s->Bound, nullptr);
  ship->Set_Render_Obj(nullptr, -1, 1.0f);
  EXPECT_EQ(s->Bound, nullptr);
  EXPECT_FLOAT_EQ(ship->Peek_Bounding_Sphere().Radius, 0.0f);
  SphereClass world;
  ship->Get_World_Bounding_Sphere(&world);
  EXPECT_FLOAT_EQ(world.Center.Length(), 0.0f);
  reports.Clear();
  ship->Get_World_Bounding_Sphere(nullptr);
  EXPECT_TRUE(reports.Has("sphere == nullptr"));
  ship->Set_Hidden(true);
  EXPECT_TRUE(reports.Has("RenderObject != nullptr"));
}

TEST_F(ObjectTest, OrganicShipKeepsItsThrustersAndNeverBanks) {
  std::unique_ptr<ClientObjectClass> ship = Ship(1, 1);
  RenderObjClass* before = ship->Peek_Bank_Thruster(0);
  BoolLeaf* organic = Find_Delta<BoolLeaf>(ship->Peek_Aux_Data(), "IsOrganic");
  organic->Value = true;
  // Writing Value directly marks nothing, so the change is announced by hand as an update would
  // do.
  organic->Set_Changed(organic);
  RenderObjClass* robj = ship->Get_Render_Obj();
  ship->Set_Render_Obj(robj, 500, 1.0f);
  robj->Release_Ref();
  // Setting the render object again on an organic ship must leave the existing thrusters in place,
  // so the very same pointer is expected.
  EXPECT_EQ(ship->Peek_Bank_Thruster(0), before);
  EXPECT_FALSE(ship->Shows_Ship_Damage());
  // This yaw rate would take an ordinary player ship to full bank; here the angle has to stay at 0
  // through ten frames.
  Turn(*ship)->Rate = Vector3(0, 0, 0.01f);
  for (int i = 0; i < 10; ++i) ship->Per_Frame_Update();
  EXPECT_FLOAT_EQ(ship->Get_Bank_Angle(), 0.0f);
}

// A player's target is -500 times the yaw rate, held within 0.6283185 (36 degrees) either way. So
// 0.0005 gives -0.25, while 0.01 would give -5 and is cut to -0.6283185.
TEST_F(ObjectTest, TargetBankFollowsYawAndCourseDeviation) {
  ClientObjectClass player(&Session, 1, 1);
  TurnMotion* m = Turn(player);
  struct Case {
    float yaw;
    float bank;
  } cases[] = {{0.0f, 0.0f}, {0.0005f, -0.25f}, {0.01f, -0.6283185f}, {-0.01f, 0.6283185f}};
  for (const Case& c : cases) {
    m->Rate = Vector3(0, 0, c.yaw);
    EXPECT_FLOAT_EQ(player.Get_Target_Bank(), c.bank) << c.yaw;
  }
  // A non-player ship banks only beyond 10 degrees off its desired heading, by 1.5 times as much.
  ClientObjectClass npc(&Session, 0, 2);
  TurnMotion* n = Turn(npc);
  n->Rate = Vector3(0, 0, 0.0002f);
  n->Desired = Vector3(0, 0, 0.1f);  // about 6 degrees off a nose along x
  EXPECT_FLOAT_EQ(npc.Get_Target_Bank(), 0.0f);
  n->Desired = Vector3(0, 0, 0.5f);
  EXPECT_NEAR(npc.Get_Course_Deviation(), 0.5f, 1e-6f);
  // 0.5 radians is about 29 degrees and so beyond the limit: 0.0002 x -500 x 1.5 = -0.15.
  EXPECT_FLOAT_EQ(npc.Get_Target_Bank(), -0.15f);
}

TEST_F(ObjectTest, BankGlidesAndBrakesAndShowsTheThrustersOfTheFiringSide) {
  std::unique_ptr<ClientObjectClass> ship = Ship(1, 1);
  auto sound = std::make_unique<FakeSound>();
  FakeSound* thrust = sound.get();
  ship->Set_Sound(ClientObjectClass::THRUST_SOUND, std::move(sound));
  TurnMotion* m = Turn(*ship);
  m->Rate = Vector3(0, 0, 0.01f);  // full bank to -0.6283185
  Session.Elapsed = 10;
  float previous = 0.0f;
  // Here Get_Transform(true) moves the bank on, with no frame update. 200 steps of 10 ms make two
  // seconds, enough for the angle to settle near its target.
  for (int i = 0; i < 200; ++i) {
    ship->Get_Transform(true);
    // The limit applies to the gliding value behind the bank and not to the angle, which ends near
    // -0.63 while this value stays within 0.02.
    EXPECT_LE(std::fabs(ship->Get_Bank().Get_Current()), 0.02f + 1e-6f);
    previous = ship->Get_Bank_Angle();
  }
  EXPECT_NEAR(previous, -0.6283185f, 0.05f);
  EXPECT_TRUE(thrust->Playing);
  std::vector<bool> hidden;
  for (int i = 0; i < 6; ++i) hidden.push_back(ship->Peek_Bank_Thruster(i)->Is_Hidden());
  // A negative bank shows thrusters 1 and 2. The last two stay hidden on both sides.
  EXPECT_EQ(hidden, (std::vector<bool>{true, false, false, true, true, true}));

  // At exactly the threshold every thruster is hidden and the thrust stops (no time passes, so the
  // angle stays where it is put).
  m->Rate = Vector3(0, 0, 0);
  Session.Elapsed = 0;
  // 0.15707964 is a quarter of the full bank. The comparison is strict, so the exact value still
  // counts as level, whichever way the ship leans.
  for (float angle : {0.15707964f, -0.15707964f}) {
    ship->Set_Bank_Angle(angle);
    // Clears the motion left from the long turn, so that only the angle set above decides the
    // outcome.
    ship->Get_Bank().Set_Value(0.0f, true);
    // Switched on by hand, so finding it off afterwards proves that the transform stopped it.
    thrust->Playing = true;
    ship->Get_Transform(true);
    ASSERT_EQ(ship->Get_Bank_Angle(), angle);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ship->Peek_Bank_Thruster(i)->Is_Hidden()) << angle << " " << i;
    EXPECT_FALSE(thrust->Playing);
  }
  // Just beyond it on the other side the other pair shows.
  ship->Set_Bank_Angle(0.16f);
  // 0.16 lies just past 0.15707964, enough to show thrusters 0 and 3.
  ship->Get_Transform(true);
  hidden.clear();
  for (int i = 0; i < 6; ++i) hidden.push_back(ship->Peek_Bank_Thruster(i)->Is_Hidden());
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, true, false, true, true}));
}

// Each axis is clamped on its own: x goes from 250 to 100, z from -40 to -10, and y stays at 5
// because it is already inside. Only the position is corrected, so the rotation has to come
// through unchanged.
TEST_F(ObjectTest, PlayerShipIsKeptInsideTheSectorWithItsRotation) {
  ClientObjectClass player(&Session, 1, 1);
  TurnMotion* m = Turn(player);
  m->M.Rotate_Z(0.3f);
  m->M.Set_Translation(Vector3(250, 5, -40));
  Matrix3x4 t = player.Get_Transform(false);
  EXPECT_FLOAT_EQ(t.Get_Translation().x, 100.0f);
  EXPECT_FLOAT_EQ(t.Get_Translation().y, 5.0f);
  EXPECT_FLOAT_EQ(t.Get_Translation().z, -10.0f);
  EXPECT_FLOAT_EQ(t.Row[0].y, m->M.Row[0].y);
  m->Type = 12;  // client-side states are exempt
  EXPECT_FLOAT_EQ(player.Get_Position().x, 250.0f);
  // The same position outside the sector is left alone for a ship that is not the player's.
  ClientObjectClass npc(&Session, 0, 2);
  Turn(npc)->M.Set_Translation(Vector3(250, 0, 0));
  EXPECT_FLOAT_EQ(npc.Get_Position().x, 250.0f);
}

namespace {
// The hooks capture nothing, so they log to this one shared list. It lives as long as the program,
// and a test clears it before use.
std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}
}  // namespace

// The engine hook drops the render object halfway through the frame. The steps that draw on it,
// hull and fill, are then skipped, while the warp step still runs.
TEST_F(ObjectTest, FrameRunsItsStepsInOrderAndSurvivesALostRenderObject) {
  Steps().clear();
  ClientObjectHooks hooks;
  hooks.Update_Emote = [](ClientObjectClass&) { Steps().push_back("emote"); };
  hooks.Show_Damage_Decals = [](ClientObjectClass&) { Steps().push_back("decals"); };
  hooks.Update_Engines = [](ClientObjectClass& o) {
    Steps().push_back("engines");
    o.Set_Render_Obj(nullptr, -1, 1.0f);  // the render object goes mid-frame
  };
  hooks.Show_Hull_Damage = [](ClientObjectClass&) { Steps().push_back("hull"); };
  hooks.Update_Warp = [](ClientObjectClass&) { Steps().push_back("warp"); };
  hooks.Show_Fill_State = [](ClientObjectClass&) { Steps().push_back("fill"); };
  Set_Client_Object_Hooks(hooks);
  // Set up before the frame, since the loss of the render object is reported while it runs.
  ReportCapture reports;
  std::unique_ptr<ClientObjectClass> ship = Ship(1, 1);
  ship->Set_Speech_Highlight(Vector3(1, 0, 0));
  Session.Elapsed = 500;
  ship->Per_Frame_Update();
  EXPECT_EQ(Steps(), (std::vector<std::string>{"emote", "decals", "engines", "warp"}));
  EXPECT_TRUE(reports.Has("RenderObject == nullptr"));
  EXPECT_FLOAT_EQ(ship->Get_Speech_Highlight(), 1.5f);
  // The ship has id 1, the session's player id, and one frame prints its position once.
  ASSERT_EQ(Session.Debug.size(), 1u);
  EXPECT_EQ(Session.Debug[0].rfind("Player Pos(", 0), 0u);

  Steps().clear();
  // For this kind the frame gets no further than the emote step.
  ClientObjectClass decoration(&Session, 41, 9);
  decoration.Per_Frame_Update();
  EXPECT_EQ(Steps(), (std::vector<std::string>{"emote"}));
}

TEST_F(ObjectTest, DestructionReleasesEachReferenceOnce) {
  std::unique_ptr<ClientObjectClass> ship = Ship();
  RenderObjClass* robj = ship->Get_Render_Obj();
  RenderObjClass* thruster = ship->Peek_Bank_Thruster(0);
  // An extra reference keeps the thruster readable after the ship is gone; without it the counts
  // below could be read from freed memory.
  thruster->Add_Ref();
  const int robj_refs = robj->Num_Refs();
  const int thruster_refs = thruster->Num_Refs();
  ship.reset();
  EXPECT_EQ(robj_refs, 3);  // ours, the object's and its lego root's
  EXPECT_EQ(robj->Num_Refs(), 1);
  // The exact count is left open. What matters is that the ship gave up what it held and did not
  // take the test's own reference with it.
  EXPECT_LT(thruster->Num_Refs(), thruster_refs);
  EXPECT_GE(thruster->Num_Refs(), 1);
  thruster->Release_Ref();
  robj->Release_Ref();
}

// Pieces are not built when an update is applied but in the next Per_Frame_Update, which acts on
// the marked changes. Each round is therefore send, update, clear; without the clear, a later
// frame would see the earlier changes again.
TEST_F(ObjectTest, LegoRootFollowsTheLegosRecord) {
  std::unique_ptr<ClientObjectClass> ship = Ship(0, 7);
  ClientLegoRoot* root = ship->Peek_Lego_Root();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->Peek_Aux_Data(), nullptr);
  std::unique_ptr<AuxRecordNode> sender_tree = Create_Aux_Data(0, 7);
  auto* sender = dynamic_cast<ShipAuxData*>(sender_tree.get());
  ASSERT_NE(sender, nullptr);
  // Elements are slots, not an order of building: the parent sits in slot 0 and its child in slot
  // 1, and the child is sent first.
  LegoAttachmentRecord* e0 = sender->Legos->Attachments->Get_Element(0);
  LegoAttachmentRecord* e1 = sender->Legos->Attachments->Get_Element(1);

  // The piece below GUN arrives first and waits; the GUN piece adopts it.
  e1->BoneName->Set("GUN/TIP");
  e1->Type->Value = 3;
  e1->Assets->Value = 700;
  Send(*ship, *sender, {e1});
  ship->Per_Frame_Update();
  ship->Clear_Aux_Changes();
  EXPECT_EQ(root->Orphan_Count("GUN"), 1u);
  e0->BoneName->Set("GUN");
  e0->Type->Value = 1;
  e0->Assets->Value = 700;
  Send(*ship, *sender, {e0});
  ship->Per_Frame_Update();
  ship->Clear_Aux_Changes();
  // Holding this reference keeps the piece alive after its removal and lets the later check tell
  // the same piece from a rebuilt one.
  LegoRef gun = root->Find(LegoIdentifier("GUN"));
  ASSERT_TRUE(gun);
  EXPECT_EQ(static_cast<ClientLegoImpl*>(gun.Peek())->Child_Count(), 1u);
  LegoRef tip = root->Find(LegoIdentifier("GUN/TIP"));
  ASSERT_TRUE(tip);
  EXPECT_EQ(static_cast<ClientLegoImpl*>(tip.Peek())->Get_Type(), 2);  // type 3 builds type 2
  EXPECT_GT(ship->Get_Radius(), 1.0f);

  // An asset change keeps the piece and its children; an asset of 0 removes it.
  e0->Assets->Value = 500;
  // Only the asset value is sent, not the whole record, so name and type have to be kept from
  // before.
  Send(*ship, *sender, {e0->Assets});
  ship->Per_Frame_Update();
  ship->Clear_Aux_Changes();
  EXPECT_EQ(root->Find(LegoIdentifier("GUN")).Peek(), gun.Peek());
  EXPECT_EQ(static_cast<ClientLegoImpl*>(gun.Peek())->Get_Base_Asset_ID(), 500);
  e0->Assets->Value = 0;
  Send(*ship, *sender, {e0->Assets});
  ship->Per_Frame_Update();
  ship->Clear_Aux_Changes();
  EXPECT_FALSE(root->Find(LegoIdentifier("GUN")));
  // Removing GUN does not remove what hung on it: the TIP piece waits at the root again, as it did
  // before GUN came.
  EXPECT_EQ(root->Orphan_Count("GUN"), 1u);

  // A BoneName that parses empty builds a piece the root refuses, with a report.
  ReportCapture reports;
  e0->BoneName->Set("");
  e0->Assets->Value = 700;
  Send(*ship, *sender, {e0});
  ship->Per_Frame_Update();
  EXPECT_TRUE(reports.Has("split.Is_Invalid()"));
}

// Unlike a removal through the attachment record, a new set of sub parts clears the whole earlier
// set. GUN/TIP must be gone altogether, not left waiting for a new GUN.
TEST_F(ObjectTest, SubPartsReplaceTheEarlierOnes) {
  std::unique_ptr<ClientObjectClass> ship = Ship(0, 7);
  ClientLegoRoot* root = ship->Peek_Lego_Root();
  std::vector<ClientSubPart> first(2);
  first[0].Place = "GUN";
  first[0].BaseAssetID = 700;
  first[1].Place = "GUN/TIP";
  first[1].BaseAssetID = 700;
  ship->Set_Sub_Parts(first);
  EXPECT_TRUE(root->Find(LegoIdentifier("GUN/TIP")));
  EXPECT_EQ(ship->Peek_Sub_Parts().size(), 2u);

  std::vector<ClientSubPart> second(1);
  second[0].Place = "GUN";
  second[0].BaseAssetID = 9999;  // no section: the "missing" model
  ship->Set_Sub_Parts(second);
  EXPECT_FALSE(root->Find(LegoIdentifier("GUN/TIP")));
  ASSERT_TRUE(root->Find(LegoIdentifier("GUN")));
  EXPECT_EQ(ship->Peek_Sub_Parts().size(), 1u);
  // Empties the root into a local list that is declared last, so the pieces taken are let go
  // before the ship is destroyed.
  std::vector<LegoRef> rest;
  root->Take_All(rest);
}


// The "/colmesh" model: the "CollisionRep" mesh of "sbasset.ini" dressed as "swatch_col" and placed at
// the object; otherwise a translucent green box around the drawn object.
TEST_F(ObjectTest, CollisionMeshIsTheSwatchDressedRepOrAGreenBox) {
  ReportCapture reports;
  // A single mesh file holding the mesh "name", a box of that size, textured when a texture is given.
  const auto write_mesh = [this](const std::string& name, Vec3 size, const std::string& texture) {
    // A texture also brings alpha blending and a green emissive colour, while a mesh without one
    // is opaque and plain. This lets the checks tell the swatch's look from the rep's own.
    Q3DMesh mesh = Make_Box({0, 0, 0}, size);
    mesh.Name = name;
    if (!texture.empty()) mesh.Textures = {texture};
    mesh.Shaders = {texture.empty() ? Q3DShader::Opaque(false) : Q3DShader::Alpha_Blend(true)};
    Q3DVertexMaterial material;
    if (!texture.empty()) material.Emissive = {0, 200, 0};
    mesh.Materials = {material};
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Mesh(mesh, bytes, &error)) << error;
    Folder.Write_Bytes(name + ".Q3D", bytes);
  };
  write_mesh("COLREP", {2, 2, 2}, "");
  Folder.Write_Text("sbasset.ini",
                    "[BASE-500]\nCollisionRep=COLREP\n[BASE-700]\nCollisionRep=SHIP\n[BASE-605]\nCollisionRep=NOPE\n");
  // SetUp has already had asset files read, so they are forgotten for the new "sbasset.ini" to
  // count.
  Forget_Base_Asset_Files();
  Load_Model("COLREP");
  std::unique_ptr<ClientObjectClass> ship = Ship();
  TurnMotion* motion = Turn(*ship);
  motion->M.Set_Translation(Vector3(4, 5, 6));

  // Without the swatch the rep is not used.
  RenderObjClass* box = ship->Create_Collision_Mesh();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Class_ID(), RenderObjClass::CLASSID_OBBOX);
  box->Release_Ref();

  // The swatch appears only after the first attempt has failed, and no cache is cleared in
  // between. The second call therefore shows that a missing swatch is looked for again.
  write_mesh("swatch_col", {1, 1, 1}, "swatch.tga");
  RenderObjClass* rep = ship->Create_Collision_Mesh();
  ASSERT_NE(rep, nullptr);
  // The cast below is only valid for a mesh, so a wrong class has to end the test here.
  ASSERT_EQ(rep->Class_ID(), RenderObjClass::CLASSID_MESH);
  EXPECT_STREQ(rep->Get_Name(), "COLREP");
  EXPECT_EQ(rep->Get_Transform().Get_Translation(), Vector3(4, 5, 6));
  MeshMaterialDescClass* look = static_cast<MeshClass*>(rep)->Peek_Model()->Peek_Current_Material_Desc();
  TextureClass* texture = look->Get_Single_Texture(0, 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->Get_Texture_Name().Peek_Buffer(), "swatch.tga");
  // Get_Single_Texture hands out a counted reference, which the caller gives back.
  texture->Release_Ref();
  EXPECT_EQ(look->Get_Single_Shader(0).Get_Dest_Blend(), uint32_t(ShaderClass::DSTBLEND_ONE_MINUS_SRC_ALPHA));
  ASSERT_NE(look->Peek_Material(0, 0), nullptr);
  // The byte 200 in the file becomes 200/255, about 0.784, once loaded.
  EXPECT_FLOAT_EQ(look->Peek_Material(0, 0)->Get_Emissive().y, 200.0f / 255.0f);
  // The loaded model itself keeps its own look.
  RenderObjClass* plain = Assets->Create_Render_Obj("COLREP");
  ASSERT_NE(plain, nullptr);
  TextureClass* own = static_cast<MeshClass*>(plain)->Peek_Model()->Peek_Current_Material_Desc()->Get_Single_Texture(0, 0);
  EXPECT_EQ(own, nullptr);
  if (own != nullptr) own->Release_Ref();
  plain->Release_Ref();
  rep->Release_Ref();

  // A rep that is no mesh, or one that cannot be made, and a section without a rep: the box, around
  // the drawn object in world space.
  struct Case {
    int Asset;
    const char* Why;
  } cases[] = {{700, "a hierarchy"}, {605, "unknown model"}, {9999, "no section"}};
  for (const Case& c : cases) {
    auto object = std::make_unique<ClientObjectClass>(&Session, 3, 40);
    RenderObjClass* robj = Create_Asset_Render_Obj(500, &Session, 1.0f, HSV_NO_SHIFT);
    // The drawn model is asset 500 in each case and only the recorded asset id differs, so the
    // outcome depends on the rep lookup alone.
    object->Set_Render_Obj(robj, c.Asset, 1.0f);
    robj->Release_Ref();
    Matrix3x4 at;
    at.Set_Translation(Vector3(10, 0, -3));
    // These objects have no motion state, so the render object is placed directly.
    object->Peek_Render_Obj()->Set_Transform(at);
    RenderObjClass* made = object->Create_Collision_Mesh();
    ASSERT_NE(made, nullptr) << c.Why;
    ASSERT_EQ(made->Class_ID(), RenderObjClass::CLASSID_OBBOX) << c.Why;
    auto* green = static_cast<OBBoxRenderObjClass*>(made);
    EXPECT_EQ(green->Get_Color(), Vector3(0, 1, 0)) << c.Why;
    EXPECT_FLOAT_EQ(green->Get_Opacity(), 0.5f) << c.Why;
    EXPECT_TRUE(green->Is_Translucent()) << c.Why;
    // The mask leaves out the lowest bit, which this check does not care about.
    EXPECT_EQ(green->Get_Collision_Type() & 0xFE, 16) << c.Why;
    AlignedBoxClass local;
    object->Peek_Render_Obj()->Get_Local_Bounding_Box(local);
    // The placement is a pure shift, so the centre moves by (10, 0, -3) and the extent stays as it
    // was.
    EXPECT_EQ(green->Get_Box().Center, local.Center + Vector3(10, 0, -3)) << c.Why;
    EXPECT_EQ(green->Get_Box().Extent, local.Extent) << c.Why;
    made->Release_Ref();
  }
  // Nothing drawn, nothing to box: reported, null.
  ClientObjectClass bare(&Session, 3, 41);
  reports.Clear();
  EXPECT_EQ(bare.Create_Collision_Mesh(), nullptr);
  EXPECT_TRUE(reports.Has("RenderObject != nullptr"));
}

// Radius = ("Radius" + "RadiusAdjust") x scale; what the file gives outside the float range, a
// negative sum and a scale not above 0 are reported and leave a usable object.
TEST_F(ObjectTest, RadiusFromTheClientFileStaysUsable) {
  Folder.Write_Text("cbasset.ini",
                    "[BASE-800]\nRadius=2\nRadiusAdjust=0.5\n[BASE-801]\nRadius=1e39\n[BASE-802]\nRadius=-4\n"
                    "[BASE-803]\nRadius=3e38\nRadiusAdjust=3e38\n");
  Forget_Base_Asset_Files();
  // Asset 800 gives (2 + 0.5) x 2 = 5; the scale of -1 is replaced by 1, hence 2.5. 1e39 does not
  // fit a float, and 3e38 + 3e38 overflows although each part fits. Where the sum is unusable, and
  // where there is no section, the radius is 0.
  struct Case {
    int Asset;
    float Scale;
    float Radius;
    const char* Report;  // "" for none
  } cases[] = {
      {800, 2.0f, 5.0f, ""},
      {800, -1.0f, 2.5f, "Scale <= 0.0f"},
      {801, 1.0f, 0.0f, "!std::isfinite(r)"},
      {803, 1.0f, 0.0f, "!std::isfinite(r)"},
      {802, 1.0f, 0.0f, "r < 0.0f"},
      {9999, 3.0f, 0.0f, ""},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps a report from an earlier one from satisfying this check.
    ReportCapture reports;
    ClientObjectClass object(&Session, 3, 50);
    // Asset 600 is the null object, so there is a render object to set while the radius comes from
    // the file values alone.
    RenderObjClass* robj = Create_Asset_Render_Obj(600, &Session, 1.0f, HSV_NO_SHIFT);
    object.Set_Render_Obj(robj, c.Asset, c.Scale);
    robj->Release_Ref();
    EXPECT_FLOAT_EQ(object.Get_Radius(), c.Radius) << c.Asset << " x " << c.Scale;
    if (c.Report[0] != 0) {
      EXPECT_TRUE(reports.Has(c.Report)) << c.Asset << " x " << c.Scale;
    }
  }
}

// ---- the fuzz entry of the base-asset files over its seeds ---------------------------------------

extern "C" int Tess_Fuzz_Base_Asset_Ini(const uint8_t* data, size_t size);

TEST(BaseAssetIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  // This is a plain TEST without the world fixture, so it starts the math library itself unless
  // another test already has.
  if (!QFMath::Is_Initialized()) QFMath::Init();
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "base_asset_ini";
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Base_Asset_Ini(b.data(), b.size()), 0);
    // Cuts start at 0, so empty input is covered too; a seed of 100 bytes is also run at 29, 58
    // and 87 bytes.
    for (size_t cut = 0; cut < b.size(); cut += 29) EXPECT_EQ(Tess_Fuzz_Base_Asset_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    // Changes every eleventh byte and leaves the length alone, so much of the section layout
    // survives and the parser gets past the start.
    for (size_t i = 0; i < flipped.size(); i += 11) flipped[i] ^= 0x2A;
    EXPECT_EQ(Tess_Fuzz_Base_Asset_Ini(flipped.data(), flipped.size()), 0);
  }
  // An empty folder would otherwise pass without running a single seed.
  EXPECT_GT(seeds, 0);
}
