// The space client's handlers of effects, damage, render states, the sector's set-up and sounds, run
// against a session whose views and HUD area are recording stand-ins: the effects of "effect.ini" and
// the floating damage texts in the session's effect table, real render-state tracks, and the session's
// own sound channels.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Audio/footsteps.h"
#include "app/Audio/sound_library.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/eff_robj.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_track.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/kernel/options.h"
#include "app/shared/motion/postate.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"
#include "tests/support/temp_folder.h"

namespace worldpackets {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void Add(const std::string& line) { Log().push_back(line); }

// The effects: each descriptor names itself as its sound, so that an effect tells which one it came
// from. 7, 8 and 30 sit on one object or point; 9 to 12 and 33 run between two ends (beams).
constexpr const char* WORLD_EFFECTS =
    "[EFFECT-7]\nEffectClass=SoundEffect\nDuration=2\nSFX=d7\n"
    "[EFFECT-8]\nEffectClass=SoundEffect\nDuration=1\nSFX=d8\n"
    "[EFFECT-30]\nEffectClass=SoundEffect\nDuration=2.5\nSFX=d30\n"
    "[EFFECT-9]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=7\nSFX=d9\n"
    "[EFFECT-10]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=7\nSFX=d10\n"
    "[EFFECT-11]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=7\nSFX=d11\n"
    "[EFFECT-12]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=7\nSFX=d12\n"
    "[EFFECT-33]\nEffectClass=LineEffect\nDuration=1\nBaseAssetID=7\nSFX=d33\n";

// A server-driven state standing still at a place.
class WorldStill : public PositionalStateClass {
 public:
  explicit WorldStill(const Vector3& p) { Transform.Set_Translation(p); }
  int Get_Type() override { return CONSTANT; }
  Matrix3x4 Get_Transform(uint32_t) override { return Transform; }
  Vector3 Get_Position(uint32_t) override { return Transform.Get_Translation(); }
  Vector3 Get_Velocity(uint32_t) override { return {0, 0, 0}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {0, 0, 0}; }
  Matrix3x4 Transform = Matrix3x4::Identity;
};

// The main view: its space scene, its top scene and its camera, and the sector it is told.
class WorldMainView : public sessiontest::NullMainView {
 public:
  SceneClass* Peek_Scene() override { return Space; }
  SceneClass* Peek_Top_Scene() override { return Top; }
  CameraClass* Peek_Camera() override { return Camera; }
  void Release_Backdrop() override { Add("release backdrop"); }
  void Set_Sector(uint32_t n) override { Add("sector " + std::to_string(n)); }
  uint32_t Set_Planet_Sector(uint32_t n) override {
    Add("planet sector " + std::to_string(n));
    return 99u;
  }
  void Set_Gas_Giant_Sector(uint32_t n) override { Add("gas giant sector " + std::to_string(n)); }
  SceneClass* Space = nullptr;
  SceneClass* Top = nullptr;
  CameraClass* Camera = nullptr;
};

class WorldLoadingView : public sessiontest::NullLoadingView {
 public:
  void Start(const char* a, const char* b, const char* c, const char* d) override {
    Add(std::string("loading ") + a + "/" + b + " -> " + c + "/" + d);
  }
};

// The cockpit's hits on the player's shields.
class WorldHud : public sessiontest::NullHudArea {
 public:
  void Show_Shield_Damage(SpaceClientClass*, float damage, int32_t type) override {
    char line[64];
    std::snprintf(line, sizeof(line), "shield %g type %d", damage, type);
    Add(line);
  }
};

// A render object of a chosen class id.
class ClassedObj : public RenderObjClass {
 public:
  explicit ClassedObj(int id) : ID(id) {}
  int Class_ID() const override { return ID; }
  void Render(RenderContextClass&) override {}
  int ID;
};

class WorldTestClient : public SpaceClientClass {
 public:
  explicit WorldTestClient(const SessionAreas& areas = Absent_Session_Areas()) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::LoadingView;
  using SpaceClientClass::MainView;
  ClientObjectClass* Add_Object_With(int32_t id, RenderObjClass* model, const Vector3& at = Vector3(0, 0, 0)) {
    auto* object = new ClientObjectClass(Get_Object_Session(), 0, id);
    object->Set_Positional_State(std::make_unique<WorldStill>(at));
    if (model != nullptr) {
      object->Set_Render_Obj(model, -1, 1.0f);
      model->Release_Ref();
    }
    Add_Object(object);
    return object;
  }
  // The effects of the table go (the session releases them only when it shuts down).
  void Destroy_Effects() {
    const std::vector<EffectObjectClass*> effects = Peek_Effect_Table().Values();
    for (EffectObjectClass* effect : effects) Remove_Effect(effect->Get_Instance_ID());
    for (EffectObjectClass* effect : effects) effect->Destroy();
  }
};

// Builds a received message of the class with its fields left at their defaults.
template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class SessionWorldPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Folder.Write_Text("effect.ini", WORLD_EFFECTS);
    Folder.Write_Text("basset.ini", "[BASE-7]\nWidth=0.5\n");
    Reset_Effect_Definitions();
    Forget_Base_Asset_Files();
    Main.Space = Space;
    Main.Top = Top;
    Main.Camera = Camera;
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<WorldTestClient>(sessiontest::SessionAreasOf(nullptr, &Hud));
    Client->MainView = &Main;
    Client->LoadingView = &Loading;
  }
  void TearDown() override {
    Client->Destroy_Effects();
    Client->MainView = nullptr;
    Client->LoadingView = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Space->Release_Ref();
    Top->Release_Ref();
    Camera->Release_Ref();
    Reset_Effect_Definitions();
    Forget_Base_Asset_Files();
  }
  // Runs the message against the session; every handler consumes its message.
  void Run(PacketClass& message) { EXPECT_TRUE(message.Process_Packet(Client.get())); }
  // The effect of the id in the session's table, its descriptor told by its sound.
  EffectObjectClass* Effect(int32_t id, const char* descriptor) {
    EffectObjectClass* effect = Client->Find_Effect(id);
    EXPECT_NE(effect, nullptr) << id;
    if (effect != nullptr) {
      EXPECT_STREQ(effect->Get_Sound_Name(), descriptor) << id;
    }
    return effect;
  }

  TempFolder Folder;
  SceneClass* Space = new SceneClass();
  SceneClass* Top = new SceneClass();
  CameraClass* Camera = new CameraClass();
  WorldMainView Main;
  WorldLoadingView Loading;
  WorldHud Hud;
  std::unique_ptr<WorldTestClient> Client;
};

