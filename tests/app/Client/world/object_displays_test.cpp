/*
 * Checks what an object's displays ask of the session when its replicated values change: engine
 * loops, warp, damage, fill state and light. A test writes values into a sender tree, sends them
 * as bytes into the object's own tree, runs one update step and compares the recorded requests
 * with an exact list. Change marks last until Next_Frame, so a test that wants a quiet frame has
 * to call it first. The display steps are global hooks, which the main fixture installs for each
 * test and puts back afterwards.
 */
#include "app/Client/world/object_displays.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/linear_buffer.h"
#include "engine/core/light.h"
#include "rs_fixtures.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/report_capture.h"

namespace {

using Log = std::vector<std::string>;

// Writes into the session's log by reference, so loop and session calls share one order and the
// session must outlive its loops. A stop is logged even when the loop was not playing, so expected
// lists can hold stops without an earlier play.
class RecordedLoop : public ObjectLoopSoundInterface {
 public:
  RecordedLoop(Log& log, std::string name) : Calls(log), Name(std::move(name)) {}
  bool Is_Playing() const override { return Playing; }
  void Play() override {
    Playing = true;
    Calls.push_back("play " + Name);
  }
  void Stop() override {
    Playing = false;
    Calls.push_back("stop " + Name);
  }
  void Bind(RenderObjClass*, int) override {}
  Log& Calls;
  std::string Name;
  bool Playing = false;
};

// The session's side of the displays, recording every request in order; the local player is id 1.
class RecordingSession : public ClientObjectSessionInterface, public ObjectDisplaySessionInterface {
 public:
  // ClientObjectSessionInterface
  ClientObjectInterface* Find_Object(int32_t) override { return nullptr; }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return Now; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 100; }
  int32_t Get_Player_Game_ID() const override { return 1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  ObjectDisplaySessionInterface* Get_Display_Session() override { return this; }

  // ObjectDisplaySessionInterface
  void Add_Chat_Message(int32_t type, const char* text) override {
    Calls.push_back("chat " + std::to_string(type) + " " + text);
  }
  int32_t Get_Client_Type() const override { return ClientType; }
  void Camera_Request(int32_t request) override { Calls.push_back("camera " + std::to_string(request)); }
  bool Camera_Wants_Lit_Engines() override { return CameraLit; }
  bool Emote_Lights_Engines(int32_t) override { return false; }
  // Counts down from 0, so the first effect of a test gets -1 and the second -2. The value 0 is
  // never handed out and can stand for no effect.
  int32_t Next_Local_ID() override { return --NextID; }
  void Start_Effect(int32_t number, int32_t id, int32_t source) override {
    Calls.push_back("effect " + std::to_string(number) + " id " + std::to_string(id) + " from " +
                    std::to_string(source));
  }
  void Stop_Effect(int32_t id) override { Calls.push_back("stop effect " + std::to_string(id)); }
  ProjectedDecalManagerClass* Peek_Projected_Decal_Manager() override { return nullptr; }
  void Play_2D_Sound(const char* name) override { Calls.push_back(std::string("2d ") + name); }
  void Play_3D_Sound(const char* name, const Matrix3x4&, float volume) override {
    // The volume is cut to three characters, not rounded: 2.5 becomes "2.500000" and is logged as
    // "2.5".
    Calls.push_back(std::string("3d ") + name + " " + std::to_string(volume).substr(0, 3));
  }
  std::unique_ptr<ObjectLoopSoundInterface> Create_Loop_Sound(const char* name, const Matrix3x4&,
                                                              float volume) override {
    // A missing sound returns before anything is logged, so only the fallback that replaces it
    // shows in the list.
    if (Missing.count(name) != 0) return nullptr;
    Calls.push_back(std::string("loop ") + name + " " + std::to_string(volume).substr(0, 3));
    return std::make_unique<RecordedLoop>(Calls, name);
  }
  void Pose_Ship_For_Warp(ClientObjectClass&, int32_t phase) override {
    Calls.push_back("pose " + std::to_string(phase));
  }
  uint32_t Attach_NPC_Damage_Effects(ClientObjectClass&, int32_t hull, bool planet, uint32_t) override {
    Calls.push_back("npc damage " + std::to_string(hull) + (planet ? " planet" : " space"));
    // A fixed handle, so a test can see that the object stored what this call returned.
    return 77;
  }

  // Hands over the calls so far and empties the log, so each check sees only what came after the
  // one before.
  Log Take() {
    Log out;
    out.swap(Calls);
    return out;
  }

  Log Calls;
  std::set<std::string> Missing;
  // Time stands still unless a test adds to it, which makes the alarm delays exact.
  uint32_t Now = 10000;
  int32_t ClientType = 0;
  bool CameraLit = false;
  int32_t NextID = 0;
};

// An object whose tree takes updates written from a sender tree of the same shape.
struct Shown {
  // Both trees are created from the same kind and id, which gives them the same shape so that one
  // can read what the other writes.
  Shown(RecordingSession& session, int kind, int32_t id, int32_t base_asset = 500)
      : Object(std::make_unique<ClientObjectClass>(&session, kind, id)), Sender(Create_Aux_Data(kind, id)) {
    Object->Set_Render_Obj(nullptr, base_asset, 1.0f);
  }
  template <class T>
  T* Leaf(const char* key) {
    T* leaf = Find_Delta<T>(Sender.get(), key);
    // Not an ASSERT, because that returns without a value and this function has to return one.
    EXPECT_NE(leaf, nullptr) << key;
    return leaf;
  }
  // Writes only the named nodes, so just these count as changed on the receiving side. Leaves that
  // belong together, such as hull and maximum hull, go in one call so that the update sees both.
  void Send(std::vector<DeltaClass*> nodes) {
    AuxUpdateWriter w;
    for (DeltaClass* n : nodes) w.Send(n);
    auto bytes = w.Tree(Sender.get());
    LinearBuffer in(bytes.data(), int(bytes.size()), 16, false);
    ASSERT_TRUE(Apply_Aux_Data(Object->Peek_Aux_Data(), in, nullptr));
  }
  // Sends even when the value is the same as before, and the receiver still marks it as changed;
  // the engine loop test relies on this.
  void Set_Int(const char* key, int32_t value) {
    IntLeaf* leaf = Leaf<IntLeaf>(key);
    leaf->Set(value);
    Send({leaf});
  }
  void Set_Float(const char* key, float value) {
    FloatLeaf* leaf = Leaf<FloatLeaf>(key);
    leaf->Set(value);
    Send({leaf});
  }
  // The frame boundary: the change marks go.
  void Next_Frame() { Object->Clear_Aux_Changes(); }
  std::unique_ptr<ClientObjectClass> Object;
  std::unique_ptr<AuxRecordNode> Sender;
};

class ObjectDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the install, so that TearDown puts back what was there before the test.
    Saved = Get_Client_Object_Hooks();
    Install_Object_Display_Hooks();
    // The engine effects of the models are not what these tests look at.
    ClientObjectHooks hooks = Get_Client_Object_Hooks();
    // The hooks are plain function pointers, so the lambda cannot capture the fixture and reaches
    // its list through a static function.
    hooks.Attach_Ship_Engine_Effects = [](RenderObjClass*, bool on) { EngineEffects().push_back(on); };
    Set_Client_Object_Hooks(hooks);
    // The static list outlives each test and would otherwise carry calls over.
    EngineEffects().clear();
  }
  void TearDown() override { Set_Client_Object_Hooks(Saved); }
  static std::vector<bool>& EngineEffects() {
    static std::vector<bool> calls;
    return calls;
  }
  ClientObjectHooks Saved;
  RecordingSession Session;
};