TEST_F(SessionWorldPackets, EffectsAreMadeConfiguredAndRegisteredInTheSpaceScene) {
  ClientObjectClass* source = Client->Add_Object_With(40, nullptr);
  ClientObjectClass* target = Client->Add_Object_With(41, nullptr, Vector3(100.0f, 0.0f, 0.0f));
  // Server time 5000 with a correction of 1000 is 4000 on the session's clock.
  Client->Set_Clock_Correction(1000);

  auto object = Make<ObjectEffectPacketClass>();
  object->EffectID = 11;
  object->TimeStamp = 5000;
  object->GameID = 40;
  object->Duration = -5;
  object->EffectDescID = 7;
  object->Scale = 2.0f;
  object->HSVShift = Vector3(0.5f, 0.0f, 0.0f);
  Run(*object);
  object->EffectID = 12;
  object->Duration = 0;
  Run(*object);

  auto point = Make<PointEffectPacketClass>();
  point->EffectID = 13;
  point->TimeStamp = 5000;
  point->Location = Vector3(1.0f, 2.0f, 3.0f);
  point->Duration = 300;
  point->EffectDescID = 8;
  point->Scale = 1.0f;
  Run(*point);

  auto beam = Make<ObjectToObjectEffectPacketClass>();
  beam->EffectID = 14;
  beam->TimeStamp = 5000;
  beam->SourceGameID = 40;
  beam->SourceLego.Set("hardpoint01/barrel");
  beam->TargetGameID = 41;
  beam->Duration = 100;
  beam->EffectDescID = 9;
  beam->TargetOffset = Vector3(0.0f, 1.0f, 0.0f);
  beam->ArcHeight = 20;
  beam->ArcAngle = 45;
  beam->OutsideTargetRadius = 1;
  beam->Scale = 1.0f;
  beam->Speedup = 1.5f;
  Run(*beam);

  auto linked = Make<ObjectToObjectDurationLinkedEffectPacketClass>();
  linked->EffectID = 15;
  linked->TimeStamp = 5000;
  linked->SourceGameID = 40;
  linked->TargetGameID = 41;
  linked->DurationLinkedEffectDescID = 30;
  linked->EffectDescID = 10;
  linked->Scale = 1.0f;
  linked->Speedup = 1.0f;
  Run(*linked);

  auto to_point = Make<ObjectToPointEffectPacketClass>();
  to_point->EffectID = 16;
  to_point->TimeStamp = 5000;
  to_point->SourceGameID = 40;
  to_point->TargetPoint = Vector3(9.0f, 8.0f, 7.0f);
  to_point->Duration = 50;
  to_point->EffectDescID = 11;
  to_point->Scale = 1.0f;
  to_point->Speedup = 1.0f;
  Run(*to_point);

  // Every effect starts at 4000 and is registered in the space scene with the main view's camera.
  for (int32_t id = 11; id <= 16; ++id) {
    SCOPED_TRACE(id);
    EffectObjectClass* effect = Client->Find_Effect(id);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Get_Start_Time(), 4000u);
    EXPECT_EQ(effect->Peek_Scene(), Space);
    EXPECT_EQ(effect->Peek_Camera(), Camera);
  }

  // On the object: endless for a negative duration, the file's for 0; scale and colour shift kept.
  for (int32_t id : {11, 12}) {
    EffectObjectClass* effect = Effect(id, "d7");
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->As_Unary(), nullptr);
    EXPECT_EQ(effect->As_Unary()->Peek_Source_Object(), source);
    EXPECT_EQ(effect->Get_Scale(), 2.0f);
    EXPECT_EQ(effect->Get_HSV_Shift(), Vector3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(effect->Get_Speed_Up(), 1.0f);
  }
  EXPECT_EQ(Client->Find_Effect(11)->Get_Duration(), INFINITE_DURATION);
  EXPECT_EQ(Client->Find_Effect(12)->Get_Duration(), 2000u);

  // At the point.
  EffectObjectClass* at_point = Effect(13, "d8");
  ASSERT_NE(at_point, nullptr);
  EXPECT_EQ(at_point->Get_Duration(), 300u);
  ASSERT_NE(at_point->As_Unary(), nullptr);
  EXPECT_EQ(at_point->As_Unary()->Peek_Source_Object(), nullptr);
  EXPECT_EQ(at_point->As_Unary()->Get_Transform().Get_Translation(), Vector3(1.0f, 2.0f, 3.0f));

  // The beam: between the two objects, stopping at the target's radius, its far end beside the target
  // by the arc (angle 45, height 20): a quarter of the way past it, as far up as aside.
  EffectObjectClass* beam_effect = Effect(14, "d9");
  ASSERT_NE(beam_effect, nullptr);
  BinaryEffectClass* beam_ends = beam_effect->As_Binary();
  ASSERT_NE(beam_ends, nullptr);
  EXPECT_EQ(beam_ends->Get_Duration(), 100u);
  EXPECT_EQ(beam_ends->Get_Speed_Up(), 1.5f);
  EXPECT_EQ(beam_ends->Peek_Source_Object(), source);
  EXPECT_EQ(beam_ends->Peek_Target_Object(), target);
  EXPECT_TRUE(beam_ends->Get_Flag(BinaryEffectClass::FLAG_CLIP_TO_TARGET));
  const Vector3 arc = beam_ends->Get_Target_Offset();
  EXPECT_NEAR(arc.x, 25.0f, 1e-3f);
  EXPECT_GT(std::fabs(arc.y), 1.0f);
  EXPECT_NEAR(arc.y, -arc.z, 1e-3f);

  // Duration-linked: as long as its link's chain (2.5 seconds), straight at the target.
  EffectObjectClass* linked_effect = Effect(15, "d10");
  ASSERT_NE(linked_effect, nullptr);
  BinaryEffectClass* linked_ends = linked_effect->As_Binary();
  ASSERT_NE(linked_ends, nullptr);
  EXPECT_EQ(linked_ends->Get_Duration(), 2500u);
  EXPECT_EQ(linked_ends->Peek_Source_Object(), source);
  EXPECT_EQ(linked_ends->Peek_Target_Object(), target);
  EXPECT_FALSE(linked_ends->Get_Flag(BinaryEffectClass::FLAG_CLIP_TO_TARGET));
  EXPECT_EQ(linked_ends->Get_Target_Offset(), Vector3(0.0f, 0.0f, 0.0f));

  // From the object to a point.
  EffectObjectClass* to_point_effect = Effect(16, "d11");
  ASSERT_NE(to_point_effect, nullptr);
  BinaryEffectClass* to_point_ends = to_point_effect->As_Binary();
  ASSERT_NE(to_point_ends, nullptr);
  EXPECT_EQ(to_point_ends->Get_Duration(), 50u);
  EXPECT_EQ(to_point_ends->Peek_Source_Object(), source);
  EXPECT_EQ(to_point_ends->Peek_Target_Object(), nullptr);
  EXPECT_EQ(to_point_ends->Get_Target_Point(), Vector3(9.0f, 8.0f, 7.0f));
}

TEST_F(SessionWorldPackets, AnEffectOfTheWrongKindRunsUnconfiguredAndAnUnmadeOneIsReported) {
  Client->Add_Object_With(40, nullptr);
  ReportCapture reports;
  auto object = Make<ObjectEffectPacketClass>();
  object->EffectID = 21;
  object->GameID = 40;
  object->EffectDescID = 33;
  Run(*object);
  EXPECT_TRUE(reports.Contains("A non-unary effect descriptor 33 was given for an effect on an object"));
  // Made and registered, nothing configured.
  EffectObjectClass* made = Effect(21, "d33");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Peek_Scene(), Space);
  ASSERT_NE(made->As_Binary(), nullptr);
  EXPECT_EQ(made->As_Binary()->Peek_Source_Object(), nullptr);
  EXPECT_EQ(made->As_Binary()->Peek_Target_Object(), nullptr);

  object->EffectID = 22;
  object->EffectDescID = 34;  // not in the file
  Run(*object);
  EXPECT_TRUE(reports.Has("!effect"));
  EXPECT_EQ(Client->Find_Effect(22), nullptr);
}

TEST_F(SessionWorldPackets, AnEffectAimedAtAnEffectTakesItsPointOrIsDroppedWithoutIt) {
  ClientObjectClass* source = Client->Add_Object_With(40, nullptr);
  ReportCapture reports;
  auto aimed = Make<ObjectToEffectEffectPacketClass>();
  aimed->EffectID = 31;
  aimed->SourceGameID = 40;
  aimed->TargetGameID = 500;  // no such effect
  aimed->EffectDescID = 12;
  aimed->Speedup = 1.0f;
  Run(*aimed);
  EXPECT_TRUE(reports.Has("!target"));
  EXPECT_EQ(Client->Find_Effect(31), nullptr) << "nothing is made for a missing target effect";

  // A beam from (2 0 0) to (6 4 0) as the target: its nearest point to the new effect's source (the
  // object at the origin) is its start; with an arc the point is halfway to its far end.
  EffectObjectClass* target =
      Create_Effect(12, 500, 1000, 0, Client->Get_Object_Session(), 1.0f, Vector3(0, 0, 0), 1.0f, -1, false);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->As_Binary(), nullptr);
  target->As_Binary()->Set_Source_Point(Vector3(2.0f, 0.0f, 0.0f));
  target->As_Binary()->Set_Target_Point(Vector3(6.0f, 4.0f, 0.0f));
  Client->Add_Effect(target, nullptr, nullptr);
  aimed->ArcHeight = 10;
  Run(*aimed);
  EffectObjectClass* made = Effect(31, "d12");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->As_Binary(), nullptr);
  EXPECT_EQ(made->Peek_Scene(), Space);
  EXPECT_EQ(made->As_Binary()->Peek_Source_Object(), source);
  EXPECT_EQ(made->As_Binary()->Peek_Target_Object(), nullptr);
  EXPECT_EQ(made->As_Binary()->Get_Target_Point(), Vector3(4.0f, 2.0f, 0.0f));

  aimed->EffectID = 32;
  aimed->ArcHeight = 0;
  Run(*aimed);
  EffectObjectClass* straight = Effect(32, "d12");
  ASSERT_NE(straight, nullptr);
  EXPECT_EQ(straight->As_Binary()->Get_Target_Point(), Vector3(2.0f, 0.0f, 0.0f));
}