TEST_F(ObjectDisplays, InstallFillsTheDisplaySteps) {
  const ClientObjectHooks& hooks = Get_Client_Object_Hooks();
  EXPECT_EQ(hooks.Update_Engines, &Update_Engines);
  EXPECT_EQ(hooks.Update_Warp, &Update_Warp);
  EXPECT_EQ(hooks.Show_Hull_Damage, &Update_Damage_Levels);
  EXPECT_EQ(hooks.Show_Damage_Decals, &Update_Damage_Decals);
  EXPECT_EQ(hooks.Show_Fill_State, &Update_Fill_State);
  EXPECT_EQ(hooks.Copy_Light_Values, &Update_Light);
  EXPECT_NE(hooks.Attach_Ship_Damage_Effects, nullptr);
}

TEST_F(ObjectDisplays, EngineLoopsByTrailTypeAndBaseAsset) {
  Shown player(Session, 1, 1);
  player.Set_Int("EngineTrailType", 3);
  Update_Engines(*player.Object);
  // Trail type 3 gives loops ending in 4, one higher. The local player's names have no npc_
  // prefix.
  EXPECT_EQ(Session.Take(), (Log{"loop engine_loop_4 1.0", "loop thrust_loop_4 1.0"}));

  // Base assets six apart share their loops; a missing sound falls back.
  Shown a(Session, 0, 7, 500);
  // 500 and 506 both leave 2 when divided by 6, matching the ending of npc_engine_loop_2.
  Shown b(Session, 0, 8, 506);
  // Only the thrust loop is missing, so the engine loop keeps its own name and just the second one
  // falls back to imploop1.wav.
  Session.Missing = {"npc_thrust_loop_2"};
  for (Shown* s : {&a, &b}) {
    s->Set_Int("EngineTrailType", 0);
    Update_Engines(*s->Object);
  }
  EXPECT_EQ(Session.Take(), (Log{"loop npc_engine_loop_2 1.0", "loop imploop1.wav 1.0", "loop npc_engine_loop_2 1.0",
                                 "loop imploop1.wav 1.0"}));

  // The same trail type again still makes both loops anew, stopping the old ones.
  a.Next_Frame();
  a.Set_Int("EngineTrailType", 0);
  Update_Engines(*a.Object);
  // Engine first, then thrust, and in each pair the old loop is stopped before the new one is
  // made.
  EXPECT_EQ(Session.Take(), (Log{"stop npc_engine_loop_2", "loop npc_engine_loop_2 1.0", "stop imploop1.wav",
                                 "loop imploop1.wav 1.0"}));
}

TEST_F(ObjectDisplays, ThrustStateLightsEnginesAndFlickers) {
  Shown ship(Session, 0, 7);
  ship.Set_Int("EngineTrailType", 1);
  Update_Engines(*ship.Object);
  ship.Next_Frame();
  Session.Take();
  // Without a thrust state the glow stays as it was.
  Update_Engines(*ship.Object);
  // The trail type alone makes the loops but does not light the engines.
  EXPECT_FALSE(ship.Object->Are_Engines_Lit());
  EXPECT_TRUE(EngineEffects().empty());

  ship.Set_Int("EngineThrustState", 1);
  Update_Engines(*ship.Object);
  EXPECT_TRUE(ship.Object->Are_Engines_Lit());
  // Thrust state 1 plays the engine loop and stops the thrust loop, although that one never
  // played.
  EXPECT_EQ(Session.Take(), (Log{"play npc_engine_loop_2", "stop npc_thrust_loop_2"}));
  EXPECT_EQ(EngineEffects(), (std::vector<bool>{true}));

  // A flicker countdown of 3: dark for three frames, lit on the fourth.
  EngineEffects().clear();
  // Clears the mark on the thrust state, so that only the countdown drives the next five updates.
  ship.Next_Frame();
  ship.Object->Engine_Flicker_Countdown() = 3;
  for (int i = 0; i < 5; ++i) Update_Engines(*ship.Object);
  // Five updates give only four calls: the fifth finds the countdown at -1 and leaves the engines
  // alone.
  EXPECT_EQ(EngineEffects(), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(ship.Object->Engine_Flicker_Countdown(), -1);

  // Off again: the engine loop stops.
  EngineEffects().clear();
  ship.Set_Int("EngineThrustState", 0);
  Update_Engines(*ship.Object);
  EXPECT_FALSE(ship.Object->Are_Engines_Lit());
  EXPECT_EQ(Session.Take(), (Log{"stop npc_engine_loop_2"}));
  EXPECT_EQ(EngineEffects(), (std::vector<bool>{false}));

  // In warp the engines glow without their loop.
  ship.Next_Frame();
  // The thrust state is still 0 here, so it is the warp state alone that lights the engines.
  ship.Object->Set_Warp_State(2);
  Update_Engines(*ship.Object);
  EXPECT_TRUE(ship.Object->Are_Engines_Lit());
  EXPECT_EQ(Session.Take(), (Log{"stop npc_thrust_loop_2"}));
}

TEST_F(ObjectDisplays, PrivateWarpStatesPostTheirMessages) {
  struct Case {
    int Kind;
    int32_t Id;
    int32_t State;
    Log Expected;
  };
  // State 6 appears twice: the local player gets sound and message, another ship gets neither. The
  // order inside a row counts too, since state 5 posts its message before the sound and state 6
  // after it.
  const Case cases[] = {
      {1, 1, 5, {"chat 11 Engine unavailable. Please wait.", "2d On_Fail"}},
      {1, 1, 6, {"2d On_Fail", "chat 11 Warp failed - local gravity interference."}},
      {0, 7, 6, {}},
      {1, 1, 7, {"chat 11 Warp target lost."}},
      {1, 1, 8, {"chat 0 Warp target reached."}},
      {1, 1, 9, {"chat 11 Warp followers disrupted."}},
      {1, 1, 11, {"chat 11 Warp interrupted - out of energy."}},
      {1, 1, 4, {}},
      {1, 1, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.Kind) + " state " + std::to_string(c.State));
    Shown ship(Session, c.Kind, c.Id);
    ship.Set_Int("PrivateWarpState", c.State);
    // Goes through the object's own frame update and so through the installed hooks, where the
    // other warp tests call Update_Warp directly.
    ship.Object->Per_Frame_Update();
    EXPECT_EQ(Session.Take(), c.Expected);
    // The state is stored even where no message is expected, as for 4, 10 and the other ship.
    EXPECT_EQ(ship.Object->Get_Warp_State(), c.State);
  }
}