TEST_F(SessionWorldPackets, RemovingStopsAKnownEffectAndIgnoresAnUnknownOne) {
  auto* effect = new SFXEffectClass(Client->Get_Object_Session(), 61, 0, 5000, 0);
  Client->Add_Effect(effect, nullptr, nullptr);
  auto remove = Make<RemoveEffectPacketClass>();
  remove->EffectID = 62;
  Run(*remove);
  EXPECT_FALSE(effect->Get_Flag(EffectObjectClass::FLAG_STOPPING));
  remove->EffectID = 61;
  Run(*remove);
  EXPECT_TRUE(effect->Get_Flag(EffectObjectClass::FLAG_STOPPING));
  EXPECT_EQ(Client->Find_Effect(61), effect) << "it ends with its frames, in the table until then";
}

// The damage texts are floating text effects of the screen text entries of their kinds.
class SessionDamageTexts : public SessionWorldPackets {
 protected:
  void SetUp() override {
    SessionWorldPackets::SetUp();
    Folder.Write_Text("damage_text.ini",
                      "[STR-0]\nStringID=VictimDamage0\n[STR-1]\nStringID=VictimDamage3\n"
                      "[STR-2]\nStringID=VictimCriticalDamage\n");
    Database = new FontDatabaseClass;
    Database->Parse_Screen_Ini("damage_text.ini");
    FontDatabaseClass::Set_Instance(Database);
  }
  void TearDown() override {
    SessionWorldPackets::TearDown();
    FontDatabaseClass::Set_Instance(nullptr);
    delete Database;
  }
  // The text, the entry and the object of a floating text effect (its kind checked).
  std::string Text_Of(int32_t id) {
    auto* effect = dynamic_cast<ScreenRObjEffectClass*>(Client->Find_Effect(id));
    if (effect == nullptr) return "no floating text " + std::to_string(id);
    auto* text = dynamic_cast<FontSys*>(effect->Peek_Render_Object());
    if (text == nullptr) return "no text object";
    char line[160];
    std::snprintf(line, sizeof(line), "'%s' %s at %u for %u on %d in %s", text->Get_Text(),
                  text->Get_Entry().StringID.c_str(), effect->Get_Start_Time(), effect->Get_Duration(),
                  effect->Peek_Source_Object() != nullptr ? effect->Peek_Source_Object()->Get_Game_ID() : -1,
                  effect->Peek_Scene() == Top ? "top" : "another scene");
    return line;
  }
  FontDatabaseClass* Database = nullptr;
};