TEST_F(ObjectDisplays, PlayersWarpSequence) {
  Shown ship(Session, 1, 1);
  ship.Set_Int("EngineTrailType", 2);
  ship.Set_Int("CurrentStats.WarpPowerLevel", 9);  // clamped to 6
  // The trail type and power level are settled in an earlier frame, so the warp state is the only
  // change in the next one.
  ship.Next_Frame();
  Session.Take();

  ship.Set_Int("GlobalWarpState", 1);
  Update_Warp(*ship.Object);
  // The clamped level 6 ends the sound's name, and trail type 2 picks loop 24, two above the 22
  // used without a trail type. The loops are only made here; they start to play on entering warp.
  EXPECT_EQ(Session.Take(), (Log{"2d warp_start_6", "loop engine_loop_24 2.5", "loop Warp_Secondary 1.0",
                                 "camera 2", "pose 1", "effect 443 id -1 from 1"}));
  EXPECT_EQ(ship.Object->Warp_Effect_ID(), -1);

  ship.Next_Frame();
  ship.Set_Int("GlobalWarpState", 2);
  Update_Warp(*ship.Object);
  // The start effect -1 is stopped before its successor -2 begins, so the object holds one warp
  // effect id at a time.
  EXPECT_EQ(Session.Take(), (Log{"camera 3", "2d warp_enter_6", "play engine_loop_24", "play Warp_Secondary",
                                 "stop effect -1", "effect 710 id -2 from 1"}));
  EXPECT_TRUE(ship.Object->Is_In_Warp());

  ship.Next_Frame();
  ship.Set_Int("GlobalWarpState", 8);
  Update_Warp(*ship.Object);
  // Leaving warp stops both loops and the running effect, and the id goes back to 0.
  EXPECT_EQ(Session.Take(), (Log{"camera 4", "2d warp_exit_6", "pose 2", "stop engine_loop_24",
                                 "stop Warp_Secondary", "stop effect -2"}));
  EXPECT_EQ(ship.Object->Warp_Effect_ID(), 0);
  // The sounds stay held for the next start.
  EXPECT_NE(ship.Object->Peek_Sound(ClientObjectClass::WARP_SOUND), nullptr);
}

TEST_F(ObjectDisplays, OtherShipsWarpInThreeDimensions) {
  Shown ship(Session, 0, 7);  // no stats record value: level 1; no trail type: loop 22
  ship.Set_Int("GlobalWarpState", 2);  // entered without a start: no effect
  Update_Warp(*ship.Object);
  // No loops were made by a start, so there is nothing to play on entering, and the sound is
  // placed in space instead of played flat.
  EXPECT_EQ(Session.Take(), (Log{"3d warp_enter_1 1.0"}));
  ship.Next_Frame();
  ship.Set_Int("GlobalWarpState", 1);
  Update_Warp(*ship.Object);
  // Another ship asks for no camera change and no pose, and its warp loop has volume 1.0 instead
  // of the player's 2.5.
  EXPECT_EQ(Session.Take(), (Log{"3d warp_start_1 1.0", "loop engine_loop_22 1.0", "loop Warp_Secondary 1.0", "effect 443 id -1 from 7"}));
  ship.Next_Frame();
  ship.Set_Int("GlobalWarpState", 6);  // no action as a global state
  Update_Warp(*ship.Object);
  EXPECT_TRUE(Session.Take().empty());
}

TEST_F(ObjectDisplays, DockingSuppressesGlobalWarpButNotPrivate) {
  Shown ship(Session, 1, 1);
  ship.Set_Int("GlobalWarpState", 1);
  Update_Warp(*ship.Object);
  Session.Take();
  ship.Next_Frame();
  // Stopping comes first, since suppression only keeps later global states from acting; the loops
  // and the effect of the running start have to be ended here.
  Stop_Looping_Effects(*ship.Object);
  Set_Warp_Effects_Suppressed(*ship.Object, true);
  EXPECT_EQ(Session.Take(), (Log{"stop engine_loop_22", "stop Warp_Secondary", "stop effect -1"}));
  EXPECT_EQ(ship.Object->Warp_Effect_ID(), 0);
  ship.Set_Int("PrivateWarpState", 7);
  ship.Set_Int("GlobalWarpState", 3);
  // Both states arrive in the same update. The private one still posts its message and sets the
  // warp state to 7, while the global 3 has no effect.
  Update_Warp(*ship.Object);
  EXPECT_EQ(Session.Take(), (Log{"chat 11 Warp target lost."}));
  EXPECT_EQ(ship.Object->Get_Warp_State(), 7);
}

TEST_F(ObjectDisplays, DamageDecalsNeedTheSessionsDecalTable) {
  Shown ship(Session, 0, 7);
  ReportCapture reports;
  // The recording session returns a null decal manager, and the update must answer that with a
  // report.
  Update_Damage_Decals(*ship.Object);
  EXPECT_TRUE(reports.Has("!proj_decal_manager")) << (reports.Count() ? reports.Texts()[0] : "");
}

// A resource field drawn by a render-state track whose states 0 to 3 each send their message.
class FillStates : public rstest::WorldTest {
 protected:
  RecordingSession Session;
};