TEST_F(SessionDamageTexts, DamageShowsFloatingTextsWithLocalIdsAndTheCockpitHit) {
  ReportCapture reports;
  auto damage = Make<DamagePacketClass>();
  damage->Damage = 12.5f;
  damage->Source = 77;
  damage->Victim = 40;
  Run(*damage);
  EXPECT_TRUE(reports.Has("!avatar"));
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(Client->Peek_Effect_Table().Is_Empty());

  Client->Add_Object_With(77, nullptr);
  Client->Add_Object_With(40, nullptr);
  Client->Set_Player_ID(77);
  Client->Set_Current_Time(1000);
  Run(*damage);                                // 12.5 shows 13, id 1
  EXPECT_EQ(Client->Next_Proximity_ID(), -2);  // a nebula in between takes -2
  damage->Damage = 12.4f;                      // shows 12, id 3
  damage->Type = 3;                            // critical: a second text, id 4
  Run(*damage);
  damage->Victim = 77;                         // the player hit itself: text and cockpit hit
  damage->Type = 0;
  Run(*damage);
  EXPECT_EQ(Text_Of(1), "'13' VictimDamage0 at 1000 for 2000 on 40 in top");
  EXPECT_EQ(Text_Of(3), "'12' VictimDamage3 at 1000 for 2000 on 40 in top");
  EXPECT_EQ(Text_Of(4), "'Critical!' VictimCriticalDamage at 1000 for 2000 on 40 in top");
  EXPECT_EQ(Text_Of(5), "'12' VictimDamage0 at 1000 for 2000 on 77 in top");
  EXPECT_EQ(Client->Peek_Effect_Table().Get_Count(), 4);
  EXPECT_EQ(Log(), std::vector<std::string>{"shield 12.4 type 0"});

  // Someone else's hit on the player shows only the cockpit hit; no main view drops the text.
  Log().clear();
  damage->Source = 40;
  Run(*damage);
  EXPECT_EQ(Log(), std::vector<std::string>{"shield 12.4 type 0"});
  Log().clear();
  damage->Source = 77;
  damage->Victim = 40;
  Client->MainView = nullptr;
  Run(*damage);
  EXPECT_TRUE(reports.Has("!mainview"));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Client->Peek_Effect_Table().Get_Count(), 4);
}

TEST_F(SessionDamageTexts, ADamageTextFloatsAboveItsVictimOnTheScreen) {
  Client->Add_Object_With(77, nullptr);
  Client->Add_Object_With(40, nullptr);
  Client->Set_Player_ID(77);
  Client->Set_Current_Time(1000);
  // The camera looks down at the victim from above: it is in the middle of the screen.
  Camera->Set_Transform(Matrix3x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 100));
  auto damage = Make<DamagePacketClass>();
  damage->Damage = 30.0f;
  damage->Source = 77;
  damage->Victim = 40;
  damage->Type = 3;
  Run(*damage);
  for (int32_t id : {1, 2}) {
    auto* effect = dynamic_cast<ScreenRObjEffectClass*>(Client->Find_Effect(id));
    ASSERT_NE(effect, nullptr) << id;
    ASSERT_TRUE(effect->Process()) << id;
    RenderObjClass* text = effect->Peek_Render_Object();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->Is_Hidden()) << id;
    // The amount rises 0.1 above the victim, the critical mark 0.2.
    EXPECT_NEAR(text->Get_Position().x, 0.0f, 1e-4f) << id;
    EXPECT_NEAR(text->Get_Position().y, id == 1 ? 0.1f : 0.2f, 1e-4f) << id;
  }
}

// A list of render states: 4 a link to 8, 6 an animation, the rest plain links.
constexpr const char* WORLD_STATES =
    "[0\\STATE0]\nTYPE=link\n[0\\STATE1]\nTYPE=link\n[0\\STATE2]\nTYPE=link\n[0\\STATE3]\nTYPE=link\n"
    "[0\\STATE4]\nTYPE=link\nLINK=8\n"
    "[0\\STATE5]\nTYPE=link\n"
    "[0\\STATE6]\nTYPE=anim\nANIM=IDLE\n"
    "[0\\STATE7]\nTYPE=link\n"
    "[0\\STATE8]\nTYPE=link\n"
    "[0\\STATE9]\nTYPE=link\n";

TEST_F(SessionWorldPackets, RenderStatesReachOnlyATrack) {
  ReportCapture reports;
  Folder.Write_Text("world_rs.ini", WORLD_STATES);
  RenderStateListTableClass table;
  table.Load("world_rs.ini");
  ASSERT_NE(table.Get(0), nullptr);
  auto* track = new RenderStateTrackClass(table.Get(0));
  Client->Add_Object_With(50, track);
  Client->Add_Object_With(51, new ClassedObj(RenderObjClass::CLASSID_NULL));
  Client->Add_Object_With(52, nullptr);
  RenderStateListClass& states = track->Get_Render_State_List();
  track->Activate_State(7);
  ASSERT_TRUE(track->Is_State_Enabled(7));
  ASSERT_NE(states.Find_State(4), nullptr);
  ASSERT_NE(states.Find_State(6), nullptr);
  ASSERT_EQ(states.Find_State(4)->Get_Link_ID(), 8);
  ASSERT_FALSE(track->Is_State_Enabled(5));
  ASSERT_FALSE(states.Find_State(6)->Test_Flag(RS_ACTIVATE_NEXT_ONCE));

  auto init = Make<InitRenderStatePacketClass>();
  init->GameID = 50;
  init->RenderStateID = 4;
  init->LinkID = 9;
  Run(*init);
  auto activate = Make<ActivateRenderStatePacketClass>();
  activate->GameID = 50;
  activate->RenderStateID = 5;
  Run(*activate);
  auto next = Make<ActivateNextRenderStateOncePacketClass>();
  next->GameID = 50;
  next->RenderStateID = 6;
  Run(*next);
  auto off = Make<DeactivateRenderStatePacketClass>();
  off->GameID = 50;
  off->RenderStateID = 7;
  Run(*off);
  EXPECT_EQ(states.Find_State(4)->Get_Link_ID(), 9) << "restarted with its new link";
  EXPECT_TRUE(track->Is_State_Enabled(5));
  EXPECT_TRUE(states.Find_State(6)->Test_Flag(RS_ACTIVATE_NEXT_ONCE));
  EXPECT_FALSE(track->Is_State_Enabled(7));

  // Objects that are no track, or have no render object, or are not there: nothing happens.
  off->RenderStateID = 5;
  for (int32_t id : {51, 52, 53}) {
    off->GameID = id;
    Run(*off);
  }
  EXPECT_TRUE(track->Is_State_Enabled(5)) << "the track's own state is left alone";
  EXPECT_TRUE(reports.Has("!render_object")) << "an object without a render object is reported";
}