TEST_F(FillStates, PercentFullActivatesTheFillStateOnChange) {
  // Each state sends 10 plus its own number, so the message tells which fill level was activated.
  Load_Table(
      "[0\\STATE0]\nTYPE=message\nMESSAGE=10\n[0\\STATE1]\nTYPE=message\nMESSAGE=11\n"
      "[0\\STATE2]\nTYPE=message\nMESSAGE=12\n[0\\STATE3]\nTYPE=message\nMESSAGE=13\n");
  rstest::CountingTrack* track = Track();
  Shown field(Session, 38, 60);
  field.Object->Set_Render_Obj(track, -1, 1.0f);
  // The levels run 1, 1, 2, 3, 0. Going from 0.5 to 0.6 changes the value but not the level, so
  // that step expects no message.
  const std::pair<float, std::vector<int>> steps[] = {
      {0.5f, {11}}, {0.6f, {}}, {0.29f, {12}}, {0.0f, {13}}, {0.8f, {10}},
  };
  for (const auto& [percent, messages] : steps) {
    SCOPED_TRACE(percent);
    track->Messages.clear();
    field.Set_Float("PercentFull", percent);
    Update_Fill_State(*field.Object);
    EXPECT_EQ(track->Messages, messages);
    field.Next_Frame();
  }
  // Nothing changed this frame: nothing is activated.
  track->Messages.clear();
  Update_Fill_State(*field.Object);
  EXPECT_TRUE(track->Messages.empty());
  field.Object.reset();
}

// The pairs sit on both sides of each limit. Damage moves up a level on reaching 0.25 and 0.5, and
// anything above 0 is already level 2. Fill runs the other way: 0.75, 0.3 and 0.0001 still belong
// to the fuller level, and only below 0.0001 does a field count as empty.
TEST(DisplayLevels, DamageAndFillThresholds) {
  const std::pair<float, int32_t> damage[] = {{0.0f, 1}, {0.01f, 2}, {0.2499f, 2}, {0.25f, 3}, {0.4999f, 3}, {0.5f, 4},
                                              {1.0f, 4}};
  for (auto [d, level] : damage) EXPECT_EQ(Damage_Level(d), level) << d;
  const std::pair<float, int32_t> fill[] = {{1.0f, 0}, {0.75f, 0}, {0.74f, 1}, {0.3f, 1}, {0.29f, 2},
                                            {0.0001f, 2}, {0.00009f, 3}, {0.0f, 3}};
  for (auto [p, level] : fill) EXPECT_EQ(Fill_Level(p), level) << p;
}

TEST_F(ObjectDisplays, HullDamageLevelsAndAlarmDelays) {
  Shown ship(Session, 1, 1);
  uint32_t handle_calls = 0;
  // A lambda without captures cannot reach a local variable but can use a static one, so the
  // counter is reached through this pointer, set anew on each run.
  static uint32_t* calls = nullptr;
  calls = &handle_calls;
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Attach_Ship_Damage_Effects = [](RenderObjClass*, const int32_t*, int32_t, ClientObjectClass&, uint32_t) {
    ++*calls;
    return 5u;
  };
  Set_Client_Object_Hooks(hooks);
  FloatLeaf* hull = ship.Leaf<FloatLeaf>("HullPoints");
  FloatLeaf* maximum = ship.Leaf<FloatLeaf>("MaxHullPoints");
  maximum->Set(200.0f);
  // The damage is the lost share, 1 - 100 / 200 = 0.5, which is just enough for level 4.
  hull->Set(100.0f);  // exactly half: heavy
  ship.Send({hull, maximum});
  Update_Damage_Levels(*ship.Object);
  // Entry 4 of the levels is the one that follows the hull.
  EXPECT_EQ(ship.Object->Damage_Levels()[4], 4);
  EXPECT_EQ(handle_calls, 1u);
  EXPECT_EQ(ship.Object->Get_Damage_Effect_Handle(), 5u);
  // The first alarm waits for the next frame's check: the levels were 1 when it ran.
  EXPECT_TRUE(Session.Take().empty());

  Session.Now += 100;
  Update_Damage_Levels(*ship.Object);
  // The sound's number is one below the level: level 4 plays Level_3, and level 3 later plays
  // Level_2.
  EXPECT_EQ(Session.Take(), (Log{"3d Level_3_Ship_Damage 1.0"}));
  EXPECT_EQ(handle_calls, 1u);  // no level changed
  // Not again within the delay, even when the damage changes.
  ship.Set_Float("HullPoints", 150.0f);  // 0.25 damage: medium
  Session.Now += 3999;
  Update_Damage_Levels(*ship.Object);
  EXPECT_TRUE(Session.Take().empty());
  // The level follows the hull at once; only the sound waits for its delay.
  EXPECT_EQ(ship.Object->Damage_Levels()[4], 3);
  // This makes 4001 since the heavy alarm, which was still silent at 3999.
  Session.Now += 2;
  Update_Damage_Levels(*ship.Object);
  EXPECT_EQ(Session.Take(), (Log{"3d Level_2_Ship_Damage 1.0"}));
  // The delay depends on the level that sounded: 5000 after the medium alarm, longer than after
  // the heavy one.
  EXPECT_EQ(ship.Object->Next_Damage_Sound_Time(), Session.Now + 5000);
}