// A sector server's connection that delivers the messages queued on it.
class QueuedConnection : public NullConnectionClass {
 public:
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Queue.empty()) return nullptr;
    std::unique_ptr<PacketClass> first = std::move(Queue.front());
    Queue.erase(Queue.begin());
    return first;
  }
  std::vector<std::unique_ptr<PacketClass>> Queue;
};

TEST_F(SessionWorldPackets, AHandOffEmptiesTheSectorAndWaitsForTheNextOne) {
  Client->Set_Clock_Correction(12345);
  Client->Set_Planet_Value(7);
  auto handoff = Make<ServerHandoffPacketClass>();
  handoff->SourceSector = "Alpha";
  handoff->SourceSystem = "Sol";
  handoff->DestName = "Beta";
  handoff->DestSystem = "Vega";
  handoff->Ticket = Client->Get_Ticket();
  // Handed to the session by anything but its sector connection, it is refused.
  ReportCapture reports;
  Run(*handoff);
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_STAY);
  EXPECT_EQ(Client->Get_Clock_Correction(), 12345);
  EXPECT_TRUE(Log().empty());
  EXPECT_GT(reports.Count(), 0u);
  // From the connected sector server it is followed.
  auto connection = std::make_unique<QueuedConnection>();
  connection->Queue.push_back(std::move(handoff));
  Client->Install_Connection(std::move(connection));
  Client->Process_Packets();
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_HANDOFF);
  EXPECT_FALSE(Client->Is_Started());
  EXPECT_EQ(Client->Get_Clock_Correction(), 0);
  EXPECT_EQ(Client->Get_Planet_Value(), 0u);
  EXPECT_EQ(Client->Get_Drift_Sample_Count(), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"release backdrop", "loading Alpha/Sol -> Beta/Vega"}));
}

TEST_F(SessionWorldPackets, SectorParametersAndTheirLaterBounds) {
  auto params = Make<ServerParametersPacketClass>();
  params->ZBandMin = -10.0f;
  params->ZBandMax = 10.0f;
  params->XMin = -1.0f;
  params->YMin = -2.0f;
  params->XMax = 1.0f;
  params->YMax = 2.0f;
  params->FogNear = 5.0f;
  params->FogFar = 50.0f;
  params->MaxTilt = 0.5f;
  params->AutoLevel = 0;
  params->DecaySpin = 0.25f;
  params->SectorNum = 1203;
  Run(*params);
  auto bbox = Make<SetBBoxPacketClass>();
  bbox->XMin = -100.0f;
  bbox->YMin = -200.0f;
  bbox->XMax = 100.0f;
  bbox->YMax = 200.0f;
  Run(*bbox);
  const ServerParametersStruct& p = Client->Get_Server_Parameters();
  EXPECT_EQ(p.XMin, -100.0f);
  EXPECT_EQ(p.YMax, 200.0f);
  EXPECT_EQ(p.ZBandMin, -10.0f);
  EXPECT_EQ(p.FogFar, 50.0f);
  EXPECT_EQ(p.MaxTilt, 0.5f);
  EXPECT_FALSE(p.AutoLevel);
  EXPECT_EQ(p.DecaySpin, 0.25f);
  auto zband = Make<SetZBandPacketClass>();
  zband->Min = -3.0f;
  zband->Max = 4.0f;
  Run(*zband);
  EXPECT_EQ(p.ZBandMin, -3.0f);
  EXPECT_EQ(p.ZBandMax, 4.0f);
  EXPECT_EQ(p.XMax, 100.0f);
  EXPECT_EQ(Log(), std::vector<std::string>{"sector 1203"});

  auto manufacture = Make<ManufactureSetPacketClass>();
  manufacture->ManufactureID = 88;
  Run(*manufacture);
  EXPECT_EQ(Client->Get_Manufacture_Lab_ID(), 88);
}

// ---- the session's sound channels ----

class SessionWorldSounds : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Tone_File("horn.wav", 2000);
    Folder.Write_Text("sounds.ini", "[horn1]\nSoundFilename=horn.wav\n");
    SoundLibraryClass::Init();
    OptionsClass::Create_Instance(ClientRenderSettings{});
  }
  void TearDown() override {
    Client.reset();  // its channels first
    SoundLibraryClass::Shutdown();
    OptionsClass::Destroy_Instance();
    AudioTest::TearDown();
  }
  void Run(PacketClass& message) { EXPECT_TRUE(message.Process_Packet(Client.get())); }
  SoundManagerClass& Channels() { return *Client->Peek_Channel_Sounds(); }
  // The channels playing a sound, and the lengths of the queues that are not empty.
  std::string Channel_State() {
    std::string text;
    for (int c = 0; c < SoundManagerClass::NUM_CHANNELS; ++c) {
      if (Channels().Peek_Channel(c) != nullptr) text += "play " + std::to_string(c) + " ";
      if (Channels().Get_Queue_Length(c) > 0)
        text += "queue " + std::to_string(c) + "x" + std::to_string(Channels().Get_Queue_Length(c)) + " ";
    }
    return text;
  }
  std::unique_ptr<WorldTestClient> Client = std::make_unique<WorldTestClient>();
};

TEST_F(SessionWorldSounds, SoundsStayOnTheSixteenChannels) {
  ReportCapture reports;
  auto sound = Make<SoundPacketClass>();
  sound->SoundNameLength = 6;
  sound->SoundName = std::make_unique<char[]>(6);
  std::snprintf(sound->SoundName.get(), 6, "horn1");
  sound->Channel = 15;
  Run(*sound);
  sound->Queue = 1;
  sound->Channel = 0;
  Run(*sound);
  for (int32_t bad : {16, -1}) {
    sound->Channel = bad;
    Run(*sound);
  }
  EXPECT_EQ(Channel_State(), "queue 0x1 play 15 ");
  ASSERT_NE(Channels().Peek_Channel(15), nullptr);
  EXPECT_TRUE(Channels().Peek_Channel(15)->Is_Playing());
  EXPECT_TRUE(reports.Contains("SOUND_CHANNEL_COUNT"));

  // Command 0 stops a channel, 1 stops it and clears its queue, any other does nothing; channel 16 is
  // not there.
  auto play_and_queue = [&](int32_t channel) {
    sound->Channel = channel;
    sound->Queue = 0;
    Run(*sound);
    sound->Queue = 1;
    Run(*sound);
  };
  auto command = Make<SoundCommandPacketClass>();
  struct Case {
    int32_t Command;
    int32_t Channel;
    const char* After;
  };
  const Case cases[] = {
      {1, 3, "queue 0x1 play 15 "},
      {0, 3, "queue 0x1 queue 3x1 play 15 "},
      {7, 3, "queue 0x1 play 3 queue 3x1 play 15 "},
      {0, 16, "queue 0x1 play 3 queue 3x1 play 15 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Command) + " on " + std::to_string(c.Channel));
    Channels().Stop_Channel(3);
    Channels().Clear_Queue(3);
    play_and_queue(3);
    command->Command = c.Command;
    command->Channel = c.Channel;
    Run(*command);
    EXPECT_EQ(Channel_State(), c.After);
  }

  // Command 2 stops and clears every channel, whatever channel it names.
  command->Command = 2;
  command->Channel = 400;
  Run(*command);
  EXPECT_EQ(Channel_State(), "");
}

}  // namespace worldpackets