TEST_F(ObjectDisplays, OtherShipsDamageEffectsKnowThePlanetView) {
  // Of these client types only 0 counts as space; 1 and 5 both give the planet view.
  for (int32_t type : {0, 1, 5}) {
    Session.ClientType = type;
    Shown hulk(Session, 0, 9);
    FloatLeaf* hull = hulk.Leaf<FloatLeaf>("HullPoints");
    FloatLeaf* maximum = hulk.Leaf<FloatLeaf>("MaxHullPoints");
    ASSERT_TRUE(hull != nullptr && maximum != nullptr);
    maximum->Set(100.0f);
    // A tenth of the hull is lost, which is level 2, the number passed on to the session.
    hull->Set(90.0f);
    hulk.Send({hull, maximum});
    Update_Damage_Levels(*hulk.Object);
    EXPECT_EQ(Session.Take(), (Log{type == 0 ? "npc damage 2 space" : "npc damage 2 planet"}));
    EXPECT_EQ(hulk.Object->Get_Damage_Effect_Handle(), 77u);
  }
}

TEST_F(ObjectDisplays, LightValuesAndAttenuation) {
  Shown light_object(Session, 8, 30);
  auto* light = new LightClass();
  light_object.Object->Set_Render_Obj(light, -1, 1.0f);
  light->Release_Ref();  // the object holds it from here
  FloatLeaf* intensity = light_object.Leaf<FloatLeaf>("Intensity");
  auto* diffuse = light_object.Leaf<DeltaTemplateClass<Vector3>>("DiffuseRGB");
  auto* type = light_object.Leaf<DeltaTemplateClass<QF3DLightAttenuationType>>("Attenuation");
  auto* factors = light_object.Leaf<DeltaTemplateClass<Vector3>>("AttenuationFactors");
  intensity->Set(0.5f);
  diffuse->Set(Vector3(1.0f, 0.5f, 0.25f));
  factors->Set(Vector3(10.0f, 20.0f, 0.0f));
  type->Set(static_cast<QF3DLightAttenuationType>(1));
  light_object.Send({intensity, diffuse, factors, type});
  Update_Light(*light_object.Object);
  EXPECT_FLOAT_EQ(light->Get_Intensity(), 0.5f);
  Vector3 colour;
  light->Get_Diffuse(&colour);
  // The colour comes back as sent, not scaled by the intensity, which would have made it 0.25.
  EXPECT_FLOAT_EQ(colour.y, 0.5f);
  struct Case {
    int32_t Type;
    float Start, End;
  };
  // Only the type is sent in each round, so the factors 10 and 20 stay from the first update.
  // Types 1 and 3 use both as start and end, 2 uses the first for both, and 0 and the unknown 7
  // push the range out to 1000000.
  for (const Case& c : {Case{1, 10, 20}, Case{3, 10, 20}, Case{2, 10, 10}, Case{0, 1000000, 1000000}, Case{7, 1000000, 1000000}}) {
    light_object.Next_Frame();
    type->Set(static_cast<QF3DLightAttenuationType>(c.Type));
    light_object.Send({type});
    // A changed type alone must be enough to work out the range again, as the factors carry no
    // change mark in this frame.
    Update_Light(*light_object.Object);
    float start = 0, end = 0;
    light->Get_Far_Attenuation_Range(start, end);
    EXPECT_FLOAT_EQ(start, c.Start) << c.Type;
    EXPECT_FLOAT_EQ(end, c.End) << c.Type;
  }
}

}  // namespace
